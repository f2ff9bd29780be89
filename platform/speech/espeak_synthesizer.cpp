/*
 * Speaks text with espeak-ng on a worker thread and passes the samples to a PCM output.
 * startSpeaking() ends the previous worker before starting its own, which holds the process-wide
 * mutex for the whole synthesis. espeak-ng calls back on that worker, where a pause blocks and a
 * stop aborts. The result is queued to the owner's thread with the run's generation number, so
 * that a late one cannot end a newer run.
 */
#include "platform/speech/espeak_synthesizer.h"

#include "platform/speech/pcm_output.h"

#include <QMetaObject>

#include <espeak-ng/speak_lib.h>

namespace skl::speech {
namespace {

// espeak-ng keeps one synthesiser per process.
std::mutex& espeakMutex() {
    static std::mutex mutex;
    return mutex;
}

// Called with espeakMutex held.
int initialisedSampleRate() {
    // The first result is kept for the life of the process, so a failed initialisation is not
    // tried again.
    static int sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, 0);
    return sampleRate;
}

}  // namespace

EspeakSynthesizer::EspeakSynthesizer(std::shared_ptr<PcmOutput> output, QObject* parent)
    : SpeechSynthesizer(parent), m_output(std::move(output)) {}

EspeakSynthesizer::~EspeakSynthesizer() {
    // The worker uses this object, and destroying a std::thread that is still joinable would
    // terminate the program.
    stopSpeaking();
}

bool EspeakSynthesizer::isAvailable() {
    std::lock_guard lock(espeakMutex());
    return initialisedSampleRate() > 0;
}

QString EspeakSynthesizer::localeOfEspeakLanguage(const QString& language) {
    static const QList<QPair<QString, QString>> kSpecial = {
        {"ar", "ar-SA"},  {"cs", "cs-CZ"}, {"da", "da-DK"}, {"el", "el-GR"}, {"en", "en-GB"}, {"he", "he-IL"},
        {"hi", "hi-IN"},  {"ja", "ja-JP"}, {"ko", "ko-KR"}, {"nb", "nb-NO"}, {"sv", "sv-SE"}, {"cmn", "zh-CN"},
        {"yue", "zh-HK"}, {"sl", "sl-SI"}, {"uk", "uk-UA"}, {"vi", "vi-VN"}, {"fa", "fa-IR"}, {"ur", "ur-PK"},
    };
    const QString code = language.toLower().replace('_', '-');
    const int dash = code.indexOf('-');
    if (dash > 0) {
        const QString region = code.mid(dash + 1);
        // "en-us" becomes "en-US", while "en-gb-scotland" has a longer tail and is returned in
        // lower case as it is.
        if (region.size() == 2) return code.left(dash) + '-' + region.toUpper();
        return code;
    }
    for (const auto& [espeak, locale] : kSpecial)
        if (espeak == code) return locale;
    // Doubling the code suits languages such as "de", giving "de-DE"; the table above holds those
    // where it would not, such as "sv".
    return code + '-' + code.toUpper();
}

QList<VoiceInfo> EspeakSynthesizer::availableVoices() const {
    QList<VoiceInfo> voices;
    std::lock_guard lock(espeakMutex());
    if (initialisedSampleRate() <= 0) return voices;
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (; list && *list; ++list) {
        const espeak_VOICE* voice = *list;
        if (!voice->languages || !voice->identifier) continue;
        // languages: a priority byte, then a language name, repeated; the
        // first is the voice's own.
        const QString language = QString::fromLatin1(voice->languages + 1);
        voices.append({QString::fromUtf8(voice->identifier), localeOfEspeakLanguage(language),
                       QString::fromUtf8(voice->name ? voice->name : "")});
    }
    return voices;
}

bool EspeakSynthesizer::startSpeaking(const QString& text, const QString& voiceIdentifier) {
    // The old worker must be joined before m_stop is reset, or it could miss the stop, and before
    // m_worker is assigned, since assigning over a joinable thread terminates the program.
    stopSpeaking();
    m_stop = false;
    {
        std::lock_guard lock(m_pauseMutex);
        m_paused = false;
    }
    m_speaking = true;
    const QByteArray utf8 = text.toUtf8();
    const QByteArray voice = voiceIdentifier.toUtf8();
    const quint64 generation = ++m_generation;
    m_worker = std::thread([this, utf8, voice, generation] {
        bool completed = false;
        {
            // Held until synthesis ends, pauses included, so another synthesiser or a voice
            // listing waits here. A stop that came during the wait is seen by the check below.
            std::lock_guard lock(espeakMutex());
            const int sampleRate = initialisedSampleRate();
            if (sampleRate > 0 && !m_stop && m_output->begin(sampleRate)) {
                // The callback is one setting for the whole process, so it is set for each run
                // under the lock.
                espeak_SetSynthCallback(reinterpret_cast<t_espeak_callback*>(&EspeakSynthesizer::synthCallback));
                if (!voice.isEmpty())
                    espeak_SetVoiceByName(voice.constData());
                else
                    espeak_SetVoiceByName("en");
                // The size counts the closing zero byte. The last argument comes back as user_data
                // in the events, which is how the static callback finds its object.
                espeak_Synth(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                             espeakCHARS_UTF8, nullptr, this);
                completed = !m_stop;
                m_output->end(completed);
            }
        }
        // A stopped run reports nothing; stopSpeaking() is joining this thread and clears
        // m_speaking itself.
        if (m_stop) return;
        // Delivered on the owner's thread; dropped when the object is gone.
        QMetaObject::invokeMethod(
            this,
            [this, completed, generation] {
                // If run 1 queued its end just before a new start, the generation is now 2 and the
                // message is dropped, leaving m_speaking set for run 2.
                if (generation != m_generation) return;
                m_speaking = false;
                emit didFinishSpeaking(completed);
            },
            Qt::QueuedConnection);
    });
    return true;
}

int EspeakSynthesizer::synthCallback(short* wav, int count, void* eventsPointer) {
    auto* events = static_cast<espeak_EVENT*>(eventsPointer);
    auto* self = static_cast<EspeakSynthesizer*>(events ? events->user_data : nullptr);
    if (!self) return 1;
    bool atWord = false;
    for (espeak_EVENT* event = events; event->type != espeakEVENT_LIST_TERMINATED; ++event)
        if (event->type == espeakEVENT_WORD) atWord = true;
    return self->onSamples(wav, count, atWord);
}

int EspeakSynthesizer::onSamples(const short* wav, int count, bool atWord) {
    if (atWord) {
        // A pause takes effect at the start of the next word.
        std::unique_lock lock(m_pauseMutex);
        // m_stop is part of the condition so that stopping a paused run does not leave the join
        // waiting for ever.
        m_pauseChanged.wait(lock, [this] { return !m_paused || m_stop; });
    }
    // A non-zero return tells espeak-ng to abandon the synthesis.
    if (m_stop) return 1;
    if (wav && count > 0 && !m_output->write(wav, static_cast<size_t>(count))) return 1;
    return 0;
}

void EspeakSynthesizer::joinWorker() {
    if (m_worker.joinable()) m_worker.join();
}

void EspeakSynthesizer::stopSpeaking() {
    // Set before the wake-up so that a paused worker leaves its wait and then aborts. Changing
    // m_paused under the mutex keeps a worker that is about to wait from missing the notification.
    m_stop = true;
    {
        std::lock_guard lock(m_pauseMutex);
        m_paused = false;
    }
    m_pauseChanged.notify_all();
    joinWorker();
    m_speaking = false;
}

void EspeakSynthesizer::pauseSpeaking() {
    std::lock_guard lock(m_pauseMutex);
    m_paused = true;
}

void EspeakSynthesizer::continueSpeaking() {
    {
        std::lock_guard lock(m_pauseMutex);
        m_paused = false;
    }
    m_pauseChanged.notify_all();
}

bool EspeakSynthesizer::isSpeaking() const {
    // Stays true during a pause, which only touches m_paused.
    return m_speaking;
}

}  // namespace skl::speech
