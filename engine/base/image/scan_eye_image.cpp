/*
 * Edits one-bit bitmaps in place: regularises the palette, repairs inverted columns and inverts
 * pixels. Each pass first asks Usable and leaves an unsuitable image untouched, without reporting
 * it. Rows are addressed through the 32-bit padded stride, never through the width alone.
 */
#include "base/image/scan_eye_image.h"

#include <cstdlib>

namespace engine {
namespace {

bool Usable(const BITMAPPTR* image) {
    return image != nullptr && image->header != nullptr && image->bits != nullptr && image->header->biBitCount == 1 &&
           image->header->biWidth > 0 && image->header->biHeight > 0;
}

// The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
bool Pixel(const uint8_t* row, int32_t x) {
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

}  // namespace

// The old palette is not examined, so the picture keeps its look only if entry 0 was the white
// one. A second call would invert the picture.
void ForceBlackWhite(BITMAPPTR* image) {
    if (!Usable(image) || image->palette == nullptr) return;
    image->palette[0].rgbBlue = image->palette[0].rgbGreen = image->palette[0].rgbRed = 0;
    image->palette[1].rgbBlue = image->palette[1].rgbGreen = image->palette[1].rgbRed = 255;
    const uint64_t stride = BitmapStride(image->header->biWidth, 1);
    const uint64_t bytes = stride * static_cast<uint64_t>(image->header->biHeight);
    for (uint64_t i = 0; i < bytes; ++i) image->bits[i] = static_cast<uint8_t>(~image->bits[i]);
}

void RepairColumns(BITMAPPTR* image) {
    if (!Usable(image)) return;
    const int32_t width = image->header->biWidth, height = image->header->biHeight;
    if (width < 3) return;
    const uint64_t stride = BitmapStride(width, 1);
    auto* counts = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(width), sizeof(uint16_t)));
    if (counts == nullptr) return;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = image->bits + stride * static_cast<uint64_t>(y);
        for (int32_t c = 1; c <= width - 2; ++c) {
            const bool p = Pixel(row, c);
            // With one-bit pixels, differing from both neighbours means the neighbours are equal,
            // so flipping the pixel makes all three alike.
            if (p != Pixel(row, c - 1) && p != Pixel(row, c + 1)) ++counts[c];
        }
    }
    // Flipping starts only after all columns are counted, so one repair cannot change the verdict
    // on the next column. In a 20-row image a column needs a count of 20, and rows 1 to 18 are
    // flipped.
    for (int32_t c = 1; c <= width - 2; ++c) {
        if (counts[c] != static_cast<uint16_t>(height)) continue;
        for (int32_t y = 1; y <= height - 2; ++y) {
            image->bits[stride * static_cast<uint64_t>(y) + (c >> 3)] ^= static_cast<uint8_t>(0x80 >> (c & 7));
        }
    }
    std::free(counts);
}

void InvertPixels(BITMAPPTR* image) {
    if (!Usable(image)) return;
    const int32_t width = image->header->biWidth, height = image->header->biHeight;
    const uint64_t stride = BitmapStride(width, 1);
    const int32_t whole = width / 8, rest = width % 8;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->bits + stride * static_cast<uint64_t>(y);
        for (int32_t i = 0; i < whole; ++i) row[i] = static_cast<uint8_t>(~row[i]);
        // Only the leading bits of the last byte belong to the picture: width 19 leaves 3, and
        // 0xFF << 5 cut to a byte is 0xE0.
        if (rest != 0) row[whole] ^= static_cast<uint8_t>(0xFF << (8 - rest));
    }
}

}  // namespace engine
