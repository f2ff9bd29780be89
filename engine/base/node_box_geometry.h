#pragma once

#include <cstdint>

#include "base/box_rect.h"
#include "base/layout_tree.h"

// Box tests and measures in the node convention (rows counted upward, top >=
// bottom), and their node-level wrappers, which first bring the box of every
// vertical node (flow 1, kept in the frame of the page turned a quarter
// turn) into page orientation. W and H are the page width and height.
//
// Overlap classes: 0 enough overlap (or contained), 1 disjoint, 2 overlap
// below the percentage. Gaps: -1 for overlapping boxes, 999 for boxes that
// share neither rows nor columns.
namespace engine {

// Widens `into` to hold b, in the node convention: smallest left and
// bottom, largest right and top.
constexpr void UniteNodeBox(BoxRect& into, const BoxRect& b) {
    if (b.left < into.left) into.left = b.left;
    if (b.bottom < into.bottom) into.bottom = b.bottom;
    if (b.right > into.right) into.right = b.right;
    if (b.top > into.top) into.top = b.top;
}

int32_t NodeBoxOverlapX(BoxRect a, BoxRect b);
int32_t NodeBoxOverlapY(BoxRect a, BoxRect b);
int32_t NodeBoxOverlap(BoxRect a, BoxRect b);
int32_t NodeBoxContains(BoxRect a, BoxRect b);  // b inside a
int32_t NodeBoxEqual(BoxRect a, BoxRect b);
int16_t NodeBoxOverlapLength(BoxRect a, BoxRect b, int16_t axis);
int16_t NodeBoxOverlapClassX(BoxRect a, BoxRect b, int16_t pct);
int16_t NodeBoxOverlapClassY(BoxRect a, BoxRect b, int16_t pct);
int16_t NodeBoxAreaOverlapClass(BoxRect a, BoxRect b, int16_t pct, int32_t strict);
int32_t NodeBoxGapX(BoxRect a, BoxRect b);
int32_t NodeBoxGapY(BoxRect a, BoxRect b);
int32_t NodeBoxGap(BoxRect a, BoxRect b, int16_t axis);
// An all-zero `a` is the start of an accumulated union: the result is b.
void NodeBoxUnion(BoxRect a, BoxRect b, BoxRect* out);
// 1 and the intersection in *out; 0 (out unchanged) when the boxes are apart.
int32_t NodeBoxIntersection(BoxRect a, BoxRect b, BoxRect* out);

int32_t NodesOverlap(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H);
int32_t NodesContains(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H);
int32_t NodesOverlapX(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H);
int32_t NodesOverlapY(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H);
int16_t NodesOverlapLength(const LayoutNode* p, const LayoutNode* q, int16_t axis, int32_t W, int32_t H);
int16_t NodesOverlapClassX(const LayoutNode* p, const LayoutNode* q, int16_t pct, int32_t W, int32_t H);
int16_t NodesOverlapClassY(const LayoutNode* p, const LayoutNode* q, int16_t pct, int32_t W, int32_t H);
int16_t NodesOverlapClass(const LayoutNode* p, const LayoutNode* q, int16_t pct, int16_t axis, int32_t W, int32_t H);
int16_t NodesAreaOverlapClass(const LayoutNode* p, const LayoutNode* q, int16_t pct, int32_t strict, int32_t W,
                              int32_t H);
int32_t NodesGap(const LayoutNode* p, const LayoutNode* q, int16_t axis, int32_t W, int32_t H);
int32_t NodeGapX(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H);
int32_t NodeGapY(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H);
int32_t BoxNodeGapX(BoxRect box, const LayoutNode* n, int32_t W, int32_t H);
int32_t BoxNodeGapY(BoxRect box, const LayoutNode* n, int32_t W, int32_t H);
int32_t BoxToNodeBottomDelta(BoxRect box, const LayoutNode* n, int32_t W, int32_t H);  // n.bottom - box.bottom
int32_t NodeToBoxBottomDelta(const LayoutNode* n, BoxRect box, int32_t W, int32_t H);  // box.bottom - n.bottom
// The union in p's frame: q's box is turned into it when the flows differ.
void NodesUnion(const LayoutNode* p, const LayoutNode* q, BoxRect* out, int32_t W, int32_t H);
int32_t NodesIntersection(const LayoutNode* p, const LayoutNode* q, BoxRect* out);
int32_t NodeBoxIntersectionWith(const LayoutNode* n, BoxRect box, BoxRect* out);

// The node's box in page orientation (turned back when its flow is 1).
BoxRect NodePageBox(const LayoutNode* n, int32_t W, int32_t H);

}  // namespace engine
