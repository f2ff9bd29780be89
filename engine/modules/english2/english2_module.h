#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "modules/common/char_node_store.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/lang_module.h"
#include "modules/common/line_recognition.h"
#include "modules/common/word_correction.h"
#include "modules/english2/english2_classed_list.h"

// The second English module: English text (engine code 26) over 62 classes,
// the letters and digits, and numbers (engine code 29, class flags 0x14)
// through a second recogniser of 14 classes. Module-wide state (the two
// mapped word lists, the class tables) lives from the first Open to the last
// Close; the engine serialises every call.
//
// Glyph nodes hold class indexes until MapClassesToCodes and ASCII codes
// after it. `classFlags`: 0x01 letters, 0x02 digits, 0x04 hexadecimal
// digits, 0x10 numeric mode. The call's LineContext carries the 62-class
// record in `first` and the numeric record in `second`; `metrics` holds the
// line's levels and typical glyph size.
namespace engine::english2 {

using modules::CandidateList;
using modules::CharNode;
using modules::GlyphRecord;
using modules::LayoutTree;
using modules::LineContext;
using modules::WordHypothesis;

// Class flags.
constexpr uint8_t kLetterFlag = 0x01, kDigitFlag = 0x02, kHexFlag = 0x04, kNumericFlag = 0x10;
// The class flags the engine passes for code 29.
constexpr uint8_t kNumericModeFlags = 20;

// Word-class mask bits of the classed list, and the mask of a whole word.
constexpr uint16_t kAnyWordClass = 0xFFFF;

class SecondEnglishModule {
public:
    // ---- Interface, word lists, classifier records ----------------------
    static bool Open();
    static int Close();
    static bool LoadPlainWordList();
    static bool LoadClassedWordList();
    static int UnloadDictionary();
    static bool InitClassTables();
    static void FreeClassTables() {}
    static bool CreateClassifiers(LineContext* context);
    static bool DestroyClassifiers(LineContext* context);
    // Writes a 16-bit count and the 10-byte entries of the line (at most
    // 512); true on success, false with the buffer untouched.
    static bool RecognizeLine(uint8_t* result, uint8_t classFlags, BITMAPPTR image);
    // Writes the candidate count, the codes (best first) and a confidence
    // byte; 1 on success, 0 otherwise.
    static int RecognizeGlyph(uint8_t* out, int shapeType, uint8_t classFlags, BITMAPPTR image);
    static uint16_t UseCount();
    // The template state over this module's tables (built on first use).
    static modules::LangModule& State();
    // The mapped lists: null when not loaded.
    static const uint8_t* PlainWordList(uint32_t* size = nullptr);
    static const uint8_t* ClassedWordList(uint32_t* size = nullptr);

    // ---- Line pipeline ------------------------------------------------------
    static bool RecognizeLineImpl(LineContext& context, BITMAPPTR image, LayoutTree* tree, uint8_t classFlags);
    static void DropSpeckComponents(LayoutTree* tree, CharNode* line, int* componentCount);
    static void GroupNumericParts(CharNode* line, LayoutTree* tree, uint16_t* labels, int imageWidth, int imageHeight,
                                  int W, int H);

    // ---- Glyph classification, line metrics, spaces ------------------------
    static int16_t RecognizeNode(LineContext& context, CharNode* node, int W, int H, uint8_t classFlags);
    static int SelectCandidateClasses(const GlyphRecord& glyph, uint16_t* classes, uint8_t classFlags);
    static int16_t ClassifyGlyph(LineContext& context, const GlyphRecord& glyph, CandidateList* out,
                                 uint8_t classFlags);
    // Recognises a box that is not a node (a trial union or piece); false
    // when it cannot be classified.
    static bool RecognizeBitmap(LineContext& context, const uint8_t* bitmap, int left, int top, int right, int bottom,
                                CandidateList* out, int W, int H, uint8_t classFlags);
    static bool RecognizeAllComponents(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                       uint8_t classFlags);
    // The final size test of the template's component grouping: true when
    // the upper and lower part join.
    static bool PartsJoin(const CharNode* upper, const CharNode* lower, int H);
    // The template's joining of glyph parts with PartsJoin as its last test
    // on stacked parts; reads context.line, tree, image, glyphWidth and
    // glyphHeight (W and H).
    static void GroupComponentParts(LineContext& context, bool slanted, uint16_t* labels, int componentCount);
    static bool InsertWordSpaces(CharNode* line, LayoutTree* tree, int W, bool slanted);
    static void RescoreMergedGlyphs(LineContext& context, CharNode* line, int W, int H, uint8_t classFlags,
                                    bool slanted);
    static void TidySpaces(LayoutTree* tree, CharNode* line, int H);
    static bool EstimateLineMetrics(LineContext& context, CharNode* line, bool enforce, bool remeasure, bool slanted);
    static bool ClassFitsPosition(uint16_t cls, uint16_t position);
    static int FirstFittingCandidate(const uint16_t* classes, int count, uint16_t position);
    static uint16_t FirstFittingDistance(const uint16_t* classes, const uint16_t* distances, int count,
                                         uint16_t position);
    static void EnforcePositionFit(LineContext& context, CharNode* node);
    static uint16_t PositionWordOfBox(int left, int top, int right, int bottom, const modules::LineMetrics& levels,
                                      int W, int H, bool slanted);
    static uint16_t ClassifyGlyphPosition(LineContext& context, int left, int top, int right, int bottom,
                                          const CharNode* prev, const CharNode* next, int W, int H, bool slanted);
    static bool MeasureSlant(const CharNode* line);

    // ---- Word look-up and context rules -------------------------------------
    static int LookupWord(const char* text, int listIndex = 0);
    static int LookupClassedWord(const char* text, uint16_t mask);
    // The word from `node` on: its first node, the node after the space that
    // ends it (null at the line's end), its text lower-cased (at most 15
    // letters, `text` holds 16).
    static void NextWord(CharNode* node, CharNode** first, CharNode** after, char* text, bool flag);
    static void CorrectWordsByDictionary(CharNode* line, LayoutTree* tree, LineContext& context, bool slanted);
    static bool TryLetterAlternatives(CharNode* node, char* text, int position, bool flag);
    static void NormalizeWordCase(CharNode* line, LayoutTree* tree, bool flag);
    static void ApplyContextRules(CharNode* line, LayoutTree* tree);
    // -1 no list or too long, 0 the word is known, 1 one sure correction,
    // 2 otherwise; `results` holds 20 hypotheses.
    static int CheckWordWithEdits(const char* word, WordHypothesis* results, int32_t* count);
    static bool StripSuffixes(const char* word, WordHypothesis* stems, int32_t* count);
    static void BuildInflectedForm(char* stem, int rule);
    static bool MisreadSuffixHypotheses(const char* word, WordHypothesis* stems, int32_t* count,
                                        WordHypothesis* corrected);
    static void EditSearch(const char* word, int32_t ruleWord, int32_t baseCost, const WordHypothesis* prior,
                           WordHypothesis* results, int32_t* count);

    // ---- Broken-glyph merging ---------------------------------------------------
    static bool MergeBrokenGlyphsPass(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                      bool slanted, BITMAPPTR image, uint8_t classFlags);
    static bool MergeGlyphsByWordCheck(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                       bool slanted, BITMAPPTR image, uint8_t classFlags);
    static bool MergedWordFound(LineContext& context, const CharNode* q, const CharNode* s, int rowGap, int limit,
                                const CandidateList& merged);
    // The classes the repairs treat apart (the description's repairClasses)
    // and the template's merge rules as this module sets them.
    static const modules::GlyphRepairClasses& RepairClasses();
    static modules::MergeRules GlyphMergeRules();

    // ---- Splitting ------------------------------------------------------------------
    static void SplitTouchingGlyphs(LineContext& context, LayoutTree* tree, bool slanted, uint8_t classFlags,
                                    bool wideGlyphs);
    // True when at least one glyph was cut.
    static bool SplitGlyphsByWordCheck(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                       bool slanted, uint8_t classFlags, const uint8_t* categories);
    static bool SplitWordBonus(uint16_t* scores, const uint16_t* classes, int n, char* text, int index);

    // ---- Shape rules and confusable letters -------------------------------------
    static void ApplyShapeRules(LineContext& context, LayoutTree* tree, CharNode* line, const uint8_t* categories,
                                int typicalHeight, int typicalWidth, bool slanted);
    struct Context {
        uint8_t left = 0, right = 0;
        bool weak = false, walkedLeft = false;
    };
    static Context ContextCategories(const CharNode* glyph, const CharNode* previous, const CharNode* next,
                                     const uint8_t* categories);
    static void ConfusableRules(LineContext& context, LayoutTree* tree, CharNode* glyph, int kind,
                                uint16_t positionFlags, uint8_t left, uint8_t right, int typicalHeight,
                                int typicalWidth, bool slanted, bool walkedLeft);
};

// Open and Close in the shape of the engine's language-module table (1 on
// success), and the engine's line call.
int OpenSecondEnglishModule(int16_t languageIndex);
int CloseSecondEnglishModule();
int RecognizeSecondEnglishLine(uint8_t* buffer, uint8_t classFlags, int16_t languageIndex, BITMAPPTR image);

}  // namespace engine::english2
