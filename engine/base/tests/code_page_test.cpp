/*
 * Checks conversion between code-page bytes and Unicode, and between ASCII and double-byte
 * full-width codes. Fixed cases cover the exceptions of each code type, and iconv acts as an
 * independent reference for whole single-byte pages. The width tests convert codes to full width
 * and back, and also cover the array versions, where byte order matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/code_page.h"
#include "base/code_table.h"
#include "iconv_decode.h"

namespace {

using namespace engine;

struct SingleByteCase {
    int16_t codeType;
    uint16_t code;
    uint16_t unicode;
    const char* reason;
};

// Some rules cut across code types: 0x99 becomes the trade mark sign even for Big5, while 0x5C
// becomes the yen sign for Shift-JIS but not for Big5. An undefined byte gives 0, and a byte below
// a page's table passes through unchanged.
TEST(SingleByteCodes, ConvertToUnicode) {
    const SingleByteCase cases[] = {
        {kCodeTurkish, 0xD0, 0x011E, "Turkish G breve"},
        {kCodeTurkish, 0xA8, 0xA8, "below the Turkish table: unchanged"},
        {kCodeCyrillic, 0xC0, 0x0410, "Cyrillic A"},
        {kCodeCyrillic, 0xA8, 0x0401, "Cyrillic IO outside the table"},
        {kCodeCyrillic, 0xB9, 0x2116, "numero sign"},
        {18, 0x8A, 0x0160, "Central European S caron"},
        {24, 0x81, 0x0000, "undefined Windows-1250 byte"},
        {kCodeGreek, 0xC1, 0x0391, "Greek Alpha"},
        {kCodeGreek, 0xB0, 0x0000, "Greek table zero position"},
        {kCodeGreek, 0x99, 0x2122, "0x99 is the trade mark sign in every type"},
        {kCodeBig5, 0x99, 0x2122, "also in a double-byte type"},
        {kCodeSjis, 0x5C, 0x00A5, "Shift-JIS backslash is the yen sign"},
        {kCodeBig5, 0x5C, 0x5C, "Big5 keeps the backslash"},
        {kCodeGb, 0xA9, 0xA9, "copyright sign unchanged"},
        {7, 0xE9, 0xE9, "Latin-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeToUnicode(c.code, c.codeType, 0), c.unicode) << c.reason;
}

// Every defined byte of a page's table agrees with iconv and comes back
// through UnicodeToCodePage.
TEST(SingleByteCodes, TablesAgreeWithIconvAndRoundTrip) {
    struct Page {
        int16_t codeType;
        const char* charset;
        int first;
    } pages[] = {{kCodeTurkish, "CP1254", 0xC0},
                 {kCodeCyrillic, "CP1251", 0xC0},
                 {20, "CP1250", 0x80},
                 {kCodeGreek, "CP1253", 0xA0}};
    for (const auto& page : pages) {
        tools::IconvDecoder decoder(page.charset);
        ASSERT_TRUE(decoder.ok());
        // The counter is an int so that it can reach 256 and end the loop; an 8-bit counter would
        // wrap to 0.
        for (int b = page.first; b <= 0xFF; ++b) {
            const uint16_t u = CodeToUnicode(static_cast<uint16_t>(b), page.codeType, 0);
            // A result of 0 marks an undefined byte, which has no character to compare. The three
            // symbol bytes are skipped too; 0x99 has its own checks in the case table and after
            // the loop.
            if (u == 0 || b == 0x99 || b == 0xA9 || b == 0xAE) continue;
            EXPECT_EQ(u, tools::SingleCodePoint(decoder.decode(std::string(1, static_cast<char>(b)))))
                << page.charset << " byte " << b;
            EXPECT_EQ(UnicodeToCodePage(u, page.codeType), b) << page.charset << " byte " << b;
        }
    }
    EXPECT_EQ(UnicodeToCodePage(0x2122, kCodeGreek), 0x99);
    EXPECT_EQ(UnicodeToCodePage(0x0386, kCodeGreek), 0xA2);
    EXPECT_EQ(UnicodeToCodePage(0x4E00, kCodeCyrillic), 0x4E00) << "unknown values stay";
}

// Big5 lower-case letters are split over two rows: a to v fill 0xA2E9 to 0xA2FE, and w continues
// at 0xA340. A character without a full-width form in the set, such as the space, comes back
// unchanged.
TEST(FullWidth, CodesOfEachWidthSet) {
    struct Case {
        uint16_t code;
        int16_t widthSet;
        uint16_t full;
    } cases[] = {
        {'a', kWidthBig5, 0xA2E9}, {'w', kWidthBig5, 0xA340}, {'z', kWidthBig5, 0xA343}, {'A', kWidthBig5, 0xA2CF},
        {'9', kWidthBig5, 0xA2B8}, {'!', kWidthBig5, 0xA149}, {'}', kWidthBig5, 0xA1A2}, {'$', kWidthGb, 0xA1E7},
        {'a', kWidthSjis, 0x8281}, {'=', kWidthSjis, 0x8181}, {'"', kWidthKsc, 0xA3A2},  {' ', kWidthKsc, ' '},
        {'.', kWidthGb, '.'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToFullWidthCode(c.code, c.widthSet), c.full) << c.code << " in set " << c.widthSet;
    }

    // The single-code function returns 'a' as 0xA2E9, but the array version stores 0xE9A2, with
    // the two bytes swapped.
    uint16_t codes[] = {'a', '!', ' ', 0xA4A4};
    EXPECT_EQ(ToFullWidthCodes(codes, 4, kWidthBig5), 1);
    EXPECT_EQ(codes[0], 0xE9A2) << "stored with the lead byte low";
    EXPECT_EQ(codes[1], 0x49A1);
    EXPECT_EQ(codes[2], 0x0020);
    EXPECT_EQ(codes[3], 0xA4A4) << "codes above 255 are left";
}

TEST(FullWidth, HalfWidthInvertsFullWidthForEveryAsciiGraphic) {
    for (int16_t w = 0; w < 4; ++w) {
        for (uint16_t c = 0x21; c < 0x7F; ++c) {
            const uint16_t full = ToFullWidthCode(c, w);
            // An unchanged code means this set has no full-width form, so there is nothing to
            // invert.
            if (full == c) continue;
            EXPECT_EQ(ToHalfWidthCode(full, w), c) << "set " << w << " char " << c;
        }
    }
    // The input has its lead byte in the high half, as ToFullWidthCode returns it, not in the
    // swapped order that ToFullWidthCodes stores.
    uint16_t codes[] = {0xA3C1, 'x'};
    ToHalfWidthCodes(codes, 2, kWidthGb);
    EXPECT_EQ(codes[0], 'A');
    EXPECT_EQ(codes[1], 'x');
}

// The call passes no count; the closing 0 ends the list. Of the two 5s, the first one's index is
// returned.
TEST(FindUnitIndex, FirstEqualUnitOrMinusOne) {
    const uint16_t list[] = {5, 7, 5, 0};
    EXPECT_EQ(FindUnitIndex(5, list), 0);
    EXPECT_EQ(FindUnitIndex(7, list), 1);
    EXPECT_EQ(FindUnitIndex(9, list), -1);
}

}  // namespace
