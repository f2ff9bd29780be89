#pragma once

// The image an image pass works on (not owned) and its dimensions, read once
// from the image's header when the pass object is made.

#include <cstdint>

#include "base/hd_bitmap.h"

namespace engine {

struct ImagePassDims {
    explicit ImagePassDims(CHDBitmap* source)
        : image(source),
          width(source != nullptr ? source->GetWidth() : 0),
          stride(source != nullptr ? source->GetStride() : 0),
          height(source != nullptr ? source->GetHeight() : 0),
          bitCount(source != nullptr ? source->GetBitCount() : 0) {}

    CHDBitmap* image;
    int32_t width;
    int32_t stride;  // row bytes as the image reports them
    int32_t height;
    int32_t bitCount;
};

}  // namespace engine
