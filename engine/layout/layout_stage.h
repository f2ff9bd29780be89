#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "layout/layout_tables.h"

// The layout stage of the document analysis: the page's groups are put into
// columns and regions, the layout passes join, split and order them, and the
// groups of each column are merged and written back to the tree, region by
// region (horizontal text first). Groups that no column holds come first.
// W and H are the page image's width and height.
namespace engine {

// -2 for a null tree, else 0; every group of the page stays in the tree or is
// released by a named pass.
int16_t GetLayout(LayoutTree* tree, int16_t language, BITMAPPTR image);

int32_t ClassifyGroupSizes(LayoutTree* tree, int16_t* sizeA, int16_t* sizeB, int32_t language);
int32_t BuildLayoutTables(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                          int32_t* columnCount, int32_t language);
void WriteBackColumns(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, LayoutEntry* columns,
                      int32_t columnCount);
void WriteBackRegions(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, LayoutEntry* columns,
                      int32_t columnCount);
int16_t RunLayoutPasses(LayoutTree* tree, int32_t language, int16_t referenceSize, LayoutEntry* regions,
                        int32_t* regionCount, LayoutEntry* columns, int32_t* columnCount, int16_t W, int16_t H);
int16_t SplitLayoutRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                           int32_t* columnCount);

void MergeColumnGroups(LayoutTree* tree, LayoutEntry* column);
void MergeRegionColumns(LayoutTree* tree, LayoutEntry* region);
void AppendGroupToTree(LayoutTree* tree, LayoutNode* group, LayoutNode** last);

// Column joining.
void JoinColumnsAlongLines(LayoutTree* tree, int16_t referenceSize, LayoutEntry* regions, int32_t* regionCount,
                           LayoutEntry* columns, int32_t* columnCount, const uint16_t* flowFilter);
int32_t MergeStackedRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                            int32_t* columnCount);

// Region merging.
void MergeSideRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                      int32_t* columnCount);
void AbsorbContainedRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                            int32_t* columnCount);
void MergeAlignedRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                         int32_t* columnCount, int16_t W, int16_t H);

// Leftover groups, order and pruning.
int32_t AttachLargeGroups(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                          int32_t* columnCount, int16_t W, int16_t H);
void OrderLayout(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                 int32_t* columnCount, int16_t W, int16_t H);
void SortEntryChain(LayoutEntry* parent, LayoutEntry* first, int16_t W, int16_t H);
void PruneLayout(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount);
void DropSmallTextRegions(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, int32_t meanSize);
void DropStrayGroups(LayoutTree* tree, int32_t meanSize);
int32_t IsIrregularGroup(const LayoutNode* group);
void JoinStrayGroups(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount);
int32_t AttachStrayGroups(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                          int32_t* columnCount);

// Region splits.
LayoutNode* FindSpanningGroup(const LayoutTree* tree, const LayoutEntry* region);
int16_t SplitRegionAtSpanningGroup(LayoutTree* tree, int32_t index, LayoutEntry* regions, int32_t* regionCount,
                                   LayoutEntry* columns, int32_t* columnCount);
int32_t SplitVerticalFirstColumns(LayoutTree* tree, int32_t index, LayoutEntry* regions, int32_t* regionCount,
                                  LayoutEntry* columns, int32_t* columnCount);
int16_t SplitVerticalGutter(LayoutTree* tree, int32_t index, LayoutEntry* regions, int32_t* regionCount,
                            LayoutEntry* columns, int32_t* columnCount);
int16_t SplitHorizontalGutter(LayoutTree* tree, int32_t index, LayoutEntry* regions, int32_t* regionCount,
                              LayoutEntry* columns, int32_t* columnCount);
int32_t SplitColumnAtRow(LayoutTree* tree, LayoutEntry* column, LayoutEntry* columns, int32_t* columnCount, int16_t row,
                         int32_t byBottom);
int32_t MergeFollowingColumns(LayoutTree* tree, LayoutEntry* column, LayoutEntry* stop, int32_t* columnCount);

}  // namespace engine
