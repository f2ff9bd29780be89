#pragma once

#include <cstdint>

// String functions on zero-ended strings of 16-bit units, shared by the
// dictionaries, the StarDict index and the language modules; and three on
// 8-bit strings. Only the ASCII letters have a case here.
namespace engine {

uint16_t UStrLen(const uint16_t* s);
// Copies the source with its zero unit; null when either pointer is null.
uint16_t* UStrCpy(uint16_t* dst, const uint16_t* src);
// Copies exactly n units, not stopping at a zero unit and adding none.
uint16_t* UStrNCpy(uint16_t* dst, const uint16_t* src, uint16_t n);
// Appends the source with its zero unit; null when either pointer is null.
uint16_t* UStrCat(uint16_t* dst, const uint16_t* src);

int UIsUpper(uint16_t u);
int UIsLower(uint16_t u);
int UIsAlpha(uint16_t u);
uint16_t UToUpper(uint16_t u);
uint16_t UToLower(uint16_t u);
// Lower-cases the ASCII letters in place.
uint16_t* UStrLwr(uint16_t* s);

// -1/0/1, units compared unsigned; the string that ends first is smaller.
int UStrCmp(const uint16_t* a, const uint16_t* b);
// Folds both units to lower case; the difference of the first differing pair.
int UStrICmp(const uint16_t* a, const uint16_t* b);
// -1/0/1 over at most n units.
int UStrNCmp(const uint16_t* a, const uint16_t* b, uint16_t n);
// As UStrNCmp, comparing two ASCII letters by their upper-case forms.
int UStrNICmp(const uint16_t* a, const uint16_t* b, uint16_t n);
// First occurrence of the needle, or null; an empty needle gives the haystack.
const uint16_t* UStrStr(const uint16_t* haystack, const uint16_t* needle);
// First unit of s that occurs in the zero-ended set, or null.
const uint16_t* UStrPBrk(const uint16_t* s, const uint16_t* set);

char* AsciiStrLower(char* s);
char* AsciiStrUpper(char* s);
// Reverses the bytes in place; a null pointer gives an empty constant string.
const char* StrReverse(char* s);

}  // namespace engine
