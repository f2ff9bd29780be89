/*
 * Exercises the operations that relink, sort, turn and resize the nodes of a page tree. The order
 * tests compare child pointers rather than boxes, so two children with equal boxes cannot hide a
 * swap, and where links change CheckTree confirms that parents, neighbours and counters still
 * agree. Sorting is judged against std::stable_sort on random children, with fixed cases for ties
 * and clamped keys. Rotation is judged by worked boxes and by turning random boxes there and back.
 */
#include "base/node_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/tests/tree_fixture.h"

namespace {

using namespace engine;
using testtree::Box;
using testtree::BoxText;
using testtree::CheckTree;
using testtree::Children;
using testtree::PageTree;

// A group with one line holding characters of the given boxes.
struct OneLine {
    // The node pointers lead into the array owned by t, so they are valid only while this object
    // lives, and those in a copy would still point into the source.
    explicit OneLine(const std::vector<BoxRect>& boxes) {
        group = t.Group(Box(0, 500, 500, 0));
        line = t.Line(group, Box(0, 500, 500, 0));
        for (const auto& b : boxes) chars.push_back(t.Char(line, b));
    }
    PageTree t;
    LayoutNode* group;
    LayoutNode* line;
    std::vector<LayoutNode*> chars;
};

TEST(NodeOpsTest, MoveNodeLinksBetweenSiblings) {
    OneLine o({Box(0, 9, 1, 0), Box(2, 9, 3, 0), Box(4, 9, 5, 0)});
    LayoutNode* other = o.t.Line(o.group, Box(0, 0, 0, 0));
    LayoutNode* x = o.t.Char(other, Box(7, 9, 8, 0));
    auto& c = o.chars;
    // The last two arguments are the new left and right neighbours: a null right one means the end
    // of the list, a null left one the head.
    MoveNode(c[0], o.line, c[2], nullptr);  // first child to the end
    EXPECT_EQ(Children(o.line), (std::vector<LayoutNode*>{c[1], c[2], c[0]}));
    MoveNode(x, o.line, nullptr, c[1]);  // from another line to the head
    EXPECT_EQ(Children(o.line), (std::vector<LayoutNode*>{x, c[1], c[2], c[0]}));
    EXPECT_EQ(other->child, nullptr);
    RelinkNode(c[0], o.line, c[1], c[2]);
    EXPECT_EQ(Children(o.line), (std::vector<LayoutNode*>{x, c[1], c[0], c[2]}));
    // Counters stay as they were: the character moved between lines.
    o.t.tree.charCount = 4;
    CheckTree(o.t.tree);
}

TEST(NodeOpsTest, ChildlessNodesAreLeftAlone) {
    PageTree t;
    LayoutNode* g = t.Group(Box(1, 2, 3, 0));
    SortChildrenByLeft(g);
    SortChildrenByTop(g);
    SortChildrenBySize(g, 1);
    SortChildrenByPageTop(g, 100, 100);
    // Even with the reset flag set, a node without children keeps its box. The two calls with null
    // below must simply return.
    UpdateNodeBox(g, 1);
    UpdateGroupBox(g);
    UpdateNodeBox(nullptr, 0);
    UpdateGroupBox(nullptr);
    EXPECT_EQ(BoxText(g->box), BoxText(Box(1, 2, 3, 0)));
    EXPECT_EQ(CountChildren(g), 0u);
    EXPECT_EQ(MaxChildHeight(g), 0);
}

// Stable selection sorts against std::stable_sort with the same key.
TEST(NodeOpsTest, SortsAgreeWithStdStableSort) {
    std::mt19937 rng(17);
    const int16_t W = 300, H = 400;
    enum Kind { kLeft, kTop, kSize, kSizeBoth, kPageTop, kLeftFrom, kKinds };
    for (int round = 0; round < 300; ++round) {
        // The kinds take turns, so 300 rounds give each of the six 50 rounds.
        const Kind kind = static_cast<Kind>(round % kKinds);
        std::vector<BoxRect> boxes;
        const int n = 1 + static_cast<int>(rng() % 20);
        for (int i = 0; i < n; ++i) {
            // Lefts of only 0 to 9 for up to 20 children make ties frequent, and ties are what
            // reveal an unstable sort. Bottoms start at -6 so that some tops fall below 0.
            const int l = static_cast<int>(rng() % 10), b = static_cast<int>(rng() % 10) - 6;
            boxes.push_back(Box(l, b + static_cast<int>(rng() % 6), l + static_cast<int>(rng() % 6), b));
        }
        OneLine o(boxes);
        for (auto* c : o.chars) {
            if (rng() % 2) c->attr = 1u << 16;  // some vertical children
        }
        // The expected order is ascending by this key; tops and sizes are negated because those
        // sorts put the largest first.
        auto key = [&](const LayoutNode* c) -> int32_t {
            switch (kind) {
                case kLeft:
                case kLeftFrom: return c->box.left;
                // Tops of -1 and lower share one key, so these children come last and keep their
                // order among themselves.
                case kTop: return -std::max<int32_t>(c->box.top, -1);
                case kSize: return -NodeHeight(c);
                case kSizeBoth: return -std::max(NodeHeight(c), NodeWidth(c));
                case kPageTop: {
                    BoxRect b = c->box;
                    // A vertical child's frame is H wide and W high, hence the swapped sizes when
                    // its box is turned to the page. The key is the bottom edge on the page,
                    // smallest first, not the top edge.
                    if (NodeFlowOrient(c) == 1) RotateBoxRightAngle(&b, 1, H, W);
                    return b.bottom;
                }
                default: return 0;
            }
        };
        const size_t from = kind == kLeftFrom ? rng() % o.chars.size() : 0;
        std::vector<LayoutNode*> expected = o.chars;
        // Children ahead of the start node must stay where they are, so only the rest of the
        // expected list is sorted.
        std::stable_sort(expected.begin() + static_cast<long>(from), expected.end(),
                         [&](const LayoutNode* a, const LayoutNode* b) { return key(a) < key(b); });
        switch (kind) {
            case kLeft: (round % 2 ? OrderChildrenByLeft : SortChildrenByLeft)(o.line); break;
            case kTop: SortChildrenByTop(o.line); break;
            case kSize: SortChildrenBySize(o.line, 0); break;
            case kSizeBoth: SortChildrenBySize(o.line, 1); break;
            case kPageTop: SortChildrenByPageTop(o.line, W, H); break;
            case kLeftFrom: SortChildrenByLeftFrom(o.line, o.chars[from]); break;
            default: break;
        }
        // Children whose top is below 0 count as -1 in SortChildrenByTop.
        EXPECT_EQ(Children(o.line), expected) << "kind " << kind;
        for (auto* c : Children(o.line)) EXPECT_EQ(c->mark, 0);
        CheckTree(o.t.tree);
        // A fatal assertion in CheckTree leaves only that helper, so the loop has to look for
        // failures itself to stop at the first bad round.
        if (HasFailure()) return;
    }
}

TEST(NodeOpsTest, SortEdgeCases) {
    {
        // The two children with left 3 keep their order although their widths differ, since only
        // the left edge counts.
        OneLine o({Box(3, 9, 4, 0), Box(3, 9, 8, 0), Box(1, 9, 2, 0)});
        SortChildrenByLeft(o.line);
        EXPECT_EQ(Children(o.line), (std::vector<LayoutNode*>{o.chars[2], o.chars[0], o.chars[1]}));
    }
    {
        OneLine o({Box(0, -3, 1, -9), Box(0, -5, 1, -9)});
        SortChildrenByTop(o.line);
        EXPECT_EQ(Children(o.line), o.chars) << "tops below 0 are left as they are";
    }
    {
        // A vertical child with right edge r compares H - 1 - r.
        const int16_t W = 100, H = 200;
        OneLine o({Box(0, 60, 5, 50), Box(0, 9, 150, 0)});
        o.chars[1]->attr = 1u << 16;  // H - 1 - 150 = 49 < 50
        SortChildrenByPageTop(o.line, W, H);
        EXPECT_EQ(Children(o.line), (std::vector<LayoutNode*>{o.chars[1], o.chars[0]}));
    }
}

TEST(NodeOpsTest, RotateBoxRightAngle) {
    // Types 1 and 3 swap the axes, type 2 turns the box upside down. With W 100, type 1 makes left
    // 10 the top, 99 - 10 = 89, and bottom 40 the left edge. Type 3 works with H 200: top 50
    // becomes left, 199 - 50 = 149, and right 20 becomes top.
    struct Case {
        const char* reason;
        BoxRect in;
        int16_t type, W, H;
        BoxRect out;
    } cases[] = {
        {"type 0 orders the edges", Box(9, 0, 1, 5), 0, 100, 200, Box(1, 5, 9, 0)},
        {"type 7 only orders the edges", Box(9, 0, 1, 5), 7, 100, 200, Box(1, 5, 9, 0)},
        {"type 1", Box(10, 50, 20, 40), 1, 100, 200, Box(40, 89, 50, 79)},
        {"type 2", Box(10, 50, 20, 40), 2, 100, 200, Box(79, 159, 89, 149)},
        {"type 3", Box(10, 50, 20, 40), 3, 100, 200, Box(149, 20, 159, 10)},
    };
    for (const auto& c : cases) {
        BoxRect b = c.in;
        EXPECT_EQ(RotateBoxRightAngle(&b, c.type, c.W, c.H), 1);
        EXPECT_EQ(BoxText(b), BoxText(c.out)) << c.reason;
    }
    std::mt19937 rng(1);
    for (int i = 0; i < 1000; ++i) {
        const int16_t W = static_cast<int16_t>(50 + rng() % 500), H = static_cast<int16_t>(50 + rng() % 500);
        const int l = static_cast<int>(rng() % W), b = static_cast<int>(rng() % H);
        const BoxRect start = Box(l, b + static_cast<int>(rng() % (H - b)), l + static_cast<int>(rng() % (W - l)), b);
        BoxRect x = start;
        // Type 3 leads to a frame H wide and W high, so the way back is type 1 with the sizes
        // swapped. Type 2 keeps the frame and undoes itself.
        RotateBoxRightAngle(&x, 3, W, H);
        RotateBoxRightAngle(&x, 1, H, W);
        ASSERT_EQ(BoxText(x), BoxText(start));
        RotateBoxRightAngle(&x, 2, W, H);
        RotateBoxRightAngle(&x, 2, W, H);
        ASSERT_EQ(BoxText(x), BoxText(start));
    }
    LayoutNode n{};
    n.box = Box(10, 50, 20, 40);
    n.boxValue = 77;
    RotateNodeBox(&n, 3, 100, 200);
    EXPECT_EQ(BoxText(n.box), BoxText(Box(149, 20, 159, 10)));
    EXPECT_EQ(n.boxValue, 77);
}

TEST(NodeOpsTest, BoxUpdates) {
    OneLine o({Box(20, 30, 25, 22), Box(26, 28, 30, 21)});
    o.line->box = Box(0, 100, 100, 0);
    // Without reset the old box takes part in the union; with it only the children count.
    UpdateNodeBox(o.line, 0);
    EXPECT_EQ(BoxText(o.line->box), BoxText(Box(0, 100, 100, 0))) << "never smaller without reset";
    UpdateNodeBox(o.line, 1);
    EXPECT_EQ(BoxText(o.line->box), BoxText(Box(20, 30, 30, 21)));

    OneLine low({Box(0, -3, 5, -9)});
    // The line's box is rebuilt from its character as well. The group's top is the larger of 0 and
    // the line tops, so a line wholly below 0 yields 0, not -3.
    UpdateGroupBox(low.group);
    EXPECT_EQ(BoxText(low.line->box), BoxText(Box(0, -3, 5, -9)));
    EXPECT_EQ(BoxText(low.group->box), BoxText(Box(0, 0, 5, -9))) << "top starts at 0";
    EXPECT_EQ(CountChildren(o.line), 2u);
    // Heights include both edge rows: 30 - 22 + 1 = 9 for the first child, 28 - 21 + 1 = 8 for the
    // second.
    EXPECT_EQ(MaxChildHeight(o.line), 9);
}

TEST(NodeOpsTest, AttributeHalves) {
    uint32_t w = 0x12345678;
    // Each setter must keep the other half, because the upper one carries the flow value of a
    // node.
    SetAttrLow16(&w, 0xABCD);
    EXPECT_EQ(w, 0x1234ABCDu);
    SetAttrHigh16(&w, 0x0001);
    EXPECT_EQ(w, 0x0001ABCDu);
}

TEST(NodeOpsTest, MoveChildrenSortedByTop) {
    PageTree t;
    LayoutNode* src = t.Group(Box(0, 100, 100, 0));
    LayoutNode* dst = t.Group(Box(0, 0, 0, 0));
    LayoutNode* flat = t.Line(src, Box(0, 19, 50, 10));  // top - bottom 9
    LayoutNode* tall = t.Line(src, Box(0, 40, 50, 30));  // top - bottom 10
    LayoutNode* kept = t.Line(dst, Box(0, 25, 50, 20));
    // A difference of 9 moves and one of 10 stays. The target ends up ordered by falling top, so
    // kept with 25 precedes flat with 19.
    MoveFlatChildrenSortedByTop(&t.tree, src, dst);
    EXPECT_EQ(Children(src), std::vector<LayoutNode*>{tall});
    EXPECT_EQ(Children(dst), (std::vector<LayoutNode*>{kept, flat}));
    CheckTree(t.tree);

    t.Char(tall, Box(5, 45, 9, 30));
    // The new character raises the top of tall to 45, which puts it first. The childless flat
    // keeps its box, and its bottom of 10 becomes that of dst.
    MoveChildrenSortedByTop(&t.tree, src, dst);
    EXPECT_EQ(src->child, nullptr);
    EXPECT_EQ(Children(dst), (std::vector<LayoutNode*>{tall, kept, flat}));
    EXPECT_EQ(BoxText(tall->box), BoxText(Box(5, 45, 9, 30))) << "each child's box from its own children";
    EXPECT_EQ(BoxText(dst->box), BoxText(Box(0, 45, 50, 10)));
    CheckTree(t.tree);
}

}  // namespace
