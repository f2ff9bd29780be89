/*
 * Rearranges the children of layout nodes, a doubly linked list under each parent, and updates or
 * turns their boxes. MoveNode does all the relinking; the sorts and the bulk moves go through it,
 * so nodes change place but keep their addresses. Box updates widen with UniteNodeBox, and turns
 * end in RotateBoxRightAngle. The bulk moves first relink the children and then sort the
 * destination.
 */
#include "base/node_ops.h"

#include <algorithm>

#include "base/node_box_geometry.h"

namespace engine {

namespace {

// The shared stable selection sort: from the cursor, find the first child
// with the best key (`better(r, c)`: r strictly better than the choice c),
// move it before the cursor, and go on.
template <class Better>
void SelectionSort(LayoutNode* node, LayoutNode* cursor, Better better) {
    // With ascending keys 3, 1, 2 the child 1 moves before 3, the cursor restarts on 1, finds
    // nothing better and steps to 3, before which 2 is then moved. `better` must be strict, or
    // equal children would change order.
    while (cursor) {
        LayoutNode* choice = cursor;
        for (LayoutNode* r = cursor->next; r; r = r->next) {
            if (better(r, choice)) choice = r;
        }
        if (choice == cursor) {
            cursor = cursor->next;
        } else {
            MoveNode(choice, node, cursor->prev, cursor);
            cursor = choice;
        }
    }
}

}  // namespace

// The node is unlinked before its own links are overwritten, so prev and next must be neighbours
// once the node is gone, and neither may be the node itself. The parent must not be null when prev
// is null, since its first-child link is then set.
void MoveNode(LayoutNode* node, LayoutNode* parent, LayoutNode* prev, LayoutNode* next) {
    if (node->next) node->next->prev = node->prev;
    if (node->prev) {
        node->prev->next = node->next;
    } else if (node->parent && node->parent->child == node) {
        node->parent->child = node->next;
    }
    node->parent = parent;
    node->next = next;
    if (next) next->prev = node;
    node->prev = prev;
    if (prev) {
        prev->next = node;
    } else {
        parent->child = node;
    }
}

void RelinkNode(LayoutNode* node, LayoutNode* parent, LayoutNode* prev, LayoutNode* next) {
    MoveNode(node, parent, prev, next);
}

void SortChildrenByLeft(LayoutNode* node) {
    SelectionSort(node, node->child,
                  [](const LayoutNode* r, const LayoutNode* c) { return r->box.left < c->box.left; });
}

void OrderChildrenByLeft(LayoutNode* node) {
    SortChildrenByLeft(node);
}

// `from` must be a child of node or null; the children before it keep their places, and null sorts
// nothing.
void SortChildrenByLeftFrom(LayoutNode* node, LayoutNode* from) {
    SelectionSort(node, from, [](const LayoutNode* r, const LayoutNode* c) { return r->box.left < c->box.left; });
}

void SortChildrenByTop(LayoutNode* node) {
    // The running best starts at -1: a child whose top is below 0 counts as -1.
    LayoutNode* cursor = node->child;
    while (cursor) {
        LayoutNode* choice = cursor;
        int32_t best = -1;
        for (LayoutNode* r = cursor; r; r = r->next) {
            // The strict comparison keeps the first of equal tops: tops 5, 9, 9 become 9, 9, 5
            // with the two nines in their old order.
            if (r->box.top > best) {
                best = r->box.top;
                choice = r;
            }
        }
        if (choice == cursor) {
            cursor = cursor->next;
        } else {
            MoveNode(choice, node, cursor->prev, cursor);
            cursor = choice;
        }
    }
}

void SortChildrenByPageTop(LayoutNode* node, int16_t W, int16_t H) {
    // The key is taken from a turned copy, so the sort leaves the stored boxes alone.
    auto key = [W, H](const LayoutNode* n) -> int32_t {
        BoxRect b = n->box;
        if (NodeFlowOrient(n) == kFlowVertical) RotateBoxRightAngle(&b, 1, H, W);
        return b.bottom;
    };
    SelectionSort(node, node->child, [&](const LayoutNode* r, const LayoutNode* c) { return key(r) < key(c); });
}

void SortChildrenBySize(LayoutNode* node, int32_t bothSides) {
    // Each child's mark serves as scratch space for its sort key; earlier marks are lost, and all
    // are 0 afterwards.
    for (LayoutNode* c = node->child; c; c = c->next) {
        const int32_t h = NodeHeight(c);
        c->mark = bothSides ? std::max(h, NodeWidth(c)) : h;
    }
    SelectionSort(node, node->child, [](const LayoutNode* r, const LayoutNode* c) {
        return static_cast<uint32_t>(r->mark) > static_cast<uint32_t>(c->mark);
    });
    for (LayoutNode* c = node->child; c; c = c->next) c->mark = 0;
}

void UpdateNodeBox(LayoutNode* node, int32_t reset) {
    if (node == nullptr || node->child == nullptr) return;
    LayoutNode* c = node->child;
    // Starting from the first child's box drops the node's old box, which could otherwise only
    // grow.
    if (reset) {
        node->box = c->box;
        c = c->next;
    }
    for (; c; c = c->next) UniteNodeBox(node->box, c->box);
}

void UpdateGroupBox(LayoutNode* node) {
    if (node == nullptr || node->child == nullptr) return;
    // Left and bottom start at the largest value so that the first child replaces them. Top and
    // right start at 0, so they never end up below 0.
    node->box = BoxRect{0x7FFF, 0, 0, 0x7FFF};
    for (LayoutNode* c = node->child; c; c = c->next) {
        // The child must be refreshed before it is united; a child without children keeps its box.
        UpdateNodeBox(c, 1);
        UniteNodeBox(node->box, c->box);
    }
}

int RotateBoxRightAngle(BoxRect* box, int16_t type, int16_t W, int16_t H) {
    // All four edges are read first, because each turn builds new edges from several old ones.
    // Type 3 with H = 200 takes left 20, top 189, right 40, bottom 169 to left 10, top 40, right
    // 30, bottom 20, and type 1 with 200 as its W undoes that.
    const int32_t l = box->left, t = box->top, r = box->right, b = box->bottom;
    int32_t nl = l, nt = t, nr = r, nb = b;
    switch (type) {
        case 1: nl = b, nt = W - 1 - l, nr = t, nb = W - 1 - r; break;
        case 2: nl = W - 1 - r, nt = H - 1 - b, nr = W - 1 - l, nb = H - 1 - t; break;
        case 3: nl = H - 1 - t, nt = r, nr = H - 1 - b, nb = l; break;
        default: break;
    }
    box->left = static_cast<int16_t>(nl);
    box->top = static_cast<int16_t>(nt);
    box->right = static_cast<int16_t>(nr);
    box->bottom = static_cast<int16_t>(nb);
    // The turns keep ordered edges ordered; the swaps put right a box that came in with reversed
    // edges, also for type 0.
    if (box->left > box->right) std::swap(box->left, box->right);
    if (box->bottom > box->top) std::swap(box->bottom, box->top);
    return 1;
}

int RotateNodeBox(LayoutNode* node, int16_t type, int16_t W, int16_t H) {
    return RotateBoxRightAngle(&node->box, type, W, H);
}

int RotateBoxOutOfFrame(BoxRect* box, uint16_t flow, int16_t W, int16_t H) {
    if (flow == kFlowVertical) return RotateBoxRightAngle(box, 1, H, W);
    return RotateBoxRightAngle(box, 3, W, H);
}

void SetAttrLow16(uint32_t* word, uint16_t value) {
    *word = (*word & 0xFFFF0000u) | value;
}

void SetAttrHigh16(uint32_t* word, uint16_t value) {
    *word = (*word & 0x0000FFFFu) | (static_cast<uint32_t>(value) << 16);
}

uint32_t CountChildren(const LayoutNode* node) {
    uint32_t n = 0;
    for (const LayoutNode* c = node->child; c; c = c->next) ++n;
    return n;
}

int32_t MaxChildHeight(const LayoutNode* node) {
    int32_t h = 0;
    for (const LayoutNode* c = node->child; c; c = c->next) h = std::max(h, NodeHeight(c));
    return h;
}

int MoveChildrenSortedByTop(LayoutTree*, LayoutNode* src, LayoutNode* dst) {
    LayoutNode* c = src->child;
    while (c) {
        // The next child is saved first, because relinking overwrites c->next. Inserting at the
        // front reverses the order, so children of src with equal tops end up reversed after the
        // stable sort.
        LayoutNode* next = c->next;
        RelinkNode(c, dst, nullptr, dst->child);
        c = next;
    }
    SortChildrenByTop(dst);
    UpdateGroupBox(dst);
    return 1;
}

int MoveFlatChildrenSortedByTop(LayoutTree*, LayoutNode* src, LayoutNode* dst) {
    LayoutNode* c = src->child;
    while (c) {
        LayoutNode* next = c->next;
        // A difference of 9 is a height of 10 rows in NodeHeight. Taller children stay in src, and
        // neither parent's box is updated.
        if (int32_t{c->box.top} - c->box.bottom <= 9) RelinkNode(c, dst, nullptr, dst->child);
        c = next;
    }
    SortChildrenByTop(dst);
    return 1;
}

}  // namespace engine
