/*
 * Exercises the node tree that holds groups, their lines and the lines' characters: pool growth,
 * sorting, box updates, copying, gathering, merging and moving. Most tests build a small tree
 * through CCTree, call one static CCNodeTree function on it, then read the sibling order back as a
 * string of codes and run the fixture's CheckTree. Boxes are written left, top, right, bottom with
 * top above bottom, so y grows upward. Several operations yield characters in reverse order, and
 * the expected strings pin that order.
 */
#include "base/cc_node_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/tests/tree_fixture.h"

namespace {

using engine::CCNodeTree;
using engine::LayoutNode;
using testtree::Box;
using testtree::BoxText;
using testtree::CheckTree;
using testtree::Children;
using testtree::Lefts;

// Owns one tree for the length of a test. The pool starts with 1000 nodes and grows by 500. Nodes
// returned by Group, Line and Char belong to that pool, so their pointers must not be used after
// the CCTree goes out of scope.
struct CCTree {
    CCTree() { EXPECT_EQ(CCNodeTree::Init(&tree, 1000, 500), 1); }
    ~CCTree() { CCNodeTree::Free(&tree); }
    LayoutNode* Group(engine::BoxRect b) { return testtree::AppendGroup(&tree, b); }
    LayoutNode* Line(LayoutNode* g, engine::BoxRect b) { return testtree::AppendLine(&tree, g, b); }
    LayoutNode* Char(LayoutNode* l, engine::BoxRect b, uint16_t code = 0) {
        return testtree::AppendChar(&tree, l, b, code);
    }
    CCNodeTree tree{};
};

// Reads the first candidate code of each child in sibling order. Codes are narrowed to char, so
// tests that use this give their characters ASCII codes.
std::string Codes(const LayoutNode* line) {
    std::string s;
    for (auto* c : Children(line)) s += static_cast<char>(c->cand.codes[0]);
    return s;
}

// Capacity is the full array, while carved counts the nodes handed to the pool so far. It goes
// from 1000 to 1500 on the 1001st take. After 129 refills of 500 it stands at 65,500, so the last
// refill can add only 35 nodes to end at 65,535.
TEST(CCNodeTreeTest, PoolOf65535NodesRefillsBy500) {
    CCTree t;
    EXPECT_EQ(t.tree.capacity, 65535u);
    EXPECT_EQ(t.tree.nodes[1234].cand.codes[5], 0) << "the array is zero-filled";
    auto take = [&] {
        return CCNodeTree::TakeNode(&t.tree, Box(0, 0, 0, 0), 0, 1, nullptr, nullptr, nullptr, nullptr);
    };
    for (int i = 0; i < 1000; ++i) ASSERT_NE(take(), nullptr);
    EXPECT_EQ(t.tree.carved, 1000u);
    ASSERT_NE(take(), nullptr);
    EXPECT_EQ(t.tree.carved, 1500u);
    // Starts at 1001 because that many nodes are already taken; the loop takes the remaining
    // 64,534.
    for (int i = 1001; i < 65535; ++i) ASSERT_NE(take(), nullptr);
    EXPECT_EQ(t.tree.carved, 65535u);
    EXPECT_EQ(take(), nullptr) << "the 65,536th node can't be taken";

    // An insert on the exhausted pool writes nothing.
    LayoutNode group{};
    // The group lives on the stack because the pool has no node left to give. A failed insert must
    // leave both the parent's child link and the line count as they were.
    EXPECT_EQ(CCNodeTree::InsertLine(&t.tree, &group, nullptr, nullptr, Box(1, 1, 1, 1), 0), nullptr);
    EXPECT_EQ(group.child, nullptr);
    EXPECT_EQ(t.tree.lineCount, 0);
}

TEST(CCNodeTreeTest, FreeReleasesTheArray) {
    CCNodeTree tree{};
    ASSERT_EQ(CCNodeTree::Init(&tree, 1000, 500), 1);
    CCNodeTree::Free(&tree);
    EXPECT_EQ(tree.nodes, nullptr);
    CCNodeTree::Free(&tree);  // a second free does nothing
}

// In these cases an odd flags value sorts ascending and an even one descending. X breaks ties on
// the right edge: A(5..9), B(1..3), C(5..7) give BCA ascending and the exact mirror ACB
// descending. Left and Width are stable instead, so ties keep insertion order in both directions:
// lefts 4, 2, 4 give BAC and ACB.
TEST(CCNodeTreeTest, SortsByFlagsAndKeys) {
    struct Case {
        const char* reason;
        void (*sort)(CCNodeTree*, LayoutNode*, int32_t);
        int flags;
        std::vector<engine::BoxRect> boxes;
        std::string expected;  // codes in the result order
    } cases[] = {
        {"X ascending with flags 3",
         CCNodeTree::SortChildrenByX,
         3,
         {Box(5, 9, 9, 0), Box(1, 9, 3, 0), Box(5, 9, 7, 0)},
         "BCA"},
        {"X descending with flags 2",
         CCNodeTree::SortChildrenByX,
         2,
         {Box(5, 9, 9, 0), Box(1, 9, 3, 0), Box(5, 9, 7, 0)},
         "ACB"},
        {"Y ascending by top then bottom",
         CCNodeTree::SortChildrenByY,
         1,
         {Box(0, 9, 1, 0), Box(0, 4, 1, 0), Box(0, 9, 1, 2)},
         "BAC"},
        {"Left keeps equal lefts in order",
         CCNodeTree::SortChildrenByLeft,
         1,
         {Box(4, 9, 5, 0), Box(2, 9, 5, 0), Box(4, 9, 9, 0)},
         "BAC"},
        {"Left descending keeps equal lefts in order",
         CCNodeTree::SortChildrenByLeft,
         0,
         {Box(4, 9, 5, 0), Box(2, 9, 5, 0), Box(4, 9, 9, 0)},
         "ACB"},
        {"Width ascending",
         CCNodeTree::SortChildrenByWidth,
         1,
         {Box(0, 9, 9, 0), Box(0, 9, 2, 0), Box(5, 9, 7, 0)},
         "BCA"},
        {"Width descending",
         CCNodeTree::SortChildrenByWidth,
         0,
         {Box(0, 9, 9, 0), Box(0, 9, 2, 0), Box(5, 9, 7, 0)},
         "ABC"},
    };
    for (const auto& c : cases) {
        CCTree t;
        LayoutNode* line = t.Line(t.Group(Box(0, 9, 9, 0)), Box(0, 9, 9, 0));
        // Codes follow insertion order, 'A' for the first box, so the result string shows directly
        // how the sort permuted the input.
        for (size_t i = 0; i < c.boxes.size(); ++i) t.Char(line, c.boxes[i], static_cast<uint16_t>('A' + i));
        c.sort(&t.tree, line, c.flags);
        EXPECT_EQ(Codes(line), c.expected) << c.reason;
        CheckTree(t.tree);
    }
}

// The fixed seed makes each run sort the same input. Lefts come from only eight values and up to
// 25 characters share them, so ties are frequent and stability is really tested.
TEST(CCNodeTreeTest, StableSortsAgreeWithStdStableSort) {
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        CCTree t;
        LayoutNode* line = t.Line(t.Group(Box(0, 9, 9, 0)), Box(0, 9, 9, 0));
        std::vector<LayoutNode*> input;
        for (int i = 0, n = 1 + static_cast<int>(rng() % 25); i < n; ++i) {
            const int l = static_cast<int>(rng() % 8);
            input.push_back(t.Char(line, Box(l, 9, l + static_cast<int>(rng() % 5), 0)));
        }
        // Rounds cycle through four modes: left ascending, width ascending, left descending, width
        // descending.
        const bool byWidth = round % 2 == 1;
        const bool up = round % 4 < 2;
        auto key = [byWidth](const LayoutNode* n) { return byWidth ? engine::NodeBoxWidth(n->box) : n->box.left; };
        std::vector<LayoutNode*> expected = input;
        // Descending order needs its own strict comparison. Reversing an ascending result would
        // also reverse equal keys, which a stable sort must not do.
        std::stable_sort(expected.begin(), expected.end(), [&](const LayoutNode* a, const LayoutNode* b) {
            return up ? key(a) < key(b) : key(a) > key(b);
        });
        if (byWidth) {
            CCNodeTree::SortChildrenByWidth(&t.tree, line, up ? 1 : 0);
        } else {
            CCNodeTree::SortChildrenByLeft(&t.tree, line, up ? 1 : 0);
        }
        // Compares node pointers rather than keys, so two equal-key characters in swapped order
        // fail the test.
        EXPECT_EQ(Children(line), expected) << round;
        CheckTree(t.tree);
    }
}

// The box is rebuilt from the children, not widened: the old 100s vanish, and the result takes the
// smallest left 1, largest top 9, largest right 12 and smallest bottom 0. A line without children
// gets an inverted box, with left and bottom at 32767 and top and right at 0, so callers must not
// treat it as a real area.
TEST(CCNodeTreeTest, UpdateBoxFromChildren) {
    CCTree t;
    LayoutNode* g = t.Group(Box(0, 0, 0, 0));
    LayoutNode* line = t.Line(g, Box(100, 100, 100, 100));
    t.Char(line, Box(1, 9, 5, 2));
    t.Char(line, Box(7, 8, 12, 0));
    CCNodeTree::UpdateBoxFromChildren(&t.tree, line);
    EXPECT_EQ(BoxText(line->box), BoxText(Box(1, 9, 12, 0)));
    LayoutNode* empty = t.Line(g, Box(3, 3, 3, 3));
    CCNodeTree::UpdateBoxFromChildren(&t.tree, empty);
    EXPECT_EQ(BoxText(empty->box), BoxText(Box(32767, 0, 0, 32767)));
    EXPECT_EQ(CCNodeTree::CountChildren(line), 2);
    EXPECT_EQ(engine::NodeHasNoChildren(empty), 1);
}

// CopyTree and DuplicateFirstGroup both turn abc into cba. The duplicate becomes the first group,
// ahead of the original, whose own order stays abc. With no group to duplicate the call returns 0.
TEST(CCNodeTreeTest, CopiesReverseCharacterOrder) {
    CCTree src;
    LayoutNode* g = src.Group(Box(0, 20, 40, 0));
    g->mark = 5;
    LayoutNode* line = src.Line(g, Box(0, 20, 40, 0));
    src.Char(line, Box(0, 20, 9, 0), 'a');
    src.Char(line, Box(10, 20, 19, 0), 'b');
    src.Char(line, Box(20, 20, 29, 0), 'c');
    CCTree dst;
    ASSERT_EQ(CCNodeTree::CopyTree(&src.tree, &dst.tree), 1);
    ASSERT_NE(dst.tree.firstGroup, nullptr);
    EXPECT_EQ(dst.tree.firstGroup->mark, 5);
    EXPECT_EQ(Codes(dst.tree.firstGroup->child), "cba");
    EXPECT_EQ(dst.tree.firstGroup->child->child->cand.dist[0], 3);
    CheckTree(dst.tree);

    ASSERT_EQ(CCNodeTree::DuplicateFirstGroup(&src.tree), 1);
    EXPECT_NE(src.tree.firstGroup, g);
    EXPECT_EQ(src.tree.firstGroup->next, g);
    EXPECT_EQ(Codes(src.tree.firstGroup->child), "cba");
    EXPECT_EQ(Codes(g->child), "abc");
    CheckTree(src.tree);

    CCTree empty;
    EXPECT_EQ(CCNodeTree::DuplicateFirstGroup(&empty.tree), 0);
}

// Characters from two lines in two different groups end up in one new line, in reverse of the
// source order. The new group goes in front of the group passed last, and the source tree is only
// read from for these checks.
TEST(CCNodeTreeTest, GatherCharsIntoLine) {
    CCTree src;
    LayoutNode* g = src.Group(Box(0, 50, 90, 0));
    LayoutNode* l1 = src.Line(g, Box(0, 50, 40, 30));
    src.Char(l1, Box(0, 50, 9, 30), 'a');
    src.Char(l1, Box(10, 50, 19, 30), 'b');
    LayoutNode* l2 = src.Line(src.Group(Box(0, 20, 90, 0)), Box(0, 20, 90, 0));
    src.Char(l2, Box(0, 20, 9, 0), 'c');
    CCTree dst;
    LayoutNode* old = dst.Group(Box(1, 1, 1, 1));
    ASSERT_EQ(CCNodeTree::GatherCharsIntoLine(&src.tree, &dst.tree, Box(0, 50, 90, 0), old), 1);
    LayoutNode* ng = dst.tree.firstGroup;
    EXPECT_EQ(ng->next, old);
    EXPECT_EQ(BoxText(ng->box), BoxText(g->box));
    EXPECT_EQ(ng->child->state, 128);
    EXPECT_EQ(Codes(ng->child), "cba");
    EXPECT_EQ(ng->child->child->flag, 1);
    CheckTree(dst.tree);
}

// Edges count as part of a box. Boxes spanning x 0..10 and 8..20 share columns 8, 9 and 10, while
// 0..10 and 10..20 share just one and stay apart. Flag 4 on the first character demands
// containment, so the same 3 x 3 overlap no longer merges.
TEST(CCNodeTreeTest, MergeOverlappingChars) {
    struct Case {
        const char* reason;
        engine::BoxRect a, b;
        int flagA;
        int merged;
    } cases[] = {
        {"3 x 3 overlap merges", Box(0, 10, 10, 0), Box(8, 12, 20, 8), 0, 1},
        {"touching in one column stays apart", Box(0, 10, 10, 0), Box(10, 10, 20, 0), 0, 0},
        {"r inside p merges", Box(5, 6, 6, 5), Box(0, 10, 10, 0), 0, 1},
        {"flag 4: partial overlap stays apart", Box(0, 10, 10, 0), Box(8, 12, 20, 8), 4, 0},
        {"flag 4: contained merges", Box(0, 10, 10, 0), Box(2, 8, 4, 2), 4, 1},
        {"flag 4: disjoint boxes never merge", Box(0, 2, 2, 0), Box(6, 8, 8, 6), 4, 0},
    };
    for (const auto& c : cases) {
        CCTree t;
        LayoutNode* g = t.Group(Box(0, 20, 20, 0));
        LayoutNode* line = t.Line(g, Box(0, 20, 20, 0));
        LayoutNode* r = t.Char(line, c.a);
        LayoutNode* p = t.Char(line, c.b);
        r->flag = static_cast<uint8_t>(c.flagA);
        r->mark = 2;
        p->mark = 3;
        EXPECT_EQ(CCNodeTree::MergeOverlappingChars(&t.tree), c.merged) << c.reason;
        // The group's mark is 1002 whether or not the pair merged.
        EXPECT_EQ(g->mark, 1002);
        EXPECT_EQ(t.tree.charCount, c.merged ? 1 : 2) << c.reason;
        if (c.merged) {
            // The first character survives a merge and takes the sum of both marks, 2 + 3.
            EXPECT_EQ(r->mark, 5) << c.reason;
        }
        CheckTree(t.tree);
    }
}

// Characters b and c lie inside the box 30..80 by 15..40 and move; a lies outside and stays. The
// new group is linked directly after the source group, and both its box and its line's box shrink
// to the union of the moved characters, not to the box passed in.
TEST(CCNodeTreeTest, MoveCharsInBoxToNewGroup) {
    CCTree t;
    LayoutNode* g = t.Group(Box(0, 50, 100, 0));
    LayoutNode* line = t.Line(g, Box(0, 50, 100, 0));
    t.Char(line, Box(0, 10, 10, 0), 'a');
    t.Char(line, Box(40, 30, 50, 20), 'b');
    t.Char(line, Box(60, 30, 70, 20), 'c');
    LayoutNode* after = t.Group(Box(0, 0, 0, 0));
    ASSERT_EQ(CCNodeTree::MoveCharsInBoxToNewGroup(&t.tree, Box(30, 40, 80, 15)), 1);
    LayoutNode* ng = g->next;
    ASSERT_NE(ng, after);
    EXPECT_EQ(ng->next, after);
    EXPECT_EQ(Codes(ng->child), "cb");
    EXPECT_EQ(BoxText(ng->box), BoxText(Box(40, 30, 70, 20)));
    EXPECT_EQ(BoxText(ng->child->box), BoxText(Box(40, 30, 70, 20)));
    EXPECT_EQ(Codes(line), "a");
    CheckTree(t.tree);
    EXPECT_EQ(Lefts(line), std::vector<int>{0});
}

}  // namespace
