#pragma once

// Pixel access to the 1- and 8-bit images the barcode reader scans. Rows are
// numbered as stored; in a 1-bit image a clear bit is dark, in an 8-bit
// image the value 0 is dark.

#include <cstdint>

#include "barcode/bitmap_adapter.h"

namespace engine::barcode {

struct ScanImage {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    uint64_t stride = 0;

    // False for depths other than 1 and 8 and for empty or missing images.
    static bool From(const BITMAPPTR* image, ScanImage* out);

    const uint8_t* Row(int y) const { return bits + stride * static_cast<uint64_t>(y); }
    bool IsDark(const uint8_t* row, int x) const {
        return bitCount == 1 ? ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0 : row[x] == 0;
    }
};

}  // namespace engine::barcode
