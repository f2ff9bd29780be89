/*
 * Converts source words to the engine's character forms, gathers them in length-ordered lists and
 * builds the bytes of each list layout in memory. Words pass through one of the encoders first;
 * byte words then go into WordList8, whose layouts all start from one sorted view, while wide
 * words go straight to their own builder. In these layouts words stand without separators, so a
 * reader finds them only by the block bounds in the header and the fixed length within a block.
 * Sorting, bounds and masks must therefore follow the same order. Small file helpers read and
 * write the raw bytes.
 */
#include "word_list_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/code_page.h"
#include "base/code_table.h"
#include "modules/english2/english2_classed_list.h"
#include "opencc_text.h"
#include "postproc/wordlists/letter_case.h"

namespace wordlists {
namespace {

void PutI32(std::string* out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    // Shifting an unsigned copy gives little-endian bytes on any host, negative values included.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Romanian s and t with comma below have no code in Windows 1250; the page's
// s and t with cedilla stand for them.
char16_t RomanianCedilla(char16_t u) {
    switch (u) {
        case 0x0218: return 0x015E;
        case 0x0219: return 0x015F;
        case 0x021A: return 0x0162;
        case 0x021B: return 0x0163;
        default: return u;
    }
}

// Block ends of words grouped by length, in characters.
template <typename Word>
std::vector<int32_t> BlockEnds(const std::vector<Word>& sorted, int lengths) {
    // No word may be longer than `lengths`, or the index below runs past the vector. For "an",
    // "to", "cat" the ends are 0 for length 1, 4 for length 2 and 7 from length 3 on; a block is
    // the span between two neighbouring ends.
    std::vector<int32_t> ends(static_cast<size_t>(lengths) + 1, 0);
    for (const auto& w : sorted) ends[w.size()] += static_cast<int32_t>(w.size());
    for (int n = 1; n <= lengths; ++n) ends[static_cast<size_t>(n)] += ends[static_cast<size_t>(n) - 1];
    return ends;
}

// H[0], H[1] = the header size and the block ends H[2]..H[lengths + 1].
std::string BlockHeader(const std::vector<int32_t>& ends, int32_t headerSize, int lengths = kMaxWordLength) {
    std::string out;
    PutI32(&out, 0);
    PutI32(&out, headerSize);
    // The end for length n lands in H[n + 1], so H[n] and H[n + 1] bound the words of length n.
    // The header written here takes 4 * (lengths + 2) bytes, 108 for 25 lengths; a larger
    // `headerSize` obliges the caller to append the rest.
    for (int n = 1; n <= lengths; ++n) PutI32(&out, ends[static_cast<size_t>(n)]);
    return out;
}

std::vector<std::string> Spellings(const std::vector<std::pair<std::string, uint16_t>>& sorted) {
    std::vector<std::string> words;
    words.reserve(sorted.size());
    for (const auto& w : sorted) words.push_back(w.first);
    return words;
}

}  // namespace

int LongestWordOfCode(int16_t code) {
    return code >= 6 && code <= 15 ? kWestEuropeanWordLength : kMaxWordLength;
}

bool EncodeWord8(const std::u16string& word, int16_t code, std::string* out) {
    out->clear();
    for (char16_t u : word) {
        // Must come before the conversion, since the round trip below compares with the replaced
        // letter: 0x0219 is looked up and checked as 0x015F.
        if (code == 21) u = RomanianCedilla(u);
        if (u < 0x20 || u == 0x7F) return false;
        const uint16_t b = engine::UnicodeToCodePage(u, code);
        // Converting back refuses letters that the page only approximates, and a value above 0xFF
        // does not fit the one-byte lists. On failure `out` may hold the start of the word.
        if (b > 0xFF || engine::CodeToUnicode(b, code, 0) != u) return false;
        const auto byte = static_cast<uint8_t>(b);
        // Only the upper half of the page is lowered here. ASCII capitals survive, so that
        // WordList8 can keep a capitalised spelling.
        out->push_back(static_cast<char>(byte < 0x80 ? byte : engine::CodePageToLower(code, byte)));
    }
    return !out->empty();
}

bool EncodeWide(const std::u16string& word, std::u16string* out) {
    out->clear();
    for (char16_t u : word) {
        if (u < 0x20 || u == 0x7F) return false;
        // Only A to Z are lowered; other capitals pass unchanged.
        out->push_back(u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 0x20) : u);
    }
    return !out->empty();
}

namespace {

bool IsThaiToneMark(char16_t u) {
    return u >= 0x0E48 && u <= 0x0E4B;
}
// Marks printed on their consonant: the vowels above and below, MAITAIKHU,
// the tone marks, THANTHAKHAT, NIKHAHIT, YAMAKKAN.
bool IsThaiStackedMark(char16_t u) {
    return u == 0x0E31 || (u >= 0x0E34 && u <= 0x0E3A) || (u >= 0x0E47 && u <= 0x0E4E);
}

}  // namespace

// Puts the marks of each run into one fixed order, so that different typings of a word become the
// same list entry: 0x0E49 0x0E39 and 0x0E39 0x0E49 both come out as 0x0E39 0x0E49.
bool EncodeThaiWord(const std::u16string& word, std::u16string* out) {
    std::u16string wide;
    if (!EncodeWide(word, &wide)) return false;
    out->clear();
    for (size_t i = 0; i < wide.size();) {
        if (!IsThaiStackedMark(wide[i])) {
            out->push_back(wide[i++]);
            continue;
        }
        // A run of marks: the others first, in their order, the tone marks
        // after them.
        size_t end = i;
        while (end < wide.size() && IsThaiStackedMark(wide[end])) ++end;
        std::u16string others, tones;
        for (size_t k = i; k < end; ++k) (IsThaiToneMark(wide[k]) ? tones : others).push_back(wide[k]);
        // NIKHAHIT before SARA AA is SARA AM, after the tone mark.
        const size_t nikhahit = others.find(u'\u0E4D');
        // Example: 0x0E19 0x0E49 0x0E4D 0x0E32 becomes 0x0E19 0x0E49 0x0E33. The vowel is not a
        // stacked mark, so it ends the run and sits at `end`; the index then moves past it.
        if (nikhahit != std::u16string::npos && end < wide.size() && wide[end] == 0x0E32) {
            others.erase(nikhahit, 1);
            *out += others + tones;
            out->push_back(0x0E33);
            i = end + 1;
            continue;
        }
        *out += others + tones;
        i = end;
    }
    // Measured on the result, as the joining above can make the word shorter than its input.
    return out->size() >= kThaiWordMin && out->size() <= kThaiWordMax;
}

// Folds A to Z alone and keeps the length. Bytes from 0x80 up are left as they are, since
// EncodeWord8 has lowered them already.
std::string FoldKey(const std::string& word) {
    std::string key = word;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return key;
}

void WordList8::Add(const std::string& word, uint16_t mask) {
    // Empty and overlong words are dropped without a sign to the caller. The upper bound also
    // keeps BlockEnds within its vector.
    if (word.empty() || word.size() > static_cast<size_t>(m_longest)) return;
    const std::string key = FoldKey(word);
    // An existing entry is left untouched by try_emplace, so a repeat only adds its mask bits, and
    // an all-small spelling replaces a capitalised one. "March" with mask 1 and then "march" with
    // mask 2 leave "march" with mask 3.
    auto [it, inserted] = m_words.try_emplace(key, Entry{word, mask});
    if (inserted) return;
    it->second.mask |= mask;
    if (word == key) it->second.spelling = word;
}

std::vector<std::pair<std::string, uint16_t>> WordList8::Sorted() const {
    // The map orders the folded keys by char; the files need unsigned bytes
    // within each length.
    std::vector<const std::pair<const std::string, Entry>*> order;
    order.reserve(m_words.size());
    for (const auto& item : m_words) order.push_back(&item);
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        const std::string& ka = a->first;
        const std::string& kb = b->first;
        if (ka.size() != kb.size()) return ka.size() < kb.size();
        // Compares the folded keys, not the spellings, so a capital does not move a word: "aa"
        // comes before "Ab". The lengths are equal here, so one size serves both.
        return std::memcmp(ka.data(), kb.data(), ka.size()) < 0;
    });
    std::vector<std::pair<std::string, uint16_t>> words;
    words.reserve(order.size());
    for (const auto* item : order) words.emplace_back(item->second.spelling, item->second.mask);
    return words;
}

std::string WordList8::PlainBytes() const {
    const auto words = Spellings(Sorted());
    // Takes the longest length of this list, so header size and bounds grow together with
    // m_longest. Masks are not written in this layout.
    std::string out = BlockHeader(BlockEnds(words, m_longest), 4 * (m_longest + 2), m_longest);
    for (const auto& w : words) out += w;
    return out;
}

std::string WordList8::EnglishBytes() const {
    std::vector<std::pair<std::string, uint16_t>> sorted = Sorted();
    // The English layout has blocks for 25 letters at most.
    std::erase_if(sorted, [](const auto& w) { return w.first.size() > static_cast<size_t>(kMaxWordLength); });
    const auto words = Spellings(sorted);
    const auto ends = BlockEnds(words, kMaxWordLength);
    const int32_t area = ends[kMaxWordLength];
    // BlockHeader writes 27 values, 108 bytes; the four values added below bring the header to the
    // stated 124.
    std::string out = BlockHeader(ends, 124);
    // H[27]..H[29] repeat the last bound and the word-class section follows
    // the words, so a plain reading sees no words of 26-29 letters.
    for (int i = 27; i <= 30; ++i) PutI32(&out, area);
    for (const auto& w : words) out += w;
    // Section: the first mask position of each length, then the masks.
    int32_t position = 0;
    for (int n = 1; n <= 30; ++n) {
        PutI32(&out, position);
        if (n <= kMaxWordLength) {
            // Block bytes divided by the word length give the word count. With "an", "to", "cat"
            // the positions are 0 for lengths 1 and 2, 2 for length 3 and 3 from length 4 on.
            position += (ends[static_cast<size_t>(n)] - ends[static_cast<size_t>(n) - 1]) / n;
        }
    }
    for (const auto& w : sorted) {
        out.push_back(static_cast<char>(w.second & 0xFF));
        out.push_back(static_cast<char>(w.second >> 8));
    }
    return out;
}

bool IsClassedWord(const std::string& word) {
    // The range is the engine module's own, so the block array in ClassedBytes can be indexed by
    // any length that passes here.
    if (word.size() < static_cast<size_t>(engine::english2::kClassedShortest) ||
        word.size() > static_cast<size_t>(engine::english2::kClassedLongest))
        return false;
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Writes four parts in a row: the header, the words, the table of first indexes and the masks. The
// entry numbers come from the engine's own functions, so writer and reader agree on the places.
std::string WordList8::ClassedBytes() const {
    namespace e2 = engine::english2;
    std::vector<std::pair<std::string, uint16_t>> blocks[e2::kClassedLongest + 1];
    for (auto& w : Sorted()) {
        // Words move over in sorted order, so each block stays sorted.
        if (IsClassedWord(w.first)) blocks[w.first.size()].push_back(std::move(w));
    }
    int32_t header[e2::kClassedEntries] = {};
    int32_t firstIndex[e2::kClassedEntries] = {};
    int32_t offset = 0, index = 0;
    for (int n = e2::kClassedShortest; n <= e2::kClassedLongest; ++n) {
        const auto count = static_cast<int32_t>(blocks[n].size());
        header[e2::ClassedBlockStartEntry(n)] = offset;
        firstIndex[e2::ClassedFirstIndexEntry(n)] = index;
        // `offset` runs in bytes and `index` in words: three words of length n move them on by 3n
        // and 3. A length without words gets equal start and end.
        offset += n * count;
        index += count;
        header[e2::ClassedBlockEndEntry(n)] = offset;
    }
    // Lengths without a block end where the words end.
    for (int e = e2::ClassedBlockEndEntry(e2::kClassedLongest) + 1; e < e2::kClassedEntries; ++e) header[e] = offset;
    for (int e = e2::ClassedFirstIndexEntry(e2::kClassedLongest) + 1; e < e2::kClassedEntries; ++e)
        firstIndex[e] = index;
    // Counted from the end of the header, where the word area begins; the first-index table
    // follows directly after the words.
    header[e2::kClassedMaskSectionEntry] = offset;

    std::vector<uint16_t> masks(static_cast<size_t>(index), 0);
    std::string out;
    for (int32_t v : header) PutI32(&out, v);
    for (int n = e2::kClassedShortest; n <= e2::kClassedLongest; ++n) {
        for (size_t k = 0; k < blocks[n].size(); ++k) {
            out += blocks[n][k].first;
            const int32_t first = firstIndex[e2::ClassedFirstIndexEntry(n)];
            // The engine's formula picks the slot, so the masks need not lie in word order. It
            // must stay within the `index` slots, one for each word.
            masks[static_cast<size_t>(e2::ClassedMaskIndex(first, static_cast<int32_t>(k)))] = blocks[n][k].second;
        }
    }
    for (int32_t v : firstIndex) PutI32(&out, v);
    for (uint16_t m : masks) {
        out.push_back(static_cast<char>(m & 0xFF));
        out.push_back(static_cast<char>(m >> 8));
    }
    return out;
}

std::string WideBytes(const std::vector<std::u16string>& input) {
    std::vector<std::u16string> words;
    for (const auto& w : input) {
        if (!w.empty() && w.size() <= kMaxWordLength) words.push_back(w);
    }
    std::sort(words.begin(), words.end(), [](const std::u16string& a, const std::u16string& b) {
        // Orders by length, then by 16-bit unit; std::unique needs equal words side by side.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // The bounds count characters, not bytes: one word of two letters moves the bound by 2 but
    // takes 4 bytes in the file.
    std::string out = BlockHeader(BlockEnds(words, kMaxWordLength), 4 * (kMaxWordLength + 2));
    for (const auto& w : words) {
        for (char16_t u : w) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        }
    }
    return out;
}

std::u16string FromUtf8(const std::string& s) {
    std::u16string out;
    for (char32_t c : tools::FromUtf8(s)) {
        // One such character discards the whole word; the encoders refuse the empty string that
        // results.
        if (c > 0xFFFF) return {};  // outside the 16-bit range of the lists
        out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

std::vector<std::u16string> Utf8Lines(const std::string& text) {
    std::vector<std::u16string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank and unconvertible lines stay as empty strings, so an index still matches its line
        // in the text.
        lines.push_back(FromUtf8(line));
    }
    return lines;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // If the file did not open, the stream is already in a failed state, the write does nothing
    // and the result is false.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    // An empty file sets the fail bit of `s` only; the result is then an empty string and true. If
    // the file cannot be opened, `bytes` keeps its old content.
    s << in.rdbuf();
    *bytes = s.str();
    return true;
}

}  // namespace wordlists
