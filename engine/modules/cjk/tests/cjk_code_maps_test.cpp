/*
 * Checks that the double-byte codes of four East Asian scripts and the engine's class numbers
 * translate into each other without loss. ClassOf and CodeOf hide which language module answers,
 * so one test body can loop over the scripts. Codes pass through CodeOfNational on the way in and
 * NationalOfCode on the way out. Picked codes are tried first, then a sweep of the double-byte
 * space, then iconv acts as an independent judge of what each code means.
 */
#include <gtest/gtest.h>

#include <string>

#include "iconv_decode.h"
#include "modules/chinese/chinese_module.h"
#include "modules/cjk/cjk_code_maps.h"
#include "modules/japanese/japanese_module.h"
#include "modules/korean/korean_module.h"

using namespace engine::cjk;

namespace {

// A code without a class gives -1, so the -2 after the switch matches no expected value if a
// script has no case here.
int32_t ClassOf(CjkScript s, uint16_t national) {
    const uint16_t code = CodeOfNational(national);
    switch (s) {
        case CjkScript::kTraditional: return engine::chinese::ChineseModule::CodeToClassIndex(code, kSetTraditional);
        case CjkScript::kSimplified: return engine::chinese::ChineseModule::CodeToClassIndex(code, kSetSimplified);
        case CjkScript::kJapanese: return engine::japanese::JapaneseModule::CodeToClassIndex(code);
        case CjkScript::kKorean: return engine::korean::KoreanModule::CodeToClassIndex(code);
    }
    return -2;
}

// The result stays in the engine's code form; callers apply NationalOfCode before comparing it
// with a national code.
uint16_t CodeOf(CjkScript s, int32_t cls) {
    switch (s) {
        case CjkScript::kTraditional: return engine::chinese::ChineseModule::ClassIndexToCode(cls, kSetTraditional);
        case CjkScript::kSimplified: return engine::chinese::ChineseModule::ClassIndexToCode(cls, kSetSimplified);
        case CjkScript::kJapanese: return engine::japanese::JapaneseModule::ClassIndexToCode(cls);
        case CjkScript::kKorean: return engine::korean::KoreanModule::ClassIndexToCode(cls);
    }
    return 0;
}

// The last class of the ranges the code maps cover.
int32_t LastMappedClass(CjkScript s) {
    // secondLevelEnd is exclusive, hence the minus one. For Korean the end is 2350 Hangul classes,
    // 0..2349, plus 4888 ideographs, 2350..7237.
    return s == CjkScript::kKorean ? 7237 : RangesOf(s).secondLevelEnd - 1;
}

// These are iconv's names. BIG5-HKSCS also assigns 0xF9D6..0xF9DC, the codes after plain Big5's
// last ideograph 0xF9D5, which the classes 13053..13059 need.
const char* Charset(CjkScript s) {
    switch (s) {
        case CjkScript::kTraditional: return "BIG5-HKSCS";
        case CjkScript::kSimplified: return "GBK";
        case CjkScript::kJapanese: return "CP932";
        case CjkScript::kKorean: return "EUC-KR";
    }
    return "";
}

}  // namespace

TEST(CjkCodeMaps, NamedCodesHaveTheirClasses) {
    struct Case {
        CjkScript script;
        uint16_t national;
        int32_t cls;
    };
    // The rows sit at the edges of ranges, where an offset slips first. A Big5 row holds 157 codes
    // (trails 40..7E, then A1..FE), so 0xC67E is 34 x 157 + 62 = 5400. A GB or Korean row holds
    // 94, so 0xD7F9 is 39 x 94 + 88 = 3754. The -1 rows are gaps, bad trail bytes or codes just
    // past an end.
    const Case cases[] = {
        {CjkScript::kTraditional, 0xA440, 0},     {CjkScript::kTraditional, 0xC67E, 5400},
        {CjkScript::kTraditional, 0xC940, 5401},  {CjkScript::kTraditional, 0xF9D5, 13052},
        {CjkScript::kTraditional, 0xF9DC, 13059}, {CjkScript::kTraditional, 0xC6A1, -1},
        {CjkScript::kTraditional, 0xC93F, -1},    {CjkScript::kTraditional, 0xA47F, -1},  // no Big5 trail
        {CjkScript::kTraditional, 0xF9DD, -1},    {CjkScript::kSimplified, 0xB0A1, 0},
        {CjkScript::kSimplified, 0xD7F9, 3754},   {CjkScript::kSimplified, 0xD8A1, 3755},
        {CjkScript::kSimplified, 0xF7FE, 6762},   {CjkScript::kSimplified, 0xD7FA, -1},
        {CjkScript::kSimplified, 0xB1A0, -1},     {CjkScript::kJapanese, 0x8157, 0},
        {CjkScript::kJapanese, 0x81A7, 2},        {CjkScript::kJapanese, 0x82A0, 3},
        {CjkScript::kJapanese, 0x82A1, -1},       {CjkScript::kJapanese, 0x8394, 146},
        {CjkScript::kJapanese, 0x889F, 147},      {CjkScript::kJapanese, 0x9872, 3111},
        {CjkScript::kJapanese, 0x989F, 3112},     {CjkScript::kJapanese, 0x9FFC, 4521},
        {CjkScript::kJapanese, 0xE040, 4522},     {CjkScript::kJapanese, 0xEAA4, 6501},
        {CjkScript::kJapanese, 0x897F, -1},       {CjkScript::kJapanese, 0x9873, -1},
        {CjkScript::kKorean, 0xB0A1, 0},          {CjkScript::kKorean, 0xC8FE, 2349},
        {CjkScript::kKorean, 0xCAA1, 2350},       {CjkScript::kKorean, 0xECE9, 5618},
        {CjkScript::kKorean, 0xFDFE, 7237},       {CjkScript::kKorean, 0xC9A1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.national << " in script " << static_cast<int>(c.script));
        EXPECT_EQ(ClassOf(c.script, c.national), c.cls);
        if (c.cls >= 0) {
            EXPECT_EQ(NationalOfCode(CodeOf(c.script, c.cls)), c.national);
        }
    }
    EXPECT_EQ(CodeOf(CjkScript::kTraditional, 13060), kNoCode);
    EXPECT_EQ(CodeOf(CjkScript::kSimplified, 6763), kNoCode);
    EXPECT_EQ(CodeOf(CjkScript::kJapanese, 6502), kNoCode);
}

// Every class maps to a code of its set and back, and no two codes share a
// class: over every double-byte code, the classes found are each found once.
TEST(CjkCodeMaps, MapsAreBijective) {
    for (CjkScript s : {CjkScript::kTraditional, CjkScript::kSimplified, CjkScript::kJapanese, CjkScript::kKorean}) {
        SCOPED_TRACE(static_cast<int>(s));
        const int32_t last = LastMappedClass(s);
        std::vector<int> seen(static_cast<size_t>(last) + 1, 0);
        // The counter is an int because a uint16_t would wrap after 0xFFFF and never end the loop.
        for (int n = 0x8100; n <= 0xFFFF; ++n) {
            const int32_t cls = ClassOf(s, static_cast<uint16_t>(n));
            if (cls < 0) continue;
            // This must come before the count below, since a class past the last one would index
            // outside the vector.
            ASSERT_LE(cls, last) << std::hex << n;
            ++seen[static_cast<size_t>(cls)];
            ASSERT_EQ(NationalOfCode(CodeOf(s, cls)), n);
        }
        // A count of 0 is a class that no code reaches, and 2 or more means that codes share it.
        for (int32_t c = 0; c <= last; ++c) ASSERT_EQ(seen[static_cast<size_t>(c)], 1) << "class " << c;
    }
}

// Each mapped class decodes, in the system's own converters, to one
// character of its kind: ideographs for the ideograph ranges, kana for the
// Japanese kana classes, and Hangul syllables in ascending order.
TEST(CjkCodeMaps, ClassesAgreeWithIconv) {
    auto ideograph = [](uint32_t u) {
        return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0x20000 && u <= 0x2FFFF);
    };
    for (CjkScript s : {CjkScript::kTraditional, CjkScript::kSimplified, CjkScript::kJapanese, CjkScript::kKorean}) {
        SCOPED_TRACE(static_cast<int>(s));
        tools::IconvDecoder decoder(Charset(s));
        // A failed ASSERT leaves the whole test, so a charset that iconv can't open also ends the
        // scripts after it.
        ASSERT_TRUE(decoder.ok());
        uint32_t previousHangul = 0;
        int undecoded = 0;
        for (int32_t c = 0; c <= LastMappedClass(s); ++c) {
            const uint16_t n = NationalOfCode(CodeOf(s, c));
            const uint32_t u = tools::SingleCodePoint(
                decoder.decode(std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)}));
            if (s == CjkScript::kJapanese && c < 3) {
                EXPECT_TRUE(u == 0x4EDD || u == 0x3005 || u == 0x3012) << c;
            } else if (s == CjkScript::kJapanese && c < 147) {
                EXPECT_TRUE((u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30FA)) << c;
            } else if (s == CjkScript::kKorean && c < 2350) {
                // Strictly ascending order also rules out a repeated syllable. A code that fails
                // to decode gives 0 and fails here; only the ideograph branch below tolerates
                // that, by counting it.
                EXPECT_TRUE(u >= 0xAC00 && u <= 0xD7A3 && u > previousHangul) << c;
                previousHangul = u;
            } else if (u == 0) {
                ++undecoded;  // a code the converter leaves unassigned
            } else {
                EXPECT_TRUE(ideograph(u)) << "class " << c << " U+" << std::hex << u;
            }
        }
        // Only the tail of JIS level 2 has unassigned codes (row 84 of CP932
        // and the gaps of the E0-EA rows).
        if (s != CjkScript::kJapanese) {
            EXPECT_EQ(undecoded, 0);
        }
    }
    // The named pairs of the table.
    tools::IconvDecoder sjis("CP932");
    EXPECT_EQ(tools::SingleCodePoint(sjis.decode("\x98\x72")), 0x8155u);  // 腕
}

TEST(CjkCodeMaps, ExtendedTablesCoverEveryClass) {
    for (CjkScript s : {CjkScript::kTraditional, CjkScript::kSimplified, CjkScript::kJapanese, CjkScript::kKorean}) {
        const ClassRanges& r = RangesOf(s);
        // The classes from extraEnd up are reached only through the extended functions, and each
        // must survive the round trip.
        for (int32_t c = r.extraEnd; c < r.classCount; ++c) {
            const uint16_t code = ClassToCodeExtended(s, c);
            ASSERT_NE(code, kNoCode) << c;
            ASSERT_EQ(CodeToClassExtended(s, code), c) << static_cast<int>(s) << " class " << c;
        }
        // These pin the order of the ASCII classes: lowercase letters start right after the
        // symbols, uppercase ends the letters, digits follow, and then punctuation, with '`' at
        // offset 0 and '|' at offset 31.
        EXPECT_EQ(CodeToClassExtended(s, 'a'), r.symbolEnd);
        EXPECT_EQ(CodeToClassExtended(s, 'Z'), r.letterEnd - 1);
        EXPECT_EQ(CodeToClassExtended(s, '0'), r.letterEnd);
        EXPECT_EQ(CodeToClassExtended(s, '`'), r.digitEnd);
        EXPECT_EQ(CodeToClassExtended(s, '|'), r.digitEnd + 31);
    }
    // The same single byte has a class in one script and none in another, so the script must
    // choose the table.
    EXPECT_EQ(CodeToClassExtended(CjkScript::kJapanese, 0xAE), 6626);
    EXPECT_EQ(CodeToClassExtended(CjkScript::kKorean, 0xAE), -1);
    // The result is a position in the table, not a class. The three symbol classes come before the
    // kana, so 0x82A0 is class 3 but position 0, and 0x8394 is class 146 but position 143.
    EXPECT_EQ(FindSortedCode(kJapaneseKana.data(), 144, 0x82A0), 0);
    EXPECT_EQ(FindSortedCode(kJapaneseKana.data(), 144, 0x8394), 143);
    EXPECT_EQ(FindSortedCode(kJapaneseKana.data(), 144, 0x82A1), -1);
}

// The Korean symbols are the ten characters the shape filters name.
TEST(CjkCodeMaps, KoreanSymbolsAreTheNamedCharacters) {
    tools::IconvDecoder euc("EUC-KR");
    // Position matters: entry i of kKoreanSymbols, a national code, must decode to entry i here.
    const uint32_t expected[10] = {0x203B, 0x2015, 0x2026, 0x25CB, 0xFF5C, 0xFF5E, 0x2018, 0x2019, 0x00B7, 0x00B0};
    for (int i = 0; i < 10; ++i) {
        const uint16_t n = kKoreanSymbols[i];
        EXPECT_EQ(
            tools::SingleCodePoint(euc.decode(std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)})),
            expected[i])
            << i;
    }
}
