/*
 * Checks image adjustment, scaling, turning, cropping, stretching, encoding and lookup by name on
 * small pictures. Exact pixels are compared where an operation copies them, and sizes or loose
 * limits where it resamples or loses detail. The lookup test fills a temporary folder first, since
 * its images and property lists are read from there.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "app/ocr/image_additions.h"
#include "testkit/temp_dir.h"

#include "app/ocr/tests/test_picture.h"

using namespace skl::app;

namespace {

TEST(ImageAdditions, BrightnessAndContrast) {
    const QImage image = TestPicture(8, 5, QImage::Format_ARGB32_Premultiplied);
    // The result may come in another format, and QImage compares unequal across formats, so it is
    // converted first.
    EXPECT_EQ(ImageAdditions::imageAdjustWithBrightness_contrast(image, 0, 0).convertToFormat(image.format()), image);
    const QImage brighter = ImageAdditions::imageAdjustWithBrightness_contrast(image, 40, 0);
    EXPECT_EQ(qRed(brighter.pixel(3, 2)), std::min(255, qRed(image.pixel(3, 2)) + 40));
    const QImage harder = ImageAdditions::imageAdjustWithBrightness_contrast(image, 0, 50);
    // C = 50: (25500 i - 32385 x 50) / (25500 - 12700), limited to 0..255.
    const int i = qGreen(image.pixel(1, 1));
    // For i = 100 this is (2550000 - 1619250) / 12800 = 72, for i = 200 it is 271, limited to 255,
    // and for i = 20 it is below 0, limited to 0. The integer division drops the fraction.
    EXPECT_EQ(qGreen(harder.pixel(1, 1)), std::clamp((25500 * i - 32385 * 50) / 12800, 0, 255));
}

TEST(ImageAdditions, ScalingAndTurning) {
    const QImage wide(750, 500, QImage::Format_RGB32);
    EXPECT_EQ(ImageAdditions::imageScalingMaxLength(wide, 375).size(), QSize(375, 250));
    const QImage small(100, 50, QImage::Format_RGB32);
    // This call enlarges as well: 375 / 100 = 3.75, and 50 * 3.75 = 187.5 is cut to 187.
    EXPECT_EQ(ImageAdditions::imageScalingMaxLength(small, 375).size(), QSize(375, 187));
    EXPECT_EQ(ImageAdditions::sizeRotatedByDegrees_scalingToMaxLength(wide, 90, 375), QSize(250, 375));
    // 750 becomes 300, a factor of 0.4, so 500 becomes 200; the smaller image below stays as it
    // is.
    EXPECT_EQ(ImageAdditions::imageByAdjustOrientationWithMaxLength(wide, 300).size(), QSize(300, 200));
    EXPECT_EQ(ImageAdditions::imageByAdjustOrientationWithMaxLength(small, 300).size(), QSize(100, 50))
        << "never enlarged";

    // A quarter turn clockwise: the top-left pixel goes to the top right.
    QImage marked(4, 2, QImage::Format_RGB32);
    marked.fill(Qt::white);
    marked.setPixel(0, 0, qRgb(255, 0, 0));
    const QImage turned = ImageAdditions::imageRotatedByDegrees(marked, 90);
    ASSERT_EQ(turned.size(), QSize(2, 4));
    // Loose limits allow for some blending with the white neighbours.
    EXPECT_GT(qRed(turned.pixel(1, 0)), 200);
    EXPECT_LT(qGreen(turned.pixel(1, 0)), 60);
    EXPECT_EQ(ImageAdditions::imageRotatedByDegrees_scalingMaxLength(marked, 0, 4), marked) << "nothing to do";
    // M_PI is not exactly pi, so the turned corners can miss whole numbers by a hair; the size
    // must not change by a pixel for it.
    EXPECT_EQ(ImageAdditions::imageRotatedByRadians(marked, M_PI).size(), QSize(4, 2));
}

TEST(ImageAdditions, CroppingAndStretching) {
    const QImage image = TestPicture(10, 6, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(ImageAdditions::imageInRect(image, QRect(2, 1, 5, 3)), image.copy(2, 1, 5, 3));
    EXPECT_EQ(ImageAdditions::imageCroppedByRect(image, QRect(2, 1, 5, 3)), image.copy(2, 1, 5, 3));

    // The left 3 and right 2 columns are copied unchanged, so the right cap moves from column 10 -
    // 2 = 8 to 25 - 2 = 23, and the middle makes up the new width.
    const QImage wider = ImageAdditions::imageHorzExpandedWithLeftCap_rightCap_newWidth(image, 3, 2, 25);
    ASSERT_EQ(wider.size(), QSize(25, 6));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(wider.pixel(x, y), image.pixel(x, y));
        for (int x = 0; x < 2; ++x) EXPECT_EQ(wider.pixel(23 + x, y), image.pixel(8 + x, y));
    }
    // Corners of 2 x 2 keep their pixels; the lower right one moves from (8, 4) to (28, 18).
    const QImage nine = ImageAdditions::imageExpandedWithFixedCornerCap_newSize(image, 2, QSize(30, 20));
    ASSERT_EQ(nine.size(), QSize(30, 20));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(nine.pixel(x, y), image.pixel(x, y));
            EXPECT_EQ(nine.pixel(28 + x, 18 + y), image.pixel(8 + x, 4 + y));
        }
    }
    const QImage filled = ImageAdditions::imageWithColor_size(QColor(10, 20, 30), QSize(7, 3));
    ASSERT_EQ(filled.size(), QSize(7, 3));
    EXPECT_EQ(filled.pixel(6, 2), qRgb(10, 20, 30));
}

TEST(ImageAdditions, EncodingsRoundTrip) {
    const QImage image = TestPicture(16, 9, QImage::Format_ARGB32_Premultiplied);
    const QImage png = ImageAdditions::imageWithData(ImageAdditions::pngRepresentation(image));
    // PNG is lossless, so the pixels must match; JPEG is not, so for it the leading marker and the
    // size are checked instead.
    EXPECT_EQ(png.convertToFormat(image.format()), image);
    const QByteArray jpeg = ImageAdditions::jpegRepresentationWithCompressQuality(image, 0.9);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_EQ(ImageAdditions::imageWithData(jpeg).size(), image.size());
    EXPECT_TRUE(ImageAdditions::imageWithData("no image").isNull());
}

TEST(ImageAdditions, ResourcesByName) {
    testkit::TempDir dir("skl-images");
    const QString root = QString::fromStdString(dir.path().string());
    ASSERT_TRUE(TestPicture(3, 3, QImage::Format_ARGB32_Premultiplied).save(root + "/button.png"));
    ASSERT_TRUE(TestPicture(2, 2, QImage::Format_ARGB32_Premultiplied).save(root + "/icon.jpg", "JPEG"));
    // A bare name finds the .png file, while a name with an extension is looked up with that
    // extension.
    EXPECT_EQ(ImageAdditions::imageWithName("button", root).size(), QSize(3, 3));
    EXPECT_EQ(ImageAdditions::imageWithName("icon.jpg", root).size(), QSize(2, 2));
    EXPECT_TRUE(ImageAdditions::imageWithName("icon.x.jpg", root).isNull()) << "two dots";
    EXPECT_TRUE(ImageAdditions::imageWithName("missing", root).isNull());

    auto plist = [&](const char* name, const char* body) {
        dir.write(std::string(name) + ".plist",
                  std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>") + body + "</dict></plist>");
    };
    plist("full",
          "<key>CapInsetsTop</key><integer>1</integer><key>CapInsetsLeft</key><real>2.5</real>"
          "<key>CapInsetsBottom</key><integer>3</integer><key>CapInsetsRight</key><integer>4</integer>");
    plist("three",
          "<key>CapInsetsTop</key><integer>1</integer><key>CapInsetsLeft</key><integer>2</integer>"
          "<key>CapInsetsBottom</key><integer>3</integer>");
    // QMarginsF takes left, top, right, bottom, unlike the order of the keys. Whole and real
    // numbers are both accepted, but one absent key makes all four insets 0.
    EXPECT_EQ(ImageAdditions::capInsetsForImageName("full", root), QMarginsF(2.5, 1, 4, 3));
    EXPECT_EQ(ImageAdditions::capInsetsForImageName("three", root), QMarginsF());
    EXPECT_EQ(ImageAdditions::capInsetsForImageName("missing", root), QMarginsF());
    EXPECT_EQ(ImageAdditions::capInsetsForImageName("", root), QMarginsF());
}

}  // namespace
