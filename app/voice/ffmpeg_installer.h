#pragma once

#include <QString>

namespace skl::app {

// Puts the ffmpeg tool in place for voice notes. Only what the user picked
// (the tool itself, or a zip archive with the tool at its top level) is
// installed, and only when it runs as ffmpeg; Debian's ffmpeg on PATH needs
// no installation.
class FFMpegInstaller {
public:
    // Installs to UtilityController::ffmpegFilePath() unless told otherwise.
    explicit FFMpegInstaller(const QString& installPath = QString());

    const QString& installPath() const { return m_installPath; }
    // <downloads>/skylatch_extract
    static QString extractionFolder();

    // Debian's ffmpeg on PATH.
    static bool isSystemFFMpegAvailable();
    // A zip ("*.zip") or a file named "ffmpeg"; anything else is refused.
    bool installFromPickedFile(const QString& path);
    bool extractDownloadedZipAndInstallWithZipPath(const QString& zipPath);
    // Copies the tool in (never over an existing file), mode 0755, after it
    // has answered "-version" as ffmpeg.
    bool createFFMpegFilePathAndCopyInWithBinaryPath(const QString& binaryPath);

    // Extracts every entry of the archive below the folder. An entry with an
    // absolute path or a ".." component fails the whole extraction.
    static bool extractZip(const QString& zipPath, const QString& folder, QString* error);
    // Whether the program answers "-version" as ffmpeg.
    static bool runsAsFFMpeg(const QString& program);

private:
    QString m_installPath;
};

}  // namespace skl::app
