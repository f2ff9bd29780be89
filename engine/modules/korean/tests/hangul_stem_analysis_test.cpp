#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "modules/korean/hangul/hangul_stem_analysis.h"

using namespace engine::korean::hangul;

namespace {

struct StemFixture {
    int W = 0, H = 0;
    std::vector<uint8_t> pixels;
    SyllableProfiles profiles;

    StemFixture(int width, int height) : W(width), H(height), pixels(static_cast<size_t>(width) * height, 0) {
        profiles.Allocate(width, height);
    }
    void Fill(int row0, int row1, int col0, int col1) {
        for (int r = row0; r < std::min(row1, H); ++r) {
            for (int c = col0; c < std::min(col1, W); ++c) pixels[static_cast<size_t>(r) * W + c] = 1;
        }
    }
    PixelView View() const { return {pixels.data(), W, H}; }
    void Project() {
        ProjectSyllableColumns(View(), profiles.columnInk, W, &profiles.maxColumnInk, &profiles.maxColumnIndex, W, 0,
                               H);
        ProjectSyllableRows(View(), profiles.rowInk, W, H, &profiles.maxRowInk, &profiles.splitRow, W, 0);
    }
    StemAnalysis Measure(int type, int c1, int c2, int c3) {
        Project();
        StemAnalysis s;
        s.image = View();
        s.columnInk = profiles.columnInk;
        s.rowInk = profiles.rowInk;
        s.W = W;
        s.H = H;
        s.K = profiles.maxColumnIndex;
        s.record.bytes[0] = static_cast<uint8_t>(type);
        s.record.bytes[1] = static_cast<uint8_t>(c1);
        s.record.bytes[2] = static_cast<uint8_t>(c2);
        s.record.bytes[3] = static_cast<uint8_t>(c3);
        s.T = type;
        s.c1 = c1;
        s.c2 = c2;
        s.c3 = c3;
        MeasureVerticalStems(s);
        return s;
    }
    std::vector<uint16_t> Columns() const { return {profiles.columnInk.values, profiles.columnInk.values + W}; }
    // Ink of each column over rows first .. H - 1, counted directly.
    std::vector<uint16_t> ColumnsFrom(int first) const {
        std::vector<uint16_t> out(W, 0);
        for (int r = first; r < H; ++r) {
            for (int c = 0; c < W; ++c) out[c] += pixels[static_cast<size_t>(r) * W + c];
        }
        return out;
    }
};

}  // namespace

TEST(HangulStemAnalysis, StemsFound) {
    struct Case {
        const char* what;
        int stem0, stem1;  // columns of one full-height stem
        int count, stemLeft, stemRight, stem2Left, stem2Right;
    };
    // 40 x 40, type 21, c1 40, c2 2.
    const Case cases[] = {
        {"narrow stem", 30, 34, 1, 30, 33, 0, 0},
        // Wider than a quarter of the image (under 90 px): its left and right
        // thirds as two stems.
        {"wide stem", 26, 38, 2, 32, 37, 26, 29},
        {"no stem", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        StemFixture f(40, 40);
        f.Fill(10, 12, 2, 25);  // a short bar left of the stem
        if (c.stem1 > c.stem0) f.Fill(0, 40, c.stem0, c.stem1);
        f.Project();
        const std::vector<uint16_t> before = f.Columns();
        const StemAnalysis s = f.Measure(21, 40, 2, 0);
        EXPECT_EQ(s.stemCount, c.count) << c.what;
        EXPECT_EQ(s.lowerTop, 0) << c.what;  // type 21 has no lower part
        EXPECT_EQ(f.Columns(), before) << c.what;
        if (c.count == 0) continue;
        EXPECT_EQ(s.stemLeft, c.stemLeft) << c.what;
        EXPECT_EQ(s.stemRight, c.stemRight) << c.what;
        if (c.count == 2) {
            EXPECT_EQ(s.stem2Left, c.stem2Left) << c.what;
            EXPECT_EQ(s.stem2Right, c.stem2Right) << c.what;
        }
    }
}

TEST(HangulStemAnalysis, LowerPartRecountsColumns) {
    // Type 33 (ㅏ-like stem over a final consonant box): columnInk ends up
    // counting the rows from lowerTop up only.
    for (const int type : {33, 41}) {
        StemFixture f(40, 48);
        f.Fill(20, 48, 28, 32);  // stem in the upper part
        f.Fill(30, 32, 32, 38);  // its right stroke
        f.Fill(22, 48, 4, 8);    // the consonant left of the stem
        f.Fill(2, 4, 4, 36);     // the final consonant: two bars and a side
        f.Fill(12, 14, 4, 36);
        f.Fill(2, 14, 4, 6);
        const StemAnalysis s = f.Measure(type, 40, 0, 40);
        EXPECT_GT(s.lowerTop, 0) << type;
        EXPECT_LT(s.lowerTop, 48) << type;
        EXPECT_EQ(f.Columns(), f.ColumnsFrom(s.lowerTop)) << type;
        EXPECT_EQ(s.upperHeight, 48 - s.lowerTop);
    }
}

TEST(HangulStemAnalysis, RandomImagesStayInBounds) {
    // Tiny and odd crops included, every layout type and code, measurements
    // and stroke analyses: every read off the image or the profiles is
    // checked (under the sanitizers).
    std::mt19937 rng(5803);
    const int types[] = {21, 22, 31, 32, 33, 41, 42, 43};
    for (int round = 0; round < 4000; ++round) {
        const int W = 1 + static_cast<int>(rng() % 150);
        const int H = 1 + static_cast<int>(rng() % 150);
        StemFixture f(W, H);
        const unsigned density = 1 + rng() % 9;
        for (uint8_t& p : f.pixels) p = rng() % 10 < density ? 1 : 0;
        if (rng() % 2 == 0) f.Fill(0, H, W * 3 / 4, W * 3 / 4 + 1 + static_cast<int>(rng() % 4));
        // Record codes of every kind, right vowels most often.
        const int c2 = rng() % 4 == 0 ? static_cast<int>(rng() % 59) : static_cast<int>(rng() % 9);
        const int c1 = rng() % 4 == 0 ? static_cast<int>(rng() % 59) : 40 + static_cast<int>(rng() % 19);
        StemAnalysis s = f.Measure(types[rng() % 8], c1, c2, static_cast<int>(rng() % 59));
        s.c4 = static_cast<int>(rng() % 59);
        s.result = c2;
        AnalyseStemStrokes(s);
        EXPECT_GE(s.result, 0);
        EXPECT_LE(s.result, 58);
        EXPECT_GE(s.stemCount, 0);
        EXPECT_LE(s.stemCount, 2);
        EXPECT_GE(s.lowerTop, 0);
        EXPECT_LE(s.lowerTop, H);
    }
}
