#include "modules/japanese/japanese_segment.h"

#include "base/engine_status.h"

namespace engine::japanese {

int JapaneseLineState::PrepareHypotheses(const BoxRect*, const int16_t*) {
    return kStatusBadArgument;
}
uint16_t BoxShapeClass(int32_t, int32_t) {
    return 0;
}
uint16_t BoxRelationBit(const BoxRect&, const BoxRect&) {
    return 0;
}
int16_t ClassifyBoxShapes(const LayoutNode*, int32_t, BoxSize*, int16_t*, uint16_t*, SizeStat*, SizeStat*, SizeStat*) {
    return 0;
}
void SizeStatistics(const int16_t*, int, float* typical, float* second, int) {
    *typical = 0.0f;
    *second = 0.0f;
}
bool BoxesOverlapVertically(const BoxRect&, const BoxRect&) {
    return false;
}
bool HeightRatioAtLeast3(const BoxRect&, const BoxRect&) {
    return false;
}
bool WidthRatioAtLeast3(const BoxRect&, const BoxRect&) {
    return false;
}
uint16_t SegmentShapeWord(int32_t, int32_t, int32_t) {
    return 0;
}
int32_t SegmentScore(const JapaneseLineState&, const BoxRect&, uint16_t, int32_t distance, int32_t, int32_t) {
    return distance;
}
void RecognizeSegment(JapaneseLineState*, int, int32_t, uint16_t, bool) {}
void InsertCandidateCode(CandidateList*, uint16_t, int) {}
void RescoreWithCodeList(JapaneseLineState*, int, const uint16_t*) {}
void CheckNumeralAlternative(JapaneseLineState*, int) {}
int SpanHypothesisBox(const JapaneseLineState&, int, int, cjk::SegmentHypothesis*) {
    return 0;
}
const uint16_t kNumeralLikeCodes[16] = {};
bool IsNumeralLikeCode(uint16_t) {
    return false;
}
bool IsDigitLikeCode(uint16_t) {
    return false;
}
bool IsNotThinMark(uint16_t) {
    return true;
}
int16_t SearchSegmentationPath(JapaneseLineState*, uint16_t*, uint16_t*, float, float, float) {
    return 0;
}
int ChooseSegmentation(JapaneseLineState*) {
    return 1;
}
void RecognizeSegmentationPath(JapaneseLineState*) {}
uint16_t CodeTypeOf(uint16_t) {
    return 0;
}
int32_t SegmentBoxRange(JapaneseLineState*, int32_t, uint16_t*, int16_t*, int, int, uint16_t) {
    return -1;
}
int32_t SegmentBoxRangeByWidth(JapaneseLineState*, int32_t, uint16_t*, int16_t*, int, int) {
    return -1;
}

}  // namespace engine::japanese
