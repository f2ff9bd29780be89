/*
 * Puts a picked file in place as the executable at the install path. A zip is first unpacked into
 * the extraction folder and its top-level tool taken from there; a bare tool goes straight to the
 * copy step, where both routes meet. That step stages a copy beside the target, runs it to see
 * that it answers as ffmpeg, and then renames it. Failures come back as false, and a file already
 * at the target makes the install fail instead of being replaced.
 */
#include "app/voice/ffmpeg_installer.h"

#include "app/settings/utility_controller.h"
#include "foundation/log/log_controller.h"
#include "foundation/paths/path_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unzip.h>

namespace skl::app {

using namespace skl::foundation;

namespace {

// Set explicitly because an unpacked file is created without execute bits, and the staged copy has
// to be run before it is accepted.
constexpr QFileDevice::Permissions kExecutableMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

void logError(const char* operation, const QString& message) {
    QXLogController::sharedLogWithMask_format(QXLogController::kErrorMask,
                                              QXLogController::errorLine(operation, message));
}

// An archive entry name that stays inside the extraction folder.
bool isSafeEntryName(const QString& name) {
    // Refuses absolute names, backslashes and drive-like prefixes: "bin/ffmpeg" passes, while
    // "/bin/ffmpeg", "bin\ffmpeg" and "C:ffmpeg" fail.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    // Whole path components are compared, so "a..b" is accepted but "a/../b" is not.
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String("..")) return false;
    return true;
}

}  // namespace

FFMpegInstaller::FFMpegInstaller(const QString& installPath)
    : m_installPath(installPath.isEmpty() ? UtilityController::ffmpegFilePath() : installPath) {}

QString FFMpegInstaller::extractionFolder() {
    return QDir(QXPathController::downloadsDirectory()).filePath(QStringLiteral("skylatch_extract"));
}

bool FFMpegInstaller::isSystemFFMpegAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

bool FFMpegInstaller::installFromPickedFile(const QString& path) {
    QDir().mkpath(QFileInfo(m_installPath).absolutePath());
    const QFileInfo info(path);
    // The zip test ignores case, so "TOOL.ZIP" is unpacked; the bare tool must be named exactly
    // "ffmpeg" in lower case.
    if (info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0)
        return extractDownloadedZipAndInstallWithZipPath(path);
    if (info.fileName() == QLatin1String("ffmpeg")) return createFFMpegFilePathAndCopyInWithBinaryPath(path);
    return false;
}

bool FFMpegInstaller::extractDownloadedZipAndInstallWithZipPath(const QString& zipPath) {
    // A tool left from an earlier archive must not be taken for this one's.
    const QString folder = extractionFolder();
    QDir(folder).removeRecursively();
    QString error;
    if (!extractZip(zipPath, folder, &error)) {
        logError("extractDownloadedZipAndInstallWithZipPath", error);
        return false;
    }
    const QString tool = QDir(folder).filePath(QStringLiteral("ffmpeg"));
    // The tool must lie at the archive's top level: an archive that holds just "build/ffmpeg"
    // extracts without error but still returns false here.
    return QFileInfo(tool).isFile() && createFFMpegFilePathAndCopyInWithBinaryPath(tool);
}

bool FFMpegInstaller::createFFMpegFilePathAndCopyInWithBinaryPath(const QString& binaryPath) {
    const QFileInfo target(m_installPath);
    QDir().mkpath(target.absolutePath());
    // To install another version, the old file has to be removed first.
    if (target.exists()) return false;
    // Copied under a temporary name, checked, then moved into place.
    const QString staged =
        target.absolutePath() + QStringLiteral("/.ffmpeg-install-%1").arg(QCoreApplication::applicationPid());
    // QFile::copy does not overwrite, so a leftover from an earlier process with the same id would
    // make the copy fail. Staging in the target's own folder keeps the later rename within one
    // directory.
    QFile::remove(staged);
    const bool copied = QFile::copy(binaryPath, staged) && QFile::setPermissions(staged, kExecutableMode);
    if (!copied || !runsAsFFMpeg(staged)) {
        logError("createFFMpegFilePathAndCopyInWithBinaryPath", QStringLiteral("Not A Working ffmpeg."));
        QFile::remove(staged);
        return false;
    }
    // A rename never replaces an existing file here: the target was checked above.
    if (QFile::exists(m_installPath) || !QFile::rename(staged, m_installPath)) {
        QFile::remove(staged);
        return false;
    }
    return QFile::setPermissions(m_installPath, kExecutableMode);
}

bool FFMpegInstaller::runsAsFFMpeg(const QString& program) {
    QProcess process;
    process.start(program, {QStringLiteral("-version")});
    // Also false when the program could not be started, so a file that is not executable ends
    // here. One that hangs is given ten seconds.
    if (!process.waitForFinished(10000)) {
        process.kill();
        // Waits for the killed child to end before the QProcess is destroyed.
        process.waitForFinished();
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           process.readAllStandardOutput().startsWith("ffmpeg version");
}

bool FFMpegInstaller::extractZip(const QString& zipPath, const QString& folder, QString* error) {
    unzFile zip = unzOpen64(QFile::encodeName(zipPath).constData());
    if (!zip) {
        if (error) *error = QStringLiteral("Not a zip archive");
        return false;
    }
    // Every name is checked before anything is written.
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    QStringList names;
    while (ok) {
        unz_file_info64 info;
        char name[4096];
        ok = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK;
        if (!ok) break;
        const QString entry = QString::fromUtf8(name);
        if (!isSafeEntryName(entry)) {
            if (error) *error = QStringLiteral("Unsafe entry name in archive");
            unzClose(zip);
            return false;
        }
        names << entry;
        // Reaching the end of the list leaves ok true, so a false ok after the loop means a real
        // read error.
        const int next = unzGoToNextFile(zip);
        if (next == UNZ_END_OF_LIST_OF_FILE) break;
        ok = next == UNZ_OK;
    }
    if (!ok || names.isEmpty()) {
        if (error) *error = QStringLiteral("Unreadable archive");
        unzClose(zip);
        return false;
    }
    const QDir root(folder);
    root.mkpath(QStringLiteral("."));
    // The second pass relies on the archive cursor and the names list moving in step, which is why
    // the cursor is advanced once for each entry, directories included.
    ok = unzGoToFirstFile(zip) == UNZ_OK;
    for (const QString& entry : names) {
        if (!ok) break;
        const QString path = root.filePath(entry);
        if (entry.endsWith(QLatin1Char('/'))) {
            ok = root.mkpath(entry);
        } else {
            // For "a/b/tool" this creates "a/b"; for a top-level entry the path is ".", which
            // already exists.
            ok = root.mkpath(QFileInfo(entry).path()) && unzOpenCurrentFile(zip) == UNZ_OK;
            QFile out(path);
            ok = ok && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            char buffer[65536];
            int read = 0;
            while (ok && (read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                ok = out.write(buffer, read) == read;
            // A read of 0 marks the end of the entry and a negative one an error, so anything but
            // 0 left here fails the extraction.
            ok = ok && read == 0;
            unzCloseCurrentFile(zip);
        }
        const int next = unzGoToNextFile(zip);
        if (ok && next != UNZ_OK && next != UNZ_END_OF_LIST_OF_FILE) ok = false;
    }
    unzClose(zip);
    // Files written before the failure stay in the folder; the next zip install clears it before
    // extracting.
    if (!ok && error) *error = QStringLiteral("Extraction failed");
    return ok;
}

}  // namespace skl::app
