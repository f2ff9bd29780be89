#include "modules/westeuro/westeuro_classes.h"

#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// Every class set below is written once as the characters it holds (Latin-1
// letters as byte escapes) and turned into per-class tables at compile time.
namespace engine::westeuro {
namespace {

constexpr uint16_t AlphabetCode(int cls) {
    if (cls < 26) return static_cast<uint16_t>('a' + cls);
    if (cls < 52) return static_cast<uint16_t>('A' + cls - 26);
    if (cls < 62) return static_cast<uint16_t>('0' + cls - 52);
    if (cls < 94) return static_cast<uint8_t>(kMarkCodes[cls - 62]);
    if (cls < 125) {  // 0xC0-0xDF without the multiplication sign 0xD7
        const int code = 0xC0 + cls - 94;
        return static_cast<uint16_t>(code >= 0xD7 ? code + 1 : code);
    }
    if (cls < 156) {  // 0xE0-0xFF without the division sign 0xF7
        const int code = 0xE0 + cls - 125;
        return static_cast<uint16_t>(code >= 0xF7 ? code + 1 : code);
    }
    return 32;
}

constexpr std::array<uint16_t, kClassCount + 1> MakeAlphabet() {
    std::array<uint16_t, kClassCount + 1> a{};
    for (int c = 0; c <= kClassCount; ++c) a[c] = AlphabetCode(c);
    return a;
}

constexpr std::array<uint16_t, kClassCount + 1> kAlphabet = MakeAlphabet();

constexpr std::array<uint8_t, 256> MakeCodeToClass() {
    std::array<uint8_t, 256> t{};
    for (uint8_t& v : t) v = 255;
    for (int c = 0; c < kClassCount; ++c) t[kAlphabet[c]] = static_cast<uint8_t>(c);
    return t;
}

constexpr std::array<uint8_t, 256> kCodeToClass = MakeCodeToClass();

constexpr int ClassOf(char code) {
    return kCodeToClass[static_cast<uint8_t>(code)];
}

// A set of classes built from a string of their characters and from
// ranges of codes (both ends included; codes the alphabet lacks are
// skipped).
struct ClassSet {
    std::array<bool, kClassCount> has{};
    bool unknown = false;  // a character that is no class

    constexpr ClassSet& Add(std::string_view chars) {
        for (char ch : chars) {
            const int c = ClassOf(ch);
            if (c == 255)
                unknown = true;
            else
                has[c] = true;
        }
        return *this;
    }
    constexpr ClassSet& Range(int first, int last) {
        for (int code = first; code <= last; ++code)
            if (kCodeToClass[code] != 255) has[kCodeToClass[code]] = true;
        return *this;
    }
};

template <typename T, size_t N>
constexpr std::array<T, N> YesNoRow(const ClassSet& set) {
    std::array<T, N> row{};
    for (int c = 0; c < kClassCount; ++c) row[c] = set.has[c] ? 1 : 0;
    return row;
}

// ---- Language rows ------------------------------------------------------

struct LanguageRow {
    int16_t index;
    const char* letters;
};

constexpr LanguageRow kLanguageRows[] = {
    // French: À Á Â Ç È É Ê Ë Î Ï Ô Ù Û à â æ ç è é ê ë î ï ô ù û
    {2, "\xC0\xC1\xC2\xC7\xC8\xC9\xCA\xCB\xCE\xCF\xD4\xD9\xDB\xE0\xE2\xE6\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF9\xFB"},
    // German: Ä Ö Ü ß ä ö ü
    {3, "\xC4\xD6\xDC\xDF\xE4\xF6\xFC"},
    // Dutch: à á â ä è é ê ë ì í î ï ò ó ô ö ù ú û ü
    {4, "\xE0\xE1\xE2\xE4\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF2\xF3\xF4\xF6\xF9\xFA\xFB\xFC"},
    // Italian: À È É Ì Í Î Ò Ó Ù Ú à è é ì í î ò ó ù ú
    {5, "\xC0\xC8\xC9\xCC\xCD\xCE\xD2\xD3\xD9\xDA\xE0\xE8\xE9\xEC\xED\xEE\xF2\xF3\xF9\xFA"},
    // Spanish: Á É Í Ñ Ó Ú Ü á é í ñ ó ú ü
    {6, "\xC1\xC9\xCD\xD1\xD3\xDA\xDC\xE1\xE9\xED\xF1\xF3\xFA\xFC"},
    // Swedish: Ä Å É Ö ä å é ö
    {7, "\xC4\xC5\xC9\xD6\xE4\xE5\xE9\xF6"},
    // Portuguese: À Á Â Ã Ç É Ê Í Ò Ó Ô Õ Ú Ü à á â ã ç é ê í ò ó ô õ ú ü
    {8,
     "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD2\xD3\xD4\xD5\xDA\xDC\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xED\xF2\xF3\xF4\xF5\xFA"
     "\xFC"},
    // Norwegian: Á Ä Å Æ È É Ó Ø á ä å æ è é ó ø
    {9, "\xC1\xC4\xC5\xC6\xC8\xC9\xD3\xD8\xE1\xE4\xE5\xE6\xE8\xE9\xF3\xF8"},
    // Danish: Å Æ È É Ø å æ è é ø
    {10, "\xC5\xC6\xC8\xC9\xD8\xE5\xE6\xE8\xE9\xF8"},
    // Finnish: Ä Å É Ö ä å é ö
    {11, "\xC4\xC5\xC9\xD6\xE4\xE5\xE9\xF6"},
};

constexpr int kLanguageRowCount = 11;  // indexes 2-12; 12 allows every letter
constexpr int kLatinLetterCount = kClassCount - kFirstAccentedClass;

constexpr std::array<std::array<uint16_t, kLatinLetterCount>, kLanguageRowCount> MakeLanguageRows() {
    std::array<std::array<uint16_t, kLatinLetterCount>, kLanguageRowCount> rows{};
    for (const LanguageRow& row : kLanguageRows) {
        ClassSet set;
        set.Add(row.letters);
        for (int c = kFirstAccentedClass; c < kClassCount; ++c)
            if (set.has[c]) rows[row.index - 2][c - kFirstAccentedClass] = static_cast<uint16_t>(2 << row.index);
    }
    for (uint16_t& v : rows[10]) v = 2 << 12;
    return rows;
}

constexpr auto kLatinLetterMasks = MakeLanguageRows();

// Every language row names only Latin-1 letters.
constexpr bool RowsAreLatinLetters() {
    for (const LanguageRow& row : kLanguageRows) {
        ClassSet set;
        set.Add(row.letters);
        if (set.unknown) return false;
        for (int c = 0; c < kFirstAccentedClass; ++c)
            if (set.has[c]) return false;
    }
    return true;
}
static_assert(RowsAreLatinLetters());

constexpr uint16_t CommonMask(int cls) {
    return cls < 52 ? 1 : cls < 62 ? 2 : cls < 94 ? 4 : 0;
}

// ---- Shape flags ----------------------------------------------------------

struct ShapeRow {
    uint16_t flags;
    ClassSet classes;
};

constexpr ShapeRow kShapeRows[] = {
    {0x2, ClassSet().Add("amne=\xE6")},
    {0x3, ClassSet().Add("cosuvwxz\xF8")},
    {0x4, ClassSet()
              .Add("bdhkABDEFGHKLMNQRTY023456789#$%&<>?\xD0\xD1\xDE\xDF\xF0\xF1")
              .Range(0xC0, 0xC6)                                                 // À-Æ
              .Range(0xC8, 0xCB)                                                 // È-Ë
              .Range(0xD9, 0xDD)                                                 // Ù-Ý
              .Range(0xE0, 0xE5)                                                 // à-å
              .Range(0xE8, 0xEB)                                                 // è-ë
              .Range(0xF9, 0xFC)},                                               // ù-ü
    {0x5, ClassSet().Add("COPSUVWXZ\xD8").Range(0xD2, 0xD6).Range(0xF2, 0xF6)},  // Ò-Ö, ò-ö
    {0x6, ClassSet().Add("*+")},
    {0x8, ClassSet().Add("gqy\xE7")},
    {0xB, ClassSet().Add("p")},
    {0xC, ClassSet().Add("J@\xC7\xFD\xFE\xFF")},
    {0x42, ClassSet().Add("r;:")},
    {0x44, ClassSet().Add("ilI1!{}|").Range(0xCC, 0xCF).Range(0xEC, 0xEF)},  // Ì-Ï, ì-ï
    {0x46, ClassSet().Add("t")},
    {0x4C, ClassSet().Add("fj()[]/\\")},
    {0x90, ClassSet().Add("\"")},
    {0xA0, ClassSet().Add("~")},
    {0xD0, ClassSet().Add("`^'")},
    {0x120, ClassSet().Add("_")},
    {0x170, ClassSet().Add(",.")},
    {0x232, ClassSet().Add("-")},
};

// Every class gets its flags from exactly one row.
constexpr bool ShapeRowsCoverEveryClassOnce() {
    std::array<int, kClassCount> seen{};
    for (const ShapeRow& row : kShapeRows) {
        if (row.classes.unknown) return false;
        for (int c = 0; c < kClassCount; ++c) seen[c] += row.classes.has[c];
    }
    for (int n : seen)
        if (n != 1) return false;
    return true;
}
static_assert(ShapeRowsCoverEveryClassOnce());

constexpr std::array<uint16_t, kClassCount> MakeShapeFlags() {
    std::array<uint16_t, kClassCount> t{};
    for (const ShapeRow& row : kShapeRows)
        for (int c = 0; c < kClassCount; ++c)
            if (row.classes.has[c]) t[c] = row.flags;
    return t;
}

// ---- Small class sets -----------------------------------------------------

constexpr ClassSet kStemSet = ClassSet()
                                  .Add("bdfhijmnopqrtuBDEFHIJLOPTU018!()-_=+[]:|\xD0\xDE\xDF\xFE")
                                  .Range(0xC8, 0xCF)   // È-Ï
                                  .Range(0xD9, 0xDC)   // Ù-Ü
                                  .Range(0xEC, 0xEF)   // ì-ï
                                  .Range(0xF9, 0xFC);  // ù-ü

constexpr ClassSet kRoundSet = ClassSet()
                                   .Add("cgoprsuvwxzCGOPSUVWXZ09-_',.\xD8\xDE\xF8\xFE")
                                   .Range(0xD2, 0xD6)   // Ò-Ö
                                   .Range(0xF2, 0xF6);  // ò-ö

constexpr ClassSet kAnchorSet = ClassSet().Add("abdeghkmnquyABDEFGHKMNQRTUY2345689\xC6\xD0\xDF\xE6\xF0");

constexpr ClassSet kAnchorWideSet = ClassSet()
                                        .Add("ghkmnoqrs&023456890\xC6\xD0\xDF\xE6\xF0")
                                        .Range('a', 'e')
                                        .Range('u', 'z')
                                        .Range('A', 'I')
                                        .Add("K")
                                        .Range('M', 'Z');

constexpr ClassSet kAccentedSet = ClassSet().Range(0xC0, 0xFF);

// 0 letters; 1 o, O, the digits other than 1 and the marks; 2 l, I, 1 and
// the vertical bar.
constexpr std::array<uint8_t, kClassCount> MakeGapKinds() {
    std::array<uint8_t, kClassCount> t{};
    const ClassSet round = ClassSet().Add("oO023456789").Add(std::string_view(kMarkCodes, 32));
    const ClassSet stroke = ClassSet().Add("lI1|");
    for (int c = 0; c < kClassCount; ++c) t[c] = stroke.has[c] ? 2 : round.has[c] ? 1 : 0;
    return t;
}

template <size_t N>
constexpr std::array<uint16_t, N> ClassList(std::string_view chars) {
    std::array<uint16_t, N> list{};
    for (size_t i = 0; i < N && i < chars.size(); ++i) list[i] = static_cast<uint16_t>(ClassOf(chars[i]));
    return list;
}

constexpr auto kSmallGlyphList = ClassList<8>("`^*-'\",.");
constexpr auto kLowWideGlyphList = ClassList<10>("`^*-'\",_=~");

constexpr std::array<uint8_t, kClassCount> MakeCategories() {
    std::array<uint8_t, kClassCount> t{};
    for (int c = 0; c < kClassCount; ++c) t[c] = c < 26 ? 3 : c < 52 ? 5 : c < 62 ? 8 : c < 94 ? 16 : c < 125 ? 5 : 3;
    return t;
}

constexpr auto kCategories = MakeCategories();

// ---- Look-alike groups ----------------------------------------------------

constexpr const char* kGroupTexts[] = {
    "-_",
    "cC",
    "lI1|",
    "oO0",
    "pP",
    "sS",
    "uU",
    "vV",
    "wW",
    "xX",
    "zZ",
    "kK",
    "B\xDF",              // B ß
    "\xC0\xC1",           // À Á
    "\xC8\xC9",           // È É
    "i\xCC\xCD\xEC\xED",  // i Ì Í ì í
    "\xD2\xD3\xF2\xF3",   // Ò Ó ò ó
    "\xD4\xF4",           // Ô ô
    "\xD5\xF5",           // Õ õ
    "\xD6\xF6",           // Ö ö
    "\xD9\xDA",           // Ù Ú
    "\xE0\xE1",           // à á
    "\xE8\xE9",           // è é
    "\xF9\xFA",           // ù ú
    "\xC7\xE7",           // Ç ç
    "\xD8\xF8",           // Ø ø
    "\xDE\xFE",           // Þ þ
    "\xCE\xEE",           // Î î
    "\xCF\xEF",           // Ï ï
};
constexpr int kGroupCount = sizeof(kGroupTexts) / sizeof(kGroupTexts[0]);
static_assert(kGroupCount == kLookAlikeGroupCount);

constexpr int kGroupSlots = 11;

constexpr std::array<std::array<uint16_t, kGroupSlots>, kGroupCount> MakeGroupMembers() {
    std::array<std::array<uint16_t, kGroupSlots>, kGroupCount> t{};
    for (int g = 0; g < kGroupCount; ++g) {
        const std::string_view text = kGroupTexts[g];
        for (size_t i = 0; i < text.size(); ++i) t[g][i] = static_cast<uint16_t>(ClassOf(text[i]));
    }
    return t;
}

constexpr auto kGroupMembers = MakeGroupMembers();

constexpr std::array<modules::LookAlikeGroup, kGroupCount> MakeGroups() {
    std::array<modules::LookAlikeGroup, kGroupCount> t{};
    for (int g = 0; g < kGroupCount; ++g)
        t[g] = {kGroupMembers[g].data(), static_cast<uint8_t>(std::string_view(kGroupTexts[g]).size())};
    return t;
}

// No class is in two groups, and every group names classes only.
constexpr bool GroupsAreDisjoint() {
    std::array<int, kClassCount> seen{};
    for (const char* text : kGroupTexts) {
        ClassSet set;
        set.Add(text);
        if (set.unknown) return false;
        for (int c = 0; c < kClassCount; ++c) seen[c] += set.has[c];
    }
    for (int n : seen)
        if (n > 1) return false;
    return true;
}
static_assert(GroupsAreDisjoint());

// The tables as plain arrays, copied element by element from the
// compile-time tables above.
template <const auto& A, typename Seq = std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(A)>>>>
struct PlainArray;
template <const auto& A, size_t... I>
struct PlainArray<A, std::index_sequence<I...>> {
    static constexpr typename std::remove_cvref_t<decltype(A)>::value_type value[sizeof...(I)] = {A[I]...};
};

template <typename Seq = std::make_index_sequence<kGroupCount>>
struct GroupArray;
template <size_t... I>
struct GroupArray<std::index_sequence<I...>> {
    static constexpr modules::LookAlikeGroup value[sizeof...(I)] = {
        {kGroupMembers[I].data(), static_cast<uint8_t>(std::string_view(kGroupTexts[I]).size())}...};
};

constexpr auto kShapeFlags = MakeShapeFlags();
constexpr auto kStemRow = YesNoRow<uint8_t, kClassCount>(kStemSet);
constexpr auto kRoundRow = YesNoRow<uint8_t, kClassCount>(kRoundSet);
constexpr auto kAnchorRow = YesNoRow<uint8_t, 160>(kAnchorSet);
constexpr auto kAnchorWideRow = YesNoRow<uint8_t, 160>(kAnchorWideSet);
constexpr auto kAccentedRow = YesNoRow<uint8_t, kClassCount>(kAccentedSet);
constexpr auto kGapKinds = MakeGapKinds();

}  // namespace

const uint16_t (&kClassAlphabet)[kClassCount + 1] = PlainArray<kAlphabet>::value;
const uint16_t (&kClassShapeFlags)[kClassCount] = PlainArray<kShapeFlags>::value;
const uint8_t (&kStemClasses)[kClassCount] = PlainArray<kStemRow>::value;
const uint8_t (&kRoundClasses)[kClassCount] = PlainArray<kRoundRow>::value;
const uint8_t (&kPositionAnchorClasses)[160] = PlainArray<kAnchorRow>::value;
const uint8_t (&kPositionAnchorClassesWide)[160] = PlainArray<kAnchorWideRow>::value;
const uint8_t (&kAccentedClasses)[kClassCount] = PlainArray<kAccentedRow>::value;
const uint8_t (&kGapClassKind)[kClassCount] = PlainArray<kGapKinds>::value;
const uint16_t (&kSmallGlyphClasses)[8] = PlainArray<kSmallGlyphList>::value;
const uint16_t (&kLowWideGlyphClasses)[10] = PlainArray<kLowWideGlyphList>::value;
const modules::LookAlikeGroup (&kLookAlikeGroups)[kLookAlikeGroupCount] = GroupArray<>::value;

uint8_t CodeToClass(uint8_t code) {
    return kCodeToClass[code];
}

void ClassLanguageMask(uint16_t* classMask, int16_t languageIndex) {
    for (int c = 0; c < kClassCount; ++c) classMask[c] = CommonMask(c);
    if (languageIndex < 2 || languageIndex > 12) return;
    const auto& row = kLatinLetterMasks[languageIndex - 2];
    for (int i = 0; i < kLatinLetterCount; ++i) classMask[kFirstAccentedClass + i] = row[i];
}

const uint8_t* ClassCategories() {
    return kCategories.data();
}

}  // namespace engine::westeuro
