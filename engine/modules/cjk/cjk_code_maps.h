#pragma once

#include <array>
#include <cstdint>

// Character codes and classifier classes of the four CJK recognisers. The
// classes of a recogniser file follow the order of the script's national
// character set, so the class of an ideograph, kana or Hangul syllable is
// computed from its code and back. Letters, digits, punctuation and symbols
// follow the ideographs in the order of the tables below.
//
// Codes are taken as the engine holds them: the lead byte in the low byte
// (Big5 A440 is 0x40A4); single-byte codes stay below 0x100. The national
// code of the tables is lead * 256 + trail.
namespace engine::cjk {

enum class CjkScript : uint8_t { kTraditional, kSimplified, kJapanese, kKorean };

// Set words of the Chinese module: 0x10 Traditional (Big5), 0x20 Simplified (GB).
constexpr uint16_t kSetTraditional = 0x10;
constexpr uint16_t kSetSimplified = 0x20;

constexpr uint16_t kNoCode = 0xFFFF;

// Engine code of a national code and back.
constexpr uint16_t CodeOfNational(uint16_t national) {
    return national < 0x100 ? national : static_cast<uint16_t>((national >> 8) | ((national & 0xFF) << 8));
}
constexpr uint16_t NationalOfCode(uint16_t code) {
    return CodeOfNational(code);
}

// Letters a-z then A-Z, digits 0-9, and the 32 punctuation marks every
// recogniser shares (the Japanese one adds the single-byte codes 0x99, 0xA9
// and 0xAE after them).
inline constexpr char kLetterChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr char kPunctuationChars[] = "`~!@#$%^&*()-_=+[{]};:'\"<,>.?/\\|";
constexpr int kLetterCount = 52;
constexpr int kDigitCount = 10;
constexpr int kPunctuationCount = 32;
constexpr int kJapanesePunctuationCount = 35;
inline constexpr uint8_t kJapaneseExtraPunctuation[3] = {0x99, 0xA9, 0xAE};

// Symbol classes in class order (national codes).
extern const uint16_t kTraditionalSymbols[102];
extern const uint16_t kSimplifiedSymbols[83];
extern const uint16_t kJapaneseSymbols[28];
// The ten Korean symbols: ※ ― … ○ ｜ ～ ‘ ’ · °.
extern const uint16_t kKoreanSymbols[10];
// The 144 kana classes 3-146 of the Japanese recogniser, ascending Shift-JIS.
extern const std::array<uint16_t, 144> kJapaneseKana;

// Class-index boundaries of a recogniser file: first-level ideographs are
// 0 .. firstLevelCount - 1, second-level ones up to secondLevelEnd, the extra
// range up to extraEnd, then symbols, letters, digits and punctuation, each
// range ending before the boundary named.
struct ClassRanges {
    int32_t firstLevelCount;
    int32_t secondLevelEnd;
    int32_t extraEnd;
    int32_t symbolEnd;
    int32_t letterEnd;
    int32_t digitEnd;
    int32_t classCount;
};

inline constexpr ClassRanges kTraditionalRanges{5401, 13060, 17244, 17346, 17398, 17408, 17440};
inline constexpr ClassRanges kSimplifiedRanges{3755, 6763, 8785, 8868, 8920, 8930, 8962};
inline constexpr ClassRanges kJapaneseRanges{3112, 6502, 6502, 6530, 6582, 6592, 6627};
inline constexpr ClassRanges kKoreanRanges{2350, 2350, 7238, 7248, 7300, 7310, 7342};

constexpr const ClassRanges& RangesOf(CjkScript script) {
    return script == CjkScript::kTraditional  ? kTraditionalRanges
           : script == CjkScript::kSimplified ? kSimplifiedRanges
           : script == CjkScript::kJapanese   ? kJapaneseRanges
                                              : kKoreanRanges;
}

// Binary search in an ascending table of codes: the index, or -1.
int FindSortedCode(const uint16_t* table, int count, uint16_t code);

// The class of an ideograph, kana or Hangul code (the first-level,
// second-level and, in Korean, Hanja ranges), or -1. Codes whose trail byte
// lies outside the character set's trail range have no class.
int32_t TraditionalCodeToClass(uint16_t code);
int32_t SimplifiedCodeToClass(uint16_t code);
int32_t JapaneseCodeToClass(uint16_t code);
int32_t KoreanCodeToClass(uint16_t code);

// The code of an ideograph, kana or Hangul class, or kNoCode outside those
// ranges. Each is the inverse of its CodeToClass.
uint16_t TraditionalClassToCode(int32_t cls);
uint16_t SimplifiedClassToCode(int32_t cls);
uint16_t JapaneseClassToCode(int32_t cls);
uint16_t KoreanClassToCode(int32_t cls);

// The class of any code of the script: the ideograph ranges, then the
// symbol, letter, digit and punctuation tables; -1 when none holds it.
int32_t CodeToClassExtended(CjkScript script, uint16_t code);

// The code of any class of the script outside its extra range (the
// Traditional extra classes and the Simplified ones have codes only in the
// recogniser file); kNoCode when the table has none.
uint16_t ClassToCodeExtended(CjkScript script, int32_t cls);

}  // namespace engine::cjk
