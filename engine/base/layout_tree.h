#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/box_rect.h"

// The page tree: groups hold lines, lines hold characters, all three the same
// record, taken from one fixed pool laid over a node array. Inserting and
// releasing never allocates; the pool hands nodes out of its array and takes
// them back on a free list.
namespace engine {

constexpr int32_t NodeKindChar = 1;
constexpr int32_t NodeKindLine = 4;
constexpr int32_t NodeKindGroup = 8;

constexpr int32_t kMaxCandidates = 10;

// Recognition candidates of a character node. Line and group nodes keep the
// layout statistics in these words instead (layout/node_stats.h).
struct CandidateList {
    uint16_t count;  // at most 10
    uint16_t codes[kMaxCandidates];
    uint16_t aux[kMaxCandidates];
    uint16_t dist[kMaxCandidates];  // smaller is better
    int32_t reject;
};

struct LayoutNode {
    uint8_t flag;
    uint16_t state;    // 64 after a language module read the line, 128 after a CJK recogniser
    BoxRect box;       // node convention: top >= bottom
    int16_t boxValue;  // travels with the box
    int32_t kind;      // NodeKindChar, NodeKindLine, NodeKindGroup; 0: never widens its parent's box
    uint16_t resultFlag;
    CandidateList cand;
    int32_t mark;   // work word of the stages
    uint32_t attr;  // low 16 bits character size, high 16 bits flow orientation
    LayoutNode* prev;
    LayoutNode* next;  // also the free-list link
    LayoutNode* parent;
    LayoutNode* child;
};

// Flow orientations kept in the high half of `attr`.
constexpr uint16_t kFlowHorizontal = 0;
constexpr uint16_t kFlowVertical = 1;
constexpr uint16_t kFlowUndecided = 4;

inline uint16_t NodeFlowOrient(const LayoutNode* node) {
    return static_cast<uint16_t>(node->attr >> 16);
}
inline uint16_t NodeCharSize(const LayoutNode* node) {
    return static_cast<uint16_t>(node->attr & 0xFFFF);
}

// A line the line finder set aside as lower than a text line of ordinary
// type (node convention: top >= bottom), with its component count.
struct LowLineRecord {
    BoxRect box;
    int16_t components;
};
constexpr int32_t kLowLineRecords = 32;

struct LayoutTree {
    LayoutNode* nodes;  // the caller's array; never freed by the pool
    LayoutNode* freeList;
    LayoutNode* firstGroup;
    uint32_t capacity;
    uint32_t growth;
    uint32_t carved;  // array nodes chained so far, from the start
    int32_t live;
    uint32_t groupCount;
    int32_t lineCount;
    int32_t charCount;
    // The first lines the line finder set aside for their low height only,
    // whatever the later stages do: type of a dozen pixels and less.
    LowLineRecord lowLines[kLowLineRecords];
    int32_t lowLineCount;

    // Pool.
    static int Init(LayoutNode* nodes, LayoutTree* tree, uint32_t capacity, uint32_t initialCarved, uint32_t growth);
    static void Release(LayoutTree* tree);
    static void ChainNodes(LayoutNode* first, uint32_t count);
    static LayoutNode* TakeNode(LayoutTree* tree, BoxRect box, int16_t boxValue, int32_t kind, LayoutNode* prev,
                                LayoutNode* next, LayoutNode* parent, LayoutNode* child);
    static void PutNode(LayoutTree* tree, LayoutNode* node);
    static void InitNode(LayoutNode* node, BoxRect box, int16_t boxValue, int32_t kind, LayoutNode* prev,
                         LayoutNode* next, LayoutNode* parent, LayoutNode* child);

    // Tree. An insert places the node between prev and next (prev null: at
    // the head of the list; next null: at its end).
    static LayoutNode* InsertGroup(LayoutTree* tree, LayoutNode* prev, LayoutNode* next, BoxRect box, int16_t boxValue);
    static LayoutNode* InsertLine(LayoutTree* tree, LayoutNode* group, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                  int16_t boxValue);
    static LayoutNode* InsertChar(LayoutTree* tree, LayoutNode* line, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                  int16_t boxValue);
    static void ReleaseGroup(LayoutTree* tree, LayoutNode* group);
    static void ReleaseLine(LayoutTree* tree, LayoutNode* line);
    static void ReleaseChar(LayoutTree* tree, LayoutNode* node);
    static void MoveNodeUnder(LayoutNode* oldParent, LayoutNode* node, LayoutNode* newParent);
    static void MoveNodeUnderRaw(LayoutNode* oldParent, LayoutNode* node, LayoutNode* newParent);
    static void SortChildrenByX(LayoutNode* parent, int32_t ascending);
    static void RebuildLineBoxes(LayoutTree* tree, LayoutNode* group);
    static int CopyLine(LayoutTree* tree, LayoutNode* dst, LayoutNode* src);
    static int CopyGroup(LayoutTree* tree, LayoutNode* dst, LayoutNode* src);
    static int CopyTree(LayoutTree* src, LayoutTree* dst);
};

// The page trees of the line finders: a LayoutTree record with its 16,384
// nodes behind it in one caller block of the size the line-finding call
// reports.
constexpr uint32_t kPageTreeNodeCount = 16384;
constexpr size_t kPageTreeBlockSize = 2365504;
constexpr size_t kPageTreeNodesOffset =
    (sizeof(LayoutTree) + alignof(LayoutNode) - 1) / alignof(LayoutNode) * alignof(LayoutNode);
static_assert(kPageTreeNodesOffset + kPageTreeNodeCount * sizeof(LayoutNode) <= kPageTreeBlockSize,
              "the page tree with its nodes must fit the work area the line-finding call reports");
// The node array behind the tree record at the start of a page-tree block.
inline LayoutNode* PageTreeNodes(void* block) {
    return reinterpret_cast<LayoutNode*>(static_cast<char*>(block) + kPageTreeNodesOffset);
}
// The pool growth step every page tree uses.
constexpr uint32_t kPageTreeGrowth = 100;

// Copies a node's candidate codes and distances (as many as its count) and
// the count; the auxiliary words and the reject flag are not copied.
void CopyNodeCandidates(LayoutNode* dst, const LayoutNode* src);
// Copies the work words: mark, flag, state and attr.
void CopyNodeWords(LayoutNode* dst, const LayoutNode* src);

// Debug text dump of a tree to "d:/<name>"; nothing when the file can't be opened.
void DumpLayoutTree(const char* name, const LayoutTree& tree);
// The same text written to an open stream.
void WriteLayoutTreeDump(FILE* out, const LayoutTree& tree);

}  // namespace engine
