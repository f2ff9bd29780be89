#pragma once

#include <QString>
#include <QStringList>

namespace skl::app {

// The ffmpeg command-line tool, run as a child process with an argument list
// (never through a shell): the duration query and the cut of one piece.
class FFMpegTool {
public:
    // The tool the user installed at UtilityController::ffmpegFilePath(), else
    // an ffmpeg on PATH (Debian's); empty when there is neither.
    static QString programPath();
    static bool isInstalled() { return !programPath().isEmpty(); }

    // "-i" and the file: ffmpeg describes the input on standard error.
    static QStringList durationArguments(const QString& filePath);
    // Seconds from the description's "Duration: hh:mm:ss.xx," line; 0 without
    // one. lengthText (when given) receives "hh:mm:ss.xx".
    static double durationFromDescription(const QString& description, QString* lengthText);
    // Runs the duration query; 0 when the tool cannot run or prints no duration.
    static double durationOfFile(const QString& filePath, QString* lengthText);

    // 30 seconds from start as 16 kHz mono signed 16-bit WAV, overwriting output.
    static QStringList cutArguments(qint64 startSeconds, const QString& input, const QString& output);
};

}  // namespace skl::app
