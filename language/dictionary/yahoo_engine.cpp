/*
 * Looks words up on Yahoo's Japanese and Taiwanese pages and chooses between Yahoo and Google for
 * the default online engine. A Yahoo lookup finds its site by language pair, builds the search URL
 * after a reachability check, downloads the page and passes it to the reader for that site. The
 * default engine fetches nothing itself: its own pair table yields a type, which decides who does
 * a dictionary lookup and who styles the result, while translations go to Google. Errors travel
 * through the caller's slot, and a failed download ends in a null string.
 */
#include "language/dictionary/yahoo_engine.h"

#include "language/dictionary/engine_services.h"
#include "language/dictionary/google_engine.h"
#include "language/dictionary/page_slicing.h"

namespace skl::dictionary {

namespace {

const QString kEn = QStringLiteral("MLS_English");
const QString kJa = QStringLiteral("MLS_Japanese");
const QString kTC = QStringLiteral("MLS_ChineseTraditional");
const QString kHK = QStringLiteral("MLS_ChineseHongKong");
// Layout suffixes, joined to a name as in MLS_Japanese(Landscape). Names are compared whole, so
// each variant needs a pair of its own in the tables below.
const QString kL = QStringLiteral("(Landscape)");
const QString kP = QStringLiteral("(Portrait)");

// The match is exact and has a direction: English to Japanese and Japanese to English are two
// entries.
bool inPairs(const QList<QPair<QString, QString>>& pairs, const QString& from, const QString& to) {
    for (const auto& [f, t] : pairs)
        if (f == from && t == to) return true;
    return false;
}

// Pairs for the Japanese site, with Japanese to Japanese among them. Suffixed names stand only on
// the from side, so English to MLS_Japanese(Portrait) is not matched.
const QList<QPair<QString, QString>>& japanesePagePairs() {
    static const QList<QPair<QString, QString>> pairs = {{kEn, kJa}, {kJa, kEn},      {kJa + kL, kEn}, {kJa + kP, kEn},
                                                         {kJa, kJa}, {kJa + kL, kJa}, {kJa + kP, kJa}};
    return pairs;
}

// Traditional and Hong Kong Chinese both lead to English, but the way back exists only for
// MLS_ChineseTraditional.
const QList<QPair<QString, QString>>& taiwanesePagePairs() {
    static const QList<QPair<QString, QString>> pairs = {{kHK, kEn},      {kHK + kL, kEn}, {kHK + kP, kEn}, {kTC, kEn},
                                                         {kTC + kL, kEn}, {kTC + kP, kEn}, {kEn, kTC}};
    return pairs;
}

}  // namespace

// Created on first use and never deleted, so it stays usable while other static objects are being
// destroyed at exit.
YahooDictionaryTranslationEngine& YahooDictionaryTranslationEngine::sharedInstance() {
    static YahooDictionaryTranslationEngine* instance = new YahooDictionaryTranslationEngine();
    return *instance;
}

// The two tables have no pair in common, so the order of the checks does not matter. A pair found
// in neither is reported as kParameterInvalidity and gives a null string without a request.
QString YahooDictionaryTranslationEngine::dictionaryWithString_fromLanguage_toLanguage_error(
    const QString& text, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    if (inPairs(japanesePagePairs(), fromLanguage, toLanguage))
        return jpDictionaryWithString_fromLanguage_toLanguage_error(text, fromLanguage, toLanguage, error);
    if (inPairs(taiwanesePagePairs(), fromLanguage, toLanguage))
        return twDictionaryWithString_fromLanguage_toLanguage_error(text, fromLanguage, toLanguage, error);
    dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                             QStringLiteral("unsupported language"));
    return QString();
}

// Expects codes without a layout suffix. Whatever is not one of the three Japanese pairs is sent
// to the Taiwanese site, including a code like MLS_Japanese(Portrait), so callers have to sort out
// unsupported pairs and suffixes beforehand.
QUrl YahooDictionaryTranslationEngine::dictionaryURLWithString_fromLanguageCode_toLanguageCode_error(
    const QString& text, const QString& fromCode, const QString& toCode, ErrorSlot error) {
    // Only null is refused; an empty text passes and gives a search with an empty p.
    if (text.isNull() || fromCode.isNull() || toCode.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__);
        return QUrl();
    }
    const bool japanese =
        (fromCode == kJa && toCode == kEn) || (fromCode == kEn && toCode == kJa) || (fromCode == kJa && toCode == kJa);
    // For Taiwan the host checked is that of the dictionary origin, while the page comes from the
    // search origin. For Japan both are the same.
    const char* reachability =
        japanese ? engine_endpoint::kYahooJapaneseOrigin : engine_endpoint::kYahooTaiwanDictionaryOrigin;
    if (!EngineServices::shared().checkWithHostName(engine_endpoint::origin(reachability).host())) {
        dictionary_error::report(error, className(), dictionary_error::kNetworkFailed, __LINE__);
        return QUrl();
    }
    if (japanese)
        return engine_endpoint::url(engine_endpoint::kYahooJapaneseOrigin, QStringLiteral("/search"),
                                    QStringLiteral("ei=UTF-8&p=") + percentEscaped(text));
    // For the text "a&b c" the query is p=a%26b%20c&ei=UTF-8&nojs=1. One arg() call does not scan
    // the inserted text again; a second one on the result would take %26 for a placeholder.
    return engine_endpoint::url(engine_endpoint::kYahooTaiwanSearchOrigin, QStringLiteral("/search"),
                                QStringLiteral("p=%1&ei=UTF-8&nojs=1").arg(percentEscaped(text)));
}

// The target language goes along because this site serves lookups into English as well as into
// Japanese.
QString YahooDictionaryTranslationEngine::readJapanesePage(const QString& page, const QString& toLanguage) {
    return page_slicing::readYahooJapanesePage(page, toLanguage);
}

QString YahooDictionaryTranslationEngine::readTaiwanesePage(const QString& page) {
    return page_slicing::readYahooTaiwanesePage(page);
}

// The part both lookups share, up to the raw page. Languages come in as names and are turned into
// codes here, because the URL builder compares codes.
QString YahooDictionaryTranslationEngine::fetchEntryPage(const QString& text, const QString& fromLanguage,
                                                         const QString& toLanguage, ErrorSlot error) {
    if (text.isNull() || fromLanguage.isNull() || toLanguage.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__);
        return QString();
    }
    const QUrl url = dictionaryURLWithString_fromLanguageCode_toLanguageCode_error(text, codeWithLanguage(fromLanguage),
                                                                                   codeWithLanguage(toLanguage), error);
    // An empty URL means that the builder has already reported its reason; kOperationFailed then
    // goes to the same slot as well.
    if (url.isEmpty()) {
        dictionary_error::report(error, className(), dictionary_error::kOperationFailed, __LINE__);
        return QString();
    }
    return responseStringWithURL_timeoutInterval_error(url, 15.0, error);
}

// The reader runs only on a page with content. An empty one gives null, and nothing is added to
// what fetchEntryPage left in the error slot.
QString YahooDictionaryTranslationEngine::jpDictionaryWithString_fromLanguage_toLanguage_error(
    const QString& text, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    const QString page = fetchEntryPage(text, fromLanguage, toLanguage, error);
    return page.isEmpty() ? QString() : readJapanesePage(page, toLanguage);
}

// Differs from the Japanese lookup only in its reader, which works without the target language.
QString YahooDictionaryTranslationEngine::twDictionaryWithString_fromLanguage_toLanguage_error(
    const QString& text, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    const QString page = fetchEntryPage(text, fromLanguage, toLanguage, error);
    return page.isEmpty() ? QString() : readTaiwanesePage(page);
}

DefaultOnlineDictionaryTranslationEngine& DefaultOnlineDictionaryTranslationEngine::sharedInstance() {
    static DefaultOnlineDictionaryTranslationEngine* instance = new DefaultOnlineDictionaryTranslationEngine();
    return *instance;
}

// Gives 3 for Yahoo and 2 for Google. The table is narrower than the two used by the Yahoo engine:
// Japanese to Japanese and Hong Kong Chinese to English are missing, so they yield 2 and go to
// Google although Yahoo would accept them.
int DefaultOnlineDictionaryTranslationEngine::engineTypeOfDefaultOnlineEngineWithFromLanguage_toLanguage(
    const QString& fromLanguage, const QString& toLanguage) const {
    static const QList<QPair<QString, QString>> kYahooPairs = {{kEn, kJa},      {kJa, kEn},     {kJa + kL, kEn},
                                                               {kJa + kP, kEn}, {kEn, kTC},     {kTC, kEn},
                                                               {kTC + kL, kEn}, {kTC + kP, kEn}};
    return inPairs(kYahooPairs, fromLanguage, toLanguage) ? 3 : 2;
}

// The chosen engine's answer is final: when Yahoo returns nothing, Google is not asked in its
// place.
QString DefaultOnlineDictionaryTranslationEngine::dictionaryWithString_fromLanguage_toLanguage_error(
    const QString& text, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    if (engineTypeOfDefaultOnlineEngineWithFromLanguage_toLanguage(fromLanguage, toLanguage) == 3)
        return YahooDictionaryTranslationEngine::sharedInstance().dictionaryWithString_fromLanguage_toLanguage_error(
            text, fromLanguage, toLanguage, error);
    return GoogleDictionaryTranslationEngine::sharedInstance().dictionaryWithString_fromLanguage_toLanguage_error(
        text, fromLanguage, toLanguage, error);
}

// Passes over the pair table, so even English to Japanese, which is type 3 for dictionary lookups,
// is translated by Google.
QString DefaultOnlineDictionaryTranslationEngine::translationWithString_fromLanguage_toLanguage_error(
    const QString& text, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    return GoogleDictionaryTranslationEngine::sharedInstance().translationWithString_fromLanguage_toLanguage_error(
        text, fromLanguage, toLanguage, error);
}

// The styling has to come from the engine that supplied the dictionary result. English to Japanese
// with a dictionary result is therefore styled by Yahoo; if that result is empty only the
// translation is left, which is Google's, and Google styles it.
QString DefaultOnlineDictionaryTranslationEngine::
    styledHTMLResultWithDictionaryResult_translationResult_fromLanguage_toLanguage_error(
        const QString& dictionaryResult, const QString& translationResult, const QString& fromLanguage,
        const QString& toLanguage, ErrorSlot error) {
    // The casts give both branches the same base type, without which the conditional could not
    // bind to one reference.
    BaseDictionaryTranslationEngine& engine =
        (!dictionaryResult.isEmpty() &&
         engineTypeOfDefaultOnlineEngineWithFromLanguage_toLanguage(fromLanguage, toLanguage) != 2)
            ? static_cast<BaseDictionaryTranslationEngine&>(YahooDictionaryTranslationEngine::sharedInstance())
            : static_cast<BaseDictionaryTranslationEngine&>(GoogleDictionaryTranslationEngine::sharedInstance());
    return engine.styledHTMLResultWithDictionaryResult_translationResult_fromLanguage_toLanguage_error(
        dictionaryResult, translationResult, fromLanguage, toLanguage, error);
}

}  // namespace skl::dictionary
