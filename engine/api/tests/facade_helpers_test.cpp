/*
 * Checks the facade helpers that work on plain memory: cutting a one-bit picture from RGBA data,
 * copying BMP bytes into a record, turning engine codes into UTF-16, and parsing the engine's unit
 * buffers into phrases and character boxes. Small builders make the input in memory, and the
 * expected values are either worked out by hand or taken from a direct engine call with the same
 * arguments. The refusal tests run through tables of damaged variants of a valid input. Buffers
 * handed to the parsers are trimmed to their content, so that a bounds check that comes too late
 * shows up as a read outside the allocation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/facade/qx_ocr_controller.h"
#include "base/image/binarize.h"
#include "base/image/bmp_file.h"
#include "base/private_use.h"

namespace engine {
namespace {

using Controller = QXOCRController;

// Bottom-up RGBA rows of a w x h picture: a dark square on light ground.
std::vector<uint8_t> SquarePicture(int w, int h) {
    // The fill covers all four channels, and the loops below darken only the first three, so the
    // fourth stays 230 everywhere.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 230);
    // The square takes the middle half of both axes: for 100 x 100 that is rows and columns 25 to
    // 74.
    for (int y = h / 4; y < 3 * h / 4; ++y) {
        for (int x = w / 4; x < 3 * w / 4; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = 20;
        }
    }
    return rgba;
}

// Copies the whole stored pixel area, row padding included, so that comparing two results also
// compares the bytes beyond the last pixel of each row. The stride is taken for one bit per pixel,
// so only binarised records may be passed.
std::vector<uint8_t> Bits(const BITMAPPTR& image) {
    const uint64_t bytes = BitmapStride(image.header->biWidth, 1) * image.header->biHeight;
    return {image.bits, image.bits + bytes};
}

// The facade takes a clip as x, y, width and height, the engine a box whose right and bottom
// pixels still belong to it. The clip {10, 20, 30, 40} therefore ends at 10 + 30 - 1 = 39 and 20 +
// 40 - 1 = 59. With interpolation 1 both sides of the result double, from 30 x 40 to 60 x 80.
TEST(FacadeImages, BinarisationOfAClipEqualsTheEngineCallOnItsBox) {
    Controller& facade = Controller::sharedInstance();
    const std::vector<uint8_t> rgba = SquarePicture(100, 100);
    for (const int interpolation : {0, 1}) {
        BITMAPPTR out;
        ASSERT_TRUE(facade.getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(
            &out, rgba.data(), rgba.size(), 100, 100, {10, 20, 30, 40}, interpolation));
        EXPECT_EQ(out.header->biBitCount, 1);
        EXPECT_EQ(out.header->biWidth, 30 * (interpolation + 1));
        EXPECT_EQ(out.header->biHeight, 40 * (interpolation + 1));

        // The engine's own call on the inclusive box (10, 20, 39, 59).
        const BinClipRect box{10, 20, 39, 59};
        EXPECT_EQ(Controller::BinarizationBox({10, 20, 30, 40}).right, box.right);
        EXPECT_EQ(Controller::BinarizationBox({10, 20, 30, 40}).bottom, box.bottom);
        BITMAPPTR direct;
        // The target takes its size from the facade's result, which was checked above, so both
        // records have the same stride and can be compared byte by byte.
        ASSERT_TRUE(BitmapCreate(&direct, out.header->biWidth, out.header->biHeight, 1, 0, 0));
        // The engine call is made twice: without target and work area it returns the bytes of work
        // area it needs, and with both it does the binarisation. A negative result means failure,
        // hence the check for at least 0.
        const int64_t work = BinarizeBuffer(100, 100, 32, rgba.data(), nullptr, nullptr, box, interpolation != 0);
        std::vector<uint8_t> area(static_cast<size_t>(work), 0);
        ASSERT_GE(BinarizeBuffer(100, 100, 32, rgba.data(), &direct, area.data(), box, interpolation != 0), 0);
        EXPECT_EQ(Bits(out), Bits(direct)) << "interpolation " << interpolation;
        // Freeing through the facade must also clear the caller's header pointer, so that no
        // dangling address is left in the struct.
        facade.freeBinarizationBitmap(&out);
        EXPECT_EQ(out.header, nullptr);
        BitmapRelease(&direct);
    }
}

// The picture is 100 x 100, so valid data has 40000 bytes. The clip at x 80 with width 30 would
// end at 110. The last case asks for a single pixel that lies within the 400 bytes given and is
// still refused: the size is checked against the whole picture, not against the clip.
TEST(FacadeImages, BinarisationRefusesBadClipsAndShortData) {
    Controller& facade = Controller::sharedInstance();
    const std::vector<uint8_t> rgba = SquarePicture(100, 100);
    struct Case {
        const char* reason;
        Controller::ClipRect clip;
        size_t size;
    } cases[] = {
        {"width 0", {10, 20, 0, 40}, rgba.size()},
        {"height 0", {10, 20, 30, 0}, rgba.size()},
        {"reaches beyond the right edge", {80, 20, 30, 40}, rgba.size()},
        {"reaches beyond the bottom", {10, 70, 30, 40}, rgba.size()},
        {"starts left of the image", {-1, 20, 30, 40}, rgba.size()},
        {"less than one pixel wide", {10, 20, 0.5, 40}, rgba.size()},
        {"data one byte short of its rows", {10, 20, 30, 40}, rgba.size() - 1},
        {"data of one row", {0, 0, 1, 1}, 400},
    };
    for (const Case& c : cases) {
        // The refused data is a copy of exactly the given size, so that the
        // sanitizer sees any read beyond it.
        const std::vector<uint8_t> data(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(c.size));
        // The header starts as a recognisable address that is never followed. If the call cleared
        // or filled the struct before refusing, the comparison below would fail, which a null
        // start value could not show.
        BITMAPPTR out{reinterpret_cast<tagBITMAPINFOHEADER*>(0x10), nullptr, nullptr};
        EXPECT_FALSE(facade.getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(
            &out, data.data(), data.size(), 100, 100, c.clip, 0))
            << c.reason;
        EXPECT_EQ(out.header, reinterpret_cast<tagBITMAPINFOHEADER*>(0x10)) << c.reason << ": out left alone";
    }
    EXPECT_FALSE(facade.getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(
        nullptr, rgba.data(), rgba.size(), 100, 100, {0, 0, 10, 10}, 0));
}

// A 24-bit BMP file of a 2 x |height| picture whose row r (in file order)
// is filled with the byte r + 1.
std::vector<uint8_t> BmpFile(int32_t height) {
    // A negative height marks rows stored top first, so only its magnitude counts the rows.
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    // The pixels follow 14 + 40 bytes of headers. Two pixels of 3 bytes make 6, padded to a
    // multiple of four gives 8 bytes a row; three rows make a file of 78 bytes.
    std::vector<uint8_t> d(54 + 8 * rows, 0);
    // Writes the value least significant byte first, whatever the byte order of the machine
    // running the test.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    d[0] = 'B', d[1] = 'M';
    put32(2, static_cast<uint32_t>(d.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    // The cast keeps the sign bits: -3 is stored as 0xFFFFFFFD and reads back as -3.
    put32(22, static_cast<uint32_t>(height));
    d[26] = 1;
    d[28] = 24;
    put32(34, 8 * rows);
    for (uint32_t r = 0; r < rows; ++r) std::memset(&d[54 + 8 * r], static_cast<int>(r + 1), 8);
    return d;
}

// Records hold their rows bottom first with a positive height. A file of height -3 carries the
// fills 1, 2, 3 from the top down, so its rows must be reversed to 3, 2, 1 and the height become
// 3. A file of height 3 is bottom first already and keeps its order.
TEST(FacadeImages, BmpBytesBecomeABottomUpCopy) {
    struct Case {
        int32_t height;
        std::vector<uint8_t> storedRowFills;  // bottom row first
    } cases[] = {
        {-3, {3, 2, 1}},
        {-2, {2, 1}},
        {-1, {1}},
        {3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = BmpFile(c.height);
        const std::vector<uint8_t> before = file;
        const BitmapRecordPtr record = Controller::imageMemoryFromImageData(file.data(), file.size());
        ASSERT_NE(record, nullptr) << c.height;
        EXPECT_EQ(record->header->biHeight, static_cast<int32_t>(c.storedRowFills.size()));
        // Rows are 8 bytes apart, and each is filled with one value, so its first byte identifies
        // it.
        for (size_t r = 0; r < c.storedRowFills.size(); ++r) EXPECT_EQ(record->bits[8 * r], c.storedRowFills[r]);
        EXPECT_EQ(file, before) << "the caller's bytes are not changed";
        EXPECT_TRUE(record->bits < file.data() || record->bits >= file.data() + file.size())
            << "the record owns its pixels";
    }
}

// Each case breaks one field or the length of a good 78-byte file. The extreme values matter for
// the arithmetic of the checks: the height 0x80000000 has no positive counterpart in 32 bits, and
// 30000 pixels would need 90000 bytes for one row.
TEST(FacadeImages, DamagedBmpBytesAreRefused) {
    // Takes the bytes by value, so the good file stays intact for the next case.
    auto with32 = [](std::vector<uint8_t> d, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return d;
    };
    const std::vector<uint8_t> good = BmpFile(-3);
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    struct Case {
        const char* reason;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no bytes", {}},
        {"file header only", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
        {"signature not BM", badMagic},
        {"header size beyond the data", with32(good, 14, 0x7FFFFFF0)},
        {"header size below 40", with32(good, 14, 12)},
        {"row offset beyond the data", with32(good, 10, 0xFFFFFF00u)},
        {"row offset inside the header", with32(good, 10, 20)},
        {"width far beyond the rows", with32(good, 18, 30000)},
        {"height of the most negative value", with32(good, 22, 0x80000000u)},
        {"height 0", with32(good, 22, 0)},
        {"rows cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const Case& c : cases) {
        // Copied and trimmed so that no spare capacity lies behind the last byte, where a read too
        // far would go unnoticed.
        std::vector<uint8_t> exact(c.bytes);
        exact.shrink_to_fit();
        EXPECT_EQ(Controller::imageMemoryFromImageData(exact.data(), exact.size()), nullptr) << c.reason;
    }
    EXPECT_EQ(Controller::imageMemoryFromImageData(nullptr, 100), nullptr);
}

TEST(FacadeImages, EngineCodesBecomeCharacters) {
    Controller& facade = Controller::sharedInstance();
    // A private-use code of the table that stands for a character beyond the
    // BMP.
    uint16_t privateUse = 0;
    uint32_t codePoint = 0;
    // Stops at the first entry beyond the BMP; a unit of 0 doubles as "none found yet", and the
    // assertion after the loop turns an empty search into a failure.
    for (int32_t i = 0; i < kPrivateUsePairCount && privateUse == 0; ++i) {
        if (kPrivateUseByUnit[i].codePoint > 0xFFFF) {
            privateUse = kPrivateUseByUnit[i].unit;
            codePoint = kPrivateUseByUnit[i].codePoint;
        }
    }
    ASSERT_NE(privateUse, 0);
    // The expected pair is worked out by the UTF-16 rule: take off 0x10000, then put the upper ten
    // bits on 0xD800 and the lower ten on 0xDC00. U+20000, for example, gives 0xD840 and 0xDC00.
    const char16_t high = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    const char16_t low = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    // The second unit is filled in some cases to show that it does not leak into the result. A
    // first unit of 0 gives an empty text that is still a value, while a null pointer gives no
    // value at all.
    struct Case {
        uint16_t units[2];  // only the first is read
        std::u16string expected;
    } cases[] = {
        {{0x41, 0x42}, u"A"},
        {{0x4E2D, 0}, u"\u4E2D"},
        {{0, 0x41}, u""},
        {{privateUse, 0x41}, std::u16string{high, low}},
    };
    for (const Case& c : cases) {
        const auto text = facade.stringConvertedToSurrogateFromWord(c.units);
        ASSERT_TRUE(text.has_value()) << c.units[0];
        EXPECT_EQ(*text, c.expected) << c.units[0];
    }
    EXPECT_FALSE(facade.stringConvertedToSurrogateFromWord(nullptr).has_value());
}

// Compares exactly, without tolerance, which suits boxes computed from whole units.
bool operator==(const PhraseRect& a, const PhraseRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A record is left, top, right, bottom, the text units, then 0 and 0xFFFF; 0xFFFE ends the list.
// The box 10, 20, 40, 32 becomes x 10, y 20, width 30, height 12. Only 0 followed by 0xFFFF closes
// a text, so a lone 0 stays part of it. A record cut before its 0xFFFF is dropped, and the records
// before it are kept.
TEST(FacadeReaders, PhraseRecordsWithinTheBuffer) {
    const std::vector<uint16_t> two = {10, 20, 40, 32, 97, 98, 0, 0xFFFF, 50, 20, 60, 32, 99, 0, 0xFFFF, 0xFFFE};
    struct Case {
        const char* reason;
        std::vector<uint16_t> units;
        std::vector<RecognizedPhrase> expected;
    } cases[] = {
        {"two records", two, {{{10, 20, 30, 12}, u"ab"}, {{50, 20, 10, 12}, u"c"}}},
        {"the list's end first", {0xFFFE, 10, 20, 40, 32, 97, 0, 0xFFFF}, {}},
        {"a zero inside the text not followed by the record end",
         {1, 2, 3, 4, 97, 0, 98, 0, 0xFFFF, 0xFFFE},
         {{{1, 2, 2, 2}, std::u16string(u"a\0b", 3)}}},
        {"the buffer ends inside the second record's text",
         std::vector<uint16_t>(two.begin(), two.begin() + 13),
         {{{10, 20, 30, 12}, u"ab"}}},
        {"the buffer ends after a record's closing zero", std::vector<uint16_t>(two.begin(), two.begin() + 7), {}},
        {"no list end: the buffer's end stops the reading",
         std::vector<uint16_t>(two.begin(), two.begin() + 15),
         {{{10, 20, 30, 12}, u"ab"}, {{50, 20, 10, 12}, u"c"}}},
        {"a box cut by the buffer's end", {1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        // An allocation of exactly the buffer, so that the sanitizer sees
        // any read beyond it.
        std::vector<uint16_t> exact(c.units);
        exact.shrink_to_fit();
        const auto got = Controller::ReadPhraseRecords(exact.data(), exact.size());
        ASSERT_EQ(got.size(), c.expected.size()) << c.reason;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i].rect == c.expected[i].rect) << c.reason << " " << i;
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.reason << " " << i;
        }
    }
}

// A character record is its code, then left, top, right and bottom; a code of 0 ends the list.
// Vertical readings were made on a turned picture, so the box 10, 20, 30, 60 is turned back with
// the extent 200: x is the top 20, y is 200 - 30 = 170, width is 60 - 20 = 40 and height is 30 -
// 10 = 20. The other two orientations keep the box as it stands.
TEST(FacadeReaders, CharacterBoxesTurnedBackForVerticalReadings) {
    Controller& facade = Controller::sharedInstance();
    const std::vector<uint16_t> record = {'x', 10, 20, 30, 60, 0};
    struct Case {
        int32_t orientation;
        PhraseRect expected;
    } cases[] = {
        {Controller::kFlowVertical, {20, 170, 40, 20}},
        {Controller::kFlowHorizontal, {10, 20, 20, 40}},
        {Controller::kFlowAutomatic, {10, 20, 20, 40}},
    };
    for (const Case& c : cases) {
        const auto got = facade.readCharBoxRecords(record.data(), record.size(), c.orientation, 200);
        ASSERT_EQ(got.size(), 1u) << c.orientation;
        EXPECT_TRUE(got[0].rect == c.expected) << c.orientation << ": " << got[0].rect.x << "," << got[0].rect.y << ","
                                               << got[0].rect.width << "," << got[0].rect.height;
        EXPECT_EQ(got[0].text, u"x");
    }
    // A box given right to left is made positive as well.
    const std::vector<uint16_t> reversed = {'y', 30, 20, 10, 60};
    const auto turned = facade.readCharBoxRecords(reversed.data(), reversed.size(), Controller::kFlowVertical, 200);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_TRUE(turned[0].rect == (PhraseRect{20, 170, 40, 20}));

    // Without a code-0 record the buffer's end stops the reading, also
    // inside a record.
    std::vector<uint16_t> unended = {'a', 1, 2, 3, 4, 'b', 5, 6};
    unended.shrink_to_fit();
    EXPECT_EQ(facade.readCharBoxRecords(unended.data(), unended.size(), Controller::kFlowHorizontal, 10).size(), 1u);
    const std::vector<uint16_t> none = {0, 1, 2, 3, 4};
    EXPECT_TRUE(facade.readCharBoxRecords(none.data(), none.size(), Controller::kFlowHorizontal, 10).empty());
}

TEST(FacadeReaders, VersionTextIsTheEngines) {
    char text[kOcrVersionSize] = {};
    OcrGetVersion(text);
    EXPECT_EQ(Controller::sharedInstance().versionNumber(), std::string(text));
    // A backward search starting at position 0 can match only there, so this tests for a prefix.
    EXPECT_EQ(Controller::sharedInstance().versionNumber().rfind("OcrEngine Version : ", 0), 0u);
}

}  // namespace
}  // namespace engine
