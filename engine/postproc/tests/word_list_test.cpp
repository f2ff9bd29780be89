/*
 * Checks the single-byte letter-case functions and the word-list look-ups against small lists
 * written on the spot. Most list tests put files in a ListFolder, load them with DictLoadLanguage
 * by language code (1 on success, 0 on failure) and then query them. The loaded list is shared
 * state, seen through LanguageWordList and RootWordList, so a test has to load before it looks up,
 * and loading another language replaces the earlier list. Look-ups answer 0 for a word found, -1
 * for a word refused and -2 when there is no list or no block of that length to search.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "list_fixture.h"
#include "postproc/wordlists/letter_case.h"

namespace {

using namespace engine;

TEST(LetterCaseTest, EachFunctionFollowsItsOwnTable) {
    struct Case {
        int16_t code;
        uint8_t byte, lower, upper;
        int isUpper, isLower;
        const char* why;
    };
    // The rows sit on the edges of the tables. For code 18, 0xBC lowers to 0xBE by a case of its
    // own but raises to 0xAC through the general step of 0x10, so the two converters are not
    // inverses there.
    const Case cases[] = {
        {17, 0xA8, 0xB8, 0xA8, 1, 0, "Cyrillic Yo"},
        {17, 0xDF, 0xFF, 0xDF, 1, 0, "Cyrillic Ya lowers in 1251"},
        {18, 0xA5, 0xB9, 0xA5, 1, 0, "A ogonek"},
        {18, 0x8A, 0x9A, 0x8A, 1, 0, "S caron"},
        {18, 0xBC, 0xBE, 0xAC, 1, 0, "L caron raises by its range"},
        {18, 0xBE, 0xBE, 0xBC, 0, 1, "l caron"},
        {25, 0xA2, 0xDC, 0xA2, 1, 0, "Greek Alpha tonos"},
        {25, 0xC0, 0xC0, 0xC0, 1, 0, "upper by class, never lowered in 1253"},
        {25, 0xFE, 0xFE, 0xBF, 0, 1, "omega tonos"},
        {6, 0xD0, 0xF0, 0xD0, 1, 0, "Latin-1 Eth"},
        {6, 0xDF, 0xDF, 0xDF, 1, 0, "sharp s counts as upper but stays"},
        {6, 0xFF, 0xFF, 0xFF, 0, 1, "y diaeresis has no upper case"},
        {16, 'I', 'i', 'I', 1, 0, "Turkish follows the Latin-1 row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CodePageToLower(c.code, c.byte), c.lower);
        EXPECT_EQ(CodePageToUpper(c.code, c.byte), c.upper);
        EXPECT_EQ(CodePageIsUpper(c.code, c.byte), c.isUpper);
        EXPECT_EQ(CodePageIsLower(c.code, c.byte), c.isLower);
    }
}

TEST(WordListTest, LengthRulesAndCodesWithoutLists) {
    ListFolder dir;
    // Length is judged even with no list loaded: 1 and 26 letters give -1, while a word of usable
    // length gives -2 because nothing can be searched.
    EXPECT_EQ(DictLookupWord(6, "a", 0xFFFF), -1);
    EXPECT_EQ(DictLookupWord(6, "abcdefghijklmnopqrstuvwxyz", 0xFFFF), -1);
    EXPECT_EQ(DictLookupWord(6, "maison", 0xFFFF), -2);
    // Codes 20 and 33 load successfully from an empty folder and leave no list behind, unlike code
    // 6 below, whose file is required.
    EXPECT_EQ(DictLoadLanguage(20, dir.folder().c_str()), 1);
    EXPECT_EQ(DictLoadLanguage(33, dir.folder().c_str()), 1);
    EXPECT_EQ(LanguageWordList(), nullptr);
    EXPECT_EQ(DictLookupWord(33, "house", 0xFFFF), -2);
    EXPECT_EQ(DictLookupRootWord(7, "abc", 0xFFFF), -2);
    EXPECT_EQ(DictLoadLanguage(6, dir.folder().c_str()), 0);  // no dict_fr.dat
}

TEST(WordListTest, PlainListFindsAnyCaseAndTellsEmptyBlocks) {
    ListFolder dir;
    dir.WriteList("dict_fr.dat", 6, {"maison", "Paris", "château", "été", "arbre"});
    ASSERT_EQ(DictLoadLanguage(6, dir.folder().c_str()), 1);
    EXPECT_EQ(DictLookupWord(6, "MAISON", 0), 0);
    EXPECT_EQ(DictLookupWord(6, "paris", 0), 0);
    EXPECT_EQ(DictLookupWord(6, "CH\xc2TEAU", 0), 0);  // Latin-1 capital A circumflex
    EXPECT_EQ(DictLookupWord(6, "\xe9t\xe9", 0), 0);
    // Same length as "maison", so a filled block is searched and the answer is -1; the -2 on the
    // next line means the block itself is empty.
    EXPECT_EQ(DictLookupWord(6, "maisin", 0), -1);
    EXPECT_EQ(DictLookupWord(6, "ab", 0), -2);  // no two-letter words
    // Loading the same code again keeps the mapping.
    const WordListView* before = LanguageWordList();
    EXPECT_EQ(DictLoadLanguage(6, dir.folder().c_str()), 1);
    EXPECT_EQ(LanguageWordList(), before);
    EXPECT_EQ(DictFreeAll(), 1);
    EXPECT_EQ(DictLookupWord(6, "maison", 0), -2);
}

TEST(WordListTest, UpperCaseLetterStoredOutsideAsciiIsNeverFound) {
    ListFolder dir;
    // Written by hand: the builder would store the lower case.
    wordlists::WordList8 list;
    list.Add("\xc9t\xc9");  // ÉTÉ
    list.Add("arbre");
    dir.WriteBytes("dict_fr.dat", list.PlainBytes());
    ASSERT_EQ(DictLoadLanguage(6, dir.folder().c_str()), 1);
    // The query repeats the stored bytes exactly and still fails, since a typed 0xC9 is looked up
    // as its lower case 0xE9. The answer is -1 and not -2 because the three-letter block does hold
    // a record.
    EXPECT_EQ(DictLookupWord(6, "\xc9t\xc9", 0), -1);
    EXPECT_EQ(DictLookupWord(6, "arbre", 0), 0);
}

TEST(WordListTest, EnglishClassMasks) {
    ListFolder dir;
    // A word is accepted when its mask and the caller's share a bit: "stop" has 4 | 1 = 5, and 5 &
    // 4 is not zero, whereas "city" has 1, and 1 & 2 is 0.
    dir.WriteMasked("dict_eng.dat", 5, {{"city", 1}, {"happy", 2}, {"stop", 4 | 1}, {"silent", 0}}, true);
    ASSERT_EQ(DictLoadLanguage(5, dir.folder().c_str()), 1);
    EXPECT_EQ(DictLookupWord(5, "city", 1), 0);
    EXPECT_EQ(DictLookupWord(5, "city", 2), -1);
    EXPECT_EQ(DictLookupWord(5, "stop", 4), 0);
    EXPECT_EQ(DictLookupWord(5, "silent", 0xFFFF), -1);  // a mask of 0 is never accepted
    // Codes 1-4 read the same list.
    EXPECT_EQ(DictLoadLanguage(2, dir.folder().c_str()), 1);
    EXPECT_EQ(DictLookupWord(2, "happy", 2), 0);
}

TEST(WordListTest, RootListsComeWithTheirLanguage) {
    ListFolder dir;
    dir.WriteList("dict_ger.dat", 7, {"haus", "tür"});
    // German needs both files. The main list is present here, yet the load fails as a whole and
    // neither view stays set, so callers never see a main list without its roots.
    EXPECT_EQ(DictLoadLanguage(7, dir.folder().c_str()), 0);  // root list missing
    EXPECT_EQ(LanguageWordList(), nullptr);
    EXPECT_EQ(RootWordList(), nullptr);
    dir.WriteList("rootword_ger.dat", 7, {"Haus", "Tür", "Bahn"});
    ASSERT_EQ(DictLoadLanguage(7, dir.folder().c_str()), 1);
    EXPECT_EQ(DictLookupRootWord(7, "bahn", 0), 0);
    // "Tür" was given to the root list, yet a three-letter query gets the same answer as an empty
    // block. "bohn" below has four letters like the stored "bahn", so it is searched and gets -1.
    EXPECT_EQ(DictLookupRootWord(7, "T\xfcR", 0), -2);  // three letters
    EXPECT_EQ(DictLookupRootWord(7, "bahns", 0), -2);   // no five-letter roots
    EXPECT_EQ(DictLookupRootWord(7, "bohn", 0), -1);
    // Another language releases both.
    dir.WriteList("dict_it.dat", 9, {"casa"});
    ASSERT_EQ(DictLoadLanguage(9, dir.folder().c_str()), 1);
    EXPECT_EQ(RootWordList(), nullptr);
    EXPECT_EQ(DictLookupWord(9, "casa", 0), 0);
}

TEST(WordListTest, CyrillicAndCentralEuropeanPages) {
    ListFolder dir;
    dir.WriteList("dict_ru.dat", 17, {"привет", "ёлка"});
    ASSERT_EQ(DictLoadLanguage(17, dir.folder().c_str()), 1);
    // Capitals typed in 1251 reach the stored lower case in two ways: 0xCF becomes 0xEF by adding
    // 0x20, while 0xA8 on the next line has its own pair, 0xB8.
    EXPECT_EQ(DictLookupWord(17, "\xcf\xd0\xc8\xc2\xc5\xd2", 0), 0);  // ПРИВЕТ in 1251
    EXPECT_EQ(DictLookupWord(17, "\xa8\xcb\xca\xc0", 0), 0);          // ЁЛКА
    dir.WriteList("dict_ro.dat", 21, {"știință", "ţară"});
    ASSERT_EQ(DictLoadLanguage(21, dir.folder().c_str()), 1);
    // Comma-below and cedilla spellings both land on the page's cedilla letters.
    EXPECT_EQ(DictLookupWord(21, "\xba\x74iin\xfe\xe3", 0), 0);
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, the "a" would become part of the \xfe escape.
    EXPECT_EQ(DictLookupWord(21,
                             "\xfe"
                             "ar\xe3",
                             0),
              0);
}

TEST(WordListTest, LongBlocksAreSearchedWithWideIndexes) {
    ListFolder dir;
    wordlists::WordList8 list;
    std::vector<std::string> words;
    // Writes i as five base-26 digits, last letter first, so i = 27 gives "aaabb" and the words
    // come out distinct and in alphabetical order. 33000 words of one length push positions past
    // 32767, the largest signed 16-bit value.
    for (int i = 0; i < 33000; ++i) {
        std::string w = "aaaaa";
        int v = i;
        for (int k = 4; k >= 0; --k, v /= 26) w[static_cast<size_t>(k)] = static_cast<char>('a' + v % 26);
        list.Add(w);
        words.push_back(w);
    }
    dir.WriteBytes("dict_sp.dat", list.PlainBytes());
    ASSERT_EQ(DictLoadLanguage(10, dir.folder().c_str()), 1);
    // Samples both ends of the block and both sides of the 16-bit limit. The last word made, i =
    // 32999, is "abwvf", so "zzzzz" below sorts after everything stored.
    for (int i : {0, 1, 20000, 32767, 32768, 32998, 32999}) {
        EXPECT_EQ(DictLookupWord(10, words[static_cast<size_t>(i)].c_str(), 0), 0) << words[static_cast<size_t>(i)];
    }
    EXPECT_EQ(DictLookupWord(10, "zzzzz", 0), -1);
}

TEST(WordListTest, WideListsAreSearchedByUnitOrder) {
    ListFolder dir;
    dir.WriteWide("dict_vn.dat", {"nhà", "Việt", "xin", "chào"});
    ASSERT_EQ(DictLoadLanguage(30, dir.folder().c_str()), 1);
    const WordListView* view = LanguageWordList();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(WideWordLookup(view, P(U("việt"))), 0);
    EXPECT_EQ(WideWordLookup(view, P(U("chào"))), 0);
    // "chao" is as long as the stored "chào", so its block is searched and gives -1; there are no
    // one-letter words, hence -2 for "a".
    EXPECT_EQ(WideWordLookup(view, P(U("chao"))), -1);
    EXPECT_EQ(WideWordLookup(view, P(U("a"))), -2);
    // The 8-bit look-up does not read a wide list.
    EXPECT_EQ(DictLookupWord(30, "xin", 0), -2);
}

std::string I32(int32_t v) {
    // The string is built with an explicit length so that zero bytes inside the number are kept
    // when pieces are joined.
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// Plain header of `entries` values (H[0] = 0, H[1] = 4 x entries), the given
// block ends, then the word area.
std::string PlainFile(const std::vector<int32_t>& ends, const std::string& area, int32_t entries = 27) {
    std::string out = I32(0) + I32(4 * entries);
    // H[n + 1] ends the block of n-letter words. Entries beyond the given ends repeat the last
    // one, which leaves the longer blocks empty: with {0, 3}, H[2] is 0 and H[3] to H[26] are 3,
    // and three bytes cannot hold whole two-letter words.
    for (int i = 2; i < entries; ++i) {
        const size_t k = static_cast<size_t>(i - 2);
        out += I32(k < ends.size() ? ends[k] : ends.empty() ? 0 : ends.back());
    }
    return out + area;
}

TEST(WordListTest, CorruptFilesAreRefused) {
    wordlists::WordList8 list;
    for (const char* w : {"to", "be", "cat", "dog", "house"}) list.Add(w, wordlists::kNoun);
    const std::string english = list.EnglishBytes();
    const std::string plain = list.PlainBytes();
    struct Case {
        const char* file;
        int16_t code;
        std::string bytes;
        const char* why;
    };
    std::string badClasses = english;
    // Byte 120 holds the start of the class section, counted from byte 124. Adding 124 to
    // 0x7FFFFFF0 exceeds the signed 32-bit range, so this row also covers an offset whose sum
    // would overflow.
    std::memcpy(badClasses.data() + 120, I32(0x7FFFFFF0).data(), 4);
    std::string badMaskStart = english;
    int32_t classOffset = 0;
    // The true offset is read from the intact file to find the section; 4 bytes into it is the
    // second start value, and 1000 lies far beyond the masks of five words.
    std::memcpy(&classOffset, english.data() + 120, 4);
    std::memcpy(badMaskStart.data() + 124 + classOffset + 4, I32(1000).data(), 4);  // S[1]: two-letter masks
    // Each row breaks one rule. The wide row has a header that would suit plain text, two words of
    // two bytes each, but wide letters take two bytes, so its four letters need 8 bytes and only 4
    // are there.
    const Case cases[] = {
        {"dict_fr.dat", 6, plain.substr(0, 7), "shorter than H[1]"},
        {"dict_fr.dat", 6, plain.substr(0, plain.size() - 1), "last block cut"},
        {"dict_fr.dat", 6, I32(0) + I32(0x40000000) + std::string(100, 'a'), "header past the end"},
        {"dict_fr.dat", 6, I32(0) + I32(6) + std::string(100, 'a'), "header not whole entries"},
        {"dict_fr.dat", 6, I32(0) + I32(-8) + std::string(100, 'a'), "negative header size"},
        {"dict_fr.dat", 6, PlainFile({0, 4, 2}, "abcd"), "block ends decreasing"},
        {"dict_fr.dat", 6, PlainFile({0, 3}, "abc"), "block not whole records"},
        {"dict_fr.dat", 6, PlainFile({0, -2}, "ab"), "negative block end"},
        {"dict_fr.dat", 6, std::string(3, '\0'), "three bytes"},
        {"dict_eng.dat", 5, english.substr(0, 100), "English header cut"},
        {"dict_eng.dat", 5, english.substr(0, english.size() - 2), "last mask cut"},
        {"dict_eng.dat", 5, badClasses, "class section past the end"},
        {"dict_eng.dat", 5, badMaskStart, "mask positions past the masks"},
        {"dict_vn.dat", 30, PlainFile({0, 4}, "abcd"), "wide block past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ListFolder dir;
        dir.WriteBytes(c.file, c.bytes);
        EXPECT_EQ(DictLoadLanguage(c.code, dir.folder().c_str()), 0);
        EXPECT_EQ(LanguageWordList(), nullptr);
        // "cat" is in the lists that were cut or patched, so a load that failed but kept its data
        // would show up here as 0.
        EXPECT_EQ(DictLookupWord(c.code, "cat", 0xFFFF), -2);
    }
    // Garbage of every length up to the English header never reads out of bounds.
    for (size_t n = 0; n < 160; ++n) {
        ListFolder dir;
        // The pattern is fixed, so a failing length can be repeated. Whether a given length loads
        // is left open; only finding "cat" in an accepted file is an error.
        std::string bytes(n, '\0');
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 97 + 13) & 0xFF);
        dir.WriteBytes("dict_eng.dat", bytes);
        dir.WriteBytes("dict_fr.dat", bytes);
        if (DictLoadLanguage(5, dir.folder().c_str()) == 1) {
            EXPECT_NE(DictLookupWord(5, "cat", 0xFFFF), 0);
        }
        if (DictLoadLanguage(6, dir.folder().c_str()) == 1) {
            EXPECT_NE(DictLookupWord(6, "cat", 0xFFFF), 0);
        }
    }
}

TEST(WordListTest, EnglishLayoutListsReadAlsoAsPlain) {
    ListFolder dir;
    dir.WriteList("dict_id.dat", 27, {"rumah", "makan", "saya"}, 0xFFFF, true);
    ASSERT_EQ(DictLoadLanguage(27, dir.folder().c_str()), 1);
    // A caller mask of 0 shares no bit with any word mask, so this hit shows that the masks are
    // not consulted for code 27.
    EXPECT_EQ(DictLookupWord(27, "rumah", 0), 0);
    EXPECT_EQ(DictLookupWord(27, "rumahx", 0), -2);
    // No word of 26-29 letters shows through the plain reading.
    EXPECT_EQ(WordListCount(*LanguageWordList(), 29), 0);
}

}  // namespace
