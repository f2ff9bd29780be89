// Temporary stand-ins for the stages other work brings: each leaves the line
// as it is, so the module links and its frame runs.
#include "modules/english2/english2_module.h"

namespace engine::english2 {

bool SecondEnglishModule::MergeBrokenGlyphsPass(LineContext&, CharNode*, LayoutTree*, int, int, bool, BITMAPPTR,
                                                uint8_t) {
    return true;
}
bool SecondEnglishModule::MergeGlyphsByWordCheck(LineContext&, CharNode*, LayoutTree*, int, int, bool, BITMAPPTR,
                                                 uint8_t) {
    return true;
}
bool SecondEnglishModule::MergedWordFound(LineContext&, const CharNode*, const CharNode*, int, int,
                                          const CandidateList&) {
    return false;
}

void SecondEnglishModule::SplitTouchingGlyphs(LineContext&, LayoutTree*, bool, uint8_t, bool) {}
bool SecondEnglishModule::SplitGlyphsByWordCheck(LineContext&, CharNode*, LayoutTree*, int, int, bool, uint8_t,
                                                 const uint8_t*) {
    return false;
}
bool SecondEnglishModule::SplitWordBonus(uint16_t*, const uint16_t*, int, char*, int) {
    return false;
}

}  // namespace engine::english2
