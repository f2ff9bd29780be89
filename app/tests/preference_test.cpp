/*
 * Tests the preferences, the defaults behind them and the language tables those defaults draw on.
 * The table tests call static lookups and need no setup. The preference tests build an Environment
 * by hand, with screen size, documents folder, language and region, and pass it to
 * setDefaultPreference. That call registers the defaults, creates the voice folder, brings the
 * login item in line with the preference and hands the translation defaults to the dictionary. A
 * recording dictionary and an autostart folder in a temporary directory make these effects
 * visible. Stored values win over registered ones.
 */
#include "app/settings/preference_controller.h"
#include "app/settings/utility_controller.h"
#include "foundation/helpers/localized.h"
#include "foundation/system/login_items.h"

#include "app/app_delegate.h"
#include "app/tests/app_test_env.h"
#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/language_preference.h"
#include "language/dictionary/translation_language_defaults.h"
#include "testkit/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace skl::app;

using namespace skl::dictionary;

using namespace skl::foundation;

namespace {

// Stands in for the dictionary and turns a setter call into one line of text, such as "from
// MLS_English 2". A test can then compare the values and the order of the calls in one go.
class RecordingDictionary : public TranslationLanguageDefaults {
public:
    QStringList calls;
    QStringList supportTranslationEngineNames() const override {
        return {QStringLiteral("GoogleEngine"), QStringLiteral("BaiduEngine"), QStringLiteral("StarDictEngine")};
    }
    qint64 engineTypeFromEngineName(const QString& name) const override {
        if (name == QLatin1String("GoogleEngine")) return 2;
        if (name == QLatin1String("BaiduEngine")) return 4;
        return 10;
    }
    void setFromLanguage_ofEngineType(const QString& l, qint64 t) override {
        calls << QStringLiteral("from %1 %2").arg(l).arg(t);
    }
    void setToLanguage_ofEngineType(const QString& l, qint64 t) override {
        calls << QStringLiteral("to %1 %2").arg(l).arg(t);
    }
    void setCurrentEngineType(qint64 t) override { calls << QStringLiteral("engine %1").arg(t); }
    void saveDictionaryLanguagePreferenceAsDefault() override { calls << QStringLiteral("save dictionary"); }
    void saveTranslationLanguagePreferenceAsDefault() override { calls << QStringLiteral("save translation"); }
    void loadAllSharedPreferenceFromSetting() override { calls << QStringLiteral("reload"); }
};

class Preferences : public ::testing::Test {
protected:
    // The settings object is shared by the whole process, so it is cleared on both sides of a
    // test; a value left behind would win over the defaults being checked.
    void SetUp() override { QXSettingsController::sharedInstance().removeAllSettings(); }
    void TearDown() override { QXSettingsController::sharedInstance().removeAllSettings(); }

    PreferenceController::Environment environment(AppLanguage language, LocaleRegion region) {
        PreferenceController::Environment env;
        env.mainScreenVisibleSize = QSizeF(1440, 877);
        env.documentsDirectory = QString::fromStdString(m_dir.path().string()) + QStringLiteral("/Documents");
        env.appLanguage = language;
        env.localeRegion = region;
        env.dictionary = &dictionary;
        env.loginItems = &loginItems;
        env.program = QStringLiteral("/opt/skylatch/bin/skylatch");
        return env;
    }

    testkit::TempDir m_dir;
    RecordingDictionary dictionary;
    // Declared after m_dir because its initialiser reads the directory's path, and members are set
    // up in order of declaration.
    XdgAutostartLoginItems loginItems{QString::fromStdString(m_dir.path().string()) + QStringLiteral("/autostart")};
};

}  // namespace

TEST(VoiceLanguageTables, Lookups) {
    // A null pointer marks a table without an entry. Names and codes are not unique: 20 and 21
    // share a name but 21 has no Baidu code, while 20 and 23 share a Baidu code under different
    // names. The numbers 0 and 90 lie just outside the range 1 to 89.
    struct Case {
        SKLProtocolLanguage number;
        const char* google;
        const char* mls;
        const char* baidu;
    } cases[] = {
        {36, "en-US", "MLS_English", "en"},
        {22, "yue-Hant-HK", "MLS_ChineseHongKong", "ct"},
        {21, "cmn-Hans-HK", "MLS_ChineseSimplified", nullptr},
        {20, "cmn-Hans-CN", "MLS_ChineseSimplified", "zh"},
        {23, "cmn-Hant-TW", "MLS_ChineseTraditional", "zh"},
        {29, "en-CA", "MLS_English", "en"},
        {41, "gl-ES", "MLS_Galician", nullptr},
        {1, "af-ZA", "MLS_Afrikaans", nullptr},
        {89, "zu-ZA", "MLS_Zulu", nullptr},
        {0, nullptr, nullptr, nullptr},
        {90, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UtilityController::googleLanguageCodeFromSKLProtocolLanguage(c.number),
                  c.google ? QString::fromLatin1(c.google) : QString())
            << c.number;
        EXPECT_EQ(UtilityController::mlsLanguageFromVoiceSKLProtocolLanguage(c.number),
                  c.mls ? QString::fromLatin1(c.mls) : QString())
            << c.number;
        EXPECT_EQ(UtilityController::baiduLanguageCodeFromSKLProtocolLanguage(c.number),
                  c.baidu ? QString::fromLatin1(c.baidu) : QString())
            << c.number;
    }
    EXPECT_EQ(UtilityController::googleLanguageCodeFromSKLProtocolLanguageDictionary().size(), 89);
    EXPECT_EQ(UtilityController::mlsLanguageFromSKLProtocolLanguageDictionary().size(), 89);
    EXPECT_EQ(UtilityController::baiduLanguageCodeFromSKLProtocolLanguageDictionary().size(), 12);
}

TEST(VoiceLanguageTables, NameToNumberPrefersBaiduCapableMainVariant) {
    // Every name maps back to a number with that name.
    for (SKLProtocolLanguage n = 1; n <= 89; ++n) {
        const QString name = UtilityController::mlsLanguageFromVoiceSKLProtocolLanguage(n);
        const SKLProtocolLanguage back = UtilityController::sKLProtocolLanguageFromMLSLanguage(name);
        // Compares names, not numbers, because several numbers share one name: 29 gives
        // MLS_English, which goes back to 36.
        EXPECT_EQ(UtilityController::mlsLanguageFromVoiceSKLProtocolLanguage(back), name) << n;
        // A name the Baidu service knows always comes back as a number it knows.
        const bool anyBaidu = [&] {
            // Looks through the whole range for a number with the same name and a Baidu code. For
            // n = 21 it finds 20, so the name must come back as a number Baidu knows. MLS_Galician
            // has no such number, and the check is skipped for it.
            for (SKLProtocolLanguage m = 1; m <= 89; ++m) {
                if (UtilityController::mlsLanguageFromVoiceSKLProtocolLanguage(m) == name &&
                    !UtilityController::baiduLanguageCodeFromSKLProtocolLanguage(m).isNull())
                    return true;
            }
            return false;
        }();
        if (anyBaidu) {
            EXPECT_FALSE(UtilityController::baiduLanguageCodeFromSKLProtocolLanguage(back).isNull()) << n;
        }
    }
    EXPECT_EQ(UtilityController::sKLProtocolLanguageFromMLSLanguage(QStringLiteral("MLS_Galician")), 41);
    EXPECT_EQ(UtilityController::sKLProtocolLanguageFromMLSLanguage(QStringLiteral("MLS_ChineseSimplified")), 20);
    EXPECT_EQ(UtilityController::sKLProtocolLanguageFromMLSLanguage(QStringLiteral("MLS_English")), 36);
    EXPECT_EQ(UtilityController::sKLProtocolLanguageFromMLSLanguage(QStringLiteral("MLS_Klingon")), 0);
}

TEST(VoiceLanguageTables, EveryNameHasEnglishText) {
    QStringList names = PreferenceController::defaultSelectedVoiceRecognitionLanguagesOfGoogle() +
                        PreferenceController::defaultVoiceRecognitionLanguagesOfBaidu();
    for (const QString& name : UtilityController::mlsLanguageFromSKLProtocolLanguageDictionary()) names << name;
    for (AppLanguage i = 0; i < 33; ++i)
        names << PreferenceController::stringOfDictionaryTranslationLanguageBySystemLanguage(i);
    for (const QString& name : names) {
        // The lookup returns the key itself when it has no text for it, so a result that differs
        // from the name proves there is an entry.
        EXPECT_NE(QXLocalization::localized(name), name) << name.toStdString();
    }
    EXPECT_EQ(QXLocalization::localized(QStringLiteral("MLS_English")), QStringLiteral("English"));
    EXPECT_EQ(QXLocalization::localized(QStringLiteral("MLS_NoSuchKey")), QStringLiteral("MLS_NoSuchKey"));
    QXLocalization::installTable(QStringLiteral("Other"), {{QStringLiteral("k"), QStringLiteral("v")}});
    EXPECT_EQ(QXLocalization::localizedFromTable(QStringLiteral("k"), QStringLiteral("Other")), QStringLiteral("v"));
    // Installing a table under a name already in use replaces the old one rather than adding to
    // it: with the empty table in place, "k" comes back as itself.
    QXLocalization::installTable(QStringLiteral("Other"), {});
    EXPECT_EQ(QXLocalization::localizedFromTable(QStringLiteral("k"), QStringLiteral("Other")), QStringLiteral("k"));
}

TEST(VoiceLanguageTables, FixedFfmpegLocation) {
    EXPECT_EQ(UtilityController::ffmpegFilePath(),
              appTestRoot() + QStringLiteral("/home/Documents/Tarnwell/Skylatch/ffmpeg"));
}

TEST(Preferences_, TranslationTargetBySystemLanguage) {
    // The two answers are chosen separately. Language 0 has Traditional Chinese as its target but
    // still 36 for Baidu; in these rows just 1 and 8 get a Chinese number. A code far outside the
    // others, 99, gives English and 36.
    struct Case {
        AppLanguage language;
        const char* target;
        SKLProtocolLanguage baidu;
    } cases[] = {
        {0, "MLS_ChineseTraditional", 36},
        {1, "MLS_ChineseTraditional", 23},
        {8, "MLS_ChineseSimplified", 20},
        {5, "MLS_German", 36},
        {2, "MLS_Korean", 36},
        {18, "MLS_Ukrainian", 36},
        {20, "MLS_English", 36},
        {21, "MLS_Czech", 36},
        {28, "MLS_English", 36},
        {29, "MLS_Catalan", 36},
        {31, "MLS_Vietnamese", 36},
        {32, "MLS_English", 36},
        {99, "MLS_English", 36},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreferenceController::stringOfDictionaryTranslationLanguageBySystemLanguage(c.language),
                  QString::fromLatin1(c.target))
            << c.language;
        EXPECT_EQ(PreferenceController::baiduVoiceRecognitionLanguageBySystemLanguage(c.language), c.baidu)
            << c.language;
    }
}

TEST_F(Preferences, RegisteredDefaults) {
    EXPECT_EQ(PreferenceController::minimizeMode(), -99);  // before registration
    PreferenceController::setDefaultPreference(environment(8, 98));

    // The numbers fit a 400 by 64 bar on the 1440 by 877 screen: (1440 - 400) / 2 = 520 and (877 +
    // 64) / 2 = 470.5. With no screen given, the same sums on a size of zero yield -200 and 32.
    EXPECT_EQ(PreferenceController::mainWindowOrigin(), QPointF(520, 470.5));
    EXPECT_EQ(PreferenceController::defaultMainWindowOrigin(std::nullopt), QPointF(-200, 32));
    QStringList selected;
    for (const QVariant& v : PreferenceController::selectedVoiceRecognitionLanguages()) selected << v.toString();
    EXPECT_EQ(selected, PreferenceController::defaultSelectedVoiceRecognitionLanguagesOfGoogle());
    EXPECT_EQ(selected.size(), 9);

    struct IntCase {
        qint64 (*getter)();
        qint64 expected;
        const char* name;
    } ints[] = {
        {&PreferenceController::minimizeMode, 1, "minimize mode"},
        {&PreferenceController::currentVoiceRecognitionLanguage, 36, "Google voice language"},
        {&PreferenceController::currentVoiceRecognitionLanguageOfBaidu, 20, "Baidu voice language"},
        {&PreferenceController::voiceRecognitionEngine, 1, "voice engine"},
    };
    for (const IntCase& c : ints) EXPECT_EQ(c.getter(), c.expected) << c.name;
    EXPECT_TRUE(PreferenceController::launchAtLogin());
    EXPECT_TRUE(PreferenceController::autoUpdate());
    EXPECT_TRUE(PreferenceController::signFillInTable());
    EXPECT_TRUE(PreferenceController::convertSpecialSymbol());
    EXPECT_TRUE(PreferenceController::ffmpegInstallPath().isNull());

    const QString voice = PreferenceController::defaultVoiceFileLocation();
    EXPECT_TRUE(voice.endsWith(QStringLiteral("/Documents/Tarnwell/Skylatch/Voice"))) << voice.toStdString();
    EXPECT_TRUE(QFileInfo(voice).isDir());
    EXPECT_EQ(ApplicationPhoneLinkPreferences().voiceFileLocation(), voice) << "the folder the phone link saves to";
    // Nothing of it is stored.
    EXPECT_TRUE(QXSettingsController::sharedInstance().allSettingsDict().isEmpty());

    // The translation defaults: from English, to the target, Baidu in China.
    EXPECT_EQ(dictionary.calls, (QStringList{"from MLS_English 2", "to MLS_ChineseSimplified 2", "from MLS_English 4",
                                             "to MLS_ChineseSimplified 4", "from MLS_English 10", "engine 4",
                                             "save dictionary", "save translation", "reload"}));
    dictionary.calls.clear();
    // Runs the translation part alone with other inputs: language 5 gives German and region 59
    // gives engine 2, where region 98 gave 4.
    PreferenceController::setDefaultLanguagePreference(environment(5, 59));
    EXPECT_TRUE(dictionary.calls.contains(QStringLiteral("to MLS_German 2")));
    EXPECT_TRUE(dictionary.calls.contains(QStringLiteral("engine 2")));
}

TEST_F(Preferences, StoredValuesWinAndFolderIsRecreated) {
    PreferenceController::setDefaultPreference(environment(1, 8));
    EXPECT_EQ(PreferenceController::currentVoiceRecognitionLanguageOfBaidu(), 23);
    PreferenceController::setMinimizeMode(0);
    // The getter answers -99 when there is neither a stored nor a registered value, as the test of
    // the registered defaults shows. Stored as a real mode, it could not be told apart from that,
    // so the 0 set before has to remain.
    PreferenceController::setMinimizeMode(-99);  // ignored
    PreferenceController::setMainWindowOrigin(QPointF(10.5, -3));
    PreferenceController::setConvertSpecialSymbol(false);
    const QString other = QString::fromStdString(m_dir.path().string()) + QStringLiteral("/elsewhere");
    PreferenceController::setDefaultVoiceFileLocation(other);

    const QString defaultFolder = PreferenceController::defaultVoiceFolder(environment(1, 8).documentsDirectory);
    // The next setDefaultPreference must make the default folder again even though the stored
    // location now points elsewhere, and it must leave the stored values as they are.
    QDir(defaultFolder).removeRecursively();
    PreferenceController::setDefaultPreference(environment(1, 8));
    EXPECT_TRUE(QFileInfo(defaultFolder).isDir());
    EXPECT_EQ(PreferenceController::defaultVoiceFileLocation(), other);
    EXPECT_EQ(PreferenceController::minimizeMode(), 0);
    EXPECT_EQ(PreferenceController::mainWindowOrigin(), QPointF(10.5, -3));
    EXPECT_FALSE(PreferenceController::convertSpecialSymbol());

    // Flags read the low byte of what is stored.
    QXSettingsController::sharedInstance().setIntegerValue_withKey(0x100, PreferenceController::kSignFillInTableKey);
    EXPECT_FALSE(PreferenceController::signFillInTable());
}

TEST_F(Preferences, LaunchAtLoginFollowsThePreference) {
    const QString program = environment(0, 45).program;
    PreferenceController::setDefaultPreference(environment(0, 45));
    EXPECT_TRUE(UtilityController::isLaunchAtLogin(loginItems, program));
    UtilityController::setLaunchAtLogin(true, loginItems, program);  // already on: one item only
    EXPECT_EQ(loginItems.items().size(), 1);
    EXPECT_EQ(loginItems.items().first().location, program);

    // The setter is given no login items to work on, so the test runs setDefaultPreference again
    // with the same environment; after that call the item has to be gone.
    PreferenceController::setLaunchAtLogin(false);
    PreferenceController::setDefaultPreference(environment(0, 45));
    EXPECT_FALSE(UtilityController::isLaunchAtLogin(loginItems, program));
    EXPECT_TRUE(loginItems.items().isEmpty());

    // Two items for the program: switching off removes one of them.
    loginItems.insertLast(program);
    // Unlike setLaunchAtLogin, insertLast does not look for an item that is already there, which
    // is how the same program gets in twice. After the switch-off three items have become two, and
    // one of them is still the program.
    loginItems.insertLast(program);
    loginItems.insertLast(QStringLiteral("/usr/bin/other tool"));
    UtilityController::setLaunchAtLogin(false, loginItems, program);
    EXPECT_EQ(loginItems.items().size(), 2);
    EXPECT_TRUE(UtilityController::isLaunchAtLogin(loginItems, program));
    bool otherKept = false;
    for (const LoginItems::Item& item : loginItems.items())
        otherKept |= item.location == QLatin1String("/usr/bin/other tool");
    EXPECT_TRUE(otherKept);
}

// Only an installed program is started at login: the entry names it with
// TryExec, so a desktop passes over it once the package is removed; a program
// run from its build folder writes none and takes back one it wrote before.
TEST_F(Preferences, LoginItemOnlyForAnInstalledProgram) {
    PreferenceController::setDefaultPreference(environment(0, 45));
    ASSERT_EQ(loginItems.items().size(), 1);
    QFile entry(QDir(loginItems.folder()).filePath(loginItems.items().first().id));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The line breaks at both ends of the pattern pin down the whole line, so a longer path would
    // not match. The path stands bare in TryExec but in quotes in Exec, where arguments could
    // follow it.
    EXPECT_TRUE(text.contains("\nTryExec=/opt/skylatch/bin/skylatch\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExec=\"/opt/skylatch/bin/skylatch\"\n")) << text.toStdString();
    QFile::remove(entry.fileName());

    const QString running = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(UtilityController::installedProgram().isEmpty()) << "a test program is not installed";
    PreferenceController::Environment fromBuild = environment(0, 45);
    fromBuild.program = UtilityController::installedProgram();
    // Makes sure the preference is still on. Otherwise the empty list below could come from the
    // preference and would say nothing about the empty program path.
    ASSERT_TRUE(PreferenceController::launchAtLogin());
    PreferenceController::setDefaultPreference(fromBuild);
    EXPECT_TRUE(loginItems.items().isEmpty());

    loginItems.insertLast(running);  // written by an earlier version
    loginItems.insertLast(QStringLiteral("/usr/bin/other tool"));
    // The program in this environment is empty, so the item to take back has to be found by the
    // path of the running executable. The other tool's item does not match that path and stays.
    PreferenceController::setDefaultPreference(fromBuild);
    ASSERT_EQ(loginItems.items().size(), 1);
    EXPECT_EQ(loginItems.items().first().location, "/usr/bin/other tool");
}

TEST_F(Preferences, TheDefaultsFillTheDictionaryComponentsTranslationPreference) {
    QXDictionaryTranslationController controller;
    DictionaryTranslationLanguageDefaults defaults(controller);
    // The real dictionary controller takes the place of the recording one here. Screen, folders
    // and login items are left unset, because setDefaultLanguagePreference is called by itself and
    // the test needs just the dictionary and the region.
    PreferenceController::Environment env;
    env.dictionary = &defaults;
    env.localeRegion = QXSystemInfoController::kRegionChina;
    PreferenceController::setDefaultLanguagePreference(env);
    auto preference = controller.translationLanguagePreference();
    EXPECT_EQ(preference->engineType(), 4);
    EXPECT_EQ(preference->fromLanguageOfEngineType(2), "MLS_English");
    EXPECT_EQ(preference->fromLanguageOfEngineType(4), "MLS_English");
    // Checks that there is a target without naming it, since the test does not set the application
    // language the target is chosen by.
    EXPECT_FALSE(preference->toLanguageOfEngineType(4).isNull());
    // Registered as the default: a new controller starts from it.
    QXDictionaryTranslationController fresh;
    EXPECT_EQ(fresh.translationLanguagePreference()->engineType(), 4);
}
