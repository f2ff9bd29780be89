#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "modules/common/lang_module.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"

// Pieces the modules' interface calls (RecognizeLine, RecognizeGlyph) and
// their glyph recognisers share: the guard of a call's tree, the shape hint
// of a glyph, the unclassified glyph, a trimmed glyph's new reading and the
// result layout of a glyph call.
namespace engine::modules::call_support {

// The tree of one call, destroyed however the call ends.
struct TreeGuard {
    LayoutTree* tree;
    ~TreeGuard() { LayoutTree::Destroy(tree); }
};

// The confidence byte of a classifier distance: distance / 32, 255 from 4096
// on.
inline uint8_t DistanceConfidence(uint16_t distance) {
    return distance > 4095 ? 255 : static_cast<uint8_t>(distance >> 5);
}

// The shape hint of a glyph w x h on a line of typical glyph size W x H.
inline uint16_t ShapeHint(int w, int h, int W, int H) {
    if (H < 2 * h) return (3 * w < h && 2 * w < W) ? kHintNarrow : 0;
    return W < 2 * w ? kHintFlat : kHintSmall;
}

// The shape hint a caller's shape type asks for: 1 narrow, 2 flat, 3 small,
// else none.
inline uint16_t HintOfShapeType(int shapeType) {
    switch (shapeType) {
        case 1: return kHintNarrow;
        case 2: return kHintFlat;
        case 3: return kHintSmall;
        default: return 0;
    }
}

// A glyph that could not be classified, or a space: one candidate of the
// space value at distance 1.
inline void MakeSpace(CharNode* node) {
    node->space = 1;
    node->candidateCount = 1;
    node->classes[0] = kSpaceCode;
    node->distances[0] = 1;
    node->status = 1;
}

// A node takes the reading of a trimmed part of itself: the part's bitmap
// and rows, the candidates of `list`, the part's ink and position word.
inline void TakeTrimmedReading(CharNode* n, line_support::NodeBitmap bitmap, int top, int bottom,
                               const CandidateList& list, int64_t ink, uint16_t positionFlags) {
    line_support::SetNodeBitmap(n, std::move(bitmap));
    n->top = static_cast<int16_t>(top);
    n->bottom = static_cast<int16_t>(bottom);
    n->candidateCount = list.count;
    std::memcpy(n->classes, list.classes, sizeof n->classes);
    std::memcpy(n->distances, list.distances, sizeof n->distances);
    n->status = list.status;
    n->pixelCount = static_cast<int32_t>(ink);
    n->positionFlags = positionFlags;
}

// The result of a glyph call: the count, `count` codes (codeAt(i), one byte
// each) and the confidence of the best candidate, 255 when there is none.
template <typename CodeAt>
void WriteGlyphResult(uint8_t* out, int count, CodeAt codeAt, uint16_t bestDistance) {
    out[0] = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) out[1 + i] = static_cast<uint8_t>(codeAt(i));
    out[1 + count] = count == 0 ? 255 : DistanceConfidence(bestDistance);
}

}  // namespace engine::modules::call_support
