#pragma once

#include <cstdint>

// The box record every engine stage uses. Two conventions share it and are
// never mixed in one computation:
//  - line-finder convention: rows counted downward from the top row of the
//    image, top <= bottom, height = bottom - top + 1 (box_geometry.h);
//  - node convention: rows counted upward from the bottom stored row of the
//    bottom-up image, top >= bottom, height = top - bottom + 1
//    (node_box_geometry.h).
// For an image of height H the two convert by y' = H - 1 - y.
namespace engine {

struct BoxRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
static_assert(sizeof(BoxRect) == 8);

// Coordinates travel in 16-bit fields: images and boxes larger than this on
// either side are refused where they enter the engine.
constexpr int32_t kMaxBoxCoordinate = 32767;

// True when an image of width x height pixels can be described by 16-bit box
// coordinates (both sides at least 1 and at most 32,767).
constexpr bool FitsBoxCoordinates(int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= kMaxBoxCoordinate && height <= kMaxBoxCoordinate;
}

// Builds a box from 32-bit edges; false (and *out unchanged) when an edge
// does not fit a signed 16-bit field.
constexpr bool MakeBoxRect(int32_t left, int32_t top, int32_t right, int32_t bottom, BoxRect* out) {
    auto fits = [](int32_t v) { return v >= -32768 && v <= kMaxBoxCoordinate; };
    if (!fits(left) || !fits(top) || !fits(right) || !fits(bottom)) return false;
    *out = BoxRect{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                   static_cast<int16_t>(bottom)};
    return true;
}

// Box sizes in the node convention, as unsigned 16-bit values.
inline uint16_t NodeBoxWidth(const BoxRect& box) {
    return static_cast<uint16_t>(box.right - box.left + 1);
}
inline uint16_t NodeBoxHeight(const BoxRect& box) {
    return static_cast<uint16_t>(box.top - box.bottom + 1);
}

// Box sizes for either convention, as signed 16-bit values.
inline int16_t RectWidth(const BoxRect& box) {
    return static_cast<int16_t>(box.right - box.left + 1);
}
inline int16_t RectHeight(const BoxRect& box) {
    const int32_t d = box.top - box.bottom;
    return static_cast<int16_t>((d < 0 ? -d : d) + 1);
}

}  // namespace engine
