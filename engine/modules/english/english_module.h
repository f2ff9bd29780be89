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
    // node's left edge) and writes the best reading back as character nodes
    // in front of the node, which keeps the last glyph. The estimates are
    // the recogniser's; the language index selects the word-class masks and
    // (1, English) the suffix pass. 1 when a reading was written back; 0,
    // with the line as it was, when the arguments are outside the search
    // (more than 80 segments, edges not rising or beyond the node, a context
    // without classifier records) or memory ran short. Also the module's
    // `searchWordLattice` line hook.
    static int SearchWordLattice(modules::LineContext& context, modules::CharNode* node, int lastSegment,
                                 const int16_t* rightEdges, int widthEstimate, int heightEstimate,
                                 int16_t languageIndex);
    // The word-list look-up as a closeness score: 0 when the word is listed
    // with a class mask that meets `mask` (and for any one-letter word); the
    // word's length when it is listed under other classes; otherwise the
    // longest beginning (+1) it shares with a listed word of its length, at
    // least 1; -2 without a list or words of that length, or for a length
    // outside 2-25. Letter case is ignored. `flag`, when given, is cleared.
    static int16_t WordCloseness(int16_t languageIndex, const char* word, uint16_t mask, uint8_t* flag = nullptr);
    // The affix rules of StripAffixes scored with WordCloseness: 0 when a
    // stem is listed exactly; the score of a -ness or -less stem; otherwise
    // the best score of the stems tried (kNoStemScore when none was);
    // kNoStemScore for words outside 3-29 letters.
    static constexpr int16_t kNoStemScore = -1;
    static int16_t StripAffixesCloseness(int16_t languageIndex, const char* word);
    // Unites strokes inside unknown words into the "n", "m" or "h" they were
    // broken off; false when a recognition of a union failed.
    static bool MergeStrokePairs(modules::LineContext& context);
    // A glyph much wider than the line's other glyphs of its reading, tried
    // as a touching pair (stroke_pairs.cpp).
    static bool TriesAsPair(const modules::LangModule& module, const modules::CharNode* line,
                            const modules::CharNode* node);
    // A glyph a third wider and two columns more than the line's other
    // glyphs of its reading or breadth (an "n" beside the line's "n", "h"
    // and "u"): part of TriesAsPair.
    static bool WiderThanItsReading(const modules::LangModule& module, const modules::CharNode* line,
                                    const modules::CharNode* node);
    // Such a glyph read "n", "h" or "u", whose breadth the line's arches
    // measure well: what the merge passes keep apart (the
    // `widerThanItsReading` hook).
    static bool ArchWiderThanTheLines(const modules::LangModule& module, const modules::CharNode* line,
                                      const modules::CharNode* node);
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
