#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "layout/da_result.h"

// Document analysis: a 1-bit page becomes the list of its text groups in
// reading order, with the erase and keep masks of overlapping groups.
namespace engine {

// Line finding as the driver calls it: with a null tree the size of the
// page-tree block it needs (<= 0: failure); with a block, >= 0 on success.
// `boxes` holds `max` line-box records of 16 bytes.
using DaLineFinderFn = int32_t (*)(BITMAPPTR* image, void* tree, int32_t flow, int32_t* count, void* boxes, int32_t max,
                                   uint16_t language);
using DaPaletteFn = void (*)(BITMAPPTR* image);
// Installs the line finder and the palette normaliser the driver uses; null
// restores the built-in ones.
void SetDaLineFinder(DaLineFinderFn find, DaPaletteFn normalize);

constexpr int32_t kDaLineBoxCount = 512;
constexpr int16_t kDaFlowAutomatic = 0;
constexpr int16_t kDaFlowHorizontal = 16;
constexpr int16_t kDaFlowVertical = 32;

// 0, -2 no memory or a stage failed, -3 line finding failed, -6 cancelled,
// -12 not a 1-bit image.
int DaAnalysis_Conn(BITMAPPTR* image, DaResult* result, int16_t orientation, int16_t language);
void DaFreeData(DaResult* result);
int DaCopyData(LayoutTree* tree, DaResult* result, BITMAPPTR image);
void GroupCharSize(LayoutTree* tree, LayoutNode* group, DaGroupRecord* record);

// Overlap masks.
struct MaskEntry {
    BoxRect box;  // page coordinates, node convention
    int16_t type;
    int16_t owner;
};
int BuildGroupMasks(LayoutTree* tree, DaResult* result);
int CollectGroupCrossings(LayoutNode* groupA, LayoutNode* groupB, int16_t indexB, BoxRect overlap, int32_t* count,
                          int32_t* capacity, MaskEntry** list, MaskEntry** cursor, int32_t* pairCount);
int AppendMaskEntry(int32_t* count, int32_t* capacity, MaskEntry** list, MaskEntry** cursor);
int AddKeepEntries(int32_t pairFirst, int32_t pairLast, int32_t* count, int32_t* capacity, MaskEntry** list,
                   MaskEntry** cursor);
int IsThickOverlap(BoxRect box);

}  // namespace engine
