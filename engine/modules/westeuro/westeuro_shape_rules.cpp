// The shape rules of the West European module: the marks judged by their
// geometry (period and comma, hyphen, slash, parentheses, semicolon), the
// category and case rules from the neighbours' categories, the candidate
// moves and the pair-merge trial the rules share, and the two passes after
// word correction (web and mail address marks, the Italian raised vowels).
// Nodes hold class indexes throughout.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/engine_status.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/westeuro/westeuro_context_support.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_shape_rules.h"

namespace engine::westeuro {

using modules::CandidateList;
using modules::CharNode;
using modules::LangModule;
using modules::LayoutTree;
using modules::line_support::CandidateCount;
using modules::line_support::EndsOnMemoryShortage;
using modules::line_support::NodeBitmap;
using modules::line_support::SpanHeight;
using modules::line_support::Width;

namespace {

constexpr uint16_t C(char code) {
    return ClassOfCode(static_cast<uint8_t>(code));
}

// A glyph's first examination may change its width again and again (a
// merge, then a split of the union, ...): past this many rounds the walk
// moves on.
constexpr int kMaxRoundsPerGlyph = 32;

bool IsClass(const CharNode* n, uint16_t cls) {
    return n != nullptr && !n->space && CandidateCount(n) > 0 && n->classes[0] == cls;
}
bool IsClassIn(const CharNode* n, const char* codes) {
    if (n == nullptr || n->space || CandidateCount(n) == 0) return false;
    for (const char* c = codes; *c != 0; ++c)
        if (n->classes[0] == C(*c)) return true;
    return false;
}
// Index of `cls` among the candidates from..count-1, -1 when absent.
int FindClass(const CharNode* n, uint16_t cls, int from) {
    for (int k = from; k < CandidateCount(n); ++k)
        if (n->classes[k] == cls) return k;
    return kNoIndex;
}

// Letters drawn alike in both cases (c o s v w x z) differ in size alone:
// against the line's small letters (`smallHeight`, 0 when unknown) a glyph
// a fifth taller or more is the capital, one at most a tenth taller the
// small letter ("süden", "wij" and "o pão" read their capitals as
// small letters by shape). Where both are candidates the one of the
// glyph's size goes first of the two; a glyph read as the other with its
// own missing takes its own.
void CaseOfLookAlikesBySize(CharNode* g, int smallHeight) {
    static constexpr char kSmallForms[] = "cosvwxz", kCapitalForms[] = "COSVWXZ";
    if (smallHeight <= 0 || CandidateCount(g) == 0) return;
    const int h = modules::line_support::Height(g);
    const bool capital = h * 10 >= smallHeight * 12, small = h * 10 <= smallHeight * 11;
    if (!capital && !small) return;
    for (size_t p = 0; kSmallForms[p] != 0; ++p) {
        const int i = FindClass(g, C(kSmallForms[p]), 0), j = FindClass(g, C(kCapitalForms[p]), 0);
        const int wrong = capital ? i : j, right = capital ? j : i;
        if (wrong < 0) continue;
        if (right >= 0) {
            if (wrong < right) std::swap(g->classes[wrong], g->classes[right]);
        } else if (wrong == 0) {
            g->classes[0] = C(capital ? kCapitalForms[p] : kSmallForms[p]);
        }
    }
}

ShapeRuleRecognizers& Installed() {
    static ShapeRuleRecognizers recognizers;
    return recognizers;
}

int SlantScore(const CharNode* n, int rows) {
    int32_t score = 0, up = 0;
    if (n->bitmap != nullptr) modules::MeasureSlant(n->bitmap, Width(n), rows, &score, &up);
    return score;
}

// The row profile of a node bitmap (row 0 the bottom).
std::vector<uint16_t> RowProfile(const CharNode* n) {
    std::vector<uint16_t> rows(static_cast<size_t>(SpanHeight(n)), 0);
    if (n->bitmap != nullptr) modules::RowInkCounts(n->bitmap, Width(n), SpanHeight(n), rows.data());
    return rows;
}

// The first two runs of rows with ink: [start, end) each; end1 == -1 when
// the bitmap has no ink, start2 == -1 without a second run.
struct RowRuns {
    int start1 = -1, end1 = -1, start2 = -1, end2 = -1;
};
RowRuns FindRowRuns(const std::vector<uint16_t>& rows) {
    RowRuns runs;
    const int h = static_cast<int>(rows.size());
    int r = 0;
    while (r < h && rows[r] == 0) ++r;
    if (r == h) return runs;
    runs.start1 = r;
    while (r < h && rows[r] != 0) ++r;
    runs.end1 = r;
    while (r < h && rows[r] == 0) ++r;
    if (r == h) return runs;
    runs.start2 = r;
    while (r < h && rows[r] != 0) ++r;
    runs.end2 = r;
    return runs;
}

// The height of a glyph's body under an accent whose ink touches it (no
// paper row between them), -1 when it cannot be told: from the top down,
// past the accent's apex, the two legs of a circumflex or the two dots of a
// diaeresis cross each row in two runs of ink; the first row below them
// crossed by one run or by three, or whose ink reaches out wider than the
// legs' by a fifth of the glyph's width, is the body's top (the bar of an
// "E", the stem of an "I", the apex of an "A", the arms of a "U"). The legs
// must start in the glyph's upper two fifths; a glyph whose first row of
// two runs or more holds three is not measured.
int FusedBodyHeight(const CharNode* g) {
    const int w = Width(g), h = SpanHeight(g);
    if (g->bitmap == nullptr || w < 3 || h < 8) return -1;
    const uint8_t* bitmap = g->bitmap;
    struct RowInk {
        int runs = 0, first = -1, last = -1;
    };
    const auto rowInk = [&](int y) {
        RowInk r;
        bool inRun = false;
        for (int x = 0; x < w; ++x) {
            const bool ink = bitmap[static_cast<size_t>(y) * w + x] == 0;
            if (ink && !inRun) ++r.runs;
            if (ink) {
                if (r.first < 0) r.first = x;
                r.last = x;
            }
            inRun = ink;
        }
        return r;
    };
    int bottom = 0;
    while (bottom < h && rowInk(bottom).runs == 0) ++bottom;
    int y = h - 1;
    while (y >= 0 && rowInk(y).runs < 2) --y;
    if (y < 0 || 5 * (h - 1 - y) > 2 * h) return -1;
    RowInk above = rowInk(y);
    if (above.runs > 2) return -1;
    const int reach = std::max(2, w / 5);
    for (--y; y > bottom; --y) {
        const RowInk r = rowInk(y);
        if (r.runs == 0) return -1;
        if (r.runs != 2 || above.first - r.first >= reach || r.last - above.last >= reach) return y + 1 - bottom;
        above = r;
    }
    return -1;
}

// The middle height of the line's glyphs read as plain capitals (but J and
// Q) or as b, d, h, k or l; 0 with fewer than two.
int CapitalHeight(const CharNode* line) {
    std::vector<int> heights;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next)
        if (!n->space && CandidateCount(n) > 0 && IsClassIn(n, "ABCDEFGHIKLMNOPRSTUVWXYZbdhkl"))
            heights.push_back(SpanHeight(n));
    if (heights.size() < 2) return 0;
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                     heights.end());
    return heights[heights.size() / 2];
}

// A capital with an accent read as the small letter: the accent may rise
// little above a capital (\xCE, \xCF), or the glyph's whole shape, accent
// and all, scale to the small letter's (\xDC with its dots set high over
// it), so neither the glyph's height nor its shape tells them apart in some
// faces; but the body under the accent is as tall as the capitals. The body
// is the lowest run of inked rows when the accent stands apart above it;
// a circumflex or a diaeresis whose ink touches the body is parted from it
// where its two legs or dots end (FusedBodyHeight). A glyph read as a small
// accented letter takes the capital when it is a candidate and its body is
// nearer the line's capitals' height than its small letters' (and a tenth
// taller than these), or, the capitals' height unknown, a third taller
// than the small letters. Not "\xFD", whose body reaches below the line,
// nor "\xF8", told by its top (CaseOfSlashedOByTop), nor the eth and the
// thorn, as tall as the capitals in their small forms.
void CapitalAccentedByBody(CharNode* g, int smallHeight, int capitalHeight) {
    if (smallHeight <= 0 || CandidateCount(g) < 2 || g->classes[0] >= kClassCount) return;
    const uint16_t code = kClassAlphabet[g->classes[0]];
    if (code < 0xE0 || code >= 0xFD || code == 0xF0 || code == 0xF7 || code == 0xF8) return;
    const int j = FindClass(g, C(static_cast<char>(code - 0x20)), 1);
    if (j < 0) return;
    const RowRuns runs = FindRowRuns(RowProfile(g));
    int body = runs.end1 - runs.start1;
    if (runs.start2 < 0) {
        static constexpr char kLegsOrDots[] = "\xE2\xE4\xEA\xEB\xEE\xEF\xF4\xF6\xFB\xFC";
        if (std::strchr(kLegsOrDots, static_cast<char>(code)) == nullptr) return;
        body = FusedBodyHeight(g);
    }
    if (body <= 0) return;
    const bool capital = capitalHeight >= smallHeight + 3
                             ? 2 * body >= smallHeight + capitalHeight && 10 * body >= 11 * smallHeight
                             : 3 * body >= 4 * smallHeight;
    if (capital) std::swap(g->classes[0], g->classes[j]);
}

// A stem read "t" that reaches the top eighth of the band between the
// x-height and the line's tallest letters, as another letter of the line
// does, is an "l": a "t" stops well below that in every face, its bar at
// the x-height, while a speck of noise or blur beside an "l" at the
// x-height passes for that bar. The "l" must be among the candidates within
// half again the distance of the "t"; a band under six rows is too narrow to
// tell.
void TallStemIsL(const CharNode* line, const modules::LineMetrics& rows, CharNode* g) {
    if (CandidateCount(g) < 2 || g->classes[0] != C('t')) return;
    const int band = rows.top - rows.xHeight;
    if (rows.xHeight <= rows.baseline || band < 6) return;
    auto reachesTop = [&](const CharNode* n) { return 8 * (rows.top - n->top) <= band; };
    if (g->bottom > rows.baseline + 1 || !reachesTop(g)) return;
    const int k = FindClass(g, C('l'), 1);
    if (k < 0 || 2 * static_cast<uint32_t>(g->distances[k]) > 3 * static_cast<uint32_t>(g->distances[0])) return;
    bool otherTall = false;
    for (const CharNode* n = line->firstChild; n != nullptr && !otherTall; n = n->next)
        otherTall = n != g && !IsClassIn(n, "t") && CandidateCount(n) > 0 && !n->space && reachesTop(n) &&
                    n->bottom <= rows.baseline + 1;
    if (otherTall) modules::PromoteCandidate(g, k);
}

// A glyph read as a spacing grave that stands on the baseline (a sixth of
// the small letters' height off at most, as a blur wears a foot) and
// reaches from there three quarters of the way up to the x-height or
// higher is no mark: a grave stands over the small letters. Nor is a
// backslash so placed that stays within a third of that height over the
// x-height: it rises to the capitals. Either is the thick stroke of a "v"
// or "w" whose hairline a blur or a threshold took ("`" for the "v" of
// "vacanza", the "V" of "Vi"): the first "v", "w" or "y" of either case
// among its candidates within half again its distance comes first. (A
// backslash may be a stem too, read "I" or "l" next: no diagonal.)
void BackquoteAmongTheSmallLetters(const modules::LineMetrics& rows, CharNode* g) {
    if (CandidateCount(g) < 2 || (g->classes[0] != C('`') && g->classes[0] != C('\\')) || rows.xHeight <= rows.baseline)
        return;
    const int band = rows.xHeight - rows.baseline;
    if (g->bottom > rows.baseline + std::max(1, band / 6) || 4 * (g->top - rows.baseline) < 3 * band) return;
    if (g->classes[0] == C('\\') && 3 * (g->top - rows.xHeight) > band) return;
    for (int k = 1; k < CandidateCount(g); ++k) {
        if (2 * static_cast<uint32_t>(g->distances[k]) > 3 * static_cast<uint32_t>(g->distances[0])) return;
        const uint16_t code = kClassAlphabet[std::min<int>(g->classes[k], kClassCount)];
        if (code != 0 && std::strchr("vwyVWY", code) != nullptr) {
            modules::PromoteCandidate(g, k);
            return;
        }
    }
}

// "\xF8" and "\xD8" differ in size alone, but the stroke through the bowl rises
// above the small letter's bowl, so the glyph's height against the small
// letters (as for "o" and "O") calls many a small one the capital. The
// bowl's top stands where the letter's case puts it, the stroke overshooting
// it by a little in either: at most two fifths of the way from the x-height
// to the line's tallest letters is the small letter, from three fifths on
// the capital. A glyph read as one of the two takes the one of its size,
// first; one read as another letter is left alone. A band under six rows
// is too narrow to tell.
void CaseOfSlashedOByTop(const modules::LineMetrics& rows, CharNode* g) {
    if (CandidateCount(g) == 0 || (g->classes[0] != C('\xF8') && g->classes[0] != C('\xD8'))) return;
    const int band = rows.top - rows.xHeight;
    if (rows.xHeight <= rows.baseline || band < 6) return;
    const int rise = g->top - rows.xHeight;
    const bool small = 5 * rise <= 2 * band, capital = 5 * rise >= 3 * band;
    if (!small && !capital) return;
    const int i = FindClass(g, C('\xF8'), 0), j = FindClass(g, C('\xD8'), 0);
    const int wrong = capital ? i : j, right = capital ? j : i;
    if (wrong != 0) return;
    if (right > 0) {
        std::swap(g->classes[0], g->classes[right]);
    } else {
        g->classes[0] = C(capital ? '\xD8' : '\xF8');
    }
}

// The row the line's capitals and ascenders end at: the middle top of the
// glyphs read as plain capitals (but J and Q) or as b, d, h, k or l; -1
// with fewer than two.
int CapitalTop(const CharNode* line) {
    std::vector<int> tops;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next)
        if (!n->space && CandidateCount(n) > 0 && IsClassIn(n, "ABCDEFGHIKLMNOPRSTUVWXYZbdhkl")) tops.push_back(n->top);
    if (tops.size() < 2) return -1;
    std::nth_element(tops.begin(), tops.begin() + static_cast<std::ptrdiff_t>(tops.size() / 2), tops.end());
    return tops[tops.size() / 2];
}

// A plain capital whose top rises over the line's capitals by an eighth of
// their height carries a mark some faces draw low enough to rest on the
// letter ("\xC0", "\xDC" read "A", "U"): parted from the body at the
// capitals' top, the mark it shows names the accent, and that capital
// of its letter comes first when the classifier took it for one within
// twice the best distance.
void CapitalUnderLowMark(const modules::LineMetrics& rows, int capitalTop, CharNode* g) {
    if (capitalTop < 0 || CandidateCount(g) < 2) return;
    const int height = capitalTop - rows.baseline;
    if (height < 8 || g->top - capitalTop < std::max(2, height / 8)) return;
    const int k = AccentedCandidateUnderLowMark(g, capitalTop + height / 20);
    if (k <= 0 || static_cast<uint32_t>(g->distances[k]) > 2 * static_cast<uint32_t>(g->distances[0])) return;
    modules::PromoteCandidate(g, k);
}

int InkSum(const std::vector<uint16_t>& rows, int from, int to) {
    int sum = 0;
    for (int r = from; r < to; ++r) sum += rows[r];
    return sum;
}

// One call of ApplyShapeRules.
struct ShapeRuleWalk {
    LineContext& context;
    LayoutTree* tree;
    CharNode* line;
    const uint8_t* categories;
    uint16_t H, W;
    bool slanted;
    const uint16_t* classMask;
    BITMAPPTR image;
    bool passFlag;
    const LangModule& module = WestEuropeanModule::State();

    bool webMarkSeen = false;
    uint8_t lastRight = 0;

    uint8_t CategoryOf(uint16_t cls) const { return cls < kClassCount ? categories[cls] : 0; }
    bool Fits(const CharNode* g, uint16_t cls, int k, int16_t languageIndex) const {
        return WestEuropeanModule::ClassFitsPosition(cls, g->positionFlags, languageIndex, k) != 0;
    }
    modules::NeighbourInfo Neighbours(const CharNode* g) {
        const modules::NeighbourInfo info = modules::NeighbourCategories(module, g, g->prev, g->next);
        lastRight = info.right;
        return info;
    }

    // True when the glyph is to be examined again (it was merged).
    bool MarkRules(CharNode* g);
    void SlashTest(CharNode* g);
    bool LineIsAddress() const;
    void CategoryRules(CharNode* g, uint8_t* expected, modules::NeighbourInfo* info);
};

bool ShapeRuleWalk::LineIsAddress() const {
    int run = 0;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next) {
        if (IsClass(n, C('@'))) return true;
        run = IsClassIn(n, "wW") ? run + 1 : 0;
        if (run >= 3) return true;
    }
    return false;
}

void ShapeRuleWalk::SlashTest(CharNode* g) {
    const int w = Width(g), h = SpanHeight(g);
    const int i = FindClass(g, C('i'), 1);
    const int s = SlantScore(g, h);
    bool promoted = false;
    if (s <= 199 && i >= 1) {
        std::vector<uint16_t> rows;
        if (EndsOnMemoryShortage([&] { rows = RowProfile(g); })) {
            const RowRuns runs = FindRowRuns(rows);
            // A stroke with a detached dot at its top: an i.
            if (runs.start2 >= 0 && runs.end2 == h && (runs.end2 - runs.start2) * 10 > h &&
                runs.start2 - (runs.end1 - 1) > 1) {
                modules::PromoteCandidate(g, i);
                promoted = true;
            }
        }
    }
    if (s > 189 || promoted || 19 * w >= 10 * h) return;
    const CharNode* p = g->prev;
    if (!(p == nullptr || p->space || CategoryOf(p->classes[0]) != 16 ||
          (s <= 150 && (p->distances[0] > 999 || s <= 120))))
        return;
    const modules::NeighbourInfo info = Neighbours(g);
    const int L = info.left, R = info.right;
    uint16_t chosen = C('l');
    if (((L == 0 || L == 5) && R == 5) || (L == 5 && R == 0))
        chosen = C('I');
    else if ((R == 8 && (L == 0 || L == 8)) || (R == 0 && L == 8))
        chosen = C('1');
    const int k = FindClass(g, chosen, 0);
    if (k > 0) modules::PromoteCandidate(g, k);
}

bool ShapeRuleWalk::MarkRules(CharNode* g) {
    const uint16_t u = g->classes[0];
    const int w = Width(g), h = SpanHeight(g);
    CharNode* p = g->prev;
    CharNode* n = g->next;
    if (u == C('.')) {
        // A dot whose foot hangs clearly below the baseline right after a
        // glyph is the tail of a comma (a speck before the line's first
        // word is no comma).
        const bool hangs = p != nullptr && !p->space && modules::HangsBelowBaseline(context.metrics, g, h);
        if (2 * h >= 5 * w)
            modules::PromoteIfPresent(module, g, ',');
        else if (modules::DipsBelowGlyphBefore(context, g, g->prev))
            WestEuropeanModule::ForceCandidate(g, C(','));
        else if (5 * w < 3 * h || hangs)
            WestEuropeanModule::PromoteIfWithinRatio(g, C(','), 15);
    } else if (u == C(',')) {
        const int64_t fill = static_cast<int64_t>(g->pixelCount) * 100 / (static_cast<int64_t>(w) * h);
        // A filled mark without a tail is a full stop whatever the distances
        // say: a dot of a few pixels matches both classes about as well. So
        // is one standing low on the baseline, however few pixels of its
        // round corners the threshold kept. Small hinted commas are squat,
        // solid blocks (3 by 5 doubled); one that hangs below the baseline
        // after a glyph stays a comma. A squat mark on the baseline right
        // after a glyph that ends the line or a sentence (a capital
        // follows) is a full stop even when the classifier offered none:
        // on a poor scan the grain beside a stop of a few pixels makes it
        // read nearest a comma.
        const bool hangs = p != nullptr && !p->space && modules::HangsBelowBaseline(context.metrics, g, h);
        const CharNode* after = n != nullptr && n->space ? n->next : n;
        const bool sentenceEnd =
            p != nullptr && !p->space && (n == nullptr || (n->space && IsClassIn(after, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")));
        if (3 * h <= 5 * w && modules::SitsLowOnBaseline(context.metrics, g) && !hangs && sentenceEnd &&
            FindClass(g, C('.'), 1) < 0) {
            // The stop takes the comma's distance: the reading of the line
            // is as sure as it was.
            const uint16_t distance = g->distances[0];
            WestEuropeanModule::ForceCandidate(g, C('.'));
            g->distances[0] = distance;
        } else if ((w >= h && fill > 65) ||
                   (5 * w >= 3 * h && (fill > 85 || modules::SitsLowOnBaseline(context.metrics, g)) && !hangs))
            modules::PromoteIfPresent(module, g, '.');
        else if (g->positionFlags & 0x80)
            WestEuropeanModule::ForceCandidate(g, C('\''));
    } else if (u == C('-')) {
        if (w * 10 / h > 11) return false;
        if (!webMarkSeen) webMarkSeen = LineIsAddress();
        if (!webMarkSeen) WestEuropeanModule::ForceCandidate(g, C('.'));
    } else if (u == C('/')) {
        if (slanted) {
            SlashTest(g);
        } else if (IsClassIn(p, "eE") && IsClassIn(p->prev, "Tt") &&
                   (n == nullptr || n->space || (lastRight & 1) == 0)) {
            SlashTest(g);
        }
    } else if (u == C('(')) {
        const int gap = n != nullptr ? n->left - g->right : 0;
        if (IsClass(n, C(')')) && gap < H / 4) {
            static constexpr uint16_t kRound[] = {C('0'), C('O'), C('o')};
            return WestEuropeanModule::TryMergePair(context, tree, g, n, H, W, kRound, 3, gap < 2, classMask, false);
        }
        for (const CharNode* r = g; r != nullptr; r = r->next)
            if (IsClass(r, C(')'))) return false;
        if (IsClass(p, C('e')) && IsClassIn(p->prev, "Tt")) {
            const int k = FindClass(g, C('l'), 0);
            if (k < 0)
                WestEuropeanModule::ForceCandidate(g, C('l'));
            else
                modules::PromoteCandidate(g, k);
        } else if (modules::BracketStandsAsT(module, context.metrics, g)) {
            modules::ForceCode(module, g, 't', 1);
        }
    } else if (u == C(';')) {
        const int k = FindClass(g, C(':'), 1);
        if (k < 1 || static_cast<uint32_t>(g->distances[k]) * 10 >= static_cast<uint32_t>(g->distances[0]) * 13)
            return false;
        std::vector<uint16_t> rows;
        if (!EndsOnMemoryShortage([&] { rows = RowProfile(g); })) return false;
        const RowRuns runs = FindRowRuns(rows);
        if (runs.start2 < 0) return false;
        const int L1 = runs.end1 - runs.start1, L2 = runs.end2 - runs.start2;
        const int I1 = InkSum(rows, runs.start1, runs.end1), I2 = InkSum(rows, runs.start2, runs.end2);
        const int D = std::abs(L2 - L1);
        if ((5 * D < h && 4 * std::abs(I2 - I1) < std::min(I1, I2)) || D < 3) modules::PromoteCandidate(g, k);
    }
    return false;
}

void ShapeRuleWalk::CategoryRules(CharNode* g, uint8_t* expectedOut, modules::NeighbourInfo* infoOut) {
    const modules::NeighbourInfo info = Neighbours(g);
    *infoOut = info;
    *expectedOut = 0;
    const int L = info.left, R = info.right;
    if (L == 0 && R == 0) return;
    const uint16_t u = g->classes[0];
    const uint8_t own = CategoryOf(u);
    const int16_t language = context.languageIndex;
    uint8_t expected = 0;
    if ((L == 0 || (L & 1)) && (R == 0 || (R & 1)))
        expected = 1;
    else if ((L == 0 || L == 8) && (R == 0 || R == 8))
        expected = 8;
    *expectedOut = expected;
    const uint32_t d0 = g->distances[0];
    const int count = CandidateCount(g);

    if (expected != 0 && (expected & own) == 0) {
        // A-Z, a-z and the Latin-1 letters 0xC0-0xFF.
        const auto letterCode = [](const CharNode* x) {
            if (x == nullptr || x->space || CandidateCount(x) == 0) return false;
            const uint16_t cls = x->classes[0];
            return cls < C('0') || (cls >= kFirstAccentedClass && cls < kClassCount);
        };
        int base = 110;
        if (u == C('"') && (!letterCode(g->prev) || !letterCode(g->next))) base = 100;
        if ((L & 8) && (R & 8)) base += 5;
        const int V = info.fallbackUsed ? 105 : base;
        const bool bothSides = L != 0 && R != 0;
        int T;
        if (InSet(kCrossCategoryClasses, u))
            T = bothSides ? 4 * (V - 100) + 100 : 3 * V - 200;
        else
            T = (d0 <= 1399 || bothSides) ? V + 5 : V;
        const bool ownFits = Fits(g, u, 0, language);
        if (!ownFits) T += 5;

        int found = -1;
        for (int k = 1; k < count && found < 0; ++k) {
            const uint16_t cls = g->classes[k];
            if (!((CategoryOf(cls) & expected) || InSet(kShapeRuleMarks, cls)) || !Fits(g, cls, k, language)) continue;
            if (cls == C('/')) {
                if (SlantScore(g, SpanHeight(g)) < 100) continue;
                if (L == 8 && R == 8) {
                    const int seven = FindClass(g, C('7'), k);
                    if (seven >= 0 &&
                        static_cast<uint32_t>(g->distances[seven]) * 10 < static_cast<uint32_t>(g->distances[k]) * 11)
                        continue;
                }
            }
            found = k;
        }
        if (found >= 0) {
            const bool strokeToSlash = (u == C('1') || u == C('l') || u == C('I')) && g->classes[found] == C('/');
            const int threshold = strokeToSlash ? T - 7 : T;
            if (static_cast<int64_t>(g->distances[found]) * 100 < static_cast<int64_t>(threshold) * d0)
                modules::PromoteCandidate(g, found);
        } else {
            if (info.fallbackUsed || (ownFits && expected != 8)) T = 100;
            for (int k = 1; k < count; ++k) {
                if ((CategoryOf(g->classes[k]) & expected) == 0) continue;
                if (static_cast<int64_t>(g->distances[k]) * 100 < static_cast<int64_t>(T) * d0)
                    modules::PromoteCandidate(g, k);
                break;
            }
        }
    }

    // The case rules. The fit tests leave out the Italian raised vowels.
    constexpr int16_t kNoItalian = 8;
    const bool smallAmongCapitals = own == 3 && (L == 0 || L == 5) && R == 5;
    const bool capitalAmongSmall = own == 5 && L == 3 && (R == 0 || R == 3);
    if (!smallAmongCapitals && !capitalAmongSmall) return;
    const uint8_t wanted = smallAmongCapitals ? 5 : 3;
    int k = 1;
    for (; k < count; ++k) {
        const uint16_t cls = g->classes[k];
        // Not an accented letter whose accent the mark over the glyph denies
        // (the dot of an i taken for the circumflex of a capital).
        if (cls < kClassCount && GlyphShowsOtherMarkThan(g, kClassAlphabet[cls])) continue;
        if ((CategoryOf(cls) == wanted || InSet(kShapeRuleMarks, cls)) && Fits(g, cls, k, kNoItalian)) break;
    }
    bool promoted = false;
    if (k < count) {
        int S = ((smallAmongCapitals ? L : R) != 0) ? 12 : 11;
        if (module.IsLookAlike(g->classes[0], g->classes[k]) || !Fits(g, g->classes[0], 0, kNoItalian)) ++S;
        if (static_cast<uint32_t>(g->distances[k]) * 10 < static_cast<uint32_t>(S) * g->distances[0]) {
            modules::PromoteCandidate(g, k);
            promoted = true;
        }
    }
    if (capitalAmongSmall && !promoted) g->keepMark = 0;
}

}  // namespace

// ---- The recognisers the rules call ---------------------------------------

ShapeRuleRecognizers SetShapeRuleRecognizers(const ShapeRuleRecognizers& recognizers) {
    const ShapeRuleRecognizers previous = Installed();
    Installed() = recognizers;
    return previous;
}

namespace shape_rule_calls {
int16_t RecognizeBitmap(LineContext& context, const uint8_t* bitmap, int left, int top, int right, int bottom,
                        CandidateList* out, int W, int H, const uint16_t* classMask, uint16_t classFlags) {
    const auto call = Installed().recognizeBitmap ? Installed().recognizeBitmap : &WestEuropeanModule::RecognizeBitmap;
    return call(context, bitmap, left, top, right, bottom, out, W, H, classMask, classFlags);
}
int16_t RecognizeNode(LineContext& context, CharNode* node, int W, int H, const uint16_t* classMask,
                      uint16_t classFlags) {
    const auto call = Installed().recognizeNode ? Installed().recognizeNode : &WestEuropeanModule::RecognizeNode;
    return call(context, node, W, H, classMask, classFlags);
}
int RecognizeGlyph(uint8_t* out, uint16_t classFlags, int16_t languageIndex, BITMAPPTR image) {
    const auto call = Installed().recognizeGlyph ? Installed().recognizeGlyph : &WestEuropeanModule::RecognizeGlyph;
    return call(out, classFlags, languageIndex, image);
}
}  // namespace shape_rule_calls

void FillRuleClasses(uint8_t* ruleClasses) {
    for (int c = 0; c < kClassCount; ++c) {
        uint8_t bits = 0;
        if (InSet(kShapeRuleMarks, c)) bits |= modules::kGeometryMarkClass;
        if (InSet(kPlainMarkClasses, c)) bits |= modules::kStopMarkClass;
        if (InSet(kAmbiguousPositionClasses, c)) bits |= modules::kAmbiguousClass;
        if (InSet(kCrossCategoryClasses, c)) bits |= modules::kContextClass;
        ruleClasses[c] = bits;
    }
}

// ---- Candidate moves ---------------------------------------------------------

// The distance below which look-alikes are one reading (about seven eighths
// of the calibrated median distance of a right reading).
constexpr int64_t kLookAlikeTie = 1000;

bool WestEuropeanModule::PromoteIfWithinRatio(CharNode* glyph, uint16_t cls, int ratioTenths) {
    const int k = FindClass(glyph, cls, 1);
    if (k < 1) return false;
    // Look-alikes (l and I, o and O) within the calibrated distance of a
    // right reading are one reading to the classifier, which pools their
    // spread: the ratio of their distances says which training faces the
    // glyph resembles, and the rule's context decides.
    int64_t d0 = glyph->distances[0];
    if (State().IsLookAlike(glyph->classes[0], glyph->classes[k])) d0 = std::max<int64_t>(d0, kLookAlikeTie);
    if (static_cast<int64_t>(glyph->distances[k]) * 10 >= d0 * ratioTenths) return false;
    modules::PromoteCandidate(glyph, k);
    return true;
}

void WestEuropeanModule::ForceCandidate(CharNode* glyph, uint16_t cls) {
    // A glyph without candidates gets the class as its only one.
    if (glyph->candidateCount == 0) glyph->candidateCount = 1;
    const int last = CandidateCount(glyph) - 1;
    glyph->classes[last] = cls;
    glyph->auxiliary[last] = 0;
    glyph->distances[last] = 1;
    modules::PromoteCandidate(glyph, last);
}

// ---- The pair merge -------------------------------------------------------------

bool WestEuropeanModule::TryMergePair(LineContext& context, LayoutTree* tree, CharNode* left, CharNode* right,
                                      uint16_t H, uint16_t W, const uint16_t* preferred, int count, bool force,
                                      const uint16_t* classMask, bool requireF) {
    if (left == nullptr || right == nullptr) return false;
    const LangModule& module = State();
    BoxRect box{};
    NodeBitmap united;
    if (!EndsOnMemoryShortage([&] {
            united = modules::UniteGlyphBitmaps(&box, modules::BoxOf(left), modules::BoxOf(right), left->bitmap,
                                                right->bitmap);
        }))
        return false;
    CandidateList list;
    // Letters and digits only: no language bit, so no Latin-1 letter.
    if (shape_rule_calls::RecognizeBitmap(context, united.get(), box.left, box.top, box.right, box.bottom, &list, W, H,
                                          classMask, 3) < 0 ||
        list.count == 0)
        return false;
    const int n = std::min<int>(list.count, modules::kCandidateSlots);
    const uint16_t pw = modules::ComputePositionClass(module, box.left, box.top, box.right, box.bottom, left->prev,
                                                      right->next, context.metrics, W, H, context.slant);
    const uint16_t score = FirstFittingDistance(list.classes, list.distances, n, pw);
    const bool accepted = score < 2100 || force || (list.distances[0] <= 2099 && right->left - left->right <= 2);
    if (!accepted || (requireF && list.classes[0] != C('F'))) return false;

    if (preferred != nullptr && count > 0) {
        const auto isPreferred = [&](uint16_t cls) {
            return std::find(preferred, preferred + count, cls) != preferred + count;
        };
        if (!isPreferred(list.classes[0])) {
            int handled = 0;
            for (int k = 1; k < n && handled < count; ++k) {
                if (!isPreferred(list.classes[k])) continue;
                ++handled;
                const uint16_t cls = list.classes[k], aux = list.auxiliary[k];
                const uint16_t d = static_cast<uint16_t>(list.distances[k] * 9u / 10);
                int to = 0;
                while (to < k && list.distances[to] <= d) ++to;
                for (int j = k; j > to; --j) {
                    list.classes[j] = list.classes[j - 1];
                    list.auxiliary[j] = list.auxiliary[j - 1];
                    list.distances[j] = list.distances[j - 1];
                }
                list.classes[to] = cls;
                list.auxiliary[to] = aux;
                list.distances[to] = d;
            }
        }
    }

    const int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
    left->left = box.left;
    left->top = box.top;
    left->right = box.right;
    left->bottom = box.bottom;
    left->pixelCount = modules::CountInk(united.get(), w, h);
    modules::line_support::SetNodeBitmap(left, std::move(united));
    left->candidateCount = static_cast<uint16_t>(n);
    std::memcpy(left->classes, list.classes, sizeof left->classes);
    std::memcpy(left->auxiliary, list.auxiliary, sizeof left->auxiliary);
    std::memcpy(left->distances, list.distances, sizeof left->distances);
    left->status = list.status;
    left->positionFlags = pw;
    left->positionSource = pw != 0 ? 128 : 0;
    left->joined = static_cast<uint8_t>(left->joined || right->joined);
    left->merged = 1;
    left->ligaturePiece = 0;
    LayoutTree::ReleaseChar(tree, right);
    return true;
}

// ---- The stage -------------------------------------------------------------------

namespace {

// The rules read a glyph as another accented form of its letter: when the
// mark over its body is the accent it was read with before and not the new
// one, the accent the image shows comes back.
void KeepShownAccent(CharNode* g, uint16_t before, int width) {
    const uint16_t now = g->classes[0];
    if (now == before || Width(g) != width || before >= kClassCount || now >= kClassCount) return;
    const uint16_t was = kClassAlphabet[before], is = kClassAlphabet[now];
    const uint8_t base = BaseOfAccented(was, BaseCase::kSmall);
    if (base == 0 || base != BaseOfAccented(is, BaseCase::kSmall)) return;
    if (!GlyphShowsAccentOf(g, was) || !GlyphShowsOtherMarkThan(g, is)) return;
    const int k = FindClass(g, before, 1);
    if (k > 0) modules::PromoteCandidate(g, k);
}

}  // namespace

bool WestEuropeanModule::ApplyShapeRules(LineContext& context, LayoutTree* tree, CharNode* line,
                                         const uint8_t* categories, uint16_t H, uint16_t W, bool slanted,
                                         const uint16_t* classMask, BITMAPPTR image, bool passFlag) {
    if (line == nullptr || line->firstChild == nullptr) return true;
    if (categories == nullptr) categories = State().categories;
    ShapeRuleWalk walk{context, tree, line, categories, H, W, slanted, classMask, image, passFlag};
    const int smallHeight = modules::SmallLetterHeight(State(), line->firstChild);
    const int capitalTop = CapitalTop(line), capitalHeight = CapitalHeight(line);
    for (CharNode* g = line->firstChild; g != nullptr; g = g->next) {
        if (g->space) continue;
        const uint16_t before = CandidateCount(g) > 0 ? g->classes[0] : kClassCount;
        const int beforeWidth = Width(g);
        CaseOfLookAlikesBySize(g, smallHeight);
        CapitalAccentedByBody(g, smallHeight, capitalHeight);
        CaseOfSlashedOByTop(context.metrics, g);
        TallStemIsL(line, context.metrics, g);
        CapitalUnderLowMark(context.metrics, capitalTop, g);
        BackquoteAmongTheSmallLetters(context.metrics, g);
        for (int round = 0; round < kMaxRoundsPerGlyph; ++round) {
            if (CandidateCount(g) == 0) break;
            g->keepMark = 1;
            if (modules::RaisedLetterRule(State(), g)) continue;
            const int width = Width(g);
            if (InSet(kShapeRuleMarks, g->classes[0])) {
                if (walk.MarkRules(g)) continue;
                break;
            }
            uint8_t expected = 0;
            modules::NeighbourInfo info;
            walk.CategoryRules(g, &expected, &info);
            if (!GlyphShapeRules(context, tree, g, expected, info.left, info.right, H, W, slanted, info.walkedLeft,
                                 classMask, image, passFlag))
                return false;
            if (Width(g) == width) break;
        }
        if (CandidateCount(g) > 0) KeepShownAccent(g, before, beforeWidth);
    }
    return true;
}

// ---- The passes after word correction -----------------------------------------

void WestEuropeanModule::FixWebAddressMarks(CharNode* line, LayoutTree* tree, int W) {
    if (line == nullptr) return;
    const LangModule& module = State();
    const CharNode* start = nullptr;
    bool atSignLine = false;
    for (CharNode* g = line->firstChild; g != nullptr; g = g->next) {
        if (g->space) continue;
        if (IsClassIn(g, "wW") && IsClassIn(g->next, "wW") && IsClassIn(g->next->next, "wW")) {
            start = g;
            CharNode* p = g->prev;
            CharNode* pp = p != nullptr ? p->prev : nullptr;
            if (p != nullptr && !p->space && pp != nullptr && !pp->space) {
                // Judged on the readings before either changes.
                const bool pStroke = IsClassIn(p, "1Il|"), ppStroke = IsClassIn(pp, "1Il|");
                const bool pSlashLike = pStroke || IsClass(p, C('/'));
                const bool ppSlashLike = ppStroke || IsClass(pp, C('/'));
                const auto giveSlash = [&](CharNode* x) {
                    if (!modules::PromoteIfPresent(module, x, '/')) ForceCandidate(x, C('/'));
                };
                if (pStroke && ppSlashLike) giveSlash(p);
                if (ppStroke && pSlashLike) giveSlash(pp);
            }
            break;
        }
        if (IsClass(g, C('@'))) {
            atSignLine = true;
            break;
        }
    }
    if (start == nullptr && !atSignLine) return;

    bool afterStart = false;
    for (CharNode* g = line->firstChild; g != nullptr;) {
        CharNode* next = g->next;
        if (g == start) afterStart = true;
        if (g->space) {
            const bool besideMark = IsClassIn(g->prev, ".@") || IsClassIn(g->next, ".@");
            if (besideMark && (atSignLine || afterStart) && 10 * Width(g) < 8 * W) LayoutTree::ReleaseChar(tree, g);
        } else if (IsClass(g, C(',')) && !modules::PromoteIfPresent(module, g, '.')) {
            ForceCandidate(g, C('.'));
        }
        g = next;
    }
}

void WestEuropeanModule::ItalianRaisedVowelRule(LineContext& context, CharNode* line) {
    constexpr int16_t kItalian = 5;
    if (line == nullptr || context.languageIndex != kItalian) return;
    for (CharNode* g = line->firstChild; g != nullptr; g = g->next) {
        if (g->space || CandidateCount(g) == 0) continue;
        if (!(g->positionFlags & 0x80) || !(g->positionFlags & 0x30)) continue;
        if (g->classes[0] == C('a'))
            ForceCandidate(g, ClassOfCode(0xFA));  // u acute
        else if (g->classes[0] == C('o'))
            ForceCandidate(g, ClassOfCode(0xFB));  // u circumflex
    }
}

}  // namespace engine::westeuro
