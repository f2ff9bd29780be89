// Word lists built from the Debian sources the resource build uses: a
// sample of the source words is found through the engine's look-up (typed
// as the source spells them, capitals included), made-up non-words are not.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/code_page.h"
#include "finnish_forms.h"
#include "list_fixture.h"
#include "testkit/temp_dir.h"
#include "word_list_check.h"
#include "word_sources.h"

namespace {

using namespace engine;

struct Source {
    const char* name;
    int16_t code;
    const char* path;
    const char* charset;
    bool hunspellStems;
};

class DebianListTest : public ::testing::TestWithParam<Source> {};

TEST_P(DebianListTest, FindsSourceWordsAndNoNonWords) {
    const Source& s = GetParam();
    if (!std::filesystem::exists(s.path)) GTEST_SKIP() << s.path << " is not installed (scripts/install-deps)";
    std::vector<std::u16string> source;
    ASSERT_TRUE(s.hunspellStems ? wordlists::ReadHunspellStems(s.path, s.charset, &source)
                                : wordlists::ReadLines(s.path, s.charset, &source));
    wordlists::WordList8 list;
    std::vector<std::u16string> kept;
    for (const auto& w : source) {
        std::string e;
        if (!wordlists::EncodeWord8(w, s.code, &e) || e.size() > 25) continue;
        list.Add(e, 0xFFFF);
        if (e.size() >= 2) kept.push_back(w);
    }
    ASSERT_GT(kept.size(), 10000u) << "too few words convert";
    ListFolder dir;
    const bool english = s.code <= 5 || s.code == 27 || s.code == 31;
    dir.WriteBytes(FindLanguageWordLists(s.code)->wordList, english ? list.EnglishBytes() : list.PlainBytes());
    ASSERT_EQ(DictLoadLanguage(s.code, dir.folder().c_str()), 1);

    const size_t step = kept.size() / 1000;
    for (size_t i = 0; i < kept.size(); i += step) {
        std::string typed;  // the source spelling in the code page, case as given
        for (char16_t u : kept[i]) {
            // Romanian comma-below letters are typed as the page's cedilla ones.
            char16_t c = u;
            if (s.code == 21 && u >= 0x0218 && u <= 0x021B) c = u"\u015E\u015F\u0162\u0163"[u - 0x0218];
            typed.push_back(static_cast<char>(UnicodeToCodePage(c, s.code) & 0xFF));
        }
        ASSERT_EQ(DictLookupWord(s.code, typed.c_str(), 0xFFFF), 0) << "word " << i << ": " << Utf8(P(kept[i]));
    }
    for (const std::string& w : wordlists::MakeNonWords(list, 1000)) {
        ASSERT_NE(DictLookupWord(s.code, w.c_str(), 0xFFFF), 0) << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DebianListTest,
                         ::testing::Values(Source{"English", 5, "/usr/share/dict/american-english", "UTF-8", false},
                                           Source{"French", 6, "/usr/share/dict/french", "UTF-8", false},
                                           Source{"Italian", 9, "/usr/share/dict/italian", "UTF-8", false},
                                           Source{"Danish", 14, "/usr/share/dict/danish", "UTF-8", false},
                                           Source{"Russian", 17, "/usr/share/hunspell/ru_RU.dic", "UTF-8", true},
                                           Source{"Romanian", 21, "/usr/share/hunspell/ro_RO.dic", "UTF-8", true},
                                           Source{"Greek", 25, "/usr/share/hunspell/el_GR.dic", "ISO-8859-7", true},
                                           Source{"Indonesian", 27, "/usr/share/hunspell/id_ID.dic", "ISO-8859-1",
                                                  true}),
                         [](const ::testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

// The stems a dictionary's suffix rules attach to: an entry less each text
// its classes strip from its end, the flags given through AF aliases
// (hunspell-ko's layout) or as a list of numbers.
TEST(HunspellStrippedStems, EntryLessWhatItsClassesStrip) {
    using Pairs = std::set<std::pair<std::u16string, std::u16string>>;
    testkit::TempDir dir("stripped-stems");
    const auto aliased = dir.write("a.aff",
                                   "SET UTF-8\nFLAG num\nAF 1\nAF 1,2\nAF 3\n"
                                   "SFX 1 Y 2\nSFX 1 da go/3 da\nSFX 1 da myeon da\n"
                                   "SFX 2 Y 1\nSFX 2 pda wa pda\n"
                                   "SFX 3 Y 1\nSFX 3 0 yo .\n");
    const auto aliasedDic = dir.write("a.dic", "6\nmeokda/1\ndopda/2\nbada/3\nhouse/1\nolda/9\nsae\n");
    std::vector<std::pair<std::u16string, std::u16string>> stems;
    Pairs rules;
    ASSERT_TRUE(wordlists::ReadHunspellStrippedStems(aliasedDic, aliased, "UTF-8", &stems, &rules));
    // meokda once for the two rules of class 1; dopda by both classes of its
    // alias; no stem for a class that strips nothing, an entry not ending in
    // the strip, an alias out of range or an entry without flags.
    EXPECT_EQ(Pairs(stems.begin(), stems.end()), (Pairs{{u"meok", u"da"}, {u"dop", u"da"}, {u"do", u"pda"}}));
    EXPECT_EQ(stems.size(), 3u);
    EXPECT_EQ(rules, (Pairs{{u"da", u"go"}, {u"da", u"myeon"}, {u"pda", u"wa"}}));

    const auto listed = dir.write("l.aff", "FLAG num\nSFX 7 Y 1\nSFX 7 da go da\n");
    const auto listedDic = dir.write("l.dic", "2\nolda/1,7\nbada/1\n");
    stems.clear();
    ASSERT_TRUE(wordlists::ReadHunspellStrippedStems(listedDic, listed, "UTF-8", &stems));
    EXPECT_EQ(Pairs(stems.begin(), stems.end()), (Pairs{{u"ol", u"da"}}));
    EXPECT_FALSE(wordlists::ReadHunspellStrippedStems(dir.file("none.dic"), listed, "UTF-8", &stems));
}

// Finnish forms made from a headword: the case, number, person and tense
// endings with the word's vowel harmony and consonant grades. Each form must
// be among the candidates; its wrong-harmony twin must not.
TEST(FinnishForms, CandidatesHoldTheCommonForms) {
    const struct {
        const char* headword;
        const char* form;
        const char* notForm;  // the same form with the other vowels, or null
    } cases[] = {
        {"järvi", "järven", nullptr},         {"järvi", "järviä", "järvia"},
        {"järvi", "järvessä", "järvessa"},    {"talo", "taloissa", "taloissä"},
        {"talo", "talojen", nullptr},         {"talo", "taloon", nullptr},
        {"kauppa", "kaupassa", nullptr},      {"kauppa", "kauppoja", nullptr},
        {"pöytä", "pöydällä", "pöydälla"},    {"kenkä", "kengät", nullptr},
        {"nainen", "naisen", nullptr},        {"nainen", "naista", nullptr},
        {"kaunis", "kauniin", nullptr},       {"kaunis", "kauniita", nullptr},
        {"rakas", "rakkaan", nullptr},        {"vastaus", "vastauksen", nullptr},
        {"huone", "huoneessa", nullptr},      {"huone", "huonetta", nullptr},
        {"maa", "maahan", nullptr},           {"tie", "teillä", "teilla"},
        {"lähteä", "lähtee", nullptr},        {"lähteä", "lähdin", nullptr},
        {"lähteä", "lähdetään", "lähdetaan"}, {"lähteä", "lähti", nullptr},
        {"puhua", "puhuttiin", nullptr},      {"puhua", "puhunut", "puhunyt"},
        {"antaa", "antoi", nullptr},          {"syödä", "söi", nullptr},
        {"syödä", "syödään", nullptr},        {"tulla", "tullut", nullptr},
        {"tulla", "tuli", nullptr},           {"nousta", "noussut", nullptr},
        {"haluta", "halusi", nullptr},        {"tavata", "tapaan", nullptr},
        {"tarvita", "tarvitsen", nullptr},    {"vanheta", "vanhenee", nullptr},
        {"lämmetä", "lämpenee", nullptr},     {"ajatella", "ajattelen", nullptr},
        {"tietää", "tiesi", nullptr},         {"mies", "miehen", nullptr},
        {"asia", "asiaa", nullptr},           {"talo", "talossaan", "talossään"},
        {"nopea", "nopeammin", nullptr},      {"Helsinki", "Helsingissä", "helsingissä"},
    };
    std::map<std::string, std::set<std::u16string>> candidates;
    for (const auto& c : cases) {
        auto& forms = candidates[c.headword];
        if (forms.empty()) {
            const auto made = wordlists::FinnishCandidateForms(U(c.headword));
            forms.insert(made.begin(), made.end());
        }
        EXPECT_EQ(forms.count(U(c.form)), 1u) << c.headword << " -> " << c.form;
        if (c.notForm != nullptr) {
            EXPECT_EQ(forms.count(U(c.notForm)), 0u) << c.headword << " -> " << c.notForm;
        }
        EXPECT_EQ(forms.count(U(c.headword)), 0u) << c.headword;
    }
}

// Only the forms the checker takes are kept; a stem's endings are tried when
// one of its forms is taken, so a whole paradigm is reached from the forms a
// checker knows. A name keeps its capital; headwords with other capitals or
// marks are passed over.
TEST(FinnishForms, KeepsWhatTheCheckerTakes) {
    const std::set<std::u16string> words = {U("järven"),  U("järvessä"), U("järviä"), U("järvissä"),
                                            U("järvien"), U("Kissan"),   U("ovat")};
    std::atomic<int> checkers{0};
    const auto make = [&]() -> wordlists::FinnishChecker {
        ++checkers;
        return [&words](const std::u16string& w) { return words.count(w) != 0; };
    };
    const auto forms =
        wordlists::AcceptedFinnishForms({U("järvi"), U("Kissa"), U("j-rvi"), U("KISSA"), U("järvi")}, make, 3);
    EXPECT_EQ(
        std::set<std::u16string>(forms.begin(), forms.end()),
        (std::set<std::u16string>{U("järven"), U("järvessä"), U("järviä"), U("järvissä"), U("järvien"), U("Kissan")}));
    EXPECT_EQ(forms.size(), 6u);
    EXPECT_EQ(checkers.load(), 3);
}

}  // namespace
