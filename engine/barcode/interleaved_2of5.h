#pragma once

// Interleaved 2 of 5: digits in pairs, the first in the bars and the second
// in the spaces of the same ten elements.

#include <cstdint>

namespace engine::barcode {

// BarcodeMode bit 0x80; at least 27 runs (2 digit pairs). Text: an even
// number of digits; length: the symbol's runs, 7 + 10m.
bool DecodeInterleavedTwoOfFive(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

}  // namespace engine::barcode
