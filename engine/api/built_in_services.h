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

// The engine's dictionary services, each loading the mask's language for the
// call. The dictionary form: 1 written (zero-ended, within outputCapacity
// units), 0 none, -2 language not loadable, -1 otherwise (a missing word list,
// or an output too small for the word or the rules; at least 40 units).
int OcrPrototypeWord(uint32_t modeMask, const uint16_t* word, uint16_t* output, int32_t outputCapacity);
// Predictions of the prefix (see postproc/prediction/prefix_prediction.h):
// the byte count of the records, -1 a prefix that cannot be predicted (longer
// than 259 units, a count below 1, no room), -2 no dictionary or language.
int OcrPrefixPrediction(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t outputCapacity,
                        int16_t maxCount);

}  // namespace engine
