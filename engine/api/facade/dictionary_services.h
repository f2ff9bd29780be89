#pragma once

// The dictionary-form and prefix-prediction calls that the facade serves to
// the application. The word lists and rules behind them live in the
// post-processing directory (api/built_in_services.cpp); without them both
// calls fail.

#include <cstdint>

namespace engine {

struct DictionaryServices {
    // Writes the dictionary form of the zero-ended word into `output` (at
    // most outputCapacity units, zero included) and returns 1; 0 when the
    // word has none; -2 when the language cannot be loaded; -1 otherwise.
    int (*prototypeWord)(uint32_t modeMask, const uint16_t* word, uint16_t* output, int32_t outputCapacity);
    // Writes at most maxCount predictions, each a length unit followed by
    // that many units, then a zero unit, within outputCapacity units.
    // Negative on failure.
    int (*prefixPrediction)(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t outputCapacity,
                            int16_t maxCount);
};

// Installs the services (null: none). Returns the services installed before.
const DictionaryServices* SetDictionaryServices(const DictionaryServices* services);
const DictionaryServices* InstalledDictionaryServices();

}  // namespace engine
