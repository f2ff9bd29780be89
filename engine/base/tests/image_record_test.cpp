/*
 * Tests the functions that work on a BITMAPPTR, a small record of pointers into one block holding
 * header, palette and pixels in that order. They create, convert, crop, copy and flip such blocks.
 * Where a final argument appears, the calls here pass 1 to have a new block allocated; 0 makes
 * BitmapCreateEx fill a block the caller supplies. A successful allocating call hands over a block
 * that must be freed, while the failing calls leave nothing to free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/bitmap_record.h"
#include "image_test_util.h"

using namespace engine;
using image_test::FreeBlock;

namespace {

TEST(BitmapRecord, StrideAndBlockSizes) {
    struct Case {
        int width, bitCount;
        // Bits per row rounded up to whole 4-byte units: 5 pixels of 24 bits are 15 bytes, so 16,
        // and 33 pixels of one bit are 5 bytes, so 8.
        uint64_t stride;
    } cases[] = {{1, 1, 4}, {31, 1, 4}, {32, 1, 4},  {33, 1, 8}, {1, 8, 4},
                 {5, 8, 8}, {1, 24, 4}, {5, 24, 16}, {3, 32, 12}};
    for (const Case& c : cases) EXPECT_EQ(BitmapStride(c.width, c.bitCount), c.stride) << c.width << "x" << c.bitCount;
    // Header, two palette entries of 4 bytes and one padded row. The 24-bit block below has no
    // palette, and 0 signals a size that is refused.
    EXPECT_EQ(BitmapBlockSize(1, 1, 1), 40u + 8 + 4);
    EXPECT_EQ(BitmapBlockSize(1, 1, 24), 40u + 4);
    EXPECT_EQ(BitmapBlockSize(0, 1, 8), 0u);
    EXPECT_EQ(BitmapBlockSize(1 << 20, 1 << 20, 8), 0u) << "pixel limit";
}

TEST(BitmapRecord, CreateLaysOutHeaderPaletteAndWhitePixels) {
    BITMAPPTR r;
    ASSERT_EQ(BitmapCreateEx(&r, 5, 3, 8, 11, 12, 1), 1);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(r.palette), reinterpret_cast<uint8_t*>(r.header) + 40);
    // The 256 palette entries take 1,024 bytes, and the pixels follow without a gap.
    EXPECT_EQ(r.bits, reinterpret_cast<uint8_t*>(r.header) + 40 + 1024);
    EXPECT_EQ(r.header->biSizeImage, 24u);
    EXPECT_EQ(r.header->biClrUsed, 256u);
    EXPECT_EQ(r.header->biXPelsPerMeter, 11);
    EXPECT_EQ(r.palette[77].rgbRed, 77);
    // All 24 bytes are white, including the three padding bytes of each 8-byte row.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(r.bits[i], 255);
    FreeBlock(r);

    ASSERT_EQ(BitmapCreateEx(&r, 2, 2, 1, 0, 0, 1), 1);
    EXPECT_EQ(r.palette[0].rgbRed, 0);
    EXPECT_EQ(r.palette[1].rgbRed, 255);
    FreeBlock(r);

    ASSERT_EQ(BitmapCreateEx(&r, 2, 2, 24, 0, 0, 1), 1);
    EXPECT_EQ(r.bits, reinterpret_cast<uint8_t*>(r.header) + 40);
    EXPECT_EQ(r.header->biClrUsed, 0u);
    FreeBlock(r);

    EXPECT_EQ(BitmapCreateEx(&r, 2, 2, 3, 0, 0, 1), 0);
    EXPECT_EQ(BitmapCreateEx(&r, 100000, 100000, 8, 0, 0, 1), 0);
    // A refused size leaves the header null, so the record does not point at a block that was
    // never made.
    EXPECT_EQ(r.header, nullptr);
    EXPECT_EQ(BitmapCreateEx(nullptr, 2, 2, 8, 0, 0, 1), 0);
}

TEST(BitmapRecord, CreateInPlaceUsesTheCallersBlock) {
    std::vector<uint8_t> area(BitmapBlockSize(7, 4, 8));
    BITMAPPTR r;
    // With a final argument of 0 the header pointer is an input: it must already point at a block
    // of at least BitmapBlockSize bytes.
    r.header = engine::BitmapHeaderInBlock(area.data());
    ASSERT_EQ(BitmapCreateEx(&r, 7, 4, 8, 0, 0, 0), 1);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(r.header), area.data());
    EXPECT_EQ(r.header->biWidth, 7);
    BITMAPPTR none;
    EXPECT_EQ(BitmapCreateEx(&none, 7, 4, 8, 0, 0, 0), 0) << "no block given";
}

TEST(BitmapRecord, GreyConversionOfEachDepth) {
    BITMAPPTR src, grey;
    ASSERT_EQ(BitmapCreateEx(&src, 3, 1, 24, 5, 6, 1), 1);
    const uint8_t px24[] = {255, 255, 255, 0, 0, 255, 10, 20, 30};  // white, red, mixed
    std::memcpy(src.bits, px24, sizeof px24);
    // Grey is (2 x blue + 9 x green + 5 x red) >> 4. The weights add up to 16, so white stays 255,
    // while red gives 1,275 >> 4 = 79.
    ASSERT_EQ(BitmapRegionToGray8(&src, &grey, BoxRect{0, 0, 2, 0}, 0, 1), 1);
    EXPECT_EQ(grey.bits[0], 255);
    EXPECT_EQ(grey.bits[1], 79);
    EXPECT_EQ(grey.bits[2], (2 * 10 + 9 * 20 + 5 * 30) >> 4);
    EXPECT_EQ(grey.header->biXPelsPerMeter, 5);
    EXPECT_EQ(grey.header->biClrUsed, 256u);
    FreeBlock(grey);
    FreeBlock(src);

    ASSERT_EQ(BitmapCreateEx(&src, 2, 1, 32, 0, 0, 1), 1);
    const uint8_t px32[] = {255, 0, 0, 9, 0, 0, 255, 9};
    std::memcpy(src.bits, px32, sizeof px32);
    ASSERT_EQ(BitmapToGray8(&src, &grey, 1), 1);
    EXPECT_EQ(grey.bits[0], 79) << "32-bit pixels are red first";
    EXPECT_EQ(grey.bits[1], 31);
    FreeBlock(grey);
    FreeBlock(src);

    ASSERT_EQ(BitmapCreateEx(&src, 2, 1, 16, 0, 0, 1), 1);
    // BitmapToGray8 reads 16-bit pixels as three 5-bit channels: 31 x 8 = 248 in each gives 248.
    // The 565 variant has 6 bits of green, 63 x 4 = 252, so white becomes (2 x 248 + 9 x 252 + 5 x
    // 248) >> 4 = 250.
    const uint16_t px16[] = {0x7FFF, 0xFFFF};
    std::memcpy(src.bits, px16, sizeof px16);
    ASSERT_EQ(BitmapToGray8(&src, &grey, 1), 1);
    EXPECT_EQ(grey.bits[0], 248);
    FreeBlock(grey);
    ASSERT_EQ(BitmapRegion565ToGray8(&src, &grey, BoxRect{0, 0, 1, 0}, 0, 1), 1);
    EXPECT_EQ(grey.bits[1], 250);
    FreeBlock(grey);
    FreeBlock(src);
}

TEST(BitmapRecord, GreyConversionRefusesWhatItCannotFill) {
    BITMAPPTR src, grey;
    ASSERT_EQ(BitmapCreateEx(&src, 4, 4, 8, 0, 0, 1), 1);
    EXPECT_EQ(BitmapRegionToGray8(&src, &grey, BoxRect{0, 3, 3, 0}, 0, 1), 0) << "8-bit source";
    EXPECT_EQ(BitmapRegion565ToGray8(&src, &grey, BoxRect{0, 3, 3, 0}, 0, 1), 0);
    FreeBlock(src);
    ASSERT_EQ(BitmapCreateEx(&src, 4, 4, 24, 0, 0, 1), 1);
    // In a 4 x 4 image the valid coordinates are 0 to 3. The boxes break one rule each: top too
    // high, left negative, right too far, left beyond right, and top below bottom.
    const BoxRect bad[] = {{0, 4, 3, 0}, {-1, 3, 3, 0}, {0, 3, 4, 0}, {2, 3, 1, 0}, {0, 0, 3, 1}};
    for (const BoxRect& b : bad) {
        EXPECT_EQ(BitmapRegionToGray8(&src, &grey, b, 0, 1), 0)
            << b.left << "," << b.top << "," << b.right << "," << b.bottom;
        EXPECT_EQ(BitmapCropBox(&src, &grey, b, 0, 1), 0);
    }
    FreeBlock(src);
}

TEST(BitmapRecord, CropCopiesTheBoxFromRowBottom) {
    const image_test::Pnm pic = image_test::MakePnm(9, 7, 3);
    BITMAPPTR src = image_test::RecordFromPnm(pic, 24);
    BITMAPPTR out;
    // Columns 2 to 6 and stored rows 3 to 5. Stored row 5 is picture row 7 - 1 - 5 = 1, which is
    // why the comparison below adds 2 to x and 1 to y.
    ASSERT_EQ(BitmapCropBox(&src, &out, BoxRect{2, 5, 6, 3}, 0, 1), 1);
    EXPECT_EQ(out.header->biWidth, 5);
    EXPECT_EQ(out.header->biHeight, 3);
    // Stored row 3 of the source is picture row 7 - 1 - 3 = 3.
    const image_test::Pnm got = image_test::PnmFromRecord(out);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(got.at(x, y, c), pic.at(x + 2, y + 1, c));
        }
    }
    FreeBlock(out);
    ASSERT_EQ(BitmapCropBox(&src, &out, BoxRect{0, 4, 8, 4}, 0, 1), 1);
    EXPECT_EQ(out.header->biHeight, 1) << "top = bottom gives one row";
    FreeBlock(out);
    FreeBlock(src);
}

TEST(BitmapRecord, OneBitCropRealignsAndNormalisesPolarity) {
    // A white-then-black palette (ink is 1 bits), a box starting at column 5.
    BITMAPPTR src, out;
    ASSERT_EQ(BitmapCreateEx(&src, 20, 2, 1, 0, 0, 1), 1);
    src.palette[0] = {255, 255, 255, 0};
    src.palette[1] = {0, 0, 0, 0};
    const uint8_t row0[] = {0b10110101, 0b01100011, 0b11110000, 0};
    std::memcpy(src.bits, row0, 4);
    std::memset(src.bits + 4, 0, 4);
    // Columns 5 to 19 give 15 pixels, still one 4-byte row, so the second output row starts at
    // byte 4.
    ASSERT_EQ(BitmapCropBox(&src, &out, BoxRect{5, 1, 19, 0}, 0, 1), 1);
    EXPECT_EQ(out.palette[0].rgbRed, 0);
    EXPECT_EQ(out.palette[1].rgbRed, 255);
    // The last three bits of the first byte and the first five of the second make 10101100.
    // Inverted for the black-then-white palette this is 01010011. The cast removes the bits
    // shifted beyond the byte.
    EXPECT_EQ(out.bits[0], static_cast<uint8_t>(~((0b10110101 << 5) | (0b01100011 >> 3))));
    EXPECT_EQ(out.bits[1], static_cast<uint8_t>(~((0b01100011 << 5) | (0b11110000 >> 3))));
    EXPECT_EQ(out.bits[4], 0xFF) << "second row: no ink";
    FreeBlock(out);
    FreeBlock(src);
}

TEST(BitmapRecord, CopyFlipAndReversedRows) {
    const image_test::Pnm pic = image_test::MakePnm(6, 5, 1);
    BITMAPPTR src = image_test::RecordFromPnm(pic, 8);
    BITMAPPTR copy;
    ASSERT_EQ(BitmapCopy(&src, &copy, 1), 1);
    EXPECT_EQ(std::memcmp(copy.header, src.header, BitmapBlockSize(6, 5, 8)), 0);

    std::vector<uint8_t> row(8);
    // Flipping in place needs a buffer for one padded row, 8 bytes here; without it the result is
    // -1, not 0.
    EXPECT_EQ(BitmapFlipRows(&copy, nullptr), -1);
    ASSERT_EQ(BitmapFlipRows(&copy, row.data()), 1);
    // Works from the untouched source and returns a new block for the caller to free. It must
    // match the copy flipped in place.
    uint8_t* reversed = CopyRowsReversed(src.bits, 6, 5, 8);
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(std::memcmp(reversed, copy.bits, 40), 0);
    EXPECT_EQ(std::memcmp(src.bits + 8 * 4, copy.bits, 8), 0);
    std::free(reversed);
    FreeBlock(copy);
    FreeBlock(src);
}

TEST(BitmapRecord, FreeReleasesRecordAndBlock) {
    // BitmapFree releases the record as well as its block, so the record has to come from malloc.
    // It is cleared before use because malloc leaves its pointers undefined.
    auto* r = static_cast<BITMAPPTR*>(std::malloc(sizeof(BITMAPPTR)));
    *r = {};
    ASSERT_EQ(BitmapCreateEx(r, 3, 3, 8, 0, 0, 1), 1);
    BitmapFree(r);  // the sanitizer build reports a leak or a double free
    BitmapFree(nullptr);
    BITMAPPTR empty;
    BitmapFree(&empty);  // no block: untouched, not freed
}

}  // namespace
