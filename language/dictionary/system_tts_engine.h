#pragma once

#include "language/dictionary/base_engine.h"

#include "platform/speech/speech_synthesizer.h"

#include <QObject>

#include <memory>

namespace skl::dictionary {

// The system speech engine (engine type 12): reads text aloud with the
// desktop's speech synthesizer, choosing the voice by the locale of the
// requested language.
class AppleTextToSpeechEngine : public QObject,
                                public OfflineBaseDictionaryTranslationEngine,
                                public TextToSpeechProtocol {
    Q_OBJECT
public:
    static AppleTextToSpeechEngine& sharedInstance();
    AppleTextToSpeechEngine();
    ~AppleTextToSpeechEngine() override;

    QString className() const override { return QStringLiteral("AppleTextToSpeechEngine"); }
    QString fileNameOfPlist() const override { return QStringLiteral("AppleEngine"); }
    QString engineName() const override { return QStringLiteral("MLS_Apple"); }
    QStringList supportTextToSpeechLanguages() override;

    // The voice locale of an MLS language ("MLS_English" gives "en-US"); null
    // for a language outside the table.
    static QString voiceLangugageCodeFromMLSLanguage(const QString& language);
    bool supportTTSWithMLSLanguage(const QString& language);

    void textToSpeechWithString_language_delegate(const QString& text, const QString& language,
                                                  TextToSpeechControllerDelegate* delegate) override;
    void textToSpeechWithURL(const QUrl&) override {}
    // Stops at once, tells the listener action 4 and forgets it.
    void textToSpeechStop() override;

    void ttsWithString_ttsLanguage(const QString& text, const QString& language);
    void ttsStop();
    // The application going to and coming back from the background.
    void willResignActive();
    void didBecomeActive();

    skl::speech::SpeechSynthesizer* currentSynthesizer() const { return m_currentSynthesizer.get(); }
    bool isTextToSpeechStopSpeakingAtBoundary() const { return m_stopped; }
    TextToSpeechControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextToSpeechControllerDelegate* delegate) { m_delegate = delegate; }

private:
    void speechSynthesizer_didFinishSpeaking(bool finishedNormally);

    std::unique_ptr<skl::speech::SpeechSynthesizer> m_currentSynthesizer;
    bool m_stopped = false;
    TextToSpeechControllerDelegate* m_delegate = nullptr;
};

}  // namespace skl::dictionary
