/*
 * Binds the engine to the language modules, loaders and dictionary functions compiled into it, as
 * constant tables of functions. The two dictionary calls check their arguments, load the mask's
 * language through a scope object for the length of the call, then pass the work to the
 * post-processing code. The getters at the end return pointers to static tables, so callers may
 * keep them and must not free them.
 */
#include "api/built_in_services.h"

#include <algorithm>

#include "api/engine_state.h"
#include "base/engine_status.h"
#include "modules/arabic/arabic_module.h"
#include "modules/english/english_module.h"
#include "modules/english2/english2_module.h"
#include "modules/thai/thai_module.h"
#include "modules/westeuro/westeuro_module.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/prediction/prefix_prediction.h"
#include "postproc/wordlists/word_lists.h"

namespace engine {
namespace {

// The base-form rules write up to this many units on the 8-bit road.
constexpr int32_t kMinPrototypeOutput = 40;

// Entries are matched by position, so their order must follow the fields of the struct. Both
// phrase entries work on the one object that EnginePhraseDictionary() returns.
const LanguageDataServices kLanguageData = {
    [](int16_t code, const char* folder) { return DictLoadLanguage(code, folder); },
    [] { return DictFreeAll(); },
    [](int16_t code, const char* folder) { return LoadPhraseDictionary(&EnginePhraseDictionary(), code, folder); },
    [] { FreePhraseDictionary(&EnginePhraseDictionary()); },
};

const DictionaryServices kDictionary = {
    OcrPrototypeWord,
    OcrPrefixPrediction,
};

}  // namespace

int OcrPrototypeWord(uint32_t modeMask, const uint16_t* word, uint16_t* output, int32_t outputCapacity) {
    if (word == nullptr || output == nullptr) return kStatusBadArgument;
    const int32_t length = OcrUStrLen(word);
    // A word of 10 units still needs room for 40, while one of 60 needs 61 to hold its closing
    // zero. Testing this first avoids loading a language for a call that cannot succeed.
    if (outputCapacity < std::max(length + 1, kMinPrototypeOutput)) return kStatusBadArgument;
    RecogLanguageScope scope(modeMask);
    if (!scope.loaded()) return kStatusFailed;
    const int r = DerivePrototypeWord(modeMask, word, output, 0);
    // Results other than 1 and 0 are folded into one code, so callers depend on no further values
    // of the rules.
    return r == 1 || r == 0 ? r : kPrototypeNoWordList;
}

int OcrPrefixPrediction(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t outputCapacity,
                        int16_t maxCount) {
    if (output == nullptr || outputCapacity < 1) return kStatusBadArgument;
    // Cleared before the remaining checks, so a rejected prefix or a language that fails to load
    // leaves an empty result.
    output[0] = 0;
    if (prefix == nullptr || maxCount < 1) return kStatusBadArgument;
    // The scan stops one past the limit, so an overlong prefix is refused without looking for its
    // end.
    int32_t length = 0;
    while (length <= kMaxPredictionPrefix && prefix[length] != 0) ++length;
    if (length > kMaxPredictionPrefix) return kStatusBadArgument;
    RecogLanguageScope scope(modeMask);
    if (!scope.loaded()) return kStatusFailed;
    return PredictWithLoadedLanguage(modeMask, prefix, output, outputCapacity, maxCount);
}

// A language module joins the engine by returning its Open/Close pair here.
const LanguageModuleOps* BuiltInLanguageModule(LanguageFamily family) {
    static const LanguageModuleOps kEnglish = {english::OpenEnglishModule, english::CloseEnglishModule,
                                               english::EnglishModule::RecognizeLine};
    static const LanguageModuleOps kWestEuropean = {westeuro::OpenWestEuropeanModule, westeuro::CloseWestEuropeanModule,
                                                    westeuro::RecognizeWestEuropeanLine};
    static const LanguageModuleOps kSecondEnglish = {
        english2::OpenSecondEnglishModule, english2::CloseSecondEnglishModule, english2::RecognizeSecondEnglishLine};
    static const LanguageModuleOps kThai = {thai::OpenThaiModule, thai::CloseThaiModule, thai::RecognizeThaiLine};
    static const LanguageModuleOps kArabic = {arabic::OpenArabicModule, arabic::CloseArabicModule,
                                              arabic::RecognizeArabicLine};
    switch (family) {
        case LanguageFamily::English: return &kEnglish;
        case LanguageFamily::WestEuropean: return &kWestEuropean;
        case LanguageFamily::SecondEnglish: return &kSecondEnglish;
        case LanguageFamily::Thai: return &kThai;
        case LanguageFamily::Arabic: return &kArabic;
        // Callers must test for null before using a family's functions.
        default: return nullptr;
    }
}

const LanguageDataServices* BuiltInLanguageDataServices() {
    return &kLanguageData;
}

const DictionaryServices* BuiltInDictionaryServices() {
    return &kDictionary;
}

}  // namespace engine
