#pragma once

#include <algorithm>
#include <cstdint>

#include "modules/common/char_node_store.h"
#include "modules/common/lang_module.h"
#include "modules/common/line_recognition.h"

// The steps of the passes that cut touching glyphs apart and unite broken
// ones, open to the module tests.
namespace engine::modules {

// The score of a node that has none: worse than any distance.
constexpr uint16_t kNoScore = 65535;

// The distance of a node's first candidate that fits its position.
inline uint16_t NodeScore(const LangModule& module, const CharNode* n) {
    return FittingCandidateDistance(module, n->classes, n->distances, std::min<int>(n->candidateCount, kCandidateSlots),
                                    n->positionFlags);
}

inline BoxRect BoxOf(const CharNode* n) {
    return BoxRect{n->left, n->top, n->right, n->bottom};
}

// Splits a node at its cut columns or at an ink valley; false when the node
// stays whole.
bool SplitGlyphNode(LineContext& context, CharNode* node, int W, int H, bool wide);
// 0 no split, 1 a cut at cuts[0], 2 cuts at cuts[0] and cuts[1].
int TryCutColumns(LineContext& context, uint16_t* cuts, int count, CharNode* node, int W, int H);
// Splits a node in two at its best ink valley; `kind` 0 for the touching
// pass, 1-3 for unsure glyphs. True when the node was split.
bool SplitAtInkValley(LineContext& context, CharNode* node, int W, int H, const uint16_t* inkCounts, uint16_t score,
                      int kind);
// The node's word with `slots` copies of its letter at its place.
void WordTemplateForSplit(const LangModule& module, const CharNode* node, char* text, int* position, int* length,
                          int slots);
int CountDigitsOutside(const char* text, int position, int slots);

// Horizontal distance between the ink of two neighbours compared within a
// few rows of each other, and the same in equal rows only (`sameRow`); 2T
// (T the line's top row) when nothing could be compared.
int16_t InkGapBetween(const CharNode* r, const CharNode* s, int lineTop, int16_t* sameRow);
// True when both nodes could be halves of a double quote.
bool IsQuotePair(const LangModule& module, const CharNode* r, const CharNode* s, int H);

}  // namespace engine::modules
