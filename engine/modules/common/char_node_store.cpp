/*
 * Keeps a page's groups, lines and characters as linked nodes taken from a pool that grows in
 * pieces. Create carves the first nodes into a free list, TakeNode pops from it and carves more
 * when it is empty, and FreeNode pushes nodes back for reuse. The Insert and Release methods add
 * the sibling and parent links and the counts per kind. Pieces stay where they are until Destroy,
 * so node pointers survive growth. The tree's layout sets the node size, so it has to be in place
 * before Create and stay the same while the pool lives.
 */
#include "modules/common/char_node_store.h"

#include <algorithm>
#include <cstdlib>

namespace engine::modules {
namespace {

size_t NodeBytes(const LayoutTree* tree) {
    return tree->layout != nullptr ? tree->layout->bytes : sizeof(CharNode);
}

// Allocates the pieces that hold nodes [0, end); false when one cannot be.
bool HavePiecesFor(LayoutTree* tree, uint32_t end) {
    // Pieces already there are kept, so a call that failed halfway can be repeated, and Destroy
    // frees what it did get.
    for (uint32_t p = 0; p * kNodesPerPiece < end && p < kNodePieces; ++p) {
        if (tree->pieces[p] != nullptr) continue;
        tree->pieces[p] = static_cast<CharNode*>(std::calloc(kNodesPerPiece, NodeBytes(tree)));
        if (tree->pieces[p] == nullptr) return false;
    }
    return true;
}

// Ends its chain with null instead of joining an existing free list, so callers use it when that
// list is empty.
void LinkFree(LayoutTree* tree, uint32_t from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CharNode& n = *tree->NodeAt(from + i);
        n.bitmap = nullptr;
        n.next = i + 1 < count ? tree->NodeAt(from + i + 1) : nullptr;
    }
}

void Unlink(LayoutTree* tree, CharNode* node) {
    if (node->next) node->next->prev = node->prev;
    if (node->prev) {
        node->prev->next = node->next;
    } else if (node->kind == kGroupKind || node->parent == nullptr) {
        if (tree->firstGroup == node) tree->firstGroup = node->next;
    } else {
        node->parent->firstChild = node->next;
    }
}

void Release(LayoutTree* tree, CharNode* node, int32_t* counter) {
    // Unlinking comes first because FreeNode overwrites node->next with the free list's link.
    Unlink(tree, node);
    LayoutTree::FreeNode(tree, node);
    --*counter;
}

CharNode* Insert(LayoutTree* tree, int32_t kind, CharNode* parent, CharNode* prev, CharNode* next, const BoxRect& box,
                 int16_t value, int32_t* counter) {
    // The node is taken before any neighbour is touched, so a full pool leaves the tree unchanged.
    // The parent's box is not widened.
    CharNode* n = LayoutTree::TakeNode(tree, box, value, kind, prev, next, parent, nullptr);
    if (n == nullptr) return nullptr;
    if (next) next->prev = n;
    if (prev)
        prev->next = n;
    else if (parent)
        parent->firstChild = n;
    else
        tree->firstGroup = n;
    ++*counter;
    return n;
}

}  // namespace

// Steps in bytes because a layout's nodes can differ in size from CharNode, which would make plain
// pointer arithmetic land inside a node.
CharNode* LayoutTree::NodeAt(uint32_t i) const {
    return reinterpret_cast<CharNode*>(reinterpret_cast<uint8_t*>(pieces[i / kNodesPerPiece]) +
                                       static_cast<size_t>(i % kNodesPerPiece) * NodeBytes(this));
}

// The tree has to be zeroed or hold an earlier pool, since block and pieces are read before they
// are set. On failure the pieces obtained so far are freed.
bool LayoutTree::Create(LayoutTree* tree, uint32_t primeCount, uint32_t growthStep) {
    if (tree->block) Destroy(tree);
    primeCount = std::clamp<uint32_t>(primeCount, 1, kNodeCapacity);
    if (!HavePiecesFor(tree, primeCount)) {
        Destroy(tree);
        return false;
    }
    tree->block = tree->pieces[0];
    tree->freeHead = tree->block;
    tree->firstGroup = nullptr;
    tree->capacity = kNodeCapacity;
    // A step of 0 would carve nothing when TakeNode finds the free list empty.
    tree->growthStep = std::max<uint32_t>(growthStep, 1);
    tree->carved = primeCount;
    tree->live = tree->groups = tree->lines = tree->characters = 0;
    LinkFree(tree, 0, primeCount);
    return true;
}

void LayoutTree::Destroy(LayoutTree* tree) {
    if (tree->block != nullptr && tree->layout != nullptr) {
        // A module's nodes: every carved node lets go of what it owns,
        // wherever it stands (free nodes own nothing).
        for (uint32_t i = 0; i < tree->carved && i < kNodeCapacity; ++i) {
            CharNode* n = tree->NodeAt(i);
            std::free(n->bitmap);
            n->bitmap = nullptr;
            // This also reaches nodes that were never taken or were already released by FreeNode,
            // so the layout's release has to accept both.
            tree->layout->release(n);
        }
    } else if (tree->firstGroup && tree->firstGroup->firstChild) {
        for (CharNode* c = tree->firstGroup->firstChild->firstChild; c; c = c->next) {
            std::free(c->bitmap);
            c->bitmap = nullptr;
        }
    }
    for (CharNode*& piece : tree->pieces) {
        std::free(piece);
        piece = nullptr;
    }
    tree->block = nullptr;
    tree->freeHead = nullptr;
    tree->firstGroup = nullptr;
}

CharNode* LayoutTree::TakeNode(LayoutTree* tree, const BoxRect& box, int16_t value, int32_t kind, CharNode* prev,
                               CharNode* next, CharNode* parent, CharNode* firstChild) {
    if (tree->block == nullptr) return nullptr;
    if (tree->freeHead == nullptr) {
        if (tree->carved >= kNodeCapacity) return nullptr;
        // With 30 nodes left below the capacity and a step of 50, 30 are carved. If their pieces
        // cannot be allocated, carved stays as it was and a later call tries again.
        const uint32_t n = std::min(tree->growthStep, kNodeCapacity - tree->carved);
        if (!HavePiecesFor(tree, tree->carved + n)) return nullptr;
        LinkFree(tree, tree->carved, n);
        tree->freeHead = tree->NodeAt(tree->carved);
        tree->carved += n;
    }
    CharNode* node = tree->freeHead;
    tree->freeHead = node->next;
    ++tree->live;
    node->left = box.left;
    node->top = box.top;
    node->right = box.right;
    node->bottom = box.bottom;
    node->value = value;
    node->kind = kind;
    node->prev = prev;
    node->next = next;
    node->parent = parent;
    node->firstChild = firstChild;
    node->pixelCount = 0;
    node->label = 0;
    node->joined = node->space = node->merged = node->ligaturePiece = 0;
    node->bitmap = nullptr;
    node->candidateCount = 0;
    node->classes[0] = 0;
    node->distances[0] = kUnrecognisedDistance;
    node->keepMark = 1;
    // Runs last, so the layout sees the common fields already reset from the node's previous use.
    if (tree->layout != nullptr) tree->layout->prepare(node);
    return node;
}

CharNode* LayoutTree::InsertGroup(LayoutTree* tree, CharNode* prevGroup, CharNode* nextGroup, const BoxRect& box,
                                  int16_t value) {
    return Insert(tree, kGroupKind, nullptr, prevGroup, nextGroup, box, value, &tree->groups);
}

CharNode* LayoutTree::InsertLine(LayoutTree* tree, CharNode* group, CharNode* prevLine, CharNode* nextLine,
                                 const BoxRect& box, int16_t value) {
    return Insert(tree, kLineKind, group, prevLine, nextLine, box, value, &tree->lines);
}

CharNode* LayoutTree::InsertChar(LayoutTree* tree, CharNode* line, CharNode* prevChar, CharNode* nextChar,
                                 const BoxRect& box, int16_t value) {
    return Insert(tree, kCharKind, line, prevChar, nextChar, box, value, &tree->characters);
}

// The node's next then belongs to the free list, so a loop over the line has to read next before
// releasing.
void LayoutTree::ReleaseChar(LayoutTree* tree, CharNode* node) {
    if (node) Release(tree, node, &tree->characters);
}

void LayoutTree::ReleaseLine(LayoutTree* tree, CharNode* line) {
    if (line == nullptr) return;
    while (line->firstChild) ReleaseChar(tree, line->firstChild);
    Release(tree, line, &tree->lines);
}

void LayoutTree::ReleaseGroup(LayoutTree* tree, CharNode* group) {
    if (group == nullptr) return;
    while (group->firstChild) ReleaseLine(tree, group->firstChild);
    Release(tree, group, &tree->groups);
}

// Neither unlinks the node nor lowers the count for its kind; Release does both around this call.
void LayoutTree::FreeNode(LayoutTree* tree, CharNode* node) {
    std::free(node->bitmap);
    node->bitmap = nullptr;
    if (tree->layout != nullptr) tree->layout->release(node);
    node->next = tree->freeHead;
    tree->freeHead = node;
    --tree->live;
}

// Puts the node first among newParent's children and widens that parent's box; oldParent's box is
// not shrunk. Both parents may be the same node, which is how SortChildrenByX uses it.
void LayoutTree::MoveNodeUnder(CharNode* oldParent, CharNode* node, CharNode* newParent) {
    const bool hadChildren = newParent->firstChild != nullptr;
    if (node->next) node->next->prev = node->prev;
    if (node->prev) node->prev->next = node->next;
    if (oldParent && oldParent->firstChild == node) oldParent->firstChild = node->next;
    node->next = newParent->firstChild;
    if (node->next) node->next->prev = node;
    node->prev = nullptr;
    node->parent = newParent;
    newParent->firstChild = node;
    if (node->kind == 0) return;
    // A parent without children takes over the node's box, as its own may hold nothing meaningful
    // to widen.
    if (!hadChildren) {
        newParent->left = node->left;
        newParent->top = node->top;
        newParent->right = node->right;
        newParent->bottom = node->bottom;
        return;
    }
    // A left or bottom of -1 is passed over, or it would win the minimum.
    if (node->left != -1) newParent->left = std::min(newParent->left, node->left);
    if (node->bottom != -1) newParent->bottom = std::min(newParent->bottom, node->bottom);
    newParent->right = std::max(newParent->right, node->right);
    newParent->top = std::max(newParent->top, node->top);
}

void LayoutTree::SortChildrenByX(CharNode* node, bool ascending) {
    CharNode* q = node->firstChild;
    while (q) {
        // Each pick goes to the front, so ascending order picks the largest left first, and q
        // marks where the unsorted rest begins. Lefts 5, 9, 2 become 9, 5, 2, then 5, 9, 2, then
        // 2, 5, 9. Among equal lefts the last is picked first, which keeps their order.
        CharNode* pick = q;
        for (CharNode* c = q->next; c; c = c->next)
            if (ascending ? c->left >= pick->left : c->left <= pick->left) pick = c;
        CharNode* following = pick == q ? q->next : q;
        MoveNodeUnder(node, pick, node);
        q = following;
    }
}

void LayoutTree::RebuildLineBoxes(LayoutTree* tree, CharNode* group) {
    CharNode* line = group->firstChild;
    while (line) {
        // Read up front because ReleaseLine puts an empty line's node on the free list.
        CharNode* nextLine = line->next;
        if (line->firstChild == nullptr) {
            ReleaseLine(tree, line);
        } else {
            // The box is computed afresh, so it can shrink as well as grow. These start values
            // suit coordinates in 0..9999. Kind and parent are set again too, as Unlink depends on
            // them.
            int16_t l = 9999, b = 9999, r = 0, t = 0;
            for (CharNode* c = line->firstChild; c; c = c->next) {
                c->kind = kCharKind;
                c->parent = line;
                l = std::min(l, c->left);
                b = std::min(b, c->bottom);
                r = std::max(r, c->right);
                t = std::max(t, c->top);
            }
            line->left = l, line->bottom = b, line->right = r, line->top = t;
            line->kind = kLineKind;
        }
        line = nextLine;
    }
}

}  // namespace engine::modules
