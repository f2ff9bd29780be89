#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "modules/common/char_node_store.h"
#include "modules/common/lang_module.h"
#include "modules/common/line_recognition.h"

// The Arabic module (engine language code 28): reads one binarised
// right-to-left line at a time and writes one wide entry per letter, with the
// English module opened beside it for the Latin words of the line. Its
// word service maps "dict_ar.dat" from the first Open to the last Close and
// gives the engine's dictionary forms the stems of Arabic words.
//
// The line driver measures a connected line: marks told from letter bodies,
// per-column contours and the pen width, a baseline polyline under every
// body, the heights of the strokes' peaks, cuts where a body narrows to a
// joining stroke on the baseline, and separators between the pieces of
// connected writing. The bodies are then cut into letter parts with their
// positional forms and shape measures, the marks chained to their parts,
// misplaced parts and marks removed, split letters joined again and one
// glyph image built per part. The letter recognition and the closing passes
// keep their places in the driver's table and change nothing yet; letter
// parts are written out with code 0.
//
// A line broken into too many components for its width is mended in the
// caller's image: its components' pixels stay ink, background pinholes are
// filled, and the components are extracted once more.
namespace engine::arabic {

using modules::CharNode;
using modules::LabelImage;
using modules::LayoutTree;
using modules::LineContext;

// ---- Tables ------------------------------------------------------------------

constexpr int kClassCount = 241;
constexpr int kLigatureCount = 70;
constexpr int kBaseLetterEntries = 248;
constexpr int kLookAlikeGroupCount = 11;
constexpr uint16_t kFirstFormClass = 96;  // U+FE80
constexpr uint16_t kFirstLamAlefClass = 213;
constexpr uint16_t kFirstIndicDigitClass = 221;
constexpr uint16_t kFirstHarakaClass = 231;

// The code of each class; the codes of the ligature classes; the code
// written out for each class (the nominal letter of a presentation form;
// entries 241-247 are 0).
extern const std::array<uint16_t, kClassCount> kClassAlphabet;
extern const std::array<uint16_t, kLigatureCount> kLigatureAlphabet;
extern const std::array<uint16_t, kBaseLetterEntries> kBaseLetterMap;
extern const std::array<uint8_t, kClassCount> kClassCategoryTable;
extern const modules::LookAlikeGroup kLookAlikeGroups[kLookAlikeGroupCount];

// ---- The node --------------------------------------------------------------

// Part kinds of a node.
constexpr uint8_t kMarkPart = 0;    // a mark (every separator too)
constexpr uint8_t kLetterPart = 1;  // a letter body

// The Arabic node: the shared node with the per-column arrays and the shape
// measures of a letter part. The three arrays (one entry per column of the
// node's box, malloc'd) belong to the node and go with it.
struct ArabicCharNode : CharNode {
    uint8_t partKind;
    int16_t* baseline;       // baseline row under each column
    uint16_t* upperContour;  // highest row of the component in each column, 0 none
    uint16_t* lowerContour;  // lowest row of the component in each column, 0 none
    uint8_t form;            // 0 isolated, 1 initial, 2 medial, 3 final
    int32_t partCount;
    int32_t markCount;
    uint8_t markSide;
    uint8_t tailShape;
    uint8_t extent;
    uint8_t crossingsWide;
    uint8_t aspect;
    uint8_t rowCrossings;
    uint8_t columnCrossings;
    int32_t rowCrossingRatio;     // 16.16
    int32_t columnCrossingRatio;  // 16.16
    uint8_t footAfterAscender;
    uint8_t ligatureCheck;
    uint16_t presetClass;
    int32_t meanBaseline;
    BoxRect ownBox;
    uint16_t ownValue;
    ArabicCharNode* nextMark;

    static void Prepare(ArabicCharNode* node);
    static void Release(ArabicCharNode* node);
    // Gives the node its three arrays for the width of its box (zeroed),
    // unless it has them; false without memory.
    static bool AllocateColumns(ArabicCharNode* node);
};

inline ArabicCharNode* AsArabic(CharNode* node) {
    return static_cast<ArabicCharNode*>(node);
}
inline const ArabicCharNode* AsArabic(const CharNode* node) {
    return static_cast<const ArabicCharNode*>(node);
}
// A tree of Arabic nodes (its block is made by Create).
// 1.0 in the 16.16 fixed point of the geometry stages.
constexpr int64_t kFixedOne = 65536;

// A node's box height and width, edges included.
inline int32_t CharHeight(const CharNode* n) {
    return std::abs(n->top - n->bottom) + 1;
}
inline int32_t CharWidth(const CharNode* n) {
    return n->right - n->left + 1;
}
// A letter part (a body), not a mark, separator or space.
inline bool IsLetterPartNode(const CharNode* n) {
    return n != nullptr && !n->space && AsArabic(n)->partKind == kLetterPart;
}

inline void UseArabicNodes(LayoutTree* tree) {
    tree->layout = modules::NodeLayoutOf<ArabicCharNode>();
}

// A letter part of `body` over its image columns from .. to, inserted
// between prev and next: the body's label and creation value, its own three
// arrays copied from the body's columns, its box rows from its contours.
// Null when a node or its arrays cannot be had.
CharNode* TakeLetterPart(LayoutTree* tree, CharNode* line, CharNode* prev, CharNode* next, const ArabicCharNode* body,
                         int32_t from, int32_t to);

// ---- Line measures -----------------------------------------------------------

// What the driver's stages measure and hand on (pixels).
struct ArabicLine {
    LineContext* context = nullptr;
    LayoutTree* tree = nullptr;
    CharNode* line = nullptr;
    BITMAPPTR image{};
    LabelImage* labels = nullptr;
    uint8_t options = 0;
    int32_t width = 0, height = 0;  // of the line image
    int32_t penWidth = 0;
    int32_t ascenderHeight = 0, toothHeight = 0;
    int32_t markWidth = 0, markHeight = 0, tallHeight = 0, markSize = 0;
    uint16_t typicalWidth = 0, typicalHeight = 0;
};

// ---- Word list -----------------------------------------------------------------

constexpr int16_t kArabicWordFound = 0;
constexpr int16_t kArabicWordNotFound = -1;
constexpr int16_t kArabicNoWordList = -2;  // no list, or no words of that length
constexpr int kArabicWordMin = 2;
constexpr int kArabicWordMax = 22;
// The longest word the affix rules take (a longer one leaves no stem within
// the list's lengths).
constexpr int kArabicStripMax = 64;

// One affix rule: its pattern number and its trial over a word of `length`
// units; true when a stem was found (then in `stem`, zero-ended).
struct AffixRule {
    int16_t pattern;
    int16_t minLength;
    bool (*apply)(const uint16_t* word, int length, uint16_t* stem);
};
// The rules in the order StripAffixes tries them.
extern const AffixRule kAffixRules[18];

class ArabicModule {
public:
    // ---- Interface ------------------------------------------------------------
    static bool Open(int16_t index);
    static bool Close();
    static uint16_t UseCount();
    static bool CreateClassifiers(LineContext* context);
    static int DestroyClassifiers(LineContext* context);
    // Writes the wide line result (a 16-bit count, then up to 256 entries of
    // 12 bytes: separators as code 32, letter parts with their code, marks
    // left out); false with the buffer untouched.
    static bool RecognizeLine(uint8_t* result, int16_t options, int16_t mode, BITMAPPTR image);
    // The wide result of a line of `height` rows: at most 256 entries,
    // marks left out.
    static void WriteResult(uint8_t* result, const CharNode* line, int height);
    static const modules::LangModule& State();

    // ---- Word list ---------------------------------------------------------------
    // Maps "dict_ar.dat" (index 2) or "dict_eng.dat" (index 1) unless a list
    // is mapped; a list that does not fit its file counts as missing. Other
    // indexes map nothing and give true.
    static bool LoadDictionary(int16_t index);
    static bool UnloadDictionary();
    // 0 listed; -1 not listed, or a length outside 2-22; -2 no list or no
    // words of that length.
    static int16_t LookupWord(const uint16_t* word);
    // The pattern number of the first rule that finds a stem of the word (the
    // stem zero-ended in `stem`, which holds at least the word's length + 2
    // units), or 0.
    static int16_t StripAffixes(int16_t code, const uint16_t* word, uint16_t* stem);

    // ---- Line driver ------------------------------------------------------------
    static bool RecognizeLineImpl(ArabicLine& state);

    // ---- Marks, contours, baseline, peaks, cuts and separators -------------------
    static void SeparateMarks(CharNode* line);
    // The pen width; false when a body's arrays cannot be allocated.
    static bool TraceContours(CharNode* line, const LabelImage& labels, int32_t* penWidth);
    static bool EstimateBaseline(CharNode* line, const LabelImage& labels, int32_t penWidth);
    static bool MeasurePeakHeights(CharNode* line, int32_t penWidth, int32_t imageWidth, int32_t* ascenderHeight,
                                   int32_t* toothHeight);
    static bool CutAtBaselineJoins(LayoutTree* tree, CharNode* line, LabelImage* labels, int32_t penWidth);
    static bool InsertSeparators(LayoutTree* tree, CharNode* line);

    // ---- Letter parts and their measures ----------------------------------------
    // Cuts every body into letter parts with their forms; false when a node
    // cannot be had.
    static bool SegmentLetterParts(LayoutTree* tree, CharNode* line, const LabelImage& labels, int32_t penWidth,
                                   int32_t ascenderHeight, int32_t toothHeight);
    static void EstimateMarkSize(const CharNode* line, int32_t penWidth, int32_t* markWidth, int32_t* markHeight);
    static void OrderMarks(CharNode* line);
    static void MeasureLetterParts(CharNode* line, const LabelImage& labels, int32_t penWidth, int32_t ascenderHeight);
    static int32_t EstimateTallHeight(const CharNode* line, int32_t ascenderHeight, int32_t markHeight);

    // ---- Marks given to their letter parts, and the part images ---------------
    static void AttachMarks(LayoutTree* tree, CharNode* line, int32_t penWidth, int32_t markSize);
    // Removes the parts and marks that lie where no letter can be; false when
    // a separator cannot be taken.
    static bool CheckAttachedMarks(LayoutTree* tree, CharNode* line, int32_t penWidth, int32_t tallHeight,
                                   int32_t markSize);
    // Frees the parts' column arrays and chains each part's marks above, then
    // below (at most 5 a side, `markCount` at most 3).
    // Where the next part runs under an isolated or initial part's end at a
    // join, that stretch becomes a mark of the part; false when a node
    // cannot be had.
    static bool SplitOverhangs(LayoutTree* tree, CharNode* line, const LabelImage& labels, int32_t markWidth);
    static void GroupMarks(CharNode* line);
    // Small parts of one connected piece that segmentation split from one
    // letter joined again.
    static void MergeSmallParts(LayoutTree* tree, CharNode* line, const LabelImage& labels, int32_t penWidth);
    // Raised narrow strokes preset to the apostrophe (one) or the double
    // quote (two, joined); two halves of one narrow isolated letter joined.
    static void MergeNarrowParts(LayoutTree* tree, CharNode* line, const LabelImage& labels, int32_t penWidth,
                                 int32_t markWidth, int32_t markHeight);
    // One byte image per letter part (0 ink, rows from the bottom): the
    // letter in its own columns, its marks and its share of the joining
    // strokes; the part's box becomes the image's. False for a line without
    // children or without memory.
    static bool BuildPartImages(CharNode* line, const LabelImage& labels);
    // Takes the marks out of the line's list (they stay in their chains);
    // false when nothing is left.
    static bool DropAttachedMarks(CharNode* line);
};

// The engine's module table entries.
int OpenArabicModule(int16_t argument);
int CloseArabicModule();
int RecognizeArabicLine(uint8_t* buffer, uint8_t options, int16_t mode, BITMAPPTR image);

}  // namespace engine::arabic
