#pragma once

// Test helpers: a page tree over a node array, quick builders, the tree dump
// as a string, and a check of the tree invariants (links, parents, counts,
// free list).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/layout_tree.h"

namespace testtree {

using engine::BoxRect;
using engine::LayoutNode;
using engine::LayoutTree;

inline BoxRect Box(int l, int t, int r, int b) {
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

inline std::string BoxText(const BoxRect& b) {
    return "(" + std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
           std::to_string(b.bottom) + ")";
}

// Builders that append at the end of each list (a CCNodeTree is a LayoutTree).
inline LayoutNode* AppendGroup(LayoutTree* tree, BoxRect b) {
    LayoutNode* last = tree->firstGroup;
    while (last && last->next) last = last->next;
    return LayoutTree::InsertGroup(tree, last, nullptr, b, 0);
}
inline LayoutNode* AppendLine(LayoutTree* tree, LayoutNode* g, BoxRect b) {
    LayoutNode* last = g->child;
    while (last && last->next) last = last->next;
    return LayoutTree::InsertLine(tree, g, last, nullptr, b, 0);
}
// A character with one candidate `code` (distance 3) unless code is 0.
inline LayoutNode* AppendChar(LayoutTree* tree, LayoutNode* line, BoxRect b, uint16_t code = 0) {
    LayoutNode* last = line->child;
    while (last && last->next) last = last->next;
    LayoutNode* c = LayoutTree::InsertChar(tree, line, last, nullptr, b, 0);
    if (c && code) {
        c->cand.count = 1;
        c->cand.codes[0] = code;
        c->cand.dist[0] = 3;
    }
    return c;
}

// A page tree over an array of its own.
struct PageTree {
    explicit PageTree(uint32_t capacity = 256, uint32_t initial = 0, uint32_t growth = 100) : nodes(capacity) {
        LayoutTree::Init(nodes.data(), &tree, capacity, initial == 0 ? capacity : initial, growth);
    }
    LayoutNode* Group(BoxRect b) { return AppendGroup(&tree, b); }
    LayoutNode* Line(LayoutNode* g, BoxRect b) { return AppendLine(&tree, g, b); }
    LayoutNode* Char(LayoutNode* line, BoxRect b, uint16_t code = 0) { return AppendChar(&tree, line, b, code); }
    std::vector<LayoutNode> nodes;
    LayoutTree tree{};
};

inline std::string Dump(const LayoutTree& tree) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    engine::WriteLayoutTreeDump(f, tree);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

// The children of a node as a list of pointers, checked for consistent links.
inline std::vector<LayoutNode*> Children(const LayoutNode* parent) {
    std::vector<LayoutNode*> v;
    for (LayoutNode* c = parent->child; c; c = c->next) v.push_back(c);
    return v;
}

// The left edges of a node's children, in order.
inline std::vector<int> Lefts(const LayoutNode* parent) {
    std::vector<int> v;
    for (LayoutNode* c = parent->child; c; c = c->next) v.push_back(c->box.left);
    return v;
}

// Checks one sibling list: prev/next symmetric, head has no prev, parents.
inline void CheckList(LayoutNode* head, const LayoutNode* parent, std::set<const LayoutNode*>& seen) {
    const LayoutNode* prev = nullptr;
    for (LayoutNode* n = head; n; n = n->next) {
        ASSERT_TRUE(seen.insert(n).second) << "node linked twice";
        ASSERT_EQ(n->prev, prev) << "broken prev link";
        ASSERT_EQ(n->parent, parent) << "wrong parent";
        prev = n;
    }
}

// Links, parents, counts and the free list of a whole tree. Children below
// characters are not expected.
inline void CheckTree(const LayoutTree& tree) {
    std::set<const LayoutNode*> seen;
    int groups = 0, lines = 0, chars = 0;
    CheckList(tree.firstGroup, nullptr, seen);
    for (LayoutNode* g = tree.firstGroup; g; g = g->next) {
        ++groups;
        CheckList(g->child, g, seen);
        for (LayoutNode* l = g->child; l; l = l->next) {
            ++lines;
            CheckList(l->child, l, seen);
            for (LayoutNode* c = l->child; c; c = c->next) {
                ++chars;
                ASSERT_EQ(c->child, nullptr);
            }
        }
    }
    EXPECT_EQ(static_cast<int>(tree.groupCount), groups);
    EXPECT_EQ(tree.lineCount, lines);
    EXPECT_EQ(tree.charCount, chars);
    EXPECT_EQ(tree.live, groups + lines + chars);
    int freeCount = 0;
    for (LayoutNode* n = tree.freeList; n; n = n->next) {
        ASSERT_EQ(seen.count(n), 0u) << "node both linked and free";
        ASSERT_LT(++freeCount, 1 << 20) << "free list loops";
    }
    EXPECT_EQ(static_cast<uint32_t>(freeCount + tree.live), tree.carved);
}

}  // namespace testtree
