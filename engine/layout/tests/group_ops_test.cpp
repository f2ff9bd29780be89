/*
 * Exercises sorting, joining, merging and turning of groups and lines in a layout tree, on small
 * trees built by hand and on random ones. A tree is a list of groups holding lines, which hold
 * characters; boxes are left, top, right, bottom with inclusive edges and y growing upwards. Tests
 * compare node pointers, boxes or a text dump, and use CheckTree on the tree after an operation.
 * Nodes with flow orientation 1 keep their boxes in a turned frame, so turning and page-order
 * calls need the page size.
 */
#include "layout/group_ops.h"

#include <gtest/gtest.h>

#include <random>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "base/tests/tree_fixture.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

namespace {

using namespace engine;
using testtree::Box;
using testtree::BoxText;
using testtree::CheckTree;
using testtree::Children;
using testtree::Dump;
using testtree::PageTree;

// The two header fields the group operations read of a page image.
struct FakeHeader {
    int32_t biWidth;
    int32_t biHeight;
};
struct FakeImage {
    FakeHeader* header;
};

std::vector<int> Tops(const LayoutNode* p) {
    std::vector<int> v;
    for (auto* c : Children(p)) v.push_back(c->box.top);
    return v;
}

std::vector<LayoutNode*> Groups(const LayoutTree& t) {
    std::vector<LayoutNode*> v;
    for (LayoutNode* g = t.firstGroup; g; g = g->next) v.push_back(g);
    return v;
}

TEST(GroupOpsTest, SortGroupsByAreaIsStable) {
    PageTree t;
    // Areas count both edges: a is 10 wide and 5 high, c is 5 by 10, so they tie at 50. a stays
    // ahead of c in both sort directions.
    LayoutNode* a = t.Group(Box(0, 4, 9, 0));  // 50
    LayoutNode* b = t.Group(Box(0, 1, 9, 0));  // 20
    LayoutNode* c = t.Group(Box(0, 9, 4, 0));  // 50
    LayoutNode* d = t.Group(Box(0, 0, 9, 0));  // 10
    SortGroupsByArea(&t.tree, 1);
    EXPECT_EQ(Groups(t.tree), (std::vector<LayoutNode*>{d, b, a, c}));
    CheckTree(t.tree);
    SortGroupsByArea(&t.tree, 0);
    EXPECT_EQ(Groups(t.tree), (std::vector<LayoutNode*>{a, c, b, d}));
    CheckTree(t.tree);
}

TEST(GroupOpsTest, GroupSortsAgreeWithStdStableSort) {
    std::mt19937 rng(8);
    const int16_t W = 300, H = 400;
    for (int round = 0; round < 100; ++round) {
        PageTree t;
        std::vector<LayoutNode*> input;
        for (int i = 0, n = 1 + static_cast<int>(rng() % 15); i < n; ++i) {
            const int l = static_cast<int>(rng() % 50), b = static_cast<int>(rng() % 50);
            // Sides of 1 to 4 pixels allow only areas from 1 to 16, so ties are common and a sort
            // that swaps equal groups would show up.
            LayoutNode* g = t.Group(Box(l, b + static_cast<int>(rng() % 4), l + static_cast<int>(rng() % 4), b));
            if (rng() % 3 == 0) SetNodeFlowOrient(g, 1);
            input.push_back(g);
        }
        const int mode = round % 3;
        // Descending orders come from negating the key; reversing an ascending result would also
        // reverse groups with equal keys.
        auto key = [&](const LayoutNode* g) -> int64_t {
            if (mode == 2) return -int64_t{NodePageBox(g, W, H).top};  // highest first
            const int64_t area = int64_t{NodeWidth(g)} * NodeHeight(g);
            return mode == 0 ? area : -area;
        };
        std::vector<LayoutNode*> expected = input;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const LayoutNode* a, const LayoutNode* b) { return key(a) < key(b); });
        if (mode == 2) {
            SortGroupsByPageTop(&t.tree, W, H);
        } else {
            SortGroupsByArea(&t.tree, mode == 0 ? 1 : 0);
        }
        EXPECT_EQ(Groups(t.tree), expected) << "mode " << mode;
        CheckTree(t.tree);
    }
}

TEST(GroupOpsTest, SortGroupsByPageTopTurnsVerticalGroupsBack) {
    PageTree t;
    FakeHeader header{100, 200};
    FakeImage image{&header};
    LayoutNode* low = t.Group(Box(0, 50, 10, 40));
    LayoutNode* vertical = t.Group(Box(0, 0, 0, 0));
    BoxRect b = Box(20, 120, 30, 110);  // page box, top 120
    // The page box is turned into the frame of orientation 1. The sort has to turn it back and
    // compare the page tops 150, 120 and 50, not the stored top.
    RotateBoxRightAngle(&b, 3, 100, 200);
    vertical->box = b;
    SetNodeFlowOrient(vertical, 1);
    LayoutNode* high = t.Group(Box(0, 150, 10, 140));
    SortGroupsByPageTop(&t.tree, &image);
    EXPECT_EQ(Groups(t.tree), (std::vector<LayoutNode*>{high, vertical, low}));
    CheckTree(t.tree);

    MoveGroupInList(low, &t.tree, nullptr, high);
    EXPECT_EQ(Groups(t.tree), (std::vector<LayoutNode*>{low, high, vertical}));
    CheckTree(t.tree);
}

// A one-row group whose n lines hold one character each.
LayoutNode* OneRowGroup(PageTree& t, int lines, int height) {
    // Lines start every 20 columns and are 10 wide, so gaps of 10 lie between them. height applies
    // to the group and its lines alike.
    LayoutNode* g = t.Group(Box(0, height - 1, 20 * lines, 0));
    for (int i = 0; i < lines; ++i) {
        LayoutNode* l = t.Line(g, Box(20 * i, height - 1, 20 * i + 9, 0));
        t.Char(l, l->box);
    }
    SetNodeCharSize(g, 10);
    return g;
}

TEST(GroupOpsTest, JoinOneRowGroupLines) {
    struct Case {
        const char* reason;
        int lines, height;
        int result;
        size_t linesAfter;
    } cases[] = {
        {"four lines keep two", 4, 10, 1, 2},
        {"five lines keep three", 5, 12, 1, 3},
        {"13 px tall with size 10 is left alone", 4, 13, 0, 4},
        {"one line is left alone", 1, 10, 0, 1},
    };
    for (const auto& c : cases) {
        PageTree t;
        LayoutNode* g = OneRowGroup(t, c.lines, c.height);
        EXPECT_EQ(JoinOneRowGroupLines(&t.tree, 10), c.result) << c.reason;
        EXPECT_EQ(Children(g).size(), c.linesAfter) << c.reason;
        // The first line ends on column 29, the right edge of the second, so it takes in one
        // neighbour and not the whole row.
        if (c.result) {
            EXPECT_EQ(BoxText(g->child->box), BoxText(Box(0, c.height - 1, 29, 0))) << c.reason;
        }
        CheckTree(t.tree);
    }
    PageTree t;
    OneRowGroup(t, 4, 10);
    EXPECT_EQ(JoinOneRowGroupLines(&t.tree, 4), 0) << "character size above twice the size";
}

TEST(GroupOpsTest, MergeOverlappingLines) {
    // The tall line covers rows 10..39. With 7 shared rows the low one covers 7..16, and 7 of its
    // 10 rows are enough to merge; with 6 it covers 6..15 and stays apart. The wide gap between
    // columns 50 and 300 does not prevent the merge.
    for (int shared : {7, 6}) {
        PageTree t;
        LayoutNode* g = t.Group(Box(0, 100, 500, 0));
        LayoutNode* tall = t.Line(g, Box(0, 39, 50, 10));  // 30 high
        t.Char(tall, tall->box);
        const int top = 10 + shared - 1;
        LayoutNode* low = t.Line(g, Box(300, top, 320, top - 9));  // 10 high
        t.Char(low, low->box);
        MergeOverlappingLines(&t.tree, g);
        EXPECT_EQ(Children(g).size(), shared == 7 ? 1u : 2u) << shared;
        if (shared == 7) {
            EXPECT_EQ(BoxText(tall->box), BoxText(Box(0, 39, 320, top - 9)));
        }
        CheckTree(t.tree);
    }
}

TEST(GroupOpsTest, MergeGroupLinesByTop) {
    struct Case {
        int srcTop;
        std::vector<int> tops;
    } cases[] = {{20, {10, 20, 30}}, {40, {10, 30, 40}}, {5, {5, 10, 30}}};
    for (const auto& c : cases) {
        PageTree t;
        LayoutNode* dst = t.Group(Box(0, 0, 0, 0));
        LayoutNode* src = t.Group(Box(0, 0, 0, 0));
        t.Line(dst, Box(0, 10, 5, 0));
        t.Line(dst, Box(0, 30, 5, 20));
        t.Line(src, Box(0, c.srcTop, 5, c.srcTop - 2));
        // dst is already in rising order of top, and the source line goes in the middle, at the
        // end or at the front. src keeps its node but no lines.
        MergeGroupLinesByTop(src, dst);
        EXPECT_EQ(Tops(dst), c.tops) << c.srcTop;
        EXPECT_EQ(src->child, nullptr);
        CheckTree(t.tree);
    }
}

TEST(GroupOpsTest, MergeTurnedGroupLinesBringsLinesIntoTheDestinationFrame) {
    const int16_t W = 100, H = 200;
    PageTree t;
    LayoutNode* dst = t.Group(Box(0, 0, 0, 0));
    SetNodeFlowOrient(dst, 1);
    LayoutNode* d1 = t.Line(dst, Box(0, 10, 5, 0));
    LayoutNode* d2 = t.Line(dst, Box(0, 90, 5, 80));
    SetNodeFlowOrient(d1, 1);
    SetNodeFlowOrient(d2, 1);
    LayoutNode* src = t.Group(Box(0, 0, 0, 0));
    LayoutNode* s = t.Line(src, Box(40, 150, 60, 140));  // horizontal; turned: top = right = 60
    LayoutNode* sc = t.Char(s, Box(41, 150, 45, 140));
    // The line is relinked, not copied, so the same pointer s is expected. It is placed by its
    // turned top; its old top of 150 would have put it after d2.
    MergeTurnedGroupLines(src, dst, W, H);
    EXPECT_EQ(Children(dst), (std::vector<LayoutNode*>{d1, s, d2}));
    BoxRect expected = Box(40, 150, 60, 140);
    RotateBoxRightAngle(&expected, 3, W, H);
    EXPECT_EQ(BoxText(s->box), BoxText(expected));
    EXPECT_EQ(NodeFlowOrient(s), 1);
    EXPECT_EQ(NodeFlowOrient(sc), 1);
    CheckTree(t.tree);
}

// Two groups of two lines of three characters each, lines in left order.
void BuildTwoGroups(PageTree& t) {
    for (int gi = 0; gi < 2; ++gi) {
        // The groups differ only by 150 rows: both span columns 10..179, one on rows 40..60 and
        // the other on 190..210. Their areas are therefore equal.
        const int base = 150 * gi;
        LayoutNode* g = t.Group(Box(0, 0, 0, 0));
        for (int l = 0; l < 2; ++l) {
            LayoutNode* line = t.Line(g, Box(0, 0, 0, 0));
            for (int c = 0; c < 3; ++c) {
                const int left = 10 + 100 * l + 25 * c;
                t.Char(line, Box(left, base + 60, left + 19, base + 40 + 3 * c), static_cast<uint16_t>('a' + c));
            }
        }
        // Groups and lines are made with zero boxes, so the group is measured only once its
        // characters are in.
        UpdateGroupBox(g);
    }
}

TEST(GroupOpsTest, TwoGroupTreeSurvivesSortCopyAndDoubleTurn) {
    FakeHeader header{400, 500};
    FakeImage image{&header};
    PageTree t;
    BuildTwoGroups(t);
    CheckTree(t.tree);
    const std::string before = Dump(t.tree);

    // Lines and characters are already in left order, so these sorts must change nothing, as the
    // dump compared below confirms.
    for (LayoutNode* g = t.tree.firstGroup; g; g = g->next) {
        LayoutTree::SortChildrenByX(g, 1);
        CheckTree(t.tree);
        for (LayoutNode* l = g->child; l; l = l->next) OrderChildrenByLeft(l);
        CheckTree(t.tree);
    }
    SortGroupsByArea(&t.tree, 1);  // equal areas keep their order
    SortGroupsByArea(&t.tree, 0);
    CheckTree(t.tree);
    EXPECT_EQ(Dump(t.tree), before);

    PageTree copy;
    ASSERT_EQ(LayoutTree::CopyTree(&t.tree, &copy.tree), 1);
    CheckTree(copy.tree);
    EXPECT_EQ(Dump(copy.tree), before);

    for (LayoutNode* g = copy.tree.firstGroup; g; g = g->next) {
        TurnGroup(g, &image);
        EXPECT_EQ(NodeFlowOrient(g), 1);
        EXPECT_EQ(NodeFlowOrient(g->child->child), 1);
        CheckTree(copy.tree);
        // Both turns get the same image, and the group's present orientation decides the
        // direction. Two quarter turns the same way would leave the group upside down, and the
        // final dump would differ.
        TurnGroup(g, &image);
        EXPECT_EQ(NodeFlowOrient(g), 0);
        CheckTree(copy.tree);
    }
    EXPECT_EQ(Dump(copy.tree), before);
    EXPECT_EQ(lineGap(copy.tree.firstGroup), 0) << "the lines share their rows";
}

TEST(GroupOpsTest, TurnGroupMeasuresAgainAndClearsCallerWords) {
    PageTree t;
    BuildTwoGroups(t);
    LayoutNode* g = t.tree.firstGroup;
    // Values a caller left in cand do not outlive a turn, so both must read 0 afterwards.
    g->cand.reject = 5;
    g->cand.count = 3;
    TurnGroup(g, int16_t{400}, int16_t{500});
    EXPECT_EQ(g->cand.reject, 0);
    EXPECT_EQ(g->cand.count, 0);
    EXPECT_NE(NodeCharSize(g), 0);
    // This call starts from the first line instead of the group, and brings that line back to
    // orientation 0.
    RotateGroupBoxes(g->child, int16_t{400}, int16_t{500});
    EXPECT_EQ(NodeFlowOrient(g->child), 0);
    CheckTree(t.tree);
}

// Random moves, merges, splits, sorts and turns keep every tree invariant.
TEST(GroupOpsTest, RandomStructuralOperationsKeepInvariants) {
    const int16_t W = 600, H = 500;
    std::mt19937 rng(4242);
    PageTree t(600);
    auto level = [&](int which) {
        std::vector<LayoutNode*> v;
        for (LayoutNode* g = t.tree.firstGroup; g; g = g->next) {
            if (which == 0) v.push_back(g);
            for (LayoutNode* l = g->child; l && which == 1; l = l->next) v.push_back(l);
        }
        return v;
    };
    auto pick = [&](const std::vector<LayoutNode*>& v) { return v[rng() % v.size()]; };
    auto fill = [&] {
        // A null from t.Group or t.Line ends the filling early, which can leave a group without
        // lines. Characters reach at most column 499 + 29 = 528 and row 399 + 29 = 428, inside the
        // 600 x 500 page.
        LayoutNode* g = t.Group(Box(0, 0, 0, 0));
        if (g == nullptr) return;
        for (int l = 0, n = 1 + static_cast<int>(rng() % 4); l < n; ++l) {
            const int bottom = static_cast<int>(rng() % 400);
            LayoutNode* line = t.Line(g, Box(0, 0, 0, 0));
            if (line == nullptr) return;
            for (int c = 0, m = 1 + static_cast<int>(rng() % 8); c < m; ++c) {
                const int left = static_cast<int>(rng() % 500);
                t.Char(line, Box(left, bottom + 5 + static_cast<int>(rng() % 25), left + static_cast<int>(rng() % 30),
                                 bottom));
            }
            UpdateNodeBox(line, 1);
            SetNodeCharSize(line, static_cast<uint16_t>(CalcLineCharSize(line)));
        }
        UpdateGroupBox(g);
        SetNodeStats(g, 0, 0, 0, 1);
    };
    for (int i = 0; i < 4; ++i) fill();
    for (int step = 0; step < 1500; ++step) {
        // The lists are gathered anew in each step, because a merge or release can leave older
        // pointers dead. They are taken before fill, so the nodes it adds can be picked from the
        // next step on.
        const auto groups = level(0), lines = level(1);
        if (groups.size() < 3 || lines.size() < 4) fill();
        // pick takes a remainder by the list's size, so neither list may be empty from here on.
        if (groups.empty() || lines.size() < 2) continue;
        LayoutNode* g = pick(groups);
        LayoutNode* a = pick(lines);
        LayoutNode* b = pick(lines);
        switch (rng() % 12) {
            case 0:
                if (a != b) MergeChildrenByLeft(a, b);
                break;
            case 1:
                // Only lines whose groups share an orientation are joined this way; case 8 covers
                // groups in different frames.
                if (a != b && NodeFlowOrient(a->parent) == NodeFlowOrient(b->parent)) MergeNodeChildren(a, b, W, H);
                break;
            case 2: MergeXOverlappingChildren(&t.tree, a); break;
            case 3: MergeVerticallyOverlappingLines(&t.tree, g); break;
            case 4:
                // Earlier steps may have changed this line's characters, so its size is measured
                // again just before the split.
                SetNodeCharSize(a, static_cast<uint16_t>(CalcLineCharSize(a)));
                SplitLineAtGap(&t.tree, a->parent, a, static_cast<int>(rng() % 500), static_cast<int>(rng() % 500),
                               static_cast<int>(rng() % 300));
                break;
            case 5: JoinOneRowGroupLines(&t.tree, static_cast<int>(rng() % 40)); break;
            case 6: MergeOverlappingLines(&t.tree, g); break;
            case 7: TurnGroup(g, W, H); break;
            case 8: {
                LayoutNode* h = pick(groups);
                // The destination must be another group that has lines, while the source g may be
                // empty.
                if (h != g && h->child) MergeTurnedGroupLines(g, h, W, H);
                break;
            }
            case 9:
                SortGroupsByArea(&t.tree, static_cast<int>(rng() % 2));
                SortGroupsByPageTop(&t.tree, W, H);
                break;
            case 10:
                SortChildrenBySize(g, static_cast<int>(rng() % 2));
                SortChildrenByPageTop(g, W, H);
                break;
            case 11:
                // An empty group is released whenever it is picked here, a line only one time in
                // four. That line can come from any group and may be its last, which leaves an
                // empty group behind.
                if (g->child == nullptr) {
                    LayoutTree::ReleaseGroup(&t.tree, g);
                } else if (rng() % 4 == 0) {
                    LayoutTree::ReleaseLine(&t.tree, a);
                }
                break;
        }
        CheckTree(t.tree);
        // The run stops at the first broken step, as further operations on a damaged tree would
        // only bury the cause. With the fixed seed, the same build reaches the reported step
        // again.
        if (HasFatalFailure() || HasFailure()) {
            ADD_FAILURE() << "after step " << step;
            return;
        }
    }
}

}  // namespace
