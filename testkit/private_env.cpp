/*
 * Redirects the process's home and XDG folders into one temporary tree by overwriting environment
 * variables, which child processes then inherit.
 */
#include "testkit/private_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace testkit {

QString UsePrivateEnvironment() {
    // Static, so the tree lasts until the program exits and a second call returns the same folder.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/skl-env-XXXXXX"));
    const QString base = root.path();
    const struct {
        const char* variable;
        const char* folder;
    } kFolders[] = {{"HOME", "home"},
                    {"XDG_CONFIG_HOME", "config"},
                    {"XDG_CACHE_HOME", "cache"},
                    {"XDG_DATA_HOME", "data"},
                    {"XDG_RUNTIME_DIR", "runtime"},
                    {"XDG_DOCUMENTS_DIR", "home/Documents"},
                    {"XDG_DOWNLOAD_DIR", "home/Downloads"}};
    for (const auto& entry : kFolders) {
        const QString path = base + QLatin1Char('/') + QLatin1String(entry.folder);
        QDir().mkpath(path);
        setenv(entry.variable, QFile::encodeName(path).constData(), 1);
    }
    // Qt expects the runtime folder to be accessible to its owner alone, whatever the umask gave
    // it.
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return base;
}

}  // namespace testkit
