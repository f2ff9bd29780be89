#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"

// The grouping stage of document analysis: the one group of lines that line
// finding leaves is broken into groups of lines of like orientation and size,
// which are then turned, joined, split and filtered before the layout stage.
// Vertical groups are kept in the frame of vertical text (group_ops.h).
namespace engine {

// Stage entry: 0 done (also without a group), -2 failure, -3 no usable
// character size.
int16_t GetGroup(LayoutTree* tree, int16_t flow, int16_t language, BITMAPPTR image);
// The page's typical character size from the lines of the first group
// (sizes up to 200, then up to 1.5 times their mean); 0 when none counts.
int32_t PageCharSize(const LayoutTree* tree);
// Gathers the lines of the first group into groups of their own. 0, or -2
// when a group node can't be taken (the groups made so far are released).
int FormLineGroups(LayoutTree* tree, int16_t sizeV, int16_t sizeH);
// Moves the lines of `source` that lie near the reference line into `group`,
// after *last. 1 when a line moved.
int JoinNearLines(LayoutTree* tree, LayoutNode* source, LayoutNode* group, LayoutNode** last, LayoutNode* reference,
                  int32_t limitV, int32_t limitH);
// The refinement passes in their fixed order. 0.
int16_t GroupTextLines(LayoutTree* tree, int16_t flow, int16_t language, int16_t sizeA, int16_t sizeB, BITMAPPTR image);

// Orientation passes for automatic flow.
int TurnVerticalGroups(LayoutTree* tree, const BITMAPPTR* image);
int TurnByProfileGaps(LayoutTree* tree, int16_t size, const BITMAPPTR* image);
int AbsorbCrossingLineGroup(LayoutTree* tree, LayoutNode* single, LayoutNode* host, const BITMAPPTR* image);

// Splitting. Slots are group pointers that start null.
int SplitGroups(LayoutTree* tree, int16_t size);
int SplitGroupAtGap(LayoutTree* tree, LayoutNode* group, int16_t third);
int SplitAtColumnGap(LayoutTree* tree, LayoutNode* group, int16_t third);
int SplitHeadingOverColumns(LayoutTree* tree, LayoutNode* group);
int SplitLinesAtColumn(LayoutTree* tree, LayoutNode* group, LayoutNode** slot, int32_t cut, int32_t maxGap);
int SplitLineAt(LayoutTree* tree, LayoutNode** slotA, LayoutNode** slotB, LayoutNode* line, int32_t cut, int32_t axis);
int AttachLineToGroup(LayoutTree* tree, LayoutNode** slot, LayoutNode* line);
int FindGapPair(LayoutNode* first, int32_t minGap, LayoutNode** slotA, LayoutNode** slotB, BoxRect* box);
// Gap limit in tenths of a pixel for a measured gap and a third of the page size.
int32_t GapLimit(int16_t value, int16_t third);

// Absorption and merging of groups. 1 when anything was joined.
int AbsorbOverlappedGroups(LayoutTree* tree, int16_t size, const BITMAPPTR* image);
int MergeNeighbourGroups(LayoutTree* tree, int16_t size, const BITMAPPTR* image);

// Releases non-text groups and keeps at most kMaxPageGroups, largest first. 1.
constexpr uint32_t kMaxPageGroups = 70;
constexpr int16_t kLanguageArabic = 28;
int DropNonTextGroups(LayoutTree* tree, int16_t language, int16_t sizeA, int16_t sizeB, const BITMAPPTR* image);

}  // namespace engine
