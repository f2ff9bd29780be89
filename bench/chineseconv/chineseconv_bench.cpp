// Side-by-side measurement of the Simplified/Traditional conversion against
// opencc: agreement per sentence and per character, and throughput.
//
// usage: chineseconv_bench RESOURCE_DIR SENTENCES.txt s2t|t2s [REPEAT]
//   RESOURCE_DIR  the folder with the seven conversion files (build/resources)
//   SENTENCES.txt one UTF-8 sentence per line
// Prints every sentence where the two differ, the characters that differ,
// then the agreement and the characters per second of each.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "language/chineseconv/tst_convert.h"
#include "tools/opencc/opencc_text.h"

namespace {

// Converts the same sentences with the TST_ functions and with an opencc process, then scores how
// far the results agree and how fast each runs. Sentences go from UTF-8 through code points to the
// UTF-16 units that the TST_ call takes, and back to code points for comparing. TST_Initial has to
// succeed before the first Convert, and TST_Release follows the last one. Results are paired by
// line index, so opencc's output must keep the order of the input lines.
std::u16string ToU16(const std::u32string& s) {
    std::u16string out;
    for (char32_t c : s) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

// Joins a high surrogate and the unit after it into one code point, so that scoring counts
// characters and not units: D840 DC00 gives 0x10000 + (0x40 << 10) + 0 = U+20000. A high surrogate
// at the very end is copied as it is.
std::u32string ToU32(const std::u16string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0xD800 && s[i] < 0xDC00 && i + 1 < s.size()) {
            out.push_back(0x10000 + ((s[i] - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Empty lines are dropped, so indexes count only the lines with text. An unreadable file gives an
// empty list, which main reports as an error.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Passes a zero-terminated copy and an output buffer of three units per input unit plus 8, so 10
// units get room for 38. When the call doesn't return 1 the text comes back unchanged, and is
// scored like any other result.
std::u16string Convert(const std::u16string& text, int direction) {
    std::vector<uint16_t> in(text.begin(), text.end());
    in.push_back(0);
    std::vector<uint16_t> out(3 * text.size() + 8);
    if (TST_Big5_GB_SentenceConvert(in.data(), out.data(), static_cast<int32_t>(out.size()), 1, direction) != 1) {
        return text;
    }
    std::u16string result;
    for (size_t i = 0; out[i] != 0; ++i) result.push_back(static_cast<char16_t>(out[i]));
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: chineseconv_bench RESOURCE_DIR SENTENCES.txt s2t|t2s [REPEAT]\n";
        return 2;
    }
    const std::string resources = argv[1], sentencesPath = argv[2], config = argv[3];
    // Anything but "t2s" selects direction 0, while opencc gets the word itself as its
    // configuration name.
    const int direction = config == "t2s" ? 1 : 0;
    // A count that isn't a number reads as 0 and is raised to 1.
    const int repeat = argc > 4 ? std::max(1, std::atoi(argv[4])) : 200;
    const auto lines = ReadLines(sentencesPath);
    if (lines.empty() || TST_Initial(resources.c_str()) != 1) {
        std::cerr << "chineseconv_bench: no sentences or no tables in " << resources << "\n";
        return 1;
    }

    // opencc over a file of `repeat` copies of the sample, timed as a process.
    const auto temp = std::filesystem::temp_directory_path() / ("chineseconv-bench-" + std::to_string(getpid()));
    // The process id in the name keeps simultaneous runs apart.
    std::filesystem::create_directories(temp);
    const std::string in = (temp / "in.txt").string(), out = (temp / "out.txt").string();
    {
        // The enclosing block closes the stream, so the whole file is written out before opencc
        // opens it.
        std::ofstream f(in);
        for (int r = 0; r < repeat; ++r) {
            for (const auto& l : lines) f << l << "\n";
        }
    }
    const auto openccStart = std::chrono::steady_clock::now();
    // The time measured here includes opencc's start-up and its file reading and writing; our own
    // loop below runs in memory.
    const bool ran = tools::RunProgram({"opencc", "-c", config + ".json", "-i", in, "-o", out});
    const double openccSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - openccStart).count();
    const auto openccLines = ReadLines(out);
    std::filesystem::remove_all(temp);
    // The output holds `repeat` copies of the sample, but only the first one is compared.
    if (!ran || openccLines.size() < lines.size()) {
        std::cerr << "chineseconv_bench: opencc failed\n";
        return 1;
    }

    size_t sameSentences = 0, sameChars = 0, chars = 0;
    std::map<std::string, int> differences;
    std::vector<std::u16string> inputs;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string input = ToU16(tools::FromUtf8(lines[i]));
        inputs.push_back(input);
        const std::u32string ours = ToU32(Convert(input, direction));
        const std::u32string theirs = tools::FromUtf8(openccLines[i]);
        // Opencc's length is the denominator for the character agreement.
        chars += theirs.size();
        if (ours == theirs) {
            ++sameSentences;
            sameChars += theirs.size();
            continue;
        }
        std::cout << "differs: " << lines[i] << "\n  ours:   " << tools::ToUtf8(ours)
                  << "\n  opencc: " << openccLines[i] << "\n";
        // Characters are compared by position, without alignment: one extra character early in a
        // sentence shifts all that follow. Where the lengths differ, the surplus isn't listed,
        // though opencc's surplus still lowers the agreement.
        for (size_t k = 0; k < std::min(ours.size(), theirs.size()); ++k) {
            if (ours[k] == theirs[k]) {
                ++sameChars;
            } else {
                ++differences[tools::ToUtf8(std::u32string(1, ours[k])) + " for opencc's " +
                              tools::ToUtf8(std::u32string(1, theirs[k]))];
            }
        }
    }

    size_t totalUnits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeat; ++r) {
        for (const auto& input : inputs) totalUnits += Convert(input, direction).size();
    }
    const double oursSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    TST_Release();

    std::cout << "\ndiffering characters (ours for opencc's: count):\n";
    for (const auto& [pair, count] : differences) std::cout << "  " << pair << ": " << count << "\n";
    // Both rates share this numerator: 1,000 characters repeated 200 times in 0.5 s give 400,000
    // chars/s.
    const double sampleChars = static_cast<double>(chars) * repeat;
    std::printf("\n%s over %zu sentences (%zu characters)\n", config.c_str(), lines.size(), chars);
    std::printf("agreement: %zu/%zu sentences (%.1f%%), %.2f%% of characters\n", sameSentences, lines.size(),
                100.0 * sameSentences / lines.size(), 100.0 * sameChars / std::max<size_t>(chars, 1));
    std::printf("throughput: ours %.0f chars/s (%.3f s), opencc %.0f chars/s (%.3f s, one process, %d repeats)\n",
                sampleChars / oursSeconds, oursSeconds, sampleChars / openccSeconds, openccSeconds, repeat);
    (void)totalUnits;
    return 0;
}
