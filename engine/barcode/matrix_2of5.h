#pragma once

// The two-of-five code with six elements per character (the Matrix 2 of 5
// layout): each digit is three bars and two spaces, two of the five wide,
// then an inter-character space; the same pattern stands at start and stop.

#include <cstdint>

namespace engine::barcode {

// BarcodeMode bit 0x200; at least 35 runs (4 digits). Text: the digits;
// length: the symbol's runs, 11 + 6n.
bool DecodeTwoOfFive(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

}  // namespace engine::barcode
