#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of the barcode reader on arbitrary images.
namespace engine {

// Byte 0: depth (1, 8, 24 or 32 bits) and flags (every row a copy of the
// first; palette from the input); bytes 1-2 the width (1-1024), byte 3 the
// height (1-256), bytes 4-5 the symbologies (0: all). The rest gives the
// palette and the pixels, repeated to fill the rows. The image is read with
// OcrRecogBarcode.
int FuzzBarcode(const uint8_t* data, size_t size);

}  // namespace engine
