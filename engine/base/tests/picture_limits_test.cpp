/*
 * Pins the limits on a picture's total pixels, on the ratio of its sides and on the pixels it may
 * claim for the length of its file, mostly with values on both sides of a limit.
 */
#include <gtest/gtest.h>

#include "base/engine_status.h"
#include "base/picture_limits.h"

namespace {

using namespace engine;

TEST(PictureLimits, SizeAndShapeOfPicturesHandedToTheEngine) {
    struct Case {
        // 65535 x 65535 is 4294836225, too large for a signed 32-bit product. 2001 / 20 is 100.05,
        // so a ratio cut to a whole number would miss it.
        int64_t width, height;
        int status;
    } cases[] = {
        {8192, 8192, kStatusOk},                 // 64 megapixels exactly
        {8193, 8192, kStatusPictureTooLarge},    // one row of pixels more
        {16000, 16000, kStatusPictureTooLarge},  //
        {65535, 65535, kStatusPictureTooLarge},  //
        {2000, 20, kStatusOk},                   // a line 100 times as wide as tall
        {2001, 20, kStatusPictureTooThin},       //
        {20000, 20, kStatusPictureTooThin},      //
        {20, 20000, kStatusPictureTooThin},      //
        {1, 1, kStatusOk},                       //
        {0, 5, kStatusOk},                       // left to the caller's own checks
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckPictureSize(c.width, c.height), c.status) << c.width << " x " << c.height;
    }
}

TEST(PictureLimits, DeclaredSizeAgainstTheFileThatHoldsIt) {
    // Both limits are broken here, and the one on total size is reported.
    EXPECT_EQ(CheckDeclaredPictureSize(16000, 16000, 631), kStatusPictureTooLarge);
    EXPECT_EQ(CheckDeclaredPictureSize(2000, 2000, 631), kStatusPictureBeyondFile);
    EXPECT_EQ(CheckDeclaredPictureSize(2000, 2000, 4000), kStatusOk);
    // 67108864 pixels over 65536 are exactly 1024 per unit of file length, which still passes; one
    // unit less does not.
    EXPECT_EQ(CheckDeclaredPictureSize(8192, 8192, 65536), kStatusOk);
    EXPECT_EQ(CheckDeclaredPictureSize(8192, 8192, 65535), kStatusPictureBeyondFile);
    EXPECT_EQ(CheckDeclaredPictureSize(20000, 20, 1000), kStatusOk) << "the shape is the calls' to check";
}

}  // namespace
