/*
 * Checks single layout passes on small pages whose right answer can be worked out by hand. A test
 * places blocks, lets PlaceEachInOwnColumn build the tables, sometimes regroups columns by hand,
 * runs one pass and looks at what moved. Groups classed as large before that call stay in the
 * tree's own list, so entry numbers count just the ordinary blocks, in the order they were made. A
 * merge leaves its source entry in the table but empty, which is why a null firstGroup or
 * firstColumn stands for merged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/node_box_geometry.h"
#include "layout/layout_stage.h"
#include "layout/tests/layout_fixture.h"

namespace {

using namespace engine;
using layouttest::BlockPlan;
using layouttest::CheckTables;
using layouttest::LayoutPage;

void Join(LayoutPage& p, const uint16_t* filter = nullptr) {
    JoinColumnsAlongLines(&p.page.tree, 20, p.regions, &p.regionCount, p.columns, &p.columnCount, filter);
    CheckTables(p, "joined");
}

TEST(ColumnJoinTest, JoinColumnsAlongLines) {
    struct Case {
        const char* reason;
        BlockPlan a;
        BlockPlan b;
        int16_t growthA;
        bool joined;
    };
    // The first pair covers columns 100..399 and 460..759, leaving 60 blank columns, three times
    // the size of 20. The last two cases share one geometry, with a's top 20 rows below b's, so
    // that only the growth value decides between them.
    const Case cases[] = {
        {"side by side, 3 sizes apart", {100, 1500, 300, 4, 20}, {460, 1500, 300, 4, 20}, 0, true},
        {"a one-word column beside a block", {100, 1500, 300, 4, 20}, {460, 1500, 40, 1, 20}, 0, false},
        {"growth 2 refuses a partner whose top lies above", {100, 1480, 300, 4, 20}, {460, 1500, 300, 4, 20}, 2, false},
        {"growth 1 takes a partner whose top lies above", {100, 1480, 300, 4, 20}, {460, 1500, 300, 4, 20}, 1, true},
    };
    for (const Case& c : cases) {
        LayoutPage p;
        p.Block(c.a);
        p.Block(c.b);
        p.PlaceEachInOwnColumn();
        // Growth has to be set after the columns exist and before the join reads it.
        p.columns[1].growth = c.growthA;
        Join(p);
        EXPECT_EQ(p.columns[2].firstGroup == nullptr, c.joined) << c.reason;
    }
    // A vertical filter passes horizontal columns by.
    LayoutPage p;
    // The same pair as the first case, which joins without a filter, so the filter alone keeps it
    // apart here.
    p.Block({100, 1500, 300, 4, 20});
    p.Block({460, 1500, 300, 4, 20});
    p.PlaceEachInOwnColumn();
    const uint16_t vertical = kFlowVertical;
    Join(p, &vertical);
    EXPECT_NE(p.columns[2].firstGroup, nullptr);
}

TEST(ColumnJoinTest, MergeStackedRegions) {
    // A label beside a block in one region: part A joins them.
    LayoutPage p;
    p.Block({100, 1500, 60, 1, 20});
    p.Block({180, 1500, 400, 5, 20});
    p.PlaceEachInOwnColumn();
    // Column 2 leaves region 2 for region 1, and the box of region 1 is then brought up to date to
    // cover both columns before the pass reads it.
    MoveColumnToRegion(p.regions, 1, &p.columns[2], &p.regionCount);
    UpdateRegionBox(&p.regions[1]);
    EXPECT_EQ(MergeStackedRegions(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount), 1);
    CheckTables(p, "label");
    EXPECT_EQ(CountEntryColumns(&p.regions[1]), 1);

    // Two stacked regions of two columns each, lined up one to one.
    LayoutPage q;
    // The upper blocks take 6 * 20 + 5 * 10 = 170 rows, 1500 down to 1331, and the lower ones
    // start at 1300. Left and right edges agree exactly, so column 3 belongs under column 1 and
    // column 4 under column 2.
    q.Block({100, 1500, 300, 6, 20});
    q.Block({500, 1500, 300, 6, 20});
    q.Block({100, 1300, 300, 3, 20});
    q.Block({500, 1300, 300, 3, 20});
    q.PlaceEachInOwnColumn();
    MoveColumnToRegion(q.regions, 1, &q.columns[2], &q.regionCount);
    // Column 4 joins column 3 in region 3. Regions 2 and 4 are now empty, and the pass has to step
    // over them.
    MoveColumnToRegion(q.regions, 3, &q.columns[4], &q.regionCount);
    UpdateRegionBox(&q.regions[1]);
    UpdateRegionBox(&q.regions[3]);
    CheckTables(q, "stacked");
    EXPECT_EQ(MergeStackedRegions(&q.page.tree, q.regions, &q.regionCount, q.columns, &q.columnCount), 1);
    CheckTables(q, "merged");
    EXPECT_EQ(q.regions[3].firstColumn, nullptr) << "the smaller region ends empty";
    EXPECT_TRUE(BoxIsZero(q.regions[3].box));
    EXPECT_EQ(CountEntryColumns(&q.regions[1]), 2);
    // Two groups in each column show that the columns were paired by position and not all run
    // together.
    EXPECT_EQ(CountEntryGroups(&q.columns[1]), 2);
    EXPECT_EQ(CountEntryGroups(&q.columns[2]), 2);
}

TEST(RegionMergeTest, MergeSideRegions) {
    struct Case {
        const char* reason;
        int heightLinesB;
        int sizeB;
        bool merged;
    };
    // Four lines of size 20 are 110 rows high, twelve are 350. In the last case the sizes stand at
    // 32 : 20 = 1.6, just over the limit of 1.5.
    const Case cases[] = {
        {"two halves of one band", 4, 20, true},
        {"heights too far apart", 12, 20, false},
        {"sizes beyond 3 : 2", 4, 32, false},
    };
    for (const Case& c : cases) {
        LayoutPage p;
        p.Block({100, 1500, 300, 4, 20});
        p.Block({460, 1500, 300, c.heightLinesB, c.sizeB});
        p.PlaceEachInOwnColumn();
        MergeSideRegions(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount);
        CheckTables(p, c.reason);
        EXPECT_EQ(p.regions[2].firstColumn == nullptr, c.merged) << c.reason;
    }
}

TEST(RegionMergeTest, AbsorbContainedRegions) {
    LayoutPage p;
    // The outer block covers columns 100..699 and rows 1500 down to 1151. The inner one, 200..399
    // by 1320..1271, lies wholly inside; the third shares rows with the outer block but starts at
    // column 800.
    p.Block({100, 1500, 600, 12, 20});
    LayoutNode* inner = p.Block({200, 1320, 200, 2, 20});
    p.Block({800, 1500, 200, 2, 20});
    p.PlaceEachInOwnColumn();
    AbsorbContainedRegions(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount);
    CheckTables(p, "absorbed");
    EXPECT_EQ(p.regions[2].firstColumn, nullptr);
    EXPECT_EQ(columnIndex(inner), 1);
    EXPECT_NE(p.regions[3].firstColumn, nullptr) << "a region beside it is not inside it";
}

TEST(RegionMergeTest, MergeAlignedRegions) {
    // Two paragraphs of one column, stacked, equal width: joined.
    LayoutPage p;
    p.Block({100, 1500, 500, 4, 20});
    // The first paragraph ends at row 1391, so 30 blank rows lie between the two.
    p.Block({100, 1360, 500, 4, 20});
    p.PlaceEachInOwnColumn();
    MergeAlignedRegions(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount, p.W, p.H);
    CheckTables(p, "aligned");
    EXPECT_EQ(p.regions[2].firstColumn, nullptr);
    EXPECT_EQ(CountEntryGroups(&p.columns[1]), 2);

    // A vertical region lying between them keeps them apart.
    LayoutPage q;
    q.Block({100, 1500, 500, 4, 20});
    // The wider gap, rows 1390 to 1201, makes room for the vertical strip at 1300..1350.
    q.Block({100, 1200, 500, 4, 20});
    // In the turned frame: turned back, it lies in rows 1300..1350 of the page.
    BoxRect turned = testtree::Box(100, 1350, 300, 1300);
    // Boxes of vertical groups are kept in the turned frame, so a place chosen on the page has to
    // be rotated before a block can be made there.
    RotateBoxRightAngle(&turned, 3, q.W, q.H);
    // Edges are inclusive, hence the + 1. After the quarter turn the box's width is its former
    // height, 1350 - 1300 + 1 = 51, so the strip still spans all those rows on the page.
    LayoutNode* v = q.Block({turned.left, turned.top, turned.right - turned.left + 1, 1, 20, kFlowVertical});
    q.PlaceEachInOwnColumn();
    (void)v;
    MergeAlignedRegions(&q.page.tree, q.regions, &q.regionCount, q.columns, &q.columnCount, q.W, q.H);
    CheckTables(q, "kept apart");
    EXPECT_NE(q.regions[2].firstColumn, nullptr);
}

TEST(LeftoverTest, AHeadingAbsorbsTheColumnBelowIt) {
    LayoutPage p;
    LayoutNode* heading = p.Block({100, 1500, 400, 1, 60});
    // The class must be set before the tables are built: the heading then stays in the tree's
    // list, and the block below it becomes column 1.
    sizeClass(heading) = kSizeClassLarge;
    p.Block({100, 1420, 400, 1, 20});
    p.PlaceEachInOwnColumn();
    p.columns[1].growth = 2;
    EXPECT_EQ(AttachLargeGroups(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount, p.W, p.H), 2);
    CheckTables(p, "absorbed");
    EXPECT_EQ(p.regions[1].firstColumn, nullptr);
    // The absorbed text arrives as a second line of the heading, and its old group is gone from
    // the count.
    EXPECT_EQ(CountChildren(heading), 2u);
    EXPECT_EQ(p.page.tree.groupCount, 1u);
}

TEST(LeftoverTest, AWideLargeGroupAcrossTwoColumnsIsAttachedToNeither) {
    LayoutPage p;
    // Columns 100..899 and rows 1380 down to 1341 run through both blocks, which reach from row
    // 1500 to 1271. Neither column has a better claim to the group.
    LayoutNode* wide = p.Block({100, 1380, 800, 1, 40});
    sizeClass(wide) = kSizeClassLarge;
    p.Block({100, 1500, 350, 8, 20});
    p.Block({550, 1500, 350, 8, 20});
    p.PlaceEachInOwnColumn();
    MoveColumnToRegion(p.regions, 1, &p.columns[2], &p.regionCount);
    UpdateRegionBox(&p.regions[1]);
    EXPECT_EQ(AttachLargeGroups(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount, p.W, p.H), 2);
    EXPECT_EQ(p.page.tree.firstGroup, wide);
    CheckTables(p, "not attached");
}

TEST(LeftoverTest, PruneDropsLoneCharactersAndTallThinStrays) {
    LayoutPage p;
    p.Block({100, 1500, 600, 6, 20});
    p.Line(1000, 20, {{100, 111}});  // a region of one character
    // Two characters, 19 columns wide together but 200 rows tall. Being a stray, the group tests
    // the walk over the tree's list, while the lone character tests the walk over the regions.
    LayoutNode* thin = p.Line(800, 200, {{100, 108}, {110, 118}});
    sizeClass(thin) = kSizeClassLarge;  // stays in the tree's list
    p.PlaceEachInOwnColumn();
    PruneLayout(&p.page.tree, p.regions, p.regionCount);
    CheckTables(p, "pruned");
    EXPECT_EQ(p.regions[2].firstColumn, nullptr);
    EXPECT_EQ(p.page.tree.firstGroup, nullptr) << "the tall thin stray is released";
    EXPECT_EQ(p.page.tree.groupCount, 1u);
}

TEST(LeftoverTest, AttachStrayGroupsOnAPageOfOneRegion) {
    LayoutPage p;
    // This line lies below the block and within its columns 100..599. The next one lies level with
    // the block, whose rows are 1500 to 1271, but to the right of it.
    LayoutNode* under = p.Line(1200, 20, {{100, 140}, {150, 300}});
    LayoutNode* beside = p.Line(1450, 20, {{900, 940}, {950, 1100}});
    sizeClass(under) = kSizeClassLarge;
    sizeClass(beside) = kSizeClassLarge;
    p.Block({100, 1500, 500, 8, 20});
    p.PlaceEachInOwnColumn();
    EXPECT_EQ(AttachStrayGroups(&p.page.tree, p.regions, &p.regionCount, p.columns, &p.columnCount), 1);
    CheckTables(p, "attached");
    EXPECT_EQ(columnIndex(under), 1);
    EXPECT_EQ(p.page.tree.firstGroup, beside) << "no common columns: not taken";
}

TEST(LeftoverTest, SortEntryChainOrdersColumnsTopDownThenLeftToRight) {
    LayoutPage p;
    p.Block({600, 1490, 300, 6, 20});
    p.Block({100, 1500, 300, 6, 20});
    p.Block({100, 1000, 300, 3, 20});
    p.PlaceEachInOwnColumn();
    MoveColumnToRegion(p.regions, 1, &p.columns[2], &p.regionCount);
    MoveColumnToRegion(p.regions, 1, &p.columns[3], &p.regionCount);
    SortEntryChain(&p.regions[1], p.regions[1].firstColumn, p.W, p.H);
    CheckTables(p, "sorted");
    std::vector<int> order;
    for (LayoutEntry* c = p.regions[1].firstColumn; c; c = c->next) order.push_back(c->index);
    // Column 2 has the highest top and lies left of column 1, which starts 10 rows lower; column 3
    // is far below both. Sorting relinks the chain and leaves each entry its index.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

}  // namespace
