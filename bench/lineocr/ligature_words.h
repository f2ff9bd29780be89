#pragma once

// The words of a line that a typesetter draws with a ligature (ff, fi, fl,
// ffi, ffl, and ft and fj in the faces that join them), and how many of
// them a reading gives back: the ligature figure of the line benches. A
// word counts as read when the reading holds it among its words (each read
// word answers one reference word), so a misread elsewhere in the line does
// not count against it.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace lineocr {

// The words of a line, split at spaces, without the punctuation at their
// ends.
inline std::vector<std::u32string> WordsOf(const std::u32string& text) {
    const std::u32string edges = U".,;:!?\"'()[]";
    std::vector<std::u32string> words;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(U' ', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string w = text.substr(start, end - start);
        const size_t first = w.find_first_not_of(edges);
        if (first != std::u32string::npos) words.push_back(w.substr(first, w.find_last_not_of(edges) - first + 1));
        start = end + 1;
    }
    return words;
}

inline bool HasLigatureLetters(const std::u32string& word) {
    for (size_t i = 0; i + 1 < word.size(); ++i) {
        const char32_t b = word[i + 1];
        if (word[i] == U'f' && (b == U'f' || b == U'i' || b == U'l' || b == U't' || b == U'j')) return true;
    }
    return false;
}

// Ligature words of the references and how many of them were read; index 0
// the engine, 1 tesseract.
struct LigatureTally {
    size_t words = 0;
    size_t read[2] = {0, 0};

    void Add(const std::u32string& reference, const std::u32string& engine, const std::u32string& tesseract) {
        const std::vector<std::u32string> wanted = WordsOf(reference);
        const std::u32string* reads[2] = {&engine, &tesseract};
        std::map<std::u32string, int> found[2];
        for (int k = 0; k < 2; ++k)
            for (const std::u32string& w : WordsOf(*reads[k])) ++found[k][w];
        for (const std::u32string& w : wanted) {
            if (!HasLigatureLetters(w)) continue;
            ++words;
            for (int k = 0; k < 2; ++k) {
                auto it = found[k].find(w);
                if (it != found[k].end() && it->second > 0) {
                    --it->second;
                    ++read[k];
                }
            }
        }
    }
};

// "ligature words read: engine 93.1 % of 58 | tesseract 100.0 %" for a set.
inline void PrintLigatureRow(const char* label, const LigatureTally& t, bool withTesseract) {
    if (t.words == 0) return;
    std::printf("%-22s %5zu words | engine %6.1f %%", label, t.words, 100.0 * t.read[0] / t.words);
    if (withTesseract) std::printf(" | tesseract %6.1f %%", 100.0 * t.read[1] / t.words);
    std::printf("\n");
}

}  // namespace lineocr
