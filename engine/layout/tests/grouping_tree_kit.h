#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "base/node_ops.h"
#include "base/scoped_injection.h"

// Hand-built page trees for the grouping tests, the invariant checker run
// after every pass, and the allocation-failure injector.
namespace grouping_kit {

using engine::BoxRect;
using engine::LayoutNode;
using engine::LayoutTree;

// A box in the node convention from its left and bottom edges and its size.
inline BoxRect NodeBox(int left, int bottom, int width, int height) {
    return BoxRect{static_cast<int16_t>(left), static_cast<int16_t>(bottom + height - 1),
                   static_cast<int16_t>(left + width - 1), static_cast<int16_t>(bottom)};
}

// A row of n character boxes w x h, `pitch` apart, from (left, bottom).
inline std::vector<BoxRect> CharRow(int left, int bottom, int n, int w, int h, int pitch) {
    std::vector<BoxRect> out;
    for (int i = 0; i < n; ++i) out.push_back(NodeBox(left + i * pitch, bottom, w, h));
    return out;
}

// The number of characters of each line of a group, in line order.
inline std::vector<uint32_t> ChildCounts(const LayoutNode* group) {
    std::vector<uint32_t> out;
    for (const LayoutNode* l = group->child; l; l = l->next) out.push_back(engine::CountChildren(l));
    return out;
}

struct TreeKit {
    explicit TreeKit(uint32_t capacity = 8192);
    TreeKit(const TreeKit&) = delete;
    TreeKit& operator=(const TreeKit&) = delete;

    // A new group at the end of the list; its box follows its lines.
    LayoutNode* Group();
    // A line of the given character boxes appended to the group; its box is
    // their union, its character size their tallest height, flow as given.
    LayoutNode* Line(LayoutNode* group, const std::vector<BoxRect>& chars, uint16_t flow = 0);
    // A line of n characters w x h, `pitch` apart, from (left, bottom).
    LayoutNode* TextLine(LayoutNode* group, int left, int bottom, int n, int w, int h, int pitch, uint16_t flow = 0);
    // Every group's box from its lines and its statistics measured.
    void Measure();

    std::vector<LayoutNode> nodes;
    LayoutTree tree{};
};

// The links, parents, kinds, counts and live count of a tree. With
// linesInGroups, every group must hold a line.
::testing::AssertionResult TreeIsConsistent(const LayoutTree& tree, bool linesInGroups = true);

// Every line holds a character and its box is the union of its characters'
// boxes (the state of a page tree once its lines are built).
::testing::AssertionResult LinesAreTight(const LayoutTree& tree);

// A page image record with a header only: width, height and bit count.
struct PageHeader {
    PageHeader(int width, int height, int bitCount = 1);
    engine::tagBITMAPINFOHEADER header{};
    engine::BITMAPPTR image{};
};

// Makes the n-th ZeroAlloc from now fail (0: the next one) while alive.
class AllocFailure {
public:
    explicit AllocFailure(int n);
    ~AllocFailure();
    AllocFailure(const AllocFailure&) = delete;
    AllocFailure& operator=(const AllocFailure&) = delete;
    // True when the failing allocation was reached.
    bool hit() const;

private:
    engine::ScopedInjection m_hook;
};

int GroupCount(const LayoutTree& tree);
std::vector<int> LineCounts(const LayoutTree& tree);

}  // namespace grouping_kit
