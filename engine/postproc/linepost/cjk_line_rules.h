#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "base/recog_mode.h"

// Repairs of the Latin letters, digits and punctuation inside lines that a
// CJK recogniser read (engine codes 0-4): dot pairs and stroke numerals on
// lines of turned characters, context rules per code set (Big5 for codes 0
// and 1, GB for 2, Shift-JIS for 3, KS X 1001 for 4) and the comma rules.
// Double-byte codes hold their lead byte in the low byte.
namespace engine {

// Character nodes that the mixed CJK-and-Latin recognition took over from
// its Latin pass carry this attribute word.
constexpr uint32_t kLatinPassAttr = 69;

// Double-byte code written lead byte first (0xA440) as the 16-bit engine code.
constexpr uint16_t DbcsCode(uint16_t leadFirst) {
    return static_cast<uint16_t>((leadFirst >> 8) | ((leadFirst & 0xFF) << 8));
}

void ApplyCjkLineRules(const BITMAPPTR& image, const RecogModeOptions& options, LayoutTree* tree, LayoutNode* line);

// '.' '.' become ':' and '.' followed by ',' or '\'' becomes ';'.
void MergeDotPairs(LayoutTree* tree, LayoutNode* line);
// Cuts dash-like and stroke-numeral glyphs at their blank columns and labels
// the pieces by their number of strokes.
void SplitStrokeNumerals(const BITMAPPTR& image, const RecogModeOptions& options, LayoutTree* tree, LayoutNode* line);
// Inserts one node before p per run of two or more inked columns of p's
// box (first code 0, count 0). The number of pieces + 1; 0 when the box
// cannot be cut out.
int SplitNodeAtInkGaps(const BITMAPPTR& image, LayoutTree* tree, LayoutNode* p);

void ApplyCjkContextRules(int16_t code, LayoutTree* tree, LayoutNode* line, int32_t rotation, uint16_t classFlags);
void ApplyChineseRules(int16_t code, LayoutNode* line, int32_t e, int32_t rotation, uint16_t classFlags);
void ApplyJapaneseRules(int16_t code, LayoutNode* line, int32_t e, int32_t rotation);
void ApplyKoreanRules(int16_t code, LayoutNode* line, int32_t e, int32_t rotation);
void ApplyCommaRules(int16_t code, LayoutNode* line);

// '0', 'O', 'o', or one of the numerals one to ten or the zero mark of the
// code set.
bool IsZeroOrNumeral(int16_t code, uint16_t c);
// c i j k o p s u v w x z and their capitals; only the low byte is used.
uint8_t ToUpperLookalike(uint8_t c);
uint8_t ToLowerLookalike(uint8_t c);

uint32_t ClassifyAsciiCode(uint16_t c);
uint32_t ClassifyBig5Code(uint16_t c);
uint32_t ClassifyGbCode(uint16_t c);
uint32_t ClassifySjisCode(uint16_t c);
uint32_t ClassifyKsCode(uint16_t c);
// Brings `c` to the front of p's candidates (inserted with distance 0 when
// absent) unless its class shares no bit with `mask`.
void AddCandidateWithClass(int16_t code, LayoutNode* p, uint32_t mask, uint16_t c);

// The special codes of one code set (0 where the set has none).
struct CjkCodeForms {
    uint16_t fullStop, zeroMark, fullComma, ideoComma;
    uint16_t one, two, three, ten;
    uint16_t rightQuote, leftQuote, graveMark, romanOne, romanFive, le, ke;
    uint16_t turnedLeftParen, turnedRightParen, apostrophe;
    uint16_t numerals[11];  // one to ten, then the zero mark
};
// Big5 for codes 0, 1 (and anything outside 0-4), GB for 2, Shift-JIS for 3,
// KS X 1001 for 4.
const CjkCodeForms& CjkFormsFor(int16_t code);

}  // namespace engine
