#pragma once

#include <QString>

namespace skl::app {

// The text of an interface key: the application's own table first, then the
// shared "Localizable" table; the key itself when neither has it.
QString AppLocalized(const QString& key);

// Puts the application's texts in front of the shared table, so that the
// other subsystems' keys shown in the windows read as text too.
void InstallApplicationTexts();

}  // namespace skl::app
