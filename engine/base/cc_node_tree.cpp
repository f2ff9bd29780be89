/*
 * Runs a tree of groups, lines and characters on a node array it allocates itself, and adds
 * sorting, copying, merging and splitting to the linking done by LayoutTree. Init has to succeed
 * before a node is taken, and Free drops the whole array at once, which ends the life of every
 * node pointer into it. Insert, release and move calls pass straight to LayoutTree, and the larger
 * operations are built from them. Boxes follow the node convention. The copying operations push
 * characters at the head of a line, so their order comes out reversed.
 */
#include "base/cc_node_tree.h"

#include <algorithm>
#include <cstdlib>

#include "base/data_file.h"
#include "base/node_box_geometry.h"

namespace engine {

namespace {

// Selection sort by relinking: each pass takes the best child of the
// unsorted rest (`better(r, c)` says r replaces the current choice c) and
// moves it to the head of the parent's children.
template <class Better, class Move>
void SortToFront(LayoutNode* parent, Better better, Move move) {
    // The first choice ends up last, because later choices are put in front of it. That is why an
    // ascending sort picks the largest first: 3 1 2 stays 3 1 2, then becomes 2 3 1, then 1 2 3.
    LayoutNode* p = parent->child;
    while (p) {
        // Read before the move, which relinks the chosen node and changes its next pointer.
        LayoutNode* q = p->next;
        LayoutNode* c = p;
        for (LayoutNode* r = p->next; r; r = r->next) {
            if (better(r, c)) c = r;
        }
        // p is the first unsorted node, and the sorted ones stand before it. It steps on only when
        // it is itself the choice; otherwise it still heads the rest.
        if (c == p) p = q;
        move(c);
    }
}

LayoutNode* LastSibling(LayoutNode* first) {
    while (first && first->next) first = first->next;
    // Null for an empty list, so a first group can be appended with no previous sibling.
    return first;
}

}  // namespace

int CCNodeTree::Init(CCNodeTree* tree, uint32_t initialCarved, uint32_t growth) {
    // The byte count is passed as a signed 32-bit value, so a LayoutNode may take at most 32,768
    // bytes at this capacity.
    auto* nodes =
        static_cast<LayoutNode*>(ZeroAlloc(0, static_cast<int32_t>(kCCNodeTreeCapacity * sizeof(LayoutNode))));
    // Stored even when null, so Free has nothing to release after a failed Init. An array the tree
    // already owns is overwritten here and must be freed beforehand.
    tree->nodes = nodes;
    if (nodes == nullptr) return 0;
    return LayoutTree::Init(nodes, tree, kCCNodeTreeCapacity, initialCarved, growth);
}

// Nodes need no release of their own, as they live in the one array. The cleared pointers make a
// second call do nothing more. The group, line and character counters keep their values, so
// emptiness shows in firstGroup.
void CCNodeTree::Free(CCNodeTree* tree) {
    if (tree->nodes) std::free(tree->nodes);
    tree->nodes = nullptr;
    tree->freeList = nullptr;
    tree->firstGroup = nullptr;
}

void CCNodeTree::ChainNodes(LayoutNode* first, uint32_t count) {
    // The LayoutTree qualifier is required here and in the wrappers below: the bare name would
    // find this function again and recurse.
    LayoutTree::ChainNodes(first, count);
}

void CCNodeTree::InitNode(LayoutNode* node, BoxRect box, int16_t boxValue, int32_t kind, LayoutNode* prev,
                          LayoutNode* next, LayoutNode* parent, LayoutNode* child) {
    LayoutTree::InitNode(node, box, boxValue, kind, prev, next, parent, child);
}

LayoutNode* CCNodeTree::TakeNode(CCNodeTree* tree, BoxRect box, int16_t boxValue, int32_t kind, LayoutNode* prev,
                                 LayoutNode* next, LayoutNode* parent, LayoutNode* child) {
    return LayoutTree::TakeNode(tree, box, boxValue, kind, prev, next, parent, child);
}

void CCNodeTree::PutNode(CCNodeTree* tree, LayoutNode* node) {
    LayoutTree::PutNode(tree, node);
}

LayoutNode* CCNodeTree::InsertGroup(CCNodeTree* tree, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                    int16_t boxValue) {
    return LayoutTree::InsertGroup(tree, prev, next, box, boxValue);
}

LayoutNode* CCNodeTree::InsertLine(CCNodeTree* tree, LayoutNode* group, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                   int16_t boxValue) {
    return LayoutTree::InsertLine(tree, group, prev, next, box, boxValue);
}

LayoutNode* CCNodeTree::InsertChar(CCNodeTree* tree, LayoutNode* line, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                   int16_t boxValue) {
    return LayoutTree::InsertChar(tree, line, prev, next, box, boxValue);
}

void CCNodeTree::ReleaseChar(CCNodeTree* tree, LayoutNode* node) {
    LayoutTree::ReleaseChar(tree, node);
}
void CCNodeTree::ReleaseLine(CCNodeTree* tree, LayoutNode* line) {
    LayoutTree::ReleaseLine(tree, line);
}
void CCNodeTree::ReleaseGroup(CCNodeTree* tree, LayoutNode* group) {
    LayoutTree::ReleaseGroup(tree, group);
}
void CCNodeTree::RebuildLineBoxes(CCNodeTree* tree, LayoutNode* group) {
    LayoutTree::RebuildLineBoxes(tree, group);
}

void CCNodeTree::MoveNodeUnder(CCNodeTree*, LayoutNode* oldParent, LayoutNode* node, LayoutNode* newParent) {
    // The tree argument is ignored, since the linking needs only the nodes.
    LayoutTree::MoveNodeUnder(oldParent, node, newParent);
}

void CCNodeTree::MoveNodeUnderRaw(CCNodeTree*, LayoutNode* oldParent, LayoutNode* node, LayoutNode* newParent) {
    LayoutTree::MoveNodeUnderRaw(oldParent, node, newParent);
}

void CCNodeTree::SortChildrenByX(CCNodeTree* tree, LayoutNode* parent, int32_t flags) {
    const bool up = (flags & 1) != 0;
    SortToFront(
        parent,
        [up](const LayoutNode* r, const LayoutNode* c) {
            // Equal left edges are decided by the right edge. When both are equal the earlier node
            // is chosen first and so ends up behind: identical boxes leave the sort in reverse
            // order.
            if (up) return r->box.left > c->box.left || (r->box.left == c->box.left && r->box.right > c->box.right);
            return r->box.left < c->box.left || (r->box.left == c->box.left && r->box.right < c->box.right);
        },
        [&](LayoutNode* c) { MoveNodeUnder(tree, parent, c, parent); });
}

void CCNodeTree::SortChildrenByY(CCNodeTree* tree, LayoutNode* parent, int32_t flags) {
    const bool up = (flags & 1) != 0;
    SortToFront(
        parent,
        [up](const LayoutNode* r, const LayoutNode* c) {
            // Ties on top are settled by bottom, and nodes equal in both swap their order as in
            // SortChildrenByX.
            if (up) return r->box.top > c->box.top || (r->box.top == c->box.top && r->box.bottom > c->box.bottom);
            return r->box.top < c->box.top || (r->box.top == c->box.top && r->box.bottom < c->box.bottom);
        },
        [&](LayoutNode* c) { MoveNodeUnder(tree, parent, c, parent); });
}

void CCNodeTree::SortChildrenByLeft(CCNodeTree* tree, LayoutNode* parent, int32_t flags) {
    const bool up = (flags & 1) != 0;
    SortToFront(
        parent,
        [up](const LayoutNode* r, const LayoutNode* c) {
            // The non-strict comparison picks the last of several equal nodes first, and the later
            // picks go in front of it, so nodes with the same left edge keep their order. A strict
            // comparison would reverse them.
            return up ? r->box.left >= c->box.left : r->box.left <= c->box.left;
        },
        [&](LayoutNode* c) { MoveNodeUnderRaw(tree, parent, c, parent); });
}

void CCNodeTree::SortChildrenByWidth(CCNodeTree* tree, LayoutNode* parent, int32_t flags) {
    const bool up = (flags & 1) != 0;
    SortToFront(
        parent,
        [up](const LayoutNode* r, const LayoutNode* c) {
            return up ? NodeBoxWidth(r->box) >= NodeBoxWidth(c->box) : NodeBoxWidth(r->box) <= NodeBoxWidth(c->box);
        },
        [&](LayoutNode* c) { MoveNodeUnderRaw(tree, parent, c, parent); });
}

int16_t CCNodeTree::CountChildren(const LayoutNode* node) {
    int16_t n = 0;
    for (const LayoutNode* c = node->child; c; c = c->next) ++n;
    return n;
}

void CCNodeTree::UpdateBoxFromChildren(CCNodeTree*, LayoutNode* node) {
    // Starts inside out so that the first child's box replaces it, given coordinates of 0 or more.
    // A node without children is left with this inverted box.
    BoxRect b{0x7FFF, 0, 0, 0x7FFF};
    for (LayoutNode* c = node->child; c; c = c->next) {
        UniteNodeBox(b, c->box);
        // Repairs the parent link as well, so the call also serves after children were linked in
        // by hand.
        c->parent = node;
    }
    node->box = b;
}

int CCNodeTree::CopyTree(CCNodeTree* src, CCNodeTree* dst) {
    // Copying a tree onto itself is refused, because the loop would keep reaching the groups it
    // has just appended.
    if (src == nullptr || dst == nullptr || src == dst) return 0;
    // dst may already hold groups; the copies go after them.
    LayoutNode* lastGroup = LastSibling(dst->firstGroup);
    for (LayoutNode* g = src->firstGroup; g; g = g->next) {
        LayoutNode* ng = InsertGroup(dst, lastGroup, nullptr, g->box, g->boxValue);
        // A failure here or below leaves the groups copied so far in dst, and the caller has to
        // deal with them.
        if (ng == nullptr) return 0;
        CopyNodeWords(ng, g);
        lastGroup = ng;
        LayoutNode* lastLine = nullptr;
        for (LayoutNode* l = g->child; l; l = l->next) {
            LayoutNode* nl = InsertLine(dst, ng, lastLine, nullptr, l->box, l->boxValue);
            if (nl == nullptr) return 0;
            CopyNodeWords(nl, l);
            lastLine = nl;
            for (LayoutNode* c = l->child; c; c = c->next) {
                // Inserted before the current first child, so characters a b c arrive as c b a,
                // while groups and lines keep their order.
                LayoutNode* nc = InsertChar(dst, nl, nullptr, nl->child, c->box, c->boxValue);
                if (nc == nullptr) return 0;
                CopyNodeWords(nc, c);
                CopyNodeCandidates(nc, c);
            }
        }
    }
    return 1;
}

int CCNodeTree::DuplicateFirstGroup(CCNodeTree* tree) {
    LayoutNode* first = tree->firstGroup;
    if (first == nullptr) return 0;
    // Placed ahead of the original. The loop below walks the children of the saved pointer, not
    // those of tree->firstGroup.
    LayoutNode* ng = InsertGroup(tree, nullptr, first, first->box, first->boxValue);
    if (ng == nullptr) return 0;
    CopyNodeWords(ng, first);
    LayoutNode* last = nullptr;
    for (LayoutNode* l = first->child; l; l = l->next) {
        LayoutNode* nl = InsertLine(tree, ng, last, nullptr, l->box, l->boxValue);
        if (nl == nullptr || !CopyLineInto(tree, nl, l)) {
            // Unlike CopyTree, a failure takes back the partial copy, so the tree keeps its former
            // groups.
            ReleaseGroup(tree, ng);
            return 0;
        }
        last = nl;
    }
    return 1;
}

int CCNodeTree::CopyLineInto(CCNodeTree* tree, LayoutNode* dst, LayoutNode* src) {
    // With dst equal to src, the line's characters would be doubled.
    if (src == nullptr || dst == nullptr || dst == src) return 0;
    dst->box = src->box;
    dst->boxValue = src->boxValue;
    CopyNodeWords(dst, src);
    // Characters already in dst stay and end up behind the copied ones. On failure the part copied
    // so far remains under dst, and the caller releases it.
    for (LayoutNode* c = src->child; c; c = c->next) {
        LayoutNode* nc = InsertChar(tree, dst, nullptr, dst->child, c->box, c->boxValue);
        if (nc == nullptr) return 0;
        CopyNodeCandidates(nc, c);
        CopyNodeWords(nc, c);
    }
    return 1;
}

int CCNodeTree::GatherCharsIntoLine(CCNodeTree* src, CCNodeTree* dst, BoxRect lineBox, LayoutNode* nextGroup) {
    if (src == nullptr || dst == nullptr || src->firstGroup == nullptr) return 0;
    // The group box comes from the first source group alone, even though characters of all groups
    // are gathered.
    LayoutNode* g = InsertGroup(dst, nullptr, nextGroup, src->firstGroup->box, 0);
    if (g == nullptr) return 0;
    LayoutNode* line = InsertLine(dst, g, nullptr, nullptr, lineBox, 0);
    if (line == nullptr) return 0;
    for (LayoutNode* sg = src->firstGroup; sg; sg = sg->next) {
        for (LayoutNode* sl = sg->child; sl; sl = sl->next) {
            // Set inside the loop, so a source without lines leaves the values InsertLine gave.
            line->kind = NodeKindLine;
            line->state = 128;
            for (LayoutNode* c = sl->child; c; c = c->next) {
                // Each character goes to the head, so the last one of the last source line comes
                // first. Box values become 0, and src is left as it was.
                LayoutNode* nc = InsertChar(dst, line, nullptr, line->child, c->box, 0);
                if (nc == nullptr) return 0;
                CopyNodeCandidates(nc, c);
                nc->flag = 1;
            }
        }
    }
    return 1;
}

int CCNodeTree::MergeOverlappingChars(CCNodeTree* tree) {
    int merged = 0;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        g->mark = 1002;
        for (LayoutNode* line = g->child; line; line = line->next) {
            // Each r is compared once with every later sibling. As r grows by merging, siblings it
            // has already passed are not tested again, so a further call may merge more. The
            // result 1 tells that something changed.
            for (LayoutNode* r = line->child; r; r = r->next) {
                LayoutNode* p = r->next;
                while (p) {
                    LayoutNode* next = p->next;
                    const BoxRect& a = r->box;
                    const BoxRect& b = p->box;
                    const BoxRect in{std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
                                     std::max(a.bottom, b.bottom)};
                    // An empty intersection has no area, even where both of
                    // its extents come out negative.
                    const bool empty = in.left > in.right || in.bottom > in.top;
                    const int64_t v = empty ? 0 : int64_t{in.right - in.left + 1} * (in.top - in.bottom + 1);
                    const int64_t areaR = int64_t{a.right - a.left + 1} * (a.top - a.bottom + 1);
                    const int64_t areaP = int64_t{b.right - b.left + 1} * (b.top - b.bottom + 1);
                    const int64_t smaller = areaR < areaP ? areaR : areaP;
                    bool merge = false;
                    bool contained = false;
                    // When either box carries flag 4, overlap is not enough: the smaller box must
                    // lie wholly inside the other, so that the shared area equals its own. The
                    // zero test keeps the division defined.
                    if (r->flag == 4 || p->flag == 4) {
                        contained = smaller != 0 && static_cast<float>(v) / static_cast<float>(smaller) == 1.0f;
                        merge = contained;
                    } else {
                        const bool sameAsR =
                            in.left == a.left && in.top == a.top && in.right == a.right && in.bottom == a.bottom;
                        // Otherwise at least two shared columns and two shared rows are needed. A
                        // 1 x 10 contact does not merge, unless r itself lies wholly within p, as
                        // a one-column stroke can.
                        merge = (v > 0 && in.left < in.right && in.bottom < in.top) || sameAsR;
                    }
                    if (merge) {
                        // Box and mark are taken over before ReleaseChar, since b refers into p
                        // and p goes back to the pool.
                        UniteNodeBox(r->box, b);
                        r->mark += p->mark;
                        // Hands flag 4 on when only p had it, so the merged box keeps the stricter
                        // rule for the siblings that follow.
                        if (contained) r->flag = 4;
                        ReleaseChar(tree, p);
                        merged = 1;
                    }
                    p = next;
                }
            }
        }
    }
    return merged;
}

int CCNodeTree::MoveCharsInBoxToNewGroup(CCNodeTree* tree, BoxRect area) {
    LayoutNode* first = tree->firstGroup;
    if (first == nullptr) return 0;
    // Only the first line of the first group is searched; other lines and groups stay as they are.
    LayoutNode* src = first->child;
    if (src == nullptr) return 0;
    const BoxRect zero{0, 0, 0, 0};
    LayoutNode* g = InsertGroup(tree, first, first->next, zero, 0);
    if (g == nullptr) return 0;
    LayoutNode* line = InsertLine(tree, g, nullptr, nullptr, zero, 0);
    if (line == nullptr) {
        ReleaseGroup(tree, g);
        return 0;
    }
    // An inverted start box that the first moved character replaces, for coordinates from 0 to
    // 9999. If no character moves, the new group keeps this box and the call still returns 1.
    BoxRect run{9999, 0, 0, 9999};
    LayoutNode* c = src->child;
    while (c) {
        LayoutNode* next = c->next;
        const int32_t x = (c->box.left + c->box.right) / 2;
        const int32_t y = (c->box.top + c->box.bottom) / 2;
        // The centre decides, borders included, so a character may stick out of the area. In this
        // convention area.bottom is the lower limit and area.top the upper one.
        if (x >= area.left && x <= area.right && y >= area.bottom && y <= area.top) {
            MoveNodeUnder(tree, src, c, line);
            UniteNodeBox(run, c->box);
        }
        c = next;
    }
    g->box = run;
    return 1;
}

}  // namespace engine
