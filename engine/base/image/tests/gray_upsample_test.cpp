/*
 * Tests the doubling of grey images, the search for strong horizontal edges, and binarizing with
 * doubling. Expected pixels are recomputed from the source bytes with the four-tap kernel, whose
 * own rounding is pinned first. Destinations are mostly caller-supplied blocks: the test places
 * the header in a buffer and the call fills in the header fields and pixels. Rows are compared in
 * stored order, so no vertical flip is needed except where a rendered picture is copied in.
 */
#include "base/image/gray_upsample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/image/binarize.h"
#include "testkit/text_render.h"

namespace {

using namespace engine;

// An 8-bit record of w x h with the given bytes in every stored row
// (padding included).
BITMAPPTR GreyRecord(int w, int h, const std::vector<uint8_t>& bytes) {
    // The bytes are copied as they are, so the vector must hold stride times h bytes, not w times
    // h; for w = 5 a row takes 8.
    BITMAPPTR r;
    BitmapCreateEx(&r, w, h, 8, 100, 100, 1);
    std::copy(bytes.begin(), bytes.end(), r.bits);
    return r;
}

uint8_t Clamp(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The expected values fit weights -1, 9, 9, -1 over 16: 9 * 510 / 16 = 286.875 gives 287, and -510
// / 16 = -31.875 gives -32. Results outside 0..255 come back unclamped, because the two-way case
// feeds them into a second pass.
TEST(GrayUpsample, CubicKernelRoundsHalfUpAndFloorsNegatives) {
    EXPECT_EQ(Cubic4(0, 255, 255, 0), 287);
    EXPECT_EQ(Cubic4(255, 0, 0, 255), -32);
    EXPECT_EQ(Cubic4(10, 10, 10, 10), 10);
    EXPECT_EQ(Cubic4(0, 0, 1, 0), 1) << "9 / 16 rounds up";
}

TEST(GrayUpsample, FourByFourComputesOnlyTheInnerBytes) {
    std::vector<uint8_t> bytes(16);
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>((i * 53 + 7) % 256);
    BITMAPPTR source = GreyRecord(4, 4, bytes);
    // One buffer serves both purposes: 40 header bytes, 1024 palette bytes and 8 x 8 pixels come
    // first, and the scratch area starts right behind them at 1128.
    std::vector<uint8_t> buffer(UpsampleScratchSize(4, 4) + 40 + 1024 + 8 * 8, 0);
    BITMAPPTR dest;
    dest.header = engine::BitmapHeaderInBlock(buffer.data());
    uint8_t* scratch = buffer.data() + 40 + 1024 + 64;
    ASSERT_EQ(CropUpsampleGray2x(&source, &dest, BoxRect{0, 3, 3, 0}, 0, 0, scratch), 1);
    EXPECT_EQ(dest.header->biWidth, 8);
    EXPECT_EQ(dest.header->biHeight, 8);
    // Twice the pixels over the same size means twice the resolution, 100 to 200.
    EXPECT_EQ(dest.header->biXPelsPerMeter, 200);
    auto src = [&](int r, int c) { return static_cast<int>(bytes[4 * r + c]); };
    auto across = [&](int r) { return Cubic4(src(r, 0), src(r, 1), src(r, 2), src(r, 3)); };
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            // Default is the source pixel repeated over a 2 x 2 cell. In a 4 x 4 image just source
            // pixel (1,1) has the one neighbour before and two after that the kernel needs, so
            // three bytes of its cell are interpolated and the fourth, (2,2), stays a copy.
            int want = src(i / 2, j / 2);
            if (i == 2 && j == 3) want = Clamp(across(1));
            if (i == 3 && j == 2) want = Clamp(Cubic4(src(0, 1), src(1, 1), src(2, 1), src(3, 1)));
            if (i == 3 && j == 3) want = Clamp(Cubic4(across(0), across(1), across(2), across(3)));
            EXPECT_EQ(dest.bits[8 * i + j], want) << i << "," << j;
        }
    }
    std::free(source.header);
}

// Every byte of the doubled image (padding included) by the rule itself: a
// source pixel, except in rows with two source rows on each side and in
// columns 1 to w - 3, where the odd columns are the cubic value across, the
// odd rows' even columns the value down, and their odd columns the value
// down of the values across (each clamped only at the end).
TEST(GrayUpsample, EveryByteFollowsTheCubicRuleAtAnySize) {
    // The sizes include images too narrow or too low for any interpolation, which needs at least 4
    // in both directions, as well as the smallest that has it and much wider rows.
    const struct {
        int w, h;
    } kSizes[] = {{1, 1}, {3, 5}, {4, 4}, {5, 3}, {7, 9}, {33, 6}, {515, 7}, {1283, 5}};
    for (const auto& size : kSizes) {
        const int w = size.w, h = size.h;
        const uint64_t s = BitmapStride(w, 8), S = BitmapStride(2 * w, 8);
        std::vector<uint8_t> bytes(s * h);
        // Seeding from the size makes each picture differ yet repeat exactly from run to run.
        uint32_t seed = 12345u + static_cast<uint32_t>(w * 31 + h);
        for (uint8_t& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            // Runs of black and white among grey, so values over- and undershoot.
            const uint32_t v = (seed >> 16) % 10;
            b = v < 3 ? 0 : v < 6 ? 255 : static_cast<uint8_t>(seed >> 8);
        }
        BITMAPPTR source = GreyRecord(w, h, bytes);
        BITMAPPTR dest;
        ASSERT_EQ(BitmapCreateEx(&dest, 2 * w, 2 * h, 8, 100, 100, 1), 1);
        // The work area holds one pointer's worth of bytes per source row.
        std::vector<uint8_t> table(sizeof(uint8_t*) * h);
        ASSERT_EQ(UpsampleGray2x(&source, &dest, 2, table.data()), 1);
        auto src = [&](int r, int c) { return static_cast<int>(bytes[s * r + c]); };
        auto across = [&](int r, int c) { return Cubic4(src(r, c - 1), src(r, c), src(r, c + 1), src(r, c + 2)); };
        int wrong = 0;
        for (int i = 0; i < 2 * h; ++i) {
            // The loop runs over the whole stride. For w = 5 the source stride is 8 and the
            // doubled one 12, so j = 11 maps to source byte 5, which is padding and must be copied
            // too.
            for (uint64_t j = 0; j < S; ++j) {
                const int r = i / 2, c = static_cast<int>(j / 2);
                int want = src(r, c);
                // The bounds use w, not the stride, so padding is never an interpolated column.
                // Bytes with i and j both even are copies everywhere.
                if (r >= 1 && r + 2 < h && c >= 1 && c + 2 < w && (i % 2 == 1 || j % 2 == 1)) {
                    if (i % 2 == 0) {
                        want = Clamp(across(r, c));
                    } else if (j % 2 == 0) {
                        want = Clamp(Cubic4(src(r - 1, c), src(r, c), src(r + 1, c), src(r + 2, c)));
                    } else {
                        want = Clamp(Cubic4(across(r - 1, c), across(r, c), across(r + 1, c), across(r + 2, c)));
                    }
                }
                // Every mismatch is counted, but the first three alone are printed, to keep a
                // broken kernel from flooding the log.
                if (dest.bits[S * i + j] != want && ++wrong <= 3) {
                    ADD_FAILURE() << w << "x" << h << " at " << i << "," << j << ": " << int(dest.bits[S * i + j])
                                  << " for " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << w << "x" << h;
        std::free(source.header);
        std::free(dest.header);
    }
}

// A 5-pixel row doubles to 10 pixels in a 12-byte stride, leaving bytes 10 and 11 as padding. The
// buffer starts as 0xAB, and none of the 48 source bytes has that value, so finding it again means
// the byte was not written.
TEST(GrayUpsample, PaddingBytesAreWrittenFromTheSourceRow) {
    std::vector<uint8_t> bytes(8 * 6);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 5);
    BITMAPPTR source = GreyRecord(5, 6, bytes);
    std::vector<uint8_t> buffer(40 + 1024 + 12 * 12, 0xAB), scratch(UpsampleScratchSize(5, 6), 0);
    BITMAPPTR dest;
    dest.header = engine::BitmapHeaderInBlock(buffer.data());
    ASSERT_EQ(CropUpsampleGray2x(&source, &dest, BoxRect{0, 5, 4, 0}, 0, 0, scratch.data()), 1);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NE(dest.bits[12 * i + 10], 0xAB) << i;
        EXPECT_NE(dest.bits[12 * i + 11], 0xAB) << i;
    }
    std::free(source.header);
}

// Return codes differ by function: the cropping call gives 0 when it crops a one-bit source
// without doubling and -1 on bad input, while UpsampleGray2x gives 0 for a null header. The box
// spans columns 2..9 inclusive, hence width 8, and needs no scratch.
TEST(GrayUpsample, OneBitSourcesAreOnlyCroppedAndBadInputFails) {
    BITMAPPTR mono;
    ASSERT_EQ(BitmapCreateEx(&mono, 20, 10, 1, 0, 0, 1), 1);
    std::vector<uint8_t> out(BinarizeOutputSize(8, 5), 0);
    BITMAPPTR dest;
    dest.header = engine::BitmapHeaderInBlock(out.data());
    EXPECT_EQ(CropUpsampleGray2x(&mono, &dest, BoxRect{2, 6, 9, 2}, 0, 0, nullptr), 0);
    EXPECT_EQ(dest.header->biWidth, 8);
    EXPECT_EQ(CropUpsampleGray2x(&mono, &dest, BoxRect{30, 6, 40, 2}, 0, 0, nullptr), -1) << "box misses";
    BITMAPPTR none;
    EXPECT_EQ(CropUpsampleGray2x(&none, &dest, BoxRect{0, 1, 1, 0}, 0, 0, nullptr), -1);
    std::free(mono.header);
    BITMAPPTR four;
    four.header = nullptr;
    EXPECT_EQ(UpsampleGray2x(&four, &dest, 2, nullptr), 0);
}

// Rows are 200 down to row 7, 20 for rows 8..64 and 230 from 65, so the reported row is the last
// one before each step.
TEST(GrayUpsample, FindRuleRowsFindsStrongLinesInTheBands) {
    const int w = 40, h = 80;
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h, 200);
    for (int x = 0; x < w; ++x) {
        for (int y = 8; y < h; ++y) bytes[static_cast<size_t>(y) * w + x] = 20;  // an edge between rows 7 and 8
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 65; y < h; ++y) bytes[static_cast<size_t>(y) * w + x] = 230;  // and between 64 and 65
    }
    BITMAPPTR r = GreyRecord(w, h, bytes);
    std::vector<uint8_t> scratch(2 * h);
    int32_t top = -1, bottom = -1;
    FindRuleRows(&r, scratch.data(), &top, &bottom);
    EXPECT_EQ(top, 7);
    EXPECT_EQ(bottom, 64);
    // On a flat image the outputs must fall back to the first and last row; they still hold 7 and
    // 64 here, so leaving them untouched would fail.
    std::fill(r.bits, r.bits + bytes.size(), 128);
    FindRuleRows(&r, scratch.data(), &top, &bottom);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, h - 1);
    std::free(r.header);
}

TEST(GrayUpsample, BinarizeDibDoublesSmallText) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    testkit::RenderOptions options;
    options.pixelSize = 13;
    const testkit::RenderedText text = testkit::RenderText(font, "small print 42", options);
    const int w = text.grey.width, h = text.grey.height;
    BITMAPPTR record;
    ASSERT_EQ(BitmapCreateEx(&record, w, h, 24, 2835, 2835, 1), 1);
    const uint64_t stride = BitmapStride(w, 24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Grey goes into all three channels, and picture row y into stored row h - 1 - y.
            for (int c = 0; c < 3; ++c) record.bits[stride * (h - 1 - y) + 3 * x + c] = text.grey.at(x, y);
        }
    }
    const BinClipRect all{0, 0, w - 1, h - 1};
    // Without an output and work area the call just returns the work size; asking for doubling
    // must need more than not asking. The same arguments are then passed again with real buffers,
    // where 0 means success.
    const int64_t size = BinarizeDib(&record, nullptr, nullptr, all, true, true, 0);
    ASSERT_GT(size, BinarizeDib(&record, nullptr, nullptr, all, false, true, 0));
    std::vector<uint8_t> work(static_cast<size_t>(size), 0), out(BinarizeOutputSize(2 * w, 2 * h), 0);
    BITMAPPTR output;
    output.header = engine::BitmapHeaderInBlock(out.data());
    ASSERT_EQ(BinarizeDib(&record, &output, work.data(), all, true, true, 0), 0);
    EXPECT_EQ(output.header->biWidth, 2 * w);
    EXPECT_EQ(output.header->biHeight, 2 * h);
    // Each rendered ink pixel covers a 2 x 2 cell of the doubled image.
    const uint64_t outStride = BitmapStride(2 * w, 1);
    int inkCells = 0, found = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!text.bits.ink(x, y)) continue;
            ++inkCells;
            // One ink bit in the 2 x 2 cell is enough, since thresholding may thin strokes; 90
            // percent of the ink pixels must be found this way.
            bool any = false;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int ox = 2 * x + dx, oy = 2 * (h - 1 - y) + dy;
                    any = any || ((output.bits[outStride * oy + ox / 8] >> (7 - ox % 8)) & 1) == 0;
                }
            }
            found += any;
        }
    }
    ASSERT_GT(inkCells, 50);
    EXPECT_GE(100 * found, 90 * inkCells) << found << " of " << inkCells;
    std::free(record.header);
}

}  // namespace
