// Table-driven suffix rules of Finnish (Latin-1), Hungarian and Slovak
// (Central European page). Candidates come from the lower-cased word.
#include <cstring>
#include <initializer_list>

#include "postproc/baseform/rule_support.h"
#include "postproc/baseform/suffix_rules.h"

namespace engine {
namespace {

using rules::RuleWord;
using rules::TryCandidate;

// Appends the null entry that FirstMatch stops at, so a table must be declared through this macro
// or end in nullptr itself.
#define ENDINGS(name, ...) const char* const name[] = {__VA_ARGS__, nullptr}

// The first entry of a table that `text` (of `length` bytes) ends with.
const char* FirstMatch(const char* text, int length, const char* const* table) {
    // Table order decides, not length: kHu1 lists "tetek" before "tek", so a word ending in
    // "tetek" loses five bytes rather than three.
    for (const char* const* e = table; *e != nullptr; ++e) {
        const int k = static_cast<int>(std::strlen(*e));
        // The length test comes first so that memcmp does not start before the text. An ending as
        // long as the whole text matches too and leaves nothing in front of it.
        if (k <= length && std::memcmp(text + length - k, *e, static_cast<size_t>(k)) == 0) return *e;
    }
    return nullptr;
}

ENDINGS(kFiClitic, "kin", "ko", "k\xf6", "han", "h\xe4n", "pa", "p\xe4", "kaan", "k\xe4\xe4n");
ENDINGS(kFiPossessive, "ni", "si", "nsa", "mme", "nne");
ENDINGS(kFiCase, "n", "den", "tten", "t", "a", "\xe4", "ta", "t\xe4", "tta", "tt\xe4", "ssa", "ss\xe4", "sta", "st\xe4",
        "seen", "siin", "lla", "ll\xe4", "lta", "lt\xe4", "lle", "na", "n\xe4", "ksi", "ine");
ENDINGS(kFiPlural, "i", "t");
ENDINGS(kFiPartitive, "ta", "t\xe4", "tta", "tt\xe4");
ENDINGS(kFiMood, "i", "isi", "ne");
ENDINGS(kFiPerson, "n", "t", "u", "mme", "tte", "vat");
ENDINGS(kFiInfinitive, "a", "\xe4", "ta", "t\xe4", "da", "d\xe4", "e", "de", "te", "ma", "m\xe4", "va", "v\xe4", "nut",
        "nyt");

bool FinnishRules(const RuleWord& w) {
    // Each pass names the tables to strip in order, at most one ending from each. The third pass
    // has six tables, so the seventh slot is needed for its nullptr.
    static const char* const* const passes[3][7] = {
        {kFiClitic, kFiPossessive, kFiCase, kFiPlural, nullptr},
        {kFiPartitive, kFiMood, kFiPerson, kFiClitic, nullptr},
        {kFiPartitive, kFiInfinitive, kFiPlural, kFiCase, kFiPossessive, kFiClitic, nullptr},
    };
    for (const auto& pass : passes) {
        char text[rules::kMaxRuleWord + 1];
        // Every pass starts again from the whole word; the extra byte copies the terminator.
        std::memcpy(text, w.lower, static_cast<size_t>(w.length) + 1);
        int length = w.length;
        int removed = 0;
        for (const char* const* const* table = pass; *table != nullptr; ++table) {
            const char* ending = FirstMatch(text, length, *table);
            if (ending == nullptr) continue;
            length -= static_cast<int>(std::strlen(ending));
            // TryCandidate gets no length, so the text has to be terminated again after a cut.
            text[length] = 0;
            ++removed;
        }
        // Tried once the pass is through: "talotkin" loses "kin", then "t" as a case ending, and
        // "talo" is the candidate. With nothing removed the text is still the word itself, so it
        // is not tried.
        if (removed >= 1 && TryCandidate(w, text, 0xFFFF)) return true;
    }
    return false;
}

ENDINGS(kHu1, "tem", "t\xe9l", "t", "t\xfcnk", "tetek", "tek");
ENDINGS(kHu2, "ek", "sz", "\xfcnk", "tek", "nek");

// Takes one ending per table and adds nothing to the stem. For "kertek" the first table cuts "tek"
// and tries "ker"; if that is refused, the second cuts "ek" and tries "kert".
bool HungarianRules(const RuleWord& w) {
    for (const char* const* table : {kHu1, kHu2}) {
        const char* ending = FirstMatch(w.lower, w.length, table);
        if (ending != nullptr &&
            rules::TryStem(w, w.lower, w.length - static_cast<int>(std::strlen(ending)), "", 0xFFFF)) {
            return true;
        }
    }
    return false;
}

ENDINGS(kSk1, "a", "ate", "am", "ame", "al", "ala", "alo", "iam", "iame", "\xe1", "\xe1m", "\xe1\x9a", "am", "\xe1me",
        "\xe1te", "aj\xfa");
ENDINGS(kSk2, "i", "im", "ime", "il", "ila", "ilo", "ia", "\xed", "\xedm", "\xed\x9a", "\xedme", "\xedte");
ENDINGS(kSk3, "ne", "nem", "ol", "la", "lo", "neme", "nete", "ne\x9a", "n\xfa", "ie", "iem", "ul", "ula", "ulo", "ieme",
        "iete", "ie\x9a");
ENDINGS(kSk4, "ie", "iem", "el", "ela", "elo", "ieme", "iete", "ie\x9a", "ej\xfa");

bool SlovakRules(const RuleWord& w) {
    struct Group {
        const char* const* endings;
        const char* infinitive;
    };
    // Each group pairs its endings with the infinitive ending put in their place: "robil" matches
    // "il" in kSk2 and becomes "rob" plus "i\x9d". Endings shared by groups, such as "ie" in kSk3
    // and kSk4, get the later infinitive when the earlier one is refused.
    static const Group groups[] = {{kSk1, "a\x9d"}, {kSk2, "i\x9d"}, {kSk3, "\xfa\x9d"}, {kSk4, "ie\x9d"}};
    for (const Group& g : groups) {
        const char* ending = FirstMatch(w.lower, w.length, g.endings);
        if (ending != nullptr &&
            rules::TryStem(w, w.lower, w.length - static_cast<int>(std::strlen(ending)), g.infinitive, 0xFFFF)) {
            return true;
        }
    }
    return false;
}

#undef ENDINGS

}  // namespace

int16_t FinnishSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(15, FinnishRules, code, word, out);
}
int16_t HungarianSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(19, HungarianRules, code, word, out);
}
int16_t SlovakSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(23, SlovakRules, code, word, out);
}

}  // namespace engine
