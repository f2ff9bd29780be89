#pragma once

// Matching a reader's page text to the page's blocks: the output is split
// into its lines, and every line goes to the true block it shares the most
// character trigrams with (README.md beside this file).

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/lineocr/normalise.h"

namespace pagebench {

// The pieces of a reader's output: its lines, each normalised; lines that
// normalise to nothing are dropped.
inline std::vector<std::u32string> SplitBlocks(const std::string& output) {
    std::vector<std::u32string> blocks;
    std::string block;
    const auto flush = [&] {
        std::u32string text = lineocr::Normalise(block);
        if (!text.empty()) blocks.push_back(std::move(text));
        block.clear();
    };
    size_t start = 0;
    while (start <= output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        // Every line is a piece of its own: a reader that gives a whole
        // column as one block of running text marks its paragraphs with line
        // ends only, and the pieces of one true block are joined again in
        // order by the matching.
        block = line;
        flush();
        start = end + 1;
    }
    flush();
    return blocks;
}

// The character trigrams of a text with their counts, ASCII case folded (a
// text shorter than three characters is one gram).
inline std::unordered_map<uint64_t, int> Trigrams(const std::u32string& text) {
    const auto fold = [](char32_t c) -> uint64_t { return c >= U'A' && c <= U'Z' ? c + 32 : c; };
    std::unordered_map<uint64_t, int> grams;
    const size_t n = text.size();
    for (size_t i = 0; i + 3 <= std::max<size_t>(n, 3); ++i) {
        uint64_t key = 0;
        for (size_t k = i; k < i + 3; ++k) key = key << 21 | (k < n ? fold(text[k]) : 0);
        ++grams[key];
    }
    return grams;
}

inline int SharedGrams(const std::unordered_map<uint64_t, int>& a, const std::unordered_map<uint64_t, int>& b) {
    int shared = 0;
    for (const auto& [gram, count] : a) {
        const auto found = b.find(gram);
        if (found != b.end()) shared += std::min(count, found->second);
    }
    return shared;
}

struct BlockMatch {
    // Per true block: the output blocks assigned to it, in output order,
    // joined by one space (empty when none was: the block was missed).
    std::vector<std::u32string> read;
    // Output blocks that share no trigram with any true block.
    std::vector<std::u32string> stray;
};

// Assigns every output block to the true block it shares the most trigrams
// with (the first of equals).
inline BlockMatch MatchBlocks(const std::vector<std::u32string>& truth, const std::vector<std::u32string>& output) {
    std::vector<std::unordered_map<uint64_t, int>> truthGrams;
    for (const std::u32string& t : truth) truthGrams.push_back(Trigrams(t));
    BlockMatch match;
    match.read.resize(truth.size());
    for (const std::u32string& block : output) {
        const auto grams = Trigrams(block);
        int best = -1, bestShared = 0;
        for (size_t t = 0; t < truth.size(); ++t) {
            const int shared = SharedGrams(grams, truthGrams[t]);
            if (shared > bestShared) {
                best = static_cast<int>(t);
                bestShared = shared;
            }
        }
        if (best < 0) {
            match.stray.push_back(block);
            continue;
        }
        std::u32string& read = match.read[static_cast<size_t>(best)];
        if (!read.empty()) read += U' ';
        read += block;
    }
    return match;
}

}  // namespace pagebench
