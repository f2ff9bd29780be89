#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/engine_status.h"
#include "modules/korean/hangul/hangul_syllable.h"

using namespace engine;
using namespace engine::korean::hangul;

namespace {

// A 1-bit crop built from rows of '#' (ink, bit 0) and '.' (bit 1), first
// string = first stored row.
struct HangulTestCrop {
    tagBITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    BITMAPPTR Record() { return {&header, nullptr, bits.data()}; }
};

HangulTestCrop HangulCropOf(const std::vector<std::string>& rows, uint8_t padding = 0xFF) {
    HangulTestCrop crop;
    const int width = static_cast<int>(rows[0].size());
    const int stride = ((width + 31) / 32) * 4;
    crop.header.biSize = 40;
    crop.header.biWidth = width;
    crop.header.biHeight = static_cast<int32_t>(rows.size());
    crop.header.biBitCount = 1;
    crop.header.biXPelsPerMeter = 11811;  // 300 dpi
    crop.bits.assign(static_cast<size_t>(stride) * rows.size(), padding);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < width; ++c) {
            uint8_t& byte = crop.bits[r * stride + c / 8];
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (c % 8));
            byte = rows[r][c] == '#' ? (byte & ~mask) : (byte | mask);
        }
    }
    return crop;
}

// A byte image with `ink[r]` ink pixels at the left of row r.
std::vector<uint8_t> HangulRowsImage(int width, const std::vector<int>& ink) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * ink.size(), 0);
    for (size_t r = 0; r < ink.size(); ++r) {
        for (int c = 0; c < ink[r]; ++c) pixels[r * width + c] = 1;
    }
    return pixels;
}

struct HangulSplit {
    int32_t splitRow = 0;
    int32_t maxInk = 0;
    std::vector<uint16_t> rowInk;
};

HangulSplit HangulSplitOf(int width, const std::vector<int>& ink, int mode) {
    const std::vector<uint8_t> pixels = HangulRowsImage(width, ink);
    HangulSplit out;
    out.rowInk.assign(ink.size(), 0);
    const int rows = static_cast<int>(ink.size());
    ProjectSyllableRows({pixels.data(), width, rows}, {out.rowInk.data(), rows}, width, rows, &out.maxInk,
                        &out.splitRow, width, mode);
    return out;
}

}  // namespace

TEST(HangulSyllableImage, UnpacksFullAndPartialBytes) {
    // Width 8: one full byte, no partial byte read (padding bits are ink).
    HangulTestCrop eight = HangulCropOf({"#......#", ".##....."}, 0x00);
    SyllableImage image;
    ASSERT_EQ(MakeSyllableImage(&image, eight.Record()), kStatusOk);
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.resolution, 299);
    const std::vector<uint8_t> want8 = {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + 16), want8);

    // Width 9: the ninth pixel is the top bit of the second byte; the other
    // bits of that byte (here ink) are not read.
    HangulTestCrop nine = HangulCropOf({"........#", "#........"}, 0x00);
    SyllableImage image9;
    ASSERT_EQ(MakeSyllableImage(&image9, nine.Record()), kStatusOk);
    const std::vector<uint8_t> want9 = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(image9.pixels.get(), image9.pixels.get() + 18), want9);

    // No pixels, or a non-1-bit crop: an error, the record untouched.
    HangulTestCrop bad = HangulCropOf({"#"});
    bad.header.biBitCount = 8;
    EXPECT_EQ(MakeSyllableImage(&image9, bad.Record()), kStatusBadArgument);
    EXPECT_EQ(image9.width, 9);
    EXPECT_EQ(MakeSyllableImage(&image9, BITMAPPTR{}), kStatusBadArgument);
}

TEST(HangulSyllableImage, ColumnMaximumTiesAndNegativeStart) {
    const std::vector<uint8_t> pixels = {
        1, 1, 0, 1,  //
        1, 0, 0, 1,  //
        0, 0, 1, 0,  //
    };
    const PixelView view{pixels.data(), 4, 3};
    std::vector<uint16_t> counts(4, 7);
    int32_t maxInk = 0, maxColumn = -5;
    ProjectSyllableColumns(view, {counts.data(), 4}, 4, &maxInk, &maxColumn, 4, 0, 3);
    EXPECT_EQ(counts, (std::vector<uint16_t>{2, 1, 1, 2}));
    EXPECT_EQ(maxInk, 2);
    EXPECT_EQ(maxColumn, 3);  // the right one of two equal maxima

    // Started negative: counts filled, no maximum reported.
    maxInk = -1;
    maxColumn = -5;
    ProjectSyllableColumns(view, {counts.data(), 4}, 4, &maxInk, &maxColumn, 4, 1, 3);
    EXPECT_EQ(counts, (std::vector<uint16_t>{1, 0, 1, 1}));
    EXPECT_EQ(maxInk, -1);
    EXPECT_EQ(maxColumn, -5);

    // End row 0 keeps the entries; an empty range counts 0; rows past the
    // image read as background.
    maxInk = 0;
    ProjectSyllableColumns(view, {counts.data(), 4}, 4, &maxInk, &maxColumn, 4, 0, 0);
    EXPECT_EQ(counts, (std::vector<uint16_t>{1, 0, 1, 1}));
    ProjectSyllableColumns(view, {counts.data(), 4}, 4, &maxInk, &maxColumn, 4, 2, 1);
    EXPECT_EQ(counts, (std::vector<uint16_t>{0, 0, 0, 0}));
    ProjectSyllableColumns(view, {counts.data(), 4}, 4, &maxInk, &maxColumn, 4, 2, 50);
    EXPECT_EQ(counts, (std::vector<uint16_t>{0, 0, 1, 0}));
}

TEST(HangulSyllableImage, SplitRowModes) {
    struct Case {
        const char* what;
        int width;
        std::vector<int> ink;
        int mode;
        int splitRow;
        int maxInk;
    };
    const Case cases[] = {
        // Mode 2: the last row of the lowest 30 % that strictly exceeds all
        // rows below; an equal row and rows from 0.3 N on do not move it.
        {"mode 2", 10, {2, 4, 4, 3, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 1, 1, 1}, 2, 4, 9},
        {"mode 2 tie", 10, {2, 4, 4, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 2, 1, 4},
        // Mode 3: the last row that equals or exceeds the running maximum.
        {"mode 3", 10, {2, 4, 3, 4, 1, 0}, 3, 3, 4},
        // Mode 0 on 15 x 40: after a row above 0.85 x 15 the first empty row
        // ends the search; the heavier rows above it no longer move it.
        {"mode 0 stops",
         15,
         {13, 13, 13, 13, 13, 0, 14, 14, 14, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0,  0,  0,  0,  0,  0, 0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         4,
         14},
        // Below 0.85 x 15 an empty row does not end it.
        {"mode 0 goes on",
         15,
         {12, 12, 12, 12, 12, 0, 14, 14, 14, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0,  0,  0,  0,  0,  0, 0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         9,
         14},
        // Any other mode counts only.
        {"mode 7", 10, {2, 4, 3}, 7, 0, 4},
    };
    for (const Case& c : cases) {
        const HangulSplit got = HangulSplitOf(c.width, c.ink, c.mode);
        EXPECT_EQ(got.splitRow, c.splitRow) << c.what;
        EXPECT_EQ(got.maxInk, c.maxInk) << c.what;
        for (size_t r = 0; r < c.ink.size(); ++r) EXPECT_EQ(got.rowInk[r], c.ink[r]) << c.what << " row " << r;
    }
}

TEST(HangulSyllableImage, SplitRowModeOfRecord) {
    struct Case {
        int type, c2, mode;
    };
    const Case cases[] = {{32, 23, 4}, {32, 22, 1}, {22, 22, 2}, {22, 23, 0}, {21, 2, 0}, {33, 0, 0}};
    for (const Case& c : cases) {
        HangulLayoutRecord record;
        record.bytes[0] = static_cast<uint8_t>(c.type);
        record.bytes[2] = static_cast<uint8_t>(c.c2);
        EXPECT_EQ(SplitRowModeOf(record), c.mode) << c.type << "/" << c.c2;
    }
}

TEST(HangulSyllableImage, LayoutRecordOfAClass) {
    std::vector<uint8_t> table(2350 * 6, 0);
    const uint8_t last[6] = {33, 53, 1, 47, 0, 0};
    std::copy(last, last + 6, table.end() - 6);
    const HangulLayoutRecord record = HangulLayoutOf(table.data(), 2349);
    EXPECT_EQ(record.Type(), 33);
    EXPECT_EQ(record.Code(1), 53);
    EXPECT_EQ(record.Code(3), 47);
    EXPECT_EQ(record.Code(6), 0);  // past the record
    // Another class or no table: all zero.
    for (const int32_t cls : {-1, 2350}) EXPECT_EQ(HangulLayoutOf(table.data(), cls).Type(), 0) << cls;
    EXPECT_EQ(HangulLayoutOf(nullptr, 0).Type(), 0);
}

TEST(HangulSyllableImage, CountInkBytesCountsOnlyOnesInTheRange) {
    const uint8_t row[] = {1, 0, 1, 1, 2, 1, 0, 1};
    EXPECT_EQ(CountInkBytes(row, 0, 8), 5);  // the 2 is not ink
    EXPECT_EQ(CountInkBytes(row, 2, 4), 2);
    EXPECT_EQ(CountInkBytes(row, 4, 4), 0);
    EXPECT_EQ(CountInkBytes(row, 5, 3), 0);
    EXPECT_EQ(CountInkBytes(nullptr, 0, 8), 0);
}
