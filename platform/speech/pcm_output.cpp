/*
 * Two sinks for synthesised samples, both driven as begin, a run of writes, then end. One collects
 * the samples in memory under a mutex, so that another thread can read a copy while synthesis
 * still writes. The other feeds them to the standard input of a child process that lives from
 * begin to end.
 */
#include "platform/speech/pcm_output.h"

#include <QProcess>

namespace skl::speech {

bool BufferPcmOutput::begin(int sampleRate) {
    std::lock_guard lock(m_mutex);
    m_samples.clear();
    m_sampleRate = sampleRate;
    return true;
}

bool BufferPcmOutput::write(const int16_t* samples, size_t count) {
    std::lock_guard lock(m_mutex);
    m_samples.insert(m_samples.end(), samples, samples + count);
    return true;
}

void BufferPcmOutput::end(bool completed) {
    std::lock_guard lock(m_mutex);
    // A stopped text keeps its samples but is not counted.
    if (completed) ++m_finished;
}

std::vector<int16_t> BufferPcmOutput::samples() const {
    std::lock_guard lock(m_mutex);
    return m_samples;
}

int BufferPcmOutput::sampleRate() const {
    std::lock_guard lock(m_mutex);
    return m_sampleRate;
}

int BufferPcmOutput::finishedTexts() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

CommandPcmOutput::CommandPcmOutput(QString program, QStringList arguments)
    : m_program(std::move(program)), m_arguments(std::move(arguments)) {}

CommandPcmOutput::~CommandPcmOutput() {
    end(false);
}

bool CommandPcmOutput::begin(int sampleRate) {
    // Ends a player left from an earlier text, so one object never runs two.
    end(false);
    QStringList arguments;
    for (const QString& argument : m_arguments) arguments << argument.arg(sampleRate);
    // Created on the synthesis thread and driven with the blocking waits, so
    // no event loop is needed there.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(m_program, arguments, QIODevice::WriteOnly);
    if (!m_process->waitForStarted(2000)) {
        m_process.reset();
        return false;
    }
    return true;
}

bool CommandPcmOutput::write(const int16_t* samples, size_t count) {
    if (!m_process) return false;
    m_process->write(reinterpret_cast<const char*>(samples), static_cast<qint64>(count * sizeof(int16_t)));
    // With no event loop on this thread the bytes leave during this wait, which also slows
    // synthesis to the pace of the player's pipe.
    return m_process->waitForBytesWritten(5000);
}

void CommandPcmOutput::end(bool completed) {
    if (!m_process) return;
    // Gives the player end of input: a completed text may then play out for up to 60 seconds, a
    // stopped one is killed at once.
    m_process->closeWriteChannel();
    if (!completed || !m_process->waitForFinished(60000)) m_process->kill();
    m_process->waitForFinished(1000);
    m_process.reset();
}

}  // namespace skl::speech
