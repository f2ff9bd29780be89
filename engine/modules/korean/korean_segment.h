#pragma once

#include <cstdint>

#include "base/layout_tree.h"
#include "modules/korean/korean_line_state.h"

// Segmentation of a Korean text line: which neighbouring boxes of the line
// form one character. The boxes are measured and classified by shape, the
// line is grouped greedily under one pitch (twice when it shows two sizes,
// the better grouping chosen stretch by stretch by recognition), every
// character is read with the character before it as context, and doubtful
// characters are divided again by the minimum-cost lattice.
namespace engine::korean {

// ---------------------------------------------------------------------------
// Box shapes and size statistics.

// Shape classes of a box (the first that holds).
constexpr uint16_t kShapeTallNarrow = 1;  // 2h >= 5w
constexpr uint16_t kShapeTall = 2;        // 2h >= 3w
constexpr uint16_t kShapeFlatWide = 16;   // 2w >= 5h
constexpr uint16_t kShapeFlat = 32;       // 2w >= 3h
// Added when the box lies inside its neighbour's height band shrunk by a
// quarter at each end (the neighbour before; after in vertical flow).
constexpr uint16_t kShapeInsideNeighbour = 256;

uint16_t BoxShapeClass(int32_t width, int32_t height);

// Measures the line's child boxes in order into boxSizes, boxGaps and
// boxShapes (300 slots each) and the three statistics. The box count; 300
// (statistics unset) when the line has more than 299 boxes.
int16_t ClassifyBoxShapes(const LayoutNode* lineNode, int32_t flow, BoxSize* boxSizes, int16_t* boxGaps,
                          uint16_t* boxShapes, SizeStats* widthStats, SizeStats* heightStats, SizeStats* gapStats);
// Typical and second-cluster value of n values (gaps: no floor for small
// values).
void BoxSizeStatistic(const int16_t* values, int n, float* typical, float* second, bool gaps);

// ---------------------------------------------------------------------------
// Grouping and commitment.

// Link flags of the grouping search.
constexpr uint16_t kLinkLabelMask = 0x0FFF;
constexpr uint16_t kLinkNarrowStart = 0x2000;
constexpr uint16_t kLinkJoins = 0x4000;
constexpr uint16_t kLinkBreak = 0x8000;

// Groups the boxes under width, height and gap estimates: pathOut
// (boxCount slots) receives the groups' hypotheses in reading order; a
// group hypothesis whose entry in states is 0 gets its union box and state
// 1. The number of entries written.
int16_t SearchSegmentationPath(KoreanLineContext* ctx, uint16_t* states, uint16_t* pathOut, float width, float height,
                               float gap);
// The search under the typical sizes, compared stretch by stretch with one
// under the second sizes when the line shows two widths and two gaps:
// pathIndexes, pathLength, pitch. 1, or 0 when the second search's arrays
// cannot be allocated.
int ChooseSegmentationPath(KoreanLineContext* ctx);
// Reads the path's characters with their predecessors as context, notes the
// first colon (colonBox, colonLeadSize), commits them (state 3) and builds
// segments and segmentCount.
void CommitSegmentationPath(KoreanLineContext* ctx);

// The hypothesis of boxes first..last, given its union box and, unless
// noRecognition, recognised at the pitch and committed when it was not yet
// recognised. -1 for more than six boxes or a range outside the line.
int EnsureSegmentHypothesis(KoreanLineContext* ctx, int firstBox, int lastBox, bool noRecognition);
// The hypothesis from the first box of segment i to the last box of
// segment j; with a forced code (not 0) that code is put first (or becomes
// its only reading at distance 1500). -1 when it cannot be made.
int MergeSegmentsIntoHypothesis(KoreanLineContext* ctx, int i, int j, uint16_t forcedCode);
// MergeSegmentsIntoHypothesis, and segments first..last become that one
// entry. -1 (nothing changed) when it cannot be made.
int MergeSegments(KoreanLineContext* ctx, int first, int last, uint16_t forcedCode);

// ---------------------------------------------------------------------------
// The lattice and refinement.

// Divides boxes firstBox..lastBox into runs of one to six boxes with the
// smallest total of boxes x score (+ 500 a box when the best code's kind
// shares a bit with kindMask and its low bit is 0). pathOut (lastBox -
// firstBox + 1 slots) receives the runs' hypotheses last first, countOut
// their number; each is recognised. The total, or -1 (nothing written) for
// a bad range or no memory.
int32_t SegmentRangeByLattice(KoreanLineContext* ctx, int32_t pitch, uint16_t* pathOut, int16_t* countOut, int firstBox,
                              int lastBox, uint16_t kindMask);
// Re-segments the doubtful stretches of the committed segments.
void RefineSegmentationPath(KoreanLineContext* ctx);

}  // namespace engine::korean
