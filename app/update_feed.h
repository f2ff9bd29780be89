#pragma once

#include <QByteArray>
#include <QUrl>

namespace skl::app {

// The update feed's verdict (a JSON object {"version": number, "url": text}):
// the newer version's download address over http or https, or empty. Qt Core
// only, so the sanitizer build fuzzes it too.
QUrl NewerVersionFromFeed(const QByteArray& feed, qint64 currentVersion);

}  // namespace skl::app
