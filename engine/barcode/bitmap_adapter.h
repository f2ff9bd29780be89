#pragma once

// The image pieces the barcode reader takes from the engine's image layer:
// the image record and its row and palette sizes. The reader's image
// preparation uses the engine's bitmap class and image-pass facade directly.

#include <cstdint>

#include "base/bitmap_record.h"

namespace engine::barcode {

using engine::BITMAPPTR;
using engine::tagBITMAPINFOHEADER;
using engine::tagRGBQUAD;

// Bytes per stored row, ((width x bitCount + 31) >> 5) << 2, in 64 bits.
inline uint64_t RowStride(int64_t width, int bitCount) {
    return BitmapStride(width, bitCount);
}

// Palette entries of a packed image: 2^bitCount up to 8 bits, none above.
inline uint32_t PaletteEntries(int bitCount) {
    return BitmapColours(bitCount);
}

}  // namespace engine::barcode
