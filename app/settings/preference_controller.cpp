/*
 * Reads and writes the application's preferences through static calls on one shared settings
 * store, and registers the defaults that stand in for what the user has not set. The getters and
 * setters keep no copy of a value, so the store is the only state they share. The defaults are
 * derived from an Environment, which is either read from the running system or filled in by the
 * caller. Registering them also touches the disk: the voice folder is created and the login item
 * is brought into line with the preference. That registration has to run before the getters are
 * relied on, because until then an unset preference has no default.
 */
#include "app/settings/preference_controller.h"

#include "foundation/paths/path_controller.h"
#include "foundation/system/login_items.h"
#include "language/dictionary/translation_language_defaults.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>

#include <array>

namespace skl::app {

using namespace skl::dictionary;

using namespace skl::foundation;

// The argument must be a string literal, since the prefix is joined to it at compile time. The
// result is the name under which the user's value is stored, so changing the prefix or a name
// orphans values already saved.
#define PREFERENCE_KEY(name) QStringLiteral("PreferenceController_" name)

// These strings are built during static initialization. Code in another source file that runs
// before main must not count on them being ready.
const QString PreferenceController::kMainWindowOriginKey = PREFERENCE_KEY("MainWindowOrigin");
const QString PreferenceController::kSelectedVoiceRecognitionLanguagesKey =
    PREFERENCE_KEY("SelectedVoiceRecognitionLanguages");
const QString PreferenceController::kDefaultVoiceFileLocationKey = PREFERENCE_KEY("DefaultVoiceFileLocation");
const QString PreferenceController::kMinimizeModeKey = PREFERENCE_KEY("MinimizeMode");
const QString PreferenceController::kLaunchAtLoginKey = PREFERENCE_KEY("LaunchAtLogin");
// The one key without the common prefix; running it through PREFERENCE_KEY would make it a
// different key from the one the update component's switch is stored under.
const QString PreferenceController::kAutoUpdateOnOffKey = QStringLiteral("QXAutoUpdateOnOffKey");
const QString PreferenceController::kCurrentVoiceRecognitionLanguageKey =
    PREFERENCE_KEY("CurrentVoiceRecognitionLanguage");
const QString PreferenceController::kCurrentVoiceRecognitionLanguageBaiduKey =
    PREFERENCE_KEY("CurrentVoiceRecognitionLanguage_Baidu");
const QString PreferenceController::kVoiceRecognitionEngineKey = PREFERENCE_KEY("VoiceRecognitionEngine");
const QString PreferenceController::kSignFillInTableKey = PREFERENCE_KEY("SignFillInTable");
const QString PreferenceController::kConvertSpecialSymbolKey = PREFERENCE_KEY("ConvertSpecialSymbol");
const QString PreferenceController::kFFMpegInstallPathKey = PREFERENCE_KEY("FFMpegInstallPath");

namespace {

QXSettingsController& store() {
    return QXSettingsController::sharedInstance();
}

// Flags are the low byte of the stored integer.
bool flag(const QString& key) {
    // Bits above the low byte are ignored: a stored 256 reads as off, while 257 and -1 read as on.
    // setFlag writes just 0 or 1, so its values always survive the mask.
    return (store().integerValueWithKey(key) & 0xFF) != 0;
}
void setFlag(const QString& key, bool on) {
    store().setIntegerValue_withKey(on ? 1 : 0, key);
}

// The default translation target for each interface language (index = AppLanguage).
constexpr std::array<const char*, 33> kTranslationTargets = {
    "MLS_ChineseTraditional",
    "MLS_ChineseTraditional",
    "MLS_Korean",
    "MLS_Japanese",
    "MLS_Spanish",
    "MLS_German",
    "MLS_Portuguese",
    "MLS_Italian",
    "MLS_ChineseSimplified",
    "MLS_Dutch",
    "MLS_French",
    "MLS_Danish",
    "MLS_Finnish",
    "MLS_Norwegian",
    "MLS_Swedish",
    "MLS_Russian",
    "MLS_Polish",
    "MLS_Turkish",
    "MLS_Ukrainian",
    "MLS_Arabic",
    "MLS_English",  // 20 Croatian
    "MLS_Czech",
    "MLS_Greek",
    "MLS_Hebrew",
    "MLS_Romanian",
    "MLS_Slovak",
    "MLS_Thai",
    "MLS_Indonesian",
    "MLS_English",  // 28 Malay
    "MLS_Catalan",
    "MLS_Hungarian",
    "MLS_Vietnamese",
    "MLS_English",  // 32 Hindi
};

}  // namespace

// Leaves loginItems null, which makes setDefaultPreference fall back to the user's own autostart
// entries. The screen size stays unset when there is no application object or no primary screen,
// and defaultMainWindowOrigin has a separate answer for that case.
PreferenceController::Environment PreferenceController::Environment::current(TranslationLanguageDefaults* dictionary) {
    Environment environment;
    if (QGuiApplication::instance() != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The available geometry leaves out space reserved by panels and docks, so the window
            // is placed by the usable area and not by the full screen.
            environment.mainScreenVisibleSize = QSizeF(screen->availableGeometry().size());
        }
    }
    environment.documentsDirectory = QXPathController::documentsDirectory();
    environment.appLanguage = QXSystemInfoController::language();
    environment.localeRegion = QXSystemInfoController::locale();
    environment.dictionary = dictionary;
    environment.program = UtilityController::installedProgram();
    return environment;
}

// The stored form is two 64-bit doubles, x then y, 16 bytes in all. The conversion to double keeps
// that size even in a Qt build where qreal is float.
QByteArray PreferenceController::archivedPoint(const QPointF& point) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Pinned so that the bytes do not depend on the Qt release that wrote them. unarchivedPoint
    // sets the same version, and the two must change together, or positions already stored could
    // be misread.
    out.setVersion(QDataStream::Qt_6_4);
    out << double(point.x()) << double(point.y());
    return data;
}

QPointF PreferenceController::unarchivedPoint(const QByteArray& data) {
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    double x = 0, y = 0;
    in >> x >> y;
    // Empty or truncated data leaves the stream in an error state and gives (0, 0), even if x was
    // read before the data ran out. Bytes beyond the first 16 are ignored.
    return in.status() == QDataStream::Ok ? QPointF(x, y) : QPointF();
}

QPointF PreferenceController::mainWindowOrigin() {
    return unarchivedPoint(store().dataValueWithKey(kMainWindowOriginKey));
}
void PreferenceController::setMainWindowOrigin(const QPointF& origin) {
    store().setDataValue_withKey(archivedPoint(origin), kMainWindowOriginKey);
}

// Holds language names such as "MLS_Japanese", as the registered default does, whereas the two
// current-language preferences hold protocol numbers. UtilityController converts between the two
// forms.
QVariantList PreferenceController::selectedVoiceRecognitionLanguages() {
    return store().arrayValueWithKey(kSelectedVoiceRecognitionLanguagesKey).toList();
}
void PreferenceController::setSelectedVoiceRecognitionLanguages(const QVariantList& languages) {
    store().setArrayValue_withKey(languages, kSelectedVoiceRecognitionLanguagesKey);
}

QString PreferenceController::defaultVoiceFileLocation() {
    return store().stringValueWithKey(kDefaultVoiceFileLocationKey);
}
// Stores the path only. The folder is neither checked nor created here; setDefaultPreference
// creates just the default one.
void PreferenceController::setDefaultVoiceFileLocation(const QString& folder) {
    store().setStringValue_withKey(folder, kDefaultVoiceFileLocationKey);
}

qint64 PreferenceController::minimizeMode() {
    return store().integerValueWithKey(kMinimizeModeKey);
}
void PreferenceController::setMinimizeMode(qint64 mode) {
    store().setIntegerValue_withKey(mode, kMinimizeModeKey);
}

bool PreferenceController::launchAtLogin() {
    return flag(kLaunchAtLoginKey);
}
// Records the choice without touching the login items. They change when setDefaultPreference next
// runs, or at once if the caller also calls UtilityController::setLaunchAtLogin.
void PreferenceController::setLaunchAtLogin(bool on) {
    setFlag(kLaunchAtLoginKey, on);
}

bool PreferenceController::autoUpdate() {
    return flag(kAutoUpdateOnOffKey);
}
void PreferenceController::setAutoUpdate(bool on) {
    setFlag(kAutoUpdateOnOffKey, on);
}

qint64 PreferenceController::currentVoiceRecognitionLanguage() {
    return store().integerValueWithKey(kCurrentVoiceRecognitionLanguageKey);
}
void PreferenceController::setCurrentVoiceRecognitionLanguage(qint64 language) {
    store().setIntegerValue_withKey(language, kCurrentVoiceRecognitionLanguageKey);
}

// Kept under its own key, apart from currentVoiceRecognitionLanguage, so each service remembers
// its own choice. Its default follows the interface language, while the other one starts as United
// States English.
qint64 PreferenceController::currentVoiceRecognitionLanguageOfBaidu() {
    return store().integerValueWithKey(kCurrentVoiceRecognitionLanguageBaiduKey);
}
void PreferenceController::setCurrentVoiceRecognitionLanguageOfBaidu(qint64 language) {
    store().setIntegerValue_withKey(language, kCurrentVoiceRecognitionLanguageBaiduKey);
}

qint64 PreferenceController::voiceRecognitionEngine() {
    return store().integerValueWithKey(kVoiceRecognitionEngineKey);
}
void PreferenceController::setVoiceRecognitionEngine(qint64 engine) {
    store().setIntegerValue_withKey(engine, kVoiceRecognitionEngineKey);
}

bool PreferenceController::signFillInTable() {
    return flag(kSignFillInTableKey);
}
void PreferenceController::setSignFillInTable(bool on) {
    setFlag(kSignFillInTableKey, on);
}

bool PreferenceController::convertSpecialSymbol() {
    return flag(kConvertSpecialSymbolKey);
}
void PreferenceController::setConvertSpecialSymbol(bool on) {
    setFlag(kConvertSpecialSymbolKey, on);
}

// setDefaultPreference registers no default for this key, so a caller must be ready for a path
// that was never set.
QString PreferenceController::ffmpegInstallPath() {
    return store().stringValueWithKey(kFFMpegInstallPathKey);
}
void PreferenceController::setFFMpegInstallPathWithString(const QString& path) {
    store().setStringValue_withKey(path, kFFMpegInstallPathKey);
}

// Puts the window's left edge half its width left of the screen's middle, which centres it
// horizontally, and its y 32 above half the height. A visible size of 1920 x 1080 gives (960 -
// 200, 540 + 32) = (760, 572). With no screen the same formula is applied to a size of zero,
// giving (-200, 32).
QPointF PreferenceController::defaultMainWindowOrigin(const std::optional<QSizeF>& visibleSize) {
    if (!visibleSize) return QPointF(-kMainWindowWidth / 2, 32);
    return QPointF(visibleSize->width() / 2 - kMainWindowWidth / 2, visibleSize->height() / 2 + 32);
}

QString PreferenceController::defaultVoiceFolder(const QString& documentsDirectory) {
    return documentsDirectory + QStringLiteral("/Tarnwell/Skylatch/Voice");
}

// Values outside the table, below 0 or from 33 up, give English instead of reading past the array.
// The test for negatives has to come before the conversion to size_t, which would turn -1 into a
// huge index. Within the table, 3 gives "MLS_Japanese" and 8 gives "MLS_ChineseSimplified".
QString PreferenceController::stringOfDictionaryTranslationLanguageBySystemLanguage(AppLanguage language) {
    if (language < 0 || language >= AppLanguage(kTranslationTargets.size())) return QStringLiteral("MLS_English");
    return QString::fromLatin1(kTranslationTargets[size_t(language)]);
}

QString PreferenceController::stringOfDictionaryTranslationLanguageBySystemLanguage() {
    return stringOfDictionaryTranslationLanguageBySystemLanguage(QXSystemInfoController::language());
}

// The numbers are interface languages, the same index that kTranslationTargets uses, where 1 maps
// to traditional and 8 to simplified Chinese. The result is a voice language number from a
// different numbering, so the two must not be mixed. Every other interface language gets United
// States English.
SKLProtocolLanguage PreferenceController::baiduVoiceRecognitionLanguageBySystemLanguage(AppLanguage language) {
    if (language == 1) return UtilityController::kTraditionalChineseTaiwan;
    if (language == 8) return UtilityController::kSimplifiedChineseMainland;
    return UtilityController::kEnglishUnitedStates;
}

SKLProtocolLanguage PreferenceController::baiduVoiceRecognitionLanguageBySystemLanguage() {
    return baiduVoiceRecognitionLanguageBySystemLanguage(QXSystemInfoController::language());
}

QStringList PreferenceController::defaultSelectedVoiceRecognitionLanguagesOfGoogle() {
    return {QStringLiteral("MLS_ChineseTraditional"),
            QStringLiteral("MLS_ChineseSimplified"),
            QStringLiteral("MLS_English"),
            QStringLiteral("MLS_Japanese"),
            QStringLiteral("MLS_Korean"),
            QStringLiteral("MLS_French"),
            QStringLiteral("MLS_German"),
            QStringLiteral("MLS_Italian"),
            QStringLiteral("MLS_Spanish")};
}

// These are the names that have a Baidu code in UtilityController's voice table.
// sKLProtocolLanguageFromMLSLanguage turns them into 23, 20, 22 and 36, whose codes are "zh",
// "zh", "ct" and "en". A name added here needs a row with a code there.
QStringList PreferenceController::defaultVoiceRecognitionLanguagesOfBaidu() {
    return {QStringLiteral("MLS_ChineseTraditional"), QStringLiteral("MLS_ChineseSimplified"),
            QStringLiteral("MLS_ChineseHongKong"), QStringLiteral("MLS_English")};
}

// Environment::current() is called without a dictionary, so this form skips the translation
// defaults. A caller that wants them passes an environment holding one, or calls
// setDefaultLanguagePreference itself.
void PreferenceController::setDefaultPreference() {
    setDefaultPreference(Environment::current());
}

void PreferenceController::setDefaultPreference(const Environment& environment) {
    QXSettingsController& settings = store();
    settings.setDefaultDataValue_withKey(archivedPoint(defaultMainWindowOrigin(environment.mainScreenVisibleSize)),
                                         kMainWindowOriginKey);
    // The names are copied one by one because the store takes a list of variants, not a string
    // list.
    QVariantList languages;
    for (const QString& name : defaultSelectedVoiceRecognitionLanguagesOfGoogle()) languages << name;
    settings.setDefaultArrayValue_withKey(languages, kSelectedVoiceRecognitionLanguagesKey);

    setDefaultLanguagePreference(environment);

    // The default folder is created at every start if missing, whatever
    // folder the user has chosen.
    if (!environment.documentsDirectory.isEmpty()) {
        // Without a documents directory this block is skipped; otherwise the path would begin at
        // the file system root. mkpath also creates the missing parent folders.
        const QString voiceFolder = defaultVoiceFolder(environment.documentsDirectory);
        settings.setDefaultStringValue_withKey(voiceFolder, kDefaultVoiceFileLocationKey);
        if (!QFileInfo::exists(voiceFolder)) QDir().mkpath(voiceFolder);
    }

    settings.setDefaultIntegerValue_withKey(1, kMinimizeModeKey);
    // Must be registered before launchAtLogin() is read below. On a first start nothing is stored,
    // and this default is what makes the login item appear.
    settings.setDefaultIntegerValue_withKey(1, kLaunchAtLoginKey);
    settings.setDefaultIntegerValue_withKey(1, kAutoUpdateOnOffKey);

    // The login item follows the preference at every start, for an installed
    // program only: one run from its build folder writes none (it would stay
    // behind, pointing at a build) and removes one it wrote before.
    XdgAutostartLoginItems userItems;
    // userItems is declared outside the choice so that it outlives the reference that may be bound
    // to it.
    skl::foundation::LoginItems& items = environment.loginItems ? *environment.loginItems : userItems;
    // An empty program forces the value to off. UtilityController then looks for the running
    // executable's path instead, which is how an entry left by a build gets found and removed.
    UtilityController::setLaunchAtLogin(launchAtLogin() && !environment.program.isEmpty(), items,
                                        environment.program);

    settings.setDefaultIntegerValue_withKey(UtilityController::kEnglishUnitedStates,
                                            kCurrentVoiceRecognitionLanguageKey);
    settings.setDefaultIntegerValue_withKey(baiduVoiceRecognitionLanguageBySystemLanguage(environment.appLanguage),
                                            kCurrentVoiceRecognitionLanguageBaiduKey);
    settings.setDefaultIntegerValue_withKey(1, kVoiceRecognitionEngineKey);
    settings.setDefaultIntegerValue_withKey(1, kSignFillInTableKey);
    settings.setDefaultIntegerValue_withKey(1, kConvertSpecialSymbolKey);
}

// Works in a fixed order: the languages of each engine and the current engine are set first, then
// both sets are saved as defaults, and the load comes last. Saving earlier would record whatever
// the dictionary object held before these values.
void PreferenceController::setDefaultLanguagePreference(const Environment& environment) {
    TranslationLanguageDefaults* dictionary = environment.dictionary;
    if (dictionary == nullptr) return;
    const QString target = stringOfDictionaryTranslationLanguageBySystemLanguage(environment.appLanguage);
    for (const QString& name : dictionary->supportTranslationEngineNames()) {
        const qint64 type = dictionary->engineTypeFromEngineName(name);
        dictionary->setFromLanguage_ofEngineType(QStringLiteral("MLS_English"), type);
        // StarDict and Lingoes get a source language but no target here; whatever target the
        // dictionary object has for them is left alone.
        if (type != kEngineStarDict && type != kEngineLingoes) dictionary->setToLanguage_ofEngineType(target, type);
    }
    // Depends on the region of the locale and not on the interface language: an English interface
    // in the China region still starts with Baidu, and a Chinese interface elsewhere starts with
    // Google.
    dictionary->setCurrentEngineType(environment.localeRegion == QXSystemInfoController::kRegionChina ? kEngineBaidu
                                                                                                      : kEngineGoogle);
    dictionary->saveDictionaryLanguagePreferenceAsDefault();
    dictionary->saveTranslationLanguagePreferenceAsDefault();
    dictionary->loadAllSharedPreferenceFromSetting();
}

}  // namespace skl::app
