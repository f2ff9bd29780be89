#pragma once

#include <QHash>
#include <QString>

namespace skl::foundation {

// User-interface texts by key ("MLS_English"). The default table is
// "Localizable", read from the application's resources
// (":/localization/<table>.json", an object of key to text); a key without
// an entry is returned unchanged.
namespace QXLocalization {

QString localized(const QString& key);
QString localizedFromTable(const QString& key, const QString& table);

// Puts a table in place of (or in front of) the resource of that name, for
// other subsystems and tests; an empty hash removes it again.
void installTable(const QString& table, const QHash<QString, QString>& entries);

}  // namespace QXLocalization

}  // namespace skl::foundation
