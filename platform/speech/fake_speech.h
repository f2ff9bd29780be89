/*
 * Test doubles for the speech engine and the clip player: starting one only appends the arguments
 * to public lists and sets a flag, and nothing is voiced. The text or clip then counts as running
 * until the test ends it by hand, either through a stop, which emits nothing here, or through
 * finish() or failDecoding(), which emit the end signal.
 */
#pragma once

#include "platform/speech/audio_player.h"
#include "platform/speech/speech_synthesizer.h"

#include <QStringList>

namespace skl::speech {

// A synthesizer that only records what it was asked; finish() ends the text
// as the real one does, through the signal.
class FakeSpeechSynthesizer : public SpeechSynthesizer {
    Q_OBJECT
public:
    explicit FakeSpeechSynthesizer(QList<VoiceInfo> voices = {}, QObject* parent = nullptr)
        : SpeechSynthesizer(parent), m_voices(std::move(voices)) {}

    QList<VoiceInfo> availableVoices() const override { return m_voices; }
    bool startSpeaking(const QString& text, const QString& voiceIdentifier) override {
        spokenTexts << text;
        usedVoices << voiceIdentifier;
        m_speaking = true;
        return true;
    }
    void stopSpeaking() override {
        // Counts only stops that interrupt a text: start, stop, stop leaves stops at 1.
        if (m_speaking) ++stops;
        m_speaking = false;
    }
    void pauseSpeaking() override { paused = true; }
    void continueSpeaking() override { paused = false; }
    bool isSpeaking() const override { return m_speaking; }

    void finish(bool normally = true) {
        // Cleared before the signal, so a directly connected slot finds the synthesizer idle and
        // can start the next text.
        m_speaking = false;
        emit didFinishSpeaking(normally);
    }

    QStringList spokenTexts;
    QStringList usedVoices;
    int stops = 0;
    bool paused = false;

private:
    QList<VoiceInfo> m_voices;
    bool m_speaking = false;
};

// A player that records the clips; finish() and failDecoding() end the clip.
class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;

    bool play(const QByteArray& data) override {
        // A refused clip is not recorded and leaves isPlaying() as it was.
        if (refuseClips) return false;
        clips << data;
        m_playing = true;
        return true;
    }
    void stop() override { m_playing = false; }
    bool isPlaying() const override { return m_playing; }

    void finish() {
        m_playing = false;
        emit didFinishPlaying(true);
    }
    void failDecoding() {
        m_playing = false;
        emit decodeErrorDidOccur();
    }

    QList<QByteArray> clips;
    bool refuseClips = false;

private:
    bool m_playing = false;
};

}  // namespace skl::speech
