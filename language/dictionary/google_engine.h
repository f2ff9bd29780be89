#pragma once

#include "language/dictionary/data_cache_controller.h"
#include "language/dictionary/online_base_engine.h"
#include "language/dictionary/page_search_operation.h"

#include "platform/speech/audio_player.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace skl::dictionary {

// The Google translation site as dictionary (its result page, read by class
// name), translator (one page per piece of at most 200 characters, cut out of
// the HTML) and source of speech audio (pieces of at most 100 characters,
// fetched on a thread of their own, cached and played one after the other).
class GoogleDictionaryTranslationEngine : public QObject,
                                          public OnlineBaseDictionaryTranslationEngine,
                                          public DictionaryProtocol,
                                          public TranslationProtocol,
                                          public TextToSpeechProtocol {
    Q_OBJECT
public:
    static constexpr const char* kSubStringTranslateFinishedNotification =
        "OnlineBaseDictionaryTranslationEngine_SubStringTranslateFinishedNotifaction";

    // Lives on the application's main thread: playback and the listener
    // calls happen there.
    static GoogleDictionaryTranslationEngine& sharedInstance();
    GoogleDictionaryTranslationEngine();
    ~GoogleDictionaryTranslationEngine() override;

    QString className() const override { return QStringLiteral("GoogleDictionaryTranslationEngine"); }
    QString fileNameOfPlist() const override { return QStringLiteral("GoogleEngine"); }
    QString engineName() const override { return QStringLiteral("MLS_Google"); }
    QString dictionaryHTMLHeaderFileName() const override { return QStringLiteral("Header_Google"); }
    QString dictionaryHTMLBodyFileName() const override { return QStringLiteral("BodyDictionary_Google"); }

    QString dictionaryWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                               const QString& toLanguage, ErrorSlot error) override;
    QString translationWithString_fromLanguage_toLanguage_error(const QString& text, const QString& fromLanguage,
                                                                const QString& toLanguage, ErrorSlot error) override;

    QUrl dictionaryURLWithString_fromLanguageCode_toLanguageCode_error(const QString& text, const QString& fromCode,
                                                                       const QString& toCode, ErrorSlot error);
    QUrl translationURLWithString_fromLanguageCode_toLanguageCode_error(const QString& text, const QString& fromCode,
                                                                        const QString& toCode, ErrorSlot error);
    QUrl textToSpeechURLWithString_languageCode(const QString& text, const QString& code);

    // Speech (class forms act on the shared instance).
    void textToSpeechWithString_language_delegate(const QString& text, const QString& language,
                                                  TextToSpeechControllerDelegate* delegate) override;
    void textToSpeechWithURL(const QUrl& url) override;
    // Stops and forgets the listener.
    void textToSpeechStop() override;

    // The pieces of a speech text: at most 100 characters, not cut inside a word.
    static QStringList speechPiecesOfString(const QString& text);
    // The translation a fetched translation page holds: the text of its
    // title spans, else of its result box; null when it has neither.
    static QString readTranslationPage(const QString& page);

    bool playTextToSpeechData(const QByteArray& data);
    bool playTextToSpeechURL(const QUrl& url);
    void textToSpeechStart();
    // Stops speaking and tells the listener action 4.
    void stopSpeaking();
    QByteArray textToSpeechDataWithString_language(const QString& piece, const QString& language);

    QXDataCacheController& qxDataCacheController() { return m_cache; }
    TextToSpeechControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextToSpeechControllerDelegate* delegate) { m_delegate = delegate; }
    bool isDownloading() const;

signals:
    // One piece of a translation is done (the engine's notification).
    void subStringTranslateFinished(const QString& translatedSubString);

private:
    struct Download;
    void launchThreadDownloadTextToSpeechDataWithString_language(const QString& text, const QString& language);
    void terminateThreadDownloadTextToSpeechData();
    void mainThreadPlayTextToSpeechData(const std::shared_ptr<Download>& download);
    void tell(int action);
    QByteArray textToSpeechData(const QString& piece, const QString& language, const std::atomic<bool>* cancelled);

    PageSearchQueue m_pages;
    QXDataCacheController m_cache{50};
    TextToSpeechControllerDelegate* m_delegate = nullptr;
    std::unique_ptr<skl::speech::AudioPlayer> m_audioPlayer;
    mutable QMutex m_lock;
    std::shared_ptr<Download> m_download;
    std::thread m_downloadThread;
    QList<QByteArray> m_textToSpeechDatas;
};

}  // namespace skl::dictionary
