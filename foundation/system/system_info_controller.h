#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace skl::foundation {

// The interface-language index 0-32 derived from the system language.
using AppLanguage = qint64;
// The index 0-248 of the locale's country code in a fixed list of 249 keys.
using LocaleRegion = qint64;

// The four facts about the user's system that the language and locale
// decisions read. On Linux they come from the process environment
// (LC_ALL, LC_MESSAGES, LANG for the current locale; LANGUAGE for the list
// of preferred languages); tests build them directly.
struct QXSystemLocaleFacts {
    QString languageCode;                // "zh", "en"; empty when the locale names none
    QString scriptCode;                  // "Hans", "Latn"; empty unless the locale names one
    QString countryCode;                 // "CN", "US"; empty when the locale names none
    QStringList preferredLocalizations;  // the application's localisations, best first
    QStringList preferredLanguages;      // the user's languages as tags ("zh-TW"), best first

    static QXSystemLocaleFacts fromEnvironment(const QProcessEnvironment& environment);
    static QXSystemLocaleFacts current();
};

// Which interface language, which region, and whether the region is
// mainland China. Every call reads the current settings afresh.
class QXSystemInfoController {
public:
    static constexpr int kLanguageCount = 33;
    static constexpr int kRegionCount = 249;
    static constexpr LocaleRegion kDefaultRegion = 45;  // "US"
    static constexpr LocaleRegion kRegionChina = 98;    // "CN"

    static QString localeString();
    static bool isLocaleCountryCodeCN();
    static AppLanguage language();
    static LocaleRegion locale();

    // The tag of an index ("en", "zh-Hant", ...); null outside 0-32.
    static QString stringWithLanguage(AppLanguage language);
    // The same decisions over given facts.
    static AppLanguage languageWithFacts(const QXSystemLocaleFacts& facts);
    static LocaleRegion regionWithCountryCode(const QString& countryCode);
    static QString localeStringWithFacts(const QXSystemLocaleFacts& facts);
};

}  // namespace skl::foundation
