#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of the line reader on arbitrary images: the road of
// `ocrtool line` (binarisation, line finding, line recognition in English
// over a small word list).
namespace engine {

// Byte 0: the pixel form (0 one bit per pixel, black where set; 1 8-bit
// grey; 2 24-bit colour), bit 2 the enlarging binarisation, bits 3-5 the
// mode (rotation, portrait, the mixed reading); bytes 1-2 the width (8-639),
// byte 3 the height (8-263). The rest are the rows from the top, each
// starting on a whole byte; rows the input does not reach are white.
int FuzzLineReader(const uint8_t* data, size_t size);

}  // namespace engine
