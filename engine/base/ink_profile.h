#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"

// Ink measurements on one-bit page and line images, shared by the layout and
// the line rules. One-bit images: a clear bit is ink, bit 0x80 the leftmost
// pixel, rows padded to 32 bits and counted from the bottom.
namespace engine {

// Adds one to counters[x - x0] (byRow 0) or counters[y - y0] for every ink
// pixel of the rectangle x0..x1, y0..y1 (inclusive). The counters are not
// cleared; the rectangle must lie inside the image.
void ProjectInkProfile(uint16_t width, uint16_t height, const uint8_t* bits, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1, uint16_t* counters, int32_t byRow);

// True when column x holds no ink from the box's bottom row to its top row.
bool IsColumnBlank(const BITMAPPTR& image, const BoxRect& box, int16_t x);
// True when row y holds no ink from the box's left column to its right column.
bool IsRowBlank(const BITMAPPTR& image, const BoxRect& box, int16_t y);

// Narrows the box (node convention) to its ink. No edge moves past the
// opposite one: a box without ink ends as its top-right pixel, still a
// valid box. The box must lie inside the image.
void TrimBoxToInk(const BITMAPPTR& image, BoxRect* box);

}  // namespace engine
