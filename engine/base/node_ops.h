#pragma once

#include <cstdint>

#include "base/layout_tree.h"

// Structural operations on layout nodes shared by the CJK page layout, the
// document layout analysis and line recognition: moves, stable selection
// sorts, box updates, quarter turns and the two halves of the attribute word.
// None of them allocates, frees or counts nodes.
namespace engine {

// Unlinks the node and links it under `parent` between prev and next
// (adjacent children of parent; prev null: first child; next null: last).
// No box, counter or child of the node changes.
void MoveNode(LayoutNode* node, LayoutNode* parent, LayoutNode* prev, LayoutNode* next);
void RelinkNode(LayoutNode* node, LayoutNode* parent, LayoutNode* prev, LayoutNode* next);

// Stable sorts of a node's children.
void SortChildrenByLeft(LayoutNode* node);                           // ascending left
void OrderChildrenByLeft(LayoutNode* node);                          // the same
void SortChildrenByLeftFrom(LayoutNode* node, LayoutNode* from);     // from `from` to the end
void SortChildrenByTop(LayoutNode* node);                            // highest top first
void SortChildrenByPageTop(LayoutNode* node, int16_t W, int16_t H);  // ascending page bottom
void SortChildrenBySize(LayoutNode* node, int32_t bothSides);        // tallest (or largest side) first

// The node's box becomes the union of its children's boxes (reset != 0) or
// of its own box and theirs (reset == 0). Nothing for a null or childless node.
void UpdateNodeBox(LayoutNode* node, int32_t reset);
// Each child's box is recomputed from its own children, then the node's box
// from the children, starting from left 32767, top 0, right 0, bottom 32767.
void UpdateGroupBox(LayoutNode* node);

// Quarter, half and three-quarter turns of a box against the page (type 0 to
// 3), then left <= right and top >= bottom. The value behind the box is
// never changed. Type 3 against (W, H) turns a page box into the frame of
// vertical text; type 1 against (H, W) turns it back.
int RotateBoxRightAngle(BoxRect* box, int16_t type, int16_t W, int16_t H);
int RotateNodeBox(LayoutNode* node, int16_t type, int16_t W, int16_t H);

void SetAttrLow16(uint32_t* word, uint16_t value);
void SetAttrHigh16(uint32_t* word, uint16_t value);

uint32_t CountChildren(const LayoutNode* node);
int32_t MaxChildHeight(const LayoutNode* node);

// Moves every child of src to the front of dst's children, then sorts dst's
// children by top and recomputes its box.
int MoveChildrenSortedByTop(LayoutTree* tree, LayoutNode* src, LayoutNode* dst);
// Moves only the children with top - bottom <= 9, then sorts dst by top.
int MoveFlatChildrenSortedByTop(LayoutTree* tree, LayoutNode* src, LayoutNode* dst);

// Height and width of a node box in the node convention, 32-bit.
inline int32_t NodeHeight(const LayoutNode* node) {
    return int32_t{node->box.top} - node->box.bottom + 1;
}
inline int32_t NodeWidth(const LayoutNode* node) {
    return int32_t{node->box.right} - node->box.left + 1;
}

// The turn that takes a node's box out of its own frame: flow 1 (vertical)
// back to the page with type 1 against (H, W); any other flow into the frame
// of vertical text with type 3 against (W, H).
int RotateBoxOutOfFrame(BoxRect* box, uint16_t flow, int16_t W, int16_t H);

}  // namespace engine
