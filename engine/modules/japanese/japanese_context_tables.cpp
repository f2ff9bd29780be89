/*
 * Answers questions about single code words for the context passes: kana class, look-alike
 * partner, small form, usual neighbours and size allowance. The kana and kanji lookups first turn
 * the engine word into its Shift-JIS value with SjisValueOf, compare that with constant tables,
 * and pass a resulting code back through Sjis, so callers handle engine words only. The tables are
 * constant and the functions keep no state, so they can be called in any order.
 */
#include <array>
#include <cstdint>

#include "modules/cjk/cjk_code_maps.h"
#include "modules/japanese/japanese_context_rules.h"
#include "modules/japanese/japanese_segment.h"

// The constant tables of the context passes, written as Shift-JIS values
// beside their characters.
namespace engine::japanese {

namespace jctxtables {

// Lead byte of an engine code word (the code itself for single-byte codes)
// and the Shift-JIS value written lead byte first.
constexpr uint16_t SjisValueOf(uint16_t code) {
    return cjk::NationalOfCode(code);
}

// The percent belongs to the glyph itself; BuildSizeAdjust spreads these entries into an array
// indexed by code.
struct SizeAdjustEntry {
    SjisGlyph glyph;
    int8_t percent;
};

constexpr SizeAdjustEntry kSizeAdjustEntries[] = {
    {{0x829F, "ぁ"}, 4}, {{0x82A1, "ぃ"}, 6}, {{0x82A2, "い"}, 4}, {{0x82A3, "ぅ"}, 4}, {{0x82A5, "ぇ"}, 4},
    {{0x82A7, "ぉ"}, 4}, {{0x82B1, "こ"}, 4}, {{0x82C1, "っ"}, 6}, {{0x82C2, "つ"}, 5}, {{0x82C4, "て"}, 3},
    {{0x82C5, "で"}, 3}, {{0x82CC, "の"}, 3}, {{0x82D6, "へ"}, 7}, {{0x82D7, "べ"}, 5}, {{0x82D8, "ぺ"}, 5},
    {{0x82E1, "ゃ"}, 4}, {{0x82E3, "ゅ"}, 4}, {{0x82E5, "ょ"}, 4}, {{0x82EC, "ゎ"}, 4}, {{0x8340, "ァ"}, 4},
    {{0x8341, "ア"}, 3}, {{0x8342, "ィ"}, 4}, {{0x8344, "ゥ"}, 3}, {{0x8346, "ェ"}, 7}, {{0x8347, "エ"}, 5},
    {{0x8348, "ォ"}, 4}, {{0x8352, "コ"}, 5}, {{0x8358, "ス"}, 3}, {{0x835A, "セ"}, 3}, {{0x835C, "ソ"}, 3},
    {{0x8360, "チ"}, 3}, {{0x8362, "ッ"}, 4}, {{0x8363, "ツ"}, 3}, {{0x836A, "ニ"}, 5}, {{0x836B, "ヌ"}, 3},
    {{0x836D, "ノ"}, 3}, {{0x836E, "ハ"}, 5}, {{0x8371, "ヒ"}, 3}, {{0x8374, "フ"}, 3}, {{0x8377, "ヘ"}, 7},
    {{0x8378, "ベ"}, 3}, {{0x8379, "ペ"}, 3}, {{0x837D, "マ"}, 3}, {{0x837E, "ミ"}, 3}, {{0x8381, "メ"}, 3},
    {{0x8382, "モ"}, 3}, {{0x8383, "ャ"}, 3}, {{0x8385, "ュ"}, 6}, {{0x8386, "ユ"}, 5}, {{0x8387, "ョ"}, 4},
    {{0x8388, "ヨ"}, 3}, {{0x838B, "ル"}, 3}, {{0x838C, "レ"}, 3}, {{0x838D, "ロ"}, 5}, {{0x838F, "ワ"}, 3},
    {{0x8391, "ヱ"}, 5}, {{0x8392, "ヲ"}, 3}, {{0x8393, "ン"}, 3}, {{0x8395, "ヵ"}, 3}, {{0x8396, "ヶ"}, 3},
};

// Starts at ぁ: 0x829F gives 130 * 189 + 159 - 24729 = 0, and ァ (0x8340) gives 131 * 189 + 64 -
// 24729 = 94. Trails below 0x9F under lead 0x82 come out negative.
constexpr int IndexOfSjis(uint16_t sjis) {
    return (sjis >> 8) * 189 + (sjis & 0xFF) - 24729;
}

constexpr std::array<int8_t, kKanaSizeAdjustCount> BuildSizeAdjust() {
    std::array<int8_t, kKanaSizeAdjustCount> t{};
    // Kana without an entry keep the 0 from the initialiser. An entry whose index falls outside
    // the array stops the build, because this runs in constant evaluation.
    for (const SizeAdjustEntry& e : kSizeAdjustEntries) t[static_cast<size_t>(IndexOfSjis(e.glyph.sjis))] = e.percent;
    return t;
}
constexpr std::array<int8_t, kKanaSizeAdjustCount> kSizeAdjust = BuildSizeAdjust();
// Pins the index formula to the table: ぁ at 0, ァ at 94, and the last slot empty, since the last
// entry, ヶ, lands at 180.
static_assert(kSizeAdjust[0] == 4 && kSizeAdjust[94] == 4 && kSizeAdjust[183] == 0);

// Kana after which a class is usually small.
constexpr SjisGlyph kSmallAfterClass1[] = {{0x82AB, "き"}, {0x82AC, "ぎ"}, {0x82B5, "し"}, {0x82B6, "じ"},
                                           {0x82BF, "ち"}, {0x82C9, "に"}, {0x82D0, "ひ"}, {0x82D1, "び"},
                                           {0x82D2, "ぴ"}, {0x82DD, "み"}, {0x82E8, "り"}};
constexpr SjisGlyph kSmallAfterClass3[] = {{0x834E, "ク"}, {0x834F, "グ"}, {0x8358, "ス"}, {0x8363, "ツ"},
                                           {0x836B, "ヌ"}, {0x8374, "フ"}, {0x8375, "ブ"}, {0x8376, "プ"},
                                           {0x8380, "ム"}, {0x8359, "ズ"}};
constexpr SjisGlyph kSmallAfterClass4[] = {
    {0x834C, "キ"}, {0x834D, "ギ"}, {0x8356, "シ"}, {0x8357, "ジ"}, {0x8360, "チ"}, {0x8365, "テ"}, {0x836A, "ニ"},
    {0x8371, "ヒ"}, {0x8372, "ビ"}, {0x8373, "ピ"}, {0x837E, "ミ"}, {0x838A, "リ"}, {0x8394, "ヴ"}};

// Compares the Shift-JIS values only, so the argument must be lead byte first, not an engine word.
template <size_t N>
bool HoldsGlyph(const SjisGlyph (&list)[N], uint16_t sjis) {
    for (const SjisGlyph& g : list)
        if (g.sjis == sjis) return true;
    return false;
}

}  // namespace jctxtables

// No code occurs twice in either column, so mapping to kanji and back returns the starting
// katakana.
const std::array<KatakanaKanjiPair, 12> kKatakanaKanjiPairs = {{
    {{0x8347, "エ"}, {0x8D48, "工"}},
    {{0x8349, "オ"}, {0x8DCB, "才"}},
    {{0x834A, "カ"}, {0x97CD, "力"}},
    {{0x835A, "セ"}, {0x8EB5, "七"}},
    {{0x835E, "タ"}, {0x975B, "夕"}},
    {{0x8367, "ト"}, {0x966D, "卜"}},
    {{0x836A, "ニ"}, {0x93F1, "二"}},
    {{0x836B, "ヌ"}, {0x9694, "又"}},
    {{0x836E, "ハ"}, {0x94AA, "八"}},
    {{0x8371, "ヒ"}, {0x99B6, "匕"}},
    {{0x837A, "ホ"}, {0x96D8, "木"}},
    {{0x838D, "ロ"}, {0x8CFB, "口"}},
}};

// The normal column is the search key and must stay free of duplicates, since SmallKanaFormOf
// stops at the first match. ウ and ワ are not keys, so they get class 0, while ゥ and ヮ are found
// under class 7.
const std::array<SmallKanaPair, 21> kSmallKanaPairs = {{
    {1, {0x82E2, "や"}, {0x82E1, "ゃ"}},
    {1, {0x82E4, "ゆ"}, {0x82E3, "ゅ"}},
    {1, {0x82E6, "よ"}, {0x82E5, "ょ"}},
    {2, {0x82C2, "つ"}, {0x82C1, "っ"}},
    {3, {0x8341, "ア"}, {0x8340, "ァ"}},
    {3, {0x8343, "イ"}, {0x8342, "ィ"}},
    {3, {0x8347, "エ"}, {0x8346, "ェ"}},
    {3, {0x8349, "オ"}, {0x8348, "ォ"}},
    {4, {0x8384, "ヤ"}, {0x8383, "ャ"}},
    {4, {0x8386, "ユ"}, {0x8385, "ュ"}},
    {4, {0x8388, "ヨ"}, {0x8387, "ョ"}},
    {5, {0x8363, "ツ"}, {0x8362, "ッ"}},
    {5, {0x8350, "ケ"}, {0x8396, "ヶ"}},
    {5, {0x834A, "カ"}, {0x8395, "ヵ"}},
    {6, {0x82A0, "あ"}, {0x829F, "ぁ"}},
    {6, {0x82A4, "う"}, {0x82A3, "ぅ"}},
    {6, {0x82A6, "え"}, {0x82A5, "ぇ"}},
    {6, {0x82A8, "お"}, {0x82A7, "ぉ"}},
    {6, {0x82ED, "わ"}, {0x82EC, "ゎ"}},
    // Read the other way: the small form is the key.
    {7, {0x8344, "ゥ"}, {0x8345, "ウ"}},
    {7, {0x838E, "ヮ"}, {0x838F, "ワ"}},
}};

// The order of the tests matters: へ べ ぺ (0x82D6 to 0x82D8) lie inside the hiragana range and must
// be caught before it.
int KanaClassOfCode(uint16_t code) {
    if (code == 0) return 0;
    if (code < 0x100) return 8;
    const uint16_t s = jctxtables::SjisValueOf(code);
    if (s == 0x8158 || s == 0x815B || s == 0x81A7) return 2;
    if (s >= 0x82D6 && s <= 0x82D8) return 3;
    if (s >= 0x82A0 && s <= 0x82F1) return 1;
    // The range ends at ヴ (0x8394), so small ヵ and ヶ (0x8395, 0x8396) fall through to class 4.
    if (s >= 0x82F2 && s <= 0x8394) return 2;
    return 4;
}

// Scans one column according to the direction: エ with toKanji gives 工, but エ without it gives 0,
// as it is no kanji of the table.
uint16_t MapKatakanaKanjiLookAlike(uint16_t code, bool toKanji) {
    const uint16_t s = jctxtables::SjisValueOf(code);
    for (const KatakanaKanjiPair& pair : kKatakanaKanjiPairs) {
        if (toKanji && pair.katakana.sjis == s) return Sjis(pair.kanji.sjis);
        if (!toKanji && pair.kanji.sjis == s) return Sjis(pair.katakana.sjis);
    }
    return 0;
}

namespace jctxtables {
// Paired by position with the capitals below; both strings must keep the same order and the length
// of 10 that the loops use.
constexpr char kCaseLookAlikeLower[] = "ckopsuvwxz";
constexpr char kCaseLookAlikeUpper[] = "CKOPSUVWXZ";
}  // namespace jctxtables

uint16_t LatinLowerToUpperLookAlike(uint16_t code) {
    for (int k = 0; k < 10; ++k)
        if (code == static_cast<uint8_t>(jctxtables::kCaseLookAlikeLower[k]))
            return static_cast<uint8_t>(jctxtables::kCaseLookAlikeUpper[k]);
    // For a double-byte code the low byte is the lead byte, so あ gives 0x82 and not a letter.
    return code & 0xFF;
}

uint16_t LatinUpperToLowerLookAlike(uint16_t code) {
    for (int k = 0; k < 10; ++k)
        if (code == static_cast<uint8_t>(jctxtables::kCaseLookAlikeUpper[k]))
            return static_cast<uint8_t>(jctxtables::kCaseLookAlikeLower[k]);
    return code & 0xFF;
}

// A caller that needs only the class may pass null for form. つ (0x82C2) returns 2 and writes the
// engine word of っ; っ itself returns 0.
int SmallKanaFormOf(uint16_t code, uint16_t* form) {
    const uint16_t s = jctxtables::SjisValueOf(code);
    for (const SmallKanaPair& pair : kSmallKanaPairs) {
        if (code > 0xFF && pair.normal.sjis == s) {
            if (form != nullptr) *form = Sjis(pair.form.sjis);
            return pair.smallClass;
        }
    }
    if (form != nullptr) *form = 0;
    return 0;
}

// Looks at the previous kana alone: き with class 1 is true, き with class 4 is false, because class
// 4 lists katakana.
bool IsSmallKanaContext(uint16_t previous, int smallClass) {
    if (previous <= 0xFF) return false;
    const uint16_t s = jctxtables::SjisValueOf(previous);
    switch (smallClass) {
        case 1: return jctxtables::HoldsGlyph(jctxtables::kSmallAfterClass1, s);
        case 3: return jctxtables::HoldsGlyph(jctxtables::kSmallAfterClass3, s);
        case 4: return jctxtables::HoldsGlyph(jctxtables::kSmallAfterClass4, s);
        // Classes 2, 5, 6 and 7 have no list of preceding kana, so they get no support from the
        // context here.
        default: return false;
    }
}

// The result can be negative other than -1, or lie past the size table: 0x8260 gives -63. Callers
// must check both bounds before indexing.
int KanaTableIndex(uint16_t code) {
    if (code <= 0xFF) return -1;
    const int lead = code & 0xFF;
    if (lead != 0x82 && lead != 0x83) return -1;
    return jctxtables::IndexOfSjis(jctxtables::SjisValueOf(code));
}

int KanaSizeAdjustOf(uint16_t code) {
    const int k = KanaTableIndex(code);
    // Both bounds are needed, as lead 0x83 with a high trail byte runs past 183.
    if (k < 0 || k >= kKanaSizeAdjustCount) return 0;
    return jctxtables::kSizeAdjust[static_cast<size_t>(k)];
}

}  // namespace engine::japanese
