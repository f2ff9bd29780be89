#pragma once

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "testkit/packed_dib.h"

namespace engine::module_tests {

// A rendered line packed at one bit a pixel, and the engine's image record
// pointing into it, as the line layer hands a line to a module.
struct LineImage {
    std::vector<uint8_t> block;
    BITMAPPTR record;
    explicit LineImage(const testkit::GreyImage& grey) : block(testkit::PackedDib(grey, 1)) {
        record.header = reinterpret_cast<tagBITMAPINFOHEADER*>(block.data());
        record.palette = reinterpret_cast<tagRGBQUAD*>(block.data() + 40);
        record.bits = block.data() + 40 + 8;
    }
};

}  // namespace engine::module_tests
