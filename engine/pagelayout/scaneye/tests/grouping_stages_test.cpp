// The stages of the scan-eye grouping on hand-built trees (boxes in the node
// convention: rows counted upward, top >= bottom).

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/bitmap_record.h"
#include "base/cc_node_tree.h"
#include "base/data_file.h"
#include "base/hd_bitmap.h"
#include "base/scoped_injection.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"
#include "pagelayout/scaneye/tests/hand_trees.h"

namespace {

using engine::BoxRect;
using engine::CCNodeTree;
using engine::CGroupingScanEye;
using engine::LayoutNode;
using scaneye_test::Box;
using scaneye_test::Count;
using scaneye_test::Grouping;
using scaneye_test::Lefts;
using scaneye_test::Square;
using scaneye_test::Tree;

// ---- The class's own stages.

TEST(ScanEyeClass, OverlapMergeByLanguage) {
    struct Case {
        uint16_t language;
        BoxRect a, b;
        bool merged;
    };
    const Case cases[] = {
        // Sharing one column or one row never merges.
        {0x0600, Box(0, 0, 10, 10), Box(10, 0, 20, 10), false},
        {0x0600, Box(0, 0, 10, 10), Box(0, 10, 10, 20), false},
        {0x0400, Box(0, 0, 10, 10), Box(10, 5, 20, 15), false},
        // Two by two pixels merge in the default and Japanese rules.
        {0x0600, Box(0, 0, 10, 10), Box(9, 9, 20, 20), true},
        {0x0400, Box(0, 0, 10, 10), Box(9, 9, 20, 20), true},
        // Korean and Thai: a 20 x 20 box overlapping a large one by less than
        // a fifth of its own area stays (2 columns: 40 of 400); by a fifth
        // (4 columns: 80) it merges. Other languages merge either.
        {0x0500, Box(0, 0, 39, 39), Box(38, 0, 57, 19), false},
        {0x2100, Box(0, 0, 39, 39), Box(38, 0, 57, 19), false},
        {0x0600, Box(0, 0, 39, 39), Box(38, 0, 57, 19), true},
        {0x0500, Box(0, 0, 39, 39), Box(36, 0, 55, 19), true},
        {0x2100, Box(0, 0, 39, 39), Box(36, 0, 55, 19), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.language << " " << c.b.left);
        Tree t;
        LayoutNode* line = t.Line({c.a, c.b});
        line->child->mark = 5;
        line->child->next->mark = 7;
        Grouping g(c.language);
        EXPECT_EQ(g.MergeOverlappingChars(&t.tree), c.merged);
        EXPECT_EQ(Count(line), c.merged ? 1 : 2);
        EXPECT_EQ(t.group->mark, engine::kGroupMarkMerged);
        if (c.merged) {
            EXPECT_EQ(line->child->mark, 12);
        }
    }
}

TEST(ScanEyeClass, OverlapMergeRestartsAfterGrowing) {
    // b lies past a; c overlaps only the box that a and b make together.
    Tree t;
    LayoutNode* line = t.Line({Box(0, 0, 10, 10), Box(30, 0, 40, 10), Box(9, 9, 31, 20)});
    Grouping g;
    EXPECT_TRUE(g.MergeOverlappingChars(&t.tree));
    EXPECT_EQ(Count(line), 1);
    EXPECT_EQ(line->child->box.right, 40);
    EXPECT_EQ(line->child->box.top, 20);
}

TEST(ScanEyeClass, ArabicOverlapTest) {
    struct Case {
        BoxRect a, b;
        bool overlap;
    };
    const Case cases[] = {
        // Overlap of 80 % of the smaller box, its bottom above the taller's
        // middle - 3.
        {Box(0, 0, 9, 19), Box(0, 8, 9, 19), true},
        {Box(0, 0, 9, 19), Box(0, 6, 9, 17), false},  // overlap bottom 6 < 9 - 3 + 1
        {Box(0, 0, 9, 19), Box(2, 10, 11, 19), true},
        {Box(0, 0, 9, 19), Box(3, 10, 12, 19), false},  // 70 % of the smaller box
    };
    Grouping g(0x1D00);
    for (const Case& c : cases) {
        Tree t;
        LayoutNode* line = t.Line({c.a, c.b});
        EXPECT_EQ(g.ArabicCharsOverlap(line->child, line->child->next), c.overlap) << c.b.left << "," << c.b.bottom;
    }
}

TEST(ScanEyeClass, SmallLinesAndEmptyGroups) {
    Tree t;
    t.Line({Box(0, 0, 9, 8)});                       // 9 high
    t.Line({Box(20, 0, 28, 20)});                    // 9 wide
    LayoutNode* kept = t.Line({Box(40, 0, 49, 9)});  // 10 x 10
    LayoutNode* second = CCNodeTree::InsertGroup(&t.tree, t.group, nullptr, BoxRect{0, 0, 0, 0}, 0);
    LayoutNode* small = CCNodeTree::InsertLine(&t.tree, second, nullptr, nullptr, Box(0, 0, 3, 3), 0);
    CCNodeTree::InsertChar(&t.tree, small, nullptr, nullptr, Box(0, 0, 3, 3), 0);
    Grouping g;
    EXPECT_TRUE(g.RemoveSmallLines(&t.tree));
    EXPECT_EQ(t.Lines(), 1);
    EXPECT_EQ(t.group->child, kept);
    EXPECT_EQ(t.tree.firstGroup->next, nullptr);
}

TEST(ScanEyeClass, RegroupDropsAnEmptiedFirstGroup) {
    Tree t;
    t.Line({Box(0, 0, 5, 5)});  // removed as a small line
    LayoutNode* second = CCNodeTree::InsertGroup(&t.tree, t.group, nullptr, BoxRect{0, 0, 0, 0}, 0);
    LayoutNode* line = CCNodeTree::InsertLine(&t.tree, second, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    CCNodeTree::InsertChar(&t.tree, line, nullptr, nullptr, Square(10, 10, 20), 0);
    CCNodeTree::UpdateBoxFromChildren(&t.tree, line);
    Grouping g;
    EXPECT_TRUE(g.Regroup(&t.tree));
    EXPECT_EQ(t.tree.firstGroup, second);

    Tree empty;
    empty.Line({Box(0, 0, 5, 5)});
    EXPECT_FALSE(g.Regroup(&empty.tree));
}

TEST(ScanEyeClass, MergePassesAreBounded) {
    int runs = 0;
    EXPECT_EQ(engine::RepeatMergePass([&] { return ++runs, 1; }), engine::kMergePassLimit);
    EXPECT_EQ(engine::RepeatMergePass([] { return 0; }), 1);
}

// ---- Character heights.

TEST(ScanEyeHeights, PeakWindow) {
    const uint16_t twoPeaks[] = {0, 3, 0, 0, 0, 0, 0, 0, 3, 0};  // equal sums: the later window
    EXPECT_EQ(engine::PeakWindowIndex(twoPeaks, 10, 5), 8);
    const uint16_t few[] = {1, 4, 4, 2};  // fewer bins than the window: first largest
    EXPECT_EQ(engine::PeakWindowIndex(few, 4, 5), 1);
    const uint16_t none[] = {0, 0, 0};
    EXPECT_EQ(engine::PeakWindowIndex(none, 3, 5), 0);
}

TEST(ScanEyeHeights, Estimators) {
    Grouping g;
    {
        // Ten of height 20 and two of 30: the tail walk passes 10 only at 20.
        std::vector<BoxRect> chars;
        for (int i = 0; i < 10; ++i) chars.push_back(Box(i * 30, 0, i * 30 + 14, 19));
        chars.push_back(Box(300, 0, 314, 29));
        chars.push_back(Box(330, 0, 344, 29));
        Tree t;
        t.Line(chars);
        EXPECT_EQ(engine::EstimateFirstLineCharHeight(g, &t.tree), 21);
    }
    {
        Tree t;
        t.Line({Box(0, 0, 14, 29), Box(20, 0, 34, 29)});
        EXPECT_EQ(engine::EstimateFirstLineCharHeight(g, &t.tree), 31);
    }
    {
        // Dashes only: 1 from the plain estimate, the line height otherwise.
        Tree t;
        LayoutNode* line = t.Line({Box(0, 10, 29, 13), Box(40, 0, 79, 4)});
        EXPECT_EQ(engine::EstimateLineCharHeight(line), 1);
        EXPECT_EQ(engine::EstimateLineCharHeightByMean(line), 14);
        EXPECT_EQ(engine::EstimateFirstLineCharHeight(g, &t.tree), 14);
    }
    {
        // 500 rows or more never count.
        Tree t;
        LayoutNode* line = t.Line({Box(0, 0, 299, 599), Box(300, 0, 319, 24)});
        EXPECT_EQ(engine::EstimateLineCharHeight(line), 26);
    }
    {
        // Thai: characters wholly in the left margin (W / 20 = 20) or from the
        // right limit (380) on do not count.
        Tree t;
        t.Line({Box(0, 0, 14, 59), Box(100, 0, 119, 29), Box(150, 0, 169, 29), Box(380, 0, 399, 59)});
        EXPECT_EQ(engine::EstimateThaiCharHeight(g, &t.tree), 31);
    }
}

// ---- Line side statistics.

TEST(ScanEyeSideStats, SmallLongAndTallLines) {
    Grouping g(0x0600, 4000, 400);
    {
        std::vector<BoxRect> chars;
        for (int i = 0; i < 9; ++i) chars.push_back(Box(i * 30, 0, i * 30 + 19, 9));
        Tree t;
        LayoutNode* line = t.Line(chars);
        engine::LineSideStats s;
        engine::CollectLineSideStats(g, line, &s);
        EXPECT_EQ(s.charCount, 9);
        EXPECT_EQ(s.leftCount + s.rightCount + s.leftSmallCount + s.rightSmallCount, 0);
        EXPECT_EQ(s.leftHeight, s.height);
        EXPECT_EQ(s.rightHeight, s.height);
    }
    {
        // 350 characters: 300 examined, the centres take all of them (the
        // last 50 sit higher and pull the right centre up).
        std::vector<BoxRect> chars;
        for (int i = 0; i < 350; ++i) chars.push_back(Square(i * 10, i < 300 ? 10 : 40, 8));
        Tree t;
        LayoutNode* line = t.Line(chars);
        engine::LineSideStats s;
        engine::CollectLineSideStats(g, line, &s);
        EXPECT_EQ(s.charCount, 300);
        EXPECT_GT(s.rightCentre, 13);
    }
    {
        // One character 320 high is counted at 299.
        Tree t;
        LayoutNode* line = t.Line({Box(0, 0, 199, 319)});
        engine::LineSideStats s;
        engine::CollectLineSideStats(g, line, &s);
        EXPECT_EQ(s.height, 300);
    }
}

// ---- Edge filters.

TEST(ScanEyeEdgeFilters, ThresholdByImageHeight) {
    struct Case {
        int imageHeight, charHeight;
        bool filters;
    };
    const Case cases[] = {{200, 61, true}, {200, 60, false}, {201, 31, true}, {201, 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charHeight);
        Grouping g(0x0600, 1000, c.imageHeight);
        Tree t;
        std::vector<BoxRect> chars;
        for (int i = 0; i < 12; ++i) chars.push_back(Box(i * 60, 0, i * 60 + 29, c.charHeight - 2));
        chars.push_back(Box(900, 0, 909, 2 * c.charHeight + 10));  // tall, right fifth
        LayoutNode* line = t.Line(chars);
        EXPECT_EQ(engine::FilterEdgeChars(g, &t.tree), c.charHeight);
        EXPECT_EQ(Count(line), c.filters ? 12 : 13);
    }
}

TEST(ScanEyeEdgeFilters, RulesByPlaceAndLanguage) {
    struct Case {
        const char* what;
        uint16_t language;
        BoxRect extra;
        bool dropped;
    };
    // H = 40 on an image 100 high and 1000 wide.
    const Case cases[] = {
        {"tall at 85 %", 0x0600, Box(850, 0, 899, 84), true},
        {"tall at 75 %", 0x0600, Box(750, 0, 799, 84), false},
        {"wide and low in the right fifth", 0x0600, Box(850, 0, 950, 20), true},
        {"narrow tall beyond 7/8", 0x0600, Box(900, 0, 919, 55), true},
        {"narrow tall at 85 %", 0x0600, Box(850, 0, 869, 55), false},
        {"Korean narrow tall beyond 7/8", 0x0500, Box(900, 0, 919, 55), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g(c.language, 1000, 100);
        Tree t;
        std::vector<BoxRect> chars;
        for (int i = 0; i < 12; ++i) chars.push_back(Box(i * 60, 0, i * 60 + 29, 38));
        chars.push_back(c.extra);
        LayoutNode* line = t.Line(chars);
        EXPECT_EQ(engine::FilterEdgeChars(g, &t.tree), 40);
        EXPECT_EQ(Count(line), c.dropped ? 12 : 13);
    }
}

TEST(ScanEyeEdgeFilters, ThaiJapaneseArabicAndEmptying) {
    {
        // Thai: taller than 3.5 H anywhere (H = 41 on 201 rows).
        Grouping g(0x2100, 1000, 201);
        Tree t;
        std::vector<BoxRect> chars;
        for (int i = 1; i < 12; ++i) chars.push_back(Box(i * 60, 0, i * 60 + 29, 39));
        chars.insert(chars.begin() + 3, Box(200, 0, 209, 149));
        LayoutNode* line = t.Line(chars);
        EXPECT_EQ(engine::FilterEdgeCharsThai(g, &t.tree), 41);
        EXPECT_EQ(Count(line), 11);
        EXPECT_EQ(t.group->attr, 41u);
    }
    {
        // Japanese: a gap of more than 1.5 H before the right fifth ends the
        // line there.
        Grouping g(0x0400, 1000, 100);
        Tree t;
        std::vector<BoxRect> chars;
        for (int i = 0; i < 12; ++i) chars.push_back(Box(i * 40, 0, i * 40 + 29, 29));
        chars.push_back(Box(850, 0, 879, 29));
        chars.push_back(Box(900, 0, 929, 29));
        LayoutNode* line = t.Line(chars);
        engine::FilterEdgeCharsJapanese(g, &t.tree);
        EXPECT_EQ(Count(line), 12);
    }
    {
        // Arabic releases nothing for another language word.
        Grouping g(0x0600, 1000, 100);
        Tree t;
        std::vector<BoxRect> chars;
        for (int i = 0; i < 12; ++i) chars.push_back(Box(i * 60, 0, i * 60 + 29, 38));
        chars.push_back(Box(850, 0, 899, 99));
        LayoutNode* line = t.Line(chars);
        engine::FilterEdgeCharsArabic(g, &t.tree);
        EXPECT_EQ(Count(line), 13);
        Grouping arabic(0x1D00, 1000, 100);
        engine::FilterEdgeCharsArabic(arabic, &t.tree);
        EXPECT_EQ(Count(line), 12);
    }
    {
        // Everything released (wide, low pieces in the right fifth): the
        // line and then the group go.
        Grouping g(0x0600, 2000, 100);
        Tree t;
        t.Line({Box(1650, 0, 1750, 9), Box(1800, 30, 1900, 39)});
        engine::FilterEdgeChars(g, &t.tree);
        EXPECT_EQ(CCNodeTree::IsEmpty(&t.tree), 1);
    }
}

// ---- Chaining.

TEST(ScanEyeChaining, StackedPiecesMergeWithinFourRows) {
    struct Case {
        int gapRows;
        bool merged;
    };
    for (const Case& c : {Case{4, true}, Case{5, false}}) {
        Tree t;
        // Upper piece bottom row 30; the lower piece's top row lies gap rows
        // below it (a difference of bottom - top = gap).
        LayoutNode* line = t.Line({Box(0, 30, 19, 45), Box(2, 10, 21, 30 - c.gapRows)});
        EXPECT_EQ(engine::MergeXOverlappingChars(&t.tree), c.merged) << c.gapRows;
        EXPECT_EQ(Count(line), c.merged ? 1 : 2);
    }
    // Arabic: two stacked components both 15 high or more never merge.
    Tree t;
    LayoutNode* line = t.Line({Box(0, 30, 19, 45), Box(2, 12, 21, 28)});
    EXPECT_FALSE(engine::MergeXOverlappingCharsArabic(&t.tree));
    EXPECT_EQ(Count(line), 2);
}

TEST(ScanEyeChaining, FollowersAndSplitOrder) {
    Grouping g;
    {
        // A follower must start less than three heights after c's right edge.
        Tree t;
        LayoutNode* line = t.Line({Square(0, 0, 20), Square(78, 0, 20), Square(158, 0, 20)});
        EXPECT_EQ(engine::FindNextChar(g, line->child, 20), line->child->next);  // 59 columns on
        EXPECT_EQ(engine::FindNextChar(g, line->child->next, 20), nullptr);      // 60 columns on
    }
    {
        // Arabic: a 10-pixel component meeting one more than 50 high ends the
        // search even when a later one would fit.
        Tree t;
        LayoutNode* line = t.Line({Box(0, 20, 9, 29), Box(12, 0, 21, 59), Box(25, 20, 34, 29)});
        EXPECT_EQ(engine::FindNextCharArabic(g, line->child, 10), nullptr);
    }
    {
        // A and C on one text line, B on another: labels 1, 2, 1, and the
        // group holds B's line first.
        Tree t;
        t.Line({Square(0, 0, 20), Square(30, 60, 20), Square(60, 0, 20)});
        Grouping grouping(0x0600, 400, 100);
        grouping.ChainCharsIntoLines(&t.tree);
        ASSERT_EQ(t.Lines(), 2);
        EXPECT_EQ(Lefts(t.group->child), std::vector<int>{30});
        EXPECT_EQ(Lefts(t.group->child->next), (std::vector<int>{0, 60}));
        EXPECT_EQ(t.group->child->child->mark, 0) << "a fused character carries no label";
    }
}

TEST(ScanEyeChaining, ColumnRuns) {
    struct Case {
        int shared;
        int after;
    };
    for (const Case& c : {Case{5, 1}, Case{4, 2}}) {
        Tree t;
        LayoutNode* line = t.Line({Box(0, 0, 9, 19), Box(10 - c.shared, 0, 19 - c.shared, 19)});
        EXPECT_TRUE(engine::MergeColumnRuns(&t.tree));
        EXPECT_EQ(Count(line), c.after) << c.shared;
    }
    {
        // A stale line box narrower than its characters: the profile follows
        // the characters.
        Tree t;
        LayoutNode* line = t.Line({Box(0, 0, 9, 19), Box(40, 0, 49, 19)});
        line->box.right = 5;
        EXPECT_TRUE(engine::MergeColumnRuns(&t.tree));
        EXPECT_EQ(Count(line), 2);
    }
}

TEST(ScanEyeChaining, SplitStopsWhenNoNodeIsLeft) {
    Tree t;
    LayoutNode* line = t.Line({Square(0, 0, 20), Square(30, 60, 20), Square(60, 0, 20)});
    line->child->mark = 1;
    line->child->next->mark = 2;
    line->child->next->next->mark = 1;
    // Use up the pool.
    while (CCNodeTree::InsertChar(&t.tree, line, nullptr, line->child, Square(0, 0, 20), 0) != nullptr) {
        line->child->mark = 1;
    }
    const int before = Count(line);
    EXPECT_FALSE(engine::SplitLineByChainLabel(&t.tree, line));
    EXPECT_EQ(Count(line), before) << "nothing was moved or lost";
}

// ---- Wide characters.

// A one-bit image, white, with ink drawn in stored rows (node rows).
struct Page {
    Page(int width, int height) : stride(engine::BitmapStride(width, 1)), block(48 + stride * height, 0xFF) {
        engine::BITMAPPTR record = engine::BitmapRecordInBlock(block.data(), 2);
        std::fill(block.begin(), block.begin() + 48, 0);
        record.header->biSize = 40;
        record.header->biWidth = width;
        record.header->biHeight = height;
        record.header->biBitCount = 1;
        record.palette[1] = {255, 255, 255, 0};
        bitmap = std::make_unique<engine::CHDBitmap>(record);
    }
    void Fill(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) block[48 + y * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        }
    }
    uint64_t stride;
    std::vector<uint8_t> block;
    std::unique_ptr<engine::CHDBitmap> bitmap;
};

TEST(ScanEyeWideChars, TouchingCharactersAreCutAtTheThinnestColumn) {
    struct Case {
        int neighbourGap;  // on both sides
        int pieces;
    };
    for (const Case& c : {Case{0, 2}, Case{12, 1}}) {
        SCOPED_TRACE(c.neighbourGap);
        Page page(140, 40);
        // Two blocks 20 wide joined by a bridge two rows thick (columns 60-63).
        page.Fill(40, 5, 59, 34);
        page.Fill(64, 5, 83, 34);
        page.Fill(60, 19, 63, 20);
        const int leftNeighbour = 40 - c.neighbourGap - 16, rightNeighbour = 83 + c.neighbourGap + 1;
        page.Fill(leftNeighbour, 5, leftNeighbour + 15, 34);
        page.Fill(rightNeighbour, 5, rightNeighbour + 15, 34);
        Tree t;
        LayoutNode* line = t.Line({Box(leftNeighbour, 5, leftNeighbour + 15, 34), Box(40, 5, 83, 34),
                                   Box(rightNeighbour, 5, rightNeighbour + 15, 34)});
        Grouping g(0x0600, 140, 40);
        EXPECT_TRUE(engine::SplitWideChars(g, &t.tree, page.bitmap.get()));
        ASSERT_EQ(Count(line), 2 + c.pieces);
        if (c.pieces == 2) {
            const LayoutNode* left = line->child->next;
            const LayoutNode* right = left->next;
            EXPECT_EQ(left->box.left, 40);
            EXPECT_EQ(left->box.right, 60);  // the first bridge column, least ink
            EXPECT_EQ(right->box.left, 60);
            EXPECT_EQ(right->box.right, 83);
            EXPECT_EQ(right->box.top, 34);
        }
    }
}

TEST(ScanEyeWideChars, InkProfilesAndShrinking) {
    Page page(40, 20);
    page.Fill(5, 2, 5, 9);  // a column of 8
    page.Fill(7, 4, 7, 4);  // one pixel
    uint16_t ink[5] = {}, extent[5] = {};
    const BoxRect box = Box(5, 0, 9, 19);
    engine::ColumnInkCounts(page.block.data() + 48, 40, box, ink);
    engine::ColumnInkExtents(page.block.data() + 48, 40, box, extent);
    EXPECT_EQ(std::vector<uint16_t>(ink, ink + 5), (std::vector<uint16_t>{8, 0, 1, 0, 0}));
    EXPECT_EQ(std::vector<uint16_t>(extent, extent + 5), (std::vector<uint16_t>{8, 8, 1, 1, 1}));
    BoxRect shrunk = box;
    engine::ShrinkBoxToInk(page.block.data() + 48, 40, 20, &shrunk);
    EXPECT_EQ(shrunk.left, 5);
    EXPECT_EQ(shrunk.right, 7);
    EXPECT_EQ(shrunk.bottom, 2);
    EXPECT_EQ(shrunk.top, 9);
    // No ink at all: one column and one row.
    BoxRect blank = Box(20, 5, 30, 15);
    engine::ShrinkBoxToInk(page.block.data() + 48, 40, 20, &blank);
    EXPECT_EQ(blank.left, blank.right);
    EXPECT_EQ(blank.bottom, blank.top);
}

TEST(ScanEyeWideChars, LineDropsTowardsItsEnd) {
    Grouping g;
    engine::LineSideStats s{};
    s.height = 30;
    s.charCount = 9;
    // Nine characters: the first compared with the last.
    std::vector<BoxRect> chars;
    for (int i = 0; i < 9; ++i) chars.push_back(Box(i * 30, 80 - i * 5, i * 30 + 20, 109 - i * 5));
    Tree t;
    LayoutNode* line = t.Line(chars);
    int32_t out = 0;
    EXPECT_TRUE(engine::LineDropsAtEnd(g, line, line, s, &out));
    EXPECT_EQ(out, (40 + 69) / 2);
    s.height = 90;  // a drop of 40 is less than half of 90
    EXPECT_FALSE(engine::LineDropsAtEnd(g, line, line, s, &out));
    s.height = 20;  // lines of small characters are not judged
    EXPECT_FALSE(engine::LineDropsAtEnd(g, line, line, s, &out));
}

// ---- Line ends.

TEST(ScanEyeLineEnds, DefaultRules) {
    struct Case {
        const char* what;
        uint16_t language;
        int imageHeight;
        BoxRect extra;  // added to ten characters 30 high at 40-pixel pitch
        int left;
    };
    const Case cases[] = {
        // a = 31: a line no taller than 2a on an image of 5a or more.
        {"untouched", 0x0600, 200, Box(380, 0, 540, 5), 11},
        // A rule 4a long and a sixth as high: k = 3 drops it, k = 4 keeps it.
        {"rule, k = 3", 0x0600, 90, Box(420, 0, 543, 4), 10},
        {"rule, k = 4", 0x0600, 100, Box(420, 0, 543, 4), 11},
        // The left border: a narrow piece at column 0, the next more than 3
        // pixels on.
        {"left border", 0x0600, 100, Box(0, 5, 2, 25), 10},
        // Japanese a >= 21: a gap of more than 1.5a in the right fifth drops.
        {"Japanese right gap", 0x0400, 100, Box(850, 0, 879, 29), 10},
        {"same gap, other language", 0x0600, 100, Box(850, 0, 879, 29), 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g(c.language, 1000, c.imageHeight);
        Tree t;
        std::vector<BoxRect> chars;
        if (c.extra.left == 0) chars.push_back(c.extra);
        for (int i = 0; i < 10; ++i) chars.push_back(Box(10 + i * 40, 0, 10 + i * 40 + 24, 29));
        if (c.extra.left != 0) chars.push_back(c.extra);
        LayoutNode* line = t.Line(chars);
        engine::CleanLineEnds(g, &t.tree);
        EXPECT_EQ(Count(line), c.left);
    }
}

TEST(ScanEyeLineEnds, ThaiRules) {
    Grouping g(0x2100, 1000, 100);
    {
        // A thin stroke taller than 1.8a goes wherever it stands.
        Tree t;
        std::vector<BoxRect> chars;
        for (int i = 0; i < 10; ++i) chars.push_back(Box(10 + i * 40, 0, 34 + i * 40, 29));
        chars.insert(chars.begin() + 4, Box(160, 0, 167, 59));
        LayoutNode* line = t.Line(chars);
        engine::CleanLineEndsThai(g, &t.tree);
        EXPECT_EQ(Count(line), 10);
    }
    {
        // A large component at the right end sharing less than half its
        // height with the one before, after a gap wider than a, goes with
        // everything after it.
        Tree t;
        std::vector<BoxRect> chars;
        for (int i = 0; i < 10; ++i) chars.push_back(Box(400 + i * 40, 0, 424 + i * 40, 29));
        chars.push_back(Box(880, 20, 904, 49));
        chars.push_back(Box(910, 20, 934, 49));
        LayoutNode* line = t.Line(chars);
        engine::CleanLineEndsThai(g, &t.tree);
        EXPECT_EQ(Count(line), 10);
    }
}

// ---- Line pairs.

TEST(ScanEyeLinePairs, Figures) {
    Grouping g;
    Tree t;
    LayoutNode* one = t.Line({Box(0, 0, 9, 24)});
    LayoutNode* four = t.Line({Box(20, 0, 29, 29), Box(40, 0, 49, 27), Box(60, 0, 69, 19), Box(80, 0, 89, 10)});
    int32_t c = 0, h = 0, n = 0;
    g.LineCharMetrics(one, &c, &h, &n);
    EXPECT_EQ(h, 25);
    g.LineCharMetrics(four, &c, &h, &n);
    EXPECT_EQ(h, 28);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(engine::BoxVerticalGap(Box(0, 0, 5, 9), Box(0, 10, 5, 19)), 0);
    EXPECT_EQ(engine::BoxVerticalGap(Box(0, 0, 5, 9), Box(0, 7, 5, 19)), -3);
}

TEST(ScanEyeLinePairs, Distances) {
    Tree t;
    // Facing characters overlapping vertically by 5 rows: gap - 4 * (5 - 1).
    LayoutNode* a = t.Line({Box(0, 0, 19, 19), Box(30, 0, 49, 19)});
    LayoutNode* b = t.Line({Box(60, 15, 79, 34)});
    int32_t gap = 0, sep = 0;
    EXPECT_EQ(engine::AdjacentLinesDistance(a, b, 20, 20, &gap, &sep), 11 - 16);
    EXPECT_EQ(engine::LinePairDistance(a, b, 20, 20, &gap, &sep), 11 - 16);
    // All of P's characters within Q's columns: false whatever the mean.
    LayoutNode* q = t.Line({Box(0, 40, 49, 59)});
    int32_t mean = 0;
    EXPECT_FALSE(engine::MeanGapToLine(a, q, 20, &mean));
    // None within: mean 0, false.
    LayoutNode* far = t.Line({Box(300, 40, 349, 59)});
    EXPECT_FALSE(engine::MeanGapToLine(a, far, 20, &mean));
    EXPECT_EQ(mean, 0);
}

TEST(ScanEyeLinePairs, NearLineIsTheFirstQualifying) {
    Grouping g;
    Tree t;
    LayoutNode* a = t.Line({Square(0, 50, 20), Square(30, 50, 20), Square(60, 50, 20)});
    LayoutNode* b = t.Line({Square(0, 0, 20)});
    t.Line({Square(100, 0, 20)});                     // shares no column with b
    LayoutNode* first = t.Line({Square(5, 35, 20)});  // 15 rows above b
    t.Line({Square(10, 25, 20)});                     // 5 rows above b, nearer, later
    EXPECT_EQ(g.FindNearLine(a, b, 20, 20, 3, 1, 50), first);
}

TEST(ScanEyeLinePairs, KeepMostCentralLine) {
    Grouping g;
    Tree t;
    t.Line({Square(0, 40, 20)});
    EXPECT_EQ(g.KeepMostCentralLine(&t.tree), 1);
    EXPECT_EQ(t.Lines(), 1);
}

// A j (rows 0-29, its descender included) among five characters 22 high.
std::vector<BoxRect> JLine() {
    std::vector<BoxRect> chars = {Box(0, 0, 9, 29)};
    for (int i = 1; i <= 5; ++i) chars.push_back(Square(i * 30, 8, 22));
    return chars;
}

TEST(ScanEyeMergeTests, DefaultAndJapanese) {
    struct Case {
        const char* what;
        bool japanese;
        std::vector<BoxRect> a, b;
        int expected;
    };
    const Case cases[] = {
        {"one character just above within 5 rows",
         false,
         {Square(0, 0, 20), Square(30, 0, 20)},
         {Box(2, 21, 8, 24)},
         1},
        {"the same 6 rows above, in a wide pair", false, {Box(0, 0, 19, 19)}, {Box(0, 26, 19, 45)}, 0},
        {"two of two need both",
         false,
         {Square(0, 0, 20), Square(30, 0, 20)},
         {Box(2, 22, 10, 26), Box(100, 60, 110, 70)},
         0},
        // The dot of a j (a tall character with a descender): 4 rows above
        // it, it belongs to it although the pair is more than 1.4 h tall;
        // 6 rows above, it does not.
        {"dot of a j", false, JLine(), {Box(6, 33, 9, 36)}, 1},
        {"dot of a j too far", false, JLine(), {Box(6, 35, 9, 38)}, 0},
        // A tiny square mark above a character taller than 15: gap under
        // min(15, h / 2) matches even with the pair 1.6 h tall.
        {"Japanese mark above", true, {Box(0, 0, 19, 24)}, {Box(15, 34, 22, 40)}, 1},
        {"Japanese mark too far", true, {Box(0, 0, 19, 24)}, {Box(15, 38, 22, 45)}, 0},
    };
    Grouping g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        LayoutNode* a = t.Line(c.a);
        LayoutNode* b = t.Line(c.b);
        int32_t ca = 0, ha = 0, na = 0, cb = 0, hb = 0, nb = 0;
        g.LineCharMetrics(a, &ca, &ha, &na);
        g.LineCharMetrics(b, &cb, &hb, &nb);
        const int got =
            c.japanese ? g.JapaneseLinesMergeable(a, b, ha, hb, na, nb) : g.LinesMergeable(a, b, ha, hb, na, nb);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ScanEyeLineMerge, Candidates) {
    struct Case {
        const char* what;
        uint16_t language;
        int size;     // character height
        int gap;      // between the two lines
        int rightAt;  // left edge of the right line's first character, 0: follows the gap
        int mark;     // mark word of the right line
        int linesAfter;
    };
    const Case cases[] = {
        {"similar heights above 20, near", 0x0600, 24, 20, 0, 0, 1},
        {"the same in Japanese", 0x0400, 24, 20, 0, 0, 1},
        {"the same in Thai", 0x2100, 24, 20, 0, 0, 1},
        {"heights of 20 take no side rule", 0x0600, 20, 20, 0, 0, 2},
        {"marked 9999", 0x0600, 24, 20, 0, engine::kLineMarkNoPair, 2},
        {"gap over 2M, right line in the last quarter", 0x0600, 24, 60, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grouping g(c.language, 400, 100);
        Tree t;
        std::vector<BoxRect> left, right;
        for (int i = 0; i < 4; ++i) left.push_back(Square(10 + i * (c.size + 4), 30, c.size));
        const int start = 10 + 4 * (c.size + 4) - 4 + c.gap + (c.gap > 2 * c.size ? 200 : 0);
        for (int i = 0; i < 2; ++i) right.push_back(Square(start + i * (c.size + 4), 30, c.size));
        t.Line(left);
        LayoutNode* r = t.Line(right);
        r->mark = c.mark;
        g.MergeLinePass(&t.tree);
        EXPECT_EQ(t.Lines(), c.linesAfter);
    }
    // One line: no pair, no change; forming lines still reports 1.
    Grouping g;
    Tree t;
    t.Line({Square(0, 0, 20)});
    EXPECT_EQ(g.MergeLinePass(&t.tree), 0);
    EXPECT_EQ(g.FormAndMergeLines(&t.tree, nullptr), 1);
}

// ---- Fusion and transfer.

TEST(ScanEyeFusion, ColumnsAndMoves) {
    Grouping g;
    {
        Tree t;
        LayoutNode* line = t.Line({Box(0, 0, 9, 9), Box(5, 5, 14, 14), Box(10, 0, 19, 9)});
        g.FuseOverlappingChars(&t.tree, line);
        ASSERT_EQ(Count(line), 1);
        EXPECT_EQ(line->child->box.left, 0);
        EXPECT_EQ(line->child->box.right, 19);
        EXPECT_EQ(line->child->box.top, 14);
    }
    {
        // A stale line box narrower than its characters: the profile follows
        // the characters.
        Tree t;
        LayoutNode* line = t.Line({Box(0, 0, 9, 9), Box(40, 0, 49, 9)});
        line->box.right = 4;
        g.FuseOverlappingChars(&t.tree, line);
        EXPECT_EQ(Count(line), 2);
    }
    for (int shared : {4, 5}) {
        Tree t;
        LayoutNode* line = t.Line({Box(0, 0, 9, 9), Box(10 - shared, 0, 19 - shared, 9)});
        g.FuseOverlappingChars(&t.tree, line);
        EXPECT_EQ(Count(line), shared == 5 ? 1 : 2) << shared;
    }
    {
        Tree t;
        LayoutNode* a = t.Line({Square(0, 0, 20)});
        LayoutNode* b = t.Line({Square(50, 40, 20)});
        EXPECT_EQ(g.MergeLineInto(&t.tree, b, a), 1);
        EXPECT_EQ(t.Lines(), 1);
        EXPECT_EQ(a->box.right, 69);
        EXPECT_EQ(a->box.top, 59);
    }
}

TEST(ScanEyeFusion, ThaiTransfer) {
    Grouping g(0x2100, 1000, 100);
    {
        // Nothing of the smaller line near a destination character: 0.
        Tree t;
        t.group->attr = 20;
        LayoutNode* dest = t.Line({Square(0, 0, 20), Square(30, 0, 20), Square(60, 0, 20)});
        LayoutNode* src = t.Line({Square(500, 70, 20)});
        EXPECT_EQ(g.TransferLineChars(&t.tree, src, dest, 20, 20, 1, 3), 0);
        EXPECT_EQ(Count(src), 1);
        EXPECT_EQ(Count(dest), 3);
    }
    {
        // The caller's destination has fewer characters and all of them
        // move: it ends with the joined line and the source is released.
        Tree t;
        t.group->attr = 20;
        LayoutNode* dest = t.Line({Box(2, 22, 8, 26)});
        LayoutNode* src = t.Line({Square(0, 0, 20), Square(30, 0, 20)});
        EXPECT_EQ(g.TransferLineChars(&t.tree, src, dest, 20, 5, 2, 1), 1);
        EXPECT_EQ(t.Lines(), 1);
        EXPECT_EQ(t.group->child, dest);
        EXPECT_EQ(Count(dest), 2);
    }
}

// ---- Main line.

TEST(ScanEyeMainLine, KeepsOneLineAndMarksIt) {
    {
        Grouping g(0x0600, 400, 100);
        Tree t;
        t.Line({Square(10, 40, 20), Square(40, 40, 20), Box(70, 40, 89, 64)});
        EXPECT_TRUE(g.SelectMainLine(&t.tree));
        ASSERT_EQ(t.Lines(), 1);
        EXPECT_EQ(t.group->child->mark, 3);
        EXPECT_EQ(t.group->child->attr, 21u);
    }
    {
        // Every line lower than half the page height is released; nothing is
        // written.
        Grouping g(0x0600, 400, 100);
        Tree t;
        LayoutNode* big = t.Line({Square(0, 40, 30)});
        (void)big;
        CCNodeTree::ReleaseLine(&t.tree, t.group->child);
        t.Line({Box(0, 10, 40, 15)});
        t.Line({Box(0, 30, 40, 35)});
        // Characters 6 high, one tall: H = (6 + 6 + 30) / 3 = 14 of the
        // regular ones... only the tall one is regular, so H = 30.
        t.Line({Box(300, 40, 301, 69)});
        t.group->child->next->next->box = Box(300, 40, 301, 69);
        EXPECT_TRUE(g.SelectMainLine(&t.tree));
        EXPECT_LE(t.Lines(), 1);
    }
    {
        // Rule set B (codes 1-4): a later line nearer the middle replaces
        // the kept one, unless it starts in the right half and the flow code
        // is not 3.
        for (int flow : {2, 3}) {
            Grouping g(0x0300, 400, 100);
            g.modeValue = 16 + flow;
            Tree t;
            LayoutNode* first = t.Line({Box(10, 20, 21, 31), Box(40, 20, 51, 31)});
            LayoutNode* right =
                t.Line({Square(250, 40, 20), Square(280, 40, 20), Square(310, 40, 20), Square(340, 40, 20)});
            EXPECT_TRUE(g.SelectMainLine(&t.tree));
            ASSERT_EQ(t.Lines(), 1);
            EXPECT_EQ(t.group->child, flow == 3 ? right : first) << flow;
        }
    }
}

TEST(ScanEyeRegroup, SpacesBetweenMergedPieces) {
    struct Case {
        int gap;
        int chars;  // after the merge, a space included
    };
    for (const Case& c : {Case{7, 5}, Case{6, 4}}) {
        Grouping g(0x0600, 400, 100);
        Tree t;
        LayoutNode* left = t.Line({Square(10, 40, 10), Square(22, 40, 10)});
        const int start = 31 + c.gap;
        t.Line({Square(start, 40, 10), Square(start + 12, 40, 10)});
        EXPECT_EQ(g.MergeLinePairs(&t.tree), 1) << c.gap;
        ASSERT_EQ(t.Lines(), 1);
        EXPECT_EQ(Count(t.group->child), c.chars) << c.gap;
        if (c.chars == 5) {
            const LayoutNode* space = left->child->next->next;
            EXPECT_EQ(space->cand.codes[0], 0x20);
            EXPECT_EQ(space->box.left, 32);
            EXPECT_EQ(space->box.right, start - 1);
        }
    }
    {
        // Marked lines and gaps of 3.5 hmax or more never merge.
        Grouping g(0x0600, 400, 100);
        Tree t;
        t.Line({Square(10, 40, 10), Square(22, 40, 10)});
        LayoutNode* marked = t.Line({Square(40, 40, 10), Square(52, 40, 10)});
        marked->mark = engine::kLineMarkNoPair;
        t.Line({Square(200, 40, 10), Square(212, 40, 10)});
        EXPECT_EQ(g.MergeLinePairs(&t.tree), 0);
        EXPECT_EQ(t.Lines(), 3);
    }
}

}  // namespace
