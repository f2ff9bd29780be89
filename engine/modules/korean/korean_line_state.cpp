/*
 * Sets up and tears down a line's search storage; preparation starts with a release and each
 * failure leaves nothing held, so one context can be prepared repeatedly.
 */
#include "modules/korean/korean_line_state.h"

#include <new>

#include "base/engine_status.h"

namespace engine::korean {

int KoreanLineContext::PrepareHypotheses() {
    ReleaseHypotheses();
    if (lineNode == nullptr || boxCount < 1 || boxCount > kMaxLineBoxes) return kStatusBadArgument;
    try {
        pathIndexes.assign(static_cast<size_t>(boxCount), 0);
        segments.assign(static_cast<size_t>(boxCount), 0);
    } catch (const std::bad_alloc&) {
        ReleaseHypotheses();
        return kStatusBadArgument;
    }
    if (hypotheses.Create(boxCount) != kStatusOk) {
        ReleaseHypotheses();
        return kStatusBadArgument;
    }
    int k = 0;
    // Stops at whichever runs out first, children or boxCount, so surplus children are ignored.
    for (const LayoutNode* n = lineNode->child; n != nullptr && k < boxCount; n = n->next, ++k) {
        hypotheses.at(k).box = n->box;
        hypotheses.at(k).value = n->boxValue;
    }
    return kStatusOk;
}

void KoreanLineContext::ReleaseHypotheses() {
    hypotheses = cjk::HypothesisStore{};
    // Swapping with an empty temporary gives the memory back, which clear() would not do.
    std::vector<uint16_t>().swap(pathIndexes);
    std::vector<uint16_t>().swap(segments);
    pathLength = 0;
    segmentCount = 0;
}

}  // namespace engine::korean
