#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace skl::speech {

// One installed voice: its identifier (what startSpeaking takes) and its
// locale in the "ll-RR" form ("en-US", "zh-HK").
struct VoiceInfo {
    QString identifier;
    QString locale;
    QString name;
};

// The desktop speech service: lists voices, speaks one text asynchronously,
// stops at once, pauses at the next word boundary and continues. The end of a
// text arrives as didFinishSpeaking on the thread that owns the object; an
// object destroyed while speaking reports nothing.
class SpeechSynthesizer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpeechSynthesizer() override = default;

    virtual QList<VoiceInfo> availableVoices() const = 0;
    // An empty identifier keeps the default voice.
    virtual bool startSpeaking(const QString& text, const QString& voiceIdentifier) = 0;
    virtual void stopSpeaking() = 0;
    virtual void pauseSpeaking() = 0;
    virtual void continueSpeaking() = 0;
    virtual bool isSpeaking() const = 0;

signals:
    // finishedNormally is false when the text was stopped.
    void didFinishSpeaking(bool finishedNormally);
};

using SpeechSynthesizerFactory = std::function<std::unique_ptr<SpeechSynthesizer>()>;

}  // namespace skl::speech
