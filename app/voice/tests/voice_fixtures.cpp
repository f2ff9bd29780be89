/*
 * Makes sound files for the voice tests by running espeak-ng and ffmpeg, both of which must be on
 * PATH.
 */
#include "app/voice/tests/voice_fixtures.h"

#include <QFile>
#include <QProcess>

namespace voicetest {

bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // False covers a program that did not start, crashed, returned non-zero or took longer than 20
    // seconds.
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool MakeVoiceNote(const QString& path, double seconds) {
    const QString speech = path + QStringLiteral(".speech.wav");
    // whole_dur is the total length, not the silence added: 65 gives a 65 second file, and speech
    // that is already longer is not cut.
    const bool ok = Run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), speech, QStringLiteral("A voice note.")}) &&
                    Run(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-y"), QStringLiteral("-i"),
                         speech, QStringLiteral("-af"), QStringLiteral("apad=whole_dur=%1").arg(seconds), path});
    QFile::remove(speech);
    return ok;
}

}  // namespace voicetest
