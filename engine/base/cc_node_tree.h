/*
 * Declares a node tree that brings its own storage, where a plain LayoutTree is handed an array.
 * All operations are static and take the tree explicitly, so Init must run before the others and
 * Free at the end. Groups hold lines and lines hold characters, and the whole-tree operations at
 * the end build on the insert, move and release calls. Most operations that can run out of nodes
 * report it by a 0 or null result.
 */
#pragma once

#include <cstdint>

#include "base/layout_tree.h"

// The node pool of the connected-component passes: a LayoutTree that owns a
// zero-filled array of 65,535 nodes. The shared operations behave as the
// LayoutTree ones of the same name.
namespace engine {

constexpr uint32_t kCCNodeTreeCapacity = 65535;

// Adds no data members to LayoutTree. The functions below hide the base ones of the same name, so
// code that means the base version must qualify it.
struct CCNodeTree : LayoutTree {
    // Returns 0 when the array cannot be allocated; the tree must not be used then.
    static int Init(CCNodeTree* tree, uint32_t initialCarved, uint32_t growth);
    static void Free(CCNodeTree* tree);

    static void ChainNodes(LayoutNode* first, uint32_t count);
    static void InitNode(LayoutNode* node, BoxRect box, int16_t boxValue, int32_t kind, LayoutNode* prev,
                         LayoutNode* next, LayoutNode* parent, LayoutNode* child);
    static LayoutNode* TakeNode(CCNodeTree* tree, BoxRect box, int16_t boxValue, int32_t kind, LayoutNode* prev,
                                LayoutNode* next, LayoutNode* parent, LayoutNode* child);
    static void PutNode(CCNodeTree* tree, LayoutNode* node);
    static LayoutNode* InsertGroup(CCNodeTree* tree, LayoutNode* prev, LayoutNode* next, BoxRect box, int16_t boxValue);
    static LayoutNode* InsertLine(CCNodeTree* tree, LayoutNode* group, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                  int16_t boxValue);
    static LayoutNode* InsertChar(CCNodeTree* tree, LayoutNode* line, LayoutNode* prev, LayoutNode* next, BoxRect box,
                                  int16_t boxValue);
    static void ReleaseChar(CCNodeTree* tree, LayoutNode* node);
    static void ReleaseLine(CCNodeTree* tree, LayoutNode* line);
    static void ReleaseGroup(CCNodeTree* tree, LayoutNode* group);
    static void RebuildLineBoxes(CCNodeTree* tree, LayoutNode* group);
    static void MoveNodeUnder(CCNodeTree* tree, LayoutNode* oldParent, LayoutNode* node, LayoutNode* newParent);
    static void MoveNodeUnderRaw(CCNodeTree* tree, LayoutNode* oldParent, LayoutNode* node, LayoutNode* newParent);

    // Sorts of a node's children; bit 0 of flags set: ascending, clear: descending.
    static void SortChildrenByX(CCNodeTree* tree, LayoutNode* parent, int32_t flags);
    static void SortChildrenByY(CCNodeTree* tree, LayoutNode* parent, int32_t flags);
    static void SortChildrenByLeft(CCNodeTree* tree, LayoutNode* parent, int32_t flags);
    static void SortChildrenByWidth(CCNodeTree* tree, LayoutNode* parent, int32_t flags);

    static LayoutNode* FirstGroup(const CCNodeTree* tree) { return tree->firstGroup; }
    static int IsEmpty(const CCNodeTree* tree) { return tree->firstGroup == nullptr ? 1 : 0; }
    static uint32_t GroupCount(const CCNodeTree* tree) { return tree->groupCount; }
    static int32_t LineCount(const CCNodeTree* tree) { return tree->lineCount; }
    static int32_t CharCount(const CCNodeTree* tree) { return tree->charCount; }
    // Walks the child list on each call, unlike the stored counts above, and its result is limited
    // to 32,767.
    static int16_t CountChildren(const LayoutNode* node);

    static void UpdateBoxFromChildren(CCNodeTree* tree, LayoutNode* node);
    // Appends to dst; on a 0 result dst may hold part of the copy.
    static int CopyTree(CCNodeTree* src, CCNodeTree* dst);
    // The copy becomes a sibling ahead of the original; an empty tree gives 0.
    static int DuplicateFirstGroup(CCNodeTree* tree);
    static int CopyLineInto(CCNodeTree* tree, LayoutNode* dst, LayoutNode* src);
    // Puts the characters of all source lines under one new line with the given box.
    static int GatherCharsIntoLine(CCNodeTree* src, CCNodeTree* dst, BoxRect lineBox, LayoutNode* nextGroup);
    // Returns 1 if at least one pair merged, not a count.
    static int MergeOverlappingChars(CCNodeTree* tree);
    // The area is in the node convention, top >= bottom; with the edges swapped no character would
    // match.
    static int MoveCharsInBoxToNewGroup(CCNodeTree* tree, BoxRect area);
};

// 1 when the node has no children.
inline int NodeHasNoChildren(const LayoutNode* node) {
    return node->child == nullptr ? 1 : 0;
}

}  // namespace engine
