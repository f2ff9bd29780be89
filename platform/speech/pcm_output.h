#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QProcess;

namespace skl::speech {

// Where synthesised 16-bit mono samples go. Called from the synthesis thread.
class PcmOutput {
public:
    virtual ~PcmOutput() = default;
    virtual bool begin(int sampleRate) = 0;
    virtual bool write(const int16_t* samples, size_t count) = 0;
    // completed is false when the text was stopped: drop what is queued.
    virtual void end(bool completed) = 0;
};

// Keeps every sample of the last text in memory (tests, exports).
class BufferPcmOutput : public PcmOutput {
public:
    bool begin(int sampleRate) override;
    bool write(const int16_t* samples, size_t count) override;
    void end(bool completed) override;

    std::vector<int16_t> samples() const;
    int sampleRate() const;
    int finishedTexts() const;

private:
    mutable std::mutex m_mutex;
    std::vector<int16_t> m_samples;
    int m_sampleRate = 0;
    int m_finished = 0;
};

// Pipes the samples as raw S16LE into a player command, by default ALSA's
// aplay. The command's arguments may use %1 for the sample rate.
class CommandPcmOutput : public PcmOutput {
public:
    explicit CommandPcmOutput(QString program = QStringLiteral("aplay"),
                              QStringList arguments = {
                                  QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("raw"),
                                  QStringLiteral("-f"), QStringLiteral("S16_LE"), QStringLiteral("-r"),
                                  QStringLiteral("%1"), QStringLiteral("-c"), QStringLiteral("1")});
    ~CommandPcmOutput() override;
    bool begin(int sampleRate) override;
    bool write(const int16_t* samples, size_t count) override;
    void end(bool completed) override;

private:
    QString m_program;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
};

}  // namespace skl::speech
