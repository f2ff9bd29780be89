// Glyph recognition of the West European module: the shape word of a glyph,
// the classes its shape, the language and the caller allow, the classifier
// and the pixel tests between look-alike rivals.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/engine_status.h"
#include "modules/common/glyph_features.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/module_call_support.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_context_support.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {

using modules::kHintFlat;
using modules::kHintNarrow;
using modules::kHintSmall;
using modules::call_support::HintOfShapeType;
using modules::call_support::MakeSpace;
using modules::call_support::ShapeHint;
using modules::line_support::Height;
using modules::line_support::Width;

namespace {

// The flag bit of the Italian language (2 << 5).
constexpr uint16_t kItalianBit = 0x40;

int16_t RecognizeWithShapeWord(LineContext& context, CharNode* node, uint16_t shapeWord, const uint16_t* classMask,
                               uint16_t classFlags) {
    if (node->space) {
        MakeSpace(node);
        return 0;
    }
    const int w = Width(node), h = Height(node);
    int16_t found = modules::kNotClassified;
    CandidateList list;
    if (w > 0 && h > 0 && w <= 0xFFFF && h <= 0xFFFF) {
        const GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h), shapeWord, node->bitmap};
        found = WestEuropeanModule::ClassifyGlyph(context, glyph, &list, classMask, classFlags);
    }
    if (found <= 0) {
        MakeSpace(node);
        return found < 0 ? found : modules::kNotClassified;
    }
    node->candidateCount = list.count;
    std::memcpy(node->classes, list.classes, sizeof node->classes);
    for (int i = 0; i < list.count; ++i) node->distances[i] = list.distances[i];
    node->status = 1;
    return found;
}

// The index of the candidate of `code` (a Latin-1 code), kNoIndex when absent.
int IndexOfCode(const CandidateList& list, uint8_t code) {
    const uint8_t cls = CodeToClass(code);
    if (cls == 255) return kNoIndex;
    for (int i = 0; i < list.count; ++i)
        if (list.classes[i] == cls) return i;
    return kNoIndex;
}

constexpr uint8_t kCapitalCategory = 5;
uint8_t CategoryOfClass(uint16_t cls) {
    return cls < kClassCount ? ClassCategories()[cls] : 0;
}

// The rival at index i stands within 13/10 of the best distance.
bool CloseRival(const CandidateList& list, int i) {
    return i > 0 && i < list.count && 13u * list.distances[0] >= 10u * list.distances[i];
}

// One glyph and its normalised image as the rival tests read them; rows
// count from the bottom.
struct GlyphView {
    const uint8_t* norm;  // 64 x 64, 1 ink
    const GlyphRecord& glyph;

    int w() const { return glyph.width; }
    int h() const { return glyph.height; }
    bool normInk(int x, int y) const { return norm[y * modules::kNormSize + x] != 0; }
    bool ink(int x, int y) const { return glyph.bitmap[static_cast<size_t>(y) * glyph.width + x] == 0; }
};

// "e" rather than "c": many columns of the lower half meet a second stroke.
bool LooksLikeE(const GlyphView& v) {
    int columns = 0;
    for (int x = 5; x <= 58; ++x) {
        int runs = 0, lastInk = -1;
        bool inRun = false;
        for (int y = 0; y <= 32; ++y) {
            const bool ink = v.normInk(x, y);
            if (ink && !inRun && (lastInk < 0 || y > lastInk + 2)) ++runs;
            if (ink) lastInk = y;
            inRun = ink;
        }
        if (runs >= 2) ++columns;
    }
    return columns > 10;
}

// "R" rather than "A": the row extents turn at least twice from bottom to
// top, and a row near the top is almost full.
bool LooksLikeRNotA(const GlyphView& v) {
    const int w = v.w(), h = v.h();
    if (h < 3) return false;
    std::vector<uint16_t> spans(static_cast<size_t>(h));
    modules::RowInkSpans(v.glyph.bitmap, w, h, spans.data());
    int turns = 0, direction = 0;
    for (int y = 1; y < h; ++y) {
        const int step = spans[y] > spans[y - 1] ? 1 : spans[y] < spans[y - 1] ? -1 : 0;
        if (step == 0) continue;
        if (direction != 0 && step != direction) ++turns;
        direction = step;
    }
    if (turns < 2) return false;
    std::vector<uint16_t> rowInk(static_cast<size_t>(h), 0);
    modules::RowInkCounts(v.glyph.bitmap, w, h, rowInk.data());
    for (int y = h - 1; 6 * y > 5 * h; --y)
        if (5 * rowInk[y] > 4 * w) return true;
    return false;
}

// "R" rather than "H": little paper between the top row and the first ink
// in the inner columns (a bar across the top).
bool LooksLikeRNotH(const GlyphView& v) {
    const int w = v.w(), h = v.h();
    int blank = 0;
    for (int x = w / 8; x <= w - w / 8 - 1; ++x)
        for (int y = h - 1; y > h / 2 && !v.ink(x, y); --y) ++blank;
    return blank < 2 * w;
}

// "C" rather than "G": the upper half of the normalised glyph holds a
// little more ink than the lower half.
bool LooksLikeCNotG(const GlyphView& v) {
    int64_t upper = 0, lower = 0;
    for (int y = 0; y < modules::kNormSize; ++y)
        for (int x = 0; x < modules::kNormSize; ++x) (y >= 32 ? upper : lower) += v.normInk(x, y);
    return upper > lower && 9 * (upper - lower) < 2 * lower;
}

// A profile falls by 3 or more (to a value above 2) and later rises by 3 or
// more (from a value above 2).
bool FallsThenRises(const std::vector<uint16_t>& p) {
    size_t k = 1;
    while (k < p.size() && !(p[k] + 3 <= p[k - 1] && p[k] > 2)) ++k;
    for (++k; k < p.size(); ++k)
        if (p[k] >= p[k - 1] + 3 && p[k - 1] > 2) return true;
    return false;
}

// "O" rather than "S": ink balanced between the halves and outlines that
// never dip and swell again.
bool LooksLikeONotS(const GlyphView& v) {
    const int w = v.w(), h = v.h();
    if (w / 2 == 0 || h / 3 == 0) return false;
    std::vector<uint16_t> columnInk(static_cast<size_t>(w), 0), rowInk(static_cast<size_t>(h), 0);
    std::vector<uint16_t> columnSpans(static_cast<size_t>(w)), rowSpans(static_cast<size_t>(h));
    modules::ColumnInkCounts(v.glyph.bitmap, w, h, columnInk.data());
    modules::RowInkCounts(v.glyph.bitmap, w, h, rowInk.data());
    modules::ColumnInkSpans(v.glyph.bitmap, w, h, columnSpans.data());
    modules::RowInkSpans(v.glyph.bitmap, w, h, rowSpans.data());
    int64_t left = 0, right = 0, bottom = 0, top = 0;
    for (int x = 0; x < w / 2; ++x) left += columnInk[x];
    for (int x = (w + 1) / 2; x < w; ++x) right += columnInk[x];
    for (int y = 0; y < h / 2; ++y) bottom += rowInk[y];
    for (int y = (h + 1) / 2; y < h; ++y) top += rowInk[y];
    if (std::abs(left - right) > left / (w / 2) || std::abs(bottom - top) > top / (h / 3)) return false;
    return !FallsThenRises(columnSpans) && !FallsThenRises(rowSpans);
}

// "E" rather than "F": the left two thirds have ink low down.
bool LooksLikeENotF(const GlyphView& v) {
    const int w = v.w(), h = v.h();
    const int columns = 2 * w / 3;
    if (columns == 0) return false;
    std::vector<uint16_t> below(static_cast<size_t>(w));
    modules::BottomMarginProfile(v.glyph.bitmap, w, h, below.data());
    int64_t sum = 0;
    for (int x = 0; x < columns; ++x) sum += below[x];
    return sum / columns < h / 6;
}

// The accent drawn over a letter, as the rows above its body show it.
// kLevel is a mark of one piece that neither leans nor stands round, wider
// than tall but less than twice: the two arms of a circumflex run together
// at small sizes, or the dot of an i flattened by a threshold.
enum class Accent : uint8_t { kNone, kDot, kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kLevel, kUnknown };

// A letter's base (lower case) and accent.
struct AccentedLetter {
    uint8_t base = 0;
    Accent accent = Accent::kUnknown;
};

AccentedLetter SplitAccent(uint16_t code) {
    if (code >= 'A' && code <= 'Z') code = static_cast<uint16_t>(code + 32);
    if (code >= 'a' && code <= 'z')
        return {static_cast<uint8_t>(code), code == 'i' || code == 'j' ? Accent::kDot : Accent::kNone};
    if (code >= 0xC0 && code <= 0xDE && code != 0xD7) code = static_cast<uint16_t>(code + 0x20);
    constexpr Accent kVowelAccents[6] = {Accent::kGrave, Accent::kAcute,     Accent::kCircumflex,
                                         Accent::kTilde, Accent::kDiaeresis, Accent::kRing};
    if (code >= 0xE0 && code <= 0xE5) return {'a', kVowelAccents[code - 0xE0]};
    if (code >= 0xE8 && code <= 0xEB) return {'e', kVowelAccents[code - 0xE8]};
    if (code >= 0xEC && code <= 0xEF) return {'i', kVowelAccents[code - 0xEC]};
    if (code >= 0xF2 && code <= 0xF6) return {'o', kVowelAccents[code - 0xF2]};
    if (code >= 0xF9 && code <= 0xFC) return {'u', kVowelAccents[code - 0xF9]};
    if (code == 0xF1) return {'n', Accent::kTilde};
    if (code == 0xFD) return {'y', Accent::kAcute};
    if (code == 0xFF) return {'y', Accent::kDiaeresis};
    return {};
}

// The size of the mark over a glyph's body and the row it starts at.
struct MarkExtent {
    int rows = 0, columns = 0, bottom = 0;
};

// Reads the mark above a glyph's body: the rows from the top down to the
// first row the mark's ink does not reach (a blank row, or the top of the
// body beside the mark), when they are at most half the glyph's height. Dots
// side by side are a diaeresis, a mark with paper inside it a ring, one
// whose ink moves right (left) as it rises an acute (grave) accent, one
// standing on two feet and peaking between them a circumflex, a wide one
// touching its lowest row twice without such a peak a tilde, a small round
// blob the dot of i or j.
// kNone without a mark apart from the body, kUnknown when the mark reads
// as none of these; `extent`, when given, takes the mark's rows, columns
// and lowest row.
Accent ReadAccent(const GlyphRecord& glyph, MarkExtent* extent = nullptr) {
    const int w = glyph.width, h = glyph.height;
    if (w < 3 || h < 6) return Accent::kUnknown;
    auto ink = [&](int x, int y) { return glyph.bitmap[static_cast<size_t>(y) * w + x] == 0; };
    auto rowInk = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (ink(x, y)) return true;
        return false;
    };
    int top = h - 1;
    while (top > 0 && !rowInk(top)) --top;
    // Ink of row y touching ink of the row under it (side by side or
    // corner to corner).
    auto rowTouchesBelow = [&](int y) {
        for (int x = 0; x < w; ++x) {
            if (!ink(x, y)) continue;
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < w && ink(x + dx, y - 1)) return true;
        }
        return false;
    };
    // The mark ends at the first row, going down, whose ink touches none of
    // the row under it: over a blank row, or over a body no blank row parts
    // from it (the dots of an "\xC4" set so low that the row under them
    // holds the A's apex, beside them).
    int bottom = top;
    while (bottom > 0 && rowInk(bottom - 1) && rowTouchesBelow(bottom)) --bottom;
    if (bottom == 0) return Accent::kNone;  // the ink is one part: no mark apart from the body
    const int rows = top - bottom + 1;
    if (2 * rows > h) return Accent::kUnknown;

    // Columns of the mark and their runs.
    int left = w, right = -1;
    std::vector<int> columnRuns;  // the width of each run of inked columns
    int run = 0;
    for (int x = 0; x < w; ++x) {
        bool any = false;
        for (int y = bottom; y <= top && !any; ++y) any = ink(x, y);
        if (any) {
            left = std::min(left, x), right = x;
            ++run;
        } else if (run > 0) {
            columnRuns.push_back(run);
            run = 0;
        }
    }
    if (run > 0) columnRuns.push_back(run);
    if (right < 0) return Accent::kUnknown;
    if (columnRuns.size() == 2) return Accent::kDiaeresis;
    if (columnRuns.size() != 1) return Accent::kUnknown;
    const int width = right - left + 1;
    if (extent != nullptr) *extent = {rows, width, bottom};

    // Paper enclosed by the mark: a column and a row that each cross it
    // twice.
    auto crossings = [](auto inkAt, int from, int to) {
        int runs = 0;
        bool inRun = false;
        for (int i = from; i <= to; ++i) {
            const bool on = inkAt(i);
            if (on && !inRun) ++runs;
            inRun = on;
        }
        return runs;
    };
    // The first and last inked columns of a row of the mark, the end of its
    // first run of ink and the start of its last.
    struct RowRuns {
        int first = -1, last = -1, firstEnd = -1, lastStart = -1;
    };
    auto runsOfRow = [&](int y, int from, int to) {
        RowRuns e;
        bool inRun = false;
        for (int x = from; x <= to; ++x) {
            const bool on = ink(x, y);
            if (on && !inRun) {
                if (e.first < 0) e.first = x;
                e.lastStart = x;
            }
            if (!on && inRun && e.firstEnd < 0) e.firstEnd = x - 1;
            if (on) e.last = x;
            inRun = on;
        }
        if (e.firstEnd < 0) e.firstEnd = e.last;
        return e;
    };
    int doubleColumns = 0, doubleRows = 0;
    for (int x = left; x <= right; ++x) doubleColumns += crossings([&](int y) { return ink(x, y); }, bottom, top) >= 2;
    for (int y = bottom; y <= top; ++y) doubleRows += crossings([&](int x) { return ink(x, y); }, left, right) >= 2;
    // The feet of a circumflex: the lowest row crosses the mark twice, the
    // highest once.
    const int lowest = crossings([&](int x) { return ink(x, bottom); }, left, right);
    const int highest = crossings([&](int x) { return ink(x, top); }, left, right);
    if (doubleColumns >= 1 && doubleRows >= 1 && lowest == 1 && highest == 1) return Accent::kRing;
    if (lowest >= 2 && highest == 1) {
        // A circumflex stands on its two ends and peaks over the paper
        // between them. A tilde blurred or cut by a threshold also touches
        // its lowest row twice, at one end and under its trough, but its
        // hump stands over one of those feet, or its other end is raised
        // off the lowest row: a wave, not a peak.
        const RowRuns feet = runsOfRow(bottom, left, right);
        const RowRuns peak = runsOfRow(top, left, right);
        const int slack = std::max(1, width / 6);
        const bool onItsEnds = feet.first - left <= slack && right - feet.last <= slack;
        const bool overTheGap =
            peak.first + peak.last >= 2 * feet.firstEnd && peak.first + peak.last <= 2 * feet.lastStart;
        if (onItsEnds && overTheGap) return Accent::kCircumflex;
        return width >= 2 * rows ? Accent::kTilde : Accent::kUnknown;
    }

    // The slope of the ink's middle, row by row, in columns per row.
    double sy = 0, sx = 0, syy = 0, sxy = 0;
    int n = 0;
    for (int y = bottom; y <= top; ++y) {
        int count = 0, sum = 0;
        for (int x = left; x <= right; ++x)
            if (ink(x, y)) ++count, sum += x;
        if (count == 0) continue;
        const double cx = static_cast<double>(sum) / count;
        sy += y, sx += cx, syy += static_cast<double>(y) * y, sxy += y * cx;
        ++n;
    }
    const double vary = syy - sy * sy / n;
    const double slope = n >= 2 && vary > 0 ? (sxy - sy * sx / n) / vary : 0.0;
    if (rows >= 2 && width >= 2) {
        if (slope >= 0.35) return Accent::kAcute;
        if (slope <= -0.35) return Accent::kGrave;
    }
    if (2 * width <= 3 * rows && 2 * rows <= 3 * width) return Accent::kDot;
    if (width >= 2 * rows && doubleRows == 0) return Accent::kTilde;
    if (rows >= 3 && 2 * width > 3 * rows && width < 2 * rows && doubleRows == 0) return Accent::kLevel;
    return Accent::kUnknown;
}

// The mark over a glyph read as a letter of `base`: a level mark is a
// circumflex over any letter but i and j, whose flattened dot it may be.
Accent ReadAccentOver(const GlyphRecord& glyph, uint8_t base, MarkExtent* extent = nullptr) {
    const Accent seen = ReadAccent(glyph, extent);
    if (seen != Accent::kLevel) return seen;
    return base == 'i' || base == 'j' ? Accent::kUnknown : Accent::kCircumflex;
}

// Among the close candidates of one base letter, the one whose accent is
// the mark the glyph shows comes first.
void PromoteShownAccent(const GlyphRecord& glyph, CandidateList* result) {
    CandidateList& list = *result;
    if (list.count < 2 || list.classes[0] >= kClassCount) return;
    const AccentedLetter best = SplitAccent(kClassAlphabet[list.classes[0]]);
    if (best.base == 0) return;
    const bool bestCapital = CategoryOfClass(list.classes[0]) == kCapitalCategory;
    // An accented i without any mark apart from its stroke shows no accent:
    // a close plain stroke (i, l, I, 1) is read instead. Blur or a threshold
    // may join a mark to the stroke, and the word check puts an accent back
    // where the word needs one; noise over a stroke invents none.
    if (best.base == 'i' && best.accent != Accent::kDot && ReadAccentOver(glyph, 'i') == Accent::kNone) {
        for (int i = 1; i < list.count; ++i) {
            if (list.classes[i] >= kClassCount || !CloseRival(list, i)) continue;
            const uint16_t code = kClassAlphabet[list.classes[i]];
            if (code == 'i' || code == 'l' || code == 'I' || code == '1') {
                modules::PromoteInCandidateList(result, i);
                return;
            }
        }
    }
    // A round dot over the stroke, no taller than it is wide, is the dot of a
    // plain i, however far the classifier read the glyph from one (a face
    // whose i it takes for an accented capital I): the i comes first at the
    // glyph's distance. A heavy accent blurred into a blob keeps the tail it
    // was drawn with and stands taller. The word check puts an accent back
    // where the word needs one.
    MarkExtent mark;
    if (best.base == 'i' && best.accent != Accent::kDot && ReadAccentOver(glyph, 'i', &mark) == Accent::kDot &&
        mark.rows <= mark.columns) {
        const auto small = static_cast<uint16_t>(CodeToClass('i'));
        const uint16_t distance = list.distances[0];
        int at = kNoIndex;
        for (int i = 1; i < list.count && at == kNoIndex; ++i)
            if (list.classes[i] == small) at = i;
        if (at == kNoIndex) {
            if (list.count < modules::kCandidateSlots) ++list.count;
            at = list.count - 1;
            list.classes[at] = small;
        }
        modules::PromoteInCandidateList(result, at);
        list.distances[0] = distance;
        return;
    }
    int rival = kNoIndex;
    for (int i = 1; i < list.count && rival == kNoIndex; ++i) {
        if (list.classes[i] >= kClassCount || !CloseRival(list, i)) continue;
        const AccentedLetter other = SplitAccent(kClassAlphabet[list.classes[i]]);
        if (other.base == best.base && other.accent != best.accent &&
            (CategoryOfClass(list.classes[i]) == kCapitalCategory) == bestCapital)
            rival = i;
    }
    if (rival == kNoIndex) return;
    // A level mark confirms a circumflex read first (the word check and the
    // shape rules keep it) but puts none before another accent: a small
    // acute hinted flat looks the same.
    const Accent seen = ReadAccent(glyph);
    if (seen == Accent::kUnknown || seen == Accent::kLevel || seen == best.accent) return;
    for (int i = 1; i < list.count; ++i) {
        if (list.classes[i] >= kClassCount || !CloseRival(list, i)) continue;
        const AccentedLetter other = SplitAccent(kClassAlphabet[list.classes[i]]);
        if (other.base == best.base && other.accent == seen &&
            (CategoryOfClass(list.classes[i]) == kCapitalCategory) == bestCapital) {
            modules::PromoteInCandidateList(result, i);
            return;
        }
    }
}

// "l" rather than "L": the only ink beside the stem is a short tail. Some
// faces end the small l in a hook to the right; the arm of a capital L
// reaches out half the letter's height or more, the tail a fifth at most.
bool LooksLikeTailedL(const GlyphView& v) {
    const int w = v.w(), h = v.h();
    if (h < 8) return false;
    const int stem = modules::UpperHalfStemWidth(v.glyph.bitmap, w, h);
    return stem > 0 && 5 * (w - stem) < h;
}

void CheckRivals(const uint8_t* norm, const GlyphRecord& glyph, CandidateList* result) {
    CandidateList& list = *result;
    if (list.count < 2 || list.classes[0] >= kClassCount) return;
    const GlyphView view{norm, glyph};
    const uint16_t best = kClassAlphabet[list.classes[0]];
    auto promote = [&](int i) { modules::PromoteInCandidateList(result, i); };
    if (best == 'c' || best == 'C') {
        const int e = IndexOfCode(list, 'e');
        if (CloseRival(list, e) && LooksLikeE(view)) promote(e);
    } else if (best == 'A') {
        const int r = IndexOfCode(list, 'R');
        if (CloseRival(list, r) && LooksLikeRNotA(view)) promote(r);
    } else if (best == 'H') {
        const int r = IndexOfCode(list, 'R');
        if (CloseRival(list, r) && list.distances[0] >= 1900 && list.distances[r] <= 3000 && LooksLikeRNotH(view))
            promote(r);
    } else if (best == 'G') {
        const uint16_t second = kClassAlphabet[std::min<uint16_t>(list.classes[1], kClassCount)];
        const int upper = IndexOfCode(list, 'C');
        if ((second == 'C' || second == 'c') && CloseRival(list, 1) && upper > 0 && LooksLikeCNotG(view)) {
            const uint16_t former = list.distances[0];
            promote(upper);
            list.distances[0] = former > 0 ? static_cast<uint16_t>(former - 1) : 0;
        }
    } else if (best == 'S') {
        const int o = IndexOfCode(list, 'O');
        if (CloseRival(list, o) && LooksLikeONotS(view)) promote(o);
    } else if (best == 'L') {
        // The classifier learnt the small l as a bare stem: a tailed one may
        // not be among its candidates at all. It comes first at the
        // glyph's distance.
        if (!LooksLikeTailedL(view)) return;
        const uint16_t distance = list.distances[0];
        int at = IndexOfCode(list, 'l');
        if (at == kNoIndex) {
            if (list.count < modules::kCandidateSlots) ++list.count;
            at = list.count - 1;
            list.classes[at] = CodeToClass('l');
        }
        promote(at);
        list.distances[0] = distance;
    } else if (best == '[') {
        // Such an l, its stem's top and hooked foot read as a bracket's
        // arms: the l comes second, at the second's distance, so the
        // position fit reads a glyph that does not reach below the line as
        // a bracket does as the l (a "t" came there before).
        if (!LooksLikeTailedL(view)) return;
        int at = IndexOfCode(list, 'l');
        if (at == kNoIndex) {
            if (list.count < modules::kCandidateSlots) ++list.count;
            at = list.count - 1;
        }
        for (int i = at; i > 1; --i) {
            list.classes[i] = list.classes[i - 1];
            list.distances[i] = list.distances[i - 1];
        }
        list.classes[1] = CodeToClass('l');
    } else if (best == 'F') {
        const int e = IndexOfCode(list, 'E');
        if ((e == 1 || e == 2) && CloseRival(list, e) && list.distances[e] <= 2100 && LooksLikeENotF(view)) promote(e);
    }
}

}  // namespace

int16_t WestEuropeanModule::RecognizeNode(LineContext& context, CharNode* node, int W, int H, const uint16_t* classMask,
                                          uint16_t classFlags) {
    return RecognizeWithShapeWord(context, node, ShapeHint(Width(node), Height(node), W, H), classMask, classFlags);
}

int16_t WestEuropeanModule::RecognizeNodeWithShape(LineContext& context, CharNode* node, int shapeType,
                                                   const uint16_t* classMask, uint16_t classFlags) {
    return RecognizeWithShapeWord(context, node, HintOfShapeType(shapeType), classMask, classFlags);
}

int16_t WestEuropeanModule::RecognizeBitmap(LineContext& context, const uint8_t* bitmap, int left, int top, int right,
                                            int bottom, CandidateList* out, int W, int H, const uint16_t* classMask,
                                            uint16_t classFlags) {
    const int w = right - left + 1, h = top - bottom + 1;
    if (bitmap == nullptr || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return modules::kNotClassified;
    const GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h), ShapeHint(w, h, W, H), bitmap};
    CandidateList list;
    const int16_t found = ClassifyGlyph(context, glyph, &list, classMask, classFlags);
    if (found <= 0) return found < 0 ? found : modules::kNotClassified;
    *out = list;
    return found;
}

bool WestEuropeanModule::RecognizeAllComponents(LineContext& context, CharNode* line, LayoutTree*, int W, int H,
                                                const uint16_t* classMask, uint16_t classFlags) {
    for (CharNode* c = line ? line->firstChild : nullptr; c; c = c->next)
        if (!c->merged) RecognizeNode(context, c, W, H, classMask, classFlags);
    return true;
}

int WestEuropeanModule::SelectCandidateClasses(const GlyphRecord& glyph, uint16_t* classes, const uint16_t* classMask,
                                               uint16_t classFlags) {
    auto allowed = [&](int c) { return (classMask[c] & classFlags) != 0; };
    int n = 0;
    auto addListed = [&](const uint16_t* list, int count) {
        for (int i = 0; i < count; ++i)
            if (list[i] < kClassCount && allowed(list[i])) classes[n++] = list[i];
    };
    auto addRaisedVowels = [&] {
        classes[n++] = CodeToClass('o');
        classes[n++] = CodeToClass('a');
    };
    switch (glyph.hint) {
        case kHintSmall:
            addListed(kSmallGlyphClasses, static_cast<int>(std::size(kSmallGlyphClasses)));
            if (classFlags & kItalianBit) addRaisedVowels();
            break;
        case kHintFlat:
            addListed(kLowWideGlyphClasses, static_cast<int>(std::size(kLowWideGlyphClasses)));
            if ((classFlags & kItalianBit) && 2 * glyph.width < 3 * glyph.height) addRaisedVowels();
            break;
        case kHintNarrow:
            for (int c = 0; c < kClassCount; ++c)
                if (allowed(c) && (kClassShapeFlags[c] & 0x40)) classes[n++] = static_cast<uint16_t>(c);
            // A narrow J (a capital without its hook in many faces) is
            // offered whenever letters are asked for; the line's language
            // bit does not take it away.
            if (classFlags & 1) classes[n++] = CodeToClass('J');
            break;
        default:
            for (int c = 0; c < kClassCount; ++c)
                if (allowed(c)) classes[n++] = static_cast<uint16_t>(c);
            break;
    }
    return n;
}

int16_t WestEuropeanModule::ClassifyGlyph(LineContext& context, const GlyphRecord& glyph, CandidateList* out,
                                          const uint16_t* classMask, uint16_t classFlags) {
    modules::ClassifierRecord* classifier = context.first.get();
    if (classifier == nullptr || classMask == nullptr || glyph.bitmap == nullptr || glyph.width == 0 ||
        glyph.height == 0)
        return modules::kNotClassified;
    uint8_t norm[modules::kNormPixels];
    if (!modules::NormalizeGlyph64(glyph.width, glyph.height, glyph.bitmap, norm)) return modules::kNotClassified;
    uint8_t features[modules::kFeatureLength];
    modules::ComputeGlyphFeatures(norm, glyph.width, glyph.height, features);
    uint16_t classes[kClassCount + 2];
    const int n = SelectCandidateClasses(glyph, classes, classMask, classFlags);
    const int16_t found = modules::ClassifyClassSubset(*classifier, features, classes, n, kClassifierTables);
    if (found <= 0) return modules::kNotClassified;
    const int count = std::min<int>({found, classifier->candidatesKept, modules::kCandidateSlots});
    *out = CandidateList{};
    out->count = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        out->classes[i] = classifier->candidates[i].cls;
        // A distance beyond 16 bits stays the worst one rather than wrapping.
        out->distances[i] = static_cast<uint16_t>(std::min<uint32_t>(classifier->candidates[i].distance, 0xFFFF));
    }
    out->status = 1;
    CheckLookAlikeShapes(norm, glyph, out);
    CheckAccentMarks(glyph, out);
    return static_cast<int16_t>(count);
}

namespace {

// The accent of the Latin-1 letter `code` and the glyph of node `n`; false
// for a letter without an accent or a node without a bitmap.
bool AccentAndGlyph(const modules::CharNode* n, uint16_t code, AccentedLetter* letter, GlyphRecord* glyph) {
    if (n == nullptr || n->space || n->bitmap == nullptr || code > 0xFF) return false;
    *letter = SplitAccent(code);
    if (letter->base == 0 || letter->accent == Accent::kNone || letter->accent == Accent::kDot) return false;
    const int w = Width(n), h = Height(n);
    if (w <= 0 || h <= 0) return false;
    *glyph = GlyphRecord{static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, n->bitmap};
    return true;
}

}  // namespace

bool GlyphShowsAccentOf(const modules::CharNode* n, uint16_t code) {
    AccentedLetter letter;
    GlyphRecord glyph;
    if (!AccentAndGlyph(n, code, &letter, &glyph)) return false;
    const int w = glyph.width;
    MarkExtent mark;
    if (ReadAccentOver(glyph, letter.base, &mark) != letter.accent) return false;
    if (letter.base != 'i') return true;
    // Over an i the mark must be longer than twice the stem is wide: the
    // dot, bent by noise or a threshold, may lean like an accent.
    const int length = std::max(mark.rows, mark.columns);
    int inked = 0, narrower = 0;  // body rows, and those under half the mark's length
    for (int y = 0; y + 1 < mark.bottom; ++y) {
        int count = 0;
        for (int x = 0; x < w; ++x) count += n->bitmap[static_cast<size_t>(y) * w + x] == 0;
        inked += count > 0;
        narrower += count > 0 && 2 * count < length;
    }
    return inked > 0 && 2 * narrower > inked;
}

int AccentedCandidateUnderLowMark(const modules::CharNode* n, int bodyTop) {
    if (n == nullptr || n->space || n->bitmap == nullptr || n->candidateCount < 2 || n->classes[0] >= kClassCount)
        return kNoIndex;
    const uint16_t code = kClassAlphabet[n->classes[0]];
    const AccentedLetter letter = SplitAccent(code);
    if (code < 'A' || code > 'Z' || letter.accent != Accent::kNone) return kNoIndex;
    const int w = Width(n), h = Height(n), cut = bodyTop - n->bottom + 1;
    if (w <= 0 || cut < h / 2 || cut > h - 3) return kNoIndex;
    // The glyph with the row over its body blanked: a mark resting on the
    // letter stands apart from it.
    std::vector<uint8_t> parted(n->bitmap, n->bitmap + static_cast<size_t>(w) * h);
    std::fill(parted.begin() + static_cast<std::ptrdiff_t>(cut) * w,
              parted.begin() + static_cast<std::ptrdiff_t>(cut + 1) * w, uint8_t{255});
    const GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, parted.data()};
    const Accent seen = ReadAccentOver(glyph, letter.base);
    if (seen == Accent::kNone || seen == Accent::kUnknown || seen == Accent::kDot || seen == Accent::kLevel)
        return kNoIndex;
    const int count = std::min<int>(n->candidateCount, modules::kCandidateSlots);
    for (int i = 1; i < count; ++i) {
        if (n->classes[i] >= kClassCount || CategoryOfClass(n->classes[i]) != kCapitalCategory) continue;
        const AccentedLetter other = SplitAccent(kClassAlphabet[n->classes[i]]);
        if (other.base == letter.base && other.accent == seen) return i;
    }
    return kNoIndex;
}

GlyphMark MarkOverBody(const modules::CharNode* n, int* rows, int* columns) {
    if (n == nullptr || n->space || n->bitmap == nullptr) return GlyphMark::kOther;
    const int w = Width(n), h = Height(n);
    if (w <= 0 || h <= 0) return GlyphMark::kOther;
    const GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, n->bitmap};
    MarkExtent mark;
    const Accent seen = ReadAccent(glyph, &mark);
    if (seen == Accent::kNone) return GlyphMark::kNone;
    if (seen == Accent::kDiaeresis || mark.rows == 0) return GlyphMark::kOther;
    *rows = mark.rows;
    *columns = mark.columns;
    return GlyphMark::kOnePiece;
}

bool GlyphShowsOtherMarkThan(const modules::CharNode* n, uint16_t code) {
    AccentedLetter letter;
    GlyphRecord glyph;
    if (!AccentAndGlyph(n, code, &letter, &glyph)) return false;
    const Accent seen = ReadAccentOver(glyph, letter.base);
    return seen != Accent::kNone && seen != Accent::kUnknown && seen != letter.accent;
}

void WestEuropeanModule::CheckAccentMarks(const GlyphRecord& glyph, CandidateList* result) {
    if (glyph.bitmap == nullptr || glyph.width == 0 || glyph.height == 0) return;
    modules::line_support::EndsOnMemoryShortage([&] { PromoteShownAccent(glyph, result); });
}

void WestEuropeanModule::CheckLookAlikeShapes(const uint8_t* norm64, const GlyphRecord& glyph, CandidateList* result) {
    if (norm64 == nullptr || glyph.bitmap == nullptr || glyph.width == 0 || glyph.height == 0) return;
    // A test without memory for its profiles changes nothing.
    modules::line_support::EndsOnMemoryShortage([&] { CheckRivals(norm64, glyph, result); });
}

}  // namespace engine::westeuro
