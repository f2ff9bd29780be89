// Word lists built from the Debian sources the resource build uses: a
// sample of the source words is found through the engine's look-up (typed
// as the source spells them, capitals included), made-up non-words are not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "list_fixture.h"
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

}  // namespace
