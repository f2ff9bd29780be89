#include "api/built_in_services.h"

#include <algorithm>

#include "api/engine_state.h"
#include "modules/english/english_module.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/wordlists/word_lists.h"

namespace engine {
namespace {

// The base-form rules write up to this many units on the 8-bit road.
constexpr int32_t kMinPrototypeOutput = 40;

const LanguageDataServices kLanguageData = {
    [](int16_t code, const char* folder) { return DictLoadLanguage(code, folder); },
    [] { return DictFreeAll(); },
    [](int16_t code, const char* folder) { return LoadPhraseDictionary(&EnginePhraseDictionary(), code, folder); },
    [] { FreePhraseDictionary(&EnginePhraseDictionary()); },
};

// The dictionary form of a word with the mask's language loaded for the call:
// 1 written, 0 none, -2 language not loadable, -1 otherwise (a missing word
// list, or an output too small for the word or the rules).
int PrototypeWord(uint32_t modeMask, const uint16_t* word, uint16_t* output, int32_t outputCapacity) {
    const int32_t length = OcrUStrLen(word);
    if (outputCapacity < std::max(length + 1, kMinPrototypeOutput)) return -1;
    RecogLanguageScope scope(modeMask);
    if (!scope.loaded()) return kOcrNoLanguage;
    const int r = DerivePrototypeWord(modeMask, word, output, 0);
    return r == 1 ? 1 : r == 0 ? 0 : -1;
}

const DictionaryServices kDictionary = {
    PrototypeWord,
    nullptr,  // prefix prediction is not part of this build yet
};

}  // namespace

// A language module joins the engine by returning its Open/Close pair here.
const LanguageModuleOps* BuiltInLanguageModule(LanguageFamily family) {
    static const LanguageModuleOps kEnglish = {english::OpenEnglishModule, english::CloseEnglishModule};
    return family == LanguageFamily::English ? &kEnglish : nullptr;
}

const LanguageDataServices* BuiltInLanguageDataServices() {
    return &kLanguageData;
}

const DictionaryServices* BuiltInDictionaryServices() {
    return &kDictionary;
}

}  // namespace engine
