/*
 * Derives an interface-language index and a region index from the locale variables of the process
 * environment. fromEnvironment() picks the current locale name, splits it into language, script
 * and country, and builds the preference lists with English as the last resort.
 * languageWithFacts() and regionWithCountryCode() then search two fixed tables, and the index is
 * simply the position found there. The calls without arguments collect the facts anew and pass
 * them to these functions, so the decisions themselves depend only on their arguments.
 */
#include "foundation/system/system_info_controller.h"

#include <QRegularExpression>

#include <array>

namespace skl::foundation {

namespace {

// The position is the AppLanguage value, so the order must not change. languageWithFacts() also
// returns three positions as literals: 0 for "en", 1 for "zh-Hant" and 8 for "zh-Hans".
constexpr std::array<const char*, QXSystemInfoController::kLanguageCount> kLanguageTags = {
    "en", "zh-Hant", "ko", "ja", "es", "de", "pt", "it", "zh-Hans", "nl", "fr", "da", "fi", "nb", "sv", "ru", "pl",
    "tr", "uk",      "ar", "hr", "cs", "el", "he", "ro", "sk",      "th", "id", "ms", "ca", "hu", "vi", "hi"};

// The position is the LocaleRegion value, and the number after a row is the index of its first
// key. "US" is sixth in row 40, hence kDefaultRegion 45; "CN" is ninth in row 90, hence
// kRegionChina 98. Inserting or sorting keys would break both constants.
constexpr std::array<const char*, QXSystemInfoController::kRegionCount> kRegionKeys = {
    "BA",  "CM", "RW", "SZ", "IL",  "PN", "NF", "TZ",  "TW", "LI",  // 0
    "TH",  "IN", "EA", "GF", "001", "TR", "CH", "TG",  "NG", "SC",  // 10
    "HN",  "AG", "KZ", "ET", "MO",  "BE", "KH", "MM",  "MZ", "GH",  // 20
    "EC",  "GB", "ME", "MK", "MR",  "BM", "AI", "ES",  "PR", "ML",  // 30
    "MG",  "TL", "LC", "SG", "LV",  "US", "PT", "LR",  "NL", "CA",  // 40
    "UG",  "MH", "TO", "ZA", "MA",  "KM", "AL", "BJ",  "VU", "DE",  // 50
    "CD",  "RE", "KE", "GL", "TN",  "PA", "PL", "NE",  "GQ", "GN",  // 60
    "PW",  "NO", "RS", "FR", "ZW",  "BO", "AF", "BS",  "CX", "ZM",  // 70
    "HT",  "GP", "GR", "CY", "GT",  "HK", "UY", "NR",  "PE", "SN",  // 80
    "CZ",  "BT", "JO", "CF", "TD",  "BW", "AS", "BN",  "CN", "AM",  // 90
    "CG",  "MP", "SA", "FI", "LY",  "AT", "NA", "NU",  "PH", "KI",  // 100
    "JE",  "AU", "IR", "UZ", "PF",  "IT", "BZ", "KW",  "GW", "VC",  // 110
    "DJ",  "SV", "MS", "ST", "SD",  "IQ", "MT", "GE",  "SR", "DO",  // 120
    "419", "MU", "EE", "IE", "CL",  "CV", "CI", "NZ",  "KG", "KN",  // 130
    "SJ",  "RU", "AX", "VG", "BF",  "MW", "LS", "NC",  "IS", "FO",  // 140
    "LT",  "QA", "CO", "AZ", "BI",  "VI", "MY", "LU",  "SY", "JM",  // 150
    "PM",  "MD", "IM", "NI", "SX",  "TC", "EG", "MC",  "CR", "EH",  // 160
    "GD",  "BL", "SB", "PK", "SO",  "MF", "WS", "CU",  "JP", "IO",  // 170
    "GG",  "AO", "RO", "UM", "SE",  "KY", "GI", "BR",  "TJ", "PY",  // 180
    "SS",  "TK", "LK", "DZ", "AD",  "AR", "SK", "SH",  "ER", "BQ",  // 190
    "SI",  "GM", "CW", "HR", "FJ",  "BY", "FK", "SL",  "BH", "LA",  // 200
    "NP",  "IC", "XK", "HU", "AE",  "FM", "KP", "150", "MQ", "VE",  // 210
    "WF",  "UA", "TM", "MN", "KR",  "DG", "CC", "SM",  "TT", "OM",  // 220
    "MX",  "GU", "LB", "TV", "AW",  "PS", "BB", "PG",  "BD", "DK",  // 230
    "YT",  "YE", "ID", "GY", "DM",  "GA", "VN", "CK",  "BG"};       // 240

// An std::array given too few initialisers fills the rest with null pointers without an error.
// This check turns a missing entry into a compile failure; too many entries fail to compile
// anyway.
template <size_t N>
constexpr bool allPresent(const std::array<const char*, N>& table) {
    for (const char* entry : table) {
        if (entry == nullptr) return false;
    }
    return true;
}
static_assert(allPresent(kLanguageTags), "33 language tags");
static_assert(allPresent(kRegionKeys), "249 region keys");

struct PosixLocale {
    QString language;
    QString script;
    QString country;
};

// Modifiers that name no script, such as "euro", give an empty string and so leave the script
// unset.
QString scriptFromModifier(const QString& modifier) {
    const QString m = modifier.toLower();
    if (m == QLatin1String("latin")) return QStringLiteral("Latn");
    if (m == QLatin1String("cyrillic")) return QStringLiteral("Cyrl");
    if (m == QLatin1String("devanagari")) return QStringLiteral("Deva");
    return {};
}

// Four letters tell a script from a country, which has two letters or, as in "419", three digits.
bool isScriptSubtag(const QString& part) {
    return part.size() == 4 && part[0].isLetter() && part[1].isLetter() && part[2].isLetter() && part[3].isLetter();
}

// "zh_TW.UTF-8", "sr_RS@latin", "zh-Hant-TW", "zh_Hans_CN": language, script, country.
PosixLocale parseLocaleName(const QString& name) {
    PosixLocale out;
    // These names carry no language. The empty result later makes fromEnvironment() skip LANGUAGE
    // and offer English alone.
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX") || name.startsWith(u"C.")) {
        return out;
    }
    QString rest = name;
    // The modifier is read before it is cut off: "sr_RS@latin" yields the script "Latn" and leaves
    // "sr_RS" to be split.
    const qsizetype at = rest.indexOf(u'@');
    if (at >= 0) {
        out.script = scriptFromModifier(rest.mid(at + 1));
        rest.truncate(at);
    }
    const qsizetype dot = rest.indexOf(u'.');
    if (dot >= 0) rest.truncate(dot);
    const QStringList parts = rest.split(QRegularExpression(QStringLiteral("[_-]")), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return out;
    out.language = parts[0].toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (isScriptSubtag(parts[i])) {
            // A script inside the name replaces one taken from the modifier. The case is
            // normalised, "HANT" to "Hant", because later comparisons are case-sensitive.
            out.script = parts[i].left(1).toUpper() + parts[i].mid(1).toLower();
        } else if (out.country.isEmpty()) {
            // The first part that is not a script becomes the country; further ones, such as
            // variants, are ignored.
            out.country = parts[i].toUpper();
        }
    }
    return out;
}

// Expects a language, which fromEnvironment() ensures by listing only locales that have one. Parts
// "zh", "Hant", "TW" give "zh-Hant-TW".
QString tagOf(const PosixLocale& locale) {
    QStringList parts{locale.language};
    if (!locale.script.isEmpty()) parts << locale.script;
    if (!locale.country.isEmpty()) parts << locale.country;
    return parts.join(u'-');
}

// The application's localisation for one preferred language, or null when
// the application has none for it. Chinese follows its script, or else its
// country; a bare "zh" stays "zh".
QString localizationFor(const PosixLocale& locale) {
    QString language = locale.language;
    if (language == QLatin1String("zh")) {
        if (locale.script == QLatin1String("Hant") || locale.script == QLatin1String("Hans"))
            return QStringLiteral("zh-") + locale.script;
        // "zh" is no entry of kLanguageTags. languageWithFacts() settles it later by the country
        // of the current locale, which may come from another variable than this language did.
        if (locale.country.isEmpty()) return QStringLiteral("zh");
        const bool traditional = locale.country == QLatin1String("TW") || locale.country == QLatin1String("HK") ||
                                 locale.country == QLatin1String("MO");
        // "zh_HK" gives "zh-Hant", while "zh_SG" gives "zh-Hans".
        return traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    }
    // Both Norwegian codes use the one Norwegian table entry, "nb". "iw" and "in" below are the
    // older codes for Hebrew and Indonesian.
    if (language == QLatin1String("no") || language == QLatin1String("nn")) language = QStringLiteral("nb");
    if (language == QLatin1String("iw")) language = QStringLiteral("he");
    if (language == QLatin1String("in")) language = QStringLiteral("id");
    for (const char* tag : kLanguageTags) {
        // Only the language is compared, so "pt_BR" and "pt_PT" both give "pt".
        if (language == QLatin1String(tag)) return language;
    }
    return {};
}

}  // namespace

QXSystemLocaleFacts QXSystemLocaleFacts::fromEnvironment(const QProcessEnvironment& environment) {
    QString localeName;
    // The first non-empty variable wins, in the usual POSIX precedence. One that is set but empty
    // counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        localeName = environment.value(QString::fromLatin1(name));
        if (!localeName.isEmpty()) break;
    }
    const PosixLocale current = parseLocaleName(localeName);
    QXSystemLocaleFacts facts;
    facts.languageCode = current.language;
    facts.scriptCode = current.script;
    facts.countryCode = current.country;

    // LANGUAGE is honoured only with a real locale, as gettext does.
    QList<PosixLocale> preferred;
    if (!current.language.isEmpty()) {
        // With LANGUAGE "de:fr" and LANG "en_US.UTF-8" the preferred languages become "de", "fr",
        // "en-US" and the localisations "de", "fr", "en".
        const QStringList list = environment.value(QStringLiteral("LANGUAGE")).split(u':', Qt::SkipEmptyParts);
        for (const QString& entry : list) {
            const PosixLocale parsed = parseLocaleName(entry);
            if (!parsed.language.isEmpty()) preferred << parsed;
        }
        // The current locale comes after the LANGUAGE entries, since those state the more specific
        // wish.
        preferred << current;
    }
    for (const PosixLocale& p : preferred) {
        facts.preferredLanguages << tagOf(p);
        const QString localization = localizationFor(p);
        // Several languages can share a localisation: "de_AT:de_DE" keeps two preferred languages
        // but adds "de" once.
        if (!localization.isEmpty() && !facts.preferredLocalizations.contains(localization))
            facts.preferredLocalizations << localization;
    }
    // The development localisation comes last.
    if (!facts.preferredLocalizations.contains(QStringLiteral("en")))
        facts.preferredLocalizations << QStringLiteral("en");
    return facts;
}

QXSystemLocaleFacts QXSystemLocaleFacts::current() {
    return fromEnvironment(QProcessEnvironment::systemEnvironment());
}

QString QXSystemInfoController::localeStringWithFacts(const QXSystemLocaleFacts& facts) {
    // No country gives a null string, whichever kind of empty string the facts hold.
    return facts.countryCode.isEmpty() ? QString() : facts.countryCode;
}

QString QXSystemInfoController::localeString() {
    return localeStringWithFacts(QXSystemLocaleFacts::current());
}

bool QXSystemInfoController::isLocaleCountryCodeCN() {
    return localeString() == QLatin1String("CN");
}

AppLanguage QXSystemInfoController::languageWithFacts(const QXSystemLocaleFacts& facts) {
    QString chosen;
    // A script in the current locale overrides the preference list. "zh" with "Hans" gives
    // "zh-Hans" directly; "sr" with "Latn" gives "sr", which has no table entry and so ends at 0.
    // Without a script the first preferred localisation decides, which is how LANGUAGE takes
    // effect.
    if (!facts.scriptCode.isEmpty() && facts.languageCode == QLatin1String("zh")) {
        chosen = facts.languageCode + u'-' + facts.scriptCode;
    } else if (facts.scriptCode.isEmpty()) {
        // value(0) gives an empty string for an empty list, as facts built by hand may have. That
        // matches no tag and ends at 0.
        chosen = facts.preferredLocalizations.value(0);
    } else {
        chosen = facts.languageCode;
    }
    if (chosen == QLatin1String("en")) return 0;
    if (chosen == QLatin1String("zh")) {
        // Reached for a bare "zh". LANGUAGE "zh" with LANG "en_US" has the country "US" and
        // therefore gives 1.
        if (facts.countryCode == QLatin1String("CN")) return 8;
        return 1;  // "TW", "HK", any other country, or none
    }
    for (int i = 0; i < kLanguageCount; ++i) {
        if (chosen == QLatin1String(kLanguageTags[i])) return i;
    }
    return 0;
}

AppLanguage QXSystemInfoController::language() {
    return languageWithFacts(QXSystemLocaleFacts::current());
}

QString QXSystemInfoController::stringWithLanguage(AppLanguage language) {
    if (language < 0 || language >= kLanguageCount) return {};
    return QString::fromLatin1(kLanguageTags[size_t(language)]);
}

// The comparison is case-sensitive; parseLocaleName() has already put the code in upper case. An
// empty or unlisted code gives kDefaultRegion, so a result of 45 doesn't prove that the locale
// names "US".
LocaleRegion QXSystemInfoController::regionWithCountryCode(const QString& countryCode) {
    for (int i = 0; i < kRegionCount; ++i) {
        if (countryCode == QLatin1String(kRegionKeys[size_t(i)])) return i;
    }
    return kDefaultRegion;
}

LocaleRegion QXSystemInfoController::locale() {
    return regionWithCountryCode(QXSystemLocaleFacts::current().countryCode);
}

}  // namespace skl::foundation
