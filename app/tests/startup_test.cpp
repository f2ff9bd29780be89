// The application's own start-up wiring over generated data files: the
// dictionary forms reach the engine and the Simplified/Traditional converter
// finds its tables.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>

#include "app/app_delegate.h"
#include "app/application_services.h"
#include "app/ocr/engine_services_setup.h"
#include "language/chineseconv/conversion_format.h"
#include "language/chineseconv/traditional_convert_controller.h"
#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/language_id_controllers.h"
#include "testkit/temp_dir.h"
#include "tools/wordlists/word_list_writer.h"

using namespace skl::app;

using namespace skl::dictionary;

namespace apptest {
namespace {

// Each ctest case runs in a process of its own, so every case here is its
// process's first start of the engine.

// A resource folder of the converter's tables from the build's resource
// folder and an English word list of base forms only (the build's list
// holds every inflected form, which is its own dictionary form).
class StartUpFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& file : skl::chineseconv::kConversionFiles) {
            std::filesystem::copy_file(std::filesystem::path(SKL_TEST_RESOURCE_DIR) / file.name, m_dir.file(file.name));
        }
        wordlists::WordList8 list;
        for (const char* word : {"run", "city", "stop"}) list.Add(word, 4 | 1);
        for (size_t n = 2; n <= 25; ++n) list.Add(std::string(n, 'q'), 8);
        m_dir.write("dict_eng.dat", list.EnglishBytes());
    }
    QString folder() const { return QString::fromStdString(m_dir.path().string()); }

    testkit::TempDir m_dir;
};

TEST_F(StartUpFolder, WiresDictionaryFormsAndTheConverter) {
    WireApplicationServices(folder());

    // What the offline, Yahoo and Baidu look-ups ask for.
    EXPECT_EQ(PrototypeWordController::prototypeWordFromString_languageID(QStringLiteral("running"),
                                                                          QStringLiteral("MLS_English")),
              QStringLiteral("run"));
    EXPECT_EQ(PrototypeWordController::prototypeStringFromString_withLanguage_error(
                  QStringLiteral("running cities stopped"), QStringLiteral("MLS_English"), nullptr),
              QStringLiteral("run city stop"));
    EXPECT_TRUE(PrototypeWordController::prototypeWordFromString_languageID(QStringLiteral("running"),
                                                                            QStringLiteral("MLS_French"))
                    .isNull())
        << "no French list in the folder";

    // What a voice note recognised as Taiwanese Chinese goes through.
    EXPECT_EQ(TraditionalConvertController::resourceDirectory(), m_dir.path().string());
    EXPECT_EQ(TraditionalConvertController::traditionalStringFromSimplifiedString(u"我的头发和国门"),
              u"我的頭髮和國門");
}

TEST(StartUp, ResourceFolderDefaultsToTheBuildsAndTheEnvironment) {
    qputenv("SKL_RESOURCE_DIR", SKL_TEST_RESOURCE_DIR);
    WireApplicationServices();
    EXPECT_EQ(EngineServicesSetup::applicationResourceDirectory(), QStringLiteral(SKL_TEST_RESOURCE_DIR));
    EXPECT_EQ(TraditionalConvertController::resourceDirectory(), std::string(SKL_TEST_RESOURCE_DIR));
    EXPECT_EQ(TraditionalConvertController::traditionalStringFromSimplifiedString(u"发"), u"發");
    // The build's English lists: an inflected form gives its dictionary form,
    // regular or irregular, and a dictionary form stays itself.
    const std::pair<const char*, const char*> forms[] = {
        {"running", "run"}, {"mice", "mouse"}, {"ran", "run"},       {"went", "go"},     {"children", "child"},
        {"cats", "cat"},    {"walked", "walk"}, {"cities", "city"},  {"Running", "run"}, {"run", "run"},
        {"mouse", "mouse"}, {"ground", "ground"}, {"news", "news"},  {"his", "his"},     {"the", "the"},
        {"walking", "walking"},  // a noun of its own
    };
    for (const auto& [word, base] : forms) {
        EXPECT_EQ(PrototypeWordController::prototypeWordFromString_languageID(QString::fromUtf8(word),
                                                                              QStringLiteral("MLS_English")),
                  QString::fromUtf8(base))
            << word;
    }
    qunsetenv("SKL_RESOURCE_DIR");
}

TEST(StartUp, LaunchConfiguresTheDictionaryAndBeginsTheActivity) {
    WireApplicationServices(QStringLiteral(SKL_TEST_RESOURCE_DIR));
    QXDictionaryTranslationController& dictionary = QXDictionaryTranslationController::sharedInstance();
    AppDelegate delegate(nullptr);
    delegate.initlaizeQXDictionaryTranslationController = [&dictionary] { InitializeDictionaryComponent(dictionary); };
    delegate.registerPreferenceDefaults = [] {};
    delegate.applicationDidFinishLaunching();

    // The Google speech languages: the engine's list without the orientations.
    const auto languages = dictionary.arrayOfAvailableOCRLanguages();
    ASSERT_TRUE(languages.has_value());
    ASSERT_EQ(languages->size(), 30);
    EXPECT_EQ(languages->first(), QStringLiteral("MLS_Arabic"));
    EXPECT_EQ(languages->at(2), QStringLiteral("MLS_ChineseTraditional"));
    EXPECT_EQ(languages->at(15), QStringLiteral("MLS_Japanese"));
    EXPECT_EQ(languages->last(), QStringLiteral("MLS_Vietnamese"));
    for (const QString& language : *languages) EXPECT_FALSE(language.contains('(')) << language.toStdString();

    // A user-initiated activity that allows idle sleep: no inhibition held.
    ASSERT_NE(delegate.activeProcess(), nullptr);
    EXPECT_EQ(delegate.activeProcess()->options(), 0x00EFFFFFu);
    EXPECT_EQ(delegate.activeProcess()->reason(), QStringLiteral("ImportantProcess"));
    EXPECT_EQ(delegate.activeProcess()->inhibition(), 0u);
}

}  // namespace
}  // namespace apptest
