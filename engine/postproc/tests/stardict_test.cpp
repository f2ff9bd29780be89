/*
 * Writes small dictionaries, sorts them into the engine's index, opens them and checks the
 * lookups, the definitions read and the refusal of damaged files. The index has a 168-byte header
 * with the end of the block for each word length from 1 to 40, then the blocks themselves, so a
 * lookup searches among words of its own length. One dictionary is open at a time for the whole
 * process; opening it also registers the lookup that base-form derivation uses, and closing it or
 * failing to open another removes both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/stardict/stardict.h"
#include "stardict_fixture.h"

namespace {

using namespace engine;

// Reads little-endian, from the highest byte down. The index uses this order, while the .idx it is
// made from is big-endian.
uint32_t U32At(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

// Lists the words of n units, separated by spaces. The header gives block ends relative to byte
// 168, so a block begins where the one before it ends, and the first at 0. A record is n UTF-16
// units, low byte first, and 8 more bytes, hence the step of 2n + 8.
std::u16string BlockWords(const std::string& sidx, int n) {
    const uint32_t begin = n == 1 ? 0 : U32At(sidx, 8 + 4 * (n - 2));
    const uint32_t end = U32At(sidx, 8 + 4 * (n - 1));
    std::u16string words;
    for (uint32_t at = 168 + begin; at < 168 + end; at += 2 * n + 8) {
        if (!words.empty()) words += u' ';
        for (int i = 0; i < n; ++i) {
            words += static_cast<char16_t>(static_cast<uint8_t>(sidx[at + 2 * i]) |
                                           static_cast<uint8_t>(sidx[at + 2 * i + 1]) << 8);
        }
    }
    return words;
}

TEST(StarDictTest, SortedIndexLayout) {
    StarDictFolder dir;
    ASSERT_EQ(dir.WriteWords({"b", "A", "a", "ab"}), 0);
    const std::string sidx = dir.read("words.sidx");
    // Three one-unit words take 10 bytes each and the two-unit word takes 12, 42 in all after the
    // header.
    ASSERT_EQ(sidx.size(), 168u + 42u);
    EXPECT_EQ(sidx.substr(0, 4), "DE10");
    EXPECT_EQ(U32At(sidx, 4), 168u);
    EXPECT_EQ(U32At(sidx, 8), 30u);
    // An empty block repeats the end of the one before it, so all lengths after 2 also end at 42.
    for (int n = 2; n <= 40; ++n) EXPECT_EQ(U32At(sidx, 8 + 4 * (n - 1)), 42u) << n;
    // Words equal but for case are ordered by unit value, so A (0x41) stands before a (0x61).
    EXPECT_EQ(BlockWords(sidx, 1), u"A a b");
    EXPECT_EQ(BlockWords(sidx, 2), u"ab");
}

TEST(StarDictTest, LookupStatuses) {
    StarDictFolder dir;
    const std::string long45(45, 'x');
    ASSERT_EQ(dir.WriteWords(
                  {"house", "word_a", "wordaa", "word-a", "wordza", "\xc3\xa1rbol", "\xc3\x81rea", long45, "zebra"}),
              0);
    StarDictEntry entry;
    EXPECT_EQ(StarDictLookup(P(U("house")), &entry), -2) << "closed";
    ASSERT_EQ(dir.Open(), 1);
    // The statuses tell misses apart: -3 for an empty or overlong phrase, -4 when no stored word
    // has this length, -1 and -5 by the side of the last probe on which the phrase sorts.
    const struct {
        const char* phrase;
        int status;
    } cases[] = {
        {"", -3},
        {"HOUSE", 0},
        {"House", 0},
        {"word_a", 0},  // the search order is the sort order
        {"wordaa", 0},
        {"word-a", 0},
        {"\xc3\x81rbol", 0},  // U+00C1 folds to the stored U+00E1
        {"\xc3\x81rea", -1},  // a stored U+00C1 is never reached
        {"housf", -1},        // sorts after the last probe
        {"aaaaa", -5},        // sorts before it
        {"abcdefg", -4},      // no 7-unit words
    };
    for (const auto& c : cases) EXPECT_EQ(StarDictLookup(P(U(c.phrase)), &entry), c.status) << c.phrase;
    EXPECT_EQ(StarDictLookup(P(std::u16string(41, u'x')), &entry), -3);
    // The 45-letter headword was cut to 40 units when sorted, so 40 letters find it, while a query
    // of 41 is refused and not cut.
    ASSERT_EQ(StarDictLookup(P(std::u16string(40, u'x')), &entry), 0);
    EXPECT_EQ(entry.size, 45) << "the cut headword keeps its definition";
    ASSERT_EQ(StarDictLookup(P(U("zebra")), &entry), 0);
    // One byte more than the size, for the zero that StarDictReadEntry adds.
    std::vector<uint8_t> text(static_cast<size_t>(entry.size) + 1);
    StarDictReadEntry(entry.offset, entry.size, text.data());
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "zebra");
}

TEST(StarDictTest, LookupAllGivesCaseVariantsInIndexOrder) {
    StarDictFolder dir;
    ASSERT_EQ(dir.WriteWords({"Bat", "bat", "bAt", "BAT", "bass", "bats", "baa"}), 0);
    ASSERT_EQ(dir.Open(), 1);
    StarDictEntry results[3];
    // The array has three places and the lookup stops there, although four variants match.
    ASSERT_EQ(StarDictLookupAll(P(U("bat")), results), 3);
    // In index order, and the whole run is four entries: one is left out.
    std::vector<std::u16string> got;
    for (const auto& r : results) {
        got.emplace_back(reinterpret_cast<const char16_t*>(r.word));
        EXPECT_EQ(r.length, 3);
    }
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "unit order among equal folds";
    // Sorted order alone would also accept the same entry returned twice.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_NE(got[i], got[i - 1]);
    std::vector<uint8_t> text(results[0].size + 1);
    StarDictReadEntry(results[0].offset, results[0].size, text.data());
    EXPECT_EQ(U(reinterpret_cast<const char*>(text.data())), got[0]) << "each result keeps its own definition";

    ASSERT_EQ(StarDictLookupAll(P(U("baa")), results), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(results[0].word)), u"baa");
    // A miss before the first three-unit word gives 0, one after the last gives -1, and a length
    // without words gives -4.
    EXPECT_EQ(StarDictLookupAll(P(U("aaa")), results), 0);
    EXPECT_EQ(StarDictLookupAll(P(U("zzz")), results), -1);
    EXPECT_EQ(StarDictLookupAll(P(U("b")), results), -4);
}

TEST(StarDictTest, ReadEntryTurnsZerosIntoLineFeedsAndRefusesOutsideRanges) {
    StarDictFolder dir;
    // The length is passed because the definition holds a zero byte, at which a plain literal
    // would end.
    ASSERT_EQ(dir.Write({{"ab", std::string("x\0y", 3)}}), 0);
    uint8_t out[8];
    std::memset(out, 0x55, sizeof out);
    StarDictReadEntry(0, 3, out);
    EXPECT_EQ(out[0], 0) << "nothing open";
    ASSERT_EQ(dir.Open(), 1);
    StarDictReadEntry(0, 3, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("x\ny\0", 4));
    // The .dict has 3 bytes. 1 + 3 runs past its end, 4 starts beyond it even with size 0, two
    // cases are negative, and the last sum does not fit in 32 bits.
    for (const auto& [offset, size] : {std::pair{1, 3}, {4, 0}, {-1, 1}, {0, -1}, {0x7FFFFFFF, 2}}) {
        // Set again for each case, so that the 0 must come from this call.
        out[0] = 0x55;
        StarDictReadEntry(offset, size, out);
        EXPECT_EQ(out[0], 0) << offset << " " << size;
    }
}

TEST(StarDictTest, OpenRefusesWhatIsNotASortedIndexAndReleasesTheEarlierDictionary) {
    StarDictFolder dir;
    ASSERT_EQ(dir.WriteWords({"house", "mouse"}), 0);
    const std::string good = dir.read("words.sidx");
    ASSERT_EQ(dir.Open(), 1);
    EXPECT_NE(CurrentBaseFormServices().starDictLookup, nullptr) << "the base-form service asks the index";
    uint16_t form[64];
    // No English list is loaded: the index alone answers, and the capital M is folded to find
    // mouse.
    EXPECT_EQ(DerivePrototypeWord(5, P(U("Mouse")), form, 1), 1);

    // Each copy breaks one rule: the magic, the length of the data, the header size stored at byte
    // 4, or whole records. The two words end block 5 at 2 * 18 = 36, and 37 is no multiple of 18.
    // The last input, 100 bytes, is shorter than the header.
    std::string badMagic = good;
    badMagic[3] = '1';
    std::string shortBlock = good.substr(0, good.size() - 1);
    std::string badOffset = good;
    badOffset[4] = 0;
    std::string partRecord = good;
    partRecord[8 + 4 * 4] = static_cast<char>(partRecord[8 + 4 * 4] + 1);  // E[5] not a whole record
    for (const std::string& bytes : {badMagic, shortBlock, badOffset, partRecord, good.substr(0, 100)}) {
        dir.write("bad.sidx", bytes);
        EXPECT_EQ(StarDictOpenMapping(dir.path("bad.sidx").c_str(), dir.path("words.dict").c_str()), 0);
        EXPECT_FALSE(StarDictIsOpen()) << "the earlier dictionary is released, nothing stays mapped";
        EXPECT_EQ(CurrentBaseFormServices().starDictLookup, nullptr);
    }
    // A good index is not enough: without its .dict the open fails as a whole.
    EXPECT_EQ(StarDictOpenMapping(dir.path("words.sidx").c_str(), dir.path("missing.dict").c_str()), 0);
    EXPECT_FALSE(StarDictIsOpen());
    ASSERT_EQ(dir.Open(), 1);
    StarDictCloseMapping();
    EXPECT_FALSE(StarDictIsOpen());
    EXPECT_EQ(CurrentBaseFormServices().starDictLookup, nullptr);
}

TEST(StarDictTest, SortRefusesMalformedIdxFiles) {
    StarDictFolder dir;
    const std::string idx = StarDictFolder::IdxBytes({{"alpha", "1"}, {"beta", "22"}});
    const std::string target = dir.path("out.sidx");
    // Nine zero bytes are a headword's end and 8 bytes of offset and size, so these two cases
    // differ in the headword alone: 8192 bytes are refused and 8191 accepted. An empty .idx is
    // valid and still produces an index file.
    const struct {
        std::string bytes;
        int status;
    } cases[] = {
        {idx.substr(0, idx.size() - 3), -4},  // ends inside the last entry's numbers
        {idx + "gamma", -4},                  // a headword without its end
        {std::string(8192, 'w') + std::string(9, '\0'), -4},
        {std::string(8191, 'w') + std::string(9, '\0'), 0},  // the longest headword fits
        {std::string(5, '\0') + idx, 0},                     // empty headwords carry nothing
        {"", 0},
    };
    for (const auto& c : cases) {
        // The old target is removed first, so that its existence afterwards shows whether this
        // call wrote it: a refused .idx must leave no file.
        std::filesystem::remove(target);
        dir.write("in.idx", c.bytes);
        EXPECT_EQ(StarDictSortIdxFile(dir.path("in.idx").c_str(), target.c_str()), c.status) << c.bytes.size();
        EXPECT_EQ(std::filesystem::exists(target), c.status == 0);
    }
    // -1 is for a source that cannot be opened, -2 for a target that cannot be created.
    EXPECT_EQ(StarDictSortIdxFile(dir.path("missing.idx").c_str(), target.c_str()), -1);
    dir.write("in.idx", idx);
    EXPECT_EQ(StarDictSortIdxFile(dir.path("in.idx").c_str(), dir.path("no/such/dir.sidx").c_str()), -2);
}

// Random damage to the .idx and to the sorted index: every file either is
// refused or reads safely (the sanitizer build checks the reads).
TEST(StarDictTest, DamagedFilesFailCleanly) {
    StarDictFolder dir;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 60; ++i)
        entries.emplace_back("w" + std::to_string(i * 7919 % 1000), std::string(i % 5 + 1, 'd'));
    std::string dict;
    const std::string idx = StarDictFolder::IdxBytes(entries, &dict);
    dir.write("words.dict", dict);
    dir.write("words.idx", idx);
    ASSERT_EQ(StarDictSortIdxFile(dir.path("words.idx").c_str(), dir.path("words.sidx").c_str()), 0);
    const std::string sidx = dir.read("words.sidx");

    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 random(21);
    for (int round = 0; round < 150; ++round) {
        std::string damagedIdx = idx;
        std::string damaged = sidx;
        // One to six bytes are overwritten in both files, by round number.
        for (int k = 0; k < 1 + round % 6; ++k) {
            damagedIdx[random() % damagedIdx.size()] = static_cast<char>(random());
            damaged[random() % damaged.size()] = static_cast<char>(random());
        }
        if (round % 4 == 0) damagedIdx.resize(random() % damagedIdx.size());
        // The cut keeps the 168-byte header, so it falls in the blocks and tests the header's ends
        // against the real length.
        if (round % 5 == 0) damaged.resize(168 + random() % (damaged.size() - 168));
        dir.write("d.idx", damagedIdx);
        const int sorted = StarDictSortIdxFile(dir.path("d.idx").c_str(), dir.path("d.sidx").c_str());
        EXPECT_TRUE(sorted == 0 || sorted == -4) << round;
        dir.write("x.sidx", damaged);
        for (const char* name : {"d.sidx", "x.sidx"}) {
            if (StarDictOpenMapping(dir.path(name).c_str(), dir.path("words.dict").c_str()) != 1) continue;
            StarDictEntry results[3];
            uint8_t text[4096];
            for (const char* w : {"w0", "w123", "w999", "zz", "w"}) {
                // Damaged records can hold any size. The limit leaves room in text for the
                // definition and its final zero.
                if (StarDictLookupAll(P(U(w)), results) > 0 && results[0].size >= 0 && results[0].size < 4096) {
                    StarDictReadEntry(results[0].offset, results[0].size, text);
                }
            }
        }
    }
}

// The space and x> of the first inner tag stay in the output: the tag name is removed, not the
// rest of the tag. The tab, the line feed and the CDATA brackets go, while their content is kept.
TEST(StarDictTest, StripEntryMarkup) {
    EXPECT_EQ(StripEntryMarkup("<单词项><单词原型 x>go</单词原型>\t<解释项>走\n</解释项></单词项><![CDATA[a]]>"),
              " x>go</p><p>走</p>a");
    EXPECT_EQ(StripEntryMarkup("plain"), "plain");
}

}  // namespace
