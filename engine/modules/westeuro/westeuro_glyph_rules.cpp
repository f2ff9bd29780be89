// The per-glyph shape rules of the West European module: the vertical
// strokes (I, J, l, 1, |) against the slash, l, I, 1, 7 and i; brackets and
// strokes that are halves of 0, O, D, K or F; the o with two dots above it;
// 7 and 1, Z and 2, 9 and g, 5 and 3, Ó and 6, Ê and É; and the W, w, M and
// m glyphs that are really two or more letters. Nodes hold class indexes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/engine_status.h"
#include "base/image/mono_crop.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_shape_rules.h"

namespace engine::westeuro {

using modules::CandidateList;
using modules::CharNode;
using modules::LangModule;
using modules::LayoutTree;
using modules::line_support::CandidateCount;
using modules::line_support::EndsOnMemoryShortage;
using modules::line_support::IsSpaceOrMissing;
using modules::line_support::NodeBitmap;
using modules::line_support::SpanHeight;
using modules::line_support::Width;

namespace {

constexpr uint16_t C(char code) {
    return ClassOfCode(static_cast<uint8_t>(code));
}
constexpr uint16_t kCapitalOUmlaut = ClassOfCode(0xD6), kSmallOUmlaut = ClassOfCode(0xF6);
constexpr uint16_t kCapitalOAcute = ClassOfCode(0xD3), kSmallOAcute = ClassOfCode(0xF3);
constexpr uint16_t kCapitalECircumflex = ClassOfCode(0xCA), kSmallECircumflex = ClassOfCode(0xEA);
constexpr uint16_t kCapitalEAcute = ClassOfCode(0xC9), kSmallEAcute = ClassOfCode(0xE9);

bool IsClass(const CharNode* n, uint16_t cls) {
    return n != nullptr && !n->space && CandidateCount(n) > 0 && n->classes[0] == cls;
}
bool IsClassIn(const CharNode* n, const char* codes) {
    if (n == nullptr || n->space || CandidateCount(n) == 0) return false;
    for (const char* c = codes; *c != 0; ++c)
        if (n->classes[0] == C(*c)) return true;
    return false;
}
int FindClass(const CharNode* n, uint16_t cls, int from) {
    for (int k = from; k < CandidateCount(n); ++k)
        if (n->classes[k] == cls) return k;
    return kNoIndex;
}
// Candidate k's distance x a <= or < the best distance x b, without overflow.
bool Within(const CharNode* n, int k, uint32_t a, uint32_t b) {
    return static_cast<uint64_t>(n->distances[k]) * a <= static_cast<uint64_t>(n->distances[0]) * b;
}

// The stem-and-bar measure of a stroke: whether its top carries the bar of
// a 7.
struct StemAndBar {
    int64_t K = 0, an = 0, maxRow = 0, limit = 0;
    int32_t s = 0, threshold = 0;
};

// One glyph's rules.
struct GlyphRules {
    LineContext& context;
    LayoutTree* tree;
    CharNode* g;
    uint8_t expected, L, R;
    uint16_t H, W;
    bool slanted, leftSkipped;
    const uint16_t* classMask;
    BITMAPPTR image;
    bool passFlag;
    const LangModule& module = WestEuropeanModule::State();

    CharNode* p() const { return g->prev; }
    CharNode* n() const { return g->next; }
    CharNode* pp() const { return g->prev != nullptr ? g->prev->prev : nullptr; }
    CharNode* nn() const { return g->next != nullptr ? g->next->next : nullptr; }
    uint8_t CategoryOf(const CharNode* x) const { return modules::ClassCategory(module.description, x->classes[0]); }
    // A node that is there, is not a space and reads as a letter.
    bool IsLetter(const CharNode* x) const { return !IsSpaceOrMissing(x) && (CategoryOf(x) & 1) != 0; }
    // The class of `code` to the front when it is among the candidates.
    bool Promote(char code) { return modules::PromoteIfPresent(module, g, static_cast<uint8_t>(code)) != 0; }
    bool WithinRatio(uint16_t cls, int ratio) { return WestEuropeanModule::PromoteIfWithinRatio(g, cls, ratio); }
    bool Merge(CharNode* right, const uint16_t* preferred, int count, bool force, bool requireF = false) {
        return WestEuropeanModule::TryMergePair(context, tree, g, right, H, W, preferred, count, force, classMask,
                                                requireF);
    }
    int32_t Slant(int rows, int32_t* up) const {
        int32_t score = 0;
        if (g->bitmap != nullptr) modules::MeasureSlant(g->bitmap, Width(g), rows, &score, up);
        return score;
    }

    bool Run();
    bool OUmlautRule();
    void StrokeRules();
    bool FollowsLoneF() const;
    bool DigitsOnlyFromTallerStrokes() const;
    void StrokeDefault();
    void BracketRule();
    bool Measure(StemAndBar* m) const;
    void SevenRule();
    void TwoRule();
    void SplitRule();
    void ThreeRule();
    void SixRule();
};

bool GlyphRules::Run() {
    const uint16_t u = g->classes[0];
    const uint16_t pf = g->positionFlags;
    if (u == C('I') || u == C('J') || u == C('l') || u == C('1') || u == C('|')) {
        StrokeRules();
    } else if (u == C('O') || u == C('o')) {
        return OUmlautRule();
    } else if (u == C('^')) {
        if (!(pf & 0x10)) WithinRatio(C('A'), 20);
    } else if (u == C('i')) {
        if (pf & 0x08) WithinRatio(C('j'), 15);
    } else if (u == C('j')) {
        if (!(pf & 0x08)) WithinRatio(C('i'), (pf & 0x40) ? 14 : 11);
    } else if (u == C('0')) {
        if (L == 0 && R == 0 && (IsClass(p(), C('.')) || IsClass(n(), C('.')))) Promote('O');
    } else if (u == C('[')) {
        BracketRule();
    } else if (u == C('=')) {
        if (Width(g) < SpanHeight(g)) WithinRatio(C(':'), 20);
    } else if (u == C(']')) {
        if (pf & 0x08) return true;
        for (const CharNode* x = p(); x != nullptr; x = x->prev)
            if (IsClass(x, C('['))) return true;
        StrokeDefault();
    } else if (u == C('7')) {
        SevenRule();
    } else if (u == C('Z') || u == C('z')) {
        TwoRule();
    } else if (u == C('9')) {
        if ((L & 1) && (R & 1)) {
            const int k = FindClass(g, C('g'), 1);
            if (k >= 1 && k <= 2 && Within(g, k, 7, 11) && g->distances[k] <= 2500) modules::PromoteCandidate(g, k);
        }
    } else if (u == C('W') || u == C('w') || u == C('M') || u == C('m')) {
        SplitRule();
    } else if (u == C('5')) {
        ThreeRule();
    } else if (u == kCapitalOAcute || u == kSmallOAcute) {
        SixRule();
    } else if (u == kCapitalECircumflex || u == kSmallECircumflex) {
        if (p() != nullptr && n() != nullptr) {
            const int k = FindClass(g, u == kCapitalECircumflex ? kCapitalEAcute : kSmallEAcute, 1);
            if (k >= 1 && Within(g, k, 10, 12)) modules::PromoteCandidate(g, k);
        }
    }
    return true;
}

// Two dots (read as apostrophes or periods) lying above an o inside its
// columns: the crop of the whole may read as an o-umlaut. False when the
// crop cannot be recognised.
bool GlyphRules::OUmlautRule() {
    CharNode* a = n();
    CharNode* b = nn();
    if (a == nullptr || b == nullptr || !IsClassIn(a, "'.") || !IsClassIn(b, "'.")) return true;
    for (const CharNode* dot : {a, b})
        if (dot->left < g->left || dot->right > g->right || dot->bottom < g->top) return true;
    const BoxRect box{g->left, std::max(a->top, b->top), g->right, g->bottom};
    BITMAPPTR crop = CropCharBitmap(box, 0, image);
    if (crop.header == nullptr) return true;  // no memory: the rule is skipped
    uint8_t out[16] = {};
    const int recognised = shape_rule_calls::RecognizeGlyph(out, 7, context.languageIndex, crop);
    if (!recognised) {
        std::free(crop.header);
        return false;
    }
    const int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
    if (out[0] == 0 || (out[1] != 0xF6 && out[1] != 0xD6) || crop.header->biWidth != w ||
        std::abs(crop.header->biHeight) != h) {
        std::free(crop.header);
        return true;
    }
    // The glyph takes the cut box with its pixels, so that its bitmap keeps
    // matching its box.
    NodeBitmap bytes;
    const bool made = EndsOnMemoryShortage([&] {
        bytes = modules::line_support::NewNodeBitmap(static_cast<size_t>(w) * h, 255);
        modules::UnpackBitImage(crop, bytes.get());
    });
    std::free(crop.header);
    if (!made) return true;
    g->classes[0] = g->classes[0] == C('O') ? kCapitalOUmlaut : kSmallOUmlaut;
    LayoutTree::ReleaseChar(tree, b);
    LayoutTree::ReleaseChar(tree, a);
    g->left = box.left;
    g->top = box.top;
    g->right = box.right;
    g->bottom = box.bottom;
    g->pixelCount = modules::CountInk(bytes.get(), w, h);
    modules::line_support::SetNodeBitmap(g, std::move(bytes));
    return true;
}

bool GlyphRules::FollowsLoneF() const {
    return IsClassIn(p(), "fF") && (IsSpaceOrMissing(n()) || R == 0 || R == 16) &&
           (IsSpaceOrMissing(pp()) || !IsLetter(pp()));
}

// Whether the digits the glyph stands among are only strokes read "1" that
// also read as "l" or "I" and rise above the glyph: an "l" beside an "I"
// ("Il"), whose ascender stands above the capitals and lining figures, is
// no digit beside a digit.
bool GlyphRules::DigitsOnlyFromTallerStrokes() const {
    int strokes = 0;
    for (const CharNode* x : {p(), n()}) {
        if (IsSpaceOrMissing(x)) continue;
        if (!IsClass(x, C('1'))) return false;
        int k = FindClass(x, C('l'), 1);
        if (k < 1) k = FindClass(x, C('I'), 1);
        if (k < 1 || !Within(x, k, 10, 12) || x->top <= g->top) return false;
        ++strokes;
    }
    return strokes > 0;
}

void GlyphRules::StrokeDefault() {
    if (g->positionFlags & 0x08) return;
    if (expected == 8) {
        WithinRatio(C('1'), 19);
    } else if (expected == 0) {
        for (int k = 1; k < CandidateCount(g); ++k) {
            if (g->classes[k] != C('l') && g->classes[k] != C('1')) continue;
            if (static_cast<uint64_t>(g->distances[k]) * 10 < static_cast<uint64_t>(g->distances[0]) * 13)
                modules::PromoteCandidate(g, k);
            break;
        }
    } else if ((L == 3 && R == 3) || (L == 5 && IsSpaceOrMissing(pp()) && (R == 3 || IsSpaceOrMissing(n())))) {
        Promote('l');
    } else {
        WithinRatio(C('l'), 19);
    }
}

void GlyphRules::BracketRule() {
    for (const CharNode* x = g; x != nullptr && !x->space; x = x->next)
        if (IsClass(x, C(']'))) return;
    const uint16_t pf = g->positionFlags;
    bool promoted = false;
    if (pf & 0x40) {
        if (!(pf & 0x08) && (IsSpaceOrMissing(n()) || ((L & 1) && (R & 1)))) promoted = WithinRatio(C('t'), 78);
    } else {
        promoted = WithinRatio(C('E'), 15);
    }
    CharNode* right = n();
    if (!promoted && IsClass(right, C(')')) && right->left - g->right < H / 4) {
        static constexpr uint16_t kRound[] = {C('0'), C('O'), C('o'), C('D')};
        Merge(right, kRound, 4, right->left - g->right < 2);
    }
}

bool GlyphRules::Measure(StemAndBar* m) const {
    if (g->bitmap == nullptr) return false;
    const int h = SpanHeight(g);
    int top = 2 * h / 3;
    if (top == 0) return false;
    std::vector<uint16_t> P;
    if (!EndsOnMemoryShortage([&] {
            P.assign(static_cast<size_t>(h), 0);
            modules::RowInkCounts(g->bitmap, Width(g), h, P.data());
        }))
        return false;
    int64_t stemInk = 0;
    for (int r = 0; r < top; ++r) {
        if (P[r + 1] < 3 * P[r] || r < h / 2) {
            stemInk += P[r];
        } else {
            top = r;
            break;
        }
    }
    m->maxRow = *std::max_element(P.begin(), P.end());
    m->K = stemInk * 10 / top;
    int32_t up = 0;
    m->s = Slant(top + 1, &up);
    int64_t cur = P[h - 1], barRows = 0, barInk = 0;
    bool started = false;
    for (int r = h - 2; r >= 0; --r) {
        if (started || (cur > 3 && 4 * m->K >= 10 * (P[r] - cur))) {
            started = true;
            ++barRows;
            barInk += cur;
        }
        cur = P[r];
        if (r < top || 10 * (static_cast<int64_t>(P[r + 1]) - P[r]) >= m->K) break;
    }
    if (barRows == 0) return false;
    m->an = barInk * 10 / barRows;
    m->limit = 5 * h / 3;
    m->threshold = up < 20 ? 120 : 70;
    return true;
}

void GlyphRules::SevenRule() {
    int k = FindClass(g, C('1'), 1);
    if (k < 1 || k > 4) return;
    const uint32_t dk = g->distances[k];
    if (!(Within(g, k, 10, 13) || (dk <= 1599 && static_cast<uint64_t>(dk) * 10 < 16ull * g->distances[0]))) return;
    StemAndBar m;
    if (!Measure(&m)) return;
    const bool plainStem = 160 * m.K >= 530 * m.maxRow && m.K > m.limit && 2 * m.K >= m.an;
    bool promote = false;
    if (slanted) {
        if (m.s > 199) return;
        promote = plainStem || (m.K < m.limit && 21 * m.an < 70 * m.K);
    } else {
        if (m.s >= m.threshold) return;
        promote = plainStem || (m.K < m.limit && 18 * m.an <= 63 * m.K);
    }
    if (promote) modules::PromoteCandidate(g, k);
}

void GlyphRules::TwoRule() {
    const int k = FindClass(g, C('2'), 1);
    if (k < 1 || !Within(g, k, 10, 13) || p() == nullptr || n() == nullptr) return;
    const bool twoDigits = L == 8 && R == 8;
    const bool digitBefore = !(R & 1) && L == 8 && nn() != nullptr && (nn()->space || !IsLetter(nn()));
    const bool digitAfter = !(L & 1) && R == 8 && pp() != nullptr && (pp()->space || !IsLetter(pp()));
    if (twoDigits || digitBefore || digitAfter) modules::PromoteCandidate(g, k);
}

void GlyphRules::ThreeRule() {
    const uint32_t d0 = g->distances[0];
    const int k = FindClass(g, C('3'), 1);
    if (d0 <= 2100 || k < 1 || k > 2 || g->distances[k] > 3299 || 40ull * g->distances[k] >= 49ull * d0) return;
    if (g->bitmap == nullptr) return;
    const int w = Width(g), h = SpanHeight(g);
    const auto leftMargin = [&](int r) {
        const uint8_t* row = g->bitmap + static_cast<size_t>(r) * w;
        for (int x = 0; x < w; ++x)
            if (row[x] == 0) return x;
        return 0;
    };
    const auto rightMargin = [&](int r) {
        const uint8_t* row = g->bitmap + static_cast<size_t>(r) * w;
        for (int x = w - 1; x >= 0; --x)
            if (row[x] == 0) return w - 1 - x;
        return 0;
    };
    int64_t topLeft = 0;
    for (int r = h - 1; r >= h - h / 3; --r) topLeft += leftMargin(r);
    if (8 * topLeft < 17 * w) return;
    for (int j = 1; j <= h / 4; ++j) {
        const int r = h - j - 2;
        if (r <= 0) break;
        if (5 * (rightMargin(r) - rightMargin(h - j)) > 2 * w) return;
    }
    modules::PromoteCandidate(g, k);
}

void GlyphRules::SixRule() {
    const int k = FindClass(g, C('6'), 1);
    if (k < 1 || !Within(g, k, 10, 13) || p() == nullptr || n() == nullptr) return;
    const auto digitLike = [](const CharNode* x) {
        return !IsSpaceOrMissing(x) && InSet(kDigitLikeClasses, x->classes[0]);
    };
    const bool context6 =
        (L == 8 && R == 8) ||
        (!(R & 1) && (L == 8 || digitLike(p())) && nn() != nullptr && (nn()->space || !IsLetter(nn()))) ||
        (!(L & 1) && (R == 8 || digitLike(n())) && pp() != nullptr && (pp()->space || !IsLetter(pp())));
    if (!context6 || g->bitmap == nullptr) return;
    const int w = Width(g), h = SpanHeight(g);
    for (int r = 0; r < h; ++r) {
        const uint8_t* row = g->bitmap + static_cast<size_t>(r) * w;
        if (std::find(row, row + w, 0) == row + w) return;
    }
    modules::PromoteCandidate(g, k);
}

void GlyphRules::StrokeRules() {
    const uint16_t u = g->classes[0];
    const uint16_t pf = g->positionFlags;
    const int w = Width(g), h = SpanHeight(g);
    const uint32_t d0 = g->distances[0];

    // 1. A stroke leaning right with blank upper left columns: a slash.
    const int slash = FindClass(g, C('/'), 1);
    if (slash >= 1 && Within(g, slash, 10, 13) && !slanted && g->bitmap != nullptr) {
        int32_t up = 0;
        if (Slant(h, &up) >= 75) {
            std::vector<uint16_t> tails;
            if (EndsOnMemoryShortage([&] {
                    tails.assign(static_cast<size_t>(w), 0);
                    modules::TopMarginProfile(g->bitmap, w, h, tails.data());
                })) {
                bool blank = true;
                for (int x = 0; x < std::max(w / 4, 1) && blank; ++x) blank = tails[x] >= h / 3;
                if (blank) {
                    modules::PromoteCandidate(g, slash);
                    return;
                }
            }
        }
    }

    if (u == C('1')) {
        if (FollowsLoneF()) {
            Promote('l');
            return;
        }
        if (L == 3 && R == 3) WithinRatio(C('l'), 25);
        const int k = FindClass(g, C('7'), 1);
        if (k < 1 || !Within(g, k, 10, 13)) return;
        if (!(pf & 0x40) && !(L & 1) && !(R & 1) && (L == 8 || R == 8)) {
            StemAndBar m;
            if (!Measure(&m)) return;
            const bool bar = 530 * m.maxRow >= 160 * m.K && m.K > m.limit && m.an >= 2 * m.K;
            bool promote = false;
            if (!slanted && m.s > m.threshold)
                promote = bar || (m.K < m.limit && 18 * m.an >= 63 * m.K);
            else if (slanted && m.s >= 201)
                promote = bar || (m.K < m.limit && 21 * m.an > 70 * m.K);
            if (promote) modules::PromoteCandidate(g, k);
        }
    } else if (u == C('I')) {
        if (FollowsLoneF()) {
            Promote('l');
            return;
        }
        // An I stands on the baseline; a stroke of its height that reaches
        // below it is a J drawn without a hook, as many faces draw it.
        if ((g->positionFlags & 8) != 0 && (g->positionFlags & 4) != 0) {
            const int k = FindClass(g, C('J'), 1);
            if (k > 0) {
                modules::PromoteCandidate(g, k);
                return;
            }
        }
        const auto small = [&](const CharNode* x) { return !IsSpaceOrMissing(x) && CategoryOf(x) == 3; };
        if ((L == 3 && R != 5) || (L != 0 && R == 3) || (small(p()) && small(n()))) {
            WithinRatio(C('l'), 30);
        } else if (R == 3 && (IsSpaceOrMissing(p()) || InSet(kPlainMarkClasses, p()->classes[0])) && n() != nullptr &&
                   !n()->space && !InSet(kNonVowelClasses, n()->classes[0])) {
            WithinRatio(C('l'), 11);
        }
    } else if (u == C('l')) {
        const CharNode* before = p();
        if ((R == 5 && L != 3) ||
            (L == 5 && R != 3 &&
             (before == nullptr || !IsClass(before, C('F')) || (pp() != nullptr && !pp()->space && IsLetter(pp()))))) {
            const bool capitalBefore = !IsSpaceOrMissing(before) && CategoryOf(before) == 5;
            const int ratio = (R == 0 && L != 0 && leftSkipped && !capitalBefore && d0 <= 1399) ? 9 : 15;
            WithinRatio(C('I'), ratio);
        } else if (IsSpaceOrMissing(before) && (R & 1) && n() != nullptr && !n()->space &&
                   InSet(kNonVowelClasses, n()->classes[0])) {
            WithinRatio(C('I'), 11);
        } else if (L == 0 && R == 0) {
            const CharNode* nearest = nullptr;
            for (const CharNode* x = before; x != nullptr && nearest == nullptr; x = x->prev)
                if (!x->space && CategoryOf(x) != 16) nearest = x;
            for (const CharNode* x = n(); x != nullptr && nearest == nullptr; x = x->next)
                if (!x->space && CategoryOf(x) != 16) nearest = x;
            if (nearest != nullptr && (CategoryOf(nearest) & 1))
                WithinRatio(C('I'), 14);
            else if (nearest != nullptr && CategoryOf(nearest) == 8)
                WithinRatio(C('1'), 14);
        }
    }

    if (u == C('I') || u == C('l')) {
        if (expected == 8 && !DigitsOnlyFromTallerStrokes())
            WithinRatio(C('1'), 30);
        else if (L == 8 || R == 8)
            WithinRatio(C('1'), 10);
        else if (pf & 0x02)
            WithinRatio(C('i'), 15);
    } else if (u == C('|')) {
        if (expected & 8) {
            if (!Promote('1')) {
                g->classes[0] = C('1');
                // Twice the distance, held at the largest 16-bit value.
                g->distances[0] = static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, 2u * g->distances[0]));
            }
        } else {
            for (int k = 1; k < CandidateCount(g); ++k)
                if (g->classes[k] == C('l') || g->classes[k] == C('I')) {
                    modules::PromoteCandidate(g, k);
                    break;
                }
        }
    }

    // Pieces that complete the stroke: "()" round, "<" a K, ":" an F.
    CharNode* right = n();
    if (right == nullptr) return;
    const int gap = right->left - g->right;
    if (CandidateCount(g) > 1 && g->classes[1] == C('(') && IsClass(right, C(')')) && gap < H / 4) {
        static constexpr uint16_t kRound[] = {C('0'), C('O'), C('o'), C('D')};
        if (Merge(right, kRound, 4, gap < 2)) return;
    }
    if (right->space || gap >= H / 4) return;
    if (IsClass(right, C('<'))) {
        static constexpr uint16_t kK[] = {C('K'), C('k')};
        Merge(right, kK, 2, 14 * gap <= H || gap < 4);
    } else if (IsClass(right, C(':'))) {
        static constexpr uint16_t kF[] = {C('F')};
        Merge(right, kF, 1, false, true);
    }
}

// A piece of a glyph cut at columns: its box, bitmap and recognition.
struct Piece {
    BoxRect box{};
    NodeBitmap bits;
    CandidateList list;
    uint16_t word = 0;
};

void TakePiece(CharNode* node, Piece&& piece) {
    node->left = piece.box.left;
    node->top = piece.box.top;
    node->right = piece.box.right;
    node->bottom = piece.box.bottom;
    const int w = piece.box.right - piece.box.left + 1, h = piece.box.top - piece.box.bottom + 1;
    node->pixelCount = modules::CountInk(piece.bits.get(), w, h);
    modules::line_support::SetNodeBitmap(node, std::move(piece.bits));
    node->positionFlags = piece.word;
    node->positionSource = piece.word != 0 ? 64 : 0;
    node->space = 0;
}

void TakeCandidates(CharNode* node, const CandidateList& list) {
    node->candidateCount = std::min<uint16_t>(list.count, modules::kCandidateSlots);
    std::memcpy(node->classes, list.classes, sizeof node->classes);
    std::memcpy(node->auxiliary, list.auxiliary, sizeof node->auxiliary);
    std::memcpy(node->distances, list.distances, sizeof node->distances);
    node->status = list.status;
}

void GlyphRules::SplitRule() {
    const uint32_t d0 = g->distances[0];
    const int w = Width(g), h = SpanHeight(g);
    if (!passFlag || !((d0 >= 3101 && 2 * w > 3 * h) || (d0 >= 2701 && 5 * w > 9 * h)) || g->bitmap == nullptr) return;
    const int m = W * 2 / 5;
    if (m >= w - m) return;
    const int t1 = W / 3, t2 = W / 6;
    std::vector<uint16_t> C1, S;
    std::vector<int64_t> e1, e2;
    if (!EndsOnMemoryShortage([&] {
            C1.assign(static_cast<size_t>(w), 0);
            S.assign(static_cast<size_t>(w), 0);
            e1.assign(static_cast<size_t>(w), 0);
            e2.assign(static_cast<size_t>(w), 0);
        }))
        return;
    modules::ColumnInkCounts(g->bitmap, w, h, C1.data());
    modules::ColumnInkSpans(g->bitmap, w, h, S.data());
    const auto curvature = [&](const std::vector<uint16_t>& v, int x, int t) -> int64_t {
        if (x - t < 0 || x + t >= w || v[x] == 0) return 1000;
        const int64_t q = std::abs(static_cast<int64_t>(v[x - t]) + v[x + t] - 2 * static_cast<int64_t>(v[x])) / v[x];
        return q * q;
    };
    int64_t max1 = 0, max2 = 0;
    for (int x = m; x < w - m; ++x) {
        e1[x] = curvature(C1, x, t1);
        e2[x] = curvature(S, x, t2);
        max1 = std::max(max1, e1[x]);
        max2 = std::max(max2, e2[x]);
    }
    const int64_t limit1 = max1 * 8 / 10, limit2 = max2 * 8 / 10;
    std::vector<int> cuts;
    for (int x = m; x < w - m; ++x)
        if (e1[x] >= limit1 && e2[x] >= limit2) cuts.push_back(x);
    if (cuts.empty() || cuts.size() > 4) return;
    // Neighbouring cut columns mark one place to cut: cutting at each of them
    // would leave slivers one or two columns wide (read as marks) between the
    // letters. Each run cuts once, at its middle.
    std::vector<int> places;
    for (size_t i = 0; i < cuts.size();) {
        size_t j = i;
        while (j + 1 < cuts.size() && cuts[j + 1] == cuts[j] + 1) ++j;
        places.push_back((cuts[i] + cuts[j]) / 2);
        i = j + 1;
    }
    cuts = std::move(places);

    const BoxRect whole = modules::BoxOf(g);
    const auto crop = [&](int a, int b, Piece* piece) {
        return EndsOnMemoryShortage(
                   [&] { piece->bits = modules::CropBitmapColumns(g->bitmap, whole, a, b, &piece->box); }) &&
               piece->bits != nullptr;
    };
    const auto place = [&](Piece* piece) {
        piece->word =
            modules::ComputePositionClass(module, piece->box.left, piece->box.top, piece->box.right, piece->box.bottom,
                                          g->prev, g->next, context.metrics, W, H, context.slant);
    };
    CharNode* line = g->parent;

    if (cuts.size() == 1) {
        const int x = cuts[0];
        Piece left, right;
        if (!crop(0, x, &left) || !crop(x, w - 1, &right)) return;
        for (Piece* piece : {&left, &right}) {
            if (shape_rule_calls::RecognizeBitmap(context, piece->bits.get(), piece->box.left, piece->box.top,
                                                  piece->box.right, piece->box.bottom, &piece->list, W, H, classMask,
                                                  7) < 0 ||
                piece->list.count == 0)
                return;
            place(piece);
        }
        const auto score = [](const Piece& piece) {
            return WestEuropeanModule::FirstFittingDistance(piece.list.classes, piece.list.distances,
                                                            std::min<int>(piece.list.count, modules::kCandidateSlots),
                                                            piece.word);
        };
        const uint16_t sl = score(left), sr = score(right);
        const uint16_t cl = left.list.classes[0], cr = right.list.classes[0];
        const auto in = [](uint16_t cls, const char* codes) {
            for (const char* c = codes; *c != 0; ++c)
                if (cls == C(*c)) return true;
            return false;
        };
        const uint16_t u = g->classes[0];
        if (in(u, "Ww") && d0 <= 3499 && in(cl, "UVuv") && in(cr, "UVuv") && sl > 2300 && sr > 2300) return;
        if (u == C('M') && cl == C('N') && in(cr, "1Il|") && sl > 2300 && sr > 1900) return;
        if (u == C('m') && cl == C('n') && in(cr, "n7") && sl > 2300 && sr > 1900) return;
        CharNode* added = LayoutTree::InsertChar(tree, line, g->prev, g, left.box, 0);
        if (added == nullptr) return;
        TakeCandidates(added, left.list);
        TakePiece(added, std::move(left));
        TakeCandidates(g, right.list);
        TakePiece(g, std::move(right));
        WestEuropeanModule::EnforcePositionFit(context, added);
        WestEuropeanModule::EnforcePositionFit(context, g);
        return;
    }

    // Two to four cuts: every piece but the last becomes a glyph of its own.
    // A piece without ink goes with the next one.
    int start = 0;
    for (const int x : cuts) {
        Piece piece;
        if (!crop(start, x, &piece)) continue;
        CharNode* added = LayoutTree::InsertChar(tree, line, g->prev, g, piece.box, 0);
        if (added == nullptr) break;
        place(&piece);
        TakePiece(added, std::move(piece));
        shape_rule_calls::RecognizeNode(context, added, W, H, classMask, 7);
        start = x;
    }
    if (start == 0) return;
    Piece last;
    if (!crop(start, w - 1, &last)) return;
    place(&last);
    TakePiece(g, std::move(last));
    shape_rule_calls::RecognizeNode(context, g, W, H, classMask, 7);
}

}  // namespace

BITMAPPTR CropCharBitmap(const BoxRect& box, int orientation, BITMAPPTR image) {
    BITMAPPTR out{};
    const int16_t type = orientation >= 0 && orientation <= 5 ? static_cast<int16_t>(orientation) : 0;
    if (CropMirrorRotateBitmap(box, type, &out, image) != 1) return BITMAPPTR{};
    return out;
}

bool WestEuropeanModule::GlyphShapeRules(LineContext& context, LayoutTree* tree, CharNode* glyph, uint8_t expected,
                                         uint8_t leftCategory, uint8_t rightCategory, uint16_t H, uint16_t W,
                                         bool slanted, bool leftSkipped, const uint16_t* classMask, BITMAPPTR image,
                                         bool passFlag) {
    if (glyph == nullptr || glyph->space || CandidateCount(glyph) == 0) return true;
    GlyphRules rules{context, tree,    glyph,       expected,  leftCategory, rightCategory, H,
                     W,       slanted, leftSkipped, classMask, image,        passFlag};
    return rules.Run();
}

}  // namespace engine::westeuro
