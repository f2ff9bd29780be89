// Temporary stand-ins for the word check and the loaded list's language
// until the files that own them are merged; this file goes then.
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_split_support.h"

namespace engine::westeuro {

int CheckWordMorphology(int16_t, const char*) {
    return 0;
}

int16_t WestEuropeanModule::LoadedLanguageIndex() {
    return -1;
}

}  // namespace engine::westeuro
