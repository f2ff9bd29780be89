/*
 * Plays one file at a time through a child ffplay process, whose state is the player's only state.
 */
#include "app/voice/sound_player.h"

#include <QFileInfo>
#include <QStandardPaths>

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {
    // Signal to signal: the exit code and status are dropped, so a crash, a stop and a normal end
    // look alike to listeners.
    connect(&m_process, &QProcess::finished, this, &SoundPlayer::didFinishPlaying);
}

SoundPlayer::~SoundPlayer() {
    // Disconnected before the stop so that destruction does not emit didFinishPlaying.
    m_process.disconnect(this);
    stop();
}

bool SoundPlayer::play(const QString& path) {
    const QString ffplay = QStandardPaths::findExecutable(QStringLiteral("ffplay"));
    if (ffplay.isEmpty() || !QFileInfo(path).isFile() || isPlaying()) return false;
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(ffplay, {QStringLiteral("-nodisp"), QStringLiteral("-autoexit"), QStringLiteral("-loglevel"),
                             QStringLiteral("quiet"), path});
    return m_process.waitForStarted();
}

void SoundPlayer::stop() {
    if (!isPlaying()) return;
    m_process.terminate();
    // Allows two seconds for a polite exit, then kills.
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}
