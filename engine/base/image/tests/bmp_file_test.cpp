#include "base/image/bmp_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "page_image_util.h"
#include "testkit/temp_dir.h"

namespace {

using engine::BITMAPPTR;
using engine::ReadBmpFile;
using page_image_test::BmpLayout;
using page_image_test::EncodeBmpBytes;
using page_image_test::NetpbmReadBmp;
using page_image_test::Pnm;
using page_image_test::RgbOfRecord;

class BmpFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!image_test::HaveTool("bmptopnm") || !image_test::HaveTool("ppmtobmp")) {
            GTEST_SKIP() << "netpbm is not installed (scripts/install-deps)";
        }
    }
    std::string Path(const std::string& name) const { return (m_dir.path() / name).string(); }

    // Reads the file with the engine and with bmptopnm and compares colours.
    void ExpectSameAsNetpbm(const std::string& file, const std::string& what) {
        BITMAPPTR record;
        ASSERT_EQ(ReadBmpFile(file.c_str(), &record), engine::kBmpReadOk) << what;
        Pnm expected;
        ASSERT_TRUE(NetpbmReadBmp(file, &expected)) << what;
        const Pnm got = RgbOfRecord(record);
        EXPECT_EQ(got.width, expected.width) << what;
        EXPECT_EQ(got.height, expected.height) << what;
        EXPECT_EQ(got.pixels, expected.pixels) << what;
        EXPECT_EQ(record.header->biSize, 40u) << what;
        EXPECT_GT(record.header->biHeight, 0) << what;
        EXPECT_EQ(record.header->biSizeImage,
                  engine::BitmapStride(record.header->biWidth, record.header->biBitCount) * record.header->biHeight)
            << what;
        engine::BitmapRelease(&record);
    }

    testkit::TempDir m_dir;
};

// Rows of a pattern in file order for a w x h picture at `bits` per pixel.
std::vector<uint8_t> PatternRows(int w, int h, int bits) {
    const uint64_t stride = engine::BitmapStride(w, bits);
    std::vector<uint8_t> rows(stride * h, 0);
    for (int y = 0; y < h; ++y) {
        for (uint64_t i = 0; i < stride; ++i) rows[stride * y + i] = image_test::Pattern(static_cast<int>(i), y, 1);
    }
    return rows;
}

TEST_F(BmpFile, ReadsNetpbmFilesWithTheirPixels) {
    for (int bits : {1, 4, 8, 24}) {
        for (int width : {13, 32, 37}) {
            Pnm picture = image_test::MakePnm(width, 9, bits == 24 ? 3 : 1, bits == 1);
            if (bits == 4) {
                for (uint8_t& v : picture.pixels) v = static_cast<uint8_t>(v & 0xF0);
            }
            const std::string pnm = Path("in.pnm"), bmp = Path("in.bmp");
            image_test::WritePnm(pnm, picture);
            ASSERT_EQ(
                image_test::Run("ppmtobmp -bpp " + std::to_string(bits) + " '" + pnm + "' > '" + bmp + "' 2>/dev/null"),
                0);
            ExpectSameAsNetpbm(bmp, std::to_string(bits) + " bits, width " + std::to_string(width));
        }
    }
}

TEST_F(BmpFile, ReadsTopDownLargeHeaderShortPaletteAndSixteenBitFilesAsNetpbmDoes) {
    std::vector<engine::tagRGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    struct Case {
        const char* reason;
        BmpLayout layout;
    } cases[] = {
        {"32 bits top-down", {13, -7, 32, 0, 40, 0, {}, 0, PatternRows(13, 7, 32)}},
        {"24 bits top-down, odd width", {11, -5, 24, 0, 40, 0, {}, 0, PatternRows(11, 5, 24)}},
        {"16 bits 5-5-5", {9, 6, 16, 0, 40, 0, {}, 0, PatternRows(9, 6, 16)}},
        {"8 bits, 108-byte header, gap before the rows", {13, 9, 8, 0, 108, 0, grey, 6, PatternRows(13, 9, 8)}},
        {"4 bits top-down, five palette entries",
         {7, -3, 4, 0, 40, 5, {grey.begin(), grey.begin() + 5}, 0, std::vector<uint8_t>(12, 0x41)}},
        {"1 bit top-down", {37, -4, 1, 0, 40, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}, 0, PatternRows(37, 4, 1)}},
    };
    for (const Case& c : cases) {
        const std::string file = Path("case.bmp");
        page_image_test::WriteBytes(file, EncodeBmpBytes(c.layout));
        ExpectSameAsNetpbm(file, c.reason);
    }
}

TEST_F(BmpFile, TopDownRowsAreStoredBottomUp) {
    BmpLayout layout{3, -2, 24, 0, 40, 0, {}, 0, std::vector<uint8_t>(24, 0)};
    layout.rows[0] = 11;  // first file row: the top of the picture
    layout.rows[12] = 22;
    page_image_test::WriteBytes(Path("td.bmp"), EncodeBmpBytes(layout));
    BITMAPPTR record;
    ASSERT_EQ(ReadBmpFile(Path("td.bmp").c_str(), &record), 0);
    EXPECT_EQ(record.header->biHeight, 2);
    EXPECT_EQ(record.bits[0], 22) << "the file's last row is the first stored row";
    EXPECT_EQ(record.bits[12], 11);
    EXPECT_EQ(record.palette, nullptr);
    engine::BitmapRelease(&record);
    engine::BitmapRelease(&record);  // a released record stays released
    EXPECT_EQ(record.header, nullptr);
}

TEST_F(BmpFile, WrittenFilesReadBackInNetpbmAndInTheEngine) {
    struct Case {
        int bits;
        uint32_t dataOffset;
    } cases[] = {{1, 62}, {8, 1078}, {24, 54}, {32, 54}};
    for (const Case& c : cases) {
        const Pnm picture = image_test::MakePnm(13, 7, c.bits >= 24 ? 3 : 1, c.bits == 1);
        BITMAPPTR record = image_test::RecordFromPnm(picture, c.bits);
        ASSERT_NE(record.header, nullptr);
        const std::string file = Path("out" + std::to_string(c.bits) + ".bmp");
        ASSERT_EQ(engine::WriteBmpFile(file.c_str(), record), 0);
        const std::string bytes = image_test::ReadFile(file);
        ASSERT_GE(bytes.size(), 14u);
        uint32_t offset;
        std::memcpy(&offset, bytes.data() + 10, 4);
        EXPECT_EQ(offset, c.dataOffset) << c.bits;

        Pnm seen;
        ASSERT_TRUE(NetpbmReadBmp(file, &seen)) << c.bits;
        EXPECT_EQ(seen.pixels, RgbOfRecord(record).pixels) << c.bits << " bits as bmptopnm reads them";

        BITMAPPTR back;
        ASSERT_EQ(ReadBmpFile(file.c_str(), &back), 0);
        const uint64_t block = 40 + 4ull * engine::BitmapColours(c.bits) + record.header->biSizeImage;
        EXPECT_EQ(std::memcmp(back.header, record.header, block), 0) << c.bits << " bits read back";
        engine::BitmapRelease(&back);
        image_test::FreeBlock(record);
    }
}

TEST_F(BmpFile, WriterRefusesWhatItCannotWrite) {
    const Pnm picture = image_test::MakePnm(5, 5, 1);
    BITMAPPTR record = image_test::RecordFromPnm(picture, 8);
    BITMAPPTR noBits = record;
    noBits.bits = nullptr;
    EXPECT_EQ(engine::WriteBmpFile(Path("x.bmp").c_str(), noBits), -1);
    EXPECT_EQ(engine::WriteBmpFile(Path("missing/x.bmp").c_str(), record), -2);
    EXPECT_EQ(engine::WriteBmpFileEx(Path("ex.bmp").c_str(), record), 0);
    image_test::FreeBlock(record);

    BITMAPPTR out{reinterpret_cast<engine::tagBITMAPINFOHEADER*>(1), nullptr, nullptr};
    EXPECT_EQ(ReadBmpFile(Path("none.bmp").c_str(), &out), engine::kBmpCannotOpen);
    EXPECT_EQ(out.header, nullptr) << "the record is cleared on every failure";
}

// A valid 8-bit file of 13 x 9 pixels and its mutations.
TEST_F(BmpFile, MalformedFilesFailCleanly) {
    std::vector<engine::tagRGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    const std::vector<uint8_t> good = EncodeBmpBytes({13, 9, 8, 0, 40, 0, grey, 0, PatternRows(13, 9, 8)});
    auto with32 = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> d = good;
        page_image_test::Put32(d, at, v);
        return d;
    };
    auto with16 = [&](size_t at, uint16_t v) {
        std::vector<uint8_t> d = good;
        d[at] = static_cast<uint8_t>(v), d[at + 1] = static_cast<uint8_t>(v >> 8);
        return d;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    auto sides = [&](uint32_t width, uint32_t height) {
        std::vector<uint8_t> d = with32(18, width);
        page_image_test::Put32(d, 22, height);
        return d;
    };
    struct Case {
        const char* reason;
        std::vector<uint8_t> bytes;
        int16_t status;
    } cases[] = {
        {"empty file", {}, engine::kBmpNotBmp},
        {"file header only", cut(14), engine::kBmpUnsupported},
        {"bad magic", with16(0, 0x5A4D), engine::kBmpNotBmp},
        {"ends in the info header", cut(40), engine::kBmpUnsupported},
        {"ends in the palette", cut(54 + 100), engine::kBmpShortPalette},
        {"ends in the rows", cut(good.size() - 1), engine::kBmpShortRows},
        {"bit count 2", with16(28, 2), engine::kBmpUnsupported},
        {"bit count 0", with16(28, 0), engine::kBmpUnsupported},
        {"bit count 64", with16(28, 64), engine::kBmpUnsupported},
        {"compressed", with32(30, 1), engine::kBmpUnsupported},
        {"header size 12", with32(14, 12), engine::kBmpUnsupported},
        {"header size beyond the file", with32(14, 0x7FFFFFF0), engine::kBmpShortPalette},
        {"300 colours used", with32(46, 300), engine::kBmpUnsupported},
        {"width 0", with32(18, 0), engine::kBmpUnsupported},
        {"negative width", with32(18, static_cast<uint32_t>(-13)), engine::kBmpUnsupported},
        {"width 40000", with32(18, 40000), engine::kBmpUnsupported},
        {"height 0", with32(22, 0), engine::kBmpUnsupported},
        {"height -40000", with32(22, static_cast<uint32_t>(-40000)), engine::kBmpUnsupported},
        {"height of the most negative value", with32(22, 0x80000000u), engine::kBmpUnsupported},
        {"huge sides in a small file", with32(22, 32767), engine::kBmpShortRows},
        // Refused before the rows are looked for or anything is allocated.
        {"above the engine's 64 megapixels", sides(30000, 30000), engine::kBmpTooLarge},
        {"one pixel above 64 megapixels", sides(8193, 8192), engine::kBmpTooLarge},
        {"data offset beyond the file", with32(10, 0xFFFFFF00u), engine::kBmpShortRows},
        {"data offset inside the palette", with32(10, 60), engine::kBmpUnsupported},
        {"image size field says 0", with32(34, 0), engine::kBmpReadOk},
        {"image size field far too large", with32(34, 0xFFFFFFFFu), engine::kBmpReadOk},
    };
    for (const Case& c : cases) {
        const std::string file = Path("bad.bmp");
        page_image_test::WriteBytes(file, c.bytes);
        BITMAPPTR record;
        EXPECT_EQ(ReadBmpFile(file.c_str(), &record), c.status) << c.reason;
        // The same bytes in memory, read from an allocation of exactly
        // their size so that the sanitizer sees any read beyond them.
        std::vector<uint8_t> exact(c.bytes);
        exact.shrink_to_fit();
        BITMAPPTR fromMemory;
        EXPECT_EQ(engine::ReadBmpBytes(exact.data(), exact.size(), &fromMemory), c.status) << c.reason;
        for (BITMAPPTR* r : {&record, &fromMemory}) {
            if (c.status == engine::kBmpReadOk) {
                EXPECT_EQ(r->header->biSizeImage, 16u * 9) << c.reason;
                engine::BitmapRelease(r);
            } else {
                EXPECT_EQ(r->header, nullptr) << c.reason;
                EXPECT_EQ(r->bits, nullptr) << c.reason;
            }
        }
        EXPECT_EQ(exact, c.bytes) << c.reason << ": the caller's bytes are only read";
    }
}

}  // namespace
