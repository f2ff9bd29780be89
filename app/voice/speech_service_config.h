#pragma once

#include <QString>
#include <QStringList>

namespace skl::app {

// The deployment's addresses: where the two speech services and the ffmpeg
// download page are, and the credentials of the services. Kept in a file of its own in the user's config folder,
// readable by the owner only; every credential is empty until the deployment sets it. Credentials are never logged.
struct SpeechServiceConfig {
    QString googleOrigin = QStringLiteral("https://www.google.com");
    QStringList googleApiKeys;
    QString baiduOAuthOrigin = QStringLiteral("https://openapi.baidu.com");
    QString baiduServerOrigin = QStringLiteral("https://vop.baidu.com");
    QStringList baiduClientIds;
    QStringList baiduClientSecrets;  // paired by index with the client ids
    // The page offering ffmpeg builds as zip archives; none by default.
    QString ffmpegDownloadAddress;

    // <XDG config>/<organisation>/<application>-speech.ini
    static QString defaultFilePath();
    // The file's values over the defaults; the file's permissions are
    // narrowed to the owner if they were wider.
    static SpeechServiceConfig load(const QString& filePath = defaultFilePath());
    // Writes the file with owner-only permissions.
    bool save(const QString& filePath = defaultFilePath()) const;

    // The keys the engine (SpeechService::kEngineGoogle or Baidu) needs that
    // are empty, as the file names them ("google/apiKeys"); empty when the
    // engine has its credentials.
    QStringList missingKeysForEngine(qint64 engine) const;
    // What the voice page says when the engine's credentials are missing:
    // the keys and the file they go in.
    // notePath: where the note that could not be recognised is kept (empty
    // for none).
    static QString missingKeysMessage(const QStringList& keys, const QString& filePath = defaultFilePath(),
                                      const QString& notePath = QString());
};

}  // namespace skl::app
