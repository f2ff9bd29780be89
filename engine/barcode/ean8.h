#pragma once

// EAN-8, with 2- and 5-digit add-ons.

#include <cstdint>

#include "barcode/ean_common.h"

namespace engine::barcode {

inline constexpr EanSymbolLayout kEan8Layout = {43,
                                                {67, 87, 114},
                                                {0, 1, 2, 19, 20, 21, 22, 23, 40, 41, 42},
                                                11,
                                                {0, 2, 20, 22, 40, 42},
                                                6,
                                                {1, 19, 21, 23, 41},
                                                5,
                                                4.0,
                                                4.0 / 3.0,
                                                4.0};

// BarcodeMode bit 0x4; at least 43 runs. Text: 8 digits and the add-on's;
// length: the symbol's runs (43, 57 or 75).
bool DecodeEan8(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

bool DecodeEan8Digits(const int32_t* work, int symbolRuns, int* digits);
bool CheckEan8Digit(const int* digits);

}  // namespace engine::barcode
