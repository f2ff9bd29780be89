/*
 * Finds where a box of touching characters can be split and measures how closely two neighbouring
 * boxes approach. For splitting, CountInk and MeasureInkExtents describe each column,
 * MarkCutColumns turns that into marks, SelectCutColumns or SelectLeadingCuts refines the marks
 * into cut positions, and PiecesFromCuts makes trimmed boxes from them. These steps share
 * caller-owned arrays indexed from the box's left edge, so the same box and the column mode must
 * be used throughout. MinimumInkGap and FindTouchRow work directly on the image instead.
 */
#include "modules/cjk/cjk_ink_profile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/ink_profile.h"
#include "base/memory_shortage.h"
#include "modules/cjk/cjk_char_image.h"

namespace engine::cjk::ink {
namespace {

bool IsMono(const BITMAPPTR& image) {
    return image.header != nullptr && image.bits != nullptr && image.header->biBitCount == 1 &&
           image.header->biWidth > 0 && image.header->biHeight != 0;
}

// An image that is not a usable 1-bit bitmap reports size 0, so InkAt rejects every coordinate
// before it touches the header or the bits.
int ImageWidth(const BITMAPPTR& image) {
    return IsMono(image) ? image.header->biWidth : 0;
}
int ImageHeight(const BITMAPPTR& image) {
    return IsMono(image) ? std::abs(image.header->biHeight) : 0;
}

// Ink at (x, y), y from the bottom row; paper outside the image.
bool InkAt(const BITMAPPTR& image, int x, int y) {
    if (x < 0 || y < 0 || x >= ImageWidth(image) || y >= ImageHeight(image)) return false;
    // The leftmost pixel of a byte is its highest bit, and a clear bit is ink: x = 10 tests mask
    // 0x20 of the row's second byte.
    const uint64_t stride = BitmapStride(image.header->biWidth, 1);
    return (image.bits[stride * static_cast<uint64_t>(y) + (x >> 3)] & (0x80 >> (x & 7))) == 0;
}

// The box clipped to the image; false when nothing of it is inside.
bool ClipToImage(const BITMAPPTR& image, BoxRect* box) {
    // Rows count upwards, so top is the larger value. The box is left unchanged when the result is
    // false.
    const int l = std::max<int>(box->left, 0), r = std::min<int>(box->right, ImageWidth(image) - 1);
    const int b = std::max<int>(box->bottom, 0), t = std::min<int>(box->top, ImageHeight(image) - 1);
    if (l > r || b > t) return false;
    *box = BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
    return true;
}

int BoxHeight(const BoxRect& box) {
    return std::abs(box.top - box.bottom) + 1;
}

// Per row y of [bottom, top]: the last ink column of A (from its right edge)
// and the first ink column of B (from its left edge); calls visit(y, lastA,
// firstB) for rows where both have ink.
template <typename Visit>
void ForFacingRows(const BITMAPPTR& image, const BoxRect& a, const BoxRect& b, Visit&& visit) {
    // The loop covers the rows of both boxes together, but rows outside either one are skipped, so
    // only shared rows are visited. If the boxes overlap, firstB can be at or left of lastA.
    const int bottom = std::min(a.bottom, b.bottom), top = std::max(a.top, b.top);
    for (int y = bottom; y <= top; ++y) {
        if (y < a.bottom || y > a.top || y < b.bottom || y > b.top) continue;
        int lastA = a.left - 1;
        for (int x = a.right; x >= a.left; --x) {
            if (InkAt(image, x, y)) {
                lastA = x;
                break;
            }
        }
        if (lastA < a.left) continue;
        int firstB = b.right + 1;
        for (int x = b.left; x <= b.right; ++x) {
            if (InkAt(image, x, y)) {
                firstB = x;
                break;
            }
        }
        if (firstB > b.right) continue;
        visit(y, lastA, firstB);
    }
}

// A view into the caller's arrays that owns nothing. All columns are relative to the box, while
// the top and bottom values are image rows.
struct Profile {
    const uint16_t* counts;
    const int16_t* extent;  // per column
    const int16_t* top;     // top ink row
    const int16_t* bottom;  // bottom ink row
    int width;
    int height;
};

// The values array holds three blocks of one entry per column, as MeasureInkExtents writes them.
// For a box 20 columns wide, extents are at 0-19, top rows at 20-39 and bottom rows at 40-59.
Profile MakeProfile(const uint16_t* counts, const int16_t* values, const BoxRect& box) {
    const int w = ProfileLength(box, kColumns);
    return Profile{counts, values, values + w, values + 2 * w, w, BoxHeight(box)};
}

// The thinning of the run rule and the cut rules of one run [first, last]
// that begins with a thin mark. Returns the spread of its counts (largest -
// smallest).
int MarkRunCuts(const Profile& p, uint8_t* marks, int first, int last) {
    int minCol = first;
    int lo = p.counts[first], hi = p.counts[first];
    for (int i = first; i <= last; ++i) {
        if (p.counts[i] < p.counts[minCol]) minCol = i;
        lo = std::min<int>(lo, p.counts[i]);
        hi = std::max<int>(hi, p.counts[i]);
    }
    // The first column with the smallest count becomes a cut, except column 0 of the box.
    if (minCol != 0) marks[minCol] = kMarkCut;
    // A nearly flat run has no clear weakest column, so its ends and middle are offered as well: a
    // run 10-15 with counts from 2 to 4 gets cuts at 10, 12 and 15.
    if (hi - lo <= 3) {
        marks[first] = kMarkCut;
        marks[(first + last) / 2] = kMarkCut;
        marks[last] = kMarkCut;
    } else if (last - first + 1 > 4) {
        // In a longer, uneven run, the right half is searched for one more cut, and the first
        // column that meets a condition ends the search. The last condition holds when all ink of
        // the column lies below that of the minimum column.
        for (int k = (first + last) / 2; k <= last; ++k) {
            const bool rises = k + 1 < p.width && p.counts[k + 1] > p.counts[k] + 3;
            const bool aboveMin = p.counts[k] > lo + 3 && p.top[minCol] >= p.bottom[last];
            const bool belowMin = p.top[k] < p.bottom[minCol];
            if (rises || aboveMin || belowMin) {
                marks[k] = kMarkCut;
                break;
            }
        }
    }
    return hi - lo;
}

// Rewrites marks in place: runs first, then the spacing of cuts, then the output. With
// leadingOnly, run processing stops after the first run whose counts differ by less than 4, and at
// most two cuts are returned.
int SelectCuts(uint8_t* marks, const uint16_t* counts, const int16_t* values, const BoxRect& box, int* cuts,
               int maxCuts, bool leadingOnly) {
    if (marks == nullptr || counts == nullptr || values == nullptr || cuts == nullptr || maxCuts <= 0) return 0;
    const Profile p = MakeProfile(counts, values, box);
    for (int i = 0; i < p.width;) {
        if (marks[i] != kMarkThin) {
            // A run that begins with a cut mark is not a run of this rule.
            if (marks[i] == kMarkCut)
                while (i < p.width && marks[i] != kMarkNone) ++i;
            else
                ++i;
            continue;
        }
        int last = i;
        while (last + 1 < p.width && marks[last + 1] != kMarkNone) ++last;
        const int spread = MarkRunCuts(p, marks, i, last);
        i = last + 1;
        if (leadingOnly && spread < 4) break;
    }
    // Of two cuts at most three columns apart, one stays.
    int kept = -1;
    // The later cut wins only if its column has less ink and the extent just right of the kept cut
    // changes by less than half the height. With height 40, counts 5 at column 10 and 2 at column
    // 12 move the cut to 12 if that change is below 20. A dropped cut leaves kept as it was, so
    // the next one is compared with the same column.
    for (int i = 0; i < p.width; ++i) {
        if (marks[i] != kMarkCut) continue;
        if (kept >= 0 && i - kept <= 3) {
            const int change = kept + 1 < p.width ? std::abs(p.extent[kept + 1] - p.extent[kept]) : 0;
            if (p.counts[i] < p.counts[kept] && 2 * change < p.height) {
                marks[kept] = kMarkNone;
                kept = i;
            } else {
                marks[i] = kMarkNone;
            }
            continue;
        }
        kept = i;
    }
    const int limit = leadingOnly ? std::min(maxCuts, 2) : maxCuts;
    int n = 0;
    // Cuts come out in ascending order as image columns; those beyond the limit are lost from the
    // right.
    for (int i = 0; i < p.width && n < limit; ++i) {
        if (marks[i] == kMarkCut) cuts[n++] = box.left + i;
    }
    return n;
}

}  // namespace

int ProfileLength(const BoxRect& box, int mode) {
    return mode == kRows ? BoxHeight(box) : std::abs(box.right - box.left) + 1;
}

// Nothing is written when the image is unusable or the box misses it, so the caller must have
// initialised the counters. For a box starting at column -3, counting begins at counts + 3.
void CountInk(const BITMAPPTR& image, const BoxRect& box, uint16_t* counts, int mode) {
    if (counts == nullptr || !IsMono(image)) return;
    BoxRect inside = box;
    if (!ClipToImage(image, &inside)) return;
    // The counters of the clipped part start at its offset in the box.
    uint16_t* first = mode == kRows ? counts + (inside.bottom - box.bottom) : counts + (inside.left - box.left);
    ProjectInkProfile(static_cast<uint16_t>(image.header->biWidth), static_cast<uint16_t>(ImageHeight(image)),
                      image.bits, inside.left, inside.bottom, inside.right, inside.top, first, mode == kRows ? 1 : 0);
}

// Needs room for three values per row or column. The extent runs from the first to the last ink
// pixel, gaps included: ink at rows 4 and 9 gives extent 6, high 9 and low 4.
void MeasureInkExtents(const BITMAPPTR& image, const BoxRect& box, int16_t* values, int mode) {
    if (values == nullptr) return;
    const int n = ProfileLength(box, mode);
    int16_t* extent = values;
    int16_t* high = values + n;
    int16_t* low = values + 2 * n;
    for (int i = 0; i < n; ++i) {
        if (mode == kRows) {
            const int y = box.bottom + i;
            int last = box.right;
            while (last >= box.left && !InkAt(image, last, y)) --last;
            int first = box.left;
            while (first <= box.right && !InkAt(image, first, y)) ++first;
            if (last < box.left) {
                extent[i] = 0;
                high[i] = box.left;
                low[i] = box.right;
            } else {
                extent[i] = static_cast<int16_t>(last - first + 1);
                high[i] = static_cast<int16_t>(last);
                low[i] = static_cast<int16_t>(first);
            }
        } else {
            const int x = box.left + i;
            int top = box.top;
            while (top >= box.bottom && !InkAt(image, x, top)) --top;
            int bottom = box.bottom;
            while (bottom <= box.top && !InkAt(image, x, bottom)) ++bottom;
            // A blank column gets extent 0 and crossed limits, with high at the box's bottom and
            // low at its top, so readers must recognise it by the extent.
            if (top < box.bottom) {
                extent[i] = 0;
                high[i] = box.bottom;
                low[i] = box.top;
            } else {
                extent[i] = static_cast<int16_t>(top - bottom + 1);
                high[i] = static_cast<int16_t>(top);
                low[i] = static_cast<int16_t>(bottom);
            }
        }
    }
}

// A gap of 0 means the ink is in adjacent columns, and a negative one means it overlaps; columns
// 40 and 44 give 3. The lowest of equal rows is kept. If no row has ink in both boxes, the result
// is twice the joint height, with the lower bottom edge as the row.
int MinimumInkGap(const BITMAPPTR& image, const BoxRect& a, const BoxRect& b, int* row) {
    const int span = std::max(a.top, b.top) - std::min(a.bottom, b.bottom) + 1;
    int best = 2 * span, bestRow = std::min(a.bottom, b.bottom);
    bool found = false;
    ForFacingRows(image, a, b, [&](int y, int lastA, int firstB) {
        const int gap = firstB - lastA - 1;
        if (!found || gap < best) {
            best = gap;
            bestRow = y;
            found = true;
        }
    });
    if (row != nullptr) *row = bestRow;
    return best;
}

int FindTouchRow(const BITMAPPTR& image, const BoxRect& a, const BoxRect& b, int* row) {
    int r = 0;
    const int gap = MinimumInkGap(image, a, b, &r);
    if (row != nullptr) *row = r;
    if (gap > 0) return gap;
    // The facing ink of the contact row: A's last and B's first ink column.
    int lastA = -1, firstB = -1;
    // MinimumInkGap reports only the row, so the rows are scanned again to recover the two facing
    // columns.
    ForFacingRows(image, a, b, [&](int y, int la, int fb) {
        if (y == r) lastA = la, firstB = fb;
    });
    if (lastA < 0) return gap;
    const int x0 = std::min(lastA, firstB), x1 = std::max(lastA, firstB);
    // Three rows around the contact are examined for a component that reaches from one facing
    // column to the other. If one does, the gap of 0 or less stands; if none does, the result is
    // 1, meaning the boxes do not touch.
    const BoxRect window{static_cast<int16_t>(x0), static_cast<int16_t>(r + 1), static_cast<int16_t>(x1),
                         static_cast<int16_t>(r - 1)};
    std::vector<InkComponent> parts;
    // When the component list cannot be built, the measured gap is returned and the boxes count as
    // touching.
    if (!EndsOnMemoryShortage([&] { parts = BuildComponentList(image, window); })) return gap;
    for (const InkComponent& c : parts) {
        if (c.left <= x0 && c.right >= x1) return gap;
    }
    return 1;
}

// The limits from and to are columns relative to the box and are clamped to it. Marks are cleared
// over the whole width first, so nothing survives from an earlier call.
void MarkCutColumns(const uint16_t* counts, const int16_t* values, int from, int to, const BoxRect& box, uint8_t* marks,
                    int mode) {
    if (counts == nullptr || values == nullptr || marks == nullptr) return;
    const Profile p = MakeProfile(counts, values, box);
    std::fill(marks, marks + p.width, kMarkNone);
    from = std::max(from, 0);
    to = std::min(to, p.width - 1);
    if (from > to) return;
    const int h = p.height;
    auto change = [](const int16_t* v, int i) { return std::abs(v[i + 1] - v[i]); };
    // This mode cuts at jumps of more than 3/10 of the height, which is over 12 rows for height
    // 40.
    if (mode == 1) {
        bool cut = false;
        int lowest = p.counts[from];
        for (int i = from; i <= to; ++i) {
            lowest = std::min<int>(lowest, p.counts[i]);
            if (i + 1 >= p.width) continue;
            if (10 * change(p.extent, i) > 3 * h || 10 * (change(p.top, i) + change(p.bottom, i)) > 3 * h) {
                marks[i] = kMarkCut;
                cut = true;
            }
        }
        // If the smallest count is at most a quarter of the height, every column with that count
        // becomes thin, even one just marked as a cut. Otherwise, without any jump, the middle
        // column is cut so that the range still offers one place.
        if (h >= 4 * lowest) {
            for (int i = from; i <= to; ++i) {
                if (p.counts[i] == lowest) marks[i] = kMarkThin;
            }
        } else if (!cut) {
            marks[(from + to) / 2] = kMarkCut;
        }
        return;
    }
    for (int i = from; i <= to; ++i) {
        // Here a jump must exceed half the height.
        if (i + 1 < p.width && 4 * change(p.extent, i) > 2 * h) {
            marks[i] = kMarkCut;
            continue;
        }
        const int count = p.counts[i], extent = p.extent[i];
        // Thin means little ink in one mostly solid, short stretch. At height 40, count 8 with
        // extent 10 passes, but extent 12 fails because 2 * 4 is not below 8. A blank column fails
        // too, since 0 is not below 0.
        if (h >= 4 * count && 3 * extent < h && 2 * std::abs(count - extent) < count) marks[i] = kMarkThin;
    }
}

int SelectCutColumns(uint8_t* marks, const uint16_t* counts, const int16_t* values, const BoxRect& box, int* cuts,
                     int maxCuts) {
    return SelectCuts(marks, counts, values, box, cuts, maxCuts, false);
}

int SelectLeadingCuts(uint8_t* marks, const uint16_t* counts, const int16_t* values, const BoxRect& box, int* cuts,
                      int maxCuts) {
    return SelectCuts(marks, counts, values, box, cuts, maxCuts, true);
}

// Cuts must be ascending image columns, and the cut column belongs to the piece on its left: box
// 10-50 with cuts 20 and 30 gives 10-20, 21-30 and 31-50 before trimming. Without cuts, the whole
// box is one piece.
int PiecesFromCuts(const BITMAPPTR& image, const BoxRect& box, const int* cuts, int cutCount, SegmentPiece* pieces,
                   int maxPieces) {
    if (pieces == nullptr || maxPieces <= 0 || !IsMono(image)) return 0;
    int n = 0;
    int left = box.left;
    auto emit = [&](int l, int r) {
        if (n >= maxPieces || l > r) return;
        BoxRect piece{static_cast<int16_t>(l), box.top, static_cast<int16_t>(r), box.bottom};
        if (!ClipToImage(image, &piece)) return;
        TrimBoxToInk(image, &piece);
        // A piece without ink trims to one blank pixel.
        if (piece.left == piece.right && piece.top == piece.bottom && !InkAt(image, piece.left, piece.bottom)) return;
        pieces[n++] = SegmentPiece{piece, 0};
    };
    for (int i = 0; i < cutCount && cuts != nullptr; ++i) {
        const int cut = cuts[i];
        // A cut left of the current piece is skipped, and so is one at the right edge, which would
        // leave no columns after it.
        if (cut < left || cut >= box.right) continue;
        emit(left, cut);
        // The start advances even if the piece was dropped as blank, so its columns do not join
        // the next piece.
        left = cut + 1;
    }
    emit(left, box.right);
    return n;
}

}  // namespace engine::cjk::ink
