#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"

// Ink profiles of one box of a one-bit line image, for the CJK line rules
// that cut characters out of boxes: ink counts and ink extents per row or per
// column, the narrowest gap between two boxes' ink, and the choice of cut
// columns from a column profile. Boxes are in the node convention (top >=
// bottom, rows counted from the bottom of the image); ink is a clear bit.
// Pixels of a box outside the image read as paper. The blank-line tests and
// the trim to ink are base/ink_profile.h (IsColumnBlank, IsRowBlank,
// TrimBoxToInk).
namespace engine::cjk::ink {

// Profile directions.
constexpr int kColumns = 0;
constexpr int kRows = 1;

// Column marks of MarkCutColumns and SelectCutColumns.
constexpr uint8_t kMarkNone = 0;
constexpr uint8_t kMarkThin = 1;
constexpr uint8_t kMarkCut = 2;

// The length of a box along a profile: its width (columns) or height (rows).
int ProfileLength(const BoxRect& box, int mode);

// Adds one to counts[y - bottom] (kRows) or counts[x - left] (kColumns) for
// every ink pixel of the box. The caller clears the counts (box length
// entries).
void CountInk(const BITMAPPTR& image, const BoxRect& box, uint16_t* counts, int mode);

// Three arrays of the box's length, one after the other. kRows, per row:
// extent (last ink column - first ink column + 1), last ink column, first
// ink column. kColumns, per column: extent (top ink row - bottom ink row +
// 1), top ink row, bottom ink row. Columns and rows are the image's. A blank
// line has extent 0, and its two scans end at the far ends (last = left,
// first = right; top = bottom of the box, bottom = top of the box).
void MeasureInkExtents(const BITMAPPTR& image, const BoxRect& box, int16_t* values, int mode);

// The narrowest horizontal gap between the ink of box A and the ink of box B
// to its right: over the rows where both boxes have ink, B's first ink
// column - A's last ink column - 1; *row (may be null) gets the row of the
// smallest. Twice the number of rows the two boxes span when no row has ink
// in both.
int MinimumInkGap(const BITMAPPTR& image, const BoxRect& a, const BoxRect& b, int* row);

// MinimumInkGap, with contact checked: when the smallest gap is 0 or less,
// the ink of the window between A's last and B's first ink column, one row
// either side of the contact row, is taken apart into components; a
// component that reaches across the window from one side to the other keeps
// the contact (the gap is returned), else the two only pass each other and
// the result is 1.
int FindTouchRow(const BITMAPPTR& image, const BoxRect& a, const BoxRect& b, int* row);

// Marks the columns from..to (offsets in the box) of a column profile
// (counts from CountInk, values from MeasureInkExtents, both kColumns) as
// cut candidates; marks (box width entries) are cleared first. Mode 1: a
// column is kMarkCut where the extent, or the top and bottom ink rows
// together, change by more than 3/10 of the box height to the next column;
// then the columns with the range's smallest count are kMarkThin when the
// height is at least four times it, else (nothing cut) the middle column is
// kMarkCut. Mode 0: kMarkCut where 4 x the change of extent to the next
// column exceeds 2 x the height, else kMarkThin for a thin column (height >=
// 4 x count, extent below a third of the height, count and extent within
// half the count).
void MarkCutColumns(const uint16_t* counts, const int16_t* values, int from, int to, const BoxRect& box, uint8_t* marks,
                    int mode);

// Chooses cut columns from the marks: in each run of marked columns that
// begins with a thin one the lowest column is cut (and, for an even run, its
// first, middle and last columns; for an uneven run of more than four the
// first column from the middle where ink rises); of two cuts at most 3
// columns apart one stays. Writes the image columns of the cuts, left to
// right, at most maxCuts; returns their number.
int SelectCutColumns(uint8_t* marks, const uint16_t* counts, const int16_t* values, const BoxRect& box, int* cuts,
                     int maxCuts);
// The same, stopping after the first run whose counts differ by less than 4,
// and at most two cuts.
int SelectLeadingCuts(uint8_t* marks, const uint16_t* counts, const int16_t* values, const BoxRect& box, int* cuts,
                      int maxCuts);

// A piece cut from a box, with the 16-bit value word of its node (0 for
// pieces made by a cut).
struct SegmentPiece {
    BoxRect box;
    int16_t value;
};

// The pieces [left .. cut 1], [cut 1 + 1 .. cut 2], .., [last cut + 1 ..
// right] of the box, each with the box's top and bottom trimmed to its ink;
// pieces without ink are dropped, cuts outside the box or not increasing are
// skipped. At most maxPieces; returns their number.
int PiecesFromCuts(const BITMAPPTR& image, const BoxRect& box, const int* cuts, int cutCount, SegmentPiece* pieces,
                   int maxPieces);

}  // namespace engine::cjk::ink
