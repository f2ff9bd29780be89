#pragma once

#include <cstdint>

// Character class tests of the Japanese line steps that the shared ones
// (postproc/linepost/line_utils.h) do not cover. Codes are engine code words:
// a double-byte code has its lead byte in the low 8 bits.
namespace engine::cjk {

// Shift-JIS hiragana 829F-82F1, katakana 8340-8396 or kanji 889F-EEEB (lead
// byte first).
bool IsKanaOrKanjiCode(uint16_t code);
// A single-byte code 1-255 that is neither a Latin letter nor a digit; 0 is
// not a symbol.
bool IsSingleByteSymbolCode(uint16_t code);
// Height class of a Latin letter in the line rules' size tests: 8 full
// height (capitals and letters with an ascender or descender that the rules
// use), 2 x-height (a e m n r), 0 any other code.
int LatinLetterHeightClass(uint16_t code);

}  // namespace engine::cjk
