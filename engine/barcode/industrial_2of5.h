#pragma once

// Industrial 2 of 5: only the bars carry information, every space is narrow.

#include <cstdint>

namespace engine::barcode {

// BarcodeMode bit 0x40; at least 51 runs (4 digits). Text: the digits, any
// check digit kept as an ordinary digit; length: the symbol's runs, 11 + 10n.
bool DecodeIndustrialTwoOfFive(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

}  // namespace engine::barcode
