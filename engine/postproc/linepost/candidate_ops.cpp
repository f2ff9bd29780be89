/*
 * Reorders the ranked character codes of a layout node in place. An index outside the candidate
 * array leaves the node unchanged. When a code is inserted, the count and resultFlag are updated
 * together, so they agree.
 */
#include "postproc/linepost/candidate_ops.h"

#include <algorithm>
#include <utility>

namespace engine {

void SwapCandidates(LayoutNode* node, int i, int j) {
    if (i < 0 || j < 0 || i >= kMaxCandidates || j >= kMaxCandidates) return;
    std::swap(node->cand.codes[i], node->cand.codes[j]);
}

void PlaceCandidateAt(LayoutNode* node, uint16_t code, int index) {
    if (index < 0 || index >= kMaxCandidates) return;
    CandidateList& c = node->cand;
    const int count = std::min<int>(c.count, kMaxCandidates);
    for (int k = 0; k < count; ++k) {
        if (c.codes[k] == code) {
            std::swap(c.codes[index], c.codes[k]);
            return;
        }
    }
    const int grown = std::min(count + 1, kMaxCandidates);
    // Moves from the end down so that no code is overwritten before it is copied: X placed at 0 in
    // A B gives X A B.
    for (int k = grown - 1; k > index; --k) c.codes[k] = c.codes[k - 1];
    c.codes[index] = code;
    c.count = static_cast<uint16_t>(grown);
    node->resultFlag = static_cast<uint16_t>(grown);
}

bool IsAmongTopCandidates(const LayoutNode* node, uint16_t code) {
    const int n = std::min<int>(node->cand.count, 5);
    for (int k = 0; k < n; ++k) {
        if (node->cand.codes[k] == code) return true;
    }
    return false;
}

}  // namespace engine
