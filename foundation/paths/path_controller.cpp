/*
 * Answers folder queries by asking Qt for the candidate locations and taking the first, cleaned of
 * redundant separators and dots; home and temp come straight from QDir. Nothing is created or
 * checked for existence.
 */
#include "foundation/paths/path_controller.h"

#include <QDir>
#include <QStandardPaths>

namespace skl::foundation {

namespace {

QString firstLocation(QStandardPaths::StandardLocation location) {
    const QStringList found = QStandardPaths::standardLocations(location);
    // The preferred location comes first in the list. An empty entry is stopped here and becomes a
    // null string.
    if (found.isEmpty() || found.first().isEmpty()) return {};
    return QDir::cleanPath(found.first());
}

}  // namespace

QString QXPathController::cachesDirectory() {
    return firstLocation(QStandardPaths::GenericCacheLocation);
}
QString QXPathController::documentsDirectory() {
    return firstLocation(QStandardPaths::DocumentsLocation);
}
QString QXPathController::libraryDirectory() {
    return firstLocation(QStandardPaths::GenericDataLocation);
}
QString QXPathController::downloadsDirectory() {
    return firstLocation(QStandardPaths::DownloadLocation);
}
QString QXPathController::homeDirectory() {
    return QDir::homePath();
}
QString QXPathController::tempDirectory() {
    return QDir::tempPath();
}

}  // namespace skl::foundation
