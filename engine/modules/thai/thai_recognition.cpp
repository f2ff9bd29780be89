// Thai glyph recognition: the typical glyph size of a line, the classes a
// glyph is tried against, the classifier over the first prototype set, the
// look-alike checks, and the line metrics with the module's re-ranking of a
// glyph whose first class cannot sit where the glyph sits.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/common/line_stage_support.h"
#include "modules/thai/thai_classes.h"
#include "modules/thai/thai_module.h"

namespace engine::thai {
namespace {

using modules::line_support::CandidateCount;
using modules::line_support::SpanHeight;
using modules::line_support::Width;

// The cast to unsigned comes first, so a char above 0x7F is looked up as 128 to 255 and not as a
// sign-extended value.
uint16_t ClassOf(char c) {
    return ClassOfCode(static_cast<uint8_t>(c));
}

// The first peak of a span of a histogram: the five-bin window of the
// greatest sum (a later window wins a tie) and in it the first largest bin.
int PeakOf(const uint16_t* bins, int from, int to) {
    // A span under five bins holds no full window, so the plain largest bin answers, the earliest
    // one on a tie.
    if (to - from + 1 < 5) {
        int best = from;
        for (int i = from; i <= to; ++i)
            if (bins[i] > bins[best]) best = i;
        return best;
    }
    int bestStart = from;
    // Starting at -1 lets the first window win even when its bins are empty. With bins 20 to 26
    // holding 0, 3, 4, 1, 0, 0, 0, the windows at 20 and 21 both sum to 8, the later one is kept,
    // and the peak is bin 22.
    int64_t bestSum = -1;
    for (int s = from; s + 4 <= to; ++s) {
        int64_t sum = 0;
        for (int i = s; i < s + 5; ++i) sum += bins[i];
        if (sum >= bestSum) bestSum = sum, bestStart = s;
    }
    int best = bestStart;
    for (int i = bestStart; i < bestStart + 5; ++i)
        if (bins[i] > bins[best]) best = i;
    return best;
}

// The height a glyph counts with in the line's height histogram. Once the
// marks standing apart over or under a consonant are united with it, the
// node's box is the whole stack: a line where most consonants carry a vowel
// and a tone mark would measure twice its letters' height, and its plain
// letters would pass for dots. A node with its bitmap counts its tallest
// run of inked rows, the body the marks stand apart from.
int CountedHeight(const CharNode* c) {
    const int h = SpanHeight(c);
    if (c->bitmap == nullptr) return h;
    const int w = Width(c);
    int tallest = 0, run = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = c->bitmap + static_cast<size_t>(y) * w;
        // A zero byte is ink. One blank row ends the run, so a tone mark with a gap under it
        // doesn't add to the letter's body.
        const bool inked = std::find(row, row + w, uint8_t{0}) != row + w;
        run = inked ? run + 1 : 0;
        tallest = std::max(tallest, run);
    }
    // A bitmap without ink has no run to count and falls back to the box height.
    return tallest > 0 ? tallest : h;
}

}  // namespace

// The height comes first, from the peak of a histogram of counted heights, and the widths are then
// averaged within limits derived from that height. A null line has no children to visit and ends
// with the defaults.
void ThaiModule::EstimateGlyphSize(const CharNode* line, uint16_t* width, uint16_t* height) {
    uint16_t bins[500] = {};
    int smallest = 500, largest = 0, counted = 0;
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) {
        if (c->space) continue;
        const int w = Width(c), h = CountedHeight(c);
        // The upper limit of 499 keeps h inside bins. The two ratio tests drop flat strokes and
        // thin uprights: at a height of 20, widths 7 to 39 are counted.
        if (h < 11 || h > 499 || w >= 2 * h || h >= 3 * w) continue;
        ++bins[h];
        smallest = std::min(smallest, h), largest = std::max(largest, h);
        ++counted;
    }
    int H = 1;
    if (counted == 0) {
        int64_t sum = 0, n = 0;
        for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next)
            if (!c->space && SpanHeight(c) <= 2) sum += SpanHeight(c), ++n;
        H = n ? static_cast<int>(sum / n) : 1;
    } else {
        H = PeakOf(bins, smallest, largest) + 1;
        int tall = 0, atLeast = 0;
        for (int h = 25; h < 500; ++h) tall += bins[h];
        for (int h = H; h < 500; ++h) atLeast += bins[h];
        // A second, taller peak is looked for when the first gives at most 24, some glyph is 25 or
        // taller, and five or more glyphs reach H. A nonzero tall also guarantees that largest is
        // at least 25, so the span handed to PeakOf isn't empty.
        if (!(H > 24 || tall == 0 || atLeast < 5)) {
            const int second = PeakOf(bins, 25, largest) + 1;
            // Sums the five bins that end at h. Because H is one above the peak bin, its window
            // covers the peak, the three bins below it and the one above.
            auto windowSum = [&](int h) {
                int64_t s = 0;
                for (int i = std::max(0, h - 4); i <= std::min(h, 499); ++i) s += bins[i];
                return s;
            };
            const int64_t s2 = windowSum(second), s1 = windowSum(H);
            // The taller group wins with ten glyphs or with 70 percent of the lower group's count.
            // Against a lower sum of 12, a sum of 9 is enough (90 >= 84) and 8 is not (80 < 84).
            if (s2 > 9 || 10 * s2 >= 7 * s1) H = second;
        }
    }
    int64_t sum = 0, n = 0;
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next)
        if (!c->space && Width(c) > H / 4 && Width(c) < 2 * H) sum += Width(c), ++n;
    const int first = n ? static_cast<int>(sum / n) : 3 * H / 4;
    sum = n = 0;
    const int upper = std::min(2 * first, 5 * H / 3);
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next)
        if (Width(c) > 2 * (2 * first) / 3 && Width(c) < upper) sum += Width(c), ++n;
    *width = static_cast<uint16_t>(n ? sum / n : 3 * H / 4);
    *height = static_cast<uint16_t>(H);
}

// A glyph taller than half the typical height can be narrow or ordinary; a lower one is a dash or
// a dot by its width. With a typical 20 x 30, a 5 x 28 glyph is narrow, 12 x 6 is a dash, and 8 x
// 15 is a dot, since exactly half the height already counts as low.
uint16_t ThaiModule::ShapeCode(int w, int h, int tw, int th) {
    if (th < 2 * h) return (3 * w < h && 2 * w < tw) ? kShapeNarrow : 0;
    return tw < 2 * w ? kShapeDash : kShapeDot;
}

// Fills classes from the front and returns how many were written. The array must have room for
// kClassCount entries, because an ordinary shape can admit that many; zero comes back when the
// mask shares no bit with the kinds of the classes tried.
int ThaiModule::SelectCandidateClasses(uint16_t shape, uint16_t* classes, const uint8_t* kinds, uint16_t mask) {
    int n = 0;
    auto allowed = [&](uint16_t c) { return (kinds[c] & mask) != 0; };
    auto addCodes = [&](const char* codes) {
        for (int i = 0; codes[i] != 0; ++i) {
            const uint16_t c = ClassOf(codes[i]);
            if (allowed(c)) classes[n++] = c;
        }
    };
    if (shape == kShapeDot) {
        addCodes("`^*-'\",.");
    } else if (shape == kShapeDash) {
        addCodes("`^*-'\",_=~");
    } else {
        // A narrow glyph is tried just against classes whose position flags carry 0x40; an
        // ordinary one is tried against every class the mask allows.
        for (uint16_t c = 0; c < kClassCount; ++c)
            if (allowed(c) && (shape != kShapeNarrow || (ClassPositionFlags(c) & 0x40) != 0)) classes[n++] = c;
    }
    return n;
}

// Returns -1 when the glyph can't be classified and otherwise the number of candidates taken, with
// the candidates themselves in out. The look-alike checks work on out after that number is set.
int16_t ThaiModule::ClassifyGlyph(LineContext& context, const modules::GlyphRecord& glyph, CandidateList* out,
                                  const uint8_t* kinds, uint16_t mask) {
    if (context.first == nullptr || glyph.width == 0 || glyph.height == 0 || glyph.bitmap == nullptr) return -1;
    uint8_t norm[modules::kNormPixels];
    if (!modules::NormalizeGlyph64(glyph.width, glyph.height, glyph.bitmap, norm)) return -1;
    uint8_t features[modules::kFeatureLength];
    modules::ComputeGlyphFeatures(norm, glyph.width, glyph.height, features);
    std::vector<uint16_t> classes(kClassCount);
    const int listLength = SelectCandidateClasses(glyph.hint, classes.data(), kinds, mask);
    if (listLength <= 0) return -1;
    const int16_t found =
        modules::ClassifyClassSubset(*context.first, features, classes.data(), listLength, kClassifierSets[0]);
    if (found <= 0) return -1;
    const int16_t count = modules::TakeClassifierCandidates(*context.first, found, out);
    CheckLookAlikeShapes(norm, glyph, out);
    // The order of these checks matters: they share one list, and a later check sees the first
    // candidate an earlier one put there. They are limited to ordinary shapes, since dots, dashes
    // and narrow glyphs carry a nonzero hint.
    if (glyph.hint == 0) CheckClusterParts(context, glyph, features, out);
    if (glyph.hint == 0) CheckConsonantHead(glyph, out);
    if (glyph.hint == 0) CheckMiddleStroke(glyph, out);
    if (glyph.hint == 0) CheckLeftStrokeBar(glyph, out);
    if (glyph.hint == 0) CheckArcMark(glyph, out);
    if (glyph.hint == 0) CheckToneOnStem(glyph, out);
    if (glyph.hint == 0) CheckToneApart(glyph, out);
    if (glyph.hint == 0) CheckVowelOnStem(glyph, out);
    if (glyph.hint == 0) CheckVowelApart(glyph, out);
    return count;
}

int16_t ThaiModule::RecognizeNode(ThaiLine& state, CharNode* node) {
    // Turns the node into a space with a single candidate at distance 1. A node that was already a
    // space reports 0 and a failed classification reports -1, but both leave the same content
    // behind, so later passes skip the node as a space.
    auto asSpace = [&](int16_t result) {
        node->space = 1;
        node->candidateCount = 1;
        node->classes[0] = modules::kSpaceCode;
        node->distances[0] = 1;
        node->status = 1;
        return result;
    };
    if (node->space) return asSpace(0);
    const int w = Width(node), h = SpanHeight(node);
    // The record borrows the node's bitmap, and its shape code depends on the line's typical size,
    // so state.width and state.height must be set before this call.
    const modules::GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                                     ShapeCode(w, h, state.width, state.height), node->bitmap};
    CandidateList list;
    const int16_t found = ClassifyGlyph(*state.context, glyph, &list, state.kinds, state.kindMask);
    if (found <= 0) return asSpace(-1);
    node->candidateCount = list.count;
    // The whole arrays are copied, including slots past the count, so the candidate list's arrays
    // must be at least as large as the node's.
    std::memcpy(node->classes, list.classes, sizeof node->classes);
    std::memcpy(node->distances, list.distances, sizeof node->distances);
    node->status = list.status;
    return found;
}

// A glyph that can't be recognised becomes a space and doesn't stop the line, which is why the
// result is true regardless. state.line must not be null.
bool ThaiModule::RecognizeAllComponents(ThaiLine& state) {
    for (CharNode* c = state.line->firstChild; c; c = c->next) RecognizeNode(state, c);
    return true;
}

namespace {

// The checks of one glyph against its candidates.
struct LookAlikeView {
    const uint8_t* norm;  // 64 x 64, 1 ink, row 0 the glyph's top
    const modules::GlyphRecord& glyph;
    CandidateList* list;
    int n;
    int indexOf(uint16_t cls) const {
        for (int i = 0; i < n; ++i)
            if (list->classes[i] == cls) return i;
        return -1;
    }
    // Tests that a runner-up lies within 1.3 times the first distance: 1300 passes against 1000.
    // Index 0 and the -1 of indexOf both fail, so callers need no separate test for a missing
    // class.
    bool close(int i) const { return i > 0 && 10u * list->distances[i] <= 13u * list->distances[0]; }
    bool N(int x, int y) const { return norm[y * modules::kNormSize + x] != 0; }
    // Rows from the glyph's bottom.
    bool ink(int x, int y) const { return glyph.bitmap[static_cast<size_t>(y) * glyph.width + x] == 0; }
    void promote(int i) const { modules::PromoteInCandidateList(list, i); }
};

int RowCount(const LookAlikeView& v, int y) {
    int n = 0;
    for (int x = 0; x < v.glyph.width; ++x) n += v.ink(x, y);
    return n;
}
// Measures from the first ink to the last with the gaps included, unlike RowCount. A row inked at
// 2 to 4 and 10 to 12 counts 6 but spans 11; an empty row gives 0.
int RowSpan(const LookAlikeView& v, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < v.glyph.width; ++x)
        if (v.ink(x, y)) last = x, first = first < 0 ? x : first;
    return first < 0 ? 0 : last - first + 1;
}
int ColumnCount(const LookAlikeView& v, int x) {
    int n = 0;
    for (int y = 0; y < v.glyph.height; ++y) n += v.ink(x, y);
    return n;
}
int ColumnSpan(const LookAlikeView& v, int x) {
    int first = -1, last = -1;
    for (int y = 0; y < v.glyph.height; ++y)
        if (v.ink(x, y)) last = y, first = first < 0 ? y : first;
    return first < 0 ? 0 : last - first + 1;
}

// A fall of at least 3 (to a value above 2) followed later by a rise of at
// least 3 from a value of at least 3.
bool FallThenRise(const std::vector<int>& v) {
    // Just neighbouring values are compared, so a slope that changes by one or two per step never
    // counts. 12, 8, 8, 12 is a fall and a rise; 12, 10, 8, 10, 12 is neither.
    bool fell = false;
    for (size_t i = 1; i < v.size(); ++i) {
        if (!fell && v[i - 1] - v[i] >= 3 && v[i] > 2)
            fell = true;
        else if (fell && v[i] - v[i - 1] >= 3 && v[i - 1] >= 3)
            return true;
    }
    return false;
}

}  // namespace

// The first class selects one branch, and that branch may move a particular lower candidate to the
// front when the pixels speak for it. A class that isn't in the list is never added.
void ThaiModule::CheckLookAlikeShapes(const uint8_t* norm, const modules::GlyphRecord& glyph, CandidateList* list) {
    const int n = std::min<int>(list->count, modules::kCandidateSlots);
    if (n < 1) return;
    const LookAlikeView v{norm, glyph, list, n};
    const int W = glyph.width, H = glyph.height;
    const uint16_t first = list->classes[0];
    if (first == ClassOf('c') || first == ClassOf('C')) {
        const int e = v.indexOf(ClassOf('e'));
        if (!v.close(e)) return;
        int columns = 0;
        // The bar of an "e" gives a column a second ink run below the top arc, within the upper
        // half of the normalised image. Blank gaps of one or two rows are bridged so that a ragged
        // edge doesn't pass for a bar, and eleven such columns are needed.
        for (int x = 5; x <= 58; ++x) {
            int runs = 0, lastInk = -100;
            for (int y = 0; y <= 32; ++y) {
                if (!v.N(x, y)) continue;
                if (lastInk < 0 ? true : y - lastInk - 1 > 2) ++runs;
                lastInk = y;
            }
            if (runs >= 2) ++columns;
        }
        if (columns >= 11) v.promote(e);
    } else if (first == ClassOf('A')) {
        const int r = v.indexOf(ClassOf('R'));
        if (!v.close(r) || H <= 2) return;
        int changes = 0, previous = 0;
        // Follows whether the outline widens or narrows going up, with equal rows keeping the last
        // direction. Spans of 20, 18, 18, 20, 20, 16 from the bottom change direction twice, as
        // the waist and bowl of an "R" do, while the sides of an "A" just close in.
        for (int y = 0; y <= H - 3; ++y) {
            const int a = RowSpan(v, y), b = RowSpan(v, y + 1);
            const int o = b > a || (y == 0 && b == a) ? 1 : b < a ? -1 : previous;
            if (y > 0 && o != previous) ++changes;
            previous = o;
        }
        if (changes < 2) return;
        // The flat top of an "R" must also show: a row in the top sixth with more than four fifths
        // of the width inked, which the apex of an "A" doesn't have.
        for (int y = H - 1; y > 5 * H / 6; --y)
            if (5 * RowCount(v, y) > 4 * W) {
                v.promote(r);
                return;
            }
    } else if (first == ClassOf('H')) {
        const int r = v.indexOf(ClassOf('R'));
        if (!v.close(r) || list->distances[0] < 1900 || list->distances[r] > 3000) return;
        int background = 0;
        // Counts the blank pixels from the top down to the first ink, no lower than mid-height and
        // without the outer eighths. At 24 x 30, a 12-column opening of an "H" gives 12 * 15 =
        // 180, far over the limit of 48, while a top bar one row down gives 18.
        for (int x = W / 8; x <= W - W / 8 - 1; ++x)
            for (int y = H - 1; y >= H / 2 && !v.ink(x, y); --y) ++background;
        if (background < 2 * W) v.promote(r);
    } else if (first == ClassOf('G')) {
        const int upper = v.indexOf(ClassOf('C')), lower = v.indexOf(ClassOf('c'));
        // The better ranked of "C" and "c" must be the direct runner-up. A "c" in that place is
        // enough evidence, but "C" must be listed too, as it is the class promoted.
        const int at = upper < 0 ? lower : lower < 0 ? upper : std::min(upper, lower);
        if (at != 1 || 10u * list->distances[1] > 13u * list->distances[0] || upper < 0) return;
        int64_t top = 0, bottom = 0;
        for (int x = 32; x < 64; ++x)
            for (int y = 0; y < 64; ++y) (y < 32 ? top : bottom) += v.N(x, y);
        // The right half may be heavier below than above by less than two ninths. With 450 pixels
        // above, 500 below yields "C" (450 < 900), while 560 keeps "G" (990 >= 900).
        if (bottom - top >= 1 && 9 * (bottom - top) < 2 * top) {
            // The old first distance is saved before the list is reordered, so that "C" can be
            // given a distance one below that of "G".
            const uint16_t d = list->distances[0];
            v.promote(upper);
            list->distances[0] = static_cast<uint16_t>(d - 1);
        }
    } else if (first == ClassOf('Q')) {
        const int o = v.indexOf(ClassOf('O'));
        if (!v.close(o) || W < 2 || H < 3) return;
        int64_t left = 0, right = 0, up = 0, down = 0;
        // The middle column or row of an odd size belongs to neither half.
        for (int x = 0; x < W; ++x) {
            if (x < W / 2) left += ColumnCount(v, x);
            if (x >= (W + 1) / 2) right += ColumnCount(v, x);
        }
        for (int y = 0; y < H; ++y) {
            if (y >= (H + 1) / 2) up += RowCount(v, y);
            if (y < H / 2) down += RowCount(v, y);
        }
        // An "O" must balance left to right and top to bottom. The allowance is about the mean ink
        // of one column of the left half: 300 pixels in a 30-wide glyph allow a difference of 20.
        // The vertical allowance is a little wider, dividing by H / 3.
        if (std::abs(left - right) > left / std::max(1, W / 2) || std::abs(up - down) > up / std::max(1, H / 3)) return;
        // Spans are used here and not counts, so the hollow centre doesn't matter and just the
        // outer outline is tested for a notch.
        std::vector<int> columns(static_cast<size_t>(W)), rows(static_cast<size_t>(H));
        for (int x = 0; x < W; ++x) columns[static_cast<size_t>(x)] = ColumnSpan(v, x);
        for (int y = 0; y < H; ++y) rows[static_cast<size_t>(y)] = RowSpan(v, y);
        if (!FallThenRise(columns) && !FallThenRise(rows)) v.promote(o);
    } else if (first == ClassOf('F')) {
        const int e = v.indexOf(ClassOf('E'));
        if (e < 1 || e > 2 || list->distances[e] > 2100 || !v.close(e)) return;
        int64_t gaps = 0;
        const int columns = std::max(1, 2 * W / 3);
        // Averages the blank rows under the lowest ink over the left two thirds, where the bottom
        // bar of an "E" closes the glyph. At 30 x 36 the average over 20 columns must be below 6.
        // A column without ink adds the full height.
        for (int x = 0; x < columns; ++x) {
            int y = 0;
            while (y < H && !v.ink(x, y)) ++y;
            gaps += y;
        }
        if (gaps / columns < H / 6) v.promote(e);
    } else if (first == ClassOf('T')) {
        // 0x0E42 is SARA O, a tall thin vowel. A "T" less than half as wide as tall, such as 10 x
        // 24, gives way to it when it is the direct runner-up, whatever its distance.
        if (2 * W < H && n >= 2 && list->classes[1] == ClassOfCode(0x0E42)) v.promote(1);
    } else {
        int count = 0;
        const uint16_t* codes = ClassCodes(first, &count);
        if (codes == nullptr || count == 0) return;
        uint16_t fixed[3] = {};
        int length = count;
        std::copy(codes, codes + count, fixed);
        // When the first class has a different modern counterpart, that class is promoted if it
        // was ranked. The sequence repairs below are skipped either way.
        if (const int16_t modern = ModernConsonantClass(static_cast<int16_t>(first)); modern != first) {
            const int at = v.indexOf(static_cast<uint16_t>(modern));
            if (at > 0) v.promote(at);
            return;
        } else if (count >= 2 && fixed[0] == 0x0E0D && fixed[1] == 0x0E39) {
            // YO YING followed by SARA UU loses the vowel, and later marks move down one place:
            // 0E0D 0E39 0E48 becomes 0E0D 0E48.
            for (int i = 1; i + 1 < count; ++i) fixed[i] = fixed[i + 1];
            --length;
        } else if (count == 3 && fixed[0] == 0x0E23 && fixed[1] == 0x0E4C && fixed[2] == 0x0E48) {
            // RO RUA with THANTHAKHAT and MAI EK keeps the first two codes; the shorter length
            // drops the tone mark.
            length = 2;
        } else if (count == 1 && (fixed[0] == 0x0E19 || fixed[0] == 0x0E13) && 10 * W >= kKhomutWidth * H) {
            // KHOMUT's ring with its long tail is wider than any letter: NO
            // NU and NO NEN, whose ring and stroke it shares, are at most
            // a little wider than tall.
            const int at = v.indexOf(ClassOfCode(0x0E5B));
            if (at > 0) v.promote(at);
            return;
        } else {
            return;
        }
        // The shortened sequence may have no class of its own, or one the classifier didn't rank;
        // the list then stays as it was.
        const int16_t cls = ClassOfSequence(fixed, length);
        if (cls < 0) return;
        const int at = v.indexOf(static_cast<uint16_t>(cls));
        if (at > 0) v.promote(at);
    }
}

// ---- Consonant strokes ----------------------------------------------------

ThaiModule::PartImage ThaiModule::LargestPiece(const modules::GlyphRecord& glyph) {
    const int w = glyph.width, h = glyph.height;
    PartImage out;
    if (glyph.bitmap == nullptr || w <= 0 || h <= 0) return out;
    // Pieces are found by a flood fill over eight neighbours, with a stack of its own in place of
    // recursion. A pixel is labelled when pushed, so it can't be pushed twice, and -1 marks pixels
    // not yet reached.
    std::vector<int> label(static_cast<size_t>(w) * h, -1), stack;
    int best = -1, bestSize = 0, l = 0, r = 0, b = 0, t = 0;
    for (int start = 0, next = 0; start < w * h; ++start) {
        if (glyph.bitmap[start] != 0 || label[static_cast<size_t>(start)] >= 0) continue;
        int size = 0, pl = w, pr = -1, pb = h, pt = -1;
        label[static_cast<size_t>(start)] = next;
        stack.push_back(start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            ++size;
            const int x = p % w, y = p / w;
            pl = std::min(pl, x), pr = std::max(pr, x), pb = std::min(pb, y), pt = std::max(pt, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
                    const int q = qy * w + qx;
                    if (glyph.bitmap[q] != 0 || label[static_cast<size_t>(q)] >= 0) continue;
                    label[static_cast<size_t>(q)] = next;
                    stack.push_back(q);
                }
        }
        // The strict comparison keeps the piece found first when two are equally large.
        if (size > bestSize) bestSize = size, best = next, l = pl, r = pr, b = pb, t = pt;
        ++next;
    }
    if (best < 0) return out;
    out.width = static_cast<uint16_t>(r - l + 1);
    out.height = static_cast<uint16_t>(t - b + 1);
    // The result keeps the glyph's conventions: 0 for ink, 255 for background, bottom row first.
    // Copying by label leaves out other pieces that reach into the same box.
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
    for (int y = b; y <= t; ++y)
        for (int x = l; x <= r; ++x)
            if (label[static_cast<size_t>(y) * w + x] == best)
                out.pixels[static_cast<size_t>(y - b) * out.width + (x - l)] = 0;
    return out;
}

namespace {

struct Run {
    int first, last;
};

// The ink runs of row y of a part, counted from its top.
std::vector<Run> RunsFromTop(const ThaiModule::PartImage& image, int y) {
    // The bitmap is stored bottom row first, so the row index is mirrored here; y must lie within
    // 0 to height - 1. Ink at 0 to 2 and 7 to 8 gives the runs {0, 2} and {7, 8}, from left to
    // right.
    std::vector<Run> runs;
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(image.height - 1 - y) * image.width;
    for (int x = 0; x < image.width; ++x)
        if (row[x] == 0) {
            if (x == 0 || row[x - 1] != 0)
                runs.push_back({x, x});
            else
                runs.back().last = x;
        }
    return runs;
}

// Puts the class of `consonant` with the first candidate's marks first
// when the classifier ranked it.
void PutRankedConsonantFirst(CandidateList* list, uint16_t consonant) {
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    if (codes == nullptr || n < 1 || n > 3) return;
    // Swaps the first code and keeps the marks: 0E1C 0E48 with the consonant 0E1E becomes 0E1E
    // 0E48.
    uint16_t other[3] = {consonant, 0, 0};
    for (int i = 1; i < n; ++i) other[i] = codes[i];
    const int16_t cls = ClassOfSequence(other, n);
    if (cls < 0) return;
    for (int i = 1; i < list->count; ++i)
        if (list->classes[i] == static_cast<uint16_t>(cls)) {
            modules::PromoteInCandidateList(list, i);
            return;
        }
}

}  // namespace

// Returns how high the middle stroke rises as a percentage of the left stroke, both measured from
// the bottom row, or -1 when no middle stroke can be measured. The caller may pass null for
// curled; otherwise it is cleared first and so holds a value on early returns too.
int ThaiModule::MiddleStrokeReach(const PartImage& body, bool* curled) {
    if (curled != nullptr) *curled = false;
    const int w = body.width, h = body.height;
    if (w < 6 || h < 8) return -1;
    const int bottom = h - 1;
    int start = bottom;
    while (start >= 0 && RunsFromTop(body, start).size() < 3) --start;
    // Three separate runs must appear within about the bottom third. Strokes that first separate
    // higher up aren't taken for a middle stroke.
    if (start < 0 || 3 * (bottom - start) > h) return -1;
    // The middle stroke followed up.
    int top = start;
    // One row with fewer than three runs is tolerated as a flaw in the ink; two in succession end
    // the stroke.
    for (int y = start - 1; y >= 0; --y) {
        if (RunsFromTop(body, y).size() >= 3)
            top = y;
        else if (top - y > 1)
            break;
    }
    // The left stroke followed up from the lowest row of the middle.
    Run left = RunsFromTop(body, start).front();
    int leftTop = start, leftmost = left.first;
    for (int y = start - 1; y >= 0; --y) {
        bool found = false;
        // The stroke continues in the first run that overlaps the previous one or touches it
        // diagonally, hence the margin of one pixel. The leftmost start is remembered for the bend
        // test.
        for (const Run& run : RunsFromTop(body, y))
            if (run.first <= left.last + 1 && run.last >= left.first - 1) {
                left = run, found = true;
                break;
            }
        if (!found) break;
        leftTop = y, leftmost = std::min(leftmost, left.first);
    }
    // A left stroke whose top bends right: a head curled in where a loop
    // would hang.
    if (curled != nullptr) *curled = left.first - leftmost > std::max(1, w / 10);
    // With the bottom at row 29, the middle top at 14 and the left top at 4, the result is 100 *
    // 16 / 26 = 61. The left stroke starts at or above the bottom row, so the divisor is at least
    // 1.
    return 100 * (bottom - top + 1) / (bottom - leftTop + 1);
}

// Works in one direction: PHO PHUNG may become PHO PHAN, and FO FA may become FO FAN, when the
// middle stroke reaches high enough. A head curled in at the left vetoes the change even then.
void ThaiModule::CheckMiddleStroke(const modules::GlyphRecord& glyph, CandidateList* list) {
    if (list->count < 2 || glyph.bitmap == nullptr) return;
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    if (codes == nullptr || n < 1) return;
    constexpr uint16_t kPhoPhung = 0x0E1C, kFoFa = 0x0E1D, kPhoPhan = 0x0E1E, kFoFan = 0x0E1F;
    const uint16_t other = codes[0] == kPhoPhung ? kPhoPhan : codes[0] == kFoFa ? kFoFan : 0;
    if (other == 0) return;
    bool curled = false;
    // Measuring the largest piece keeps marks that stand apart from adding runs or height to the
    // consonant.
    const int reach = MiddleStrokeReach(LargestPiece(glyph), &curled);
    if (reach >= kMiddleStrokeHigh && !curled) PutRankedConsonantFirst(list, other);
}

// Turns BO BAIMAI into YO YAK when the body has a middle bar and the YO YAK class with the same
// marks was ranked. The reverse change isn't made here.
void ThaiModule::CheckLeftStrokeBar(const modules::GlyphRecord& glyph, CandidateList* list) {
    if (list->count < 2 || glyph.bitmap == nullptr) return;
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    constexpr uint16_t kBoBaimai = 0x0E1A, kYoYak = 0x0E22;
    if (codes == nullptr || n < 1 || codes[0] != kBoBaimai) return;
    // A vowel below touching the base would bring the base into the
    // middle rows.
    for (int i = 1; i < n; ++i)
        if (codes[i] >= 0x0E38 && codes[i] <= 0x0E3A) return;
    const PartImage body = LargestPiece(glyph);
    if (body.height < 12) return;
    // A mark above joined to the stem would make the piece taller than
    // the consonant and bring the head into the middle rows: the left
    // third's ink must start within an eighth of the rows from the top.
    int headTop = 0;
    while (headTop < body.height) {
        const std::vector<Run> runs = RunsFromTop(body, headTop);
        if (!runs.empty() && 3 * runs.front().first < body.width) break;
        ++headTop;
    }
    // For a 40-row body the head must start by row 5. If no row had ink in the left third, headTop
    // equals the height and this test fails.
    if (8 * headTop <= body.height && HasMiddleBar(body)) PutRankedConsonantFirst(list, kYoYak);
}

// ---- Line metrics and the re-ranking -----------------------------------------

uint16_t ThaiModule::BoxPosition(int left, int top, int right, int bottom, const modules::LineMetrics& rows,
                                 int widthEstimate, int heightEstimate, bool slant) {
    // Fixes the slack at 1 and gives the function the signature AssignPositionClasses takes as its
    // callback.
    return modules::ClassifyBoxPositionWithSlack(left, top, right, bottom, rows, widthEstimate, heightEstimate, slant,
                                                 1);
}

// C holds the flags of the place where the glyph sits and F those its class permits. Bits are
// tested in a set order and the first deciding one settles the answer, so reordering the tests
// changes results for combined flags.
bool ThaiModule::ClassMatchesPosition(uint16_t cls, uint16_t C) {
    const uint16_t F = ClassPositionFlags(cls);
    // A glyph without position flags gives no evidence, so any class fits.
    if (C == 0) return true;
    // With 0x20 or 0x10 set, the flags further down are not consulted. When both are set, 0x20
    // governs: 0xA0 needs a class with both 0x20 and 0x80.
    if (C & (0x20 | 0x10)) {
        if ((C & 0x20) && !(F & 0x20)) return false;
        if (!(C & 0x20) && !(F & 0x10)) return false;
        if (C & 0x80) return (F & 0x80) != 0;
        if (C & 0x100) return (F & 0x100) != 0;
        if (C & 0x200) return (F & 0x200) != 0;
        return true;
    }
    // Each of these bits present in C must also be in F, and 0x40 is then required on top: 0x44
    // needs both 0x4 and 0x40.
    for (uint16_t bit : {0x4, 0x8, 0x2})
        if ((C & bit) && !(F & bit)) return false;
    if (C & 0x40) return (F & 0x40) != 0;
    if (C & 0x400) return (F & (0x4 | 0x8)) != 0;
    if (C & 0x800) return (F & 0x2) != 0 || !(F & (0x4 | 0x8));
    return true;
}

// Looks for the best ranked class that fits the position and promotes it if its distance isn't too
// much worse than the first. When nothing fits, or the first class holds its place, positionSource
// is set to 1 to record the mismatch.
void ThaiModule::CheckCandidatePosition(CharNode* node) {
    if (node->space) return;
    const int count = CandidateCount(node);
    const uint16_t C = node->positionFlags;
    int i = 0;
    while (i < count && !ClassMatchesPosition(node->classes[i], C)) ++i;
    if (i == 0) return;
    if (i == count) {
        node->positionSource = 1;
        return;
    }
    const uint16_t K = node->classes[0], A = node->classes[i];
    const uint32_t d0 = node->distances[0], di = node->distances[i];
    const uint16_t flagsK = ClassPositionFlags(K), flagsA = ClassPositionFlags(A);
    // The factors b, v and f are in tenths, and a larger one makes the first class easier to
    // displace. A poor candidate from slot 7 on lowers b by one.
    int b = OutputClassByte(kLooseSizeClassTable, K) ? 13 : 11;
    if (i >= 7 && di > 2500) --b;
    int f = 11;
    if (node->positionSource != 0) {
        // A small first distance gets a larger factor: at 800 the factor 15 lets in a candidate
        // below 1200.
        const int v = d0 < 1000 ? 15 : d0 < 1400 ? b + 1 : b;
        if (C & 0x10)
            f = 18;
        else if ((C & 0x20) && K != ClassOf('~') && K != ClassOf('"'))
            f = 18;
        else if ((C & 0x2) && (flagsK & 0x8))
            f = 11;
        else if ((C & 0x80) && K == ClassOf('"'))
            f = A == ClassOf('~') ? 10 : v;
        else
            f = v;
    }
    // This and the look-alike test override whatever was chosen above, and the look-alike factor
    // of 2.0 has the last word.
    if ((flagsA & 0x10) && !(C & 0x10) && A != ClassOf('-')) f = A == ClassOf(',') ? 12 : 11;
    if (State().IsLookAlike(K, A)) f = 20;
    const bool refused = (K < 26 && A >= 26 && A < 52) ||
                         (K == ClassOf('l') && A == ClassOf('\\') && SpanHeight(node) > 2 * Width(node));
    // With d0 = 1000 and f = 11, a candidate at 1100 leaves the first class in place and one at
    // 1099 displaces it. A refused pair keeps the first class at any distance.
    if (d0 * static_cast<uint32_t>(f) <= di * 10 || refused) {
        node->positionSource = 1;
        return;
    }
    int promote = i;
    if (K == ClassOf('c') && A == ClassOf('G')) {
        for (int j = 0; j < count; ++j)
            if (node->classes[j] == ClassOf('C')) {
                // When "c" would give way to "G", a "C" within 1.2 times the distance of "G" is
                // taken instead. With "G" at 1500, a "C" at 1799 qualifies and one at 1800
                // doesn't; its distance is then set just below that of "G".
                if (12 * di > 10u * node->distances[j]) {
                    node->distances[j] = static_cast<uint16_t>(di - 1);
                    promote = j;
                }
                break;
            }
    }
    PromoteCandidate(node, promote);
}

// The two switches select measuring and re-ranking, which may run in one call or in separate ones.
// Re-ranking reads the candidates and position flags already on the nodes, so both must be in
// place first.
bool ThaiModule::EstimateLineMetrics(ThaiLine& state, bool rerank, bool measure) {
    LineContext& context = *state.context;
    CharNode* line = state.line;
    if (line == nullptr || line->firstChild == nullptr) return false;
    if (measure) {
        // The size must come first, because the reference lines and the position classes are both
        // worked out from it.
        EstimateGlyphSize(line, &state.width, &state.height);
        context.metrics.typicalWidth = static_cast<int16_t>(state.width);
        context.metrics.typicalHeight = static_cast<int16_t>(state.height);
        // On failure the new size and typical metrics stay written, while the position classes and
        // the re-ranking are skipped.
        if (!modules::FindReferenceLines(State(), line, &context.metrics, state.height)) return false;
        modules::AssignPositionClasses(State(), line, context.metrics, state.width, state.height, state.stroke,
                                       BoxPosition);
    }
    if (rerank)
        for (CharNode* c = line->firstChild; c; c = c->next) CheckCandidatePosition(c);
    return true;
}

}  // namespace engine::thai
