#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

// Plays an audio file with Debian's ffplay (from the ffmpeg package), without
// a window; reports the end of playback, also after a stop.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    bool isPlaying() const { return m_process.state() != QProcess::NotRunning; }
    // False when nothing can play it (no ffplay, no file).
    bool play(const QString& path);
    void stop();

signals:
    void didFinishPlaying();

private:
    QProcess m_process;
};
