#include "api/built_in_services.h"

namespace engine {

// A language module joins the engine by returning its Open/Close pair here.
const LanguageModuleOps* BuiltInLanguageModule(LanguageFamily /*family*/) {
    return nullptr;
}

// The word lists and phrase dictionaries (postproc) join here.
const LanguageDataServices* BuiltInLanguageDataServices() {
    return nullptr;
}

// The dictionary form and prefix prediction (postproc) join here.
const DictionaryServices* BuiltInDictionaryServices() {
    return nullptr;
}

}  // namespace engine
