// Turns a dictd dictionary (an .index and a dictzip'd or plain .dict, as in
// Debian's dict-freedict-* packages) into a StarDict dictionary: .ifo, .idx
// with 32-bit offsets, and an uncompressed .dict of plain-text entries.
//
//   stardict_builder <dictd base path> <output folder> <name>
//
// reads <base>.index and <base>.dict.dz (or <base>.dict) and writes
// <name>.ifo, <name>.idx and <name>.dict. The dictd entries named 00database*
// carry the dictionary's own description and are left out.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string word;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// dictd's numbers: base 64 with the alphabet A-Z a-z 0-9 + /.
bool DecodeNumber(const std::string& text, uint64_t* value) {
    // A character's position is its digit value, so "BA" is 1 * 64 + 0 = 64.
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    *value = 0;
    // Eight digits of 6 bits make 48 bits, so the sum cannot overflow the 64-bit value.
    if (text.empty() || text.size() > 8) return false;
    for (char c : text) {
        const size_t digit = kAlphabet.find(c);
        if (digit == std::string::npos) return false;
        *value = *value * 64 + digit;
    }
    return true;
}

bool ReadDict(const std::string& base, std::string* text) {
    // The first file that exists decides: if the .dict.dz cannot be read, the plain .dict is not
    // tried.
    for (const std::string& path : {base + ".dict.dz", base + ".dict"}) {
        if (!std::filesystem::exists(path)) continue;
        gzFile f = gzopen(path.c_str(), "rb");  // reads plain files unchanged
        if (f == nullptr) return false;
        char buffer[1 << 16];
        int n;
        while ((n = gzread(f, buffer, sizeof buffer)) > 0) text->append(buffer, static_cast<size_t>(n));
        // gzread gives 0 at the end of the data and a negative number on an error, so the last
        // count tells the two apart.
        const bool ok = n == 0;
        gzclose(f);
        return ok;
    }
    return false;
}

// StarDict's order: ASCII-case-insensitive bytes, then plain bytes.
int AsciiCaseCompare(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Only A to Z are folded; bytes of 0x80 and above, as in UTF-8 letters, compare by their
        // unsigned value.
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; };
        const int x = lower(static_cast<unsigned char>(a[i]));
        const int y = lower(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    // When one word is the beginning of the other, the shorter sorts first. Words differing only
    // in ASCII case give 0, which leaves the tie to the caller.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Appends the number most significant byte first, whatever the machine's byte order: 0x00012345
// becomes 00 01 23 45.
void PutBe(std::string* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(v >> shift));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: stardict_builder <dictd base path> <output folder> <name>\n";
        return 2;
    }
    const std::string base = argv[1];
    const std::filesystem::path folder = argv[2];
    const std::string name = argv[3];

    std::ifstream index(base + ".index");
    std::string text;
    if (!index || !ReadDict(base, &text)) {
        std::cerr << "cannot read " << base << ".index and its .dict\n";
        return 1;
    }
    std::vector<Entry> entries;
    std::string line;
    while (std::getline(index, line)) {
        std::istringstream fields(line);
        std::string word, offset, size;
        if (!std::getline(fields, word, '\t') || !std::getline(fields, offset, '\t') ||
            !std::getline(fields, size, '\t')) {
            continue;
        }
        Entry e;
        // StarDict limits a headword to 255 bytes, so longer ones are dropped along with the
        // description entries.
        if (word.empty() || word.rfind("00database", 0) == 0 || word.size() >= 256) continue;
        // The offset is checked first so that the subtraction cannot wrap below zero. In a text of
        // 100 bytes, offset 90 with size 10 passes and size 11 is skipped.
        if (!DecodeNumber(offset, &e.offset) || !DecodeNumber(size, &e.size) || e.offset > text.size() ||
            e.size > text.size() - e.offset) {
            std::cerr << "skipping a damaged index line: " << word << "\n";
            continue;
        }
        e.word = word;
        entries.push_back(e);
    }
    // Readers look words up by binary search, so the index must follow this order exactly. "Apple"
    // and "apple" tie without case, and plain bytes then put "Apple" first; identical words keep
    // their order from the dictd index.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = AsciiCaseCompare(a.word, b.word);
        return c != 0 ? c < 0 : a.word < b.word;
    });

    std::string idx;
    std::string dict;
    for (const Entry& e : entries) {
        const std::string definition = text.substr(e.offset, e.size);
        // Tested before anything is appended, so the offset and size cast below both fit 32 bits.
        // Nothing has been written to disk yet when this fails.
        if (dict.size() + definition.size() > 0xFFFFFFFFu) {
            std::cerr << "the dictionary is too large for 32-bit offsets\n";
            return 1;
        }
        // An index record is the word, a zero byte, the offset and the size: a three-byte word
        // takes 3 + 1 + 4 + 4 = 12 bytes.
        idx += e.word;
        idx.push_back('\0');
        // The current length of dict is where this definition will start, so it must be recorded
        // before the definition is appended.
        PutBe(&idx, static_cast<uint32_t>(dict.size()));
        PutBe(&idx, static_cast<uint32_t>(definition.size()));
        dict += definition;
    }
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (name + ".idx"), std::ios::binary) << idx;
    std::ofstream(folder / (name + ".dict"), std::ios::binary) << dict;
    std::ofstream ifo(folder / (name + ".ifo"), std::ios::binary);
    // idxfilesize must equal the byte length of the .idx file. With sametypesequence=m every entry
    // is plain text, so the .dict holds the definitions back to back without type marks or
    // terminators.
    ifo << "StarDict's dict ifo file\nversion=2.4.2\nwordcount=" << entries.size() << "\nidxfilesize=" << idx.size()
        << "\nbookname=" << name << "\nsametypesequence=m\n";
    if (!ifo) {
        std::cerr << "cannot write into " << folder << "\n";
        return 1;
    }
    std::cout << entries.size() << " entries\n";
    return 0;
}
