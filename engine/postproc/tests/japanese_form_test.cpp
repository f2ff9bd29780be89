/*
 * Checks how Japanese inflected words are reduced to dictionary form, and how compound verbs get
 * their second verb confirmed. The table rows run with no index or phrase file supplied by the
 * test. The compound test then answers through injected look-ups and, once those are gone, through
 * a phrase file loaded for code 3. That order matters, because an index that answers "not found"
 * makes the compound fail with 3.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/scoped_injection.h"
#include "conversion_writer.h"
#include "list_fixture.h"
#include "postproc/baseform/japanese_form.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/stardict/stardict.h"

namespace {

using namespace engine;

struct Row {
    const char* word;
    int result;
    const char* form;
};

// The zeroed buffer lets a row that yields no form compare equal to an empty string.
void Check(const Row& row) {
    SCOPED_TRACE(row.word);
    uint16_t out[16] = {};
    EXPECT_EQ(DeriveJapaneseDictionaryForm(3, P(U(row.word)), out), row.result);
    EXPECT_EQ(Utf8(out), row.form);
}

TEST(JapaneseFormTest, DictionaryFormTable) {
    const Row rows[] = {
        {"書かない", 0, "書く"}, {"書きます", 0, "書く"},     {"書けば", 0, "書く"},
        {"書こう", 0, "書く"},   {"高くない", 0, "高い"},     {"食べます", 0, "食べる"},
        {"見ます", 0, "見る"},   {"学生です", 0, "学生です"}, {"食べる", 0, "食べる"},
        {"高かろう", 4, ""},     {"日本語", 3, ""},           {"カタカナ", 1, ""},
        {"書", -1, ""},          {"書きませんでした", 3, ""}, {"書書書書書書書書書", -1, ""},
    };
    for (const Row& row : rows) Check(row);
    uint16_t out[16] = {};
    // The same word gives 0 with code 3 above, so the code alone causes this -1.
    EXPECT_EQ(DeriveJapaneseDictionaryForm(2, P(U("書かない")), out), -1);
}

TEST(JapaneseFormTest, CompoundVerbAsksForTheSecondVerb) {
    // Known through a StarDict index...
    static const std::u16string known = U("始める");
    BaseFormServices services;
    services.starDictLookup = [](const uint16_t* w) { return known == reinterpret_cast<const char16_t*>(w) ? 0 : -1; };
    {
        ScopedInjection withIndex(SetBaseFormServices, services);
        Check({"書き始める", 0, "書き始める"});
        // An open index without it: the compound check fails.
        services.starDictLookup = [](const uint16_t*) { return engine::kStarDictNotFoundProbedBefore; };
        // This injection nests inside the first; leaving the block undoes both, so the phrase file
        // below is consulted without a stub index.
        ScopedInjection withoutIt(SetBaseFormServices, services);
        Check({"書き始める", 3, ""});
    }

    // ...or through the phrase dictionary when no index is open.
    ListFolder dir;
    dir.WriteBytes("phjis30.dat", chineseconv_tools::SegmentDictionaryBytes({U("始める")}));
    ASSERT_EQ(LoadPhraseDictionary(&EnginePhraseDictionary(), 3, dir.folder().c_str()), 1);
    Check({"書き始める", 0, "書き始める"});
    uint16_t out[16] = {};
    EXPECT_EQ(DerivePrototypeWord(3, P(U("書かない")), out, 0), 1);
    EXPECT_EQ(Utf8(out), "書く");
    EXPECT_EQ(DerivePrototypeWord(3, P(U("始める")), out, 0), 1);  // a phrase as a whole
    EXPECT_EQ(DerivePrototypeWord(3, P(U("日本語")), out, 0), 0);
}

}  // namespace
