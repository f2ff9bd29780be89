#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/bitmap_record.h"
#include "modules/common/char_node_store.h"
#include "modules/common/module_word_list.h"
#include "modules/common/prototype_classifier.h"

// The frame every language module repeats: Open/Close with a use count, the
// class tables built at the first Open, the module's mapped word list, the
// per-call classifier records and the word functions over recognised nodes.
// A module describes itself with a ModuleDescription (its classes, look-alike
// groups, classifier sets, word-list files and hooks) and keeps one LangModule
// instance as its module-wide state.
namespace engine::modules {

// The most classes a module may have (the Thai module's 1,109 classes,
// padded).
constexpr int kMaxModuleClasses = 1120;
constexpr int kMaxWordText = 25;

struct LangModule;
struct CandidateList;
struct LineContext;
struct WordCorrectionTables;
struct WordHypothesis;
struct CharNode;

// What the shape rules tell a module's class rules about a glyph: the
// context mask (0, 1 letters, 8 digits), its position flags, the categories
// of its neighbours and the line's measures.
struct ClassRuleInput {
    uint8_t mask = 0;
    uint16_t positionFlags = 0;
    uint16_t left = 0, right = 0;
    int glyphHeight = 0, glyphWidth = 0;
    bool slant = false;
    bool walkedLeft = false;
};

// The stages of the line pipeline that a module brings itself; a null entry
// is passed over. The closing pass's result is the pipeline's result.
struct LineHooks {
    // False when a recognition of a union failed (the pipeline goes on).
    bool (*mergeStrokePairs)(LineContext& context);
    void (*splitAtCaseChange)(LineContext& context);
    void (*splitJoinedWords)(LineContext& context);
    bool (*fixBracketsDigitsQuotes)(LineContext& context);
    // The module's class rules, run by the shape rules on every glyph that
    // is not a mark judged by its geometry; may unite the glyph with its
    // right neighbour.
    void (*applyClassRules)(LineContext& context, CharNode* node, const ClassRuleInput& input) = nullptr;
    // Reads a badly cut word node again from runs of its segments 0..last
    // (cumulative right edges from the node's left edge) and writes the best
    // reading back as character nodes; 1 when it did. Offered to the
    // module's own stages; the shared pipeline does not run it.
    int (*searchWordLattice)(LineContext& context, CharNode* node, int lastSegment, const int16_t* rightEdges,
                             int widthEstimate, int heightEstimate, int16_t languageIndex) = nullptr;
    // True when a glyph of `line` is rather two touching glyphs however
    // well it reads (its box too wide for its reading): the touching pass
    // then tries it as a pair of letters, each piece reading fairly.
    bool (*triesAsPair)(const LangModule& module, const CharNode* line, const CharNode* node) = nullptr;
    // True when two neighbours stay apart although their union would make
    // the word known: the word alone does not outweigh the ink (each reading
    // clearly, the union reading far worse).
    bool (*keepsApartForWord)(const LangModule& module, const CharNode* r, const CharNode* s,
                              int unionDistance) = nullptr;
    // True when a glyph of `line` is much wider than the line's other glyphs
    // of its reading: the merge passes keep apart pieces whose union would
    // be such a glyph.
    bool (*widerThanItsReading)(const LangModule& module, const CharNode* line, const CharNode* node) = nullptr;
};

// Roles a class plays in the shared line stages: bits of
// ModuleDescription::classRoles.
enum ClassRole : uint8_t {
    kSlantStrokeRole = 1,        // upright strokes that show whether a line is italic
    kPositionAnchorRole = 2,     // glyphs whose box fixes the line's reference rows
    kPositionReferenceRole = 4,  // fallback references for the reference rows
    kPositionAmbiguousRole = 8,  // classes whose shape says little about their position
    kReplaceableRole = 16,       // the second classifier set may replace these
    kReplacingRole = 32,         // the second classifier set is believed for these
};

// Output codes of the classes the glyph repairs treat apart (zero-terminated
// strings of codes).
struct GlyphRepairClasses {
    const char* brokenLeft;      // may be the left piece of a broken glyph
    const char* brokenRight;     // may be the right piece of a broken glyph
    const char* wordSeparators;  // end a word for the merge passes
    const char* looseLeft;       // relax one acceptance rule of a merge
};

// Class sets of the shape rules: bits of ModuleDescription::ruleClasses.
enum RuleClass : uint8_t {
    kGeometryMarkClass = 1,  // marks judged by their geometry alone
    kStopMarkClass = 2,      // a neighbour search that meets one reports no category
    kAmbiguousClass = 4,     // neighbours not trusted for their category
    kContextClass = 8,       // first classes whose context weighs more
};

// Gap classes of ModuleDescription::gapClasses, read by the word-space stage.
enum GapClassValue : uint8_t { kGapLetter = 0, kGapRound = 1, kGapVerticalStroke = 2 };

// Everything a module tells the shared stages about itself. Every table is
// the module's own; the shared stages have none to fall back on. A module
// without its shape props, gap classes or class roles does not open; null
// mark lists mean that the module has no mark classes.
struct ModuleDescription {
    int32_t classCount;
    const uint16_t* alphabet;      // output code of each class
    const uint8_t* kindBits;       // 1 letter, 2 digit, 4 mark or symbol
    const uint8_t* categories;     // category byte of each class
    const LookAlikeGroup* groups;  // look-alike groups
    int32_t groupCount;
    const ClassifierTables* sets;  // classifier sets 0 and 1
    int32_t featureLength;
    int32_t projectedLength;
    int32_t candidatesKept;
    uint8_t shift;
    // Word-list file names by language index (1-based); null entries and
    // indexes beyond the count map nothing.
    const char* const* wordListFiles;
    int32_t wordListFileCount;
    // Language index whose list carries word-class masks (0: none).
    int16_t maskedIndex;
    // One-letter words found whenever a list is mapped (zero-terminated).
    const char* oneLetterWords;
    // Affix stripping consulted by CheckWord when a word is not listed
    // (null: none); returns 0 when a stem was found.
    int16_t (*stripAffixes)(LangModule& module, int16_t index, const char* word);
    // The module's own line stages (null: none).
    const LineHooks* lineHooks;
    // Class sets and confusions of the word corrections (null: words are
    // not corrected).
    const WordCorrectionTables* wordCorrection;

    // Per-class rule tables (classCount entries each).
    const uint16_t* shapeProps;  // ClassShapeProps: where each class sits on a line
    const uint8_t* gapClasses;   // GapClassValue of each class
    const uint8_t* classRoles;   // ClassRole bits of each class
    const uint8_t* ruleClasses;  // RuleClass bits of each class (null: none)
    // The classes a small or a flat mark glyph is classified against, in the
    // order they are tried.
    const uint16_t* smallMarkClasses;
    int32_t smallMarkCount;
    const uint16_t* flatMarkClasses;
    int32_t flatMarkCount;
    // Classes the merging and splitting of glyphs treat apart, by their
    // output codes (null: the module does not repair glyphs).
    const GlyphRepairClasses* repairClasses = nullptr;
};

// Lookups in a module's tables; a class outside the module, or a table the
// module does not have, gives 0 / false.
uint16_t ClassCode(const ModuleDescription& description, uint16_t cls);
// The class whose output code is `code`; classCount when the module has none.
uint16_t ClassWithCode(const ModuleDescription& description, uint16_t code);
uint16_t ClassShapeProps(const ModuleDescription& description, uint16_t cls);
uint8_t ClassGapValue(const ModuleDescription& description, uint16_t cls);
bool HasClassRole(const ModuleDescription& description, uint16_t cls, ClassRole role);
uint8_t ClassCategory(const ModuleDescription& description, uint16_t cls);
bool IsLetterClass(const ModuleDescription& description, uint16_t cls);

// A module's own word checks in the split passes; a null entry leaves the
// template's (the module's CheckWord over LangModule::NextWord's words).
struct SplitWordChecks {
    // 1 when the word list holds the word.
    int (*checkWord)(LineContext& context, const char* text) = nullptr;
    // The word from `start` on, as LangModule::NextWord finds it.
    void (*nextWord)(CharNode* start, CharNode** first, CharNode** after, char* text, bool slant) = nullptr;
    // Writes the letters of the pieces' classes into `text` from `index` on;
    // true, with the pieces' scores lowered, when the word is known.
    bool (*pieceWordBonus)(uint16_t* scores, const uint16_t* classes, int count, char* text, int index) = nullptr;
};

// The per-call working record of a recognition call.
struct LineMetrics {
    int16_t top = 0, xHeight = 0, baseline = 0, descender = 0;
    int16_t typicalWidth = 0, typicalHeight = 0;
    // The middle top of the glyphs read as small letters (x-height classes),
    // 0 when fewer than two are.
    int16_t smallLetterTop = 0;
};

// What the binarisation measured of the picture whose lines are being read,
// handed to every line a module reads until it is replaced. Lines of a
// picture the engine did not binarise itself (a caller's 1-bit image), and
// lines read without a caller that says, leave it unknown.
struct LineConditions {
    bool known = false;
    bool noisy = false;    // grain enough to be smoothed before binarisation
    bool blurred = false;  // edges soft enough to be sharpened
    bool doubled = false;  // read at twice the picture's size
};
// Installs the conditions of the lines read from now on and returns the ones
// it replaces (a ScopedInjection setter).
LineConditions SetLineConditions(LineConditions conditions);
LineConditions CurrentLineConditions();

// The grey picture whose work image the lines being read are cut from: its
// pixels (8, 24 or 32 bits a pixel, rows stored bottom-up as a bitmap's),
// the rectangle the work image was made of (rows counted down from the
// picture's top, ends included) and the work image's scale (1, or 2 for a
// doubled one). Unknown (null pixels) for a caller's 1-bit picture and for
// callers that do not say. Installed as the line conditions are.
struct PictureGrey {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, bitCount = 0;
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    int32_t scale = 1;
};
PictureGrey SetPictureGrey(PictureGrey grey);
PictureGrey CurrentPictureGrey();

// The grey under the line image being read: a byte a pixel of that image
// (the picture's pixel each one was made from, 0 ink, 255 white paper), in
// its rows as the glyph boxes count them (row 0 the lowest), and `below`
// rows more under its row 0 (the line image ends at the lowest ink the
// threshold kept: a comma's dropped tail lies under it). The plane holds
// height + below rows of width bytes, its first the lowest. The rules that
// judge a small mark look there for ink the threshold dropped (a comma's
// faint tail). Null pixels when the line has no grey.
struct LineGrey {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    int32_t below = 0;
};
LineGrey SetLineGrey(LineGrey grey);
LineGrey CurrentLineGrey();

// One classifier's settings with its own candidate list.
struct ClassifierRecord : ClassifierParams {
    std::vector<ClassCandidate> storage;
};

// A classifier record with the module's settings; the second form for a
// prototype set of other classes and shift (a module's numeric set).
std::unique_ptr<ClassifierRecord> NewClassifierRecord(const ModuleDescription& description);
std::unique_ptr<ClassifierRecord> NewClassifierRecord(const ModuleDescription& description, int32_t classCount,
                                                      uint8_t shift);

// The refinements of part joining (LangModule::JoinComponentParts) made
// since the committed Latin classifier tables were trained. The reading path
// takes them all; the glyph trainer cuts its lines without them
// (glyphsamples::LinePlan::earlierPartJoining), so that the committed tables
// come out of it again byte for byte: each of them cuts some of its line
// glyphs otherwise, and tables trained on those glyphs read worse.
struct PartJoining {
    // A small mark on the baseline under the arm or bar of the letter before
    // it ("r." and "T." of small type) is not joined to that letter.
    bool markUnderOverhang = true;
    // A small dot over a stem whose box a hook widens (the dot of "j") is
    // measured against the stem's top rows, as the dot of "i" is.
    bool dotOverStem = true;
    // The line's last small bit after a letter broken in two is kept.
    bool lastBitAfterBrokenLetter = true;
    // The parts of a colon, a semicolon, and a question or exclamation mark
    // join across the wider gaps such marks leave between their parts.
    bool markPartsApart = true;
};

// Everything one recognition call works on, handed to every stage and hook:
// the module and its tables, the classifier records, the line being
// recognised with the caller's arguments, and what the pipeline has measured
// so far.
struct LineContext {
    LangModule* module = nullptr;
    std::unique_ptr<ClassifierRecord> first;   // prototype set 0
    std::unique_ptr<ClassifierRecord> second;  // prototype set 1
    LineMetrics metrics;

    LayoutTree* tree = nullptr;
    CharNode* line = nullptr;
    BITMAPPTR image{};
    uint8_t classFlags = 0;  // 1 letters, 2 digits, 4 marks and symbols
    int16_t languageIndex = 0;
    bool slant = false;  // the line is italic
    // What the binarisation measured of the line's picture.
    LineConditions conditions;
    // The grey under the line image, as large as it (or none).
    LineGrey grey;
    // The pipeline's current typical glyph width and height (W and H).
    int glyphWidth = 0, glyphHeight = 0;
    // Which refinements of part joining the line's glyphs are cut with.
    PartJoining partJoining;
    // The line cannot be read: its glyphs are a guess, reported with the
    // lowest confidence (JudgeLineReading).
    bool unreadable = false;
    // A module's own recogniser of the repair passes' trial glyphs (pieces
    // and unions of glyphs), `trialData` its arguments; null for the
    // template's recogniser.
    bool (*recognizeTrial)(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out,
                           int widthEstimate, int heightEstimate) = nullptr;
    const void* trialData = nullptr;
    // A module's own word checks of the split passes (null: the template's).
    const SplitWordChecks* splitWords = nullptr;
    // A module's own position word of a trial glyph's box on the line's rows
    // (null: the template's ClassifyBoxPosition).
    uint16_t (*boxPosition)(int left, int top, int right, int bottom, const LineMetrics& rows, int widthEstimate,
                            int heightEstimate, bool slant) = nullptr;
};

struct LangModule {
    explicit LangModule(const ModuleDescription& description) : description(description) {}

    const ModuleDescription& description;
    uint16_t useCount = 0;
    int16_t listIndex = 0;  // language index whose list is mapped
    ModuleWordList wordList;
    uint8_t categories[kMaxModuleClasses] = {};
    uint8_t lookAlikeCount[kMaxModuleClasses] = {};
    uint16_t lookAlikes[kMaxModuleClasses][kMaxLookAlikes] = {};

    // Lifecycle.
    bool Open(int16_t languageIndex);
    int Close();
    bool InitClassTables();
    void FreeClassTables() {}
    bool CreateClassifiers(LineContext* context) const;
    int DestroyClassifiers(LineContext* context) const;

    // Word list, read from the engine's resource directory.
    bool LoadDictionary(int16_t languageIndex);
    int UnloadDictionary();
    int16_t LookupWord(int16_t languageIndex, const char* word, uint16_t mask) const;
    int CheckWord(int16_t languageIndex, const char* word);
    int CheckWordSigned(int16_t languageIndex, const char* word) { return CheckWord(languageIndex, word) ? 1 : -1; }

    bool IsLookAlike(uint16_t cls, uint16_t other) const;
    // 100 x distance / first distance of the first candidate after the first
    // that is not a look-alike of the first class, at most 255; 255 when
    // there is no such candidate. A first distance of 0 (a glyph matching a
    // prototype exactly) counts as 1.
    uint8_t CandidateGapRatio(const CharNode& node) const;
    // The node's first candidate is a capital its place rules out: measured
    // within the x-height band, with no fitting candidate near enough to
    // take its place.
    bool CapitalRuledOut(const CharNode& node, const LineMetrics& rows) const;

    // Recognition calls. RecognizeLine writes the line result (a 16-bit
    // count, then 10-byte entries: code, confidence, left, right, top, bottom
    // with rows counted from the image's top) and returns 1, or returns 0 and
    // leaves the buffer untouched. RecognizeGlyph writes count, codes and the
    // first candidate's confidence.
    int RecognizeLine(uint8_t* result, uint8_t classFlags, int16_t languageIndex, BITMAPPTR image);
    int RecognizeGlyph(uint8_t* result, uint16_t shapeKind, uint8_t classFlags, int16_t languageIndex, BITMAPPTR image);
    int RecognizeGlyphImpl(LineContext& context, CharNode* node, uint16_t shapeKind);

    // The line pipeline over context.image, context.tree and the caller's
    // arguments in the context, and its stages.
    bool RecognizeLineImpl(LineContext& context);
    static void SortLineChars(LayoutTree* tree, CharNode* line);
    static void DropTinyComponents(LayoutTree* tree);
    static void DropSpecks(LayoutTree* tree, CharNode* line, int* count);
    static void LabelsToByteImage(const uint16_t* labels, uint8_t* bytes, int width, int height, int stride);
    static bool BuildNodeBitmaps(CharNode* line, const uint16_t* labels, int width, int height);
    // With `spareDots` a dot over a stem of its strip (the dot of an "i" or
    // a "j" in a strip with no tall letter) is no stray band (the reading
    // path; the glyph trainer cuts its lines without it).
    static bool RemoveStrayBands(LineContext& context, int gapLimit, bool spareDots = false);
    static uint8_t IsLineSlanted(const LineContext& context, const uint16_t* labels, int width, int height);
    // `finalTest`, when given, is a module's last word on two parts one above
    // the other that the shared tests would join (`upper` the one with the
    // higher top; H the typical glyph height).
    using PartsJoinTest = bool (*)(const CharNode* upper, const CharNode* lower, int H);
    static void JoinComponentParts(LineContext& context, uint8_t slanted, uint16_t* labels, int componentCount,
                                   PartsJoinTest finalTest = nullptr);
    void TrimJoinedGlyphs(LineContext& context) const;
    static int32_t InkGapLeftOf(const CharNode* earlier, const CharNode* later, const uint16_t* labels, int width);
    bool RecognizeAllComponents(LineContext& context) const;
    bool InsertWordSpaces(LineContext& context);
    bool EstimateLineMetrics(LineContext& context, int resolve, bool measure) const;
    void MapClassesToCodes(CharNode* line) const;

    // Glyph repairs (a failed recognition of a trial ends the pass).
    void SplitTouchingGlyphs(LineContext& context, int pass, bool wide);
    // Parts a full stop that meets the glyph before it at a corner or beside
    // its foot; `mergedToo` also tries glyphs the merge passes made whole.
    void DetachCornerStops(LineContext& context, bool mergedToo = false);
    // A low mark that hugs the letter after it and stands apart from the
    // glyph before it is a piece of that letter broken off in binarisation
    // (the hook of a "J" at small sizes, read as a stop or comma in the gap
    // after a figure): it is united with the letter when the union reads as
    // the same letter at least as well.
    void UniteFootPieces(LineContext& context);
    bool MergeBrokenGlyphsPass(LineContext& context);
    // Unites neighbours inside unknown words when the union makes the word
    // known.
    bool MergeByWordList(LineContext& context);
    // Cuts glyphs whose reading is unsure at their best ink valley; true when
    // at least one glyph was cut.
    bool SplitUnsureGlyphs(LineContext& context);
    void ApplyShapeRules(LineContext& context, int round);

    // Word corrections against the word list (first classes still class
    // indexes, except in CorrectWordsByHypotheses, which runs on codes).
    // With the line's `rows`, a capital is never tried for a glyph of a small
    // letter's size, and a first candidate that is such a capital
    // (CapitalRuledOut) gives way to the candidates that fit.
    int TrySubstitution(CharNode* node, const char* word, int position, bool slant, int16_t languageIndex,
                        const LineMetrics* rows = nullptr);
    // The candidates of `node` (their places among its candidates, nearest
    // first) that TrySubstitution may put for `letter` of a word of `length`
    // letters; `widen` (in 128ths of the first distance) takes them from
    // farther.
    std::vector<int> WordLetterCandidates(const CharNode* node, char letter, int length, bool slant,
                                          const LineMetrics* rows, uint32_t widen) const;
    void CorrectWordsByDictionary(LineContext& context);
    void HarmoniseWordCase(LineContext& context);
    // The capital that begins a listed word of small letters gives way to
    // its small letter when the glyph's place shows one (short and hanging
    // below the baseline: "y"), or inside a sentence when the glyph fits the
    // small letter nearly as well (a step of HarmoniseWordCase; `text` the
    // word in small letters).
    void LowerCapitalOfSmallWord(LineContext& context, CharNode* first, const char* text, int n);
    void ApplyAddressRules(LineContext& context);
    void CorrectWordsByHypotheses(LineContext& context);
    // Corrections of one word's text: -1 no list, word too long or nothing
    // found; 0 the word is known; 1 one hypothesis of cost 0; 2 otherwise.
    int WordHypotheses(int16_t languageIndex, const char* word, WordHypothesis* list, int32_t* count);
    int GenerateWordHypotheses(int16_t languageIndex, const char* word, WordHypothesis* list, int32_t* count);

    // Character-gap threshold of the last line whose word spaces were set.
    uint16_t charGapLimit = 0;

    // Word walk over recognised nodes (first classes still class indexes).
    int NextWord(CharNode* start, CharNode** first, CharNode** after, char* text, bool slant) const;
};

// 2 for "A"-"Z", 1 for "a"-"z", 0 otherwise.
int LetterCase(uint8_t c);
int CountDigits(const char* word);
// Whether a code of the Latin code pages is a letter: a-z, A-Z, the letters
// of Latin-1 (not the signs of multiplication and division) and those of
// Windows-1252's upper half.
bool IsCodePageLetter(uint16_t code);
// 0 when `code` belongs to a word (letters, digits, "(", "/", "\", and an
// apostrophe between two letters), else 1.
int IsWordSeparator(uint16_t previous, uint16_t code, uint16_t next);
int IsWordBreakWithBrackets(uint16_t code);
int IsNumberBreak(uint16_t code);

}  // namespace engine::modules
