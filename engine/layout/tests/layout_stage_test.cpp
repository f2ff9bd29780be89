/*
 * Builds pages from blocks of text, runs the layout stage or one of its steps on them, and checks
 * which groups come out and in what order. The table-driven cases run the whole stage and compare
 * each output group's box with the union of the blocks it should hold. The later tests also call
 * table building, size classification and write-back directly on the page's tree, regions and
 * columns. Character counts taken while a page is built are compared with the tree's count
 * afterwards, so lost text shows up too.
 */
#include "layout/layout_stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/node_box_geometry.h"
#include "layout/tests/layout_fixture.h"

namespace {

using namespace engine;
using layouttest::BlockPlan;
using layouttest::CountChars;
using layouttest::LayoutPage;
using testtree::BoxText;
using testtree::CheckTree;

// Needs at least one box, because front() of an empty vector is undefined.
BoxRect UnionOf(const std::vector<BoxRect>& boxes) {
    BoxRect u = boxes.front();
    for (const BoxRect& b : boxes) UniteNodeBox(u, b);
    return u;
}

std::string Describe(const std::vector<BoxRect>& boxes) {
    std::string s;
    for (const BoxRect& b : boxes) s += BoxText(b) + " ";
    return s;
}

// Each case builds its page as named blocks and says which blocks each
// output group must be made of, in reading order.
struct OrderCase {
    const char* reason;
    std::vector<BlockPlan> blocks;
    // Numbers are positions in blocks. The outer order is the output order; the order inside a
    // group does not matter, since only the union of its blocks is compared.
    std::vector<std::vector<int>> expected;
};

class LayoutOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LayoutOrderTest, GroupsComeOutInReadingOrder) {
    const OrderCase& c = GetParam();
    LayoutPage p;
    std::vector<BoxRect> boxes;
    int chars = 0;
    for (const BlockPlan& b : c.blocks) {
        LayoutNode* g = p.Block(b);
        // Copied before the stage runs, since the wanted unions need each block as it was built
        // and joining groups changes their boxes.
        boxes.push_back(g->box);
        chars += CountChars(g);
    }
    ASSERT_EQ(p.Layout(), 0);
    CheckTree(p.page.tree);
    EXPECT_EQ(p.page.tree.charCount, chars) << "no text of these pages is released";
    std::vector<BoxRect> got, want;
    for (LayoutNode* g : p.Groups()) got.push_back(g->box);
    // For {{0, 2}, {1, 3}} this makes two wanted boxes, blocks 0 and 2 united and then 1 and 3, so
    // the left column must come out whole before the right one.
    for (const auto& ids : c.expected) {
        std::vector<BoxRect> parts;
        for (int id : ids) parts.push_back(boxes[id]);
        want.push_back(UnionOf(parts));
    }
    // Stops here on a difference, because the loop below indexes want by the size of got.
    ASSERT_EQ(got.size(), want.size()) << c.reason << "\n got " << Describe(got) << "\nwant " << Describe(want);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(NodeBoxEqual(got[i], want[i]))
            << c.reason << " group " << i << ": got " << BoxText(got[i]) << " want " << BoxText(want[i]);
    }
}

// Text of size 20 on a 1200 x 1600 page; tops count upward from the bottom.
const OrderCase kOrderCases[] = {
    {"one block stays one group", {{100, 1500, 600, 5, 20}}, {{0}}},
    {"two columns: left, then right",
     {{50, 1500, 500, 6, 20}, {650, 1500, 500, 6, 20}, {50, 1300, 500, 6, 20}, {650, 1300, 500, 6, 20}},
     {{0, 2}, {1, 3}}},
    {"a heading over two columns comes first",
     {{50, 1550, 1100, 1, 40},
      {50, 1480, 500, 6, 20},
      {650, 1480, 500, 6, 20},
      {50, 1280, 500, 6, 20},
      {650, 1280, 500, 6, 20}},
     {{0}, {1, 3}, {2, 4}}},
    {"two paragraphs side by side under a spanning paragraph are split at their gutter",
     {{50, 1500, 1100, 4, 20}, {50, 1380, 520, 5, 20}, {630, 1380, 520, 5, 20}},
     {{0}, {1}, {2}}},
    {"three columns are split at a spanning heading between them",
     {{50, 1500, 340, 6, 20},
      {430, 1500, 340, 6, 20},
      {810, 1500, 340, 6, 20},
      {50, 1330, 1100, 1, 40},
      {50, 1260, 340, 6, 20},
      {430, 1260, 340, 6, 20},
      {810, 1260, 340, 6, 20}},
     {{3}, {0}, {1}, {2}, {4}, {5}, {6}}},
    {"a caption beside a column stays its own group", {{50, 1500, 500, 12, 20}, {800, 1400, 200, 1, 20}}, {{0}, {1}}},
};

INSTANTIATE_TEST_SUITE_P(Pages, LayoutOrderTest, ::testing::ValuesIn(kOrderCases));

TEST(LayoutStageTest, NullTreeAndEmptySizes) {
    LayoutPage p;
    EXPECT_EQ(GetLayout(nullptr, 5, p.image), -2);
    EXPECT_EQ(p.Layout(), 0);  // no group at all
    LayoutNode* g = p.Block({100, 1500, 300, 2, 20});
    SetNodeCharSize(g, 250);  // above every page size
    EXPECT_EQ(p.Layout(), 0);
    EXPECT_EQ(p.Groups(), std::vector<LayoutNode*>{g});
}

TEST(LayoutStageTest, SeventyFirstRegionLeavesItsGroupsInTheOutput) {
    LayoutPage p(4000, 4000, 16384);
    int chars = 0;
    // 80 blocks far apart in a grid: each needs a region of its own.
    for (int i = 0; i < 80; ++i) {
        // Columns are 440 apart and blocks 200 wide, so 240 stays free between neighbours. Block
        // 79 falls in column 7 of row 8, at left 3100 and top 510, still on the page.
        const int left = 20 + (i % 9) * 440;
        const int top = 3950 - (i / 9) * 430;
        chars += CountChars(p.Block({left, top, 200, 2, 20}));
    }
    // Running out of table entries is no error for the whole stage, though BuildLayoutTables alone
    // reports it with -2.
    EXPECT_EQ(p.Layout(), 0);
    CheckTree(p.page.tree);
    EXPECT_EQ(p.page.tree.charCount, chars);
}

TEST(LayoutStageTest, BuildLayoutTablesStopsAtAFullTableAndKeepsTheRestInTheTree) {
    LayoutPage p(4000, 4000, 16384);
    for (int i = 0; i < 75; ++i) p.Block({20 + (i % 9) * 440, 3950 - (i / 9) * 430, 200, 2, 20});
    EXPECT_EQ(BuildLayoutTables(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount, 5), -2);
    EXPECT_EQ(p.regionCount, kLayoutMaxEntries);
    // Placed groups leave the tree's own list, so 75 - 70 = 5 blocks are left in it.
    EXPECT_EQ(p.Groups().size(), 5u);
    layouttest::CheckTables(p, "full table");
}

TEST(LayoutStageTest, ClassifyGroupSizesMarksLargeGroups) {
    LayoutPage p;
    LayoutNode* heading = p.Block({50, 1550, 800, 1, 40});
    LayoutNode* tall = p.Block({900, 1400, 100, 10, 40});
    LayoutNode* body = p.Block({50, 700, 800, 8, 20});
    LayoutNode* body2 = p.Block({50, 400, 800, 8, 20});
    LayoutNode* body3 = p.Block({50, 200, 800, 4, 20});
    int16_t a = 20, b = 20;
    ClassifyGroupSizes(&p.page.tree, &a, &b, 5);
    EXPECT_EQ(sizeClass(heading), kSizeClassLarge);
    EXPECT_EQ(sizeClass(tall), kSizeClassOrdinary) << "ten lines or more are ordinary";
    EXPECT_EQ(sizeClass(body), kSizeClassOrdinary);
    EXPECT_EQ(sizeClass(body2), kSizeClassOrdinary);
    EXPECT_EQ(sizeClass(body3), kSizeClassOrdinary);
    EXPECT_EQ(a, 20);

    // When large type covers more of the page than ordinary type, the page
    // size grows by half and the groups near it become ordinary.
    LayoutPage q;
    LayoutNode* big = q.Block({50, 1550, 1000, 8, 32});
    LayoutNode* huge = q.Block({50, 1000, 1000, 2, 60});
    LayoutNode* small = q.Block({50, 400, 300, 2, 20});
    a = b = 20;
    ClassifyGroupSizes(&q.page.tree, &a, &b, 5);
    // 20 and half of it make 30: beside that, 32 passes as ordinary, while 60 is twice the size
    // and stays large.
    EXPECT_EQ(a, 30);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(sizeClass(big), kSizeClassOrdinary);
    EXPECT_EQ(sizeClass(huge), kSizeClassLarge);
    EXPECT_EQ(sizeClass(small), kSizeClassOrdinary);
}

// The vertical block is both the higher one and the first built, so neither position nor build
// order could put h before it; only the flow does.
TEST(LayoutStageTest, WriteBackPutsHorizontalRegionsBeforeVerticalOnes) {
    LayoutPage p;
    LayoutNode* v = p.Block({100, 1500, 300, 3, 20, kFlowVertical});
    LayoutNode* h = p.Block({100, 800, 300, 3, 20});
    LayoutNode* loose = p.Block({700, 300, 300, 1, 40});
    // Being large keeps this group out of the tables, so it stays in the tree's list and the
    // written-back groups follow it.
    sizeClass(loose) = kSizeClassLarge;
    p.PlaceEachInOwnColumn();
    layouttest::CheckTables(p, "placed");
    WriteBackColumns(&p.page.tree, p.regions, p.regionCount, p.columns, p.columnCount);
    EXPECT_EQ(p.Groups(), (std::vector<LayoutNode*>{loose, h, v}));
    CheckTree(p.page.tree);
}

TEST(LayoutStageTest, WriteBackRegionsGivesOneGroupPerRegion) {
    LayoutPage p;
    LayoutNode* a = p.Block({100, 1500, 300, 3, 20});
    LayoutNode* b = p.Block({500, 1500, 300, 3, 20});
    p.PlaceEachInOwnColumn();
    // Region 1 now holds two columns of three lines each, which the write-back must join into one
    // group of six.
    MoveColumnToRegion(p.regions, 1, &p.columns[2], &p.regionCount);
    layouttest::CheckTables(p, "joined");
    WriteBackRegions(&p.page.tree, p.regions, p.regionCount, p.columns, p.columnCount);
    ASSERT_EQ(p.Groups().size(), 1u);
    EXPECT_EQ(CountChildren(p.Groups()[0]), 6u);
    EXPECT_TRUE(p.Groups()[0] == a || p.Groups()[0] == b);
    CheckTree(p.page.tree);
}

}  // namespace
