// The scan-eye process's passes on one-bit records.

#include <gtest/gtest.h>

#include <vector>

#include "base/bitmap_record.h"
#include "base/image/scan_eye_image.h"

namespace {

using engine::BITMAPPTR;

// A one-bit image in one block, every pixel white (set), the palette
// (black, white) unless told otherwise.
struct Mono {
    Mono(int width, int height) : block(40 + 8 + engine::BitmapStride(width, 1) * height, 0) {
        record = engine::BitmapRecordInBlock(block.data(), 2);
        record.header->biSize = 40;
        record.header->biWidth = width;
        record.header->biHeight = height;
        record.header->biPlanes = 1;
        record.header->biBitCount = 1;
        record.palette[1] = {255, 255, 255, 0};
        stride = engine::BitmapStride(width, 1);
        for (uint64_t i = 0; i < stride * height; ++i) record.bits[i] = 0xFF;
    }
    bool Ink(int x, int y) const { return (record.bits[y * stride + x / 8] & (0x80 >> (x % 8))) == 0; }
    void SetInk(int x, int y, bool ink) {
        uint8_t& b = record.bits[y * stride + x / 8];
        b = ink ? (b & ~(0x80 >> (x % 8))) : (b | (0x80 >> (x % 8)));
    }

    std::vector<uint8_t> block;
    BITMAPPTR record;
    uint64_t stride = 0;
};

TEST(ScanEyeImage, WhiteOnBlackPaletteIsMadeRegular) {
    // Palette (white, black): a set bit is ink. After the pass the palette is
    // (black, white) and the same pixels are ink as clear bits.
    Mono m(20, 4);
    m.record.palette[0] = {255, 255, 255, 7};
    m.record.palette[1] = {0, 0, 0, 9};
    for (int i = 0; i < 20; ++i) m.SetInk(i, 0, true);  // clear bits: paper here
    m.SetInk(3, 2, true);
    engine::ForceBlackWhite(&m.record);
    EXPECT_EQ(m.record.palette[0].rgbRed, 0);
    EXPECT_EQ(m.record.palette[1].rgbRed, 255);
    EXPECT_EQ(m.record.palette[0].rgbReserved, 7);
    EXPECT_FALSE(m.Ink(5, 0));
    EXPECT_TRUE(m.Ink(5, 1));
    EXPECT_FALSE(m.Ink(3, 2));
}

TEST(ScanEyeImage, InvertedColumnsAreRepaired) {
    struct Case {
        const char* what;
        bool agreesOnce;  // the column equals a neighbour in one row
        bool repaired;
    };
    for (const Case c : {Case{"through the whole image", false, true}, Case{"agrees once", true, false}}) {
        SCOPED_TRACE(c.what);
        Mono m(16, 6);
        for (int y = 0; y < 6; ++y) m.SetInk(7, y, true);
        if (c.agreesOnce) m.SetInk(8, 3, true);
        engine::RepairColumns(&m.record);
        EXPECT_TRUE(m.Ink(7, 0)) << "the first row is left";
        EXPECT_TRUE(m.Ink(7, 5)) << "the last row is left";
        for (int y = 1; y <= 4; ++y) EXPECT_EQ(m.Ink(7, y), !c.repaired) << y;
    }
}

TEST(ScanEyeImage, InvertPixelsLeavesThePadding) {
    Mono m(10, 2);
    engine::InvertPixels(&m.record);
    EXPECT_TRUE(m.Ink(0, 0));
    EXPECT_TRUE(m.Ink(9, 1));
    EXPECT_EQ(m.record.bits[1], 0x3F);  // columns 8 and 9 inverted, the rest kept
    EXPECT_EQ(m.record.bits[2], 0xFF);
}

}  // namespace
