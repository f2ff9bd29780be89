#pragma once

// The word under a point of a recognised text line, or the characters over a
// range of its columns, written as phrase records (api/line/phrase_records.h)
// into the caller's buffer; and the character classes word cutting relies
// on.

#include <cstdint>

#include "api/line/line_driver.h"
#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"

namespace engine {

// Records of one recognised line handed to the word steps.
constexpr int32_t kLineCandidateCapacity = 512;
// Units a word's text may need: every record of a line and the 0 unit.
constexpr int32_t kWordTextUnits = kLineCandidateCapacity + 1;

// An empty word box (node convention): the first character sets every edge.
constexpr BoxRect kEmptyWordBox{30000, 0, 0, 30000};

// A letter of the language: the ASCII letters for every code; for codes 6 to
// 25 the letters of the language's code page, for 28 the Arabic letters and
// for 30 the Vietnamese ones.
bool IsLanguageLetter(uint16_t code, int32_t language);
// Neither a letter of the language, an ASCII digit, a CJK character, 0 nor
// 0xFFFF.
bool IsPunctuationMark(uint16_t code, int32_t language);
// Ideographs, the common radicals, hiragana, katakana and the long-vowel mark.
bool IsCJKCharacter(uint16_t code);

// A word found in a list of recognised characters.
struct CollectedWord {
    uint16_t text[kWordTextUnits];  // zero-ended
    BoxRect box;                    // node convention of an image `height` rows high
    int32_t first;                  // list index of the first character taken
    int32_t end;                    // list index where the scan stopped
};

// Scans `list` (ended by a record whose left is -1, at most
// kLineCandidateCapacity records) from index `start` for the next word:
// letters and digits, an apostrophe before a letter, and a mark between two
// letters: on a line with word spaces (`maximumGap` below 7,999) any mark
// that no space separates from them (a hyphen, or a letter read as a mark);
// on a line without, only a hyphen whose gaps to them are at most
// `maximumGap` and not more than twice the gaps beside them. Characters
// before the word are passed over. Returns the number of characters taken
// (0 when none).
int32_t CollectWordAt(int32_t height, int32_t language, int32_t maximumGap, const CharCandidate* list, int32_t start,
                      CollectedWord* word);

// The space width of a recognised line: the narrowest space record's width
// (9,999 without a space) and the maximum gap inside a word it gives.
int32_t LineSpaceWidth(const CharCandidate* list);
int32_t WordGapLimit(int32_t spaceWidth);

// Recognises line `lineIndex` of the tree and writes what (x, y) picks
// (work-image pixels, y from the top): with x2 >= x the characters over the
// columns x to x2; else the word under the point and a second record with
// the word or two after it (x2 = -2: the loose pick, which also takes a
// word just beside the point). Boxes are halved when `doubled` > 0.
// `wordRect` (left, top, right, bottom, may be null) receives the first
// record's box in point mode. 0, -1 (no tree, no memory), -2 (codes 1-4),
// -3 (no such line), -4 (nothing found) or the recognition's status. The
// buffer's first unit is the list end before anything else is done.
int32_t WordUnderPoint(LayoutTree* tree, int32_t lineIndex, int32_t x, int32_t x2, int32_t y, int32_t doubled,
                       BITMAPPTR image, uint32_t modeMask, uint16_t* output, int32_t capacity, int32_t* wordRect);

}  // namespace engine
