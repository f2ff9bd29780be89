#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/engine_status.h"
#include "base/layout_tree.h"
#include "layout/da_result.h"
#include "layout/group_image.h"
#include "layout/text_lines.h"

// Document analysis: a 1-bit page becomes the list of its text groups in
// reading order, with the erase and keep masks of overlapping groups.
namespace engine {

// Line finding as the driver calls it (GetLine_Skew by default): with a null
// tree the size of the page-tree block it needs (<= 0: failure); with a
// block, >= 0 on success.
using DaLineFinderFn = int32_t (*)(BITMAPPTR* image, void* tree, int32_t flow, int32_t* count, LineBoxRecord* boxes,
                                   int32_t max, uint16_t language);
using DaPaletteFn = void (*)(BITMAPPTR* image);
// Install the line finder and the palette normaliser (NormalizeMonoPalette
// by default) the driver uses; null restores the default. Each returns the
// one it replaces.
DaLineFinderFn SetDaLineFinder(DaLineFinderFn find);
DaPaletteFn SetDaPaletteNormalizer(DaPaletteFn normalize);

constexpr int16_t kDaFlowAutomatic = 0;
constexpr int16_t kDaFlowHorizontal = 16;
constexpr int16_t kDaFlowVertical = 32;

// 0, -2 no memory or a stage failed (kStatusFailed), -3 line finding failed
// (kDaStatusNoLines), -6 cancelled (kStatusCancelled), -12 a missing image or
// result, or not a 1-bit image (kDaStatusBadImage).
constexpr int kDaStatusNoLines = -3;
constexpr int kDaStatusBadImage = -12;
int DaAnalysis_Conn(BITMAPPTR* image, DaResult* result, int16_t orientation, int16_t language);
void DaFreeData(DaResult* result);
int DaCopyData(LayoutTree* tree, DaResult* result, BITMAPPTR image);
void GroupCharSize(LayoutTree* tree, LayoutNode* group, DaGroupRecord* record);
// The mean height of a horizontal group's lines (page pixels); 0 without lines.
int16_t GroupLineThickness(const LayoutNode* group);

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

// The extended result: a DaResult followed by regions whose boxes (lists A
// and B) and items are further content to be masked out of the groups, and
// two linked box lists (erase and keep). Region, list and item boxes are
// relative to their region's left and top, rows counted downward; the boxes
// of the linked lists (top <= bottom) count rows from the page's bottom edge
// and are turned as (top, bottom) = (height - bottom, height - top) where
// they meet the groups.
struct DaRegionRecord {
    int16_t type;  // 0: the region's items are masked too
    int16_t firstA, endA;
    int16_t firstB, endB;
    int16_t firstItem, endItem;
    int16_t left, top, right, bottom;
};
static_assert(sizeof(DaRegionRecord) == 22);
struct DaItemRecord {
    int16_t words[6];
    int16_t left, top, right, bottom;  // relative to the region's left and top
};
static_assert(sizeof(DaItemRecord) == 20);
struct DaResultEx {
    DaResult base;
    int16_t regionCount;
    DaRegionRecord* regions;
    BoxRect* listA;
    BoxRect* listB;
    DaItemRecord* items;
};
// The linked boxes are the group-image operations' box list.
using BoxListNode = BoxListEntry;
struct BoxListHeads {
    BoxListNode* erase;
    BoxListNode* keep;
};

// Clips every mask of each group's range to the group's box and makes it
// relative to the box's left and top. The number of groups.
int MakeMasksGroupRelative(DaResult* result);
// Turns the rows of the regions, their list boxes and their items (d =
// height - 1: (top, bottom) becomes (d - bottom, d - top)).
void FlipResultRowsEx(DaResultEx* result, int16_t height);
void FlipBoxListRows(BoxListHeads* lists, int16_t height);
// Rebuilds the mask list with the existing masks and the content of the
// regions and lists, every mask in page coordinates (MakeMasksGroupRelative
// makes them relative). 0, also when nothing was found (the result is then
// unchanged); -2 without memory, the result then has no mask list and every
// record's range is -1, -1.
int ExtendGroupMasks(DaResultEx* result, const BoxListHeads* lists, int16_t height);

}  // namespace engine
