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

}  // namespace skl::chineseconv
