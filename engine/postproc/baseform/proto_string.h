#pragma once

#include <cstdint>

// Small UTF-16 string functions of the base-form rules (lengths and counts in
// 16-bit units), and the code-page lowering of 8-bit words.
namespace engine {

int ProtoStrLen(const uint16_t* s);
uint16_t* ProtoStrCpy(uint16_t* dst, const uint16_t* src);
// Copies until n units are copied or a zero unit is met; adds no terminator.
uint16_t* ProtoStrNCpy(uint16_t* dst, const uint16_t* src, int n);
// Compares exactly n units, zero units included: 1, -1 or 0.
int ProtoStrNCmp(const uint16_t* a, const uint16_t* b, int n);
// First occurrence of the pattern; the string itself for an empty pattern.
const uint16_t* ProtoStrStr(const uint16_t* s, const uint16_t* pattern);
uint16_t* ProtoStrCat(uint16_t* dst, const uint16_t* src);
// Number of equal leading units, at most the shorter length.
int ProtoPrefixLen(const uint16_t* a, const uint16_t* b);
bool IsCjkIdeograph(uint16_t c);
bool IsHiragana(uint16_t c);
// Lowers every byte in place with CodePageToLower of the code.
char* LowerWordForCode(int16_t code, char* s);

}  // namespace engine
