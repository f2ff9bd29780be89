#pragma once

// EAN-13 and UPC-A (an EAN-13 symbol whose first digit is 0), with 2- and
// 5-digit add-ons.

#include <array>
#include <cstdint>

#include "barcode/ean_common.h"

namespace engine::barcode {

inline constexpr EanSymbolLayout kEan13Layout = {59,
                                                 {95, 115, 142},
                                                 {0, 1, 2, 27, 28, 29, 30, 31, 56, 57, 58},
                                                 11,
                                                 {0, 2, 28, 30, 56, 58},
                                                 6,
                                                 {1, 27, 29, 31, 57},
                                                 5,
                                                 4.0,
                                                 4.0 / 3.0,
                                                 4.0};

// Parities of digits 1 to 6 (L 1, G 2) that encode the first digit 0 to 9.
inline constexpr std::array<int32_t, 10> kEan13FirstDigitParity = {111111, 112122, 112212, 112221, 121122,
                                                                   122112, 122211, 121212, 121221, 122121};

// BarcodeMode bit 0x2; at least 59 runs. Text: 13 digits (12 for UPC-A), with
// the add-on's digits after them; length: the symbol's runs (59, 73 or 91).
bool DecodeEan13(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

bool DecodeEan13Digits(const int32_t* work, int symbolRuns, int* digits);
bool CheckEan13Digit(const int* digits);

}  // namespace engine::barcode
