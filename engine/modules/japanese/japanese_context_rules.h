#pragma once

#include <array>
#include <cstdint>

#include "modules/japanese/japanese_line_state.h"

// The context passes of the Japanese line recogniser: after the line rules,
// look-alike codes (katakana and kanji of one shape, ず and す, 問 and 間,
// marks and Latin letters) are settled by their neighbours' codes, three
// dots become an ellipsis, Latin case and dashes follow the line, and kana
// small against their neighbours take their small form. A pass changes a
// character by putting a code first in its candidate list; only the dot pass
// changes the path. Codes are engine code words (Shift-JIS, lead byte low).
namespace engine::japanese {

// A table entry written as its Shift-JIS value (lead byte first) beside the
// character it stands for (UTF-8), so that the tables read as text; a test
// decodes every value through CP932 and compares.
struct SjisGlyph {
    uint16_t sjis;
    const char* text;
};

// Kana class of a code: 0 for 0; 1 hiragana あ..ん; 2 katakana ァ..ヴ and
// 々 ー 〒; 3 へ べ ぺ; 8 single-byte; 4 any other double-byte code (ぁ too).
// Classes 2 and 3 are the kana class of the rules.
int KanaClassOfCode(uint16_t code);
inline bool IsKanaClass(int kanaClass) {
    return (kanaClass & 2) != 0 && kanaClass < 4;
}

// The twelve katakana and the kanji of the same shape.
struct KatakanaKanjiPair {
    SjisGlyph katakana;
    SjisGlyph kanji;
};
extern const std::array<KatakanaKanjiPair, 12> kKatakanaKanjiPairs;
// The partner of a code of the pairs (katakana to kanji when toKanji, kanji
// to katakana otherwise); 0 for any other code.
uint16_t MapKatakanaKanjiLookAlike(uint16_t code, bool toKanji);
// 'c' 'k' 'o' 'p' 's' 'u' 'v' 'w' 'x' 'z' and their capitals; any other
// code gives its low byte.
uint16_t LatinLowerToUpperLookAlike(uint16_t code);
uint16_t LatinUpperToLowerLookAlike(uint16_t code);

// A normal kana and the form the small-kana pass gives it, by class 1..7
// (class 7 is read the other way: a small ゥ or ヮ becomes the normal one).
struct SmallKanaPair {
    int8_t smallClass;
    SjisGlyph normal;
    SjisGlyph form;
};
extern const std::array<SmallKanaPair, 21> kSmallKanaPairs;
// The class (1..7) of a code with its form written to *form, or 0 with 0.
int SmallKanaFormOf(uint16_t code, uint16_t* form);
// True when `previous` is a kana after which class smallClass is usually
// small (きゃ, クァ, キャ, ...).
bool IsSmallKanaContext(uint16_t previous, int smallClass);

// Index of a kana-row code into the size adjustments: lead * 189 + trail -
// 24729 for lead byte 0x82 or 0x83, else -1.
int KanaTableIndex(uint16_t code);
constexpr int kKanaSizeAdjustCount = 184;
// The percent a kana's neighbour is allowed above the normal small-kana
// threshold (0 outside the table).
int KanaSizeAdjustOf(uint16_t code);

// The passes, in the order ApplyContextRules runs them.
void FixCodesByNeighbours(JapaneseLineState* state);
void FixMarksByShape(JapaneseLineState* state);
void JoinDotsToEllipsis(JapaneseLineState* state);
void FixLatinCaseAndDashes(JapaneseLineState* state);
void MakeSmallKanaBySize(JapaneseLineState* state);

}  // namespace engine::japanese
