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
// shape word has a bit of shapeMask (0: any box) reads `code` at a distance below 2000.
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
// Two components of one character read as two characters (言 + 舌), and
// pairs of marks or letters that make one ('V' 'v' as 'w', two raised
// commas as a quote, '.' ',' in vertical text as ';').
void MergeComponentPairs(ChineseLineState* state);
// Runs of flat pieces in the line's middle band joined into one dash.
void MergeDashRuns(ChineseLineState* state);
// Narrow neighbours that together are as wide as a Chinese character.
void MergeToCharacterWidth(ChineseLineState* state);
// A narrow letter or digit between Chinese characters joined to the
// neighbour it completes to a Chinese character's size.
void MergeNarrowAlphanumeric(ChineseLineState* state);
// A line no wider than 1.2 times its height holds one character.
void MergeSquareLine(ChineseLineState* state);
// Runs of doubtful pieces divided again into groups as wide as a Chinese
// character.
void RegroupDoubtfulRuns(ChineseLineState* state);
// (Big5) a closing bracket and its comma read together as 勺, split apart.
void SplitHookMisreadings(ChineseLineState* state);

// One row of the component pairs: on the set (1 GB, 0 Big5) the entry
// reading `first` (or `firstOther` when not 0) followed by one reading
// `second` is the character `result`. National codes, lead byte first;
// `text` spells the row (first, second, result) for the reader and the
// table test.
struct ComponentPair {
    uint8_t simplified;
    uint16_t first, firstOther, second, result;
    const char* text;
};
inline constexpr ComponentPair kComponentPairs[] = {
    {0, 0xA8A5, 0, 0xA5E8, 0xB8D3, "言亥該"}, {0, 0xA8A5, 0, 0xA451, 0xAD70, "言十計"},
    {0, 0xA8AE, 0, 0xB14D, 0xC2E0, "車專轉"}, {0, 0xA8A5, 0, 0xA476, 0xB04F, "言己記"},
    {0, 0xA8A5, 0, 0xA6DE, 0xB8DC, "言舌話"}, {0, 0xA5D5, 0xA6DB, 0xA463, 0xAABA, "白自勺的"},
    {0, 0xA8BB, 0, 0xA476, 0xB074, "酉己配"}, {0, 0xA44F, 0, 0xA466, 0xA55B, "力口加"},
    {1, 0xD3CF, 0, 0xBCBA, 0xC5E4, "酉己配"}, {1, 0xC1A6, 0, 0xBFDA, 0xBCD3, "力口加"},
};

}  // namespace engine::chinese
