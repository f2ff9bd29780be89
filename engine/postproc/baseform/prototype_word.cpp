/*
 * Resolves a word to its base form through a chain of look-ups that stops at the first answer.
 * DerivePrototypeWord tries the word as it stands and goes on to derivation after a miss. The
 * Korean steps cut the word into pieces and accept a cut when the phrase dictionary and a Korean
 * list hold the pieces. The remaining languages go through DeriveOnCodePage, which converts to
 * bytes, works on those and converts the result back to UTF-16. The registered services are shared
 * state read at call time, so they must be set before the words that need them arrive.
 */
#include "postproc/baseform/prototype_word.h"

#include <cstring>

#include "base/code_page.h"
#include "base/code_table.h"
#include "base/engine_status.h"
#include "postproc/baseform/japanese_form.h"
#include "postproc/baseform/proto_string.h"
#include "postproc/baseform/suffix_rules.h"
#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/wordlists/letter_case.h"
#include "postproc/wordlists/word_lists.h"

namespace engine {
namespace {

// All entries start null. Until SetBaseFormServices runs, no StarDict look-up happens and codes
// 28, 30 and 32 answer kPrototypeNoWordList.
BaseFormServices g_services;

// Matches the 64-byte buffer that the suffix and root rules expect as their output.
constexpr int kBaseFormSize = 64;

// Copies `length` units of `src` with a terminator.
void CopyUnits(uint16_t* out, const uint16_t* src, int length) {
    std::memcpy(out, src, static_cast<size_t>(length) * sizeof(uint16_t));
    out[length] = 0;
}

// The look-up needs a terminated string, so the slice is copied first; 31 units plus the
// terminator is the most that fits. A slice of one unit is never found, because
// PhraseDictLookupWord refuses it.
bool PhraseFound(const uint16_t* units, int length) {
    uint16_t word[32];
    if (length >= 32) return false;
    CopyUnits(word, units, length);
    return PhraseDictLookupWord(4, word) == 0;
}

bool InGrammarList(const uint16_t* units, int length) {
    uint16_t word[32];
    if (length >= 32) return false;
    CopyUnits(word, units, length);
    return KoreanGrammarLookup(4, word, 0) == 0;
}

// The irregular base form of the 8-bit word, looked up in lower case.
bool LowerToIrregularBase(int16_t c, const char* work, char* base) {
    char lower[kMaxPrototypeInput + 1];
    const size_t n = std::strlen(work);
    // Keeps the copy within the longest word the irregular list takes. The loop below runs to n
    // inclusive so that the terminator is copied too.
    if (n > static_cast<size_t>(kIrregularWordMax)) return false;
    for (size_t i = 0; i <= n; ++i) lower[i] = static_cast<char>(CodePageToLower(c, static_cast<uint8_t>(work[i])));
    return DictLookupIrregularForm(c, lower, base) == kWordFound;
}

int DeriveOnCodePage(int16_t c, const uint16_t* word, uint16_t* out) {
    const int n = ProtoStrLen(word);
    if (n > kMaxPrototypeInput) return 0;
    char work[kMaxPrototypeInput + 1];
    // One byte is kept per UTF-16 unit, so byte positions in work equal unit positions in the
    // word.
    for (int i = 0; i < n; ++i) work[i] = static_cast<char>(UnicodeToCodePage(word[i], c) & 0xFF);
    work[n] = 0;
    char base[kBaseFormSize];
    const int r = DictLookupWord(c, work, 0xFFFF);
    if (r == kWordListNoLookup) return kPrototypeNoWordList;
    // A listed word is its own dictionary form unless the list marks it as an
    // inflected form; an inflected or unlisted word takes its irregular base
    // form, or the one the language's rules derive. An inflected form the
    // rules cannot undo is still a known word: it stands for itself.
    const bool inflected = r == 0 && DictIsInflectedForm(c, work);
    // The tests below run in order and stop at the first success: irregular form, suffix rules,
    // root rules. Each writes base when it succeeds.
    if (r == 0 && !inflected) {
        std::memcpy(base, work, std::strlen(work) + 1);  // a listed word has 2-25 bytes
    } else if (!LowerToIrregularBase(c, work, base) && ApplySuffixRules(c, work, base) != 0 &&
               ApplyRootRules(c, work, base) != 0) {
        if (!inflected) return 0;
        // Fits the 64 bytes because inflected implies that the list holds the word, which bounds
        // its length.
        std::memcpy(base, work, std::strlen(work) + 1);
    }
    int i = 0;
    // The cast to uint8_t keeps bytes from 0x80 up from turning negative where char is signed. The
    // caller's buffer is first written here, after every failing return.
    for (; base[i] != 0; ++i) out[i] = CodeToUnicode(static_cast<uint8_t>(base[i]), c, 0);
    out[i] = 0;
    return 1;
}

}  // namespace

// Returns the old set by value, so a caller can install a temporary set and put the previous one
// back afterwards.
BaseFormServices SetBaseFormServices(const BaseFormServices& services) {
    const BaseFormServices previous = g_services;
    g_services = services;
    return previous;
}

const BaseFormServices& CurrentBaseFormServices() {
    return g_services;
}

int DerivePrototypeWord(uint32_t modeMask, const uint16_t* word, uint16_t* out, int16_t starDictOnly) {
    if (word == nullptr || out == nullptr) return 0;
    if (g_services.starDictLookup != nullptr) {
        if (g_services.starDictLookup(word) == 0) {
            ProtoStrCpy(out, word);
            return 1;
        }
        // Reached on a StarDict miss. With no look-up registered the flag has no effect and the
        // word goes on to the language's own lists.
        if (starDictOnly != 0) return 0;
    }
    // Higher bits of the mask are dropped: 0x105 gives code 5.
    const int16_t c = static_cast<int16_t>(modeMask & 0x7F);
    if (c >= 1 && c <= 4) {
        if (PhraseDictLookupWord(c, word) == 0) {
            ProtoStrCpy(out, word);
            return 1;
        }
        if (c == 3) return DeriveJapaneseDictionaryForm(3, word, out) == 0 ? 1 : 0;
        // Affix stripping comes first because it yields a shorter stem, while the compound check
        // returns the whole word. A failed strip leaves out unwritten for the second attempt.
        if (c == 4) return StripKoreanAffix(4, word, out) == 0 || CheckKoreanCompound(4, word, out) == 0 ? 1 : 0;
        return 0;
    }
    if (c == 28 || c == 30 || c == 32) {
        int16_t (*lookup)(const uint16_t*) = c == 28   ? g_services.arabicLookupWord
                                             : c == 30 ? g_services.vietnameseLookupWord
                                                       : g_services.thaiLookupWord;
        // An unregistered service counts as a missing list, so the caller sees -1 and not a plain
        // miss.
        const int16_t r = lookup != nullptr ? lookup(word) : kWordListNoLookup;
        if (r == kWordListNoLookup) return kPrototypeNoWordList;
        if (r == 0) {
            ProtoStrCpy(out, word);
            return 1;
        }
        if (c == 28 && g_services.arabicStripAffixes != nullptr) {
            return g_services.arabicStripAffixes(28, word, out) > 0 ? 1 : 0;
        }
        return 0;
    }
    return DeriveOnCodePage(c, word, out);
}

int PhraseDictLookupWord(int16_t /*code*/, const uint16_t* word) {
    if (word == nullptr) return kStatusBadArgument;
    const int n = ProtoStrLen(word);
    if (n <= 1) return kStatusBadArgument;
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;
    // The first unit selects a run of records, which store only the units after it.
    if (!FindPhraseRun(&EnginePhraseDictionary(), word[0], &p, &end)) return kStatusBadArgument;
    int best = 0;
    // A record is a length byte followed by that many bytes of two-byte units. For a three-unit
    // word p[0] must be 4, and the step to the next record is 5.
    for (; p < end; p += 1 + p[0]) {
        if (p[0] != 2 * (n - 1)) continue;
        int j = 1;
        while (j < n && PhraseRecordChar(p, j - 1) == word[j]) ++j;
        if (j == n) return 0;
        // j counts the first unit as well, so a three-unit word whose first two units match
        // returns 3. Records of another length do not count; if there are none, the result is 1.
        if (j > best) best = j;
    }
    return best + 1;
}

int16_t KoreanGrammarLookup(int16_t /*code*/, const uint16_t* word, uint16_t /*mask*/) {
    return word != nullptr ? WideWordLookup(KoreanGrammarList(), word) : kWordListNoLookup;
}

int16_t KoreanRootLookup(int16_t /*code*/, const uint16_t* word, uint16_t /*mask*/) {
    const WordListView* root = RootWordList();
    // The root list can be loaded in another layout, which WideWordLookup must not be given.
    if (word == nullptr || root == nullptr || root->layout != WordListLayout::kWide) return kWordListNoLookup;
    return WideWordLookup(root, word);
}

int16_t StripKoreanAffix(int16_t code, const uint16_t* word, uint16_t* out) {
    if (word == nullptr || out == nullptr || code != 4) return kNoBaseForm;
    const int n = ProtoStrLen(word);
    if (n < 3 || n > 29) return kNoBaseForm;
    // Leaves at least two units for the stem, the least the phrase dictionary accepts. Five units
    // allow k up to 3, so 3 + 2 is the last cut. Shorter affixes are tried first, and at each
    // length the front before the end.
    const int kmax = n == 3 ? 1 : n == 4 ? 2 : 3;
    for (int k = 1; k <= kmax; ++k) {
        if (InGrammarList(word, k) && PhraseFound(word + k, n - k)) {
            CopyUnits(out, word + k, n - k);
            return 0;
        }
        if (InGrammarList(word + n - k, k) && PhraseFound(word, n - k)) {
            CopyUnits(out, word, n - k);
            return 0;
        }
    }
    return kNoBaseForm;
}

int16_t CheckKoreanCompound(int16_t code, const uint16_t* word, uint16_t* out) {
    if (word == nullptr || out == nullptr || code != 4) return kNoBaseForm;
    const int n = ProtoStrLen(word);
    if (n < 4 || n > 19) return kNoBaseForm;
    // The tail takes 2 to 5 units and the head keeps at least 2. A word of 19 units leaves a head
    // of at most 17, which fits PhraseFound's buffer.
    for (int t = 2; t <= 5 && n - t >= 2; ++t) {
        const int h = n - t;
        uint16_t tail[8];
        CopyUnits(tail, word + h, t);
        if (KoreanRootLookup(4, tail, 0) != 0) continue;
        bool found = PhraseFound(word, h);
        // A head that is not a phrase itself may be two phrases of at least two units each: a head
        // of 6 is tried as 2+4, 3+3 and 4+2.
        for (int a = 2; !found && h >= 4 && h - a >= 2; ++a) {
            found = PhraseFound(word, a) && PhraseFound(word + a, h - a);
        }
        if (found) {
            CopyUnits(out, word, n);
            return 0;
        }
    }
    return kNoBaseForm;
}

}  // namespace engine
