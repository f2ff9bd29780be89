/*
 * Reads the feed's JSON and returns its address only for a strictly higher version number.
 */
#include "app/update_feed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace skl::app {

QUrl NewerVersionFromFeed(const QByteArray& feed, qint64 currentVersion) {
    // Malformed input gives an empty object, so the scheme is empty too and the result is an empty
    // address.
    const QJsonObject object = QJsonDocument::fromJson(feed).object();
    const qint64 version = object.value(QStringLiteral("version")).toVariant().toLongLong();
    const QUrl url(object.value(QStringLiteral("url")).toString());
    const QString scheme = url.scheme().toLower();
    if (version <= currentVersion || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) return {};
    return url;
}

}  // namespace skl::app
