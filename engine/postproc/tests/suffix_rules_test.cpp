#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/baseform/suffix_rules.h"

namespace {

using namespace engine;

struct Language {
    int16_t code;
    const char* file;
    std::vector<std::pair<std::string, uint16_t>> lemmas;
};

// Small lemma lists: base forms only, as the rules expect to find them.
const std::vector<Language>& Languages() {
    static const std::vector<Language> languages = {
        {5, "dict_eng.dat", {{"stop", 4 | 1}, {"happy", 2}, {"city", 1}, {"boss", 1}, {"run", 4}, {"kind", 2}}},
        {6, "dict_fr.dat", {{"finir", 8}, {"arbre", 8}, {"parler", 8}, {"vendre", 8}}},
        {7, "dict_ger.dat", {{"spielen", 8}, {"haus", 8}, {"tür", 8}, {"bahn", 8}, {"kinder", 8}}},
        {8, "dict_dut.dat", {{"zetten", 8}, {"werken", 8}, {"leven", 8}}},
        {9, "dict_it.dat", {{"parlare", 8}, {"credere", 8}, {"dormire", 8}}},
        {10, "dict_sp.dat", {{"hablar", 8}, {"comer", 8}, {"vivir", 8}}},
        {11, "dict_swe.dat", {{"flicka", 8}, {"bil", 8}, {"hus", 8}}},
        {12, "dict_pt.dat", {{"falar", 8}, {"comer", 8}, {"partir", 8}}},
        {13, "dict_no.dat", {{"bil", 8}, {"hus", 8}, {"bo", 8}}},
        {14, "dict_dk.dat", {{"bil", 8}, {"hus", 8}}},
        {15, "dict_fi.dat", {{"talo", 8}, {"taloissa", 8}, {"kissa", 8}, {"rautatie", 8}}},
        {19, "dict_hu.dat", {{"ház", 8}, {"kér", 8}}},
        {23, "dict_sk.dat", {{"robiť", 8}, {"volať", 8}}},
        {17, "dict_ru.dat", {{"привет", 8}, {"дом", 8}}},
    };
    return languages;
}

class BaseFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const Language& l : Languages()) {
            // A filler word of every length, so that no length block is empty.
            auto words = l.lemmas;
            for (size_t n = 2; n <= 25; ++n) words.emplace_back(std::string(n, 'q'), 8);
            m_dir.WriteMasked(l.file, l.code, words, l.code == 5);
        }
        m_dir.WriteList("rootword_ger.dat", 7, {"Bahn", "Haus"});
        m_dir.WriteList("rootword_swe.dat", 11, {"bil", "huset"});
        m_dir.WriteList("rootword_fi.dat", 15, {"talo", "tie"});
    }

    // DerivePrototypeWord with the language's lists loaded.
    std::string Derive(int16_t code, const char* word, int* result) {
        EXPECT_EQ(DictLoadLanguage(code, m_dir.folder().c_str()), 1);
        uint16_t out[64] = {};
        const std::u16string w = U(word);
        *result = DerivePrototypeWord(static_cast<uint32_t>(code), P(w), out, 0);
        return *result == 1 ? Utf8(out) : std::string();
    }

    ListFolder m_dir;
};

TEST_F(BaseFormTest, DerivesTheBaseFormOfEachLanguage) {
    struct Case {
        int16_t code;
        const char* word;
        const char* base;
    };
    const Case cases[] = {
        {5, "stopped", "stop"},      {5, "happiest", "happy"},
        {5, "cities", "city"},       {5, "running", "run"},
        {5, "unkind", "kind"},       {5, "boss's", "boss"},
        {5, "Stopped", "Stop"},  // the stem keeps the word's case
        {7, "spielten", "spielen"},  {6, "finissons", "finir"},
        {6, "l'arbre", "arbre"},     {9, "parlavamo", "parlare"},
        {9, "dormivano", "dormire"}, {10, "hablamos", "hablar"},
        {10, "comemos", "comer"},    {12, "falando", "falar"},
        {12, "comendo", "comer"},    {8, "werkte", "werken"},
        {11, "flickor", "flicka"},   {13, "bilene", "bil"},
        {14, "husene", "hus"},       {15, "taloissani", "taloissa"},
        {19, "kértek", "kér"},       {23, "robíme", "robiť"},
        {23, "volám", "volať"},      {17, "Привет", "Привет"},  // listed: comes back as given, through cp1251
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        int result = 0;
        EXPECT_EQ(Derive(c.code, c.word, &result), c.base);
        EXPECT_EQ(result, 1);
    }
}

TEST_F(BaseFormTest, UnknownWordsAndWordClasses) {
    int result = 0;
    EXPECT_EQ(Derive(5, "zebras", &result), "");
    EXPECT_EQ(result, 0);
    // "happier" would need the -er rule's i -> y with the comparison class
    // (2); "cities" as a comparison is not offered: "cit" + y is a noun.
    EXPECT_EQ(Derive(5, "happier", &result), "happy");
    EXPECT_EQ(Derive(5, "citier", &result), "");
    // A language without rules ends after the list look-up.
    EXPECT_EQ(Derive(17, "домами", &result), "");
    EXPECT_EQ(result, 0);
}

// The English list as the builder makes it: every listed word, the inflected
// ones marked, and a file of irregular forms beside it.
TEST_F(BaseFormTest, InflectedFormsInTheListTakeTheirBaseForm) {
    std::vector<std::pair<std::string, uint16_t>> words = {
        {"run", 4 | 1},
        {"running", 1 | kInflectedFormClass},
        {"mouse", 1},
        {"mice", 8 | kInflectedFormClass},
        {"cat", 1},
        {"cats", 8 | kInflectedFormClass},
        {"ran", 8 | kInflectedFormClass},
        {"ground", 1 | 4},
        {"zzzs", 8 | kInflectedFormClass},  // marked, but nothing undoes it
    };
    for (size_t n = 2; n <= 25; ++n) words.emplace_back(std::string(n, 'q'), 8);
    m_dir.WriteMasked("dict_eng.dat", 5, words, true);
    m_dir.WriteBytes("irregular_eng.dat", "mice\tmouse\nran\trun\nrunning\trun\n");
    struct Case {
        const char* word;
        const char* base;
    } const cases[] = {
        {"running", "run"}, {"mice", "mouse"},  {"Mice", "mouse"},    {"ran", "run"},   {"cats", "cat"},
        {"run", "run"},     {"mouse", "mouse"}, {"ground", "ground"}, {"zzzs", "zzzs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        int result = 0;
        EXPECT_EQ(Derive(5, c.word, &result), c.base);
        EXPECT_EQ(result, 1);
    }

    // A bad file of irregular forms is passed over; the list still serves.
    const char* const bad[] = {
        "mice\tmouse",                          // no line end
        "mice mouse\n",                         // no tab
        "ran\trun\nmice\tmouse\n",              // out of order
        "mice\tmouse\nmice\tmouse\n",           // a form twice
        "m\tmouse\n",                           // a one-letter form
        "mice\t\n",                             // no base
        "mice\tmou\x01se\n",                    // a control character
        "abcdefghijklmnopqrstuvwxyz\tmouse\n",  // 26 letters
    };
    for (const char* file : bad) {
        SCOPED_TRACE(file);
        DictFreeAll();
        m_dir.WriteBytes("irregular_eng.dat", file);
        EXPECT_FALSE(
            IrregularFormsAreValid(reinterpret_cast<const uint8_t*>(file), static_cast<uint32_t>(std::strlen(file))));
        int result = 0;
        EXPECT_EQ(Derive(5, "mice", &result), "mice") << "marked, but no base form to take";
        EXPECT_EQ(Derive(5, "running", &result), "run") << "the rules still apply";
    }
}

TEST_F(BaseFormTest, CompoundRulesAcceptTheWholeWord) {
    int result = 0;
    EXPECT_EQ(Derive(7, "Kinderbahn", &result), "Kinderbahn");  // head "kinder" listed
    EXPECT_EQ(Derive(7, "Spielenbahn", &result), "Spielenbahn");
    EXPECT_EQ(Derive(7, "Spielbahn", &result), "");  // "spiel" is not listed
    EXPECT_EQ(Derive(7, "Hausbahn", &result), "Hausbahn");
    EXPECT_EQ(Derive(7, "Tür-bahn", &result), "");
    EXPECT_EQ(Derive(11, "flickahuset", &result), "flickahuset");
    EXPECT_EQ(Derive(15, "rautatietalo", &result), "rautatietalo");
    EXPECT_EQ(Derive(7, "Hausbah", &result), "");  // seven letters: no compound rule
}

TEST_F(BaseFormTest, RuleFunctionsCheckTheirCodeAndLength) {
    char out[64] = "untouched";
    ASSERT_EQ(DictLoadLanguage(5, m_dir.folder().c_str()), 1);
    EXPECT_EQ(EnglishSuffixRules(6, "stopped", out), -1);
    EXPECT_EQ(EnglishSuffixRules(5, "s", out), -1);
    EXPECT_EQ(EnglishSuffixRules(5, std::string(30, 'a').c_str(), out), -1);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(ApplySuffixRules(16, "evler", out), -1);
    EXPECT_EQ(ApplyRootRules(5, "Kinderbahn", out), -1);
    EXPECT_EQ(EnglishSuffixRules(5, "stopped", out), 0);
    EXPECT_STREQ(out, "stop");
}

TEST_F(BaseFormTest, MissingListAndOverlongWords) {
    uint16_t out[64] = {};
    EXPECT_EQ(DerivePrototypeWord(6, P(U("maison")), out, 0), -1);  // nothing loaded
    ASSERT_EQ(DictLoadLanguage(5, m_dir.folder().c_str()), 1);
    EXPECT_EQ(DerivePrototypeWord(5, P(U("a")), out, 0), 0);  // too short to look up
    // A word longer than the work buffer is refused, not copied.
    const std::u16string longWord(300, u'a');
    EXPECT_EQ(DerivePrototypeWord(5, P(longWord), out, 0), 0);
    // 26-29 letters: not looked up, but the rules still run.
    const std::u16string longStop = u"stopstopstopstopstopstopstopped";
    EXPECT_EQ(DerivePrototypeWord(5, P(longStop), out, 0), 0);
}

}  // namespace
