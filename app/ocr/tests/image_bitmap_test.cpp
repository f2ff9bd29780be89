/*
 * Checks the conversion between QImage and a bitmap record, whose header, palette and pixels lie
 * in one stretch of memory with the palette 40 bytes in. A test fills a record with a create call,
 * reads it through the record's pointers and gives it back with releaseBitmapPTR before the record
 * is used again. Records made from images hold their rows from the bottom up, so the first bytes
 * belong to the picture's lower left pixel.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstring>

#include "app/ocr/image_bitmap.h"
#include "base/bitmap_record.h"

using engine::BITMAPPTR;

#include "app/ocr/tests/test_picture.h"

using namespace skl::app;

namespace {

TEST(ImageBitmap, ImageToRecordAndBackWithoutChange) {
    // At 24 bits the widths give rows of 9, 3 and 111 bytes, padded to 12, 4 and 112.
    for (QSize size : {QSize(3, 2), QSize(1, 1), QSize(37, 11)}) {
        const QImage image = TestPicture(size.width(), size.height());
        BITMAPPTR record;
        ASSERT_TRUE(ImageBitmap::createBitmapPTR_image(&record, image));
        EXPECT_EQ(record.header->biBitCount, 24);
        EXPECT_GT(record.header->biHeight, 0) << "bottom-up";
        const QImage back = ImageBitmap::imageWithBitmapPTR(&record);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image) << size.width() << "x" << size.height();
        EXPECT_TRUE(ImageBitmap::releaseBitmapPTR(&record));
        EXPECT_TRUE(ImageBitmap::releaseBitmapPTR(&record)) << "a second release finds null pointers";
        EXPECT_EQ(record.header, nullptr);
    }
}

TEST(ImageBitmap, RecordOfASmallImageIsBottomUpBlueGreenRed) {
    const QImage image = TestPicture(3, 2);
    BITMAPPTR record;
    ASSERT_TRUE(ImageBitmap::createBitmapPTR_image(&record, image));
    // 3 pixels of 3 bytes make 9, padded to 12; two such rows give the 24 below.
    EXPECT_EQ(ImageBitmap::bytesPerRowWithWidth_bitCount(3, 24), 12u);
    EXPECT_EQ(record.header->biSizeImage, 24u);
    const QRgb bottomLeft = image.pixel(0, 1);
    EXPECT_EQ(record.bits[0], qBlue(bottomLeft));
    EXPECT_EQ(record.bits[1], qGreen(bottomLeft));
    EXPECT_EQ(record.bits[2], qRed(bottomLeft));
    const QByteArray bmp = ImageBitmap::bmpDataWithBitmapPTR(&record);
    // 14 bytes of file header, 40 of info header and 24 of pixels. Byte 10 is the low byte of the
    // pixel offset, 14 + 40 = 54, and byte 2 that of the file size.
    ASSERT_EQ(bmp.size(), 78);
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bmp[10]), 54);
    EXPECT_EQ(static_cast<uint8_t>(bmp[2]), 78);
    ImageBitmap::releaseBitmapPTR(&record);
}

TEST(ImageBitmap, LayingOutRecords) {
    BITMAPPTR record;
    struct Case {
        const char* reason;
        double width, height;
        int bitCount;
        bool ok;
    } cases[] = {
        {"3 bits", 4, 4, 3, false},   {"64 bits", 4, 4, 64, false}, {"width 0", 0, 4, 8, false},
        {"top-down", 5, -3, 8, true}, {"one bit", 9, 2, 1, true},   {"16 bits", 2, 2, 16, true},
    };
    for (const Case& c : cases) {
        // Cleared first, so that a null header after a refusal shows the call stored nothing.
        record = {};
        EXPECT_EQ(ImageBitmap::createBitmapPTR_width_height_bitCount(&record, c.width, c.height, c.bitCount), c.ok)
            << c.reason;
        if (!c.ok) {
            EXPECT_EQ(record.header, nullptr) << c.reason;
        }
        // Releasing a record of null pointers is allowed, so the refused cases need no branch.
        ImageBitmap::releaseBitmapPTR(&record);
    }
    EXPECT_FALSE(ImageBitmap::createBitmapPTR_width_height_bitCount(nullptr, 4, 4, 8));

    ASSERT_TRUE(ImageBitmap::createBitmapPTR_width_height_bitCount(&record, 2, 2, 16));
    // 2^16 palette entries of 4 bytes follow the 40-byte header, and the pixels come after them.
    EXPECT_EQ(record.header->biClrUsed, 65536u);
    EXPECT_EQ(record.bits, reinterpret_cast<uint8_t*>(record.header) + 40 + 4 * 65536);
    ImageBitmap::releaseBitmapPTR(&record);
    ASSERT_TRUE(ImageBitmap::createBitmapPTR_width_height_bitCount(&record, 9, 2, 1));
    EXPECT_EQ(record.palette[0].rgbRed, 0);
    EXPECT_EQ(record.palette[1].rgbRed, 255);
    ImageBitmap::releaseBitmapPTR(&record);

    ASSERT_TRUE(ImageBitmap::createBitmapPTR_width_height_bitCount(&record, 4, 4, 8));
    // 1078 is 14 + 40 + 256 * 4, and the pixels take 4 rows of 4 bytes.
    EXPECT_EQ(ImageBitmap::bmpDataWithBitmapPTR(&record).size(), 1078 + 16) << "8-bit pixel offset 1078";
    record.palette = nullptr;
    EXPECT_TRUE(ImageBitmap::bmpDataWithBitmapPTR(&record).isEmpty()) << "palette needed below 24 bits";
    // The pointer goes back to its place behind the header, so the record is whole again when it
    // is released.
    record.palette = reinterpret_cast<engine::tagRGBQUAD*>(reinterpret_cast<uint8_t*>(record.header) + 40);
    ImageBitmap::releaseBitmapPTR(&record);
    EXPECT_TRUE(ImageBitmap::bmpDataWithBitmapPTR(nullptr).isEmpty());
}

TEST(ImageBitmap, BitCountsOfImageRecords) {
    const QImage image = TestPicture(6, 4);
    BITMAPPTR record;
    ASSERT_TRUE(ImageBitmap::createBitmapPTR_withBitCount_image(&record, 32, image));
    EXPECT_EQ(record.header->biBitCount, 32);
    const QRgb bottomLeft = image.pixel(0, 3);
    EXPECT_EQ(record.bits[0], qRed(bottomLeft)) << "RGBX data as it stands";
    ImageBitmap::releaseBitmapPTR(&record);
    ASSERT_TRUE(ImageBitmap::createBitmapPTR_withBitCount_image(&record, 24, image));
    EXPECT_EQ(record.bits[0], qBlue(bottomLeft));
    ImageBitmap::releaseBitmapPTR(&record);
    record = {};
    // An 8-bit record can be laid out, yet not made from an image. The release that follows gives
    // back whatever the call may have laid out and leaves the header null for the check after the
    // next call.
    EXPECT_FALSE(ImageBitmap::createBitmapPTR_withBitCount_image(&record, 8, image));
    ImageBitmap::releaseBitmapPTR(&record);
    EXPECT_FALSE(ImageBitmap::createBitmapPTR_withBitCount_image(&record, 12, image));
    EXPECT_EQ(record.header, nullptr) << "nothing laid out";

    QImage clear(2, 1, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    ASSERT_TRUE(ImageBitmap::createBitmapPTR_image(&record, clear));
    EXPECT_EQ(record.bits[0] | record.bits[1] | record.bits[2], 0) << "transparent pixels become black";
    ImageBitmap::releaseBitmapPTR(&record);

    const QByteArray rgba = ImageBitmap::dataOfRGBA(image);
    // Four bytes per pixel need no row padding: 6 * 4 pixels * 4 bytes = 96. The bottom row comes
    // first here as well.
    ASSERT_EQ(rgba.size(), 6 * 4 * 4);
    EXPECT_EQ(static_cast<uint8_t>(rgba[0]), qRed(bottomLeft));
    EXPECT_EQ(static_cast<uint8_t>(rgba[3]), 255);
}

}  // namespace
