#pragma once

#include "language/dictionary/online_base_engine.h"

namespace skl::dictionary {

// A dictionary-only engine over two Yahoo dictionary search sites: the
// Japanese one (English and Japanese) and the Taiwanese one (Chinese
// traditional and English). Entries are cut out of the HTML between markers.
class YahooDictionaryTranslationEngine : public OnlineBaseDictionaryTranslationEngine, public DictionaryProtocol {
public:
    static YahooDictionaryTranslationEngine& sharedInstance();

    QString className() const override { return QStringLiteral("YahooDictionaryTranslationEngine"); }
    QString fileNameOfPlist() const override { return QStringLiteral("YahooEngine"); }
    QString engineName() const override { return QStringLiteral("MLS_Yahoo"); }
    QString dictionaryHTMLHeaderFileName() const override { return QStringLiteral("Header_YahooTW"); }
    QString dictionaryHTMLBodyFileName() const override { return QStringLiteral("BodyDictionary_Yahoo"); }

    QString dictionaryWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                               const QString& toLanguage, ErrorSlot error) override;
    QUrl dictionaryURLWithString_fromLanguageCode_toLanguageCode_error(const QString& text, const QString& fromCode,
                                                                       const QString& toCode, ErrorSlot error);
    QString jpDictionaryWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                                 const QString& toLanguage, ErrorSlot error);
    QString twDictionaryWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                                 const QString& toLanguage, ErrorSlot error);

    // The entry of a fetched page; null for a no-result page.
    static QString readJapanesePage(const QString& page, const QString& toLanguage);
    static QString readTaiwanesePage(const QString& page);

private:
    // The result page of a look-up, null or empty when there is none.
    QString fetchEntryPage(const QString& text, const QString& fromLanguage, const QString& toLanguage,
                           ErrorSlot error);
};

// The online dictionary offered first: English-Japanese and
// English-Chinese-traditional look-ups go to Yahoo, everything else and every
// translation to Google.
class DefaultOnlineDictionaryTranslationEngine : public OnlineBaseDictionaryTranslationEngine,
                                                 public DictionaryProtocol,
                                                 public TranslationProtocol {
public:
    static DefaultOnlineDictionaryTranslationEngine& sharedInstance();

    QString className() const override { return QStringLiteral("DefaultOnlineDictionaryTranslationEngine"); }
    QString fileNameOfPlist() const override { return QStringLiteral("DefaultOnlineEngine"); }
    QString engineName() const override { return QStringLiteral("MLS_OnlineDictionary"); }

    // 3 (Yahoo) or 2 (Google).
    int engineTypeOfDefaultOnlineEngineWithFromLanguage_toLanguage(const QString& fromLanguage,
                                                                   const QString& toLanguage) const;
    QString dictionaryWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                               const QString& toLanguage, ErrorSlot error) override;
    QString translationWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                                const QString& toLanguage, ErrorSlot error) override;
    QString styledHTMLResultWithDictionaryResult_translationResult_fromLanguage_toLanguage_error(
        const QString& dictionaryResult, const QString& translationResult, const QString& fromLanguage,
        const QString& toLanguage, ErrorSlot error) override;
};

}  // namespace skl::dictionary
