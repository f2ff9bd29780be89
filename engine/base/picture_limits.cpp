/*
 * Turns picture sides into a status, testing the pixel limit before any product is formed.
 */
#include "base/picture_limits.h"

#include "base/engine_status.h"

namespace engine {

int CheckPictureSize(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return kStatusOk;
    // Dividing avoids an overflow in width * height: for height 8192 the quotient is 8192, so
    // width 8193 is refused.
    if (width > kMaxPicturePixels / height) return kStatusPictureTooLarge;
    if (width > kMaxPictureAspect * height || height > kMaxPictureAspect * width) return kStatusPictureTooThin;
    return kStatusOk;
}

int CheckDeclaredPictureSize(int64_t width, int64_t height, uint64_t fileBytes) {
    if (width <= 0 || height <= 0) return kStatusOk;
    if (width > kMaxPicturePixels / height) return kStatusPictureTooLarge;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // The quotient rounds down, so a file of 1 byte passes with up to 2047 pixels.
    if (pixels / static_cast<uint64_t>(kMaxPixelsPerFileByte) > fileBytes) return kStatusPictureBeyondFile;
    return kStatusOk;
}

}  // namespace engine
