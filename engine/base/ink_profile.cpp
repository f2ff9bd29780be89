/*
 * Measures ink by testing single pixels: it counts them per column or row, tells whether a column
 * or row of a box is blank, and shrinks a box to its ink with those blank tests. Nothing is stored
 * between calls.
 */
#include "base/ink_profile.h"

namespace engine {

namespace {

inline uint64_t MonoStride(const BITMAPPTR& image) {
    // The width is cut to 16 bits, matching the parameter of ProjectInkProfile, so both find the
    // same rows: 33 pixels give 8 bytes.
    const uint16_t width = static_cast<uint16_t>(image.header->biWidth);
    return (static_cast<uint64_t>(width) + 31) / 32 * 4;
}

inline bool IsInk(const uint8_t* row, int x) {
    return (row[x >> 3] & (0x80 >> (x & 7))) == 0;
}

}  // namespace

void ProjectInkProfile(uint16_t width, uint16_t /*height*/, const uint8_t* bits, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1, uint16_t* counters, int32_t byRow) {
    const uint64_t stride = (static_cast<uint64_t>(width) + 31) / 32 * 4;
    for (int32_t y = y0; y <= y1; ++y) {
        const uint8_t* row = bits + stride * static_cast<uint64_t>(y);
        for (int32_t x = x0; x <= x1; ++x) {
            if (!IsInk(row, x)) continue;
            // The caller's array needs one entry per column or per row of the rectangle.
            counters[byRow == 0 ? x - x0 : y - y0] += 1;
        }
    }
}

bool IsColumnBlank(const BITMAPPTR& image, const BoxRect& box, int16_t x) {
    const uint64_t stride = MonoStride(image);
    for (int32_t y = box.bottom; y <= box.top; ++y) {
        if (IsInk(image.bits + stride * static_cast<uint64_t>(y), x)) return false;
    }
    return true;
}

bool IsRowBlank(const BITMAPPTR& image, const BoxRect& box, int16_t y) {
    const uint8_t* row = image.bits + MonoStride(image) * static_cast<uint64_t>(y);
    for (int32_t x = box.left; x <= box.right; ++x) {
        if (IsInk(row, x)) return false;
    }
    return true;
}

void TrimBoxToInk(const BITMAPPTR& image, BoxRect* box) {
    // The blank tests keep using the box as given, so moving one edge cannot change what the scans
    // for the others see.
    const BoxRect given = *box;
    int16_t l = given.left, r = given.right, b = given.bottom, t = given.top;
    while (l < given.right && IsColumnBlank(image, given, l)) ++l;
    while (r > l && IsColumnBlank(image, given, r)) --r;
    while (b < given.top && IsRowBlank(image, given, b)) ++b;
    while (t > b && IsRowBlank(image, given, t)) --t;
    *box = BoxRect{l, t, r, b};
}

}  // namespace engine
