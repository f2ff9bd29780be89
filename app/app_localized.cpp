/*
 * Resolves interface keys through a chain of tables and loads the application's JSON texts into
 * the shared one. InstallApplicationTexts has to run before keys from those texts are looked up in
 * the shared table.
 */
#include "app/app_localized.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "foundation/helpers/localized.h"

namespace skl::app {

using namespace skl::foundation;

QString AppLocalized(const QString& key) {
    const QString text = QXLocalization::localizedFromTable(key, QStringLiteral("Application"));
    // A lookup that gives the key back counts as a miss, so a text identical to its key also goes
    // on to the shared table.
    return text != key ? text : QXLocalization::localized(key);
}

void InstallApplicationTexts() {
    QFile file(QStringLiteral(":/localization/Application.json"));
    // Without the resource the shared table stays as it was.
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    QHash<QString, QString> entries;
    for (auto it = object.begin(); it != object.end(); ++it) entries.insert(it.key(), it->toString());
    QXLocalization::installTable(QStringLiteral("Localizable"), entries);
}

}  // namespace skl::app
