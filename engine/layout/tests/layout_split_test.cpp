/*
 * Tests the passes that take a column or region apart: at a gutter in vertical or horizontal text,
 * into separate x bands, and at a heading that crosses two columns. Most pages start with
 * OneColumn, which puts all ordinary groups into column 1 of region 1, so any separation seen
 * afterwards is the work of the pass. Return codes alone do not tell the outcomes apart, since the
 * vertical gutter pass gives 2 both when it cuts the column and when it does nothing. The tests
 * therefore also look at the tables and at the region of each group.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/node_box_geometry.h"
#include "layout/layout_stage.h"
#include "layout/tests/layout_fixture.h"

namespace {

using namespace engine;
using layouttest::CheckTables;
using layouttest::CountChars;
using layouttest::LayoutPage;

// All ordinary groups in one column of one region.
void OneColumn(LayoutPage& p) {
    p.PlaceEachInOwnColumn();
    // Merging empties the source entries without renumbering the rest, so counting upwards stays
    // valid.
    for (int32_t i = 2; i <= p.columnCount; ++i) MergeColumnInto(&p.columns[i], &p.columns[1]);
    UpdateRegionBox(&p.regions[1]);
    CheckTables(p, "one column");
}

// Follows each group through its column to the region, in the order the groups are given. Index 0
// means that the group is in no column, or that its column has no region; real entries start at 1.
std::vector<int> RegionOfGroups(LayoutPage& p, const std::vector<LayoutNode*>& groups) {
    std::vector<int> v;
    for (LayoutNode* g : groups) {
        const int c = columnIndex(g);
        v.push_back(c && p.columns[c].region ? p.columns[c].region->index : 0);
    }
    return v;
}

// Vertical text in its turned frame: two blocks side by side with a gutter
// from x 300 to 350, and a bridging line above (or below) them.
struct VerticalPage {
    LayoutPage p;
    LayoutNode* g;
    LayoutNode* h;
    LayoutNode* x;
    // The blocks fill rows 1000 down to 891. A bridge above takes rows 1060..1041 and one below
    // 860..841, so it never shares a row with the blocks. All three groups end in one column,
    // which is what the split has to undo.
    VerticalPage(bool above, const std::vector<std::pair<int, int>>& bridge) {
        g = p.Block({100, 1000, 200, 4, 20, kFlowVertical});
        h = p.Block({350, 1000, 200, 4, 20, kFlowVertical});
        x = p.Line(above ? 1060 : 860, 20, bridge, kFlowVertical);
        OneColumn(p);
    }
    int16_t Split() {
        return SplitVerticalGutter(&p.page.tree, 1, p.regions, &p.regionCount, p.columns, &p.columnCount);
    }
};

// The blank from 291 to 351 covers the whole gutter, leaving two characters on each side.
const std::vector<std::pair<int, int>> kOpenBridge = {{100, 140}, {150, 290}, {352, 400}, {410, 549}};
// The character 210..320 runs into the gutter and the next starts inside it, so the blank of 9
// columns between them offers no clean cut.
const std::vector<std::pair<int, int>> kClosedBridge = {{100, 200}, {210, 320}, {330, 549}};

TEST(VerticalGutterTest, ABridgeWithAWideBlankIsCutInTwo) {
    for (bool above : {true, false}) {
        SCOPED_TRACE(above ? "bridge above" : "bridge below");
        VerticalPage v(above, kOpenBridge);
        const int chars = v.p.page.tree.charCount;
        EXPECT_EQ(v.Split(), 1);
        CheckTables(v.p, "cut");
        // Cutting the bridge only moves characters between groups; none may be lost.
        EXPECT_EQ(v.p.page.tree.charCount, chars);
        // The two halves of the bridge each sit over one block, in regions of
        // their own after the first column was cut into x bands.
        int halves = 0;
        for (int32_t r = 1; r <= v.p.regionCount; ++r) {
            for (LayoutEntry* c = v.p.regions[r].firstColumn; c; c = c->next) {
                for (LayoutNode* grp = c->firstGroup; grp; grp = grp->next) {
                    // Each block has four lines, so a group with a single line can only be a half
                    // of the bridge.
                    if (CountChildren(grp) == 1) {
                        ++halves;
                        EXPECT_TRUE(grp->box.right <= 300 || grp->box.left >= 350);
                    }
                }
            }
        }
        EXPECT_EQ(halves, 2);
        EXPECT_NE(RegionOfGroups(v.p, {v.g})[0], RegionOfGroups(v.p, {v.h})[0]);
    }
}

TEST(VerticalGutterTest, ABridgeWrittenAcrossTheGutterCutsTheColumn) {
    for (bool above : {true, false}) {
        SCOPED_TRACE(above ? "bridge above" : "bridge below");
        VerticalPage v(above, kClosedBridge);
        // Read before the split, which appends the new region just past the old count.
        const int32_t made = v.p.regionCount + 1;
        EXPECT_EQ(v.Split(), 2);
        CheckTables(v.p, "column cut");
        const std::vector<int> r = RegionOfGroups(v.p, {v.g, v.h, v.x});
        EXPECT_EQ(r[2], made) << "the bridge goes to the region made right after R";
        EXPECT_NE(r[0], r[1]) << "the blocks on separate x bands get regions of their own";
        EXPECT_NE(r[0], r[2]);
        // The new region is linked directly behind region 1 in the chain, whatever its index.
        EXPECT_EQ(v.p.regions[1].next, &v.p.regions[made]);
        // Both regions get the same value, 1 for a bridge above and 2 for one below.
        const int16_t near = above ? 1 : 2;
        EXPECT_EQ(v.p.regions[1].growth, near);
        EXPECT_EQ(v.p.regions[made].growth, near);
    }
}

TEST(VerticalGutterTest, ALineTheCutCannotDivideStaysAndTheBridgeIsRestored) {
    LayoutPage p;
    LayoutNode* g = p.Block({100, 1000, 200, 4, 20, kFlowVertical});
    p.Block({350, 1000, 200, 4, 20, kFlowVertical});
    // Two lines: the first has a wide blank at the gutter, the second is one
    // character written straight across it.
    LayoutNode* x = p.Line(1090, 20, kOpenBridge, kFlowVertical);
    // The second line becomes a child of the same group. Its one character covers 200..500 and so
    // hides the gutter at 300..349 completely.
    LayoutNode* second = p.page.Line(x, testtree::Box(200, 1060, 500, 1041));
    p.page.Char(second, testtree::Box(200, 1060, 500, 1041));
    // The group was measured with one line, so its box must be renewed before the tables are built
    // from it.
    UpdateGroupBox(x);
    OneColumn(p);
    // Taken after the tables are built, so that the comparison below covers the split alone. An
    // equal count shows that no half of the attempted cut is left behind as a group.
    const int groups = static_cast<int>(p.page.tree.groupCount);
    const int chars = CountChars(x);
    EXPECT_EQ(SplitVerticalGutter(&p.page.tree, 1, p.regions, &p.regionCount, p.columns, &p.columnCount), 2);
    CheckTables(p, "restored");
    EXPECT_EQ(static_cast<int>(p.page.tree.groupCount), groups);
    EXPECT_EQ(CountChars(x), chars) << "every character is back in the bridge";
    EXPECT_EQ(columnIndex(x), 1);
    (void)g;
}

TEST(VerticalGutterTest, NothingToDo) {
    struct Case {
        const char* reason;
        uint16_t flow;
        int index;
        bool sideBySide;
    };
    // Each case breaks one condition for the split. The closed bridge would otherwise cut the
    // column and add a region, so an unchanged region count proves that the pass held back.
    const Case cases[] = {
        {"horizontal region", kFlowHorizontal, 1, true},
        {"region index 0", kFlowVertical, 0, true},
        {"region index past the count", kFlowVertical, 5, true},
        {"no blocks side by side", kFlowVertical, 1, false},
    };
    for (const Case& c : cases) {
        LayoutPage p;
        p.Block({100, 1000, 200, 4, 20, c.flow});
        // Without side-by-side blocks the second goes straight below the first, at the same left
        // edge, and there is no gutter to find.
        p.Block({c.sideBySide ? 350 : 100, c.sideBySide ? 1000 : 700, 200, 4, 20, c.flow});
        p.Line(1060, 20, kClosedBridge, c.flow);
        OneColumn(p);
        const int32_t regionCount = p.regionCount;
        EXPECT_EQ(SplitVerticalGutter(&p.page.tree, c.index, p.regions, &p.regionCount, p.columns, &p.columnCount), 2)
            << c.reason;
        EXPECT_EQ(p.regionCount, regionCount) << c.reason;
        CheckTables(p, c.reason);
    }
}

TEST(VerticalFirstColumnsTest, GroupsOnSeparateBandsGetRegionsOfTheirOwn) {
    LayoutPage p;
    LayoutNode* a = p.Block({100, 1000, 200, 4, 20, kFlowVertical});
    LayoutNode* b = p.Block({400, 1000, 200, 4, 20, kFlowVertical});
    LayoutNode* c = p.Block({700, 1000, 200, 4, 20, kFlowVertical});
    // This block covers 150..349 and overlaps the first, 100..299, but ends short of the second at
    // 400. The four groups thus form three bands, although the fourth lies far below the others.
    LayoutNode* d = p.Block({150, 700, 200, 4, 20, kFlowVertical});
    OneColumn(p);
    EXPECT_EQ(SplitVerticalFirstColumns(&p.page.tree, 1, p.regions, &p.regionCount, p.columns, &p.columnCount), 1);
    CheckTables(p, "bands");
    const std::vector<int> r = RegionOfGroups(p, {a, b, c, d});
    EXPECT_EQ(r[0], r[3]) << "overlapping in x: one band";
    EXPECT_NE(r[0], r[1]);
    EXPECT_NE(r[1], r[2]);
    EXPECT_NE(r[0], r[2]);
    // A region whose first column holds one group is passed over.
    LayoutPage q;
    q.Block({100, 1000, 200, 4, 20, kFlowVertical});
    q.PlaceEachInOwnColumn();
    EXPECT_EQ(SplitVerticalFirstColumns(&q.page.tree, 1, q.regions, &q.regionCount, q.columns, &q.columnCount), 0);
}

// Horizontal text: two paragraphs side by side, with a paragraph across
// both below them (or above them).
struct GutterPage {
    LayoutPage p;
    LayoutNode* g;
    LayoutNode* h;
    LayoutNode* k;
    // Exactly one of the two conditions holds, so k is set once, and the blocks are made from top
    // to bottom either way. With a gutter of 40 the pair covers 100..499 and 540..939, and k, at
    // 100..999, reaches across both.
    GutterPage(bool bridgeBelow, int gutter) {
        if (!bridgeBelow) k = p.Block({100, 1300, 900, 2, 20});
        g = p.Block({100, 1200, 400, 5, 20});
        h = p.Block({500 + gutter, 1200, 400, 5, 20});
        if (bridgeBelow) k = p.Block({100, 1020, 900, 3, 20});
        OneColumn(p);
    }
    int16_t Split() {
        return SplitHorizontalGutter(&p.page.tree, 1, p.regions, &p.regionCount, p.columns, &p.columnCount);
    }
    // In the order left, right, bridge, which the test relies on when it compares them.
    std::vector<int> ColumnsOf() { return {columnIndex(g), columnIndex(h), columnIndex(k)}; }
};

TEST(HorizontalGutterTest, APairBridgedBelowOrAboveIsSeparated) {
    for (bool below : {true, false}) {
        SCOPED_TRACE(below ? "bridge below" : "bridge above");
        GutterPage v(below, 40);
        EXPECT_EQ(v.Split(), 1);
        CheckTables(v.p, "split");
        const std::vector<int> c = v.ColumnsOf();
        EXPECT_NE(c[0], c[1]);
        EXPECT_NE(c[0], c[2]);
        EXPECT_NE(c[1], c[2]);
        EXPECT_EQ(CountEntryColumns(&v.p.regions[1]), 3);
        // Only the low 16 bits are compared; the test makes no claim about the upper half.
        EXPECT_EQ(v.g->mark & 0xFFFF, 5) << "the line count in the low half of the mark";
    }
}

TEST(HorizontalGutterTest, GuttersOutsideTheAcceptedWidthsAreLeftAlone) {
    // At -10 the right block starts at 490 and overlaps the left one by ten columns; at 110 the
    // gap is more than five sizes wide.
    for (int gutter : {-10, 110}) {
        GutterPage v(true, gutter);
        EXPECT_EQ(v.Split(), 2) << "gutter " << gutter;
        CheckTables(v.p, "untouched");
        EXPECT_EQ(CountEntryColumns(&v.p.regions[1]), 1);
    }
}

TEST(HorizontalGutterTest, VerticalRegionsAndPairsWithoutABridge) {
    LayoutPage p;
    LayoutNode* a = p.Block({100, 1200, 400, 5, 20, kFlowVertical});
    p.Block({540, 1200, 400, 5, 20, kFlowVertical});
    OneColumn(p);
    // A value that is not the line count of 5, so a mark written before the flow is checked would
    // show.
    a->mark = 77;
    EXPECT_EQ(SplitHorizontalGutter(&p.page.tree, 1, p.regions, &p.regionCount, p.columns, &p.columnCount), 2);
    EXPECT_EQ(a->mark, 77) << "no marks on vertical regions";
    LayoutPage q;
    q.Block({100, 1200, 400, 5, 20});
    // The gutter is the same 40 columns that split in the bridged pages, so the lack of a bridge
    // is what keeps this pair together.
    q.Block({540, 1200, 400, 5, 20});
    OneColumn(q);
    EXPECT_EQ(SplitHorizontalGutter(&q.page.tree, 1, q.regions, &q.regionCount, q.columns, &q.columnCount), 2);
    EXPECT_EQ(CountEntryColumns(&q.regions[1]), 1);
}

TEST(HorizontalGutterTest, MergeFollowingColumnsStopsAtTheStopColumn) {
    LayoutPage p;
    p.Block({100, 1200, 400, 5, 20});
    p.Block({100, 1000, 400, 5, 20});
    p.PlaceEachInOwnColumn();
    MoveColumnToRegion(p.regions, 1, &p.columns[2], &p.regionCount);
    LayoutEntry* first = p.regions[1].firstColumn;
    // The stop column is the direct follower, so nothing is merged, yet the result is 1. It drops
    // to 0 only in the last call, when no follower is left.
    EXPECT_EQ(MergeFollowingColumns(&p.page.tree, first, first->next, &p.columnCount), 1);
    EXPECT_EQ(CountEntryColumns(&p.regions[1]), 2);
    EXPECT_EQ(MergeFollowingColumns(&p.page.tree, first, nullptr, &p.columnCount), 1);
    EXPECT_EQ(CountEntryColumns(&p.regions[1]), 1);
    EXPECT_EQ(MergeFollowingColumns(&p.page.tree, first, nullptr, &p.columnCount), 0);
    CheckTables(p, "merged");
}

TEST(SpanningGroupTest, AHeadingAcrossTwoColumnsSplitsTheRegion) {
    LayoutPage p;
    LayoutNode* ul = p.Block({100, 1500, 300, 5, 20});
    LayoutNode* ur = p.Block({500, 1500, 300, 5, 20});
    LayoutNode* heading = p.Block({100, 1330, 700, 1, 40});
    // Being large, the heading stays out of the tables, so columns 1 to 4 are the upper left,
    // upper right, lower left and lower right blocks.
    sizeClass(heading) = kSizeClassLarge;
    LayoutNode* ll = p.Block({100, 1260, 300, 5, 20});
    LayoutNode* lr = p.Block({500, 1260, 300, 5, 20});
    p.PlaceEachInOwnColumn();
    // Left parts in one column, right parts in another, both in region 1.
    MergeColumnInto(&p.columns[3], &p.columns[1]);
    MergeColumnInto(&p.columns[4], &p.columns[2]);
    MoveColumnToRegion(p.regions, 1, &p.columns[2], &p.regionCount);
    UpdateRegionBox(&p.regions[1]);
    CheckTables(p, "two columns");
    EXPECT_EQ(FindSpanningGroup(&p.page.tree, &p.regions[1]), heading);
    EXPECT_EQ(SplitRegionAtSpanningGroup(&p.page.tree, 1, p.regions, &p.regionCount, p.columns, &p.columnCount), 1);
    CheckTables(p, "split");
    const std::vector<int> r = RegionOfGroups(p, {ul, ur, ll, lr});
    // The upper blocks keep region 1 and the lower ones move together to another region, while
    // left and right stay in separate columns.
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], r[3]);
    EXPECT_NE(r[2], 1);
    EXPECT_NE(columnIndex(ul), columnIndex(ur));
    // The part above the heading is marked 1 and the part below it 2.
    EXPECT_EQ(p.regions[1].growth, 1);
    EXPECT_EQ(p.regions[r[2]].growth, 2);
    EXPECT_EQ(p.page.tree.firstGroup, heading) << "the heading stays in the tree's list";
}

TEST(SpanningGroupTest, NoCandidate) {
    struct Case {
        const char* reason;
        int headingTop;
        int headingLeft;
        int headingWidth;
        int headingSize;
    };
    // The first heading has the full width but ends at row 1561, above the region's top at 1500.
    // The second sits in the blank between the blocks but is 100 wide, less than 4 * 40 = 160.
    const Case cases[] = {
        {"a heading above the region sharing its width", 1600, 100, 700, 40},
        {"a group narrower than four sizes", 1330, 300, 100, 40},
    };
    for (const Case& c : cases) {
        LayoutPage p;
        p.Block({100, 1500, 300, 5, 20});
        p.Block({500, 1500, 300, 5, 20});
        LayoutNode* heading =
            p.Line(c.headingTop, c.headingSize, {{c.headingLeft, c.headingLeft + c.headingWidth - 1}});
        sizeClass(heading) = kSizeClassLarge;
        p.Block({100, 1260, 300, 5, 20});
        p.Block({500, 1260, 300, 5, 20});
        p.PlaceEachInOwnColumn();
        MergeColumnInto(&p.columns[3], &p.columns[1]);
        MergeColumnInto(&p.columns[4], &p.columns[2]);
        MoveColumnToRegion(p.regions, 1, &p.columns[2], &p.regionCount);
        UpdateRegionBox(&p.regions[1]);
        EXPECT_EQ(FindSpanningGroup(&p.page.tree, &p.regions[1]), nullptr) << c.reason;
        // Here 2 means that no split was made, where the page with a true heading gives 1.
        EXPECT_EQ(SplitRegionAtSpanningGroup(&p.page.tree, 1, p.regions, &p.regionCount, p.columns, &p.columnCount), 2)
            << c.reason;
        CheckTables(p, c.reason);
    }
}

}  // namespace
