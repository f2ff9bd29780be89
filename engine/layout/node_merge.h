#pragma once

#include <cstdint>

#include "base/layout_tree.h"
#include "base/page_image_size.h"

// Operations that change the shape of a layout tree below a group: merging
// children in left-to-right order (also across flow orientations), fusing
// overlapping characters, merging stacked lines, splitting a line at a wide
// gap; the typical character size of a line; two tests on a node's children
// and two searches for neighbouring lines.
namespace engine {

// Typical character size of a line from its children's heights (0 without children).
int32_t CalcLineCharSize(const LayoutNode* line);

// Moves every child of src into dst's children in left-edge order. No box
// is recomputed. An empty dst simply takes the children in their order.
void MergeChildrenByLeft(LayoutNode* src, LayoutNode* dst);
// The same between nodes whose flows may differ: moved children are turned
// into dst's frame and take dst's flow.
void MergeNodeChildren(LayoutNode* src, LayoutNode* dst, int16_t W, int16_t H);

// Fuses each run of horizontally overlapping children into its last member. 1.
int MergeXOverlappingChildren(LayoutTree* tree, LayoutNode* node);
// Merges lines that share more than half of the lower line's rows. 1.
int MergeVerticallyOverlappingLines(LayoutTree* tree, LayoutNode* group);
// Splits the line at the widest accepted gap between positions A and B;
// minGap is in tenths of a pixel. 1 when the line was split.
int SplitLineAtGap(LayoutTree* tree, LayoutNode* group, LayoutNode* line, int32_t A, int32_t B, int32_t minGap);

int IsSparseGroup(const LayoutNode* node);
int HasManyLargeChildren(const LayoutNode* node, int16_t size);

// The nearest line beside (or above or below) `line` whose state word is 1,
// or null. W and H are the page image's width and height.
LayoutNode* FindLineBeside(int32_t W, int32_t H, LayoutTree* tree, LayoutNode* line, uint8_t orient, uint8_t toLeft,
                           int32_t unlimited);
LayoutNode* FindLineAboveOrBelow(int32_t W, int32_t H, LayoutTree* tree, LayoutNode* line, uint8_t orient,
                                 uint8_t above);

template <class Bitmap>
LayoutNode* FindLineBeside(const Bitmap* image, LayoutTree* tree, LayoutNode* line, uint8_t orient, uint8_t toLeft,
                           int32_t unlimited) {
    return FindLineBeside(static_cast<uint16_t>(PageImageWidth(image)), static_cast<uint16_t>(PageImageHeight(image)),
                          tree, line, orient, toLeft, unlimited);
}

template <class Bitmap>
LayoutNode* FindLineAboveOrBelow(const Bitmap* image, LayoutTree* tree, LayoutNode* line, uint8_t orient,
                                 uint8_t above) {
    return FindLineAboveOrBelow(static_cast<uint16_t>(PageImageWidth(image)),
                                static_cast<uint16_t>(PageImageHeight(image)), tree, line, orient, above);
}

}  // namespace engine
