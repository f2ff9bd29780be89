#include "modules/westeuro/westeuro_module.h"

// The word-guided stages of the line pipeline: splitting touching glyphs,
// merging broken ones, the word-checked merge and split, word correction and
// the context passes. Each has its place in the pipeline already and leaves
// the line as it finds it for now.
namespace engine::westeuro {

void WestEuropeanModule::SplitTouchingGlyphs(LineContext&, LayoutTree*, bool, int, const uint16_t*, BITMAPPTR, uint16_t,
                                             const uint8_t*, int, int) {}

void WestEuropeanModule::CorrectWordsByDictionary(CharNode*, LayoutTree*, LineContext&, bool, const uint8_t*) {}

void WestEuropeanModule::NormalizeWordCase(CharNode*, LayoutTree*, bool, const uint8_t*) {}

void WestEuropeanModule::ApplyWordEditHypotheses(CharNode*, LayoutTree*, const uint8_t*, int16_t) {}

void WestEuropeanModule::SplitWordsAtCaseChange(CharNode*, LayoutTree*, bool, int16_t) {}

void WestEuropeanModule::SplitRunTogetherWords(CharNode*, LayoutTree*, bool, int16_t) {}

bool WestEuropeanModule::CheckPunctuationAndDigits(CharNode*, LayoutTree*, int16_t) {
    return true;
}

}  // namespace engine::westeuro
