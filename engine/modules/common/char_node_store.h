#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/box_rect.h"

// The node store of one line inside a language module: up to 1,024 nodes
// recycled through a free list, allocated in pieces of 128 as the line needs
// them (a node never moves; a fresh node is zeroed). One group, one line and
// the line's character nodes; boxes count rows upward from the line image's
// bottom row (top >= bottom).
namespace engine::modules {

constexpr int kCandidateSlots = 10;
constexpr uint16_t kUnrecognisedDistance = 10000;

enum NodeKind : int32_t { kCharKind = 1, kLineKind = 4, kGroupKind = 8 };

struct CharNode {
    uint16_t positionFlags;
    uint8_t positionSource;
    uint8_t keepMark;
    int16_t left, top, right, bottom;
    int16_t value;
    int32_t kind;
    uint16_t candidateCount;
    uint16_t classes[kCandidateSlots];
    uint16_t auxiliary[kCandidateSlots];
    uint16_t distances[kCandidateSlots];
    int32_t status;
    int32_t pixelCount;
    int32_t label;
    uint8_t joined;
    uint8_t space;
    uint8_t merged;
    // The node's place among the pieces of a ligature cut into its letters
    // (1 the first), 0 for every other node: the merge passes never join
    // the pieces again.
    uint8_t ligaturePiece;
    uint8_t* bitmap;  // owned, malloc'd: one byte a pixel, 0 ink, rows from the bottom
    CharNode* prev;
    CharNode* next;
    CharNode* parent;
    CharNode* firstChild;
};

constexpr uint32_t kNodeCapacity = 1024;
constexpr uint32_t kNodesPerPiece = 128;
constexpr uint32_t kNodePieces = kNodeCapacity / kNodesPerPiece;

// The node a tree holds when a module's node is larger than CharNode: a
// struct deriving from CharNode, its size, and what taking and releasing a
// node do with the module's own fields (Prepare after the shared fields are
// set, Release to free what those fields own; Release must leave the node
// owning nothing, as it also runs on nodes that own nothing).
struct NodeLayout {
    size_t bytes;
    void (*prepare)(CharNode* node);
    void (*release)(CharNode* node);
};

// The layout of a module node type: Node derives from CharNode and has
// static Prepare(Node*) and Release(Node*).
template <typename Node>
const NodeLayout* NodeLayoutOf() {
    static_assert(std::is_base_of_v<CharNode, Node> && std::is_trivially_copyable_v<Node>);
    static const NodeLayout layout{sizeof(Node), [](CharNode* n) { Node::Prepare(static_cast<Node*>(n)); },
                                   [](CharNode* n) { Node::Release(static_cast<Node*>(n)); }};
    return &layout;
}

class LayoutTree {
public:
    // The node type of the tree (null: CharNode); set by the owner before
    // Create and kept across Destroy and Create.
    const NodeLayout* layout = nullptr;
    // The first piece (null before Create and after Destroy), then the
    // others as they are needed.
    CharNode* block = nullptr;
    CharNode* pieces[kNodePieces] = {};
    CharNode* freeHead = nullptr;
    CharNode* firstGroup = nullptr;
    uint32_t capacity = 0;
    uint32_t growthStep = 0;
    uint32_t carved = 0;
    int32_t live = 0;
    int32_t groups = 0;
    int32_t lines = 0;
    int32_t characters = 0;

    static bool Create(LayoutTree* tree, uint32_t primeCount, uint32_t growthStep);
    static void Destroy(LayoutTree* tree);
    static CharNode* TakeNode(LayoutTree* tree, const BoxRect& box, int16_t value, int32_t kind, CharNode* prev,
                              CharNode* next, CharNode* parent, CharNode* firstChild);
    static CharNode* InsertGroup(LayoutTree* tree, CharNode* prevGroup, CharNode* nextGroup, const BoxRect& box,
                                 int16_t value);
    static CharNode* InsertLine(LayoutTree* tree, CharNode* group, CharNode* prevLine, CharNode* nextLine,
                                const BoxRect& box, int16_t value);
    static CharNode* InsertChar(LayoutTree* tree, CharNode* line, CharNode* prevChar, CharNode* nextChar,
                                const BoxRect& box, int16_t value);
    static void ReleaseChar(LayoutTree* tree, CharNode* node);
    static void ReleaseLine(LayoutTree* tree, CharNode* line);
    static void ReleaseGroup(LayoutTree* tree, CharNode* group);
    static void MoveNodeUnder(CharNode* oldParent, CharNode* node, CharNode* newParent);
    static void SortChildrenByX(CharNode* node, bool ascending);
    static void RebuildLineBoxes(LayoutTree* tree, CharNode* group);
    static CharNode* FirstGroup(const LayoutTree* tree) { return tree->firstGroup; }
    static bool IsEmpty(const LayoutTree* tree) { return tree->firstGroup == nullptr; }
    static bool HasNoChildren(const CharNode* node) { return node->firstChild == nullptr; }
    static void FreeNode(LayoutTree* tree, CharNode* node);
    static int32_t GroupCount(const LayoutTree* tree) { return tree->groups; }
    static int32_t LineCount(const LayoutTree* tree) { return tree->lines; }
    static int32_t CharCount(const LayoutTree* tree) { return tree->characters; }
    // The i-th node of the store (its piece must be allocated).
    CharNode* NodeAt(uint32_t i) const;
};

}  // namespace engine::modules
