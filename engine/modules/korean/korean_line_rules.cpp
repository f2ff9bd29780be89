/*
 * Repairs the path of segments already chosen for a line, splitting and merging them by size,
 * spacing and code in a fixed series of rules. Each rule walks ctx->segments through a KlrLine
 * view; a split or merge changes the segment count at once, so loops re-read it and adjust their
 * position. Readings live in the hypothesis store, so a range of boxes read for one rule can serve
 * a later one. MeasureSegmentSizes sets the line's digit, Hangul and letter sizes, and the rules
 * that split wide segments or merge narrow ones to a Hangul shape depend on it having run.
 */
#include "modules/korean/korean_line_rules.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "modules/cjk/cjk_char_class.h"
#include "modules/korean/korean_recog.h"
#include "modules/korean/korean_segment.h"

namespace engine::korean {
namespace {

using cjk::HeightOf;
using cjk::WidthOf;

// Codes (lead byte low).
constexpr uint16_t kKlrTurnedOpenBracket = 0xD2A1;    // KS A1D2
constexpr uint16_t kKlrTurnedCloseBracket = 0xD3A1;   // KS A1D3
constexpr uint16_t kKlrOpenDoubleQuote = 0xB0A1;      // KS A1B0
constexpr uint16_t kKlrCloseDoubleQuote = 0xB1A1;     // KS A1B1
constexpr uint16_t kKlrHeart = 0xFDE3;                // 心
constexpr uint16_t kKlrChu = 0xDFC3;                  // 추
constexpr uint16_t kKlrPyo = 0xA5C7;                  // 표
constexpr uint16_t kKlrHanjaOne = 0xE9EC;             // 一
constexpr uint16_t kKlrIdeographicComma = 0xA2A1;     // KS A1A2
constexpr uint16_t kKlrIdeographicFullStop = 0xA3A1;  // KS A1A3
// 一 二 三 四 五 六 七 八 九.
constexpr uint16_t kKlrHanjaNumerals[] = {0xE9EC, 0xA3EC, 0xB2DF, 0xCCDE, 0xE9E7, 0xBFD7, 0xD2F6, 0xA2F8, 0xFACE};

int32_t KlrPitch(const KoreanLineContext& ctx) {
    return static_cast<int32_t>(ctx.pitch);
}

bool KlrCurlyQuote(uint16_t code) {
    return code == kOpenSingleQuote || code == kCloseSingleQuote || code == kKlrOpenDoubleQuote ||
           code == kKlrCloseDoubleQuote;
}

// Codes in this code hold the lead byte low, while the syllable tables are searched with the lead
// byte high. Swapping twice gives the code back, so the same function serves both directions.
uint16_t KlrSwap(uint16_t code) {
    return static_cast<uint16_t>((code >> 8) | (code << 8));
}

// The segments of the line as the rules see them.
struct KlrLine {
    // The view holds no copy of the path: after a split or merge the same position may name
    // another segment. Only code() accepts a position outside the line, for which it gives 0; the
    // other readers need a valid one.
    KoreanLineContext* ctx;
    int count() const { return ctx->segmentCount; }
    int hyp(int i) const { return ctx->segments[static_cast<size_t>(i)]; }
    const cjk::SegmentHypothesis& rec(int i) const { return ctx->hypotheses.at(hyp(i)); }
    bool has(int i) const { return i >= 0 && i < count(); }
    uint16_t code(int i) const { return has(i) ? cjk::BestCode(rec(i)) : 0; }
    int32_t dist(int i) const { return cjk::BestDistance(rec(i)); }
    const BoxRect& box(int i) const { return rec(i).box; }
    int first(int i) const { return ctx->hypotheses.StartOf(hyp(i)); }
    int last(int i) const { return ctx->hypotheses.LastOf(hyp(i)); }
    int boxes(int i) const { return ctx->hypotheses.LengthOf(hyp(i)); }
    // Gap from segment a to the later segment b.
    int32_t gap(int a, int b) const { return box(b).left - box(a).right - 1; }
};

BoxRect KlrUnion(const BoxRect& a, const BoxRect& b) {
    return BoxRect{std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

// Replaces segments [from, from + replaced) by `entries` (reading order).
bool KlrReplaceSegments(KoreanLineContext* ctx, int from, int replaced, const std::vector<uint16_t>& entries) {
    int count = ctx->segmentCount;
    if (!cjk::ReplacePathEntries(&ctx->segments, &count, from, replaced, entries)) return false;
    ctx->segmentCount = static_cast<int16_t>(count);
    return true;
}

// Reads single box j on its own when not yet read; committed.
void KlrReadSingleBox(KoreanLineContext* ctx, int j) {
    cjk::HypothesisStore& hyps = ctx->hypotheses;
    // A state up to kHypBoxSet means there is no reading yet. Boxes that have one are left alone,
    // so repeated calls cost nothing and do not replace it.
    if (hyps.state(j) <= cjk::kHypBoxSet) {
        RecognizeSegment(ctx, j, KlrPitch(*ctx), 0, true, false);
        hyps.state(j) = cjk::kHypChosen;
    }
}

}  // namespace

// Looks in the segment for a box that passes the shape mask and, read alone, gives the wanted code
// at a reliable distance. One such box is enough to break the whole segment into single boxes: for
// boxes 7 to 9 with the code in 9, the path gets 7, 8 and 9 and grows by two. On 0 the path is
// unchanged, though boxes may have been read.
int SplitSegmentForCode(KoreanLineContext* ctx, int position, uint16_t code, uint16_t shapeMask) {
    if (ctx == nullptr || position < 0 || position >= ctx->segmentCount) return 0;
    const KlrLine line{ctx};
    const int s = line.first(position);
    const int n = line.boxes(position);
    for (int j = s; j < s + n; ++j) {
        if ((ctx->boxShapes[static_cast<size_t>(j)] & shapeMask) == 0) continue;
        KlrReadSingleBox(ctx, j);
        const cjk::SegmentHypothesis& rec = ctx->hypotheses.at(j);
        if (cjk::BestCode(rec) != code || cjk::BestDistance(rec) >= kReliableDistance) continue;
        std::vector<uint16_t> singles;
        try {
            for (int k = s; k < s + n; ++k) {
                KlrReadSingleBox(ctx, k);
                // A single box's hypothesis has the same index as the box, so box numbers can go
                // straight into the path.
                singles.push_back(static_cast<uint16_t>(k));
            }
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return KlrReplaceSegments(ctx, position, 1, singles) ? 1 : 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Rule 1.

void RepairBracketPairs(KoreanLineContext* ctx) {
    const bool turned = ctx->flow == 0 && ctx->rotation == 1;
    const uint16_t open = turned ? kKlrTurnedOpenBracket : '(';
    const uint16_t close = turned ? kKlrTurnedCloseBracket : ')';
    const KlrLine line{ctx};
    // Whether segment k (of `boxes` boxes: 2, 3, or 0 for either) hides
    // `wanted`; a success splits it (the segments after it shift).
    auto hides = [&](int k, uint16_t wanted, int boxes) {
        const uint16_t c = line.code(k);
        // A zero or letter O made of several boxes may well contain a bracket-like piece, so these
        // readings are not broken up.
        if (c == '0' || c == 'O' || c == 'o') return false;
        const int b = line.boxes(k);
        if (boxes == 0 ? (b != 2 && b != 3) : b != boxes) return false;
        return SplitSegmentForCode(ctx, k, wanted, 15) == 1;
    };
    int pending = -1, lastClose = -1;
    int j = 0;
    while (j < line.count()) {
        const uint16_t c = line.code(j);
        // An opening bracket directly followed by a closing one is taken for the two halves of a
        // zero. Neither of them then counts in the pairing.
        if (c == open && line.code(j + 1) == close) {
            MergeSegments(ctx, j, j + 1, '0');
            ++j;
            continue;
        }
        if (c == open) {
            if (pending >= 0) {
                // A second opening bracket while one is pending means the closing one was
                // swallowed in between, so the segments are searched backwards for it. The split
                // moves the current bracket right by the growth: from j = 5, a two-box segment
                // split before it makes j = 6.
                for (int k = j - 1; k > pending; --k) {
                    const int before = line.count();
                    if (hides(k, close, 2)) {
                        j += line.count() - before;
                        break;
                    }
                }
            }
            pending = j;
        } else if (c == close) {
            if (pending < 0) {
                bool found = false;
                for (int k = j - 1; k > lastClose; --k) {
                    if (hides(k, open, 3)) {
                        found = true;
                        break;
                    }
                }
                if (found) {
                    // The three-box split has moved the closing bracket from j to j + 2, and
                    // position j now holds a segment from before it. The scan goes on from there,
                    // and lastClose stops the second look at the same bracket from searching
                    // positions before j again.
                    lastClose = j - 1;
                    continue;  // the scan resumes at position j
                }
                lastClose = j;
            } else {
                pending = -1;
                lastClose = j;
            }
        }
        ++j;
    }
    // An opening bracket still pending at the end of the line gets one last search, here among
    // segments of two or three boxes.
    if (pending >= 0) {
        for (int k = line.count() - 1; k > pending; --k) {
            if (hides(k, close, 0)) break;
        }
    }
}

// ---------------------------------------------------------------------------
// Rule 2.

namespace {

// Typical height (gap flag) and width of a list, truncated to 16 bits.
void KlrTypicalSize(const std::vector<int16_t>& heights, const std::vector<int16_t>& widths, int16_t* height,
                    int16_t* width) {
    float typical = 0.0f, second = 0.0f;
    BoxSizeStatistic(heights.data(), static_cast<int>(heights.size()), &typical, &second, true);
    *height = static_cast<int16_t>(static_cast<int32_t>(typical));
    BoxSizeStatistic(widths.data(), static_cast<int>(widths.size()), &typical, &second, false);
    *width = static_cast<int16_t>(static_cast<int32_t>(typical));
}

}  // namespace

void MeasureSegmentSizes(KoreanLineContext* ctx) {
    const KlrLine line{ctx};
    const int n = line.count();
    // Height and width lists of digits, single and merged syllables, tall
    // and small letters.
    std::vector<int16_t> lists[10];
    try {
        // Space for the worst case is reserved up front, so the pushes below cannot run out of
        // memory halfway. If it cannot be had, the line's sizes stay as they were.
        for (auto& l : lists) l.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return;
    }
    enum { kDigits = 0, kSingles = 2, kMerged = 4, kTall = 6, kSmall = 8 };
    const int32_t lineHeight = ctx->lineNode != nullptr ? HeightOf(ctx->lineNode->box) : 0;
    const int32_t minHeight = static_cast<int32_t>(std::min<float>(static_cast<float>(lineHeight / 2), ctx->pitch / 2));
    const bool sideways = ctx->flow == 0 && (ctx->rotation == 1 || ctx->rotation == 3);
    for (int i = 0; i < n; ++i) {
        const uint16_t c = line.code(i);
        if (line.dist(i) > 1849 || c == '1' || c == 'I' || c == 'l') continue;
        const int32_t w = WidthOf(line.box(i));
        const int32_t h = HeightOf(line.box(i));
        if (h < minHeight) continue;
        // In a line turned by a quarter the characters' width lies along the image's height, so
        // the two sides swap for the proportion test. The lists below still take the sides as they
        // are in the image.
        const int32_t across = sideways ? h : w;
        const int32_t along = sideways ? w : h;
        if (!(along < 3 * across && across < 2 * along)) continue;
        int list = -1;
        if ((c >= '2' && c <= '9') || (c == '0' && 10 * h >= 15 * w)) {
            list = kDigits;
        } else if (cjk::LatinLetterHeightClass(c) == 8) {
            list = kTall;
        } else if (cjk::LatinLetterHeightClass(c) == 2) {
            list = kSmall;
        } else if (c > 255 && !KlrCurlyQuote(c)) {
            list = line.boxes(i) == 1 ? kSingles : kMerged;
        }
        if (list < 0) continue;
        lists[list].push_back(static_cast<int16_t>(h));
        lists[list + 1].push_back(static_cast<int16_t>(w));
    }
    KlrTypicalSize(lists[kDigits], lists[kDigits + 1], &ctx->digitHeight, &ctx->digitWidth);
    KlrTypicalSize(lists[kSingles], lists[kSingles + 1], &ctx->hangulHeight, &ctx->hangulWidth);
    if (!lists[kMerged].empty()) {
        int16_t hm = 0, wm = 0;
        KlrTypicalSize(lists[kMerged], lists[kMerged + 1], &hm, &wm);
        const int32_t hh = ctx->hangulHeight, hw = ctx->hangulWidth;
        // Merged syllables may be slightly wider than single ones and still replace them: by less
        // than 5 for widths under 34, else by less than 0.15 of the width. A single width of 40
        // gives a reach of 6, so a merged width of 44 is taken.
        const int32_t reach = hw < 34 ? 5 : 3 * hw / 20;
        if (lists[kSingles].empty() || (12 * hw < 10 * hh && hw * hm < hh * wm) || (hw < wm && wm < hw + reach)) {
            ctx->hangulHeight = hm;
            ctx->hangulWidth = wm;
        }
    }
    if (!lists[kTall].empty()) {
        KlrTypicalSize(lists[kTall], lists[kTall + 1], &ctx->letterHeight, &ctx->letterWidth);
    } else if (!lists[kSmall].empty()) {
        int16_t h = 0, w = 0;
        KlrTypicalSize(lists[kSmall], lists[kSmall + 1], &h, &w);
        // Without tall letters their height is estimated as 1.33 times that of the small ones, so
        // 24 gives 31. In a line turned once the letters' height runs along the width, so the
        // factor goes there.
        if (ctx->flow != 0 || ctx->rotation != 1) {
            ctx->letterHeight = static_cast<int16_t>(h * 133 / 100);
            ctx->letterWidth = w;
        } else {
            ctx->letterHeight = h;
            ctx->letterWidth = static_cast<int16_t>(w * 133 / 100);
        }
    }
    // Letters less high than the digits are not believed. Zero then means that no letter size is
    // known, and SplitWideMergedSegments falls back on the digit height.
    if (ctx->letterHeight < ctx->digitHeight) ctx->letterHeight = ctx->letterWidth = 0;
}

// ---------------------------------------------------------------------------
// Rule 3.

void JoinHalfSyllables(KoreanLineContext* ctx) {
    const bool turned = ctx->flow == 0 && ctx->rotation == 1;
    const uint16_t open = turned ? kKlrTurnedOpenBracket : '(';
    const uint16_t close = turned ? kKlrTurnedCloseBracket : ')';
    const KlrLine line{ctx};
    int i = 0;
    while (i < line.count()) {
        const uint16_t c = line.code(i);
        const int32_t t = HeightOf(line.box(i));
        const int32_t w = WidthOf(line.box(i));
        const bool prevDouble = line.code(i - 1) > 255;
        const bool nextDouble = line.code(i + 1) > 255;
        // A half syllable is at least two thirds of the pitch high, less than half as wide as
        // high, no bracket, and has a double-byte neighbour on at least one side.
        if (c == 0 || c == open || c == close || 3.0f * t < 2.0f * ctx->pitch || 2 * w >= t ||
            !(prevDouble || nextDouble)) {
            ++i;
            continue;
        }
        // 1000 stands for a side that cannot be joined: there is no double-byte neighbour, or its
        // height differs by more than 4. Equal gaps on both sides join neither, since nothing
        // tells which one the piece belongs to.
        const int32_t left = prevDouble && std::abs(HeightOf(line.box(i - 1)) - t) <= 4 ? line.gap(i - 1, i) : 1000;
        const int32_t right = nextDouble && std::abs(HeightOf(line.box(i + 1)) - t) <= 4 ? line.gap(i, i + 1) : 1000;
        int a = -1;
        if (left < right && left <= 4) {
            a = i - 1;
        } else if (right < left && right <= 4) {
            a = i;
        }
        if (a < 0) {
            ++i;
            continue;
        }
        const BoxRect u = KlrUnion(line.box(a), line.box(a + 1));
        const int32_t rows = u.top - u.bottom;
        // A union of one row has no proportion to judge.
        if (rows != 0 && std::abs(WidthOf(u) * 100 / rows - 100) < 20 && MergeSegments(ctx, a, a + 1, 0) >= 0) {
            i = a + 1;
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Rule 4.

// A piece the split left over that is a speck by the line's Hangul size
// (both sides at most an eighth of it) read as a mark that does not sit where
// that mark sits in the segment it came from: a quote or grave accent in the
// lower half, a full stop, comma or ideographic comma in the upper half. Such
// a piece is noise stuck to the syllable, not a character. Turned lines are
// left as they were: there up and down are not the page's.
bool KlrMisplacedSpeckMark(const cjk::SegmentHypothesis& piece, const BoxRect& whole, int32_t hangulHeight) {
    const BoxRect& b = piece.box;
    if (8 * WidthOf(b) > hangulHeight || 8 * HeightOf(b) > hangulHeight) return false;
    const uint16_t c = cjk::BestCode(piece);
    const int32_t middle = (whole.top + whole.bottom) / 2;
    const bool high = c == '\'' || c == '"' || c == 0x60 || KlrCurlyQuote(c);
    const bool low = c == '.' || c == ',' || c == kKlrIdeographicComma || c == kKlrIdeographicFullStop;
    // The whole mark must lie on the wrong side of the middle; one that touches the middle row is
    // left to count as a character.
    return (high && std::max(b.top, b.bottom) < middle) || (low && std::min(b.top, b.bottom) > middle);
}

void SplitWideMergedSegments(KoreanLineContext* ctx) {
    const KlrLine line{ctx};
    if (ctx->hangulWidth == 0 || line.count() < 5) return;
    const bool sideways = ctx->flow == 0 && (ctx->rotation == 1 || ctx->rotation == 3);
    const int32_t hh = ctx->hangulHeight;
    const int32_t m = std::max(ctx->letterHeight, ctx->digitHeight);
    // Example: a Hangul height of 40 and letters of 30 give a limit of 35. A segment up to 35 high
    // may be split at any width that passes the tests below, while a higher one must be at least 5
    // wider than a typical syllable.
    const int32_t heightLimit = m != 0 ? (hh + m) / 2 : hh - 5;
    const int32_t widthLimit = ctx->hangulWidth + 5;
    const int32_t pitch = KlrPitch(*ctx);
    int i = 0;
    while (i < line.count()) {
        const int32_t height = HeightOf(line.box(i));
        const int32_t width = WidthOf(line.box(i));
        const uint16_t c = line.code(i);
        const bool wanted = line.boxes(i) > 1 && c != 'm' && c != 'n' && 2 * height >= hh &&
                            15 * width >= 10 * height && !(width < 2 * height && c == kKlrHeart) &&
                            !(width < 2 * height && line.boxes(i) >= 3 && c <= 255) &&
                            (height <= heightLimit || width >= widthLimit);
        if (wanted) {
            const int first = line.first(i), last = line.last(i);
            std::vector<uint16_t> entries;
            try {
                std::vector<uint16_t> buffer(static_cast<size_t>(last - first + 1));
                int16_t count = 0;
                if (SegmentRangeByLattice(ctx, pitch, buffer.data(), &count, first, last, 0) >= 0)
                    entries.assign(buffer.rend() - count, buffer.rend());
            } catch (const std::bad_alloc&) {
                entries.clear();
            }
            // Copied before the replacement, after which position i names the first piece.
            const BoxRect whole = line.box(i);
            const bool speckMark = !sideways && std::any_of(entries.begin(), entries.end(), [&](uint16_t e) {
                return KlrMisplacedSpeckMark(ctx->hypotheses.at(e), whole, hh);
            });
            if (!speckMark && entries.size() >= 2 && KlrReplaceSegments(ctx, i, 1, entries)) {
                i += 1;  // on with the second of them
                continue;
            }
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Rule 5.

void MergeNarrowIntoSquare(KoreanLineContext* ctx) {
    const int32_t hh = ctx->hangulHeight, hw = ctx->hangulWidth;
    // The rule aims at square unions, so it does not run where the line's own syllables are more
    // than 1.2 times as long one way as the other.
    if (10 * hh > 12 * hw || 10 * hw > 12 * hh) return;
    const bool sideways = ctx->flow == 0 && (ctx->rotation == 1 || ctx->rotation == 3);
    const KlrLine line{ctx};
    cjk::HypothesisStore& hyps = ctx->hypotheses;
    const int32_t pitch = KlrPitch(*ctx);
    int i = 0;
    while (i < line.count()) {
        const int pos = i++;
        const uint16_t c = line.code(pos);
        if (sideways &&
            (c == '-' || c == kKlrTurnedCloseBracket ||
             std::find(std::begin(kKlrHanjaNumerals), std::end(kKlrHanjaNumerals), c) != std::end(kKlrHanjaNumerals)))
            continue;
        const int32_t w = WidthOf(line.box(pos));
        const int32_t h = HeightOf(line.box(pos));
        if (12 * w >= 10 * h) continue;
        // An isolated speck of at most 4 by 4 is left alone; one within 3 columns of a neighbour
        // may be part of it and goes on.
        const bool speck = w <= 4 && h <= 4 && !(line.has(pos - 1) && line.gap(pos - 1, pos) < 4) &&
                           !(line.has(pos + 1) && line.gap(pos, pos + 1) <= 3);
        if (speck) continue;
        if ((c <= 255 || KlrCurlyQuote(c)) && line.rec(pos).score < kReliableDistance) continue;

        auto deviation = [](const BoxRect& u) {
            const int32_t uh = HeightOf(u);
            return std::abs(100 * WidthOf(u) / uh - 100);
        };
        // Left and right extensions while the union stays narrower than 1.2
        // of its height.
        int from = pos, to = pos;
        int32_t leftDev = 1000, rightDev = 1000;
        BoxRect u = line.box(pos);
        for (int k = pos - 1; k >= 0; --k) {
            const BoxRect next = KlrUnion(u, line.box(k));
            if (WidthOf(next) * 10 >= 12 * HeightOf(next)) break;
            u = next;
            from = k;
        }
        if (from != pos) leftDev = deviation(u);
        u = line.box(pos);
        for (int k = pos + 1; k < line.count(); ++k) {
            const BoxRect next = KlrUnion(u, line.box(k));
            if (WidthOf(next) * 10 >= 12 * HeightOf(next)) break;
            u = next;
            to = k;
        }
        if (to != pos) rightDev = deviation(u);
        // Equal deviations give no side the preference. This also covers a segment that could be
        // extended neither way, as both values are then still 1000.
        if (leftDev == rightDev) continue;
        if (leftDev < rightDev) {
            to = pos;
        } else {
            from = pos;
        }
        const int firstBox = line.first(from), lastBox = line.last(to);
        // A hypothesis covers at most kMaxSegmentBoxes boxes, so a longer range has no entry to be
        // read into.
        if (lastBox - firstBox + 1 > cjk::kMaxSegmentBoxes) continue;
        int64_t cost = 0;
        int parts = 0;
        for (int k = from; k <= to; ++k) {
            const uint16_t pc = line.code(k);
            // Quotes, commas and thin strokes read well without meaning much, so they add neither
            // to the cost nor to the number of parts.
            if (pc == '"' || pc == '\'' || pc == ',' || pc == '1' || pc == 'l' || KlrCurlyQuote(pc)) continue;
            const int32_t pw = WidthOf(line.box(k)), ph = HeightOf(line.box(k));
            cost += line.rec(k).score;
            if (pc > 255 && 13 * pw < 10 * ph) cost += 300 * ph / pw;
            ++parts;
        }
        const int h2 = hyps.IndexOfRange(firstBox, lastBox);
        if (h2 < 0) continue;
        // The union is read once and kept in the store with its state, so another attempt at the
        // same range uses that reading.
        if (hyps.state(h2) <= cjk::kHypBoxSet) {
            hyps.SetUnionBox(h2);
            RecognizeSegment(ctx, h2, pitch, 0, true, false);
            hyps.state(h2) = cjk::kHypRecognised;
        }
        const cjk::SegmentHypothesis& whole = hyps.at(h2);
        const int32_t uw = WidthOf(whole.box), uh = HeightOf(whole.box);
        int32_t penalty = 0;
        if (cjk::BestCode(whole) > 255) {
            if (15 * uw < 10 * uh) {
                // The penalty grows with the distortion: a double-byte union 20 wide and 40 high
                // adds 300 x 40 / 20 = 600 to its score.
                penalty = 300 * uh / uw;
            } else if (hw > 0 && 12 * hw < 10 * uw) {
                penalty = 300 * uw / uh;
            }
        }
        // Merges if the union scores better than the mean of its parts, written without a
        // division. Parts of 900 and 1300 cost 2200; a union of 1000 gives 2000 and merges, one of
        // 1100 gives 2200 and does not. With no counted parts both sides are not comparable: 0 < 0
        // fails and nothing merges.
        if (static_cast<int64_t>(penalty + whole.score) * parts < cost) MergeSegments(ctx, from, to, 0);
    }
}

// ---------------------------------------------------------------------------
// Rule 6.

void AttachVowelStroke(KoreanLineContext* ctx) {
    const KlrLine line{ctx};
    cjk::HypothesisStore& hyps = ctx->hypotheses;
    const bool vertical = ctx->flow == 1;
    const int32_t pitch = KlrPitch(*ctx);
    auto bar = [](uint16_t c) { return c == '1' || c == 'I' || c == 'l' || c == '|'; };
    int j = 0;
    uint16_t carried = 0;  // the merged segment's code when the position is examined again
    bool again = false;
    while (j + 1 < line.count()) {
        const uint16_t c = j == 0 && !again ? 0 : (again ? carried : line.code(j));
        again = false;
        // In vertical flow the stroke comes before its syllable in the path, in horizontal flow
        // after it.
        const int syl = vertical ? j + 1 : j;
        const int piece = vertical ? j : j + 1;
        const uint16_t sc = line.code(syl);
        const uint16_t pc = line.code(piece);
        if (sc <= 255) {
            ++j;
            continue;
        }
        const uint16_t key = KlrSwap(sc);
        uint16_t value = 0;
        if (bar(pc)) {
            if (10 * (line.box(j + 1).right - line.box(j).left) < 12 * pitch && !(sc == kKlrChu && bar(c))) {
                // The first table asks for a gap under 6; the second is tried at any gap within
                // the width limit above when the first gave nothing.
                if (line.gap(j, j + 1) < 6) value = LookupCodePair(key, RightStrokePairsA, 74);
                if (value == 0) value = LookupCodePair(key, RightStrokePairsE, 89);
            }
        } else if (pc == '-' || pc == '.') {
            const int pb = line.first(piece);
            // boxGaps is indexed by the first box of a pair. The stroke is that box in vertical
            // flow; in horizontal flow it is the box before the stroke, which is why the index can
            // fall below zero and is checked.
            const int gapBox = vertical ? pb : pb - 1;
            if ((ctx->boxShapes[static_cast<size_t>(pb)] & kShapeInsideNeighbour) != 0 && gapBox >= 0 &&
                gapBox + 1 < ctx->boxCount && ctx->boxGaps[static_cast<size_t>(gapBox)] <= 2)
                value = LookupConfusableSyllable(key);
        }
        if (value == 0) {
            ++j;
            continue;
        }
        // Both segments' boxes as one hypothesis (one box longer than the
        // segment at j when the other is one box).
        const int h = hyps.IndexOfRange(line.first(j), line.last(j + 1));
        if (h < 0) {
            ++j;
            continue;
        }
        if (hyps.state(h) <= cjk::kHypBoxSet) hyps.SetUnionBox(h);
        // Read afresh even if the union already has a reading, since this call passes other
        // arguments than the rest of the rules do. A result that is not reliable leaves the path
        // as it was.
        RecognizeSegment(ctx, h, pitch, c, true, true);
        hyps.state(h) = cjk::kHypRecognised;
        if (cjk::BestDistance(hyps.at(h)) >= kReliableDistance) {
            ++j;
            continue;
        }
        ctx->segments[static_cast<size_t>(j)] = static_cast<uint16_t>(h);
        // Closes the gap left by the second segment. Position j is then examined again, so a
        // syllable can take a further stroke; each success shortens the path, so the loop ends.
        std::copy(ctx->segments.begin() + j + 2, ctx->segments.begin() + line.count(), ctx->segments.begin() + j + 1);
        --ctx->segmentCount;
        // The table's syllable is written only when the union's reading
        // holds it among its candidates.
        const uint16_t paired = KlrSwap(value);
        CandidateList& cand = hyps.at(h).cand;
        const bool confirmed = std::find(cand.codes, cand.codes + std::min<int>(cand.count, kMaxCandidates), paired) !=
                               cand.codes + std::min<int>(cand.count, kMaxCandidates);
        if (confirmed) PlaceCandidateCode(&cand, paired, 0);
        carried = cjk::BestCode(hyps.at(h));
        again = true;
    }
}

// ---------------------------------------------------------------------------
// Rule 7.

void MergePunctuationPairs(KoreanLineContext* ctx) {
    const KlrLine line{ctx};
    if (line.count() < 5) return;
    const int32_t pitch = KlrPitch(*ctx);
    auto quoteLike = [](uint16_t c) {
        return c == '\'' || c == ',' || c == 0x60 || c == kOpenSingleQuote || c == kCloseSingleQuote;
    };
    auto splitLetter = [](uint16_t c) {
        return c == '1' || c == 'F' || c == 'I' || c == ']' || c == 't' || c == '|' || c == '}';
    };
    // A mark is low against segment n.
    auto low = [&](const BoxRect& mark, int n) {
        const BoxRect& b = line.box(n);
        // Rows count upwards, so a mark is low when its bottom lies at least 0.4 of the
        // neighbour's height under the neighbour's top. For a top of 50 and a height of 40, that
        // is row 34 or below.
        return b.top - 4 * HeightOf(b) / 10 >= mark.bottom;
    };
    int i = 0;
    while (i < line.count()) {
        const uint16_t d = line.code(i);
        const bool hasNext = line.has(i + 1);
        const uint16_t ch = line.code(i + 1);
        const BoxRect db = line.box(i);
        // Two quote-like marks side by side form one double quote if an outer neighbour shows them
        // to be raised, which keeps two commas on the baseline apart. Past the end of the line ch
        // is 0, so the box of the next segment is read when it exists.
        if (quoteLike(d) && quoteLike(ch)) {
            const BoxRect& sb = line.box(i + 1);
            const bool raised = (line.has(i - 1) && !low(db, i - 1)) || (line.has(i + 2) && !low(sb, i + 2));
            if (raised && sb.left - db.right < HeightOf(db) && std::abs(sb.bottom - db.bottom) <= 4 &&
                MergeSegments(ctx, i, i + 1, 0) >= 0) {
                i += 1;
                continue;
            }
            ++i;
            continue;
        }
        if (i > 0 && splitLetter(d)) {
            if (10 * (db.right - line.box(i - 1).left) >= 12 * pitch) {
                ++i;
                continue;
            }
            const uint16_t l = line.code(i - 1);
            const BoxRect lb = line.box(i - 1);
            const int32_t lh = HeightOf(lb), dh = HeightOf(db);
            const int32_t ld = line.dist(i - 1);
            // A stroke that stands taller than a round letter or a 7 at both ends, with the letter
            // under 0.8 of its height, is taken for the other part of the same character.
            bool merge = false;
            if ((l == '0' || l == 'O' || l == 'o') && lb.top < db.top && lb.bottom - db.bottom > 2 &&
                10 * lh < 8 * dh) {
                merge = true;
            } else if (l == '7' && lb.top < db.top && db.bottom < lb.bottom && 10 * lh < 8 * dh) {
                merge = true;
            } else if (d == '}') {
                merge = true;
            } else if (l == kKlrPyo || (l == '8' && ld >= 1701) || (l == 'u' && ld >= 1501)) {
                // For these readings the shapes alone do not decide: the union is read on trial
                // and must reach a distance of 1499 or less before the path is touched.
                const int h = MergeSegmentsIntoHypothesis(ctx, i - 1, i, 0);
                merge = h >= 0 && cjk::BestDistance(ctx->hypotheses.at(h)) <= 1499;
            }
            // A poorly read left part is merged if no single-byte code stands on either side of
            // the pair, so pieces inside Latin words are not joined this way.
            if (!merge && ld >= 1851 && (!line.has(i - 2) || line.code(i - 2) > 255) && (ch == 0 || ch > 255))
                merge = true;
            if (merge && MergeSegments(ctx, i - 1, i, 0) >= 0) {
                continue;  // position i now holds the segment after the merged one
            }
            ++i;
            continue;
        }
        uint16_t forced = 0;
        if (hasNext && ctx->rotation == 1 && ctx->flow == 0) {
            if (d == '9' && (ch == '.' || ch == ':')) {
                forced = '?';
            } else if (ch == '.' && (d == 'l' || ((d == '1' || d == 'I') && i == 0))) {
                forced = '!';
            } else if (ch == '.' && (d == '\'' || d == ',') && WidthOf(db) > 3 * HeightOf(db)) {
                forced = '!';
            }
        }
        if (forced == 0 && hasNext && (d == 'v' || d == 'V') && (ch == 'v' || ch == 'V')) forced = 'w';
        if (forced != 0 && MergeSegments(ctx, i, i + 1, forced) >= 0) {
            i += 1;
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Rule 8.

void MergeDashRuns(KoreanLineContext* ctx) {
    if (ctx->rotation != 0 && ctx->rotation != 2) return;
    if (ctx->lineNode == nullptr) return;
    const KlrLine line{ctx};
    const int32_t reach = static_cast<int32_t>(13.0f * ctx->pitch / 10.0f);
    const BoxRect& lb = ctx->lineNode->box;
    const int32_t lineMiddle = (lb.top + lb.bottom) / 2;
    const int32_t lineBottom = std::min(lb.top, lb.bottom);
    // Flat means under 11 rows high and nearer the line's middle than its bottom. In a line from
    // row 0 to 40 the piece's middle must be above row 10, which leaves full stops and underlines
    // out.
    auto flat = [&](int i) {
        const BoxRect& b = line.box(i);
        const int32_t middle = (b.top + b.bottom) / 2;
        return HeightOf(b) < 11 && std::abs(middle - lineMiddle) < std::abs(middle - lineBottom);
    };
    int runStart = -1, runEnd = -1;
    bool grown = false;
    int i = 0;
    while (i < line.count()) {
        if (flat(i)) {
            // The limit of 1.3 pitches is measured from the start of the run, not from piece to
            // piece. A flat segment beyond it starts a run of its own.
            if (runStart >= 0 && line.box(i).right - line.box(runStart).left <= reach) {
                runEnd = i;
                grown = true;
            } else {
                runStart = runEnd = i;
            }
            ++i;
            continue;
        }
        if (runStart >= 0 && grown) {
            grown = false;
            // A run of one piece is no run to merge.
            if (runEnd > runStart) {
                const BoxRect u = KlrUnion(line.box(runStart), line.box(runEnd));
                bool longPiece = false;
                for (int k = runStart; k <= runEnd; ++k)
                    longPiece |= WidthOf(line.box(k)) * 10 >= 15 * HeightOf(line.box(k));
                // At least one piece must itself be 1.5 times as wide as high, so a row of plain
                // dots does not become a dash.
                if (WidthOf(u) * 10 >= 15 * HeightOf(u) && longPiece) {
                    const int h = MergeSegments(ctx, runStart, runEnd, '-');
                    if (h >= 0) {
                        if (WidthOf(ctx->hypotheses.at(h).box) > 15)
                            PlaceCandidateCode(&ctx->hypotheses.at(h).cand, kKlrHanjaOne, 1);
                        // The merged dash sits at runStart and the segment that ended the run
                        // right after it. A run at 3 to 5 ended by 6 becomes 3, its end moves to
                        // 4, and the scan goes on at 5.
                        i = runStart + 2;  // after the segment that ended the run
                        runStart = runEnd = -1;
                        continue;
                    }
                }
            }
        }
        runStart = runEnd = -1;
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Rule 9.

void MergeNarrowToHangulBox(KoreanLineContext* ctx) {
    const int32_t hw = ctx->hangulWidth, hh = ctx->hangulHeight;
    if (hw == 0) return;
    const KlrLine line{ctx};
    // The pieces of one syllable stand close together: the gap must be under 3, or under a tenth
    // of the Hangul width from 30 up, so under 4 for a width of 40.
    const int32_t tolerance = hw < 30 ? 3 : hw / 10;
    auto hangulOrNone = [&](int k) { return !line.has(k) || line.code(k) == 0 || line.code(k) > 255; };
    auto fits = [&](int a, int b) {
        if (line.gap(a, b) >= tolerance) return false;
        const BoxRect u = KlrUnion(line.box(a), line.box(b));
        return std::abs(WidthOf(u) - hw) <= 3 && std::abs(u.top - u.bottom + 1 - hh) <= 3;
    };
    int i = 0;
    while (i < line.count()) {
        const uint16_t c = line.code(i);
        const int32_t w = WidthOf(line.box(i)), h = HeightOf(line.box(i));
        // A narrow single-byte reading between Hangul segments, or at the edge of the line, is
        // taken for a misread part of a syllable. Brackets have the same slim shape and are kept.
        if (c != 0 && c <= 255 && c != '(' && c != ')' && 2 * w <= hw && h >= 2 * w && hangulOrNone(i - 1) &&
            hangulOrNone(i + 1)) {
            // The left neighbour is tried first. After that merge position i already holds the
            // following segment, so i stays; after a merge to the right, i holds the merged
            // segment and is passed.
            if (line.has(i - 1) && fits(i - 1, i) && MergeSegments(ctx, i - 1, i, 0) >= 0) continue;
            if (line.has(i + 1) && fits(i, i + 1) && MergeSegments(ctx, i, i + 1, 0) >= 0) {
                ++i;
                continue;
            }
        }
        ++i;
    }
}

// The order matters. Brackets are repaired first because later merges could bury their pieces. The
// sizes are measured next, before the rules that read them, and are not measured again after later
// changes. Wide segments are split before narrow ones are merged, so pieces from a split can still
// be joined to a better neighbour. An empty path is turned away here, so the rules start with at
// least one segment.
void ApplyLineRules(KoreanLineContext* ctx) {
    if (ctx == nullptr || ctx->segmentCount < 1) return;
    RepairBracketPairs(ctx);
    MeasureSegmentSizes(ctx);
    JoinHalfSyllables(ctx);
    SplitWideMergedSegments(ctx);
    MergeNarrowIntoSquare(ctx);
    AttachVowelStroke(ctx);
    MergePunctuationPairs(ctx);
    MergeDashRuns(ctx);
    MergeNarrowToHangulBox(ctx);
}

}  // namespace engine::korean
