#pragma once

#include <cstdint>

#include "layout/line_records.h"

// Putting the pieces of broken characters back together on the component
// list of the general line finder. A merge keeps the first component and
// unlists the other; pool records are never handed out again.
namespace engine {

constexpr int16_t kNoDistance = 999;
constexpr int32_t kMaxOverlapList = 10;

// Neighbour slots: 0 above, 1 below, 2 left, 3 right.
struct NearestComponents {
    LineComponent* items[4];
    int16_t dist[4];
};

int FourNearestComponents(LineWorkArea* work, LineComponent* comp, NearestComponents* out, int32_t skipUndecided);
int OfferNearestComponent(const LineComponent* comp, LineComponent* other, NearestComponents* out);
int MergeBrokenComponents(LineComponent* comp, LineWorkArea* work, int32_t aspectNum, int32_t aspectDen,
                          int32_t bigSize, int32_t maxSpan, LineComponent** cursor);
int MergeNeighbourPart(LineComponent* comp, int32_t which, const NearestComponents& near, bool big, LineWorkArea* work,
                       bool vertical, int32_t aspectNum, int32_t aspectDen, int32_t maxSpan, LineComponent** cursor);
int CollectOverlappingComponents(LineWorkArea* work, LineComponent* comp, LineComponent** cursor);
// list[1..n] are the overlapping components (list[0] unused).
int MergeOverlappingComponents(LineWorkArea* work, LineComponent* comp, LineComponent** list, int32_t n,
                               LineComponent** cursor);

}  // namespace engine
