#pragma once

#include <cstdint>

// Letter case of the single-byte code pages, by engine language code:
// Windows 1251 (17), Windows 1250 (18-24), Windows 1253 (25) and Latin-1
// (every other code). Each function follows its own table; the converters
// and the classifiers deliberately do not cover the same bytes.
namespace engine {

uint8_t CodePageToLower(int16_t code, uint8_t c);
uint8_t CodePageToUpper(int16_t code, uint8_t c);
int CodePageIsUpper(int16_t code, uint8_t c);
int CodePageIsLower(int16_t code, uint8_t c);

}  // namespace engine
