#pragma once

#include "platform/speech/audio_player.h"

#include <QStringList>

class QProcess;

namespace skl::speech {

// Plays a clip through a Debian player that reads it from standard input
// (ffplay by default). A player that exits with an error is a decode error.
class ProcessAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit ProcessAudioPlayer(QString program = QStringLiteral("ffplay"),
                                QStringList arguments = {QStringLiteral("-nodisp"), QStringLiteral("-autoexit"),
                                                         QStringLiteral("-loglevel"), QStringLiteral("error"),
                                                         QStringLiteral("-i"), QStringLiteral("pipe:0")},
                                QObject* parent = nullptr);
    ~ProcessAudioPlayer() override;

    bool play(const QByteArray& data) override;
    void stop() override;
    bool isPlaying() const override;

private:
    QString m_program;
    QStringList m_arguments;
    QProcess* m_process = nullptr;
};

}  // namespace skl::speech
