/*
 * Checks the operations that merge, split and search the lines and characters of a layout tree.
 * Each test builds a small tree in a PageTree, calls the function under test and compares return
 * values, child order and boxes; tests that restructure the tree also run CheckTree on it. Box
 * takes left, top, right and bottom with inclusive edges and rows counted upwards, so top is the
 * larger row number.
 */
#include "layout/node_merge.h"

#include <gtest/gtest.h>

#include "base/node_ops.h"
#include "base/tests/tree_fixture.h"
#include "layout/node_stats.h"

namespace {

using namespace engine;
using testtree::Box;
using testtree::BoxText;
using testtree::CheckTree;
using testtree::Children;
using testtree::Lefts;
using testtree::PageTree;

// A line of characters given as (left, right) spans, on rows 0..height-1;
// spans narrower than 8 columns are dots 4 rows high.
LayoutNode* MakeLine(PageTree& t, LayoutNode* g, const std::vector<std::pair<int, int>>& spans, int height) {
    LayoutNode* line = t.Line(g, Box(0, 0, 0, 0));
    // Edges are inclusive, so r - l < 7 means at most 7 columns: the span 5 to 6 gets top row 3,
    // while 0 to 29 gets height - 1.
    for (auto [l, r] : spans) t.Char(line, Box(l, r - l < 7 ? 3 : height - 1, r, 0));
    UpdateNodeBox(line, 1);
    return line;
}

// Three cases traced: {10, 10, 10, 10, 40} has mean 16, and 40 exceeds 1.5 * 16 = 24, so the size
// is 40. {10, 12, 40} would pass that test too, but with three children the tall one is left out
// and (10 + 12) / 2 gives 11. {10, 14, 10, 10} gives 44 / 4 = 11.
TEST(NodeMergeTest, CalcLineCharSize) {
    struct Case {
        const char* reason;
        std::vector<int> heights;
        int32_t expected;
    } cases[] = {
        {"no children", {}, 0},
        {"tallest at least 1.5 times the mean, fewer than ten", {10, 10, 10, 10, 40}, 40},
        {"half or more at or above mid", {20, 21, 22, 20}, 21},
        {"three children, one tall", {10, 12, 40}, 11},
        {"ten or more: the tallest is dropped", {10, 10, 10, 10, 10, 10, 10, 10, 10, 40}, 10},
        {"otherwise the mean", {10, 14, 10, 10}, 11},
    };
    for (const auto& c : cases) {
        PageTree t;
        // The line is given a box 40 rows high, and the case without children skips UpdateNodeBox,
        // so its expected 0 cannot come from the line's own height.
        LayoutNode* line = t.Line(t.Group(Box(0, 0, 0, 0)), Box(0, 39, 500, 0));
        int x = 0;
        for (int h : c.heights) {
            t.Char(line, Box(x, h - 1, x + 5, 0));
            x += 10;
        }
        if (!c.heights.empty()) UpdateNodeBox(line, 1);
        EXPECT_EQ(CalcLineCharSize(line), c.expected) << c.reason;
    }
}

TEST(NodeMergeTest, MergeChildrenByLeft) {
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 0, 0, 0));
    LayoutNode* src = MakeLine(t, g, {{5, 6}, {20, 21}}, 10);
    LayoutNode* dst = MakeLine(t, g, {{5, 7}, {10, 11}}, 10);
    // Saved before the merge, which leaves src->child null; the pointer then shows which of the
    // two children at left 5 comes first.
    LayoutNode* fromSrc = src->child;
    MergeChildrenByLeft(src, dst);
    EXPECT_EQ(Lefts(dst), (std::vector<int>{5, 5, 10, 20}));
    EXPECT_EQ(dst->child, fromSrc) << "a source child goes before an equal left";
    EXPECT_EQ(src->child, nullptr);
    CheckTree(t.tree);

    // An empty destination takes over the whole list in its existing order.
    LayoutNode* empty = t.Line(g, Box(0, 0, 0, 0));
    MergeChildrenByLeft(dst, empty);
    EXPECT_EQ(Lefts(empty), (std::vector<int>{5, 5, 10, 20}));
    CheckTree(t.tree);
}

TEST(NodeMergeTest, MergeNodeChildrenTurnsAcrossFlows) {
    const int16_t W = 200, H = 300;
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 0, 0, 0));
    LayoutNode* src = MakeLine(t, g, {{10, 19}}, 20);  // horizontal, page frame
    LayoutNode* dst = t.Line(g, Box(0, 0, 0, 0));
    SetNodeFlowOrient(dst, 1);
    LayoutNode* a = t.Char(dst, Box(100, 50, 110, 40));
    LayoutNode* b = t.Char(dst, Box(290, 50, 299, 40));
    SetNodeFlowOrient(a, 1);
    SetNodeFlowOrient(b, 1);
    LayoutNode* moved = src->child;
    // A copy, because the merge turns the box of the moved character in place.
    BoxRect expected = moved->box;
    // The character spans rows 0 to 19, and its new left is H - 1 - 19 = 280. That puts it between
    // a at 100 and b at 290; its unturned left of 10 would have put it before both.
    RotateBoxRightAngle(&expected, 3, W, H);  // left 280
    MergeNodeChildren(src, dst, W, H);
    EXPECT_EQ(Children(dst), (std::vector<LayoutNode*>{a, moved, b}));
    EXPECT_EQ(BoxText(moved->box), BoxText(expected));
    // The moved character takes on the flow of its new parent, like the siblings set to 1 above.
    EXPECT_EQ(NodeFlowOrient(moved), 1);
    CheckTree(t.tree);

    // Equal flows: the plain merge.
    LayoutNode* s2 = MakeLine(t, g, {{0, 1}}, 5);
    LayoutNode* d2 = MakeLine(t, g, {{3, 4}}, 5);
    MergeNodeChildren(s2, d2, W, H);
    EXPECT_EQ(Lefts(d2), (std::vector<int>{0, 3}));
}

TEST(NodeMergeTest, MergeXOverlappingChildrenFusesRuns) {
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 0, 0, 0));
    LayoutNode* line = t.Line(g, Box(0, 0, 0, 0));
    t.Char(line, Box(0, 10, 10, 2));
    t.Char(line, Box(8, 12, 20, 0));
    LayoutNode* last = t.Char(line, Box(15, 9, 30, 1));
    LayoutNode* apart = t.Char(line, Box(30, 9, 40, 1));  // left == right of the previous: not strictly left
    // The first three boxes chain: 8 lies left of 10, and 15 lies left of 20, the right edge
    // reached so far. The result is 1 although two nodes disappear.
    EXPECT_EQ(MergeXOverlappingChildren(&t.tree, line), 1);
    // The last node of a run survives and its box grows to the union of the run, so pointers to
    // the earlier nodes must not be used afterwards.
    EXPECT_EQ(Children(line), (std::vector<LayoutNode*>{last, apart}));
    EXPECT_EQ(BoxText(last->box), BoxText(Box(0, 12, 30, 0)));
    CheckTree(t.tree);
}

TEST(NodeMergeTest, MergeVerticallyOverlappingLines) {
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 0, 0, 0));
    // Each line holds one character with the line's own box, so a merge shows up in the child
    // count.
    auto line = [&](BoxRect b) {
        LayoutNode* l = t.Line(g, b);
        t.Char(l, b);
        return l;
    };
    LayoutNode* wide = line(Box(0, 100, 200, 80));    // mark 121 + 21
    LayoutNode* small = line(Box(50, 95, 60, 84));    // shares 11 rows: merged into wide
    LayoutNode* below = line(Box(0, 60, 200, 40));    // apart
    LayoutNode* touch = line(Box(300, 61, 310, 39));  // no x overlap with below
    EXPECT_EQ(MergeVerticallyOverlappingLines(&t.tree, g), 1);
    // touch was added after below but is expected before it: its top row is 61 against 60.
    EXPECT_EQ(Children(g), (std::vector<LayoutNode*>{wide, touch, below}));
    EXPECT_EQ(CountChildren(wide), 2u);
    // Four lines were added; the merge must also take the absorbed one off the tree's count.
    EXPECT_EQ(t.tree.lineCount, 3);
    (void)small;
    CheckTree(t.tree);
}

// When result is 0, first lists the unchanged line and second is empty. Spans found in neither
// list are characters that the split removes.
struct SplitCase {
    const char* reason;
    std::vector<std::pair<int, int>> spans;
    int A, B, C;
    int result;
    std::vector<int> first, second;  // lefts of the two lines afterwards
};

TEST(NodeMergeTest, SplitLineAtGap) {
    // The first case has a step of 39 columns from 61 to 100, well over 100 / 10, while the second
    // has steps of 3. The two dot cases differ in the distance from the last dot to the next
    // character: 134 to 150 drops the dots, 109 to 150 keeps them with the first line. In the last
    // two, a step of 71 splits and one of 31 does not, both with a character size of 30.
    const SplitCase cases[] = {
        {"split at the wide gap", {{0, 29}, {32, 61}, {100, 129}, {132, 161}}, 80, 80, 100, 1, {0, 32}, {100, 132}},
        {"no gap reaches C / 10", {{0, 29}, {32, 61}, {64, 93}}, 40, 40, 100, 0, {0, 32, 64}, {}},
        {"close dots before the next character are noise",
         {{0, 29}, {32, 61}, {125, 128}, {131, 134}, {150, 179}, {182, 211}},
         70,
         70,
         100,
         1,
         {0, 32},
         {150, 182}},
        {"dots far from the next character stay",
         {{0, 29}, {32, 61}, {100, 103}, {106, 109}, {150, 179}, {182, 211}},
         70,
         70,
         100,
         1,
         {0, 32, 100, 106},
         {150, 182}},
        {"C >= 200 accepts a gap of 2 C anywhere", {{0, 29}, {100, 129}, {132, 161}}, 0, 5, 200, 1, {0}, {100, 132}},
        {"C >= 200 refuses a smaller gap there", {{0, 29}, {60, 89}, {92, 121}}, 0, 5, 200, 0, {0, 60, 92}, {}},
    };
    for (const auto& c : cases) {
        PageTree t;
        LayoutNode* g = t.Group(Box(0, 0, 0, 0));
        LayoutNode* line = MakeLine(t, g, c.spans, 30);
        SetNodeCharSize(line, 30);
        SetNodeFlowOrient(line, 4);
        EXPECT_EQ(SplitLineAtGap(&t.tree, g, line, c.A, c.B, c.C), c.result) << c.reason;
        EXPECT_EQ(Lefts(line), c.first) << c.reason;
        if (c.result) {
            // The checks below read line->next, so a missing second line has to end the test here.
            ASSERT_NE(line->next, nullptr) << c.reason;
            EXPECT_EQ(Lefts(line->next), c.second) << c.reason;
            EXPECT_EQ(NodeFlowOrient(line->next), 4) << c.reason;
            EXPECT_EQ(line->next->box.left, c.second.front()) << c.reason;
            // Both boxes must be refitted after a split. The characters kept are the leading
            // spans, so the size of first finds the last one: two kept in the first case means
            // spans[1], right edge 61.
            EXPECT_EQ(line->box.right, c.spans[c.first.size() - 1].second) << c.reason;
        } else {
            EXPECT_EQ(line->next, nullptr) << c.reason;
        }
        CheckTree(t.tree);
    }
}

// Same spans, character size and numbers as the first case above, which does split. The new line
// needs a node, and with the pool used up the call must return 0 and leave the line whole.
TEST(NodeMergeTest, SplitLineAtGapWithoutAFreeNode) {
    PageTree t(6);  // group, line and four characters
    LayoutNode* g = t.Group(Box(0, 0, 0, 0));
    LayoutNode* line = MakeLine(t, g, {{0, 29}, {32, 61}, {100, 129}, {132, 161}}, 30);
    SetNodeCharSize(line, 30);
    EXPECT_EQ(SplitLineAtGap(&t.tree, g, line, 80, 80, 100), 0);
    EXPECT_EQ(CountChildren(line), 4u);
    CheckTree(t.tree);
}

TEST(NodeMergeTest, ChildTests) {
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 0, 0, 0));
    LayoutNode* even = MakeLine(t, g, {{0, 9}, {20, 29}, {40, 49}}, 10);
    EXPECT_EQ(IsSparseGroup(even), 0);
    // The areas differ by a factor of 200 here, while the three characters of even cover 100 each.
    LayoutNode* sparse = t.Line(g, Box(0, 199, 199, 0));
    t.Char(sparse, Box(0, 99, 99, 0));    // area 10,000
    t.Char(sparse, Box(150, 9, 154, 0));  // area 50
    EXPECT_EQ(IsSparseGroup(sparse), 1);
    EXPECT_EQ(IsSparseGroup(t.Line(g, Box(0, 0, 0, 0))), 0);

    // These spans are 5 columns wide, so MakeLine makes them 4 rows high, far below the size of 20
    // passed in.
    EXPECT_EQ(HasManyLargeChildren(MakeLine(t, g, {{0, 4}, {10, 14}}, 5), 20), 1) << "all tiny";
    EXPECT_EQ(HasManyLargeChildren(MakeLine(t, g, {{0, 19}, {30, 49}, {60, 79}}, 20), 20), 0);
    EXPECT_EQ(HasManyLargeChildren(MakeLine(t, g, {{0, 19}, {30, 349}}, 120), 20), 1) << "one huge child";
    // An empty line counts as a yes here, whereas IsSparseGroup answers 0 for one.
    EXPECT_EQ(HasManyLargeChildren(t.Line(g, Box(0, 0, 0, 0)), 20), 1) << "no children";
}

TEST(NodeMergeTest, FindNeighbourLines) {
    PageTree t;
    LayoutNode* g = t.Group(Box(0, 0, 0, 0));
    auto line = [&](BoxRect b, int state) {
        LayoutNode* l = t.Line(g, b);
        l->state = static_cast<uint16_t>(state);
        return l;
    };
    LayoutNode* r = line(Box(100, 50, 200, 30), 1);
    LayoutNode* nearRight = line(Box(210, 52, 260, 31), 1);
    line(Box(270, 50, 300, 30), 1);                   // further right
    line(Box(150, 50, 250, 30), 1);                   // overlaps r: never beside it
    LayoutNode* left = line(Box(40, 50, 90, 30), 0);  // not recognised
    LayoutNode* above = line(Box(110, 90, 190, 60), 1);
    const int W = 1000, H = 1000;
    EXPECT_EQ(FindLineBeside(W, H, &t.tree, r, 0, 0, 0), nearRight);
    // The search does not pass over an unrecognised line to look further; changing only its state
    // below makes the same call succeed.
    EXPECT_EQ(FindLineBeside(W, H, &t.tree, r, 0, 1, 0), nullptr) << "the nearest line on the left has state 0";
    left->state = 1;
    EXPECT_EQ(FindLineBeside(W, H, &t.tree, r, 0, 1, 0), left);
    // The limit is 40 / 5 = 8 columns, and left ends 10 columns before r starts. With W = 1000 the
    // limit is 200.
    EXPECT_EQ(FindLineBeside(40, H, &t.tree, r, 0, 1, 0), nullptr) << "W / 5 limits the distance";
    EXPECT_EQ(FindLineBeside(40, H, &t.tree, r, 0, 1, 1), left) << "unlimited";
    EXPECT_EQ(FindLineAboveOrBelow(W, H, &t.tree, r, 0, 1), above);
    EXPECT_EQ(FindLineAboveOrBelow(W, H, &t.tree, r, 0, 0), nullptr);
}

}  // namespace
