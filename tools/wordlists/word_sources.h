#pragma once

#include <string>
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

// Headwords of a dictd index (the text before the first tab).
bool ReadDictdHeadwords(const std::string& index, std::vector<std::u16string>* words);

}  // namespace wordlists
