#pragma once

#include <cstdint>

#include "layout/line_records.h"

// Connected components of the general line finder: contour tracing over the
// unpacked page, noise and shape rejection, thinning of crowded pages, the
// typical character size, and the small measures the later stages share.
namespace engine {

// Pixel codes while components are traced.
constexpr uint8_t kTraceKept = 0;      // ink of a kept component
constexpr uint8_t kTraceRejected = 2;  // ink of a rejected component
constexpr uint8_t kTraceExamined = 4;  // paper looked at by a trace

// Components above this count are thinned before line building.
constexpr int32_t kThinComponentLimit = 12000;

struct TraceResult {
    int32_t startX, startY, startDir;                 // in
    int32_t width, height, left, top, right, bottom;  // out
};

int FindLineComponents(LineWorkArea* work);
int32_t TraceContour(LineWorkArea* work, TraceResult* trace, int16_t label);
int MakeLineComponent(LineWorkArea* work, LineComponent** out, const TraceResult& trace);
LineComponent* AllocLineComponent(LineWorkArea* work);
int ThinLineComponents(LineWorkArea* work);
int32_t DropSmallComponents(LineWorkArea* work, int32_t size);
int EstimateLineCharSize(LineWorkArea* work, CompSizeStats& stats, int32_t* total, int32_t* small,
                         int32_t modeCounts[2]);
void RaiseCharSizeFromLines(LineWorkArea* work, CompSizeStats& stats);

int32_t LineThickness(const LineChain& line);
template <class Record>
int32_t CompWidth(const Record& r) {
    return int32_t{r.box.right} - r.box.left + 1;
}
template <class Record>
int32_t CompHeight(const Record& r) {
    return int32_t{r.box.bottom} - r.box.top + 1;
}
void BoxUnion(const BoxRect& a, const BoxRect& b, BoxRect* out);
// a absorbs b: a's box grows, b leaves the component list.
void MergeLineComponents(LineWorkArea* work, LineComponent* a, LineComponent* b);

}  // namespace engine
