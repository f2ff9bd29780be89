#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "api/engine_state.h"
#include "api/phrase/image_preparation.h"
#include "api/phrase/reading_choice.h"
#include "base/engine_status.h"
#include "base/image/binarize.h"
#include "layout/text_lines.h"
#include "testkit/text_render.h"

namespace engine {
namespace {

// A caller's bottom-up buffer of random bytes.
struct PixelBuffer {
    int width, height, bitCount;
    std::vector<uint8_t> bytes;
    size_t stride() const { return BitmapStride(width, bitCount); }
    PixelBuffer(int w, int h, int bits, unsigned seed) : width(w), height(h), bitCount(bits) {
        bytes.resize(stride() * static_cast<size_t>(h));
        std::mt19937 random(seed);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
    }
    // Pixel bit of image point (x, y), y from the top.
    int Bit(int x, int y) const {
        const uint8_t byte = bytes[static_cast<size_t>(height - 1 - y) * stride() + x / 8];
        return (byte >> (7 - x % 8)) & 1;
    }
};

struct Record {
    BITMAPPTR r;
    ~Record() { std::free(r.header); }
};

int RecordBit(const BITMAPPTR& r, int x, int y) {
    const size_t stride = BitmapStride(r.header->biWidth, 1);
    const uint8_t byte = r.bits[static_cast<size_t>(r.header->biHeight - 1 - y) * stride + x / 8];
    return (byte >> (7 - x % 8)) & 1;
}

TEST(ImagePreparation, OneBitCropsAtEveryBitOffset) {
    const PixelBuffer image(61, 9, 1, 7);
    for (const BinClipRect rect : {BinClipRect{13, 2, 40, 6}, BinClipRect{16, 0, 60, 8}, BinClipRect{0, 0, 60, 8},
                                   BinClipRect{59, 3, 60, 3}, BinClipRect{5, 4, 5, 4}}) {
        Record out;
        ASSERT_TRUE(CropPixelsToBitmap(image.width, image.height, 1, image.bytes.data(), &out.r, rect));
        const int w = rect.right - rect.left + 1, h = rect.bottom - rect.top + 1;
        ASSERT_EQ(out.r.header->biWidth, w);
        ASSERT_EQ(out.r.header->biHeight, h);
        EXPECT_EQ(out.r.header->biBitCount, 1);
        EXPECT_EQ(out.r.header->biXPelsPerMeter, 300);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(RecordBit(out.r, x, y), image.Bit(rect.left + x, rect.top + y))
                    << "left " << rect.left << " at " << x << "," << y;
            }
        }
        // Padding beyond the copied bytes stays paper.
        const size_t copied = (static_cast<size_t>(w) + 7) / 8;
        const size_t stride = BitmapStride(w, 1);
        for (size_t i = copied; i < stride; ++i) EXPECT_EQ(out.r.bits[i], 0xFF);
    }
}

TEST(ImagePreparation, WholeImageCropReproducesTheRows) {
    for (int bits : {1, 8, 16, 24}) {
        const PixelBuffer image(37, 5, bits, 11u + bits);
        Record out;
        ASSERT_TRUE(CropPixelsToBitmap(image.width, image.height, bits, image.bytes.data(), &out.r,
                                       {0, 0, image.width - 1, image.height - 1}))
            << bits;
        const size_t rowBytes = bits == 1 ? (37 + 7) / 8 : 37u * (bits / 8);
        for (int row = 0; row < image.height; ++row) {
            EXPECT_EQ(
                std::memcmp(out.r.bits + row * image.stride(), image.bytes.data() + row * image.stride(), rowBytes), 0)
                << bits << " row " << row;
        }
    }
}

TEST(ImagePreparation, DeepCropTakesTheRectangleBottomRowFirst) {
    const PixelBuffer image(10, 6, 24, 3);
    Record out;
    ASSERT_TRUE(CropPixelsToBitmap(10, 6, 24, image.bytes.data(), &out.r, {2, 1, 4, 3}));
    // Target row 0 is image line 3 (memory row 2 of the source).
    EXPECT_EQ(std::memcmp(out.r.bits, image.bytes.data() + 2 * image.stride() + 6, 9), 0);
    const size_t targetStride = BitmapStride(3, 24);
    EXPECT_EQ(std::memcmp(out.r.bits + 2 * targetStride, image.bytes.data() + 4 * image.stride() + 6, 9), 0);
}

TEST(ImagePreparation, RefusedInputsAllocateNothing) {
    const PixelBuffer image(16, 4, 32, 5);
    struct Case {
        int width, height, bitCount;
        BinClipRect rect;
        const char* reason;
    };
    const Case cases[] = {
        {16, 4, 32, {0, 0, 15, 3}, "32 bits"},           {16, 4, 4, {0, 0, 15, 3}, "4 bits"},
        {16, 4, 8, {0, 0, 16, 3}, "right edge outside"}, {16, 4, 8, {0, 0, 15, 4}, "bottom edge outside"},
        {16, 4, 8, {-1, 0, 15, 3}, "negative left"},     {16, 4, 8, {5, 0, 4, 3}, "reversed"},
        {0, 4, 8, {0, 0, 0, 0}, "empty image"},
    };
    for (const auto& c : cases) {
        BITMAPPTR r;
        EXPECT_FALSE(CropPixelsToBitmap(c.width, c.height, c.bitCount, image.bytes.data(), &r, c.rect)) << c.reason;
        EXPECT_EQ(r.header, nullptr) << c.reason;
    }
    BITMAPPTR r;
    EXPECT_FALSE(CropPixelsToBitmap(16, 4, 8, nullptr, &r, {0, 0, 1, 1}));
    EXPECT_FALSE(CropPixelsToBitmap(16, 4, 8, image.bytes.data(), nullptr, {0, 0, 1, 1}));
}

TEST(ImagePreparation, CancelBeforeBinarisingEndsTheCallOnce) {
    const PixelBuffer image(32, 16, 8, 9);
    const BinClipRect all{0, 0, 31, 15};
    const int64_t workSize = BinarizeBufferEx(32, 16, 8, image.bytes.data(), nullptr, nullptr, all, false, 0);
    ASSERT_GT(workSize, 0);
    std::vector<uint8_t> work(static_cast<size_t>(workSize), 0);
    BITMAPPTR target;
    ASSERT_TRUE(BitmapCreate(&target, 32, 16, 1, 300, 300));

    OcrRequestCancel();
    EXPECT_EQ(BinarizeBufferEx(32, 16, 8, image.bytes.data(), &target, work.data(), all, false, 0), kStatusCancelled);
    EXPECT_EQ(OcrTestCancel(), 0) << "the request was consumed";
    std::fill(work.begin(), work.end(), 0);
    EXPECT_EQ(BinarizeBufferEx(32, 16, 8, image.bytes.data(), &target, work.data(), all, false, 0), 0);
    std::free(target.header);
}

// A rendered grey line as a caller's bottom-up 24-bit buffer.
struct GreyLine {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

GreyLine RenderLine(int pixelSize, int margin, const char* font = "DejaVuSans.ttf",
                    const char* text = "Sample line of plain text") {
    testkit::RenderOptions options;
    options.pixelSize = pixelSize;
    options.margin = margin;
    const testkit::GreyImage grey = testkit::RenderText(testkit::FindFont(font), text, options).grey;
    GreyLine line{grey.width, grey.height, {}};
    const size_t stride = BitmapStride(grey.width, 24);
    line.bytes.assign(stride * static_cast<size_t>(grey.height), 0);
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            std::memset(&line.bytes[static_cast<size_t>(grey.height - 1 - y) * stride + 3 * static_cast<size_t>(x)],
                        grey.at(x, y), 3);
        }
    }
    return line;
}

int InkCount(const BITMAPPTR& r) {
    int ink = 0;
    for (int y = 0; y < r.header->biHeight; ++y) {
        for (int x = 0; x < r.header->biWidth; ++x) ink += RecordBit(r, x, y) == 0 ? 1 : 0;
    }
    return ink;
}

TEST(ImagePreparation, TightCropsBinariseLikeWideBorders) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    for (const bool doubled : {false, true}) {
        for (const int size : {16, 32}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (doubled ? " doubled" : ""));
            const GreyLine wide = RenderLine(size, size), tight = RenderLine(size, 1);
            Record wideImage, tightImage;
            ASSERT_EQ(BinarizeWorkImage(wide.width, wide.height, 24, wide.bytes.data(),
                                        {0, 0, wide.width - 1, wide.height - 1}, doubled, 0, &wideImage.r),
                      0);
            ASSERT_EQ(BinarizeWorkImage(tight.width, tight.height, 24, tight.bytes.data(),
                                        {0, 0, tight.width - 1, tight.height - 1}, doubled, 0, &tightImage.r),
                      0);
            const int scale = doubled ? 2 : 1;
            EXPECT_EQ(tightImage.r.header->biWidth, tight.width * scale);
            EXPECT_EQ(tightImage.r.header->biHeight, tight.height * scale);
            const int wideInk = InkCount(wideImage.r), tightInk = InkCount(tightImage.r);
            ASSERT_GT(wideInk, 0);
            EXPECT_NEAR(tightInk, wideInk, wideInk / 20);
        }
    }
}

// The line blurred across and upright with the kernel (1 3 1) / 5, about a
// Gaussian of sigma 0.7 pixels.
GreyLine Blurred(const GreyLine& line) {
    GreyLine out = line;
    const size_t stride = BitmapStride(line.width, 24);
    auto at = [&](const GreyLine& l, int x, int y) {
        x = std::clamp(x, 0, l.width - 1);
        y = std::clamp(y, 0, l.height - 1);
        return static_cast<int>(l.bytes[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x)]);
    };
    GreyLine across = line;
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x)
            std::memset(&across.bytes[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x)],
                        (at(line, x - 1, y) + 3 * at(line, x, y) + at(line, x + 1, y) + 2) / 5, 3);
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x)
            std::memset(&out.bytes[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x)],
                        (at(across, x, y - 1) + 3 * at(across, x, y) + at(across, x, y + 1) + 2) / 5, 3);
    return out;
}

// The line on grey paper (200, ink 40) under Gaussian noise of sigma 18
// (seeded): with Blurred, a poor scan.
// Every pixel of the line (each channel the same grey, as a grey picture
// has) turned to grey(its grey), clamped to the grey range.
template <typename GreyFn>
GreyLine EveryPixel(const GreyLine& line, GreyFn grey) {
    GreyLine out = line;
    const size_t stride = BitmapStride(line.width, 24);
    for (int y = 0; y < line.height; ++y) {
        for (int x = 0; x < line.width; ++x) {
            uint8_t* pixel = &out.bytes[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x)];
            std::memset(pixel, static_cast<uint8_t>(std::clamp(grey(pixel[0]), 0.0, 255.0)), 3);
        }
    }
    return out;
}

GreyLine PoorPaper(const GreyLine& line, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 18.0);
    return EveryPixel(line, [&](uint8_t grey) { return 40 + (200 - 40) * (grey / 255.0) + noise(random); });
}

// The line under Gaussian noise of `sigma` grey levels (seeded), clipped to
// the grey range.
GreyLine WithNoise(const GreyLine& line, double sigma, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    return EveryPixel(line, [&](uint8_t grey) { return grey + noise(random); });
}

// A poor scan of small text: the line blurred, on grey paper (200, ink 40)
// with Gaussian noise of sigma 18 (seeded), read doubled as small text is.
// It is smoothed before binarisation, so the paper above and below the text
// stays clean and the strokes keep about the ink of the same line without
// noise; binarised as it stands, the noise leaves hundreds of specks and
// half as much ink again.
TEST(ImagePreparation, NoisyLinesAreSmoothedBeforeBinarisation) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    const int size = 16;
    const GreyLine clean = Blurred(RenderLine(size, size));
    const GreyLine noisy = PoorPaper(clean, 7);
    Record cleanImage, noisyImage;
    const BinClipRect all{0, 0, clean.width - 1, clean.height - 1};
    ASSERT_EQ(BinarizeWorkImage(clean.width, clean.height, 24, clean.bytes.data(), all, true, 0, &cleanImage.r), 0);
    ASSERT_EQ(BinarizeWorkImage(noisy.width, noisy.height, 24, noisy.bytes.data(), all, true, 0, &noisyImage.r), 0);
    // The border rows: half an em of paper above and below the text, doubled.
    int specks = 0, paper = 0;
    for (int y = 0; y < 2 * clean.height; ++y) {
        if (y >= size && y < 2 * clean.height - size) continue;
        for (int x = 0; x < 2 * clean.width; ++x, ++paper) specks += RecordBit(noisyImage.r, x, y) == 0;
    }
    EXPECT_LT(specks, paper / 200);
    const int cleanInk = InkCount(cleanImage.r), noisyInk = InkCount(noisyImage.r);
    EXPECT_NEAR(noisyInk, cleanInk, cleanInk / 3);
}

// A poor scan at 16-24 px: it measures strongly noisy, and its hard
// smoothing leaves each stroke a soft slope, so cut at the mean grey of its
// ink the letters come out a quarter heavier than those of the same blurred
// line without noise (bowls closing, close letters touching). Cut thinner by
// kStrongNoiseCut, as the line and page calls read it first, that excess
// shrinks by a tenth and more.
TEST(ImagePreparation, PoorScansReadWithThinnerInk) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    for (const int size : {16, 18, 20, 24}) {
        SCOPED_TRACE(size);
        const GreyLine clean = Blurred(RenderLine(size, size));
        const GreyLine poor = PoorPaper(clean, 7);
        const BinClipRect all{0, 0, clean.width - 1, clean.height - 1};
        Record cleanImage, meanCut, thinCut;
        ASSERT_EQ(BinarizeWorkImage(clean.width, clean.height, 24, clean.bytes.data(), all, true, 0, &cleanImage.r), 0);
        LinePreparation preparation;
        ASSERT_EQ(BinarizeWorkImage(poor.width, poor.height, 24, poor.bytes.data(), all, true, 0, &meanCut.r,
                                    kMostPaperBorder, 0, &preparation),
                  0);
        EXPECT_TRUE(preparation.strongNoise);
        EXPECT_EQ(FirstReadingCut(preparation, true, 24, 5), kStrongNoiseCut);
        ASSERT_EQ(BinarizeWorkImage(poor.width, poor.height, 24, poor.bytes.data(), all, true, 0, &thinCut.r,
                                    kMostPaperBorder, kStrongNoiseCut, &preparation),
                  0);
        const int cleanInk = InkCount(cleanImage.r);
        const int meanExcess = InkCount(meanCut.r) - cleanInk, thinExcess = InkCount(thinCut.r) - cleanInk;
        EXPECT_GT(meanExcess, cleanInk / 6);
        EXPECT_GE(thinExcess, 0);
        EXPECT_LE(thinExcess, meanExcess * 9 / 10);
    }
}

// The 8-connected ink components of a one-bit record.
int InkComponents(const BITMAPPTR& r) {
    const int w = r.header->biWidth, h = r.header->biHeight;
    std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
    std::vector<std::pair<int, int>> stack;
    int components = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (seen[static_cast<size_t>(y) * w + x] || RecordBit(r, x, y) != 0) continue;
            ++components;
            stack.assign(1, {x, y});
            seen[static_cast<size_t>(y) * w + x] = 1;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        uint8_t& mark = seen[static_cast<size_t>(ny) * w + nx];
                        if (mark || RecordBit(r, nx, ny) != 0) continue;
                        mark = 1;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
        }
    }
    return components;
}

// Small text out of focus: a 12 px line blurred three times with the kernel
// of Blurred (about a Gaussian of sigma 1.1 pixels), read doubled. It is
// sharpened before binarisation, so its letters come out about as many
// apart as those of the sharp line; binarised as it stands, neighbouring
// letters fuse ("li", "ne", "ai") and half of them are lost as glyphs of
// their own.
TEST(ImagePreparation, BlurredLinesAreSharpenedBeforeBinarisation) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    const GreyLine sharp = RenderLine(12, 12), blurred = Blurred(Blurred(sharp));
    Record sharpImage, blurredImage;
    const BinClipRect all{0, 0, sharp.width - 1, sharp.height - 1};
    ASSERT_EQ(BinarizeWorkImage(sharp.width, sharp.height, 24, sharp.bytes.data(), all, true, 0, &sharpImage.r), 0);
    ASSERT_EQ(BinarizeWorkImage(blurred.width, blurred.height, 24, blurred.bytes.data(), all, true, 0, &blurredImage.r),
              0);
    const int sharpParts = InkComponents(sharpImage.r), blurredParts = InkComponents(blurredImage.r);
    EXPECT_GE(blurredParts, sharpParts * 4 / 5);
    EXPECT_LE(blurredParts, sharpParts * 6 / 5);
}

// Small type out of focus (12 px, twice the blur of Blurred, about a
// Gaussian of sigma 1), read doubled and parted at the light valleys
// between its strokes. The serif face's close letters ("ai", "rn", "ce"),
// which the cut at the ink's mean grey joins, come apart: the line holds
// more glyphs, and no more than the sharp line's letters and a few pieces.
// The sans face's letters, apart already, stay as they are. A sharp line is
// not sharpened: it is binarised bit for bit as without the parting.
TEST(ImagePreparation, BlurredLinesPartedAtLightGaps) {
    const std::pair<const char*, int> faces[] = {{"DejaVuSans.ttf", 0}, {"LiberationSerif-Regular.ttf", 5}};
    for (const auto& [font, fewestMoreGlyphs] : faces) {
        if (testkit::FindFont(font).empty()) continue;
        SCOPED_TRACE(font);
        const GreyLine sharp = RenderLine(12, 12, font, "mind the cold rain in Barcelona"),
                       blurred = Blurred(Blurred(sharp));
        const BinClipRect all{0, 0, sharp.width - 1, sharp.height - 1};
        Record sharpPlain, sharpParted, plain, parted;
        for (auto [line, record, part] :
             {std::tuple{&sharp, &sharpPlain, false}, std::tuple{&sharp, &sharpParted, true},
              std::tuple{&blurred, &plain, false}, std::tuple{&blurred, &parted, true}})
            ASSERT_EQ(BinarizeWorkImage(line->width, line->height, 24, line->bytes.data(), all, true, 0, &record->r,
                                        kMostPaperBorder, 0, nullptr, false, part),
                      0);
        const size_t bytes =
            BitmapStride(sharpPlain.r.header->biWidth, 1) * static_cast<size_t>(sharpPlain.r.header->biHeight);
        EXPECT_EQ(std::memcmp(sharpPlain.r.bits, sharpParted.r.bits, bytes), 0);
        const int letters = InkComponents(sharpPlain.r), joined = InkComponents(plain.r),
                  apart = InkComponents(parted.r);
        EXPECT_GE(apart, joined + fewestMoreGlyphs);
        EXPECT_LE(apart, letters * 6 / 5);
    }
}

// The cut of a doubled line moved toward the class boundary keeps more ink,
// moved away from it less; no move is the plain binarisation, bit for bit.
// A line at its own size is cut at the class boundary already: the move
// does nothing there.
TEST(ImagePreparation, DoubledLinesCutThickerOrThinner) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    const GreyLine line = Blurred(RenderLine(16, 16));
    const BinClipRect all{0, 0, line.width - 1, line.height - 1};
    for (const bool doubled : {true, false}) {
        SCOPED_TRACE(doubled ? "doubled" : "own size");
        Record plain, same, thicker, thinner;
        ASSERT_EQ(BinarizeWorkImage(line.width, line.height, 24, line.bytes.data(), all, doubled, 0, &plain.r), 0);
        for (auto [cut, record] : {std::pair{0, &same}, std::pair{25, &thicker}, std::pair{-25, &thinner}})
            ASSERT_EQ(BinarizeWorkImage(line.width, line.height, 24, line.bytes.data(), all, doubled, 0, &record->r,
                                        kMostPaperBorder, cut),
                      0);
        const size_t bytes = BitmapStride(plain.r.header->biWidth, 1) * static_cast<size_t>(plain.r.header->biHeight);
        EXPECT_EQ(std::memcmp(plain.r.bits, same.r.bits, bytes), 0);
        const int ink = InkCount(plain.r);
        if (doubled) {
            EXPECT_GT(InkCount(thicker.r), ink + ink / 100);
            EXPECT_LT(InkCount(thinner.r), ink - ink / 100);
        } else {
            EXPECT_EQ(InkCount(thicker.r), ink);
            EXPECT_EQ(InkCount(thinner.r), ink);
        }
    }
}

// Small black text on white paper under noise of sigma 24 (seeded, clipped
// to the grey range), read doubled. Against that contrast the noise is weak:
// the line is smoothed gently, so its letters come out about as many and as
// heavy as those of the clean line (6 % more ink). The full binomial
// smoothing spreads the thin strokes: the letters come out bold (18 % more
// ink), and at smaller sizes neighbours fuse.
TEST(ImagePreparation, NoiseOnDarkInkIsSmoothedGently) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    const GreyLine clean = RenderLine(12, 12);
    const GreyLine noisy = WithNoise(clean, 24.0, 11);
    Record cleanImage, noisyImage;
    const BinClipRect all{0, 0, clean.width - 1, clean.height - 1};
    ASSERT_EQ(BinarizeWorkImage(clean.width, clean.height, 24, clean.bytes.data(), all, true, 0, &cleanImage.r), 0);
    ASSERT_EQ(BinarizeWorkImage(noisy.width, noisy.height, 24, noisy.bytes.data(), all, true, 0, &noisyImage.r), 0);
    const int cleanInk = InkCount(cleanImage.r), noisyInk = InkCount(noisyImage.r);
    const int cleanParts = InkComponents(cleanImage.r), noisyParts = InkComponents(noisyImage.r);
    EXPECT_NEAR(noisyInk, cleanInk, cleanInk / 8);
    EXPECT_GE(noisyParts, cleanParts * 4 / 5);
}

// The columns of a rendered line holding ink (darker than mid grey).
std::vector<bool> InkColumns(const GreyLine& line) {
    std::vector<bool> ink(static_cast<size_t>(line.width), false);
    const size_t stride = BitmapStride(line.width, 24);
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x)
            if (line.bytes[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x)] < 128) ink[x] = true;
    return ink;
}

// A poor scan of small type (blurred, grey paper, noise of sigma 18) loses
// the stops after its words: blurred and smoothed for the noise, a stop is
// a soft blob a fifth as dark as the strokes, which every cut may drop with
// the grain. Read doubled with faint marks kept, as the line and page calls
// read, the stops the cut dropped on these lines are ink again (read
// without, as the glyph trainer's lines are, they stay lost). Where the
// same line has no mark nothing is made of the grain there, nor anywhere on
// the line (as many ink parts as read without faint marks).
TEST(ImagePreparation, PoorScansKeepTheStopsAfterTheirWords) {
    struct Case {
        const char* face;
        int size;
        unsigned seed;
        const char* marked;    // the line with its mark
        const char* unmarked;  // the same without it
        bool lost;             // the cut drops the mark
    };
    const Case cases[] = {
        {"FreeSerif.ttf", 14, 11, "The meeting ends at noon.", "The meeting ends at noon ", true},
        {"LiberationSans-Regular.ttf", 14, 11, "The meeting ends at noon.", "The meeting ends at noon ", true},
        {"DejaVuSerif.ttf", 12, 3, "The meeting ends at noon.", "The meeting ends at noon ", false},
        {"LiberationSerif-Regular.ttf", 16, 7, "The meeting ends at noon.", "The meeting ends at noon ", false},
        {"DejaVuSerif.ttf", 14, 11, "Keep dry, away from heat", "Keep dry  away from heat", false},
        {"FreeSerif.ttf", 12, 7, "Keep dry, away from heat", "Keep dry  away from heat", false},
        {"LiberationSerif-Regular.ttf", 16, 3, "Keep dry, away from heat", "Keep dry  away from heat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.size << " px, seed " << c.seed << ": " << c.marked);
        if (testkit::FindFont(c.face).empty()) GTEST_SKIP() << c.face << " is not installed";
        // Where the mark is: the first run of columns inked in the marked
        // line only.
        const GreyLine marked = RenderLine(c.size, c.size, c.face, c.marked);
        const GreyLine unmarked = RenderLine(c.size, c.size, c.face, c.unmarked);
        const std::vector<bool> markedInk = InkColumns(marked), unmarkedInk = InkColumns(unmarked);
        const int common = std::min(marked.width, unmarked.width);
        int left = 0;
        while (left < common && !(markedInk[left] && !unmarkedInk[left])) ++left;
        int right = left;
        while (right + 1 < common && markedInk[right + 1] && !unmarkedInk[right + 1]) ++right;
        ASSERT_LT(left, common);
        // Ink pixels of the doubled poor scan under the mark's columns, and
        // its ink parts, read with faint marks kept or not.
        auto read = [&](const GreyLine& line, bool keepFaintMarks) {
            const GreyLine poor = PoorPaper(Blurred(line), c.seed);
            const BinClipRect all{0, 0, line.width - 1, line.height - 1};
            Record image;
            LinePreparation preparation;
            EXPECT_EQ(BinarizeWorkImage(poor.width, poor.height, 24, poor.bytes.data(), all, true, 0, &image.r,
                                        kMostPaperBorder, kStrongNoiseCut, &preparation, keepFaintMarks),
                      0);
            EXPECT_TRUE(preparation.strongNoise);
            int ink = 0;
            for (int y = 0; y < 2 * line.height; ++y)
                for (int x = 2 * left; x <= 2 * right + 1; ++x) ink += RecordBit(image.r, x, y) == 0;
            return std::pair{ink, InkComponents(image.r)};
        };
        EXPECT_GE(read(marked, true).first, 4) << "the mark is kept";
        if (c.lost) {
            EXPECT_EQ(read(marked, false).first, 0) << "the cut keeps the mark: no fault to show";
        }
        const auto [ink, parts] = read(unmarked, true);
        EXPECT_EQ(ink, 0) << "grain made a mark";
        EXPECT_EQ(parts, read(unmarked, false).second) << "grain made a mark";
    }
}

// The line cut to the box of its ink (its pixels darker than white) with
// `margin` white pixels around it.
GreyLine CutToInk(const GreyLine& line, int margin) {
    const size_t stride = BitmapStride(line.width, 24);
    auto grey = [&](int x, int y) { return line.bytes[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x)]; };
    int left = line.width, right = -1, bottom = line.height, top = -1;  // rows bottom-up
    for (int y = 0; y < line.height; ++y) {
        for (int x = 0; x < line.width; ++x) {
            if (grey(x, y) == 255) continue;
            left = std::min(left, x), right = std::max(right, x);
            bottom = std::min(bottom, y), top = std::max(top, y);
        }
    }
    GreyLine out;
    if (right < 0) return out;
    left = std::max(left - margin, 0), right = std::min(right + margin, line.width - 1);
    bottom = std::max(bottom - margin, 0), top = std::min(top + margin, line.height - 1);
    out.width = right - left + 1, out.height = top - bottom + 1;
    const size_t outStride = BitmapStride(out.width, 24);
    out.bytes.assign(outStride * static_cast<size_t>(out.height), 0);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.bytes[static_cast<size_t>(y) * outStride],
                    &line.bytes[static_cast<size_t>(bottom + y) * stride + 3 * static_cast<size_t>(left)],
                    3 * static_cast<size_t>(out.width));
    return out;
}

// The measures of a line tell its condition apart, and choose its
// preparation: a crisp line has no grain and steep edges and is taken as it
// is; a blurred one has soft edges and is sharpened; noise on black and
// white is coarse grain against the contrast, smoothed gently; a poor scan
// (blur, grey paper, noise) has grain of a sixth of its contrast and more,
// smoothed hard (and not again once doubled). The same line cut one pixel
// around its ink, where stroke edges are a large share of the pixels, is
// measured alike: crisp small type cut so was taken for a noisy line, and
// noise for strong noise.
TEST(ImagePreparation, MeasuresOfTheLineChooseItsPreparation) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    struct Case {
        const char* name;
        GreyLine (*condition)(const GreyLine&);
        bool noisy, strongNoise, sharpened;
        DoubledGreyPass pass;
    };
    const Case cases[] = {
        {"clean", [](const GreyLine& l) { return l; }, false, false, false, DoubledGreyPass::kNone},
        {"blurred", [](const GreyLine& l) { return Blurred(Blurred(l)); }, false, false, true,
         DoubledGreyPass::kSharpen},
        {"noisy", [](const GreyLine& l) { return WithNoise(l, 24.0, 3); }, true, false, false,
         DoubledGreyPass::kSmooth},
        {"poor scan", [](const GreyLine& l) { return PoorPaper(Blurred(l), 5); }, true, true, false,
         DoubledGreyPass::kNone},
    };
    for (const int size : {12, 16}) {
        const GreyLine wide = RenderLine(size, size, "DejaVuSans.ttf", "Batteries not included.");
        for (const int margin : {size, 1}) {
            const GreyLine drawn = margin == size ? wide : CutToInk(wide, margin);
            LinePreparation measured[4];
            for (size_t i = 0; i < 4; ++i) {
                const Case& c = cases[i];
                // Cut close, a blurred line's grey slopes are a large share
                // of its pixels, and its median grey is no longer its paper.
                if (margin < size && c.sharpened) continue;
                SCOPED_TRACE(testing::Message() << c.name << ", " << size << " px, margin " << margin);
                const GreyLine line = c.condition(drawn);
                const LinePreparation p = ChooseLinePreparation(line.width, line.height, 24, line.bytes.data(),
                                                                {0, 0, line.width - 1, line.height - 1});
                EXPECT_EQ(p.noisy, c.noisy);
                EXPECT_EQ(p.strongNoise, c.strongNoise);
                EXPECT_EQ(p.sharpening > 0, c.sharpened);
                EXPECT_EQ(p.doubledPass, c.pass);
                measured[i] = p;
            }
            // Clean below noisy in grain; clean above blurred in sharpness.
            EXPECT_LT(measured[0].grain, measured[2].grain);
            EXPECT_LT(measured[0].grain, measured[3].grain);
            if (margin == size) {
                EXPECT_GT(measured[0].sharpness, measured[1].sharpness + 20);
            }
        }
    }
    // A 16-bit picture is taken as it is; a rectangle reaching outside the
    // picture is not read at all.
    const GreyLine noisy = WithNoise(RenderLine(16, 16), 24.0, 3);
    EXPECT_EQ(ChooseLinePreparation(noisy.width, noisy.height, 16, noisy.bytes.data(), {0, 0, 1, 1}).doubledPass,
              DoubledGreyPass::kNone);
    EXPECT_FALSE(
        ChooseLinePreparation(noisy.width, noisy.height, 24, noisy.bytes.data(), {0, 0, noisy.width, noisy.height})
            .noisy);
}

TEST(ImagePreparation, ProbeLineScaleDoublesThinOrMissingLines) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    struct Case {
        int pixelSize;
        int32_t expected;
    };
    // 20 px text makes lines far thinner than 45 rows, 80 px far thicker; at
    // 8 px nothing survives binarisation at scale 1.
    for (const Case& c : {Case{20, 1}, Case{80, 0}, Case{8, 1}}) {
        SCOPED_TRACE(c.pixelSize);
        const GreyLine line = RenderLine(c.pixelSize, c.pixelSize);
        BITMAPPTR image;
        uint8_t* tree = nullptr;
        EXPECT_EQ(ProbeLineScale(line.width, line.height, 24, line.bytes.data(),
                                 {0, 0, line.width - 1, line.height - 1}, 5 | 0x1000, &image, &tree),
                  c.expected);
        if (c.expected == 0) {
            ASSERT_NE(tree, nullptr);
            ASSERT_NE(image.header, nullptr);
            EXPECT_EQ(image.header->biWidth, line.width);
            std::free(tree);
            std::free(image.header);
        } else {
            EXPECT_EQ(tree, nullptr);
        }
    }
    // A picture of 5,100,000 pixels is doubled without a probe.
    std::vector<uint8_t> large(static_cast<size_t>(BitmapStride(2550, 8)) * 2000, 255);
    BITMAPPTR image;
    uint8_t* tree = nullptr;
    EXPECT_EQ(ProbeLineScale(2550, 2000, 8, large.data(), {0, 0, 2549, 1999}, 5, &image, &tree), 2);
    EXPECT_EQ(tree, nullptr);
}

// The join of lines that overlap along one row may be left out
// (LineFinding::keepsOverlapsApart, as the glyph trainer probes its lines):
// a blurred line of large italic type whose pieces of the row overlap is
// then not found as one thick line, and is read doubled; with the join it
// is read at its own size.
TEST(ImagePreparation, ProbeLineScaleWithoutTheJoinOfOverlappingLines) {
    const char* font = "BaskervaldADFStd-Italic.otf";
    if (testkit::FindFont(font).empty()) GTEST_SKIP() << font << " is not installed";
    const GreyLine line =
        Blurred(Blurred(RenderLine(48, 48, font, "HYNG xfrrfvf 42651840 Hqsjswd FGOVW zbmwub degr bejofyvx")));
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "overlapping lines kept apart" : "every join");
        BITMAPPTR image{};
        uint8_t* tree = nullptr;
        const int32_t scale = ProbeLineScale(
            line.width, line.height, 24, line.bytes.data(), {0, 0, line.width - 1, line.height - 1}, 5 | 0x1000, &image,
            &tree, kMostPaperBorder,
            LineFinding{.keepsOverlapsApart = apart, .keepsFarLinesApart = false, .keepsLoneGlyphsApart = false});
        EXPECT_EQ(scale, apart ? 1 : 0);
        if (scale == 0) {
            std::free(tree);
            std::free(image.header);
        }
    }
}

// A line of serif type read doubled is one line. The doubled picture breaks
// the "g" of some faces at its neck; the bowl then starts a piece of the row
// of its own, and the dot of the "i" before it went to that piece (beside
// it) rather than to its letter's line below it, so the two pieces
// overlapped and did not join: "Total (includin" over "ing tax)".
TEST(ImagePreparation, DoubledSerifLineWithABrokenLetterIsOneLine) {
    struct Case {
        const char* font;
        const char* text;
    };
    for (const Case& c : {Case{"FreeSerif.ttf", "Total (including tax)"}, Case{"FreeSerif.ttf", "Total (ing tax)"},
                          Case{"STIXGeneral-Regular.otf", "Total due: $248.75 (including tax)"},
                          Case{"PTF55F.ttf", "Total (something tax)"}}) {
        SCOPED_TRACE(std::string(c.font) + " " + c.text);
        if (testkit::FindFont(c.font).empty()) continue;
        const GreyLine line = RenderLine(24, 16, c.font, c.text);
        Record image{};
        ASSERT_EQ(BinarizeWorkImage(line.width, line.height, 24, line.bytes.data(),
                                    {0, 0, line.width - 1, line.height - 1}, true, 0, &image.r),
                  0);
        int32_t count = 0;
        const int32_t size = GetLine_Skew(&image.r, nullptr, 0, &count, nullptr, kLineBoxCapacity, 5);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> block(static_cast<size_t>(size), 0);
        std::vector<LineBoxRecord> boxes(kLineBoxCapacity);
        ASSERT_EQ(GetLine_Skew(&image.r, block.data(), 0, &count, boxes.data(), kLineBoxCapacity, 5), 0);
        EXPECT_EQ(count, 1);
    }
}

}  // namespace
}  // namespace engine
