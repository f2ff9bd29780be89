#include "hangul_layout_table.h"

#include <cstring>

namespace hangullayout {

namespace {

// Consonant codes: 40..58 for ㄱ ㄴ ㄷ ㄹ ㅁ ㅂ ㅅ ㅇ ㅈ ㅊ ㅋ ㅌ ㅍ ㅎ ㄲ ㄸ ㅃ ㅆ ㅉ.
constexpr uint8_t kG = 40, kN = 41, kD = 42, kR = 43, kM = 44, kB = 45, kS = 46, kNg = 47, kJ = 48, kCh = 49, kK = 50,
                  kT = 51, kP = 52, kH = 53, kGG = 54, kDD = 55, kBB = 56, kSS = 57, kJJ = 58;

// The 19 initial consonants in Unicode order.
constexpr uint8_t kInitial[19] = {kG, kGG, kN, kD, kDD, kR, kM, kB, kBB, kS, kSS, kNg, kJ, kJJ, kCh, kK, kT, kP, kH};

// The 27 finals (Unicode order from index 1): one code, or two for a cluster.
struct Final {
    uint8_t first, second;
};
constexpr Final kFinal[28] = {
    {0, 0},   {kG, 0},  {kGG, 0}, {kG, kS}, {kN, 0},  {kN, kJ}, {kN, kH}, {kD, 0}, {kR, 0},  {kR, kG},
    {kR, kM}, {kR, kB}, {kR, kS}, {kR, kT}, {kR, kP}, {kR, kH}, {kM, 0},  {kB, 0}, {kB, kS}, {kS, 0},
    {kSS, 0}, {kNg, 0}, {kJ, 0},  {kCh, 0}, {kK, 0},  {kT, 0},  {kP, 0},  {kH, 0},
};

// Vowels in Unicode order: where the vowel sits and its codes. Right vowels
// 0..8 (ㅑ 0, ㅏ 1, ㅣ 2, ㅓ 3, ㅕ 4, ㅐ 5, ㅒ 6, ㅖ 7, ㅔ 8), bottom vowels
// 20..24 (ㅗ ㅛ ㅡ ㅜ ㅠ); a compound vowel has its bottom part and its right part.
enum class Place { kRight, kBottom, kCompound };
struct Vowel {
    Place place;
    uint8_t code, right;
};
constexpr Vowel kVowel[21] = {
    {Place::kRight, 1, 0},      // ㅏ
    {Place::kRight, 5, 0},      // ㅐ
    {Place::kRight, 0, 0},      // ㅑ
    {Place::kRight, 6, 0},      // ㅒ
    {Place::kRight, 3, 0},      // ㅓ
    {Place::kRight, 8, 0},      // ㅔ
    {Place::kRight, 4, 0},      // ㅕ
    {Place::kRight, 7, 0},      // ㅖ
    {Place::kBottom, 20, 0},    // ㅗ
    {Place::kCompound, 20, 1},  // ㅘ = ㅗ + ㅏ
    {Place::kCompound, 20, 5},  // ㅙ = ㅗ + ㅐ
    {Place::kCompound, 20, 2},  // ㅚ = ㅗ + ㅣ
    {Place::kBottom, 21, 0},    // ㅛ
    {Place::kBottom, 23, 0},    // ㅜ
    {Place::kCompound, 23, 3},  // ㅝ = ㅜ + ㅓ
    {Place::kCompound, 23, 8},  // ㅞ = ㅜ + ㅔ
    {Place::kCompound, 23, 2},  // ㅟ = ㅜ + ㅣ
    {Place::kBottom, 24, 0},    // ㅠ
    {Place::kBottom, 22, 0},    // ㅡ
    {Place::kCompound, 22, 2},  // ㅢ = ㅡ + ㅣ
    {Place::kRight, 2, 0},      // ㅣ
};

}  // namespace

bool RecordOf(char32_t syllable, uint8_t out[kRecordBytes]) {
    std::memset(out, 0, kRecordBytes);
    if (syllable < 0xAC00 || syllable > 0xD7A3) return false;
    const int index = static_cast<int>(syllable - 0xAC00);
    const int l = index / (21 * 28);
    const int v = (index / 28) % 21;
    const int t = index % 28;
    const Vowel& vowel = kVowel[v];
    const Final& final = kFinal[t];
    const bool cluster = final.second != 0;
    out[1] = kInitial[l];
    out[2] = vowel.code;
    switch (vowel.place) {
        case Place::kRight:
            out[0] = t == 0 ? 21 : cluster ? 41 : 33;
            out[3] = final.first;
            out[4] = final.second;
            break;
        case Place::kBottom:
            out[0] = t == 0 ? 22 : cluster ? 43 : 32;
            out[3] = final.first;
            out[4] = final.second;
            break;
        case Place::kCompound:
            out[0] = t == 0 ? 31 : 42;
            out[3] = vowel.right;
            out[4] = final.first;
            out[5] = final.second;
            break;
    }
    return true;
}

}  // namespace hangullayout
