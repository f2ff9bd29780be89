/*
 * Plays a clip by writing its bytes to a child process and turning the exit of that process into a
 * signal. The pointer m_process is the whole playing state: play() replaces a running clip, and
 * stop() ends one without any signal.
 */
#include "platform/speech/process_audio_player.h"

#include <QProcess>

namespace skl::speech {

ProcessAudioPlayer::ProcessAudioPlayer(QString program, QStringList arguments, QObject* parent)
    : AudioPlayer(parent), m_program(std::move(program)), m_arguments(std::move(arguments)) {}

ProcessAudioPlayer::~ProcessAudioPlayer() {
    stop();
}

bool ProcessAudioPlayer::play(const QByteArray& data) {
    stop();
    if (data.isEmpty()) return false;
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (process != m_process) return;
        // Cleared before the signal, so a slot may call play() again. The process is deleted later
        // because it is still emitting finished().
        m_process = nullptr;
        process->deleteLater();
        if (status == QProcess::NormalExit && exitCode == 0)
            emit didFinishPlaying(true);
        else
            emit decodeErrorDidOccur();
    });
    process->start(m_program, m_arguments);
    if (!process->waitForStarted(2000)) {
        delete process;
        return false;
    }
    m_process = process;
    process->write(data);
    // The player sees end of input once the queued bytes are written, and can then exit by itself.
    process->closeWriteChannel();
    return true;
}

void ProcessAudioPlayer::stop() {
    if (!m_process) return;
    QProcess* process = m_process;
    m_process = nullptr;
    // Together with the cleared m_process this keeps a finished() emitted during the wait below
    // from being reported as a decode error.
    process->disconnect(this);
    process->kill();
    process->waitForFinished(1000);
    delete process;
}

bool ProcessAudioPlayer::isPlaying() const {
    return m_process != nullptr;
}

}  // namespace skl::speech
