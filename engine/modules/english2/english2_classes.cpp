// The second English module's constant class tables.
#include "modules/english2/english2_classes.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

namespace engine::english2 {
namespace {

// Fixes the numbering of the 62 character classes and builds, at compile time, the tables that
// describe them. Classes 0 to 25 are a to z, 26 to 51 are A to Z and 52 to 61 are the digits. The
// other builders, CodeToClass and the index lists written out by hand repeat that order, so they
// must change together with it. The builders return std::array values, which PlainArray turns into
// C arrays for the exported references. CodeToClass leads from a character code to its class, and
// ClassIn tests a class against a string of letters.
constexpr std::array<uint16_t, kClassCount> MakeAlphabet() {
    std::array<uint16_t, kClassCount> a{};
    for (int c = 0; c < 26; ++c) {
        a[c] = static_cast<uint16_t>('a' + c);
        a[26 + c] = static_cast<uint16_t>('A' + c);
    }
    for (int c = 0; c < 10; ++c) a[52 + c] = static_cast<uint16_t>('0' + c);
    return a;
}
constexpr std::array<uint16_t, kClassCount> kAlphabet = MakeAlphabet();

constexpr int ClassOfLetter(char c) {
    for (int k = 0; k < kClassCount; ++k)
        if (kAlphabet[k] == static_cast<uint16_t>(c)) return k;
    return kNoClass;
}

constexpr std::array<uint8_t, kClassCount> MakeSetBits() {
    std::array<uint8_t, kClassCount> b{};
    for (int c = 0; c < 26; ++c) {
        // Bit 0x01 marks letters, 0x02 digits, and 0x04 the digits together with a to f in both
        // cases: "c" and "C" get 0x05, "g" gets 0x01 and "7" gets 0x06.
        b[c] = b[26 + c] = c < 6 ? 0x05 : 0x01;
    }
    for (int c = 52; c < 62; ++c) b[c] = 0x06;
    return b;
}
constexpr std::array<uint8_t, kClassCount> kSetBits = MakeSetBits();

// Shape flags by the letters that carry them.
struct ShapeRow {
    uint16_t flags;
    const char* letters;
};
constexpr ShapeRow kShapeRows[] = {
    {0x02, "aemn"},      {0x03, "cosuvwxz"}, {0x04, "bdhkABDEFGHKLMNQRTY023456789"},
    {0x05, "COPSUVWXZ"}, {0x08, "gqy"},      {0x0B, "p"},
    {0x0C, "J"},         {0x42, "r"},        {0x44, "ilI1"},
    {0x46, "t"},         {0x4C, "fj"},
};

// A letter listed in two rows would take the flags of the later one, and a letter left out would
// keep 0. EveryClassShaped turns both slips into build errors.
constexpr std::array<uint16_t, kClassCount> MakeShapeFlags() {
    std::array<uint16_t, kClassCount> f{};
    for (const ShapeRow& row : kShapeRows)
        for (const char* p = row.letters; *p != 0; ++p) f[ClassOfLetter(*p)] = row.flags;
    return f;
}
constexpr std::array<uint16_t, kClassCount> kShapeFlags = MakeShapeFlags();

// Every class has exactly one shape row.
constexpr bool EveryClassShaped() {
    int seen[kClassCount] = {};
    for (const ShapeRow& row : kShapeRows)
        for (const char* p = row.letters; *p != 0; ++p) {
            const int c = ClassOfLetter(*p);
            if (c == kNoClass) return false;
            ++seen[c];
        }
    for (int c = 0; c < kClassCount; ++c)
        if (seen[c] != 1) return false;
    return true;
}
static_assert(EveryClassShaped(), "each class needs exactly one shape row");

constexpr std::array<uint8_t, kClassCount> MakeCategories() {
    std::array<uint8_t, kClassCount> c{};
    for (int k = 0; k < kClassCount; ++k) c[k] = k < 26 ? 3 : (k < 52 ? 5 : 8);
    return c;
}
constexpr std::array<uint8_t, kClassCount> kCategories = MakeCategories();

// Indexed by numeric class: 0 to 9 give the digit classes, 10 to 13 the classes of A to D in the
// order of kSymbols. Numeric class 12 gives 28, the class of "C", which stands for "(".
constexpr uint16_t kNumericMap[kNumericClassCount] = {52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 26, 27, 28, 29};

// The four symbols beside the digits that the numeric recogniser knows,
// reported as "A"-"D": the signs of written telephone numbers. A full stop
// or comma would not do: numeric mode drops glyphs that small before
// recognition.
constexpr const char* kSymbols[4] = {"+", "-", "(", ")"};

// Look-alike groups, in order.
constexpr uint16_t kGroupC[] = {2, 28};
// Members are class numbers, not character codes: 11 is "l", 34 is "I" (26 + 8) and 53 is "1" (52
// + 1).
constexpr uint16_t kGroupL[] = {11, 34, 53};
constexpr uint16_t kGroupO[] = {14, 40, 52};
constexpr uint16_t kGroupP[] = {15, 41};
constexpr uint16_t kGroupS[] = {18, 44};
constexpr uint16_t kGroupU[] = {20, 46};
constexpr uint16_t kGroupV[] = {21, 47};
constexpr uint16_t kGroupW[] = {22, 48};
constexpr uint16_t kGroupX[] = {23, 49};
constexpr uint16_t kGroupZ[] = {25, 51};
constexpr uint16_t kGroupK[] = {10, 36};
static_assert(kAlphabet[11] == 'l' && kAlphabet[34] == 'I' && kAlphabet[53] == '1' && kAlphabet[40] == 'O' &&
              kAlphabet[52] == '0' && kAlphabet[36] == 'K' && kAlphabet[28] == 'C');
// Each count is written by hand and must match the array beside it, because the pointer carries no
// length.
constexpr modules::LookAlikeGroup kGroups[kLookAlikeGroupCount] = {
    {kGroupC, 2}, {kGroupL, 3}, {kGroupO, 3}, {kGroupP, 2}, {kGroupS, 2}, {kGroupU, 2},
    {kGroupV, 2}, {kGroupW, 2}, {kGroupX, 2}, {kGroupZ, 2}, {kGroupK, 2},
};

// Plain arrays with the values of the compile-time tables above.
template <const auto& A, typename Seq = std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(A)>>>>
struct PlainArray;
// The index sequence spells out the elements of A one by one. This is needed because the exported
// names are references to C arrays, which cannot bind to a std::array.
template <const auto& A, size_t... I>
struct PlainArray<A, std::index_sequence<I...>> {
    static constexpr typename std::remove_cvref_t<decltype(A)>::value_type value[sizeof...(I)] = {A[I]...};
};

}  // namespace

const uint16_t (&kClassAlphabet)[kClassCount] = PlainArray<kAlphabet>::value;
const uint16_t (&kNumericClassMap)[kNumericClassCount] = kNumericMap;
const char* const (&kNumericSymbols)[4] = kSymbols;
const uint8_t (&kClassSetBits)[kClassCount] = PlainArray<kSetBits>::value;
const uint16_t (&kClassShapeFlags)[kClassCount] = PlainArray<kShapeFlags>::value;
const modules::LookAlikeGroup (&kLookAlikeGroups)[kLookAlikeGroupCount] = kGroups;

uint8_t CodeToClass(uint8_t code) {
    if (code >= 'a' && code <= 'z') return static_cast<uint8_t>(code - 'a');
    if (code >= 'A' && code <= 'Z') return static_cast<uint8_t>(26 + code - 'A');
    if (code >= '0' && code <= '9') return static_cast<uint8_t>(52 + code - '0');
    return kNoClass;
}

const uint8_t* ClassCategories() {
    return kCategories.data();
}

bool ClassIn(uint16_t cls, const char* letters) {
    // The range test has to come before the table read. The match is case-sensitive, so class 28
    // ("C") is not in "abc".
    if (cls >= kClassCount || letters == nullptr) return false;
    return std::strchr(letters, static_cast<char>(kAlphabet[cls])) != nullptr;
}

}  // namespace engine::english2
