// How often the Arabic module's affix rules land on a stem hunspell gives
// (`hunspell -s` with Debian's Arabic dictionary), over inflected words of
// the engine's own word list: every word of 4 or more letters, taken evenly
// through the list, whose hunspell stems do not include the word itself.
// Prints the agreement rate and the patterns of the rules that answered; it
// asserts nothing.
//
//   build/bench/arabic_stem_bench [--count N] [--resources DIR]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/arabic/arabic_module.h"
#include "postproc/wordlists/word_list_file.h"
#include "word_list_writer.h"

namespace {

// Each UTF-16 unit is encoded on its own, in one to three bytes. An Arabic letter takes two:
// 0x0643 gives 0xC0 | 0x19 = 0xD9, then 0x80 | 0x03 = 0x83.
std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    size_t wanted = 1000;
    std::string resources = SKL_RESOURCE_DIR;
    // Arguments are taken in pairs of flag and value, so a last flag without a value is ignored,
    // and an unknown flag is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--count") wanted = static_cast<size_t>(std::atoi(argv[i + 1]));
        if (flag == "--resources") resources = argv[i + 1];
    }
    std::string bytes;
    if (!wordlists::ReadFileBytes(resources + "/dict_ar.dat", &bytes)) {
        std::fprintf(stderr, "no %s/dict_ar.dat (cmake --build build --target resources)\n", resources.c_str());
        return 2;
    }
    engine::WordListView view;
    if (!engine::ReadWordList(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                              engine::WordListLayout::kWide, &view)) {
        std::fprintf(stderr, "dict_ar.dat does not read as a wide word list\n");
        return 2;
    }
    // Candidates taken evenly through the lengths 4-12.
    std::vector<std::u16string> candidates;
    for (int n = 4; n <= 12; ++n) {
        const int32_t count = engine::WordListCount(view, n);
        // A length with 6000 words gets step 10 and gives 600 candidates. Below 1200 words the
        // division gives 0 or 1 and every word is taken; the floor of 1 keeps the loop moving.
        const int32_t step = std::max<int32_t>(1, count / 600);
        for (int32_t k = 0; k < count; k += step) {
            const uint8_t* r = engine::WordListRecord(view, n, k);
            std::u16string w;
            // Letters are stored low byte first: the bytes 0x43 0x06 make 0x0643.
            for (int i = 0; i < n; ++i) w.push_back(static_cast<char16_t>(r[2 * i] | (r[2 * i + 1] << 8)));
            candidates.push_back(w);
        }
    }
    // hunspell's stems of every candidate.
    const std::string in = "/tmp/arabic_stem_bench_words.txt";
    const std::string out = "/tmp/arabic_stem_bench_stems.txt";
    {
        // The inner block closes the stream, which flushes the words to disk before hunspell opens
        // the file.
        std::ofstream f(in);
        for (const auto& w : candidates) f << Utf8(w) << "\n";
    }
    const std::string command = "hunspell -d /usr/share/hunspell/ar -s < " + in + " > " + out;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "hunspell failed (apt-get install hunspell hunspell-ar)\n");
        return 2;
    }
    // One word can have several stems on separate output lines, so they are gathered in a set and
    // a match with any one of them counts as agreement.
    std::map<std::string, std::set<std::string>> stems;
    {
        std::ifstream f(out);
        std::string line;
        while (std::getline(f, line)) {
            std::istringstream words(line);
            std::string word, stem;
            // A blank line or a word without a stem fails the second extraction and adds nothing,
            // so that word is not found later and is not tried.
            if (words >> word >> stem) stems[word].insert(stem);
        }
    }
    engine::OcrSetResourcePath(resources.c_str());
    engine::arabic::ArabicModule::Open(2);
    size_t tried = 0, agreed = 0, none = 0;
    std::map<int, std::pair<size_t, size_t>> byPattern;  // pattern: answered, agreed
    for (const auto& w : candidates) {
        if (tried >= wanted) break;
        const auto found = stems.find(Utf8(w));
        if (found == stems.end() || found->second.count(Utf8(w)) != 0) continue;
        ++tried;
        std::vector<uint16_t> word(w.begin(), w.end());
        word.push_back(0);
        // The buffer is zero-filled and two units longer than the terminated word; the loop that
        // copies the stem out stops at the first zero.
        std::vector<uint16_t> stem(word.size() + 2, 0);
        const int pattern = engine::arabic::ArabicModule::StripAffixes(28, word.data(), stem.data());
        // Pattern 0 counts as no answer, so it never gets a row in the table by pattern.
        if (pattern == 0) {
            ++none;
            continue;
        }
        std::u16string s;
        for (size_t i = 0; stem[i] != 0; ++i) s.push_back(static_cast<char16_t>(stem[i]));
        const bool agree = found->second.count(Utf8(s)) != 0;
        agreed += agree;
        ++byPattern[pattern].first;
        byPattern[pattern].second += agree;
    }
    engine::arabic::ArabicModule::Close();
    // Agreed, another and none add up to tried: with 1000 tried, 620 agreed and 80 none, another
    // is 300 and the rate 62.0%.
    std::printf("inflected words %zu: a hunspell stem %zu (%.1f%%), another stem %zu, no stem %zu\n", tried, agreed,
                tried ? 100.0 * static_cast<double>(agreed) / static_cast<double>(tried) : 0.0, tried - agreed - none,
                none);
    for (const auto& [pattern, counts] : byPattern)
        std::printf("  pattern %2d: %4zu answered, %4zu agree\n", pattern, counts.first, counts.second);
    return 0;
}
