#pragma once

#include <cstdint>

#include "modules/chinese/chinese_line_state.h"

// The line rules of the Chinese line recogniser: after segmentation, each
// rule looks over charPath for one kind of error the statistics and the
// lattice miss (a bracket split in halves or swallowed by a neighbour, a
// character cut into halves or specks, an over-wide merge) and repairs it by
// merging entries, splitting an entry into its boxes or forcing a code. No
// rule forms a character of more than six boxes, and charPath never holds
// more entries than the line has boxes.
//
// Codes are engine codes (lead byte in the low byte).
namespace engine::chinese {

// Box shape bits of a tall box (very tall, 5:2, 3:2).
constexpr uint16_t kTallShapes = 1 | 2 | 4;

// Splits charPath entry `entry` into its single boxes when one of them whose
// shape word has a bit of shapeMask reads `code` at a distance below 2000.
bool SplitEntryAtCode(ChineseLineState* state, int entry, uint16_t code, uint16_t shapeMask);
// The same (distance at most 1999), when in addition the single box beside
// that box (before it for side 1, after it for side 2) reads one of the five
// neighbourCodes (0 entries never match).
bool SplitEntryAtCodeWithNeighbour(ChineseLineState* state, int entry, uint16_t code, const uint16_t* neighbourCodes,
                                   uint16_t shapeMask, int side);

// The rules, in the order ApplyLineRules runs them.
// Brackets read as two halves of a zero, and brackets merged into a
// neighbour.
void SplitBracketPairs(ChineseLineState* state);
// The typical sizes of digits, Chinese characters and Latin letters
// (digitHeight ... letterWidth).
void MeasureCharacterMetrics(ChineseLineState* state);
// A full-height character cut into a narrow left and right half.
void MergeNarrowHalves(ChineseLineState* state);
// Merges of several boxes wider or lower than a Chinese character, divided
// again by the lattice.
void ResegmentOversizeMerges(ChineseLineState* state);
// Narrow strokes of 州, 洲, 圳 and 小 read apart, joined.
void MergeStrokeRuns(ChineseLineState* state);
// Specks joined to the Chinese character they lie against.
void MergeSpecks(ChineseLineState* state);
// Narrow pieces that together make a square character, joined when the
// joined reading scores better than the pieces.
void MergeNarrowPieces(ChineseLineState* state);

}  // namespace engine::chinese
