/*
 * Builds small word lists and checks how English words are stored, looked up and used to correct
 * recognised text. The first tests write a classed list with WordList8 and read its bytes back,
 * whole or damaged. The look-up tests first call Open with a plain and a classed list, then query
 * the module. The last group uses ClassLine to turn candidate readings into a line of nodes, which
 * the module walks or corrects in place. Look-ups tell apart a word found, a word not listed and
 * no words to search.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "english2_word_lists.h"
#include "glyph_line_builder.h"
#include "modules/english2/english2_classed_list.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"
#include "word_sources.h"

namespace engine::english2 {
namespace {

using module_tests::Reading;

// ---- The classed list file ---------------------------------------------------

// Every word of every length comes back with its own mask: the writer and
// the reader place masks by the one shared index.
TEST(English2ClassedList, MasksRoundTrip) {
    wordlists::WordList8 list;
    std::map<std::string, uint16_t> expected;
    // Several words per length, masks varying with the word.
    for (int n = kClassedShortest; n <= kClassedLongest; ++n) {
        for (int k = 0; k < 5; ++k) {
            // At 7 letters, k = 0 gives "haaaaaa" with mask 8, since (7 + 0) % 4 = 3. The tail
            // letter follows k, so no word of a length repeats and overwrites a mask in
            // `expected`.
            std::string w(static_cast<size_t>(n), static_cast<char>('a' + k));
            w[0] = static_cast<char>('a' + (n + 3 * k) % 26);
            if (k == 4) w[0] = static_cast<char>(w[0] - 32);  // a capitalised word
            const auto mask = static_cast<uint16_t>(1u << ((n + k) % 4));
            list.Add(w, mask);
            expected[w] = mask;
        }
    }
    const std::string bytes = list.ClassedBytes();
    // The reader works on a bare pointer into `bytes`, so the string must stay alive and unchanged
    // through the look-ups and block reads below.
    const auto* base = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto size = static_cast<uint32_t>(bytes.size());
    ASSERT_TRUE(ClassedListFits(base, size));
    for (const auto& [word, mask] : expected) {
        EXPECT_EQ(LookupClassedListWord(base, size, word.c_str(), mask), 1) << word;
        // The complement shares no bit with the word's own mask, so a listed word answers -1, just
        // like one that is not listed.
        EXPECT_EQ(LookupClassedListWord(base, size, word.c_str(), static_cast<uint16_t>(~mask)), -1) << word;
        ClassedBlock block;
        ASSERT_TRUE(ReadClassedBlock(base, size, static_cast<int>(word.size()), &block));
    }
    // The mask of a block's k-th word sits at the block's first index + k.
    ClassedBlock block;
    ASSERT_TRUE(ReadClassedBlock(base, size, 7, &block));
    for (int32_t k = 0; k < block.count; ++k) {
        // Words lie packed without terminators, so word k starts 7 * k bytes into the block and
        // its length must be given.
        const std::string word(reinterpret_cast<const char*>(block.words) + 7 * k, 7);
        EXPECT_EQ(ClassedWordMask(block, k), expected.at(word)) << word;
    }
}

TEST(English2ClassedList, HoldsOnlyWordsOfTwoToTwentyFiveLetters) {
    wordlists::WordList8 list;
    // Five of the eight drop out: "a" is too short, the next three contain an apostrophe, a byte
    // outside ASCII and a hyphen, and the last has 26 letters.
    for (const char* w :
         {"a", "it's", "caf\xE9", "x-ray", "ab", "Dublin", "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxyz"})
        list.Add(w, 1);
    const std::string bytes = list.ClassedBytes();
    const auto* base = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto size = static_cast<uint32_t>(bytes.size());
    ASSERT_TRUE(ClassedListFits(base, size));
    int words = 0;
    for (int n = kClassedShortest; n <= kClassedLongest; ++n) {
        ClassedBlock block;
        ASSERT_TRUE(ReadClassedBlock(base, size, n, &block));
        words += block.count;
    }
    EXPECT_EQ(words, 3);  // ab, Dublin and the 25 letters
    EXPECT_EQ(LookupClassedListWord(base, size, "abcdefghijklmnopqrstuvwxy", 1), 1);
    // The answer is -2 and not -1 because no block exists for 26 letters.
    EXPECT_EQ(LookupClassedListWord(base, size, "abcdefghijklmnopqrstuvwxyz", 1), -2);
}

// A list whose header, blocks or masks do not fit the file is not read.
TEST(English2ClassedList, DamagedListsAreNotRead) {
    wordlists::WordList8 list;
    for (const char* w : {"ab", "cd", "house", "mouse"}) list.Add(w, 1);
    const std::string good = list.ClassedBytes();
    // Takes the bytes by value, so `good` stays intact for the other cases, and stores v in
    // little-endian order. `at` counts bytes, hence the factor 4 on entry numbers.
    auto setEntry = [](std::string bytes, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return bytes;
    };
    // Two words of two letters and two of five fill 14 bytes. An end of 19 for the 5-letter block
    // passes the mask section, and an end of 13 leaves 13 - 4 = 9 bytes, no multiple of 5. There
    // are four masks, 0 to 3, so two words starting at index 3 would need a mask 4.
    const int32_t section = 2 * 2 + 2 * 5;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"header cut", good.substr(0, 100)},
        {"last mask cut", good.substr(0, good.size() - 1)},
        {"mask section past the end", setEntry(good, 4 * kClassedMaskSectionEntry, 1000)},
        {"block past the mask section", setEntry(good, 4 * ClassedBlockEndEntry(5), section + 5)},
        {"block of part words", setEntry(good, 4 * ClassedBlockEndEntry(5), section - 1)},
        {"first mask index past the masks",
         setEntry(good, kClassedHeaderBytes + section + 4 * ClassedFirstIndexEntry(5), 3)},
        {"negative first mask index",
         setEntry(good, kClassedHeaderBytes + section + 4 * ClassedFirstIndexEntry(5), -1)},
    };
    ASSERT_TRUE(ClassedListFits(reinterpret_cast<const uint8_t*>(good.data()), static_cast<uint32_t>(good.size())));
    for (const Case& c : cases) {
        const auto* base = reinterpret_cast<const uint8_t*>(c.bytes.data());
        const auto size = static_cast<uint32_t>(c.bytes.size());
        EXPECT_FALSE(ClassedListFits(base, size)) << c.name;
        // The word is in the undamaged list and the mask has all bits set, so -2 can only come
        // from the refused file.
        EXPECT_EQ(LookupClassedListWord(base, size, "house", 0xFFFF), -2) << c.name;
    }
    EXPECT_EQ(LookupClassedListWord(nullptr, 0, "house", 0xFFFF), -2);
}

// ---- Masks from hunspell affix flags -----------------------------------------

TEST(English2ClassedList, SuffixClassesFromAffixFlags) {
    struct Case {
        const char* flags;
        uint16_t mask;
    };
    // S alone sets two bits, 1 and 4. Several flags are joined by OR: in "MDRSZG", S gives 5 and R
    // adds 2, which makes 7.
    const Case cases[] = {
        {"S", 1 | 4}, {"D", 4}, {"G", 4}, {"R", 2}, {"T", 2}, {"RT", 2}, {"", 0}, {"PMY", 0}, {"MDRSZG", 1 | 2 | 4},
    };
    for (const Case& c : cases) EXPECT_EQ(wordlists::SuffixClassesOfFlags(c.flags), c.mask) << c.flags;

    testkit::TempDir dir("english2-affixes");
    const auto dic = dir.write("en.dic", "5\nwish/MDRSZG\nhappy/URTP\nParis/M\nwork/SG\nwork/DR\nthe\n");
    std::map<std::string, uint16_t> classes;
    ASSERT_TRUE(wordlists::ReadHunspellSuffixClasses(dic.string(), &classes));
    EXPECT_EQ(classes["wish"], 7);
    EXPECT_EQ(classes["happy"], 2);
    EXPECT_EQ(classes["Paris"], 0);
    // SG gives 5 and DR gives 6, and 5 | 6 = 7. If the later entry replaced the earlier one, 6
    // would remain.
    EXPECT_EQ(classes["work"], 7);  // both entries of the stem
    // Uses count because operator[] would insert "the" with mask 0 and so change the map that the
    // next checks read.
    EXPECT_EQ(classes.count("the"), 0u);
    // A word's mask: its stem as spelt, else in small letters, else 8.
    const std::pair<const char*, uint16_t> words[] = {
        {"wish", 7}, {"Wish", 7}, {"happy", 2}, {"Paris", 8}, {"the", 8}, {"house", 8},
    };
    // "Wish" is no stem itself and falls back to "wish". "Paris" has a flag that yields no class,
    // so it gets 8 like the unlisted "house".
    for (const auto& [word, mask] : words) EXPECT_EQ(wordlists::ClassedWordMask(classes, word), mask) << word;
    EXPECT_FALSE(wordlists::ReadHunspellSuffixClasses(dir.file("none.dic").string(), &classes));
}

// ---- Look-ups through the module -----------------------------------------------

class English2Lookup : public English2WordLists {};

// The plain list ignores letter case, while a classed entry with a capital matches only as spelt:
// "paris" gives 1 and -1, and "Mcdonald" misses "McDonald". A classed entry in small letters
// matches any case, as "HOUSE" shows.
TEST_F(English2Lookup, CapitalisedWordsOnlyInTheirCapitals) {
    Open({"house", "Paris", "march", "medicine"},
         {{"house", 1}, {"Paris", 8}, {"March", 8}, {"march", 4}, {"McDonald", 8}});
    struct Case {
        const char* text;
        int plain, classed;
    };
    const Case cases[] = {
        {"Paris", 1, 1},
        {"paris", 1, -1},
        {"PARIS", 1, -1},
        {"house", 1, 1},
        {"HOUSE", 1, 1},
        {"House", 1, 1},
        {"mouse", -1, -1},
        {"McDonald", -1, 1},
        {"Mcdonald", -1, -1},
        // A word listed in both spellings is one entry: found in any case.
        {"march", 1, 1},
        {"March", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecondEnglishModule::LookupWord(c.text, 0), c.plain) << c.text;
        EXPECT_EQ(SecondEnglishModule::LookupClassedWord(c.text, kAnyWordClass), c.classed) << c.text;
    }
}

TEST_F(English2Lookup, ClassedLookupAsksForTheMask) {
    Open({"wish"}, {{"wish", 1 | 4}, {"happy", 2}, {"the", 8}});
    // The asked mask must share a bit with the word's 5: 5 & 4 = 4 finds it, 5 & 2 = 0 gives -1.
    EXPECT_EQ(SecondEnglishModule::LookupClassedWord("wish", 5), 1);
    EXPECT_EQ(SecondEnglishModule::LookupClassedWord("wish", 4), 1);
    EXPECT_EQ(SecondEnglishModule::LookupClassedWord("wish", 2), -1);
    EXPECT_EQ(SecondEnglishModule::LookupClassedWord("happy", 2), 1);
    EXPECT_EQ(SecondEnglishModule::LookupClassedWord("happy", 5), -1);
    EXPECT_EQ(SecondEnglishModule::LookupClassedWord("the", kAnyWordClass), 1);
}

TEST_F(English2Lookup, LengthsWithoutWordsAndMissingLists) {
    Open({"ab", "house"}, {{"ab", 1}, {"house", 1}});
    // Only lengths 2 and 5 have words here. Lengths 0, 1, 3 and 25 have none, and 26 and 30 exceed
    // the longest block, so the answer is kNoWords and not -1.
    const std::string longest(25, 'a'), tooLong(26, 'a'), thirty(30, 'a');
    for (const std::string& text : {std::string("a"), std::string(), tooLong, thirty, std::string("abc"), longest}) {
        EXPECT_EQ(SecondEnglishModule::LookupWord(text.c_str(), 0), kNoWords) << text;
        EXPECT_EQ(SecondEnglishModule::LookupClassedWord(text.c_str(), kAnyWordClass), kNoWords) << text;
    }
    EXPECT_EQ(SecondEnglishModule::LookupWord("ab", 1), kNoWords);  // only list 0 exists
}

TEST_F(English2Lookup, NoListsNoWords) {
    Open({}, {});
    EXPECT_EQ(SecondEnglishModule::LookupWord("house", 0), kNoWords);
    EXPECT_EQ(SecondEnglishModule::LookupClassedWord("house", kAnyWordClass), kNoWords);
}

// ---- Word walk and corrections over class indexes --------------------------------

// A line of glyphs read as the given candidates; an empty reading is a space.
struct ClassLine {
    // Owns the nodes: `line` and the results of At point into this tree and end with it.
    LayoutTree tree{};
    CharNode* line = nullptr;

    explicit ClassLine(const std::vector<Reading>& glyphs) {
        LayoutTree::Create(&tree, 100, 50);
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        for (const Reading& r : glyphs) {
            CharNode* n = module_tests::AddGlyph(&tree, line, r, ClassOf, 2, 6, 10, 0, {});
            n->positionSource = 0;  // no position word to judge candidates by
        }
    }
    ~ClassLine() { LayoutTree::Destroy(&tree); }
    std::string Text() const { return module_tests::LineText(line, kClassAlphabet); }
    // Counts from 0 with spaces included, and returns null past the end of the line.
    CharNode* At(int i) const {
        CharNode* n = line->firstChild;
        while (n && i-- > 0) n = n->next;
        return n;
    }
};

// Sure readings of each character of `text` (a space for ' ').
std::vector<Reading> Sure(const std::string& text) {
    std::vector<Reading> out;
    for (char c : text) out.push_back(c == ' ' ? Reading{} : Reading{{c, 1000}});
    return out;
}

TEST(English2WordWalk, WordsBetweenSpaces) {
    ClassLine l(Sure("  Ab9 cD  abcdefghijklmnopq"));
    CharNode *first = nullptr, *after = nullptr;
    char text[16];
    SecondEnglishModule::NextWord(l.line->firstChild, &first, &after, text, false);
    EXPECT_STREQ(text, "ab9");
    EXPECT_EQ(first, l.At(2));
    // The space at 5 ends the word and is passed over, so the next walk starts at "c". After "cD"
    // only the space at 8 is passed, and the one at 9 is left to the next call.
    EXPECT_EQ(after, l.At(6));
    SecondEnglishModule::NextWord(after, &first, &after, text, false);
    EXPECT_STREQ(text, "cd");
    EXPECT_EQ(after, l.At(9));
    SecondEnglishModule::NextWord(after, &first, &after, text, false);
    EXPECT_STREQ(text, "abcdefghijklmno");  // 15 letters kept, the walk goes on
    EXPECT_EQ(first, l.At(10));
    EXPECT_EQ(after, nullptr);

    ClassLine spaces(Sure("   "));
    // `first` and `text` still hold the long word, so this also shows that the call clears them
    // when it meets only spaces.
    SecondEnglishModule::NextWord(spaces.line->firstChild, &first, &after, text, false);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(after, nullptr);
    EXPECT_STREQ(text, "");
}

class English2Corrections : public English2WordLists {};

TEST_F(English2Corrections, OneLetterPerWordFromTheCandidates) {
    Open({"house", "horse", "mouse", "ab", "h2o", "abcdefghijklmnopq"}, {{"house", 1}});
    struct Case {
        const char* name;
        std::vector<Reading> glyphs;
        std::string expected;
    };
    const Reading h{{'h', 1000}}, u{{'u', 1000}}, s{{'s', 1000}}, e{{'e', 1000}};
    // In a five-letter word the budget for "c" at 1500 is 1500 x 173 / 128 = 2027, so "o" at 1600
    // may replace it. With "c" at 1000 it is 1351, and "o" at 1500 is too far.
    const Reading cOrO{{'c', 1500}, {'o', 1600}};
    // "h20" stays although "o" at 1510 would give the listed "h2o", because two digits rule the
    // word out. "ncrse" needs two changes to become "horse"; one alone gives "hcrse" or "norse",
    // neither of them listed.
    const Case cases[] = {
        {"a lower candidate makes the word known", {h, cOrO, u, s, e}, "house"},
        {"a known word keeps its reading", {{{'m', 1000}, {'h', 1050}}, {{'o', 1000}}, u, s, e}, "mouse"},
        {"a candidate beyond the budget", {h, {{'c', 1000}, {'o', 1500}}, u, s, e}, "hcuse"},
        {"a margin too wide to try", {h, {{'c', 1000}, {'o', 1700}}, u, s, e}, "hcuse"},
        {"look-alikes are passed over for the margin", {h, {{'c', 1500}, {'C', 1510}, {'o', 1600}}, u, s, e}, "house"},
        {"more than one digit", {{{'h', 1000}}, {{'2', 1000}, {'z', 1010}}, {{'0', 1500}, {'o', 1510}}}, "h20"},
        // Each letter is tried against the word as read.
        {"a word two letters away",
         {{{'n', 1500}, {'h', 1510}}, {{'c', 1500}, {'o', 1600}}, {{'r', 1000}}, s, e},
         "ncrse"},
    };
    for (const Case& c : cases) {
        ClassLine l(c.glyphs);
        LineContext context;
        SecondEnglishModule::CorrectWordsByDictionary(l.line, &l.tree, context, false);
        EXPECT_EQ(l.Text(), c.expected) << c.name;
    }
}

TEST_F(English2Corrections, LetterAlternativesBudget) {
    Open({"horse", "bat", "cab"}, {{"horse", 1}});
    struct Case {
        const char* name;
        const char* text;
        int position;
        Reading glyph;
        bool changed;
    };
    // A candidate must lie strictly below the budget: 1350 passes, 1351 fails. The budget grows
    // with the word's length, so a round letter in "cat" has 3 x 9 = 27 and 1000 becomes 1210. "b"
    // at 1300 fits only when the "e" lifts that to 1331, which happens for "c" but not for "o".
    const Case cases[] = {
        // b = best x (5 x 9 + 128) / 128 for a round letter: 1000 -> 1351.
        {"within the budget", "hcrse", 1, {{'c', 1000}, {'o', 1350}}, true},
        {"at the budget", "hcrse", 1, {{'c', 1000}, {'o', 1351}}, false},
        // Not a round letter: 7 per letter, 1000 -> 1273.
        {"a plain letter's budget", "hnrse", 1, {{'n', 1000}, {'o', 1272}}, true},
        {"beyond a plain letter's budget", "hnrse", 1, {{'n', 1000}, {'o', 1274}}, false},
        // A "c" with an "e" among its candidates: the budget grows by a
        // tenth from the "e" on (3 letters: 1000 -> 1210 -> 1331).
        {"c with an e candidate", "cat", 0, {{'c', 1000}, {'e', 1200}, {'b', 1300}}, true},
        {"o with an e candidate", "oat", 0, {{'o', 1000}, {'e', 1200}, {'b', 1300}}, false},
        // The small and capital form of one letter first: the smaller of
        // their distances sets the budget (1000 -> 1164, not 1200 -> 1396).
        {"case forms first", "cat", 2, {{'t', 1200}, {'T', 1000}, {'b', 1300}}, false},
        {"other letters first", "cat", 2, {{'t', 1200}, {'x', 1000}, {'b', 1300}}, true},
        {"a digit is no letter", "cat", 2, {{'t', 1000}, {'8', 1010}}, false},
        {"one candidate", "cat", 2, {{'t', 1000}}, false},
    };
    for (const Case& c : cases) {
        // The line holds just the glyph under test. The other letters and the length that sets the
        // budget come from `text`.
        ClassLine l({c.glyph});
        char text[16];
        std::strcpy(text, c.text);
        const uint16_t before = l.At(0)->classes[0];
        EXPECT_EQ(SecondEnglishModule::TryLetterAlternatives(l.At(0), text, c.position, false), c.changed) << c.name;
        if (c.changed) {
            EXPECT_NE(l.At(0)->classes[0], before) << c.name;
        } else {
            EXPECT_EQ(l.At(0)->classes[0], before) << c.name;
            EXPECT_STREQ(text, c.text) << c.name;  // the word as read for its other letters
        }
    }
}

TEST_F(English2Corrections, LetterCaseOfListedWords) {
    Open({"house", "Paris", "abc"}, {{"house", 1}});
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The first letter is left out of the count. "HoUsE" has three capitals in all, but after the
    // "H" there are two of each, so it stays. "hOUSe" has three capitals against one small letter
    // after the "h", so the whole word becomes capitals. "aBC" is listed as "abc" and stays only
    // because of its length.
    const Case cases[] = {
        {"mostly capitals", "HOUSe", "HOUSE"},
        {"mostly small letters", "hOuse", "house"},
        {"the first letter keeps its capital", "HOuse", "House"},
        {"the first small letter takes its capital too", "hOUSe", "HOUSE"},
        {"as many of each", "HoUsE", "HoUsE"},
        {"a word of three letters", "aBC", "aBC"},
        {"an unknown word", "mOUSe", "mOUSe"},
    };
    for (const Case& c : cases) {
        ClassLine l(Sure(c.text));
        SecondEnglishModule::NormalizeWordCase(l.line, &l.tree, false);
        EXPECT_EQ(l.Text(), c.expected) << c.name;
    }
    // A form among the candidates moves up; one that is not takes the last
    // slot at distance 1.
    ClassLine l({{{'h', 900}}, {{'O', 1000}, {'o', 1100}}, {{'u', 1000}, {'x', 1200}}, {{'s', 1000}}, {{'e', 1000}}});
    SecondEnglishModule::NormalizeWordCase(l.line, &l.tree, false);
    EXPECT_EQ(l.At(1)->classes[0], ClassOf('o'));
    // The distance moves along with its class, so after the swap slot 0 need not hold the smallest
    // distance.
    EXPECT_EQ(l.At(1)->distances[0], 1100);
    EXPECT_EQ(l.At(1)->classes[1], ClassOf('O'));
}

}  // namespace
}  // namespace engine::english2
