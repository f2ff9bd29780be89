#pragma once

#include <cstdint>

// Single-byte code pages of the engine's languages, and the full-width forms
// of ASCII in the CJK code sets.
namespace engine {

// The code set of a code; equal to the engine language code.
enum CodeType : int16_t {
    kCodeBig5 = 1,
    kCodeGb = 2,
    kCodeSjis = 3,
    kCodeKsc = 4,
    kCodeTurkish = 16,       // Windows-1254
    kCodeCyrillic = 17,      // Windows-1251
    kCodeCentralFirst = 18,  // 18-24: Windows-1250
    kCodeCentralLast = 24,
    kCodeGreek = 25,  // Windows-1253
};

// Width sets of the full-width conversions.
enum WidthSet : int16_t { kWidthBig5 = 0, kWidthGb = 1, kWidthSjis = 2, kWidthKsc = 3 };

// The Unicode value of a single-byte code of a Windows code page (types 16-25);
// other types and bytes outside a page's table are returned unchanged.
uint16_t SingleByteToUnicode(uint16_t code, int16_t codeType);

// Unicode back to a single-byte code for word lookups; unknown values are
// returned unchanged.
uint16_t UnicodeToCodePage(uint16_t unicode, int16_t codeType);

// Position of the first unit equal to `unit` in a zero-ended list, or -1.
int16_t FindUnitIndex(uint16_t unit, const uint16_t* list);

// The full-width form (lead byte high) of an ASCII letter, digit or
// punctuation code in width set `widthSet`; anything else unchanged.
uint16_t ToFullWidthCode(uint16_t code, int16_t widthSet);
// The punctuation part of ToFullWidthCode.
uint16_t ToFullWidthPunct(uint16_t code, int16_t widthSet);
// In place: every code below 256 whose full-width form differs becomes that
// form with its bytes swapped (lead byte low, as in every engine code word).
int ToFullWidthCodes(uint16_t* codes, int32_t count, int16_t widthSet);

// The inverse, for codes with the lead byte high.
uint16_t ToHalfWidthCode(uint16_t code, int16_t widthSet);
// In place over every code above 255.
int ToHalfWidthCodes(uint16_t* codes, int32_t count, int16_t widthSet);

}  // namespace engine
