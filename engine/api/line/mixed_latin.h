#pragma once

// Mixed CJK and Latin lines. A CJK line recogniser reads every glyph as a
// character of its code set, so Latin words, numbers and addresses inside a
// Chinese, Japanese or Korean line come back as poor CJK look-alikes. With
// the mixed class flag the line is read by its CJK recogniser, tested for
// Latin content, read again by the English module on a copy when it holds
// some, and the two readings are merged character by character.

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "base/recog_mode.h"
#include "postproc/linepost/line_utils.h"

namespace engine {

// The merges' views of a character: its best code (0 with no candidate) and
// that code's distance (0xFFFF with none), a box's width and height, and
// whether a code is an ASCII letter or digit.
inline uint16_t MixTopCode(const LayoutNode* c) {
    return c->cand.count > 0 ? c->cand.codes[0] : 0;
}
inline uint16_t MixTopDist(const LayoutNode* c) {
    return c->cand.count > 0 ? c->cand.dist[0] : 0xFFFF;
}
inline int32_t MixBoxWidth(const BoxRect& b) {
    return b.right - b.left + 1;
}
inline int32_t MixBoxHeight(const BoxRect& b) {
    return b.top - b.bottom + 1;
}
inline bool MixLetterOrDigit(uint16_t code) {
    return IsLatinLetter(code) || IsAsciiDigit(code);
}

// Character classes of a code under a language code (1 Big5, 2 GB,
// 3 Shift-JIS, 4 KS X 1001): 0 Big5 ideograph, 1 GB ideograph, 2 Shift-JIS
// kana or kanji (the CJK classes), 3 ASCII digit, 4 symbol (ASCII
// punctuation, Big5 or GB symbol), 5 ASCII letter, 6 anything else (KS X
// 1001 codes included).
constexpr uint16_t kMixClassBig5 = 0, kMixClassGb = 1, kMixClassSjis = 2, kMixClassDigit = 3, kMixClassSymbol = 4,
                   kMixClassLetter = 5, kMixClassOther = 6;
uint16_t CharClassOfCode(uint16_t code, uint16_t codeType);

// Whether the CJK reading of a line (characters in left-to-right order)
// looks like it holds Latin text: true with *reason 1 (letters and digits),
// 2 (an ideograph between two wide, even gaps) or 3 (a glyph too wide for
// the line's ideographs); *reason is untouched on false. When the letter and
// digit test does not decide, every character's attribute word is set to its
// class.
bool NeedsLatinPass(LayoutNode* line, uint16_t codeType, int32_t imageWidth, int32_t* reason);

// A mixed reading always reads the line with the CJK recogniser: options
// asking for mixed text (class flag 0x100) of a CJK code without its CJK
// class (0x10, or 0x20 for Simplified Chinese; a mode word with class 1 alone
// makes such options) get the code's own class, so that a Simplified line is
// read with the GB code set and merged by the GB rules.
void GiveMixedReadingCjkClass(RecogModeOptions* options);

// Capital and x-height of a Latin reading's sure letters; 0 when none.
void LatinLetterHeights(const LayoutNode* line, int32_t* capHeight, int32_t* xHeight);
// Shift-JIS kind of an engine code: 2 kana (and 々, ー, 〒), 3 other
// double-byte, 0 single-byte, -1 for code 0.
int16_t SjisKindOfCode(uint16_t code);
// Mean width and height of a line's clear, squarish double-byte characters;
// 0 and 0 when none.
void CjkGlyphMeanSize(const LayoutNode* line, int32_t* meanWidth, int32_t* meanHeight);

// The first lines of the two readings, when tree and options are given and
// both lines hold characters; false (nothing to merge) otherwise.
inline bool MixReadingLines(const LayoutTree* tree, LayoutNode* cjkGroup, LayoutNode* latinGroup,
                            const RecogModeOptions* options, LayoutNode** cjkLine, LayoutNode** latinLine) {
    if (tree == nullptr || cjkGroup == nullptr || latinGroup == nullptr || options == nullptr) return false;
    *cjkLine = cjkGroup->child;
    *latinLine = latinGroup->child;
    return *cjkLine != nullptr && *latinLine != nullptr && (*cjkLine)->child != nullptr &&
           (*latinLine)->child != nullptr;
}

// The merges: the CJK reading (first line of cjkGroup) takes the Latin
// reading's characters (first line of latinGroup) where they are the better
// reading. Horizontal lines (orientation 0 or 2) and the other orientations.
// The Latin reading is emptied only when it replaces the CJK reading whole.
void MergeLatinReadingHorizontal(LayoutTree* tree, LayoutNode* cjkGroup, LayoutNode* latinGroup,
                                 const RecogModeOptions* options);
void MergeLatinReadingVertical(LayoutTree* tree, LayoutNode* cjkGroup, LayoutNode* latinGroup,
                               const RecogModeOptions* options);

// Moves src's characters under dst in their order (dst's own are released)
// and gives dst src's box, value and work words. Needs no node.
void MoveLineReading(LayoutTree* tree, LayoutNode* dst, LayoutNode* src);

// List markers "(A)" to "(E)" and "(c)" of the Latin reading put into the
// CJK reading where it read them as CJK characters.
void RepairBracketedLetters(LayoutTree* tree, LayoutNode* cjkLine, LayoutNode* latinLine);

// X-position ranges of Latin text to transfer: the CJK characters inside
// are replaced by the Latin ones. `vertical` selects the other-orientation
// form (spaces released only under Latin characters, no step back, inserted
// characters with the Latin-pass attribute word).
struct MixedRange {
    int32_t left;
    int32_t right;
};
void TransferLatinRanges(LayoutTree* tree, LayoutNode* cjkLine, const LayoutNode* latinLine, const MixedRange* ranges,
                         int32_t count, int16_t language, bool vertical);

}  // namespace engine
