// The West European context stages over a line whose glyphs hold Latin-1
// codes: words rewritten into the nearest known word by a few glyph edits,
// and words split where a capital follows a small letter across a gap or
// where two or more known words ran together.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/ligatures.h"
#include "modules/common/line_letter_shapes.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/common/word_correction.h"
#include "modules/westeuro/westeuro_context_support.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_word_check.h"

namespace engine::westeuro {

using modules::WordConfusion;
using modules::WordHypothesis;

namespace {

constexpr int16_t kFrench = 2, kGerman = 3, kDutch = 4, kItalian = 5, kSpanish = 6, kSwedish = 7, kPortuguese = 8,
                  kNorwegian = 9, kDanish = 10, kFinnish = 11;

// The longest word searched for corrections, and the longest part of a
// split word that is looked up.
constexpr int kLongestEditedWord = 40;
constexpr int kLongestSplitPart = 39;
static_assert(kLongestEditedWord <= modules::kLongestEditedWord);

// Confusions of the recogniser: the text read in a word, the text meant.
// Within one kind the rows are tried in this order.
constexpr WordConfusion kConfusions[] = {
    // One accent of a letter read as another (before an accent is taken
    // away: a mark the image shows is more likely misread than invented).
    {"\xE8", "\xE9"},
    {"\xEA", "\xE9"},
    {"\xE9", "\xE8"},
    {"\xEA", "\xE8"},
    {"\xE8", "\xEA"},
    {"\xE9", "\xEA"},
    {"\xE1", "\xE0"},
    {"\xE2", "\xE0"},
    {"\xE0", "\xE1"},
    {"\xE0", "\xE2"},
    {"\xED", "\xEC"},
    {"\xEC", "\xED"},
    {"\xF3", "\xF2"},
    {"\xF2", "\xF3"},
    {"\xFA", "\xF9"},
    {"\xF9", "\xFA"},
    // One glyph read as another.
    {"R", "A"},
    {"G", "C"},
    {"O", "C"},
    {"E", "F"},
    {"C", "G"},
    {"a", "G"},
    {"M", "H"},
    {"l", "I"},
    {"o", "a"},
    {"\xE1", "a"},
    {"h", "b"},
    {"o", "c"},
    {"c", "e"},
    {"\xE9", "e"},
    {"E", "f"},
    {"l", "f"},
    {"t", "f"},
    {"9", "g"},
    {"y", "g"},
    {"b", "h"},
    {"J", "i"},
    {"j", "i"},
    {"l", "i"},
    {"\xEC", "i"},
    {"\xED", "i"},
    {"i", "j"},
    {"1", "l"},
    {"I", "l"},
    {"J", "l"},
    {"i", "l"},
    {"j", "l"},
    {"\xED", "l"},
    {"o", "n"},
    {"n", "o"},
    {"u", "o"},
    {"v", "o"},
    {"\xF3", "o"},
    {"\xFE", "p"},
    {"l", "r"},
    {"5", "s"},
    {"f", "t"},
    {"r", "t"},
    {"o", "u"},
    {"v", "u"},
    {"\xFA", "u"},
    {"\xF9", "u"},
    {"y", "v"},
    {"v", "y"},
    {"B", "\xDF"},
    {"b", "\xDF"},
    {"A", "\xC4"},
    {"A", "\xC5"},
    {"O", "\xD6"},
    {"\xE9", "\xDF"},
    {"a", "\xE1"},
    {"\xF3", "\xE1"},
    {"a", "\xE4"},
    {"\xE5", "\xE4"},
    {"\xF6", "\xE4"},
    {"\xE2", "\xE5"},
    {"\xE3", "\xE5"},
    {"\xE4", "\xE5"},
    {"\xE8", "\xE5"},
    {"\xF0", "\xE7"},
    {"e", "\xE9"},
    {"e", "\xE8"},
    {"i", "\xED"},
    {"i", "\xEC"},
    {"i", "\xEE"},
    {"l", "\xED"},
    {"o", "\xF3"},
    {"\xE1", "\xF3"},
    {"\xEF", "\xF3"},
    {"\xED", "\xF5"},
    {"o", "\xF6"},
    {"u", "\xFA"},
    {"o", "\xFC"},
    {"\xE4", "\xFC"},
    // A "t" whose short bar the threshold took, or a face drew short, reads
    // as an "l", and one whose bar and curled foot a blur thickened as an
    // "L"; last, so the readings above win a tie.
    {"l", "t"},
    {"L", "t"},
    // Two glyphs read for one.
    {"fl", "H"},
    {"NI", "M"},
    {"IV", "N"},
    {"lv", "N"},
    {"ci", "d"},
    {"cl", "d"},
    {"ll", "h"},
    {"lr", "h"},
    {"lc", "k"},
    {"in", "m"},
    {"ln", "m"},
    {"nz", "m"},
    {"nl", "m"},
    {"rn", "m"},
    {"rr", "m"},
    {"zn", "m"},
    {"xn", "m"},
    {"ii", "n"},
    {"lt", "n"},
    {"ri", "n"},
    {"\\/", "v"},
    {"vv", "w"},
    {"re", "\xE6"},
    {"ii", "\xFC"},
    {"ij", "\xFC"},
    {"ti", "\xFC"},
    {"f3", "\xDF"},
    // Three glyphs read for one.
    {"iii", "m"},
    // One glyph read for two.
    {"M", "AA"},
    {"n", "CT"},
    {"H", "FI"},
    {"U", "LI"},
    {"U", "LT"},
    {"W", "LU"},
    {"w", "LU"},
    {"n", "TT"},
    {"d", "cl"},
    {"a", "ct"},
    {"d", "ct"},
    {"d", "ci"},
    {"H", "ff"},
    {"A", "fi"},
    {"h", "fi"},
    {"\xF1", "fi"},
    {"A", "fl"},
    {"H", "fl"},
    {"n", "fl"},
    {"h", "fr"},
    {"A", "ft"},
    {"h", "ft"},
    {"\xF1", "ft"},
    {"k", "ic"},
    {"U", "il"},
    {"\xFC", "il"},
    {"m", "in"},
    {"u", "ir"},
    {"k", "le"},
    {"U", "li"},
    {"b", "li"},
    {"\xFC", "li"},
    {"U", "lj"},
    {"U", "ll"},
    {"u", "ll"},
    {"\xFC", "ll"},
    {"h", "lt"},
    {"m", "ln"},
    {"m", "ni"},
    {"m", "nn"},
    {"m", "re"},
    {"\xE6", "re"},
    {"\xE6", "oe"},
    {"n", "ri"},
    {"m", "rn"},
    {"m", "ro"},
    {"m", "rr"},
    {"n", "rr"},
    {"n", "rt"},
    {"m", "ru"},
    {"U", "ti"},
    {"\xFC", "ti"},
    {"d", "tl"},
    {"n", "tt"},
    {"u", "tt"},
    {"\xE4", "tt"},
    {"M", "\xC4\xC4"},
    {"\xF0", "\xED\xF4"},
    // The stem of an "r", "n" or "l" touching the "i" after it: a "u"-like
    // body under the i's dot, read as a "u" with an acute or a grave
    // ("libri" read "lib\xF9", "biblioteca" "bib\xFAoteca").
    {"\xF9", "ri"},
    {"\xFA", "ri"},
    {"\xF9", "ni"},
    {"\xFA", "ni"},
    {"\xF9", "li"},
    {"\xFA", "li"},
    // The arm of an "r" meeting the comma after it: one glyph with a tail
    // below the baseline, read "q" ("favoq" for "favor,"). The word is
    // looked up without the comma.
    {"q", "r,"},
    // Two glyphs read as two others.
    {"Ij", "Li"},
    {"Fb", "Pa"},
    {"hJ", "fu"},
    {"hl", "fu"},
    {"ht", "fu"},
    {"ld", "ki"},
    {"ld", "kl"},
    {"ld", "kt"},
    {"Ii", "ll"},
    {"(m", "on"},
    {"cm", "on"},
    {"rm", "on"},
    {"nn", "rm"},
    {"mz", "rm"},
    {"nJ", "ru"},
    {"lu", "ur"},
    {"dz", "ch"},
    {"nu", "ma"},
    {"\xF0j", "\xF4\xDE"},
    {"I'", "l'"},
    {"n\xF9", "mi"},
    {"n\xFA", "mi"},
    {"r\xF9", "ni"},
    {"r\xFA", "ni"},
    {"\xED\xEC", "fi"},
    {"i\xEC", "fi"},
    // Three glyphs read for two.
    {"nun", "mm"},
    {"vwv", "ww"},
};

// Every other accent of an accented small letter, after the rows above: the
// mark over a letter is seen, but at small sizes which mark it is (ring,
// acute, grave, diaeresis) is the classifier's weakest call. Only a word the
// language knows takes the other accent, so a letter the language does not
// use is never chosen this way, and the accent the image shows stays.
constexpr const char* kAccentFamilies[] = {"\xE0\xE1\xE2\xE3\xE4\xE5", "\xE8\xE9\xEA\xEB", "\xEC\xED\xEE\xEF",
                                           "\xF2\xF3\xF4\xF5\xF6\xF8", "\xF9\xFA\xFB\xFC"};

// One-letter texts of the Latin-1 letters, for the generated rows.
struct LetterTexts {
    char text[256][2] = {};
    constexpr LetterTexts() {
        for (int c = 0; c < 256; ++c) text[c][0] = static_cast<char>(c);
    }
};
constexpr LetterTexts kLetterTexts;

constexpr bool SameText(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

template <size_t N>
constexpr bool Listed(const WordConfusion (&rows)[N], const char* seen, const char* meant) {
    for (const WordConfusion& row : rows)
        if (SameText(row.seen, seen) && SameText(row.meant, meant)) return true;
    return false;
}

// Calls f(seen, meant) for every accent exchange within a family that the
// hand-written rows do not list already.
template <typename F>
constexpr void ForEachAccentSwap(F&& f) {
    for (const char* family : kAccentFamilies)
        for (const char* a = family; *a != 0; ++a)
            for (const char* b = family; *b != 0; ++b) {
                const auto sa = static_cast<uint8_t>(*a), sb = static_cast<uint8_t>(*b);
                if (sa != sb && !Listed(kConfusions, kLetterTexts.text[sa], kLetterTexts.text[sb])) f(sa, sb);
            }
}

constexpr size_t AccentSwapCount() {
    size_t n = 0;
    ForEachAccentSwap([&n](uint8_t, uint8_t) { ++n; });
    return n;
}

constexpr auto MakeAllConfusions() {
    std::array<WordConfusion, std::size(kConfusions) + std::size(modules::kCutTwConfusions) + AccentSwapCount()> rows{};
    size_t n = 0;
    for (const WordConfusion& row : kConfusions) rows[n++] = row;
    for (const WordConfusion& row : modules::kCutTwConfusions) rows[n++] = row;
    ForEachAccentSwap([&](uint8_t seen, uint8_t meant) {
        rows[n++] = {kLetterTexts.text[seen], kLetterTexts.text[meant]};
    });
    return rows;
}

constexpr auto kAllConfusions = MakeAllConfusions();

// The order in which the multi-glyph kinds are tried at a position.
constexpr uint8_t kMultiGlyphKinds[] = {21, 12, 13, 22, 23};

bool IsLetter(uint16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xFF);
}

// A glyph recognised this close to its class is that one letter: a word
// edit may change it into another letter but never cut it into two.
constexpr uint16_t kConfidentDistance = 1900;

bool ReadWithConfidence(const CharNode* n) {
    return !n->space && n->candidateCount > 0 && n->distances[0] < kConfidentDistance;
}

// Letter pairs that touch so closely in many faces that they make one glyph
// read with confidence as another letter: "rn" and "in" as an "m", "oe" as
// an "\xE6". Such a glyph is still cut into the pair when that alone makes
// the word known.
constexpr WordConfusion kDrawnAsOneGlyph[] = {{"m", "rn"}, {"m", "in"}, {"\xE6", "oe"}};
constexpr uint8_t kCutKinds[] = {21};

// Pairs of two letters each as wide as an "n" that touch into one glyph read
// "m", and an "r" whose arm touches an "m" (tried first: the "m" is what the
// glyph shows). Right words hold as many true "m"s, so such a cut is tried
// only on a glyph whose width shows two letters (kWiderThanOneLetter).
constexpr WordConfusion kTwoLettersAsM[] = {{"m", "rm"}, {"m", "an"}, {"m", "en"}, {"m", "na"}, {"m", "un"}};

// The glyphs read "m" on the line whose width shows two letters: 7/4 to 9/4
// of the median width of the line's surely read "n"s and "u"s (an "m" is
// about 3/2 of it, two such letters twice; three letters run together are
// wider still), and a tenth wider than any other "m" of the line, whose
// true "m"s are no wider than one letter. None without an "n" or "u" to
// measure.
std::vector<const CharNode*> WiderThanOneLetter(const CharNode* line) {
    std::vector<int> narrow;
    std::vector<const CharNode*> ms;
    for (const CharNode* n = line->firstChild; n; n = n->next) {
        if (n->space || n->candidateCount == 0) continue;
        const uint16_t code = CodeOfGlyph(n);
        if ((code == 'n' || code == 'u') && ReadWithConfidence(n)) narrow.push_back(modules::line_support::Width(n));
        if (code == 'm') ms.push_back(n);
    }
    std::vector<const CharNode*> wide;
    if (narrow.empty() || ms.empty()) return wide;
    std::nth_element(narrow.begin(), narrow.begin() + narrow.size() / 2, narrow.end());
    const int letter = narrow[narrow.size() / 2];
    for (const CharNode* m : ms) {
        const int w = modules::line_support::Width(m);
        if (4 * w < 7 * letter || 4 * w > 9 * letter) continue;
        const bool widest = std::all_of(ms.begin(), ms.end(), [&](const CharNode* other) {
            return other == m || 10 * w > 11 * modules::line_support::Width(other);
        });
        if (widest) wide.push_back(m);
    }
    return wide;
}

// A one-letter confusion that takes an accent away: an accented letter meant
// as a letter without one (its bare letter, or "l" for an accented "i").
bool DropsAccent(const WordConfusion& pair) {
    const auto seen = static_cast<uint8_t>(pair.seen[0]), meant = static_cast<uint8_t>(pair.meant[0]);
    const bool plainMeant = (meant >= 'a' && meant <= 'z') || (meant >= 'A' && meant <= 'Z');
    return pair.seen[1] == 0 && pair.meant[1] == 0 && BaseOfAccented(seen, BaseCase::kOwn) != 0 && plainMeant;
}

// The image shows the accent of a glyph read as an accented letter: the mark
// over its body reads as that accent, or the glyph was read with confidence
// and no candidate of its bare letter (either case) is within 13/10 of its
// distance.
bool AccentShown(const CharNode* n) {
    if (!n->space && n->candidateCount > 0 && GlyphShowsAccentOf(n, n->classes[0])) return true;
    if (!ReadWithConfidence(n)) return false;
    const uint8_t base = BaseOfAccented(n->classes[0], BaseCase::kOwn);
    if (base == 0 || n->classes[0] > 0xFF) return false;
    const uint8_t small = static_cast<uint8_t>(base | 0x20), capital = static_cast<uint8_t>(base & ~0x20);
    for (int i = 1; i < std::min<int>(n->candidateCount, modules::kCandidateSlots); ++i) {
        if (10u * n->distances[i] > 13u * n->distances[0]) break;
        if (n->classes[i] == small || n->classes[i] == capital) return false;
    }
    return true;
}

// The letter a code stands for whatever its case and accent: 'a' for "\xC4"
// and "a" alike; any other code stands for itself.
uint16_t LetterOf(uint16_t code) {
    const uint8_t base = BaseOfAccented(code, BaseCase::kOwn);
    if (base != 0) code = base;
    return (code >= 'A' && code <= 'Z') ? static_cast<uint16_t>(code + 32) : code;
}

// The letters a glyph's reading leaves open (LetterOf each): its own and
// those of its candidates within twice its distance. Empty for a glyph
// without other candidates, whose reading tells nothing against any letter.
std::string LettersOpen(const CharNode* n) {
    std::string open;
    // A letter of a ligature read surely was read with the whole glyph:
    // the first is an "f", as every ligature's is; the others may be any
    // letter a ligature holds after it, as the ligatures look much alike.
    // One read less surely may be two other letters ("tt" near "ff").
    if (n->ligaturePiece != 0 && n->candidateCount > 0 && n->distances[0] < modules::ligatures::kSureDistance)
        return n->ligaturePiece == 1 ? "f" : "filtj";
    const int count = std::min<int>(n->candidateCount, modules::kCandidateSlots);
    if (count < 2) return open;
    for (int i = 0; i < count; ++i)
        if (i == 0 || n->distances[i] < 2u * n->distances[0])
            open.push_back(static_cast<char>(LetterOf(n->classes[i])));
    return open;
}

bool Known(int16_t languageIndex, const std::string& text) {
    return CheckWordMorphology(languageIndex, text.c_str()) > 0;
}

// The words of a single letter the language writes, in either case: the
// word list holds words of two letters and more.
bool IsOneLetterWord(int16_t languageIndex, uint8_t letter) {
    const uint8_t c = ToLowerLatin1(letter);
    switch (languageIndex) {
        case kFrench: return c == 'a' || c == 0xE0 || c == 'y';
        case kDutch: return c == 'u';
        case kItalian: return c == 'a' || c == 'e' || c == 0xE8 || c == 'i' || c == 'o';
        case kSpanish: return c == 'a' || c == 'e' || c == 'o' || c == 'u' || c == 'y';
        case kPortuguese: return c == 'a' || c == 0xE0 || c == 'e' || c == 0xE9 || c == 'o';
        case kSwedish:
        case kNorwegian:
        case kDanish: return c == 'i' || c == 0xE5;
        default: return false;
    }
}

// Reads a glyph's code with those of its neighbours (a space glyph's
// neighbours read as spaces) and tells whether it ends a word.
bool EndsWord(int16_t languageIndex, const CharNode* n) {
    const uint16_t code = CodeOfGlyph(n);
    const uint16_t previous = n->space ? modules::kSpaceCode : CodeOfGlyph(n->prev);
    const uint16_t next = n->space ? modules::kSpaceCode : CodeOfGlyph(n->next);
    return WestEuropeanModule::IsWordBreak(languageIndex, previous, code, next) != 0;
}

// Words of the line by IsWordBreak, each handed over with the break that
// ended it (null at the line's end); `keepShort` takes a break into a word
// of fewer than 2 glyphs. False from `treat` ends the walk.
template <typename Treat>
void ForEachWord(CharNode* line, int16_t languageIndex, bool keepShort, Treat treat) {
    std::vector<CharNode*> word;
    for (CharNode* n = line->firstChild; n;) {
        CharNode* next = n->next;
        const bool ends = EndsWord(languageIndex, n);
        if (!ends || (keepShort && word.size() < 2)) {
            if (word.size() < kMaxContextWord) word.push_back(n);
            if (next != nullptr) {
                n = next;
                continue;
            }
        }
        if (!treat(word, ends ? n : nullptr)) return;
        word.clear();
        n = next;
    }
}

std::string TextOf(const std::vector<CharNode*>& word, size_t from = 0, size_t to = std::string::npos) {
    std::string s;
    for (size_t i = from; i < std::min(to, word.size()); ++i) s.push_back(static_cast<char>(CodeOfGlyph(word[i])));
    return s;
}

// 1 for a capital Latin-1 letter, 2 for a small one, 0 for anything else.
int LetterCaseOf(uint16_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return 1;
    if ((c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7)) return 2;
    return 0;
}

// The letter case of a word a writer uses: all capitals, or any first letter
// and small letters after it.
bool WrittenCase(const std::string& text) {
    bool capitals = true, smallAfterFirst = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = LetterCaseOf(static_cast<uint8_t>(text[i]));
        capitals = capitals && c == 1;
        if (i > 0) smallAfterFirst = smallAfterFirst && c == 2;
    }
    return capitals || smallAfterFirst;
}

// The stroke stands taller than the word's other capitals: an ascender,
// so a small l. False without another capital to measure it by.
bool TallerThanCapitals(const std::vector<CharNode*>& word, size_t stroke) {
    int capitalTop = -1;
    for (size_t i = 0; i < word.size(); ++i) {
        const uint16_t code = CodeOfGlyph(word[i]);
        if (i != stroke && code != 'I' && code != 'l' && LetterCaseOf(code) == 1)
            capitalTop = std::max<int>(capitalTop, word[i]->top);
    }
    if (capitalTop < 0) return false;
    const int height = word[stroke]->top - word[stroke]->bottom + 1;
    return word[stroke]->top - capitalTop >= std::max(1, height / 16);
}

// A capital I and a small l are one upright stroke in most faces, and a
// word of two or three letters is too short for the case check of longer
// words (the line's first one is also left out of the edit search): "II",
// "lI" for "Il", "EI" for "El". The strokes of such a word are read again
// when the word as read is not a known word in a case a writer uses and
// exactly one other reading of its strokes is. When the word as read is a
// known word too ("EI" where "ei" is a word), the stroke's height decides:
// taller than the word's capitals, it is an l. True when a glyph changed.
bool ReadShortWordStrokes(int16_t languageIndex, const std::vector<CharNode*>& word) {
    const size_t n = word.size();
    if (n < 2 || n > 3) return false;
    std::string read;
    unsigned strokes = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t code = CodeOfGlyph(word[i]);
        if (LetterCaseOf(code) == 0) return false;
        if (code == 'I' || code == 'l') strokes |= 1u << i;
        read.push_back(static_cast<char>(code));
    }
    if (strokes == 0) return false;
    const bool readKnown = WrittenCase(read) && Known(languageIndex, read);
    std::string other;
    int others = 0;
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        if ((mask & ~strokes) != 0) continue;
        std::string text = read;
        for (size_t i = 0; i < n; ++i)
            if ((strokes >> i) & 1u) text[i] = ((mask >> i) & 1u) ? 'l' : 'I';
        if (text == read || !WrittenCase(text) || !Known(languageIndex, text)) continue;
        other = text;
        ++others;
    }
    if (others != 1) return false;
    if (readKnown) {
        // Both are words: only a stroke read I that stands taller than the
        // word's capitals becomes an l.
        for (size_t i = 0; i < n; ++i) {
            if (read[i] == other[i]) continue;
            if (read[i] != 'I' || !TallerThanCapitals(word, i)) return false;
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (read[i] != other[i]) SetGlyphCode(word[i], static_cast<uint8_t>(other[i]));
    return true;
}

// The accented letters that are words on their own, by language index
// (French 2 to Finnish 11), in both cases: "\xE0" in French, "\xE8" in
// Italian, "\xE0" and "\xE9" in Portuguese, "\xE5" and "\xF6" in Swedish,
// "\xE5" in Norwegian, "\xE5" and "\xF8" in Danish. The word list holds no
// word of one letter.
constexpr const char* kLoneAccentedWords[] = {
    "",                  // 0
    "",                  // 1
    "\xE0\xC0",          // French
    "",                  // German
    "",                  // Dutch
    "\xE8\xC8",          // Italian
    "",                  // Spanish
    "\xE5\xF6\xC5\xD6",  // Swedish
    "\xE0\xE9\xC0\xC9",  // Portuguese
    "\xE5\xC5",          // Norwegian
    "\xE5\xF8\xC5\xD8",  // Danish
    "",                  // Finnish
};

// A word of one accented letter that is no word on its own in the language
// ("\xE9" in Italian, "\xE1" in French) is read as the one accented form
// of its letter, in the same case, that is ("\xE8", "\xE0"): which mark
// stands over a small letter is the classifier's weakest call, and no edit
// search looks at words this short. The letter stands between spaces (or
// the line's ends), a closing mark allowed after it: one beside another
// glyph is more likely a piece of a misread word ("}\xE1" for "J\xE1"). A
// letter with no such form stays as read; the accent is never taken away.
// True when the glyph changed.
bool ReadLoneAccentedLetter(int16_t languageIndex, const std::vector<CharNode*>& word) {
    if (word.size() != 1 || languageIndex < 0 || languageIndex >= static_cast<int16_t>(std::size(kLoneAccentedWords)))
        return false;
    const CharNode* before = word[0]->prev;
    const CharNode* after = word[0]->next;
    if (before != nullptr && !before->space) return false;
    if (after != nullptr && !after->space && std::strchr(",.;:!?", static_cast<char>(CodeOfGlyph(after))) == nullptr)
        return false;
    const uint16_t code = CodeOfGlyph(word[0]);
    const uint8_t base = BaseOfAccented(code, BaseCase::kOwn);
    const std::string_view words = kLoneAccentedWords[languageIndex];
    if (base == 0 || words.find(static_cast<char>(code)) != std::string_view::npos) return false;
    uint16_t other = 0;
    int others = 0;
    for (const char w : words) {
        const auto c = static_cast<uint8_t>(w);
        if (BaseOfAccented(c, BaseCase::kOwn) != base) continue;
        other = c;
        ++others;
    }
    if (others != 1) return false;
    SetGlyphCode(word[0], other);
    return true;
}

}  // namespace

int WestEuropeanModule::IsWordBreak(int16_t languageIndex, uint16_t previous, uint16_t code, uint16_t next) {
    if (IsLetter(code) || (code >= '0' && code <= '9') || code == '(' || code == '/' || code == '\\') return 0;
    if (languageIndex == kFrench && code == '\'' && IsLetter(previous) && IsLetter(next)) return 0;
    return 1;
}

int WestEuropeanModule::FixGermanFiir(int16_t languageIndex, const char* word, WordHypothesis* hypotheses,
                                      int32_t* count) {
    if (languageIndex != kGerman || (std::strcmp(word, "fiir") != 0 && std::strcmp(word, "Fiir") != 0)) return 0;
    const modules::WordSubstitution edit{1, 12};
    modules::InsertWordHypothesis(hypotheses, count, "f\xFCr", 0, &edit, 1);
    return 1;
}

namespace {

// A word edit may end a word with the comma that touched its last letter:
// the word before it is looked up.
bool KnownBeforeComma(int16_t languageIndex, const char* text) {
    const size_t n = std::strlen(text);
    if (n >= 2 && text[n - 1] == ',') return Known(languageIndex, std::string(text, n - 1));
    return CheckWordMorphology(languageIndex, text) > 0;
}

}  // namespace

int WestEuropeanModule::SearchWordEdits(int16_t languageIndex, const char* word, WordHypothesis* hypotheses,
                                        int32_t* count, const uint8_t* sure, const std::string* open) {
    const modules::WordEditSearch search{
        .known = [languageIndex](const char* text) { return KnownBeforeComma(languageIndex, text); },
        .confusions = kAllConfusions.data(),
        .confusionCount = static_cast<int32_t>(kAllConfusions.size()),
        .multiKinds = kMultiGlyphKinds,
        .multiKindCount = static_cast<int32_t>(std::size(kMultiGlyphKinds)),
        .longestWord = kLongestEditedWord,
        .mayCut = [sure](int position) { return sure == nullptr || (sure[position] & kSureGlyph) == 0; },
        .mayReplace =
            [sure, open](int position, const WordConfusion& pair) {
                if (sure == nullptr) return true;
                if ((sure[position] & kAccentShown) != 0 && DropsAccent(pair)) return false;
                // A glyph read with confidence becomes another letter only
                // when its reading leaves that letter open.
                const uint16_t meant = LetterOf(static_cast<uint8_t>(pair.meant[0]));
                return open == nullptr || open[position].empty() || (sure[position] & kSureGlyph) == 0 ||
                       LetterOf(static_cast<uint8_t>(pair.seen[0])) == meant ||
                       open[position].find(static_cast<char>(meant)) != std::string::npos;
            },
    };
    const int result = modules::SearchWordEditList(search, word, hypotheses, count);
    if (*count > 0 && hypotheses[0].cost == 0) return result;
    // A glyph read with confidence as the letter a touching pair is drawn
    // as is cut into the pair when that alone makes the word known.
    const modules::WordEditSearch cut{
        .known = search.known,
        .confusions = kDrawnAsOneGlyph,
        .confusionCount = static_cast<int32_t>(std::size(kDrawnAsOneGlyph)),
        .multiKinds = kCutKinds,
        .multiKindCount = static_cast<int32_t>(std::size(kCutKinds)),
        .longestWord = kLongestEditedWord,
        .mayCut = nullptr,
        .mayReplace = nullptr,
    };
    WordHypothesis found[modules::kMaxWordHypotheses];
    int32_t foundCount = 0;
    if (modules::SearchWordEditList(cut, word, found, &foundCount) <= 0 || foundCount == 0) {
        if (sure == nullptr) return result;
        const modules::WordEditSearch wide{
            .known = search.known,
            .confusions = kTwoLettersAsM,
            .confusionCount = static_cast<int32_t>(std::size(kTwoLettersAsM)),
            .multiKinds = kCutKinds,
            .multiKindCount = static_cast<int32_t>(std::size(kCutKinds)),
            .longestWord = kLongestEditedWord,
            .mayCut = [sure](int position) { return (sure[position] & kWiderThanOneLetter) != 0; },
            .mayReplace = nullptr,
        };
        foundCount = 0;
        if (modules::SearchWordEditList(wide, word, found, &foundCount) <= 0 || foundCount == 0) return result;
    }
    std::copy(found, found + foundCount, hypotheses);
    *count = foundCount;
    return 1;
}

int WestEuropeanModule::FindWordEdits(int16_t languageIndex, const char* word, WordHypothesis* hypotheses,
                                      int32_t* count, const uint8_t* sure, const std::string* open) {
    *count = 0;
    if (MainWordList() == nullptr || std::strlen(word) > kLongestEditedWord) return modules::kNoHypotheses;
    if (FixGermanFiir(languageIndex, word, hypotheses, count)) return modules::kOneSureHypothesis;
    if (CheckWordMorphology(languageIndex, word) > 0) {
        modules::InsertWordHypothesis(hypotheses, count, word, 0, nullptr, 0);
        return modules::kWordKnown;
    }
    SearchWordEdits(languageIndex, word, hypotheses, count, sure, open);
    if (*count == 0) return modules::kNoHypotheses;
    return *count == 1 && hypotheses[0].cost == 0 ? modules::kOneSureHypothesis : modules::kSeveralHypotheses;
}

void WestEuropeanModule::ApplyWordEditHypotheses(CharNode* line, LayoutTree* tree, const uint8_t*,
                                                 int16_t languageIndex) {
    if (line == nullptr) return;
    std::string word;
    // Per letter of the word: 1 when its glyph was read with confidence.
    std::vector<uint8_t> sure;
    // Per letter of the word: the letters its glyph's reading leaves open.
    std::vector<std::string> open;
    CharNode* first = nullptr;
    bool firstBreak = true;
    // Looks the word up and rewrites it; false when the hypothesis list
    // cannot be had.
    auto edit = [&]() {
        // Ligatures read as other glyphs; a word they change is known. Two
        // joined letters are not looked for: in blurred and noisy text the
        // module's readings of their pieces make too many words.
        if (modules::ReadWordLigatures(
                nullptr, tree, first, static_cast<int>(word.size()),
                [&](const std::string& text) { return CheckWordMorphology(languageIndex, text.c_str()) > 0; },
                CheckWordMorphology(languageIndex, word.c_str()) > 0))
            return true;
        std::vector<WordHypothesis> list;
        if (!EndsOnMemoryShortage([&] { list.resize(modules::kMaxWordHypotheses); })) return false;
        int32_t count = 0;
        if (FindWordEdits(languageIndex, word.c_str(), list.data(), &count, sure.data(), open.data()) > 0)
            modules::ApplyWordHypothesis(tree, line, first, static_cast<int>(word.size()), list[0], 0);
        return true;
    };
    ForEachWord(line, languageIndex, false, [&](const std::vector<CharNode*>& strokeWord, CharNode*) {
        ReadShortWordStrokes(languageIndex, strokeWord);
        ReadLoneAccentedLetter(languageIndex, strokeWord);
        return true;
    });
    const std::vector<const CharNode*> wide = WiderThanOneLetter(line);
    for (CharNode* n = line->firstChild; n;) {
        if ((languageIndex == kFrench || languageIndex == kItalian) && !n->space && n->classes[0] == 'I' &&
            n->next != nullptr && CodeOfGlyph(n->next) == '\'')
            n->classes[0] = 'l';
        CharNode* next = n->next;
        if (!EndsWord(languageIndex, n)) {
            if (word.empty()) first = n;
            if (word.size() < kMaxContextWord) {
                word.push_back(static_cast<char>(CodeOfGlyph(n)));
                const bool twoLetters = std::find(wide.begin(), wide.end(), n) != wide.end();
                sure.push_back(static_cast<uint8_t>((ReadWithConfidence(n) ? kSureGlyph : 0) |
                                                    (AccentShown(n) ? kAccentShown : 0) |
                                                    (twoLetters ? kWiderThanOneLetter : 0)));
                open.push_back(LettersOpen(n));
            }
            if (next == nullptr) {
                // The word ends with the line; the line's end counts as its
                // first break when no other came before.
                if (word.size() >= 3 && !(firstBreak && word.size() <= 3)) edit();
                return;
            }
            n = next;
            continue;
        }
        if (next == nullptr && CodeOfGlyph(n) == '-') return;  // a word broken at the line's end
        const bool dropped = firstBreak && word.size() <= 3;
        firstBreak = false;
        // Letters before an apostrophe and a letter are an elided word
        // ("dell'", "all'", "quell'"), which the word list does not hold:
        // they are left as read.
        const bool elided = CodeOfGlyph(n) == '\'' && next != nullptr && IsLetter(CodeOfGlyph(next));
        if (!dropped && !elided && word.size() >= 2 && !edit()) return;
        word.clear();
        sure.clear();
        open.clear();
        n = next;
    }
}

void WestEuropeanModule::SplitWordsAtCaseChange(CharNode* line, LayoutTree* tree, bool slanted, int16_t languageIndex) {
    if (line == nullptr) return;
    const double threshold = WordGapThreshold();
    const double least = slanted ? threshold * 2.0 / 3.0 : threshold * 4.0 / 5.0 + 0.5;
    ForEachWord(line, languageIndex, true, [&](const std::vector<CharNode*>& word, CharNode*) {
        for (size_t j = 1; j < word.size(); ++j) {
            const uint16_t before = CodeOfGlyph(word[j - 1]), code = CodeOfGlyph(word[j]);
            if (!(before >= 'a' && before <= 'z') || !(code >= 'A' && code <= 'Z')) continue;
            CharNode* glyph = word[j];
            const int gap = glyph->prev ? glyph->left - glyph->prev->right : 0;
            if (gap + 0.000001 < least) continue;
            const int left = glyph->prev ? glyph->prev->right + 1 : glyph->left - 1;
            if (InsertSpaceBefore(tree, line, glyph, left) == nullptr) break;
        }
        return true;
    });
}

namespace {

// The cuts (indices of the glyphs that begin a new word) that part an
// unknown word `text` of small close-set type into two or three words the
// language writes, for SplitRunTogetherWords: hinting rounds a word gap down
// to the letter gaps of loosely set letters ("tutto il mondo" read
// "tuttoilmondo", "leche y" read "lechey"). Each cut falls in a gap of two
// columns or more, at least twice the word's mean gap (`gap[i]`: the columns
// before glyph i, `sum` their total) and wider than three fifths of the
// line's word-gap threshold (`least`), and the parts hold a word of one or
// two letters and one of three or more: a long word whose own letters make
// two long listed words is more often a form the list lacks ("turisti",
// "tuulinen"). The letters are set loosely, some other gap of the word two
// columns or more: where all others touch or nearly (a poor print), a wide
// gap is as often a letter broken in two, and only two long words part
// there (`standsOut` below). At most one part is a word of one letter, and
// none ends a word closed by the line's end or a mark (`closed`). Of
// several partings: the one of fewer words, then the one whose narrowest
// cut is the widest. False when there is none.
bool SplitIntoShortAndLongWords(int16_t languageIndex, const std::string& text, const std::vector<int>& gap, int sum,
                                double least, bool closed, std::vector<int>* cuts) {
    const int n = static_cast<int>(text.size());
    const auto cutAt = [&](int i) { return gap[i] >= 2 && gap[i] * (n - 1) >= 2 * sum && gap[i] > least; };
    // 1 for a word of one letter, 2 for a longer listed word, 0 for none.
    const auto word = [&](int from, int to) {
        if (to - from == 1) return IsOneLetterWord(languageIndex, static_cast<uint8_t>(text[from])) ? 1 : 0;
        return Known(languageIndex, text.substr(from, to - from)) ? 2 : 0;
    };
    const auto shortAndLong = [](std::initializer_list<int> lengths) {
        return std::min(lengths) <= 2 && std::max(lengths) >= 3;
    };
    // Whether a gap of two columns or more stands outside the cuts.
    const auto loose = [&](std::initializer_list<int> at) {
        for (int i = 1; i < n; ++i)
            if (gap[i] >= 2 && std::find(at.begin(), at.end(), i) == at.end()) return true;
        return false;
    };
    int widest = 0;
    cuts->clear();
    for (int i = 1; i < n; ++i) {
        if (!cutAt(i) || gap[i] <= widest || !shortAndLong({i, n - i}) || !loose({i})) continue;
        const int a = word(0, i), b = word(i, n);
        if (a == 0 || b == 0 || (b == 1 && closed)) continue;
        widest = gap[i];
        *cuts = {i};
    }
    if (!cuts->empty()) return true;
    for (int i = 1; i < n; ++i) {
        if (!cutAt(i)) continue;
        const int a = word(0, i);
        if (a == 0) continue;
        for (int j = i + 1; j < n; ++j) {
            if (!cutAt(j) || std::min(gap[i], gap[j]) <= widest || !shortAndLong({i, j - i, n - j}) || !loose({i, j}))
                continue;
            const int b = word(i, j), c = word(j, n);
            if (b == 0 || c == 0 || (c == 1 && closed) || (a == 1) + (b == 1) + (c == 1) > 1) continue;
            widest = std::min(gap[i], gap[j]);
            *cuts = {i, j};
        }
    }
    return !cuts->empty();
}

}  // namespace

void WestEuropeanModule::SplitRunTogetherWords(CharNode* line, LayoutTree* tree, bool slanted, int16_t languageIndex) {
    if (line == nullptr) return;
    const int16_t L = languageIndex;
    const double threshold = WordGapThreshold();
    bool firstWord = true;
    bool failed = false;
    // A space glyph before word glyph g; false (ending the stage) when the
    // node block is exhausted.
    auto spaceBefore = [&](CharNode* g) {
        const int left = g->prev ? std::min(g->left - 1, g->prev->right + 1) : g->left - 1;
        failed = InsertSpaceBefore(tree, line, g, left) == nullptr;
        return !failed;
    };
    auto gapAfter = [](const std::vector<CharNode*>& word, size_t i) { return word[i + 1]->left - word[i]->right; };

    // A comma between two words ends the first one, though the close set
    // letters left its space too narrow ("Paris,la"): a comma keeps to the
    // letter it follows, so the gap after it is the wider one. Both words
    // are known; a comma made of a broken letter's piece ("l\xE4m,pene")
    // leaves no word on one side; a listed run of consonants is an
    // abbreviation ("nv,men" of a broken "w").
    auto letters = [](CharNode* from, bool forward) {
        std::string text;
        for (CharNode* g = from; g != nullptr && !g->space && IsLetter(CodeOfGlyph(g)) && text.size() < 40;
             g = forward ? g->next : g->prev)
            text.push_back(static_cast<char>(CodeOfGlyph(g)));
        if (!forward) std::reverse(text.begin(), text.end());
        return text;
    };
    auto isWord = [L](const std::string& text) {
        if (text.size() == 1) return IsOneLetterWord(L, static_cast<uint8_t>(text[0]));
        return !text.empty() && modules::HasVowel(text.c_str()) && Known(L, text);
    };
    for (CharNode* n = line->firstChild; n != nullptr && !failed; n = n->next) {
        CharNode *before = n->prev, *after = n->next;
        if (n->space || before == nullptr || after == nullptr || CodeOfGlyph(n) != ',') continue;
        if (after->left - n->right <= n->left - before->right) continue;
        if (isWord(letters(before, false)) && isWord(letters(after, true))) spaceBefore(after);
    }

    auto treat = [&](const std::vector<CharNode*>& word, bool hyphenEnded, bool lineEnd, bool markEnded, bool first) {
        const int n = static_cast<int>(word.size());
        const std::string text = TextOf(word);
        if (n < 3 || (n <= 30 && Known(L, text))) return;
        const auto c0 = static_cast<uint8_t>(text[0]);

        // A one-letter word run into the next one.
        bool prefix = false;
        if (L == kFrench)
            prefix = c0 == 0xE0;
        else if (L == kItalian)
            prefix = c0 == 0xE8 || c0 == 'e' || c0 == 'i';
        else if (L == kSpanish)
            prefix = c0 == 'y';
        else if (L == kNorwegian)
            prefix = c0 == 'i' && !hyphenEnded && n >= 4;
        if (prefix && (slanted || gapAfter(word, 0) >= 2) && Known(L, text.substr(1))) {
            spaceBefore(word[1]);
            return;
        }
        if (L == kFinnish && text.starts_with("of") && (slanted || gapAfter(word, 1) >= 2) &&
            Known(L, text.substr(2))) {
            spaceBefore(word[2]);
            return;
        }
        if (L == kNorwegian && text.back() == 'i' && !hyphenEnded && n >= 4) {
            if (Known(L, text.substr(0, n - 1))) spaceBefore(word[n - 1]);
            return;
        }

        // gap[i]: the columns between glyph i - 1 and glyph i.
        std::vector<int> gap;
        if (!EndsOnMemoryShortage([&] { gap.assign(n, 0); })) return;
        int sum = 0, largest = 0, at = 1;
        for (int i = 1; i < n; ++i) {
            int g = std::max(0, word[i]->left - word[i - 1]->right);
            if (L == kFrench && text[i] == '\'' && modules::line_support::CodeIn(CodeOfGlyph(word[i - 1]), "djln"))
                g /= 2;
            gap[i] = g;
            sum += g;
            if (g > largest) largest = g, at = i;
        }
        const int mean = sum / (n - 1);

        auto bothKnown = [&](int split) {
            const std::string left = text.substr(0, split), right = text.substr(split);
            if (left.size() > kLongestSplitPart || right.size() > kLongestSplitPart) return false;
            auto knownPart = [&](const std::string& part) {
                return part.size() == 1 ? IsOneLetterWord(L, static_cast<uint8_t>(part[0])) : Known(L, part);
            };
            return knownPart(left) && knownPart(right);
        };
        int split = 0;
        bool gapSplit = false;  // a split before or after "di" or "il"
        if ((slanted ? largest >= 1 : largest > 1) && bothKnown(at)) split = at;
        if (split == 0) {
            const size_t di = text.find("di");
            if (di != std::string::npos) {
                const int j = static_cast<int>(di);
                if (j >= 2 && gap[j] > mean)
                    split = j;
                else if (j + 2 < n && gap[j + 2] > mean)
                    split = j + 2;
            }
            if (split == 0) {
                const size_t il = text.find("il");
                if (il != std::string::npos) {
                    const int j = static_cast<int>(il);
                    if (j + 2 < n && gap[j + 2] > mean)
                        split = j + 2;
                    else if (j >= 2 && gap[j] > mean)
                        split = j;
                }
            }
            // The split parts "di" or "il" off as a word of its own: inside
            // a longer word ("Makefile", "fixfilepath") the letters are no word.
            if (split != 0) {
                auto lower = [](std::string part) {
                    for (char& c : part) c = static_cast<char>(ToLowerLatin1(static_cast<uint8_t>(c)));
                    return part;
                };
                const std::string left = lower(text.substr(0, split)), right = lower(text.substr(split));
                if (left != "di" && left != "il" && right != "di" && right != "il") split = 0;
            }
            gapSplit = split != 0;
        }
        if (split == 0 && slanted) {
            const size_t f = text.find('f');
            if (f != std::string::npos && static_cast<int>(f) + 1 < n && bothKnown(static_cast<int>(f) + 1))
                split = static_cast<int>(f) + 1;
        }
        if (split != 0) {
            const std::string left = text.substr(0, split), right = text.substr(split);
            const bool diOrIl = gapSplit || left == "di" || left == "il" || right == "di" || right == "il";
            bool refused = false;
            if (!diOrIl) refused = hyphenEnded || ((first || lineEnd) && left.size() <= 2 && right.size() < 3);
            // A word of one letter is not split off before the line's end or a
            // mark ("da mosa." is no "da mos a.").
            if (right.size() == 1 && (lineEnd || markEnded)) refused = true;
            // Letters set so close that most touch narrow a word gap as much
            // as the letter gaps ("briefwerd"): a gap of at least three
            // columns between two parts of three letters or more, two more
            // than twice the mean of the word's other gaps, is a word gap from
            // three fifths of the threshold.
            const bool standsOut =
                left.size() >= 3 && right.size() >= 3 && largest >= 3 && (n - 2) * (largest - 2) >= 2 * (sum - largest);
            if (!slanted && largest <= threshold * (standsOut ? 0.6 : 0.8)) refused = true;
            if (!refused) {
                spaceBefore(word[split]);
                return;
            }
        }

        // A line whose letters touch, read with too high a word-gap threshold
        // (the gaps it measured before touching glyphs were cut were mostly
        // word gaps): a word of eight glyphs or more whose boxes either touch
        // (a gap of one column or none) or stand at least half the threshold
        // and four columns apart is parted at the wide gaps, each part two
        // glyphs or more, whether or not its parts are listed (on such lines
        // they are often misread too).
        if (!slanted && n >= 8) {
            const int wide = std::max(4, static_cast<int>(threshold / 2));
            std::vector<int> at;
            if (!EndsOnMemoryShortage([&] { at.reserve(static_cast<size_t>(n)); })) return;
            bool clear = true;
            int last = 0;
            for (int i = 1; i < n && clear; ++i) {
                if (gap[i] >= wide) {
                    clear = i - last >= 2;
                    at.push_back(i);
                    last = i;
                } else {
                    clear = gap[i] <= 1;
                }
            }
            if (clear && !at.empty() && n - last >= 2) {
                for (int i : at)
                    if (!spaceBefore(word[i])) return;
                return;
            }
        }
        // Small type set close: a word of one or two letters run into a
        // longer one (SplitIntoShortAndLongWords).
        std::vector<int> shortAndLong;
        if (!hyphenEnded && n >= 4 &&
            SplitIntoShortAndLongWords(L, text, gap, sum, threshold * 0.6, lineEnd || markEnded, &shortAndLong)) {
            for (int c : shortAndLong)
                if (!spaceBefore(word[c])) return;
            return;
        }
        // A long unknown word cut into known words from its end.
        if (n < 13 || Known(L, text)) return;
        std::vector<int> cuts;
        int end = n, shortCuts = 0;
        while (end > 0) {
            int found = 0;
            for (int p = std::min(kLongestEditedWord, end); p >= 2 && found == 0; --p) {
                const int start = end - p;
                const bool gapBefore = start == 0 || (gap[start] > mean && (slanted || gap[start] > 1));
                if (gapBefore && Known(L, text.substr(start, p))) found = p;
            }
            if (found == 0) break;
            shortCuts += found < 3;
            end -= found;
            if (end > 0) cuts.push_back(end);
        }
        if (cuts.size() < 2 || shortCuts >= 2) return;
        for (int c : cuts)
            if (!spaceBefore(word[c])) return;
    };

    ForEachWord(line, languageIndex, false, [&](const std::vector<CharNode*>& word, CharNode* ended) {
        const bool first = firstWord;
        firstWord = false;
        if (!word.empty())
            treat(word, ended != nullptr && CodeOfGlyph(ended) == '-', ended == nullptr,
                  ended != nullptr && !ended->space, first);
        return !failed;
    });
}

void WestEuropeanModule::JoinWordsPartedAtLetterGaps(CharNode* line, LayoutTree* tree, int16_t languageIndex) {
    if (line == nullptr) return;
    const int16_t L = languageIndex;
    // The runs of glyphs between space glyphs, and the columns from the last
    // glyph of each run to the first of the next.
    struct Part {
        CharNode* first;
        CharNode* last;
        int gapAfter = -1;
    };
    std::vector<Part> parts;
    if (!EndsOnMemoryShortage([&] {
            for (CharNode* n = line->firstChild; n != nullptr; n = n->next) {
                if (n->space) continue;
                if (parts.empty() || parts.back().last != n->prev) {
                    if (!parts.empty()) parts.back().gapAfter = n->left - parts.back().last->right;
                    parts.push_back({n, n});
                } else {
                    parts.back().last = n;
                }
            }
        }))
        return;
    const int count = static_cast<int>(parts.size());
    if (count < 2) return;
    std::vector<int> gaps;
    for (int i = 0; i + 1 < count; ++i) gaps.push_back(parts[static_cast<size_t>(i)].gapAfter);
    std::nth_element(gaps.begin(), gaps.begin() + (gaps.size() - 1) / 2, gaps.end());
    const int middleGap = gaps[(gaps.size() - 1) / 2];

    // The letters of a run: marks may open the first part of a join and
    // close the last, nothing else but letters; empty when the run has
    // others.
    auto letters = [](const Part& part, bool opening, bool closing) {
        CharNode* from = part.first;
        CharNode* to = part.last;
        if (opening)
            while (from != to && !IsLetter(CodeOfGlyph(from))) from = from->next;
        if (closing)
            while (to != from && !IsLetter(CodeOfGlyph(to))) to = to->prev;
        std::string text;
        for (CharNode* g = from;; g = g->next) {
            if (!IsLetter(CodeOfGlyph(g)) || text.size() >= 30) return std::string();
            text.push_back(static_cast<char>(CodeOfGlyph(g)));
            if (g == to) break;
        }
        return text;
    };
    auto knownPart = [L](const std::string& text) {
        return text.size() == 1 ? IsOneLetterWord(L, static_cast<uint8_t>(text[0])) : Known(L, text);
    };
    for (int i = 0; i + 1 < count; ++i) {
        // The longest join from part i: three parts, then two.
        for (int k = std::min(3, count - i); k >= 2; --k) {
            std::string joined;
            bool allKnown = true, anyKnown = false, fits = true;
            for (int j = i; j < i + k && fits; ++j) {
                const Part& part = parts[static_cast<size_t>(j)];
                const std::string text = letters(part, j == i, j == i + k - 1);
                fits = !text.empty() && (j == i || (LetterCaseOf(static_cast<uint8_t>(text[0])) == 2 &&
                                                    parts[static_cast<size_t>(j) - 1].gapAfter <= middleGap));
                const bool known = knownPart(text);
                allKnown = allKnown && known;
                anyKnown = anyKnown || known;
                joined += text;
            }
            if (!fits || allKnown || joined.size() < 3 || !WrittenCase(joined) || !Known(L, joined)) continue;
            // Beside a known part, a form an ending or compound rule makes of
            // the join is as often a known word and a piece of the next one
            // ("on t\xE4" of "on t\xE4n\xE4\xE4n"): the list itself holds the
            // join there.
            if (anyKnown && WordInDictionary(joined.c_str()) != kWordListed) continue;
            for (int j = i; j + 1 < i + k; ++j) {
                const Part& part = parts[static_cast<size_t>(j)];
                for (CharNode* s = part.last->next; s != nullptr && s->space;) {
                    CharNode* next = s->next;
                    LayoutTree::ReleaseChar(tree, s);
                    s = next;
                }
            }
            i += k - 1;
            break;
        }
    }
}

void AccentedIAsTheLinesDot(CharNode* line) {
    if (line == nullptr) return;
    // The middle dot of the line's plain "i" and "j" (the smaller of two),
    // rows and columns apart: a mark of one piece no more than twice as wide
    // as tall or as tall as wide (a glyph read "i" with a wider mark over it,
    // such as the piece of a ligature, is no i).
    std::vector<int> dotRows, dotColumns;
    bool joinedDot = false;  // a plain i or j without a mark apart from its stroke
    for (const CharNode* n = line->firstChild; n; n = n->next) {
        const uint16_t code = CodeOfGlyph(n);
        int rows = 0, columns = 0;
        if (code != 'i' && code != 'j') continue;
        const GlyphMark mark = MarkOverBody(n, &rows, &columns);
        joinedDot = joinedDot || mark == GlyphMark::kNone;
        if (mark != GlyphMark::kOnePiece || columns > 2 * rows || rows > 2 * columns) continue;
        dotRows.push_back(rows);
        dotColumns.push_back(columns);
    }
    const bool dotSeen = !dotRows.empty();
    // The line's own i and j show their dots joined to the stroke, none
    // apart: blur or a threshold joined them, and would join an accent too.
    const bool dotsJoined = joinedDot && !dotSeen;
    const auto middle = [](std::vector<int>& values) {
        const auto at = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
        std::nth_element(values.begin(), at, values.end());
        return *at;
    };
    const int dotHeight = dotSeen ? middle(dotRows) : 0, dotWidth = dotSeen ? middle(dotColumns) : 0;
    for (CharNode* n = line->firstChild; n; n = n->next) {
        const uint16_t code = CodeOfGlyph(n);
        if (code < 0xEC || code > 0xEE) continue;
        int rows = 0, columns = 0;
        const GlyphMark mark = MarkOverBody(n, &rows, &columns);
        const bool likeADot = mark == GlyphMark::kOnePiece && dotSeen && rows <= dotHeight && columns <= dotWidth;
        if (!(mark == GlyphMark::kNone && dotsJoined) && !likeADot) continue;
        const int count = std::min<int>(n->candidateCount, modules::kCandidateSlots);
        int at = 1;
        while (at < count && n->classes[at] != 'i') ++at;
        if (at >= count) {
            // Not among the candidates: the last one gives way to it.
            if (count < modules::kCandidateSlots) ++n->candidateCount;
            at = std::min<int>(n->candidateCount, modules::kCandidateSlots) - 1;
            n->classes[at] = 'i';
            n->distances[at] = n->distances[0];
        }
        modules::line_support::MoveCandidateToFront(n->classes, n->distances, at);
    }
}

void IDotOverTheLetterBefore(CharNode* line) {
    if (line == nullptr) return;
    using modules::line_support::Height;
    using modules::line_support::Width;
    for (CharNode* n = line->firstChild; n != nullptr; n = n->next) {
        CharNode* p = n->prev;
        if (p == nullptr || p->space || n->space || CodeOfGlyph(n) != '\'') continue;
        const uint16_t letter = CodeOfGlyph(p);
        const uint16_t before = letter == 'm' ? 'n' : letter == 'n' ? 'r' : letter == 'w' ? 'v' : 0;
        if (before == 0) continue;
        if (std::abs(Width(n) - Height(n)) > 1) continue;
        if (2 * (n->left - p->left) < Width(p) || n->right > p->right) continue;
        if (n->bottom <= p->top || 2 * (n->bottom - p->top - 1) > Height(p)) continue;
        SetGlyphCode(p, before);
        SetGlyphCode(n, 'i');
    }
}

void StemOfJAsSmallJ(CharNode* line) {
    if (line == nullptr) return;
    // The line's small letters without ascenders or descenders: their
    // middle top and foot.
    std::vector<int> tops, feet;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next)
        if (!n->space && std::strchr("acemnorsuvwxz", static_cast<char>(CodeOfGlyph(n))) != nullptr &&
            CodeOfGlyph(n) != 0)
            tops.push_back(n->top), feet.push_back(n->bottom);
    if (tops.size() < 3) return;
    std::nth_element(tops.begin(), tops.begin() + tops.size() / 2, tops.end());
    std::nth_element(feet.begin(), feet.begin() + feet.size() / 2, feet.end());
    const int top = tops[tops.size() / 2], foot = feet[feet.size() / 2];
    const int xHeight = top - foot + 1;
    if (xHeight < 4) return;
    for (CharNode* n = line->firstChild; n != nullptr; n = n->next) {
        if (n->space || CodeOfGlyph(n) != 'J') continue;
        if (n->top <= top + std::max(1, xHeight / 8) && n->bottom <= foot - std::max(2, xHeight / 4))
            SetGlyphCode(n, 'j');
    }
}

void CReadAsTheLinesE(CharNode* line, int16_t languageIndex, bool doubtfulToo) {
    if (line == nullptr) return;
    const auto listed = [languageIndex](const std::string& word) {
        return CheckWordMorphology(languageIndex, word.c_str()) > 0;
    };
    modules::SameShapeAsTheLinesE(line, IsLatin1Letter, listed);
    if (doubtfulToo) modules::DoubtfulCOfAPoorLineAsItsE(line, IsLatin1Letter, listed);
    modules::ReadAsTheLinesOwnLetters(line, IsLatin1Letter, listed);
}

void PortugueseTildeEndings(CharNode* line, int16_t languageIndex) {
    if (line == nullptr || languageIndex != kPortuguese) return;
    const auto small = [](const CharNode* n) { return ToLowerLatin1(static_cast<uint8_t>(CodeOfGlyph(n))); };
    const auto endsWord = [](const CharNode* n) {
        const uint16_t c = CodeOfGlyph(n);
        return n == nullptr || n->space || !(IsLatin1Letter(c) || (c >= '0' && c <= '9'));
    };
    for (CharNode* n = line->firstChild; n; n = n->next) {
        const uint16_t code = CodeOfGlyph(n);
        const uint8_t lower = ToLowerLatin1(static_cast<uint8_t>(code));
        const bool a = lower == 0xE0 || lower == 0xE1 || lower == 0xE2;
        const bool o = lower == 0xF2 || lower == 0xF3 || lower == 0xF4;
        if ((!a && !o) || n->prev == nullptr || n->prev->space || !IsLatin1Letter(CodeOfGlyph(n->prev))) continue;
        const CharNode* next = n->next;
        if (next == nullptr || next->space) continue;
        // The vowel after it ("o" only after an "a"), an "s" after that
        // perhaps, and the word's end; or, after a circumflexed "a", its last
        // "s".
        const uint8_t after = small(next);
        bool ending = false;
        if (after == 'e' || (a && after == 'o')) {
            const CharNode* last = next->next;
            if (!endsWord(last) && small(last) == 's') last = last->next;
            ending = endsWord(last);
        } else if (lower == 0xE2 && after == 's') {
            ending = endsWord(next->next);
        }
        if (!ending) continue;
        const uint16_t tilde = static_cast<uint16_t>((a ? 0xE3 : 0xF5) - (code < 0xE0 ? 0x20 : 0));
        const int count = std::min<int>(n->candidateCount, modules::kCandidateSlots);
        int at = 1;
        while (at < count && n->classes[at] != tilde) ++at;
        if (at >= count) {
            if (count < modules::kCandidateSlots) ++n->candidateCount;
            at = std::min<int>(n->candidateCount, modules::kCandidateSlots) - 1;
            n->classes[at] = tilde;
        }
        n->distances[at] = n->distances[0];
        modules::line_support::MoveCandidateToFront(n->classes, n->distances, at);
    }
}

}  // namespace engine::westeuro
