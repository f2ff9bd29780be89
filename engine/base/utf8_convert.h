#pragma once

#include <cstdint>

// UTF-8 output from the engine's double-byte code pages and Latin-1, and
// UTF-8 input to 16-bit units.
namespace engine {

// Code-page tables of the UTF-8 conversion, indexed by (lead << 8 | trail)
// minus the first code; 0 marks a byte pair the code page leaves undefined.
// Generated from glibc iconv at build time.
constexpr int kSjisUtf8First = 0x8140;  // to 0xEFFC, Windows code page 932
constexpr int kSjisUtf8Count = 0xEFFC - 0x8140 + 1;
constexpr int kBig5Utf8First = 0xA140;  // to 0xF9FE, Windows code page 950
constexpr int kBig5Utf8Count = 0xF9FE - 0xA140 + 1;
constexpr int kGbUtf8First = 0xA1A1;  // to 0xF7FE, Windows code page 936
constexpr int kGbUtf8Count = 0xF7FE - 0xA1A1 + 1;
extern const uint16_t kSjisUtf8Table[kSjisUtf8Count];
extern const uint16_t kBig5Utf8Table[kBig5Utf8Count];
extern const uint16_t kGbUtf8Table[kGbUtf8Count];

// UTF-8 of one 16-bit value (no surrogate handling); returns 1-3 bytes.
int EncodeUtf8Unit(uint8_t* out, uint16_t value);

// Each converts `length` input bytes (or up to a zero byte) into the
// zero-ended output of `outputSize` bytes. 0: the whole input was
// converted; 1: the output filled up or the input held an invalid pair
// (Shift-JIS gives 0 when its output fills).
int SjisToUtf8(uint8_t* out, int32_t outputSize, const uint8_t* in, int32_t length);
int Big5ToUtf8(uint8_t* out, int32_t outputSize, const uint8_t* in, int32_t length);
int GbToUtf8(uint8_t* out, int32_t outputSize, const uint8_t* in, int32_t length);
int Latin1ToUtf8(uint8_t* out, int32_t outputSize, const uint8_t* in, int32_t length);

// Dispatches on the code page: 932, 936, 950, 28591, or 65001 (a plain copy
// when the input fits with its zero, else nothing written and 1). Any other
// code page gives 1.
int ConvertCodePageToUtf8(uint8_t* out, int32_t outputSize, const uint8_t* in, int32_t length, int codePage);

// UTF-8 to zero-ended 16-bit units, at most one unit per input byte, so the
// output needs length + 1 units. Characters beyond the BMP become a
// surrogate pair in standard order. Returns 1.
int Utf8ToUtf16(uint16_t* out, const uint8_t* in, int32_t length);

}  // namespace engine
