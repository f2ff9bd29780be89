#pragma once

#include <cstdint>

#include "base/box_rect.h"
#include "base/layout_tree.h"
#include "modules/japanese/japanese_line_state.h"

// The last stages of the Japanese line recogniser, on the line's character
// nodes: the chosen characters written back as the line's children, a
// kana's plain, voiced (゛) and semi-voiced (゜) forms chosen by the small
// marks in its upper right, a kana put into the script (hiragana or
// katakana) of both its neighbours, and space characters between Latin
// words. Codes are engine code words (Shift-JIS, lead byte in the low byte).
namespace engine::japanese {

// ---------------------------------------------------------------------------
// Write-back.

// The line's children become the characters of charPath: nodes are added at
// the front when the path is longer (as many as the tree can give), each
// child takes its hypothesis's box and candidates (keeping its own 16-bit
// value; a first 〇 becomes '0'), and the children after the last one
// written are released.
void WriteCharacterNodes(JapaneseLineState* state);

// ---------------------------------------------------------------------------
// Sound marks.

// A small ink component in a character's upper right, read as a character.
struct UpperRightComponent {
    uint16_t codes[5];  // its first five candidates (0 past the count)
    BoxRect box;        // node convention
    int16_t value;
};
// The most components taken, and the most a character may hold at all.
constexpr int kMaxUpperRightComponents = 32;
constexpr int kMaxCharComponents = 64;

// The apostrophe, ',', '-', '.', '^' and '`': what the strokes of a voiced
// mark read as.
bool IsMarkLikeCode(uint16_t code);

// Of the ink components of a character box, those in its upper-right
// quadrant (left >= the box's middle column, bottom >= its middle row) at
// most a fifth of the box wide plus 2, and at least 2 wide and high
// (right - left, top - bottom). The number written to `out`
// (kMaxUpperRightComponents slots), or 0 when more than kMaxCharComponents
// components are given or more than kMaxUpperRightComponents qualify.
int SelectUpperRightComponents(const BoxRect& charBox, const BoxRect* components, int count, BoxRect* out);

// Lists the ink components inside charBox on the line image, keeps those of
// SelectUpperRightComponents and reads each one alone (no context, the
// line's character size). The number recorded in `components`
// (kMaxUpperRightComponents slots); 0 when there is no image, the list
// cannot be built or holds too many components.
int RecognizeUpperRightComponents(JapaneseLineState* state, const BoxRect& charBox, UpperRightComponent* components);

// What reads a character's upper-right components (the line's image and
// classifier in use; tests give them by hand).
class UpperRightReader {
public:
    virtual ~UpperRightReader() = default;
    // The components of the character at charBox (kMaxUpperRightComponents
    // slots); their number.
    virtual int Read(const BoxRect& charBox, UpperRightComponent* components) = 0;
};

// The sound-mark choice on every character node of the line; the
// components are read only for kana with a mark form.
void FixSoundMarksInLine(LayoutNode* line, UpperRightReader* reader);
// The same on the state's line, with its image and classifier; nothing on a
// vertical line (flow 1).
void FixSoundMarksByComponents(JapaneseLineState* state, int32_t flow);

// A kana whose code carries a voiced or semi-voiced mark (が ... ぽ, ガ ... ポ).
bool IsSoundMarkedKana(uint16_t code);
// The kana without its mark (が → か, ぽ → ほ, ガ → カ); any other code as
// it is.
uint16_t UnmarkedKanaOf(uint16_t code);
// Two codes of one kana that differ only in their sound mark (か/が, は/ば/ぱ).
bool SameKanaOtherMark(uint16_t a, uint16_t b);
// The number of ink components in the upper right of a box on the line
// image (as SelectUpperRightComponents, specks included), or -1 when they
// cannot be listed (no image, no memory, more than kMaxCharComponents
// components).
int CountUpperRightComponents(const BITMAPPTR& image, const BoxRect& box);
// A first candidate with a sound mark whose glyph holds no component in its
// upper right (upperRight 0) has no mark: the first later candidate that is
// a kana without one, within an eighth of the first distance, is put first
// (ジ read for ッ becomes ツ, which the small-kana pass then sizes). True
// when the list changed.
bool DropUnseenSoundMark(CandidateList* cand, int upperRight);
// The same on every character of the state's path, measured on its image;
// nothing on a vertical line (flow 1) or without an image.
void DropUnseenSoundMarks(JapaneseLineState* state);

// ---------------------------------------------------------------------------
// Kana script.

// Shift-JIS hiragana 829F-82F1 and katakana 8340-8396 (engine code words).
bool IsHiraganaCode(uint16_t code);
bool IsKatakanaCode(uint16_t code);

// A kana of a look-alike pair (う ウ, か カ, き キ, せ セ, こ コ, に ニ, へ ヘ,
// も モ, や ヤ, り リ) between two kana of the other script takes their script
// (katakana カ becomes the kanji 力; ニ between hiragana and に, も, や between
// katakana stay).
void FixKanaScriptInLine(LayoutNode* line);
// A katakana ヒ (or the kanji 匕 of its shape) with no katakana or ー beside
// it is the particle と when と is among its candidates within an eighth of
// the first distance (と read ヒ at a line's ends and before kanji).
void FixLoneKatakanaLookAlikes(LayoutNode* line);
// Both on the state's line; nothing on a vertical line (flow 1).
void FixKanaScriptByNeighbours(JapaneseLineState* state, int32_t flow);

// ---------------------------------------------------------------------------
// Word spaces.

// Spacing classes, written into each character node's attribute word.
constexpr uint32_t kSpacingKanaKanji = 0;
constexpr uint32_t kSpacingDigit = 2;
constexpr uint32_t kSpacingPunctuation = 3;
constexpr uint32_t kSpacingLetter = 4;
constexpr uint32_t kSpacingOther = 5;
uint32_t SpacingClassOf(uint16_t code);

// Lines with this many children or more get no word spaces.
constexpr int kMaxSpacedChildren = 129;

// The gap before a child and whether the child is not a letter or digit.
struct WordGapRecord {
    int16_t gap;
    int32_t notLetter;
};
// The gap above which a space goes between two Latin words, from the gaps
// before letters and digits (notLetter 0) and the longest run of letters
// and digits.
int16_t WordGapThreshold(const WordGapRecord* records, int count, int longestRun);

// Labels the line's children with their spacing classes and inserts a space
// node (one candidate ' ' at distance 1999) into each wide gap between
// letters and digits. 1 done (also with nothing inserted or 129 children or
// more), 0 with no line, no memory or when the tree's node pool runs out (the
// spaces inserted so far stay).
int InsertWordSpacesInLine(LayoutTree* tree, LayoutNode* line);
int InsertWordSpaces(JapaneseLineState* state);

}  // namespace engine::japanese
