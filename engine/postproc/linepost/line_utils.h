#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/ink_profile.h"
#include "base/layout_tree.h"

// Small measurements on the nodes of a recognised line, and the character
// tests on 16-bit engine codes that the line rules, the text output and the
// CJK page layout share (the ink measurements of one-bit images are in
// base/ink_profile.h). Nothing here keeps state.
//
// Double-byte codes hold their lead byte in the low byte; the code-set tests
// compare lead x 256 + trail. One-bit images: a clear bit is ink, bit 0x80 the
// leftmost pixel, rows padded to 32 bits and counted from the bottom.
namespace engine {

// Character classes of the line rules.
constexpr uint32_t kClassIdeograph = 1;
constexpr uint32_t kClassUpper = 2;
constexpr uint32_t kClassLower = 4;
constexpr uint32_t kClassDigit = 8;
constexpr uint32_t kClassPunctuation = 16;
constexpr uint32_t kClassCjkSymbol = 32;

bool IsLatinLetter(uint16_t code);
bool IsAsciiDigit(uint16_t code);
// 255 or less and neither a Latin letter nor a digit (0 and the space too).
bool IsSingleByteSymbol(uint16_t code);

// Class tests: true writes the class to *cls (which may be null).
bool LatinCaseClass(uint16_t code, uint32_t* cls);
bool IsDigitClass(uint16_t code, uint32_t* cls);
bool IsAsciiPunctuation(uint16_t code, uint32_t* cls);
bool IsBig5Ideograph(uint16_t code, uint32_t* cls);
bool IsBig5Symbol(uint16_t code, uint32_t* cls);
bool IsGbIdeograph(uint16_t code, uint32_t* cls);
bool IsGbSymbol(uint16_t code, uint32_t* cls);
bool IsSjisKanji(uint16_t code, uint32_t* cls);
bool IsSjisSymbol(uint16_t code, uint32_t* cls);
// Shift-JIS hiragana (0x829F-0x82F1), katakana (0x8340-0x8396) or a kanji of
// levels 1 and 2 and the vendor rows (0x889F-0xEEEC); the trail byte is not
// checked on its own. Class: ideograph.
bool IsSjisKanaOrKanji(uint16_t code, uint32_t* cls);
bool IsKsHangulOrHanja(uint16_t code, uint32_t* cls);
bool IsKsSymbol(uint16_t code, uint32_t* cls);

// Mean width of the blank column runs between the line's characters within
// first..last (children sticking out of the span and kind-2 children are
// passed over; a character's right edge column is not marked). 0 when there
// is no run or no memory.
int32_t MeanGapWidth(const LayoutNode* line, int32_t first, int32_t last);

// Mean width (low 32 bits; each width capped at the line height) and mean
// height (high 32 bits) of the line's children; (1, 1) without children.
uint64_t MeanCharSize(const LayoutNode* line);
inline int32_t MeanCharSizeWidth(uint64_t size) {
    return static_cast<int32_t>(size & 0xFFFFFFFFu);
}
inline int32_t MeanCharSizeHeight(uint64_t size) {
    return static_cast<int32_t>(size >> 32);
}

}  // namespace engine
