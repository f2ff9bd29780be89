// The word check of the West European module: plain look-up in the main
// list, the ending rules of each language and the compound split.
#include "modules/westeuro/westeuro_word_check.h"

#include <cstring>
#include <initializer_list>

#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {
namespace {

constexpr int16_t kFrench = 2, kGerman = 3, kDutch = 4, kItalian = 5, kSpanish = 6, kSwedish = 7, kPortuguese = 8,
                  kNorwegian = 9, kDanish = 10, kFinnish = 11;

constexpr int kMainShortest = 2, kMainLongest = 30;
constexpr int kRootShortest = 4, kRootLongest = 25;
constexpr int kRuleShortest = 2, kRuleLongest = 40;
constexpr int kBufferSize = 128;

int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The block of n-letter words of a mapped list: false when the header has no
// bound for it, the block lies outside the file or holds no word.
bool FindBlock(const uint8_t* list, uint32_t size, int n, const uint8_t** words, int32_t* count) {
    if (list == nullptr || size < 8) return false;
    const int64_t area = ReadI32(list + 4);
    const int64_t lastEntry = 4 * static_cast<int64_t>(n + 1);
    if (area < lastEntry + 4 || area > size) return false;
    const int64_t start = ReadI32(list + 4 * n), end = ReadI32(list + lastEntry);
    if (start < 0 || end < start || area + end > size) return false;
    *count = static_cast<int32_t>((end - start) / n);
    *words = list + area + start;
    return *count > 0;
}

// Folding of the root-word lists: 'A'-'Z' only.
int CompareAsciiNoCase(const uint8_t* a, const uint8_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        const uint8_t x = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] + 0x20 : a[i];
        const uint8_t y = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] + 0x20 : b[i];
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

// Binary search over a block; indexes are 32-bit, so a block of any size is
// searched whole.
int16_t SearchBlock(const uint8_t* words, int32_t count, const uint8_t* word, int n,
                    int (*compare)(const uint8_t*, const uint8_t*, int)) {
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int c = compare(word, words + static_cast<int64_t>(mid) * n, n);
        if (c == 0) return kWordListed;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return kWordNotListed;
}

// ---- The frame of the ending rules ---------------------------------------

// A word under the ending rules: the word, its lower-cased copy and length.
struct RuleWord {
    const char* word = nullptr;
    char lower[kBufferSize] = {};
    int length = 0;

    // False for a length outside 2..40.
    bool Set(const char* w) {
        const size_t n = std::strlen(w);
        if (n < static_cast<size_t>(kRuleShortest) || n > static_cast<size_t>(kRuleLongest)) return false;
        word = w;
        length = static_cast<int>(n);
        for (int i = 0; i < length; ++i) lower[i] = static_cast<char>(ToLowerLatin1(static_cast<uint8_t>(w[i])));
        lower[length] = 0;
        return true;
    }
    bool EndsIn(const char* ending) const {
        const size_t k = std::strlen(ending);
        return k <= static_cast<size_t>(length) && std::memcmp(lower + length - k, ending, k) == 0;
    }
    uint8_t At(int i) const { return static_cast<uint8_t>(lower[i]); }
};

// Looks up the first `stem` characters of `source` followed by `added`.
bool StemFound(const char* source, int stem, const char* added) {
    char candidate[kBufferSize];
    const size_t k = std::strlen(added);
    if (stem < 0 || static_cast<size_t>(stem) + k >= sizeof candidate) return false;
    std::memcpy(candidate, source, static_cast<size_t>(stem));
    std::memcpy(candidate + stem, added, k + 1);
    return WordInDictionary(candidate) == 0;
}

// One column of a rule: when the word is at least `minLength` long and ends
// in one of the endings (the first that matches), `cut` letters go (the
// ending's own length when cut is 0).
struct Column {
    int8_t cut;
    int8_t minLength;
    const char* endings[12];
};

// Whether the word's first `stem` letters alone (the "" added ending) may
// stand for it; every stem may when a rule has no such test.
using StemAloneTest = bool (*)(const RuleWord& w, int stem);

// A rule collects at most one stem per column, in column order, then looks
// up every stem followed by each of the added endings ("" the stem alone).
struct StemRule {
    const Column* columns;
    int8_t columnCount;
    const char* added[5];
    StemAloneTest stemAlone = nullptr;
};

template <size_t N>
constexpr StemRule Rule(const Column (&columns)[N], std::initializer_list<const char*> added,
                        StemAloneTest stemAlone = nullptr) {
    StemRule rule{columns, static_cast<int8_t>(N), {}, stemAlone};
    size_t i = 0;
    for (const char* a : added) rule.added[i++] = a;
    return rule;
}

// The stems of a rule from `source` (the word or its lower-cased copy).
bool RunRule(const RuleWord& w, const char* source, const StemRule& rule) {
    int stems[8];
    int stemCount = 0;
    for (int c = 0; c < rule.columnCount; ++c) {
        const Column& column = rule.columns[c];
        if (w.length < column.minLength) continue;
        for (const char* ending : column.endings) {
            if (ending == nullptr) break;
            if (!w.EndsIn(ending)) continue;
            const int cut = column.cut != 0 ? column.cut : static_cast<int>(std::strlen(ending));
            stems[stemCount++] = w.length - cut;
            break;
        }
    }
    for (int s = 0; s < stemCount; ++s)
        for (const char* added : rule.added) {
            if (added == nullptr) break;
            if (*added == 0 && rule.stemAlone != nullptr && !rule.stemAlone(w, stems[s])) continue;
            if (StemFound(source, stems[s], added)) return true;
        }
    return false;
}

template <size_t N>
bool RunRules(const RuleWord& w, const char* source, const StemRule (&rules)[N]) {
    for (const StemRule& rule : rules)
        if (RunRule(w, source, rule)) return true;
    return false;
}

// ---- German ----------------------------------------------------------------

constexpr Column kGermanCaseEnding[] = {{1, 3, {"em", "en", "er", "es"}}};
constexpr Column kGermanVerbStems[] = {
    {0, 2, {"e", "t"}},
    {0, 3, {"st", "te"}},
    {0, 4, {"tet", "ten"}},
    {0, 5, {"test"}},
};
constexpr StemRule kGermanRules[] = {
    Rule(kGermanCaseEnding, {""}),
    Rule(kGermanVerbStems, {"n", "en"}),
};

// ---- Spanish ---------------------------------------------------------------

constexpr Column kSpanishPlural[] = {{0, 3, {"s"}}, {0, 3, {"es"}}};
// Present, imperfect and preterite endings of the three conjugations, the
// stem looked up with the infinitive's ending: "hablaba", "com\xEDa",
// "viv\xEDan", "comieron". Every column holds endings none of which ends
// another of its own (octal escapes where a hex one would take the letter
// after it). Not the preterite's one-vowel endings ("habl\xE9",
// "habl\xF3", "com\xED", "uni\xF3"): with them an accent read on the last
// vowel of many present forms ("esta", "junio") would make a listed word.
constexpr Column kSpanishArStems[] = {
    {0, 2, {"a", "o"}},
    {0, 3, {"an", "as"}},
    {0, 4, {"\xE1is", "aba", "aste"}},
    {0, 5, {"amos", "abas", "aban", "aron"}},
    {0, 6, {"\341bamos", "abais", "asteis"}},
};
constexpr Column kSpanishErStems[] = {
    {0, 2, {"e", "o"}},
    {0, 3, {"en", "es", "\355a"}},
    {0, 4, {"\xE9is", "\355as", "\355an", "iste"}},
    {0, 5, {"emos", "imos", "\355ais", "ieron"}},
    {0, 6, {"\355amos", "isteis"}},
};
constexpr Column kSpanishIrStems[] = {
    {0, 2, {"e", "o"}},
    {0, 3, {"\xEDs", "en", "es", "\355a"}},
    {0, 4, {"\355as", "\355an", "iste"}},
    {0, 5, {"imos", "\355ais", "ieron"}},
    {0, 6, {"\355amos", "isteis"}},
};
// Future and conditional: the whole infinitive before the ending
// ("vivir\xE1", "comer\xEDa").
constexpr Column kSpanishFutureEndings[] = {
    {0, 4, {"\xE9", "\xE1"}},
    {0, 5, {"\xE1s", "\xE1n", "\355a"}},
    {0, 6, {"emos", "\xE9is", "\355as", "\355an"}},
    {0, 7, {"\355amos", "\355ais"}},
};
bool SpanishInfinitiveStem(const RuleWord& w, int stem) {
    return stem >= 3 && w.lower[stem - 1] == 'r' && std::strchr("aei", w.lower[stem - 2]) != nullptr;
}
constexpr StemRule kSpanishRules[] = {
    Rule(kSpanishPlural, {""}),
    Rule(kSpanishArStems, {"ar"}),
    Rule(kSpanishErStems, {"er"}),
    Rule(kSpanishIrStems, {"ir"}),
    Rule(kSpanishFutureEndings, {""}, SpanishInfinitiveStem),
};

// ---- French ----------------------------------------------------------------

constexpr Column kFrenchGroup1[] = {
    {0, 2, {"a", "e"}},
    {0, 3, {"ai", "as", "es", "ez"}},
    {0, 4, {"ons", "ent", "iez", "ais", "ait", "ont"}},
    {0, 5, {"inos", "\xE2tes", "\xE2mes"}},
    {0, 6, {"\xE8rent", "aient"}},
};
constexpr Column kFrenchGroup2[] = {
    {0, 2, {"a", "s"}},
    {0, 3, {"is", "it", "as", "ai", "ez"}},
    {0, 4, {"ons", "ent", "iez", "ais", "ait", "ont"}},
    {0, 5, {"inos", "\xEEtes", "\xEEmes"}},
    {0, 6, {"aient", "irent"}},
};
constexpr Column kFrenchGroup3[] = {
    {0, 2, {"a"}},
    {0, 3, {"as", "ai", "is", "it", "ez"}},
    {0, 4, {"ons", "iez", "ais", "ait", "ont"}},
    {0, 5, {"inos", "\xEEtes", "\xEEmes"}},
    {0, 6, {"aient", "irent", "issez"}},
    {0, 7, {"issons", "issent"}},
};
// A stem that ends as an infinitive (-er, -ir, -re) takes only the endings
// of the future and the conditional ("pr\xE9f\xE9rerait") or a plural s,
// and one in -ir the feminine of an adjective ("noire", "claires"):
// "pr\xE9f\xE9rerit" or "finirit" are no forms of it.
bool FrenchStemAlone(const RuleWord& w, int stem) {
    if (stem < 2) return true;
    const char a = w.lower[stem - 2], b = w.lower[stem - 1];
    const bool ir = a == 'i' && b == 'r';
    if (!ir && !(a == 'e' && b == 'r') && !(a == 'r' && b == 'e')) return true;
    static constexpr const char* kAfterInfinitive[] = {"s",     "a",  "ai",  "as",  "ais", "ait",
                                                       "aient", "ez", "iez", "ons", "ont"};
    const char* rest = w.lower + stem;
    if (ir && (std::strcmp(rest, "e") == 0 || std::strcmp(rest, "es") == 0)) return true;
    for (const char* ending : kAfterInfinitive)
        if (std::strcmp(rest, ending) == 0) return true;
    return false;
}

constexpr StemRule kFrenchRules[] = {
    Rule(kFrenchGroup1, {"er", ""}, FrenchStemAlone),
    Rule(kFrenchGroup2, {"re", ""}, FrenchStemAlone),
    Rule(kFrenchGroup3, {"ir", "ons", "ent", ""}, FrenchStemAlone),
};

// ---- Italian ---------------------------------------------------------------

constexpr Column kItalianAre[] = {
    {0, 2, {"a", "i", "o"}},
    {0, 3, {"ai"}},
    {0, 4, {"ano", "aro", "ate", "ato", "ava", "avi", "era", "er\xF2", "ino"}},
    {0, 5, {"imao", "iamo", "iate", "asti", "aste", "ammo", "assi", "ando", "asse", "erai", "erei"}},
    {0, 6, {"arano", "arono", "avamo", "avate", "eremo", "erete"}},
    {0, 7, {"eranno", "eresti", "erebbe", "eremmo", "ereste", "assimo", "assero"}},
};
constexpr Column kItalianEre[] = {
    {0, 2, {"a", "e", "i", "o"}},
    {0, 3, {"ei"}},
    {0, 4, {"ete", "uto", "ono", "evo", "evi", "era", "eva", "ano", "ino", "er\xE0"}},
    {0, 5, {"iamo", "iate", "esti", "este", "essi", "emmo", "erai", "erei", "endo"}},
    {0, 6, {"evamo", "evate", "evano", "erono", "eremo", "erete"}},
    {0, 7, {"eranno", "eresti", "erebbe", "eremmo", "ereste", "essimo", "essero"}},
};
constexpr Column kItalianIre[] = {
    {0, 2, {"a", "e", "i", "o"}},
    {0, 3, {"ii"}},
    {0, 4, {"ite", "ito", "ira", "ivo", "ivi", "iva", "ono", "ano", "ir\xF2"}},
    {0, 5, {"endo", "iamo", "iate", "immo", "isti", "iste", "isse", "issi", "irai", "irei"}},
    {0, 6, {"ivamo", "ivate", "ivano", "irono", "iremo", "irete"}},
    {0, 7, {"iranno", "iresti", "irebbe", "iremmo", "ireste", "issimo", "issero"}},
};
constexpr StemRule kItalianRules[] = {
    Rule(kItalianAre, {"are"}),
    Rule(kItalianEre, {"ere"}),
    Rule(kItalianIre, {"ire"}),
};

// ---- Swedish, Norwegian, Danish -------------------------------------------

constexpr Column kSwedishOr[] = {{0, 3, {"or"}}};
constexpr Column kSwedishNounStems[] = {{0, 2, {"n", "r"}}, {0, 3, {"er", "en", "ar"}}};
constexpr Column kSwedishVerbStems[] = {
    {0, 2, {"r", "t"}},
    {0, 3, {"ar", "de", "er", "it", "te"}},
    {0, 4, {"dde"}},
};
constexpr StemRule kSwedishRules[] = {
    Rule(kSwedishOr, {"a"}),
    Rule(kSwedishNounStems, {""}),
    Rule(kSwedishVerbStems, {""}),
};

constexpr Column kNorwegianNounStems[] = {{0, 3, {"en", "er", "et"}}, {0, 4, {"ene"}}};
constexpr Column kNorwegianAdjectiveStems[] = {{0, 2, {"e"}}, {0, 4, {"est", "ere"}}, {0, 5, {"este"}}};
constexpr Column kNorwegianDd[] = {{0, 4, {"dd"}}};
constexpr Column kNorwegianDde[] = {{0, 5, {"dde"}}};
constexpr Column kNorwegianVerbStems[] = {{0, 2, {"d", "t"}}, {0, 3, {"te", "et", "de"}}};
constexpr StemRule kNorwegianRules[] = {
    Rule(kNorwegianNounStems, {""}), Rule(kNorwegianAdjectiveStems, {""}), Rule(kNorwegianDd, {""}),
    Rule(kNorwegianDde, {""}),       Rule(kNorwegianVerbStems, {"e"}),
};

constexpr Column kDanishStems[] = {
    {0, 4, {"e"}},
    {0, 5, {"en", "er", "et"}},
    {0, 6, {"ene"}},
    {0, 7, {"erne"}},
};
constexpr StemRule kDanishRules[] = {Rule(kDanishStems, {""})};

// ---- Portuguese ------------------------------------------------------------

constexpr Column kPortugueseAr[] = {{0, 4, {"ado"}}, {0, 5, {"ando"}}};
constexpr Column kPortugueseEr[] = {{0, 4, {"ido"}}, {0, 5, {"endo"}}};
constexpr Column kPortugueseIr[] = {{0, 4, {"ido"}}, {0, 5, {"indo"}}};
constexpr StemRule kPortugueseRules[] = {
    Rule(kPortugueseAr, {"ar"}),
    Rule(kPortugueseEr, {"er"}),
    Rule(kPortugueseIr, {"ir"}),
};

// Conjugation tables: row 0 holds the ending that replaces the endings of
// rows 1-9 of its column; null is an empty cell. The cells stand as they were
// collected, slips included ("\xE1wamos", "fr\xED" "amos", "aramava"): a slip
// only costs a missed word. A letter after a byte escape that could be read
// as a hex digit starts a new literal.
using ConjugationTable = const char* const[10][5];
// clang-format off
constexpr ConjugationTable kPortugueseArTable = {
    {"ar", "ares", "armos", "ardes", "arem"},
    {"ei", "aste", "\xE1mos", "astes", "aram"},
    {"ara", "aras", "\xE1ramos", "\xE1reis", "aramava"},
    {"avas", "\xE1wamos", "\xE1veis", "avam", "o"},
    {"as", "amos", "ais", "am", "arei"},
    {"ar\xE1s", "aremos", "areis", "ar\xE3o", "aria"},
    {"arias", "ar\xED" "amos", "ar\xED" "eis", "ariam", "asse"},
    {"asses", "\xE1ssemos", "\xE1sseis", "assem", "e"},
    {"es", "emos", "eis", "em", "ar"},
    {"ares", "armos", "ardes", "arem", nullptr},
};
constexpr ConjugationTable kPortugueseErTable = {
    {"er", "eres", "ermos", "erdes", "erem"},
    {"i", "este", "emos", "estes", "eram"},
    {"era", "eras", "\xEAramos", "\xEAreis", "eramia"},
    {"ias", "\xED" "amos", "\xED" "eis", "iam", "o"},
    {"es", "emos", "eis", "em", "erei"},
    {"er\xE1s", "eremos", "ereis", "er\xE3o", "eria"},
    {"erias", "fr\xED" "amos", "er\xED" "eis", "eriam", "esse"},
    {"esses", "\xEAssemos", "\xEAsseis", "essem", "a"},
    {"as", "amos", "ais", "am", "er"},
    {"eres", "ermos", "erdes", "erem", nullptr},
};
constexpr ConjugationTable kPortugueseIrTable = {
    {"ir", "ires", "irmos", "irdes", "irem"},
    {"i", "iste", "imos", "istes", "iram"},
    {"ira", "iras", "\xEDramos", "\xEDreis", "iramia"},
    {"ias", "\xED" "amos", "\xED" "eis", "iam", "o"},
    {"es", "imos", "is", "em", "irei"},
    {"ir\xE1s", "iremos", "ireis", "ir\xE3o", "iria"},
    {"irias", "ir\xED" "amos", "ir\xED" "eis", "iriam", "isse"},
    {"isses", "\xEDssemos", "\xEDsseis", "issem", "a"},
    {"as", "amos", "ais", "am", "ir"},
    {"ires", "irmos", "irdes", "irem", nullptr},
};
// clang-format on

bool RunConjugationTable(const RuleWord& w, const ConjugationTable& table) {
    for (int c = 0; c < 5; ++c)
        for (int r = 1; r < 10; ++r) {
            const char* cell = table[r][c];
            if (cell == nullptr || !w.EndsIn(cell)) continue;
            if (StemFound(w.lower, w.length - static_cast<int>(std::strlen(cell)), table[0][c])) return true;
        }
    return false;
}

// ---- Dutch -----------------------------------------------------------------

// The infinitive rebuilt from a stem of the lower-cased word.
bool DutchInfinitiveFound(const char* stem, int length) {
    if (length < 1) return false;
    char s[kBufferSize];
    std::memcpy(s, stem, static_cast<size_t>(length));
    s[length] = 0;
    const uint8_t c = static_cast<uint8_t>(s[length - 1]);
    const uint8_t b = length >= 2 ? static_cast<uint8_t>(s[length - 2]) : 0;
    const uint8_t a = length >= 3 ? static_cast<uint8_t>(s[length - 3]) : 0;
    if (IsDutchVowel(c)) {
        if (c == 'e' && b == 'i') return StemFound(s, length - 1, "\xEBn");
        return StemFound(s, length, "en");
    }
    if (b == c) return StemFound(s, length - 1, "en");
    if (c == 'f') return StemFound(s, length - 1, "ven");
    if (c == 's') return StemFound(s, length - 1, "zen");
    if (IsDutchVowel(b) && IsDutchVowel(a)) {
        // The doubled vowel becomes a single one before the consonant.
        s[length - 2] = static_cast<char>(c);
        return StemFound(s, length - 1, "en");
    }
    return StemFound(s, length, "en");
}

// ---- Finnish ---------------------------------------------------------------

using EndingTable = std::initializer_list<const char*>;
constexpr EndingTable kFinnishClitics = {"kin", "ko", "k\xF6", "han", "h\xE4n", "pa", "p\xE4", "kaan", "k\xE4\xE4n"};
constexpr EndingTable kFinnishPossessives = {"ni", "si", "nsa", "mme", "nne"};
constexpr EndingTable kFinnishCaseEndings = {
    "n",      "den",  "tten", "t",   "a",      "\xE4", "ta",     "t\xE4", "tta", "tt\xE4", "ssa", "ss\xE4", "sta",
    "st\xE4", "seen", "siin", "lla", "ll\xE4", "lta",  "lt\xE4", "lle",   "na",  "n\xE4",  "ksi", "ine"};
constexpr EndingTable kFinnishPluralMarks = {"i", "t"};
constexpr EndingTable kFinnishPassiveMarks = {"ta", "t\xE4", "tta", "tt\xE4"};
constexpr EndingTable kFinnishMoodMarks = {"i", "isi", "ne"};
constexpr EndingTable kFinnishPersonEndings = {"n", "t", "u", "mme", "tte", "vat"};
constexpr EndingTable kFinnishInfinitiveEndings = {"a",  "\xE4", "ta",    "t\xE4", "da",    "d\xE4", "e",  "de",
                                                   "te", "ma",   "m\xE4", "va",    "v\xE4", "nut",   "nyt"};

// Removes the first entry of the table that the form ends in; true when one
// was removed.
bool StripEnding(char* form, int* length, const EndingTable& table) {
    for (const char* entry : table) {
        const int k = static_cast<int>(std::strlen(entry));
        if (k > *length || std::memcmp(form + *length - k, entry, static_cast<size_t>(k)) != 0) continue;
        *length -= k;
        form[*length] = 0;
        return true;
    }
    return false;
}

bool FinnishAttemptFound(const RuleWord& w, std::initializer_list<const EndingTable*> layers) {
    char form[kBufferSize];
    std::memcpy(form, w.lower, static_cast<size_t>(w.length) + 1);
    int length = w.length, strips = 0;
    for (const EndingTable* table : layers) strips += StripEnding(form, &length, *table) ? 1 : 0;
    return strips > 0 && WordInDictionary(form) == 0;
}

// ---- Compounds -------------------------------------------------------------

// The first part P of a split, with a look-up of P changed at its end: the
// last `drop` letters go and `added` follows.
struct FirstPart {
    const char* w;
    int length;
    bool Found(int drop, const char* added) const { return StemFound(w, length - drop, added); }
    uint8_t Last() const { return static_cast<uint8_t>(w[length - 1]); }
    uint8_t BeforeLast() const { return static_cast<uint8_t>(w[length - 2]); }
    bool PairIs(const char* pair) const { return BeforeLast() == pair[0] && Last() == pair[1]; }
};

bool GermanFirstPart(const FirstPart& p) {
    if (p.Found(0, "")) return true;
    for (const char* pair : {"an", "ab", "be", "ch", "en", "er", "es", "ig", "sc"})
        if (p.PairIs(pair)) return p.Found(2, "");
    if (std::strchr("abeilnrst", p.Last()) != nullptr) return p.Found(1, "");
    return false;
}

bool SwedishFirstPart(const FirstPart& p) {
    if (p.Found(0, "")) return true;
    if (p.PairIs("ra")) return p.Found(2, "er");
    if (p.PairIs("la")) return p.Found(2, "el");
    if (p.PairIs("el")) return p.Found(2, "la");
    switch (p.Last()) {
        case 's':
        case 't': return p.Found(1, "");
        case 'e': return p.Found(1, "a") || p.Found(1, "s");
        case 'a': return p.Found(1, "s") || p.Found(1, "e") || p.Found(1, "u") || p.Found(1, "o");
        default: return p.Found(0, "e") || p.Found(0, "a") || p.Found(0, "");
    }
}

bool FinnishFirstPart(const FirstPart& p) {
    if (p.Found(0, "")) return true;
    return p.Last() == 's' && p.Found(1, "");
}

// Splits from the shortest last part (4 letters) to the longest; the first
// part keeps at least 4 letters.
int16_t SplitCompound(const char* word, int longestWord, int longestLast, bool (*firstPart)(const FirstPart&)) {
    const size_t length = std::strlen(word);
    if (length < 8 || length > static_cast<size_t>(longestWord)) return kWordNotListed;
    const int L = static_cast<int>(length);
    char w[kBufferSize];
    for (int i = 0; i < L; ++i) w[i] = static_cast<char>(ToLowerLatin1(static_cast<uint8_t>(word[i])));
    w[L] = 0;
    for (int n = 4; n <= longestLast && L - n >= 4; ++n) {
        if (RootWordLookup(w + L - n) != 0) continue;
        if (firstPart(FirstPart{w, L - n})) return kWordListed;
    }
    return kWordNotListed;
}

}  // namespace

int CompareWordNoCase(const uint8_t* a, const uint8_t* b, int n) {
    auto fold = [](uint8_t c) -> uint8_t {
        return ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDD)) ? static_cast<uint8_t>(c + 0x20) : c;
    };
    for (int i = 0; i < n; ++i) {
        const uint8_t x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

int16_t WordInDictionary(const char* word) {
    const size_t length = std::strlen(word);
    uint32_t size = 0;
    const uint8_t* list = WestEuropeanModule::MainWordList(&size);
    if (list == nullptr || length < kMainShortest || length > kMainLongest) return kNoWordList;
    const int n = static_cast<int>(length);
    const uint8_t* words = nullptr;
    int32_t count = 0;
    if (!FindBlock(list, size, n, &words, &count)) return kNoWordList;
    return SearchBlock(words, count, reinterpret_cast<const uint8_t*>(word), n, CompareWordNoCase);
}

int16_t RootWordLookup(const char* word) {
    const size_t length = std::strlen(word);
    uint32_t size = 0;
    const uint8_t* list = WestEuropeanModule::RootWordList(&size);
    if (list == nullptr || length < kRootShortest || length > kRootLongest) return kNoWordList;
    const int n = static_cast<int>(length);
    uint8_t lower[kRootLongest + 1];
    for (int i = 0; i < n; ++i) lower[i] = ToLowerLatin1(static_cast<uint8_t>(word[i]));
    const uint8_t* words = nullptr;
    int32_t count = 0;
    if (!FindBlock(list, size, n, &words, &count)) return kNoWordList;
    return SearchBlock(words, count, lower, n, CompareAsciiNoCase);
}

int CheckWordMorphology(int16_t languageIndex, const char* word) {
    if (WordInDictionary(word) == 0) return 1;
    if (InflectionRules(languageIndex, word) == 0) return 1;
    return CompoundRootCheck(languageIndex, word) == 0 ? 1 : 0;
}

int IsKnownWord(const char* text) {
    return CheckWordMorphology(WestEuropeanModule::LoadedLanguageIndex(), text) != 0 ? 1 : -1;
}

int16_t InflectionRules(int16_t languageIndex, const char* word) {
    switch (languageIndex) {
        case kFrench: return FrenchEndingRules(languageIndex, word);
        case kGerman: return GermanEndingRules(languageIndex, word);
        case kDutch: return DutchEndingRules(languageIndex, word);
        case kItalian: return ItalianEndingRules(languageIndex, word);
        case kSpanish: return SpanishEndingRules(languageIndex, word);
        case kSwedish: return SwedishEndingRules(languageIndex, word);
        case kPortuguese: return PortugueseEndingRules(languageIndex, word);
        case kNorwegian: return NorwegianEndingRules(languageIndex, word);
        case kDanish: return DanishEndingRules(languageIndex, word);
        case kFinnish: return FinnishEndingRules(languageIndex, word);
        default: return kWordNotListed;
    }
}

int16_t GermanEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kGerman || !w.Set(word)) return kWordNotListed;
    return RunRules(w, w.word, kGermanRules) ? kWordListed : kWordNotListed;
}

int16_t SpanishEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kSpanish || !w.Set(word)) return kWordNotListed;
    if (RunRules(w, w.word, kSpanishRules)) return kWordListed;
    // A plural in -es whose singular ends in a stressed vowel and n or s
    // loses that vowel's accent: codificaciones, codificación; alemanes,
    // alemán; franceses, francés.
    if (w.length >= 5 && w.EndsIn("es") && (w.At(w.length - 3) == 'n' || w.At(w.length - 3) == 's')) {
        static constexpr char kVowels[] = "aeiou", kAccented[] = "\xE1\xE9\xED\xF3\xFA";
        const char* vowel = std::strchr(kVowels, w.lower[w.length - 4]);
        if (vowel != nullptr && *vowel != 0) {
            char singular[kBufferSize];
            std::memcpy(singular, w.lower, static_cast<size_t>(w.length - 2));
            singular[w.length - 4] = kAccented[vowel - kVowels];
            singular[w.length - 2] = 0;
            if (WordInDictionary(singular) == kWordListed) return kWordListed;
        }
    }
    return kWordNotListed;
}

namespace {

// A French word ending in a mute e (-e, -es, -ent) whose last vowel before
// it is an e with an acute accent, with only consonants between: French
// writes that vowel with a grave accent (the present of "preferer",
// "ceder", "esperer" with their accents). Such a form is never made by the
// ending rules: its listed spelling has the grave accent.
bool AcuteBeforeMuteEnding(const RuleWord& w) {
    int end = w.length;
    if (w.EndsIn("ent"))
        end -= 3;
    else if (w.EndsIn("es"))
        end -= 2;
    else if (w.EndsIn("e"))
        end -= 1;
    else
        return false;
    int i = end - 1;
    while (i >= 0 && std::strchr("bcdfghjklmnpqrstvwxz", w.At(i)) != nullptr) --i;
    return i >= 0 && i < end - 1 && w.At(i) == 0xE9;
}

}  // namespace

int16_t FrenchEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kFrench || !w.Set(word)) return kWordNotListed;
    if (!AcuteBeforeMuteEnding(w) && RunRules(w, w.word, kFrenchRules)) return kWordListed;
    // An elided article or pronoun: l'homme, d'abord, j'ai, n'est.
    if (w.length >= 4 && std::strchr("djln", w.At(0)) != nullptr && w.At(1) == '\'' &&
        WordInDictionary(w.word + 2) == 0)
        return kWordListed;
    return kWordNotListed;
}

int16_t ItalianEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kItalian || !w.Set(word)) return kWordNotListed;
    return RunRules(w, w.word, kItalianRules) ? kWordListed : kWordNotListed;
}

int16_t DutchEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kDutch || !w.Set(word)) return kWordNotListed;
    const int L = w.length;
    if (L >= 4 && w.EndsIn("t") && DutchInfinitiveFound(w.lower, L - 1)) return kWordListed;
    if (L >= 5 && (w.EndsIn("de") || w.EndsIn("te")) && DutchInfinitiveFound(w.lower, L - 2)) return kWordListed;
    if (L >= 6 && (w.EndsIn("den") || w.EndsIn("ten")) && DutchInfinitiveFound(w.lower, L - 3)) return kWordListed;
    // A past participle: ge- and the final d or t go.
    if (L >= 6 && w.lower[0] == 'g' && w.lower[1] == 'e' && (w.EndsIn("d") || w.EndsIn("t")) &&
        DutchInfinitiveFound(w.lower + 2, L - 3))
        return kWordListed;
    return kWordNotListed;
}

int16_t SwedishEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kSwedish || !w.Set(word)) return kWordNotListed;
    return RunRules(w, w.word, kSwedishRules) ? kWordListed : kWordNotListed;
}

int16_t PortugueseEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kPortuguese || !w.Set(word)) return kWordNotListed;
    if (RunRules(w, w.word, kPortugueseRules)) return kWordListed;
    for (const ConjugationTable* table : {&kPortugueseArTable, &kPortugueseErTable, &kPortugueseIrTable})
        if (RunConjugationTable(w, *table)) return kWordListed;
    return kWordNotListed;
}

int16_t NorwegianEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kNorwegian || !w.Set(word)) return kWordNotListed;
    return RunRules(w, w.word, kNorwegianRules) ? kWordListed : kWordNotListed;
}

int16_t DanishEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kDanish || !w.Set(word) || w.length < 4) return kWordNotListed;
    return RunRules(w, w.word, kDanishRules) ? kWordListed : kWordNotListed;
}

int16_t FinnishEndingRules(int16_t languageIndex, const char* word) {
    RuleWord w;
    if (languageIndex != kFinnish || !w.Set(word)) return kWordNotListed;
    if (FinnishAttemptFound(w, {&kFinnishClitics, &kFinnishPossessives, &kFinnishCaseEndings, &kFinnishPluralMarks}))
        return kWordListed;
    if (FinnishAttemptFound(w, {&kFinnishPassiveMarks, &kFinnishMoodMarks, &kFinnishPersonEndings, &kFinnishClitics}))
        return kWordListed;
    if (FinnishAttemptFound(w, {&kFinnishPassiveMarks, &kFinnishInfinitiveEndings, &kFinnishPluralMarks,
                                &kFinnishCaseEndings, &kFinnishPossessives, &kFinnishClitics}))
        return kWordListed;
    return kWordNotListed;
}

int16_t CompoundRootCheck(int16_t languageIndex, const char* word) {
    switch (languageIndex) {
        case kGerman: return GermanCompoundRules(languageIndex, word);
        case kSwedish: return SwedishCompoundRules(languageIndex, word);
        case kFinnish: return FinnishCompoundRules(languageIndex, word);
        default: return kWordNotListed;
    }
}

int16_t GermanCompoundRules(int16_t languageIndex, const char* word) {
    if (languageIndex != kGerman) return kWordNotListed;
    return SplitCompound(word, 40, 13, GermanFirstPart);
}

int16_t SwedishCompoundRules(int16_t languageIndex, const char* word) {
    if (languageIndex != kSwedish) return kWordNotListed;
    return SplitCompound(word, 40, 14, SwedishFirstPart);
}

int16_t FinnishCompoundRules(int16_t languageIndex, const char* word) {
    if (languageIndex != kFinnish) return kWordNotListed;
    return SplitCompound(word, 39, 14, FinnishFirstPart);
}

}  // namespace engine::westeuro
