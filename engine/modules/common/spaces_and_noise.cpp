// Word spaces between glyphs and the removal of noise: poorly recognised
// glyphs at the line's ends, stray apostrophes and spaces that do not
// separate words.
#include "modules/common/line_recognition.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/common/word_gaps.h"

namespace engine::modules {

using namespace line_support;

namespace {

int GapClass(const LangModule& module, const CharNode* n) {
    return n->space ? int{kGapLetter} : ClassGapValue(module.description, n->classes[0]);
}

// The gap limits of a line: gaps up to charGap are inside words; gaps wider
// than wordGap always separate words.
struct GapLimits {
    int charGap = 0, wordGap = 0;
    int inWord = 0;  // the mean of the gaps up to the first word threshold, plus 1; 0 without any
    // Limits from means fail where the gaps fall into two groups far apart:
    // letters tracked so tight that most touch (gaps of 0-2, word gaps of 5)
    // or one word gap in a short line (letter gaps of 4-7, the word gap 10).
    // The narrowest gap of the wider group then, else 0.
    int clearWord = 0;
    // Small text: the middle of the empty band between letter and word
    // gaps, when it set the character limit (SmallTextWordBand); else 0.
    int smallBand = 0;
    // The line's two groups of gaps: the 90th percentile of the gaps up to
    // the character limit (letterTop) and the 10th percentile of the wider
    // ones (wordLow); 0 when the line has too few gaps to tell (fewer than
    // 20 narrow ones or 2 wide ones).
    int letterTop = 0, wordLow = 0;
    // The narrowest gap up to the character limit wider than letterTop; 0
    // without one.
    int aboveLetterTop = 0;
    // Small text whose gaps part at an empty valley below the character
    // limit: the widest letter gap (LetterGapsEnd); else 0.
    int valleyEnd = 0;
};

// The 90th percentile of the gaps up to `limit` and the 10th percentile of
// the wider ones (GapLimits::letterTop and wordLow).
void MeasureGapGroups(const std::vector<int>& gaps, int limit, GapLimits* limits) {
    std::vector<int> narrow, wide;
    for (int gap : gaps) (gap <= limit ? narrow : wide).push_back(gap);
    if (narrow.size() < 20 || wide.size() < 2) return;
    std::sort(narrow.begin(), narrow.end());
    std::sort(wide.begin(), wide.end());
    limits->letterTop = narrow[narrow.size() * 9 / 10];
    limits->wordLow = wide[wide.size() / 10];
    const auto above = std::upper_bound(narrow.begin(), narrow.end(), limits->letterTop);
    limits->aboveLetterTop = above == narrow.end() ? 0 : *above;
}

// Sorts the gaps into `sorted` and returns where they split into the two
// groups best told apart (the largest spread between the groups' means,
// weighted by their sizes): the narrower group is sorted[0, split). 0 for
// fewer than four gaps.
int SplitGapGroups(const std::vector<int>& gaps, std::vector<int>* sorted) {
    *sorted = gaps;
    std::sort(sorted->begin(), sorted->end());
    const int n = static_cast<int>(sorted->size());
    if (n < 4) return 0;
    std::vector<int64_t> prefix(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + (*sorted)[i];
    int split = 0;
    double best = 0;
    for (int k = 1; k < n; ++k) {
        const double lower = static_cast<double>(prefix[k]) / k;
        const double upper = static_cast<double>(prefix[n] - prefix[k]) / (n - k);
        const double spread = static_cast<double>(k) * (n - k) * (upper - lower) * (upper - lower);
        if (spread > best) best = spread, split = k;
    }
    return split;
}

// The narrowest gap of the wider of two groups the gaps fall into, when
// the groups lie clearly apart; 0 otherwise. The groups split the sorted
// gaps where they are best told apart (the largest spread between the
// groups' means, weighted by their sizes). Clearly apart: the narrower group
// holds at least three gaps and more than the wider one, the wider
// group's narrowest gap exceeds the narrower group's widest by at least 3
// and lies at least 4 standard deviations and 3 pixels above its mean, and
// the wider group spans less than the space between the groups.
int ClearWordGap(const std::vector<int>& gaps) {
    std::vector<int> sorted;
    const int split = SplitGapGroups(gaps, &sorted);
    const int n = static_cast<int>(sorted.size());
    if (split < 3 || n - split >= split) return 0;
    double mean = 0;
    for (int i = 0; i < split; ++i) mean += sorted[i];
    mean /= split;
    double variance = 0;
    for (int i = 0; i < split; ++i) variance += (sorted[i] - mean) * (sorted[i] - mean);
    variance /= split;
    const int low = sorted[split - 1], high = sorted[split];
    if (high - low < 3 || high < mean + 3 || (high - mean) * (high - mean) < 16 * variance) return 0;
    // The wider group holds together more tightly than it lies apart from
    // the narrower: not a gap of 7 between letter gaps of 2 and word gaps
    // of 12.
    if (sorted[n - 1] - high >= high - low) return 0;
    return high;
}

// Small text (a glyph width W below kSmallTextWidth work pixels): letter
// and word gaps lie only a few columns apart, and the character limit's
// floor of three columns above the mean gap inside words can reach over the
// narrowest word gaps (12 px lines: gaps of 1-4 inside words, 6-10 between
// them, a limit of 7). The middle of the empty band between the two groups
// the gaps fall into (SplitGapGroups), with the wider group's narrowest gap
// in `wordGap`, when there is such a band: the wider group holds at least
// two gaps and fewer than the narrower, its narrowest gap is at least two
// columns and half again wider than the narrower group's widest. 0
// otherwise.
int SmallTextWordBand(const std::vector<int>& gaps, int* wordGap) {
    std::vector<int> sorted;
    const int split = SplitGapGroups(gaps, &sorted);
    const int n = static_cast<int>(sorted.size());
    if (split < 3 || n - split < 2 || n - split >= split) return 0;
    const int low = sorted[split - 1], high = sorted[split];
    if (high - low < 2 || 2 * high < 3 * low) return 0;
    *wordGap = high;
    return (low + high) / 2;
}

// The limits from the widths of the gaps between the line's ink columns
// (at most 256 gaps) and the typical glyph width W.
GapLimits MeasureGapLimits(const CharNode* line, int W, bool slant) {
    const int X = line->right - line->left + 1;
    std::vector<int32_t> coverage(static_cast<size_t>(X), 0);
    int m = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        ++m;
        if (c->left < line->left || c->right > line->right) continue;
        for (int x = c->left; x < c->right; ++x) ++coverage[x - line->left];
    }
    std::vector<int> gaps;
    int x = 0;
    while (x < X && coverage[x] == 0) ++x;
    while (x < X && gaps.size() < 256) {
        while (x < X && coverage[x] != 0) ++x;
        const int start = x;
        while (x < X && coverage[x] == 0) ++x;
        if (x < X && x > start) gaps.push_back(x - start);
    }
    const int G = static_cast<int>(gaps.size());
    int64_t total = 0;
    int b = 0;
    for (int g : gaps) total += g, b = std::max(b, g);
    const int c = G ? static_cast<int>(total / G) : 0;
    int g = (5 * c + 1) / 3;
    if (4 * g < W) g = W / 4;
    int T = g;
    int inWordGap = 0;
    int smallBand = 0;
    int valleyEnd = 0;
    if (m >= 2 * G && slant) {
        int u = g / 2;
        if (5 * u < W) u = (W + 2) / 5;
        T = u;
        g = 9 * u / 8;
        if (g == u) ++g;
    } else if (G > 0) {
        int64_t smallSum = 0, smallCount = 0, mediumSum = 0, mediumCount = 0;
        for (int gap : gaps) {
            if (gap <= g)
                smallSum += gap, ++smallCount;
            else if (gap <= 3 * g)
                mediumSum += gap, ++mediumCount;
        }
        const int w = smallCount ? static_cast<int>(smallSum / smallCount) + 1 : 0;
        inWordGap = w;
        const int A = mediumCount ? static_cast<int>(mediumSum / mediumCount) : 0;
        if (w && A) {
            int C = (w + A) / 2;
            if (C > 3 * w) {
                T = 3 * w;
            } else {
                // At least three columns above the mean gap inside words;
                // two on small text, whose hinted word gaps lie only 2-4
                // columns above its letter gaps (11 px doubled: letter
                // gaps of 1-4, word gaps of 5-8, a mean of 3).
                C = std::max(C, W < kSmallTextWidth ? w + 2 : w + 3);
                T = std::max(C, 3 * w / 2);
            }
        }
        // Only where the floor is what hides the word gaps.
        int wordGap = 0;
        const int band = W < kSmallTextWidth ? SmallTextWordBand(gaps, &wordGap) : 0;
        if (band > 0 && band < T && wordGap <= w + 3) T = smallBand = band;
        valleyEnd = W < kSmallTextWidth ? LetterGapsEnd(gaps) : 0;
        const int E = mediumCount < 2 ? 3 * w : (w + 2 * A) / 3 + 1;
        if (2 * E < W && W < 12 * c && m < 2 * G && 5 * b < 12 * c)
            g = W / 2;
        else
            g = E < 2 * w ? 2 * w : std::min(4 * w, E);
    }
    if (m >= 2 * G && slant) return {T, g, inWordGap, 0};
    GapLimits limits{T, g, inWordGap, 0, smallBand};
    if (valleyEnd < T) limits.valleyEnd = valleyEnd;
    MeasureGapGroups(gaps, T, &limits);
    if ((limits.clearWord = ClearWordGap(gaps)) != 0) return limits;
    // Letters tracked so tight that they overlap leave no empty column
    // between them, and the few gaps left are mostly word gaps: judged then
    // on the gaps between neighbouring glyphs as the walk below measures
    // them, where overlapping letters of one word lie 0 columns apart.
    std::vector<int> neighbourGaps;
    int R = 0;
    for (const CharNode* q = line->firstChild; q; q = q->next) {
        const CharNode* p = q->prev;
        if (p == nullptr) continue;
        neighbourGaps.push_back(std::max(0, q->left - std::max<int>(R, p->right)));
        R = std::max<int>(R, p->right);
    }
    limits.clearWord = ClearWordGap(neighbourGaps);
    return limits;
}

// Calls `row` with p's last ink column and q's first (line columns) in each
// row where both have ink; nothing without a bitmap.
template <typename RowInk>
void ForEachSharedInkRow(const CharNode* p, const CharNode* q, RowInk&& row) {
    if (p->bitmap == nullptr || q->bitmap == nullptr) return;
    const int pw = Width(p), qw = Width(q);
    for (int r = std::max<int>(p->bottom, q->bottom); r <= std::min<int>(p->top, q->top); ++r) {
        const uint8_t* pRow = p->bitmap + static_cast<size_t>(r - p->bottom) * pw;
        const uint8_t* qRow = q->bitmap + static_cast<size_t>(r - q->bottom) * qw;
        int pr = pw - 1, ql = 0;
        while (pr >= 0 && pRow[pr] != 0) --pr;
        while (ql < qw && qRow[ql] != 0) ++ql;
        if (pr < 0 || ql == qw) continue;
        row(p->left + pr, q->left + ql);
    }
}

// The empty columns between the ink of p and of q in the rows where both
// have ink, at the narrowest such row; -1 without a shared row or a bitmap.
// Wider than the gap between their boxes where a part of one reaches past
// the other's rows: the hook of a "J" below a colon's, the arm of an "f"
// above a digit's.
int InkGap(const CharNode* p, const CharNode* q) {
    int narrowest = -1;
    ForEachSharedInkRow(p, q, [&](int pInk, int qInk) {
        const int gap = qInk - pInk - 1;
        if (narrowest < 0 || gap < narrowest) narrowest = gap;
    });
    return narrowest;
}

// The empty columns between p's rightmost ink and q's leftmost ink over the
// rows both have ink in, each taken on its own row; -1 without a shared row
// or a bitmap. As narrow as the box gap where the glyphs come that close
// within those rows (the right foot of an "A" on the baseline under the
// top of a "v"); wider where only a part below or above them reaches out
// (a descender under the letter before).
int SharedRowsBoxGap(const CharNode* p, const CharNode* q) {
    int pRight = -1, qLeft = 0;
    bool shared = false;
    ForEachSharedInkRow(p, q, [&](int pInk, int qInk) {
        pRight = shared ? std::max(pRight, pInk) : pInk;
        qLeft = shared ? std::min(qLeft, qInk) : qInk;
        shared = true;
    });
    return shared ? qLeft - pRight - 1 : -1;
}

// The middle width of the empty columns between p's last ink and q's first
// ink over the rows both have ink in; -1 without such a row or a bitmap.
// The gap between the bodies of two letters where an arm or bar of one
// reaches over it at a few rows only (the arm of an "r" or "f", the bar of
// a "t"): the box gap is the narrowest row's.
int MiddleInkGap(const CharNode* p, const CharNode* q) {
    std::vector<int> gaps;
    ForEachSharedInkRow(p, q, [&](int pInk, int qInk) { gaps.push_back(std::max(0, qInk - pInk - 1)); });
    if (gaps.empty()) return -1;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

// Whether `arm` is the arm of the glyph before it broken off where its join
// thins out (the arm of an "r" or "f" read as a hyphen or a dot): a short
// piece in the upper half of that glyph, no higher than its top, its gap to
// it at most `letterGap` and narrower than its gap to `next`.
bool BrokenArm(const CharNode* arm, const CharNode* next, int letterGap) {
    const CharNode* body = arm->prev;
    if (arm->space || body == nullptr || body->space) return false;
    const int before = arm->left - body->right;
    return before <= letterGap && before < next->left - arm->right && arm->left > body->left &&
           3 * Height(arm) <= Height(body) && arm->top <= body->top + 1 && 2 * arm->bottom > body->top + body->bottom;
}

// The narrowest gap, in the rows above the rows p and q share, between the
// taller glyph's ink and the other's box edge; a large value without such
// rows or a bitmap.
int GapAboveSharedRows(const CharNode* p, const CharNode* q) {
    if (p->bitmap == nullptr || q->bitmap == nullptr) return 1 << 20;
    const int pw = Width(p), qw = Width(q);
    const int shared = std::min<int>(p->top, q->top);
    int narrowest = 1 << 20;
    for (int r = shared + 1; r <= std::max<int>(p->top, q->top); ++r) {
        if (r <= p->top) {
            const uint8_t* row = p->bitmap + static_cast<size_t>(r - p->bottom) * pw;
            int pr = pw - 1;
            while (pr >= 0 && row[pr] != 0) --pr;
            if (pr >= 0) narrowest = std::min(narrowest, q->left - (p->left + pr) - 1);
        } else {
            const uint8_t* row = q->bitmap + static_cast<size_t>(r - q->bottom) * qw;
            int ql = 0;
            while (ql < qw && row[ql] != 0) ++ql;
            if (ql < qw) narrowest = std::min(narrowest, (q->left + ql) - p->right - 1);
        }
    }
    return narrowest;
}

}  // namespace

// Small text (see word_gaps.h): also between a letter and a digit ("time:
// 15"), and a full stop before a capital ("2024. Terms"). Not between two
// digits (1,000 10:45 3.50), after a digit only before a capital, not beside
// a letter that may be a misread digit or stroke ("9:OO" for "9:00", "I,ll"
// for "I'll", "l,027" for "1,027"; "pan,leche" parts at its comma, as no
// figure reads "n"), after a digit only before a capital that opens a word
// of small letters ("8,M49", "2.M": touching digits read as one capital;
// so a colon after a digit ends a word only before one, "Item 3: Any",
// never in a time, "10:45", "9:OO"), not a full stop before a capital drawn
// as its small letter ("example.Com"); a comma must reach below the
// baseline of a letter beside it (a full stop read as one sits on it:
// "www.example"), its top not above the middle of the letter after it (an
// apostrophe: "It,s").
bool SmallTextGapAfterStop(const CharNode* p, const CharNode* q, int inkGap, int inWord, const GlyphCode& code,
                           const GlyphCategory& category) {
    const CharNode* o = p->prev;
    if (inWord <= 0 || inkGap < inWord || o == nullptr || o->space || p->space || q->space) return false;
    uint16_t mark = code(p);
    const uint16_t letter = code(q), first = code(o);
    // A comma read as an apostrophe or a backquote is a comma by its ink:
    // hanging below the baseline, its top under the middle of the letter
    // after it.
    if (CodeIn(mark, "'`") && 2 * p->top < q->top + q->bottom && p->bottom < std::max(o->bottom, q->bottom)) mark = ',';
    if (first == 0 || letter == 0 || !CodeIn(mark, ",:;.")) return false;
    // At the mean gap inside words itself, only a comma, colon or semicolon
    // that hugs the glyph before it: its box at most half as far from that
    // glyph, less a column, as from the next ("Friday,|June": 0 and 4
    // columns on a mean of 3). A mark inside a word, a speck or a piece of
    // a letter read as one, stands about as far from both neighbours.
    if (inkGap == inWord && (mark == '.' || inkGap < 2 * std::max(0, p->left - o->right) + 2)) return false;
    // A closing bracket right after a letter ends the word as the letter
    // would ("(chair), L. Wong").
    const CharNode* b = o->prev;
    const bool closedWord = CodeIn(first, ")]") && b != nullptr && !b->space && (category(b) & 1) != 0;
    const int before = closedWord ? category(b) : category(o), after = category(q);
    const bool letterBefore = (before & 1) != 0, letterAfter = (after & 1) != 0;
    if (!(letterBefore || before == 8) || !(letterAfter || after == 8) || (!letterBefore && !letterAfter)) return false;
    constexpr const char* kDigitLike = "oOQDlIzZsSbBG|";
    if (CodeIn(letter, kDigitLike) && (mark == '.' || !letterBefore || !letterAfter || CodeIn(first, kDigitLike)))
        return false;
    // A full stop that closes an abbreviation before a number ("No. 48", "p.
    // 12"): the number stands apart from it, the stop nearer the word than
    // the figure. Taken at a gap over the mean gap inside words and two
    // columns wider than the gap before the stop (inside a number the stop
    // sits evenly between its figures), after a word of two glyphs or more
    // whose glyph before the last is a letter no figure is read as: "No"
    // may end in an "o" that could be a "0", "1o.48" is a number. Not after
    // a letter that stands for a "2", "5", "6" or "8" far more often than it
    // ends a word before a number ("of 2.5%", its old-style "2" read "z").
    if (mark == '.' && letterBefore && after == 8) {
        const bool word = !closedWord && b != nullptr && !b->space && (category(b) & 1) != 0 &&
                          !CodeIn(code(b), "oOQDlIzZsSbBG|ijt") && !CodeIn(first, "zZsSbBG");
        return word && inkGap > inWord && inkGap >= std::max(0, p->left - o->right) + 2;
    }
    // Beside a digit, a letter that may be a misread digit makes a number.
    if ((!letterBefore || !letterAfter) && CodeIn(first, "oOQDlIzZsSbBG|ijt")) return false;
    // After a digit only a capital opens a word: a digit read as a small
    // letter ("8,849" read "8,g49") keeps its number whole.
    if (!letterBefore && after != 5) return false;
    // And only a capital that opens a word of small letters, the next one
    // nearer to it than it is to the stop: touching digits read as one
    // capital ("8,849" read "8,M49", "2.84" read "2.M") are the number's.
    if (!letterBefore) {
        const CharNode* r = q->next;
        if (r == nullptr || r->space || category(r) != 3 || r->left - q->right > inkGap) return false;
    }
    // A capital drawn as its small letter may be one ("example.com").
    if (mark == '.') return after == 5 && !CodeIn(letter, "CKPVWX") && 2 * p->top < q->top + q->bottom;
    return mark != ',' || (2 * p->top < q->top + q->bottom && p->bottom < std::max(o->bottom, q->bottom));
}

int MeanInkGapTenths(const CharNode* p, const CharNode* q) {
    int rows = 0;
    int64_t sum = 0;
    ForEachSharedInkRow(p, q, [&](int pInk, int qInk) {
        sum += std::max(0, qInk - pInk - 1);
        ++rows;
    });
    return rows == 0 ? -1 : static_cast<int>((10 * sum + rows / 2) / rows);
}

int InkGapWidth(const CharNode* p, const CharNode* q) {
    const int mean = MeanInkGapTenths(p, q);
    return mean < 0 ? -1 : 10 * std::max(0, q->left - p->right) + mean;
}

int MeanInkWordGap(const std::vector<int>& widths) {
    std::vector<int> sorted;
    const int split = SplitGapGroups(widths, &sorted);
    const int n = static_cast<int>(sorted.size());
    if (n < 12 || n - split < 2 || n - split >= split) return 0;
    const int low = sorted[split - 1], high = sorted[split];
    if (high - low < 5 || 8 * high < 9 * low || sorted[n - 1] - high > 5 * (high - low)) return 0;
    // Fewer than 20 widths (a short line, or one whose thin letters were read
    // as capitals or marks, which the measure leaves out) part only when the
    // wider group holds together more tightly than it lies apart from the
    // narrower: light faces at 12 px, ink widths of 3-7 columns inside words
    // and 12-16 between them. Not a gap of 16 between letter gaps of 4 and
    // word gaps of 24-28, nor hinted side bearings spread up to the word gaps.
    if (n < 20 && sorted[n - 1] - high >= high - low) return 0;
    return high;
}

bool InkWidthPair(const CharNode* p, const CharNode* q, const GlyphCategory& category) {
    const int pc = category(p), qc = category(q);
    return (pc == 3 || pc == 8) && ((qc & 1) != 0 || qc == 8) && !(pc == 8 && qc == 8);
}

int LineInkWordGap(const CharNode* line, int charLimit, const GlyphCategory& category) {
    std::vector<int> widths;
    int sureWordGap = 0;
    for (const CharNode* q = line->firstChild; q; q = q->next) {
        const CharNode* p = q->prev;
        if (p == nullptr || p->space || q->space) continue;
        const int width = InkGapWidth(p, q);
        if (width < 0) continue;
        if (q->left - p->right > charLimit) sureWordGap = sureWordGap == 0 ? width : std::min(sureWordGap, width);
        if (InkWidthPair(p, q, category)) widths.push_back(width);
    }
    const int wordGap = MeanInkWordGap(widths);
    return wordGap > 0 && sureWordGap > 0 ? std::max(wordGap, 3 * sureWordGap / 4) : wordGap;
}

namespace {

// Twice the distance between the middles of two glyphs.
int MiddleStep(const CharNode* p, const CharNode* q) {
    return q->left + q->right - p->left - p->right;
}

// Whether the glyphs [first, last] of one advance (twice the step, in
// MiddleStep's units) hold letters no proportional face sets at one
// advance: widths a quarter of the advance apart or more, or a glyph
// inside the stretch that reads as a narrow letter or mark.
bool VariedLetters(const std::vector<CharNode*>& glyphs, int first, int last, int advance,
                   const GlyphNarrow& narrowLetter) {
    int narrow = 1 << 30, wide = 0;
    bool narrowInside = false;
    for (int j = first; j <= last; ++j) {
        narrow = std::min(narrow, Width(glyphs[j]));
        wide = std::max(wide, Width(glyphs[j]));
        if (j > first && j < last && narrowLetter && narrowLetter(glyphs[j])) narrowInside = true;
    }
    return narrowInside || 8 * (wide - narrow) >= advance;
}

// Whether the middles of glyphs [first, last], in the given cells (from
// 0), lie within a tenth of an advance of the grid through the first and
// the last: one advance of a proportional face's letters that by chance
// stand nearly as far apart drifts off it.
bool OnGrid(const std::vector<CharNode*>& glyphs, int first, int last, const std::vector<int>& cells) {
    const auto middle = [&](int j) { return glyphs[j]->left + glyphs[j]->right; };
    const int span = middle(last) - middle(first), total = cells[last - first];
    if (total <= 0 || span <= 0) return false;
    for (int j = first; j <= last; ++j) {
        const int offset = (middle(j) - middle(first)) * total - span * cells[j - first];
        if (10 * std::abs(offset) > span) return false;
    }
    return true;
}

// Single steps a stretch of one pitch holds at least.
constexpr int kPitchSteps = 7;

}  // namespace

int ReleaseSpacesInsidePitch(LayoutTree* tree, CharNode* line, const GlyphNarrow& narrowLetter) {
    // The glyphs and the space (if any) before each.
    std::vector<CharNode*> glyphs, spaceBefore;
    CharNode* pending = nullptr;
    for (CharNode* n = line->firstChild; n; n = n->next) {
        if (n->space) {
            pending = n;
            continue;
        }
        glyphs.push_back(n);
        spaceBefore.push_back(pending);
        pending = nullptr;
    }
    const int n = static_cast<int>(glyphs.size());
    if (n <= kPitchSteps) return 0;
    std::vector<int> d(static_cast<size_t>(n - 1));
    for (int i = 0; i + 1 < n; ++i) d[i] = MiddleStep(glyphs[i], glyphs[i + 1]);
    // How many advances d[i] spans (1 to 3; more than one only across a
    // space), 0 when it is none.
    auto steps = [&](int i, int advance) {
        if (advance <= 0) return 0;
        const int k = (2 * d[i] + advance) / (2 * advance);
        if (k < 1 || k > 3 || std::abs(d[i] - k * advance) > std::max(2, advance / 8)) return 0;
        return k == 1 || spaceBefore[i + 1] != nullptr ? k : 0;
    };
    int released = 0;
    for (int i = 0; i + 1 < n;) {
        // Grow a stretch from d[i] as one advance, the advance the mean of
        // the single steps so far.
        int sum = 0, count = 0, end = i;
        while (end + 1 < n) {
            const int advance = count ? (sum + count / 2) / count : d[i];
            const int k = steps(end, advance);
            if (k == 0) break;
            if (k == 1) sum += d[end], ++count;
            ++end;
        }
        if (count < kPitchSteps) {
            i = std::max(i + 1, end);
            continue;
        }
        const int advance = (sum + count / 2) / count;
        // The cells of the stretch's glyphs: their middles lie on one grid.
        std::vector<int> cells(static_cast<size_t>(end - i + 1), 0);
        bool even = true;
        for (int j = i; j < end && even; ++j) {
            const int k = steps(j, advance);
            even = k != 0;
            cells[j + 1 - i] = cells[j - i] + k;
        }
        even = even && OnGrid(glyphs, i, end, cells);
        if (even && VariedLetters(glyphs, i, end, advance, narrowLetter)) {
            // Two single steps on either side too: a proportional word
            // beside the stretch may stand one advance from its edge by
            // chance ("the maint-guide", "quilt - this").
            auto single = [&](int j) { return j >= i && j < end && steps(j, advance) == 1; };
            for (int j = i; j < end; ++j) {
                if (spaceBefore[j + 1] == nullptr || !single(j)) continue;
                if (!single(j - 1) || !single(j - 2) || !single(j + 1) || !single(j + 2)) continue;
                LayoutTree::ReleaseChar(tree, spaceBefore[j + 1]);
                spaceBefore[j + 1] = nullptr;
                ++released;
            }
        }
        i = end;
    }
    return released;
}

bool EvenPitch(const std::vector<CharNode*>& glyphs, const GlyphNarrow& narrowLetter) {
    const int n = static_cast<int>(glyphs.size());
    if (n <= kPitchSteps) return false;
    int sum = 0;
    for (int i = 0; i + 1 < n; ++i) sum += MiddleStep(glyphs[i], glyphs[i + 1]);
    const int advance = (sum + (n - 1) / 2) / (n - 1);
    if (advance <= 0) return false;
    for (int i = 0; i + 1 < n; ++i)
        if (std::abs(MiddleStep(glyphs[i], glyphs[i + 1]) - advance) > std::max(2, advance / 8)) return false;
    std::vector<int> cells(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) cells[i] = i;
    return OnGrid(glyphs, 0, n - 1, cells) && VariedLetters(glyphs, 0, n - 1, advance, narrowLetter);
}

namespace {

// Two old-style "1"s side by side ("11 a.m."): two strokes read "1", "I",
// "l" or "|", one of them with a "1" among its readings, both standing on
// the small letters' feet as tall as they are (within an eighth) and
// clearly shorter than the line's tallest glyph. The capital "I" and the
// "l" rise above the small letters and an "i" carries its dot; the stems of
// a letter broken apart ("m" read "l11") hug each other and their letter,
// while these stand three columns or more apart from each other and from
// their other neighbours.
bool OldStyleOnesSideBySide(const LangModule& module, const CharNode* n, int xHeight, int foot, int tallest) {
    const int slack = std::max(1, xHeight / 8);
    const auto code = [&](const CharNode* m) { return CodeOf(module, m->classes[0]); };
    const auto stroke = [&](const CharNode* m) {
        return m != nullptr && !m->space && m->candidateCount > 0 && CodeIn(code(m), "1Il|") &&
               std::abs(Height(m) - xHeight) <= slack && std::abs(m->bottom - foot) <= slack &&
               4 * Height(m) < 3 * tallest;
    };
    const auto readsOne = [&](const CharNode* m) {
        for (int k = 0; k < std::min<int>(m->candidateCount, kCandidateSlots); ++k)
            if (CodeOf(module, m->classes[k]) == '1') return true;
        return false;
    };
    const auto apart = [](const CharNode* a, const CharNode* b) {
        return a == nullptr || b == nullptr || a->space || b->space || b->left - a->right > 3;
    };
    const CharNode* b = n->next;
    return stroke(n) && stroke(b) && (readsOne(n) || readsOne(b)) && apart(n->prev, n) && apart(n, b) &&
           apart(b, b->next);
}

}  // namespace

bool LangModule::InsertWordSpaces(LineContext& context) {
    CharNode* line = context.line;
    LayoutTree* tree = context.tree;
    const int W = context.glyphWidth;
    const bool slant = context.slant;
    // Set for every line, so that no line reads an earlier line's limit.
    charGapLimit = 0;
    if (line->right - line->left + 1 <= 0) return false;
    const GapLimits limits = MeasureGapLimits(line, W, slant);
    const int T = limits.charGap, g = limits.wordGap;
    charGapLimit = static_cast<uint16_t>(std::max(T, 0));

    auto category = [&](const CharNode* n) {
        return n->space || n->classes[0] >= description.classCount ? 0 : description.categories[n->classes[0]];
    };
    auto isBar = [&](const CharNode* n) {
        if (n->space) return false;
        const uint16_t code = CodeOf(*this, n->classes[0]);
        if (Width(n) < W && Height(n) > W && GapClass(*this, n) == 2) return true;
        if (code == '7' && 3 * Width(n) < Height(n)) return true;
        return slant && code == 'J' && 3 * Width(n) < Height(n);
    };
    int tallest = 0;
    std::vector<int> smallHeights;
    for (const CharNode* n = line->firstChild; n; n = n->next) {
        if (n->space) continue;
        tallest = std::max(tallest, Height(n));
        if (category(n) == 3) smallHeights.push_back(Height(n));
    }
    // The height of the line's letters without ascenders or descenders:
    // the middle height of its small letters, most of which have neither.
    int smallHeight = 0;
    if (!smallHeights.empty()) {
        std::nth_element(smallHeights.begin(), smallHeights.begin() + smallHeights.size() / 2, smallHeights.end());
        smallHeight = smallHeights[smallHeights.size() / 2];
    }
    // A comma read as an apostrophe before the line's metrics are known:
    // its top below the middle of the letter after it.
    auto lowApostrophe = [&](const CharNode* p, const CharNode* q) {
        return CodeOf(*this, p->classes[0]) == '\'' && 2 * p->top < q->top + q->bottom;
    };
    const GlyphCategory glyphCategory = category;
    const GlyphCode glyphCode = [&](const CharNode* n) -> uint16_t {
        return n->space || n->classes[0] >= description.classCount ? 0 : CodeOf(*this, n->classes[0]);
    };
    const int widthWordGap = W < kSmallTextWidth && !slant ? LineInkWordGap(line, T, glyphCategory) : 0;
    // The width of the line's figures other than the "1" (their middle
    // one), W without such a figure: a narrow figure's gaps to the figures
    // and marks of its number are judged less the room its advance leaves
    // it on either side (NarrowFigureBearing). Only between figures at
    // least three quarters as tall as the line's tallest glyph, or old-style
    // ones as tall as its small letters (and marks), with no letter on the
    // narrow one's other side: before the repairs the stems of letters
    // ("h", "n", "m", the "l" of "dial 911") often read "1".
    std::vector<int> figureWidths;
    for (const CharNode* n = line->firstChild; n; n = n->next)
        if (!n->space && category(n) == 8 && glyphCode(n) != '1') figureWidths.push_back(Width(n));
    int figureWidth = W;
    if (!figureWidths.empty()) {
        std::nth_element(figureWidths.begin(), figureWidths.begin() + figureWidths.size() / 2, figureWidths.end());
        figureWidth = figureWidths[figureWidths.size() / 2];
    }
    // Old-style figures: the "0", "1" and "2" stand only as tall as the
    // small letters, and "3"-"5", "7" and "9" hang below their feet. A line
    // shows them by a "3"-"7" or "9" that hangs a fifth of the small
    // letters' height below their feet, or a "2" of their height clearly
    // shorter than the line's tallest glyph (the small letters: the middle
    // height and foot of those without ascenders or descenders; not a "0",
    // which an "o" read as a figure stands as).
    std::vector<int> xHeights, xFeet;
    for (const CharNode* n = line->firstChild; n; n = n->next)
        if (!n->space && CodeIn(glyphCode(n), "acemnorsuvwxz"))
            xHeights.push_back(Height(n)), xFeet.push_back(n->bottom);
    int xHeight = 0;
    bool oldStyle = false;
    if (xHeights.size() >= 3) {
        std::nth_element(xHeights.begin(), xHeights.begin() + xHeights.size() / 2, xHeights.end());
        std::nth_element(xFeet.begin(), xFeet.begin() + xFeet.size() / 2, xFeet.end());
        xHeight = xHeights[xHeights.size() / 2];
        const int foot = xFeet[xFeet.size() / 2];
        for (const CharNode* n = line->firstChild; n && !oldStyle; n = n->next) {
            if (n->space || category(n) != 8) continue;
            const uint16_t code = glyphCode(n);
            oldStyle = (CodeIn(code, "345679") && n->bottom <= foot - std::max(2, xHeight / 5)) ||
                       (code == '2' && std::abs(Height(n) - xHeight) <= std::max(1, xHeight / 8) &&
                        4 * Height(n) < 3 * tallest);
        }
        // Two short strokes are evidence only on a line measured clean: the
        // grain of a noisy or blurred picture leaves short bars and broken
        // stems the threshold keeps, which read "1" or "l" as readily.
        const bool clean = !context.conditions.noisy && !context.conditions.blurred;
        for (const CharNode* n = line->firstChild; n && !oldStyle && clean; n = n->next)
            oldStyle = OldStyleOnesSideBySide(*this, n, xHeight, foot, tallest);
    }
    const int xSlack = std::max(1, xHeight / 8);
    // An old-style "1" read as a stroke ("I", "l", "|"): no taller than the
    // small letters and narrower than three quarters of the line's figures.
    auto strokeOne = [&](const CharNode* n) {
        return oldStyle && CodeIn(glyphCode(n), "Il|") && Height(n) <= xHeight + xSlack &&
               4 * Width(n) < 3 * figureWidth;
    };
    // A "0" read "O" before the figure passes: no wider than the line's
    // figures (a capital "O" is wider in most faces) and followed by
    // nothing, a figure (an old-style "1" read as a stroke too), another
    // such "O" or a mark of a number ("1OO%", "until 1O.", "2OI9"), never
    // by a letter ("1 Oak").
    auto zeroLike = [&](const CharNode* n) {
        if (glyphCode(n) != 'O' || (!figureWidths.empty() && 8 * Width(n) > 9 * figureWidth)) return false;
        const CharNode* m = n->next;
        return m == nullptr || m->space || category(m) == 8 || strokeOne(m) || CodeIn(glyphCode(m), "O%.,:;-/");
    };
    // The word-gap tests below judge the glyphs as first read, before the
    // repairs: a small letter or two fused ones is often read as a capital
    // there ("a" read "O", "as" read "M"). A glyph read as a capital that
    // stands no taller than the line's small letters is taken as a small
    // letter by those tests (its ink rises over no neighbour as a capital's
    // bar or arm does), but not a stroke, nor an "O" with a figure beside
    // it, a space between them or not (an old-style "0": "1O", "2O19").
    auto besideFigure = [&](const CharNode* n) {
        const CharNode* a = n->prev;
        const CharNode* b = n->next;
        while (a != nullptr && a->space) a = a->prev;
        while (b != nullptr && b->space) b = b->next;
        return (a != nullptr && category(a) == 8) || (b != nullptr && category(b) == 8);
    };
    auto gapCategory = [&](const CharNode* n) {
        const int c = category(n);
        if (c != 5 || xHeight == 0 || Height(n) > xHeight + xSlack || CodeIn(glyphCode(n), "1lI|")) return c;
        return glyphCode(n) == 'O' && besideFigure(n) ? c : 3;
    };
    const GlyphCategory smallLetterCategory = gapCategory;
    // A figure three quarters as tall as the line's tallest glyph; of
    // old-style figures, one as tall as the small letters too, but not a
    // "0" with a letter beside it, an "o" read so ("3-1 on", "to 17"), nor
    // a narrow one that hugs a neighbour (one empty column or none), the
    // stem of a letter broken apart ("in" read "l11").
    auto letter = [&](const CharNode* m) {
        return m != nullptr && !m->space && (category(m) & 1) != 0 && !strokeOne(m);
    };
    auto hugs = [&](const CharNode* n) {
        const CharNode *a = n->prev, *b = n->next;
        return (a != nullptr && !a->space && n->left - a->right <= 2) ||
               (b != nullptr && !b->space && b->left - n->right <= 2);
    };
    auto tallFigure = [&](const CharNode* n) {
        if (category(n) != 8 && !zeroLike(n) && !strokeOne(n)) return false;
        if (4 * Height(n) >= 3 * tallest) return true;
        if (!oldStyle || Height(n) < xHeight - xSlack) return false;
        if (glyphCode(n) == '0' && (letter(n->prev) || letter(n->next))) return false;
        return !(4 * Width(n) < 3 * figureWidth && hugs(n));
    };
    // A glyph of the figure's number beside it: a figure; after it, a mark
    // ("1%", "1,", "1-", "911.", "(212)"); before it, "$" or a mark after a
    // figure ("7:15", not "time: 15").
    auto numberPart = [&](const CharNode* n, bool after) {
        if (tallFigure(n)) return true;
        const uint16_t code = glyphCode(n);
        if (after) return CodeIn(code, "%-/.,:;')!?\"");
        return code == '$' || (CodeIn(code, "-/.,:;") && n->prev != nullptr && tallFigure(n->prev));
    };
    // A narrow figure that hugs the glyph on its other side (one empty
    // column or none) is rather the stem of a letter broken apart ("m" read
    // "l11", the "h" of "2 hours" read "11"): a figure's advance holds it
    // apart from its neighbours.
    auto figureRoom = [&](const CharNode* n, const CharNode* beyond, bool after) {
        if (beyond != nullptr && !beyond->space && !numberPart(beyond, after)) return 0;
        if (!tallFigure(n)) return 0;
        if (beyond != nullptr && !beyond->space && (after ? beyond->left - n->right : n->left - beyond->right) <= 2)
            return 0;
        return NarrowFigureBearing(Width(n), figureWidth);
    };
    // Small text: the middle ink width (InkGapWidth) of the line's gaps
    // wider than g, when it has at least three; else 0. A gap between the
    // limits whose ink lies much closer than that is the side bearing of a
    // letter, not a word gap (below).
    int clearWordInk = 0;
    if (W < kSmallTextWidth && !slant) {
        std::vector<int> widths;
        for (const CharNode* q = line->firstChild; q; q = q->next) {
            const CharNode* p = q->prev;
            if (p == nullptr || p->space || q->space || q->left - p->right <= g) continue;
            const int width = InkGapWidth(p, q);
            if (width > 0) widths.push_back(width);
        }
        if (widths.size() >= 3) {
            std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
            clearWordInk = widths[widths.size() / 2];
        }
    }
    int R = 0, k = 0, z = 0;
    CharNode* lastSpace = nullptr;
    bool loneBefore = false;     // the glyph before lastSpace stood alone
    bool afterStop = false;      // lastSpace follows a comma, colon or semicolon by the typesetting rule
    bool measuredSpace = false;  // lastSpace was put in by the typesetting rule or the ink measure
    bool bodySpace = false;      // lastSpace was measured between the bodies of letters under an arm
    for (CharNode* q = line->firstChild; q; q = q->next) {
        if (q->space) continue;
        ++k;
        if (GapClass(*this, q) != 0) ++z;
        CharNode* p = q->prev;
        if (p == nullptr) continue;
        int spare = 0;
        if (numberPart(q, true)) spare += figureRoom(p, p->prev, false);
        if (numberPart(p, false)) spare += figureRoom(q, q->next, true);
        const int A = std::max(0, q->left - std::max<int>(R, p->right) - spare);
        // The typesetting rule below judges the gap between the glyphs' ink
        // where a part of one reaches past the other's rows ("14-18 July",
        // "Friday, June"), unless an earlier glyph reaches past p.
        const int ink = R <= p->right ? InkGap(p, q) : -1;
        const int inkA = std::max(A, ink);
        R = std::max<int>(R, p->right);
        // A stroke only as tall as the small letters that hugs its other
        // neighbour is no "1" or "l" but the stem of a letter broken apart
        // (an "n" or "m" with an arch lost): it has no side bearing of its
        // own there, and no figure meets a letter at it.
        auto brokenStem = [&](const CharNode* n, const CharNode* other) {
            return other != nullptr && !other->space && 4 * Height(n) <= 3 * tallest &&
                   4 * Height(other) <= 3 * tallest && std::abs(Height(n) - Height(other)) <= 1 &&
                   (n->left > other->right ? n->left - other->right : other->left - n->right) <= 2;
        };
        // Gaps that typesetting makes word gaps though the limits alone would
        // leave them inside a word: after a comma, colon or semicolon before
        // a letter, and where letters meet digits, a gap of at least twice
        // the mean gap inside words (at a letter-digit meeting also at least
        // the character limit). Not for a letter that looks like a digit, as
        // the O of a misread "1OO" or a stroke that may be a 1. Numbers
        // (1,000 10:45) and words with digits (6C 14th) have tight gaps there.
        bool typeset = false;
        bool stopBefore = false;
        const int w = limits.inWord;
        if (w > 0 && inkA >= 2 * w) {
            const int pc = category(p), qc = category(q);
            const uint16_t letter = CodeOf(*this, (pc & 1) ? p->classes[0] : q->classes[0]);
            if (CodeIn(CodeOf(*this, q->classes[0]), "([{")) {
                // An opening bracket after a letter or digit opens a word.
                typeset = A > T && A >= 2 * w && ((pc & 1) || pc == 8);
            } else if (CodeOf(*this, p->classes[0]) == '%' && ((qc & 1) || qc == 8)) {
                // A percent sign closes its number: a letter or figure after
                // it beyond the character limit opens the next word ("71%
                // of", "100% recycled", whatever the "o" or "r" was read as).
                typeset = A > T;
            } else if (CodeIn(letter, "oOQDlIzZsSbBG|")) {
                typeset = false;
            } else if (CodeIn(CodeOf(*this, p->classes[0]), ",:;") || lowApostrophe(p, q)) {
                // Before a digit, a comma or semicolon (or a comma read as a
                // low apostrophe) ends a word when the gap after it is over
                // the character limit and well over twice the one before it
                // (and the figure after it keeps that space even when it
                // stands alone, "meeting, 2 May"): inside a
                // number ("1,027") the mark sits evenly between its digits,
                // after a word or a day ("meeting, 2 May", "March 3, 2021")
                // it hugs what it follows.
                const CharNode* o = p->prev;
                const bool markBeforeFigure =
                    qc == 8 && (CodeIn(CodeOf(*this, p->classes[0]), ",;") || lowApostrophe(p, q)) && o != nullptr &&
                    !o->space && A > T && A >= 2 * std::max(1, p->left - o->right - 1) + 2;
                typeset = stopBefore = (qc & 1) != 0 || markBeforeFigure;
            } else if (((pc & 1) && qc == 8) || (pc == 8 && (qc & 1))) {
                // The box gap where a "0" or "1" may be an "o" or "l" in a
                // word whose neighbour reaches over it ("To", "Yo"), and
                // before a small letter (the "th" of "5th"), and before a
                // capital that reaches no lower than the figure: the legs
                // of an "A" or "V" stand far from a figure's round side on
                // every row they share ("23A"), where a "J" hooks under it.
                const bool boxGap = CodeIn(CodeOf(*this, (pc == 8 ? p : q)->classes[0]), "01") || qc == 3 ||
                                    (pc == 8 && qc == 5 && q->bottom >= p->bottom);
                const int gap = boxGap ? A : inkA;
                // Not at a "1" that is such a broken stem ("open ed" for an
                // "n" read "r1" before its arch is mended).
                const bool stem = pc == 8 ? CodeIn(CodeOf(*this, p->classes[0]), "1") && brokenStem(p, p->prev)
                                          : CodeIn(CodeOf(*this, q->classes[0]), "1") && brokenStem(q, q->next);
                typeset = gap >= T && gap >= 2 * w && !stem;
            }
        }
        if (!typeset && W < kSmallTextWidth && !slant && SmallTextGapAfterStop(p, q, inkA, w, glyphCode, glyphCategory))
            typeset = stopBefore = true;
        // Small text: an opening bracket after a letter or digit opens a word
        // at a gap as wide as the character limit and two columns over the
        // mean gap inside words ("Harris (chair)" at 12 px: 5 columns on a
        // limit of 5 and a mean of 3, 4 on 4 and 2 under a thicker cut);
        // inside a word ("item(s)") the bracket's side bearing leaves it a
        // letter gap.
        if (!typeset && W < kSmallTextWidth && !slant && w > 0 && A >= T && A >= w + 2 && CodeIn(glyphCode(q), "([{") &&
            ((category(p) & 1) != 0 || category(p) == 8))
            typeset = true;
        // Small text: a percent sign after a figure closes its number, and
        // the gap after it ends the word before a letter ("100%|recycled",
        // "71%|of" at 11-12 px: 4-5 columns after it, 2-4 before it, letter
        // gaps of 1-5). Judged against the sign's own place: a gap above
        // the mean gap inside words by two columns or more, and as wide as
        // the one before the sign. Not after a letter: pairs of letters
        // ("ss", "ff", "as") are often read as one.
        if (!typeset && W < kSmallTextWidth && !slant && w > 0 && glyphCode(p) == '%' && (category(q) & 1) != 0 &&
            A > w) {
            const CharNode* o = p->prev;
            const bool afterFigure = o != nullptr && !o->space && (category(o) == 8 || zeroLike(o));
            typeset = afterFigure && A >= p->left - o->right;
        }
        // A gap of the wider of two clearly separate groups, except beside
        // a stroke or between digits: their side bearings (the "1" in
        // "2010") make wide gaps inside words and numbers.
        auto stroke = [&](const CharNode* n) {
            if (!CodeIn(CodeOf(*this, n->classes[0]), "1lI|")) return false;
            return !(n == p ? brokenStem(p, p->prev) : brokenStem(q, q->next));
        };
        const bool clearGap = limits.clearWord > 0 && A >= limits.clearWord && !stroke(p) && !stroke(q) &&
                              !(category(p) == 8 && category(q) == 8);
        // A gap within the character limit that stands clearly above the
        // line's letter gaps (no narrower gap of the line lies between them)
        // and nearer its word gaps, between two letters or a letter and a
        // digit, neither of them narrow ("i", whose side bearings widen its
        // gaps): the word gap of tightly set words ("it with" at 13 px, 6
        // columns against letter gaps up to 4 and word gaps of 8-10).
        auto letterOrDigit = [&](const CharNode* n) { return (category(n) & 1) != 0 || category(n) == 8; };
        const int top = limits.letterTop;
        const bool betweenGroups = top > 0 && A <= T && A >= top + 2 && 2 * A >= 3 * top &&
                                   limits.aboveLetterTop >= A && limits.wordLow - A <= A - top && letterOrDigit(p) &&
                                   letterOrDigit(q) && 3 * std::min(Width(p), Width(q)) >= W &&
                                   !(category(p) == 8 && category(q) == 8) && !stroke(p) && !stroke(q);
        // Small text whose letter and word gaps part at an empty valley
        // below the character limit: a gap above the valley between two
        // letters or a letter and a digit, neither narrow nor a stroke (their
        // side bearings widen their gaps), nor two digits.
        const bool aboveValley = limits.valleyEnd > 0 && A > limits.valleyEnd && A <= T && letterOrDigit(p) &&
                                 letterOrDigit(q) && 3 * std::min(Width(p), Width(q)) >= W &&
                                 !(category(p) == 8 && category(q) == 8) && !stroke(p) && !stroke(q);
        // A gap whose ink lies at least the word limit apart where the glyphs
        // share rows, though their boxes come closer below those rows (a
        // descender or a slanted foot reaching under the neighbour: "ry
        // packages", an italic "est per"), between two letters or a letter
        // and a digit, neither narrow: the boxes hide a word gap there. Not
        // where they come as close above those rows: the bar of a "T" over
        // the letter after it ("Tr") is kerning inside the word; nor where
        // they come as close within them, on rows of their own, at a gap
        // no wider than the line's letter gaps: the foot of an "A" under the
        // top of a "v" or "w" ("Avenue" set unkerned).
        const bool inkWordGap = top > 0 && ink > A && inkA >= g && GapAboveSharedRows(p, q) > A &&
                                (A > top || SharedRowsBoxGap(p, q) > A) && letterOrDigit(p) && letterOrDigit(q) &&
                                3 * std::min(Width(p), Width(q)) >= W && !(category(p) == 8 && category(q) == 8) &&
                                !stroke(p) && !stroke(q);
        // Small text: a gap as wide as the line's word gaps (LineInkWordGap),
        // its boxes at least the mean gap inside words and a column apart
        // (tight 11 px type: "lands at" 4 columns, the mean 3), after a
        // small letter or digit before a letter or digit, neither a stroke,
        // nor leaving a lone glyph after a space whose space would go again
        // below. A lone digit keeps that space when it is wider than g,
        // follows a comma, colon or semicolon, or was measured ("platform 9
        // at": 10 columns, then 6 on letter gaps of 2-4).
        const bool loneDigitSpaceStays =
            category(p) == 8 && lastSpace != nullptr &&
            (Width(lastSpace) + 1 > g || afterStop || LoneDigitKeepsSpace(category(p), stroke(p), measuredSpace));
        // Nor an "i" before a figure: a "1" with the comma after it joined
        // to it reads so ("$1,027" read "$i027").
        const bool joinedOne = glyphCode(p) == 'i' && category(q) == 8;
        const bool widthWordSpace = widthWordGap > 0 && A >= limits.inWord && InkWidthPair(p, q, smallLetterCategory) &&
                                    !stroke(p) && !stroke(q) && !joinedOne &&
                                    !(k <= 1 && lastSpace && !loneDigitSpaceStays) && InkGapWidth(p, q) >= widthWordGap;
        // Small text: the arm of an "f" or "y" (and the ear of a "g")
        // reaches out over the gap at the letter's top while its ink below
        // stays far back (an "r" is left out: its arm as often leans on the
        // next letter of its own word). Inside a word such a letter is set close to the
        // next (its box gap among the narrower letter gaps); at a word end
        // the whole-pixel word gap of hinted text can shrink to the line's
        // widest letter gaps. A box gap as wide as those, whose ink lies at
        // least three fifths of the line's clear word gaps apart, before a
        // letter, is a word gap ("any questions", "if you" at 11 px).
        const bool openArmGap = clearWordInk > 0 && top > 0 && A >= top && A >= limits.inWord + 1 && A <= T &&
                                category(p) == 3 && CodeIn(glyphCode(p), "fgy") && (category(q) & 1) != 0 &&
                                3 * std::min(Width(p), Width(q)) >= W && 5 * InkGapWidth(p, q) >= 3 * clearWordInk;
        // A letter whose arm or bar reaches out over the gap at its top
        // rows only (an "r", "f" or "t", its arm whole or broken off as a
        // hyphen or dot) leaves a box gap narrower than the word gap its
        // body stands at ("over forty", "Sat 10" at 24 px: 12 columns
        // against letter gaps up to 9, word gaps from 15, a limit T of 12).
        // A gap wider than the line's letter gaps (letterTop) after such a
        // letter, before a letter or digit, whose bodies lie at least half
        // again the line's narrow word gaps (wordLow) apart on the middle of
        // the rows they share, is a word gap. Inside a word an arm that
        // reaches that far comes close to the next letter, its box gap
        // among the narrow ones ("ri" at 20 px: 5 columns, the bodies 13
        // apart, word gaps from 12). Not before an "i", nor a stroke unless
        // a figure follows it (a "1" opening a number): their side bearings
        // widen their gaps ("-tion" at 15 px on screen).
        const CharNode* body = top > 0 && BrokenArm(p, q, top) ? p->prev : p;
        const bool bodyWordGap = top > 0 && limits.wordLow > 0 && A > top &&
                                 ((body != p && (category(body) & 1) != 0) || (category(p) == 3 && !stroke(p))) &&
                                 ((category(q) & 1) != 0 || category(q) == 8) &&
                                 (!stroke(q) || (q->next != nullptr && category(q->next) == 8)) &&
                                 glyphCode(q) != 'i' && 2 * MiddleInkGap(body, q) >= 3 * limits.wordLow;
        if (A <= T && !typeset && !clearGap && !betweenGroups && !inkWordGap && !aboveValley && !widthWordSpace &&
            !openArmGap && !bodyWordGap)
            continue;
        const bool pBar = isBar(p) && (GapClass(*this, q) != 0 || (q->distances[0] >= 1901 && 2 * z >= k));
        const bool qBar = isBar(q) && (GapClass(*this, p) != 0 || (p->distances[0] >= 2101 && 2 * z >= k));
        bool insert = A > g || typeset || clearGap || betweenGroups || inkWordGap || aboveValley || widthWordSpace ||
                      openArmGap || bodyWordGap;
        if (!insert) {
            // A lone small letter at least half a glyph wide (a one-letter
            // word such as "a") stands apart at a gap of g: the first letter
            // of a word sits closer to the next. Not a narrow letter ("i",
            // "r", "t"), whose side bearings widen its gaps, nor a capital
            // ("HR").
            const bool loneLetter = k == 1 && category(p) == 3 && 2 * Width(p) >= W && A >= g;
            const bool repeat = k > 1 || (lastSpace && A > Width(lastSpace)) || loneLetter;
            // A stroke as tall as the figure after it that ends a word of
            // small letters ("dial 911") is an "l": its side bearing is a
            // letter's, so a gap nearer g than T is the word gap, as beside
            // a capital. Not a shorter one (the "t" of "tickets" read as a
            // stroke before an "s" read as a "5").
            const bool wordEndStroke = p->prev != nullptr && !p->prev->space && category(p->prev) == 3 &&
                                       category(q) == 8 && Height(p) >= Height(q);
            // Likewise a stroke after a figure whose next glyph lies at most
            // one empty column from it: the stem of a letter broken apart
            // at the start of a word ("2 hours", "20 minutes", "86 pages"
            // read "2l l", "201 1", "86l )" here). Figures of one number
            // stand farther apart, a "1" the farthest.
            const CharNode* r = q->next;
            const bool wordStartStroke = category(p) == 8 && r != nullptr && !r->space && r->left - q->right <= 2;
            const bool barOk = (!pBar || ((category(q) == 5 || wordEndStroke) && 2 * A > T + g)) &&
                               (!qBar || ((category(p) == 5 || wordStartStroke) && 2 * A > T + g));
            const bool wide = W < 40 || (12 * A >= 7 * g && (p->prev != nullptr || 2 * A >= W));
            // A full stop or colon between two digits parts a number (3.50
            // 10:45): the side bearings of a narrow hinted stop widen its gap
            // past the character limit, but only a gap wider than g ends a
            // word there. Not a comma: "March 3, 2021" is spaced within g.
            const bool numberStop = category(q) == 8 && CodeIn(CodeOf(*this, p->classes[0]), ".:") &&
                                    p->prev != nullptr && !p->prev->space && category(p->prev) == 8;
            // On small text, not where the ink of two letters or digits lies less
            // than three fifths of the line's clear word gaps apart: the
            // hinted serif foot of an "n" or "m" before a round letter
            // ("open ed", "Sun day", "coin m on" at 12-13 px) stands as far
            // from it as the limit g, its ink well inside the word's.
            const int inkWidth = InkGapWidth(p, q);
            const bool tightInk = clearWordInk > 0 && inkWidth >= 0 && 5 * inkWidth < 3 * clearWordInk &&
                                  letterOrDigit(p) && letterOrDigit(q);
            insert = repeat && q->next != nullptr && barOk && wide && !numberStop && !tightInk;
        }
        if (!insert) continue;
        const BoxRect box{static_cast<int16_t>(p->right + 1), q->top, static_cast<int16_t>(q->left - 1), q->bottom};
        CharNode* space = LayoutTree::InsertChar(tree, line, p, q, box, q->value);
        if (space == nullptr) break;
        space->space = 1;
        space->candidateCount = 1;
        std::memset(space->classes, 0, sizeof space->classes);
        for (uint16_t& d : space->distances) d = 4112;
        space->positionFlags = 0;
        const int sw = std::max(1, Width(space)), sh = std::max(1, Height(space));
        SetNodeBitmap(space, NewNodeBitmap(static_cast<size_t>(sw) * sh, 0));
        // A lone glyph between two spaces: the earlier space goes again when
        // it is no wider than g. A lone letter or digit (a one-letter word,
        // a one-digit number) keeps it when its gap (its width + 1 columns)
        // was wider than g, as only then did the stronger test put it in; a
        // lone mark hugs its neighbours. A glyph wider than two letters is a
        // word of touching letters, whatever it was read as, no lone glyph.
        // Not a space after a comma, colon or semicolon that typesetting
        // put there: it ends the word before, whatever follows ("Four: A");
        // nor one measured between the bodies of letters under an arm, as
        // narrow by its box as a letter gap ("for a coffee").
        if (k <= 1 && lastSpace && Width(lastSpace) <= g && !afterStop && !bodySpace &&
            !LoneDigitKeepsSpace(category(p), stroke(p), measuredSpace)) {
            // On small text whose gaps part clearly, a gap beyond the band
            // between them is a word gap, whichever test put it in.
            const bool beyondBand = limits.smallBand > 0 && Width(lastSpace) + 1 > limits.smallBand;
            // A lone small letter half a glyph wide or more ("a") with gaps
            // of g or more on both sides is a word, unless the glyph before
            // it stood alone too (a word broken glyph by glyph).
            // So is a narrower one that reads as a one-letter word of the
            // language, no taller than the line's small letters, whose
            // earlier gap was measured a word gap (on the glyphs' ink or by
            // the typesetting rule) and whose gap after it is one by the
            // limits alone: the ink of a narrow hinted "a" in "for a coffee"
            // stands as far from the "r" as the line's word gaps, its box 7
            // columns from it against a limit g of 8. Other letters cut from
            // a word by a measured gap ("m e", "pic k") stay with it.
            const char* ones = description.oneLetterWords;
            const bool oneLetterWord = ones != nullptr && glyphCode(p) != 0 && glyphCode(p) < 128 &&
                                       std::strchr(ones, static_cast<char>(glyphCode(p))) != nullptr;
            const bool shortLetter = smallHeight > 0 && Height(p) <= smallHeight + std::max(1, smallHeight / 8);
            const bool loneSmall = !loneBefore && gapCategory(p) == 3 && A >= g &&
                                   ((2 * Width(p) >= W && Width(lastSpace) + 1 >= g) ||
                                    (measuredSpace && A > g && oneLetterWord && shortLetter));
            const bool loneWord =
                Width(p) > 2 * W || (category(p) != 16 && (Width(lastSpace) + 1 > g || beyondBand || loneSmall));
            if (!loneWord) LayoutTree::ReleaseChar(tree, lastSpace);
        }
        loneBefore = k <= 1;
        afterStop = typeset && stopBefore;
        measuredSpace = typeset || widthWordSpace;
        bodySpace = bodyWordGap;
        k = z = 0;
        lastSpace = space;
    }
    ReleaseSpacesInsidePitch(tree, line, [&](const CharNode* n) { return CodeIn(glyphCode(n), kNarrowLetters); });
    return true;
}

namespace {

// Distances (classifier units) that judge a glyph at a line end. Beyond
// kNoiseDistance a glyph is noise wherever it is; up to the "sure" limits it
// stays; between them only a glyph the shape rules kept (and that is not a
// mark) stays. The end of a line is judged more strictly than its start,
// since trailing specks and smudges are more common there.
constexpr uint16_t kNoiseDistance = 3300;
constexpr uint16_t kSureAtLineStart = 2500;
constexpr uint16_t kSureAtLineEnd = 2300;
constexpr uint16_t kKeptMarkAtLineEnd = 2500;  // a kept mark at the end up to here
// A trailing "-" after a space is a hyphen only when it is recognised this well.
constexpr uint16_t kSureTrailingDash = 1900;

// A quote mark measured as a small mark raised to the capitals' top,
// touching the word on its `inside`: small type gives its fused ticks a
// poor distance (and a box wider than one tick's), a dot of grain at a word's edge
// is seldom that high.
bool PlacedQuote(const LangModule& module, const CharNode* c, const CharNode* inside) {
    return !c->space && CodeIn(CodeOf(module, c->classes[0]), "\"'`^") && (c->positionFlags & 128) != 0 &&
           (c->positionFlags & (16 | 32)) != 0 && inside != nullptr && !inside->space;
}

// Whether a quote mark opens a word of the line before `end`: a closing
// quote at the line's end answers it, where a dot of a poor scan answers
// nothing.
bool QuoteOpensWordBefore(const LangModule& module, const CharNode* line, const CharNode* end) {
    for (const CharNode* c = line->firstChild; c != nullptr && c != end; c = c->next)
        if ((c->prev == nullptr || c->prev->space) && PlacedQuote(module, c, c->next)) return true;
    return false;
}

// Line start: drops glyphs until the first that is recognised well enough.
void DropNoiseAtLineStart(const LangModule& module, LayoutTree* tree, CharNode* line, bool keepQuotes) {
    while (CharNode* c = line->firstChild) {
        const uint16_t d0 = c->distances[0];
        const bool kept = c->keepMark && c->positionSource != 1 && Category(module, c) != 16;
        if (!c->space && d0 <= kNoiseDistance &&
            (d0 <= kSureAtLineStart || kept || (keepQuotes && PlacedQuote(module, c, c->next))))
            break;
        LayoutTree::ReleaseChar(tree, c);
    }
}

// Whether `n` reads as a figure and ends a run of figures: the glyph before
// it, with no space between, reads as one too, and it is at least half as
// tall as the line's glyphs. Old-style figures of a face never trained on
// read poorly ("1962" lost its "2" at the end of a line); a speck is never
// that tall.
bool FigureAfterFigure(const LangModule& module, const CharNode* n, int glyphHeight) {
    const auto figure = [&](const CharNode* x) {
        const uint16_t code = CodeOf(module, x->classes[0]);
        return x->candidateCount > 0 && code >= '0' && code <= '9';
    };
    return !n->space && figure(n) && n->prev != nullptr && !n->prev->space && figure(n->prev) &&
           2 * (n->top - n->bottom + 1) >= glyphHeight;
}

// Line end: walks back and drops glyphs until the first that is recognised
// well enough.
void DropNoiseAtLineEnd(const LangModule& module, LayoutTree* tree, CharNode* line, int glyphHeight, bool keepQuotes) {
    CharNode* last = line->firstChild;
    while (last && last->next) last = last->next;
    while (last) {
        const uint16_t d0 = last->distances[0];
        const bool isMark = Category(module, last) == 16;
        const bool kept = last->keepMark && last->positionSource != 1 && (d0 <= kKeptMarkAtLineEnd || !isMark);
        const bool dashAfterSpace = CodeOf(module, last->classes[0]) == '-' && !(last->prev && !last->prev->space);
        // A full stop or comma right after a word, small and on the baseline
        // where the line's metrics put one, ends the sentence: small text
        // gives such a dot a poor distance.
        const uint16_t code = CodeOf(module, last->classes[0]);
        const bool placedStop = !last->space && CodeIn(code, ".,") && last->positionSource != 1 &&
                                (last->positionFlags & 16) != 0 &&
                                FitsPosition(PropsOf(module, last->classes[0]), code, last->positionFlags) &&
                                last->prev != nullptr && !last->prev->space;
        // So does a "?" or "!" right after a word whose box stands where the
        // line's rows put the mark: its hook or stem reads poorly in small
        // serif type, a speck never has its height.
        const bool placedClosingMark = !last->space && CodeIn(code, "?!") && last->positionSource != 1 &&
                                       last->positionFlags != 0 &&
                                       FitsPosition(PropsOf(module, last->classes[0]), code, last->positionFlags) &&
                                       last->prev != nullptr && !last->prev->space;
        const bool closesNumber = FigureAfterFigure(module, last, glyphHeight);
        if (!last->space && d0 <= kNoiseDistance &&
            (d0 <= kSureAtLineEnd || kept || placedStop || placedClosingMark || closesNumber ||
             (keepQuotes && PlacedQuote(module, last, last->prev) && QuoteOpensWordBefore(module, line, last))) &&
            (d0 <= kSureTrailingDash || !dashAfterSpace))
            break;
        CharNode* prev = last->prev;
        LayoutTree::ReleaseChar(tree, last);
        last = prev;
    }
}

// True when the word holding the apostrophe `mark` is a listed contraction
// with its glyphs read as letters: each glyph's first letter candidates
// among its three nearest ("I'll" whose "I" and "l" read "1" or "l"). The
// glyphs of the listed reading take those letters.
bool KeepsListedContraction(LineContext& context, CharNode* mark) {
    LangModule& module = *context.module;
    constexpr int kMaxGlyphs = 8;
    CharNode* first = mark;
    while (first->prev && !first->prev->space) first = first->prev;
    CharNode* last = mark;
    while (last->next && !last->next->space) last = last->next;
    auto letter = [&](uint16_t cls) {
        const uint16_t code = CodeOf(module, cls);
        return code < 128 && std::isalpha(code) != 0;
    };
    // Marks ahead of and behind the word ("\"I'll", "I'll,") stay out of it.
    while (first != mark && !letter(first->classes[0]) && CandidateCount(first) > 0 && Category(module, first) == 16)
        first = first->next;
    while (last != mark && !letter(last->classes[0]) && CandidateCount(last) > 0 && Category(module, last) == 16)
        last = last->prev;
    if (first == mark || last == mark) return false;
    CharNode* glyphs[kMaxGlyphs];
    int options[kMaxGlyphs][2];
    int counts[kMaxGlyphs];
    int n = 0;
    for (CharNode* g = first;; g = g->next) {
        if (n == kMaxGlyphs) return false;
        glyphs[n] = g;
        counts[n] = 0;
        if (g != mark) {
            for (int i = 0; i < std::min(CandidateCount(g), 3) && counts[n] < 2; ++i)
                if (letter(g->classes[i])) options[n][counts[n]++] = i;
            if (counts[n] == 0) return false;
        }
        ++n;
        if (g == last) break;
    }
    int choice[kMaxGlyphs] = {};
    for (;;) {
        char word[kMaxGlyphs + 1] = {};
        for (int k = 0; k < n; ++k)
            word[k] =
                glyphs[k] == mark ? '\'' : static_cast<char>(CodeOf(module, glyphs[k]->classes[options[k][choice[k]]]));
        if (module.CheckWordSigned(context.languageIndex, word) > 0) {
            for (int k = 0; k < n; ++k)
                if (glyphs[k] != mark)
                    MoveCandidateToFront(glyphs[k]->classes, glyphs[k]->distances, options[k][choice[k]]);
            return true;
        }
        int k = 0;
        while (k < n && (glyphs[k] == mark || ++choice[k] == counts[k])) {
            if (glyphs[k] != mark) choice[k] = 0;
            ++k;
        }
        if (k == n) return false;
    }
}

// Apostrophes that are not between letters at the top of the line: stray
// marks between words, or specks beside glyphs of the same height; one that
// makes its word a listed contraction stays (KeepsListedContraction).
void DropStrayApostrophes(LineContext& context, LayoutTree* tree, CharNode* line, int He) {
    const LangModule& module = *context.module;
    auto code = [&](const CharNode* n) { return n->space ? 0 : CodeOf(module, n->classes[0]); };
    auto isLetter = [&](const CharNode* n) { return Category(module, n) < 6; };
    // The neighbours L and R: letters other than "a"; a space node left by
    // a failed classification (first class the space code) counts as one.
    auto letterNotA = [&](const CharNode* x) {
        if (x->space) return x->classes[0] == kSpaceCode;
        return isLetter(x) && CodeOf(module, x->classes[0]) != 'a';
    };
    int64_t sum = 0, n = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) sum += c->right - c->left, ++n;
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        bool release = false;
        if (c->space && c->prev == nullptr) {
            release = true;
        } else if (!c->space && code(c) == '\'') {
            const CharNode* P = c->prev;
            const CharNode* N = c->next;
            const int T = c->top;
            const CharNode* L = P;
            while (L && !letterNotA(L)) L = L->prev;
            const CharNode* R = N;
            while (R && !letterNotA(R)) R = R->next;
            // A capital stands as high as an apostrophe: beside one, a mark
            // twice as tall as wide is an apostrophe ("I'm", "O'Neill").
            const bool upright = Height(c) >= 2 * Width(c);
            auto plain = [&](const CharNode* x) {
                if (upright && x && !x->space && Category(module, x) == 5) return false;
                return x && !x->space && (!(x->positionFlags & 4) || !isLetter(x)) && code(x) != '\'';
            };
            release = !(P && !P->space) && !(N && !N->space);
            release = release || (plain(P) && T <= P->top + He / 16);
            // An apostrophe stands at the height of the capitals, below the
            // ascenders of lower-case letters beside it ("I'll", "he'd").
            auto lowBy = [&](const CharNode* x) {
                const bool ascender = !x->space && Category(module, x) == 3 && (x->positionFlags & 4) != 0;
                return ascender ? He / 8 : He / 16;
            };
            release = release || (P && T < P->top - lowBy(P));
            // Reaching the top of the capital before it, it stands at the
            // capitals' height, however far the ascenders after it rise above
            // them (a book face at 40 px: "I'll", ascenders a sixth of the
            // small letters' height above the "I").
            const bool capitalHigh = P && !P->space && Category(module, P) == 5 && std::abs(T - P->top) <= He / 16;
            release = release || (plain(N) && T <= N->top + He / 16);
            release = release || (N && !capitalHigh && T < N->top - lowBy(N) && CodeOf(module, N->classes[0]) != 'a');
            release = release || (L && R && n * (c->left - L->right) > sum && n * (R->left - c->right) > sum);
        }
        if (release && !c->space && KeepsListedContraction(context, c)) release = false;
        if (release) LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
}

}  // namespace

bool KeepsWordGapBesideMark(const LangModule& module, const CharNode* space, int He, int gapLimit) {
    const CharNode* P = space->prev;
    const CharNode* N = space->next;
    if (!space->space || P == nullptr || N == nullptr || P->space || N->space) return false;
    auto code = [&](const CharNode* n) { return CodeOf(module, n->classes[0]); };
    // A word gap: a third of the glyph height and two columns beyond the
    // line's character gap limit, not a stray gap in "end ." or "well -known"
    // or the wide cell of a monospaced "." or "-" ("Packages.xz",
    // "maint-guide").
    auto wordGap = [&](const CharNode* s) {
        const int width = Width(s);
        return 3 * width >= He && width >= gapLimit + 2;
    };
    if (!wordGap(space)) return false;
    const uint16_t pc = code(P), nc = code(N);
    // A "." or "-" that opens a word (".deb", "-i", "-5": the mark followed at
    // once by a letter, or "-" by a digit).
    const CharNode* after = N->next;
    const int ac = after == nullptr || after->space ? 0 : Category(module, after);
    if ((nc == '.' || nc == '-') && ((ac & 1) != 0 || (nc == '-' && ac == 8))) return true;
    // A "-" standing alone between two words, a dash ("vimdiff - modifica").
    auto dash = [&](const CharNode* d) {
        const CharNode* before = d->prev;
        const CharNode* behind = d->next;
        return before != nullptr && behind != nullptr && before->space && behind->space && wordGap(before) &&
               wordGap(behind) && before->prev != nullptr && !before->prev->space && behind->next != nullptr &&
               !behind->next->space;
    };
    return (nc == '-' && dash(N)) || (pc == '-' && dash(P));
}

namespace {

// Spaces inside numbers and between marks when they are narrow, spaces
// before ".", "," or "-" and after "-" or a letter's apostrophe but for word
// gaps beside such a mark (KeepsWordGapBesideMark), and narrow ones before
// "?".
void DropWrongSpaces(const LangModule& module, LayoutTree* tree, CharNode* line, int He) {
    auto code = [&](const CharNode* n) { return n->space ? 0 : CodeOf(module, n->classes[0]); };
    for (CharNode* S = line->firstChild; S;) {
        CharNode* next = S->next;
        CharNode* P = S->prev;
        CharNode* N = S->next;
        if (!S->space || P == nullptr || N == nullptr) {
            S = next;
            continue;
        }
        const int width = Width(S);
        bool release = false;
        const uint16_t pc = code(P), nc = code(N);
        if (!P->space && !N->space && Category(module, P) == 8 && Category(module, N) == 8) {
            release = (pc == '1' || nc == '1') && 2 * width < He;
        } else if (!P->space && !N->space && Category(module, P) == 16 && Category(module, N) == 16 && nc != '(' &&
                   pc != ')') {
            // A space after a full stop or comma before a tall mark, and after
            // a colon, semicolon, "!" or "?" before a mark that opens
            // something ("$", "(", a quote), separates words. So does one
            // after a full stop or comma before a mark standing wholly above
            // it and touching the word after it: an opening quote, which
            // small type draws no taller than the comma ("Tom, "it" at 12
            // px; not the closing quote of "five,"").
            const bool opensQuote = N->bottom > P->top && N->next != nullptr && !N->next->space;
            const bool stays = ((pc == '.' || pc == ',') && (23 * Height(P) < 10 * Height(N) || opensQuote)) ||
                               (CodeIn(pc, ":;!?") && !CodeIn(nc, ".,:;!?)"));
            release = !stays && 2 * width < He;
        } else {
            // A space narrower than a word gap after an apostrophe that
            // follows a letter splits a contraction ("don' t"); a word gap
            // there stays ("boys' toys").
            //
            // A "?" overhangs its foot: the ink gap before its dot is wide
            // where its box nearly touches the word ("home ?"). A space set
            // before it as French sets one, thin or full, is wider than a
            // fifth of the glyph height.
            const bool afterApostrophe = pc == '\'' && (Category(module, N) & 1) != 0 && P->prev != nullptr &&
                                         !P->prev->space && (Category(module, P->prev) & 1) != 0;
            const bool wordGap = 3 * width >= He && width >= module.charGapLimit + 2;
            release = ((nc == '.' || nc == ',' || nc == '-' || pc == '-') &&
                       !KeepsWordGapBesideMark(module, S, He, module.charGapLimit)) ||
                      (afterApostrophe && !wordGap) || (nc == '?' && !P->space && 5 * width < He);
        }
        if (release) LayoutTree::ReleaseChar(tree, S);
        S = next;
    }
}

// A mark (category 16) this poorly recognised between other glyphs is a
// smudge or speck read as the nearest mark ("@", "&", "+"); the marks of
// clean lines are recognised about twice as well.
constexpr uint16_t kUnsureMark = 2500;
// A line whose glyphs have a median distance this large cannot be read
// (small text drowned in noise or blur): of it the marks recognised no
// better than kUnsureInUnreadableLine are dropped, so it gives no string of
// marks. Its letters and digits stay however poorly they read: on such a
// line most of them are still the right letter (grainy 12-15 px type reads
// "moved" at 1,900-2,300 a glyph), a dropped letter costs as much as a wrong
// one, and the word passes mend a word only while its letters are there.
// Clean lines have a median of about 1,100, readable poor ones about 1,500.
constexpr uint16_t kUnreadableLine = 1700;
constexpr uint16_t kUnsureInUnreadableLine = 1900;
// Two glyphs of one class whose bitmaps disagree on at most this many
// thousandths of their ink are copies of one printed letter. Copies in
// clean print, even of a face the classifier reads poorly, disagree by a few
// edge pixels; under the noise and blur that make a line unreadable nearly
// no two glyphs agree so well.
constexpr int kTwinDisagreement = 100;

// Releases `c` and, when that leaves two spaces side by side or a space at
// the line's start, the space after it. The node after those released.
CharNode* ReleaseGlyph(LayoutTree* tree, CharNode* c) {
    CharNode* next = c->next;
    const bool spaceBefore = c->prev == nullptr || c->prev->space;
    LayoutTree::ReleaseChar(tree, c);
    if (next == nullptr || !next->space || !spaceBefore) return next;
    CharNode* after = next->next;
    LayoutTree::ReleaseChar(tree, next);
    return after;
}

// The dot of a "?" or "!" that was not grouped with it: a glyph read "."
// right after the mark, within its columns and below its foot. Read apart
// it would close the sentence a second time ("it?.").
void DropDotsOfClosingMarks(const LangModule& module, LayoutTree* tree, CharNode* line) {
    for (CharNode* c = line->firstChild; c != nullptr;) {
        const CharNode* p = c->prev;
        const bool dot = !c->space && c->candidateCount > 0 && p != nullptr && !p->space && p->candidateCount > 0 &&
                         CodeOf(module, c->classes[0]) == '.' && CodeIn(CodeOf(module, p->classes[0]), "?!") &&
                         c->left >= p->left && c->right <= p->right && c->top < p->bottom;
        c = dot ? ReleaseGlyph(tree, c) : c->next;
    }
}

// A poorly recognised mark between two glyphs, other than the stops,
// apostrophes and hyphens that small text gives poor distances ("a.m.",
// "don't", "3-1").
bool UnsureMark(const LangModule& module, const CharNode* c) {
    if (Category(module, c) != 16 || c->distances[0] < kUnsureMark) return false;
    if (c->prev == nullptr || c->prev->space || c->next == nullptr || c->next->space) return false;
    // A mark as tall as the taller letter beside it, a quarter taller than
    // the shorter and as wide as the narrower is no speck: two letters
    // joined in a way the classifier never saw ("ti" read "&"), left for
    // the word pass to read.
    const CharNode *p = c->prev, *n = c->next;
    if (p->bitmap != nullptr && n->bitmap != nullptr && Height(c) >= std::max(Height(p), Height(n)) &&
        4 * Height(c) >= 5 * std::min(Height(p), Height(n)) && Width(c) >= std::min(Width(p), Width(n)))
        return false;
    // Nor a double quote at the line's top beside a mark (a closing quote
    // before a full stop, an opening one after a dash): small screen type
    // joins its two ticks into one blob the classifier reads as poorly as a
    // tick. Between two letters or figures it is a speck or a letter's arm.
    const uint16_t code = CodeOf(module, c->classes[0]);
    if (code == '"' && (c->positionFlags & 128) != 0 && !BetweenLettersOrFigures(module, c)) return false;
    return !CodeIn(code, ".,:;'-");
}

// A mark of an unreadable line recognised no better than its letters:
// grain or a blot read as the nearest mark.
bool UnsureMarkOfUnreadableLine(const LangModule& module, const CharNode* c) {
    return Category(module, c) == 16 && c->distances[0] >= kUnsureInUnreadableLine;
}

// Ink pixels on which two glyph bitmaps of equal size (within a pixel)
// disagree, laid on each other by their bottom-left corners, in
// thousandths of their common ink; over 1,000 when the sizes differ.
int BitmapDisagreement(const CharNode* a, const CharNode* b) {
    if (a->bitmap == nullptr || b->bitmap == nullptr) return 1001;
    const int wa = Width(a), ha = Height(a), wb = Width(b), hb = Height(b);
    if (std::abs(wa - wb) > 1 || std::abs(ha - hb) > 1) return 1001;
    const auto ink = [](const CharNode* n, int w, int h, int r, int c) {
        return r < h && c < w && n->bitmap[static_cast<size_t>(r) * w + c] == 0;
    };
    int both = 0, differ = 0;
    for (int r = 0; r < std::max(ha, hb); ++r)
        for (int c = 0; c < std::max(wa, wb); ++c) {
            const bool x = ink(a, wa, ha, r, c), y = ink(b, wb, hb, r, c);
            both += x || y;
            differ += x != y;
        }
    return both == 0 ? 1001 : 1000 * differ / both;
}

// Glyphs of the line that have a twin: another glyph read as the same class
// whose bitmap is nearly the same. Printed text repeats its letters pixel
// for pixel; noise and blur make every copy of a letter a little different.
int GlyphsWithTwins(const CharNode* line) {
    int twins = 0;
    for (const CharNode* a = line->firstChild; a; a = a->next) {
        if (a->space) continue;
        for (const CharNode* b = line->firstChild; b; b = b->next) {
            if (b == a || b->space || b->classes[0] != a->classes[0]) continue;
            if (BitmapDisagreement(a, b) <= kTwinDisagreement) {
                ++twins;
                break;
            }
        }
    }
    return twins;
}

void DropUnsureGlyphs(LineContext& context) {
    const LangModule& module = *context.module;
    LayoutTree* tree = context.tree;
    CharNode* line = context.line;
    std::vector<uint16_t> distances;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (!c->space) distances.push_back(c->distances[0]);
    if (distances.empty()) return;
    std::nth_element(distances.begin(), distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2),
                     distances.end());
    // A line whose letters repeat as copies (a third of its glyphs or more)
    // is clean print of a face read poorly, not a line drowned in noise: its
    // poorly read letters are kept.
    const bool unreadable = distances[distances.size() / 2] >= kUnreadableLine &&
                            3 * GlyphsWithTwins(line) < static_cast<int>(distances.size());
    if (unreadable) context.unreadable = true;
    for (CharNode* c = line->firstChild; c;) {
        const bool unsure = !c->space && (unreadable ? UnsureMarkOfUnreadableLine(module, c) : UnsureMark(module, c));
        c = unsure ? ReleaseGlyph(tree, c) : c->next;
    }
}

}  // namespace

namespace {

// Punctuation an unreadable line keeps beside its letters and digits.
constexpr const char* kPlainMarks = ".,:;'-";

// A letter or digit of the Latin code pages.
bool IsLetterOrDigitCode(uint16_t code) {
    return (code >= '0' && code <= '9') || IsCodePageLetter(code);
}

}  // namespace

void JudgeLineReading(LineContext& context) {
    CharNode* line = FirstLine(context.tree);
    if (line == nullptr) return;
    std::vector<uint16_t> distances;
    int marks = 0, covered = 0, left = 0, right = -1;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        if (c->space) continue;
        if (distances.empty()) left = c->left;
        distances.push_back(c->distances[0]);
        if (!IsLetterOrDigitCode(c->classes[0])) ++marks;
        covered += c->right - c->left + 1;
        right = std::max<int>(right, c->right);
    }
    if (distances.empty()) return;
    const auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
    std::nth_element(distances.begin(), middle, distances.end());
    const bool poor = *middle >= kPoorLineDistance;
    const int span = right - left + 1;
    if (poor && (2 * covered < span || 2 * marks >= static_cast<int>(distances.size()))) context.unreadable = true;
    if (!context.unreadable) return;
    for (CharNode* c = line->firstChild; c;) {
        const bool odd = !c->space && !IsLetterOrDigitCode(c->classes[0]) && !CodeIn(c->classes[0], kPlainMarks);
        c = odd ? ReleaseGlyph(context.tree, c) : c->next;
    }
}

void RemoveNoiseNodes(LineContext& context) {
    const LangModule& module = *context.module;
    LayoutTree* tree = context.tree;
    CharNode* line = context.line;
    const int He = context.glyphHeight;
    DropUnsureGlyphs(context);
    DropDotsOfClosingMarks(module, tree, line);
    // Quotes at the line's ends are kept on clean lines only: dots of a
    // noisy scan stand as high.
    const bool keepQuotes = !context.conditions.noisy;
    DropNoiseAtLineStart(module, tree, line, keepQuotes);
    DropNoiseAtLineEnd(module, tree, line, He, keepQuotes);
    DropStrayApostrophes(context, tree, line, He);
    DropWrongSpaces(module, tree, line, He);
}

}  // namespace engine::modules
