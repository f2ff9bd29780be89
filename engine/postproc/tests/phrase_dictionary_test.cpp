/*
 * Exercises the phrase dictionary from its first-character index through loading, look-up and
 * release to the refusal of damaged files. A file is a big-endian entry count, a table of that
 * many 32-bit offsets, and a record area in which each first character owns a run. Tests write
 * such files into a temporary folder and load them by code type into the one shared engine
 * dictionary. ListFolder releases that dictionary at both ends of its life, so no mapping leaks
 * into the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion_writer.h"
#include "list_fixture.h"

namespace {

using namespace engine;

std::string PhraseFile(std::initializer_list<const char*> phrases) {
    std::vector<std::u16string> words;
    for (const char* p : phrases) words.push_back(U(p));
    return chineseconv_tools::SegmentDictionaryBytes(words);
}

// Written by shifts, so the bytes come out high byte first whatever the host order.
std::string U32Be(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The index is a byte offset into the table, four per character, with the three ranges packed end
// to end. Kana U+3041 to U+30FE take slots 0-189, so U+4E00 starts at 190; U+9FA5 is slot 190 +
// 20901 = 21091, and U+AC00 follows at 21092.
TEST(PhraseDictionaryTest, FirstCharacterIndex) {
    const std::pair<uint16_t, uint32_t> cases[] = {
        {0x3041, 0},
        {0x30FE, 4 * 189},
        {0x4E00, 4 * 190},
        {0x9FA5, 4 * 21091},
        {0xAC00, 4 * 21092},
        {0xD7A3, 4 * 32263},
        {0x30FF, kNoPhraseIndex},
        {0x9FA6, kNoPhraseIndex},
        {0xD7A4, kNoPhraseIndex},
        {'A', kNoPhraseIndex},
    };
    for (const auto& [c, index] : cases) EXPECT_EQ(PhraseFirstCharIndex(c), index) << std::hex << c;
}

TEST(PhraseDictionaryTest, LoadsLooksUpAndReleases) {
    ListFolder dir;
    PhraseDictionary& d = EnginePhraseDictionary();
    // Code 5 reports success although nothing gets mapped, so a result of 1 alone does not prove
    // that a dictionary is present.
    EXPECT_EQ(LoadPhraseDictionary(&d, 5, dir.folder().c_str()), 1);
    EXPECT_EQ(LoadedPhraseDictionary(), nullptr);
    EXPECT_EQ(LoadPhraseDictionary(&d, 2, dir.folder().c_str()), 0);  // no phgbk30.dat

    dir.WriteBytes("phgbk30.dat", PhraseFile({"中国", "中国人", "学生", "日本語"}));
    ASSERT_EQ(LoadPhraseDictionary(&d, 2, dir.folder().c_str()), 1);
    EXPECT_EQ(LoadedPhraseDictionary(), d.base);
    EXPECT_TRUE(IsPhraseInDictionary(&d, P(U("中国人"))));
    EXPECT_TRUE(IsPhraseInDictionary(&d, P(U("学生"))));
    // Both characters occur in stored phrases, but the pair itself must be a record.
    EXPECT_FALSE(IsPhraseInDictionary(&d, P(U("中人"))));
    EXPECT_FALSE(IsPhraseInDictionary(&d, P(U("国中"))));
    EXPECT_TRUE(IsPhraseInDictionary(&d, P(U("国"))));  // any single ideograph
    EXPECT_FALSE(IsPhraseInDictionary(&d, P(U("A"))));
    EXPECT_FALSE(IsPhraseInDictionary(&d, P(U(""))));
    // Loading the same code again keeps the existing mapping, so the base pointer must not change.
    const uint8_t* base = d.base;
    EXPECT_EQ(LoadPhraseDictionary(&d, 2, dir.folder().c_str()), 1);
    EXPECT_EQ(d.base, base);

    // Another code type releases the file before mapping its own.
    dir.WriteBytes("phjis30.dat", PhraseFile({"書く", "食べる"}));
    ASSERT_EQ(LoadPhraseDictionary(&d, 3, dir.folder().c_str()), 1);
    EXPECT_FALSE(IsPhraseInDictionary(&d, P(U("学生"))));
    EXPECT_TRUE(IsPhraseInDictionary(&d, P(U("食べる"))));
    FreePhraseDictionary(&d);
    EXPECT_EQ(LoadedPhraseDictionary(), nullptr);
    EXPECT_FALSE(IsPhraseInDictionary(&d, P(U("食べる"))));
}

TEST(PhraseDictionaryTest, OneCharacterRecordMatchesThroughTheRunWalk) {
    // The run of 書 holds a record with L = 0 and the record for 書く.
    std::string bytes = U32Be(kPhraseOffsetEntries);
    // Dividing by 4 turns the byte offset back into a slot number, here 190 + 6392 = 6582.
    const uint32_t index = PhraseFirstCharIndex(u'書') / 4;
    // Each record is a length byte counting the bytes that follow, then the big-endian units after
    // the first character. The zero byte is appended separately because a string literal would end
    // at it.
    const std::string run = std::string(1, '\0') + std::string(1, '\x02') + "\x30\x4f";
    // A run extends from its own offset to that of the next slot. Slot 6582 holds 0 and slot 6583
    // holds 4, giving 書 all four bytes and leaving the other runs empty.
    for (uint32_t i = 0; i < kPhraseOffsetEntries; ++i) bytes += U32Be(i <= index ? 0 : 4);
    bytes += run;
    ASSERT_TRUE(CheckPhraseFile(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
    ListFolder dir;
    dir.WriteBytes("phjis30.dat", bytes);
    PhraseDictionary& d = EnginePhraseDictionary();
    ASSERT_EQ(LoadPhraseDictionary(&d, 3, dir.folder().c_str()), 1);
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;
    ASSERT_TRUE(FindPhraseRun(&d, u'書', &p, &end));
    EXPECT_EQ(p[0], 0);
    // The walk has to step over the empty record to reach 書く.
    EXPECT_TRUE(IsPhraseInDictionary(&d, P(U("書く"))));
}

TEST(PhraseDictionaryTest, KoreanLoadsItsListsOrNothing) {
    ListFolder dir;
    PhraseDictionary& d = EnginePhraseDictionary();
    dir.WriteBytes("phksc30.dat", PhraseFile({"학교", "학생"}));
    dir.WriteWide("ksc_grammar.dat", {"은", "는"});
    // Loading is all or nothing: the phrase file and grammar list exist, yet the absent root-word
    // list leaves none of the three loaded.
    EXPECT_EQ(LoadPhraseDictionary(&d, 4, dir.folder().c_str()), 0);  // no ksc_rootword.dat
    EXPECT_EQ(d.base, nullptr);
    EXPECT_EQ(KoreanGrammarList(), nullptr);
    EXPECT_EQ(RootWordList(), nullptr);
    dir.WriteWide("ksc_rootword.dat", {"학교", "생활"});
    ASSERT_EQ(LoadPhraseDictionary(&d, 4, dir.folder().c_str()), 1);
    EXPECT_NE(KoreanGrammarList(), nullptr);
    EXPECT_NE(RootWordList(), nullptr);
    // Releasing the dictionary empties the shared root-word list too.
    FreePhraseDictionary(&d);
    EXPECT_EQ(RootWordList(), nullptr);
    EXPECT_EQ(KoreanGrammarList(), nullptr);
}

TEST(PhraseDictionaryTest, CorruptFilesAreRefused) {
    const std::string good = PhraseFile({"中国", "学生"});
    std::string offsetPast = good;
    // Overwrites the offset in slot 200, after the 4-byte count, with a value far beyond this
    // small record area.
    offsetPast.replace(4 + 4 * 200, 4, U32Be(0x00FFFFFF));
    std::string recordOverrun = good;
    // The first record of 中's run claims more bytes than the run holds.
    const uint32_t runStart = 4 + 4 * kPhraseOffsetEntries;
    // A length of 32 cannot fit, since 中国 needs only one length byte and two bytes for 国.
    recordOverrun[runStart + 0] = '\x20';
    // With a count of 100, the 400 zero bytes fill the table exactly, so only the count is at
    // fault. With 0xFFFFFFFF, 4 + 4 x count would wrap to 0 in 32 bits, so a size check done in
    // that width would miss it.
    const std::pair<std::string, const char*> cases[] = {
        {good.substr(0, 2), "two bytes"},
        {good.substr(0, 4 + 4 * 1000), "offset table cut"},
        {good.substr(0, good.size() - 1), "record area cut"},
        {U32Be(100) + std::string(400, '\0'), "fewer entries than the index needs"},
        {U32Be(0xFFFFFFFF) + std::string(400, '\0'), "entry count past the end"},
        {offsetPast, "offset past the record area"},
        {recordOverrun, "record past its run"},
    };
    for (const auto& [bytes, why] : cases) {
        SCOPED_TRACE(why);
        ListFolder dir;
        dir.WriteBytes("phbig30.dat", bytes);
        EXPECT_EQ(LoadPhraseDictionary(&EnginePhraseDictionary(), 1, dir.folder().c_str()), 0);
        EXPECT_EQ(LoadedPhraseDictionary(), nullptr);
        EXPECT_EQ(EnginePhraseDictionary().base, nullptr);
    }
}

}  // namespace
