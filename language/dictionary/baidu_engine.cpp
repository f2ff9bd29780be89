/*
 * Gets dictionary entries and translations by loading a web page and reading parts of its HTML.
 * Both lookups take the same path: languages become codes, the URL builder checks the host and
 * forms the address, the page is loaded, and readPage picks out either the translated text or the
 * dictionary markup. A dictionary lookup loads one page; a translation loads one for each piece of
 * the text and joins the results. Failures go to the caller's error slot.
 */
#include "language/dictionary/baidu_engine.h"

#include "language/dictionary/engine_services.h"

namespace skl::dictionary {

// Built on first use and never deleted, so it stays usable during static destruction at exit.
BaiduDictionaryTranslationEngine& BaiduDictionaryTranslationEngine::sharedInstance() {
    static BaiduDictionaryTranslationEngine* instance = new BaiduDictionaryTranslationEngine();
    return *instance;
}

QUrl BaiduDictionaryTranslationEngine::dictionaryTranslationURLWithString_fromLanguageCode_toLanguageCode_error(
    const QString& text, const QString& fromCode, const QString& toCode, ErrorSlot error) {
    // Only null is refused here; an empty string passes.
    if (text.isNull() || fromCode.isNull() || toCode.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__);
        return QUrl();
    }
    const QUrl origin = engine_endpoint::origin(engine_endpoint::kBaiduPageOrigin);
    if (!EngineServices::shared().checkWithHostName(origin.host())) {
        dictionary_error::report(error, className(), dictionary_error::kNetworkFailed, __LINE__);
        return QUrl();
    }
    // For the codes en and zh and the text hello, the last argument is en/zh/hello.
    return engine_endpoint::url(engine_endpoint::kBaiduPageOrigin, QStringLiteral("/"), QString(),
                                fromCode + '/' + toCode + '/' + percentEscaped(text));
}

QString BaiduDictionaryTranslationEngine::readPage(const HtmlDocument& document, bool isForTranslation) {
    if (isForTranslation) {
        QString text = QStringLiteral("");
        for (const auto& element : document.elementsByClassName("ordinary-output target-output clearfix"))
            text += QString::fromStdString(document.textContent(element));
        return text;
    }
    const auto dictionary = document.firstElementByClassName("output-mod dictionary-wrap");
    const auto details = document.elementById("transDetails");
    return QString::fromStdString(document.innerHtml(dictionary) + document.innerHtml(details));
}

QString BaiduDictionaryTranslationEngine::baiduResultHTMLStringWithDictionaryURL_isForTranslation_error(
    const QUrl& url, bool isForTranslation, ErrorSlot error) {
    // The callback captures only the flag, so readPage has to stay static.
    const auto operation = m_pages.run(
        url, 5.0, [isForTranslation](const HtmlDocument& document) { return readPage(document, isForTranslation); });
    // A load error replaces what the slot holds.
    if (operation->errorForLoadHTML() && error) *error = operation->errorForLoadHTML();
    // Returned even when an error was stored, so callers test for an empty string.
    return operation->resultOfLoadHTML();
}

QString BaiduDictionaryTranslationEngine::dictionaryWithString_fromLanguage_toLanguage_error(
    const QString& text, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    if (text.isNull() || fromLanguage.isNull() || toLanguage.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__);
        return QString();
    }
    const QUrl url = dictionaryTranslationURLWithString_fromLanguageCode_toLanguageCode_error(
        text, codeWithLanguage(fromLanguage), codeWithLanguage(toLanguage), error);
    // The builder has already reported its own cause to this slot; this is a second report.
    if (url.isEmpty()) {
        dictionary_error::report(error, className(), dictionary_error::kOperationFailed, __LINE__);
        return QString();
    }
    const QString result = baiduResultHTMLStringWithDictionaryURL_isForTranslation_error(url, false, error);
    // Turns empty into null, so a page without content looks like the other failures to the
    // caller.
    return result.isEmpty() ? QString() : result;
}

QString BaiduDictionaryTranslationEngine::translationWithString_fromLanguage_toLanguage_error(
    const QString& text, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    if (text.isNull() || fromLanguage.isNull() || toLanguage.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__);
        return QString();
    }
    QString whole;
    bool translatedAny = false;
    for (const QString& piece : divideString_withLanguage_maxPartLength(text, fromLanguage, 5000)) {
        const QUrl url = dictionaryTranslationURLWithString_fromLanguageCode_toLanguageCode_error(
            piece, codeWithLanguage(fromLanguage), codeWithLanguage(toLanguage), error);
        if (url.isEmpty()) {
            dictionary_error::report(error, className(), dictionary_error::kOperationFailed, __LINE__);
            // Ends the loop but keeps earlier pieces, so a translation can come back although an
            // error was reported.
            break;
        }
        const QString result = baiduResultHTMLStringWithDictionaryURL_isForTranslation_error(url, true, error);
        // An empty result costs only its own piece: if the second of three is empty, the first and
        // third are still joined.
        if (result.isEmpty()) continue;
        whole += stringReplacingHtmlSpecialCharacters(result);
        translatedAny = true;
    }
    if (!translatedAny) return QString();
    // Decoded once over the joined text, after HTML characters were replaced piece by piece.
    return stringByRemovingPercentEncoding(whole);
}

}  // namespace skl::dictionary
