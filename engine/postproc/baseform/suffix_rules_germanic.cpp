// Suffix rules of English and the Germanic languages.
#include "postproc/baseform/rule_support.h"
#include "postproc/baseform/suffix_rules.h"

namespace engine {
namespace {

using rules::CollectStems;
using rules::EndingGroup;
using rules::RuleWord;
using rules::StemList;
using rules::TryCandidate;
using rules::TryStem;

// Tests the five lower-case ASCII vowels only; y and accented letters count as consonants here.
bool IsPlainVowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// Tries every stem of the list with each replacement in turn, taking the
// stem from `source`.
bool TryStems(const RuleWord& w, const char* source, const StemList& list, const char* const* replacements) {
    // The order matters: a stem is tried with all its replacements before the next stem, and the
    // first listed candidate wins.
    for (int i = 0; i < list.count; ++i) {
        for (const char* const* r = replacements; *r != nullptr; ++r) {
            if (TryStem(w, source, list.stems[i], *r, 0xFFFF)) return true;
        }
    }
    return false;
}

// English -ed / -er (and the -est and -ing shapes differ): the double letter,
// the i -> y and the plain cuts.
bool EnglishEdEr(const RuleWord& w, uint16_t mask) {
    const int n = w.length;
    // "stopped" has p at places 3 and 4 from the end, so cutting three letters gives "stop".
    // "called" gives "cal" here, and if that is not listed the plain cut below reaches "call".
    if (n >= 5 && w.FromEnd(3) == w.FromEnd(4) && TryStem(w, w.word, n - 3, "", mask)) return true;
    // "tried" keeps "tr" and takes y, giving "try".
    if (n >= 4 && w.FromEnd(3) == 'i' && TryStem(w, w.word, n - 3, "y", mask)) return true;
    // The bare stem comes before the one with its e: "baked" is tried as "bak", then "bake".
    return TryStem(w, w.word, n - 2, "", mask) || TryStem(w, w.word, n - 1, "", mask);
}

bool EnglishRules(const RuleWord& w) {
    const int n = w.length;
    // The longest cut goes first: "cities" to "city", "boxes" to "box", then the single s, which
    // turns "cakes" into "cake" after "cak" has missed. A word that matches nothing here still
    // goes on to the rules below.
    if (n >= 3 && w.EndsWith("s")) {
        if (n >= 4 && w.EndsWith("ies") && TryStem(w, w.word, n - 3, "y", 5)) return true;
        if (w.EndsWith("es") && TryStem(w, w.word, n - 2, "", 5)) return true;
        if (TryStem(w, w.word, n - 1, "", 5)) return true;
    }
    if (n >= 3 && w.EndsWith("ed") && EnglishEdEr(w, 5)) return true;
    if (n >= 3 && w.EndsWith("er") && EnglishEdEr(w, 2)) return true;
    if (n >= 3 && w.EndsWith("ly") && TryStem(w, w.word, n - 2, "", 2)) return true;
    if (n >= 5 && w.EndsWith("est")) {
        // The doubled letter sits one place further from the end than with -ed: "biggest" has g at
        // places 4 and 5, and cutting four letters gives "big".
        if (n >= 6 && w.FromEnd(4) == w.FromEnd(5) && TryStem(w, w.word, n - 4, "", 2)) return true;
        if (w.FromEnd(4) == 'i' && TryStem(w, w.word, n - 4, "y", 2)) return true;
        // "latest" is tried as "lat", then as "late" with the e of the ending kept.
        if (TryStem(w, w.word, n - 3, "", 2) || TryStem(w, w.word, n - 2, "", 2)) return true;
    }
    if (n >= 5 && w.EndsWith("ing")) {
        if (n >= 6 && w.FromEnd(4) == w.FromEnd(5) && TryStem(w, w.word, n - 4, "", 5)) return true;
        // The form with e is tried before the bare stem, so "hoping" asks for "hope" before "hop".
        // The doubled letter above goes first: "running" gives "run".
        if (TryStem(w, w.word, n - 3, "e", 5) || TryStem(w, w.word, n - 3, "", 5)) return true;
    }
    if (n >= 6 && w.EndsWith("able")) {
        if (TryStem(w, w.word, n - 4, "", 2)) return true;
        // Moving the source two bytes on drops the prefix, so the stem is six letters shorter than
        // the word: "unreadable" has 10 letters and leaves "read". The cut with the prefix kept,
        // "unread", has been tried just before.
        if (w.BeginsWith("un") && TryStem(w, w.word + 2, n - 6, "", 2)) return true;
    }
    if (n >= 6 && (w.EndsWith("ness") || w.EndsWith("less")) && TryStem(w, w.word, n - 4, "", 7)) return true;
    // The prefix is matched in the lower copy, while the candidate keeps the letters as given:
    // "unhappy" gives "happy".
    if (n >= 4 && w.BeginsWith("un") && TryCandidate(w, w.word + 2, 2)) return true;
    // Both endings are two bytes long, so "dog's" and "dogs'" both give "dog".
    return n >= 5 && (w.EndsWith("'s") || w.EndsWith("s'")) && TryStem(w, w.word, n - 2, "", 1);
}

bool GermanRules(const RuleWord& w) {
    const int n = w.length;
    if (n >= 3) {
        const char last = w.FromEnd(1);
        // Removes the last letter only and keeps the e, so "kleinen" is tried as "kleine" before
        // the verb endings.
        if ((last == 'm' || last == 'n' || last == 'r' || last == 's') && w.FromEnd(2) == 'e' &&
            TryStem(w, w.word, n - 1, "", 0xFFFF)) {
            return true;
        }
    }
    static const char* const k1[] = {"e", "t", nullptr};
    static const char* const k2[] = {"te", "st", nullptr};
    static const char* const k3[] = {"tet", "ten", nullptr};
    static const char* const k4[] = {"test", nullptr};
    // Each minimum is the ending length plus one, so at least one letter of stem remains. "sagte"
    // gives the stems "sagt" and "sag", tried as "sagtn", "sagten", "sagn" and "sagen" until one
    // is listed.
    static const EndingGroup groups[] = {{k1, 2}, {k2, 3}, {k3, 4}, {k4, 5}};
    static const char* const replacements[] = {"n", "en", nullptr};
    return TryStems(w, w.word, CollectStems(w, groups, 4), replacements);
}

// The Dutch infinitive of a stem of the lower-cased word.
bool DutchInfinitive(const RuleWord& w, int stem) {
    char s[rules::kCandidateSize];
    std::memcpy(s, w.lower, static_cast<size_t>(stem));
    s[stem] = 0;
    int n = stem;
    const char y = s[n - 1];
    const char x = n >= 2 ? s[n - 2] : 0;
    const char v = n >= 3 ? s[n - 3] : 0;
    if (IsPlainVowel(y)) {
        if (n >= 2 && x == 'i' && y == 'e') {
            // A stem in -ie has its e replaced by the byte 0xEB, e with diaeresis, before the n:
            // the stem "skie" of "skiede" becomes "ski", that byte and "n".
            s[n - 1] = static_cast<char>(0xEB);
            std::strcpy(s + n, "n");
        } else {
            std::strcpy(s + n, "en");
        }
    } else if (x == y) {
        s[n - 1] = 'e';
        std::strcpy(s + n, "n");
    } else if (y == 's' || y == 'f') {
        // A final s or f is voiced before the ending: "reist" has the stem "reis" and gives
        // "reizen".
        s[n - 1] = y == 's' ? 'z' : 'v';
        std::strcpy(s + n, "en");
    } else if (IsPlainVowel(x) && IsPlainVowel(v)) {
        // Two vowels before the final consonant lose the second one: "maak" from "maakt" has its
        // second a overwritten by k, and "en" written from place n - 1 gives "maken".
        s[n - 2] = y;
        std::strcpy(s + n - 1, "en");
    } else {
        std::strcpy(s + n, "en");
    }
    return TryCandidate(w, s, 0xFFFF);
}

bool DutchRules(const RuleWord& w) {
    const int n = w.length;
    // These length limits leave a stem of at least three letters for each ending. A miss falls
    // through, so "werkten" reaches its -ten cut and gives "werken".
    if (n >= 4 && w.EndsWith("t") && DutchInfinitive(w, n - 1)) return true;
    if (n >= 5 && (w.EndsWith("te") || w.EndsWith("de")) && DutchInfinitive(w, n - 2)) return true;
    if (n >= 6 && (w.EndsWith("ten") || w.EndsWith("den")) && DutchInfinitive(w, n - 3)) return true;
    if (n >= 6 && w.BeginsWith("ge") && (w.EndsWith("t") || w.EndsWith("d"))) {
        // The stem drops the ge- as well as the last letter.
        RuleWord inner = w;
        // Moves n - 2 letters and the terminator. For "gewerkt" the inner copy is "werkt", and the
        // stem of n - 3 = 4 letters gives "werken".
        std::memmove(inner.lower, w.lower + 2, static_cast<size_t>(n - 1));
        inner.length = n - 2;
        // The copy shares the out pointer, so a hit still lands in the caller's buffer. Its word
        // field still points at the full word, which does no harm because DutchInfinitive reads
        // the lower copy.
        return DutchInfinitive(inner, n - 3);
    }
    return false;
}

// One empty replacement, so TryStems looks up the bare stem once. An empty list would try nothing.
const char* const kNone[] = {"", nullptr};

bool SwedishRules(const RuleWord& w) {
    const int n = w.length;
    // The only Swedish rule here that adds a letter: "flickor" becomes "flicka". It runs before
    // the plain cuts.
    if (n >= 3 && w.EndsWith("or") && TryStem(w, w.word, n - 2, "a", 0xFFFF)) return true;
    static const char* const a1[] = {"n", "r", nullptr};
    static const char* const a2[] = {"ar", "er", "en", nullptr};
    static const EndingGroup groupA[] = {{a1, 2}, {a2, 3}};
    // Shorter endings are listed first, so "bilen" is tried as "bile" and then "bil".
    if (TryStems(w, w.word, CollectStems(w, groupA, 2), kNone)) return true;
    static const char* const b1[] = {"r", "t", nullptr};
    static const char* const b2[] = {"de", "te", "it", "er", "ar", nullptr};
    static const char* const b3[] = {"dde", nullptr};
    static const EndingGroup groupB[] = {{b1, 2}, {b2, 3}, {b3, 4}};
    // "trodde" matches both -de and -dde and is tried as "trod", then "tro". The endings shared
    // with the first group have already missed by this point.
    return TryStems(w, w.word, CollectStems(w, groupB, 3), kNone);
}

bool DanishRules(const RuleWord& w) {
    static const char* const k1[] = {"e", nullptr};
    static const char* const k2[] = {"er", "en", "et", nullptr};
    static const char* const k3[] = {"ene", nullptr};
    static const char* const k4[] = {"erne", nullptr};
    // Each minimum is the ending length plus three, so a stem keeps at least three letters.
    // "bilerne" is tried as "bilern", then as "bil".
    static const EndingGroup groups[] = {{k1, 4}, {k2, 5}, {k3, 6}, {k4, 7}};
    return TryStems(w, w.word, CollectStems(w, groups, 4), kNone);
}

bool NorwegianRules(const RuleWord& w) {
    const int n = w.length;
    static const char* const a2[] = {"en", "er", "et", nullptr};
    static const char* const a3[] = {"ene", nullptr};
    static const EndingGroup first[] = {{a2, 3}, {a3, 4}};
    // The groups run one after another, and a later one is reached only when no stem of the
    // earlier ones is listed. "huset" is settled here as "hus".
    if (TryStems(w, w.word, CollectStems(w, first, 2), kNone)) return true;
    static const char* const b1[] = {"e", nullptr};
    static const char* const b3[] = {"ere", "est", nullptr};
    static const char* const b4[] = {"este", nullptr};
    static const EndingGroup second[] = {{b1, 2}, {b3, 4}, {b4, 5}};
    if (TryStems(w, w.word, CollectStems(w, second, 3), kNone)) return true;
    // A double d after a short stem goes whole: "bodd" gives "bo", and the next line does the same
    // for "bodde".
    if (n >= 4 && w.EndsWith("dd") && TryStem(w, w.word, n - 2, "", 0xFFFF)) return true;
    if (n >= 5 && w.EndsWith("dde") && TryStem(w, w.word, n - 3, "", 0xFFFF)) return true;
    static const char* const c1[] = {"d", "t", nullptr};
    static const char* const c2[] = {"de", "et", "te", nullptr};
    static const EndingGroup fifth[] = {{c1, 2}, {c2, 3}};
    static const char* const plusE[] = {"e", nullptr};
    // The last group puts an e back on the stem: "lekte" loses -te and is looked up as "leke". It
    // comes last because the groups above try stems without any addition.
    return TryStems(w, w.word, CollectStems(w, fifth, 2), plusE);
}

}  // namespace

// The first argument of RunRules is the function's own language code; a call with another code
// returns kNoBaseForm before any rule runs.
int16_t EnglishSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(5, EnglishRules, code, word, out);
}
int16_t GermanSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(7, GermanRules, code, word, out);
}
int16_t DutchSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(8, DutchRules, code, word, out);
}
int16_t SwedishSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(11, SwedishRules, code, word, out);
}
int16_t NorwegianSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(13, NorwegianRules, code, word, out);
}
int16_t DanishSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(14, DanishRules, code, word, out);
}

}  // namespace engine
