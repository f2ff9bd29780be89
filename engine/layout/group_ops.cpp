/*
 * Reorders the top-level group list, turns groups with their lines and characters, and merges
 * lines within a group or from one group into another. Sorting relinks nodes through
 * MoveGroupInList instead of copying them. Merging by top relies on child lists that run from the
 * smallest top to the largest, and leaves the emptied source group in the tree for its caller to
 * release.
 */
#include "layout/group_ops.h"

#include <algorithm>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/node_merge.h"
#include "layout/node_stats.h"

namespace engine {

namespace {

// The flow a node takes after a turn: vertical becomes horizontal, anything
// else (horizontal, or undecided, whose box is in the page frame) vertical.
uint16_t TurnedFlow(uint16_t flow) {
    return flow == kFlowVertical ? kFlowHorizontal : kFlowVertical;
}

// Selection sort of the top-level list: `better(g, best)` says g replaces best.
template <class Better>
void SortGroups(LayoutTree* tree, Better better) {
    LayoutNode* cur = tree->firstGroup;
    while (cur) {
        LayoutNode* best = cur;
        for (LayoutNode* g = cur->next; g; g = g->next) {
            // The test must be strict: if it were true for equal groups, they would be moved in
            // front of each other without end. Strictness also keeps equal groups in their order.
            if (better(g, best)) best = g;
        }
        if (best == cur) {
            cur = cur->next;
        } else {
            MoveGroupInList(best, tree, cur->prev, cur);
            cur = best;
        }
    }
}

int64_t BoxAreaOf(const LayoutNode* n) {
    return int64_t{NodeWidth(n)} * NodeHeight(n);
}

}  // namespace

void SortGroupsByArea(LayoutTree* tree, int32_t ascending) {
    SortGroups(tree, [ascending](const LayoutNode* g, const LayoutNode* best) {
        return ascending == 0 ? BoxAreaOf(g) > BoxAreaOf(best) : BoxAreaOf(g) < BoxAreaOf(best);
    });
}

void SortGroupsByPageTop(LayoutTree* tree, int16_t W, int16_t H) {
    SortGroups(tree, [W, H](const LayoutNode* g, const LayoutNode* best) {
        // Page boxes are compared because a vertical group's own box is in another frame. The
        // larger top comes first.
        return NodePageBox(g, W, H).top > NodePageBox(best, W, H).top;
    });
}

// The group must already be in the list, and prev and next must be the neighbours it will have
// once taken out. Neither may be the group itself.
void MoveGroupInList(LayoutNode* group, LayoutTree* tree, LayoutNode* prev, LayoutNode* next) {
    if (group->next) group->next->prev = group->prev;
    if (group->prev) {
        group->prev->next = group->next;
    } else {
        tree->firstGroup = group->next;
    }
    group->parent = nullptr;
    group->prev = prev;
    group->next = next;
    if (next) next->prev = group;
    if (prev) {
        prev->next = group;
    } else {
        tree->firstGroup = group;
    }
}

int JoinOneRowGroupLines(LayoutTree* tree, int32_t size) {
    int result = 0;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        const int32_t cs = NodeCharSize(g);
        if (g->child == nullptr || g->child->next == nullptr) continue;
        // With a character size of 20, a group qualifies at a height up to 24 and a width from
        // 100.
        if (cs > 2 * size || 10 * NodeHeight(g) > 12 * cs || NodeWidth(g) < 5 * cs) continue;
        result = 1;
        LayoutNode* L = g->child;
        while (L && L->next) {
            LayoutNode* next = L->next;
            MergeChildrenByLeft(next, L);
            LayoutTree::ReleaseLine(tree, next);
            UpdateNodeBox(L, 1);
            L = L->next;
        }
    }
    return result;
}

void MergeOverlappingLines(LayoutTree* tree, LayoutNode* group) {
    for (LayoutNode* P = group->child; P; P = P->next) {
        LayoutNode* Q = group->child;
        while (Q) {
            LayoutNode* next = Q->next;
            if (Q != P) {
                const int32_t ov = NodeBoxOverlapLength(P->box, Q->box, 1);
                const int32_t hmin = std::min(NodeHeight(P), NodeHeight(Q));
                // The lines must share 70 percent of the lower one's height: heights 20 and 30
                // need 14. P's box grows with each merge, so later lines are measured against the
                // larger box.
                if (ov >= 0 && 10 * ov >= 7 * hmin) {
                    MergeChildrenByLeft(Q, P);
                    UpdateNodeBox(P, 1);
                    LayoutTree::ReleaseLine(tree, Q);
                }
            }
            Q = next;
        }
    }
}

void RotateGroupBoxes(LayoutNode* node, int16_t W, int16_t H) {
    const uint16_t f = NodeFlowOrient(node);
    const uint16_t turned = TurnedFlow(f);
    RotateBoxOutOfFrame(&node->box, f, W, H);
    SetNodeFlowOrient(node, turned);
    for (LayoutNode* c = node->child; c; c = c->next) {
        // The children turn by the node's old flow, which is why f is read before the new flow is
        // set.
        RotateBoxOutOfFrame(&c->box, f, W, H);
        SetNodeFlowOrient(c, turned);
    }
}

void TurnGroup(LayoutNode* group, int16_t W, int16_t H) {
    const uint16_t f = NodeFlowOrient(group);
    const uint16_t turned = TurnedFlow(f);
    RotateBoxOutOfFrame(&group->box, f, W, H);
    SetNodeFlowOrient(group, turned);
    for (LayoutNode* line = group->child; line; line = line->next) RotateGroupBoxes(line, W, H);
    // Comes last, when the group, its lines and their characters have their new boxes.
    SetNodeStats(group, turned, 0, 0, 1);
}

namespace {

template <class Key, class Prepare>
void MergeLinesByTop(LayoutNode* src, LayoutNode* dst, Key top, Prepare prepare) {
    LayoutNode* p = src->child;
    LayoutNode* q = dst->child;
    // An ordered merge: tops 10, 30, 50 going into 20, 40 give 10, 20, 30, 40, 50, the last one
    // appended by the inner loop. If dst has no lines, nothing moves.
    while (p && q) {
        if (top(p) <= q->box.top) {
            LayoutNode* next = p->next;
            prepare(p);
            RelinkNode(p, dst, q->prev, q);
            p = next;
        } else if (q->next) {
            q = q->next;
        } else {
            while (p) {
                LayoutNode* next = p->next;
                prepare(p);
                RelinkNode(p, dst, q, q->next);
                q = p;
                p = next;
            }
        }
    }
}

}  // namespace

void MergeGroupLinesByTop(LayoutNode* src, LayoutNode* dst) {
    MergeLinesByTop(
        src, dst, [](const LayoutNode* p) { return int32_t{p->box.top}; }, [](LayoutNode*) {});
}

void MergeTurnedGroupLines(LayoutNode* src, LayoutNode* dst, int16_t W, int16_t H) {
    const uint16_t fs = NodeFlowOrient(src);
    // Undecided flow keeps its box in the page frame, as horizontal does.
    if ((fs == kFlowVertical) == (NodeFlowOrient(dst) == kFlowVertical)) {
        MergeGroupLinesByTop(src, dst);
        return;
    }
    MergeLinesByTop(
        src, dst,
        [=](const LayoutNode* p) {
            // The line is compared through a turned copy and is itself turned only when it is
            // linked in. src keeps its own box and flow.
            BoxRect b = p->box;
            RotateBoxOutOfFrame(&b, fs, W, H);
            return int32_t{b.top};
        },
        [=](LayoutNode* p) { RotateGroupBoxes(p, W, H); });
}

}  // namespace engine
