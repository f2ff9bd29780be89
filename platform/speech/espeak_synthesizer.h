#pragma once

#include "platform/speech/speech_synthesizer.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace skl::speech {

class PcmOutput;

// The system speech engine on espeak-ng: synthesis runs on a thread of its
// own (espeak-ng is process-wide, so texts of several objects take turns) and
// the samples go to a PcmOutput.
class EspeakSynthesizer : public SpeechSynthesizer {
    Q_OBJECT
public:
    explicit EspeakSynthesizer(std::shared_ptr<PcmOutput> output, QObject* parent = nullptr);
    ~EspeakSynthesizer() override;

    // False when espeak-ng cannot be initialised (no data installed).
    static bool isAvailable();
    // The locale of an espeak-ng language code: "en-us" gives "en-US",
    // "de" gives "de-DE", "cmn" gives "zh-CN".
    static QString localeOfEspeakLanguage(const QString& language);

    QList<VoiceInfo> availableVoices() const override;
    bool startSpeaking(const QString& text, const QString& voiceIdentifier) override;
    void stopSpeaking() override;
    void pauseSpeaking() override;
    void continueSpeaking() override;
    bool isSpeaking() const override;

private:
    static int synthCallback(short* wav, int count, void* events);
    int onSamples(const short* wav, int count, bool atWord);
    void joinWorker();

    std::shared_ptr<PcmOutput> m_output;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_speaking{false};
    std::atomic<quint64> m_generation{0};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseChanged;
    bool m_paused = false;
};

}  // namespace skl::speech
