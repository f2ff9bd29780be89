#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>

namespace testkit {

// Points HOME and the XDG folders (config, cache, data, runtime) at folders
// below root, made here, so a test program touches none of the user's
// settings or files. The runtime folder is private (0700), as Qt wants it.
inline void UsePrivateHome(const QString& root) {
    for (const char* dir : {"home", "config", "cache", "data", "runtime"}) QDir(root).mkpath(QString::fromUtf8(dir));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray base = root.toUtf8();
    setenv("HOME", (base + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
}

}  // namespace testkit
