/*
 * Decides how each line of a recognised block joins the next: directly, with a space, as a
 * hyphenated word or with a line end. DecideLineBreaks first judges whether the block is justified
 * or centred, then applies the horizontal or vertical rules to each pair of neighbours and stores
 * the result in code 0 of the line's closing mark. In CJK blocks a second pass reads those
 * decisions back and keeps every line end in runs that look like lists or verse. Within the pair
 * rules the first match wins, so their order matters.
 */
#include "api/document/line_breaks.h"

#include <algorithm>
#include <vector>

#include "api/phrase/word_under_point.h"
#include "base/chinese_numeral.h"
#include "postproc/linepost/line_utils.h"

namespace engine {
namespace {

// Box arithmetic is done in 64 bits so that no product of 32-bit sides can
// overflow.
using Wide = int64_t;

constexpr uint16_t kIdeographicFullStop = 0x3002;
constexpr uint16_t kIdeographicComma = 0x3001;
constexpr uint16_t kVerticalClosingBracket = 0xFE42;
// Stands for a character that is not there, so rules can compare codes without testing the line's
// length first. DissimilarHeights also returns it to mean that nothing is decided yet.
constexpr uint16_t kNoCode = 0xFFFF;

Wide Abs(Wide v) {
    return v < 0 ? -v : v;
}
Wide W(const CharCandidate& b) {
    // Sides are inclusive, hence the 1: left 10 and right 19 make a width of 10.
    return Wide{b.right} - b.left + 1;
}
Wide H(const CharCandidate& b) {
    return Wide{b.bottom} - b.top + 1;
}

// Reads one block's table and list for the rules.
class BlockView {
public:
    BlockView(const BlockLineTable& table, CharCandidate* list) : t_(table), list_(list) {}

    int32_t n() const { return t_.n; }
    bool cjk() const { return IsCjkLanguage(t_.language); }
    int32_t language() const { return t_.language; }
    bool vertical() const { return t_.vertical; }
    Wide threshold() const { return t_.threshold; }

    const CharCandidate& Box(int32_t k) const { return list_[t_.markIndex[k]]; }
    Wide Height(int32_t k) const { return t_.height[k]; }
    Wide Gap(int32_t k) const { return t_.gap[k]; }
    int32_t Flags(int32_t k) const { return t_.flags[k]; }
    // Refers to the mark inside the caller's list, so assigning to it delivers the decision, and
    // BreakListRuns later reads it from the same place.
    uint16_t& Decision(int32_t k) const { return list_[t_.markIndex[k]].codes[0]; }

    int32_t Begin(int32_t k) const { return k == 0 ? 0 : t_.markIndex[k - 1] + 1; }
    int32_t Count(int32_t k) const { return t_.markIndex[k] - Begin(k); }
    // Record i of line k from its start (i >= 0) or from its end (i < 0:
    // -1 the last); null when the line is shorter.
    CharCandidate* Rec(int32_t k, int32_t i) const {
        const int32_t count = Count(k);
        if (i < 0) i += count;
        if (i < 0 || i >= count) return nullptr;
        return &list_[Begin(k) + i];
    }
    uint16_t Code(int32_t k, int32_t i) const {
        const CharCandidate* r = Rec(k, i);
        return r != nullptr ? r->codes[0] : kNoCode;
    }
    bool Similar(Wide a, Wide b, bool vertical) const {
        // The larger height must stay below 1.3 times the smaller, or 1.5 times in vertical
        // blocks. Against 20, a height of 25 is similar (250 < 260) but 26 is not (260 < 260
        // fails).
        return std::max(a, b) * 10 < std::min(a, b) * (vertical ? 15 : 13);
    }
    // A gap that separates paragraphs.
    bool WideGap(Wide g, Wide hx) const { return (g > threshold() && hx * 6 < g * 10) || hx * 3 < g; }
    bool Letter(uint16_t code) const { return IsLanguageLetter(code, t_.language); }
    bool Punctuation(uint16_t code) const { return IsPunctuationMark(code, t_.language); }

private:
    // Held by reference, so the table must outlive the view.
    const BlockLineTable& t_;
    CharCandidate* list_;
};

// The side of a box along the reading direction: left and right in
// horizontal blocks, top and bottom in vertical ones.
Wide Start(const CharCandidate& b, bool vertical) {
    return vertical ? b.top : b.left;
}
Wide End(const CharCandidate& b, bool vertical) {
    return vertical ? b.bottom : b.right;
}

// Right ends (vertical: bottom ends) aligned over the block.
bool IsJustified(const BlockView& v) {
    const bool vert = v.vertical();
    // Tenths of the next line's height by which it may start further in; from there on the pair is
    // taken as an indent and says nothing about justification.
    const Wide fac = vert ? 7 : (v.cjk() ? 10 : 12);
    int32_t count = 0;
    int32_t k = 0;
    // Looks two lines ahead, so a block of fewer than three lines never counts as justified.
    for (; k < v.n() - 2; ++k) {
        const Wide h = v.Height(k), h1 = v.Height(k + 1), h2 = v.Height(k + 2);
        if (!v.Similar(h, h1, vert)) continue;
        const Wide g = v.Gap(k);
        if (g > v.threshold() && std::max(h, h1) * 6 < g * 10) continue;
        const CharCandidate &a = v.Box(k), &b = v.Box(k + 1), &c = v.Box(k + 2);
        if ((Start(b, vert) - Start(a, vert)) * 10 >= h1 * fac) continue;
        // Ends more than half a line height apart speak against justification only if the third
        // line misses the first one's end too. With height 20 and ends at 500, 470 and 497, the
        // middle line is forgiven, since 497 is back within 10 of 500.
        if (h * 5 < Abs(End(a, vert) - End(b, vert)) * 10) {
            if (v.Similar(h1, h2, vert)) {
                const Wide g1 = v.Gap(k + 1);
                if (g1 > v.threshold() && std::max(h1, h2) * 6 < g1 * 10) continue;
                if (h * 5 <= Abs(End(a, vert) - End(c, vert)) * 10) return false;
            }
            // Steps over the odd line, so that it is not compared with its successor as well.
            ++k;
        } else {
            ++count;
        }
    }
    return count > 0;
}

// Lines set symmetrically about a centre line (horizontal blocks).
bool IsCentred(const BlockView& v) {
    int32_t pairs = 0, symmetric = 0, indented = 0;
    for (int32_t k = 0; k + 1 < v.n(); ++k) {
        const Wide h = v.Height(k);
        if (!v.Similar(h, v.Height(k + 1), false)) continue;
        ++pairs;
        const CharCandidate &a = v.Box(k), &b = v.Box(k + 1);
        const Wide dl = Abs(Wide{a.left} - b.left), dr = Abs(Wide{a.right} - b.right);
        // The two ends must move by nearly the same amount, within one line height. Pairs where
        // both move by more than a height are counted apart, because nearly equal lines would pass
        // this test in ordinary text too.
        if (Abs(dl - dr) < h) {
            ++symmetric;
            if (h < dl && h < dr) ++indented;
        }
    }
    // More than a fifth of the pairs must be clearly indented and more than half symmetric: of 10
    // pairs, at least 3 and 6. Without comparable pairs the answer is false.
    return pairs < indented * 5 && pairs < symmetric * 2;
}

bool IsOLike(uint16_t c) {
    return c == kIdeographicFullStop || c == 'o' || c == 'O';
}

// A following line that is only a full stop (or an 'o' read for one): the
// stop is made U+3002. True when the rule applied.
bool TakeLoneFullStop(const BlockView& v, int32_t k) {
    if (v.Count(k + 1) != 1 || !IsOLike(v.Code(k + 1, 0))) return false;
    // Changes the recognised text itself. When the stop's own line is decided next, the rules
    // already see U+3002 as its last character.
    v.Rec(k + 1, 0)->codes[0] = kIdeographicFullStop;
    return true;
}

// Exactly two records: 。 and the vertical closing corner bracket.
bool IsStopAndBracket(const BlockView& v, int32_t k) {
    return v.Count(k) == 2 && v.Code(k, 0) == kIdeographicFullStop && v.Code(k, 1) == kVerticalClosingBracket;
}

// A CJK line next to a smaller Latin line whose heights differ only as the
// scripts do.
bool MixedScriptPair(const BlockView& v, int32_t cjkLine, int32_t latinLine) {
    const int32_t fc = v.Flags(cjkLine), fl = v.Flags(latinLine);
    if ((fc & kLineHasCjk) == 0 || (fl & kLineHasLatin) == 0 || (fl & kLineHasCjk) != 0) return false;
    const Wide hc = v.Height(cjkLine), hl = v.Height(latinLine);
    // Limits the CJK height to below 1.95 times the Latin one, or 1.56 times for mostly capitals,
    // which fill more of the line. Beside Latin of height 20, CJK may reach 38, or 31 beside
    // capitals.
    const Wide f = (fl & kLineMostlyCapitals) != 0 ? 12 : 15;
    return hl < hc && hc * 100 < hl * 13 * f;
}

// Heights not similar in a horizontal block: a decision, or kNoCode when the
// general rules are to decide, or kJoinDirect with `done` set when the line
// is left as it is.
uint16_t DissimilarHeights(const BlockView& v, int32_t k, bool* done) {
    // Tried in both directions, since either line may be the Latin one. Such a pair goes on to the
    // general rules instead of being split for its heights.
    if (MixedScriptPair(v, k, k + 1) || MixedScriptPair(v, k + 1, k)) return kNoCode;
    const Wide h = v.Height(k), h1 = v.Height(k + 1);
    if (h < h1) return kJoinLineFeed;
    if (v.cjk() && h > h1 && TakeLoneFullStop(v, k)) {
        *done = true;
        return kJoinDirect;
    }
    // Here the next line is not taller. The last character that is not punctuation settles it: if
    // its height is nearer its own line's, the line ends; if nearer the next line's, the size
    // changed within this line and the general rules go on.
    for (int32_t i = v.Count(k) - 1; i >= 0; --i) {
        const CharCandidate& r = *v.Rec(k, i);
        if (v.Punctuation(r.codes[0])) continue;
        const Wide rh = H(r);
        if (Abs(rh - h) < Abs(rh - h1)) return kJoinLineFeed;
        break;
    }
    return kNoCode;
}

// The indent rule of horizontal blocks: true when it ends the line.
bool HorizontalIndentBreaks(const BlockView& v, int32_t k, const BlockBox& block) {
    const CharCandidate &a = v.Box(k), &b = v.Box(k + 1);
    const Wide h = v.Height(k), h1 = v.Height(k + 1), hx = std::max(h, h1);
    const CharCandidate* first = v.Rec(k, 0);
    const CharCandidate* second = v.Rec(k, 1);
    const CharCandidate* third = v.Rec(k, 2);
    const CharCandidate* next = v.Rec(k + 1, 0);
    auto alignedWith = [&](const CharCandidate* r) {
        return r != nullptr && next != nullptr && Abs(Wide{r->left} - next->left) * 2 < h;
    };
    // Numbered items: the text after "." or "9." stands where the next line
    // begins.
    if (first != nullptr && first->codes[0] == '.' && alignedWith(second)) return false;
    // Covers a single digit before the point; a two-digit number does not match here.
    if (first != nullptr && IsAsciiDigit(first->codes[0]) && second != nullptr && second->codes[0] == '.' &&
        alignedWith(third)) {
        return false;
    }
    // A hanging indent: the next two lines start together, the next one ends near this one and no
    // paragraph gap follows, so the text runs on. A closing colon rules this out, as it may
    // introduce a list.
    if (k + 2 < v.n()) {
        const CharCandidate& c = v.Box(k + 2);
        const CharCandidate* after = v.Rec(k + 2, 0);
        const Wide g1 = v.Gap(k + 1);
        if (after != nullptr && Abs(Wide{b.left} - after->left) * 2 < h1 &&
            Abs(Wide{b.right} - a.right) * 10 < W(b) * 2 && v.Code(k, -1) != ':' &&
            (g1 <= v.threshold() || g1 * 10 <= hx * 6) && g1 <= hx * 3 && (Wide{c.right} - b.right) * 10 <= W(c) * 2) {
            return false;
        }
    }
    const Wide indent = Wide{b.left} - a.left;
    // Otherwise the indent ends the line if it is at least a fifth of this line's width, if the
    // next line ends no more than 0.4 of that width short of this one, or if this line stops 1.5
    // heights or more before the block's right edge.
    return W(a) * 2 <= indent * 10 || (Wide{a.right} - b.right) * 10 <= W(a) * 4 ||
           h * 15 <= (Wide{block.right} - a.right) * 10;
}

uint16_t DecideHorizontal(const BlockView& v, int32_t k, bool justified, bool centred, const BlockBox& block) {
    const CharCandidate &a = v.Box(k), &b = v.Box(k + 1);
    const Wide h = v.Height(k), h1 = v.Height(k + 1), hx = std::max(h, h1);
    const Wide fac = v.cjk() ? 10 : 12;
    // One row.
    if (a.right < b.left && 2 * (Wide{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top)) >= std::min(H(a), H(b))) {
        // Pieces side by side that share at least half of the lower one's height are one row. This
        // has to precede the gap and indent rules, which assume lines below each other.
        return kJoinSpace;
    }
    if (!v.Similar(h, h1, false)) {
        bool done = false;
        const uint16_t d = DissimilarHeights(v, k, &done);
        if (done || d != kNoCode) return d;
    }
    if (v.WideGap(v.Gap(k), hx)) return kJoinLineFeed;
    const Wide longer = Wide{b.right} - a.right;  // how far the next line reaches further right
    // A line that ends level with the one above is taken to have reached the margin, so a longer
    // next line alone does not make it short.
    const bool previousEndDiffers = k == 0 || Abs(Wide{a.right} - v.Box(k - 1).right) * 2 >= h;
    if (!centred) {
        // The next line sticks out by more than five heights on both sides. Centred text does this
        // naturally, which is why these rules are skipped there.
        if (Wide{a.left} - b.left > 5 * h && longer > 5 * h) return kJoinLineFeed;
        // Needs a next line over 10/7 as wide that reaches further right by more than 0.3 of its
        // own width and five heights. The short kind of line end is weaker: BreakListRuns may read
        // on across it.
        if (W(b) * 7 > W(a) * 10 && longer * 10 > W(b) * 3 && longer > 5 * h && previousEndDiffers) {
            return kJoinLineFeedShort;
        }
        if (v.cjk() && h * 15 < longer * 10 && previousEndDiffers) return kJoinLineFeedShort;
    }
    if ((Wide{b.left} - a.left) * 10 >= h1 * fac && HorizontalIndentBreaks(v, k, block)) return kJoinLineFeed;
    const uint16_t last = v.Code(k, -1);
    if (IsFullStopOrColon(last) && longer > 2 * h) return kJoinLineFeed;
    if (!v.cjk() && last == '.' && longer * 10 > W(b) * 3) return kJoinLineFeed;
    const uint16_t first = v.Code(k, 0);
    // Consecutive items such as "3." and "4." start separate lines even when their edges align.
    if (first != kNoCode && IsAsciiDigit(first) && first >= '1' && v.Code(k, 1) == '.' &&
        v.Code(k + 1, 0) == first + 1 && v.Code(k + 1, 1) == '.') {
        return kJoinLineFeed;
    }
    // In a justified block a line stopping more than two heights before the next one's end is a
    // paragraph's last.
    if (justified && h * 20 < longer * 10) return kJoinLineFeed;
    const uint16_t next = v.Code(k + 1, 0);
    // Reached only when no rule ended the line; a letter on both sides is required, so a dash
    // after a digit does not join as a hyphen.
    if (v.Count(k) >= 2 && last == '-' && v.Letter(v.Code(k, -2)) && v.Letter(next)) return kJoinHyphen;
    if (v.language() > 3 || (v.Letter(last) && v.Letter(next))) return kJoinSpace;
    return kJoinDirect;
}

// The indent rule of vertical blocks: true when it ends the column.
bool VerticalIndentBreaks(const BlockView& v, int32_t k, const BlockBox& block) {
    const CharCandidate &a = v.Box(k), &b = v.Box(k + 1);
    const Wide h = v.Height(k), h1 = v.Height(k + 1), hx = std::max(h, h1);
    const CharCandidate* third = v.Rec(k, 2);
    const CharCandidate* next = v.Rec(k + 1, 0);
    // An item such as 一、 whose text starts level with the next column is a hanging indent, so the
    // item runs on.
    if (IsChineseNumeral(v.Code(k, 0)) && v.Code(k, 1) == kIdeographicComma && third != nullptr && next != nullptr &&
        Abs(Wide{third->top} - next->top) * 2 < h) {
        return false;
    }
    if (k + 2 < v.n()) {
        const CharCandidate& c = v.Box(k + 2);
        const CharCandidate* after = v.Rec(k + 2, 0);
        const Wide g1 = v.Gap(k + 1);
        if (after != nullptr && Abs(Wide{b.top} - after->top) * 2 < h1 &&
            Abs(Wide{b.bottom} - a.bottom) * 10 < H(b) * 2 && v.Code(k, -1) != ':' &&
            (g1 <= v.threshold() || g1 * 10 <= hx * 6) && g1 <= hx * 3 &&
            (Wide{c.bottom} - b.bottom) * 10 <= H(c) * 2) {
            return false;
        }
    }
    // As in horizontal blocks, but measured down the column, and the next column may end at most a
    // fifth of this one's length higher, not 0.4.
    return H(a) * 2 <= (Wide{b.top} - a.top) * 10 || (Wide{a.bottom} - b.bottom) * 10 <= H(a) * 2 ||
           h * 15 <= (Wide{block.bottom} - a.bottom) * 10;
}

uint16_t DecideVertical(const BlockView& v, int32_t k, bool justified, const BlockBox& block) {
    const CharCandidate &a = v.Box(k), &b = v.Box(k + 1);
    const Wide h = v.Height(k), h1 = v.Height(k + 1), hx = std::max(h, h1);
    // One column.
    if (a.bottom < b.top && 2 * (Wide{std::min(a.right, b.right)} - std::max(a.left, b.left)) >= std::min(W(a), W(b))) {
        // Pieces of one column take a space only across a gap of more than twice the larger
        // height.
        return Wide{b.top} - a.bottom > 2 * hx ? kJoinSpace : kJoinDirect;
    }
    // These two tests must precede the similarity test, which would split a small lone stop, or a
    // stop with its bracket, from its sentence.
    if (h1 < h && TakeLoneFullStop(v, k)) return kJoinDirect;
    if (h1 < h && IsStopAndBracket(v, k + 1)) return kJoinDirect;
    if (!v.Similar(h, h1, true)) return kJoinLineFeed;
    if (v.WideGap(v.Gap(k), hx)) return kJoinLineFeed;
    const Wide longer = Wide{b.bottom} - a.bottom;
    const bool previousEndDiffers = k == 0 || h <= Abs(Wide{a.bottom} - v.Box(k - 1).bottom) * 2;
    if (Wide{a.top} - b.top > 5 * h && longer > 5 * h) return kJoinLineFeed;
    if (H(a) * 10 < H(b) * 7 && H(b) * 3 < longer * 10 && longer > 5 * h && previousEndDiffers) {
        return kJoinLineFeedShort;
    }
    if (h * 15 < longer * 10 && previousEndDiffers) return kJoinLineFeedShort;
    // A step of 0.7 of the next line's height already counts as an indent here, less than in
    // horizontal blocks.
    if ((Wide{b.top} - a.top) * 10 >= h1 * 7 && VerticalIndentBreaks(v, k, block)) return kJoinLineFeed;
    if (IsFullStopOrColon(v.Code(k, -1)) && longer > 2 * h) return kJoinLineFeed;
    if (IsChineseNumeral(v.Code(k, 0)) && IsChineseNumeral(v.Code(k + 1, 0)) && v.Code(k, 1) == kIdeographicComma &&
        v.Code(k + 1, 1) == kIdeographicComma) {
        return kJoinLineFeed;
    }
    if (justified && h * 20 < longer * 10) return kJoinLineFeed;
    // Unlike horizontal blocks, no space or hyphen is tried between full columns.
    return kJoinDirect;
}

// The edge test of a run of lines first..last: starts aligned with ends
// that keep changing, or a steady switch into or out of Latin text.
bool RunEdgesMakeList(const BlockView& v, int32_t first, int32_t last) {
    const bool vert = v.vertical();
    const Wide len = last - first;
    const Wide hk = v.Height(last);
    Wide longerNext = 0, shorterNext = 0, counted = len, startsAligned = 0, endsAligned = 0;
    Wide toLatin = 0, fromLatin = 0;
    for (int32_t j = first; j < last; ++j) {
        const CharCandidate &x = v.Box(j), &y = v.Box(j + 1);
        const Wide endDiff = Abs(End(x, vert) - End(y, vert)) * 10;
        if (endDiff > hk * 5) {
            if (End(x, vert) < End(y, vert)) {
                ++longerNext;
            } else if (j < last - 1) {
                ++shorterNext;
            } else {
                // A shorter final line is normal for a paragraph, so this pair leaves the count
                // instead of passing as a changing end.
                --counted;
            }
        }
        if (Abs(Start(x, vert) - Start(y, vert)) * 10 < hk * 5) ++startsAligned;
        if (endDiff < hk * 5) ++endsAligned;
        if (!vert) {
            const uint16_t tail = v.Code(j, -1), head = v.Code(j + 1, 0);
            const bool tailLatin = IsLatinLetter(tail), headLatin = IsLatinLetter(head);
            if (!tailLatin && !v.Punctuation(tail) && headLatin) ++toLatin;
            if (tailLatin && !headLatin && !v.Punctuation(head)) ++fromLatin;
        }
    }
    // At least nine tenths of the starts must align while at least half of the counted ends
    // change. With 5 pairs, all 5 starts must align; if the last pair was dropped, 2 changes among
    // the remaining 4 are enough.
    if (len * 9 <= startsAligned * 10 && counted > 0 && counted <= (longerNext + shorterNext) * 2) return true;
    if (vert) return false;
    const bool aligned = len * 9 <= startsAligned * 10 || len * 9 <= endsAligned * 10;
    // At least three switches in the same direction, and in 60 percent of the pairs, suggest
    // columns such as a word list with translations.
    return aligned && ((toLatin > 2 && len * 6 <= toLatin * 10) || (fromLatin > 2 && len * 6 <= fromLatin * 10));
}

// The poem and short-line test of a horizontal run first..last.
bool RunIsPoemOrStack(const BlockView& v, int32_t first, int32_t last) {
    const Wide lines = last - first + 1;
    Wide ten = 0, fourteen = 0, stacked = 0;
    for (int32_t j = first; j <= last; ++j) {
        const int32_t m = v.Count(j);
        if (m > 16) continue;
        // Where the second half of a verse line would begin: after 5 characters, or after 7 in
        // lines of more than 12 records.
        const int32_t limit = m > 12 ? 7 : 5;
        int32_t letters = 0, digits = 0, punctuation = 0, others = 0, pos = 0;
        for (int32_t i = 0; i < m; ++i) {
            const uint16_t c = v.Code(j, i);
            if (IsLatinLetter(c)) {
                ++letters;
            } else if (IsAsciiDigit(c)) {
                ++digits;
            } else if (v.Punctuation(c)) {
                ++punctuation;
            } else {
                // Notes the first character past the half. For five characters, a comma, five
                // characters and a stop, pos becomes 6, and the record before it is the comma.
                if (others == limit) pos = i;
                ++others;
            }
        }
        if ((others == 10 || others == 14) && pos > 0) {
            const CharCandidate& r = *v.Rec(j, pos);
            const CharCandidate& before = *v.Rec(j, pos - 1);
            const CharCandidate* twoBefore = v.Rec(j, pos - 2);
            // The halves must be parted by punctuation or by a gap more than twice the one just
            // before it.
            const bool poem =
                v.Punctuation(before.codes[0]) ||
                (twoBefore != nullptr && Wide{r.left} - before.right > 2 * (Wide{before.left} - twoBefore->right));
            if (poem) (others == 10 ? ten : fourteen) += 1;
        } else if (m < 6 && (m * 5 <= others * 6 || m * 5 <= letters * 6 ||
                             (digits > 0 && m * 5 <= (digits + punctuation) * 6))) {
            // With at most five records the 5/6 share means all of one kind: for five, 5 * 6
            // reaches 25 but 4 * 6 = 24 does not.
            const CharCandidate& x = v.Box(j);
            // The last line is compared with the one above it, so the run needs at least two
            // lines; the caller ensures that.
            const CharCandidate& y = v.Box(j < last ? j + 1 : j - 1);
            const bool across =
                2 * (Wide{std::min(x.right, y.right)} - std::max(x.left, y.left)) > std::min(W(x), W(y));
            const bool apart = Wide{std::min(x.bottom, y.bottom)} - std::max(x.top, y.top) < 0;
            if (across && apart) ++stacked;
        }
    }
    // More than two thirds of the lines must be verse of one length, or at least 80 percent
    // stacked: 3 of 4, or 4 of 5. Lines passed over as too long still count in the total.
    return lines * 2 < ten * 3 || lines * 2 < fourteen * 3 || lines * 8 <= stacked * 10;
}

// CJK blocks: runs of lines that read as a list, a poem or stacked short
// lines keep every line end.
void BreakListRuns(const BlockView& v, const BlockBox& block) {
    const bool vert = v.vertical();
    int32_t runStart = 0;
    for (int32_t k = 0; k < v.n(); ++k) {
        const uint16_t d = v.Decision(k);
        if (d < kJoinLineFeed) continue;
        // A short line end whose neighbour starts level with it does not close the run, so a list
        // with ragged ends is judged as a whole.
        if (d == kJoinLineFeedShort && k + 1 < v.n() &&
            Abs(Start(v.Box(k), vert) - Start(v.Box(k + 1), vert)) * 10 < v.Height(k) * 5) {
            continue;
        }
        const int32_t len = k - runStart;
        bool list = len > 1 && RunEdgesMakeList(v, runStart, k);
        if (!list && !vert && v.language() < 3 && len > 0) list = RunIsPoemOrStack(v, runStart, k);
        if (list) {
            for (int32_t j = runStart; j < k; ++j) {
                // A column reaching within 1.5 heights of the block's bottom is full, so its end
                // may be mere wrapping and its decision stays.
                if (vert && (Wide{block.bottom} - v.Box(j).bottom) * 10 <= v.Height(j) * 15) continue;
                v.Decision(j) = kJoinLineFeed;
            }
        }
        runStart = k + 1;
    }
}

}  // namespace

bool IsFullStopOrColon(uint16_t code) {
    return code == kIdeographicFullStop || code == ':';
}

void DecideLineBreaks(const BlockLineTable& table, CharCandidate* list) {
    if (list == nullptr || table.n <= 0) return;
    const BlockView v(table, list);
    const BlockBox& block = table.blockBox;
    const bool justified = IsJustified(v);
    // Centring is looked for only in horizontal blocks that are not justified.
    const bool centred = !table.vertical && !justified && IsCentred(v);
    for (int32_t k = 0; k + 1 < v.n(); ++k) {
        v.Decision(k) =
            table.vertical ? DecideVertical(v, k, justified, block) : DecideHorizontal(v, k, justified, centred, block);
    }
    // The last line has no neighbour to compare. Its line end must be set before BreakListRuns,
    // which relies on it to close the final run.
    v.Decision(v.n() - 1) = kJoinLineFeed;
    if (v.cjk()) BreakListRuns(v, block);
}

}  // namespace engine
