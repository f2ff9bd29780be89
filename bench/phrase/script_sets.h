#pragma once

// The Thai and Arabic sets of the single-phrase bench: strips of phrases
// made from the hunspell word lists, shaped, in the scripts' faces. Each
// strip is grouped in this process by the scan-eye grouping (is the central
// line found whole, and how long does the grouping take); when ocrtool reads
// the language, the strips also go through `ocrtool phrase` and tesseract
// for the central line's character error rate.

#include <string>
#include <vector>

namespace phrase {

struct SetOptions {
    size_t lines = 30;
    std::vector<int> sizes = {24, 32};
    std::string ocrtool;
    std::string resources;
    std::string tesseract = "tesseract";
    bool useTesseract = true;
    std::string keep;  // folder for the strips, empty: a temporary one
    bool verbose = false;
};

// Runs the set "thai" or "arabic" and prints its report; false when its
// faces or word list are missing (the message is printed).
bool RunScriptSet(const std::string& name, const SetOptions& options);

}  // namespace phrase
