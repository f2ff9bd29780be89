/*
 * Checks the engine's BMP reader and writer against netpbm and against bytes worked out by hand.
 * Test files come from ppmtobmp, from the engine's writer, or from a BmpLayout that EncodeBmpBytes
 * turns into bytes and the tests then patch at fixed header offsets. The engine reads them from
 * disk or from memory into a record, whose colours, raw block or status code is then compared with
 * what is expected. Records filled by the reader are given back with BitmapRelease, those built by
 * RecordFromPnm with FreeBlock. The file builders and run-length encoder are plain functions,
 * while the fixture supplies the temporary directory and the comparison with bmptopnm.
 */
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
    // A skip raised here keeps the test body from running, so without netpbm the whole fixture is
    // skipped, including the tests that work on bytes in memory and call neither tool.
    void SetUp() override {
        if (!image_test::HaveTool("bmptopnm") || !image_test::HaveTool("ppmtobmp")) {
            GTEST_SKIP() << "netpbm is not installed (scripts/install-deps)";
        }
    }
    std::string Path(const std::string& name) const { return (m_dir.path() / name).string(); }

    // Reads the file with the engine and with bmptopnm and compares colours.
    void ExpectSameAsNetpbm(const std::string& file, const std::string& what) {
        BITMAPPTR record;
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // case.
        ASSERT_EQ(ReadBmpFile(file.c_str(), &record), engine::kBmpReadOk) << what;
        Pnm expected;
        ASSERT_TRUE(NetpbmReadBmp(file, &expected)) << what;
        const Pnm got = RgbOfRecord(record);
        EXPECT_EQ(got.width, expected.width) << what;
        EXPECT_EQ(got.height, expected.height) << what;
        EXPECT_EQ(got.pixels, expected.pixels) << what;
        // These checks hold whatever the file looked like: the stored header is the 40-byte one
        // even when the file's was longer, the height is positive even for a top-down file, and
        // the image size is computed from stride and height.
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
    // `h` must be the positive row count, so callers with a top-down layout pass 7 where the
    // layout says -7. The padding bytes at the end of a row get pattern values as well, which lets
    // a comparison of whole blocks cover them.
    const uint64_t stride = engine::BitmapStride(w, bits);
    std::vector<uint8_t> rows(stride * h, 0);
    for (int y = 0; y < h; ++y) {
        for (uint64_t i = 0; i < stride; ++i) rows[stride * y + i] = image_test::Pattern(static_cast<int>(i), y, 1);
    }
    return rows;
}

TEST_F(BmpFile, ReadsNetpbmFilesWithTheirPixels) {
    for (int bits : {1, 4, 8, 24}) {
        // A width of 32 fills whole 4-byte units at each of these depths, while 13 and 37 need
        // padding: at 24 bits 13 pixels take 39 bytes in a stride of 40, and at 1 bit 37 pixels
        // take 5 bytes in a stride of 8.
        for (int width : {13, 32, 37}) {
            Pnm picture = image_test::MakePnm(width, 9, bits == 24 ? 3 : 1, bits == 1);
            if (bits == 4) {
                // Clearing the low four bits leaves at most 16 different values, as many as a
                // 4-bit palette can hold.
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
    // Despite the vector's name the entries are coloured: entry 100 has blue 100, green 155 and
    // red 50. Channels that differ make a swapped order show up in the comparison.
    for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    // Layouts are filled by position: width, height (negative for top-down), bits per pixel,
    // compression, header length, palette entry count, palette, gap before the rows, and the rows
    // in file order. An entry count of 0 goes with a full palette or with none. In the five-entry
    // case 7 pixels of 4 bits need a stride of 4, so three rows make 12 bytes; 0x41 gives indexes
    // 4 and 1, both inside the short palette.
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
    // Three pixels of 3 bytes take 9 bytes, padded to a stride of 12, so the two rows make 24
    // bytes and byte 12 starts the second one.
    BmpLayout layout{3, -2, 24, 0, 40, 0, {}, 0, std::vector<uint8_t>(24, 0)};
    layout.rows[0] = 11;  // first file row: the top of the picture
    layout.rows[12] = 22;
    page_image_test::WriteBytes(Path("td.bmp"), EncodeBmpBytes(layout));
    BITMAPPTR record;
    ASSERT_EQ(ReadBmpFile(Path("td.bmp").c_str(), &record), 0);
    EXPECT_EQ(record.header->biHeight, 2);
    EXPECT_EQ(record.bits[0], 22) << "the file's last row is the first stored row";
    EXPECT_EQ(record.bits[12], 11);
    // 24-bit pixels carry their own colours, so the record has no palette to point at.
    EXPECT_EQ(record.palette, nullptr);
    engine::BitmapRelease(&record);
    engine::BitmapRelease(&record);  // a released record stays released
    EXPECT_EQ(record.header, nullptr);
}

TEST_F(BmpFile, WrittenFilesReadBackInNetpbmAndInTheEngine) {
    struct Case {
        int bits;
        // Where the pixels start: 14 bytes of file header, 40 of info header and 4 per palette
        // entry. That makes 54 + 2 * 4 = 62 for 1 bit, 54 + 256 * 4 = 1078 for 8 bits, and 54
        // where there is no palette.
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
        // The data offset sits at byte 10 of the file header, which is not a multiple of 4, hence
        // the copy instead of a cast. The size check above keeps this read inside the string.
        std::memcpy(&offset, bytes.data() + 10, 4);
        EXPECT_EQ(offset, c.dataOffset) << c.bits;

        Pnm seen;
        ASSERT_TRUE(NetpbmReadBmp(file, &seen)) << c.bits;
        EXPECT_EQ(seen.pixels, RgbOfRecord(record).pixels) << c.bits << " bits as bmptopnm reads them";

        BITMAPPTR back;
        ASSERT_EQ(ReadBmpFile(file.c_str(), &back), 0);
        // Header, palette and pixels lie in one contiguous block, so a single memcmp covers all
        // three. For 8 bits that is 40 + 1024 + 16 * 7 = 1176 bytes. Padding bytes and each header
        // field have to survive the round trip too.
        const uint64_t block = 40 + 4ull * engine::BitmapColours(c.bits) + record.header->biSizeImage;
        EXPECT_EQ(std::memcmp(back.header, record.header, block), 0) << c.bits << " bits read back";
        engine::BitmapRelease(&back);
        image_test::FreeBlock(record);
    }
}

TEST_F(BmpFile, WriterRefusesWhatItCannotWrite) {
    const Pnm picture = image_test::MakePnm(5, 5, 1);
    BITMAPPTR record = image_test::RecordFromPnm(picture, 8);
    // A copy of the record's pointers, not of the block: clearing `bits` here leaves `record`
    // intact, and only `record` is freed.
    BITMAPPTR noBits = record;
    noBits.bits = nullptr;
    EXPECT_EQ(engine::WriteBmpFile(Path("x.bmp").c_str(), noBits), -1);
    // The directory in this path does not exist, so the file cannot be created; that has its own
    // code, distinct from the -1 for a record without pixels.
    EXPECT_EQ(engine::WriteBmpFile(Path("missing/x.bmp").c_str(), record), -2);
    EXPECT_EQ(engine::WriteBmpFileEx(Path("ex.bmp").c_str(), record), 0);
    image_test::FreeBlock(record);

    // The header starts as a made-up non-null pointer so that the check below can tell a cleared
    // record from an untouched one. The reader must overwrite it without following or freeing it.
    BITMAPPTR out{reinterpret_cast<engine::tagBITMAPINFOHEADER*>(1), nullptr, nullptr};
    EXPECT_EQ(ReadBmpFile(Path("none.bmp").c_str(), &out), engine::kBmpCannotOpen);
    EXPECT_EQ(out.header, nullptr) << "the record is cleared on every failure";
}

// Run-length codes of file-order rows of 8-bit (or, `nibbles`, 4-bit)
// indexes, as an image editor writes them: runs of one index where pixels
// repeat, absolute runs between, an end of line after each row and an end of
// picture.
std::vector<uint8_t> RunLengthCodes(const std::vector<uint8_t>& rows, int w, int h, bool nibbles) {
    const uint64_t stride = engine::BitmapStride(w, nibbles ? 4 : 8);
    // Index of one pixel. With two pixels to a byte the left one is in the high half: byte 0x41
    // gives 4 at an even x and 1 at the next.
    auto pixel = [&](int x, int y) {
        const uint8_t v = rows[stride * y + (nibbles ? x / 2 : x)];
        return nibbles ? (x % 2 == 0 ? v >> 4 : v & 0xF) : v;
    };
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            // A run stays within its row and stops at 255, the largest count that fits the code's
            // single byte.
            int run = 1;
            while (x + run < w && run < 255 && pixel(x + run, y) == pixel(x, y)) ++run;
            // An absolute run needs at least 3 pixels, because a 0 followed by 1 or 2 means end of
            // picture or a move. One or two leftover pixels are therefore written as runs: a final
            // 5, 6 becomes 1 5 1 6.
            if (run >= 2 || w - x < 3) {
                out.push_back(static_cast<uint8_t>(run));
                // A 4-bit run alternates between the two halves of its byte, so both halves hold
                // the same index to repeat one colour.
                out.push_back(static_cast<uint8_t>(nibbles ? pixel(x, y) << 4 | pixel(x, y) : pixel(x, y)));
                x += run;
                continue;
            }
            // The absolute run ends before a pixel equal to its predecessor, leaving the rest to a
            // repeat run. The row 1 2 3 3 3 gives 0 3 1 2 3, a padding 0, then 2 3 for the last
            // two pixels.
            int count = 3;  // an absolute run: 3 or more pixels as they are
            while (x + count < w && count < 255 && pixel(x + count, y) != pixel(x + count - 1, y)) ++count;
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(count));
            size_t bytes = 0;
            for (int i = 0; i < count; i += nibbles ? 2 : 1, ++bytes) {
                // With an odd count the last byte has no second pixel, and its low half is left 0.
                const int second = nibbles && i + 1 < count ? pixel(x + i + 1, y) : 0;
                out.push_back(static_cast<uint8_t>(nibbles ? pixel(x + i, y) << 4 | second : pixel(x + i, y)));
            }
            // The data of an absolute run is padded to an even number of bytes, which the count
            // does not include: five 4-bit pixels take 3 bytes and one of padding.
            if (bytes % 2 != 0) out.push_back(0);
            x += count;
        }
        out.push_back(0), out.push_back(0);
    }
    // End of picture; the last row has already had its own end of line.
    out.push_back(0), out.push_back(1);
    return out;
}

// Rows whose pixels repeat now and then, so that run-length codes have both
// kinds of run.
std::vector<uint8_t> RunnyRows(int w, int h, int bits) {
    std::vector<uint8_t> rows = PatternRows(w, h, bits);
    const uint64_t stride = engine::BitmapStride(w, bits);
    for (int y = 0; y < h; ++y) {
        for (uint64_t i = 0; i < stride; ++i) {
            // Overwrites every third group of 4 bytes, shifted by one group per row, so that
            // repeats start at different columns. At 4 bits the value is 0x55 because a run there
            // needs equal halves; 7 * y would give 0x0E in row 2, two different indexes.
            if ((i / 4 + y) % 3 == 0) rows[stride * y + i] = static_cast<uint8_t>(bits == 4 ? 0x55 : 7 * y);
        }
    }
    return rows;
}

// Every info header length an image editor writes (the 40-byte one, and the
// 52, 56, 108 and 124-byte ones whose further fields are skipped), each with
// plain rows, run lengths and the usual bit-field masks.
TEST_F(BmpFile, ReadsEveryInfoHeaderLengthWithItsCompressions) {
    std::vector<engine::tagRGBQUAD> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    constexpr int kW = 37, kH = 6;
    struct Encoding {
        const char* name;
        uint16_t bitCount;
        uint32_t compression;
        uint32_t masks[3];  // bit fields
    };
    const Encoding encodings[] = {
        {"8 bits", 8, 0, {}},
        {"8-bit run lengths", 8, 1, {}},
        {"4-bit run lengths", 4, 2, {}},
        {"16-bit fields 5-5-5", 16, 3, {0x7C00, 0x03E0, 0x001F}},
        {"32-bit fields", 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}},
        {"16-bit fields 5-6-5", 16, 3, {0xF800, 0x07E0, 0x001F}},
    };
    for (const Encoding& e : encodings) {
        // The block read from the file with the 40-byte header; the other
        // lengths must give the same block.
        std::vector<uint8_t> firstBlock;
        // 40 has to come first: it sets the block that the longer headers are compared with.
        for (const uint32_t headerSize : {40u, 52u, 56u, 108u, 124u}) {
            const std::string what = std::to_string(headerSize) + "-byte header, " + e.name;
            BmpLayout layout{kW, kH, e.bitCount, e.compression, headerSize, 0, {}, 0, RunnyRows(kW, kH, e.bitCount)};
            if (e.bitCount <= 8) {
                layout.palette.assign(palette.begin(), palette.begin() + (1 << e.bitCount));
            }
            // The masks follow a 40-byte header and lie inside the longer ones.
            if (e.compression == 3 && headerSize == 40) layout.gap = 12;
            // Kept apart because `layout.rows` may be replaced by run-length codes below, while
            // the 5-6-5 check needs the uncompressed pixels.
            const std::vector<uint8_t> plainRows = layout.rows;
            if (e.compression == 1 || e.compression == 2) {
                layout.rows = RunLengthCodes(plainRows, kW, kH, e.compression == 2);
            }
            std::vector<uint8_t> bytes = EncodeBmpBytes(layout);
            if (e.compression == 3) {
                // Offset 54 is 14 + 40, so one position serves both placements: the 12-byte gap
                // after a 40-byte header, or the fields inside a longer one.
                for (int i = 0; i < 3; ++i) page_image_test::Put32(bytes, 54 + 4 * i, e.masks[i]);
                // A 52-byte header ends at byte 66, so writing the alpha mask there would
                // overwrite the first pixels; from 56 bytes on the header has room for it.
                if (headerSize >= 56) page_image_test::Put32(bytes, 66, 0xFF000000u);  // alpha, ignored
            }
            const std::string file = Path("h.bmp");
            page_image_test::WriteBytes(file, bytes);
            BITMAPPTR record;
            ASSERT_EQ(ReadBmpFile(file.c_str(), &record), engine::kBmpReadOk) << what;
            // Run lengths and bit fields are both decoded on reading, so the stored block is
            // marked as uncompressed.
            EXPECT_EQ(record.header->biCompression, 0u) << what;
            const uint8_t* blockStart = reinterpret_cast<const uint8_t*>(record.header);
            const uint8_t* blockEnd = record.bits + record.header->biSizeImage;
            // Copied before the release, since the pointers into the record are of no use
            // afterwards.
            const std::vector<uint8_t> block(blockStart, blockEnd);
            engine::BitmapRelease(&record);
            if (headerSize != 40) {
                EXPECT_EQ(block, firstBlock) << what << ": not the block of the 40-byte header";
                // The lengths between 40 and 124 stop here, as equality with the first block is
                // enough for them. The shortest and the longest header go on to the independent
                // check of the colours.
                if (headerSize != 124) continue;
            }
            firstBlock = block;
            // This red mask picks out the 5-6-5 encoding, whose pixels are checked by hand below
            // because the engine's result has less green precision than the file.
            if (e.masks[0] != 0xF800) {
                ExpectSameAsNetpbm(file, what);
                continue;
            }
            // 5-6-5 pixels are kept as 5-5-5 (the lowest green bit dropped).
            std::vector<uint8_t> as555 = plainRows;
            const uint64_t stride = engine::BitmapStride(kW, 16);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    uint8_t* p = &as555[stride * y + 2 * x];
                    const uint32_t v = p[0] | p[1] << 8;
                    // Red moves from bits 11-15 down to 10-14, green loses its lowest bit, and
                    // blue stays. Full green, 0x07E0, becomes 0x03E0.
                    const uint32_t out = (v >> 11) << 10 | ((v >> 6) & 0x1F) << 5 | (v & 0x1F);
                    p[0] = static_cast<uint8_t>(out), p[1] = static_cast<uint8_t>(out >> 8);
                }
            }
            // The pixels are the tail of the block: 37 pixels of 2 bytes need a stride of 76, and
            // six rows make 456 bytes. The conversion above leaves the 2 padding bytes of each row
            // alone, so they are expected exactly as in the file.
            EXPECT_EQ(std::vector<uint8_t>(block.end() - static_cast<std::ptrdiff_t>(as555.size()), block.end()), as555)
                << what;
        }
    }
}

// Run lengths beyond the simple ones: moves, runs past the row's end, an
// early end of picture, and the files refused.
TEST_F(BmpFile, RunLengthEdges) {
    std::vector<engine::tagRGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // Builds a file 5 pixels wide from raw codes. Its rows are stored with a stride of 8 at 8 bits
    // and of 4 at 4 bits, which is how the expected rows below are laid out.
    auto file = [&](std::vector<uint8_t> codes, int32_t height, uint32_t compression) {
        BmpLayout layout{5, height, uint16_t(compression == 2 ? 4 : 8), compression, 108, 0, grey, 0, codes};
        if (compression == 2) layout.palette.resize(16);
        return EncodeBmpBytes(layout);
    };
    // In the first case 2 9 sets columns 0 and 1 of row 0, the move 0 2 2 1 leads from column 2 to
    // column 4 of row 1, and 1 8 sets that pixel, byte 8 + 4 = 12 of the rows. Pixels jumped over
    // are expected to be 0. In the 4-bit case five pixels of 0x12 read 1 2 1 2 1, stored as 0x12
    // 0x12 0x10.
    struct Case {
        const char* reason;
        std::vector<uint8_t> bytes;
        int16_t status;
        std::vector<uint8_t> rows;  // the stored rows when read (stride 8 or 4)
    } cases[] = {
        {"a move of 2 right and 1 up, then a run",
         file({2, 9, 0, 2, 2, 1, 1, 8, 0, 1}, 2, 1),
         engine::kBmpReadOk,
         {9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0}},
        {"a run and an absolute run past the row's end are cut",
         file({9, 4, 0, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0, 1}, 2, 1),
         engine::kBmpReadOk,
         {4, 4, 4, 4, 4, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}},
        {"4-bit runs alternate their two indexes",
         file({5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}, 2, 2),
         engine::kBmpReadOk,
         {0x12, 0x12, 0x10, 0, 0x34, 0x50, 0, 0}},
        {"codes that stop before the end of picture", file({5, 1, 0, 0, 5}, 2, 1), engine::kBmpShortRows, {}},
        {"an absolute run cut short", file({0, 5, 1, 2}, 2, 1), engine::kBmpShortRows, {}},
        {"top-down run lengths", file({5, 1, 0, 1}, -2, 1), engine::kBmpUnsupported, {}},
        {"8-bit run lengths of 4-bit pixels",
         [&] {
             std::vector<uint8_t> d = file({5, 1, 0, 1}, 2, 2);
             // Byte 30 holds the compression. The file was built as 4-bit run lengths, and
             // changing only this field makes it disagree with the bit count.
             page_image_test::Put32(d, 30, 1);
             return d;
         }(),
         engine::kBmpUnsupported,
         {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> exact(c.bytes);
        exact.shrink_to_fit();
        BITMAPPTR record;
        ASSERT_EQ(engine::ReadBmpBytes(exact.data(), exact.size(), &record), c.status) << c.reason;
        // A refused file leaves no block behind, so there are no rows to compare and nothing to
        // release.
        if (c.status != engine::kBmpReadOk) continue;
        EXPECT_EQ(std::vector<uint8_t>(record.bits, record.bits + c.rows.size()), c.rows) << c.reason;
        engine::BitmapRelease(&record);
    }
}

// Headers the reader refuses: compression it does not decode, masks other
// than the usual ones, and run lengths far too short for their picture.
TEST_F(BmpFile, RefusesUnknownBitFieldsAndForgedRunLengths) {
    // Masks are written from byte 54 whatever the header length. A 44-byte header ends at byte 58,
    // so only the first mask lies inside it and the other two fall on the rows.
    auto bitFields = [](uint32_t headerSize, uint16_t bitCount, std::vector<uint32_t> masks) {
        BmpLayout layout{
            4, 2, bitCount, 3, headerSize, 0, {}, headerSize == 40 ? 12u : 0u, PatternRows(4, 2, bitCount)};
        std::vector<uint8_t> d = EncodeBmpBytes(layout);
        for (size_t i = 0; i < masks.size(); ++i) page_image_test::Put32(d, 54 + 4 * i, masks[i]);
        return d;
    };
    // The entries keep their zero values: the file is refused for its size, so the palette only
    // has to be present.
    std::vector<engine::tagRGBQUAD> grey(256);
    // 8192 x 8192 pixels in 3 bytes of codes: an end of picture at once.
    BmpLayout forged{8192, 8192, 8, 1, 40, 0, grey, 0, {0, 1, 0}};
    struct Case {
        const char* reason;
        std::vector<uint8_t> bytes;
        int16_t status;
    } cases[] = {
        {"blue and red masks swapped", bitFields(124, 32, {0xFF, 0xFF00, 0xFF0000}), engine::kBmpUnsupported},
        {"16-bit masks of 4-4-4", bitFields(108, 16, {0xF00, 0xF0, 0xF}), engine::kBmpUnsupported},
        {"bit fields of 24-bit pixels", bitFields(40, 24, {0xFF0000, 0xFF00, 0xFF}), engine::kBmpUnsupported},
        {"bit fields of an OS/2 header (a Huffman code there)", bitFields(64, 32, {0xFF0000, 0xFF00, 0xFF}),
         engine::kBmpUnsupported},
        {"masks cut by a 44-byte header", bitFields(44, 32, {0xFF0000, 0xFF00, 0xFF}), engine::kBmpUnsupported},
        {"masks beyond the file's end",
         [&] {
             std::vector<uint8_t> d = bitFields(40, 32, {0xFF0000, 0xFF00, 0xFF});
             // 58 bytes leave room for the first mask only; the status is the one used for a
             // palette cut short.
             d.resize(58);
             return d;
         }(),
         engine::kBmpShortPalette},
        {"alpha-bit-field compression",
         [&] {
             std::vector<uint8_t> d = bitFields(124, 32, {0xFF0000, 0xFF00, 0xFF});
             page_image_test::Put32(d, 30, 6);
             return d;
         }(),
         engine::kBmpUnsupported},
        {"64 megapixels of run lengths in three bytes", EncodeBmpBytes(forged), engine::kBmpBeyondFile},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> exact(c.bytes);
        exact.shrink_to_fit();
        BITMAPPTR record;
        EXPECT_EQ(engine::ReadBmpBytes(exact.data(), exact.size(), &record), c.status) << c.reason;
        EXPECT_EQ(record.header, nullptr) << c.reason;
    }
}

// A valid 8-bit file of 13 x 9 pixels and its mutations.
TEST_F(BmpFile, MalformedFilesFailCleanly) {
    std::vector<engine::tagRGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // The file has 14 + 40 + 1024 bytes before its rows and 16 * 9 = 144 bytes of rows, 1222 in
    // all. Each mutation below starts from a fresh copy of it.
    const std::vector<uint8_t> good = EncodeBmpBytes({13, 9, 8, 0, 40, 0, grey, 0, PatternRows(13, 9, 8)});
    auto with32 = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> d = good;
        page_image_test::Put32(d, at, v);
        return d;
    };
    auto with16 = [&](size_t at, uint16_t v) {
        std::vector<uint8_t> d = good;
        // Fields are little-endian: 0x5A4D is stored as the bytes 0x4D 0x5A.
        d[at] = static_cast<uint8_t>(v), d[at + 1] = static_cast<uint8_t>(v >> 8);
        return d;
    };
    // `size` must not exceed the length of the good file, or the end iterator would pass its end.
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    auto sides = [&](uint32_t width, uint32_t height) {
        std::vector<uint8_t> d = with32(18, width);
        page_image_test::Put32(d, 22, height);
        return d;
    };
    // The patched offsets are 0 magic, 10 data offset, 14 header size, 18 width, 22 height, 28 bit
    // count, 30 compression, 34 image size and 46 colours used. Which check comes first decides
    // the status: a side of 40000 is unsupported, while 30000 x 30000 passes that test and fails
    // on its area. Height 32767 passes both, but needs 16 * 32767 bytes of rows where the file has
    // 144. Data offset 60 falls inside the palette, which runs from byte 54 to 1078.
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
        {"JPEG-compressed", with32(30, 4), engine::kBmpUnsupported},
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
        // Reading from disk and reading from memory must agree on the status of each case.
        EXPECT_EQ(ReadBmpFile(file.c_str(), &record), c.status) << c.reason;
        // The same bytes in memory, read from an allocation of exactly
        // their size so that the sanitizer sees any read beyond them.
        std::vector<uint8_t> exact(c.bytes);
        exact.shrink_to_fit();
        BITMAPPTR fromMemory;
        EXPECT_EQ(engine::ReadBmpBytes(exact.data(), exact.size(), &fromMemory), c.status) << c.reason;
        for (BITMAPPTR* r : {&record, &fromMemory}) {
            if (c.status == engine::kBmpReadOk) {
                // The size is worked out from the sides, 16 bytes by 9 rows, even when the file's
                // own field says 0 or 0xFFFFFFFF.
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
