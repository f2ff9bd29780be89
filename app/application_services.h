#pragma once

#include <QString>

namespace skl::dictionary {
class QXDictionaryTranslationController;
}

namespace skl::app {

// The process-wide services the application wires before its windows come
// up: the interface texts, and the recognition engine with what hangs on it
// (its data folder, the converter's data folder, the dictionary forms).
// `resourceDirectory` empty: the application's resource folder.
void WireApplicationServices(const QString& resourceDirectory = QString());

// The dictionary component's configuration at launch: its data-source
// repository and, as its languages, the Google speech languages.
void InitializeDictionaryComponent(skl::dictionary::QXDictionaryTranslationController& dictionary);

}  // namespace skl::app
