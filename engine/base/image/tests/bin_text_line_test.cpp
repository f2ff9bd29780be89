/*
 * Checks the binarising of grey text strips, from whole rendered lines down to single steps on
 * small hand-made buffers. The rendered strips go through CImageTools, while the other tests drive
 * CBinTextLine directly. LoadGrey and MonoInk turn page coordinates, counted from the top, into
 * the bitmap's bottom-up rows, so the tests can compare pixels in page order. The expected numbers
 * in the small tests follow from the buffer sizes and pixel counts chosen there.
 */
#include "base/image/bin_text_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/image/image_tools.h"
#include "testkit/text_render.h"

namespace {

using namespace engine;

// An owned 8-bit bitmap of a grey page (rows top-down in the page).
void LoadGrey(CHDBitmap* bitmap, const testkit::GreyImage& grey, bool invert = false) {
    ASSERT_EQ(bitmap->Create(grey.width, grey.height, 8), 1);
    const int stride = bitmap->GetStride();
    for (int y = 0; y < grey.height; ++y) {
        // Page row 0 goes to the last stored row; MonoInk makes the same turn when it reads back.
        uint8_t* row = bitmap->GetBits() + static_cast<size_t>(stride) * (grey.height - 1 - y);
        for (int x = 0; x < grey.width; ++x) row[x] = invert ? 255 - grey.at(x, y) : grey.at(x, y);
        // Padding bytes that would read as ink if they were ever taken as pixels.
        for (int x = grey.width; x < stride; ++x) row[x] = 0;
    }
}

// A clear bit counts as ink, which fits a palette whose entry 1 is white.
bool MonoInk(const CHDBitmap& b, int x, int pageRow) {
    return b.GetMonoPixel(x, b.GetHeight() - 1 - pageRow) == 0;
}

struct Strip {
    const char* reason;
    std::string text;
    int pixelSize;
    bool invert;
};

TEST(BinTextLine, GreyAndInvertedStripsComeOutBlackOnWhite) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    const Strip strips[] = {
        {"grey strip", "Quick brown fox 0123", 28, false},
        {"small grey strip", "jumps over lazy dogs", 14, false},
        {"white on black", "Quick brown fox 0123", 28, true},
        {"small white on black", "jumps over lazy dogs", 15, true},
    };
    for (const Strip& s : strips) {
        testkit::RenderOptions options;
        options.pixelSize = s.pixelSize;
        options.margin = 4;
        const testkit::RenderedText text = testkit::RenderText(font, s.text, options);
        CHDBitmap bitmap;
        LoadGrey(&bitmap, text.grey, s.invert);
        CImageTools tools(&bitmap);
        ASSERT_TRUE(tools.BinarizeTextLine(1)) << s.reason;
        ASSERT_EQ(bitmap.GetBitCount(), 1) << s.reason;
        EXPECT_EQ(bitmap.GetPalette()[1].rgbRed, 255) << s.reason;
        // Inverted strips are inverted back and their strong edges added as
        // ink, which widens every stroke by about a pixel on each side: every
        // rendered ink pixel must be ink and the paper away from the strokes
        // paper. Plain strips must match the rendering closely.
        int differ = 0, ink = 0, inkKept = 0, far = 0, farPaper = 0;
        for (int y = 0; y < text.bits.height; ++y) {
            for (int x = 0; x < text.bits.width; ++x) {
                const bool got = MonoInk(bitmap, x, y), want = text.bits.ink(x, y);
                differ += got != want;
                ink += want;
                inkKept += want && got;
                // True when rendered ink lies within two pixels in any direction. The one-pixel
                // widening of inverted strips falls inside this band, so it is not held against
                // the paper count.
                bool near = false;
                for (int dy = -2; dy <= 2 && !near; ++dy) {
                    for (int dx = -2; dx <= 2 && !near; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < text.bits.width && ny < text.bits.height &&
                               text.bits.ink(nx, ny);
                    }
                }
                far += !near;
                farPaper += !near && !got;
            }
        }
        const int total = text.bits.width * text.bits.height;
        if (s.invert) {
            // Both sides are multiplied out to stay in whole numbers: with 1000 ink pixels at
            // least 950 must be kept.
            EXPECT_GE(100 * inkKept, 95 * ink) << s.reason << ": " << inkKept << " of " << ink << " ink pixels kept";
            EXPECT_GE(100 * farPaper, 99 * far) << s.reason << ": " << farPaper << " of " << far << " paper pixels";
        } else {
            EXPECT_LE(100 * differ, 5 * total) << s.reason << ": " << differ << " of " << total << " pixels differ";
            // A strip is mostly paper, so a share of all pixels alone would be a loose bound. With
            // 10000 pixels of which 1000 are ink, the first check allows 500 differences and this
            // one 250.
            EXPECT_LE(differ, ink / 4) << s.reason << ": " << differ << " differ, " << ink << " ink pixels";
        }
    }
}

TEST(BinTextLine, SpeckOnlyStripKeepsItsSpecks) {
    // A width of 61 gives a stride of 64, so each row ends in three padding bytes that LoadGrey
    // sets to black. They must not disturb the result.
    testkit::GreyImage grey{61, 20, std::vector<uint8_t>(61 * 20, 240)};
    const int specks[][2] = {{10, 5}, {30, 12}, {50, 8}};
    for (const auto& p : specks) grey.pixels[static_cast<size_t>(p[1]) * 61 + p[0]] = 20;
    CHDBitmap bitmap;
    LoadGrey(&bitmap, grey);
    CBinTextLine binariser(&bitmap);
    ASSERT_TRUE(binariser.Binarize());
    int ink = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 61; ++x) ink += MonoInk(bitmap, x, y);
    }
    EXPECT_EQ(ink, 3) << "a light strip is thresholded and kept as it is: the specks are its only ink";
    for (const auto& p : specks) EXPECT_TRUE(MonoInk(bitmap, p[0], p[1]));
}

TEST(BinTextLine, FinalPassFillsOnePixelGapsOfPlainRegions) {
    CHDBitmap bitmap;
    ASSERT_EQ(bitmap.Create(7, 5, 8), 1);
    CBinTextLine binariser(&bitmap);
    const int stride = bitmap.GetStride();
    // Here 0 is ink and 255 is paper, one byte per pixel. The buffers are sized by the stride of
    // 8, not the width of 7.
    std::vector<uint8_t> result(static_cast<size_t>(stride) * 5, 255), work(result.size(), 255);
    // Row 2: ink, gap, ink; ink above the gap.
    result[2 * stride + 2] = result[2 * stride + 4] = result[1 * stride + 3] = 0;
    // The region spans the whole 7 x 5 image, its last column being 6 and its last row 4.
    BinRegion region{nullptr, 0, 6, 4, 0, kBinPlain};
    binariser.FinishRegions(result.data(), work.data(), &region);
    // After the pass ink reads 1 and paper 254, so the filled gap must carry the same value as the
    // ink beside it.
    EXPECT_EQ(result[2 * stride + 3], 1) << "the gap is filled";
    EXPECT_EQ(result[2 * stride + 1], 254);
    EXPECT_EQ(result[2 * stride + 2], 1);

    // A one-row image: the shrunk region is empty and nothing changes.
    CHDBitmap row;
    ASSERT_EQ(row.Create(7, 1, 8), 1);
    CBinTextLine one(&row);
    // Column 1 is a gap between ink at 0 and 2, so a wrongly applied fill would show. The eighth
    // byte is row padding.
    std::vector<uint8_t> flat = {0, 255, 0, 255, 255, 0, 255, 0};
    const std::vector<uint8_t> before = flat;
    std::vector<uint8_t> scratch(8, 255);
    BinRegion whole{nullptr, 0, 6, 0, 0, kBinPlain};
    one.FinishRegions(flat.data(), scratch.data(), &whole);
    EXPECT_EQ(flat, before);
}

TEST(BinTextLine, ThresholdCountsTheMiddleBandAndDarkMeanNeedsADarkClass) {
    CHDBitmap bitmap;
    ASSERT_EQ(bitmap.Create(4, 10, 8), 1);
    CBinTextLine binariser(&bitmap);
    std::vector<uint8_t> from(40, 200), to(40, 255);
    // Three of four pixels are dark in rows 2 to 7, which is 18 of the band's 24 but only 18 of
    // all 40. The inverted verdict therefore shows that the light outer rows are not counted in.
    for (int y = 2; y <= 7; ++y) from[4 * y] = from[4 * y + 1] = from[4 * y + 2] = 10;  // middle rows dark
    BinRegion region{nullptr, 0, 3, 9, 0, 0};
    EXPECT_EQ(binariser.ApplyThreshold(region, 128, from.data(), to.data(), true), kBinInverted);
    // Now 12 of the band's 24 pixels are dark, and exactly half is not enough for an inverted
    // verdict.
    for (int y = 2; y <= 7; ++y) from[4 * y + 2] = 200;
    EXPECT_EQ(binariser.ApplyThreshold(region, 128, from.data(), to.data(), true), kBinPlain);

    int32_t h[256] = {};
    h[255] = 1000;
    EXPECT_EQ(CBinTextLine::DarkMean(h), -1) << "no dark tones";
    // The 1000 white pixels stay in the histogram but must not enter the mean: (90000 + 4000) /
    // 1100 gives 85. Tone 20 holds 200 of the 1100 dark pixels, about 18 percent.
    h[100] = 900, h[20] = 200;
    EXPECT_EQ(CBinTextLine::DarkMean(h), (100 * 900 + 20 * 200) / 1100);
    // Tone 20 now holds 50 of 950 dark pixels, about 5 percent, and the mean is refused.
    h[20] = 50;
    EXPECT_EQ(CBinTextLine::DarkMean(h), -1) << "too little of the dark class lies deep";
}

TEST(BinTextLine, RefusesImagesItDoesNotOwnOrThatAreNotGrey) {
    CHDBitmap colour;
    ASSERT_EQ(colour.Create(5, 5, 24), 1);
    CBinTextLine a(&colour);
    EXPECT_FALSE(a.Binarize());
    // A refusal must leave the image as it was, so the depth is still 24.
    EXPECT_EQ(colour.GetBitCount(), 24);
    // A null image must be accepted by the constructor and refused only by Binarize.
    CBinTextLine none(nullptr);
    EXPECT_FALSE(none.Binarize());
}

}  // namespace
