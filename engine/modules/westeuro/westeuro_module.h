#pragma once

#include <cstdint>
#include <string>

#include "base/bitmap_record.h"
#include "modules/common/char_node_store.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/lang_module.h"
#include "modules/common/line_recognition.h"

// The West European module: French, German, Dutch, Italian, Spanish, Swedish,
// Portuguese, Norwegian, Danish and Finnish (engine language codes 6-15,
// language index = code - 4, 2-11) read over one 156-class Latin-1 alphabet,
// each language allowed its own accented letters. Module-wide state (the
// mapped word lists, the class tables) lives from Open to Close; the engine
// serialises every call.
//
// Glyph nodes hold class indexes until MapClassesToCodes and Latin-1 codes
// after it. `classMask` is the per-line 156-entry class mask (see
// westeuro_classes.h) and `classFlags` the caller's selection (1 letters,
// 2 digits, 4 marks) with the line's language bit added.
namespace engine::westeuro {

using modules::CandidateList;  // a classification result
using modules::CharNode;
using modules::GlyphRecord;  // the glyph image handed to the classifier
using modules::LayoutTree;
using modules::LineContext;

class WestEuropeanModule {
public:
    // ---- Interface, word lists, classifier record ----------------------
    static bool Open(int16_t languageIndex);
    static int Close();
    static bool LoadDictionary(int16_t languageIndex);
    static void UnloadDictionary();
    static bool CreateClassifiers(LineContext* context);
    static int DestroyClassifiers(LineContext* context);
    // Writes a 16-bit count and the 10-byte entries of the line (at most
    // 512); 1 on success, 0 with the buffer untouched.
    static int RecognizeLine(uint8_t* result, uint16_t classFlags, int16_t languageIndex, BITMAPPTR image);
    // Writes the candidate count, the codes (best first) and a confidence
    // byte: at most 12 bytes. 1 on success.
    static int RecognizeGlyph(uint8_t* out, uint16_t classFlags, int16_t languageIndex, BITMAPPTR image);
    // The mapped main list (null when none), its language and the root-word
    // list, for the word checks.
    static const uint8_t* MainWordList(uint32_t* size = nullptr);
    static int16_t LoadedLanguageIndex();
    static const uint8_t* RootWordList(uint32_t* size = nullptr);

    // ---- Class tables ----------------------------------------------------
    static bool InitClassTables();
    static void FreeClassTables() {}
    static const modules::LangModule& State();

    // ---- Line pipeline ---------------------------------------------------
    static bool RecognizeLineImpl(LineContext& context, BITMAPPTR image, LayoutTree* tree, uint16_t classFlags,
                                  int16_t languageIndex);
    static int IsFragmentedLine(const CharNode* line);
    static bool RemoveNoiseBands(LayoutTree* tree, CharNode* line, int gap);
    static bool MeasureSlant(const CharNode* line);
    static void RescoreMergedGlyphs(LineContext& context, CharNode* line, int W, int H, const uint16_t* classMask,
                                    uint16_t classFlags);
    static void TidySpaces(const modules::LangModule& module, LayoutTree* tree, CharNode* line, int H, int gapLimit);

    // ---- Glyph recognition -----------------------------------------------
    static int16_t RecognizeNode(LineContext& context, CharNode* node, int W, int H, const uint16_t* classMask,
                                 uint16_t classFlags);
    static int16_t RecognizeNodeWithShape(LineContext& context, CharNode* node, int shapeType,
                                          const uint16_t* classMask, uint16_t classFlags);
    static int16_t RecognizeBitmap(LineContext& context, const uint8_t* bitmap, int left, int top, int right,
                                   int bottom, CandidateList* out, int W, int H, const uint16_t* classMask,
                                   uint16_t classFlags);
    static bool RecognizeAllComponents(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                       const uint16_t* classMask, uint16_t classFlags);
    static int16_t ClassifyGlyph(LineContext& context, const GlyphRecord& glyph, CandidateList* out,
                                 const uint16_t* classMask, uint16_t classFlags);
    static int SelectCandidateClasses(const GlyphRecord& glyph, uint16_t* classes, const uint16_t* classMask,
                                      uint16_t classFlags);
    static void CheckLookAlikeShapes(const uint8_t* norm64, const GlyphRecord& glyph, CandidateList* result);
    // The candidate whose accent the mark over the glyph shows comes first
    // among the close ones of its letter; an accented i without a mark apart
    // from its stroke gives way to a close plain stroke.
    static void CheckAccentMarks(const GlyphRecord& glyph, CandidateList* result);

    // ---- Line metrics and position fit -------------------------------------
    static bool EstimateLineMetrics(LineContext& context, CharNode* line, bool enforce, bool remeasure, bool slanted);
    static void MeasureGlyphSize(const CharNode* line, uint16_t* width, uint16_t* height);
    static int ClassFitsPosition(uint16_t cls, uint16_t position, int16_t languageIndex, int candidateIndex);
    static int FirstFittingCandidate(const uint16_t* classes, int count, uint16_t position, int start,
                                     int16_t languageIndex);
    static uint16_t FirstFittingDistance(const uint16_t* classes, const uint16_t* distances, int count,
                                         uint16_t position);
    static int EnforcePositionFit(LineContext& context, CharNode* glyph);

    // ---- Component grouping and word spaces ------------------------------
    static void GroupComponentParts(CharNode* line, LayoutTree* tree, bool s0, uint16_t* labels, int stride, int W,
                                    int H, int n);
    static bool InsertWordSpaces(CharNode* line, LayoutTree* tree, int W, bool slanted);
    // The word gaps measured again once touching glyphs are cut apart.
    static bool RemeasureWordSpaces(CharNode* line, LayoutTree* tree, int W, bool slanted);
    // The gap, in columns, above which the word-space pass separated words
    // on the last line.
    static uint16_t WordGapThreshold();

    // ---- Shape rules -------------------------------------------------------
    static bool ApplyShapeRules(LineContext& context, LayoutTree* tree, CharNode* line, const uint8_t* categories,
                                uint16_t H, uint16_t W, bool slanted, const uint16_t* classMask, BITMAPPTR image,
                                bool passFlag);
    static bool GlyphShapeRules(LineContext& context, LayoutTree* tree, CharNode* glyph, uint8_t expected,
                                uint8_t leftCategory, uint8_t rightCategory, uint16_t H, uint16_t W, bool slanted,
                                bool leftSkipped, const uint16_t* classMask, BITMAPPTR image, bool passFlag);
    static bool TryMergePair(LineContext& context, LayoutTree* tree, CharNode* left, CharNode* right, uint16_t H,
                             uint16_t W, const uint16_t* preferred, int count, bool force, const uint16_t* classMask,
                             bool requireF);
    static bool PromoteIfWithinRatio(CharNode* glyph, uint16_t cls, int ratioTenths);
    static void ForceCandidate(CharNode* glyph, uint16_t cls);
    static void FixWebAddressMarks(CharNode* line, LayoutTree* tree, int W);
    static void ItalianRaisedVowelRule(LineContext& context, CharNode* line);

    // ---- Word-guided stages (their places in the pipeline; they change
    // nothing yet) -----------------------------------------------------------
    // Cuts touching glyphs apart; `deslant` lets a slanted line's glyph be
    // sheared upright first (the first of the pipeline's runs).
    static void SplitTouchingGlyphs(LineContext& context, LayoutTree* tree, bool slanted, const uint16_t* classMask,
                                    BITMAPPTR image, uint16_t classFlags, const uint8_t* wordList, bool deslant);
    // The broken-glyph merge (run twice after the touching-glyph split) and
    // the merge that the word check alone decides; false when a trial union
    // could not be recognised (the pass stops there, merges made stay).
    static bool MergeBrokenGlyphsPass(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                      bool slanted, BITMAPPTR image, const uint16_t* classMask, uint16_t classFlags,
                                      const uint8_t* wordList);
    // A small piece touching the upper right of a glyph, no higher than the
    // glyph, that reads as a small letter with it joins it: the arm of an
    // "r" that the binarisation cut off at a grey join, as hinted serif type
    // draws it at small sizes. False when a union could not be recognised.
    static bool JoinCutArms(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                            const uint16_t* classMask, uint16_t classFlags);
    // A mark the grouping left apart over the middle of a small letter (the
    // tilde or ring of small screen text, a row or two above the letter, or
    // over two touching letters the cuts parted since) joins the letter
    // when the two read as that letter with an accent the language uses.
    // False when a union could not be recognised.
    static bool JoinAccentsOverLetters(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                       const uint16_t* classMask, uint16_t classFlags);
    // A mark over a letter the binarisation broke in two (an "n" with a
    // tilde whose arch was cut: "l", "~", "l"), over the columns where the
    // pieces meet, joins them when the two pieces read as a small letter and
    // all three as that letter with an accent the language uses. False when
    // a union could not be recognised.
    static bool JoinAccentsOverBrokenLetters(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                             const uint16_t* classMask, uint16_t classFlags);
    static bool MergeGlyphsByWordCheck(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                       bool slanted, BITMAPPTR image, const uint16_t* classMask, uint16_t classFlags,
                                       const uint8_t* wordList);
    // The merge passes' rules: this module's class sets, word limits and
    // word check, and its own letter rules over the template's passes; trial
    // unions are read with the class mask and flags (none: the template's
    // recogniser).
    static modules::MergeRules GlyphMergeRules(int W, int H, const uint16_t* classMask, uint16_t classFlags);
    // The word from `node` on (spaces and word-break glyphs skipped before
    // it), its letters lower-cased (at most 31 stored, zero-ended), the node
    // after the space or break glyph that ends it; the number of letters.
    static int WordFromNode(CharNode* node, CharNode** first, CharNode** after, char* text);
    // The word around `left` without its letter (the right neighbour's
    // letter stands at `left`'s index); at most 31 letters.
    static void WordWithUnion(const CharNode* left, char* text, int* index, int* count);
    // Whether the word reads as known with the union (first candidate of
    // `united`) in place of `left` and `right`.
    static bool MergeImprovesWord(LineContext& context, const CharNode* left, const CharNode* right, int sameRowGap,
                                  int limit, const CandidateList& united);
    // Both glyphs could be halves of a double quote mark.
    static bool BothSmallMarks(const CharNode* left, const CharNode* right, int H);

    // True when a glyph was cut.
    static bool SplitGlyphsByWordCheck(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                       bool slanted, BITMAPPTR image, const uint16_t* classMask, uint16_t classFlags,
                                       const uint8_t* wordList, const uint8_t* categories);
    // Cuts one glyph at a thin column for the word-guided split (mode 1-4,
    // `adjusted` its word-adjusted distance); true when it was cut.
    static bool SplitOneGlyphByWordCheck(LineContext& context, LayoutTree* tree, CharNode* glyph, int W, int H,
                                         const uint16_t* columnInk, int adjusted, int mode, const uint16_t* classMask,
                                         uint16_t classFlags, const uint8_t* wordList, bool slanted);
    // Cuts a glyph of a word the word list does not know into the two or
    // three letters set so tight they ran into it, where the pieces read
    // fairly as letters and make the word known; true when a glyph was cut.
    static bool SplitBlobsOfUnknownWords(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                         const uint16_t* classMask, uint16_t classFlags);
    // Measures the glyph's stroke width (0 when it cannot) and tells
    // whether the glyph narrows to a neck thinner than its strokes.
    static bool HasThinNeck(const CharNode* glyph, int* strokeWidth, bool slanted, BITMAPPTR image);
    // Shape tests of the word-guided split (rows from the bitmap's bottom).
    static bool RightStemBroken(const CharNode* glyph);
    static bool HasThinLowerColumn(const CharNode* glyph, int strokeWidth);
    static bool FindRepeatPeriod(const CharNode* glyph, int* period);
    static bool UpperInkRunAcrossCut(const CharNode* glyph, int cut);
    // Whether cutting a capital read as one (code `whole` at `distance`) into
    // pieces read `left` and `right` only takes off its bowl ("D" into "I)").
    static bool CutsOffCapitalBowl(uint16_t whole, uint32_t distance, uint16_t left, uint16_t right);
    // Reads the word from `start` on: its first glyph, the glyph to go on
    // from (null at the line's end) and its text, lower-cased, at most 31
    // characters (`text` holds 32). A slash between two letters belongs to
    // the word when slashInWords. Always 1.
    static int NextWord(CharNode* start, CharNode** first, CharNode** next, char* text, bool slashInWords);
    static void CorrectWordsByDictionary(CharNode* line, LayoutTree* tree, LineContext& context, bool slanted,
                                         const uint8_t* wordList);
    static void NormalizeWordCase(CharNode* line, LayoutTree* tree, bool slanted, const uint8_t* wordList);
    // A letter the loaded language takes only from other languages (names,
    // loan words, stress marks: the Finnish "å", the Dutch "í") gives way to
    // the bare letter or the language's own accented form of it where that
    // was read nearly as well, unless only the word as read is listed.
    static void PreferNativeLetters(CharNode* line, bool slanted);
    static void ApplyWordEditHypotheses(CharNode* line, LayoutTree* tree, const uint8_t* wordList,
                                        int16_t languageIndex);
    static void SplitWordsAtCaseChange(CharNode* line, LayoutTree* tree, bool slanted, int16_t languageIndex);
    static void SplitRunTogetherWords(CharNode* line, LayoutTree* tree, bool slanted, int16_t languageIndex);
    // Small hinted type can round a letter's side bearing up to the line's
    // word gaps ("Va mos a lmo\xE7a r" for "Vamos almo\xE7ar" at 11 px): two
    // or three words in a row, not all of them known, become one where
    // together they make a known word (beside a known part, a word of the
    // main list), each gap between them, glyph to glyph, no wider than the
    // line's middle word gap, every part letters (marks may open the first
    // and close the last) and every part after the first opening with a
    // small letter.
    static void JoinWordsPartedAtLetterGaps(CharNode* line, LayoutTree* tree, int16_t languageIndex);
    static bool CheckPunctuationAndDigits(CharNode* line, LayoutTree* tree, int16_t languageIndex);

    // ---- Context rules (the glyphs hold Latin-1 codes) ---------------------
    // Corrected texts of one word into `hypotheses` (kMaxWordHypotheses
    // entries): -1 no word list, a word of more than 40 letters or nothing
    // found; 0 the word is known; 1 one sure correction; 2 otherwise.
    // `sure`, when given, flags each letter of the word: kSureGlyph when its
    // glyph was read with confidence (such a glyph is never cut into two
    // letters), kAccentShown when the image shows its accent (it is never
    // changed into the bare letter). `open`, when given with `sure`, holds
    // for each letter the letters its glyph's reading leaves open (small,
    // without accents; empty for a glyph read without other candidates): a
    // sure glyph is changed into no letter outside them, though its accent
    // or case may change. kWiderThanOneLetter marks a glyph read "m" that is
    // as wide as two of the line's "n"s (not three) and wider than its other
    // "m"s: it may be cut into two touching letters ("an", "en", "rm").
    static constexpr uint8_t kSureGlyph = 1, kAccentShown = 2, kWiderThanOneLetter = 4;
    static int FindWordEdits(int16_t languageIndex, const char* word, modules::WordHypothesis* hypotheses,
                             int32_t* count, const uint8_t* sure = nullptr, const std::string* open = nullptr);
    // 1 when one multi-letter change made a known word, else 0 (single-letter
    // corrections may have been added).
    static int SearchWordEdits(int16_t languageIndex, const char* word, modules::WordHypothesis* hypotheses,
                               int32_t* count, const uint8_t* sure = nullptr, const std::string* open = nullptr);
    // German "fiir": its "ii" read for u-umlaut; 1 when it applied.
    static int FixGermanFiir(int16_t languageIndex, const char* word, modules::WordHypothesis* hypotheses,
                             int32_t* count);
    // 1 when `code` (between `previous` and `next`) ends a word.
    static int IsWordBreak(int16_t languageIndex, uint16_t previous, uint16_t code, uint16_t next);
    // In each unknown word of more than 3 letters, the first `pattern` pair
    // becomes `replacement` when that makes the word known.
    static void ReplacePairInWord(CharNode* line, int16_t languageIndex, const uint8_t* pattern,
                                  const uint8_t* replacement);

    // ---- Touching-glyph splitting (HasThinNeck above is its neck test) ----
    // Cuts a glyph at its cut columns, or at a thin column; true when split.
    static bool SplitGlyphAtCuts(LineContext& context, LayoutTree* tree, CharNode* glyph, int W, int H,
                                 const uint16_t* classMask, uint16_t classFlags, BITMAPPTR image,
                                 const uint8_t* wordList, int strokeWidth);
    // The columns where the glyph may be cut, ascending; 0-100 of them.
    static int FindCutColumns(uint16_t* cuts, const CharNode* glyph, int W, const uint16_t* inkCounts,
                              const uint16_t* inkSpans);
    // How many of the one or two cut columns to cut at (0-2); a single cut
    // chosen from two is moved to cuts[0].
    static int ChooseCuts(LineContext& context, uint16_t* cuts, int count, const CharNode* glyph, int W, int H,
                          const uint16_t* classMask, uint16_t classFlags);
    // Cuts a glyph in two at its best column of little ink. `mode` 0 for the
    // touching pass, 1-4 for the word-guided split; `baseDistance` is the
    // glyph's fitted distance. True when split.
    static bool SplitAtThinColumn(LineContext& context, LayoutTree* tree, CharNode* glyph, int W, int H,
                                  const uint16_t* inkCounts, uint16_t baseDistance, int mode, const uint16_t* classMask,
                                  uint16_t classFlags, const uint8_t* wordList, int strokeWidth);
    // The lower-cased word around the glyph (at most 31 letters) with the
    // glyph's letter written `repeat` times at `position`; `length` counts
    // the word's letters (0 for none).
    static void WordWithRepeatedLetter(const CharNode* glyph, char* text, int* position, int* length, int repeat);
    // Writes the pieces' letters into `text` at `position`; when the word
    // check accepts the word, lowers each piece's distance to 5/6 and
    // returns true.
    static bool LookupWordWithPieces(uint16_t* distances, const uint16_t* classes, int count, char* text, int position,
                                     const uint8_t* wordList);
};

// Classes often only part of a wider letter (one byte a class, 160 entries).
extern const uint8_t (&kFragmentClassFlags)[160];

// Open and Close in the shape of the engine's language-module table: 1 on
// success.
int OpenWestEuropeanModule(int16_t languageIndex);
int CloseWestEuropeanModule();
// The engine's line call (8-bit class flags).
int RecognizeWestEuropeanLine(uint8_t* buffer, uint8_t classFlags, int16_t languageIndex, BITMAPPTR image);

}  // namespace engine::westeuro
