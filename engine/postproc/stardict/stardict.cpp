/*
 * Builds and serves a word index for one StarDict dictionary at a time. The converting half reads
 * an .idx file into memory, sorts it by length and folded spelling, and writes one block of
 * fixed-size records per word length behind a header of block ends. The serving half maps that
 * index and the dictionary text, checks the header once, and keeps the result in one shared global
 * that the look-ups bisect. Offsets and sizes found there are what the text reader takes. Opening
 * and closing swap the global and the base-form hook without a lock, so no look-up may run
 * meanwhile.
 */
#include "postproc/stardict/stardict.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/data_file.h"
#include "base/engine_status.h"
#include "base/utf8_convert.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/wordlists/word_list_file.h"

namespace engine {
namespace {

constexpr char kMagic[4] = {'D', 'E', '1', '0'};

// The open dictionary: both mappings, and the checked start and count of
// every block of the index.
struct OpenDictionary {
    DataFileMapping index;
    DataFileMapping dict;
    const uint8_t* block[kStarDictMaxWord + 1] = {};
    int32_t count[kStarDictMaxWord + 1] = {};
};

OpenDictionary g_open;

// Reads byte by byte because records are not 4-byte aligned: a one-unit word takes 10 bytes.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t ReadU32Be(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint16_t LowerAscii(uint16_t u) {
    return u >= 'A' && u <= 'Z' ? static_cast<uint16_t>(u + 0x20) : u;
}

// Returns kStarDictMaxWord + 1 for anything longer, which PrepareLookup uses as the too-long mark.
int WordLength(const uint16_t* w) {
    int n = 0;
    while (n <= kStarDictMaxWord && w[n] != 0) ++n;
    return n;
}

// Reads the header and checks every block against the file.
bool ReadIndex(OpenDictionary* d) {
    const uint8_t* base = d->index.base;
    const uint32_t size = d->index.size;
    // The size test comes first so that the header reads below stay inside the mapping.
    if (size < kStarDictHeaderSize || std::memcmp(base, kMagic, 4) != 0) return false;
    if (ReadU32(base + 4) != kStarDictHeaderSize) return false;
    // The header holds running block ends, and each block starts at the end before it. Ends 30 and
    // 54 mean 30 / 10 = 3 words of one unit and 24 / 12 = 2 words of two.
    uint64_t previous = 0;
    for (int n = 1; n <= kStarDictMaxWord; ++n) {
        const uint64_t end = ReadU32(base + 8 + 4 * (n - 1));
        const uint64_t record = 2 * static_cast<uint64_t>(n) + 8;
        if (end < previous || (end - previous) % record != 0) return false;
        if (!DataFileHasRange(size, kStarDictHeaderSize + previous, end - previous)) return false;
        d->block[n] = base + kStarDictHeaderSize + previous;
        d->count[n] = static_cast<int32_t>((end - previous) / record);
        previous = end;
    }
    return true;
}

int BaseFormLookup(const uint16_t* word) {
    StarDictEntry entry;
    // Every failure status, a closed dictionary included, counts as not found.
    return StarDictLookup(word, &entry) == 0 ? kWordFound : kWordNotFound;
}

// The base-form service asks the index only while one is open.
void RegisterBaseFormLookup(bool open) {
    BaseFormServices services = CurrentBaseFormServices();
    services.starDictLookup = open ? BaseFormLookup : nullptr;
    SetBaseFormServices(services);
}

// The binary search shared by both look-ups over the folded phrase of n
// units. Returns the index of a hit, or kNoIndex with *lastSign the sign of the
// last comparison (phrase against entry).
int32_t SearchBlock(const uint16_t* folded, int n, int* lastSign) {
    // Among several equal entries the hit is whichever the bisection meets first, not the first of
    // the run.
    const uint8_t* records = g_open.block[n];
    const int32_t record = 2 * n + 8;
    int32_t lo = 0;
    int32_t hi = g_open.count[n] - 1;
    int32_t mid = hi >> 1;
    *lastSign = -1;
    while (lo <= hi) {
        const int c = StarDictIndexCompare(folded, records + static_cast<int64_t>(mid) * record, n);
        if (c == 0) return mid;
        *lastSign = c;
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
        mid = (lo + hi) >> 1;
    }
    return kNoIndex;
}

// Common start of both look-ups: the folded phrase and its length, or the
// failure status.
int PrepareLookup(const uint16_t* phrase, uint16_t* folded, int* n) {
    if (g_open.index.base == nullptr) return kStarDictNotOpen;
    if (phrase == nullptr) return kStarDictBadArgument;
    *n = WordLength(phrase);
    if (*n < 1 || *n > kStarDictMaxWord) return kStarDictBadArgument;
    for (int i = 0; i < *n; ++i) folded[i] = StarDictFoldUnit(phrase[i]);
    folded[*n] = 0;
    if (g_open.count[*n] == 0) return kStarDictNoWordsOfLength;
    return 0;
}

void FillEntry(const uint8_t* record, int n, StarDictEntry* entry) {
    for (int i = 0; i < n; ++i) entry->word[i] = StarDictRecordUnit(record, i);
    entry->word[n] = 0;
    entry->offset = static_cast<int32_t>(ReadU32(record + 2 * n));
    entry->size = static_cast<int32_t>(ReadU32(record + 2 * n + 4));
    entry->length = n;
}

// Reads the whole .idx into records; the status of StarDictSortIdxFile.
int ReadIdx(const char* path, StarDictEntry** entries, size_t* count) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return kStarDictSourceUnreadable;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return kStarDictSourceUnreadable;
    }
    const size_t bytes = static_cast<size_t>(size);
    auto* data = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
    // A stored entry takes at least 10 source bytes (one of headword, a zero, 8 of numbers), so
    // 100 bytes hold at most 10 entries and 11 slots are allocated.
    auto* records = static_cast<StarDictEntry*>(std::calloc(bytes / 10 + 1, sizeof(StarDictEntry)));
    if (data == nullptr || records == nullptr) {
        std::free(data);
        std::free(records);
        std::fclose(f);
        return kStarDictNoMemory;
    }
    const size_t read = std::fread(data, 1, bytes, f);
    std::fclose(f);
    if (read != bytes) {
        std::free(data);
        std::free(records);
        return kStarDictSourceUnreadable;
    }

    // One buffer for all calls, so two conversions must not run at once.
    static uint16_t units[kStarDictMaxHeadwordBytes + 2];
    size_t filled = 0;
    size_t at = 0;
    int status = 0;
    while (at < bytes) {
        if (data[at] == 0) {  // an empty headword carries nothing
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < bytes && data[at] != 0) ++at;
        const size_t length = at - start;
        // Nine bytes must remain: the zero and two 4-byte numbers. A headword without its zero
        // stops with at equal to bytes and fails here too.
        if (length > kStarDictMaxHeadwordBytes || bytes - at < 9) {
            status = kStarDictMalformedSource;
            break;
        }
        Utf8ToUtf16(units, data + start, static_cast<int32_t>(length));
        units[length] = 0;
        int m = 0;
        while (units[m] != 0) ++m;
        const uint8_t* tail = data + at + 1;
        // The entry is consumed before the skip below. For "cat" at 0 the zero is at 3, the
        // numbers start at 4 and the next entry at 12.
        at += 9;
        if (m == 0) continue;  // decodes to nothing: no entry
        StarDictEntry& e = records[filled++];
        // A longer headword is cut, not dropped, so each stored length lies between 1 and
        // kStarDictMaxWord.
        const int kept = std::min(m, kStarDictMaxWord);
        std::memcpy(e.word, units, sizeof(uint16_t) * kept);
        e.word[kept] = 0;
        e.length = kept;
        e.offset = static_cast<int32_t>(ReadU32Be(tail));
        e.size = static_cast<int32_t>(ReadU32Be(tail + 4));
    }
    std::free(data);
    if (status != 0) {
        std::free(records);
        return status;
    }
    *entries = records;
    *count = filled;
    // The caller owns the records, and must free them, only after this return.
    return 0;
}

}  // namespace

// Folds phrases before a look-up: 0x00C9 becomes 0x00E9 and 0x008A becomes 0x009A.
uint16_t StarDictFoldUnit(uint16_t unit) {
    if ((unit >= 'A' && unit <= 'Z') || (unit >= 0x00C1 && unit <= 0x00DB)) return static_cast<uint16_t>(unit + 0x20);
    if (unit == 0x008A || unit == 0x008C) return static_cast<uint16_t>(unit + 0x10);
    return unit;
}

// Length comes first so that each length forms one block, then the ASCII-folded spelling, the
// order that StarDictIndexCompare searches by. Exact units break ties, putting "Polish" before
// "polish". Changing the first two keys breaks the bisections over the index.
int StarDictCompareEntries(const StarDictEntry& a, const StarDictEntry& b) {
    const int la = WordLength(a.word);
    const int lb = WordLength(b.word);
    if (la != lb) return la < lb ? -1 : 1;
    for (int i = 0; i < la; ++i) {
        const uint16_t x = LowerAscii(a.word[i]);
        const uint16_t y = LowerAscii(b.word[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    for (int i = 0; i < la; ++i) {
        if (a.word[i] != b.word[i]) return a.word[i] < b.word[i] ? -1 : 1;
    }
    return 0;
}

// Compares only the first n units, so the same function serves whole words and prefixes; the
// record must hold at least n.
int StarDictIndexCompare(const uint16_t* text, const uint8_t* record, int n) {
    for (int i = 0; i < n; ++i) {
        const uint16_t x = LowerAscii(text[i]);
        const uint16_t y = LowerAscii(StarDictRecordUnit(record, i));
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

int StarDictSortIdxFile(const char* sourcePath, const char* targetPath) {
    if (sourcePath == nullptr || targetPath == nullptr) return kStarDictSourceUnreadable;
    StarDictEntry* records = nullptr;
    size_t count = 0;
    const int status = ReadIdx(sourcePath, &records, &count);
    if (status != 0) return status;
    std::sort(records, records + count,
              [](const StarDictEntry& a, const StarDictEntry& b) { return StarDictCompareEntries(a, b) < 0; });

    int64_t perLength[kStarDictMaxWord + 1] = {};
    for (size_t i = 0; i < count; ++i) ++perLength[records[i].length];
    uint8_t header[kStarDictHeaderSize];
    std::memcpy(header, kMagic, 4);
    PutU32(header + 4, kStarDictHeaderSize);
    uint64_t total = 0;
    // Adds up block ends in rising length, an empty length repeating the previous end. The cast
    // may cut a huge total, but the check below refuses that before a file is created.
    for (int n = 1; n <= kStarDictMaxWord; ++n) {
        total += static_cast<uint64_t>(perLength[n]) * (2 * n + 8);
        PutU32(header + 8 + 4 * (n - 1), static_cast<uint32_t>(total));
    }
    // The offsets are 32-bit: an index that could not be addressed is refused.
    if (total > 0x7FFFFFFFu - kStarDictHeaderSize) {
        std::free(records);
        return kStarDictNoMemory;
    }

    // Created only now, so an unreadable or malformed source leaves an existing target as it was.
    FILE* f = std::fopen(targetPath, "wb");
    if (f == nullptr) {
        std::free(records);
        return kStarDictTargetNotCreated;
    }
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    uint8_t record[2 * kStarDictMaxWord + 8];
    // The sort put shorter words first, so writing in sequence fills the blocks at the places the
    // header states.
    for (size_t i = 0; ok && i < count; ++i) {
        const StarDictEntry& e = records[i];
        for (int k = 0; k < e.length; ++k) {
            record[2 * k] = static_cast<uint8_t>(e.word[k]);
            record[2 * k + 1] = static_cast<uint8_t>(e.word[k] >> 8);
        }
        PutU32(record + 2 * e.length, static_cast<uint32_t>(e.offset));
        PutU32(record + 2 * e.length + 4, static_cast<uint32_t>(e.size));
        const size_t n = 2 * static_cast<size_t>(e.length) + 8;
        ok = std::fwrite(record, 1, n, f) == n;
    }
    std::free(records);
    // Closing flushes buffered bytes, so its failure means an incomplete file.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::remove(targetPath);
        return kStarDictTargetNotCreated;
    }
    return 0;
}

int StarDictOpenMapping(const char* indexPath, const char* dictPath) {
    // The old dictionary goes first: a failed open leaves none open.
    StarDictCloseMapping();
    if (indexPath == nullptr || dictPath == nullptr) return 0;
    if (!MapDataFile(indexPath, "stardict-index", &g_open.index)) return 0;
    if (!ReadIndex(&g_open) || !MapDataFile(dictPath, "stardict-dict", &g_open.dict)) {
        StarDictCloseMapping();
        return 0;
    }
    RegisterBaseFormLookup(true);
    return 1;
}

void StarDictCloseMapping() {
    // Noted before the mappings are released, since the hook is removed only if an index was
    // mapped.
    const bool wasOpen = g_open.index.base != nullptr;
    UnmapDataFile(&g_open.index);
    UnmapDataFile(&g_open.dict);
    g_open = OpenDictionary{};
    if (wasOpen) RegisterBaseFormLookup(false);
}

bool StarDictIsOpen() {
    return g_open.index.base != nullptr;
}

int32_t StarDictBlock(int n, const uint8_t** records) {
    if (g_open.index.base == nullptr || n < 1 || n > kStarDictMaxWord) return 0;
    *records = g_open.block[n];
    return g_open.count[n];
}

int StarDictLookup(const uint16_t* phrase, StarDictEntry* result) {
    uint16_t folded[kStarDictMaxWord + 1];
    int n = 0;
    const int status = PrepareLookup(phrase, folded, &n);
    if (status != 0) return status;
    int sign = 0;
    const int32_t hit = SearchBlock(folded, n, &sign);
    // A negative sign means the last entry probed sorts after the phrase.
    if (hit < 0) return sign < 0 ? kStarDictNotFoundProbedAfter : kStarDictNotFoundProbedBefore;
    // Only offset and size are filled; word and length keep what the caller had there.
    if (result != nullptr) {
        const uint8_t* record = g_open.block[n] + static_cast<int64_t>(hit) * (2 * n + 8);
        result->offset = static_cast<int32_t>(ReadU32(record + 2 * n));
        result->size = static_cast<int32_t>(ReadU32(record + 2 * n + 4));
    }
    return 0;
}

int StarDictLookupAll(const uint16_t* phrase, StarDictEntry results[3]) {
    uint16_t folded[kStarDictMaxWord + 1];
    int n = 0;
    const int status = PrepareLookup(phrase, folded, &n);
    if (status != 0) return status;
    if (results == nullptr) return kStarDictBadArgument;
    int sign = 0;
    const int32_t hit = SearchBlock(folded, n, &sign);
    if (hit < 0) return sign < 0 ? 0 : kStarDictNotFoundProbedBefore;
    const uint8_t* records = g_open.block[n];
    const int64_t record = 2 * n + 8;
    // The equal run around the hit, those before it first: at most 3 entries.
    int32_t first = hit;
    int found = 1;
    // Steps back before forward. With equal entries at 4 to 8 and the hit at 7, it reaches 5 with
    // three found, so 8 is not returned; with entries at 6 to 8 it takes 6, and the next loop adds
    // 8.
    while (first > 0 && found < 3 && StarDictIndexCompare(folded, records + (first - 1) * record, n) == 0) {
        --first;
        ++found;
    }
    for (int32_t k = hit + 1; k < g_open.count[n] && found < 3; ++k) {
        if (StarDictIndexCompare(folded, records + k * record, n) != 0) break;
        ++found;
    }
    for (int i = 0; i < found; ++i) FillEntry(records + (first + i) * record, n, &results[i]);
    return found;
}

// The buffer needs size + 1 bytes; a refused range leaves an empty string.
void StarDictReadEntry(int32_t offset, int32_t size, uint8_t* out) {
    if (out == nullptr) return;
    out[0] = 0;
    // Negative values are refused before the casts below would turn them into large unsigned ones.
    if (g_open.dict.base == nullptr || offset < 0 || size < 0) return;
    if (!DataFileHasRange(g_open.dict.size, static_cast<uint32_t>(offset), static_cast<uint32_t>(size))) return;
    const uint8_t* from = g_open.dict.base + offset;
    for (int32_t i = 0; i < size; ++i) out[i] = from[i] == 0 ? 10 : from[i];
    out[size] = 0;
}

std::string StripEntryMarkup(std::string_view text) {
    // Order matters, as each pass runs on the result of the one before. A complete tag comes
    // before its form without the closing bracket, which would otherwise match first and leave a
    // stray bracket. A tag with an index attribute goes in two steps: its opening first, then the
    // attribute text with the bracket by the last two rows.
    static constexpr std::pair<std::string_view, std::string_view> kTags[] = {
        {"<单词解释块>", ""},    {"</单词解释块>", ""},    {"<单词项>", ""},         {"</单词项>", ""},
        {"<基本词义>", ""},      {"</基本词义>", ""},      {"<单词音标>", ""},       {"</单词音标>", ""},
        {"<词典音标>", "<p>"},   {"</词典音标>", "</p>"},  {"<单词原型>", "<p>"},    {"<单词原型", ""},
        {"</单词原型>", "</p>"}, {"<单词词性>", "<p>"},    {"</单词词性>", "</p>"},  {"<解释项>", "<p>"},
        {"<解释项", ""},         {"</解释项>", "</p>"},    {"<![CDATA[", ""},        {"]]>", ""},
        {"<预解释>", ""},        {"</预解释>", ""},        {"<例句原型>", "<p>"},    {"<例句原型", "<p>"},
        {"</例句原型>", "</p>"}, {"<例句解释>", "<p>"},    {"</例句解释>", "</p>"},  {"<例句", ""},
        {"</例句>", ""},         {"<相关词>", "<p>"},      {"</相关词>", "</p>"},    {"<特殊用法>", ""},
        {"</特殊用法>", ""},     {"<参考词汇>", ""},       {"</参考词汇>", ""},      {"<继承用法>", ""},
        {"</继承用法>", ""},     {"<词性变化>", ""},       {"</词性变化>", ""},      {"<习惯用语>", ""},
        {"</习惯用语>", ""},     {"索引类型='数字'>", ""}, {"索引类型='圆点'>", ""},
    };
    std::string current(text);
    for (const auto& [tag, replacement] : kTags) {
        std::string next;
        size_t from = 0;
        for (size_t at = current.find(tag); at != std::string::npos; at = current.find(tag, from)) {
            next.append(current, from, at - from);
            next.append(replacement);
            from = at + tag.size();
        }
        // A hit moves from past a non-empty tag, so 0 means the tag did not occur and current can
        // stay.
        if (from == 0) continue;
        next.append(current, from, std::string::npos);
        current.swap(next);
    }
    // Also removes the line feeds that StarDictReadEntry puts in for zero bytes. The bytes of a
    // multi-byte UTF-8 character are 0x80 or above, so none of them is hit.
    std::erase_if(current, [](char c) { return c == '\t' || c == '\n'; });
    return current;
}

}  // namespace engine
