/*
 * Turns a grey image into dark and light pixels, one threshold per row. A first pass finds the
 * tonal range of the whole image, which sets the contrast a row must show; a second smooths each
 * row and splits it at its own midpoint. The map must not share memory with the grey image,
 * because each row is read again when the next is smoothed.
 */
#include "barcode/row_threshold.h"

#include <algorithm>
#include <memory>
#include <new>

namespace engine::barcode {
namespace {

constexpr int kLeastContrast = 24;

}  // namespace

bool BinarizeBarcodeRows(const uint8_t* grey, int width, int height, int64_t stride, uint8_t* map) {
    if (grey == nullptr || map == nullptr || width <= 0 || height <= 0 || stride < width) return false;
    std::unique_ptr<int[]> smooth(new (std::nothrow) int[width]);
    if (!smooth) return false;
    // An image range of 240 asks for 40 grey levels, or 160 on the smoothed scale.
    int imageLow = 255, imageHigh = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = grey + stride * y;
        const auto [low, high] = std::minmax_element(row, row + width);
        imageLow = std::min<int>(imageLow, *low);
        imageHigh = std::max<int>(imageHigh, *high);
    }
    // Smoothed values are four times the grey scale.
    const int leastContrast = 4 * std::max(kLeastContrast, (imageHigh - imageLow) / 6);
    for (int y = 0; y < height; ++y) {
        // At the top and bottom the edge row stands in for its missing neighbour, so the weights
        // still add up to 4.
        const uint8_t* above = grey + stride * std::max(y - 1, 0);
        const uint8_t* row = grey + stride * y;
        const uint8_t* below = grey + stride * std::min(y + 1, height - 1);
        for (int x = 0; x < width; ++x) smooth[x] = above[x] + 2 * row[x] + below[x];
        const auto [low, high] = std::minmax_element(smooth.get(), smooth.get() + width);
        uint8_t* out = map + stride * y;
        if (*high - *low < leastContrast) {
            std::fill(out, out + width, uint8_t{255});
            continue;
        }
        const int middle = (*low + *high) / 2;
        for (int x = 0; x < width; ++x) out[x] = smooth[x] < middle ? 0 : 255;
    }
    return true;
}

}  // namespace engine::barcode
