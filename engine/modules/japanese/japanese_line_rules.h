#pragma once

#include "modules/japanese/japanese_line_state.h"

// The line rules of the Japanese line recogniser: after the re-segmentation
// of doubtful characters, each rule looks over charPath for one kind of
// error (Latin runs of addresses, bracket pairs, pieces of one character read
// apart, over-wide merges, sideways numerals, dashes, sound marks) and
// repairs it by merging entries, dividing them again or forcing a code.
// ApplyLineRules runs them in the order below.
namespace engine::japanese {

void ApplyLineRules(JapaneseLineState* state);

// The rules, in the order ApplyLineRules runs them.
void ResegmentAddressLatinRun(JapaneseLineState* state);
void PairParentheses(JapaneseLineState* state);
void EstimateCharClassSizes(JapaneseLineState* state);
void ResegmentWideSidewaysSegments(JapaneseLineState* state);
void SplitTwoBoxKanjiIntoLatin(JapaneseLineState* state);
void MergeThreePieces(JapaneseLineState* state);
void ComposePairs(JapaneseLineState* state);
void MergeSmallFragments(JapaneseLineState* state);
void MergeNarrowPieces(JapaneseLineState* state);
void SplitWideNumeralsSideways(JapaneseLineState* state);
void ShiftSegmentBoundaries(JapaneseLineState* state);
void ReadDigitsAfterMark(JapaneseLineState* state);
void MergeFinalPairSideways(JapaneseLineState* state);
void ReadSidewaysNumerals(JapaneseLineState* state);
void FixDashesSideways(JapaneseLineState* state);
void MergeDashPieces(JapaneseLineState* state);
void MergeToKanjiWidth(JapaneseLineState* state);
void MergeHalfWidthPieces(JapaneseLineState* state);
void AttachSoundMarks(JapaneseLineState* state);
void ResplitByKanjiWidth(JapaneseLineState* state);
void MergeNarrowSymbolRuns(JapaneseLineState* state);

// Run by FixDashesSideways before its own work.
void SplitStrokeNumeralsSideways(JapaneseLineState* state);

// Offered to the recogniser; ApplyLineRules does not run them.
void MergeLargeKanjiPieces(JapaneseLineState* state);
void SplitIsolatedKanjiSegments(JapaneseLineState* state);
void MergeNarrowPairs(JapaneseLineState* state);
void PromoteHiddenOpeningMark(JapaneseLineState* state);

// Offered with the number and width rules; no rule runs them.
// A kana that takes a voiced or semi-voiced sound mark (か-ど, は-ぽ, カ-ド,
// ハ-ポ, ヴ).
bool CanTakeSoundMark(uint16_t code);
// A line about as tall as wide whose characters together are too: all of
// them become one character.
void MergeSquareLine(JapaneseLineState* state);
// Whether a path hypothesis is a character the width re-split keeps: a
// confident kana, digit or letter, a piece about kanjiWidth wide, and a few
// readings that are narrow by nature.
bool IsSettledSegment(const cjk::HypothesisStore& hyp, int index, int32_t kanjiWidth, bool sideways);
// A rule-shaped operation that changes nothing (0).
int IdleLineRule(JapaneseLineState* state);

// The narrow kana (り イ タ ト ド ヒ ミ メ リ 号 卜) and the corner brackets 「 」.
bool IsNarrowKanaCode(uint16_t code);

}  // namespace engine::japanese
