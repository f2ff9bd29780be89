/*
 * Exercises LayoutTree, a store of at most 1024 nodes that are carved in steps and linked as
 * groups holding lines holding characters. The first two tests take bare nodes to pin down how the
 * store grows and when it is full. The others mostly build a small tree through the Tree fixture,
 * change it, then read links, boxes and counts straight from the nodes. Each tree is destroyed at
 * the end of its test, by the fixture or by an explicit call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "modules/common/char_node_store.h"

namespace engine::modules {
namespace {

// Holds one group with one line, the least a character needs as its parents. The group and line
// pointers refer to nodes of the tree, so they must not be used once it is destroyed.
struct Tree {
    LayoutTree tree;
    CharNode* group = nullptr;
    CharNode* line = nullptr;
    Tree() {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and does
        // not compile in a constructor.
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
    }
    ~Tree() { LayoutTree::Destroy(&tree); }
    // Links the new node between `after` and its current successor, so it can also insert
    // mid-line; a null `after` passes no neighbours and suits an empty line. A right edge of -2
    // stands for left + 3: left 5 gives a box from 5 to 8, with top 10 and bottom 0.
    CharNode* Append(CharNode* after, int16_t left, int16_t right = -2) {
        return LayoutTree::InsertChar(&tree, line, after, after ? after->next : nullptr,
                                      {left, 10, right == -2 ? static_cast<int16_t>(left + 3) : right, 0}, left);
    }
};

TEST(CharNodeStore, CarvesTheBlockInStepsAndRunsOut) {
    LayoutTree t;
    ASSERT_TRUE(LayoutTree::Create(&t, 100, 50));
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(LayoutTree::TakeNode(&t, {}, 0, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(t.carved, 100u);
    // The 101st node exceeds the first 100 carved, so one step of 50 is added.
    ASSERT_NE(LayoutTree::TakeNode(&t, {}, 0, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(t.carved, 150u);
    for (int i = 101; i < 1024; ++i) {
        // Nodes come from pieces allocated as the store grows: each fresh
        // node is zeroed where taking it sets nothing, and lies in no other.
        CharNode* n = LayoutTree::TakeNode(&t, {}, 0, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(n, nullptr) << i;
        EXPECT_EQ(n, t.NodeAt(static_cast<uint32_t>(i))) << i;
        EXPECT_EQ(n->status + n->classes[kCandidateSlots - 1] + n->positionFlags, 0) << i;
        // Writes a distinct value into each node; if two overlapped, a later write would spoil an
        // earlier one and the loop below would see it.
        n->status = i;
    }
    for (uint32_t i = 101; i < 1024; ++i) EXPECT_EQ(t.NodeAt(i)->status, static_cast<int32_t>(i));
    EXPECT_EQ(LayoutTree::TakeNode(&t, {}, 0, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(t.live, 1024);
    LayoutTree::Destroy(&t);
    EXPECT_EQ(t.block, nullptr);
}

TEST(CharNodeStore, LastCarvingIsShort) {
    LayoutTree t;
    ASSERT_TRUE(LayoutTree::Create(&t, 1000, 50));
    for (int i = 0; i < 1000; ++i) LayoutTree::TakeNode(&t, {}, 0, 1, nullptr, nullptr, nullptr, nullptr);
    // A full step would reach 1050, so the carving stops at the 1024 limit, 24 nodes on.
    ASSERT_NE(LayoutTree::TakeNode(&t, {}, 0, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(t.carved, 1024u);
    LayoutTree::Destroy(&t);
}

TEST(CharNodeStore, ReleasedNodeComesBackCleared) {
    Tree t;
    CharNode* a = t.Append(nullptr, 5);
    a->candidateCount = 3;
    a->distances[0] = 7;
    a->bitmap = static_cast<uint8_t*>(std::malloc(16));
    a->space = 1;
    LayoutTree::ReleaseChar(&t.tree, a);
    EXPECT_EQ(t.line->firstChild, nullptr);
    EXPECT_EQ(LayoutTree::CharCount(&t.tree), 0);
    CharNode* b = t.Append(nullptr, 9);
    // The released node is handed out again, so the checks below see whether the values set above
    // were cleared. Not every field resets to zero: the distance and the keep mark have their own
    // starting values.
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->candidateCount, 0);
    EXPECT_EQ(b->distances[0], kUnrecognisedDistance);
    EXPECT_EQ(b->bitmap, nullptr);
    EXPECT_EQ(b->space, 0);
    EXPECT_EQ(b->keepMark, 1);
    EXPECT_EQ(b->kind, kCharKind);
    EXPECT_EQ(b->parent, t.line);
}

TEST(CharNodeStore, InsertAndReleaseKeepLinksAndCounts) {
    Tree t;
    CharNode* a = t.Append(nullptr, 1);
    CharNode* c = t.Append(a, 3);
    // Added last but placed between a and c, so both neighbours must be relinked.
    CharNode* b = t.Append(a, 2);
    EXPECT_EQ(t.line->firstChild, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->prev, b);
    LayoutTree::ReleaseChar(&t.tree, a);
    EXPECT_EQ(t.line->firstChild, b);
    EXPECT_EQ(b->prev, nullptr);
    EXPECT_EQ(LayoutTree::CharCount(&t.tree), 2);
    const int32_t live = t.tree.live;
    LayoutTree::ReleaseGroup(&t.tree, t.group);
    EXPECT_TRUE(LayoutTree::IsEmpty(&t.tree));
    // Releasing the group takes its whole subtree: the group, its line and the two characters
    // left, b and c.
    EXPECT_EQ(t.tree.live, live - 4);
    EXPECT_EQ(LayoutTree::LineCount(&t.tree), 0);
    EXPECT_EQ(LayoutTree::GroupCount(&t.tree), 0);
}

TEST(CharNodeStore, MoveNodeUnderWidensTheParentBox) {
    Tree t;
    CharNode* parent = LayoutTree::InsertLine(&t.tree, t.group, t.line, nullptr, {0, 0, 0, 0}, 0);
    CharNode* a = t.Append(nullptr, 5);
    a->left = -1;
    a->bottom = -1;
    // The parent starts at all zeros, so -1 lowers its left and bottom, and the character's right
    // edge of 5 + 3 raises its right to 8.
    LayoutTree::MoveNodeUnder(t.line, a, parent);
    EXPECT_EQ(parent->left, -1);
    EXPECT_EQ(parent->bottom, -1);
    EXPECT_EQ(parent->right, 8);
    CharNode* b = t.Append(nullptr, 20);
    parent->left = 4;
    b->left = -1;
    b->top = 40;
    // This time the parent already has a child and a left edge of 4, and a left of -1 does not
    // replace it. Top and right still grow, and the moved node goes in front of a.
    LayoutTree::MoveNodeUnder(t.line, b, parent);
    EXPECT_EQ(parent->firstChild, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(parent->left, 4);
    EXPECT_EQ(parent->top, 40);
    EXPECT_EQ(parent->right, 23);
    EXPECT_EQ(t.line->firstChild, nullptr);
}

TEST(CharNodeStore, SortByLeftEdgeIsStable) {
    Tree t;
    CharNode* n1 = t.Append(nullptr, 5);
    CharNode* n2 = t.Append(n1, 3);
    CharNode* n3 = t.Append(n2, 5);
    CharNode* n4 = t.Append(n3, 1);
    LayoutTree::SortChildrenByX(t.line, true);
    std::vector<CharNode*> order;
    for (CharNode* c = t.line->firstChild; c; c = c->next) order.push_back(c);
    // Left edges 5, 3, 5, 1 sort to 1, 3, 5, 5, with n1 still ahead of n3.
    EXPECT_EQ(order, (std::vector<CharNode*>{n4, n2, n1, n3}));
    LayoutTree::SortChildrenByX(t.line, false);
    order.clear();
    for (CharNode* c = t.line->firstChild; c; c = c->next) order.push_back(c);
    // Descending order also keeps n1 before n3, which merely reversing the ascending list would
    // not.
    EXPECT_EQ(order, (std::vector<CharNode*>{n1, n3, n2, n4}));
}

TEST(CharNodeStore, RebuildLineBoxesDropsEmptyLines) {
    Tree t;
    CharNode* empty = LayoutTree::InsertLine(&t.tree, t.group, t.line, nullptr, {0, 0, 0, 0}, 0);
    CharNode* a = t.Append(nullptr, 5);
    t.Append(a, 12, 20);
    LayoutTree::RebuildLineBoxes(&t.tree, t.group);
    EXPECT_EQ(t.line->next, nullptr);
    EXPECT_NE(t.group->firstChild, empty);
    // The line began with a zero box, so a left of 5 shows the box is computed afresh from the
    // characters, 5 to 8 and 12 to 20, not widened.
    EXPECT_EQ(t.line->left, 5);
    EXPECT_EQ(t.line->right, 20);
    EXPECT_EQ(t.line->top, 10);
    EXPECT_EQ(t.line->bottom, 0);
}

TEST(CharNodeStore, DestroyWithoutBlockOrGroup) {
    LayoutTree t;
    // Destroy must accept a tree that was never created, and leave it fit for Create.
    LayoutTree::Destroy(&t);
    EXPECT_EQ(t.block, nullptr);
    ASSERT_TRUE(LayoutTree::Create(&t, 1, 1));
    LayoutTree::Destroy(&t);
    EXPECT_EQ(t.block, nullptr);
}

}  // namespace
}  // namespace engine::modules
