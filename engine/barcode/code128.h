#pragma once

// Code 128: start character A, B or C, data characters, modulo-103 check
// character and stop character, read through the three code sets.

#include <array>
#include <cstdint>

namespace engine::barcode {

// The six element widths of the symbol characters 0 to 102, read as a decimal
// number, first element first.
inline constexpr std::array<int32_t, 103> kCode128Patterns = {
    212222, 222122, 222221, 121223, 121322, 131222, 122213, 122312, 132212, 221213, 221312, 231212, 112232,
    122132, 122231, 113222, 123122, 123221, 223211, 221132, 221231, 213212, 223112, 312131, 311222, 321122,
    321221, 312212, 322112, 322211, 212123, 212321, 232121, 111323, 131123, 131321, 112313, 132113, 132311,
    211313, 231113, 231311, 112133, 112331, 132131, 113123, 113321, 133121, 313121, 211331, 231131, 213113,
    213311, 213131, 311123, 311321, 331121, 312113, 312311, 332111, 314111, 221411, 431111, 111224, 111422,
    121124, 121421, 141122, 141221, 112214, 112412, 122114, 122411, 142112, 142211, 241211, 221114, 413111,
    241112, 134111, 111242, 121142, 121241, 114212, 124112, 124211, 411212, 421112, 421211, 212141, 214121,
    412121, 111143, 111341, 131141, 114113, 114311, 411113, 411311, 113141, 114131, 311141, 411131};

enum Code128Set { kCode128SetA = 0, kCode128SetB = 1, kCode128SetC = 2 };

// BarcodeMode bit 0x1; at least 43 runs (a start, four data characters and
// the check character). Length: the symbol's runs, 6k + 7 for k symbol
// characters. A text longer than the result slot holds is refused.
bool DecodeCode128(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

bool LocateCode128(int32_t* work, int* codeSet, int* symbolRuns, const int32_t* runs, int count);
bool LocateCode128Reversed(int32_t* work, int* codeSet, int* symbolRuns, const int32_t* runs, int count);
bool ClassifyCode128Modules(int32_t* work, int symbolRuns, int codeSet);
// Module counts of each symbol character from its own width (eleven
// modules; the stop's seven runs thirteen); false when a character's counts
// do not add up. DecodeCode128 uses it with kModeDigitByDigit, after the
// whole symbol's module width has read nothing.
bool ClassifyCode128PerCharacter(int32_t* work, int symbolRuns);
bool DecodeCode128Values(const int32_t* work, int symbolRuns, int codeSet, int* values);
bool CheckCode128(const int* values, int k);
// The data values 1 to k - 2 as text; returns the text length (the buffer
// must hold 2 (k - 2) characters and a NUL). FNC4 makes the next character
// (or, doubled, every character up to the next pair) one of 128-255, the
// Latin-1 characters of the symbol's data.
int Code128ValuesToText(char* text, int codeSet, const int* values, int k);

}  // namespace engine::barcode
