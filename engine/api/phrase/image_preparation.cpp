#include "api/phrase/image_preparation.h"

#include <cstring>

namespace engine {
namespace {

constexpr int kWorkResolution = 300;

}  // namespace

bool CropPixelsToBitmap(int width, int height, int bitCount, const uint8_t* pixels, BITMAPPTR* record,
                        BinClipRect rect) {
    if (pixels == nullptr || record == nullptr || width <= 0 || height <= 0) return false;
    if (bitCount != 1 && bitCount != 8 && bitCount != 16 && bitCount != 24) return false;
    if (rect.left < 0 || rect.top < 0 || rect.left > rect.right || rect.top > rect.bottom || rect.right >= width ||
        rect.bottom >= height) {
        return false;
    }
    const int w = rect.right - rect.left + 1;
    const int h = rect.bottom - rect.top + 1;
    if (!BitmapCreate(record, w, h, bitCount, kWorkResolution, kWorkResolution)) return false;

    const size_t sourceStride = BitmapStride(width, bitCount);
    const size_t targetStride = BitmapStride(w, bitCount);
    const uint8_t* source = pixels + static_cast<size_t>(height - 1 - rect.bottom) * sourceStride;
    uint8_t* target = record->bits;
    const size_t bytesPerPixel = static_cast<size_t>(bitCount / 8);
    for (int row = 0; row < h; ++row, source += sourceStride, target += targetStride) {
        if (bitCount != 1) {
            std::memcpy(target, source + bytesPerPixel * static_cast<size_t>(rect.left), bytesPerPixel * w);
            continue;
        }
        CopyBitRowAligned(source, sourceStride, rect.left, target, (static_cast<size_t>(w) + 7) / 8);
    }
    return true;
}

}  // namespace engine
