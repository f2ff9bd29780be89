#pragma once

#include "app/settings/utility_controller.h"
#include "foundation/settings/settings_controller.h"
#include "foundation/system/system_info_controller.h"

#include <QPointF>
#include <QSizeF>
#include <QStringList>

#include <optional>

namespace skl::foundation {
class LoginItems;
}
namespace skl::dictionary {
class TranslationLanguageDefaults;
}

namespace skl::app {

// The application's preferences: one getter and one setter per preference
// over the shared settings store, and the registration of their defaults.
// Defaults are registered in memory at every start and never stored.
class PreferenceController : public skl::foundation::QXSettingsController {
public:
    // Keys.
    static const QString kMainWindowOriginKey;
    static const QString kSelectedVoiceRecognitionLanguagesKey;
    static const QString kDefaultVoiceFileLocationKey;
    static const QString kMinimizeModeKey;
    static const QString kLaunchAtLoginKey;
    static const QString kAutoUpdateOnOffKey;  // the update component's switch
    static const QString kCurrentVoiceRecognitionLanguageKey;
    static const QString kCurrentVoiceRecognitionLanguageBaiduKey;
    static const QString kVoiceRecognitionEngineKey;
    static const QString kSignFillInTableKey;
    static const QString kConvertSpecialSymbolKey;
    static const QString kFFMpegInstallPathKey;

    // Engine types the defaults choose between.
    static constexpr qint64 kEngineGoogle = 2;
    static constexpr qint64 kEngineBaidu = 4;
    static constexpr qint64 kEngineStarDict = 10;
    static constexpr qint64 kEngineLingoes = 11;
    // The main window is 400 x 64.
    static constexpr double kMainWindowWidth = 400;

    // What the defaults depend on; current() reads the running system.
    struct Environment {
        std::optional<QSizeF> mainScreenVisibleSize;  // none without a main screen
        QString documentsDirectory;
        skl::foundation::AppLanguage appLanguage = 0;
        skl::foundation::LocaleRegion localeRegion = skl::foundation::QXSystemInfoController::kDefaultRegion;
        skl::dictionary::TranslationLanguageDefaults* dictionary = nullptr;  // none: the translation steps are skipped
        skl::foundation::LoginItems* loginItems = nullptr;                   // none: the user's XDG autostart entries
        // The program launched at login: the installed program; empty when
        // the running one is not installed, which then gets no login item.
        QString program;

        static Environment current(skl::dictionary::TranslationLanguageDefaults* dictionary = nullptr);
    };

    static QPointF mainWindowOrigin();
    static void setMainWindowOrigin(const QPointF& origin);
    static QVariantList selectedVoiceRecognitionLanguages();
    static void setSelectedVoiceRecognitionLanguages(const QVariantList& languages);
    static QString defaultVoiceFileLocation();
    static void setDefaultVoiceFileLocation(const QString& folder);
    static qint64 minimizeMode();
    static void setMinimizeMode(qint64 mode);
    static bool launchAtLogin();
    static void setLaunchAtLogin(bool on);
    static bool autoUpdate();
    static void setAutoUpdate(bool on);
    static qint64 currentVoiceRecognitionLanguage();
    static void setCurrentVoiceRecognitionLanguage(qint64 language);
    static qint64 currentVoiceRecognitionLanguageOfBaidu();
    static void setCurrentVoiceRecognitionLanguageOfBaidu(qint64 language);
    static qint64 voiceRecognitionEngine();
    static void setVoiceRecognitionEngine(qint64 engine);
    static bool signFillInTable();
    static void setSignFillInTable(bool on);
    static bool convertSpecialSymbol();
    static void setConvertSpecialSymbol(bool on);
    static QString ffmpegInstallPath();
    static void setFFMpegInstallPathWithString(const QString& path);

    // Registers every default (and creates the default voice folder, and
    // applies launch at login to the login items). Safe to run again.
    static void setDefaultPreference();
    static void setDefaultPreference(const Environment& environment);
    static void setDefaultLanguagePreference(const Environment& environment);

    static QString stringOfDictionaryTranslationLanguageBySystemLanguage();
    static QString stringOfDictionaryTranslationLanguageBySystemLanguage(skl::foundation::AppLanguage language);
    static SKLProtocolLanguage baiduVoiceRecognitionLanguageBySystemLanguage();
    static SKLProtocolLanguage baiduVoiceRecognitionLanguageBySystemLanguage(skl::foundation::AppLanguage language);
    static QStringList defaultSelectedVoiceRecognitionLanguagesOfGoogle();
    static QStringList defaultVoiceRecognitionLanguagesOfBaidu();

    // The default window origin for a main screen's visible size.
    static QPointF defaultMainWindowOrigin(const std::optional<QSizeF>& visibleSize);
    // The folder received voice files go to by default.
    static QString defaultVoiceFolder(const QString& documentsDirectory);
    // The stored form of a point, and back.
    static QByteArray archivedPoint(const QPointF& point);
    static QPointF unarchivedPoint(const QByteArray& data);
};

}  // namespace skl::app
