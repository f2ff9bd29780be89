/*
 * Checks the static conversions between MLS names, language codes and layout variants, and then
 * the replacement of words by their base forms. The conversions are pure look-ups and share one
 * signature, so a single table of cases covers them. The word test goes through the replaceable
 * form service, which is why it sets up stubbed services first.
 */
#include "language/dictionary/language_id_controllers.h"
#include "language/dictionary/tests/test_support.h"

#include <gtest/gtest.h>

using namespace skl::dictionary;

using namespace skl::foundation;

namespace {

using Ids = UniversalLanguageIDTranslateController;

TEST(LanguageIdentifiers, TablesAnswerByTable) {
    // The exact sizes catch an entry lost from a table or a repeated key; adding a language means
    // changing these numbers.
    EXPECT_EQ(Ids::dictionaryOfLanguageIDMapping().size(), 142);
    EXPECT_EQ(Ids::dictionaryOfMLSLanguageIDMappingQX().size(), 73);
    // Each row holds a function pointer, so one loop can run different conversions. The first two
    // rows show why they are not interchangeable: "MLS_ChineseHongKong" comes back unchanged from
    // one and as "zh-TW" from the other.
    const struct {
        const char* reason;
        QString (*lookup)(const QString&);
        const char* argument;
        const char* expected;
    } cases[] = {
        {"not in the code table", Ids::qxLanguageIDbyMLSLanguageID, "MLS_ChineseHongKong", "MLS_ChineseHongKong"},
        {"Hong Kong speaks Traditional", Ids::languageIDbyLanguageID, "MLS_ChineseHongKong", "zh-TW"},
        {"layouts keep their code", Ids::qxLanguageIDbyMLSLanguageID, "MLS_Japanese(Landscape)", "ja_Landscape"},
        {"identifiers drop the layout", Ids::languageIDbyLanguageID, "MLS_ChineseSimplified(Portrait)", "zh-CN"},
        {"orientation codes", Ids::languageIDbyLanguageID, "ja_Portrait", "ja"},
        {"English names", Ids::languageIDbyLanguageID, "Haitian Creole", "ht"},
        {"codes stand for themselves", Ids::languageIDbyLanguageID, "iw", "iw"},
        {"Hanja", Ids::languageIDbyLanguageID, "MLS_Korean+Hanja", "ko"},
        {"code to name", Ids::mLSLanguageIDbyQXLanguageID, "iw", "MLS_Hebrew"},
        {"unknown stays", Ids::mLSLanguageIDbyQXLanguageID, "xx", "xx"},
        {"base name", Ids::protoLanguageCodeFromMLSLanguageID, "MLS_Japanese(Portrait)", "MLS_Japanese"},
        {"no layout", Ids::protoLanguageCodeFromMLSLanguageID, "MLS_English", "MLS_English"},
        {"landscape", Ids::landscapeMLSLanguageIDFromProtoLanguage, "MLS_ChineseHongKong",
         "MLS_ChineseHongKong(Landscape)"},
        {"no landscape", Ids::landscapeMLSLanguageIDFromProtoLanguage, "MLS_Korean", "MLS_Korean"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.lookup(c.argument), c.expected) << c.reason;
    // Null input stays null and does not turn into a code.
    EXPECT_TRUE(Ids::languageIDbyLanguageID(QString()).isNull());
}

// Base forms as the OCR engine's word service would give them.
class FakeDictionaryForms : public DictionaryFormService {
public:
    // English gets mask 1 and all other languages 2, for which the method below knows no words.
    qint64 modeMaskFromString(const QString& language) override { return language == "MLS_English" ? 1 : 2; }
    QString prototypeWordFromString_modeMask(const QString& word, qint64 mask) override {
        if (mask != 1) return QString();
        if (word == "went") return "go";
        if (word == "mice") return "mouse";
        return QString();
    }
};

TEST(PrototypeWords, ReplacesEachWordByItsBaseForm) {
    // The stub serves no page here; it exists because the services are constructed from it.
    testkit::HttpStub site(testkit::HttpStub::Mode::OwnThread);
    StubbedServices stubbed(site);
    stubbed.services().dictionaryForms = std::make_shared<FakeDictionaryForms>();
    using P = PrototypeWordController;
    // Each word is looked up by itself, giving "mouse" and "go". A word without a base form, such
    // as "the", is kept as it is.
    EXPECT_EQ(P::prototypeStringFromString_withLanguage_error("mice went", "MLS_English", nullptr), "mouse go");
    EXPECT_EQ(P::prototypeStringFromString_withLanguage_error("the mice", "MLS_English", nullptr), "the mouse");
    // Both blanks survive, so the spacing of the original is preserved.
    EXPECT_EQ(P::prototypeStringFromString_withLanguage_error("mice  went", "MLS_English", nullptr), "mouse  go");
    EXPECT_EQ(P::prototypeStringFromString_withLanguage_error("", "MLS_English", nullptr), "");
    // French leads to mask 2, for which the service returns null, so the word stays.
    EXPECT_EQ(P::prototypeStringFromString_withLanguage_error("mice", "MLS_French", nullptr), "mice");

    QXError error;
    // A missing language is an error with a null result, unlike the empty string above, which is
    // valid input.
    EXPECT_TRUE(P::prototypeStringFromString_withLanguage_error("mice", QString(), &error).isNull());
    ASSERT_FALSE(error.isNull());
    EXPECT_EQ(dictionary_error::codeOf(error), 2);
    EXPECT_EQ(dictionary_error::detailOf(error), "string or language is nil");
}

}  // namespace
