/*
 * Gives stage tests a small node tree and a grouping object that need no page image. A test lists
 * boxes, Tree turns each list into a line of its single group, and a stage of Grouping then runs
 * on that tree. Afterwards Count, Lefts and Tree::Lines walk the linked lists to show what the
 * stage left. Node pointers are usable only while their Tree lives.
 */
#pragma once

// Hand-built trees for the scan-eye grouping's stage tests: one group, lines
// of character boxes in the node convention (rows counted upward).

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "base/cc_node_tree.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace scaneye_test {

using engine::BoxRect;
using engine::CCNodeTree;
using engine::CGroupingScanEye;
using engine::LayoutNode;

// left, bottom, right, top: the order reads like x0, y0, x1, y1.
inline BoxRect Box(int left, int bottom, int right, int top) {
    // BoxRect stores top before bottom, so the two swap here: Box(2, 22, 8, 30) becomes {2, 30, 8,
    // 22}.
    return BoxRect{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                   static_cast<int16_t>(bottom)};
}

// A square character of side `h` standing on row `bottom` at column `left`.
inline BoxRect Square(int left, int bottom, int h) {
    // Edges are inclusive, hence the - 1: Square(100, 20, 20) covers columns 100-119 and rows
    // 20-39.
    return Box(left, bottom, left + h - 1, bottom + h - 1);
}

struct Tree {
    Tree() {
        EXPECT_EQ(CCNodeTree::Init(&tree, 1000, 500), 1);
        group = CCNodeTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    }
    ~Tree() { CCNodeTree::Free(&tree); }

    LayoutNode* Line(std::initializer_list<BoxRect> chars) { return Line(std::vector<BoxRect>(chars)); }
    LayoutNode* Line(const std::vector<BoxRect>& chars) {
        LayoutNode* line = CCNodeTree::InsertLine(&tree, group, LastChild(group), nullptr, BoxRect{0, 0, 0, 0}, 0);
        LayoutNode* prev = nullptr;
        // Characters keep the caller's order; nothing sorts them by left edge.
        for (const BoxRect& b : chars) prev = CCNodeTree::InsertChar(&tree, line, prev, nullptr, b, 0);
        // The line was inserted with a zero box, so its extent must come from the characters.
        CCNodeTree::UpdateBoxFromChildren(&tree, line);
        return line;
    }
    static LayoutNode* LastChild(LayoutNode* n) { return n->child != nullptr ? engine::LastChild(n) : nullptr; }
    int Lines() const {
        int n = 0;
        // Starts from the tree, not from `group`, which is not updated if a stage removes that
        // group.
        for (const LayoutNode* g = tree.firstGroup; g != nullptr; g = g->next) {
            for (const LayoutNode* l = g->child; l != nullptr; l = l->next) ++n;
        }
        return n;
    }

    CCNodeTree tree{};
    LayoutNode* group = nullptr;
};

inline int Count(const LayoutNode* n) {
    int count = 0;
    for (const LayoutNode* c = n->child; c != nullptr; c = c->next) ++count;
    return count;
}

inline std::vector<int> Lefts(const LayoutNode* line) {
    std::vector<int> out;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) out.push_back(c->box.left);
    return out;
}

struct Grouping : CGroupingScanEye {
    explicit Grouping(uint16_t language = 0x0600, int w = 400, int h = 100) : CGroupingScanEye(nullptr) {
        width = w;
        height = h;
        languageWord = language;
        word = static_cast<uint16_t>(language | 0x0E);
        // Points into this object, so a copy would still refer to the original's word.
        paramsModeWord = &word;
        modeWord = word;
        modeValue = 16 + 2;
    }
    uint16_t word;
};

}  // namespace scaneye_test
