/*
 * Turns an arbitrary byte string into one in-memory bitmap whose header, palette and row sizes
 * agree, then hands it to the barcode reader. The leading bytes fix the shape and the symbologies;
 * the remainder is drawn on cyclically, first for the palette if it comes from the input, then for
 * the rows. Nothing is kept between calls, so equal input builds an equal image.
 */
#include "barcode/fuzz/barcode_fuzz_targets.h"

#include <string_view>
#include <vector>

#include "barcode/barcode_reader.h"
#include "barcode/barcode_types.h"
#include "base/bitmap_record.h"
#include "testkit/fuzz/fuzz_input.h"

namespace engine {

int FuzzBarcode(const uint8_t* data, size_t size) {
    static const int kDepths[] = {1, 8, 24, 32};
    fuzzkit::InputReader input(data, size);
    const uint8_t flags = input.Byte();
    const int depth = kDepths[flags & 3];
    const bool sameRows = (flags & 4) != 0;
    const bool ownPalette = (flags & 8) != 0;
    // The remainder keeps the width in 1 to 1024: 1023 gives 1024, and 1024 wraps round to 1.
    const int width = 1 + input.U16() % 1024;
    const int height = 1 + input.Byte();
    uint16_t mode = static_cast<uint16_t>(input.U16() & barcode::kModeAll);
    if (mode == 0) mode = barcode::kModeAll;
    const std::string_view bytes = input.Rest();

    const uint32_t colours = BitmapColours(depth);
    const uint64_t stride = BitmapStride(width, depth);
    // Header, palette and rows share one block because the reader is given only the header's
    // address.
    std::vector<uint8_t> block(kBitmapHeaderSize + 4 * colours + stride * height);
    auto* header = reinterpret_cast<tagBITMAPINFOHEADER*>(block.data());
    BitmapWriteHeader(header, width, height, depth, 2835, 2835, colours);
    size_t next = 0;
    auto take = [&]() -> uint8_t {
        if (bytes.empty()) return 0;
        // The modulo repeats the input: three bytes are read as 0, 1, 2, 0, 1 and so on. The empty
        // case must return earlier, or this would divide by zero.
        const auto b = static_cast<uint8_t>(bytes[next % bytes.size()]);
        ++next;
        return b;
    };
    auto* palette = reinterpret_cast<tagRGBQUAD*>(block.data() + kBitmapHeaderSize);
    for (uint32_t i = 0; i < colours; ++i) {
        if (ownPalette) {
            // Braced initialisers are evaluated left to right, so the three bytes are taken in a
            // fixed order.
            palette[i] = {take(), take(), take(), 0};
        } else {
            // With two colours the entries become 0 and 255; otherwise each entry's grey is its
            // index.
            const auto v = static_cast<uint8_t>(colours == 2 ? i * 255 : i);
            palette[i] = {v, v, v, 0};
        }
    }
    uint8_t* rows = block.data() + kBitmapHeaderSize + 4 * colours;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + stride * static_cast<uint64_t>(y);
        if (sameRows && y > 0) {
            // Row 0 is already filled here, as y starts at 0.
            for (uint64_t i = 0; i < stride; ++i) row[i] = rows[i];
        } else {
            for (uint64_t i = 0; i < stride; ++i) row[i] = take();
        }
    }
    uint16_t out[64] = {};
    (void)OcrRecogBarcode(header, mode, out);
    return 0;
}

}  // namespace engine
