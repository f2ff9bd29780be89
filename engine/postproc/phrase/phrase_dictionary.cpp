/*
 * Maps a phrase file, checks its offsets and record lengths once, and then answers lookups by
 * walking the mapped bytes directly. A load has to pass CheckPhraseFile before the record's table
 * pointers are filled in, and FindPhraseRun and IsPhraseInDictionary depend on that, since they do
 * not test offsets against the file size. The Korean grammar list and the loaded pointer are
 * shared between records, so loading or freeing one record can change what other callers see.
 */
#include "postproc/phrase/phrase_dictionary.h"

#include <string>

#include "base/data_file.h"
#include "postproc/wordlists/word_lists.h"

namespace engine {
namespace {

PhraseDictionary g_dictionary;
// Follows the most recent successful load; freeing that record makes it fall back to the engine
// record's base.
const uint8_t* g_loaded = nullptr;
DataFileMapping g_grammar;
WordListView g_grammarView;

uint32_t ReadU32Be(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

struct PhraseFile {
    const char* name;
    const char* tag;
};

const PhraseFile* FindPhraseFile(int16_t codeType) {
    static constexpr PhraseFile kFiles[] = {
        {"phbig30.dat", "TW30"}, {"phgbk30.dat", "GB30"}, {"phjis30.dat", "JS30"}, {"phksc30.dat", "KS30"}};
    return codeType >= 1 && codeType <= 4 ? &kFiles[codeType - 1] : nullptr;
}

bool MapGrammar(const std::string& path) {
    if (!MapDataFile(path.c_str(), "KS_GRAM", &g_grammar)) return false;
    if (!ReadWordList(g_grammar.base, g_grammar.size, WordListLayout::kWide, &g_grammarView)) {
        UnmapDataFile(&g_grammar);
        return false;
    }
    return true;
}

}  // namespace

PhraseDictionary& EnginePhraseDictionary() {
    return g_dictionary;
}

const uint8_t* LoadedPhraseDictionary() {
    return g_loaded;
}

bool CheckPhraseFile(const uint8_t* base, uint32_t size) {
    if (base == nullptr || size < 4) return false;
    const uint64_t count = ReadU32Be(base);
    // The count is held in 64 bits so that 4 * count cannot wrap: 0x40000000 entries ask for
    // 0x100000000 bytes instead of 0. The table must fit before its size is subtracted below.
    if (count < kPhraseOffsetEntries || !DataFileHasRange(size, 4, 4 * count)) return false;
    const uint8_t* offsets = base + 4;
    const uint8_t* data = offsets + 4 * count;
    const uint64_t dataSize = size - 4 - 4 * count;
    for (uint32_t i = 0; i < count; ++i) {
        if (ReadU32Be(offsets + 4 * i) > dataSize) return false;
    }
    // Steps through each run as a lookup does; the lengths must land exactly on the run's end. A
    // run from 0 to 6 with length bytes 2 and 2 goes 0, 3, 6 and passes, while 2 and 4 reach 8 and
    // fail. A start beyond its end skips the loop and later reads as an empty run.
    for (uint32_t i = 0; i < kPhraseIndexCount; ++i) {
        uint64_t pos = ReadU32Be(offsets + 4 * i);
        const uint64_t end = ReadU32Be(offsets + 4 * (i + 1));
        while (pos < end) {
            pos += 1 + static_cast<uint64_t>(data[pos]);
            if (pos > end) return false;
        }
    }
    return true;
}

int LoadPhraseDictionary(PhraseDictionary* d, int16_t codeType, const char* dataFolder) {
    if (d == nullptr) return 0;
    if (d->base != nullptr && codeType != d->codeType) FreePhraseDictionary(d);
    if (d->base != nullptr) return 1;
    d->size = 0;
    const PhraseFile* file = FindPhraseFile(codeType);
    // An unknown code type reports success with base still null, so a result of 1 does not prove
    // that a dictionary is there.
    if (file == nullptr) return 1;
    if (dataFolder == nullptr) return 0;
    const std::string folder(dataFolder);
    uint32_t size = 0;
    d->base = MapDataFile((folder + file->name).c_str(), file->tag, &d->handle, &size);
    if (d->base == nullptr || !CheckPhraseFile(d->base, size)) {
        UnmapDataFile(d->base, d->handle, static_cast<int32_t>(size));
        *d = PhraseDictionary{};
        if (d == &g_dictionary) g_loaded = nullptr;
        return 0;
    }
    d->size = static_cast<int32_t>(size);
    if (codeType == 4) {
        const bool grammar = MapGrammar(folder + "ksc_grammar.dat");
        const bool root = MapRootWordList((folder + "ksc_rootword.dat").c_str(), "KS_ROOT", WordListLayout::kWide);
        if (!grammar || !root) {
            // FreePhraseDictionary decides from codeType whether to drop the Korean lists, so it
            // must be set first, or a list that did map would stay mapped.
            d->codeType = codeType;
            FreePhraseDictionary(d);
            return 0;
        }
    }
    d->count = ReadU32Be(d->base);
    d->offsets = d->base + 4;
    d->data = d->offsets + 4 * static_cast<uint64_t>(d->count);
    d->dataSize = size - 4 - 4 * d->count;
    d->codeType = codeType;
    g_loaded = d->base;
    return 1;
}

void FreePhraseDictionary(PhraseDictionary* d) {
    // Several records may be loaded at once (the engine's and the CJK
    // modules'): releasing one leaves the others' state alone, and the Korean
    // lists go only with a Korean dictionary (or a call without one loaded).
    const bool korean = d == nullptr || d->base == nullptr || d->codeType == 4;
    if (d != nullptr && d->base != nullptr) {
        const uint8_t* freed = d->base;
        UnmapDataFile(d->base, d->handle, d->size);
        *d = PhraseDictionary{};
        // The record was reset above, so freeing the engine's own record leaves null here.
        if (g_loaded == freed) g_loaded = g_dictionary.base;
    }
    if (!korean) return;
    UnmapDataFile(&g_grammar);
    g_grammarView = WordListView{};
    FreeRootWordList();
}

uint32_t PhraseFirstCharIndex(uint16_t c) {
    // The result is a byte offset into the table, not an entry number: 0x3042 gives 4, 0x4E00
    // gives 760 and 0xAC00 gives 84368.
    if (c >= 0x3041 && c <= 0x30FE) return 4u * (c - 0x3041u);
    if (c >= 0x4E00 && c <= 0x9FA5) return 4u * (c - 0x4E00u + 190u);
    if (c >= 0xAC00 && c <= 0xD7A3) return 4u * (c - 0xAC00u + 21092u);
    return kNoPhraseIndex;
}

bool FindPhraseRun(const PhraseDictionary* d, uint16_t c, const uint8_t** begin, const uint8_t** end) {
    *begin = *end = nullptr;
    if (d == nullptr || d->base == nullptr) return false;
    const uint32_t p = PhraseFirstCharIndex(c);
    if (p == kNoPhraseIndex) return false;
    const uint32_t start = ReadU32Be(d->offsets + p);
    const uint32_t stop = ReadU32Be(d->offsets + p + 4);
    *begin = d->data + start;
    *end = stop > start ? d->data + stop : *begin;
    // True means that the character has an index; the run may still be empty.
    return true;
}

bool IsPhraseInDictionary(const PhraseDictionary* d, const uint16_t* phrase) {
    if (d == nullptr || phrase == nullptr || phrase[0] == 0) return false;
    // Answered before the dictionary is looked at, so it holds even when none is loaded.
    if (phrase[1] == 0 && phrase[0] >= 0x3400 && phrase[0] <= 0xFF00) return true;
    int n = 0;
    while (phrase[n] != 0) ++n;
    // 36 characters leave 35 for the tail, 70 bytes, which fits the buffer.
    if (n > 36) return false;
    uint8_t tail[72];
    for (int i = 1; i < n; ++i) {
        tail[2 * (i - 1)] = static_cast<uint8_t>(phrase[i] >> 8);
        tail[2 * (i - 1) + 1] = static_cast<uint8_t>(phrase[i] & 0xFF);
    }
    const int length = 2 * (n - 1);
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;
    if (!FindPhraseRun(d, phrase[0], &p, &end)) return false;
    while (p < end) {
        // Testing the length byte first keeps the comparison inside this record; a three-character
        // phrase can match only records of length 4.
        if (p[0] == length && PhraseBytesCompare(tail, p + 1, length) == 0) return true;
        p += 1 + p[0];
    }
    return false;
}

int PhraseBytesCompare(const uint8_t* a, const uint8_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

const WordListView* KoreanGrammarList() {
    return g_grammar.base != nullptr ? &g_grammarView : nullptr;
}

}  // namespace engine
