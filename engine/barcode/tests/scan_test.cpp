// The scan driver: row qualification, run extraction, the three passes and
// their vote, and the final choice between decoders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "barcode/barcode_scan.h"
#include "barcode/barcode_types.h"
#include "symbol_encoder.h"
#include "testkit/packed_dib.h"

namespace {

using namespace barcode_test;
using testkit::GreyImage;
using testkit::PackedDib;
using testkit::Rotate180;
namespace eb = engine::barcode;

eb::BITMAPPTR RecordOf(std::vector<uint8_t>& block) {
    return engine::BitmapRecordInBlock(block.data(),
                                       engine::BitmapColours(engine::BitmapHeaderInBlock(block.data())->biBitCount));
}

// Stacks rasters of equal width top to bottom (the first ends up in the
// highest stored rows).
GreyImage Stack(const std::vector<GreyImage>& parts) {
    GreyImage r;
    r.width = parts[0].width;
    for (const GreyImage& p : parts) {
        EXPECT_EQ(p.width, r.width);
        r.height += p.height;
        r.pixels.insert(r.pixels.end(), p.pixels.begin(), p.pixels.end());
    }
    return r;
}

GreyImage Blank(int width, int height) {
    GreyImage r;
    r.width = width;
    r.height = height;
    r.pixels.assign(static_cast<size_t>(width) * height, 255);
    return r;
}

// Pads a raster with blank columns on the right to the given width.
GreyImage Widen(const GreyImage& r, int width) {
    GreyImage out = Blank(width, r.height);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) out.pixels[static_cast<size_t>(y) * width + x] = r.at(x, y);
    return out;
}

struct Scan {
    bool ok;
    std::string text;
};

Scan ReadImage(std::vector<uint8_t> block, int mode = eb::kModeAll) {
    eb::BITMAPPTR record = RecordOf(block);
    char out[eb::kSlotTextSize];
    std::memset(out, '#', sizeof out);
    const bool ok = eb::BarcodeReadImage(&record, out, mode);
    return {ok, std::string(out, strnlen(out, sizeof out))};
}

TEST(ScanRows, RunsStartWithTheFirstDarkRunAndEndWithTheLast) {
    GreyImage r = Blank(40, 1);
    for (int x : {5, 6, 7, 10, 20, 21}) r.pixels[x] = 0;
    auto block = PackedDib(r, 1);
    eb::BITMAPPTR record = RecordOf(block);
    int32_t runs[eb::kMaxRuns];
    int32_t count = -1;
    eb::ExtractRowRuns(&record, runs, &count, 0);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(std::vector<int32_t>(runs, runs + 5), (std::vector<int32_t>{3, 2, 1, 9, 2}));
    EXPECT_EQ(eb::CountRowTransitions(&record, 0), 5);
}

TEST(ScanRows, GreyRowStartingWithGreyGivesAnEmptyFirstDarkRun) {
    auto block = PackedDib(Blank(8, 1), 8);
    eb::BITMAPPTR record = RecordOf(block);
    const uint8_t row[8] = {200, 200, 0, 0, 255, 0, 255, 255};
    std::memcpy(record.bits, row, 8);
    int32_t runs[eb::kMaxRuns];
    int32_t count = 0;
    eb::ExtractRowRuns(&record, runs, &count, 0);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(std::vector<int32_t>(runs, runs + 5), (std::vector<int32_t>{0, 2, 2, 1, 1}));
}

TEST(ScanRows, RowWithoutInkGivesOneEmptyRunAndCountsStopAt420) {
    auto blank = PackedDib(Blank(50, 1), 1);
    eb::BITMAPPTR record = RecordOf(blank);
    int32_t runs[eb::kMaxRuns];
    int32_t count = 0;
    eb::ExtractRowRuns(&record, runs, &count, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(runs[0], 0);
    EXPECT_EQ(eb::CountRowTransitions(&record, 0), 0);

    GreyImage stripes = Blank(1000, 1);
    for (int x = 0; x < 1000; x += 2) stripes.pixels[x] = 0;
    auto block = PackedDib(stripes, 1);
    record = RecordOf(block);
    EXPECT_EQ(eb::CountRowTransitions(&record, 0), 420);
    eb::ExtractRowRuns(&record, runs, &count, 0);
    EXPECT_EQ(count, 420);
}

TEST(ScanDriver, RowsWithFewTransitionsNeverQualifyAndLeaveOutUntouched) {
    // Seven bars: 13 transitions, never more than 16.
    Widths w;
    for (int i = 0; i < 13; ++i) w.push_back(2);
    const Scan s = ReadImage(PackedDib(ImageFromWidths(w, 2), 1));
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.text, std::string(eb::kSlotTextSize, '#'));
}

TEST(ScanDriver, NothingReadZeroesOut) {
    Widths w;
    for (int i = 0; i < 41; ++i) w.push_back(1 + i % 3);
    const Scan s = ReadImage(PackedDib(ImageFromWidths(w, 2), 1));
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.text, "");
}

TEST(ScanDriver, CodeOnOneRowOnlyIsReadByTheFirstPass) {
    const GreyImage code = ImageFromWidths(EncodeCode128({105, 12, 34, 56, 78}), 2, 1, 10, 0);
    const GreyImage image = Stack({Blank(code.width, 5), code, Blank(code.width, 5)});
    const Scan s = ReadImage(PackedDib(image, 1));
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.text, "12345678");
}

TEST(ScanDriver, CodesWithoutStrongCheckNeedTwoPassesThatAgree) {
    // Interleaved 2 of 5 has no check character and UPC-E only its parity
    // pattern: a reading on one row only is not taken, the same symbol on
    // many rows is.
    struct Case {
        const char* name;
        Widths widths;
        std::string text;
    } cases[] = {{"Interleaved25", EncodeInterleaved25("761625"), "761625"},
                 {"UpcE", EncodeUpcE("01234565"), "01234565"}};
    for (const Case& c : cases) {
        const GreyImage row = ImageFromWidths(c.widths, 2, 1, 10, 0);
        EXPECT_FALSE(ReadImage(PackedDib(Stack({Blank(row.width, 5), row, Blank(row.width, 5)}), 1)).ok) << c.name;
        const GreyImage tall = ImageFromWidths(c.widths, 2, 12, 10, 2);
        EXPECT_EQ(ReadImage(PackedDib(tall, 1)).text, c.text) << c.name;
    }
}

TEST(ScanDriver, UpcEPassesThatReadDifferentSymbolsReadNothing) {
    const GreyImage upper = ImageFromWidths(EncodeUpcE("01234565"), 2, 6, 10, 0);
    const GreyImage lower = ImageFromWidths(EncodeUpcE("11234562"), 2, 6, 10, 0);
    const Scan s = ReadImage(PackedDib(Stack({upper, Blank(upper.width, 8), lower}), 1));
    EXPECT_FALSE(s.ok);
}

TEST(ScanDriver, DisagreeingPassesWithoutMiddleReadingKeepTheFirstPass) {
    // Stored row 0 is the bottom of the picture: pass 0 meets the lower code
    // first, pass 1 the upper one, and the blank middle reads nothing.
    const GreyImage upper = ImageFromWidths(EncodeCode128({105, 11, 22, 33, 44}), 2, 6, 10, 0);
    const GreyImage lower = ImageFromWidths(EncodeCode128({105, 55, 66, 77, 88}), 2, 6, 10, 0);
    const GreyImage image = Stack({upper, Blank(upper.width, 8), lower});
    EXPECT_EQ(ReadImage(PackedDib(image, 1)).text, "55667788");
}

TEST(ScanDriver, EanPassWithTheAddOnWinsOverMainSymbolPasses) {
    // The add-on crosses only the upper rows: pass 1 reads 73 runs, pass 0
    // and the middle read 59.
    const Widths full = EncodeEan13("4006381333931", "12");
    const Widths bare = EncodeEan13("4006381333931");
    const GreyImage top = ImageFromWidths(full, 2, 4, 10, 0);
    const GreyImage bottom = ImageFromWidths(bare, 2, 12, 10, 0);
    const GreyImage image = Stack({top, Widen(bottom, top.width)});
    EXPECT_EQ(ReadImage(PackedDib(image, 1)).text, "400638133393112");
}

TEST(ScanDriver, LargerLengthWinsBetweenDecodersAndModeSelects) {
    // An EAN-13 symbol (59 runs) above an EAN-8 symbol with a 2-digit add-on
    // (57 runs): pass 0 meets the EAN-8 rows first, yet the EAN-13 reading
    // is longer and wins; with only EAN-8 in the mode, EAN-8 is returned.
    const GreyImage ean13 = ImageFromWidths(EncodeEan13("4006381333931"), 2, 12, 10, 0);
    const GreyImage ean8 = ImageFromWidths(EncodeEan8("96385074", "12"), 2, 12, 10, 0);
    const int width = std::max(ean13.width, ean8.width);
    const GreyImage image = Stack({Widen(ean13, width), Widen(ean8, width)});
    EXPECT_EQ(ReadImage(PackedDib(image, 1)).text, "4006381333931");
    EXPECT_EQ(ReadImage(PackedDib(image, 1), eb::kModeEan8).text, "9638507412");
}

TEST(ScanDriver, PostnetReplacesOnlyAStrictlyShorterReading) {
    // POSTNET's length is its data bars: 30 for five digits. A Code 39 symbol
    // of 4 characters covers 59 runs and wins; alone, POSTNET is read.
    const GreyImage postnet = PostnetImage("12345", 2, 5, 24);
    EXPECT_EQ(ReadImage(PackedDib(postnet, 1)).text, "12345");
    EXPECT_EQ(ReadImage(PackedDib(Rotate180(postnet), 8)).text, "12345");
    const GreyImage code39 = ImageFromWidths(EncodeCode39("WXYZ"), 1, 12, 8, 2);
    const int width = std::max(code39.width, postnet.width);
    const GreyImage both = Stack({Widen(code39, width), Widen(postnet, width)});
    EXPECT_EQ(ReadImage(PackedDib(both, 1)).text, "WXYZ");
    EXPECT_EQ(ReadImage(PackedDib(both, 1), eb::kModePostnet).text, "12345");
}

TEST(ScanDriver, PostnetLengthsAndOnlyTallBarsCrossed) {
    for (const char* digits : {"12345", "123456789", "12345678901"}) {
        EXPECT_EQ(ReadImage(PackedDib(PostnetImage(digits, 1, 3, 20), 1)).text, digits);
        EXPECT_EQ(ReadImage(PackedDib(Rotate180(PostnetImage(digits, 3, 7, 30)), 1)).text, digits);
    }
}

TEST(ScanDriver, OtherDepthsAreNotScanned) {
    auto block = PackedDib(ImageFromWidths(EncodeCode39("WXYZ"), 2), 24);
    const Scan s = ReadImage(block);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.text, std::string(eb::kSlotTextSize, '#'));
}

TEST(ScanDriver, RandomImagesAreScannedSafely) {
    uint32_t seed = 99;
    for (int trial = 0; trial < 12; ++trial) {
        GreyImage noise = Blank(150 + trial * 13, 40 + trial);
        for (auto& p : noise.pixels) {
            seed = seed * 1664525u + 1013904223u;
            p = (seed >> 20) % (trial % 3 + 2) == 0 ? 0 : 255;
        }
        for (int bits : {1, 8}) {
            const Scan s = ReadImage(PackedDib(noise, bits));
            if (s.ok) {
                EXPECT_LT(s.text.size(), static_cast<size_t>(eb::kSlotTextSize));
            }
        }
    }
}

}  // namespace
