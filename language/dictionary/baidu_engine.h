/*
 * Declares an engine that offers dictionary look-ups and translations through two separate
 * protocols, so the controller can reach either side by a dynamic cast from the engine base class.
 * The overridden names tie it to its resources, which the base class loads for the language lists,
 * the codes and the result page. The two protocol methods are the way in, while the URL and page
 * methods split the work into building an address and reading what it returns.
 */
#pragma once

#include "language/dictionary/online_base_engine.h"
#include "language/dictionary/page_search_operation.h"

namespace skl::dictionary {

// The Baidu translation site's page for both look-ups and translations
// (pieces of at most 5000 characters), read out of the page by class name.
class BaiduDictionaryTranslationEngine : public OnlineBaseDictionaryTranslationEngine,
                                         public DictionaryProtocol,
                                         public TranslationProtocol {
public:
    static BaiduDictionaryTranslationEngine& sharedInstance();

    QString className() const override { return QStringLiteral("BaiduDictionaryTranslationEngine"); }
    // The base class appends .json to this name to find the language table, and .html to the two
    // template names below.
    QString fileNameOfPlist() const override { return QStringLiteral("BaiduEngine"); }
    QString engineName() const override { return QStringLiteral("MLS_Baidu"); }
    QString dictionaryHTMLHeaderFileName() const override { return QStringLiteral("Header_Baidu"); }
    QString dictionaryHTMLBodyFileName() const override { return QStringLiteral("BodyDictionary_Baidu"); }

    QString dictionaryWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                               const QString& toLanguage, ErrorSlot error) override;
    QString translationWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                                const QString& toLanguage, ErrorSlot error) override;

    // Takes language codes, while the two protocol methods above take language names;
    // codeWithLanguage() in the base class maps a name to a code and gives a null string where
    // there is none.
    QUrl dictionaryTranslationURLWithString_fromLanguageCode_toLanguageCode_error(const QString& text,
                                                                                  const QString& fromCode,
                                                                                  const QString& toCode,
                                                                                  ErrorSlot error);
    QString baiduResultHTMLStringWithDictionaryURL_isForTranslation_error(const QUrl& url, bool isForTranslation,
                                                                          ErrorSlot error);
    // What a loaded page gives in each mode.
    static QString readPage(const HtmlDocument& document, bool isForTranslation);

private:
    PageSearchQueue m_pages;
};

}  // namespace skl::dictionary
