/*
 * Reads and writes the speech settings as an INI file and turns absent credentials into a text for
 * the user. Loading lays the file's values over the struct's defaults; missingKeysForEngine then
 * checks the result, and its list is what missingKeysMessage puts into words. Loading and saving
 * both narrow the file to its owner, because it holds secrets.
 */
#include "app/voice/speech_service_config.h"

#include "foundation/helpers/localized.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

namespace skl::app {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

QString SpeechServiceConfig::defaultFilePath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QCoreApplication::organizationName() + QLatin1Char('/') +
                               QCoreApplication::applicationName() + QStringLiteral("-speech.ini"));
}

SpeechServiceConfig SpeechServiceConfig::load(const QString& filePath) {
    SpeechServiceConfig config;
    // An absent file is no error: the default origins stay and the credentials are empty, which
    // missingKeysForEngine then reports.
    if (!QFile::exists(filePath)) return config;
    // Qt may report the current user's rights as separate User bits beside the Owner bits, so both
    // are allowed here. A 0600 file passes untouched; 0644 leaves the group and other read bits
    // and is narrowed.
    if (QFile::permissions(filePath) & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
        QFile::setPermissions(filePath, kOwnerOnly);
    QSettings file(filePath, QSettings::IniFormat);
    config.googleOrigin = file.value(QStringLiteral("google/origin"), config.googleOrigin).toString();
    config.googleApiKeys = file.value(QStringLiteral("google/apiKeys")).toStringList();
    config.baiduOAuthOrigin = file.value(QStringLiteral("baidu/oauthOrigin"), config.baiduOAuthOrigin).toString();
    config.baiduServerOrigin = file.value(QStringLiteral("baidu/serverOrigin"), config.baiduServerOrigin).toString();
    config.baiduClientIds = file.value(QStringLiteral("baidu/clientIds")).toStringList();
    config.baiduClientSecrets = file.value(QStringLiteral("baidu/clientSecrets")).toStringList();
    config.ffmpegDownloadAddress = file.value(QStringLiteral("ffmpeg/downloadAddress")).toString();
    return config;
}

QStringList SpeechServiceConfig::missingKeysForEngine(qint64 engine) const {
    // One entry with visible text is enough for a list to count as set; an empty list or one like
    // {" "} is blank.
    const auto blank = [](const QStringList& values) {
        for (const QString& value : values)
            if (!value.trimmed().isEmpty()) return false;
        return true;
    };
    QStringList missing;
    if (engine == 0) {
        if (blank(googleApiKeys)) missing << QStringLiteral("google/apiKeys");
    } else {
        if (blank(baiduClientIds)) missing << QStringLiteral("baidu/clientIds");
        if (blank(baiduClientSecrets)) missing << QStringLiteral("baidu/clientSecrets");
    }
    return missing;
}

QString SpeechServiceConfig::missingKeysMessage(const QStringList& keys, const QString& filePath,
                                                const QString& notePath) {
    // Both placeholders are filled in one arg call, so a "%1" that happens to stand in the path is
    // not replaced in turn.
    QString message = QStringLiteral(
                          "Voice notes need a speech-service key, and none is set: add %1 to %2 (see the README's "
                          "section on the speech services).")
                          .arg(keys.join(QStringLiteral(" and ")), filePath);
    if (!notePath.isEmpty())
        message +=
            QStringLiteral(" The note is saved as %1: open it again with \u201c%2\u201d on the voice page.")
                .arg(notePath, skl::foundation::QXLocalization::localized(QStringLiteral("MLS_VOICENOTE_BROWSE")));
    return message;
}

bool SpeechServiceConfig::save(const QString& filePath) const {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // The file exists with owner-only permissions before a secret goes in.
    {
        // Append creates an absent file but keeps the contents of an existing one, which QSettings
        // still has to read and merge.
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    }
    if (!QFile::setPermissions(filePath, kOwnerOnly)) return false;
    QSettings file(filePath, QSettings::IniFormat);
    file.setValue(QStringLiteral("google/origin"), googleOrigin);
    file.setValue(QStringLiteral("google/apiKeys"), googleApiKeys);
    file.setValue(QStringLiteral("baidu/oauthOrigin"), baiduOAuthOrigin);
    file.setValue(QStringLiteral("baidu/serverOrigin"), baiduServerOrigin);
    file.setValue(QStringLiteral("baidu/clientIds"), baiduClientIds);
    file.setValue(QStringLiteral("baidu/clientSecrets"), baiduClientSecrets);
    file.setValue(QStringLiteral("ffmpeg/downloadAddress"), ffmpegDownloadAddress);
    // The store writes a new file and renames it over the old one: made
    // under an owner-only mask, it is never readable by others.
    const mode_t previousMask = umask(077);
    // The sync does the writing, so the mask has to surround it. The mask belongs to the whole
    // process and is therefore put back straight after.
    file.sync();
    umask(previousMask);
    // The status is read after the sync, when a failed write is known.
    return file.status() == QSettings::NoError && QFile::setPermissions(filePath, kOwnerOnly);
}

}  // namespace skl::app
