/*
 * Checks the mapped double-byte code tables: index arithmetic, loading and switching, bounds, and
 * the entries themselves. One group of tests writes small hand-made files, so an expected value
 * follows directly from an entry's position. The other runs the table builder once and compares
 * its files with iconv in both directions. LoadCodeTable sets a current table that later
 * CodeToUnicode calls read, so each test loads before it looks up and frees the table at its end.
 * Two-byte codes carry the lead byte in the low half: 0x40A4 is the byte pair A4 40.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/code_table.h"
#include "base/private_use.h"
#include "iconv_decode.h"
#include "testkit/temp_dir.h"

namespace {

using namespace engine;

// Writes each value low byte first, the order the tables are stored in, whatever the host's own
// order.
std::string TableBytes(const std::vector<uint16_t>& values) {
    std::string bytes;
    for (uint16_t v : values) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

// The loaders take the folder with its closing slash.
std::string Folder(const testkit::TempDir& dir) {
    return dir.path().string() + "/";
}

class CodeTableTest : public ::testing::Test {
protected:
    // The current table outlives a single call, so it is freed here for the next test. TearDown
    // runs before m_dir is destroyed, so the file is unmapped before its folder goes.
    void TearDown() override { FreeCodeTable(); }
    testkit::TempDir m_dir;
};

// A hand-made Big5 file whose first table holds each entry's index and whose
// second table holds the index plus 0x8000.
TEST_F(CodeTableTest, Big5IndexFormulaAndSecondTable) {
    // There are 118 leads, 0x89 to 0xFE, with 157 trails each: 63 from 0x40 to 0x7E and 94 from
    // 0xA1 to 0xFE. That makes 18,526 entries per table. A4 40 is (0xA4 - 0x89) * 157 = 27 * 157 =
    // 4239, and A4 A1 comes 63 entries later. The output set picks the first or second table.
    std::vector<uint16_t> values(2 * 18526);
    for (int i = 0; i < 18526; ++i) {
        values[i] = static_cast<uint16_t>(i);
        values[18526 + i] = static_cast<uint16_t>(0x8000 + i);
    }
    m_dir.write("tab_b5.dat", TableBytes(values));
    ASSERT_EQ(LoadCodeTable(kCodeBig5, Folder(m_dir).c_str()), 1);

    EXPECT_EQ(CodeToUnicode(0x40A4, kCodeBig5, kOutputSetBig5), 4239) << "A4 40: (0xA4-0x89)*157";
    EXPECT_EQ(CodeToUnicode(0x40A4, kCodeBig5, kOutputSetGb), 0x8000 + 4239) << "second table at byte 37,052";
    EXPECT_EQ(CodeToUnicode(0xA1A4, kCodeBig5, kOutputSetBig5), 4239 + 63) << "trail 0xA1 follows 0x7E";
    EXPECT_EQ(CodeToUnicode(0x7FA4, kCodeBig5, kOutputSetBig5), kNoCharacter) << "trail 0x7F has no entry";
    EXPECT_EQ(CodeToUnicode(0xA088, kCodeBig5, kOutputSetBig5), kNoCharacter) << "lead 0x88 is below the table";
}

// One full table is enough for a load to succeed, but a file one byte short of it fails. Loading
// another type first drops the current table, so after a failed load nothing is mapped and lookups
// give kNoCharacter rather than entries of the previous type.
TEST_F(CodeTableTest, SwitchingTypeUnmapsAndMissingOrShortFilesFail) {
    m_dir.write("tab_b5.dat", std::string(2 * 18526, '\0'));
    ASSERT_EQ(LoadCodeTable(kCodeBig5, Folder(m_dir).c_str()), 1);
    ASSERT_NE(CurrentCodeTable().base, nullptr);
    EXPECT_EQ(LoadCodeTable(kCodeBig5, Folder(m_dir).c_str()), 1) << "already mapped";
    EXPECT_EQ(LoadCodeTable(5, Folder(m_dir).c_str()), 1) << "a single-byte type needs no table";
    EXPECT_EQ(CurrentCodeTable().base, nullptr) << "the Big5 table was unmapped";

    EXPECT_EQ(LoadCodeTable(kCodeGb, Folder(m_dir).c_str()), 0) << "tab_gb.dat is missing";
    m_dir.write("tab_jp.dat", std::string(2 * 20034 - 1, '\0'));
    EXPECT_EQ(LoadCodeTable(kCodeSjis, Folder(m_dir).c_str()), 0) << "truncated table";
    EXPECT_EQ(CurrentCodeTable().base, nullptr);
    EXPECT_EQ(CodeToUnicode(0x4081, kCodeSjis, 0), kNoCharacter) << "no table mapped";
}

// A file with only its first table: lookups into the second table stay
// inside the file.
TEST_F(CodeTableTest, LookupChecksIndexAgainstFileSize) {
    // GB has 87 leads of 94 trails, 8178 entries. The pair F7 FE has index 86 * 94 + 93 = 8177,
    // the last one. In the second table that becomes 8178 + 8177 = 16,355, past the end of this
    // file.
    m_dir.write("tab_gb.dat", TableBytes(std::vector<uint16_t>(8178, 0x4E00)));
    ASSERT_EQ(LoadCodeTable(kCodeGb, Folder(m_dir).c_str()), 1);
    EXPECT_EQ(CodeToUnicode(0xFEF7, kCodeGb, kOutputSetGb), 0x4E00) << "last entry of the first table";
    EXPECT_EQ(CodeToUnicode(0xFEF7, kCodeGb, kOutputSetBig5), kNoCharacter) << "second table beyond the file";
}

// A few Korean punctuation codes are answered without a table.
TEST_F(CodeTableTest, KoreanPunctuationWithoutTable) {
    EXPECT_EQ(CodeToUnicode(0xA2A1, kCodeKsc, 0), 0x3001);
    EXPECT_EQ(CodeToUnicode(0xACA3, kCodeKsc, 0), 0xFF0C);
    EXPECT_EQ(CodeToUnicode(0xA6A1, kCodeKsc, 0), 0x2026) << "the ellipsis";
    EXPECT_EQ(CodeToUnicode(0xA4A1, kCodeKsc, 0), kNoCharacter);
    // The mapped file holds only zeros, so getting 0x3001 again shows that the answer did not come
    // from the table.
    m_dir.write("tab_ks.dat", std::string(2 * 7332, '\0'));
    ASSERT_EQ(LoadCodeTable(kCodeKsc, Folder(m_dir).c_str()), 1);
    EXPECT_EQ(CodeToUnicode(0xA2A1, kCodeKsc, 0), 0x3001) << "outside the table's range, with a table mapped";
}

// The pair is loaded into the caller's own record and must be released with Big5GbUnload. Sizes
// are in bytes, two for each entry.
TEST_F(CodeTableTest, Big5GbPairLoadsBothFiles) {
    Big5GbPair pair;
    EXPECT_EQ(Big5GbLoad(&pair, Folder(m_dir).c_str()), 0);
    m_dir.write("BIG5-GB.DAT", std::string(2 * 18526, '\0'));
    m_dir.write("GB-BIG5.DAT", std::string(2 * 8178, '\0'));
    ASSERT_EQ(Big5GbLoad(&pair, Folder(m_dir).c_str()), 1);
    EXPECT_NE(pair.big5GbBase, nullptr);
    EXPECT_EQ(pair.gbBig5Size, 2u * 8178);
    Big5GbUnload(&pair);
    EXPECT_EQ(pair.big5GbBase, nullptr);
    EXPECT_EQ(pair.gbBig5Base, nullptr);
}

// The builder's files against iconv: every code with an entry decodes to it,
// and the entry encodes back to a code with the same entry.
class GeneratedCodeTables : public ::testing::Test {
protected:
    // The builder runs once for the whole suite. Its exit status is only recorded here; each test
    // asserts s_built first, so a failed build is reported as a failure and not as missing tables.
    static void SetUpTestSuite() {
        s_dir = new testkit::TempDir("skl-codetables");
        const std::string command =
            std::string(CODETABLE_BUILDER) + " " + s_dir->path().string() + " " + OPENCC_DICT + " " + OPENCC_DATA_DIR;
        s_built = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        // The folder is held by pointer so that it is deleted at the end of the suite, not between
        // tests.
        delete s_dir;
        s_dir = nullptr;
    }
    void TearDown() override { FreeCodeTable(); }

    static testkit::TempDir* s_dir;
    static bool s_built;
};
testkit::TempDir* GeneratedCodeTables::s_dir = nullptr;
bool GeneratedCodeTables::s_built = false;

// Walks all lead and trail pairs that have an index in the set. Each entry must match iconv's
// character, and that character must encode to a code with the same entry.
TEST_F(GeneratedCodeTables, EveryEntryAgreesWithIconvBothWays) {
    ASSERT_TRUE(s_built);
    struct Set {
        int16_t codeType;
        const char* charset;
        int entries;
    } sets[] = {{kCodeBig5, "BIG5-HKSCS", 6000},
                {kCodeGb, "EUC-CN", 6000},
                {kCodeSjis, "CP932", 6000},
                {kCodeKsc, "EUC-KR", 6000}};
    for (const auto& set : sets) {
        SCOPED_TRACE(set.charset);
        ASSERT_EQ(LoadCodeTable(set.codeType, Folder(*s_dir).c_str()), 1);
        tools::IconvDecoder decoder(set.charset);
        tools::IconvEncoder encoder(set.charset);
        int checked = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const auto code = static_cast<uint16_t>(lead | (trail << 8));
                if (CodeTableIndex(set.codeType, code) < 0) continue;
                const uint16_t entry = CodeToUnicode(code, set.codeType, 0);
                const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
                const uint32_t expected = tools::SingleCodePoint(decoder.decode(bytes));
                // A missing entry is accepted only if iconv gives no single character or one above
                // 0xFFFF, which a 16-bit entry cannot hold. When iconv itself yields the value of
                // kNoCharacter, the entry counts as real and is checked like the others.
                if (entry == kNoCharacter && expected != kNoCharacter) {
                    EXPECT_TRUE(expected == 0 || expected > 0xFFFF) << std::hex << "code " << lead << trail;
                    continue;
                }
                uint32_t character = entry;
                // Entries in the private-use range stand for longer code points and must be
                // translated before the comparison; other entries keep the value set above.
                PrivateUseToCodePoint(nullptr, &entry, &character, 1);
                ASSERT_EQ(character, expected) << std::hex << "code " << lead << " " << trail;
                const std::string back = encoder.encode(character);
                ASSERT_EQ(back.size(), 2u) << std::hex << "code " << lead << " " << trail;
                // The casts to unsigned char stop a byte of 0x80 or more from being sign-extended
                // into the other half of the code.
                const auto backCode = static_cast<uint16_t>(static_cast<unsigned char>(back[0]) |
                                                            (static_cast<unsigned char>(back[1]) << 8));
                // Compares entries, not codes, because a charset may hold the same character at
                // two codes and iconv encodes to just one of them.
                ASSERT_EQ(CodeToUnicode(backCode, set.codeType, 0), entry) << std::hex << "code " << lead << trail;
                ++checked;
            }
        }
        // Guards against a table so sparse that the loop above would skip nearly everything and
        // still pass.
        EXPECT_GT(checked, set.entries) << "most of the table is filled";
    }
}

TEST_F(GeneratedCodeTables, UndecodableSymbolsAndOtherOutputSets) {
    ASSERT_TRUE(s_built);
    ASSERT_EQ(LoadCodeTable(kCodeSjis, Folder(*s_dir).c_str()), 1);
    EXPECT_EQ(CodeToUnicode(0x4088, kCodeSjis, 0), kNoCharacter) << "Shift-JIS 0x8840 is unassigned";
    EXPECT_EQ(CodeToUnicode(0xC781, kCodeSjis, 0), kNoCharacter) << "Shift-JIS 0x81C7 is unassigned";
    EXPECT_EQ(CodeToUnicode(0x9F88, kCodeSjis, 0), 0x4E9C) << "Shift-JIS 0x889F";

    ASSERT_EQ(LoadCodeTable(kCodeGb, Folder(*s_dir).c_str()), 1);
    EXPECT_EQ(CodeToUnicode(0xFAB9, kCodeGb, kOutputSetGb), 0x56FD) << "GB B9FA is Simplified guo";
    EXPECT_EQ(CodeToUnicode(0xFAB9, kCodeGb, kOutputSetBig5), 0x570B) << "its Traditional form";

    ASSERT_EQ(LoadCodeTable(kCodeBig5, Folder(*s_dir).c_str()), 1);
    EXPECT_EQ(CodeToUnicode(0xEAB0, kCodeBig5, kOutputSetBig5), 0x570B) << "Big5 B0EA is Traditional guo";
    EXPECT_EQ(CodeToUnicode(0xEAB0, kCodeBig5, kOutputSetGb), 0x56FD);
    EXPECT_EQ(CodeToUnicode(0x40FA, kCodeBig5, kOutputSetBig5), 0xE000) << "HKSCS FA40 is beyond 16 bits";

    Big5GbPair pair;
    ASSERT_EQ(Big5GbLoad(&pair, Folder(*s_dir).c_str()), 1);
    // The index counts 16-bit entries, so the bytes are at 2 * i and 2 * i + 1, low byte first.
    // Each file stores codes of the other charset with the lead byte low, so the two lookups here
    // must undo each other.
    const int32_t i = CodeTableIndex(kCodeBig5, 0xEAB0);
    EXPECT_EQ(pair.big5GbBase[2 * i] | (pair.big5GbBase[2 * i + 1] << 8), 0xFAB9) << "Big5 guo to GB guo";
    const int32_t j = CodeTableIndex(kCodeGb, 0xFAB9);
    EXPECT_EQ(pair.gbBig5Base[2 * j] | (pair.gbBig5Base[2 * j + 1] << 8), 0xEAB0);
    Big5GbUnload(&pair);
}

}  // namespace
