#pragma once

#include "language/dictionary/engine_error.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace skl::dictionary {

// The listener of the speech engines. action: 0 speech audio ready and
// playback starting, 1 speaking finished, 3 audio cannot be decoded,
// 4 speaking stopped.
class TextToSpeechControllerDelegate {
public:
    virtual ~TextToSpeechControllerDelegate() = default;
    virtual void textToSpeechController_action(void* controller, int action) = 0;
};

namespace text_to_speech_action {
constexpr int kStarted = 0;
constexpr int kFinished = 1;
constexpr int kDecodeError = 3;
constexpr int kStopped = 4;
}  // namespace text_to_speech_action

// Every dictionary, translation and speech engine: language lists and codes
// from the engine's resource table, and the styled HTML page of a look-up.
// Engines live as one shared instance per class.
class BaseDictionaryTranslationEngine {
public:
    virtual ~BaseDictionaryTranslationEngine() = default;

    // The engine's class name: registry key and error domain.
    virtual QString className() const { return QStringLiteral("BaseDictionaryTranslationEngine"); }
    virtual QString fileNameOfPlist() const { return QString(); }
    virtual QString engineName() const { return QString(); }
    virtual QString dictionaryHTMLHeaderFileName() const { return QStringLiteral("Header_Default"); }
    virtual QString dictionaryHTMLBodyFileName() const { return QStringLiteral("BodyDictionary_Default"); }
    virtual bool isSpecialDictionary() const { return false; }

    // The parsed resource table; empty when there is none.
    QVariantMap engineDictionary();
    // Null lists when the table has no entry.
    QStringList supportDictionaryFromLanguages();
    QStringList supportDictionaryToLanguagesWithFromLanguage(const QString& language);
    QStringList supportTranslationFromLanguages();
    QStringList supportTranslationToLanguagesWithFromLanguage(const QString& language);
    virtual QStringList supportTextToSpeechLanguages();
    // A null string for a null language or one without a code.
    QString codeWithLanguage(const QString& language);

    virtual QString styledHTMLResultWithDictionaryResult_translationResult_fromLanguage_toLanguage_error(
        const QString& dictionaryResult, const QString& translationResult, const QString& fromLanguage,
        const QString& toLanguage, ErrorSlot error);

    // A resource of the engines (tables and templates) by file name.
    static QByteArray resource(const QString& fileName);

private:
    QMutex m_plistLock;
    QVariantMap m_engineDictionary;
    bool m_plistLoaded = false;
};

// The engines that work without the network (the system speech engine).
class OfflineBaseDictionaryTranslationEngine : public BaseDictionaryTranslationEngine {};

// Dictionary look-ups: a null string when nothing was found.
class DictionaryProtocol {
public:
    virtual ~DictionaryProtocol() = default;
    virtual QString dictionaryWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                                       const QString& toLanguage, ErrorSlot error) = 0;
};

class TranslationProtocol {
public:
    virtual ~TranslationProtocol() = default;
    virtual QString translationWithString_fromLanguage_toLanguage_error(const QString& text,
                                                                        const QString& fromLanguage,
                                                                        const QString& toLanguage, ErrorSlot error) = 0;
};

class TextToSpeechProtocol {
public:
    virtual ~TextToSpeechProtocol() = default;
    virtual void textToSpeechWithString_language_delegate(const QString& text, const QString& language,
                                                          TextToSpeechControllerDelegate* delegate) = 0;
    virtual void textToSpeechWithURL(const QUrl& url) = 0;
    virtual void textToSpeechStop() = 0;
};

}  // namespace skl::dictionary
