/*
 * Translates between character codes and the class indexes a script's classifier uses, in both
 * directions. A script's classes run in a fixed order of blocks (ideographs, extra ideographs,
 * symbols, letters, digits, punctuation) bounded by its ClassRanges. Ideographs are computed from
 * the rows of the national encoding, with the gaps between levels closed up, while the other
 * blocks come from tables or plain offsets. Codes pass through NationalOfCode before the
 * arithmetic and through CodeOfNational on the way back. The two extended functions at the end
 * pick the block and call the per-script mappings, so each pair of functions must stay an exact
 * inverse.
 */
#include "modules/cjk/cjk_code_maps.h"

#include <array>
#include <cstddef>

namespace engine::cjk {

// An entry's position is its class number less extraEnd, so entries can't be reordered or inserted
// without changing which prototypes a code refers to. The order is not ascending, so the table has
// to be searched linearly.
const uint16_t kTraditionalSymbols[102] = {
    0xA142, 0xA143, 0xA14B, 0xA1A5, 0xA1A6, 0xA1A7, 0xA1A8, 0xA1A9, 0xA1AA, 0xA1AB, 0xA1AC, 0xA15F, 0xA160, 0xA167,
    0xA168, 0xA169, 0xA16A, 0xA16B, 0xA16C, 0xA16D, 0xA16E, 0xA16F, 0xA170, 0xA171, 0xA172, 0xA173, 0xA174, 0xA175,
    0xA176, 0xA177, 0xA178, 0xA179, 0xA17A, 0xA17B, 0xA17C, 0xA1D1, 0xA1D2, 0xA1D3, 0xA1D8, 0xA1D9, 0xA1DA, 0xA1AF,
    0xA1B0, 0xA1B1, 0xA1C0,
    // circled and parenthesised numbers one to ten
    0xC6A1, 0xC6A2, 0xC6A3, 0xC6A4, 0xC6A5, 0xC6A6, 0xC6A7, 0xC6A8, 0xC6A9, 0xC6AA, 0xC6AB, 0xC6AC, 0xC6AD, 0xC6AE,
    0xC6AF, 0xC6B0, 0xC6B1, 0xC6B2, 0xC6B3, 0xC6B4,
    // Roman numerals, capital then small
    0xA2B9, 0xA2BA, 0xA2BB, 0xA2BC, 0xA2BD, 0xA2BE, 0xA2BF, 0xA2C0, 0xA2C1, 0xA2C2, 0xC6B5, 0xC6B6, 0xC6B7, 0xC6B8,
    0xC6B9, 0xC6BA, 0xC6BB, 0xC6BC, 0xC6BD, 0xC6BE,
    // brackets
    0xA1B3, 0xA1B4, 0xA1B5, 0xA1B6, 0xA1B7, 0xA1B8, 0xA1B9, 0xA1BA, 0xA1BB, 0xA1BC, 0xA1BD, 0xA1BE, 0xA1BF, 0xC6D1,
    0xC6D2, 0x85D0, 0xC8E0};

const uint16_t kSimplifiedSymbols[83] = {
    0xA1A2, 0xA1A3, 0xA1AD, 0xA1AE, 0xA1AF, 0xA1B0, 0xA1B1, 0xA1E5, 0xA3E0, 0xA3A7, 0xA1BE, 0xA1BF, 0xA1BC, 0xA1BD,
    0xA1B6, 0xA1B7, 0xA1B4, 0xA1B5, 0xA1B8, 0xA1B9, 0xA1BA, 0xA1BB, 0xA1C1, 0xA1C2, 0xA1C0, 0xA1DC, 0xA1DD, 0xA1D9,
    0xA1F9, 0xA1EC,
    // circled numbers, parenthesised numbers, parenthesised ideographs, Roman numerals
    0xA2D9, 0xA2DA, 0xA2DB, 0xA2DC, 0xA2DD, 0xA2DE, 0xA2DF, 0xA2E0, 0xA2E1, 0xA2E2, 0xA2C5, 0xA2C6, 0xA2C7, 0xA2C8,
    0xA2C9, 0xA2CA, 0xA2CB, 0xA2CC, 0xA2CD, 0xA2CE, 0xA2E5, 0xA2E6, 0xA2E7, 0xA2E8, 0xA2E9, 0xA2EA, 0xA2EB, 0xA2EC,
    0xA2ED, 0xA2EE, 0xA2F1, 0xA2F2, 0xA2F3, 0xA2F4, 0xA2F5, 0xA2F6, 0xA2F7, 0xA2F8, 0xA2F9, 0xA2FA,
    // geometric shapes and the rest
    0xA1F0, 0xA1F1, 0xA1F7, 0xA1F8, 0xA1F2, 0xA1EE, 0xA1EF, 0xA1F3, 0xA1F4, 0xA1F5, 0xA1F6, 0xA1D0, 0xA6E1};

const uint16_t kJapaneseSymbols[28] = {0x81DC, 0x81DD, 0x81DE, 0x878A, 0x878C, 0x815A, 0x878B, 0x8840, 0x8841, 0x8842,
                                       0x8843, 0x8844, 0x8845, 0x8175, 0x8176, 0x8142, 0x81CA, 0x81C7, 0x8740, 0x8741,
                                       0x8742, 0x8743, 0x8744, 0x8745, 0x8746, 0x8747, 0x8748, 0x8749};

// KS X 1001 codes of ※ ― … ○ ｜ ～ ‘ ’ · ° (EUC-KR).
const uint16_t kKoreanSymbols[10] = {0xA1D8, 0xA1AA, 0xA1A6, 0xA1DB, 0xA3FC, 0xA2A6, 0xA1AE, 0xA1AF, 0xA1A4, 0xA1C6};

namespace {

// Skips the small kana, the katakana ヘ, ベ and ペ, whose hiragana counterparts stay in the table,
// and 0x837F, which is not a Shift JIS trail byte. Changing the list shifts the class of every
// later kana.
constexpr bool IsExcludedKana(uint16_t n) {
    constexpr uint16_t kSkipped[] = {0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5,
                                     0x82EC, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8377, 0x8378,
                                     0x8379, 0x837F, 0x8383, 0x8385, 0x8387, 0x838E};
    for (uint16_t s : kSkipped)
        if (s == n) return true;
    return false;
}

// Hiragana go in before katakana, which keeps the array ascending as the binary search in
// FindSortedCode needs.
constexpr std::array<uint16_t, 144> MakeKana() {
    std::array<uint16_t, 144> kana{};
    int i = 0;
    for (uint16_t n = 0x82A0; n <= 0x82F1; ++n)
        if (!IsExcludedKana(n)) kana[static_cast<size_t>(i++)] = n;
    // The bound drops surplus codes silently, and a shortfall would leave zeros at the end that
    // break the ascending order; the assertion on CountKana rules out both.
    for (uint16_t n = 0x8341; n <= 0x8394; ++n)
        if (!IsExcludedKana(n) && i < 144) kana[static_cast<size_t>(i++)] = n;
    return kana;
}

// Counts without the bound of 144 that MakeKana applies, so a changed skip list shows up here: 82
// - 9 = 73 hiragana and 84 - 13 = 71 katakana.
constexpr int CountKana() {
    int i = 0;
    for (uint16_t n = 0x82A0; n <= 0x82F1; ++n) i += IsExcludedKana(n) ? 0 : 1;
    for (uint16_t n = 0x8341; n <= 0x8394; ++n) i += IsExcludedKana(n) ? 0 : 1;
    return i;
}
static_assert(CountKana() == 144, "73 hiragana and 71 katakana");

// The lookups take their loop bounds and offsets from ClassRanges, not from the arrays, so a table
// shorter than its range would be read past its end.
static_assert(kTraditionalRanges.symbolEnd - kTraditionalRanges.extraEnd == 102);
static_assert(kSimplifiedRanges.symbolEnd - kSimplifiedRanges.extraEnd == 83);
static_assert(kJapaneseRanges.symbolEnd - kJapaneseRanges.extraEnd == 28);
static_assert(kKoreanRanges.symbolEnd - kKoreanRanges.extraEnd == 10);
static_assert(kJapaneseRanges.classCount - kJapaneseRanges.digitEnd == kJapanesePunctuationCount);
// The subtracted 1 is the terminating zero of the string.
static_assert(sizeof(kPunctuationChars) - 1 == kPunctuationCount);
static_assert(sizeof(kLetterChars) - 1 == kLetterCount);

constexpr bool Big5Trail(int t) {
    return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE);
}
constexpr bool EucTrail(int t) {
    return t >= 0xA1 && t <= 0xFE;
}
constexpr bool SjisTrail(int t) {
    return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
}

}  // namespace

extern const std::array<uint16_t, 144> kJapaneseKana = MakeKana();

// The table must be ascending. A count of zero gives -1, as the loop is never entered.
int FindSortedCode(const uint16_t* table, int count, uint16_t code) {
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (table[mid] == code) return mid;
        if (table[mid] < code) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

int32_t TraditionalCodeToClass(uint16_t code) {
    const int n = NationalOfCode(code), lead = n >> 8, trail = n & 0xFF;
    // Trail bytes need their own test because the range check looks at the whole code: 0xA4A0
    // would otherwise fold to t = 126 and share a class with 0xA47E. The gap from 0xC67F to 0xC93F
    // must also give -1, since the symbol table holds codes such as 0xC6A1 that are looked up only
    // after this mapping fails.
    if (n < 0xA440 || n > 0xF9DC || (n > 0xC67E && n < 0xC940) || !Big5Trail(trail)) return -1;
    // Closes the hole between 0x7E and 0xA1, leaving 157 consecutive positions a row.
    const int t = trail <= 0x7E ? trail : trail - 34;
    int k = lead * 157 + t - 25812;
    // The second level follows the first without a gap: 0xC67E gives 5400, and 0xC940 gives 5809
    // at first, then 5401 with the larger offset, 408 less.
    if (k > 5400) k = lead * 157 + t - 26220;
    return k;
}

uint16_t TraditionalClassToCode(int32_t cls) {
    if (cls < 0 || cls > 13059) return kNoCode;
    // Puts the 408 skipped positions back: class 5401 becomes 5809 = 37 * 157 + 0, hence lead 0xC9
    // and trail 0x40.
    const int d = cls <= 5400 ? cls : cls + 408;
    int trail = 0x40 + d % 157;
    if (trail > 0x7E) trail += 34;
    return CodeOfNational(static_cast<uint16_t>(((0xA4 + d / 157) << 8) | trail));
}

int32_t SimplifiedCodeToClass(uint16_t code) {
    const int n = NationalOfCode(code), lead = n >> 8, trail = n & 0xFF;
    if (n < 0xB0A1 || n > 0xF7FE || (n >= 0xD7FA && n <= 0xD8A0) || !EucTrail(trail)) return -1;
    // The offsets differ by 5 for the unused positions 0xD7FA to 0xD7FE: 0xD7F9 is class 3754 and
    // 0xD8A1 is class 3755.
    return n <= 0xD7F9 ? lead * 94 + trail - 16705 : lead * 94 + trail - 16710;
}

uint16_t SimplifiedClassToCode(int32_t cls) {
    if (cls < 0 || cls > 6762) return kNoCode;
    // Each level starts on a fresh row, so the second is counted from its own first class and lead
    // 0xD8.
    const int k = cls <= 3754 ? cls : cls - 3755;
    const int lead = (cls <= 3754 ? 0xB0 : 0xD8) + k / 94;
    return CodeOfNational(static_cast<uint16_t>((lead << 8) | (0xA1 + k % 94)));
}

int32_t JapaneseCodeToClass(uint16_t code) {
    const int n = NationalOfCode(code), lead = n >> 8, trail = n & 0xFF;
    // Other codes of lead 0x81 give -1 here, which lets the caller go on to the symbol table.
    if (lead == 0x81) return n == 0x8157 ? 0 : n == 0x8158 ? 1 : n == 0x81A7 ? 2 : -1;
    if (lead <= 0x87) {
        const int i = FindSortedCode(kJapaneseKana.data(), 144, static_cast<uint16_t>(n));
        return i < 0 ? -1 : 3 + i;
    }
    if (!SjisTrail(trail)) return -1;
    // Trail 0x7F is unused, so the lower part moves up by one and t runs from 0x41 to 0xFC without
    // a hole.
    const int t = trail < 0x7F ? trail + 1 : trail;
    if (n >= 0x889F && n <= 0x9872) return lead * 188 + t - 25580;
    if (n >= 0x989F && n <= 0x9FFC) return lead * 188 + t - 25623;
    // The sum exceeds 65536 exactly once over this range: 0xE040 gives 42177 + 27881 = 70058,
    // hence class 4522, the one after 0x9FFC.
    if (n >= 0xE040 && n <= 0xEAA4) return (lead * 188 + t + 27881) % 65536;
    return -1;
}

uint16_t JapaneseClassToCode(int32_t cls) {
    if (cls < 0 || cls > 6501) return kNoCode;
    if (cls < 3) return CodeOfNational(cls == 0 ? 0x8157 : cls == 1 ? 0x8158 : 0x81A7);
    if (cls < 147) return CodeOfNational(kJapaneseKana[cls - 3]);
    // Rows of 188 trail positions (0x40-0x7E, 0x80-0xFC) from lead 0x88; the
    // second level starts a row later, and the rows E0-EA follow 9F.
    int position;  // lead * 188 + t
    if (cls <= 3111) {
        position = cls + 25580;
    } else if (cls <= 4521) {
        position = cls + 25623;
    } else {
        // Undoes the wrap of JapaneseCodeToClass: class 4522 gives position 42177, which is lead
        // 0xE0 and t 0x41, so trail 0x40.
        position = cls - 27881 + 65536;
    }
    // t runs 0x41 .. 0xFC, 188 positions a row.
    const int lead = (position - 0x41) / 188;
    const int t = 0x41 + (position - 0x41) % 188;
    const int trail = t <= 0x7F ? t - 1 : t;
    return CodeOfNational(static_cast<uint16_t>((lead << 8) | trail));
}

int32_t KoreanCodeToClass(uint16_t code) {
    const int n = NationalOfCode(code), lead = n >> 8, trail = n & 0xFF;
    if (n < 0xB0A1 || n > 0xFDFE || (n >= 0xC8FF && n <= 0xCAA0) || !EucTrail(trail)) return -1;
    // Row 0xC9 lies between the Hangul and the Hanja and holds no classes. The extra 94 makes up
    // for it: 0xC8FE is class 2349 and 0xCAA1 is class 2350.
    return n < 0xC8FF ? lead * 94 + trail - 16799 + 94 : lead * 94 + trail - 16799;
}

uint16_t KoreanClassToCode(int32_t cls) {
    if (cls < 0 || cls > 7237) return kNoCode;
    const int k = cls <= 2349 ? cls : cls - 2350;
    const int lead = (cls <= 2349 ? 0xB0 : 0xCA) + k / 94;
    return CodeOfNational(static_cast<uint16_t>((lead << 8) | (0xA1 + k % 94)));
}

namespace {

int32_t IdeographClass(CjkScript script, uint16_t code) {
    switch (script) {
        case CjkScript::kTraditional: return TraditionalCodeToClass(code);
        case CjkScript::kSimplified: return SimplifiedCodeToClass(code);
        case CjkScript::kJapanese: return JapaneseCodeToClass(code);
        case CjkScript::kKorean: return KoreanCodeToClass(code);
    }
    return -1;
}

uint16_t IdeographCode(CjkScript script, int32_t cls) {
    switch (script) {
        case CjkScript::kTraditional: return TraditionalClassToCode(cls);
        case CjkScript::kSimplified: return SimplifiedClassToCode(cls);
        case CjkScript::kJapanese: return JapaneseClassToCode(cls);
        case CjkScript::kKorean: return KoreanClassToCode(cls);
    }
    return kNoCode;
}

const uint16_t* SymbolTable(CjkScript script) {
    switch (script) {
        case CjkScript::kTraditional: return kTraditionalSymbols;
        case CjkScript::kSimplified: return kSimplifiedSymbols;
        case CjkScript::kJapanese: return kJapaneseSymbols;
        case CjkScript::kKorean: return kKoreanSymbols;
    }
    return nullptr;
}

uint16_t PunctuationCode(int i) {
    // The cast to uint8_t keeps a character above 0x7F from being sign-extended where char is
    // signed, which would make it unequal to any one-byte code. The index must lie within the
    // script's punctuation range.
    return i < kPunctuationCount ? static_cast<uint8_t>(kPunctuationChars[i])
                                 : kJapaneseExtraPunctuation[i - kPunctuationCount];
}

}  // namespace

// Codes from 0x100 up are tried as ideographs first and then as symbols; lower ones as letters,
// digits and punctuation in turn. The first match wins, and -1 means the script has no class for
// the code.
int32_t CodeToClassExtended(CjkScript script, uint16_t code) {
    const ClassRanges& r = RangesOf(script);
    if (code >= 0x100) {
        const int32_t cls = IdeographClass(script, code);
        if (cls >= 0) return cls;
        const uint16_t* symbols = SymbolTable(script);
        // The symbol tables hold national codes, so the code is converted before comparing.
        const uint16_t national = NationalOfCode(code);
        for (int i = 0; i < r.symbolEnd - r.extraEnd; ++i)
            if (symbols[i] == national) return r.extraEnd + i;
        return -1;
    }
    for (int i = 0; i < kLetterCount; ++i)
        if (static_cast<uint8_t>(kLetterChars[i]) == code) return r.symbolEnd + i;
    if (code >= '0' && code <= '9') return r.letterEnd + (code - '0');
    for (int i = 0; i < r.classCount - r.digitEnd; ++i)
        if (PunctuationCode(i) == code) return r.digitEnd + i;
    return -1;
}

// The tests go up through the block ends in order, so each one relies on the earlier ones having
// failed, and the subtracted end gives the offset within the block.
uint16_t ClassToCodeExtended(CjkScript script, int32_t cls) {
    const ClassRanges& r = RangesOf(script);
    if (cls < 0 || cls >= r.classCount) return kNoCode;
    if (cls < r.secondLevelEnd) return IdeographCode(script, cls);
    // The Korean mapping also covers the extra block, as its classes from 2350 on are Hanja; for
    // the other scripts a class in this block has no code.
    if (cls < r.extraEnd) return script == CjkScript::kKorean ? IdeographCode(script, cls) : kNoCode;
    if (cls < r.symbolEnd) return CodeOfNational(SymbolTable(script)[cls - r.extraEnd]);
    if (cls < r.letterEnd) return static_cast<uint8_t>(kLetterChars[cls - r.symbolEnd]);
    if (cls < r.digitEnd) return static_cast<uint16_t>('0' + (cls - r.letterEnd));
    return PunctuationCode(cls - r.digitEnd);
}

}  // namespace engine::cjk
