#pragma once

#include <cstdint>

#include "modules/common/lang_module.h"

// The English module: English (engine language codes 1-5), Indonesian (27)
// and Malay (31). Language index 1 English ("dict_eng.dat"), 2 Indonesian
// ("dict_id.dat"), 3 Malay ("dict_my.dat"). Module-wide state lives from the
// first Open to the last Close; the engine serialises every call.
namespace engine::english {

class EnglishModule {
public:
    static bool Open(int16_t languageIndex);
    static int Close();

    static bool CreateClassifiers(modules::LineContext* context);
    static int DestroyClassifiers(modules::LineContext* context);

    // 0 found, -1 not found, -2 no list or no words of that length.
    static int16_t LookupWord(int16_t languageIndex, const char* word, uint16_t mask);
    // 1 when the word or (English) one of its stems is listed.
    static int CheckWord(int16_t languageIndex, const char* word);
    // 0 when a stem of the word was found, -1 otherwise.
    static int16_t StripAffixes(int16_t languageIndex, const char* word);

    // The English list read in the plain layout (offered; nothing calls it).
    static bool LoadPlainWordList();
    static void UnloadPlainWordList();

    // The line and glyph recognition calls (result layouts in
    // modules/common/lang_module.h): 1 when the result was written.
    static int RecognizeLine(uint8_t* result, uint8_t classFlags, int16_t languageIndex, BITMAPPTR image);
    static int RecognizeGlyph(uint8_t* result, uint16_t shapeKind, uint8_t classFlags, int16_t languageIndex,
                              BITMAPPTR image);

    // Reads a badly cut word again from its segments 0..lastSegment
    // (rightEdges[i]: the right edge of segment i as an offset from the
    // node's left edge) and writes the best reading back as character nodes.
    // 1 when a reading was written back; 0 when the arguments are outside
    // the search (more than 80 segments, edges beyond the node) or memory
    // ran short (the glyphs written back by then stay).
    static int SearchWordLattice(modules::LineContext& context, modules::CharNode* node, int lastSegment,
                                 const int16_t* rightEdges, int widthEstimate, int heightEstimate,
                                 int16_t languageIndex);
    // Unites strokes inside unknown words into the "n", "m" or "h" they were
    // broken off; false when a recognition of a union failed.
    static bool MergeStrokePairs(modules::LineContext& context);
    // Closing passes of a recognised line (candidates hold codes).
    static void SplitAtCaseChange(modules::LineContext& context);
    static void SplitJoinedWords(modules::LineContext& context);
    static bool FixBracketsDigitsQuotes(modules::LineContext& context);
    // The class rules the shared shape rules run on every glyph that is not
    // a mark judged by its geometry.
    static void ApplyClassRules(modules::LineContext& context, modules::CharNode* node,
                                const modules::ClassRuleInput& input);

    static modules::LangModule& State();
    static const modules::ModuleDescription& Description();
};

// Open and Close in the shape of the engine's language-module table
// (int results): 1 on success.
int OpenEnglishModule(int16_t languageIndex);
int CloseEnglishModule();

}  // namespace engine::english
