// Cutting touching glyphs apart on a line of the second English module: the
// template's touching pass and its pass over unsure glyphs, with this
// module's recogniser, word walk and plain word list.
#include "modules/common/glyph_repairs.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"
#include "modules/english2/english2_repair_scope.h"

namespace engine::english2 {

void SecondEnglishModule::SplitTouchingGlyphs(LineContext& context, LayoutTree* tree, bool slanted, uint8_t classFlags,
                                              bool wideGlyphs) {
    if (tree == nullptr) return;
    // The pass measures every line itself.
    const RepairScope scope(context, context.line, tree, context.glyphWidth, context.glyphHeight, slanted, classFlags);
    context.module->SplitTouchingGlyphs(context, 0, wideGlyphs);
}

bool SecondEnglishModule::SplitGlyphsByWordCheck(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                                 bool slanted, uint8_t classFlags, const uint8_t*) {
    if (line == nullptr) return false;
    // The class categories are the module's own (the description's).
    const RepairScope scope(context, line, tree, W, H, slanted, classFlags);
    return context.module->SplitUnsureGlyphs(context);
}

bool SecondEnglishModule::SplitWordBonus(uint16_t* scores, const uint16_t* classes, int n, char* text, int index) {
    bool digit = false;
    for (int i = 0; i < n; ++i) {
        // A class outside the alphabet has no letter: no word.
        if (classes[i] >= kClassCount) return false;
        uint16_t code = kClassAlphabet[classes[i]];
        if (code >= 'A' && code <= 'Z') code = static_cast<uint16_t>(code + 32);
        text[index + i] = static_cast<char>(code);
        digit = digit || ClassCategories()[classes[i]] == 8;
    }
    if (digit || LookupWord(text, 0) != kWordFound) return false;
    for (int i = 0; i < n; ++i) scores[i] = static_cast<uint16_t>(scores[i] * 5 / 6);
    return true;
}

}  // namespace engine::english2
