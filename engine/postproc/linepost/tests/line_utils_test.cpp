/*
 * Checks the measuring helpers for lines, the character-class tests and the ink helpers, each
 * against values that can be worked out by hand. The line measures read only the boxes of nodes in
 * a small tree, while the ink tests paint pixels into a MonoImage and pass its record. Boxes are
 * given as left, top, right, bottom with inclusive edges and rows counted from the bottom, so top
 * is the larger row number.
 */
#include "postproc/linepost/line_utils.h"

#include <gtest/gtest.h>

#include "base/tests/tree_fixture.h"
#include "mono_image.h"

namespace {

using namespace engine;
using linepost_test::MonoImage;
using testtree::Box;
using testtree::PageTree;

// A character marks its columns from left up to, but not including, right, and the mean is the
// unmarked columns divided by the number of runs, rounded down. For boxes 0 to 2 and 6 to 9 the
// marks are 0-1 and 6-8, leaving runs of 4 and 1 columns: 5 / 2 gives 2. A box that leaves the
// span marks nothing, so the third case has one run, 2 to 9, of 8 columns.
TEST(LineUtilsTest, MeanGapWidthCountsBlankRuns) {
    struct Case {
        const char* reason;
        std::vector<BoxRect> chars;
        int32_t first, last, expected;
    } cases[] = {
        {"two characters: runs 2-5 and 9", {Box(0, 9, 2, 0), Box(6, 9, 9, 0)}, 0, 9, 2},
        {"one character over the span leaves its right edge blank", {Box(0, 9, 9, 0)}, 0, 9, 1},
        {"a character sticking out of the span is passed over", {Box(0, 9, 2, 0), Box(6, 9, 12, 0)}, 0, 9, 8},
        {"a run before the first character counts", {Box(4, 9, 9, 0)}, 0, 9, 2},
        {"a span offset from column 0", {Box(100, 9, 102, 0), Box(106, 9, 109, 0)}, 100, 109, 2},
    };
    for (const Case& c : cases) {
        PageTree t;
        LayoutNode* line = t.Line(t.Group(Box(0, 9, 200, 0)), Box(0, 9, 200, 0));
        for (const BoxRect& b : c.chars) t.Char(line, b, 'a');
        EXPECT_EQ(MeanGapWidth(line, c.first, c.last), c.expected) << c.reason;
    }
}

TEST(LineUtilsTest, MeanGapWidthSkipsKindTwoAndSumsPastSixteenBits) {
    PageTree t;
    LayoutNode* line = t.Line(t.Group(Box(0, 9, 200, 0)), Box(0, 9, 200, 0));
    t.Char(line, Box(0, 9, 2, 0), 'a');
    // If this node counted, it would mark columns 3 to 7 and leave runs of 1 and 2 columns, with a
    // mean of 1 instead of 8.
    t.Char(line, Box(3, 9, 8, 0), 'b')->kind = 2;
    EXPECT_EQ(MeanGapWidth(line, 0, 9), 8);  // only columns 0-1 are marked
    // One blank run of 40,000 columns: the sum does not wrap at 16 bits.
    PageTree wide;
    LayoutNode* far = wide.Line(wide.Group(Box(0, 9, 30000, 0)), Box(0, 9, 30000, 0));
    wide.Char(far, Box(0, 9, 1, 0), 'a');
    EXPECT_EQ(MeanGapWidth(far, -10000, 30000), 20000);  // runs -10000..-1 (10,000) and 1..30000 (30,000)
}

// Only widths are capped, at the line's 20 rows: (10 + 20) / 2 gives 15, where the uncapped width
// would give 25. The 30-row height counts in full: (30 + 10) / 2 gives 20. A line without
// characters yields 1 for both, not 0.
TEST(LineUtilsTest, MeanCharSizeCapsWidthsAtTheLineHeight) {
    PageTree t;
    LayoutNode* line = t.Line(t.Group(Box(0, 19, 200, 0)), Box(0, 19, 200, 0));
    EXPECT_EQ(MeanCharSizeWidth(MeanCharSize(line)), 1);
    EXPECT_EQ(MeanCharSizeHeight(MeanCharSize(line)), 1);
    t.Char(line, Box(0, 29, 9, 0), 'a');   // 10 x 30
    t.Char(line, Box(20, 9, 59, 0), 'b');  // 40 x 10, width counted as 20
    const uint64_t size = MeanCharSize(line);
    EXPECT_EQ(MeanCharSizeWidth(size), 15);
    EXPECT_EQ(MeanCharSizeHeight(size), 20);
    // Both means travel in one value, height in the upper 32 bits and width in the lower.
    EXPECT_EQ(size, (uint64_t{20} << 32) | 15u);
}

TEST(LineUtilsTest, CharacterAndClassTests) {
    // Starts at a value that none of the checks expects, so a class that was never written would
    // be noticed.
    uint32_t cls = 99;
    EXPECT_TRUE(IsSingleByteSymbol(0));
    EXPECT_TRUE(IsSingleByteSymbol(' '));
    EXPECT_TRUE(IsSingleByteSymbol(0xE9));
    EXPECT_FALSE(IsSingleByteSymbol('a'));
    EXPECT_FALSE(IsSingleByteSymbol('7'));
    EXPECT_FALSE(IsSingleByteSymbol(0x40A4));
    EXPECT_TRUE(IsAsciiPunctuation('~', &cls));
    EXPECT_EQ(cls, 16u);
    EXPECT_FALSE(IsAsciiPunctuation('A', &cls));
    EXPECT_EQ(cls, 16u);  // written only on a true result
    EXPECT_TRUE(LatinCaseClass('q', &cls));
    EXPECT_EQ(cls, 4u);
    struct Case {
        const char* reason;
        bool (*test)(uint16_t, uint32_t*);
        // Written in reading order, lead byte first, so that the table matches the usual code
        // charts; the functions take the lead byte in the low half.
        uint16_t leadFirst;
        bool expected;
    } cases[] = {
        {"Big5 一", IsBig5Ideograph, 0xA440, true},
        {"Big5 symbol area is no ideograph", IsBig5Ideograph, 0xA1B3, false},
        {"Big5 ○", IsBig5Symbol, 0xA1B3, true},
        {"Big5 trail byte outside both ranges", IsBig5Symbol, 0xA180, false},
        {"GB 一", IsGbIdeograph, 0xD2BB, true},
        {"GB ，", IsGbSymbol, 0xA3AC, true},
        {"GB trail byte below A1", IsGbSymbol, 0xA340, false},
        {"Shift-JIS 一", IsSjisKanji, 0x88EA, true},
        {"Shift-JIS 〇", IsSjisSymbol, 0x815A, true},
        {"Shift-JIS kana are neither", IsSjisSymbol, 0x82A0, false},
        {"KS 一", IsKsHangulOrHanja, 0xECE9, true},
        {"KS 가", IsKsHangulOrHanja, 0xB0A1, true},
        {"KS ○", IsKsSymbol, 0xA1DB, true},
        {"KS jamo are neither", IsKsSymbol, 0xA4A1, false},
    };
    for (const Case& c : cases) {
        // Swaps the two bytes: 0xA440 becomes 0x40A4, the form used in the single-byte check
        // above.
        const uint16_t code = static_cast<uint16_t>((c.leadFirst >> 8) | ((c.leadFirst & 0xFF) << 8));
        EXPECT_EQ(c.test(code, nullptr), c.expected) << c.reason;
    }
}

TEST(LineUtilsTest, InkProfileAddsUpByColumnOrRow) {
    MonoImage image(40, 8);
    image.InkRect(33, 5, 35, 2);  // past the first 32-bit word of each row
    image.Ink(1, 0);
    uint16_t columns[8] = {};
    // The call adds to the array and does not clear it, so callers must zero it first. Index 0
    // stands for column 32, which puts the ink of columns 33 to 35 at indexes 1 to 3; 4 rows
    // projected twice give 8. The dot at column 1 lies outside the span.
    ProjectInkProfile(40, 8, image.record().bits, 32, 0, 39, 7, columns, 0);
    ProjectInkProfile(40, 8, image.record().bits, 32, 0, 39, 7, columns, 0);
    const uint16_t twice[8] = {0, 8, 8, 8, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(columns, columns + 8, twice));
    uint16_t rows[8] = {};
    // The last argument switches to counting by row: row 0 has the single dot, and rows 2 to 5
    // have 3 inked columns each.
    ProjectInkProfile(40, 8, image.record().bits, 0, 0, 39, 7, rows, 1);
    const uint16_t byRow[8] = {1, 0, 3, 3, 3, 3, 0, 0};
    EXPECT_TRUE(std::equal(rows, rows + 8, byRow));
}

// The box shrinks to the smallest one that holds all the ink inside it; with the dot at (7, 4) and
// the patch at columns 10 to 12, rows 5 to 6, that is columns 7 to 12 and rows 4 to 6.
TEST(LineUtilsTest, TrimBoxToInk) {
    MonoImage image(20, 10);
    image.Ink(7, 4);
    BoxRect box = Box(2, 8, 15, 1);
    TrimBoxToInk(image.record(), &box);
    EXPECT_EQ(testtree::BoxText(box), testtree::BoxText(Box(7, 4, 7, 4)));

    image.InkRect(10, 6, 12, 5);
    box = Box(0, 9, 19, 0);
    TrimBoxToInk(image.record(), &box);
    EXPECT_EQ(testtree::BoxText(box), testtree::BoxText(Box(7, 6, 12, 4)));

    // Blank tests look only inside the box as given.
    EXPECT_TRUE(IsColumnBlank(image.record(), Box(0, 3, 19, 0), 7));
    // Raising the top from row 3 to row 4 brings the dot at (7, 4) into the box, which turns the
    // answer round.
    EXPECT_FALSE(IsColumnBlank(image.record(), Box(0, 4, 19, 0), 7));
    EXPECT_TRUE(IsRowBlank(image.record(), Box(8, 9, 19, 0), 4));
    EXPECT_FALSE(IsRowBlank(image.record(), Box(0, 9, 19, 0), 4));

    // A box without ink stays a valid box: no edge passes the opposite one.
    box = Box(14, 9, 18, 7);
    // With no ink to stop them, left moves up to right and bottom up to top, leaving the single
    // pixel (18, 9). A one-pixel result is therefore no proof of ink, since the lone dot above
    // gives one as well.
    TrimBoxToInk(image.record(), &box);
    EXPECT_LE(box.left, box.right);
    EXPECT_LE(box.bottom, box.top);
    EXPECT_EQ(testtree::BoxText(box), testtree::BoxText(Box(18, 9, 18, 9)));
}

}  // namespace
