#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

namespace skl::speech {

// Plays one encoded audio clip (MP3, WAV ...). The end of playback and decode
// failures arrive as signals on the owning thread.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    // False when the clip cannot be handed to the player at all.
    virtual bool play(const QByteArray& data) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

signals:
    void didFinishPlaying(bool successfully);
    void decodeErrorDidOccur();
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

}  // namespace skl::speech
