/*
 * Looks up interface texts by key, first in tables installed at run time, then in JSON resources
 * that are read on first use and cached. Both caches are shared by the whole process, and the
 * public functions take one lock around each access.
 */
#include "foundation/helpers/localized.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace skl::foundation {

namespace QXLocalization {
namespace {

QMutex g_lock;
QHash<QString, QHash<QString, QString>> g_installed;
QHash<QString, QHash<QString, QString>> g_loaded;

// The caller must hold g_lock, also while using the returned reference, which points into
// g_loaded.
const QHash<QString, QString>& resourceTable(const QString& table) {
    auto it = g_loaded.find(table);
    if (it != g_loaded.end()) return *it;
    QHash<QString, QString> entries;
    QFile file(QStringLiteral(":/localization/%1.json").arg(table));
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto entry = object.begin(); entry != object.end(); ++entry)
            entries.insert(entry.key(), entry->toString());
    }
    // A file that can't be opened or parsed leaves an empty table here, so it isn't tried again.
    return *g_loaded.insert(table, entries);
}

}  // namespace

QString localized(const QString& key) {
    return localizedFromTable(key, QStringLiteral("Localizable"));
}

QString localizedFromTable(const QString& key, const QString& table) {
    QMutexLocker locker(&g_lock);
    const auto installed = g_installed.constFind(table);
    if (installed != g_installed.cend()) {
        const auto text = installed->constFind(key);
        // An installed table hides only the keys it holds; others fall through to the resource.
        if (text != installed->cend()) return *text;
    }
    const QHash<QString, QString>& entries = resourceTable(table);
    const auto text = entries.constFind(key);
    return text != entries.cend() ? *text : key;
}

void installTable(const QString& table, const QHash<QString, QString>& entries) {
    QMutexLocker locker(&g_lock);
    if (entries.isEmpty()) {
        g_installed.remove(table);
    } else {
        g_installed.insert(table, entries);
    }
}

}  // namespace QXLocalization

}  // namespace skl::foundation
