#pragma once

#include <cstdint>

namespace engine {

// A box of pixels: left, top, right, bottom, inclusive. In the node
// convention rows count upward from the first stored row, so top >= bottom.
struct BoxRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
static_assert(sizeof(BoxRect) == 8);

}  // namespace engine
