/*
 * Turns a block's character records into running text, in place. Each line is a run of records
 * closed by a mark, a record with a negative count whose box is the line's box. Measuring indexes
 * the marks, joins row pieces outside CJK languages, and fills a table of heights, gaps, flags and
 * a paragraph threshold. DecideLineBreaks then works from that table, and the rewrite reads one
 * decision per line from the mark's first code. The order is fixed, because the table holds
 * positions in the list and the rewrite moves records.
 */
#include "api/document/block_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "api/phrase/word_under_point.h"
#include "base/engine_status.h"
#include "base/recog_mode.h"
#include "postproc/linepost/line_utils.h"

namespace engine {
namespace {

using Wide = int64_t;

// Both values make a record a mark; -2 also ends the list, so nothing after it is read.
constexpr int16_t kLineEnd = -1;
constexpr int16_t kListEnd = -2;
constexpr uint16_t kSpace = 32;
constexpr uint16_t kLineFeed = 10;
constexpr int32_t kNoHeight = 32767;
constexpr int32_t kOneRowGap = -1;  // the gap of lines on one row (column) or overlapping
// Overlap length per measured gap segment.
constexpr Wide kGapSegment = 128;

// Marks are stored as unsigned 16-bit values, so the cast turns 65535 back into -1 and 65534 into
// -2.
int16_t Count(const CharCandidate& r) {
    return static_cast<int16_t>(r.count);
}
bool IsMark(const CharCandidate& r) {
    return Count(r) < 0;
}
bool IsSpace(const CharCandidate& r) {
    return r.codes[0] == kSpace;
}
// Edges are inclusive: left 10 and right 19 make a width of 10. The 64-bit type keeps the products
// in later comparisons from overflowing.
Wide W(const CharCandidate& b) {
    return Wide{b.right} - b.left + 1;
}
Wide H(const CharCandidate& b) {
    return Wide{b.bottom} - b.top + 1;
}
// Rows two boxes share, less half the smaller height: >= 0 on one row.
bool OnOneRow(const CharCandidate& a, const CharCandidate& b) {
    // The shared extent leaves out the +1 that H adds. Two boxes of height 20 with tops 10 and 19
    // give 29 - 19 = 10 and pass; with tops 10 and 20 they give 9 and fail. Separate boxes give a
    // negative value.
    return 2 * (Wide{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top)) >= std::min(H(a), H(b));
}
bool InOneColumn(const CharCandidate& a, const CharCandidate& b) {
    return 2 * (Wide{std::min(a.right, b.right)} - std::max(a.left, b.left)) >= std::min(W(a), W(b));
}

// A one-code record (a space or a line feed) with the given box.
void MakeCharRecord(CharCandidate* r, int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t code) {
    *r = CharCandidate{};
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
    r->count = 1;
    r->codes[0] = code;
}

// The box starts with its left and top at the maximum, so the first mark replaces them. The wide
// and tall counts are votes for the writing direction.
struct LineIndex {
    int32_t n = 0;
    BlockBox box{kNoHeight, kNoHeight, 0, 0};
    int32_t wide = 0;
    int32_t tall = 0;
};

// Indexes the marks of the first kBlockMaxLines lines and clears their
// codes.
LineIndex IndexLines(CharCandidate* list, int32_t capacity, int32_t* markIndex) {
    LineIndex index;
    for (int32_t i = 0; i < capacity; ++i) {
        CharCandidate& r = list[i];
        if (!IsMark(r)) continue;
        r.codes[0] = 0;
        markIndex[index.n++] = i;
        index.box.left = std::min(index.box.left, r.left);
        index.box.top = std::min(index.box.top, r.top);
        index.box.right = std::max(index.box.right, r.right);
        index.box.bottom = std::max(index.box.bottom, r.bottom);
        // A line votes only when one side is at least twice the other: 100 by 50 is wide, 90 by 50
        // counts for neither.
        if (W(r) >= 2 * H(r)) {
            ++index.wide;
        } else if (H(r) >= 2 * W(r)) {
            ++index.tall;
        }
        // Stopping at kBlockMaxLines keeps the writes inside markIndex, which has that many
        // entries.
        if (Count(r) == kListEnd || index.n == kBlockMaxLines) break;
    }
    return index;
}

// Line k runs from here up to, but not including, markIndex[k]; when the two are equal the line is
// empty.
int32_t LineBegin(const int32_t* markIndex, int32_t k) {
    return k == 0 ? 0 : markIndex[k - 1] + 1;
}

// Lines k and k + 1 are pieces of one row that line finding cut apart.
bool Joinable(const CharCandidate* list, const int32_t* markIndex, int32_t k) {
    const int32_t beginA = LineBegin(markIndex, k), beginB = markIndex[k] + 1;
    const CharCandidate &a = list[markIndex[k]], &b = list[markIndex[k + 1]];
    // Both lines need a record, because joining reads the neighbours on each side of the mark.
    if (markIndex[k] == beginA || markIndex[k + 1] == beginB) return false;
    if (b.left <= a.right || !OnOneRow(a, b)) return false;
    // A line of a single record joins only if it is at most 1.5 times as high as the next line's
    // first record: 30 against 20 passes, 31 does not.
    return markIndex[k] - beginA > 1 || H(a) * 10 <= 15 * H(list[beginB]);
}

// Joins every run of joinable lines into one line in place. True when a
// line was joined.
bool JoinRowPieces(CharCandidate* list, const int32_t* markIndex, int32_t n) {
    int32_t k = 0;
    while (k + 1 < n && !Joinable(list, markIndex, k)) ++k;
    if (k + 1 >= n) return false;
    // Decide every pair before the first mark changes.
    bool joinable[kBlockMaxLines] = {};
    // Joining turns marks into spaces and widens the last box, so later tests would see changed
    // records. Pairs before k have already failed the test.
    for (int32_t j = k; j + 1 < n; ++j) joinable[j] = Joinable(list, markIndex, j);
    while (k < n) {
        if (k + 1 >= n || !joinable[k]) {
            ++k;
            continue;
        }
        const int32_t r = k;
        int32_t m = k;
        while (m + 1 < n && joinable[m]) ++m;
        // The run's last mark survives because it may be the one that ends the list. Its right
        // edge already fits, as each piece starts to the right of the one before.
        CharCandidate joined = list[markIndex[m]];
        joined.left = list[markIndex[r]].left;
        for (int32_t j = r; j <= m; ++j) {
            joined.top = std::min(joined.top, list[markIndex[j]].top);
            joined.bottom = std::max(joined.bottom, list[markIndex[j]].bottom);
        }
        joined.codes[0] = 0;
        for (int32_t j = r; j < m; ++j) {
            const CharCandidate& last = list[markIndex[j] - 1];
            const CharCandidate& first = list[markIndex[j] + 1];
            // Each inner mark becomes a space filling the distance between its neighbours. The
            // number of records stays the same, but markIndex is now out of date and the caller
            // must index again.
            MakeCharRecord(&list[markIndex[j]], last.right, std::min(last.top, first.top), first.left,
                           std::max(last.bottom, first.bottom), kSpace);
        }
        list[markIndex[m]] = joined;
        k = m + 1;
    }
    return true;
}

// The arrays are borrowed and hold one entry per line. minHeight stays kNoHeight when no line has
// enough characters to set it.
struct LineMeasures {
    int32_t* height;
    int32_t* flags;
    int32_t minHeight = kNoHeight;
};

// Typical character height and script flags of each line.
void MeasureHeights(const CharCandidate* list, const int32_t* markIndex, int32_t n, bool scripts, bool cjk,
                    LineMeasures* out) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t begin = LineBegin(markIndex, i), end = markIndex[i];
        int32_t flags = 0;
        Wide capitals = 0, narrowSum = 0, narrowCount = 0, allSum = 0, allCount = 0;
        for (int32_t j = begin; j < end; ++j) {
            const CharCandidate& r = list[j];
            if (IsSpace(r)) continue;
            const uint16_t c = r.codes[0];
            if (scripts) {
                if (IsCJKCharacter(c)) {
                    flags |= kLineHasCjk;
                } else if (IsLatinLetter(c)) {
                    flags |= kLineHasLatin;
                    if (c >= 'A' && c <= 'Z') ++capitals;
                } else if (IsAsciiDigit(c)) {
                    flags |= kLineHasDigit;
                } else {
                    flags |= kLineHasOther;
                }
            }
            const Wide h = H(r);
            // The rough height comes from records less than twice as wide as they are tall; flat
            // ones such as dashes count only when a line has nothing else.
            if (W(r) < 2 * h) {
                narrowSum += h;
                ++narrowCount;
            }
            allSum += h;
            ++allCount;
        }
        // A line of spaces only (or an empty one) has height 0.
        const Wide h0 = narrowCount > 0 ? narrowSum / narrowCount : allCount > 0 ? allSum / allCount : 0;
        // Spaces are part of the total: 6 capitals among 11 records pass, among 12 they do not.
        if (scripts && 2 * capitals > end - begin) flags |= kLineMostlyCapitals;
        Wide sum = 0, count = 0, cjkSum = 0, cjkCount = 0;
        for (int32_t j = begin; j < end; ++j) {
            const CharCandidate& r = list[j];
            if (IsSpace(r)) continue;
            const Wide h = H(r);
            // The second pass drops outliers around the rough height: with h0 at 20, heights 11 to
            // 59 stay.
            if (!(h0 < 2 * h && h < 3 * h0 && W(r) < 2 * h)) continue;
            sum += h;
            ++count;
            if (cjk && IsCJKCharacter(r.codes[0])) {
                cjkSum += h;
                ++cjkCount;
            }
        }
        Wide typical = count > 0 ? sum / count : h0;
        // Smaller letters can pull the mean down, so CJK characters may only raise it. Two of
        // height 30 beside two of 18 average 24, and the line gets 30.
        if (cjkCount > 0) typical = std::max(typical, cjkSum / cjkCount);
        out->height[i] = static_cast<int32_t>(typical);
        out->flags[i] = flags;
        // Lines with four or fewer counted characters are too short to set the block's minimum.
        if (count > 4) out->minHeight = std::min(out->minHeight, out->height[i]);
    }
}

// The side of a record along the line direction.
Wide Start(const CharCandidate& r, bool vertical) {
    return vertical ? r.top : r.left;
}
Wide End(const CharCandidate& r, bool vertical) {
    return vertical ? r.bottom : r.right;
}

// Gap between line k and line k + 1: kOneRowGap when they stand on one row
// (column) or overlap; else measured across the lines' common stretch in
// segments of about kGapSegment pixels.
int32_t MeasureGap(const CharCandidate* list, const int32_t* markIndex, int32_t k, bool vertical) {
    const CharCandidate &a = list[markIndex[k]], &b = list[markIndex[k + 1]];
    const Wide start = std::max(Start(a, vertical), Start(b, vertical));
    const Wide end = std::min(End(a, vertical), End(b, vertical));
    const Wide span = end - start + 1;
    // Vertical lines follow each other from right to left, so the next column's right edge is
    // taken from this one's left edge.
    const Wide across = vertical ? Wide{a.left} - b.right : Wide{b.top} - a.bottom;
    if (span < 1) {
        const bool oneRow = vertical ? a.bottom < b.top && InOneColumn(a, b) : a.right < b.left && OnOneRow(a, b);
        if (oneRow || across < 0) return kOneRowGap;
        return static_cast<int32_t>(across);
    }
    // A span of 300 from position 0 gives two segments, 0 to 150 and 151 to 300; a span below 256
    // gives one.
    const Wide segments = std::max<Wide>(1, span / kGapSegment);
    int32_t ia = LineBegin(markIndex, k), ib = markIndex[k] + 1;
    Wide sum = 0, measured = 0;
    for (Wide s = 0; s < segments; ++s) {
        const Wide from = s == 0 ? start : start + s * span / segments + 1;
        const Wide to = start + (s + 1) * span / segments;
        bool haveA = false, haveB = false;
        Wide edgeA = 0, edgeB = 0;
        // ia and ib carry on from segment to segment, so each record is visited at most once. This
        // relies on records standing in order along the line, since the loop stops at the first
        // one starting past the segment.
        for (; ia < markIndex[k] && Start(list[ia], vertical) <= to; ++ia) {
            const CharCandidate& r = list[ia];
            if (IsSpace(r) || End(r, vertical) < from) continue;
            // Line k: its lowest bottom (vertical: its leftmost left).
            const Wide edge = vertical ? r.left : r.bottom;
            edgeA = !haveA ? edge : vertical ? std::min(edgeA, edge) : std::max(edgeA, edge);
            haveA = true;
        }
        for (; ib < markIndex[k + 1] && Start(list[ib], vertical) <= to; ++ib) {
            const CharCandidate& r = list[ib];
            if (IsSpace(r) || End(r, vertical) < from) continue;
            // Line k + 1: its highest top (vertical: its rightmost right).
            const Wide edge = vertical ? r.right : r.top;
            edgeB = !haveB ? edge : vertical ? std::max(edgeB, edge) : std::min(edgeB, edge);
            haveB = true;
        }
        // A segment with characters in only one of the lines shows no distance and is left out of
        // the mean.
        if (haveA && haveB) {
            sum += vertical ? edgeA - edgeB : edgeB - edgeA;
            ++measured;
        }
    }
    // Without a usable segment the distance between the line boxes serves instead. Clamping at 0
    // keeps touching lines apart from kOneRowGap, which is negative.
    const Wide gap = measured > 0 ? sum / measured : across;
    return static_cast<int32_t>(std::max<Wide>(gap, 0));
}

// The gap above which a new paragraph begins.
int32_t ParagraphThreshold(const int32_t* gap, int32_t count, int32_t minHeight) {
    // Gaps 10, 10, 10, 30 have mean 15 and limit 19. The small group gives 10 + 1 = 11, the middle
    // group 30, and x is 41 / 2 = 20. The final clamp to 22..44 makes the threshold 22, so only
    // the gap of 30 exceeds it.
    Wide positiveSum = 0, positives = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (gap[k] > 0) {
            positiveSum += gap[k];
            ++positives;
        }
    }
    const Wide g = positives > 0 ? positiveSum / positives : 0;
    const Wide t13 = g * 13 / 10;
    Wide smallSum = 0, smalls = 0, middleSum = 0, middles = 0;
    for (int32_t k = 0; k < count; ++k) {
        // A gap of 0 counts as small here although the mean above left it out; gaps beyond three
        // times the limit join neither group.
        if (gap[k] < 0) continue;
        if (gap[k] <= t13) {
            smallSum += gap[k];
            ++smalls;
        } else if (gap[k] <= 3 * t13) {
            middleSum += gap[k];
            ++middles;
        }
    }
    const Wide small = smalls > 0 ? smallSum / smalls + 1 : 0;
    const Wide middle = middles > 0 ? middleSum / middles : 0;
    // With one group missing there is nothing to separate, so the mean decides: even gaps of 10
    // give 15.
    if (small < 1 || middle < 1) return static_cast<int32_t>(g * 15 / 10);
    Wide x = (small + middle) / 2;
    if (x > 3 * small) {
        x = 3 * small;
    } else {
        x = std::max(x, small + 3);
        x = std::max(x, 3 * small / 2);
    }
    // Tall text lifts a low threshold and bypasses the clamp: x at 20 with a minimum height of 50
    // returns 25.
    if (minHeight != kNoHeight && 2 * x < minHeight) return minHeight / 2;
    return static_cast<int32_t>(std::clamp(x, 2 * small, 4 * small));
}

}  // namespace

int32_t MeasureBlockLines(uint32_t modeMask, CharCandidate* list, int32_t capacity, BlockLines* lines) {
    if (list == nullptr || capacity <= 0 || lines == nullptr) return kStatusBadArgument;
    const int32_t language = ModeLanguageCode(modeMask);
    const bool cjk = IsCjkLanguage(language);
    lines->markIndex.reset(new (std::nothrow) int32_t[kBlockMaxLines]);
    if (!lines->markIndex) return kStatusBadArgument;
    int32_t* markIndex = lines->markIndex.get();
    LineIndex index = IndexLines(list, capacity, markIndex);
    if (index.n == 0) return kStatusBadArgument;
    // Only CJK blocks can be vertical, and a tie between tall and wide lines counts as horizontal.
    const bool vertical = cjk && index.tall > index.wide;
    // After a join the old positions include records that are now spaces, so the marks, box and
    // votes are gathered afresh.
    if (!cjk && JoinRowPieces(list, markIndex, index.n)) index = IndexLines(list, capacity, markIndex);
    const int32_t n = index.n;

    // One allocation holds three arrays of n entries: heights, then gaps, then flags.
    lines->metrics.reset(new (std::nothrow) int32_t[3 * static_cast<size_t>(n)]);
    if (!lines->metrics) return kStatusBadArgument;
    int32_t* height = lines->metrics.get();
    int32_t* gap = height + n;
    int32_t* flags = gap + n;
    LineMeasures measures{height, flags};
    MeasureHeights(list, markIndex, n, cjk && !vertical, cjk, &measures);
    for (int32_t k = 0; k + 1 < n; ++k) gap[k] = MeasureGap(list, markIndex, k, vertical);
    // The last line has no successor; its entry is only a filler and is kept out of the threshold.
    gap[n - 1] = 0;

    // The table borrows its pointers from lines, so it is valid only while that object lives and
    // is not measured again.
    BlockLineTable& t = lines->table;
    t.n = n;
    t.markIndex = markIndex;
    t.height = height;
    t.gap = gap;
    t.flags = flags;
    t.threshold = ParagraphThreshold(gap, n - 1, measures.minHeight);
    t.blockBox = index.box;
    t.vertical = vertical;
    t.language = language;
    return 0;
}

int32_t RewriteBlockList(const BlockLineTable& table, CharCandidate* list, int32_t capacity) {
    if (list == nullptr || table.n <= 0 || capacity <= 0) return kStatusBadArgument;
    // The measured lines and the whole lines after them.
    int32_t copyEnd = table.markIndex[table.n - 1] + 1;
    // Lines beyond the measured ones are carried along up to the last mark found. The copy
    // therefore ends in a mark, which is what stops the unbounded search for a mark below.
    if (Count(list[copyEnd - 1]) != kListEnd) {
        for (int32_t j = copyEnd; j < capacity; ++j) {
            if (!IsMark(list[j])) continue;
            copyEnd = j + 1;
            if (Count(list[j]) == kListEnd) break;
        }
    }
    std::unique_ptr<CharCandidate[]> copy(new (std::nothrow) CharCandidate[copyEnd]);
    if (!copy) return kStatusBadArgument;
    // Inserted records can push the output ahead of the input, so writing from the list itself
    // would destroy lines not yet read.
    std::memcpy(copy.get(), list, sizeof(CharCandidate) * static_cast<size_t>(copyEnd));

    int32_t written = 0, lastMark = -1;
    for (int32_t begin = 0, line = 0; begin < copyEnd; ++line) {
        int32_t mark = begin;
        while (!IsMark(copy[mark])) ++mark;
        int32_t count = mark - begin;
        const uint16_t d = line < table.n ? copy[mark].codes[0] : uint16_t{kJoinDirect};
        bool insert = d >= kJoinSpace;
        // The line, its inserted record and its mark must all fit. With capacity 10, 6 written and
        // 4 to come, 11 slots are needed, so 3 records are copied and the mark takes the last
        // slot.
        const bool cut = written + count + (insert ? 1 : 0) + 1 > capacity;
        if (cut) {
            count = capacity - written - 1;
            insert = false;
        }
        std::memcpy(list + written, copy.get() + begin, sizeof(CharCandidate) * static_cast<size_t>(count));
        written += count;
        // Stepping back lets the next write replace the line's last record. After a cut, the last
        // record copied may not be the line's end, so it stays.
        if (d == kJoinHyphen && !cut && count > 0) --written;
        CharCandidate& m = copy[mark];
        if (insert) {
            // The added character gets a one-pixel box at the lower right corner of the line.
            MakeCharRecord(&list[written++], m.right, m.bottom, m.right, m.bottom,
                           d == kJoinSpace ? kSpace : kLineFeed);
        }
        // The decision has been used and must not remain as text. Each mark is written as a plain
        // line end, and the last one is changed after the loop, wherever the output stopped.
        m.codes[0] = 0;
        m.count = static_cast<uint16_t>(kLineEnd);
        lastMark = written;
        list[written++] = m;
        if (cut || written == capacity) break;
        begin = mark + 1;
    }
    list[lastMark].count = static_cast<uint16_t>(kListEnd);
    return 0;
}

int32_t AssembleBlockText(uint32_t modeMask, CharCandidate* list, int32_t capacity) {
    if (list == nullptr || capacity <= 0) return kStatusBadArgument;
    // A list without a line has nothing to assemble.
    if (Count(list[0]) == kListEnd) return 0;
    // Owns the arrays behind the table, so it must outlive the rewrite.
    BlockLines lines;
    if (MeasureBlockLines(modeMask, list, capacity, &lines) != 0) return kStatusBadArgument;
    DecideLineBreaks(lines.table, list);
    RewriteBlockList(lines.table, list, capacity);
    return 0;
}

}  // namespace engine
