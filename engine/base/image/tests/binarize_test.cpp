#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/binarize_core.h"
#include "base/image/binarize.h"
#include "base/ocr_cancel.h"
#include "testkit/text_render.h"

using namespace engine;

namespace {

// A page of rendered text lines, top-down, 255 paper and 0 ink, with the
// clean one-bit truth; optionally a band whose text is white on black.
struct Page {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;       // coverage 0..255 per pixel (255 full ink)
    std::vector<uint8_t> inverted;  // 1 inside the white-on-black band
};

// invertedFromLine >= 0 puts that line and all below it in the band.
Page MakePage(int width, int height, int pixelSize, int invertedFromLine = -1) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    Page page{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0),
              std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
    const char* lines[] = {"The quick brown fox jumps over", "a lazy dog; 0123456789 and more",
                           "Sphinx of black quartz, judge", "my vow. Pack my box with five",
                           "dozen liquor jugs, HELLO world"};
    int y = 6;
    int invertedFrom = -1;
    for (int i = 0; y < height - pixelSize; ++i) {
        if (i == invertedFromLine) invertedFrom = y - pixelSize / 6;
        testkit::RenderOptions options;
        options.pixelSize = pixelSize;
        options.margin = 4;
        const testkit::RenderedText text = testkit::RenderText(font, lines[i % 5], options);
        for (int ty = 0; ty < text.grey.height && y + ty < height; ++ty) {
            for (int tx = 0; tx < text.grey.width && 10 + tx < width; ++tx) {
                page.ink[static_cast<size_t>(y + ty) * width + 10 + tx] =
                    static_cast<uint8_t>(255 - text.grey.at(tx, ty));
            }
        }
        y += text.grey.height + pixelSize / 3;
    }
    if (invertedFrom >= 0) {
        for (int yy = invertedFrom; yy < height - 4; ++yy) {
            for (int x = 4; x < width - 4; ++x) page.inverted[static_cast<size_t>(yy) * width + x] = 1;
        }
    }
    return page;
}

// The page as a scan would show it: a paper gradient from 235 to 145 across
// the page, ink at 30, white-on-black inside the band, and noise.
std::vector<uint8_t> Photograph(const Page& page, int noise, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> jitter(-noise, noise);
    std::vector<uint8_t> grey(page.ink.size());
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const size_t i = static_cast<size_t>(y) * page.width + x;
            int paper = 235 - 90 * (x + y) / (page.width + page.height);
            int ink = 30;
            if (page.inverted[i]) std::swap(paper, ink), paper = 25, ink = 225;
            const int a = page.ink[i];
            const int v = (paper * (255 - a) + ink * a) / 255 + jitter(random);
            grey[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
    return grey;
}

// Runs the size query, then the call, on a top-down 8-bit buffer.
std::vector<uint8_t> BinarizeTopDown(const std::vector<uint8_t>& grey, int width, int height, BinClipRect clip,
                                     int64_t* status, int16_t kind = 0) {
    const int stride = static_cast<int>(BitmapStride(width, 8));
    std::vector<uint8_t> buffer(static_cast<size_t>(stride) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&buffer[static_cast<size_t>(y) * stride], &grey[static_cast<size_t>(y) * width], width);
    const int64_t size = BinarizeBufferEx(width, -height, 8, buffer.data(), nullptr, nullptr, clip, false, kind);
    EXPECT_GT(size, 0);
    std::vector<uint8_t> work(static_cast<size_t>(size), 0);
    const int w = std::abs(clip.right - clip.left) + 1, h = std::abs(clip.bottom - clip.top) + 1;
    std::vector<uint8_t> out(BinarizeOutputSize(w, h), 0);
    BITMAPPTR record;
    record.header = engine::BitmapHeaderInBlock(out.data());
    *status = BinarizeBufferEx(width, -height, 8, buffer.data(), &record, work.data(), clip, false, kind);
    return out;
}

bool OutputInk(const std::vector<uint8_t>& out, int x, int yFromTop) {
    const auto* h = engine::BitmapHeaderInBlock(out.data());
    const uint8_t* bits = out.data() + 48;
    const uint64_t stride = BitmapStride(h->biWidth, 1);
    const int row = h->biHeight - 1 - yFromTop;
    return ((bits[stride * row + x / 8] >> (7 - x % 8)) & 1) == 0;
}

struct Agreement {
    double all = 0;
    double ink = 0;                 // of the true ink pixels, the share found
    double invertedBackground = 1;  // of the band's paper, the share left white
};

Agreement Compare(const Page& page, const std::vector<uint8_t>& out) {
    int64_t same = 0, truthInk = 0, foundInk = 0, band = 0, bandWhite = 0;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const size_t i = static_cast<size_t>(y) * page.width + x;
            const bool truth = page.ink[i] >= 128;
            const bool got = OutputInk(out, x, y);
            same += truth == got;
            truthInk += truth;
            foundInk += truth && got;
            if (page.inverted[i] && page.ink[i] == 0) {
                ++band;
                bandWhite += !got;
            }
        }
    }
    Agreement a;
    a.all = static_cast<double>(same) / (static_cast<double>(page.width) * page.height);
    a.ink = truthInk ? static_cast<double>(foundInk) / truthInk : 1;
    if (band) a.invertedBackground = static_cast<double>(bandWhite) / band;
    return a;
}

TEST(Binarize, NoisyGradientPageAgreesWithTheCleanRendering) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    struct Case {
        const char* name;
        int width, height, pixelSize, noise;
    } cases[] = {
        {"small page, strategy 0", 620, 300, 28, 12},
        {"large page, strategy 1", 760, 560, 34, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Page page = MakePage(c.width, c.height, c.pixelSize);
        const std::vector<uint8_t> grey = Photograph(page, c.noise, 7);
        int64_t status = 1;
        const auto out = BinarizeTopDown(grey, c.width, c.height, {0, 0, c.width - 1, c.height - 1}, &status);
        ASSERT_EQ(status, 0);
        const Agreement a = Compare(page, out);
        EXPECT_GE(a.all, 0.98);
        EXPECT_GE(a.ink, 0.95);
    }
}

TEST(Binarize, WhiteOnBlackTextComesOutBlackOnWhite) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    const int width = 620, height = 320;
    const Page page = MakePage(width, height, 28, 3);
    const std::vector<uint8_t> grey = Photograph(page, 10, 3);
    int64_t status = 1;
    const auto out = BinarizeTopDown(grey, width, height, {0, 0, width - 1, height - 1}, &status);
    ASSERT_EQ(status, 0);
    const Agreement a = Compare(page, out);
    EXPECT_GE(a.all, 0.98);
    EXPECT_GE(a.ink, 0.95);
    EXPECT_GE(a.invertedBackground, 0.97);
}

BITMAPPTR GreyRecord(const std::vector<uint8_t>& grey, int width, int height) {
    BITMAPPTR r;
    BitmapCreateEx(&r, width, height, 8, 0, 0, 1);
    const uint64_t stride = BitmapStride(width, 8);
    for (int y = 0; y < height; ++y)
        std::memcpy(r.bits + stride * (height - 1 - y), &grey[static_cast<size_t>(y) * width], width);
    return r;
}

// Size query, then the call, on a record; the output block as the caller
// would allocate it.
std::vector<uint8_t> BinarizeRecord(const BITMAPPTR& record, BinClipRect clip, int64_t* status, int16_t kind = 0) {
    const int64_t size = BinarizeDib(&record, nullptr, nullptr, clip, false, true, kind);
    EXPECT_GT(size, 0);
    std::vector<uint8_t> work(static_cast<size_t>(std::max<int64_t>(size, 1)), 0);
    const int w = std::abs(clip.right - clip.left) + 1, h = std::abs(clip.bottom - clip.top) + 1;
    std::vector<uint8_t> out(BinarizeOutputSize(w, h), 0);
    BITMAPPTR output;
    output.header = engine::BitmapHeaderInBlock(out.data());
    *status = BinarizeDib(&record, &output, work.data(), clip, false, true, kind);
    return out;
}

TEST(Binarize, DepthsAndRowOrderGiveTheSamePage) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    const int width = 400, height = 150;
    const Page page = MakePage(width, height, 24);
    const std::vector<uint8_t> grey = Photograph(page, 8, 11);
    const BinClipRect all{0, 0, width - 1, height - 1};
    int64_t status = 1;
    const auto topDown = BinarizeTopDown(grey, width, height, all, &status);
    ASSERT_EQ(status, 0);

    BITMAPPTR record = GreyRecord(grey, width, height);
    EXPECT_EQ(BinarizeRecord(record, all, &status), topDown) << "bottom-up record";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(BinarizeRecord(record, {width - 1, height - 1, 0, 0}, &status), topDown) << "reversed rectangle";
    auto clamped = BinarizeRecord(record, {-50, -9, width + 70, height + 3}, &status);
    clamped.resize(topDown.size());  // the caller's block was sized for the unclamped rectangle
    EXPECT_EQ(clamped, topDown) << "clamped rectangle";
    std::free(record.header);

    // A 24-bit picture of the same grey levels.
    BITMAPPTR colour;
    ASSERT_EQ(BitmapCreateEx(&colour, width, height, 24, 0, 0, 1), 1);
    const uint64_t stride = BitmapStride(width, 24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::memset(colour.bits + stride * (height - 1 - y) + 3 * x, grey[static_cast<size_t>(y) * width + x], 3);
        }
    }
    EXPECT_EQ(BinarizeRecord(colour, all, &status), topDown) << "24-bit grey levels";
    std::free(colour.header);
}

TEST(Binarize, ClipRectangleOfAPart) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    const int width = 500, height = 200;
    const Page page = MakePage(width, height, 26);
    const std::vector<uint8_t> grey = Photograph(page, 8, 5);
    BITMAPPTR record = GreyRecord(grey, width, height);
    int64_t status = 1;
    const BinClipRect part{5, 40, 300, 140};
    const auto out = BinarizeRecord(record, part, &status);
    ASSERT_EQ(status, 0);
    const auto* h = engine::BitmapHeaderInBlock(out.data());
    ASSERT_EQ(h->biWidth, 296);
    ASSERT_EQ(h->biHeight, 101);
    int64_t same = 0;
    for (int y = 0; y < 101; ++y) {
        for (int x = 0; x < 296; ++x) {
            same += OutputInk(out, x, y) == (page.ink[static_cast<size_t>(y + 40) * width + x + 5] >= 128);
        }
    }
    EXPECT_GE(same, 296 * 101 * 97 / 100);
    std::free(record.header);
}

TEST(Binarize, InvalidInputAndCancel) {
    std::vector<uint8_t> grey(64 * 32, 200);
    BITMAPPTR record = GreyRecord(grey, 64, 32);
    std::vector<uint8_t> work(1 << 20), out(4096);
    BITMAPPTR output;
    output.header = engine::BitmapHeaderInBlock(out.data());
    struct Case {
        const char* reason;
        BinClipRect clip;
        int64_t expected;
    } cases[] = {
        {"wholly left of the picture", {-9, 0, -1, 10}, -2},
        {"wholly below the picture", {0, 32, 10, 40}, -2},
        {"four pixels wide", {10, 0, 13, 31}, -2},
        {"four rows high", {0, 3, 63, 6}, -2},
        {"five by five", {0, 0, 4, 4}, 0},
    };
    for (const Case& c : cases) {
        std::fill(work.begin(), work.end(), 0);
        EXPECT_EQ(BinarizeDib(&record, &output, work.data(), c.clip, false, true, 0), c.expected) << c.reason;
    }
    const BinClipRect all{0, 0, 63, 31};
    EXPECT_EQ(BinarizeDib(nullptr, &output, work.data(), all, false, true, 0), -2);
    BITMAPPTR noBlock;
    EXPECT_EQ(BinarizeDib(&record, &noBlock, work.data(), all, false, true, 0), -2) << "output without a block";
    EXPECT_EQ(BinarizeBuffer(64, 32, 12, grey.data(), &output, work.data(), all, false), -2) << "12 bits";
    EXPECT_EQ(BinarizeBuffer(64, 32, 8, nullptr, &output, work.data(), all, false), -2);

    OcrRequestCancel();
    EXPECT_EQ(BinarizeBuffer(64, 32, 8, grey.data(), nullptr, nullptr, all, false), -6) << "the size query too";
    EXPECT_GT(BinarizeBuffer(64, 32, 8, grey.data(), nullptr, nullptr, all, false), 0) << "the request was cleared";
    OcrRequestCancel();
    std::fill(work.begin(), work.end(), 0);
    EXPECT_EQ(BinarizeDib(&record, &output, work.data(), all, false, true, 0), -6);
    std::free(record.header);
}

TEST(Binarize, OneBitPicturesAreOnlyCroppedAndNormalised) {
    BITMAPPTR mono;
    ASSERT_EQ(BitmapCreateEx(&mono, 20, 10, 1, 0, 0, 1), 1);
    mono.palette[0] = {255, 255, 255, 0};  // ink is 1 bits in this picture
    mono.palette[1] = {0, 0, 0, 0};
    std::memset(mono.bits, 0, 40);
    mono.bits[4 * 6] = 0x80;  // stored row 6, column 0: ink
    int64_t status = 1;
    // Picture rows 2..5 are stored rows 7..4; columns 0..9.
    const auto out = BinarizeRecord(mono, {0, 2, 9, 5}, &status);
    ASSERT_EQ(status, 0);
    const auto* h = engine::BitmapHeaderInBlock(out.data());
    EXPECT_EQ(h->biWidth, 10);
    EXPECT_EQ(h->biHeight, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 10; ++x) EXPECT_EQ(OutputInk(out, x, y), x == 0 && y == 1) << x << "," << y;
    }
    std::free(mono.header);
}

TEST(Binarize, KindOneKeepsWhatTheFilterWouldRemove) {
    // A rule on a light page: a component more than 14 times wider than high.
    const int width = 300, height = 60;
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height, 220);
    for (int x = 60; x < 240; ++x)
        grey[static_cast<size_t>(30) * width + x] = grey[static_cast<size_t>(31) * width + x] = 40;
    BITMAPPTR record = GreyRecord(grey, width, height);
    const BinClipRect all{0, 0, width - 1, height - 1};
    int64_t status = 1;
    auto countInk = [&](const std::vector<uint8_t>& out) {
        int n = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) n += OutputInk(out, x, y);
        }
        return n;
    };
    EXPECT_EQ(countInk(BinarizeRecord(record, all, &status, 0)), 0);
    EXPECT_EQ(countInk(BinarizeRecord(record, all, &status, 2)), 0) << "the shape rule holds for kind 2";
    EXPECT_GE(countInk(BinarizeRecord(record, all, &status, 1)), 300);
    std::free(record.header);
}

TEST(Binarize, SmallAndOddPicturesOfEveryDepth) {
    // Random pictures at the smallest sizes, every depth and kind: each call
    // ends with a status and stays inside its buffers (sanitizer build).
    std::mt19937 random(17);
    for (int bitCount : {8, 16, 24, 32}) {
        for (auto [w, h] : {std::pair{5, 5}, std::pair{6, 9}, std::pair{31, 7}, std::pair{40, 40}, std::pair{77, 13}}) {
            for (int16_t kind : {0, 1, 2, 3}) {
                SCOPED_TRACE(testing::Message() << bitCount << " bits " << w << "x" << h << " kind " << kind);
                std::vector<uint8_t> pixels(BitmapStride(w, bitCount) * h);
                const bool blocks = kind % 2 == 0;  // blocks of ink or pure noise
                for (size_t i = 0; i < pixels.size(); ++i) {
                    pixels[i] = blocks ? static_cast<uint8_t>((i / 7) % 3 ? 230 : 20) : static_cast<uint8_t>(random());
                }
                const BinClipRect all{0, 0, w - 1, h - 1};
                const int64_t size =
                    BinarizeBufferEx(w, h, bitCount, pixels.data(), nullptr, nullptr, all, false, kind);
                ASSERT_GT(size, 0);
                std::vector<uint8_t> work(static_cast<size_t>(size), 0);
                std::vector<uint8_t> out(BinarizeOutputSize(w, h), 0);
                BITMAPPTR output;
                output.header = engine::BitmapHeaderInBlock(out.data());
                EXPECT_EQ(BinarizeBufferEx(w, h, bitCount, pixels.data(), &output, work.data(), all, false, kind), 0);
                EXPECT_EQ(output.header->biBitCount, 1);
            }
        }
    }
}

// Small text blurred by the optics, read doubled as the line readers do:
// the doubled grey has no lighter gap between close letters than the soft
// band around every stroke, and the letters must still come out apart.
TEST(Binarize, DoubledSoftSmallTextKeepsItsLettersApart) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    testkit::RenderOptions options;
    options.pixelSize = 12;
    options.margin = 12;
    const char* text = "minimum nun";
    const testkit::RenderedText rendered = testkit::RenderText(font, text, options);
    const int w = rendered.grey.width, h = rendered.grey.height;
    // Gaussian blur of sigma 1 pixel, separable, edges clamped.
    const double kernel[7] = {0.0044, 0.054, 0.242, 0.399, 0.242, 0.054, 0.0044};
    std::vector<double> across(static_cast<size_t>(w) * h), blurred(across.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int k = -3; k <= 3; ++k) v += kernel[k + 3] * rendered.grey.at(std::clamp(x + k, 0, w - 1), y);
            across[static_cast<size_t>(y) * w + x] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int k = -3; k <= 3; ++k)
                v += kernel[k + 3] * across[static_cast<size_t>(std::clamp(y + k, 0, h - 1)) * w + x];
            blurred[static_cast<size_t>(y) * w + x] = v;
        }
    for (bool whiteOnBlack : {false, true}) {
        SCOPED_TRACE(whiteOnBlack ? "white on black" : "black on white");
        const size_t stride = BitmapStride(w, 8);
        std::vector<uint8_t> pixels(stride * h);
        for (int y = 0; y < h; ++y)  // stored bottom-up
            for (int x = 0; x < w; ++x) {
                const auto v = static_cast<uint8_t>(std::lround(blurred[static_cast<size_t>(y) * w + x]));
                pixels[stride * (h - 1 - y) + x] = whiteOnBlack ? static_cast<uint8_t>(255 - v) : v;
            }
        const BinClipRect all{0, 0, w - 1, h - 1};
        const int64_t size = BinarizeBufferEx(w, h, 8, pixels.data(), nullptr, nullptr, all, true, 0);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> work(static_cast<size_t>(size), 0);
        std::vector<uint8_t> out(BinarizeOutputSize(2 * w, 2 * h), 0);
        BITMAPPTR output;
        output.header = engine::BitmapHeaderInBlock(out.data());
        ASSERT_EQ(BinarizeBufferEx(w, h, 8, pixels.data(), &output, work.data(), all, true, 0), 0);
        ASSERT_EQ(output.header->biWidth, 2 * w);

        // Every 8-connected ink component lies within one letter's columns,
        // and every letter has ink.
        const int W = 2 * w, H = 2 * h;
        const uint64_t outStride = BitmapStride(W, 1);
        const uint8_t* bits = output.bits;
        auto ink = [&](int x, int y) { return ((bits[outStride * y + x / 8] >> (7 - x % 8)) & 1) == 0; };
        std::vector<uint8_t> seen(static_cast<size_t>(W) * H, 0);
        std::vector<bool> inked(rendered.boxes.size(), false);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!ink(x, y) || seen[static_cast<size_t>(y) * W + x]) continue;
                std::vector<std::pair<int, int>> stack{{x, y}};
                seen[static_cast<size_t>(y) * W + x] = 1;
                int left = x, right = x;
                while (!stack.empty()) {
                    const auto [px, py] = stack.back();
                    stack.pop_back();
                    left = std::min(left, px), right = std::max(right, px);
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = px + dx, ny = py + dy;
                            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                            if (seen[static_cast<size_t>(ny) * W + nx] || !ink(nx, ny)) continue;
                            seen[static_cast<size_t>(ny) * W + nx] = 1;
                            stack.emplace_back(nx, ny);
                        }
                }
                int spanned = 0;
                for (size_t i = 0; i < rendered.boxes.size(); ++i) {
                    const testkit::InkBox& box = rendered.boxes[i];
                    if (box.empty() || 2 * box.right + 1 < left || 2 * box.left > right) continue;
                    ++spanned;
                    inked[i] = true;
                }
                EXPECT_LE(spanned, 1) << "ink from column " << left / 2 << " to " << right / 2 << " joins letters";
            }
        for (size_t i = 0; i < rendered.boxes.size(); ++i) {
            EXPECT_TRUE(rendered.boxes[i].empty() || inked[i]) << "letter " << i << " lost";
        }
    }
}

// The 8-connected ink components of a one-bit picture of w x h pixels.
int InkComponents(const BITMAPPTR& image, int w, int h) {
    const uint64_t stride = BitmapStride(w, 1);
    auto ink = [&](int x, int y) { return ((image.bits[stride * y + x / 8] >> (7 - x % 8)) & 1) == 0; };
    std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
    int count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!ink(x, y) || seen[static_cast<size_t>(y) * w + x]) continue;
            ++count;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[static_cast<size_t>(y) * w + x] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        if (seen[static_cast<size_t>(ny) * w + nx] || !ink(nx, ny)) continue;
                        seen[static_cast<size_t>(ny) * w + nx] = 1;
                        stack.emplace_back(nx, ny);
                    }
            }
        }
    return count;
}

// A screen's small "ü" (11 px): its dots are a row of four grey pixels
// (hinted, one pixel high), which doubled have edges as soft as noise. Read
// doubled with faint marks kept, dots over a letter stay ink; the same dots
// with no letter under them, and every dot without the option, go. A small
// screen line's full stop, one grey pixel on the letters' foot just after a
// letter, stays with the option too; far from the letter it goes.
TEST(Binarize, DoubledFaintDotsOverALetterStay) {
    // Letters 4 pixels wide and 3 apart, every other one 8 rows tall (rows
    // 12-19), the others 5 (rows 15-19), the last one ending at column 69.
    constexpr int w = 80, h = 32;
    struct Dot {
        int x, y;
        uint8_t grey;
    };
    struct Case {
        const char* name;
        std::vector<Dot> dots;
        bool keep;
        std::vector<int> keptRows;  // rows whose dot stays ink (the others go)
    };
    const std::vector<Dot> umlaut = {{45, 13, 160}, {46, 13, 150}, {47, 13, 180}, {48, 13, 130}};
    const std::vector<Dot> farUmlaut = {{74, 13, 160}, {75, 13, 150}, {76, 13, 180}, {77, 13, 130}};
    const std::vector<Case> cases = {
        {"over a letter, kept", umlaut, true, {13}},
        {"over a letter, not asked", umlaut, false, {}},
        {"over no letter", farUmlaut, true, {}},
        {"a stop on the foot after the last letter", {{72, 19, 120}}, true, {19}},
        {"a stop, not asked", {{72, 19, 120}}, false, {}},
        {"a stop far from the last letter", {{78, 19, 120}}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 255);
        for (int letter = 0; letter < 9; ++letter) {
            const int left = 10 + 7 * letter, top = letter % 2 == 0 ? 12 : 15;
            for (int y = top; y <= 19; ++y)
                for (int x = left; x < left + 4; ++x) grey[static_cast<size_t>(y) * w + x] = 20;
        }
        for (const Dot& d : c.dots) grey[static_cast<size_t>(d.y) * w + d.x] = d.grey;
        const BITMAPPTR record = GreyRecord(grey, w, h);
        const BinClipRect all{0, 0, w - 1, h - 1};
        const int64_t size = BinarizeDib(&record, nullptr, nullptr, all, true, true, 0);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> work(static_cast<size_t>(size), 0);
        std::vector<uint8_t> out(BinarizeOutputSize(2 * w, 2 * h), 0);
        BITMAPPTR output;
        output.header = engine::BitmapHeaderInBlock(out.data());
        ASSERT_EQ(BinarizeDib(&record, &output, work.data(), all, true, true, 0, DoubledGreyPass::kNone, 0, c.keep), 0);
        std::free(record.header);
        // Ink on a dot's row (doubled, stored bottom-up) near its columns.
        const uint64_t stride = BitmapStride(2 * w, 1);
        for (const Dot& d : c.dots) {
            bool ink = false;
            for (int y = 2 * (h - 1 - d.y); y <= 2 * (h - 1 - d.y) + 1; ++y)
                for (int x = 2 * d.x - 1; x <= 2 * d.x + 2; ++x)
                    ink = ink || ((output.bits[stride * y + x / 8] >> (7 - x % 8)) & 1) == 0;
            const bool kept = std::find(c.keptRows.begin(), c.keptRows.end(), d.y) != c.keptRows.end();
            EXPECT_EQ(ink, kept) << "dot at " << d.x << "," << d.y;
        }
    }
}

// Small type read doubled: the stems of "ill" one picture pixel thick,
// each a dark column with a grey one on its left, set two pixels apart. The
// smoothed grey the contrast test measures is flat across such a comb, and
// without the option the inner stems were dropped whole ("will" read
// "wil"). With faint marks kept (the reading path), every stem keeps its
// ink; the lone letters either side stay either way.
TEST(Binarize, DoubledCombOfCloseStemsKeepsEveryStem) {
    constexpr int w = 60, h = 30;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 255);
    auto paint = [&](int x0, int x1, int y0, int y1, uint8_t value) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) grey[static_cast<size_t>(y) * w + x] = value;
    };
    // Letters of an x-height of 7 rows (12-18) and an ascender's 10 (9-18)
    // round the comb, as a line of text has them.
    for (int letter = 0; letter < 3; ++letter) paint(6 + 5 * letter, 8 + 5 * letter, letter == 1 ? 9 : 12, 18, 20);
    const int stems[] = {26, 28, 30};  // the dark columns; the grey ones are just left of them
    for (const int x : stems) {
        paint(x - 1, x - 1, 9, 18, 180);
        paint(x, x, 9, 18, 68);
    }
    for (int letter = 0; letter < 3; ++letter) paint(36 + 5 * letter, 38 + 5 * letter, 12, 18, 20);
    const BITMAPPTR record = GreyRecord(grey, w, h);
    const BinClipRect all{0, 0, w - 1, h - 1};
    const int64_t size = BinarizeDib(&record, nullptr, nullptr, all, true, true, 0);
    ASSERT_GT(size, 0);
    const uint64_t stride = BitmapStride(2 * w, 1);
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "faint marks kept" : "not asked");
        std::vector<uint8_t> work(static_cast<size_t>(size), 0);
        std::vector<uint8_t> out(BinarizeOutputSize(2 * w, 2 * h), 0);
        BITMAPPTR output;
        output.header = engine::BitmapHeaderInBlock(out.data());
        ASSERT_EQ(BinarizeDib(&record, &output, work.data(), all, true, true, 0, DoubledGreyPass::kNone, 0, keep), 0);
        // Ink on the doubled middle row (stored bottom-up) near a column.
        auto inkNear = [&](int x) {
            const int y = 2 * (h - 1 - 14);
            bool ink = false;
            for (int u = 2 * x - 2; u <= 2 * x + 1; ++u)
                ink = ink || ((output.bits[stride * y + u / 8] >> (7 - u % 8)) & 1) == 0;
            return ink;
        };
        int kept = 0;
        for (const int x : stems) kept += inkNear(x) ? 1 : 0;
        if (keep) {
            EXPECT_EQ(kept, 3);
        } else {
            EXPECT_LT(kept, 3) << "the fixture no longer shows the comb losing a stem";
        }
        EXPECT_TRUE(inkNear(7) && inkNear(47)) << "the letters either side";
    }
    std::free(record.header);
}

TEST(Binarize, DoubledNoisyTextLeavesNoSpecks) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    for (const int pixelSize : {16, 20, 24}) {
        testkit::RenderOptions options;
        options.pixelSize = pixelSize;
        options.margin = pixelSize;
        const testkit::RenderedText rendered =
            testkit::RenderText(font, "Our office is closed on public holidays.", options);
        const int w = rendered.grey.width, h = rendered.grey.height;
        // Inside a border of flat paper as wide as the text is tall, as the
        // engine reads a line picture.
        const int pad = h, pw = w + 2 * pad, ph = h + 2 * pad;
        const size_t stride = BitmapStride(pw, 8);
        // The doubled picture's ink components, with Gaussian noise of
        // sigma `sigma` grey levels on the rendering.
        auto components = [&](double sigma, uint32_t seed) {
            std::mt19937 random(seed);
            std::normal_distribution<double> noise(0.0, sigma);
            std::vector<uint8_t> pixels(stride * ph, 255);
            for (int y = 0; y < h; ++y)  // stored bottom-up
                for (int x = 0; x < w; ++x)
                    pixels[stride * (ph - 1 - pad - y) + pad + x] = static_cast<uint8_t>(std::clamp<long>(
                        std::lround(rendered.grey.at(x, y) + (sigma > 0 ? noise(random) : 0.0)), 0, 255));
            const BinClipRect all{0, 0, pw - 1, ph - 1};
            const int64_t size = BinarizeBufferEx(pw, ph, 8, pixels.data(), nullptr, nullptr, all, true, 0);
            std::vector<uint8_t> work(static_cast<size_t>(std::max<int64_t>(size, 0)), 0);
            std::vector<uint8_t> out(BinarizeOutputSize(2 * pw, 2 * ph), 0);
            BITMAPPTR output;
            output.header = engine::BitmapHeaderInBlock(out.data());
            if (size <= 0 || BinarizeBufferEx(pw, ph, 8, pixels.data(), &output, work.data(), all, true, 0) != 0)
                return -1;
            return InkComponents(output, 2 * pw, 2 * ph);
        };
        const int clean = components(0, 0);
        ASSERT_GT(clean, 20);
        // Noise may break a letter or leave a speck on one, but specks of its
        // own, as many as a third of the letters and more, would be read as
        // marks.
        for (const uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::to_string(pixelSize) + " px, seed " + std::to_string(seed));
            EXPECT_LE(components(24, seed), clean + clean / 3);
        }
    }
}

// The second smoothing of a doubled noisy line: a two-pixel gap between two
// strokes stays light, a lone dark speck fades to mid grey, a plain area
// keeps its level, and the bytes past the row's width are left alone.
TEST(Binarize, SmoothDoubledGreyKeepsGapsAndFadesSpecks) {
    constexpr int kWidth = 9, kHeight = 5, kStride = 12;
    std::vector<uint8_t> plane(kStride * kHeight, 255), spare(kStride * kHeight, 7);
    for (int y = 0; y < kHeight; ++y) {
        for (int x : {0, 1, 4, 5}) plane[y * kStride + x] = 0;  // strokes at 0-1 and 4-5, gap 2-3
        for (int x = kWidth; x < kStride; ++x) plane[y * kStride + x] = 99;
    }
    plane[2 * kStride + 7] = 0;  // a speck
    SmoothDoubledGrey(plane.data(), kWidth, kHeight, kStride, spare.data());
    const auto at = [&](int x, int y) { return static_cast<int>(plane[y * kStride + x]); };
    EXPECT_EQ(at(2, 2), (4 * 255 + 0 + 255 + 255 + 255 + 4) / 8) << "gap beside a stroke";
    EXPECT_GT(at(2, 2), 200);
    EXPECT_EQ(at(0, 0), 0) << "stroke at the corner, edges repeated";
    EXPECT_EQ(at(7, 2), 128) << "speck";
    EXPECT_EQ(at(8, 0), 255) << "paper";
    EXPECT_EQ(at(kWidth, 1), 99) << "padding";
    SmoothDoubledGrey(nullptr, kWidth, kHeight, kStride, spare.data());  // nothing to do, no crash
}

// The second sharpening of a doubled blurred line: the light gap between
// two soft strokes grows lighter and the strokes darker, a plain area keeps
// its level, values stay within 0-255, and the bytes past the row's width
// are left alone.
TEST(Binarize, SharpenDoubledGreyOpensSoftGaps) {
    constexpr int kWidth = 10, kHeight = 3, kStride = 12;
    // One row across two blurred strokes (columns 2-3 and 6-7) on paper.
    const uint8_t row[kWidth] = {250, 200, 60, 60, 150, 150, 60, 60, 200, 250};
    std::vector<uint8_t> plane(kStride * kHeight, 99), spare(kStride * kHeight, 7);
    for (int y = 0; y < kHeight; ++y) std::copy(row, row + kWidth, plane.begin() + y * kStride);
    SharpenDoubledGrey(plane.data(), kWidth, kHeight, kStride, spare.data());
    const auto at = [&](int x) { return static_cast<int>(plane[kStride + x]); };
    EXPECT_GT(at(4), 150) << "gap";
    EXPECT_LT(at(3), 60) << "stroke beside the gap";
    EXPECT_EQ(at(0), 255) << "paper beside a soft edge, clamped";
    EXPECT_EQ(plane[kStride + kWidth], 99) << "padding";
    EXPECT_EQ(spare[kStride + 4], 150) << "the plane as it was";

    std::vector<uint8_t> flat(kStride * kHeight, 180);
    SharpenDoubledGrey(flat.data(), kWidth, kHeight, kStride, spare.data());
    EXPECT_EQ(flat[kStride + 5], 180) << "plain area";
    SharpenDoubledGrey(nullptr, kWidth, kHeight, kStride, spare.data());  // nothing to do, no crash
}

// Parting blurred ink at its light valleys: in one row of three strokes, a
// gap pixel a little lighter than the strokes two columns away turns to
// paper, a shallower one, a stroke's dark ridge, a flat bar and paper stay
// as they are, and the bytes past the row's width are left alone.
TEST(Binarize, OpenInkValleysPartsStrokesAtLightGaps) {
    constexpr int kWidth = 13, kStride = 16;
    struct Case {
        const char* what;
        uint8_t grey[kWidth];
        uint8_t ink[kWidth];  // 1 ink, 0 paper, before
        uint8_t after[kWidth];
    };
    const Case cases[] = {
        {"gaps of the valley's depth and one short of it",
         {250, 90, 80, 90, 80 + kInkValleyDepth, 90, 80, 90, 80 + kInkValleyDepth - 1, 90, 80, 90, 250},
         {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
         {0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0}},
        {"a stroke cut across and a flat bar",
         {250, 200, 120, 60, 120, 200, 250, 70, 70, 70, 70, 70, 250},
         {0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0},
         {0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0}},
        {"paper in a valley stays paper",
         {60, 60, 200, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60},
         {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> grey(2 * kStride, 0), labels(2 * kStride, 7);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                grey[y * kStride + x] = c.grey[x];
                labels[y * kStride + x] = c.ink[x] ? 0 : 255;
            }
        }
        OpenInkValleys(grey.data(), labels.data(), kWidth, 2, kStride);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < kWidth; ++x) EXPECT_EQ(labels[y * kStride + x] < 128, c.after[x] != 0) << x;
            EXPECT_EQ(labels[y * kStride + kWidth], 7) << "padding";
        }
    }
    OpenInkValleys(nullptr, nullptr, kWidth, 2, kStride);  // nothing to do, no crash
}

// The valleys of a picture smoothed hard for strong noise: the gap between
// two close letters is only a grey level or two lighter than the slopes
// beside it, and is parted at kNoisyInkValleyDepth, where the depth of a
// sharpened picture leaves it joined; a level stretch of ink (the middle of
// a stroke or a bar) stays ink.
TEST(Binarize, OpenInkValleysAtTheShallowerDepthOfSmoothedNoise) {
    constexpr int kWidth = 11, kStride = 12;
    const uint8_t grey[kWidth] = {230, 120, 95, 92, 97, 92, 96, 88, 88, 88, 230};
    std::vector<uint8_t> labels(kStride, 0);
    labels[0] = labels[kWidth - 1] = 255;
    std::vector<uint8_t> greyRow(kStride, 0);
    std::copy(std::begin(grey), std::end(grey), greyRow.begin());

    std::vector<uint8_t> sharpened = labels;
    OpenInkValleys(greyRow.data(), sharpened.data(), kWidth, 1, kStride);
    for (int x = 1; x + 1 < kWidth; ++x) EXPECT_LT(sharpened[x], 128) << "joined at the sharpened depth, column " << x;

    std::vector<uint8_t> smoothed = labels;
    OpenInkValleys(greyRow.data(), smoothed.data(), kWidth, 1, kStride, kNoisyInkValleyDepth);
    const bool parted[kWidth] = {true, false, false, false, true, false, false, false, false, false, true};
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(smoothed[x] >= 128, parted[x]) << "column " << x;
}

// Small high-contrast serif type read doubled: the arch of an "n" fades to
// one light grey pixel between two dark stems, and a pair of round letters
// nearly touches, their gap one pixel a little lighter than the arch. The
// thicker cut of a crisp line keeps the arch (the stems join) and leaves the
// gap open; the first cut, and the thicker cut of a noisy or sharpened line,
// drop the arch.
TEST(Binarize, DoubledThickerCutKeepsHairlinesNotGaps) {
    constexpr int kW = 40, kH = 22;
    std::vector<uint8_t> top(static_cast<size_t>(kW) * kH, 255);  // rows from the top
    auto paint = [&](int x0, int x1, int y0, int y1, uint8_t grey) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) top[static_cast<size_t>(y) * kW + x] = grey;
    };
    paint(6, 7, 4, 16, 10);      // an "n": its first stem, tall
    paint(13, 14, 8, 16, 10);    // its second stem
    paint(8, 12, 8, 8, 175);     // the arch, one light grey row
    paint(22, 23, 8, 16, 10);    // a round letter's right side
    paint(26, 27, 8, 16, 10);    // the next letter's left side
    paint(24, 25, 8, 16, 240);   // the gap between them, nearly paper
    paint(24, 25, 12, 12, 185);  // and darker where they come closest
    const size_t stride = BitmapStride(kW, 8);
    std::vector<uint8_t> pixels(stride * kH);
    for (int y = 0; y < kH; ++y)
        std::copy_n(top.begin() + static_cast<ptrdiff_t>(y) * kW, kW, pixels.begin() + stride * (kH - 1 - y));
    const BinClipRect all{0, 0, kW - 1, kH - 1};
    struct Case {
        int cut;
        bool keepHairlines;  // a crisp line's; not a noisy or sharpened one's
        int components;      // the "n" in one piece or two, and the two round sides
    };
    for (const Case& c : {Case{25, true, 3}, Case{25, false, 4}, Case{0, true, 4}}) {
        SCOPED_TRACE("cut " + std::to_string(c.cut) + (c.keepHairlines ? ", hairlines kept" : ""));
        const int64_t size = BinarizeBufferEx(kW, kH, 8, pixels.data(), nullptr, nullptr, all, true, 0,
                                              DoubledGreyPass::kNone, c.cut, false, c.keepHairlines);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> work(static_cast<size_t>(size), 0);
        std::vector<uint8_t> out(BinarizeOutputSize(2 * kW, 2 * kH), 0);
        BITMAPPTR output;
        output.header = engine::BitmapHeaderInBlock(out.data());
        ASSERT_EQ(BinarizeBufferEx(kW, kH, 8, pixels.data(), &output, work.data(), all, true, 0, DoubledGreyPass::kNone,
                                   c.cut, false, c.keepHairlines),
                  0);
        EXPECT_EQ(InkComponents(output, 2 * kW, 2 * kH), c.components);
    }
}

TEST(Binarize, ResultsMostlyTall) {
    // Character records: 40 bytes, edges at 0..15, the mark at 16.
    auto characters = [](std::initializer_list<std::pair<int, int16_t>> entries) {
        std::vector<uint8_t> list;
        for (auto [height, mark] : entries) {
            uint8_t record[40] = {};
            const int32_t edges[4] = {0, 100, 5, 100 + height - 1};
            std::memcpy(record, edges, sizeof edges);
            std::memcpy(record + 16, &mark, sizeof mark);
            list.insert(list.end(), record, record + 40);
        }
        return list;
    };
    EXPECT_EQ(ResultsMostlyTall(0, characters({{20, 0}, {5, 0}, {12, 0}, {0, -2}}).data(), 1), 1);
    EXPECT_EQ(ResultsMostlyTall(0, characters({{20, 0}, {0, -1}, {5, 0}, {5, 0}, {0, -2}}).data(), 1), -1);
    EXPECT_EQ(ResultsMostlyTall(0, characters({{20, 0}, {5, 0}, {0, -2}}).data(), 1), 1) << "half is enough";
    EXPECT_EQ(ResultsMostlyTall(0, characters({{0, -2}}).data(), 1), -2);
    EXPECT_EQ(ResultsMostlyTall(0, characters({{0, -1}, {20, 0}, {0, -2}}).data(), 1), -2);

    // Phrase records: edges, text, 0xFFFF; 0xFFFE at the end.
    const uint16_t phrases[] = {0, 10, 50, 30, 'a', 'b', 0, 0xFFFF, 0, 10, 50, 15, 'c', 0, 0xFFFF, 0xFFFE};
    EXPECT_EQ(ResultsMostlyTall(0, phrases, 2), 1);
    const uint16_t shortOnes[] = {0, 10, 50, 12, 'a', 0, 0xFFFF, 0, 10, 50, 15, 0, 0xFFFF, 0xFFFE};
    EXPECT_EQ(ResultsMostlyTall(0, shortOnes, 2), -1);
    const uint16_t empty[] = {0xFFFE};
    EXPECT_EQ(ResultsMostlyTall(0, empty, 2), -2);
    EXPECT_EQ(ResultsMostlyTall(0, empty, 3), -3);
}

TEST(BinarizeCore, OtsuAndBoxFilter) {
    int64_t empty[256] = {};
    EXPECT_EQ(binarize::OtsuLevel(empty), 127);
    int64_t two[256] = {};
    two[30] = 100;
    two[200] = 300;
    const int t = binarize::OtsuLevel(two);
    EXPECT_GE(t, 30);
    EXPECT_LT(t, 200);

    std::vector<uint8_t> px(8 * 8), scratch(4096);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * i * 7 % 251);
    const std::vector<uint8_t> before = px;
    const binarize::Plane plane{px.data(), 8, 8, 8};
    EXPECT_EQ(binarize::BoxFilter(plane, 9, {scratch.data(), scratch.size()}), 0) << "window larger than the image";
    EXPECT_EQ(binarize::BoxFilter(plane, 2, {scratch.data(), scratch.size()}), 0);
    EXPECT_EQ(px, before);
    ASSERT_EQ(binarize::BoxFilter(plane, 3, {scratch.data(), scratch.size()}), 1);
    // Row 1 is the mean of rows 0..2; the first row, the last two rows and
    // the outer columns keep their values.
    int sum = 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) sum += before[y * 8 + x];
    }
    EXPECT_EQ(px[1 * 8 + 1], sum / 9);
    EXPECT_EQ(px[0 * 8 + 3], before[0 * 8 + 3]);
    EXPECT_EQ(px[6 * 8 + 3], before[6 * 8 + 3]);
    EXPECT_EQ(px[7 * 8 + 3], before[7 * 8 + 3]);
    EXPECT_EQ(px[3 * 8 + 0], before[3 * 8 + 0]);
    EXPECT_NE(px[5 * 8 + 3], before[5 * 8 + 3]) << "windows reach the second-to-last row";
}

// The pixels of value 0 connected to (sx, sy), found by a plain breadth-first
// search: the reference the fill is held to.
std::vector<uint8_t> ReachedFrom(const std::vector<uint8_t>& px, int w, int h, int sx, int sy, bool diagonal) {
    std::vector<uint8_t> seen(px.size(), 0);
    std::vector<std::pair<int, int>> queue{{sx, sy}};
    seen[static_cast<size_t>(sy) * w + sx] = 1;
    for (size_t i = 0; i < queue.size(); ++i) {
        const auto [x, y] = queue[i];
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || (!diagonal && dx != 0 && dy != 0)) continue;
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const size_t at = static_cast<size_t>(ny) * w + nx;
                if (px[at] != 0 || seen[at] != 0) continue;
                seen[at] = 1;
                queue.push_back({nx, ny});
            }
        }
    }
    return seen;
}

// Shapes that a fill by repeated row sweeps crosses one turn per sweep: a
// serpentine strip, a spiral and a diagonal chain (8-connected only). The
// fill must take the same set as a breadth-first search and read each pixel
// a bounded number of times (its run, the rows above and below), however
// often the set turns.
TEST(BinarizeCore, FloodWorkGrowsWithTheSetNotItsShape) {
    struct Shape {
        const char* name;
        int w, h;
        bool diagonal;
        int sx, sy;
        std::vector<uint8_t> px;  // 0 the value filled, 255 other
    };
    std::vector<Shape> shapes;
    {
        // A strip 20 rows high: columns of one pixel two apart, joined
        // alternately at the bottom and the top, from the left end to the
        // right; what a text line's background can look like to the fill.
        Shape s{"serpentine", 4001, 20, false, 0, 0, std::vector<uint8_t>(4001 * 20, 255)};
        for (int x = 0; x < 4001; x += 2) {
            for (int y = 0; y < 20; ++y) s.px[static_cast<size_t>(y) * s.w + x] = 0;
            if (x + 2 < 4001) s.px[static_cast<size_t>((x / 2) % 2 == 0 ? 19 : 0) * s.w + x + 1] = 0;
        }
        shapes.push_back(std::move(s));
    }
    {
        // A square spiral of one-pixel walls two pixels apart.
        const int n = 301;
        Shape s{"spiral", n, n, false, 0, 0, std::vector<uint8_t>(static_cast<size_t>(n) * n, 255)};
        int x0 = 0, y0 = 0, x1 = n - 1, y1 = n - 1;
        auto set = [&](int x, int y) { s.px[static_cast<size_t>(y) * n + x] = 0; };
        while (x0 <= x1 && y0 <= y1) {
            for (int x = x0; x <= x1; ++x) set(x, y0);
            for (int y = y0; y <= y1; ++y) set(x1, y);
            if (y1 - 2 <= y0) break;
            for (int x = x0; x <= x1; ++x) set(x, y1);
            for (int y = y0 + 2; y <= y1; ++y) set(x0, y);
            x0 += 2, y0 += 2, x1 -= 2, y1 -= 2;
            for (int x = x0 - 2; x <= x0; ++x) set(x, y0);
        }
        shapes.push_back(std::move(s));
    }
    {
        // A chain of single pixels stepping down and to the left, joined
        // only at their corners.
        Shape s{"diagonal chain", 500, 500, true, 499, 0, std::vector<uint8_t>(500 * 500, 255)};
        for (int i = 0; i < 500; ++i) s.px[static_cast<size_t>(i) * 500 + (499 - i)] = 0;
        shapes.push_back(std::move(s));
    }
    binarize::FloodStack stack;
    for (Shape& s : shapes) {
        const std::vector<uint8_t> expected = ReachedFrom(s.px, s.w, s.h, s.sx, s.sy, s.diagonal);
        int64_t expectedCount = 0;
        for (const uint8_t v : expected) expectedCount += v;
        const binarize::Plane plane{s.px.data(), s.w, s.h, s.w};
        int64_t visits = 0;
        const binarize::Component c =
            binarize::Flood(plane, s.sx, s.sy, 0, 7, {0, 0, s.w - 1, s.h - 1}, stack, s.diagonal, &visits);
        EXPECT_EQ(c.count, expectedCount) << s.name;
        bool same = true;
        for (size_t i = 0; i < s.px.size() && same; ++i) same = (s.px[i] == 7) == (expected[i] != 0);
        EXPECT_TRUE(same) << s.name;
        EXPECT_LE(visits, 12 * expectedCount) << s.name << ": pixels read " << visits << " for " << expectedCount;
    }

    // The limit bounds the fill: the serpentine's first two columns, the
    // joint between them and the top joint towards the third.
    Shape& strip = shapes[0];
    std::replace(strip.px.begin(), strip.px.end(), uint8_t{7}, uint8_t{0});
    const binarize::Plane plane{strip.px.data(), strip.w, strip.h, strip.w};
    const binarize::Component c = binarize::Flood(plane, 0, 0, 0, 7, {0, 0, 3, 19}, stack);
    EXPECT_EQ(c.box.x1, 3);
    EXPECT_EQ(c.count, 20 + 1 + 20 + 1);
}

}  // namespace

// Text beside thin rules: a running header over a rule, and a ruled table
// of two rows with a word in each cell. The rules' regions used to be taken
// for white-on-black ground, so the paper round the letters became ink, joined
// the rule and was dropped with it, and the letters with it.
TEST(Binarize, TextBesideThinRulesKeepsItsLetters) {
    if (testkit::FindFont("DejaVuSans.ttf").empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    const int width = 760, height = 420;  // over the small-picture strategy's size
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    std::vector<uint8_t> ink(static_cast<size_t>(width) * height, 0);
    std::vector<uint8_t> isText(ink.size(), 0);
    auto put = [&](const char* words, int x, int y) {  // y: the rendering's top
        testkit::RenderOptions options;
        options.pixelSize = 16;
        options.margin = 0;
        const testkit::RenderedText text = testkit::RenderText(font, words, options);
        for (int ty = 0; ty < text.grey.height; ++ty) {
            for (int tx = 0; tx < text.grey.width; ++tx) {
                const size_t i = static_cast<size_t>(y + ty) * width + x + tx;
                ink[i] = static_cast<uint8_t>(255 - text.grey.at(tx, ty));
                isText[i] = 1;
            }
        }
        return y + text.grey.height;
    };
    auto rule = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) ink[static_cast<size_t>(y) * width + x] = 255;
    };
    const int headerBottom = put("Debian Reference", 20, 40);
    rule(20, 740, headerBottom + 2, headerBottom + 2);
    const int rows[] = {120, 146, 172};
    for (int r = 0; r < 3; ++r) rule(30, 730, rows[r], rows[r]);
    for (int x : {30, 250, 730}) rule(x, x, rows[0], rows[2]);
    put("mtime", 44, rows[0] + 5);
    put("the file modification time", 264, rows[0] + 5);
    put("ctime", 44, rows[1] + 5);
    put("the file status change time", 264, rows[1] + 5);
    put("Table 1.9: List of types of timestamps", 200, 220);
    std::vector<uint8_t> grey(ink.size());
    for (size_t i = 0; i < ink.size(); ++i) grey[i] = static_cast<uint8_t>(255 - (225 * ink[i]) / 255);
    int64_t status = 1;
    const auto out = BinarizeTopDown(grey, width, height, {0, 0, width - 1, height - 1}, &status);
    ASSERT_EQ(status, 0);
    int64_t letters = 0, found = 0, rulePixels = 0, ruleInk = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (isText[i] && ink[i] >= 128) {
                ++letters;
                found += OutputInk(out, x, y);
            } else if (!isText[i] && ink[i] == 255) {
                ++rulePixels;
                ruleInk += OutputInk(out, x, y);
            }
        }
    }
    ASSERT_GT(letters, 0);
    EXPECT_GE(static_cast<double>(found) / letters, 0.9) << "the letters beside the rules";
    EXPECT_LE(static_cast<double>(ruleInk) / rulePixels, 0.1) << "the rules are not text";
}
