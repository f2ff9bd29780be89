// The barcode call end to end: zint-made symbols as 24-bit images, the image
// preparation, and the refusal of malformed images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "barcode/barcode_reader.h"
#include "barcode/barcode_types.h"
#include "barcode/grey_scan.h"
#include "barcode/row_threshold.h"
#include "symbol_encoder.h"
#include "testkit/grey_image_ops.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace {

using namespace barcode_test;
using testkit::GreyImage;
using testkit::PackedDib;
using testkit::Rotate180;
namespace eb = engine::barcode;

const eb::tagBITMAPINFOHEADER* Header(const std::vector<uint8_t>& block) {
    return engine::BitmapHeaderInBlock(block.data());
}
eb::tagBITMAPINFOHEADER* Header(std::vector<uint8_t>& block) {
    return engine::BitmapHeaderInBlock(block.data());
}

// Reads a packed image; the text, or "<none>" when nothing was read (the
// output buffer must then be untouched).
std::string Read(const std::vector<uint8_t>& block, uint16_t mode = eb::kModeAll) {
    uint16_t out[256];
    for (auto& u : out) u = 0xABCD;
    if (!engine::OcrRecogBarcode(Header(block), mode, out)) {
        for (auto u : out) EXPECT_EQ(u, 0xABCD) << "buffer written without a reading";
        return "<none>";
    }
    std::string text;
    int i = 0;
    for (; i < 256 && out[i] != 0; ++i) text += static_cast<char>(out[i]);
    EXPECT_LE(i, 39);
    return text;
}

// One engine call: "KIND:text" as ocrtool prints it, or "<none>" (the
// output buffer must then be untouched).
std::string ReadWithKind(const std::vector<uint8_t>& block) {
    uint16_t out[256];
    for (auto& u : out) u = 0xABCD;
    eb::BarcodeKind kind = eb::BarcodeKind::kNone;
    if (!engine::OcrRecogBarcodeKind(Header(block), eb::kModeAll, out, &kind)) {
        for (auto u : out) EXPECT_EQ(u, 0xABCD) << "buffer written without a reading";
        EXPECT_EQ(kind, eb::BarcodeKind::kNone) << "kind written without a reading";
        return "<none>";
    }
    std::string text = std::string(eb::BarcodeKindName(kind)) + ":";
    for (int i = 0; i < 256 && out[i] != 0; ++i) text += static_cast<char>(out[i]);
    return text;
}

struct ZintCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;  // KIND:text
    // Code 39 redrawn with wide elements of this many narrow ones (zint
    // draws 2:1); 0 draws the symbol as zint does.
    double wideRatio = 0;
};

// The symbol's middle row redrawn with narrow elements of `narrow` pixels and
// wide ones of narrow x ratio.
GreyImage WithWideRatio(const GreyImage& raster, int narrow, double ratio) {
    std::vector<int> runs;
    const int y = raster.height / 2;
    int x = 0;
    while (x < raster.width && raster.at(x, y) >= 128) ++x;
    int end = raster.width - 1;
    while (end > x && raster.at(end, y) >= 128) --end;
    while (x <= end) {
        const bool dark = raster.at(x, y) < 128;
        int w = 0;
        for (; x <= end && (raster.at(x, y) < 128) == dark; ++x) ++w;
        runs.push_back(w);
    }
    const int smallest = *std::min_element(runs.begin(), runs.end());
    Widths widths;
    for (int w : runs) widths.push_back(w > 1.5 * smallest ? static_cast<int>(std::lround(narrow * ratio)) : narrow);
    return ImageFromWidths(widths, 1, 40, 10 * narrow);
}

void PrintTo(const ZintCase& c, std::ostream* os) {
    *os << c.name;
}

const ZintCase kZintCases[] = {
    {"Ean13", {"-b", "13", "-d", "400638133393"}, "EAN-13:4006381333931"},
    {"Ean13AddOn2", {"-b", "13", "-d", "978020137962+12"}, "EAN-13:978020137962412"},
    {"Ean13AddOn5", {"-b", "13", "-d", "978020137962+52495"}, "EAN-13:978020137962452495"},
    {"UpcA", {"-b", "34", "-d", "03600029145"}, "UPC-A:036000291452"},
    {"UpcAAddOn5", {"-b", "34", "-d", "03600029145+90000"}, "UPC-A:03600029145290000"},
    {"Ean8", {"-b", "13", "-d", "9638507"}, "EAN-8:96385074"},
    {"Ean8AddOn2", {"-b", "13", "-d", "9638507+07"}, "EAN-8:9638507407"},
    {"UpcE", {"-b", "37", "-d", "0123456"}, "UPC-E:01234565"},
    {"UpcEAddOn5", {"-b", "37", "-d", "0123456+00321"}, "UPC-E:0123456500321"},
    {"Code128SetA", {"-b", "20", "--esc", "-d", "\\tABCDEF"}, "CODE-128: ABCDEF"},
    {"Code128SetB", {"-b", "20", "-d", "Hello World"}, "CODE-128:Hello World"},
    {"Code128SetC", {"-b", "20", "-d", "12345678"}, "CODE-128:12345678"},
    {"Code128Shift", {"-b", "20", "--esc", "-d", "abc\\tdef"}, "CODE-128:abc def"},
    // Latin-1 characters through FNC4, single and latched (zint takes UTF-8).
    {"Code128Fnc4",
     {"-b", "20", "-d",
      "Gr\xC3\xBC\xC3\x9F"
      "e 1234"},
     "CODE-128:Gr\xFC\xDF"
     "e 1234"},
    {"Code128Fnc4Latched",
     {"-b", "20", "-d", "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"},
     "CODE-128:\xC4\xD6\xDC\xE4\xF6\xFC"},
    {"Code39", {"-b", "8", "-d", "CODE-39"}, "CODE-39:CODE-39"},
    {"Code39WideTwo", {"-b", "8", "-d", "CODE-39"}, "CODE-39:CODE-39", 2.0},
    {"Code39WideTwoAndAHalf", {"-b", "8", "-d", "CODE-39"}, "CODE-39:CODE-39", 2.5},
    {"Code39WideThree", {"-b", "8", "-d", "CODE-39"}, "CODE-39:CODE-39", 3.0},
    {"Code93", {"-b", "25", "-d", "TEST93"}, "CODE-93:TEST93"},
    {"Codabar", {"-b", "18", "-d", "A40156B"}, "CODABAR:A40156B"},
    {"Industrial25", {"-b", "7", "-d", "12345678"}, "IND-2/5:12345678"},
    {"Interleaved25", {"-b", "3", "-d", "12345678"}, "I2/5:12345678"},
    {"Matrix25", {"-b", "2", "-d", "12345670"}, "MATRIX-2/5:12345670"},
    {"Postnet5", {"-b", "40", "-d", "12345"}, "POSTNET:12345"},
    {"Postnet9", {"-b", "40", "-d", "123456789"}, "POSTNET:123456789"},
    {"Postnet11", {"-b", "40", "-d", "12345678901"}, "POSTNET:12345678901"},
};

class ZintSymbol : public ::testing::TestWithParam<ZintCase> {
protected:
    void SetUp() override { ASSERT_TRUE(testkit::HaveZint()) << "zint is not installed (scripts/install-deps)"; }
    testkit::TempDir m_dir;
};

TEST_P(ZintSymbol, ReadsAtOneTwoAndThreePixelsAModuleUprightAndTurned) {
    const ZintCase& c = GetParam();
    if (c.wideRatio > 0) {
        auto arguments = c.arguments;
        arguments.insert(arguments.end(), {"--notext", "--scale", "1"});
        const GreyImage raster = testkit::ZintImage(arguments, m_dir.path());
        ASSERT_GT(raster.width, 0) << "zint failed";
        for (const int narrow : {2, 4}) {
            const GreyImage redrawn = WithWideRatio(raster, narrow, c.wideRatio);
            EXPECT_EQ(ReadWithKind(PackedDib(redrawn, 24)), c.expected) << narrow << " pixels narrow, upright";
            EXPECT_EQ(ReadWithKind(PackedDib(Rotate180(redrawn), 8)), c.expected) << narrow << " pixels narrow, turned";
        }
        return;
    }
    for (const char* scale : {"0.5", "1", "1.5"}) {
        auto arguments = c.arguments;
        arguments.insert(arguments.end(), {"--notext", "--scale", scale});
        const GreyImage raster = testkit::ZintImage(arguments, m_dir.path());
        ASSERT_GT(raster.width, 0) << "zint failed";
        EXPECT_EQ(ReadWithKind(PackedDib(raster, 24)), c.expected) << "scale " << scale << " upright";
        EXPECT_EQ(ReadWithKind(PackedDib(Rotate180(raster), 24)), c.expected) << "scale " << scale << " turned";
    }
}

INSTANTIATE_TEST_SUITE_P(Symbologies, ZintSymbol, ::testing::ValuesIn(kZintCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LowResolutionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;
};

void PrintTo(const LowResolutionCase& c, std::ostream* os) {
    *os << c.name;
}

// Symbols drawn at six pixels per module and reduced; one pixel per module
// is the smallest scale at which every symbology reads.
const LowResolutionCase kLowResolution[] = {
    {"Ean13", {"-b", "13", "-d", "400638133393"}, "4006381333931"},
    {"UpcA", {"-b", "34", "-d", "03600029145"}, "036000291452"},
    {"Ean8", {"-b", "13", "-d", "9638507"}, "96385074"},
    {"UpcE", {"-b", "37", "-d", "0123456"}, "01234565"},
    {"Code128", {"-b", "20", "-d", "Hello World"}, "Hello World"},
    {"Code39", {"-b", "8", "-d", "CODE-39"}, "CODE-39"},
    {"Code93", {"-b", "25", "-d", "TEST93"}, "TEST93"},
    {"Codabar", {"-b", "18", "-d", "A40156B"}, "A40156B"},
    {"Interleaved25", {"-b", "3", "-d", "12345678"}, "12345678"},
    {"Industrial25", {"-b", "7", "-d", "12345678"}, "12345678"},
    {"Matrix25", {"-b", "2", "-d", "12345670"}, "12345670"},
};

// The page turned by `degrees` about its centre (bilinear, white outside).
GreyImage Tilted(const GreyImage& in, double degrees) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    GreyImage out;
    out.width = static_cast<int>(in.width * c + in.height * s) + 2;
    out.height = static_cast<int>(in.width * s + in.height * c) + 2;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= in.width || y >= in.height ? 255.0 : static_cast<double>(in.at(x, y));
    };
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const double dx = x - out.width / 2.0, dy = y - out.height / 2.0;
            const double sx = c * dx + s * dy + in.width / 2.0, sy = -s * dx + c * dy + in.height / 2.0;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            const double v = at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) +
                             at(x0, y0 + 1) * (1 - fx) * fy + at(x0 + 1, y0 + 1) * fx * fy;
            out.pixels[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>(std::lround(v));
        }
    return out;
}

// A 1-2-1 blur across and down, twice: a spread of about one pixel.
GreyImage Blurred(const GreyImage& in) {
    GreyImage out = in;
    for (int pass = 0; pass < 4; ++pass) {
        const GreyImage from = out;
        const bool across = pass % 2 == 0;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                const int before = across ? from.at(std::max(0, x - 1), y) : from.at(x, std::max(0, y - 1));
                const int after =
                    across ? from.at(std::min(in.width - 1, x + 1), y) : from.at(x, std::min(in.height - 1, y + 1));
                out.pixels[static_cast<size_t>(y) * in.width + x] =
                    static_cast<uint8_t>((before + 2 * from.at(x, y) + after + 2) / 4);
            }
    }
    return out;
}

class LowResolution : public ::testing::TestWithParam<LowResolutionCase> {
protected:
    void SetUp() override { ASSERT_TRUE(testkit::HaveZint()) << "zint is not installed (scripts/install-deps)"; }
    testkit::TempDir m_dir;
};

TEST_P(LowResolution, ReadsDownToOnePixelAModuleTiltedAndBlurredAndNeverMisreadsBelow) {
    const LowResolutionCase& c = GetParam();
    auto arguments = c.arguments;
    arguments.insert(arguments.end(), {"--notext", "--scale", "3"});
    const GreyImage drawn = testkit::WithWhiteMargin(testkit::ZintImage(arguments, m_dir.path()), 60);
    ASSERT_GT(drawn.width, 120) << "zint failed";
    for (const double scale : {1.0, 1.25, 1.5}) {
        const GreyImage image = testkit::ReduceByAreaAveraging(drawn, scale / 6);
        EXPECT_EQ(Read(PackedDib(image, 8)), c.expected) << scale << " pixels a module";
        EXPECT_EQ(Read(PackedDib(Rotate180(image), 24)), c.expected) << scale << " pixels a module, turned";
    }
    // Bars of one pixel crossed at a slant, and bars of two pixels blurred.
    for (const double degrees : {3.0, 6.0}) {
        const GreyImage tilted = testkit::ReduceByAreaAveraging(Tilted(drawn, degrees), 1.0 / 6);
        EXPECT_EQ(Read(PackedDib(tilted, 8)), c.expected) << "one pixel a module, tilted " << degrees;
    }
    const GreyImage blurred = Blurred(testkit::ReduceByAreaAveraging(drawn, 2.0 / 6));
    EXPECT_EQ(Read(PackedDib(blurred, 8)), c.expected) << "two pixels a module, blurred";
    for (const double below : {0.66, 0.85}) {
        const std::string text = Read(PackedDib(testkit::ReduceByAreaAveraging(drawn, below / 6), 8));
        EXPECT_TRUE(text == "<none>" || text == c.expected) << "misread at " << below << " pixels a module: " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Symbologies, LowResolution, ::testing::ValuesIn(kLowResolution),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BarcodeReader, WrongCheckCharacterIsNeverRead) {
    // Our own symbols with a spoiled check, drawn as images.
    std::string ean = "4006381333931";
    ean.back() = '2';
    EXPECT_EQ(Read(PackedDib(ImageFromWidths(EncodeEan13(ean), 2), 24)), "<none>");
    EXPECT_EQ(Read(PackedDib(ImageFromWidths(EncodeCode128({105, 12, 34, 56, 78}, 5), 2), 24)), "<none>");
    EXPECT_EQ(Read(PackedDib(ImageFromWidths(EncodeCode93("TEST93", 3), 2), 24)), "<none>");
    EXPECT_EQ(Read(PackedDib(PostnetImage("12345", 2, 5, 24, 1), 24)), "<none>");
}

TEST(BarcodeReader, MatrixTwoOfFiveAndGreyAndMonoImages) {
    const GreyImage raster = ImageFromWidths(EncodeMatrix25("12345670"), 2);
    EXPECT_EQ(Read(PackedDib(raster, 24)), "12345670");
    EXPECT_EQ(Read(PackedDib(Rotate180(raster), 8)), "12345670");
    EXPECT_EQ(Read(PackedDib(raster, 1)), "12345670");
    EXPECT_EQ(Read(PackedDib(raster, 24), eb::kModeAll & ~eb::kModeMatrix25), "<none>");
}

TEST(BarcodeReader, MonoImageIsScannedAsStoredWithoutPolarityCheck) {
    // Bars stored as set bits: on this road bit 1 is light whatever the
    // palette says, so the bars read as spaces.
    const GreyImage raster = ImageFromWidths(EncodeEan13("4006381333931"), 2);
    EXPECT_EQ(Read(PackedDib(raster, 1, 1)), "4006381333931");
    EXPECT_EQ(Read(PackedDib(raster, 1, 0)), "<none>");
}

TEST(BarcodeReader, ImageWithoutCodeLeavesTheBufferUntouched) {
    GreyImage blank;
    blank.width = 120;
    blank.height = 30;
    blank.pixels.assign(120 * 30, 255);
    EXPECT_EQ(Read(PackedDib(blank, 24)), "<none>");
}

// Images refused at entry, before anything is read or allocated.
struct Malformed {
    const char* name;
    void (*spoil)(std::vector<uint8_t>& block);
};

void PrintTo(const Malformed& c, std::ostream* os) {
    *os << c.name;
}

const Malformed kMalformed[] = {
    {"ZeroHeight", [](auto& b) { Header(b)->biHeight = 0; }},
    {"TopDownHeight", [](auto& b) { Header(b)->biHeight = -Header(b)->biHeight; }},
    {"ZeroWidth", [](auto& b) { Header(b)->biWidth = 0; }},
    {"NegativeWidth", [](auto& b) { Header(b)->biWidth = -5; }},
    {"FourBitPixels", [](auto& b) { Header(b)->biBitCount = 4; }},
    {"SixteenBitPixels", [](auto& b) { Header(b)->biBitCount = 16; }},
    {"ZeroBitPixels", [](auto& b) { Header(b)->biBitCount = 0; }},
    {"ZeroImageSize", [](auto& b) { Header(b)->biSizeImage = 0; }},
    {"ImageSizeShorterThanRows", [](auto& b) { Header(b)->biSizeImage -= 4; }},
    {"WidthBeyondImageSize", [](auto& b) { Header(b)->biWidth *= 3; }},
    {"HugeWidth", [](auto& b) { Header(b)->biWidth = 0x7FFFFFFF; }},
    {"HugeHeight", [](auto& b) { Header(b)->biHeight = 0x7FFFFFFF; }},
};

class MalformedImage : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedImage, IsRefusedCleanly) {
    for (int bits : {1, 8, 24}) {
        std::vector<uint8_t> block = PackedDib(ImageFromWidths(EncodeCode39("CODE-39"), 2), bits);
        ASSERT_NE(Read(block), "<none>");
        GetParam().spoil(block);
        EXPECT_EQ(Read(block), "<none>") << bits << " bits";
        eb::BITMAPPTR prepared;
        EXPECT_EQ(eb::PrepareBarcodeBitmap(Header(block), &prepared), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, MalformedImage, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BarcodeReader, NullImageIsRefused) {
    uint16_t out[4] = {1, 2, 3, 4};
    EXPECT_FALSE(engine::OcrRecogBarcode(nullptr, eb::kModeAll, out));
    EXPECT_EQ(out[0], 1);
}

// A 1-bit image with `setShare` percent of its middle-row pixels set.
std::vector<uint8_t> MonoWithSetShare(int width, int height, int setPerHundred) {
    GreyImage r;
    r.width = width;
    r.height = height;
    r.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int i = 0; i < width * height; ++i)
        if (i % 100 < setPerHundred) r.pixels[i] = 255;
    return PackedDib(r, 1, 1);
}

int CountSetBits(const eb::BITMAPPTR& image) {
    const int w = image.header->biWidth, h = image.header->biHeight;
    const int stride = (w + 31) / 32 * 4;
    int set = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set += (image.bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
    return set;
}

TEST(PrepareBarcodeBitmap, MonoImagesGetLightAsTheirMajorityValue) {
    struct Row {
        int setPerHundred;
        bool inverted;
    } rows[] = {{30, true}, {47, true}, {48, false}, {70, false}};
    for (const Row& row : rows) {
        const auto block = MonoWithSetShare(100, 50, row.setPerHundred);
        eb::BITMAPPTR out;
        ASSERT_EQ(eb::PrepareBarcodeBitmap(Header(block), &out), 1);
        const int set = CountSetBits(out);
        EXPECT_EQ(set, row.inverted ? 5000 - row.setPerHundred * 50 : row.setPerHundred * 50) << row.setPerHundred;
        // Padding bits stay as they were (clear).
        EXPECT_EQ(out.bits[12] & 0x0F, 0);
        EXPECT_EQ(out.header->biBitCount, 1);
        std::free(out.header);
    }
}

TEST(PrepareBarcodeBitmap, NegativeHeightIsNeverInverted) {
    auto block = MonoWithSetShare(64, 10, 10);
    eb::BITMAPPTR record = engine::BitmapRecordInBlock(block.data(), engine::BitmapColours(1));
    record.header->biHeight = -10;
    const std::vector<uint8_t> before(block);
    eb::NormalizeBarcodePolarity(&record);
    EXPECT_EQ(block, before);
    eb::NormalizeBarcodePolarity(nullptr);
}

TEST(PrepareBarcodeBitmap, ColourAndGreyImagesBecomeOneBitWithLightSet) {
    const GreyImage raster = ImageFromWidths(EncodeCode39("CODE-39"), 2);
    for (int bits : {8, 24, 32}) {
        const auto block = PackedDib(raster, bits);
        eb::tagBITMAPINFOHEADER* prepared = nullptr;
        ASSERT_EQ(eb::PrepareBarcodeDib(Header(block), &prepared), 0);
        ASSERT_NE(prepared, nullptr);
        EXPECT_EQ(prepared->biBitCount, 1);
        EXPECT_EQ(prepared->biClrUsed, 2u);
        const auto* bitsOut = reinterpret_cast<const uint8_t*>(prepared) + 48;
        const int stride = (raster.width + 31) / 32 * 4;
        for (int y = 0; y < raster.height; ++y)
            for (int x = 0; x < raster.width; ++x) {
                const bool light = (bitsOut[(raster.height - 1 - y) * stride + x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(light, raster.at(x, y) >= 128) << bits << " bits at " << x << "," << y;
            }
        std::free(prepared);
    }
}

}  // namespace

namespace {

TEST(BarcodeRows, NarrowBarsOfLittleContrastKeepTheirPlaces) {
    // One row (repeated down the image): a wide bar, bars and spaces a pixel
    // wide that blur left at 100 and 155, a wide space; and a faint band
    // whose contrast is below a sixth of the image's range.
    const std::vector<uint8_t> row = {255, 255, 0, 0,   0,   100, 155, 100, 155, 100, 255,
                                      255, 255, 0, 255, 255, 200, 210, 200, 210, 255};
    const std::vector<uint8_t> expected = {255, 255, 0, 0,   0,   0,   255, 0,   255, 0,  255,
                                           255, 255, 0, 255, 255, 255, 255, 255, 255, 255};
    const int width = static_cast<int>(row.size()), height = 3;
    std::vector<uint8_t> grey, map(row.size() * height, 7);
    for (int y = 0; y < height; ++y) grey.insert(grey.end(), row.begin(), row.end());
    ASSERT_TRUE(eb::BinarizeBarcodeRows(grey.data(), width, height, width, map.data()));
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(std::vector<uint8_t>(map.begin() + y * width, map.begin() + (y + 1) * width), expected) << y;
}

TEST(BarcodeRows, RowsWithoutContrastAreLight) {
    // Rows of paper with faint marks under a symbol's contrast; the symbol
    // row stays two-tone.
    const int width = 8;
    const std::vector<uint8_t> paper = {250, 240, 250, 245, 250, 240, 250, 245};
    const std::vector<uint8_t> bars = {255, 0, 255, 0, 255, 0, 255, 0};
    std::vector<uint8_t> grey;
    for (const auto* row : {&paper, &paper, &bars, &bars, &paper, &paper})
        grey.insert(grey.end(), row->begin(), row->end());
    std::vector<uint8_t> map(grey.size());
    ASSERT_TRUE(eb::BinarizeBarcodeRows(grey.data(), width, 6, width, map.data()));
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(map[x], 255) << x;
        EXPECT_EQ(map[5 * width + x], 255) << x;
        for (int y : {2, 3}) EXPECT_EQ(map[y * width + x], x % 2 == 0 ? 255 : 0) << x << "," << y;
    }
    EXPECT_FALSE(eb::BinarizeBarcodeRows(nullptr, width, 4, width, map.data()));
    EXPECT_FALSE(eb::BinarizeBarcodeRows(grey.data(), width, 4, width - 1, map.data()));
}

// Ink that spreads makes every bar wider and every space narrower by the same
// amount: here two pixels at four pixels a module, so narrow spaces are half
// a module and narrow bars one and a half. The scan lines take the spread
// out against the narrow elements.
TEST(GreyScanLines, ReadThroughInkSpread) {
    const GreyImage clean = ImageFromWidths(EncodeCode128({104, 33, 34, 35, 36, 37, 38}), 4, 60);
    GreyImage spread = clean;
    for (int y = 0; y < clean.height; ++y)
        for (int x = 1; x + 1 < clean.width; ++x)
            if (clean.at(x - 1, y) < 128 || clean.at(x + 1, y) < 128)
                spread.pixels[static_cast<size_t>(y) * clean.width + x] = 0;
    char out[eb::kSlotTextSize] = {};
    eb::BarcodeReading reading;
    ASSERT_TRUE(eb::ReadGreyScanLines(spread.pixels.data(), spread.width, spread.height, spread.width, eb::kModeAll,
                                      out, &reading));
    EXPECT_STREQ(out, "ABCDEF");
    EXPECT_EQ(reading.kind, eb::BarcodeKind::kCode128);
}

// The sight that decides whether a picture is read any further: nothing on
// paper with grain and a few letters' worth of marks, nor on a ruled table
// of small print; the bars of a symbol
// that no line reads (its check character spoilt) recur on neighbouring
// lines.
TEST(GreyScanLines, SightTellsBarcodeLikeRunsFromPaperAndMarks) {
    GreyImage paper;
    paper.width = 400;
    paper.height = 300;
    paper.pixels.assign(static_cast<size_t>(paper.width) * paper.height, 230);
    uint32_t state = 7;
    for (auto& p : paper.pixels) {
        state = state * 1664525u + 1013904223u;
        p = static_cast<uint8_t>(225 + (state >> 24) % 10);
    }
    for (int y = 140; y < 150; ++y)
        for (int x = 100; x < 300; x += 20)
            for (int k = 0; k < 4; ++k) paper.pixels[static_cast<size_t>(y) * paper.width + x + k] = 30;
    char out[eb::kSlotTextSize] = {};
    eb::BarcodeReading reading;
    eb::GreyScanSight sight;
    EXPECT_FALSE(eb::ReadGreyScanLines(paper.pixels.data(), paper.width, paper.height, paper.width, eb::kModeAll, out,
                                       &reading, &sight));
    EXPECT_FALSE(sight.candidate || sight.fine || sight.recurring);

    // A ruled table of small print: its lines cross dense, fine runs between
    // quiet stretches, but never the same runs on two neighbouring lines.
    const std::filesystem::path font = testkit::FindFont("DejaVuSans.ttf");
    ASSERT_FALSE(font.empty()) << "DejaVuSans.ttf is not installed (scripts/install-deps)";
    GreyImage table;
    table.width = 560;
    table.height = 420;
    table.pixels.assign(static_cast<size_t>(table.width) * table.height, 235);
    const char* const cells[] = {"Keep refrigerated",   "Net wt 500 g",     "Organic whole milk 3.8%",
                                 "Best before 12.2026", "Lot 23A7",         "Store in a cool dry place",
                                 "Price 2,49 EUR",      "Made in Portugal", "Handle with care"};
    testkit::RenderOptions options;
    options.pixelSize = 18;
    options.margin = 0;
    for (int row = 0; row < 11; ++row) {
        const int y = 20 + row * 35;
        for (int column = 0; column < 2; ++column) {
            const GreyImage word = testkit::RenderText(font, cells[(2 * row + column) % 9], options).grey;
            for (int py = 0; py < word.height; ++py)
                for (int px = 0; px < word.width && 30 + 270 * column + px < table.width; ++px) {
                    uint8_t& target =
                        table.pixels[static_cast<size_t>(y + 6 + py) * table.width + 30 + 270 * column + px];
                    target = std::min(target, word.at(px, py));
                }
        }
        for (int x = 20; x < table.width - 20; ++x)
            for (int t = 0; t < 2; ++t) table.pixels[static_cast<size_t>(y + 32 + t) * table.width + x] = 30;
    }
    EXPECT_FALSE(eb::ReadGreyScanLines(table.pixels.data(), table.width, table.height, table.width, eb::kModeAll, out,
                                       &reading, &sight));
    EXPECT_FALSE(sight.candidate || sight.fine || sight.recurring);

    const GreyImage spoilt = ImageFromWidths(EncodeCode128({104, 33, 34, 35}, 1), 3, 90);
    EXPECT_FALSE(eb::ReadGreyScanLines(spoilt.pixels.data(), spoilt.width, spoilt.height, spoilt.width, eb::kModeAll,
                                       out, &reading, &sight));
    EXPECT_TRUE(sight.recurring);
    EXPECT_LT(sight.box.left, sight.box.right);
}

}  // namespace

// A code without a check character (Interleaved 2 of 5) on a label: faint
// specks of grain in the paper before it, and the label's dark edge four
// modules after it on every row but a band of eleven in the middle. The specks
// do not break the quiet zone; the rows that meet the edge read it with one
// quiet side, as long as one row has quiet zones on both sides; with the
// edge along every row the lines confirm nothing.
TEST(GreyScanLines, UncheckedCodeReadsWithOneQuietSideWhereOneLineHasBoth) {
    const Widths widths = EncodeInterleaved25("12345678");
    int modules = 0;
    for (int w : widths) modules += w;
    constexpr int kScale = 3, kQuiet = 12, kEdgeGap = 4;
    // The label, and beyond its edge a dark table thirty modules wide.
    auto label = [&](bool band) {
        const GreyImage symbol = ImageFromWidths(widths, kScale, 100, kQuiet, 4);
        GreyImage image = symbol;
        image.width = symbol.width + 30 * kScale;
        image.pixels.assign(static_cast<size_t>(image.width) * image.height, 255);
        for (int y = 0; y < image.height; ++y) {
            uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
            std::copy_n(symbol.pixels.data() + static_cast<size_t>(y) * symbol.width, symbol.width, row);
            for (int x : {4 * kScale, 8 * kScale}) row[x] = row[x + 1] = 215;
            if (band && std::abs(y - image.height / 2) <= 5) continue;
            std::fill(row + (kQuiet + modules + kEdgeGap) * kScale, row + image.width, 40);
        }
        return image;
    };
    char out[eb::kSlotTextSize] = {};
    eb::BarcodeReading reading;
    eb::GreyScanSight sight;
    const GreyImage banded = label(true);
    ASSERT_TRUE(eb::ReadGreyScanLines(banded.pixels.data(), banded.width, banded.height, banded.width, eb::kModeAll,
                                      out, &reading, &sight));
    EXPECT_STREQ(out, "12345678");
    EXPECT_EQ(reading.kind, eb::BarcodeKind::kInterleaved25);
    const GreyImage edged = label(false);
    EXPECT_FALSE(eb::ReadGreyScanLines(edged.pixels.data(), edged.width, edged.height, edged.width, eb::kModeAll, out,
                                       &reading, &sight));
    EXPECT_TRUE(sight.candidate);
}

// A label turned away from the camera: the module width of an Interleaved 2
// of 5 symbol (wide elements three modules) shrinks from 4 to 2.6 pixels
// along it, which one width for the whole symbol cannot take. The lines
// measure each run against the straight-line trend of the widths.
TEST(GreyScanLines, ModuleWidthShrinkingAlongTheSymbolReads) {
    const Widths widths = EncodeInterleaved25("1282009929");
    int modules = 0;
    for (int w : widths) modules += w;
    constexpr int kQuietPixels = 50, kHeight = 80;
    GreyImage image;
    image.width = 2 * kQuietPixels + static_cast<int>(3.3 * modules) + 2;
    image.height = kHeight + 8;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 235);
    // Each pixel column darkened by the part of it the bars cover.
    std::vector<double> ink(static_cast<size_t>(image.width), 0.0);
    double x = kQuietPixels;
    int at = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        const double unit = 4.0 - 1.4 * (at + widths[i] / 2.0) / modules;
        const double end = x + widths[i] * unit;
        if (i % 2 == 0)
            for (int px = static_cast<int>(x); px <= static_cast<int>(end); ++px)
                ink[px] += std::max(0.0, std::min(end, px + 1.0) - std::max(x, static_cast<double>(px)));
        x = end;
        at += widths[i];
    }
    for (int y = 4; y < 4 + kHeight; ++y)
        for (int px = 0; px < image.width; ++px)
            image.pixels[static_cast<size_t>(y) * image.width + px] =
                static_cast<uint8_t>(std::lround(235 - 210 * ink[px]));
    char out[eb::kSlotTextSize] = {};
    eb::BarcodeReading reading;
    ASSERT_TRUE(eb::ReadGreyScanLines(image.pixels.data(), image.width, image.height, image.width, eb::kModeAll, out,
                                      &reading));
    EXPECT_STREQ(out, "1282009929");
}
