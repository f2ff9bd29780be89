/*
 * Compares the engine's StarDict lookup with an independent reader on a real dictionary. The test
 * builds, sorts and opens the dictionary, collects headwords from the .idx, adds non-words, and
 * hands the whole list to sdcv in one command. Output line i then belongs to word i, and its
 * definitions must be among those the engine reads for the same word. Without sdcv on the machine
 * the test is skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "postproc/stardict/stardict.h"
#include "testkit/temp_dir.h"

// The builder's Finnish-English dictionary, sorted by the engine, looked up
// for every headword and for some non-words, against Debian's sdcv on the
// same files.
namespace {

using namespace engine;

// The definitions of one line of sdcv's JSON output.
std::vector<std::string> JsonDefinitions(const std::string& line) {
    std::vector<std::string> out;
    const std::string key = "\"definition\":\"";
    // Finds the key, then decodes the string after it up to the closing quote; the next search
    // goes on from there, so a line with several results gives several definitions.
    for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at)) {
        at += key.size();
        std::string text;
        while (at < line.size() && line[at] != '"') {
            char c = line[at++];
            // The character after a backslash is taken as it stands, which covers \" and \\,
            // unless it is n, t or u.
            if (c == '\\' && at < line.size()) {
                c = line[at++];
                if (c == 'n') {
                    c = '\n';
                } else if (c == 't') {
                    c = '\t';
                } else if (c == 'u' && at + 4 <= line.size()) {
                    const auto unit = static_cast<char32_t>(std::stoul(line.substr(at, 4), nullptr, 16));
                    at += 4;
                    text += tools::ToUtf8(std::u32string(1, unit));
                    continue;
                }
            }
            text.push_back(c);
        }
        out.push_back(text);
    }
    return out;
}

// A string of nothing but blanks gives an empty one. Both sides of the comparison go through here,
// so blanks at the ends of a definition do not count as a difference.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \n\t");
    const size_t e = s.find_last_not_of(" \n\t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A query's À to Þ are folded to small letters but the stored ones are not, so such a headword
// cannot be found. ASCII capitals need no such exception.
bool HasLatinCapital(const std::u16string& w) {
    for (char16_t c : w) {
        if (c >= 0xC0 && c <= 0xDE) return true;
    }
    return false;
}

TEST(StarDictAgainstSdcv, EveryHeadwordAndSomeNonWords) {
    if (std::system("command -v sdcv >/dev/null") != 0) GTEST_SKIP() << "sdcv is not installed";
    testkit::TempDir dir;
    const std::string folder = dir.path().string();
    const std::string build =
        std::string(SKL_STARDICT_BUILDER) + " " + SKL_FREEDICT_BASE + " " + folder + " fe >/dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);
    ASSERT_EQ(StarDictSortIdxFile((folder + "/fe.idx").c_str(), (folder + "/fe.sidx").c_str()), 0);
    ASSERT_EQ(StarDictOpenMapping((folder + "/fe.sidx").c_str(), (folder + "/fe.dict").c_str()), 1);

    // Every headword of the .idx, then non-words made from some of them.
    std::vector<std::string> words;
    const std::string idx = [&] {
        std::ifstream in(folder + "/fe.idx", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    for (size_t at = 0; at < idx.size();) {
        const size_t end = idx.find('\0', at);
        words.push_back(idx.substr(at, end - at));
        // Skips the headword's zero byte and the 8 bytes of offset and size.
        at = end + 9;
    }
    const size_t headwords = words.size();
    ASSERT_GT(headwords, 5000u);
    // Every 97th headword gets a tail that should make it unknown; 5001 headwords would give 52
    // such words.
    for (size_t i = 0; i < headwords; i += 97) words.push_back(words[i] + "qzx");
    words.push_back("zzzzzz");
    words.push_back("a");
    {
        // The inner scope closes the file, so that its whole content is on disk before sdcv reads
        // it.
        std::ofstream list(folder + "/words.txt");
        for (const auto& w : words) list << w << "\n";
    }
    // The newline delimiter keeps a headword with spaces or quotes as one argument. Both home
    // variables point to the temporary folder, away from the user's own files.
    const std::string run = "cd " + folder + " && HOME=" + folder + " XDG_CACHE_HOME=" + folder +
                            " xargs -d '\\n' -a words.txt sdcv -n -e -j --data-dir " + folder + " > sdcv.txt";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::vector<std::string> lines = ReadLines(dir.path() / "sdcv.txt");
    // One line per word is what allows lines and words to be paired by index below.
    ASSERT_EQ(lines.size(), words.size());

    int compared = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::u16string w = U(words[i].c_str());
        if (w.size() > kStarDictMaxWord || HasLatinCapital(w)) continue;  // cut, or out of the query fold's reach
        std::vector<std::string> expected = JsonDefinitions(lines[i]);
        StarDictEntry results[3];
        const int found = StarDictLookupAll(P(w), results);
        if (expected.empty()) {
            EXPECT_LE(found, 0) << words[i];
            continue;
        }
        ASSERT_GE(found, 1) << words[i];
        // sdcv's exact search shows one entry of a repeated headword: it is
        // among the engine's entries of that word.
        std::set<std::string> ours;
        for (int k = 0; k < found; ++k) {
            // The lookup also returns case variants, whose definitions do not belong to this word.
            if (std::u16string(reinterpret_cast<const char16_t*>(results[k].word)) != w) continue;
            std::vector<uint8_t> text(static_cast<size_t>(results[k].size) + 1);
            StarDictReadEntry(results[k].offset, results[k].size, text.data());
            ours.insert(Trim(reinterpret_cast<const char*>(text.data())));
        }
        for (const auto& d : expected) EXPECT_EQ(ours.count(Trim(d)), 1u) << words[i];
        ++compared;
    }
    // Guards against a run in which nearly all words were passed over by the checks above.
    EXPECT_GT(compared, 5000);
    StarDictCloseMapping();
}

}  // namespace
