/*
 * Checks the English module with small word lists written to a temporary resource directory, and
 * its word walk, candidate gap and classifiers without any list. The fixture writes the lists and
 * sets the resource path before a test calls Open, and afterwards closes the module until its use
 * count is 0, because the tests share EnglishModule::State(). LookupWord answers 0 for a match, -1
 * for no match and -2 when there is nothing to search.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/english/english_module.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace engine::english {
namespace {

using modules::LangModule;

// A word list in the English layout with the given class masks.
std::string EnglishList(const std::map<std::string, uint16_t>& words) {
    wordlists::WordList8 list;
    for (const auto& [w, m] : words) list.Add(w, m);
    return list.EnglishBytes();
}

class EnglishModuleTest : public ::testing::Test {
protected:
    testkit::TempDir dir{"english-module"};
    void SetUp() override {
        // "zero" has no class bit, so no mask can match it, and "dog" has a different bit from
        // "cat" and "apple".
        const std::map<std::string, uint16_t> english = {{"Paris", 0x1}, {"apple", 0x1}, {"stop", 0x4}, {"happy", 0x2},
                                                         {"run", 0x4},   {"cat", 0x1},   {"dog", 0x8},  {"zero", 0},
                                                         {"be", 0x1},    {"ok", 0x1}};
        dir.write("dict_eng.dat", EnglishList(english));
        dir.write("dict_id.dat", EnglishList({{"rumah", 0x8}, {"makan", 0}}));
        OcrSetResourcePath(dir.path().string().c_str());
    }
    // Tests may end with the module still open. Without the loop a list would stay loaded for the
    // next test, since Open keeps the list that is in use.
    void TearDown() override {
        while (EnglishModule::State().useCount > 0) EnglishModule::Close();
        OcrSetResourcePath("");
    }
};

TEST_F(EnglishModuleTest, OpenCountsUsesAndKeepsTheFirstList) {
    ASSERT_TRUE(EnglishModule::Open(1));
    // This only raises the count: list 1 stays, so "apple" is still found. Two calls of Close are
    // needed to drop it before Open(2) loads the other list.
    ASSERT_TRUE(EnglishModule::Open(2));
    EXPECT_EQ(EnglishModule::State().useCount, 2);
    EXPECT_EQ(EnglishModule::LookupWord(1, "apple", 0xFFFF), 0);
    EXPECT_EQ(EnglishModule::Close(), 1);
    EXPECT_EQ(EnglishModule::LookupWord(1, "apple", 0xFFFF), 0);
    EXPECT_EQ(EnglishModule::Close(), 1);
    EXPECT_EQ(EnglishModule::LookupWord(1, "apple", 0xFFFF), -2);
    ASSERT_TRUE(EnglishModule::Open(2));
    EXPECT_EQ(EnglishModule::LookupWord(2, "rumah", 0x1), 0);  // no masks outside English
    EXPECT_EQ(EnglishModule::LookupWord(2, "makan", 0x1), 0);
    EXPECT_EQ(EnglishModule::LookupWord(2, "apple", 0xFFFF), -1);
    // This list has five-letter words only, so "apple" is searched for and missed, while "cat" has
    // no words of its length.
    EXPECT_EQ(EnglishModule::LookupWord(2, "cat", 0xFFFF), -2);
    // The class tables were built.
    EXPECT_EQ(EnglishModule::State().lookAlikeCount[11], 3);
    EXPECT_EQ(EnglishModule::State().categories[30], 5);
}

TEST_F(EnglishModuleTest, OpenWithoutAListStillOpens) {
    OcrSetResourcePath("/nonexistent/");
    ASSERT_TRUE(EnglishModule::Open(1));
    EXPECT_EQ(EnglishModule::State().useCount, 1);
    EXPECT_EQ(EnglishModule::LookupWord(1, "apple", 0xFFFF), -2);
    // With a list loaded "a" is accepted without an entry, but a missing list decides first.
    EXPECT_EQ(EnglishModule::LookupWord(1, "a", 0xFFFF), -2);
    EXPECT_EQ(EnglishModule::StripAffixes(1, "apples"), -1);
    EXPECT_EQ(EnglishModule::CheckWord(1, "apple"), 0);
}

TEST_F(EnglishModuleTest, CorruptListIsRefused) {
    std::string bad = EnglishList({{"apple", 1}});
    bad[4 * 6] = 100;  // the 5-letter block runs past the file
    dir.write("dict_eng.dat", bad);
    ASSERT_TRUE(EnglishModule::Open(1));
    EXPECT_EQ(EnglishModule::LookupWord(1, "apple", 0xFFFF), -2);
    // Needed before the second damaged file: while the module is in use, Open would not load it.
    EnglishModule::Close();
    dir.write("dict_eng.dat", bad.substr(0, 60));
    ASSERT_TRUE(EnglishModule::Open(1));
    EXPECT_EQ(EnglishModule::LookupWord(1, "apple", 0xFFFF), -2);
}

TEST_F(EnglishModuleTest, PlainWordListChecksItsHeader) {
    EXPECT_TRUE(EnglishModule::LoadPlainWordList());
    EnglishModule::UnloadPlainWordList();
    std::string bad = EnglishList({{"apple", 1}});
    // Bytes 4 and 5 are the low half of header entry 1, which now reads 65535.
    bad[4] = static_cast<char>(0xFF);  // word area far beyond the file
    bad[5] = static_cast<char>(0xFF);
    dir.write("dict_eng.dat", bad);
    EXPECT_FALSE(EnglishModule::LoadPlainWordList());
    dir.write("dict_eng.dat", bad.substr(0, 50));
    EXPECT_FALSE(EnglishModule::LoadPlainWordList());
}

TEST_F(EnglishModuleTest, LookupFollowsLetterCaseOfTheEntry) {
    ASSERT_TRUE(EnglishModule::Open(1));
    struct Case {
        const char* word;
        uint16_t mask;
        int expected;
    };
    // An entry with a capital needs its exact spelling, one in small letters matches any case.
    // "apple" has mask 1, and 1 & 2 = 0 gives -1. "a" passes without an entry even with mask 0,
    // while "I" gives -2, as do lengths without words.
    for (const Case& c :
         {Case{"Paris", 0xFFFF, 0}, Case{"paris", 0xFFFF, -1}, Case{"PARIS", 0xFFFF, -1}, Case{"APPLE", 0xFFFF, 0},
          Case{"Apple", 0xFFFF, 0}, Case{"apple", 0x2, -1}, Case{"applf", 0xFFFF, -1}, Case{"a", 0, 0}, Case{"A", 0, 0},
          Case{"I", 0xFFFF, -2}, Case{"abcdefghijklmnopqrstuvwxy", 0xFFFF, -2}, Case{"abcdefghijk", 0xFFFF, -2},
          Case{"zero", 0xFFFF, -1}, Case{"be", 0xFFFF, 0}, Case{"bf", 0xFFFF, -1}})
        EXPECT_EQ(EnglishModule::LookupWord(1, c.word, c.mask), c.expected) << c.word;
    // CheckWord answers 0 or 1, CheckWordSigned -1 or 1. "zero" is listed, but its empty mask
    // keeps it from being accepted.
    EXPECT_EQ(EnglishModule::CheckWord(1, "zero"), 0);
    EXPECT_EQ(EnglishModule::State().CheckWordSigned(1, "Paris"), 1);
    EXPECT_EQ(EnglishModule::State().CheckWordSigned(1, "paris"), -1);
}

TEST_F(EnglishModuleTest, AffixStripping) {
    ASSERT_TRUE(EnglishModule::Open(1));
    struct Case {
        const char* word;
        int expected;
    };
    // The stem must be listed with a class that fits the ending: "dogs" fails because "dog" has
    // only 0x8. "stopped" also loses its doubled p, and "happiest" turns i back into y. "be" has
    // no affix to strip, so it gives -1 although it is listed.
    for (const Case& c : {Case{"stopped", 0}, Case{"happiest", 0}, Case{"running", 0}, Case{"Running", 0},
                          Case{"cat's", 0}, Case{"cats'", 0}, Case{"unhappy", 0}, Case{"apples", 0},
                          Case{"happily", -1}, Case{"dogs", -1}, Case{"it's", -1}, Case{"be", -1}})
        EXPECT_EQ(EnglishModule::StripAffixes(1, c.word), c.expected) << c.word;
    EXPECT_EQ(EnglishModule::CheckWord(1, "stopped"), 1);
    // A lower-case entry matches a stem of any letter case.
    EXPECT_EQ(EnglishModule::LookupWord(1, "Run", 0x5), 0);
}

TEST(EnglishWordWalk, WordsOfNodes) {
    LangModule& m = EnglishModule::State();
    // No Open comes before this, so the class tables have to be built here.
    m.InitClassTables();
    modules::LayoutTree tree;
    ASSERT_TRUE(modules::LayoutTree::Create(&tree, 100, 50));
    modules::CharNode* g = modules::LayoutTree::InsertGroup(&tree, nullptr, nullptr, {}, 0);
    modules::CharNode* line = modules::LayoutTree::InsertLine(&tree, g, nullptr, nullptr, {}, 0);
    // ". Ab/c d" as classes: "." 89, "A" 26, "b" 1, "/" 91, "c" 2, space, "d" 3.
    const int classes[] = {89, 26, 1, 91, 2, -1, 3};
    modules::CharNode* prev = nullptr;
    std::vector<modules::CharNode*> nodes;
    for (int c : classes) {
        prev = modules::LayoutTree::InsertChar(&tree, line, prev, nullptr, {}, 0);
        if (c < 0)
            prev->space = 1;
        else
            prev->classes[0] = static_cast<uint16_t>(c);
        nodes.push_back(prev);
    }
    modules::CharNode* first = nullptr;
    modules::CharNode* after = nullptr;
    char text[32];
    m.NextWord(line->firstChild, &first, &after, text, false);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(first, nodes[1]);
    // The "/" at 3 ends the word and is passed over, so the walk resumes at 4. With true as the
    // last argument the "/" stays in the word, which then ends at the space at 5.
    EXPECT_EQ(after, nodes[4]);
    m.NextWord(line->firstChild, &first, &after, text, true);
    EXPECT_STREQ(text, "ab/c");
    EXPECT_EQ(after, nodes[6]);
    m.NextWord(nodes[6], &first, &after, text, false);
    EXPECT_STREQ(text, "d");
    EXPECT_EQ(after, nullptr);
    nodes[6]->space = 1;
    m.NextWord(nodes[5], &first, &after, text, false);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(after, nullptr);
    EXPECT_STREQ(text, "");
    modules::LayoutTree::Destroy(&tree);

    EXPECT_EQ(modules::IsWordSeparator('a', '\'', 's'), 0);
    // An apostrophe stays in the word between two letters, but separates at the start or before a
    // full stop.
    EXPECT_EQ(modules::IsWordSeparator(0, '\'', 's'), 1);
    EXPECT_EQ(modules::IsWordSeparator('a', '\'', '.'), 1);
    EXPECT_EQ(modules::IsWordSeparator(0, '/', 0), 0);
    EXPECT_EQ(modules::CountDigits("a1b22"), 3);
    EXPECT_EQ(modules::LetterCase('Q'), 2);
    EXPECT_EQ(modules::LetterCase('q'), 1);
    EXPECT_EQ(modules::LetterCase('1'), 0);
}

TEST(EnglishWordWalk, CandidateGapRatioSkipsLookAlikesAndZeroDistances) {
    LangModule& m = EnglishModule::State();
    m.InitClassTables();
    modules::CharNode node{};
    node.candidateCount = 3;
    const uint16_t classes[3] = {14, 40, 0};  // o, O (look-alike), a
    const uint16_t distances[3] = {1000, 1100, 1500};
    std::copy(classes, classes + 3, node.classes);
    std::copy(distances, distances + 3, node.distances);
    // 1500 x 100 / 1000 = 150; counting the look-alike "O" would give 110.
    EXPECT_EQ(m.CandidateGapRatio(node), 150);
    node.distances[0] = 0;  // an exact match
    EXPECT_EQ(m.CandidateGapRatio(node), 255);
    node.candidateCount = 2;
    EXPECT_EQ(m.CandidateGapRatio(node), 255);
    node.candidateCount = 1;
    EXPECT_EQ(m.CandidateGapRatio(node), 255);
}

TEST(EnglishClassifiers, CreateAndDestroy) {
    modules::LineContext context;
    ASSERT_TRUE(EnglishModule::CreateClassifiers(&context));
    EXPECT_EQ(context.first->classCount, 98);
    // 385 equals the glyph feature blocks together: 32 edge sums, 32 trends, 64 zones, 256
    // directions and 1 ratio byte.
    EXPECT_EQ(context.first->featureLength, 385);
    EXPECT_EQ(context.second->projectedLength, 64);
    EXPECT_EQ(context.second->candidatesKept, 10);
    EXPECT_EQ(context.first->shift, 7);
    EXPECT_EQ(EnglishModule::DestroyClassifiers(&context), 1);
    EXPECT_EQ(context.first, nullptr);
    EXPECT_EQ(context.second, nullptr);
}

}  // namespace
}  // namespace engine::english
