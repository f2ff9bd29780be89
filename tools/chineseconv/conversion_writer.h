#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Writers of the conversion library's data files, shared by the builder and
// by the tests that make small hand-made tables.
namespace chineseconv_tools {

struct WordPair {
    std::u16string key;    // 2-6 CJK units
    std::u16string value;  // 2-7 units (a word table needs the key's length)
};

// ppbge.dat / ppgbe.dat. Entries with keys outside 2-6 units or values
// outside 2-7 are left out; a repeated key keeps its first value.
std::string PhraseTableBytes(const std::vector<WordPair>& entries);

// ppwwbge.dat / ppwwgbe.dat. Entries whose value differs in length from the
// key are left out.
std::string WordTableBytes(const std::vector<WordPair>& entries);

// phbig30.dat / phgbk30.dat from a word list (words of 2-7 units whose
// first character has an index).
std::string SegmentDictionaryBytes(const std::vector<std::u16string>& words);

// Counts of characters and adjacent pairs over a corpus of strings.
struct BigramCounts {
    std::map<uint16_t, int32_t> characters;
    std::map<std::pair<uint16_t, uint16_t>, int32_t> pairs;
    int32_t total = 0;

    void AddText(const std::u16string& text);
};

// bigram.dat. The index ends with an entry for U+FFFF, whose run is empty,
// so that every counted character has its pairs.
std::string BigramBytes(const BigramCounts& counts);

}  // namespace chineseconv_tools
