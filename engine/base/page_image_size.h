#pragma once

#include <cstdint>

// Page width and height as the layout passes use them: the low 16 bits of
// the width and height of the page image's header. Works on any image record
// whose `header` points at a bitmap-information header (BITMAPPTR); a
// missing image or header gives 0.
namespace engine {

template <class Bitmap>
int16_t PageImageWidth(const Bitmap* image) {
    return image && image->header ? static_cast<int16_t>(image->header->biWidth & 0xFFFF) : 0;
}

template <class Bitmap>
int16_t PageImageHeight(const Bitmap* image) {
    return image && image->header ? static_cast<int16_t>(image->header->biHeight & 0xFFFF) : 0;
}

}  // namespace engine
