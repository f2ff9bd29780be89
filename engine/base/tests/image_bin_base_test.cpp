/*
 * Exercises CBinBase in two ways: through an attached CHDBitmap, whose palette feeds hue and
 * brightness and whose pixels feed the histogram, and through static functions that compute a
 * threshold from a bare array of 256 counts. The instance methods need a successful Attach first,
 * and a CBinBase can be attached again to another bitmap.
 */
#include <gtest/gtest.h>

#include "base/bin_base.h"

using namespace engine;

namespace {

TEST(BinBase, HueAndBrightnessOfPaletteEntries) {
    CHDBitmap b;
    ASSERT_EQ(b.Create(5, 5, 8), 1);
    tagRGBQUAD* p = b.GetPalette();
    // tagRGBQUAD is initialised in the order blue, green, red, reserved, so the third number is
    // red.
    p[1] = {0, 0, 255, 0};  // red
    p[2] = {0, 255, 0, 0};  // green
    p[3] = {255, 0, 0, 0};  // blue
    CBinBase bin;
    ASSERT_EQ(bin.Attach(&b), 1);
    EXPECT_EQ(bin.GetHue(0), 0);
    EXPECT_EQ(bin.GetHue(1), 0);
    EXPECT_EQ(bin.GetHue(2), 119);
    EXPECT_EQ(bin.GetHue(3), 241);
    EXPECT_EQ(CBinBase::Hue(2, 0, 1), 0) << "ratio just outside acos's domain";
    EXPECT_EQ(bin.GetHue(200), 0);
    EXPECT_EQ(bin.GetBrightness(0), 0);
    EXPECT_EQ(bin.GetBrightness(255), 254);
    EXPECT_EQ(bin.GetBrightness(2), 147);
    EXPECT_EQ(bin.Attach(nullptr), 0);

    CHDBitmap mono;  // two palette entries: the rest of the table is black
    ASSERT_EQ(mono.Create(3, 3, 1), 1);
    ASSERT_EQ(bin.Attach(&mono), 1);
    EXPECT_EQ(bin.GetBrightness(1), 254);
    EXPECT_EQ(bin.GetBrightness(7), 0);
}

TEST(BinBase, HistogramSamplesEveryStep) {
    CHDBitmap b;
    ASSERT_EQ(b.Create(5, 5, 8), 1);
    b.SetPixel(2, 2, 9);
    b.SetPixel(1, 1, 9);  // not sampled with step 2
    CBinBase bin;
    ASSERT_EQ(bin.Attach(&b), 1);
    // Step 2 visits columns and rows 0, 2 and 4 of the 5 x 5 bitmap: nine samples, of which (2, 2)
    // holds 9 and the other eight hold 0.
    ASSERT_EQ(bin.Histogram(2), 1);
    EXPECT_EQ(bin.GetHistogram()[0], 8);
    EXPECT_EQ(bin.GetHistogram()[9], 1);
    EXPECT_EQ(bin.Histogram(0), 0);
}

TEST(BinBase, IsodataThreshold) {
    int32_t h[256] = {};
    EXPECT_EQ(CBinBase::IterativeThreshold(h), 127) << "empty histogram";
    h[10] = 100;
    h[200] = 100;
    // 105 is the midpoint of the two peaks: (10 + 200) / 2.
    EXPECT_EQ(CBinBase::IterativeThreshold(h), 105);
    int32_t one[256] = {};
    one[40] = 5;
    EXPECT_EQ(CBinBase::IterativeThreshold(one), 20);
    // Every shape of histogram ends, whatever the counts.
    uint32_t seed = 1;
    for (int trial = 0; trial < 200; ++trial) {
        int32_t r[256] = {};
        for (int i = 0; i < 256; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // About 3 in 16 bins are filled, with counts below 768, so the histograms are sparse
            // and full of gaps. The fixed seed repeats the same ones on each run.
            r[i] = (seed >> 28) < 3 ? static_cast<int32_t>(seed >> 20) : 0;
        }
        const int t = CBinBase::IterativeThreshold(r);
        EXPECT_GE(t, 0);
        EXPECT_LE(t, 255);
    }
}

TEST(BinBase, BetweenClassThreshold) {
    int32_t h[256] = {};
    h[20] = 50;
    h[220] = 50;
    // Every bin from 20 to 219 splits the two peaks equally well: the last wins.
    EXPECT_EQ(CBinBase::OtsuThreshold(h, 0, 256), 219);
    // The end of the range is exclusive: 221 still takes in the peak at 220.
    EXPECT_EQ(CBinBase::OtsuThreshold(h, 20, 221), 219);
    int32_t first[256] = {};
    first[0] = 10;
    first[1] = 10;
    // Only bin 0 separates anything in [0, 2).
    EXPECT_EQ(CBinBase::OtsuThreshold(first, 0, 2), 0);
}

}  // namespace
