#pragma once

#include <cstdint>

#include "modules/korean/korean_line_state.h"

// The Korean line rules: corrections of the committed segmentation that know
// the shapes of Korean text (brackets hidden in merged segments, halves of
// syllables, a vowel stroke cut off its syllable, two-piece punctuation, dash
// runs, segments too wide for one syllable), and the measurement of the
// line's typical digit, syllable and letter sizes that they and the
// per-character rules rely on. Each rule reads the segment list as the one
// before left it and keeps segmentCount correct.
namespace engine::korean {

// The nine rules in their order.
void ApplyLineRules(KoreanLineContext* ctx);

void RepairBracketPairs(KoreanLineContext* ctx);
// digitHeight/Width, hangulHeight/Width, letterHeight/Width (0: not
// measured); all stay 0 when the working buffer cannot be had.
void MeasureSegmentSizes(KoreanLineContext* ctx);
void JoinHalfSyllables(KoreanLineContext* ctx);
void SplitWideMergedSegments(KoreanLineContext* ctx);
void MergeNarrowIntoSquare(KoreanLineContext* ctx);
void AttachVowelStroke(KoreanLineContext* ctx);
void MergePunctuationPairs(KoreanLineContext* ctx);
void MergeDashRuns(KoreanLineContext* ctx);
void MergeNarrowToHangulBox(KoreanLineContext* ctx);

// When a box of the segment at `position` whose shape class shares a bit
// with shapeMask reads `code` below 1850 on its own, the segment is replaced
// by its single boxes (each read and committed): 1. Else 0.
int SplitSegmentForCode(KoreanLineContext* ctx, int position, uint16_t code, uint16_t shapeMask);

}  // namespace engine::korean
