#pragma once

#include <cstdint>

#include "modules/common/lang_module.h"

// Re-segmentation of one badly cut word: every run of one to four
// neighbouring segments is recognised as a glyph, the cheapest coverings of
// the segments are read against the English word list, and the best reading
// is written back as character nodes.
namespace engine::english {

constexpr int kLatticeSegments = 80;
constexpr int kLatticeMaxSpan = 4;
constexpr int kLatticeCandidates = 10;
constexpr int32_t kRejectedSpan = 999999;

// One run of segments recognised as a glyph.
struct LatticeNode {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t count = 0;
    uint16_t codes[kLatticeCandidates] = {};
    uint16_t distances[kLatticeCandidates] = {};
    int32_t bestDistance = kRejectedSpan;
};

// Recognises a temporary glyph node (box and bitmap set) into its
// candidate list; the engine's recogniser unless a test installs another.
using LatticeRecognizer = int16_t (*)(modules::LineContext& context, modules::CharNode* node, int widthEstimate,
                                      int heightEstimate);
// Returns the recogniser it replaces; null restores the engine's.
LatticeRecognizer SetLatticeRecognizer(LatticeRecognizer recognizer);

}  // namespace engine::english
