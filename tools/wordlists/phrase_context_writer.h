#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Writing the phrase-context files of the CJK line recognisers: for each key
// character (by its dense index in the file) the characters that follow it
// (backward files) or precede it (forward files) in the source words, ranked
// by how many source words hold the pair, ties by code, at most 36 a key.
namespace wordlists {

constexpr int kContextCodesPerKey = 36;

// A character of a legacy double-byte set, lead byte first (0xB0A1).
using NationalCode = uint16_t;

class PhraseContextCounts {
public:
    // Counts each pair of neighbouring characters of one source word once:
    // key = the first (backward) or the second (forward) of the pair.
    void AddWord(const std::vector<NationalCode>& word, bool forward);
    // Counts one pair for one source word (the caller keeps pairs of a word
    // distinct).
    void AddPair(NationalCode key, NationalCode related);

    // The ranked lists by key index: keys that `indexOf` gives -1 or more
    // than `limit` and related codes that `inSet` refuses are dropped.
    std::map<int, std::vector<NationalCode>> Ranked(const std::function<int(NationalCode)>& indexOf, int limit,
                                                    const std::function<bool(NationalCode)>& inSet) const;

private:
    std::map<NationalCode, std::map<NationalCode, int>> m_counts;
};

// The file bytes: M + 2 offsets (little-endian) and the entries.
std::string PhraseContextFileBytes(const std::map<int, std::vector<NationalCode>>& entries, int limit);

// Reads the file back with the engine's reader from `folder` and compares
// every entry; an empty message when they agree.
std::string CheckPhraseContextFile(const std::string& folder, const std::string& name, int limit,
                                   const std::map<int, std::vector<NationalCode>>& entries);

}  // namespace wordlists
