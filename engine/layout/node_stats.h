#pragma once

#include <cstdint>

#include "base/layout_tree.h"

// Statistics the analysis stages keep on group and line nodes: typical
// character size and flow orientation (the two halves of `attr`), line gap
// and character gap (in the candidate words), and the profile analysis they
// are measured from.
namespace engine {

struct LineComponent;

constexpr uint16_t kNotMeasured = 999;

// The statistics words of a group or line node.
inline uint16_t& lineGap(LayoutNode* node) {
    return node->cand.codes[0];
}
inline uint16_t& charGap(LayoutNode* node) {
    return node->cand.codes[1];
}
inline uint16_t lineGap(const LayoutNode* node) {
    return node->cand.codes[0];
}
inline uint16_t charGap(const LayoutNode* node) {
    return node->cand.codes[1];
}

void SetNodeFlowOrient(LayoutNode* node, uint16_t flow);
void SetNodeCharSize(LayoutNode* node, uint16_t size);

// Sets flow and the two caller words (the reject word and the count word of
// `cand`); compute != 0 orders the children by left and measures the node,
// compute == 0 resets the statistics.
void SetNodeStats(LayoutNode* node, uint16_t flow, int32_t word32, uint16_t word16, int32_t compute);
// Character size and line gap from the row profile of the children.
int MeasureNodeRows(LayoutNode* node);
// Character gap: mean over the children of their column-profile gaps.
int MeasureCharGaps(LayoutNode* node);

// A zeroed profile of height + 1 (axis 0) or width + 1 (axis 1) counters,
// released with free(). 0, or -2 when it can't be had.
int AllocProfile(const LayoutNode* node, int32_t axis, int32_t** profile, int32_t* count);
// Adds the rows (axis 0) or columns (axis 1) each child covers, relative to
// the origin box.
int AddChildExtents(const LayoutNode* node, BoxRect origin, int16_t originValue, int32_t axis, int32_t* profile,
                    int32_t count);
// The same for the node's grandchildren over the node's own box.
int AddGrandchildExtents(const LayoutNode* node, int32_t axis, int32_t* profile, int32_t count);
// Ink runs and blank gaps of a profile, which is rewritten. Every output may
// be null. 1, or 0 for a null profile.
int AnalyzeProfileRuns(int32_t* profile, int32_t count, int32_t minRun, int32_t* meanRun, int32_t* longestRunPos,
                       int32_t* longestRunLen, int32_t* meanGap, int32_t* widestGapPos, int32_t* widestGapLen);

// Whole-degree slope angles of the top and bottom edges between two points.
void SlopeAngles(int32_t x1, int32_t top1, int32_t bottom1, int32_t x2, int32_t top2, int32_t bottom2,
                 int16_t* topAngle, int16_t* bottomAngle);
void CentreSlopeAngles(const LineComponent& a, const LineComponent& b, int16_t* topAngle, int16_t* bottomAngle);

}  // namespace engine
