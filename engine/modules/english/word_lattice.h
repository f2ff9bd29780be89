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
// The search's work area: one zeroed block per call.
constexpr int32_t kLatticeWorkBytes = 204800;

// One run of segments recognised as a glyph; it lives in the zeroed work
// area. A span too wide to be a glyph, without ink, or that the recogniser
// could not read has no candidates and best distance kRejectedSpan.
struct LatticeNode {
    int16_t left, top, right, bottom;  // the span's ink, rows upward
    uint16_t count;
    uint16_t codes[kLatticeCandidates];  // output codes, best first
    uint16_t distances[kLatticeCandidates];
    int32_t bestDistance;
};

// Recognises a temporary glyph node (box and bitmap set) into its
// candidate list; the engine's recogniser unless a test installs another.
using LatticeRecognizer = int16_t (*)(modules::LineContext& context, modules::CharNode* node, int widthEstimate,
                                      int heightEstimate);
// Returns the recogniser it replaces; null restores the engine's.
LatticeRecognizer SetLatticeRecognizer(LatticeRecognizer recognizer);

}  // namespace engine::english
