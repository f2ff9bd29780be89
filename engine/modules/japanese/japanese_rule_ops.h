#pragma once

#include <cstdint>

#include "base/box_rect.h"
#include "modules/cjk/cjk_line_segment.h"
#include "modules/japanese/japanese_line_state.h"

// What the Japanese line rules share: the three edits through which a rule
// changes charPath (merge path positions into one hypothesis, divide a
// hypothesis into its single boxes) and small measures of a path segment.
// Every hypothesis these edits recognise keeps its reading for the rest of
// the line; nothing here frees or clears a hypothesis.
namespace engine::japanese {

// The line mode: rotation + 4 x flow (0 upright, 1 and 3 sideways, 2 upside
// down).
inline int LineMode(const JapaneseLineState& s) {
    return static_cast<int>(s.rotation + 4 * s.flow);
}

// Measures of a hypothesis (node convention box, top >= bottom).
inline int32_t SegWidth(const BoxRect& b) {
    return b.right - b.left + 1;
}
inline int32_t SegHeight(const BoxRect& b) {
    return (b.top >= b.bottom ? b.top - b.bottom : b.bottom - b.top) + 1;
}
// First code and distance (0 and 0xFFFF without candidates).
inline uint16_t SegCode(const cjk::SegmentHypothesis& h) {
    return h.cand.count > 0 ? h.cand.codes[0] : 0;
}
inline int32_t SegDistance(const cjk::SegmentHypothesis& h) {
    return h.cand.count > 0 ? h.cand.dist[0] : 0xFFFF;
}

// Reads hypothesis h with the line's pitch and no context when it is not
// recognised yet, and gives it `newState` (kHypRecognised or kHypChosen).
void RecognizeIfNeeded(JapaneseLineState* state, int h, uint16_t newState);

// The hypothesis spanning from the first box of path position firstPos to
// the last box of lastPos, recognised when it was not (state kHypChosen).
// A non-zero code is put first in its candidate list (an existing entry moves
// to the front, the first distance stays); a forced ellipsis (…) gets first
// distance and score 1000. The path does not change. -1 for a span of more
// than six boxes or bad positions (nothing changes). Unlike the Chinese
// MergeCharacterEntries, the candidate list is kept, not replaced.
int MakeMergedSegment(JapaneseLineState* state, int firstPos, int lastPos, uint16_t code);

// MakeMergedSegment, then path positions firstPos..lastPos become the one
// merged entry (charCount shrinks by lastPos - firstPos). The merged index,
// or -1 with the path and charCount unchanged.
int MergePathPositions(JapaneseLineState* state, int firstPos, int lastPos, uint16_t code);

// Codes of SplitSegmentIntoBoxes.
constexpr uint16_t kSplitAnyReading = 0xFFFF;
// The shape mask the rules pass for tall boxes (classes 1, 2 and 4).
constexpr uint16_t kSplitTallShapes = 15;

// Divides the hypothesis at path position pos into its single boxes when
// one of them (of a shape sharing a bit with shapeMask; 0 any) passes the
// test of `code`: 0 any code below distance 2000; kSplitAnyReading anything;
// 0x81DC or 0x81DD (Shift-JIS) that code at any distance; other codes that
// code below distance 2000. Codes are engine code words. 1 when it divided,
// 0 otherwise (a single box never divides).
int SplitSegmentIntoBoxes(JapaneseLineState* state, int pos, uint16_t code, uint16_t shapeMask);

}  // namespace engine::japanese
