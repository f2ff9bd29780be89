#pragma once

// UPC-E, with 2- and 5-digit add-ons. The number system and the check digit
// come from the parities of the six encoded digits.

#include <array>
#include <cstdint>

#include "barcode/ean_common.h"

namespace engine::barcode {

inline constexpr EanSymbolLayout kUpcELayout = {
    33, {51, 71, 98}, {0, 1, 2, 27, 28, 29, 30, 31, 32}, 9, {0, 2, 28, 30, 32}, 5, {1, 27, 29, 31}, 4, 2.0, 1.0, 2.0};

// Parities (L 1, G 2) of the six digits: number system 0 for the check digits
// 0 to 9, then number system 1, each the complement of its partner.
inline constexpr std::array<int32_t, 20> kUpcEParity = {222111, 221211, 221121, 221112, 212211, 211221, 211122,
                                                        212121, 212112, 211212, 111222, 112122, 112212, 112221,
                                                        121122, 122112, 122211, 121212, 121221, 122121};

// BarcodeMode bit 0x8; at least 33 runs, and at most 12 runs in the row
// besides the symbol. Text: number system, six digits, check digit and the
// add-on's digits; length: the symbol's runs (33, 47 or 65).
bool DecodeUpcE(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

bool DecodeUpcEDigits(const int32_t* work, int symbolRuns, int* digits);

}  // namespace engine::barcode
