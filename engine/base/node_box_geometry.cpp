/*
 * Compares, measures and combines boxes whose rows grow upward, first as plain rectangles and then
 * as layout nodes. Edges are inclusive, so a box from 3 to 3 is one unit wide. Node functions that
 * look at a single axis bring the boxes into page orientation through NodePageBox and then call
 * the box function for the same measure. NodesOverlap and NodesContains turn one box only when the
 * flows differ, and NodesUnion stays in the frame of its first node. NodesIntersection and
 * NodeBoxIntersectionWith use the boxes as stored, so both inputs must already share a frame.
 */
#include "base/node_box_geometry.h"

#include <algorithm>

#include "base/box_geometry.h"
#include "base/node_ops.h"

namespace engine {

// Edges are inclusive, so boxes that meet in one column overlap: right 10 against left 10 gives 1,
// right 10 against left 11 gives 0.
int32_t NodeBoxOverlapX(BoxRect a, BoxRect b) {
    return a.right >= b.left && b.right >= a.left ? 1 : 0;
}
int32_t NodeBoxOverlapY(BoxRect a, BoxRect b) {
    return a.top >= b.bottom && b.top >= a.bottom ? 1 : 0;
}
int32_t NodeBoxOverlap(BoxRect a, BoxRect b) {
    return NodeBoxOverlapX(a, b) && NodeBoxOverlapY(a, b) ? 1 : 0;
}

// Edges may coincide, so a box contains itself.
int32_t NodeBoxContains(BoxRect a, BoxRect b) {
    return a.left <= b.left && a.right >= b.right && a.top >= b.top && a.bottom <= b.bottom ? 1 : 0;
}

int32_t NodeBoxEqual(BoxRect a, BoxRect b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom ? 1 : 0;
}

// The + 1 counts both end units: columns 0..10 and 5..20 give 10 - 5 + 1 = 6. Boxes that are apart
// give zero or less, as 0..10 and 15..20 give -4. An axis other than 0 measures rows.
int16_t NodeBoxOverlapLength(BoxRect a, BoxRect b, int16_t axis) {
    if (axis == 0)
        return static_cast<int16_t>(std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left) + 1);
    return static_cast<int16_t>(std::min<int32_t>(a.top, b.top) - std::max<int32_t>(a.bottom, b.bottom) + 1);
}

// The width handed over as the reference is b's, so a and b are not interchangeable.
int16_t NodeBoxOverlapClassX(BoxRect a, BoxRect b, int16_t pct) {
    return OverlapClassOf(NodeBoxOverlapLength(a, b, 0), pct, int32_t{b.right} - b.left + 1);
}

int16_t NodeBoxOverlapClassY(BoxRect a, BoxRect b, int16_t pct) {
    return OverlapClassOf(NodeBoxOverlapLength(a, b, 1), pct, int32_t{b.top} - b.bottom + 1);
}

int16_t NodeBoxAreaOverlapClass(BoxRect a, BoxRect b, int16_t pct, int32_t strict) {
    // Both sides stay in 32 bits here, and either one is zero or negative when the boxes are apart
    // on that axis.
    const int32_t ow = std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left) + 1;
    const int32_t oh = std::min<int32_t>(a.top, b.top) - std::max<int32_t>(a.bottom, b.bottom) + 1;
    return AreaOverlapClassOf(NodeBoxContains(a, b), ow, oh, int32_t{b.right} - b.left + 1,
                              int32_t{b.top} - b.bottom + 1, pct, strict);
}

// Distance between the facing edges, without a + 1: columns 0..10 and 15..20 give 15 - 10 = 5, and
// direct neighbours give 1. Overlapping columns give zero or less, so the order of a and b does
// not matter.
int32_t NodeBoxGapX(BoxRect a, BoxRect b) {
    return std::max<int32_t>(a.left, b.left) - std::min<int32_t>(a.right, b.right);
}
int32_t NodeBoxGapY(BoxRect a, BoxRect b) {
    return std::max<int32_t>(a.bottom, b.bottom) - std::min<int32_t>(a.top, b.top);
}

// The overlap test comes first, so the lines after it see only boxes that are apart on at least
// one axis. A gap along one axis counts only when the boxes share the other: two boxes one above
// the other have a row gap on axis 1 but kNoGap on axis 0.
int32_t NodeBoxGap(BoxRect a, BoxRect b, int16_t axis) {
    if (NodeBoxOverlap(a, b)) return kOverlapGap;
    if (axis == 0) return NodeBoxOverlapY(a, b) ? NodeBoxGapX(a, b) : kNoGap;
    return NodeBoxOverlapX(a, b) ? NodeBoxGapY(a, b) : kNoGap;
}

void NodeBoxUnion(BoxRect a, BoxRect b, BoxRect* out) {
    // Without this case an accumulation started from zeros would be stretched to the origin:
    // adding columns 5..9 would give 0..9 instead of 5..9.
    if (a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0) {
        *out = b;
        return;
    }
    *out = a;
    UniteNodeBox(*out, b);
}

int32_t NodeBoxIntersection(BoxRect a, BoxRect b, BoxRect* out) {
    const int16_t dh = static_cast<int16_t>(std::min<int32_t>(a.top, b.top) - std::max<int32_t>(a.bottom, b.bottom));
    const int16_t dw = static_cast<int16_t>(std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left));
    // The differences carry no + 1, so 0 still means one shared row or column: columns 0..10 and
    // 10..20 intersect in column 10, while 0..10 and 11..20 give -1 and fail.
    if (dh < 0 || dw < 0) return 0;
    *out = BoxRect{std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
    return 1;
}

// Works on a copy, so the node keeps its box in its own frame.
BoxRect NodePageBox(const LayoutNode* n, int32_t W, int32_t H) {
    BoxRect b = n->box;
    if (NodeFlowOrient(n) == kFlowVertical) {
        // The turned page is H wide and W high, hence the swapped arguments. With H = 200, left
        // 10, top 40, right 30, bottom 20 becomes left 20, top 189, right 40, bottom 169.
        RotateBoxRightAngle(&b, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
    }
    return b;
}

namespace {

// The pair of boxes for the wrappers that turn only when the flows differ:
// p's box when p is vertical, else q's.
void TurnOneWhenFlowsDiffer(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H, BoxRect* a, BoxRect* b) {
    *a = p->box;
    *b = q->box;
    // Two boxes in the same frame need no turn, even when both are vertical: a quarter turn would
    // move them together and change neither overlap nor containment.
    if (NodeFlowOrient(p) == NodeFlowOrient(q)) return;
    if (NodeFlowOrient(p) == kFlowVertical) {
        RotateBoxRightAngle(a, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
    } else {
        RotateBoxRightAngle(b, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
    }
}

}  // namespace

int32_t NodesOverlap(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H) {
    BoxRect a, b;
    TurnOneWhenFlowsDiffer(p, q, W, H, &a, &b);
    return NodeBoxOverlap(a, b);
}

int32_t NodesContains(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H) {
    BoxRect a, b;
    TurnOneWhenFlowsDiffer(p, q, W, H, &a, &b);
    return NodeBoxContains(a, b);
}

// Both boxes must be in page orientation here, because a quarter turn swaps rows and columns; the
// shortcut of NodesOverlap would test the wrong axis for two vertical nodes.
int32_t NodesOverlapX(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H) {
    return NodeBoxOverlapX(NodePageBox(p, W, H), NodePageBox(q, W, H));
}

int32_t NodesOverlapY(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H) {
    return NodeBoxOverlapY(NodePageBox(p, W, H), NodePageBox(q, W, H));
}

int16_t NodesOverlapLength(const LayoutNode* p, const LayoutNode* q, int16_t axis, int32_t W, int32_t H) {
    return NodeBoxOverlapLength(NodePageBox(p, W, H), NodePageBox(q, W, H), axis);
}

int16_t NodesOverlapClassX(const LayoutNode* p, const LayoutNode* q, int16_t pct, int32_t W, int32_t H) {
    return NodeBoxOverlapClassX(NodePageBox(p, W, H), NodePageBox(q, W, H), pct);
}

int16_t NodesOverlapClassY(const LayoutNode* p, const LayoutNode* q, int16_t pct, int32_t W, int32_t H) {
    return NodeBoxOverlapClassY(NodePageBox(p, W, H), NodePageBox(q, W, H), pct);
}

int16_t NodesOverlapClass(const LayoutNode* p, const LayoutNode* q, int16_t pct, int16_t axis, int32_t W, int32_t H) {
    return axis == 0 ? NodesOverlapClassX(p, q, pct, W, H) : NodesOverlapClassY(p, q, pct, W, H);
}

int16_t NodesAreaOverlapClass(const LayoutNode* p, const LayoutNode* q, int16_t pct, int32_t strict, int32_t W,
                              int32_t H) {
    return NodeBoxAreaOverlapClass(NodePageBox(p, W, H), NodePageBox(q, W, H), pct, strict);
}

int32_t NodesGap(const LayoutNode* p, const LayoutNode* q, int16_t axis, int32_t W, int32_t H) {
    return NodeBoxGap(NodePageBox(p, W, H), NodePageBox(q, W, H), axis);
}

// Only p is turned here; BoxNodeGapX turns q, so each box is turned once.
int32_t NodeGapX(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H) {
    return BoxNodeGapX(NodePageBox(p, W, H), q, W, H);
}

int32_t NodeGapY(const LayoutNode* p, const LayoutNode* q, int32_t W, int32_t H) {
    return BoxNodeGapY(NodePageBox(p, W, H), q, W, H);
}

int32_t BoxNodeGapX(BoxRect box, const LayoutNode* n, int32_t W, int32_t H) {
    return NodeBoxGapX(box, NodePageBox(n, W, H));
}

int32_t BoxNodeGapY(BoxRect box, const LayoutNode* n, int32_t W, int32_t H) {
    return NodeBoxGapY(box, NodePageBox(n, W, H));
}

int32_t BoxToNodeBottomDelta(BoxRect box, const LayoutNode* n, int32_t W, int32_t H) {
    return int32_t{NodePageBox(n, W, H).bottom} - box.bottom;
}

int32_t NodeToBoxBottomDelta(const LayoutNode* n, BoxRect box, int32_t W, int32_t H) {
    return int32_t{box.bottom} - NodePageBox(n, W, H).bottom;
}

void NodesUnion(const LayoutNode* p, const LayoutNode* q, BoxRect* out, int32_t W, int32_t H) {
    const BoxRect a = p->box;
    BoxRect b = q->box;
    if (NodeFlowOrient(p) != NodeFlowOrient(q)) {
        // The flows differ at this point, so one test on q settles the direction: a vertical q
        // goes back to the page, and a horizontal q goes into the vertical frame of p.
        if (NodeFlowOrient(q) != 0) {
            RotateBoxRightAngle(&b, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
        } else {
            RotateBoxRightAngle(&b, 3, static_cast<int16_t>(W), static_cast<int16_t>(H));
        }
    }
    *out = a;
    UniteNodeBox(*out, b);
}

int32_t NodesIntersection(const LayoutNode* p, const LayoutNode* q, BoxRect* out) {
    return NodeBoxIntersection(p->box, q->box, out);
}

int32_t NodeBoxIntersectionWith(const LayoutNode* n, BoxRect box, BoxRect* out) {
    return NodeBoxIntersection(n->box, box, out);
}

}  // namespace engine
