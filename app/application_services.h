#pragma once

#include <QString>

namespace skl::dictionary {
class QXDictionaryTranslationController;
}

namespace skl::app {

// The process-wide services the application wires before its windows come
// up: the interface texts, and the recognition engine with what hangs on it
// (its data folder, the converter's data folder, the dictionary forms).
// `resourceDirectory` empty: $SKL_RESOURCE_DIR, else the installed tree's
// folder (share/skylatch/resources beside the executable's bin) when there
// is one, else the build's resource folder.
void WireApplicationServices(const QString& resourceDirectory = QString());

// The installed tree's resource folder, found from the executable's place;
// empty when the application runs from the build tree.
QString InstalledResourceDirectory();

// The dictionary component's configuration at launch: its data-source
// repository and, as its languages, the Google speech languages.
void InitializeDictionaryComponent(skl::dictionary::QXDictionaryTranslationController& dictionary);

}  // namespace skl::app
