#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point over the loaders of the Simplified/Traditional conversion
// files.
namespace skl::chineseconv {

// Byte 0 picks which of the seven conversion files the rest of the input
// is; the other six are small well-formed files. The files are loaded and
// sample sentences converted both ways in both modes.
int FuzzConversionFiles(const uint8_t* data, size_t size);

// The converter over well-formed files on arbitrary text: byte 0 holds the
// mode (bit 0), the direction (bit 1) and, in bits 2-7, the output capacity
// as a part of the text's length; the rest is the text as UTF-16 units
// (little-endian; a zero unit ends it early). The sentence, each 1-7 unit
// segment and the character conversion all run over it.
int FuzzConversionText(const uint8_t* data, size_t size);

}  // namespace skl::chineseconv
