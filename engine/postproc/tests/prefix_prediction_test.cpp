/*
 * Asks for completions of a typed prefix and checks which words come back, in what order, with
 * which capitals and within how much buffer. Predict unpacks the raw output into a Predicted, and
 * the tests compare its words or its status. The source is global state: an open StarDict index is
 * used before the language's own data, which is a word list for codes 5, 6 and 30 and the phrase
 * dictionary for code 2. A test therefore loads its source first, and a code with nothing loaded
 * gives -2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion_writer.h"
#include "list_fixture.h"
#include "postproc/prediction/prefix_prediction.h"
#include "postproc/stardict/stardict.h"
#include "stardict_fixture.h"

namespace {

using namespace engine;

struct Predicted {
    int result = 0;
    std::vector<std::string> words;
    uint16_t first = 0xFFFF;  // the output's first unit
};

Predicted Predict(uint32_t mask, const std::u16string& prefix, int16_t maxCount = 10, int32_t capacity = 4096) {
    // At least one unit is allocated so that out[0] can be read when capacity is 0. The non-zero
    // fill means that a first unit of 0 was written by the call.
    std::vector<uint16_t> out(static_cast<size_t>(std::max(capacity, 1)), 0xEEEE);
    Predicted p;
    p.result = PredictWithLoadedLanguage(mask, P(prefix), out.data(), capacity, maxCount);
    p.first = out[0];
    if (p.result < 0) return p;
    size_t at = 0;
    int bytes = 0;
    // Records lie back to back: a length unit, then that many units without a terminator. A length
    // of 0 ends the output. "house" takes 1 + 5 units, or 12 bytes; the final zero is not part of
    // the result.
    while (out[at] != 0) {
        const size_t n = out[at];
        std::vector<uint16_t> word(out.begin() + static_cast<long>(at) + 1,
                                   out.begin() + static_cast<long>(at + 1 + n));
        word.push_back(0);
        p.words.push_back(Utf8(word.data()));
        bytes += 2 + 2 * static_cast<int>(n);
        at += 1 + n;
    }
    EXPECT_EQ(bytes, p.result) << "the byte count covers exactly the records";
    EXPECT_LE(at + 1, static_cast<size_t>(capacity)) << "the final zero lies inside the room";
    return p;
}

using Words = std::vector<std::string>;

class PrefixPrediction : public ::testing::Test {
protected:
    void TearDown() override { StarDictCloseMapping(); }
    ListFolder m_dir;
};

TEST_F(PrefixPrediction, EnglishWordList) {
    m_dir.WriteList("dict_eng.dat", 5, {"house", "houses", "housing", "hovel", "hour", "ho", "mouse"}, 1, true);
    ASSERT_EQ(DictLoadLanguage(5, m_dir.folder().c_str()), 1);
    Predicted p = Predict(5, u"hous", 3);
    // 12 bytes for house, 14 for houses and 16 for housing.
    EXPECT_EQ(p.result, 42);
    EXPECT_EQ(p.words, (Words{"house", "houses", "housing"}));
    // The list holds lower case, and the capitals follow the prefix: a first capital gives a first
    // capital, all capitals give all capitals.
    EXPECT_EQ(Predict(5, u"Hous", 3).words, (Words{"House", "Houses", "Housing"}));
    EXPECT_EQ(Predict(5, u"HOUS", 3).words, (Words{"HOUSE", "HOUSES", "HOUSING"}));
    // Shorter words come first, and words of one length go in alphabetical order, so of the six
    // matches houses and housing fall outside the four.
    EXPECT_EQ(Predict(5, u"ho", 4).words, (Words{"ho", "hour", "house", "hovel"}));
    EXPECT_EQ(Predict(5, u"hous", 1).words, Words{"house"});
    EXPECT_EQ(Predict(5, u"zz").result, 0);

    // Whole records only, and room for the final zero: 7 units hold "house"
    // and the zero, 6 units only the zero.
    EXPECT_EQ(Predict(5, u"hous", 3, 8).words, Words{"house"});
    EXPECT_EQ(Predict(5, u"hous", 3, 7).words, Words{"house"});
    EXPECT_EQ(Predict(5, u"hous", 3, 6).words, Words{});
    // 6 units for house, 7 for houses and the final zero make 14; housing would need 8 more.
    EXPECT_EQ(Predict(5, u"hous", 3, 15).words, (Words{"house", "houses"}));

    // Prefixes of 1, 26 and 260 units, counts below 1 and a buffer without room are refused. Where
    // there is room, the output must also be left as an empty record list.
    const struct {
        std::u16string prefix;
        int16_t count;
        int32_t capacity;
        int result;
    } refused[] = {
        {u"h", 3, 100, -1},
        {std::u16string(26, u'a'), 3, 100, -1},
        {std::u16string(260, u'a'), 3, 100, -1},
        {u"ho", 0, 100, -1},
        {u"ho", -1, 100, -1},
        {u"ho", 3, 0, -1},
    };
    for (const auto& r : refused) {
        const Predicted p2 = Predict(5, r.prefix, r.count, r.capacity);
        EXPECT_EQ(p2.result, r.result) << r.prefix.size();
        if (r.capacity > 0) {
            EXPECT_EQ(p2.first, 0) << r.prefix.size();
        }
    }
    DictFreeAll();
    EXPECT_EQ(Predict(20, u"ho").result, -2) << "no word list";
}

TEST_F(PrefixPrediction, CodePageAndWideLists) {
    m_dir.WriteList("dict_fr.dat", 6, {"été", "étés", "étage", "eté"});
    ASSERT_EQ(DictLoadLanguage(6, m_dir.folder().c_str()), 1);
    // Case is folded but accents count, so eté does not match.
    EXPECT_EQ(Predict(6, U("ÉT")).words, (Words{"ÉTÉ", "ÉTÉS", "ÉTAGE"}));
    EXPECT_EQ(Predict(6, U("ét")).words, (Words{"été", "étés", "étage"}));

    m_dir.WriteWide("dict_vn.dat", {"việt", "việc", "Vi", "vinh"});
    ASSERT_EQ(DictLoadLanguage(30, m_dir.folder().c_str()), 1);
    // The stored Vi comes back as vi because the prefix decides the case. Among the four-unit
    // words, n sorts before ệ.
    EXPECT_EQ(Predict(30, U("vi")).words, (Words{"vi", "vinh", "việc", "việt"}));
    // Capitals go through the engine's own upper-casing, which leaves ệ.
    EXPECT_EQ(Predict(30, U("VI")).words, (Words{"VI", "VINH", "VIệC", "VIệT"}));
    EXPECT_EQ(Predict(30, U("Vi")).words, (Words{"Vi", "Vinh", "Việc", "Việt"}));
    EXPECT_EQ(Predict(30, U("v")).result, -1);
    EXPECT_EQ(Predict(30, std::u16string(LanguageWordList()->lengths + 1, u'v')).result, -1)
        << "longer than the list's longest length";
    EXPECT_EQ(Predict(33, U("vi")).result, -2) << "code 33 has no list";
}

TEST_F(PrefixPrediction, ChinesePhrases) {
    std::vector<std::u16string> phrases;
    for (const char* p : {"中国", "中国人", "中国人民", "中文", "学生"}) phrases.push_back(U(p));
    m_dir.WriteBytes("phgbk30.dat", chineseconv_tools::SegmentDictionaryBytes(phrases));
    ASSERT_EQ(LoadPhraseDictionary(&EnginePhraseDictionary(), 2, m_dir.folder().c_str()), 1);
    // The prefix is itself a listed phrase but is not offered; the results are longer than it.
    EXPECT_EQ(Predict(2, U("中国")).words, (Words{"中国人", "中国人民"}));
    // One character is enough for phrases, while the word lists refuse a one-unit prefix.
    EXPECT_EQ(Predict(2, U("中")).words.size(), 4u);
    EXPECT_EQ(Predict(2, U("中国"), 1).words, Words{"中国人"});
    EXPECT_EQ(Predict(2, U("中a")).result, -1);
    EXPECT_EQ(Predict(2, U("")).result, -1);
    EXPECT_EQ(Predict(2, U("。")).result, -1) << "no phrase index";
    FreePhraseDictionary(&EnginePhraseDictionary());
    EXPECT_EQ(Predict(2, U("中国")).result, -2);
}

TEST_F(PrefixPrediction, StarDictIndexWinsOverTheLanguage) {
    StarDictFolder dict;
    const std::string long40(40, 'l');
    ASSERT_EQ(dict.WriteWords({"a", "ab", "abc", "Abd", "b", long40}), 0);
    ASSERT_EQ(dict.Open(), 1);
    EXPECT_EQ(Predict(3, u"a").words, (Words{"ab", "abc", "Abd"})) << "never one unit";
    EXPECT_EQ(Predict(5, u"AB").words, (Words{"AB", "ABC", "ABD"}));
    EXPECT_EQ(Predict(5, u"Ab").words, (Words{"Ab", "Abc", "Abd"}));
    EXPECT_EQ(Predict(5, std::u16string(40, u'l')).words, Words{long40});
    EXPECT_EQ(Predict(5, std::u16string(41, u'l')).result, -1);
    // A 40-unit word needs 42 units with the final zero.
    EXPECT_EQ(Predict(5, u"ll", 3, 41).words, Words{});
    EXPECT_EQ(Predict(5, u"ll", 3, 42).words, Words{long40});

    // A failed open also releases the dictionary that was open, so the next prediction no longer
    // finds an index.
    dict.write("bad.sidx", "DE11");
    EXPECT_EQ(StarDictOpenMapping(dict.path("bad.sidx").c_str(), dict.path("words.dict").c_str()), 0);
    EXPECT_EQ(Predict(5, u"ab").result, -2) << "back to the language's lists, none loaded";
}

}  // namespace
