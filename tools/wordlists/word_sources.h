#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Reading the Debian word sources of the builders.
namespace wordlists {

// Lines of a text file in `charset` (iconv name), as UTF-16; lines that do
// not decode are left out. False when the file cannot be read.
bool ReadLines(const std::string& path, const std::string& charset, std::vector<std::u16string>* lines);

// Every form of a hunspell dictionary, expanded by `unmunch` (stdout into a
// temporary file in `tempDir`).
bool ReadHunspellForms(const std::string& unmunch, const std::string& dic, const std::string& aff,
                       const std::string& charset, const std::string& tempDir, std::vector<std::u16string>* words);

// The stems of a hunspell dictionary (the words before their flags), for the
// dictionaries unmunch cannot expand.
bool ReadHunspellStems(const std::string& dic, const std::string& charset, std::vector<std::u16string>* words);

// For every entry of a hunspell dictionary with numeric flags (FLAG num,
// aliased by AF lines when the affix file has them) and every distinct text
// a suffix rule of its classes strips from its end: the entry less that text
// and the text. These are the stems the dictionary's own rules attach their
// endings to (hunspell-ko: 움직이다 less 다 is 움직이, of 움직이려면).
// `rules` (may be null) receives each distinct pair of a stripped text and
// the text a rule adds in its place (its continuation flags left off).
// False when a file cannot be read.
bool ReadHunspellStrippedStems(const std::string& dic, const std::string& aff, const std::string& charset,
                               std::vector<std::pair<std::u16string, std::u16string>>* stems,
                               std::set<std::pair<std::u16string, std::u16string>>* rules = nullptr);

// The suffix classes of the stems of a hunspell dictionary in the layout of
// hunspell-en-us, from their affix flags: S (-s, -es, -ies) gives 1 | 4,
// D (-d, -ed, -ied) and G (-ing) 4, R (-r, -er, -ier) and T (-st, -est,
// -iest) 2. Keyed by the stem as spelt there; a stem listed twice takes both
// entries' classes. False when the file cannot be read.
bool ReadHunspellSuffixClasses(const std::string& dic, std::map<std::string, uint16_t>* classes);
uint16_t SuffixClassesOfFlags(const std::string& flags);
// The mask of a word of the classed list: the suffix classes of its stem as
// spelt, else of its spelling with A-Z lowered; a word without any is listed
// as a word of its own (8).
uint16_t ClassedWordMask(const std::map<std::string, uint16_t>& suffixClasses, const std::string& word);

// Headwords of a dictd index (the text before the first tab).
bool ReadDictdHeadwords(const std::string& index, std::vector<std::u16string>* words);

}  // namespace wordlists
