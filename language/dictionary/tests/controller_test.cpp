/*
 * Drives the translation controller through look-ups, language lists and stored preferences, with
 * the web pages its online engines read served by a local HTTP stub. Most tests set the engine
 * type and languages on a preference or pass them as arguments, call the controller, and compare
 * the returned text or the error slot. The engine registry is static and outlives a single
 * controller, so a test that registers a class takes it out again. The last test needs no fixture:
 * it asks the data source repositories directly for database paths below made-up root folders.
 */
#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/tests/test_support.h"
#include "language/dictionary/translation_language_defaults.h"

#include <QMutex>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace skl::dictionary;

using namespace skl::foundation;

namespace {

using testkit::HttpStub;
using Controller = QXDictionaryTranslationController;

// Members are built in the order they are declared and destroyed in reverse. The stub has to come
// first because the services are constructed from it, and the controller comes last so that the
// replaced services are in place during its whole life.
class ControllerTest : public ::testing::Test {
protected:
    HttpStub site{HttpStub::Mode::OwnThread};
    StubbedServices stubbed{site};
    Controller controller;
};

// Having a class and being an online type are separate questions. Type 1 counts as online although
// no class is found for it, and type 12 has a class without being online, so neither answer may be
// derived from the other.
TEST_F(ControllerTest, RegistryKnowsWhichClassesExist) {
    for (int type : {1, 5, 6, 7, 8, 10, 11, 0, 13}) EXPECT_EQ(controller.classWithEngineType(type), nullptr) << type;
    for (int type : {2, 3, 4, 9, 12}) EXPECT_NE(controller.classWithEngineType(type), nullptr) << type;
    for (int type = 0; type <= 13; ++type)
        EXPECT_EQ(Controller::isOnlineEngineWithDictionaryTranslationEngineType(type),
                  type == 1 || type == 2 || type == 3 || type == 4 || type == 9)
            << type;
    // Names map back to type numbers, and an unknown name gives 0, a type that has no class
    // either. Callers can therefore pass the result on without a separate check for failure.
    EXPECT_EQ(controller.engineTypeFromEngineName("MLS_Baidu"), 4);
    EXPECT_EQ(controller.engineTypeFromEngineName("MLS_Google"), 2);
    EXPECT_EQ(controller.engineTypeFromEngineName("MLS_Nobody"), 0);
    EXPECT_EQ(controller.supportTranslationEngineNames(), (QStringList{"MLS_Google", "MLS_Baidu"}));

    // Dictionary names depend on the data source repository: without one the list is empty, and
    // the base repository adds nothing. Only the default repository brings in the two names, whose
    // order is part of the expectation because string lists compare element by element.
    EXPECT_TRUE(controller.supportDictionaryEngineNames().isEmpty());
    controller.setClassOfDataSourceRepository(std::make_shared<BaseDictionaryDataSourceRepository>());
    EXPECT_TRUE(controller.supportDictionaryEngineNames().isEmpty());
    controller.setClassOfDataSourceRepository(std::make_shared<DefaultDictionaryDataSourceRepository>());
    EXPECT_EQ(controller.supportDictionaryEngineNames(), (QStringList{"MLS_OnlineDictionary", "MLS_Baidu"}));
}

TEST_F(ControllerTest, LanguageListsFollowTheInstalledLanguages) {
    controller.setClassOfDataSourceRepository(std::make_shared<DefaultDictionaryDataSourceRepository>());
    // Until the installed languages are set, even a registered engine offers no source language.
    EXPECT_TRUE(controller.supportTranslationFromLanguagesWithEngineType(2).isEmpty());
    controller.setArrayOfAvailableOCRLanguages(
        QStringList{"MLS_Korean", "MLS_English", "MLS_Japanese(Landscape)", "MLS_Klingon"});
    // The list is the overlap of what the engine translates and what is installed, in sorted
    // order. The four installed names come in as Korean, English, Japanese and Klingon; Klingon is
    // dropped and the rest are reordered.
    EXPECT_EQ(controller.supportTranslationFromLanguagesWithEngineType(2),
              (QStringList{"MLS_English", "MLS_Japanese(Landscape)", "MLS_Korean"}));
    // Type 0 has no engine to ask, so its list stays empty whatever is installed.
    EXPECT_TRUE(controller.supportTranslationFromLanguagesWithEngineType(0).isEmpty());
    // Targets are not limited to the installed languages: Arabic is offered here although it was
    // not among the four names set above.
    const QStringList targets = controller.supportTranslationToLanguagesWithEngineType_fromLanguage(2, "MLS_English");
    EXPECT_TRUE(targets.contains("MLS_Arabic"));
    EXPECT_TRUE(std::is_sorted(targets.begin(), targets.end()));

    // A Portrait source is accepted through the engine's Landscape entry.
    EXPECT_TRUE(
        controller.isTranslationEngine_supportFromLanguage_toLanguage(2, "MLS_Japanese(Portrait)", "MLS_English"));
    EXPECT_FALSE(controller.isTranslationEngine_supportFromLanguage_toLanguage(2, "MLS_Klingon", "MLS_English"));
    // A pair can be switched when it also works the other way round, so the present target must be
    // usable as a source. English is installed and passes.
    EXPECT_TRUE(controller.isSwitchableTranslationLanguagePairWithFromLangauge_toLanguage_engineType("MLS_Korean",
                                                                                                     "MLS_English", 2));
    EXPECT_FALSE(controller.isSwitchableTranslationLanguagePairWithFromLangauge_toLanguage_engineType(
        "MLS_Korean", "MLS_Arabic", 2));  // Arabic is no installed source
    // Type 10 has no class, so a pair that is switchable with type 2 is refused here.
    EXPECT_FALSE(controller.isSwitchableTranslationLanguagePairWithFromLangauge_toLanguage_engineType(
        "MLS_Korean", "MLS_English", 10));
    // Speech support also accepts a name with a layout suffix, and a language without a voice
    // gives false.
    EXPECT_TRUE(controller.isTextToSpeechEngine_supportLanguage(12, "MLS_Japanese(Portrait)"));
    EXPECT_FALSE(controller.isTextToSpeechEngine_supportLanguage(12, "MLS_Klingon"));
}

// The fall-back makes two separate page loads, one for the dictionary entry and one for the
// translation. Each route returns different text, so the checks below can tell which page filled
// which argument.
TEST_F(ControllerTest, AnOfflineLookUpThatFindsNothingFallsBackToTheOnlineDictionary) {
    site.route("/m/translate", [](const HttpStub::Request&) {
        return HttpStub::Response{200, "<div class='gt-cd-c'>n</div><div class='gt-cc'>online entry</div>",
                                  "text/html"};
    });
    // The word is echoed with a prefix, so "dog" must come back as "T:dog". That shows the
    // original text was sent, not just that some page was read.
    site.route("/translate_t", [](const HttpStub::Request& request) {
        const QString q = QUrlQuery(request.url).queryItemValue("q", QUrl::FullyDecoded);
        return HttpStub::Response{200, ("<span title=\"x\">T:" + q + "</span>").toUtf8(), "text/html"};
    });
    auto preference = controller.dictionaryLanguagePreference();
    preference->setEngineType(5);  // an offline dictionary this system does not have
    preference->setFromLanguage("MLS_English");
    preference->setToLanguage("MLS_German");

    // The captured variables live on this stack frame and are read straight after the call, which
    // works only because the completion runs before the method returns. Counting the calls also
    // catches a second completion, for example one for the failed offline attempt and one for the
    // online result.
    bool used = false;
    QString html, dictionaryResult, translation;
    int calls = 0;
    controller.styledHTMLResultWithOriginal_error_completion(
        "dog", nullptr, [&](bool online, const QString& styled, const QString& dictionary, const QString& translated) {
            ++calls;
            used = online;
            html = styled;
            dictionaryResult = dictionary;
            translation = translated;
        });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(used);
    EXPECT_EQ(dictionaryResult, "online entry");
    EXPECT_EQ(translation, "T:dog");
    // English to German is styled as a Google entry, so the fall-back's choice of engine shows in
    // the markup as well.
    EXPECT_TRUE(html.contains("class=\"google\">online entry"));

    // With the fall-back turned off the preference's own (absent) engine styles nothing.
    stubbed.integers.insert(Controller::kUsingOnlineDictionaryWhenOfflineFailedKey, 0);
    QXError error;
    // The slot starts with a non-null text, so finding it null afterwards proves that the failing
    // call cleared it.
    QString translationSlot = "unset";
    EXPECT_TRUE(controller.htmlOfDictionaryWithOriginal_translation_error("dog", &translationSlot, &error).isNull());
    EXPECT_TRUE(translationSlot.isNull());
    ASSERT_TRUE(error);
    EXPECT_EQ(dictionary_error::detailOf(error), "does not conform to TranslationProtocol");
    // Both out parameters are optional: the same failure with null pointers still returns a null
    // string.
    EXPECT_TRUE(controller.htmlOfDictionaryWithOriginal_translation_error("dog", nullptr, nullptr).isNull());
}

TEST_F(ControllerTest, StyledLookUpsCheckTheirPreference) {
    auto preference = controller.dictionaryLanguagePreference();
    QXError error;
    // An empty original is refused before the engine type or the languages matter, so nothing has
    // been set on the preference yet.
    controller.htmlOfDictionaryWithOriginal_translation_error("", nullptr, &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(dictionary_error::detailOf(error), "original cannot be nil or empty");

    // Only the source language is set. One missing language is enough to stop the look-up for an
    // ordinary engine type.
    preference->setEngineType(2);
    preference->setFromLanguage("MLS_English");
    // The slot is emptied before each call, since an error left from the step before would satisfy
    // the next assertion.
    error = QXError();
    EXPECT_TRUE(controller.htmlOfDictionaryWithOriginal_translation_error("dog", nullptr, &error).isNull());
    ASSERT_TRUE(error);
    EXPECT_EQ(dictionary_error::detailOf(error), "fromLanguage or toLanguage cannot be nil.");

    // A user dictionary type goes on without languages (and finds no class).
    preference->setEngineType(11);
    error = QXError();
    controller.htmlOfDictionaryWithOriginal_translation_error("dog", nullptr, &error);
    ASSERT_TRUE(error);
    EXPECT_NE(dictionary_error::detailOf(error), "fromLanguage or toLanguage cannot be nil.");
    // None of the three failures got as far as loading a page.
    EXPECT_EQ(site.requests().size(), 0);
}

// An offline dictionary that only knows base forms.
class BaseFormDictionary : public OfflineBaseDictionaryTranslationEngine, public DictionaryProtocol {
public:
    // The controller finds engines by class name, so this has to equal the name the test registers
    // the object under.
    QString className() const override { return "DrEyeDictionaryTranslationEngine"; }
    QString dictionaryWithString_fromLanguage_toLanguage_error(const QString& text, const QString&, const QString&,
                                                               ErrorSlot) override {
        // Each query is recorded before it is answered, so failed attempts show up in the list
        // too.
        asked << text;
        return text == "go" ? QStringLiteral("go: to move") : QString();
    }
    QStringList asked;
};

// Only "went" has a base form. A null result means that the word has none, and the mask is ignored
// because the test uses a single language.
class Forms : public DictionaryFormService {
public:
    qint64 modeMaskFromString(const QString&) override { return 1; }
    QString prototypeWordFromString_modeMask(const QString& word, qint64) override {
        return word == "went" ? QStringLiteral("go") : QString();
    }
};

TEST_F(ControllerTest, AnOfflineDictionaryIsAskedAgainWithBaseForms) {
    // The registered factory captures nothing and hands out a plain pointer, so the object must
    // have static storage. It then keeps its state if the test is repeated in one process, which
    // is why the recorded queries are cleared first.
    static BaseFormDictionary dictionary;
    dictionary.asked.clear();
    Controller::registerEngineClass("DrEyeDictionaryTranslationEngine", [] { return &dictionary; });
    stubbed.services().dictionaryForms = std::make_shared<Forms>();
    // "went" is not found, the form service turns it into "go", and the second query gives "go: to
    // move". The recorded list confirms both the order and that the dictionary was asked just
    // twice.
    EXPECT_EQ(controller.dictionaryWithString_fromLanguage_toLanguage_error_engineType("went", "MLS_English",
                                                                                       "MLS_German", nullptr, 5),
              "go: to move");
    EXPECT_EQ(dictionary.asked, (QStringList{"went", "go"}));
    QXError error;
    EXPECT_TRUE(
        controller
            .dictionaryWithString_fromLanguage_toLanguage_error_engineType("x", "MLS_English", "MLS_German", &error, 3)
            .isNull());  // Yahoo has no such pair: its error stands
    ASSERT_TRUE(error);
    EXPECT_EQ(dictionary_error::detailOf(error), "unsupported language");
    // The registry is shared by all controllers; left in place, the entry would give type 5 a
    // class in tests that expect none.
    Controller::unregisterEngineClass("DrEyeDictionaryTranslationEngine");
}

TEST_F(ControllerTest, PreferencesGoThroughTheSettings) {
    auto translation = controller.translationLanguagePreference();
    translation->setEngineType(4);
    translation->setFromLanguage("MLS_English");
    translation->setToLanguage("MLS_ChineseSimplified");
    controller.saveTranslationLanguagePreferenceAsDefault();
    // A second controller can know the saved target only through the settings, so this checks the
    // stored form and not the shared object in memory.
    Controller fresh;
    EXPECT_EQ(fresh.translationLanguagePreference()->toLanguage(), "MLS_ChineseSimplified");

    // The change is made on the preference object obtained earlier, and saving all preferences
    // picks it up. The engine type set before the first save must survive the second one.
    translation->setToLanguage("MLS_Japanese");
    controller.saveAllSharedPreferenceToSetting();
    Controller again;
    EXPECT_EQ(again.translationLanguagePreference()->engineType(), 4);
    EXPECT_EQ(again.translationLanguagePreference()->toLanguage(), "MLS_Japanese");

    // A damaged archive gives an empty record, never a missing one.
    stubbed.services().setDataSetting(Controller::kTranslationLanguagePreferenceKey, "damaged");
    again.loadTranslationLanguagePreference();
    ASSERT_TRUE(again.translationLanguagePreference());
    EXPECT_EQ(again.translationLanguagePreference()->engineType(), 0);
}

// The first root holds the bundled databases and the second the user's own dictionaries. Neither
// needs to exist, since the paths are compared as text.
TEST(DataSourceRepository, DatabaseLocations) {
    DefaultDictionaryDataSourceRepository repository("/nonexistent-resources", "/home/u/Documents");
    QXError error;
    // This look-up checks the disk and names the missing path in its error. The layout suffix
    // plays no part in the folder: Traditional Chinese in Landscape still leads to CHTData.
    EXPECT_TRUE(repository
                    .dbPathWithEngineType_fromLanguage_toLanguage_error(5, "MLS_ChineseTraditional(Landscape)",
                                                                        "MLS_English", &error)
                    .isNull());
    ASSERT_TRUE(error);
    EXPECT_EQ(dictionary_error::detailOf(error), "dbPath:/nonexistent-resources/CHTData does not exist");
    error = QXError();
    repository.dbPathWithEngineType_fromLanguage_toLanguage_error(8, "MLS_Arabic", "MLS_English", &error);
    EXPECT_EQ(dictionary_error::detailOf(error), "unknown Collins fromLanguage:MLS_Arabic, toLanguage:MLS_English");
    // The Collins path is returned although its root does not exist, so a result from this method
    // does not mean that the database is there. The pair shares one folder, "collins.enar", with a
    // subfolder for the source language.
    EXPECT_EQ(repository.dbPathWithCollinsFromLanguage_toLanguage_error("MLS_English", "MLS_Arabic", nullptr),
              "/nonexistent-resources/collins.enar/en");
    error = QXError();
    // An online type has no database, and asking for one is reported as an unknown type.
    repository.dbPathWithEngineType_fromLanguage_toLanguage_error(3, "MLS_English", "MLS_Arabic", &error);
    EXPECT_EQ(dictionary_error::detailOf(error), "unknown engineType:3, break.");
    EXPECT_EQ(repository.dbPathOfStarDictWithDictionaryID_error("abc", nullptr),
              "/home/u/Documents/Dictionarys/starDict/abc");
    // An identifier becomes a folder name under the documents root, so it must be a single path
    // component. A separator, a parent reference or an empty text is refused, which keeps the
    // result inside the dictionary folder.
    for (const char* id : {"../../.ssh", "a/b", "..", ""}) {
        error = QXError();
        EXPECT_TRUE(repository.dbPathOfLingoesWithDictionaryID_error(id, &error).isNull()) << id;
        ASSERT_TRUE(error) << id;
        EXPECT_EQ(dictionary_error::detailOf(error), "dictionaryID is invalid");
    }
    // The default repository accepts type 0, while the base class refuses even type 4, an engine
    // that has a class.
    EXPECT_TRUE(repository.isDictoinaryValidWithEngineType(0));
    EXPECT_FALSE(BaseDictionaryDataSourceRepository().isDictoinaryValidWithEngineType(4));
}

}  // namespace
