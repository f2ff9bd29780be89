#include "modules/korean/korean_segment.h"

namespace engine::korean {

uint16_t BoxShapeClass(int32_t, int32_t) { return 0; }
int16_t ClassifyBoxShapes(const LayoutNode*, int32_t, BoxSize*, int16_t*, uint16_t*, SizeStats*, SizeStats*,
                          SizeStats*) {
    return 0;
}
void BoxSizeStatistic(const int16_t*, int, float* typical, float* second, bool) { *typical = *second = 0; }
int16_t SearchSegmentationPath(KoreanLineContext*, uint16_t*, uint16_t*, float, float, float) { return 0; }
int ChooseSegmentationPath(KoreanLineContext*) { return 1; }
void CommitSegmentationPath(KoreanLineContext*) {}
int EnsureSegmentHypothesis(KoreanLineContext*, int, int, bool) { return -1; }
int MergeSegmentsIntoHypothesis(KoreanLineContext*, int, int, uint16_t) { return -1; }
int MergeSegments(KoreanLineContext*, int, int, uint16_t) { return -1; }
int32_t SegmentRangeByLattice(KoreanLineContext*, int32_t, uint16_t*, int16_t*, int, int, uint16_t) { return -1; }
void RefineSegmentationPath(KoreanLineContext*) {}

}  // namespace engine::korean
