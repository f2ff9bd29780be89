#pragma once

#include <cstdint>

#include "base/layout_tree.h"
#include "base/page_image_size.h"

// Operations on the groups of a page tree shared by the grouping and layout
// stages: sorting and moving groups in the top-level list, turning a group
// between the page frame and the frame of vertical text, and moving the
// lines of one group into another. W and H are the page image's width and
// height; the overloads taking the page image read them from its header.
namespace engine {

void SortGroupsByArea(LayoutTree* tree, int32_t ascending);
void SortGroupsByPageTop(LayoutTree* tree, int16_t W, int16_t H);
void MoveGroupInList(LayoutNode* group, LayoutTree* tree, LayoutNode* prev, LayoutNode* next);
int JoinOneRowGroupLines(LayoutTree* tree, int32_t size);
void MergeOverlappingLines(LayoutTree* tree, LayoutNode* group);
void TurnGroup(LayoutNode* group, int16_t W, int16_t H);
void RotateGroupBoxes(LayoutNode* node, int16_t W, int16_t H);
void MergeGroupLinesByTop(LayoutNode* src, LayoutNode* dst);
void MergeTurnedGroupLines(LayoutNode* src, LayoutNode* dst, int16_t W, int16_t H);

template <class Bitmap>
void SortGroupsByPageTop(LayoutTree* tree, const Bitmap* image) {
    SortGroupsByPageTop(tree, PageImageWidth(image), PageImageHeight(image));
}
template <class Bitmap>
void TurnGroup(LayoutNode* group, const Bitmap* image) {
    TurnGroup(group, PageImageWidth(image), PageImageHeight(image));
}
template <class Bitmap>
void RotateGroupBoxes(LayoutNode* node, const Bitmap* image) {
    RotateGroupBoxes(node, PageImageWidth(image), PageImageHeight(image));
}
template <class Bitmap>
void MergeTurnedGroupLines(LayoutNode* src, LayoutNode* dst, const Bitmap* image) {
    MergeTurnedGroupLines(src, dst, PageImageWidth(image), PageImageHeight(image));
}

}  // namespace engine
