/*
 * Checks how QXSystemInfoController turns locale facts into a language index and a region index.
 * In the first test, environment variables go through fromEnvironment and the resulting facts feed
 * both lookups; the next fills the facts by hand, which tests the decision apart from the parsing.
 * The region list is then checked by itself. The last test reads the real process environment,
 * which is shared state, so it has to remove its LC_ALL at the end.
 */
#include "foundation/system/system_info_controller.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace skl::foundation;

namespace {

// Starts from an empty environment, so the locale of the machine has no influence. A null argument
// leaves its variable unset instead of setting it to an empty value.
QXSystemLocaleFacts fromEnv(const char* lcAll, const char* lang, const char* language) {
    QProcessEnvironment env;
    if (lcAll) env.insert(QStringLiteral("LC_ALL"), QString::fromUtf8(lcAll));
    if (lang) env.insert(QStringLiteral("LANG"), QString::fromUtf8(lang));
    if (language) env.insert(QStringLiteral("LANGUAGE"), QString::fromUtf8(language));
    return QXSystemLocaleFacts::fromEnvironment(env);
}

}  // namespace

TEST(SystemLanguage, EnvironmentTable) {
    // Language and region are decided separately. With LANG en_US and LANGUAGE "ko:en" the
    // language is 2, but the region stays 45 from the US; in "xx:fr_FR" the unknown xx is skipped
    // and the region still comes from en_GB.
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* language;
        AppLanguage expected;
        LocaleRegion region;
        const char* reason;
    } cases[] = {
        {nullptr, "en_US.UTF-8", nullptr, 0, 45, "plain English"},
        {nullptr, "de_DE.UTF-8", nullptr, 5, 59, "German"},
        {nullptr, "zh_CN.UTF-8", nullptr, 8, 98, "mainland China: Simplified"},
        {nullptr, "zh_TW.UTF-8", nullptr, 1, 8, "Taiwan: Traditional"},
        {nullptr, "zh_HK.UTF-8", nullptr, 1, 85, "Hong Kong: Traditional"},
        {nullptr, "zh_SG.UTF-8", nullptr, 8, 43, "Singapore writes Simplified"},
        {"ja_JP.UTF-8", "en_US.UTF-8", nullptr, 3, 178, "LC_ALL wins over LANG"},
        {nullptr, "en_US.UTF-8", "ko:en", 2, 45, "LANGUAGE picks the interface language"},
        {nullptr, "en_GB.UTF-8", "xx:fr_FR", 10, 31, "first preferred language we have"},
        {nullptr, "nb_NO.UTF-8", nullptr, 13, 71, "Norwegian Bokmål"},
        {nullptr, "no_NO.UTF-8", nullptr, 13, 71, "legacy Norwegian name"},
        {nullptr, "he_IL.UTF-8", nullptr, 23, 4, "Hebrew"},
        {nullptr, "sr_RS@latin", nullptr, 0, 72, "a script for another language: its code, not in the table"},
        {nullptr, "zh_Hant_CN", nullptr, 1, 98, "explicit script wins over country"},
        {nullptr, "C", nullptr, 0, 45, "C locale"},
        {nullptr, nullptr, "de", 0, 45, "LANGUAGE is ignored without a locale"},
        {nullptr, "hi_IN", nullptr, 32, 11, "Hindi"},
        {nullptr, "pt_BR.UTF-8", nullptr, 6, 187, "Brazilian Portuguese uses the pt localisation"},
    };
    for (const Case& c : cases) {
        const QXSystemLocaleFacts facts = fromEnv(c.lcAll, c.lang, c.language);
        EXPECT_EQ(QXSystemInfoController::languageWithFacts(facts), c.expected) << c.reason;
        EXPECT_EQ(QXSystemInfoController::regionWithCountryCode(facts.countryCode), c.region) << c.reason;
    }
}

TEST(SystemLanguage, DecisionOverFacts) {
    // For zh a script decides before the country: Hans with TW gives 8 and Hant with CN gives 1.
    // Without a script CN gives 8, and TW, HK, SG or no country give 1. zh_SG gives 8 in the
    // environment table, so fromEnvironment has to supply more than language and country.
    // Elsewhere the localization tag matters, and tags such as en-GB or pt-BR fall to 0.
    struct Case {
        const char* language;
        const char* script;
        const char* country;
        const char* localization;
        AppLanguage expected;
    } cases[] = {
        {"zh", "Hans", "TW", "en", 8}, {"zh", "Hant", "CN", "en", 1},  {"zh", "", "CN", "zh", 8},
        {"zh", "", "TW", "zh", 1},     {"zh", "", "HK", "zh", 1},      {"zh", "", "SG", "zh", 1},
        {"zh", "", "", "zh", 1},       {"en", "", "GB", "en-GB", 0},   {"pt", "", "BR", "pt-BR", 0},
        {"sr", "Latn", "RS", "en", 0}, {"ms", "Latn", "MY", "en", 28},
    };
    for (const Case& c : cases) {
        QXSystemLocaleFacts facts;
        facts.languageCode = QString::fromLatin1(c.language);
        facts.scriptCode = QString::fromLatin1(c.script);
        facts.countryCode = QString::fromLatin1(c.country);
        facts.preferredLocalizations = {QString::fromLatin1(c.localization)};
        EXPECT_EQ(QXSystemInfoController::languageWithFacts(facts), c.expected)
            << c.language << "-" << c.script << "-" << c.country << " " << c.localization;
    }
    // Every index comes back from its own tag.
    for (AppLanguage i = 0; i < QXSystemInfoController::kLanguageCount; ++i) {
        // The language, script and country codes stay empty, so the tag alone has to lead back to
        // its index. Two indexes sharing a tag would make one of them fail.
        QXSystemLocaleFacts facts;
        facts.preferredLocalizations = {QXSystemInfoController::stringWithLanguage(i)};
        EXPECT_EQ(QXSystemInfoController::languageWithFacts(facts), i);
    }
    // Indexes outside the table, above or below, give a null string.
    EXPECT_TRUE(QXSystemInfoController::stringWithLanguage(33).isNull());
    EXPECT_TRUE(QXSystemInfoController::stringWithLanguage(-1).isNull());
    EXPECT_EQ(QXSystemInfoController::stringWithLanguage(1), QStringLiteral("zh-Hant"));
}

TEST(SystemLanguage, RegionList) {
    // An unknown code, an empty one and the lowercase "cn" give 45, the same index as US, so a
    // caller cannot tell the fallback from a real match. Three-digit area codes such as 419 are
    // looked up like country codes.
    struct Case {
        const char* code;
        LocaleRegion index;
    } cases[] = {{"CN", 98}, {"TW", 8},   {"HK", 85},  {"JP", 178}, {"KR", 224},  {"US", 45},   {"ZZ", 45},
                 {"", 45},   {"001", 14}, {"BG", 248}, {"BA", 0},   {"419", 130}, {"150", 217}, {"cn", 45}};
    for (const Case& c : cases) {
        EXPECT_EQ(QXSystemInfoController::regionWithCountryCode(QString::fromLatin1(c.code)), c.index) << c.code;
    }
    // The list has 249 distinct keys.
    QSet<LocaleRegion> seen;
    for (const char* code : {"BA", "CK", "BG", "DK", "YT"})
        seen << QXSystemInfoController::regionWithCountryCode(QString::fromLatin1(code));
    // Five distinct results also mean that at most one of these codes can have hit the fallback.
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(QXSystemInfoController::regionWithCountryCode(QStringLiteral("CK")), 247);
}

TEST(SystemLanguage, CurrentProcessLocale) {
    // Set before the calls because they read the process environment. The checks after the change
    // to "C" expect new answers, so the results must not be cached between calls.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    EXPECT_TRUE(QXSystemInfoController::isLocaleCountryCodeCN());
    EXPECT_EQ(QXSystemInfoController::locale(), 98);
    EXPECT_EQ(QXSystemInfoController::language(), 8);
    qputenv("LC_ALL", "C");
    EXPECT_FALSE(QXSystemInfoController::isLocaleCountryCodeCN());
    // The C locale names no language or country, so there is no locale string.
    EXPECT_TRUE(QXSystemInfoController::localeString().isNull());
    // The EXPECT checks above do not leave the test when they fail, so this cleanup is reached. It
    // removes LC_ALL and does not bring back a value set before the test.
    qunsetenv("LC_ALL");
}
