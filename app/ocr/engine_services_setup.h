#pragma once

// Connects the recognition engine to the rest of the application: where the
// engine and the Simplified/Traditional converter read their data files, and
// the engine's dictionary forms for the dictionary and translation engines.

#include <QString>
#include <QStringList>
#include <memory>

#include "language/dictionary/engine_services.h"

namespace skl::app {

// The dictionary forms of words through the shared engine facade.
class EngineDictionaryForms : public skl::dictionary::DictionaryFormService {
public:
    qint64 modeMaskFromString(const QString& language) override;
    QString prototypeWordFromString_modeMask(const QString& word, qint64 modeMask) override;
};

namespace EngineServicesSetup {

// The folder the application's data files are read from: the one named by
// $SKL_RESOURCE_DIR, else the build's resource folder.
QString applicationResourceDirectory();

// Gives the engine and the converter their data folder (an empty folder:
// applicationResourceDirectory()) and installs the engine's dictionary forms
// in the shared EngineServices. Run once at start-up, before the first
// engine call: the engine keeps the folder it first starts with.
void wireEngineServices(const QString& resourceDirectory = QString());

}  // namespace EngineServicesSetup

}  // namespace skl::app
