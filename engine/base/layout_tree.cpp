/*
 * Keeps a tree of groups, lines and characters in a caller's node array, handing nodes out from a
 * free list that is refilled by chaining further stretches of the array. Init has to run before
 * the first insert. Inserts take a node, link it between the given siblings and raise the count of
 * its level; releases unlink a node, give back its children and then the node itself. Sorting and
 * moving relink nodes without touching the pool or the counts, while the copy functions build on
 * the inserts and undo their partial work when the pool runs dry.
 */
#include "base/layout_tree.h"

#include <algorithm>
#include <string>

#include "base/node_box_geometry.h"

namespace engine {

namespace {

// Head pointer of the list that holds `node`: the tree's first group for a
// node without parent, else the parent's first child.
LayoutNode** ListHead(LayoutTree* tree, LayoutNode* node) {
    if (node->parent) return &node->parent->child;
    return tree ? &tree->firstGroup : nullptr;
}

// Takes the node out of its sibling list; `head` is the list's head pointer.
void Unlink(LayoutNode* node, LayoutNode** head) {
    // Only the neighbours and the head change here; the node keeps its own links until PutNode or
    // a new owner overwrites them.
    if (node->next) node->next->prev = node->prev;
    if (node->prev) {
        node->prev->next = node->next;
    } else if (head && *head == node) {
        *head = node->next;
    }
}

// Links a fresh node between prev and next; `head` receives it without prev.
void LinkBetween(LayoutNode* node, LayoutNode* prev, LayoutNode* next, LayoutNode** head) {
    // The node's own prev and next were already set by InitNode, so only the neighbours are
    // adjusted. prev and next must be adjacent; with both null the list must be empty, because the
    // head is overwritten.
    if (next) next->prev = node;
    if (prev) {
        prev->next = node;
    } else {
        *head = node;
    }
}

// Moves the node to the front of newParent's list and widens that parent's box to cover it. The
// old parent's box is not shrunk. Both parents may be the same node, which is how the sort uses
// it.
void MoveUnder(LayoutNode* oldParent, LayoutNode* node, LayoutNode* newParent, bool keepUnset) {
    // Read before unlinking: an only child moved within its own parent must count as joining a
    // non-empty list, so that the parent's box is widened and not replaced.
    const bool wasEmpty = newParent->child == nullptr;
    if (node->next) node->next->prev = node->prev;
    if (node->prev) node->prev->next = node->next;
    // Has to come before newParent->child is read below. With the same parent on both sides, a
    // first child would otherwise become its own next.
    if (oldParent && oldParent->child == node) oldParent->child = node->next;

    node->next = newParent->child;
    if (node->next) node->next->prev = node;
    node->prev = nullptr;
    node->parent = newParent;
    newParent->child = node;

    if (node->kind == 0) return;
    BoxRect& pb = newParent->box;
    const BoxRect& nb = node->box;
    // The first child sets the box outright, so whatever the empty parent held before is dropped.
    if (wasEmpty) {
        pb = nb;
        return;
    }
    // With keepUnset, -1 means an edge that was never set: a parent left of 40 stays 40 instead of
    // falling to -1. Right and top need no such test, since the maximum already passes over a -1
    // there.
    if (!keepUnset || nb.left != -1) pb.left = std::min(pb.left, nb.left);
    if (!keepUnset || nb.bottom != -1) pb.bottom = std::min(pb.bottom, nb.bottom);
    pb.right = std::max(pb.right, nb.right);
    pb.top = std::max(pb.top, nb.top);
}

}  // namespace

void CopyNodeCandidates(LayoutNode* dst, const LayoutNode* src) {
    const int n = std::min<int>(src->cand.count, kMaxCandidates);
    for (int i = 0; i < n; ++i) {
        dst->cand.codes[i] = src->cand.codes[i];
        dst->cand.dist[i] = src->cand.dist[i];
    }
    dst->cand.count = src->cand.count;
}

void CopyNodeWords(LayoutNode* dst, const LayoutNode* src) {
    dst->mark = src->mark;
    dst->flag = src->flag;
    dst->state = src->state;
    dst->attr = src->attr;
}

int LayoutTree::Init(LayoutNode* nodes, LayoutTree* tree, uint32_t capacity, uint32_t initialCarved, uint32_t growth) {
    tree->nodes = nodes;
    // On a null array only the nodes field has been written; the rest of the record is left as it
    // was.
    if (nodes == nullptr) return 0;
    // A request to chain more than the array holds is cut to the array.
    initialCarved = std::min(initialCarved, capacity);
    tree->freeList = initialCarved > 0 ? nodes : nullptr;
    tree->firstGroup = nullptr;
    tree->capacity = capacity;
    tree->growth = growth;
    tree->carved = initialCarved;
    tree->live = 0;
    tree->groupCount = 0;
    tree->lineCount = 0;
    tree->charCount = 0;
    tree->lowLineCount = 0;
    if (initialCarved > 0) ChainNodes(nodes, initialCarved);
    return 1;
}

void LayoutTree::Release(LayoutTree*) {}

// Rewrites next in each of the count nodes and ends the chain at the last. A count of 0 still
// clears the first node's link.
void LayoutTree::ChainNodes(LayoutNode* first, uint32_t count) {
    if (first == nullptr) return;
    for (uint32_t i = 1; i < count; ++i) first[i - 1].next = &first[i];
    first[count > 0 ? count - 1 : 0].next = nullptr;
}

// Released nodes are used again before more of the array is carved. With capacity 250, growth 100
// and 200 carved, an empty free list gets min(100, 50) = 50 nodes; once those are gone too the
// result is null.
LayoutNode* LayoutTree::TakeNode(LayoutTree* tree, BoxRect box, int16_t boxValue, int32_t kind, LayoutNode* prev,
                                 LayoutNode* next, LayoutNode* parent, LayoutNode* child) {
    if (tree->freeList == nullptr) {
        if (tree->carved >= tree->capacity || tree->nodes == nullptr) return nullptr;
        // A growth step of 0 still hands out one node at a time.
        const uint32_t n = std::max<uint32_t>(1, std::min(tree->growth, tree->capacity - tree->carved));
        ChainNodes(&tree->nodes[tree->carved], n);
        tree->freeList = &tree->nodes[tree->carved];
        tree->carved += n;
    }
    LayoutNode* node = tree->freeList;
    // The free-list link must be read before InitNode overwrites next with the sibling link.
    tree->freeList = node->next;
    tree->live += 1;
    InitNode(node, box, boxValue, kind, prev, next, parent, child);
    return node;
}

// Puts the node at the head of the free list, overwriting next, so a caller must unlink the node
// and save its next beforehand. Each node may be given back only once: a second return in a row
// would link it to itself.
void LayoutTree::PutNode(LayoutTree* tree, LayoutNode* node) {
    if (node == nullptr) return;
    node->next = tree->freeList;
    tree->freeList = node;
    tree->live -= 1;
}

void LayoutTree::InitNode(LayoutNode* node, BoxRect box, int16_t boxValue, int32_t kind, LayoutNode* prev,
                          LayoutNode* next, LayoutNode* parent, LayoutNode* child) {
    node->box = box;
    node->boxValue = boxValue;
    node->kind = kind;
    node->prev = prev;
    node->next = next;
    node->parent = parent;
    node->child = child;
    node->resultFlag = 0;
    node->mark = 0;
    // A count of 0 retires the old candidates without clearing them; codes, dist, aux and reject
    // keep what the node's previous use left.
    node->cand.count = 0;
    node->flag = 0;
    node->state = 0;
    node->attr = 0;
}

namespace {

// Takes a node of the given kind and links it under parent (the top level
// for a null parent) between prev and next.
LayoutNode* InsertUnder(LayoutTree* tree, LayoutNode* parent, LayoutNode* prev, LayoutNode* next, BoxRect box,
                        int16_t boxValue, int32_t kind) {
    LayoutNode* node = LayoutTree::TakeNode(tree, box, boxValue, kind, prev, next, parent, nullptr);
    // No neighbour has been touched yet, so a failed insert leaves the lists and counts unchanged.
    if (node == nullptr) return nullptr;
    LinkBetween(node, prev, next, parent ? &parent->child : &tree->firstGroup);
    return node;
}

}  // namespace

LayoutNode* LayoutTree::InsertGroup(LayoutTree* tree, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                    int16_t boxValue) {
    LayoutNode* node = InsertUnder(tree, nullptr, prev, next, box, boxValue, NodeKindGroup);
    if (node) tree->groupCount += 1;
    return node;
}

LayoutNode* LayoutTree::InsertLine(LayoutTree* tree, LayoutNode* group, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                   int16_t boxValue) {
    if (group == nullptr) return nullptr;
    LayoutNode* node = InsertUnder(tree, group, prev, next, box, boxValue, NodeKindLine);
    if (node == nullptr) return nullptr;
    node->state = 0;
    tree->lineCount += 1;
    return node;
}

// The line's box is not widened to take in the new character; callers set it themselves or run
// RebuildLineBoxes.
LayoutNode* LayoutTree::InsertChar(LayoutTree* tree, LayoutNode* line, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                   int16_t boxValue) {
    if (line == nullptr) return nullptr;
    LayoutNode* node = InsertUnder(tree, line, prev, next, box, boxValue, NodeKindChar);
    if (node) tree->charCount += 1;
    return node;
}

void LayoutTree::ReleaseChar(LayoutTree* tree, LayoutNode* node) {
    if (node == nullptr) return;
    // Unlinking comes first because it needs the node's next, which PutNode replaces.
    Unlink(node, ListHead(tree, node));
    PutNode(tree, node);
    tree->charCount -= 1;
}

// Each ReleaseChar advances line->child through the character's parent pointer, so the loop ends
// only if every child's parent is this line.
void LayoutTree::ReleaseLine(LayoutTree* tree, LayoutNode* line) {
    if (line == nullptr) return;
    Unlink(line, ListHead(tree, line));
    while (line->child) ReleaseChar(tree, line->child);
    PutNode(tree, line);
    tree->lineCount -= 1;
}

void LayoutTree::ReleaseGroup(LayoutTree* tree, LayoutNode* group) {
    if (group == nullptr) return;
    Unlink(group, &tree->firstGroup);
    while (group->child) ReleaseLine(tree, group->child);
    PutNode(tree, group);
    tree->groupCount -= 1;
}

void LayoutTree::MoveNodeUnder(LayoutNode* oldParent, LayoutNode* node, LayoutNode* newParent) {
    MoveUnder(oldParent, node, newParent, true);
}

void LayoutTree::MoveNodeUnderRaw(LayoutNode* oldParent, LayoutNode* node, LayoutNode* newParent) {
    MoveUnder(oldParent, node, newParent, false);
}

// A selection sort that moves each pick to the front, so for ascending order it picks the largest
// left first, ties going to the larger right. Lefts 30, 10, 20 become 20, 30, 10 and then 10, 20,
// 30. Sorted nodes gather ahead of p. A value other than 0 or 1 picks nothing better and thus
// reverses the list.
void LayoutTree::SortChildrenByX(LayoutNode* parent, int32_t ascending) {
    LayoutNode* p = parent->child;
    while (p) {
        LayoutNode* q = p->next;
        LayoutNode* c = p;
        for (LayoutNode* r = p->next; r; r = r->next) {
            bool better = false;
            if (ascending == 1) {
                better = r->box.left > c->box.left || (r->box.left == c->box.left && r->box.right > c->box.right);
            } else if (ascending == 0) {
                better = r->box.left < c->box.left || (r->box.left == c->box.left && r->box.right < c->box.right);
            }
            if (better) c = r;
        }
        // p moves on only when it was itself picked, using q because the move rewrites p->next.
        // Otherwise p stays, still the first unsorted node.
        if (c == p) p = q;
        MoveNodeUnder(parent, c, parent);
    }
}

// Releases lines without characters and recomputes the box of the others from their characters
// alone, so a line's box can shrink here. It also restores the kind and parent fields of lines'
// children.
void LayoutTree::RebuildLineBoxes(LayoutTree* tree, LayoutNode* group) {
    LayoutNode* line = group->child;
    while (line) {
        // Saved first, since releasing the line turns its next into the free-list link.
        LayoutNode* next = line->next;
        if (line->child == nullptr) {
            ReleaseLine(tree, line);
        } else {
            BoxRect b{9999, 0, 0, 9999};
            for (LayoutNode* c = line->child; c; c = c->next) {
                UniteNodeBox(b, c->box);
                c->kind = NodeKindChar;
                c->parent = line;
            }
            line->box = b;
            line->kind = NodeKindLine;
        }
        line = next;
    }
}

// Replaces the characters of dst, taking nodes from the tree that owns dst; src may belong to
// another tree. When the pool runs out, dst stays linked but empty, already carrying the box and
// words of src.
int LayoutTree::CopyLine(LayoutTree* tree, LayoutNode* dst, LayoutNode* src) {
    if (dst == nullptr || src == nullptr || dst == src) return 0;
    while (dst->child) ReleaseChar(tree, dst->child);
    dst->box = src->box;
    dst->boxValue = src->boxValue;
    CopyNodeWords(dst, src);
    LayoutNode* last = nullptr;
    for (LayoutNode* c = src->child; c; c = c->next) {
        LayoutNode* copy = InsertChar(tree, dst, last, nullptr, c->box, c->boxValue);
        if (copy == nullptr) {
            while (dst->child) ReleaseChar(tree, dst->child);
            return 0;
        }
        CopyNodeCandidates(copy, c);
        CopyNodeWords(copy, c);
        last = copy;
    }
    return 1;
}

int LayoutTree::CopyGroup(LayoutTree* tree, LayoutNode* dst, LayoutNode* src) {
    if (src == nullptr || dst == nullptr || dst == src) return 0;
    while (dst->child) ReleaseLine(tree, dst->child);
    dst->box = src->box;
    dst->boxValue = src->boxValue;
    CopyNodeWords(dst, src);
    LayoutNode* last = nullptr;
    for (LayoutNode* line = src->child; line; line = line->next) {
        LayoutNode* copy = InsertLine(tree, dst, last, nullptr, line->box, line->boxValue);
        // A line whose copy failed is already linked under dst, so the loop below releases it with
        // the earlier ones.
        if (copy == nullptr || !CopyLine(tree, copy, line)) {
            while (dst->child) ReleaseLine(tree, dst->child);
            return 0;
        }
        last = copy;
    }
    return 1;
}

int LayoutTree::CopyTree(LayoutTree* src, LayoutTree* dst) {
    if (src == nullptr || dst == nullptr || src == dst) return 0;
    // Copies are appended after any group the destination already holds, and
    // a failed copy releases only what it built.
    LayoutNode* last = dst->firstGroup;
    while (last && last->next) last = last->next;
    // Marks where the copies begin: cleanup starts at the group after it, or at firstGroup if the
    // destination was empty.
    LayoutNode* const before = last;
    for (LayoutNode* g = src->firstGroup; g; g = g->next) {
        LayoutNode* copy = InsertGroup(dst, last, nullptr, g->box, g->boxValue);
        if (copy == nullptr || !CopyGroup(dst, copy, g)) {
            LayoutNode* built = before ? before->next : dst->firstGroup;
            while (built) {
                LayoutNode* next = built->next;
                ReleaseGroup(dst, built);
                built = next;
            }
            return 0;
        }
        last = copy;
    }
    return 1;
}

// Line and character numbers run on through the whole dump and don't restart under each parent.
// Edges are inclusive: left 10 and right 19 print W=10.
void WriteLayoutTreeDump(FILE* out, const LayoutTree& tree) {
    std::fprintf(out, "#Group = %d,   #Line = %d,   #Character = %d \n", static_cast<int>(tree.groupCount),
                 tree.lineCount, tree.charCount);
    int groupNo = 0, lineNo = 0, charNo = 0;
    for (const LayoutNode* g = tree.firstGroup; g; g = g->next) {
        std::fprintf(out, "Group %d : (%d,%d)->(%d,%d) \n", groupNo++, g->box.left, g->box.top, g->box.right,
                     g->box.bottom);
        for (const LayoutNode* l = g->child; l; l = l->next) {
            std::fprintf(out, "    Line %d : (%d,%d)->(%d,%d) W=%3d H=%3d\n", lineNo++, l->box.left, l->box.top,
                         l->box.right, l->box.bottom, l->box.right - l->box.left + 1, l->box.top - l->box.bottom + 1);
            for (const LayoutNode* c = l->child; c; c = c->next) {
                // Prints all ten slots, blanks for unused ones, so the columns line up. Each code
                // goes out low byte first: 0x4241 prints as AB.
                for (int i = 0; i < kMaxCandidates; ++i) {
                    if (i < c->cand.count) {
                        std::fprintf(out, "%c", c->cand.codes[i] & 0xFF);
                        std::fprintf(out, "%c", c->cand.codes[i] >> 8);
                    } else {
                        std::fprintf(out, " ");
                        std::fprintf(out, " ");
                    }
                }
                std::fprintf(out, "        Char %3d : (%4d,%4d)->(%4d,%4d) W=%3d H=%3d\n", charNo++, c->box.left,
                             c->box.top, c->box.right, c->box.bottom, c->box.right - c->box.left + 1,
                             c->box.top - c->box.bottom + 1);
            }
            std::fprintf(out, "\n");
        }
    }
}

void DumpLayoutTree(const char* name, const LayoutTree& tree) {
    if (name == nullptr) return;
    const std::string path = std::string("d:/") + name;
    FILE* f = std::fopen(path.c_str(), "w+");
    if (f == nullptr) return;
    WriteLayoutTreeDump(f, tree);
    std::fclose(f);
}

}  // namespace engine
