#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace skl::foundation {
class LoginItems;
}

namespace skl::app {

// The voice-note language number the phone sends with each voice file and
// the voice preferences store (1-89).
using SKLProtocolLanguage = qint64;

// The application's voice-language numbering and what it maps to: the
// locale codes of the Google speech service, the language codes of the Baidu
// speech service (only twelve numbers have one) and the "MLS_" language
// names of the interface. Also the symbol list, launch at login and the
// fixed ffmpeg location.
//
// The sheet alert of this group needs the widget layer and lives with the
// application's windows.
class UtilityController {
public:
    static constexpr SKLProtocolLanguage kSimplifiedChineseMainland = 20;
    static constexpr SKLProtocolLanguage kTraditionalChineseTaiwan = 23;
    static constexpr SKLProtocolLanguage kEnglishUnitedStates = 36;

    // Built once per process, read-only afterwards.
    static const QHash<SKLProtocolLanguage, QString>& googleLanguageCodeFromSKLProtocolLanguageDictionary();
    static const QHash<SKLProtocolLanguage, QString>& baiduLanguageCodeFromSKLProtocolLanguageDictionary();
    static const QHash<SKLProtocolLanguage, QString>& mlsLanguageFromSKLProtocolLanguageDictionary();

    // Null for a number outside the table (or without a Baidu code).
    static QString googleLanguageCodeFromSKLProtocolLanguage(SKLProtocolLanguage language);
    static QString baiduLanguageCodeFromSKLProtocolLanguage(SKLProtocolLanguage language);
    static QString mlsLanguageFromVoiceSKLProtocolLanguage(SKLProtocolLanguage language);
    // The number for a name, 0 when no number has it. For a name several
    // numbers share, the language's main variant, and one with a Baidu code
    // where there is one (English 36, Simplified Chinese 20).
    static SKLProtocolLanguage sKLProtocolLanguageFromMLSLanguage(const QString& name);

    // The "SymbolList" resource (":/resources/SymbolList.json"), read anew at
    // every call; an empty map when it is missing or unreadable.
    static QVariantMap symbolList();
    static QVariantMap commonSymbolList() { return symbolList(); }
    static QVariantMap otherSymbolList() { return symbolList(); }

    // <documents>/Tarnwell/Skylatch/ffmpeg.
    static QString ffmpegFilePath();

    // Launch at login over the user's login items, for this program (by
    // default the running executable).
    static bool isLaunchAtLogin(skl::foundation::LoginItems& items, const QString& program = QString());
    static void setLaunchAtLogin(bool on, skl::foundation::LoginItems& items, const QString& program = QString());
    // The last item that refers to the program; false when there is none.
    static bool itemRefInLoginItems(skl::foundation::LoginItems& items, const QString& program, QString* itemId);
    static bool isLaunchAtLogin();
    // The user's own login items, for the running program; a program that is
    // not installed (run from its build folder) gets no login item and loses
    // one it had.
    static void setLaunchAtLogin(bool on);
    // The running program when it is an installed one (its tree holds the
    // installed resource folder beside its bin folder); empty otherwise.
    static QString installedProgram();
};

}  // namespace skl::app
