/*
 * Turns "#" text into colours, sizes the system font, and wraps Qt's file calls so that a failure
 * comes back as false with a report in the caller's error object. The changing operations test
 * their preconditions first, then do the work, and hand failures to one helper. The size queries
 * carry no error and answer 0 when nothing can be measured. Nothing is rolled back: a copy or an
 * emptying that fails midway leaves what it had done so far.
 */
#include "foundation/interface/interface_helpers.h"

#include "foundation/paths/path_controller.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStorageInfo>

namespace skl::foundation {

namespace QXInterface {

QColor colorWithHexString(const QString& text) {
    if (!text.startsWith(u'#')) return {};
    QString digits = text;
    // Takes out every "#", not just the leading one, so "#12#34" reads as 0x1234.
    digits.remove(u'#');
    quint32 value = 0;
    for (const QChar c : digits) {
        const int digit = QString(c).toInt(nullptr, 16);
        const bool isHex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!isHex) break;
        // Four bits per digit: "#FF8000" ends as 0xFF8000, giving channels 255, 128 and 0 below.
        // Short text is not widened: "#F80" is 0x000F80, so red is 0.
        value = value << 4 | quint32(digit);
    }
    return QColor::fromRgbF(float((value >> 16) & 0xFF) / 255.0f, float((value >> 8) & 0xFF) / 255.0f,
                            float(value & 0xFF) / 255.0f, 1.0f);
}

QFont systemFontOfPixel(double pixels) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pixels / 0.523);
    return font;
}

}  // namespace QXInterface

const QString QXFileManager::kDomain = QStringLiteral("NSFileManager");

namespace {

// The result is false in every case, so callers can return it directly; the line they pass tells
// which check failed.
bool fail(QXError* error, quint64 line, const QString& path) {
    QXError::report(error, QXFileManager::kDomain, QXError::kOperationFailed, line, QXError::kOperationFailedReason,
                    path);
    return false;
}

bool copyRecursively(const QString& from, const QString& to) {
    const QFileInfo source(from);
    // A link to a folder is not walked, so a link pointing back up the tree cannot make the
    // recursion endless.
    if (source.isDir() && !source.isSymLink()) {
        if (!QDir().mkpath(to)) return false;
        const QDir dir(from);
        for (const QString& entry :
             dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (!copyRecursively(dir.filePath(entry), QDir(to).filePath(entry))) return false;
        }
        return true;
    }
    return QFile::copy(from, to);
}

}  // namespace

bool QXFileManager::createDirectoryAtPath_error(const QString& path, QXError* error) {
    // mkpath also succeeds when the folder is already there, so repeated calls are fine.
    if (path.isEmpty() || !QDir().mkpath(path)) return fail(error, __LINE__, path);
    return true;
}

bool QXFileManager::copyItemAtPath_toPath_error(const QString& from, const QString& to, QXError* error) {
    // Like the platform: the destination must not exist yet.
    if (!QFileInfo::exists(from) || QFileInfo::exists(to) || !copyRecursively(from, to))
        return fail(error, __LINE__, from);
    return true;
}

bool QXFileManager::moveItemAtPath_toPath_error(const QString& from, const QString& to, QXError* error) {
    if (!QFileInfo::exists(from) || QFileInfo::exists(to) || !QDir().rename(from, to))
        return fail(error, __LINE__, from);
    return true;
}

bool QXFileManager::removeItemAtPath_error(const QString& path, QXError* error) {
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone counts as missing; the second test
    // keeps it removable.
    if (!info.exists() && !info.isSymLink()) return fail(error, __LINE__, path);
    // For a link to a folder only the link goes; the target and its contents stay.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    return removed ? true : fail(error, __LINE__, path);
}

bool QXFileManager::removeContentsAtPath_error(const QString& path, QXError* error) {
    const QDir dir(path);
    if (!dir.exists()) return fail(error, __LINE__, path);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!removeItemAtPath_error(dir.filePath(entry), error)) return false;
    }
    return true;
}

quint64 QXFileManager::folderSize(const QString& path) {
    quint64 total = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += quint64(it.fileInfo().size());
    }
    return total;
}

quint64 QXFileManager::diskFreeSizeWithPath(const QString& path) {
    if (path.isEmpty()) return 0;
    // Made absolute first: walking up a relative path would never reach an end.
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo(current).isDir()) {
        // The parent of the root is the root itself, which ends the walk. With only /a present,
        // /a/b/c.txt goes to /a/b and then /a.
        const QString parent = QFileInfo(current).path();
        if (parent == current) return 0;
        current = parent;
    }
    const QStorageInfo storage(current);
    // An invalid storage answers -1 bytes, which would turn into a huge unsigned number without
    // this test.
    return storage.isValid() ? quint64(storage.bytesAvailable()) : 0;
}

bool QXFileManager::hasEnoughDiskSpaceWithSize(quint64 bytes) {
    return diskFreeSizeWithPath(QXPathController::documentsDirectory()) >= bytes;
}

}  // namespace skl::foundation
