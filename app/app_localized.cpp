#include "app_localized.h"

#include "foundation/helpers/localized.h"

QString AppLocalized(const QString& key) {
    const QString text = QXLocalization::localizedFromTable(key, QStringLiteral("Application"));
    return text != key ? text : QXLocalization::localized(key);
}
