#pragma once

#include <map>
#include <string>
#include <vector>

// Reading Debian's opencc dictionaries for the data builders: opencc_dict
// turns a compiled .ocd2 file into "key<TAB>value value..." text.
namespace tools {

struct OpenccEntry {
    std::u32string key;
    std::vector<std::u32string> values;  // in the dictionary's order of preference
};

// Runs a program with arguments (no shell); true when it exits with 0.
bool RunProgram(const std::vector<std::string>& argv);

// Text form of `ocd2File` through `openccDict`, parsed. False on failure.
bool ReadOpenccDictionary(const std::string& openccDict, const std::string& ocd2File, const std::string& tempDir,
                          std::vector<OpenccEntry>* entries);

// The first value of every entry whose key is a single character, keyed by it.
std::map<char32_t, char32_t> FirstCharacterValues(const std::vector<OpenccEntry>& entries);

std::u32string FromUtf8(const std::string& s);
std::string ToUtf8(const std::u32string& s);

}  // namespace tools
