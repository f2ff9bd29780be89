/*
 * Serves an engine's language lists, language codes and result page from files in the Qt
 * resources. The list and code getters go through engineDictionary(), which parses the subclass's
 * JSON table on first use, keeps it under a mutex and hands out copies, and then pick their part
 * by key. The page builder does not use the table: it chooses one content text and wraps it in a
 * header, a body and a footer template, giving up with an error at the first template that is
 * missing.
 */
#include "language/dictionary/base_engine.h"

#include "language/dictionary/engine_services.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace skl::dictionary {

// A file that cannot be opened gives a null array, which the page builder tests for and the table
// parser treats as no JSON object.
QByteArray BaseDictionaryTranslationEngine::resource(const QString& fileName) {
    QFile file(QStringLiteral(":/dictionary/") + fileName);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

QVariantMap BaseDictionaryTranslationEngine::engineDictionary() {
    const QString name = fileNameOfPlist();
    // A null name marks an engine without a table, so its lists come out empty and its codes null.
    if (name.isNull()) return {};
    QMutexLocker lock(&m_plistLock);
    if (!m_plistLoaded) {
        const QJsonDocument document = QJsonDocument::fromJson(resource(name + QStringLiteral(".json")));
        // The flag is set only after a good parse, so a missing or malformed file is tried again
        // at the next call instead of being remembered as an empty table.
        if (document.isObject()) {
            m_engineDictionary = document.object().toVariantMap();
            m_plistLoaded = true;
        }
    }
    return m_engineDictionary;
}

namespace {

// Walks table[fromKey][language][toKey]. A step that is missing gives an empty list, so an unknown
// source language looks the same as one without targets.
QStringList toLanguages(const QVariantMap& table, const QString& fromKey, const QString& language,
                        const QString& toKey) {
    const QVariant entry = table.value(fromKey).toMap().value(language);
    if (!entry.isValid()) return QStringList();
    const QVariant list = entry.toMap().value(toKey);
    if (!list.isValid()) return QStringList();
    return list.toStringList();
}

}  // namespace

QStringList BaseDictionaryTranslationEngine::supportDictionaryFromLanguages() {
    return engineDictionary().value(QStringLiteral("DictionaryFromLanguages")).toMap().keys();
}

QStringList BaseDictionaryTranslationEngine::supportDictionaryToLanguagesWithFromLanguage(const QString& language) {
    return toLanguages(engineDictionary(), QStringLiteral("DictionaryFromLanguages"), language,
                       QStringLiteral("DictionaryToLanguages"));
}

QStringList BaseDictionaryTranslationEngine::supportTranslationFromLanguages() {
    return engineDictionary().value(QStringLiteral("TranslationFromLanguages")).toMap().keys();
}

QStringList BaseDictionaryTranslationEngine::supportTranslationToLanguagesWithFromLanguage(const QString& language) {
    return toLanguages(engineDictionary(), QStringLiteral("TranslationFromLanguages"), language,
                       QStringLiteral("TranslationToLanguages"));
}

QStringList BaseDictionaryTranslationEngine::supportTextToSpeechLanguages() {
    return engineDictionary().value(QStringLiteral("TextToSpeechLanguages")).toStringList();
}

QString BaseDictionaryTranslationEngine::codeWithLanguage(const QString& language) {
    if (language.isNull()) return QString();
    const QVariant code = engineDictionary().value(QStringLiteral("Code")).toMap().value(language);
    return code.isValid() ? code.toString() : QString();
}

QString
BaseDictionaryTranslationEngine::styledHTMLResultWithDictionaryResult_translationResult_fromLanguage_toLanguage_error(
    const QString& dictionaryResult, const QString& translationResult, const QString&, const QString&,
    ErrorSlot error) {
    QString content;
    // A dictionary result wins over a translation; when both are given, the translation does not
    // appear on the page.
    if (!dictionaryResult.isEmpty())
        content = dictionaryResult;
    else if (!translationResult.isEmpty())
        content = translationResult;
    else
        content = EngineServices::shared().localized(QStringLiteral("MLS_DictionaryNoResult"),
                                                     QStringLiteral("QXDictionaryTranslationController"));

    const QByteArray header = resource(dictionaryHTMLHeaderFileName() + QStringLiteral(".html"));
    if (header.isNull()) {
        dictionary_error::replace(error, className(), dictionary_error::kOperationFailed, __LINE__,
                                  QStringLiteral("headerHTML not found"));
        return QString();
    }
    const QByteArray body = resource(dictionaryHTMLBodyFileName() + QStringLiteral(".html"));
    if (body.isNull()) {
        dictionary_error::replace(error, className(), dictionary_error::kOperationFailed, __LINE__,
                                  QStringLiteral("bodyDictionaryName.html not found"));
        return QString();
    }
    const QByteArray footer = resource(QStringLiteral("Footer.html"));
    if (footer.isNull()) {
        dictionary_error::replace(error, className(), dictionary_error::kOperationFailed, __LINE__,
                                  QStringLiteral("footer html not found"));
        return QString();
    }
    // The templates hold one "%@" each: the content, and the empty string.
    const QString bodyText = QString::fromUtf8(body).replace(QStringLiteral("%@"), content);
    const QString footerText = QString::fromUtf8(footer).replace(QStringLiteral("%@"), QString());
    // The arg() call with three arguments substitutes in one pass, so a %1 or %2 inside the
    // looked-up content stays as it is. Three chained calls would replace it.
    return QStringLiteral("<html>%1%2%3</html>").arg(QString::fromUtf8(header), bodyText, footerText);
}

}  // namespace skl::dictionary
