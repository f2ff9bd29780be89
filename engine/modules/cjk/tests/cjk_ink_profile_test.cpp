// The ink profiles of boxes and the choice of cut columns on small drawn
// images.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "modules/cjk/cjk_ink_profile.h"
#include "modules/cjk/tests/cjk_scripted_line.h"

using namespace engine;
using namespace engine::cjk::ink;

namespace {

// A one-bit bottom-up image, white, with the given rectangles inked (node
// convention).
using InkProfileImage = cjktest::InkImage;

}  // namespace

// Counts and extents per row and per column; a blank line has extent 0 with
// its scans at the far ends; the part of a box outside the image is paper.
TEST(CjkInkProfile, CountsAndExtents) {
    // An L: a column x 2, rows 1..6, and a foot rows 1..2, x 2..5.
    InkProfileImage img(10, 8, {{2, 6, 2, 1}, {2, 2, 5, 1}});
    const BoxRect box{0, 7, 6, 0};
    std::vector<uint16_t> rows(8, 0), cols(7, 0);
    CountInk(img.record, box, rows.data(), kRows);
    CountInk(img.record, box, cols.data(), kColumns);
    EXPECT_EQ(rows, (std::vector<uint16_t>{0, 4, 4, 1, 1, 1, 1, 0}));
    EXPECT_EQ(cols, (std::vector<uint16_t>{0, 0, 6, 2, 2, 2, 0}));
    std::vector<int16_t> r(3 * 8), c(3 * 7);
    MeasureInkExtents(img.record, box, r.data(), kRows);
    MeasureInkExtents(img.record, box, c.data(), kColumns);
    EXPECT_EQ(r[1], 4);
    EXPECT_EQ(r[8 + 1], 5);   // last ink column
    EXPECT_EQ(r[16 + 1], 2);  // first ink column
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[8 + 0], 0) << "a blank row's last-ink scan ends at the left";
    EXPECT_EQ(r[16 + 0], 6) << "and its first-ink scan at the right";
    EXPECT_EQ(c[2], 6);
    EXPECT_EQ(c[7 + 2], 6);
    EXPECT_EQ(c[14 + 2], 1);
    EXPECT_EQ(c[0], 0);
    // A box reaching past the image's right edge counts only what is inside.
    std::vector<uint16_t> wide(14, 0);
    CountInk(img.record, BoxRect{2, 7, 15, 0}, wide.data(), kColumns);
    EXPECT_EQ(wide[0], 6);
    EXPECT_EQ(wide[13], 0);
}

// The narrowest gap between facing ink, and whether a contact is real: ink
// that passes under the neighbour without joining it is no contact.
TEST(CjkInkProfile, GapsAndContacts) {
    {
        InkProfileImage img(30, 10, {{2, 8, 6, 1}, {10, 6, 14, 3}});
        int row = -1;
        EXPECT_EQ(MinimumInkGap(img.record, {2, 8, 6, 1}, {10, 6, 14, 3}, &row), 3);
        EXPECT_GE(row, 3);
        EXPECT_LE(row, 6);
        // No row with ink in both: twice the rows spanned.
        EXPECT_EQ(MinimumInkGap(img.record, {2, 8, 6, 7}, {10, 6, 14, 3}, nullptr), 12);
    }
    {
        // One stroke across both boxes: a real contact.
        InkProfileImage img(30, 10, {{2, 5, 14, 5}});
        int row = -1;
        const int gap = FindTouchRow(img.record, {2, 8, 10, 1}, {6, 8, 14, 1}, &row);
        EXPECT_LE(gap, 0);
        EXPECT_EQ(row, 5);
    }
    {
        // A's stroke ends at x 10, B's starts at 6 and ends at 7 in the same
        // row: they pass each other with a blank column between.
        InkProfileImage img(30, 10, {{2, 5, 4, 5}, {9, 5, 10, 5}, {6, 5, 7, 5}, {6, 8, 14, 8}});
        int row = -1;
        EXPECT_EQ(FindTouchRow(img.record, {2, 5, 10, 5}, {6, 8, 14, 1}, &row), 1);
        EXPECT_EQ(row, 5);
    }
}

// Two blocks joined by a thin bar: the blocks' edges are cut, the bar is a
// piece of its own; cuts outside the box are skipped and pieces without ink
// dropped.
TEST(CjkInkProfile, CutColumnsAndPieces) {
    InkProfileImage img(40, 14, {{1, 12, 8, 1}, {9, 6, 12, 6}, {13, 12, 20, 1}});
    const BoxRect box{1, 12, 20, 1};
    const int w = 20, h = 12;
    std::vector<uint16_t> counts(w, 0);
    std::vector<int16_t> values(3 * w);
    CountInk(img.record, box, counts.data(), kColumns);
    MeasureInkExtents(img.record, box, values.data(), kColumns);
    std::vector<uint8_t> marks(w, 9);
    MarkCutColumns(counts.data(), values.data(), 0, w - 1, box, marks.data(), 0);
    EXPECT_EQ(marks[7], kMarkCut);
    EXPECT_EQ(marks[9], kMarkThin);
    EXPECT_EQ(marks[0], kMarkNone);
    int cuts[10];
    const int n = SelectCutColumns(marks.data(), counts.data(), values.data(), box, cuts, 10);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(cuts[0], 8);
    EXPECT_EQ(cuts[1], 12);
    SegmentPiece pieces[10];
    ASSERT_EQ(PiecesFromCuts(img.record, box, cuts, n, pieces, 10), 3);
    EXPECT_EQ(pieces[0].box.right, 8);
    EXPECT_EQ(pieces[1].box.left, 9);
    EXPECT_EQ(pieces[1].box.top, 6);
    EXPECT_EQ(pieces[1].box.bottom, 6);
    EXPECT_EQ(pieces[2].box.left, 13);
    const int odd[] = {-4, 30, 8, 8, 12};
    EXPECT_EQ(PiecesFromCuts(img.record, box, odd, 5, pieces, 10), 3);
    EXPECT_EQ(PiecesFromCuts(img.record, box, odd, 5, pieces, 2), 2);
    // A blank stretch between cuts gives no piece.
    InkProfileImage gap(40, 14, {{1, 12, 4, 1}, {15, 12, 20, 1}});
    const int around[] = {6, 10};
    ASSERT_EQ(PiecesFromCuts(gap.record, box, around, 2, pieces, 10), 2);
    EXPECT_EQ(pieces[0].box.right, 4);
    EXPECT_EQ(pieces[1].box.left, 15);
    // Mode 1 on an even run marks its thinnest columns; the leading
    // selection keeps at most two cuts.
    MarkCutColumns(counts.data(), values.data(), 8, 12, box, marks.data(), 1);
    EXPECT_EQ(marks[9], kMarkThin);
    EXPECT_EQ(marks[0], kMarkNone);
    EXPECT_LE(SelectLeadingCuts(marks.data(), counts.data(), values.data(), box, cuts, 10), 2);
    (void)h;
}
