/*
 * Drives the grouping passes one by one on small hand-built page trees, then runs the whole stage
 * on random pages while one allocation after another is made to fail. A typical test appends
 * groups and lines through a TreeKit, calls Measure, runs a single pass and compares its return
 * code, the group count and the remaining links. Measure belongs after the last line is added,
 * because it works from the lines present at that moment. Boxes have inclusive edges and rows that
 * grow upward, so a box at bottom 0 with height 20 covers rows 0 to 19.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "grouping_tree_kit.h"
#include "layout/group_ops.h"
#include "layout/grouping.h"
#include "layout/node_stats.h"

namespace {

using namespace engine;
using grouping_kit::AllocFailure;
using grouping_kit::LineCounts;
using grouping_kit::NodeBox;
using grouping_kit::PageHeader;
using grouping_kit::TreeIsConsistent;
using grouping_kit::TreeKit;

TEST(GapLimitTest, FactorsByBand) {
    // The expected limits are 17, 16, 14, 13 and 12 times v, so the factor falls as v grows. In
    // the last case v is 3 and the limit is still 170, the same as for a v of 10, so t acts as a
    // floor under v.
    struct Case {
        int16_t v, t;
        int32_t expected;
    } cases[] = {{10, 10, 170}, {24, 10, 384}, {40, 10, 560}, {48, 10, 624}, {60, 10, 720}, {3, 10, 170}};
    for (const Case& c : cases) EXPECT_EQ(GapLimit(c.v, c.t), c.expected) << c.v << "," << c.t;
}

TEST(GetGroupTest, PageCharSizeEstimate) {
    // One odd size among equal ones does not move the estimate, while 180 and 230 give their mean,
    // (180 + 230) / 2 = 205. A result of 0 means that no usable size was found, as with 250 and
    // 300 or with sizes of zero.
    struct Case {
        std::vector<int> sizes;
        int expected;
    } cases[] = {{{10, 10, 10, 40}, 10}, {{150, 150, 250}, 150}, {{180, 230}, 205}, {{250, 300}, 0}, {{0, 0}, 0}};
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        int x = 0;
        for (int s : c.sizes) {
            LayoutNode* l = kit.TextLine(g, x, 0, 1, 5, 5, 6);
            // TextLine has already set the size to the character height, 5, so the size under test
            // has to be written after it.
            SetNodeCharSize(l, static_cast<uint16_t>(s));
            x += 10;
        }
        EXPECT_EQ(PageCharSize(&kit.tree), c.expected);
    }
}

TEST(GetGroupTest, NoUsableSizeLeavesTreeAlone) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    // Sizes of 250 leave the page estimate without a usable value. The stage must give up with -3
    // before it regroups anything, so both lines are still in their one group afterwards.
    kit.TextLine(g, 0, 0, 3, 250, 250, 260);
    kit.TextLine(g, 0, 400, 3, 250, 250, 260);
    PageHeader page(2000, 2000);
    EXPECT_EQ(GetGroup(&kit.tree, 16, 5, page.image), -3);
    EXPECT_EQ(LineCounts(kit.tree), std::vector<int>{2});
    // A null tree is an error, whereas a tree without groups counts as success with nothing to do.
    EXPECT_EQ(GetGroup(nullptr, 16, 5, page.image), -2);
    TreeKit empty;
    EXPECT_EQ(GetGroup(&empty.tree, 16, 5, page.image), 0);
}

// Two lines in the extraction's group, the second stacked above or beside the
// seed; page size 10 (limit 140).
TEST(FormLineGroupsTest, JoinLimits) {
    struct Case {
        int seedH, otherH;
        bool stacked;
        int gap;
        bool joins;
    } cases[] = {
        {20, 20, true, 18, true},  {20, 20, true, 19, false},   // 9 x 20 / 10
        {20, 20, false, 14, true}, {20, 20, false, 15, false},  // 7 x 20 / 10
        {10, 10, true, 15, true},  {10, 10, true, 16, false},   // 15 x h0 below 1.4 S
        {30, 30, true, 15, true},  {30, 30, true, 16, false},   // 5 x h0 above 2.8 S
        {20, 31, true, 2, false},  {20, 30, true, 2, true},     // heights more than 1.5 apart never join
        {30, 30, true, -1, true},                               // one shared row: overlapping both ways
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        // The seed covers columns 0 to 59 and rows 0 to seedH - 1. The gap is the difference
        // between the facing edges, not the count of blank rows: with height 20 and gap 18 the
        // second line starts at row 19 + 18 = 37, which leaves 17 blank rows.
        kit.Line(g, {NodeBox(0, 0, 60, c.seedH)});
        if (c.gap < 0) {
            // The second line starts on the seed's top row and shares columns 10 to 59 with it, so
            // no gap exists in either direction.
            kit.Line(g, {NodeBox(10, c.seedH - 1, 60, c.otherH)});
        } else if (c.stacked) {
            kit.Line(g, {NodeBox(0, c.seedH - 1 + c.gap, 60, c.otherH)});
        } else {
            kit.Line(g, {NodeBox(59 + c.gap, 0, 60, c.otherH)});
        }
        ASSERT_EQ(FormLineGroups(&kit.tree, 10, 10), 0);
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
        // The group that held both lines at the start must not remain as an extra one: lines that
        // stay apart give two groups, not three.
        EXPECT_EQ(kit.tree.groupCount, c.joins ? 1u : 2u)
            << c.seedH << "/" << c.otherH << (c.stacked ? " stacked " : " beside ") << c.gap;
    }
}

TEST(FormLineGroupsTest, DensePageGroupsEveryLine) {
    // More nodes than the old ceiling of 16,384 live nodes: every line is grouped.
    TreeKit kit(20000);
    // Each line is 130 columns wide, with 270 blank columns to its neighbour and 190 blank rows to
    // the next row of lines, far beyond any joining limit, so no two lines may share a group.
    LayoutNode* g = kit.Group();
    for (int i = 0; i < 1300; ++i) kit.TextLine(g, (i % 10) * 400, (i / 10) * 200, 11, 10, 10, 12);
    // The tree starts at 15,601 live nodes and passes 16,384 only while groups are being formed:
    // 1300 groups with 12 nodes below each make 16,900 at the end.
    ASSERT_EQ(kit.tree.live, 1 + 1300 * 12);
    ASSERT_EQ(FormLineGroups(&kit.tree, 10, 10), 0);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    EXPECT_EQ(kit.tree.lineCount, 1300);
    EXPECT_EQ(kit.tree.groupCount, 1300u);
}

TEST(FormLineGroupsTest, PoolExhaustionReleasesNewGroups) {
    // Room for the extraction's group, its lines and one more node.
    TreeKit kit(1 + 3 * 4 + 1);
    LayoutNode* g = kit.Group();
    // The lines are 500 rows apart, so each needs a group of its own. The first new group takes
    // the single spare node, and the second finds the pool empty.
    for (int i = 0; i < 3; ++i) kit.TextLine(g, 0, i * 500, 3, 10, 10, 12);
    EXPECT_EQ(FormLineGroups(&kit.tree, 10, 10), -2);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    EXPECT_EQ(kit.tree.groupCount, 1u);
    // The original group has to survive the failure with the lines not yet taken from it, so that
    // the tree is still well formed for the caller.
    EXPECT_EQ(kit.tree.firstGroup, g);
    EXPECT_EQ(CountChildren(g), 2u);  // the first line went with the released group
}

TEST(OrientationTest, TurnVerticalGroupsCases) {
    PageHeader page(1000, 800);
    struct Case {
        const char* name;
        std::vector<std::vector<BoxRect>> lines;
        bool turned;
    } cases[] = {
        {"one line 12x30", {{NodeBox(0, 0, 12, 30)}}, true},
        {"one line 15x30", {{NodeBox(0, 0, 15, 30)}}, false},
        {"stacked characters",
         {{NodeBox(0, 0, 20, 20)}, {NodeBox(0, 25, 20, 20)}, {NodeBox(0, 50, 20, 20)}, {NodeBox(0, 75, 20, 20)}},
         false},
        {"characters side by side",
         {{NodeBox(0, 0, 20, 20)}, {NodeBox(25, 0, 20, 20)}, {NodeBox(50, 0, 20, 20)}, {NodeBox(75, 0, 20, 20)}},
         true},
        {"three characters in a line with a second line",
         {{NodeBox(0, 0, 8, 30), NodeBox(10, 0, 8, 30), NodeBox(20, 0, 8, 30)}, {NodeBox(100, 0, 8, 30)}},
         false},
    };
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        for (const auto& l : c.lines) kit.Line(g, l);
        // The lines are added with flow 0 and Measure copies that to the group, so a group flow of
        // 1 below can only come from the pass. The single-line cases bracket the limit: a height
        // of 2.5 times the width turns, exactly twice does not.
        kit.Measure();
        EXPECT_EQ(TurnVerticalGroups(&kit.tree, &page.image), c.turned ? 1 : 0) << c.name;
        EXPECT_EQ(NodeFlowOrient(kit.tree.firstGroup), c.turned ? 1 : 0) << c.name;
        EXPECT_TRUE(TreeIsConsistent(kit.tree)) << c.name;
    }
}

TEST(OrientationTest, EmptyGroupsAreReleased) {
    PageHeader page(1000, 800);
    TreeKit kit;
    // This group never gets a line. It would fail the consistency check, which by default wants a
    // line in every group, so the pass has to remove it and leave only the second group.
    kit.Group();
    LayoutNode* g = kit.Group();
    kit.Line(g, {NodeBox(0, 0, 40, 20)});
    kit.Measure();
    TurnVerticalGroups(&kit.tree, &page.image);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    EXPECT_EQ(kit.tree.groupCount, 1u);
}

TEST(OrientationTest, TurnByProfileGapsOnlyUnmeasured) {
    PageHeader page(1000, 800);
    // Two columns of characters side by side, tall and narrow: the widest
    // blank runs across the columns.
    for (bool measured : {true, false}) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        // Each column is 20 wide and the blank between them covers columns 20 to 39, while the
        // rows are only 2 apart. The whole group is 60 wide and 130 high.
        for (int i = 0; i < 6; ++i) kit.Line(g, {NodeBox(0, i * 22, 20, 20), NodeBox(40, i * 22, 20, 20)});
        UpdateGroupBox(g);
        SetNodeStats(g, 0, 0, 0, 0);
        SetNodeCharSize(g, 20);
        // A line gap already present marks the group as measured, and the pass must then leave its
        // flow at 0. The return code is 0 in both rounds, so only the flow tells whether the group
        // was turned.
        if (measured) lineGap(g) = 2;
        EXPECT_EQ(TurnByProfileGaps(&kit.tree, 20, &page.image), 0);
        EXPECT_EQ(NodeFlowOrient(g), measured ? 0 : 1);
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
    }
}

TEST(OrientationTest, AbsorbCrossingLineIntoHost) {
    PageHeader page(1000, 800);
    TreeKit kit;
    LayoutNode* host = kit.Group();
    kit.Line(host, {NodeBox(0, 100, 300, 20)});
    kit.Line(host, {NodeBox(0, 0, 300, 20)});
    LayoutNode* single = kit.Group();
    // The single line covers rows 40 to 99. It lies between the host's lines, at rows 0 to 19 and
    // 100 to 119, and so inside the host's box without sharing a row with either line.
    kit.Line(single, {NodeBox(0, 40, 300, 60)});
    kit.Measure();
    EXPECT_EQ(AbsorbCrossingLineGroup(&kit.tree, single, host, &page.image), 1);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    EXPECT_EQ(kit.tree.groupCount, 1u);
}

// One group of six rows of lines, one line per column, columns 300 apart.
LayoutNode* ColumnsInOneGroup(TreeKit& kit, int columns) {
    // Lines are appended row by row, so the columns alternate in the group's list and a cut has to
    // sort lines by position instead of breaking the list in two. Each line is 9 x 20 + 16 = 196
    // wide, which leaves 104 blank columns before the next one.
    LayoutNode* g = kit.Group();
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < columns; ++c) kit.TextLine(g, c * 300, i * 30, 10, 16, 20, 20);
    kit.Measure();
    return g;
}

TEST(SplitTest, TwoColumnGroupIsCutVertically) {
    TreeKit kit;
    LayoutNode* g = ColumnsInOneGroup(kit, 2);
    EXPECT_EQ(SplitGroupAtGap(&kit.tree, g, 20 / 3), 1);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    ASSERT_EQ(kit.tree.groupCount, 2u);
    for (LayoutNode* p = kit.tree.firstGroup; p; p = p->next) {
        EXPECT_EQ(CountChildren(p), 6u);
        // A clean column is 196 wide; a piece that kept a line of the other column would be 496.
        EXPECT_LT(NodeWidth(p), 250);
        // Both pieces must come out of the split already measured, since later passes read the
        // line gap.
        EXPECT_NE(lineGap(p), kNotMeasured);
    }
}

TEST(SplitTest, TwoLinesAreNeverSplitAtGap) {
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.TextLine(g, 0, 0, 3, 16, 20, 20);
    // The blank between the two lines is 444 columns, far over the gap of 6 passed below, so only
    // the number of lines can prevent the split.
    kit.TextLine(g, 500, 0, 3, 16, 20, 20);
    kit.Measure();
    EXPECT_EQ(SplitGroupAtGap(&kit.tree, g, 6), 0);
    EXPECT_EQ(kit.tree.groupCount, 1u);
}

TEST(SplitTest, HorizontalCutGivesCrossingLineToFirstPart) {
    TreeKit kit;
    LayoutNode* a = nullptr;
    LayoutNode* b = nullptr;
    LayoutNode* g = kit.Group();
    LayoutNode* l = kit.TextLine(g, 0, 10, 3, 10, 20, 12);  // rows 10..29
    // The cut runs along the line's own top row. The whole line moves to the first part, and the
    // second group is not created because nothing falls into it.
    ASSERT_EQ(SplitLineAt(&kit.tree, &a, &b, l, 29, 1), 0);
    EXPECT_EQ(l->parent, a);
    EXPECT_EQ(b, nullptr);
    // Moving the only line leaves the original group empty, so the check is told to accept groups
    // without lines.
    EXPECT_TRUE(TreeIsConsistent(kit.tree, false));
}

TEST(SplitTest, LineWhollyRightOfCutIsNotDivided) {
    TreeKit kit;
    LayoutNode* a = nullptr;
    LayoutNode* b = nullptr;
    LayoutNode* g = kit.Group();
    // The first character starts left of the cut and ends right of it.
    LayoutNode* l = kit.Line(g, {NodeBox(95, 0, 20, 20), NodeBox(120, 0, 10, 20)});
    EXPECT_EQ(SplitLineAt(&kit.tree, &a, &b, l, 100, 0), 2);
    EXPECT_EQ(CountChildren(l), 2u);
    EXPECT_EQ(l->child->box.left, 95);
    // The default check is used here, so the refused split may not leave an empty group behind.
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
}

// A heading line over two columns of four lines each; the heading has a
// blank of `headingGap` columns around the middle of the column gap.
void BuildHeadingPage(TreeKit& kit, int columnGap, int headingGap) {
    // The heading is created first, so the tests reach it as the tree's first group. It sits at
    // rows 200 to 219, above columns whose top line ends at row 169.
    LayoutNode* heading = kit.Group();
    std::vector<BoxRect> chars;
    for (int i = 0; i < 14; ++i) chars.push_back(NodeBox(i * 20, 200, 16, 20));  // 0..275
    // With a heading gap of 4 the second half starts at 280, exactly where a fifteenth character
    // at pitch 20 would, so the heading reads as one even line.
    const int second = 276 + headingGap;
    for (int i = 0; i < 14; ++i) chars.push_back(NodeBox(second + i * 20, 200, 16, 20));
    kit.Line(heading, chars);
    LayoutNode* left = kit.Group();
    LayoutNode* right = kit.Group();
    // The blank between the columns is four wider than columnGap, because the left column ends at
    // 275: a value of 40 gives 44 blank columns and a value of 2 gives 6.
    const int rightLeft = 280 + columnGap;
    for (int i = 0; i < 4; ++i) {
        kit.TextLine(left, 0, 150 - i * 30, 14, 16, 20, 20);  // 0..275
        kit.TextLine(right, rightLeft, 150 - i * 30, 14, 16, 20, 20);
    }
    kit.Measure();
}

TEST(SplitTest, HeadingOverTwoColumnsIsCut) {
    // Half a character size is 10: a heading blank of 40 at the cut is cut,
    // one of 4 (the spacing of its characters) is joined again.
    for (int headingGap : {40, 4}) {
        TreeKit kit;
        BuildHeadingPage(kit, 40, headingGap);
        LayoutNode* heading = kit.tree.firstGroup;
        const bool cut = headingGap > 10;
        EXPECT_EQ(SplitHeadingOverColumns(&kit.tree, heading), cut ? 1 : 0);
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
        EXPECT_EQ(kit.tree.groupCount, cut ? 4u : 3u);
        EXPECT_EQ(CountChildren(heading->child), cut ? 14u : 28u);
        if (cut) {
            // The left column starts at 0, so a next group that begins beyond 300 must be the
            // cut-off half, which starts at 316. It has to be linked directly after the heading.
            EXPECT_GT(heading->next->box.left, 300);
        }
    }
}

TEST(SplitTest, NarrowColumnGapKeepsHeading) {
    TreeKit kit;
    BuildHeadingPage(kit, 2, 40);  // columns closer than half a character size
    EXPECT_EQ(SplitHeadingOverColumns(&kit.tree, kit.tree.firstGroup), 0);
    EXPECT_EQ(kit.tree.groupCount, 3u);
}

TEST(SplitTest, SplitGroupsRevisitsPieces) {
    TreeKit kit;
    ColumnsInOneGroup(kit, 3);
    // Three columns need two cuts, so a piece of the first cut has to be examined again. The
    // result 1 reports that something was split, not how often.
    EXPECT_EQ(SplitGroups(&kit.tree, 20), 1);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    EXPECT_EQ(LineCounts(kit.tree), (std::vector<int>{6, 6, 6}));
}

// A group of `lines` lines of characters h high, each line `step` rows
// below the one before; the first line's top is at row `top`.
LayoutNode* Block(TreeKit& kit, int left, int top, int lines, int chars, int h, int step) {
    LayoutNode* g = kit.Group();
    // The arithmetic turns a top row into the bottom row TextLine expects. With top 419, height 20
    // and step 30 the lines cover rows 400 to 419, then 370 to 389, with 10 blank rows between
    // them.
    for (int i = 0; i < lines; ++i) kit.TextLine(g, left, top - h + 1 - i * step, chars, h * 4 / 5, h, h);
    return g;
}

TEST(MergeTest, BlocksInOneColumnMergeWhenSizesAgree) {
    PageHeader page(2000, 2000);
    for (int lowerSize : {20, 52}) {
        TreeKit kit;
        // The upper block's last line ends at row 340. The lower block keeps its top row and its
        // line gap of 10 in both rounds, so the difference lies in the characters: 52 is 2.6 times
        // 20.
        Block(kit, 0, 419, 3, 10, 20, 30);
        // The lower block starts 15 rows below the upper one (line gap 10).
        Block(kit, 0, 325, 3, 10, lowerSize, lowerSize + 10);
        kit.Measure();
        const int merged = MergeNeighbourGroups(&kit.tree, 20, &page.image);
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
        EXPECT_EQ(merged, lowerSize == 20 ? 1 : 0) << lowerSize;
    }
}

TEST(MergeTest, OverlappingGroupAbsorbedUnlessItsCharactersAreLarger) {
    // A small group sitting on the host's middle line; with characters more
    // than 1.5 times the host's it is never absorbed.
    PageHeader page(2000, 2000);
    for (int size : {20, 32}) {
        TreeKit kit;
        Block(kit, 0, 219, 3, 20, 20, 30);
        // Adding the size to 139 puts the bottom row at 140 in both rounds, level with the bottom
        // of the host's lowest line. A size of 32 is 1.6 times the host's 20 and therefore over
        // the limit.
        Block(kit, 150, 139 + size, 1, 3, size, 0);
        kit.Measure();
        const bool absorbed = size == 20;
        EXPECT_EQ(AbsorbOverlappedGroups(&kit.tree, 20, &page.image), absorbed ? 1 : 0) << size;
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
        EXPECT_EQ(kit.tree.groupCount, absorbed ? 1u : 2u) << size;
    }
}

TEST(MergeTest, VerticalGroupInsideHorizontalLinesIsTurnedAndAbsorbed) {
    PageHeader page(2000, 2000);
    TreeKit kit;
    Block(kit, 0, 219, 3, 20, 20, 30);
    // One character in each of the first two lines, one above the other,
    // gathered as a vertical group.
    LayoutNode* v = kit.Group();
    // The host's characters at this place cover columns 160 to 175, so both boxes, at columns 161
    // to 174, fit within the character cells of the first two lines.
    kit.Line(v, {NodeBox(161, 200, 14, 18), NodeBox(161, 170, 14, 18)});
    kit.Measure();
    TurnGroup(v, &page.image);
    // Without a vertical group the rest would only repeat the ordinary absorption, so the test
    // stops here if the turn did not happen.
    ASSERT_EQ(NodeFlowOrient(v), kFlowVertical);
    EXPECT_EQ(AbsorbOverlappedGroups(&kit.tree, 20, &page.image), 1);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    ASSERT_EQ(kit.tree.groupCount, 1u);
    for (LayoutNode* l = kit.tree.firstGroup->child; l; l = l->next) EXPECT_EQ(NodeFlowOrient(l), 0);
}

TEST(DropTest, SingleGroupUnchanged) {
    PageHeader page(1000, 1000);
    TreeKit kit;
    LayoutNode* g = kit.Group();
    kit.TextLine(g, 0, 0, 1, 2, 2, 3);
    kit.Measure();
    // An arbitrary mark shows whether the pass judged the group at all. Groups that went through
    // it carry the mark 2, as in the next test, but a lone group is left untouched even with
    // characters only 2 high.
    g->mark = 77;
    EXPECT_EQ(DropNonTextGroups(&kit.tree, 5, 10, 10, &page.image), 1);
    EXPECT_EQ(kit.tree.groupCount, 1u);
    EXPECT_EQ(g->mark, 77);
}

TEST(DropTest, KeepsTheSeventyLargest) {
    PageHeader page(3000, 3000);
    TreeKit kit;
    for (int i = 0; i < 75; ++i) {
        LayoutNode* g = kit.Group();
        // Widths repeat every 20 groups, so areas tie: four groups have 6 characters and an area
        // of 116 x 50 = 5800, four have 7 and 6800. Dropping five removes all of the first kind
        // and one of the second.
        kit.TextLine(g, (i % 5) * 600, (i / 5) * 150, 6 + i % 20, 16, 20, 20);
        kit.TextLine(g, (i % 5) * 600, (i / 5) * 150 + 30, 6 + i % 20, 16, 20, 20);
    }
    kit.Measure();
    std::vector<int> areas;
    for (LayoutNode* g = kit.tree.firstGroup; g; g = g->next) areas.push_back(NodeWidth(g) * NodeHeight(g));
    // The areas are collected before the pass releases groups. Comparing them in sequence checks
    // both which groups survive and that the list ends up ordered from largest to smallest, and
    // ties do no harm because only areas are compared.
    std::sort(areas.rbegin(), areas.rend());
    EXPECT_EQ(DropNonTextGroups(&kit.tree, 5, 20, 20, &page.image), 1);
    EXPECT_TRUE(TreeIsConsistent(kit.tree));
    ASSERT_EQ(kit.tree.groupCount, 70u);
    int i = 0;
    for (LayoutNode* g = kit.tree.firstGroup; g; g = g->next, ++i) {
        EXPECT_EQ(NodeWidth(g) * NodeHeight(g), areas[i]);
        EXPECT_EQ(g->mark, 2);
    }
}

TEST(DropTest, ClassificationTable) {
    // Page size 10; the first group is the one judged, the second a large
    // text block far away.
    struct Case {
        const char* name;
        int width;  // of each of the three lines of the judged group
        int charSize;
        bool kept;
    } cases[] = {
        {"doubtful but alone stays", 40, 12, true},
        {"wide text", 60, 12, true},
    };
    PageHeader page(2000, 2000);
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        for (int i = 0; i < 3; ++i)
            kit.Line(g, {NodeBox(0, i * 15, c.width / 2, 12), NodeBox(c.width / 2, i * 15, c.width / 2, 12)});
        LayoutNode* text = kit.Group();
        for (int i = 0; i < 6; ++i) kit.TextLine(text, 1000, 1000 + i * 15, 20, 8, 10, 10);
        kit.Measure();
        // The size is set after Measure, so the pass judges the value from the table whatever
        // measuring made of it.
        SetNodeCharSize(g, static_cast<uint16_t>(c.charSize));
        DropNonTextGroups(&kit.tree, 5, 10, 10, &page.image);
        EXPECT_EQ(kit.tree.groupCount, c.kept ? 2u : 1u) << c.name;
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
    }
}

TEST(DropTest, ClusterOfDoubtfulGroupsIsReleased) {
    PageHeader page(2000, 2000);
    for (int members : {3, 4}) {
        TreeKit kit;
        for (int i = 0; i < members; ++i) {
            LayoutNode* g = kit.Group();
            // Each doubtful group is 40 wide and starts 100 columns after the one before, which
            // leaves 60 blank columns between neighbours.
            for (int k = 0; k < 3; ++k)
                kit.Line(g, {NodeBox(i * 100, k * 15, 20, 12), NodeBox(i * 100 + 20, k * 15, 20, 12)});
        }
        LayoutNode* text = kit.Group();
        for (int i = 0; i < 6; ++i) kit.TextLine(text, 1000, 1000 + i * 15, 20, 8, 10, 10);
        kit.Measure();
        // The text block was appended last, so the walk stops before it and its measured size
        // stays.
        for (LayoutNode* g = kit.tree.firstGroup; g != text; g = g->next) SetNodeCharSize(g, 12);
        DropNonTextGroups(&kit.tree, 5, 10, 10, &page.image);
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
        // Four doubtful groups within reach of each other all go; three stay.
        EXPECT_EQ(kit.tree.groupCount, members == 4 ? 1u : 4u) << members;
    }
}

TEST(DropTest, TextureLines) {
    PageHeader page(3000, 3000);
    struct Case {
        int tiny;
        int total;
        int16_t language;
        bool released;
    } cases[] = {{10, 25, 5, true}, {9, 25, 5, false}, {25, 25, 5, true}, {25, 25, 28, false}};
    // Ten tiny characters of 25 are enough for release and nine are not. With language 28 even a
    // line made up entirely of tiny characters is kept.
    for (const Case& c : cases) {
        TreeKit kit;
        LayoutNode* g = kit.Group();
        std::vector<BoxRect> chars;
        // Page size 30: tiny below 10, small below 20; the rest alternate
        // widely in size so the line is noise-like.
        for (int i = 0; i < c.total; ++i) {
            if (i < c.tiny) {
                chars.push_back(NodeBox(i * 60, 0, 3, 3));
            } else {
                const int s = (i % 2) ? 12 : 120;
                chars.push_back(NodeBox(i * 60, 0, s, s));
            }
        }
        kit.Line(g, chars);
        LayoutNode* text = kit.Group();
        for (int i = 0; i < 6; ++i) kit.TextLine(text, 0, 1000 + i * 40, 20, 24, 30, 30);
        kit.Measure();
        // The group gets the page's own character size, so the mix of box sizes decides and not an
        // unusual size of the group.
        SetNodeCharSize(g, 30);
        DropNonTextGroups(&kit.tree, c.language, 30, 30, &page.image);
        EXPECT_EQ(kit.tree.groupCount, c.released ? 1u : 2u) << c.tiny << "/" << c.total << " lang " << c.language;
        EXPECT_TRUE(TreeIsConsistent(kit.tree));
    }
}

// A random page of groups run through every pass with every allocation made
// to fail in turn.
void RandomPage(TreeKit& kit, uint32_t seed) {
    std::mt19937 rng(seed);
    // All blocks go into one group, the same starting shape the line grouping tests use, so the
    // stage has to find the blocks again by itself.
    LayoutNode* g = kit.Group();
    const int blocks = 2 + static_cast<int>(rng() % 5);
    for (int b = 0; b < blocks; ++b) {
        const int x = static_cast<int>(rng() % 1500), y = static_cast<int>(rng() % 1500);
        const int h = 10 + static_cast<int>(rng() % 30);
        const int lines = 1 + static_cast<int>(rng() % 8);
        const uint16_t flow = (rng() % 4 == 0) ? 1 : 0;
        for (int l = 0; l < lines; ++l)
            kit.TextLine(g, x, y + l * (h + 6), 3 + static_cast<int>(rng() % 20), h * 4 / 5, h, h, flow);
    }
}

TEST(GroupingStageTest, RandomPagesStayConsistentUnderAllocationFailures) {
    PageHeader page(2000, 2000);
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        for (int16_t flow : {0, 16}) {
            // The round with -1 injects nothing. After it the failing allocation moves one further
            // each time, until a run finishes without reaching it, which means every allocation of
            // that page has failed once. The limit of 400 ends the loop if that point never comes.
            for (int fail = -1;; ++fail) {
                // The stage rearranges the tree, so each round rebuilds the same page from its
                // seed.
                TreeKit kit;
                RandomPage(kit, seed);
                bool hit = false;
                int16_t r;
                {
                    AllocFailure failure(fail);
                    r = GetGroup(&kit.tree, flow, 5, page.image);
                    // The flag is read and the injector destroyed before the checks, so they run
                    // with allocation back to normal.
                    hit = failure.hit();
                }
                // FormLineGroups answers -2 when the pool is full and GetGroup does so for a null
                // tree. Neither applies here: a random page has at most 6 x 8 x 23 + 1 = 1105
                // nodes in a pool of 8192.
                EXPECT_NE(r, -2);
                EXPECT_TRUE(TreeIsConsistent(kit.tree)) << "seed " << seed << " fail " << fail;
                EXPECT_LE(kit.tree.groupCount, kMaxPageGroups);
                if (fail >= 0 && !hit) break;
                if (fail > 400) break;
            }
        }
    }
}

}  // namespace
