#pragma once

// What this engine build carries of the language modules, the word-list and
// phrase-dictionary loaders and the dictionary services. The engine starts
// with these installed; tests put fakes in their place.

#include "api/facade/dictionary_services.h"
#include "api/language_resources.h"

namespace engine {

// The module of a family, or null when it is not part of this build.
const LanguageModuleOps* BuiltInLanguageModule(LanguageFamily family);
// The loaders, or null while the engine has none.
const LanguageDataServices* BuiltInLanguageDataServices();
const DictionaryServices* BuiltInDictionaryServices();

}  // namespace engine
