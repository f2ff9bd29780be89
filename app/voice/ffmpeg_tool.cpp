/*
 * Finds the ffmpeg program, asks it for a file's length and builds the arguments for cutting out a
 * piece. durationOfFile runs the program and passes its standard error text to
 * durationFromDescription, which can also be used alone on text already at hand. cutArguments only
 * builds the list; running it is left to the caller.
 */
#include "app/voice/ffmpeg_tool.h"

#include "app/settings/utility_controller.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace skl::app {

namespace {

// The leading decimal number of a text ("05.32" -> 5.32f), 0 when none.
float leadingNumber(const QString& text) {
    // The pattern allows leading white space and a sign, and takes a dot as the decimal point,
    // which matches QString::toFloat in any locale.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toFloat() : 0.0f;
}

}  // namespace

QString FFMpegTool::programPath() {
    const QString installed = UtilityController::ffmpegFilePath();
    if (QFileInfo(installed).isFile()) return installed;
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QStringList FFMpegTool::durationArguments(const QString& filePath) {
    return {QStringLiteral("-i"), filePath};
}

double FFMpegTool::durationFromDescription(const QString& description, QString* lengthText) {
    static const QRegularExpression duration(QStringLiteral("Duration: (.*?):(.*?):(.*?),"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = duration.match(description);
    if (!match.hasMatch()) {
        if (lengthText) lengthText->clear();
        return 0;
    }
    if (lengthText)
        *lengthText = QStringList{match.captured(1), match.captured(2), match.captured(3)}.join(QLatin1Char(':'));
    const float hours = leadingNumber(match.captured(1));
    const float minutes = leadingNumber(match.captured(2));
    const float seconds = leadingNumber(match.captured(3));
    // "Duration: 01:02:05.50," gives 5.5 + (2 * 60 + 1 * 3600) = 3725.5 seconds.
    return static_cast<double>(seconds + (minutes * 60.0f + hours * 3600.0f));
}

double FFMpegTool::durationOfFile(const QString& filePath, QString* lengthText) {
    const QString program = programPath();
    if (program.isEmpty()) return 0;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::SeparateChannels);
    ffmpeg.start(program, durationArguments(filePath));
    // Closes the child's standard input so that it cannot wait for typed input.
    ffmpeg.closeWriteChannel();
    if (!ffmpeg.waitForFinished(30000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
    }
    // The exit code is not checked, because ffmpeg ends with an error when it is given an input
    // and no output, although it has described the file by then. After a timeout, whatever was
    // printed is still read.
    return durationFromDescription(QString::fromUtf8(ffmpeg.readAllStandardError()), lengthText);
}

// Order matters to ffmpeg: -ss and -t stand before -i and so apply to the input, while the options
// after it shape the output. A start of 60 covers seconds 60 to 90.
QStringList FFMpegTool::cutArguments(qint64 startSeconds, const QString& input, const QString& output) {
    // "-af volume=256/256" is the volume factor 256 (unchanged) in the form
    // current ffmpeg releases accept.
    return {QStringLiteral("-ss"),         QString::number(startSeconds),
            QStringLiteral("-t"),          QStringLiteral("30"),
            QStringLiteral("-i"),          input,
            QStringLiteral("-sample_fmt"), QStringLiteral("s16"),
            QStringLiteral("-ac"),         QStringLiteral("1"),
            QStringLiteral("-v"),          QStringLiteral("quiet"),
            QStringLiteral("-ar"),         QStringLiteral("16000"),
            QStringLiteral("-af"),         QStringLiteral("volume=256/256"),
            QStringLiteral("-y"),          output};
}

}  // namespace skl::app
