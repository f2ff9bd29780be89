/*
 * Matches endings and tests candidates for the per-language suffix rules. RunRules fills a
 * RuleWord and passes it to a rule body, which gathers stem lengths or cuts the word directly;
 * TryStem then builds a candidate and TryCandidate looks it up. The output is written on a hit
 * alone, so a body can try candidate after candidate without cleaning up.
 */
#include "postproc/baseform/rule_support.h"

#include "postproc/baseform/proto_string.h"
#include "postproc/baseform/suffix_rules.h"
#include "postproc/wordlists/word_lists.h"

namespace engine::rules {

// Keeps the caller's pointers, so word and out must outlive the RuleWord. The limit of 29 bytes
// leaves room for the terminator in lower.
bool RuleWord::Init(int16_t c, const char* w, char* o) {
    if (w == nullptr || o == nullptr) return false;
    const size_t n = std::strlen(w);
    if (n < 2 || n > kMaxRuleWord) return false;
    code = c;
    word = w;
    out = o;
    length = static_cast<int>(n);
    std::memcpy(lower, w, n + 1);
    LowerWordForCode(c, lower);
    return true;
}

// An empty ending matches every word. Comparison is against the lower copy, so endings must be
// written in lower case.
bool RuleWord::EndsWith(const char* ending) const {
    const int k = static_cast<int>(std::strlen(ending));
    return k <= length && std::memcmp(lower + length - k, ending, static_cast<size_t>(k)) == 0;
}

bool RuleWord::BeginsWith(const char* prefix) const {
    const size_t k = std::strlen(prefix);
    return k <= static_cast<size_t>(length) && std::memcmp(lower, prefix, k) == 0;
}

bool TryCandidate(const RuleWord& w, const char* candidate, uint16_t mask) {
    if (DictLookupWord(w.code, candidate, mask) != 0) return false;
    // A listed word has at most 25 characters: it fits the 64-byte buffer.
    std::strcpy(w.out, candidate);
    return true;
}

bool TryStem(const RuleWord& w, const char* source, int stem, const char* replacement, uint16_t mask) {
    char candidate[kCandidateSize];
    const size_t extra = std::strlen(replacement);
    // Refuses a result that would leave no room for the terminator. With "cities", stem 3 and "y"
    // the candidate is "city".
    if (stem < 0 || stem > w.length || static_cast<size_t>(stem) + extra >= sizeof candidate) return false;
    std::memcpy(candidate, source, static_cast<size_t>(stem));
    std::memcpy(candidate + stem, replacement, extra + 1);
    return TryCandidate(w, candidate, mask);
}

StemList CollectStems(const RuleWord& w, const EndingGroup* groups, int groupCount) {
    StemList list;
    for (int g = 0; g < groupCount; ++g) {
        if (w.length < groups[g].min) continue;
        for (const char* const* e = groups[g].endings; *e != nullptr; ++e) {
            // One ending may be the tail of another, so a word can add several stems, in table
            // order.
            if (w.EndsWith(*e)) list.Add(w.length - static_cast<int>(std::strlen(*e)));
        }
    }
    return list;
}

StemList CollectByLength(const RuleWord& w, const char* const* const* byLength, int lengths) {
    StemList list;
    for (int k = 1; k <= lengths; ++k) {
        if (w.length < k + 1) break;
        for (const char* const* e = byLength[k - 1]; e != nullptr && *e != nullptr; ++e) {
            if (w.EndsWith(*e)) {
                // Endings of one length that match would all give the same stem, so one is enough.
                // The stem is cut by k, so each row must hold endings of exactly k bytes.
                list.Add(w.length - k);
                break;
            }
        }
    }
    return list;
}

}  // namespace engine::rules

namespace engine::rules {

int16_t RunRules(int16_t own, bool (*body)(const RuleWord&), int16_t code, const char* word, char* out) {
    RuleWord w;
    if (code != own || !w.Init(code, word, out)) return kNoBaseForm;
    // Bodies run only after Init has succeeded, so they can rely on a length of 2 to 29.
    return body(w) ? 0 : kNoBaseForm;
}

}  // namespace engine::rules
