#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace testkit {

// A rendered glyph's bitmap read as coverage bytes. Outlines render as a
// byte a pixel; a face's embedded bitmaps come in their own packing (one bit
// a pixel in most) and are converted first, so that every pixel is read
// inside its row.
class GlyphCoverage {
public:
    GlyphCoverage(FT_Library library, const FT_Bitmap& source) : lib_(library) {
        FT_Bitmap_Init(&converted_);
        if (source.pixel_mode == FT_PIXEL_MODE_GRAY) {
            bitmap_ = &source;
        } else {
            if (FT_Bitmap_Convert(lib_, &source, &converted_, 1))
                throw std::runtime_error("cannot convert glyph bitmap");
            bitmap_ = &converted_;
        }
        levels_ = std::max(1, static_cast<int>(bitmap_->num_grays) - 1);
    }
    ~GlyphCoverage() { FT_Bitmap_Done(lib_, &converted_); }
    GlyphCoverage(const GlyphCoverage&) = delete;
    GlyphCoverage& operator=(const GlyphCoverage&) = delete;

    unsigned rows() const { return bitmap_->rows; }
    unsigned width() const { return bitmap_->width; }
    // 0 paper to 255 full ink.
    uint8_t at(unsigned row, unsigned column) const {
        return static_cast<uint8_t>(bitmap_->buffer[static_cast<long>(row) * bitmap_->pitch + column] * 255 / levels_);
    }

private:
    FT_Library lib_;
    FT_Bitmap converted_;
    const FT_Bitmap* bitmap_ = nullptr;
    int levels_ = 255;
};

}  // namespace testkit
