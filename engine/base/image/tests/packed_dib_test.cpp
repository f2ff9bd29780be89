/*
 * Checks bitmaps kept in one heap block of header, palette and pixel rows: creating, copying and
 * turning them. Test pictures are converted to such a block, passed through the call under test
 * and turned back into plain samples for comparison, with pamflip as the outside judge of the
 * rotations. A result is either a PackedDib pointer to the block or a BITMAPPTR record pointing at
 * its three parts. The test frees the blocks it is given, while a record from PackedDibView only
 * points into another block and is not freed.
 */
#include "base/image/packed_dib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "page_image_util.h"
#include "testkit/temp_dir.h"

namespace {

using namespace engine;
using image_test::Pnm;

uint64_t BlockBytes(const tagBITMAPINFOHEADER* h) {
    return PackedDibSize(h);
}

// The intermediate record is freed before returning, so the DIB has to hold its own copy of the
// pixels. The caller checks the result for null and releases it with std::free.
PackedDib DibOfPnm(const Pnm& picture, int bits) {
    BITMAPPTR record = image_test::RecordFromPnm(picture, bits);
    PackedDib dib = DibFromPixels(picture.width, picture.height, bits, record.bits, 0, nullptr);
    image_test::FreeBlock(record);
    return dib;
}

TEST(PackedDib, CreateLaysOutHeaderPaletteAndWhitePixels) {
    struct Case {
        int bits;
        uint32_t colours;
        tagRGBQUAD entry1;
    } cases[] = {{1, 2, {255, 255, 255, 0}}, {4, 16, {0, 0, 0, 0}}, {8, 256, {1, 1, 1, 0}}, {24, 0, {}}, {32, 0, {}}};
    for (const Case& c : cases) {
        BITMAPPTR r;
        // Rows of 13 pixels end in padding at 1, 4, 8 and 24 bits, for example 39 bytes padded to
        // 40 at 24 bits, so the loop over biSizeImage below also proves that the padding is filled
        // with 255.
        ASSERT_EQ(DibCreate(&r, 13, 3, c.bits, 300, 300), 1) << c.bits;
        EXPECT_EQ(r.header->biClrUsed, c.colours);
        EXPECT_EQ(r.header->biSizeImage, BitmapStride(13, c.bits) * 3);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(r.palette), reinterpret_cast<uint8_t*>(r.header) + 40);
        // The pixels follow the palette directly: at offset 48 for 1 bit, 104 for 4 bits, 1064 for
        // 8 bits and 40 where there is no palette.
        EXPECT_EQ(r.bits, reinterpret_cast<uint8_t*>(r.header) + 40 + 4 * c.colours);
        if (c.colours != 0) {
            EXPECT_EQ(std::memcmp(&r.palette[0], "\0\0\0\0", 4), 0) << c.bits;
            EXPECT_EQ(std::memcmp(&r.palette[1], &c.entry1, 4), 0) << c.bits;
        }
        for (uint32_t i = 0; i < r.header->biSizeImage; ++i) ASSERT_EQ(r.bits[i], 255) << c.bits;
        std::free(r.header);
    }
    BITMAPPTR r;
    EXPECT_EQ(DibCreate(&r, 100000, 3, 8, 0, 0), 0);
    EXPECT_EQ(r.header, nullptr);
    EXPECT_EQ(DibCreate(&r, 3, 3, 2, 0, 0), 0) << "no 2-bit images";
}

TEST(PackedDib, FromPixelsCopiesRowsAndReportsNullInput) {
    // Starts at a value other than 0 so that the write is noticed; the pointer set to 1 further
    // down serves the same purpose.
    int32_t status = 7;
    EXPECT_EQ(DibFromPixels(5, 5, 8, nullptr, 0, &status), nullptr);
    EXPECT_EQ(status, 0);
    // Five 8-bit pixels take 8 bytes with padding. Every byte gets a different value, so the
    // comparisons cover the padding and the row order too.
    std::vector<uint8_t> pixels(8 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
    PackedDib out = reinterpret_cast<PackedDib>(1);
    EXPECT_EQ(PackedDibFromPixels(5, 3, 8, pixels.data(), &out, 1), 0) << "flag must be 0";
    EXPECT_EQ(out, nullptr);
    PackedDib dib = DibFromPixels(5, 3, 8, pixels.data(), 0, &status);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biXPelsPerMeter, 300);
    EXPECT_EQ(std::memcmp(PackedDibView(dib).bits, pixels.data(), pixels.size()), 0);

    BITMAPPTR record;
    ASSERT_EQ(BitmapFromPixelsStatus(5, 3, 8, pixels.data(), 0, &record, &status), 1);
    EXPECT_EQ(std::memcmp(record.bits, pixels.data(), pixels.size()), 0);
    image_test::FreeBlock(record);
    std::free(dib);
}

TEST(PackedDib, CopiesAreSizedFromTheDimensionsNotTheImageSizeField) {
    const Pnm picture = image_test::MakePnm(13, 7, 1);
    PackedDib dib = DibOfPnm(picture, 8);
    ASSERT_NE(dib, nullptr);
    const uint64_t bytes = BlockBytes(dib);
    // The true size is 16 * 7 = 112 bytes. A copy that relied on the field would come out too
    // short for 0 and 5, and ask for almost 4 GB for the last value.
    for (uint32_t field : {0u, 5u, 0xFFFFFFF0u}) {
        dib->biSizeImage = field;
        PackedDib copy = nullptr;
        ASSERT_EQ(DibCopy(&copy, dib, 0), 1) << field;
        EXPECT_EQ(copy->biSizeImage, BitmapStride(13, 8) * 7) << field;
        EXPECT_EQ(std::memcmp(PackedDibView(copy).bits, PackedDibView(dib).bits, 16 * 7), 0) << field;
        std::free(copy);
    }
    int32_t status = 3;
    // The source still carries 0xFFFFFFF0 from the last round. Since the call corrects the source
    // as well as the copy, the two blocks can be compared whole, headers included.
    PackedDib fixed = DibCopyFixSize(dib, 0, &status);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dib->biSizeImage, BitmapStride(13, 8) * 7) << "the source's field is rewritten";
    EXPECT_EQ(std::memcmp(fixed, dib, bytes), 0);
    std::free(fixed);
    PackedDib none = reinterpret_cast<PackedDib>(1);
    EXPECT_EQ(DibCopy(&none, nullptr, 0), 0);
    EXPECT_EQ(none, nullptr);
    std::free(dib);
}

// Types 2, 3, 4 of the recognition results against pamflip.
TEST(PackedDib, CopyRotatedMatchesPamflip) {
    if (!image_test::HaveTool("pamflip")) GTEST_SKIP() << "netpbm missing";
    testkit::TempDir dir("skl-dib");
    for (int bits : {1, 8, 24, 32}) {
        // Unequal sides make a turn that fails to swap width and height show up.
        const Pnm picture = image_test::MakePnm(13, 7, bits >= 24 ? 3 : 1, bits == 1);
        image_test::WritePnm(dir.file("in.pnm"), picture);
        PackedDib dib = DibOfPnm(picture, bits);
        ASSERT_NE(dib, nullptr);
        // Indexed by type - 1. The first entry is not used, since type 1 is compared with a plain
        // copy made by cat.
        const char* options[] = {"-r180", "-cw", "-r180", "-ccw"};
        for (uint32_t type = 1; type <= 4; ++type) {
            SCOPED_TRACE(testing::Message() << bits << " bits, type " << type);
            const std::string flip = type == 1 ? "cat" : std::string("pamflip ") + options[type - 1];
            ASSERT_EQ(image_test::Run(flip + " " + dir.file("in.pnm").string() + " > " + dir.file("out.pnm").string()),
                      0);
            PackedDib turned = nullptr;
            ASSERT_EQ(DibCopyRotated(&turned, type, dib), 1);
            const BITMAPPTR view = PackedDibView(turned);
            const Pnm expected = image_test::ReadPnm(dir.file("out.pnm"));
            EXPECT_EQ(image_test::PnmFromRecord(view).pixels, expected.pixels);
            if (type == 1) {
                EXPECT_EQ(std::memcmp(turned, dib, BlockBytes(dib)), 0) << "type 1 is an exact copy";
            }
            if (bits == 32 && type != 1) {
                // Byte 3 of each 32-bit pixel lies outside the three colours that pamflip sees, so
                // it is checked separately: turned copies hold 0 there.
                for (uint32_t i = 3; i < turned->biSizeImage; i += 4) ASSERT_EQ(view.bits[i], 0);
            }
            std::free(turned);

            BITMAPPTR source = PackedDibView(dib), copy;
            ASSERT_EQ(BitmapCopyRotated(&copy, static_cast<int32_t>(type), &source), 1);
            EXPECT_EQ(image_test::PnmFromRecord(copy).pixels, expected.pixels);
            EXPECT_EQ(copy.header->biXPelsPerMeter, 300);
            image_test::FreeBlock(copy);
        }
        PackedDib untouched = reinterpret_cast<PackedDib>(8);
        EXPECT_EQ(DibCopyRotated(&untouched, 5, dib), 0);
        EXPECT_EQ(untouched, reinterpret_cast<PackedDib>(8)) << "out is not written for type 5";
        std::free(dib);
    }
}

TEST(PackedDib, QuarterTurnsBackAndForthKeepBitsAndClearPadding) {
    const Pnm picture = image_test::MakePnm(13, 5, 1, true);
    PackedDib dib = DibOfPnm(picture, 1);
    ASSERT_NE(dib, nullptr);
    dib->biClrUsed = 0;
    PackedDib original = nullptr;
    ASSERT_EQ(DibCopy(&original, dib, 0), 1);
    // The pixels need 20 bytes as 13 x 5 but 52 as 5 x 13, so the call takes the address of the
    // pointer, and dib must be read afresh afterwards.
    ASSERT_EQ(RotatePackedDibInPlace(&dib, 90), 1);
    EXPECT_EQ(dib->biClrUsed, 2u);
    ASSERT_EQ(RotatePackedDibInPlace(&dib, 270), 1);
    EXPECT_EQ(image_test::PnmFromRecord(PackedDibView(dib)).pixels, picture.pixels);
    // The second byte of a row holds columns 8 to 15; with 13 columns its lowest three bits are
    // padding.
    for (int y = 0; y < 5; ++y) EXPECT_EQ(PackedDibView(dib).bits[4 * y + 1] & 0x07, 0) << "padding after column 12";
    EXPECT_EQ(original->biClrUsed, 0u);

    // This record shares its header with dib, so the depth of 16 set below must go back to 1
    // before the pixels are used again.
    BITMAPPTR record = PackedDibView(dib);
    BITMAPPTR turned;
    record.header->biBitCount = 16;
    EXPECT_EQ(RotateDib(&record, &turned, 90), 0) << "no 16-bit turns";
    record.header->biBitCount = 1;
    BITMAPPTR owned;
    // Type 1 gives a block of its own, so the half turns below leave dib alone.
    ASSERT_EQ(BitmapCopyRotated(&owned, 1, &record), 1);
    ASSERT_EQ(RotateBitmapInPlace(&owned, 180), 1);
    ASSERT_EQ(RotateBitmapInPlace(&owned, 180), 1);
    EXPECT_EQ(image_test::PnmFromRecord(owned).pixels, picture.pixels);
    image_test::FreeBlock(owned);
    std::free(original);
    std::free(dib);
}

}  // namespace
