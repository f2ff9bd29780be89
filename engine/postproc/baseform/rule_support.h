#pragma once

#include <cstdint>
#include <cstring>

// Shared pieces of the suffix-rule functions: the word with its lower-cased
// copy, candidate building and look-up, and the collected-rule stem list.
namespace engine::rules {

constexpr int kMaxRuleWord = 29;
constexpr int kCandidateSize = 128;

struct RuleWord {
    int16_t code = 0;
    const char* word = nullptr;  // as given
    char lower[kMaxRuleWord + 1] = {};
    int length = 0;
    char* out = nullptr;

    // True when the word has its rules' length (2-29); fills the lower copy.
    bool Init(int16_t c, const char* w, char* o);
    bool EndsWith(const char* ending) const;
    bool BeginsWith(const char* prefix) const;
    // The character at position length - k (k from 1) of the lower copy.
    char FromEnd(int k) const { return lower[length - k]; }
};

// Looks the candidate up; on a hit copies it to the word's output.
bool TryCandidate(const RuleWord& w, const char* candidate, uint16_t mask);
// Candidate = the first `stem` characters of `source` + `replacement`.
bool TryStem(const RuleWord& w, const char* source, int stem, const char* replacement, uint16_t mask);

// Stem lengths gathered by a collected rule, in order (duplicates kept).
struct StemList {
    int stems[64] = {};
    int count = 0;
    void Add(int stem) {
        if (count < 64) stems[count++] = stem;
    }
};

// Collected rule of the Germanic form: every ending the word ends with, of
// length k and when the word has at least `min` letters, adds len - k.
struct EndingGroup {
    const char* const* endings;  // null-ended
    int min;
};
StemList CollectStems(const RuleWord& w, const EndingGroup* groups, int groupCount);

// Collected rule of the Romance form: per ending length (shortest first) at
// most one stem, when the word is longer than the ending.
StemList CollectByLength(const RuleWord& w, const char* const* const* byLength, int lengths);

}  // namespace engine::rules

namespace engine::rules {

// The common frame of a rule function: checks the code and the length, then
// runs the language's rules.
int16_t RunRules(int16_t own, bool (*body)(const RuleWord&), int16_t code, const char* word, char* out);

}  // namespace engine::rules
