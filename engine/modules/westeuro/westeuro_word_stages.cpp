#include "modules/westeuro/westeuro_module.h"

// The word-guided stages of the line pipeline: merging broken glyphs and
// the word-checked merge and split. Each has its place in the pipeline
// already and leaves the line as it finds it for now.
namespace engine::westeuro {

bool WestEuropeanModule::MergeBrokenGlyphsPass(LineContext&, CharNode*, LayoutTree*, int, int, bool, BITMAPPTR,
                                               const uint16_t*, uint16_t, const uint8_t*) {
    return true;
}

void WestEuropeanModule::MergeGlyphsByWordCheck(LineContext&, CharNode*, LayoutTree*, int, int, bool, BITMAPPTR,
                                                const uint16_t*, uint16_t, const uint8_t*) {}

bool WestEuropeanModule::SplitGlyphsByWordCheck(LineContext&, CharNode*, LayoutTree*, int, int, bool, BITMAPPTR,
                                                const uint16_t*, uint16_t, const uint8_t*, const uint8_t*) {
    return false;
}

}  // namespace engine::westeuro
