/*
 * Checks the fixed tables that hold regions and columns while a page is laid out. Entries are
 * numbered from 1 and chained by prev and next; a region points to its first column and a column
 * to its first group. The page-based tests add blocks and call PlaceEachInOwnColumn, which puts
 * block n in column n of region n, before they merge, move or split entries. An emptied region
 * leaves the chain but keeps its place in the table, so links are checked as well as boxes.
 */
#include "layout/layout_tables.h"

#include <gtest/gtest.h>

#include "base/node_box_geometry.h"
#include "layout/tests/layout_fixture.h"

namespace {

using namespace engine;
using layouttest::CheckTables;
using layouttest::LayoutPage;
using testtree::Box;

TEST(LayoutTablesTest, AllocLayoutEntryFillsSeventyEntriesThenRefuses) {
    LayoutEntry table[kLayoutTableSize] = {};
    int32_t count = 0;
    LayoutEntry bogus{};
    ASSERT_EQ(AllocLayoutEntry(table, &count, nullptr, &bogus, nullptr), 0);
    EXPECT_EQ(table[1].prev, nullptr) << "the previous entry is ignored on an empty table";
    EXPECT_EQ(bogus.next, nullptr);
    for (int i = 2; i <= kLayoutMaxEntries; ++i) {
        ASSERT_EQ(AllocLayoutEntry(table, &count, nullptr, &table[i - 1], nullptr), 0);
        EXPECT_EQ(table[i].index, i);
        EXPECT_EQ(table[i - 1].next, &table[i]);
    }
    // A copy taken beforehand is what can show that the refused call left the last entry's link
    // alone.
    const LayoutEntry before = table[kLayoutMaxEntries];
    EXPECT_EQ(AllocLayoutEntry(table, &count, nullptr, &table[kLayoutMaxEntries], nullptr), -2);
    EXPECT_EQ(count, kLayoutMaxEntries);
    EXPECT_EQ(table[kLayoutMaxEntries].next, before.next);
}

TEST(LayoutTablesTest, MergeColumnIntoItselfChangesNothing) {
    LayoutPage p;
    p.Block({100, 1500, 300, 3, 20});
    p.PlaceEachInOwnColumn();
    // 2 means that nothing was merged, 1 that groups were moved. Appending a group list to its own
    // tail would close it into a ring.
    EXPECT_EQ(MergeColumnInto(&p.columns[1], &p.columns[1]), 2);
    EXPECT_EQ(MergeColumnInto(nullptr, &p.columns[1]), 2);
    CheckTables(p, "self merge");
    EXPECT_EQ(p.regions[1].firstColumn, &p.columns[1]);
}

TEST(LayoutTablesTest, MergeColumnIntoAppendsGroupsAndUnlinksTheEmptiedRegion) {
    LayoutPage p;
    LayoutNode* a = p.Block({100, 1500, 300, 3, 20});
    LayoutNode* b = p.Block({100, 1300, 300, 3, 20});
    LayoutNode* c = p.Block({100, 1100, 300, 3, 20});
    p.PlaceEachInOwnColumn();
    EXPECT_EQ(MergeColumnInto(&p.columns[2], &p.columns[1]), 1);
    CheckTables(p, "merged");
    EXPECT_EQ(p.columns[1].firstGroup, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(p.regions[2].firstColumn, nullptr);
    EXPECT_EQ(p.regions[1].next, &p.regions[3]) << "the emptied region left the chain";
    EXPECT_EQ(p.regions[3].prev, &p.regions[1]);
    BoxRect both = a->box;
    UniteNodeBox(both, b->box);
    EXPECT_TRUE(NodeBoxEqual(p.columns[1].box, both));
    (void)c;
}

TEST(LayoutTablesTest, ReleaseLayoutGroupOfAColumnsFirstGroupLeavesTheTreeListAlone) {
    LayoutPage p;
    LayoutNode* a = p.Block({100, 1500, 300, 3, 20});
    LayoutNode* b = p.Block({100, 1300, 300, 3, 20});
    LayoutNode* loose = p.Block({700, 1300, 300, 3, 20});
    sizeClass(loose) = kSizeClassLarge;
    p.PlaceEachInOwnColumn();
    MergeColumnInto(&p.columns[2], &p.columns[1]);
    // The head moves on to b before a is released, since the call is given the tree and the node
    // but not the column.
    p.columns[1].firstGroup = b;
    ReleaseLayoutGroup(&p.page.tree, a);
    EXPECT_EQ(b->prev, nullptr);
    // As first group of its column, a had no prev, just like the head of the tree's list; the
    // release must not take it for that head and replace loose.
    EXPECT_EQ(p.page.tree.firstGroup, loose);
    CheckTables(p, "released");
}

TEST(LayoutTablesTest, MoveGroupToColumnEmptiesAndUnlinksTheOldColumn) {
    LayoutPage p;
    LayoutNode* a = p.Block({100, 1500, 300, 3, 20});
    p.Block({100, 1300, 300, 3, 20});
    p.PlaceEachInOwnColumn();
    MoveGroupToColumn(&p.page.tree, p.columns, 2, a);
    CheckTables(p, "moved");
    EXPECT_EQ(p.regions[1].firstColumn, nullptr);
    EXPECT_EQ(p.regions[2].prev, nullptr);
    BoxRect both = a->box;
    // This holds only if a was put ahead of the lower block. Had it been appended, next would be a
    // itself and the union would be too small.
    UniteNodeBox(both, p.columns[2].firstGroup->next->box);
    EXPECT_TRUE(NodeBoxEqual(p.columns[2].box, both));
}

TEST(LayoutTablesTest, MoveColumnToRegionKeepsTheColumnWhenNoRegionCanBeMade) {
    LayoutPage p(4000, 4000, 16384);
    for (int i = 0; i < kLayoutMaxEntries; ++i) p.Block({20 + (i % 9) * 440, 3950 - (i / 9) * 430, 200, 2, 20});
    p.PlaceEachInOwnColumn();
    // A second column in region 3, then a move to a region not yet made.
    LayoutEntry* r3 = &p.regions[3];
    // This empties region 4, yet its entry is not handed out again, so the table stays full for
    // the next move.
    MoveColumnToRegion(p.regions, 3, &p.columns[4], &p.regionCount);
    CheckTables(p, "joined");
    EXPECT_EQ(MoveColumnToRegion(p.regions, 0, &p.columns[4], &p.regionCount), 0);
    EXPECT_EQ(p.columns[4].region, r3) << "the column stays in its own region, not region 70";
    EXPECT_EQ(p.regions[kLayoutMaxEntries].firstColumn, &p.columns[kLayoutMaxEntries]);
    CheckTables(p, "full");
}

TEST(LayoutTablesTest, MoveColumnToRegionMakesTheRegionRightAfterTheFormerOne) {
    LayoutPage p;
    p.Block({100, 1500, 300, 3, 20});
    p.Block({500, 1500, 300, 3, 20});
    p.Block({100, 1000, 300, 3, 20});
    p.PlaceEachInOwnColumn();
    MoveColumnToRegion(p.regions, 1, &p.columns[2], &p.regionCount);
    // Region number 0 asks for a new region. It takes entry 4, the next unused one, not the
    // emptied entry 2, and is chained between 1 and 3, so chain order and index order differ.
    ASSERT_EQ(MoveColumnToRegion(p.regions, 0, &p.columns[2], &p.regionCount), 4);
    EXPECT_EQ(p.regions[1].next, &p.regions[4]);
    EXPECT_EQ(p.regions[4].next, &p.regions[3]);
    CheckTables(p, "new region");
}

TEST(LayoutTablesTest, IsSeparatedByLargeGroup) {
    // The upper block spans about 100 to 400 across. A heading from 50 to 550 reaches past it on
    // both sides, one from 600 to 900 misses it, and one from 120 to 220 lies inside it, so only
    // the first separates.
    struct Case {
        const char* reason;
        int headingTop;
        int headingLeft;
        int headingWidth;
        int lowerTop;
        int expected;
    };
    const Case cases[] = {
        {"a large group between two stacked blocks separates them", 1380, 50, 500, 1300, 1},
        {"overlapping blocks are never separated", 1380, 50, 500, 1480, 0},
        {"a large group beside the gap does not separate", 1380, 600, 300, 1300, 0},
        {"a large group that a column covers does not separate", 1380, 120, 100, 1300, 0},
    };
    for (const Case& c : cases) {
        LayoutPage p;
        p.Block({100, 1500, 300, 3, 20});
        p.Block({100, c.lowerTop, 300, 3, 20});
        LayoutNode* heading = p.Block({c.headingLeft, c.headingTop, c.headingWidth, 1, 20});
        // Must be set before the blocks are placed, so that the heading stays in the tree's list
        // instead of getting a column.
        sizeClass(heading) = kSizeClassLarge;
        p.PlaceEachInOwnColumn();
        EXPECT_EQ(IsSeparatedByLargeGroup(&p.page.tree, &p.columns[1], &p.columns[2], nullptr), c.expected) << c.reason;
        EXPECT_EQ(IsSeparatedByLargeGroup(&p.page.tree, &p.regions[1], &p.regions[2], nullptr), c.expected) << c.reason;
    }
}

TEST(LayoutTablesTest, SplitColumnsByOverlapSeparatesSideBySideGroups) {
    LayoutPage p;
    LayoutNode* left = p.Block({100, 1500, 300, 5, 20});
    LayoutNode* right = p.Block({450, 1500, 300, 5, 20});
    LayoutNode* under = p.Block({100, 1350, 280, 3, 20});
    p.PlaceEachInOwnColumn();
    MergeColumnInto(&p.columns[2], &p.columns[1]);
    MergeColumnInto(&p.columns[3], &p.columns[1]);
    UpdateRegionBox(&p.regions[1]);
    CheckTables(p, "one column");
    // left spans about 100 to 400, under 100 to 380 and right 450 to 750. So under overlaps left
    // only, and the split must take right out from between them in the list.
    EXPECT_EQ(SplitColumnsByOverlap(&p.page.tree, &p.regions[1], nullptr, p.columns, &p.columnCount), 0);
    CheckTables(p, "split");
    ASSERT_EQ(CountEntryColumns(&p.regions[1]), 2);
    EXPECT_EQ(p.columns[1].firstGroup, left);
    EXPECT_EQ(left->next, under);
    EXPECT_EQ(p.columns[1].next->firstGroup, right);
    EXPECT_EQ(SplitColumnsByOverlap(&p.page.tree, &p.regions[1], nullptr, p.columns, &p.columnCount), 2);
    CheckTables(p, "nothing more to split");
}

TEST(LayoutTablesTest, ColumnSpansGroup) {
    LayoutPage p;
    p.Block({100, 1500, 300, 3, 20});
    p.PlaceEachInOwnColumn();
    // Made after the placing, so these lines get no column. The column spans about 100 to 400: 150
    // to 340 fits inside, 50 to 450 sticks out on both sides.
    LayoutNode* narrow = p.Line(1200, 20, {{150, 160}, {170, 340}});
    LayoutNode* wide = p.Line(1100, 20, {{50, 60}, {70, 450}});
    EXPECT_EQ(ColumnSpansGroup(&p.columns[1], narrow), 1);
    EXPECT_EQ(ColumnSpansGroup(&p.regions[1], narrow), 1);
    EXPECT_EQ(ColumnSpansGroup(&p.columns[1], wide), 0);
}

}  // namespace
