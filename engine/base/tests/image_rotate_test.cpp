/*
 * Checks the engine's quarter turns, crops, box mapping, free-angle rotation and run counting. For
 * the reference comparisons a generated picture is written as a PNM file, turned by pamflip and
 * read back, while the same picture goes through the engine as a record or a CHDBitmap; both
 * results are then compared as PNM pixels. Pictures run top-down and engine bitmaps bottom-up, so
 * the conversion helpers flip y on the way in and out. The other tests need no tool and compare
 * against coordinates worked out by hand. Results are heap objects or malloc blocks that the test
 * itself must release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/rotate_image.h"
#include "image_test_util.h"
#include "testkit/temp_dir.h"

using namespace engine;
using image_test::Pnm;

namespace {

// Turns done by pamflip on the same picture: 90 is clockwise as seen.
const char* PamflipOption(int angle) {
    // Any angle other than 90 and 180 falls through to -ccw, which is right for 270: three
    // clockwise quarter turns equal one counterclockwise.
    return angle == 90 ? "-cw" : angle == 180 ? "-r180" : "-ccw";
}

// The 13 x 7 size makes rows end inside a byte and need padding. At 24 bits a row of 13 pixels has
// 39 bytes padded to 40, and after a quarter turn a row of 7 has 21 bytes padded to 24, so a
// stride carried over from the source would show up as wrong pixels.
TEST(BitmapRotateOrtho, MatchesPamflipOnOddSizes) {
    if (!image_test::HaveTool("pamflip")) GTEST_SKIP() << "netpbm missing";
    testkit::TempDir dir("skl-rotate");
    for (int bitCount : {1, 8, 24, 32}) {
        // Depths of 24 and 32 start from a colour picture, 8 from a grey one and 1 from a
        // thresholded bit picture.
        const Pnm pic = image_test::MakePnm(13, 7, bitCount >= 24 ? 3 : 1, bitCount == 1);
        const auto in = dir.file("in.pnm");
        image_test::WritePnm(in, pic);
        // One source record serves all three angles, so a rotation that changed its input would
        // spoil the later comparisons.
        BITMAPPTR src = image_test::RecordFromPnm(pic, bitCount);
        for (int angle : {90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << bitCount << " bits, " << angle);
            const auto out = dir.file("out.pnm");
            ASSERT_EQ(image_test::Run("pamflip " + std::string(PamflipOption(angle)) + " " + in.string() + " > " +
                                      out.string()),
                      0);
            const Pnm expected = image_test::ReadPnm(out);
            BITMAPPTR turned;
            ASSERT_EQ(BitmapRotateOrtho(&src, &turned, angle), 1);
            EXPECT_EQ(turned.header->biWidth, expected.width);
            EXPECT_EQ(turned.header->biHeight, expected.height);
            EXPECT_EQ(turned.header->biSizeImage,
                      BitmapStride(expected.width, bitCount) * static_cast<uint64_t>(expected.height));
            // RecordFromPnm creates the source with 2835 for both resolutions, and the turn has to
            // carry the value over.
            EXPECT_EQ(turned.header->biXPelsPerMeter, 2835);
            EXPECT_EQ(image_test::PnmFromRecord(turned).pixels, expected.pixels);
            if (bitCount == 32) {
                // The fourth byte travels with its pixel.
                const uint64_t s = BitmapStride(13, 32);
                // Row 0 of the bits is the bottom row. A clockwise turn sends stored (x, y) to (y,
                // 13 - 1 - x), so (3, 0) lands at (0, 9), and its fourth byte is at 28 * 9 + 3 =
                // 255 in the turned bits. The changed byte stays in the source for the later
                // angles, which does no harm because PnmFromRecord reads three bytes of each
                // pixel.
                src.bits[4 * 3 + 3] = 0x5C;  // pixel (3, 0)
                // The record is about to be overwritten by a second turn, so the first block has
                // to be freed while its pointer is still known.
                image_test::FreeBlock(turned);
                ASSERT_EQ(BitmapRotateOrtho(&src, &turned, 90), 1);
                EXPECT_EQ(turned.bits[BitmapStride(7, 32) * (13 - 1 - 3) + 3], 0x5C);
                (void)s;
            }
            image_test::FreeBlock(turned);
        }
        image_test::FreeBlock(src);
    }
}

// An angle that is not a quarter turn still succeeds and gives an unturned copy, whereas a 16-bit
// record or a null source returns 0.
TEST(BitmapRotateOrtho, OtherAnglesCopyAndOtherDepthsFail) {
    const Pnm pic = image_test::MakePnm(5, 3, 3);
    BITMAPPTR src = image_test::RecordFromPnm(pic, 24);
    BITMAPPTR out;
    ASSERT_EQ(BitmapRotateOrtho(&src, &out, 45), 1);
    EXPECT_EQ(image_test::PnmFromRecord(out).pixels, pic.pixels);
    image_test::FreeBlock(out);
    ASSERT_EQ(BitmapRotateOrtho(&src, &out, 90), 1);
    // The 5 x 3 picture becomes 3 x 5. Three pixels take 9 bytes, padded to 12, and five such rows
    // make the 60 bytes checked next.
    EXPECT_EQ(BitmapStride(3, 24), 12u);
    EXPECT_EQ(out.header->biSizeImage, 60u);
    image_test::FreeBlock(out);
    image_test::FreeBlock(src);

    BITMAPPTR wide;
    ASSERT_EQ(BitmapCreateEx(&wide, 4, 4, 16, 0, 0, 1), 1);
    // Starting from a null header lets the check below show that the refused call left the output
    // alone.
    out = {};
    EXPECT_EQ(BitmapRotateOrtho(&wide, &out, 90), 0);
    EXPECT_EQ(out.header, nullptr) << "nothing allocated";
    image_test::FreeBlock(wide);
    EXPECT_EQ(BitmapRotateOrtho(nullptr, &out, 90), 0);
}

// A one-bit CHDBitmap from a bit picture (1 = black ink, stored as 0 bits).
CHDBitmap* MonoFromPnm(const Pnm& pic) {
    auto* b = new CHDBitmap;
    b->Create(pic.width, pic.height, 1);
    for (int y = 0; y < pic.height; ++y) {
        // SetMonoPixel counts rows from the bottom, so picture row 0 of a 5-row image goes to
        // stored row 4. The comparison turns ink into a 0 bit and paper into a 1 bit. The caller
        // owns the returned bitmap.
        for (int x = 0; x < pic.width; ++x) b->SetMonoPixel(x, pic.height - 1 - y, pic.at(x, y) == 0);
    }
    return b;
}

// Wraps the bitmap's own header, palette and bits in a temporary record to reuse PnmFromRecord.
// The bitmap remains the owner, so this record must not be given to FreeBlock.
Pnm PnmFromMono(const CHDBitmap& b) {
    BITMAPPTR r{b.GetHeader(), b.GetPalette(), b.GetBits()};
    return image_test::PnmFromRecord(r);
}

// RotateBitmap works on the bitmap passed to it, not on the one given to the constructor, which is
// why an empty source is enough here. On success the argument is handed over and the caller keeps
// just the result.
TEST(RotateImage, RotateBitmapMatchesPamflip) {
    if (!image_test::HaveTool("pamflip")) GTEST_SKIP() << "netpbm missing";
    testkit::TempDir dir("skl-rotate");
    const Pnm pic = image_test::MakePnm(11, 5, 1, true);
    image_test::WritePnm(dir.file("in.pbm"), pic);
    CHDBitmap source;
    CRotateImage rotator(&source);
    for (int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        ASSERT_EQ(image_test::Run("pamflip " + std::string(PamflipOption(angle)) + " " + dir.file("in.pbm").string() +
                                  " > " + dir.file("out.pbm").string()),
                  0);
        std::unique_ptr<CHDBitmap> turned(rotator.RotateBitmap(MonoFromPnm(pic), angle));
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->GetHeader()->biXPelsPerMeter, 101600);
        EXPECT_EQ(PnmFromMono(*turned).pixels, image_test::ReadPnm(dir.file("out.pbm")).pixels);
    }
    CHDBitmap* keep = MonoFromPnm(pic);
    // Unlike BitmapRotateOrtho, which copies for 45 degrees, RotateBitmap returns null. Ownership
    // then stays with the caller, hence the explicit delete below.
    EXPECT_EQ(rotator.RotateBitmap(keep, 45), nullptr);
    EXPECT_TRUE(keep->HasBits()) << "the argument is left as it was";
    delete keep;
}

TEST(RotateImage, QuarterTurnsComposeToIdentity) {
    const Pnm pic = image_test::MakePnm(3, 2, 1, true);
    CRotateImage rotator(nullptr);
    CHDBitmap* small = MonoFromPnm(pic);
    // A known 0 bit in the bottom left corner gives the turn a pixel to follow: (x, y) goes to (y,
    // 3 - 1 - x), so (0, 0) ends at (0, 2). The turned row has 2 bits and still takes a 4-byte
    // stride.
    small->SetMonoPixel(0, 0, 0);
    std::unique_ptr<CHDBitmap> t(rotator.RotateBitmap(small, 90));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 2);
    EXPECT_EQ(t->GetHeight(), 3);
    EXPECT_EQ(t->GetStride(), 4);
    EXPECT_EQ(t->GetMonoPixel(0, 2), 0) << "stored (0, 0) lands at (0, 2)";

    // Both pairs add up to 360 degrees, so the second result must equal the starting picture.
    for (auto [a, b] : {std::pair{180, 180}, std::pair{90, 270}}) {
        std::unique_ptr<CHDBitmap> once(rotator.RotateBitmap(MonoFromPnm(pic), a));
        // release() passes the first result on to the second call; keeping it in the unique_ptr as
        // well would risk a double delete.
        std::unique_ptr<CHDBitmap> twice(rotator.RotateBitmap(once.release(), b));
        ASSERT_NE(twice, nullptr);
        EXPECT_EQ(PnmFromMono(*twice).pixels, pic.pixels);
    }
}

TEST(RotateImage, CropRegionOrientations) {
    const Pnm pic = image_test::MakePnm(20, 12, 1, true);
    std::unique_ptr<CHDBitmap> source(MonoFromPnm(pic));
    CRotateImage rotator(source.get());
    // The fields are left, top, right, bottom with both edges included, and top is the larger row
    // number because rows count upwards: 13 - 3 + 1 = 11 columns and 9 - 2 + 1 = 8 rows.
    const BoxRect box{3, 9, 13, 2};  // 11 x 8
    std::unique_ptr<CHDBitmap> plain(rotator.CropRegion(box, 0, 0, new CHDBitmap));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->GetWidth(), 11);
    ASSERT_EQ(plain->GetHeight(), 8);
    for (int y = 0; y < 8; ++y) {
        // Crop pixel (0, 0) is the box's left bottom corner, source pixel (3, 2).
        for (int x = 0; x < 11; ++x) ASSERT_EQ(plain->GetMonoPixel(x, y), source->GetMonoPixel(x + 3, y + 2));
    }
    // Code 4 turns the crop upside down, 5 mirrors and turns it, 1 turns it clockwise, and the
    // unlisted code 9 gives the same pixels as code 0.
    std::unique_ptr<CHDBitmap> flipped(rotator.CropRegion(box, 0, 4, new CHDBitmap));
    std::unique_ptr<CHDBitmap> mirroredTurned(rotator.CropRegion(box, 0, 5, new CHDBitmap));
    std::unique_ptr<CHDBitmap> t90(rotator.CropRegion(box, 0, 1, new CHDBitmap));
    std::unique_ptr<CHDBitmap> unturned(rotator.CropRegion(box, 0, 9, new CHDBitmap));
    ASSERT_TRUE(flipped && mirroredTurned && t90 && unturned);
    EXPECT_EQ(mirroredTurned->GetWidth(), 8);
    EXPECT_EQ(t90->GetWidth(), 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 11; ++x) {
            const int v = plain->GetMonoPixel(x, y);
            EXPECT_EQ(flipped->GetMonoPixel(x, 7 - y), v);
            EXPECT_EQ(unturned->GetMonoPixel(x, y), v);
            EXPECT_EQ(t90->GetMonoPixel(y, 11 - 1 - x), v);
            // Mirrored (10 - x, y), then turned by 270: (8 - 1 - y, 10 - x).
            EXPECT_EQ(mirroredTurned->GetMonoPixel(7 - y, 10 - x), v);
        }
    }
    CHDBitmap* target = new CHDBitmap;
    // The image has rows 0 to 11, so a top of 12 is one too far. On failure the target still
    // belongs to the caller.
    EXPECT_EQ(rotator.CropRegion(BoxRect{3, 12, 13, 2}, 0, 1, target), nullptr) << "box leaves the image";
    delete target;
}

TEST(RotateImage, TransformBoxCoversTheTurnedPixels) {
    CHDBitmap source;
    ASSERT_EQ(source.Create(10, 6, 1), 1);
    CRotateImage rotator(&source);
    // For the 10 x 6 source, code 1 sends (x, y) to (y, 9 - x). Box {2, 4, 3, 1} therefore gets
    // left 1 and right 4 from its rows, and bottom 9 - 3 = 6 and top 9 - 2 = 7 from its columns.
    // Code 2 uses (9 - x, 5 - y) and code 3 uses (5 - y, x).
    struct Case {
        int code;
        BoxRect in, out;
    } cases[] = {
        {0, {0, 5, 4, 0}, {0, 5, 4, 0}},
        {1, {0, 9, 4, 0}, {0, 9, 9, 5}},  // edge column 9 stays inside the 6 x 10
                                          // result
        {1, {2, 4, 3, 1}, {1, 7, 4, 6}},
        {2, {2, 4, 3, 1}, {6, 4, 7, 1}},
        {3, {2, 4, 3, 1}, {1, 3, 4, 2}},
    };
    for (const Case& c : cases) {
        // TransformBox rewrites the box in place, so the table entry is copied first.
        BoxRect b = c.in;
        EXPECT_EQ(rotator.TransformBox(&b, c.code), 1);
        EXPECT_EQ(b.left, c.out.left) << c.code;
        EXPECT_EQ(b.top, c.out.top) << c.code;
        EXPECT_EQ(b.right, c.out.right) << c.code;
        EXPECT_EQ(b.bottom, c.out.bottom) << c.code;
    }
    LayoutNode node{};
    node.box = BoxRect{2, 4, 3, 1};
    node.boxValue = 77;
    EXPECT_EQ(rotator.TransformNodeBox(&node, 1), 1);
    EXPECT_EQ(node.box.left, 1);
    EXPECT_EQ(node.box.top, 7);
    EXPECT_EQ(node.boxValue, 77) << "the value word is kept";

    // The mapped box holds exactly the turned pixels of the box.
    const Pnm pic = image_test::MakePnm(10, 6, 1, true);
    std::unique_ptr<CHDBitmap> mono(MonoFromPnm(pic));
    CRotateImage r2(mono.get());
    for (int code = 1; code <= 3; ++code) {
        BoxRect box{2, 4, 6, 1};
        // The crop has to be taken before TransformBox replaces the source coordinates in box.
        // Turning the crop and cropping the turned whole must then agree; code * 90 gives the
        // matching angle.
        std::unique_ptr<CHDBitmap> crop(r2.CropRegion(box, 0, code, new CHDBitmap));
        std::unique_ptr<CHDBitmap> whole(r2.RotateBitmap(MonoFromPnm(pic), code * 90));
        ASSERT_TRUE(crop && whole);
        r2.TransformBox(&box, code);
        for (int y = box.bottom; y <= box.top; ++y) {
            for (int x = box.left; x <= box.right; ++x) {
                EXPECT_EQ(whole->GetMonoPixel(x, y), crop->GetMonoPixel(x - box.left, y - box.bottom)) << code;
            }
        }
    }
}

// RotateByAngle takes degrees and returns a separate bitmap, even for angle 0. The source has a
// vertical edge at column 10, so one sample on either side shows that the picture was kept.
TEST(RotateImage, AnyAngle) {
    CHDBitmap grey;
    ASSERT_EQ(grey.Create(21, 11, 8), 1);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 21; ++x) grey.SetPixel(x, y, x < 10 ? 40 : 200);
    }
    std::unique_ptr<CHDBitmap> same(CRotateImage::RotateByAngle(false, &grey, 0));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetWidth(), 21);
    EXPECT_EQ(same->GetPixel(3, 5), 40);
    EXPECT_EQ(same->GetPixel(15, 5), 200);
    std::unique_ptr<CHDBitmap> quarter(CRotateImage::RotateByAngle(false, &grey, 90));
    ASSERT_NE(quarter, nullptr);
    // The sides of the quarter turn come out of a general-angle path, so one pixel of rounding is
    // allowed.
    EXPECT_NEAR(quarter->GetWidth(), 11, 1);
    EXPECT_NEAR(quarter->GetHeight(), 21, 1);
    std::unique_ptr<CHDBitmap> tilted(CRotateImage::RotateByAngle(true, &grey, 30));
    ASSERT_NE(tilted, nullptr);
    // The width is cut, not rounded: 21 * 0.866 + 11 * 0.5 is about 23.69 and gives 23.
    EXPECT_EQ(tilted->GetWidth(), static_cast<int>(21 * std::cos(M_PI / 6) + 11 * std::sin(M_PI / 6)));
    EXPECT_EQ(tilted->GetPixel(0, 0), 255) << "corners come from outside the source";
}

// The array is rewritten in place so that each non-zero entry holds its position within its run.
// The longest run counts just when a zero follows it: in the second case the run of three touches
// the end, so the run of two at 0 to 1 is reported.
TEST(RotateImage, LongestRunBeforeZero) {
    struct Case {
        std::vector<int32_t> values, runs;
        int start, end, length;
    } cases[] = {
        {{0, 5, 5, 0, 7, 7, 7, 0, 1}, {0, 1, 2, 0, 1, 2, 3, 0, 1}, 4, 6, 3},
        {{3, 3, 0, 1, 1, 1}, {1, 2, 0, 1, 2, 3}, 0, 1, 2},  // the longer run reaches the end
        {{0, 0}, {0, 0}, -1, -1, 0},
        {{4, 4, 4}, {1, 2, 3}, -1, -1, 0},
    };
    for (Case& c : cases) {
        // No case expects 9, so a result that was not written would be noticed, also when no run
        // qualifies and -1, -1, 0 is due.
        int start = 9, end = 9, length = 9;
        ASSERT_EQ(LongestRunBeforeZero(c.values.data(), static_cast<int>(c.values.size()), &start, &end, &length), 1);
        EXPECT_EQ(c.values, c.runs);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(LongestRunBeforeZero(nullptr, 3, nullptr, nullptr, nullptr), 0);
}

}  // namespace
