/*
 * Checks the conversions between code pages, UTF-8, 16-bit units and 32-bit code points, mostly
 * through tables of inputs with their expected outputs. Helpers fill the output with a marker
 * value before each call, so that a missing terminator or an untouched buffer shows up in the
 * result. The private-use tests go through the mapping in both directions and check the order of
 * its tables. The surrogate tests fix the order of the two halves, which differs between the
 * conversion from UTF-8 and the one from code points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/private_use.h"
#include "base/utf8_convert.h"

namespace {

using namespace engine;

// Converts the text and returns the units before the first zero. The buffer has one unit per input
// byte plus one for the terminator, and starts as 0xFFFF; without a terminator the fill would stay
// in the result and fail the comparison.
std::vector<uint16_t> Utf16Of(const std::string& utf8) {
    std::vector<uint16_t> out(utf8.size() + 1, 0xFFFF);
    EXPECT_EQ(Utf8ToUtf16(out.data(), reinterpret_cast<const uint8_t*>(utf8.data()), static_cast<int32_t>(utf8.size())),
              1);
    out.resize(std::find(out.begin(), out.end(), 0) - out.begin());
    return out;
}

TEST(Utf8ToUtf16, Sequences) {
    struct Case {
        std::string in;
        std::vector<uint16_t> out;
        const char* reason;
    } cases[] = {
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, "beyond the BMP: surrogate pair, high first"},
        {"A\xC3\xA9\xE4\xB8\xAD", {'A', 0xE9, 0x4E2D}, "one, two and three bytes"},
        {"a\x80z", {'a'}, "a continuation byte in lead position ends the text"},
        {"\xE4\xB8Zq",
         {0x138, 'q'},
         "(0xE4 - 0xE0) << 6 | 0x38: a short sequence keeps its value so far; the stray byte is dropped"},
        {"\xF7\xBF\xBF\xBFz", {}, "a value above U+10FFFF ends the text"},
    };
    // In the emoji row 0x1F600 - 0x10000 is 0xF600; shifted right by 10 it gives 0x3D for the high
    // half 0xD83D, and the low ten bits 0x200 give 0xDE00.
    for (const auto& c : cases) EXPECT_EQ(Utf16Of(c.in), c.out) << c.reason;
}

TEST(EncodeUtf8Unit, Lengths) {
    uint8_t out[3];
    EXPECT_EQ(EncodeUtf8Unit(out, 'x'), 1);
    EXPECT_EQ(EncodeUtf8Unit(out, 0xE9), 2);
    EXPECT_EQ(std::memcmp(out, "\xC3\xA9", 2), 0);
    EXPECT_EQ(EncodeUtf8Unit(out, 0x4E2D), 3);
    EXPECT_EQ(std::memcmp(out, "\xE4\xB8\xAD", 3), 0);
}

// Runs one conversion into a buffer of exactly size bytes filled with 0xEE. If no zero byte is
// found, the call wrote no terminator, and the marker text is returned in place of the output.
std::string ToUtf8(int codePage, const std::string& in, int32_t size, int* result) {
    std::vector<uint8_t> out(size, 0xEE);
    *result = ConvertCodePageToUtf8(out.data(), size, reinterpret_cast<const uint8_t*>(in.data()),
                                    static_cast<int32_t>(in.size()), codePage);
    const auto end = std::find(out.begin(), out.end(), 0);
    return end == out.end() ? "(not terminated)" : std::string(out.begin(), end);
}

TEST(CodePageToUtf8, ConvertsAndStopsCleanly) {
    struct Case {
        int codePage;
        std::string in;
        // With size 5 a double-byte conversion stops after one three-byte character: it goes on
        // while at least four bytes are left, and now there are two. Latin-1 stops after "caf",
        // since two more bytes and the zero would need six.
        int32_t size;
        std::string out;
        int result;
        const char* reason;
    } cases[] = {
        {932,
         "\x93\xfa\x96\x7b"
         "a",
         32,
         "\xE6\x97\xA5\xE6\x9C\xAC"
         "a",
         0, "Shift-JIS kanji"},
        {932, "\xb1", 32, "\xEF\xBD\xB1", 0, "half-width katakana"},
        {932, "\x93\xfa\x96\x7b", 5, "\xE6\x97\xA5", 0, "Shift-JIS output full: result 0"},
        {950, "\xa4\xa4\xa4\xe5", 32, "\xE4\xB8\xAD\xE6\x96\x87", 0, "Big5"},
        {950, "\xa4\xa4\xa4\xe5", 5, "\xE4\xB8\xAD", 1, "Big5 output full: result 1"},
        {950, "\x81\x40", 32, "", 1, "pair below the Big5 table"},
        {936, "\xd6\xd0", 32, "\xE4\xB8\xAD", 0, "GB2312"},
        {936, "\xd6", 32, "", 0, "a lead byte at the end"},
        {28591, "caf\xe9", 32, "caf\xC3\xA9", 0, "Latin-1"},
        {28591, "caf\xe9", 5, "caf", 1, "no room for two bytes"},
        {65001, "abc", 4, "abc", 0, "UTF-8 copy"},
        {65001, "abc", 3, "(not terminated)", 1, "UTF-8 does not fit: nothing written"},
        {1252, "abc", 8, "(not terminated)", 1, "unknown code page: nothing written"},
    };
    for (const auto& c : cases) {
        // The start value -1 is neither of the two results, so it cannot pass for one.
        int result = -1;
        const std::string out = ToUtf8(c.codePage, c.in, c.size, &result);
        EXPECT_EQ(out, c.out) << c.reason;
        EXPECT_EQ(result, c.result) << c.reason;
    }
}

// Checks single pairs in both directions, among them 0x9FC7, a code point that itself fits in 16
// bits.
TEST(PrivateUse, TellingPairsBothWays) {
    struct Pair {
        uint16_t unit;
        uint32_t codePoint;
    } pairs[] = {{0xE000, 0x20547}, {0xE002, 0x205DF}, {0xF7EE, 0x27607}, {0xF2C6, 0x9FC7}};
    for (const auto& p : pairs) {
        uint32_t cp = 0;
        PrivateUseToCodePoint(nullptr, &p.unit, &cp, 1);
        EXPECT_EQ(cp, p.codePoint);
        uint16_t unit = 0;
        UnicodeToPrivateUse(nullptr, &p.codePoint, &unit, 1);
        EXPECT_EQ(unit, p.unit);
    }
    const uint16_t other = 0xE001;
    uint32_t cp = 0;
    PrivateUseToCodePoint(nullptr, &other, &cp, 1);
    EXPECT_EQ(cp, 0xE001u) << "not in the table: copied";
    const uint32_t plain = 0x1F600;
    uint16_t unit = 0;
    UnicodeToPrivateUse(nullptr, &plain, &unit, 1);
    EXPECT_EQ(unit, 0xF600) << "not in the table: low 16 bits";
}

// Strictly rising keys rule out duplicates in either table. Sending each code point of the by-unit
// table back through UnicodeToPrivateUse must then return the unit it is listed with.
TEST(PrivateUse, TablesAreSortedInversesOfEachOther) {
    ASSERT_EQ(kPrivateUsePairCount, 1718);
    int bmp = 0;
    for (int32_t i = 0; i < kPrivateUsePairCount; ++i) {
        if (i > 0) {
            EXPECT_LT(kPrivateUseByUnit[i - 1].unit, kPrivateUseByUnit[i].unit);
            EXPECT_LT(kPrivateUseByCodePoint[i - 1].codePoint, kPrivateUseByCodePoint[i].codePoint);
        }
        uint16_t unit = 0;
        UnicodeToPrivateUse(nullptr, &kPrivateUseByUnit[i].codePoint, &unit, 1);
        EXPECT_EQ(unit, kPrivateUseByUnit[i].unit);
        EXPECT_GE(kPrivateUseByUnit[i].unit, 0xE000);
        EXPECT_LE(kPrivateUseByUnit[i].unit, 0xF7EE);
        // Counts the pairs whose code point lies inside the BMP; the comparison adds 1 or 0.
        bmp += kPrivateUseByUnit[i].codePoint < 0x10000;
    }
    EXPECT_EQ(bmp, 5);
}

// The order here is the reverse of what Utf8ToUtf16 writes, so the outputs of the two conversions
// are not interchangeable.
TEST(CodePointsToUtf16, LowSurrogateFirstAndRoundTrip) {
    const uint32_t emoji[] = {0x1F600};
    uint16_t units[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    EXPECT_EQ(CodePointsToUtf16(nullptr, emoji, units, 1), 2);
    EXPECT_EQ(units[0], 0xDE00) << "low surrogate first";
    EXPECT_EQ(units[1], 0xD83D);
    EXPECT_EQ(units[2], 0);
    EXPECT_EQ(units[3], 0);

    uint32_t back[3] = {1, 1, 1};
    EXPECT_EQ(Utf16ToCodePoints(nullptr, units, back, 2), 1);
    EXPECT_EQ(back[0], 0x1F600u);
    EXPECT_EQ(back[1], 0u);

    const uint32_t mixed[] = {0x41, 0x1F600, 0x4E2D, 0x10FFFF};
    uint16_t out[10];
    const int32_t n = CodePointsToUtf16(nullptr, mixed, out, 4);
    // Two values inside the BMP take one unit each and two beyond it take two each: 1 + 2 + 1 + 2
    // = 6.
    EXPECT_EQ(n, 6);
    uint32_t again[7];
    ASSERT_EQ(Utf16ToCodePoints(nullptr, out, again, n), 4);
    EXPECT_TRUE(std::equal(mixed, mixed + 4, again));

    const uint32_t a[] = {0x41};
    EXPECT_EQ(CodePointsToUtf16(nullptr, a, units, 1), 1);
    EXPECT_EQ(units[0], 0x41);
    EXPECT_EQ(units[1], 0);
    EXPECT_EQ(units[2], 0);
}

// A low surrogate may open a pair, so the converter has to look at the following unit. The first
// call lets it see a zero there, which is not counted in the result; the second ends the input at
// the surrogate itself.
TEST(Utf16ToCodePoints, LoneLowSurrogateAtTheEnd) {
    const uint16_t units[] = {0x41, 0xDC00, 0};
    uint32_t out[3];
    EXPECT_EQ(Utf16ToCodePoints(nullptr, units, out, 3), 2) << "a zero unit after a low surrogate keeps it";
    EXPECT_EQ(out[1], 0xDC00u);
    EXPECT_EQ(Utf16ToCodePoints(nullptr, units, out, 2), 2) << "never reads past the count";
    EXPECT_EQ(out[1], 0xDC00u);
}

}  // namespace
