#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "modules/common/glyph_features.h"

namespace engine::modules {
namespace {

std::vector<uint8_t> Features(int w, int h, uint8_t fill) {
    std::vector<uint8_t> glyph(static_cast<size_t>(w) * h, fill);
    std::vector<uint8_t> norm(kNormPixels, 7);
    EXPECT_TRUE(NormalizeGlyph64(w, h, glyph.data(), norm.data()));
    std::vector<uint8_t> f(kFeatureLength);
    ComputeGlyphFeatures(norm.data(), w, h, f.data());
    return f;
}

TEST(GlyphFeatures, RatioByte) {
    struct Case {
        int w, h, expected;
    };
    for (const Case& c : {Case{5, 5, 128}, Case{1, 9, 255}, Case{20, 10, 112}, Case{3, 4, 133}, Case{9, 1, 1}})
        EXPECT_EQ(GlyphRatioByte(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(GlyphFeatures, DirectionValuesFollowTheRule) {
    // One neighbour on the axis gives 3, off the axis 5; none and all give 0.
    EXPECT_EQ(DirectionValue(0, 8), 3);  // L is on the horizontal axis
    EXPECT_EQ(DirectionValue(0, 2), 5);  // U is a side of it
    EXPECT_EQ(DirectionValue(1, 2), 3);
    EXPECT_EQ(DirectionValue(2, 1), 3);  // UL lies on the falling diagonal
    EXPECT_EQ(DirectionValue(3, 4), 3);  // UR on the rising one
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(DirectionValue(k, 0), 0);
        EXPECT_EQ(DirectionValue(k, 255), 0);
        for (int code = 0; code < 256; ++code)
            ASSERT_EQ(DirectionValue(k, static_cast<uint8_t>(code)), DirectionValue(k, static_cast<uint8_t>(~code)));
    }
}

TEST(GlyphFeatures, BlankAndSolidGlyphs) {
    const std::vector<uint8_t> blank = Features(10, 10, 255);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(blank[kEdgeSumOffset + i], 255);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(blank[kEdgeTrendOffset + i], 128);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(blank[kZoneInkOffset + i], 0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(blank[kDirectionOffset + i], 0);

    const std::vector<uint8_t> solid = Features(10, 10, 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(solid[kEdgeSumOffset + i], 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(solid[kEdgeTrendOffset + i], 128);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(solid[kZoneInkOffset + i], 64);
    // Inner zones see only full neighbourhoods (value 0); border zones don't.
    EXPECT_EQ(solid[kDirectionOffset + 32 * 3 + 4 * 3], 0);
    EXPECT_GT(solid[kDirectionOffset + 0], 0);
    EXPECT_EQ(solid[kRatioOffset], 128);
}

TEST(GlyphFeatures, NormalisationSamplesBottomRowFirstAndSkipsTheLastSource) {
    // A 64-wide source: column 63 is never sampled.
    std::vector<uint8_t> glyph(64 * 2, 255);
    glyph[63] = 0;
    glyph[64 + 63] = 0;
    std::vector<uint8_t> norm(kNormPixels);
    ASSERT_TRUE(NormalizeGlyph64(64, 2, glyph.data(), norm.data()));
    for (uint8_t v : norm) ASSERT_EQ(v, 0);
    // A 1 x 1 ink glyph fills the whole image; row 0 of a 1 x 2 glyph maps
    // to the low rows.
    const uint8_t one = 0;
    ASSERT_TRUE(NormalizeGlyph64(1, 1, &one, norm.data()));
    for (uint8_t v : norm) ASSERT_EQ(v, 1);
    const uint8_t two[2] = {0, 255};
    ASSERT_TRUE(NormalizeGlyph64(1, 2, two, norm.data()));
    EXPECT_EQ(norm[0], 1);
    EXPECT_EQ(norm[31 * kNormSize], 1);
    EXPECT_EQ(norm[32 * kNormSize], 0);
    EXPECT_FALSE(NormalizeGlyph64(0, 3, two, norm.data()));
}

TEST(GlyphFeatures, EdgeDepthsOfABar) {
    // A vertical bar in the middle columns 28-35: from the left every row is
    // 28 deep (smoothed to 7 + 14 + 7 = 28), band sums 224.
    std::vector<uint8_t> norm(kNormPixels, 0);
    for (int r = 0; r < kNormSize; ++r)
        for (int c = 28; c < 36; ++c) norm[r * kNormSize + c] = 1;
    std::vector<uint8_t> f(kFeatureLength);
    ComputeGlyphFeatures(norm.data(), 8, 64, f.data());
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(f[kEdgeSumOffset + b], 224);       // side 0
        EXPECT_EQ(f[kEdgeSumOffset + 16 + b], 224);  // side 2
        EXPECT_EQ(f[kEdgeTrendOffset + b], 128);
    }
    EXPECT_EQ(f[kZoneInkOffset + 3], 32);
    EXPECT_EQ(f[kZoneInkOffset + 4], 32);
    EXPECT_EQ(f[kZoneInkOffset + 0], 0);
    EXPECT_EQ(f[kRatioOffset], 128 + 16 * 56 / 8);
}

// Zone ink and direction sums counted pixel by pixel, neighbours outside the
// glyph taken as paper.
void ZoneSumsOneByOne(const std::vector<uint8_t>& norm, std::vector<uint8_t>* f) {
    const auto ink = [&](int r, int c) {
        return r >= 0 && r < kNormSize && c >= 0 && c < kNormSize && norm[r * kNormSize + c] != 0;
    };
    const int dr[8] = {-1, -1, -1, 0, 0, 1, 1, 1}, dc[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    for (int zone = 0; zone < 64; ++zone) {
        int count = 0, sum[4] = {0, 0, 0, 0};
        for (int r = 8 * (zone / 8); r < 8 * (zone / 8) + 8; ++r) {
            for (int c = 8 * (zone % 8); c < 8 * (zone % 8) + 8; ++c) {
                count += ink(r, c);
                int code = 0;
                for (int n = 0; n < 8; ++n) code |= ink(r + dr[n], c + dc[n]) << n;
                for (int k = 0; k < 4; ++k) sum[k] += DirectionValue(k, static_cast<uint8_t>(code));
            }
        }
        (*f)[kZoneInkOffset + zone] = static_cast<uint8_t>(count);
        for (int k = 0; k < 4; ++k) (*f)[kDirectionOffset + 4 * zone + k] = static_cast<uint8_t>(255 * sum[k] / 960);
    }
}

TEST(GlyphFeatures, ZoneSumsEqualAPixelByPixelCount) {
    // Sparse and dense speckle (ink marked by any non-zero value), a solid
    // glyph and one with ink only along its outer ring.
    std::mt19937 random(46);
    std::vector<std::vector<uint8_t>> glyphs;
    for (const int percent : {10, 50, 90}) {
        std::vector<uint8_t> norm(kNormPixels);
        for (uint8_t& v : norm)
            v = static_cast<int>(random() % 100) < percent ? static_cast<uint8_t>(1 + random() % 3) : 0;
        glyphs.push_back(norm);
    }
    glyphs.emplace_back(kNormPixels, 1);
    std::vector<uint8_t> ring(kNormPixels, 0);
    for (int i = 0; i < kNormSize; ++i) {
        ring[i] = ring[(kNormSize - 1) * kNormSize + i] = ring[i * kNormSize] = ring[i * kNormSize + kNormSize - 1] = 1;
    }
    glyphs.push_back(ring);
    for (size_t g = 0; g < glyphs.size(); ++g) {
        std::vector<uint8_t> f(kFeatureLength), expected(kFeatureLength);
        ComputeGlyphFeatures(glyphs[g].data(), 10, 12, f.data());
        expected = f;
        ZoneSumsOneByOne(glyphs[g], &expected);
        EXPECT_EQ(f, expected) << "glyph " << g;
    }
}

}  // namespace
}  // namespace engine::modules
