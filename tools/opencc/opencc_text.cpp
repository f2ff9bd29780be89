/*
 * Turns a compiled dictionary into entries by running an external converter and parsing the text
 * it leaves in a temporary folder. ReadOpenccDictionary waits for the program through RunProgram,
 * then splits each line at its tab and decodes key and values to UTF-32, where one element is one
 * code point. FirstCharacterValues relies on that to tell single characters from longer keys.
 */
#include "opencc_text.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tools {

bool RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which must stay unchanged until the spawn; the list
    // needs at least the program's name, since args[0] is what gets started.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::u32string FromUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the number of continuation bytes. E4 BD A0 has two: 4, then 0x13D,
        // then 0x4F60. Input is expected to be well-formed UTF-8.
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t v = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) v = (v << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out.push_back(v);
    }
    return out;
}

std::string ToUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t v : s) {
        if (v < 0x80) {
            out += static_cast<char>(v);
        } else if (v < 0x800) {
            out += static_cast<char>(0xC0 | (v >> 6));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            out += static_cast<char>(0xE0 | (v >> 12));
            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (v >> 18));
            out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        }
    }
    return out;
}

bool ReadOpenccDictionary(const std::string& openccDict, const std::string& ocd2File, const std::string& tempDir,
                          std::vector<OpenccEntry>* entries) {
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole name is kept.
    const std::string base = ocd2File.substr(ocd2File.find_last_of('/') + 1);
    const std::string text = tempDir + "/" + base + ".txt";
    if (!RunProgram({openccDict, "-i", ocd2File, "-o", text, "-f", "ocd2", "-t", "text"})) return false;
    std::ifstream in(text);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        OpenccEntry e;
        e.key = FromUtf8(line.substr(0, tab));
        std::istringstream values(line.substr(tab + 1));
        std::string v;
        while (values >> v) e.values.push_back(FromUtf8(v));
        // Keeping only entries with at least one value lets FirstCharacterValues read values[0]
        // unchecked.
        if (!e.key.empty() && !e.values.empty()) entries->push_back(std::move(e));
    }
    std::remove(text.c_str());
    return true;
}

std::map<char32_t, char32_t> FirstCharacterValues(const std::vector<OpenccEntry>& entries) {
    std::map<char32_t, char32_t> out;
    for (const auto& e : entries) {
        // emplace keeps the earlier entry when a key repeats. An entry whose first value is longer
        // than one character is passed over, even if a later value would fit.
        if (e.key.size() == 1 && e.values[0].size() == 1) out.emplace(e.key[0], e.values[0][0]);
    }
    return out;
}

}  // namespace tools
