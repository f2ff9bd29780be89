#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "word_list_writer.h"

// Reads written word lists back with the engine's own readers: every word
// of the source must be found, made-up non-words (source words with a
// letter changed) must not.
namespace wordlists {

struct CheckResult {
    bool ok = false;
    size_t words = 0;
    std::string message;
};

// The language word list of engine language `code` in `folder`.
CheckResult CheckWordList(const std::string& folder, int16_t code, const WordList8& list);
// The root-word list of `code` (German, Swedish, Finnish) in `folder`.
CheckResult CheckRootList(const std::string& folder, int16_t code, const WordList8& list);
// The second English module's classed list at `path`: every word found in
// its spelling with its own mask, its case-changed forms found or not as the
// module's reading says, made-up non-words not found.
CheckResult CheckClassedList(const std::string& path, const WordList8& list);
// A wide list at `path`; `words` as given to WideBytes.
CheckResult CheckWideList(const std::string& path, const std::vector<std::u16string>& words);

// Up to `count` words of 2-25 characters that the key set lacks, made from
// its words by changing one letter.
std::vector<std::string> MakeNonWords(const WordList8& list, size_t count);

}  // namespace wordlists
