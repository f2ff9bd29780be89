/*
 * Keeps one language's word list, root-word list and irregular forms mapped in file-level globals
 * and looks words up in them. DictLoadLanguage picks the files by code and maps them, and the
 * look-ups report kWordListNoLookup until that has happened. The 8-bit list look-ups end in
 * WordListLookup8, a binary search with an optional class-mask test, while irregular forms are
 * found by scanning their text file line by line. The root list can also be filled through
 * MapRootWordList, independently of the language. Freeing resets the views, so a view obtained
 * earlier turns empty.
 */
#include "postproc/wordlists/word_lists.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "postproc/wordlists/letter_case.h"

namespace engine {
namespace {

// Codes 1 to 5 share one list. Code 0 has no row although it counts as English elsewhere, so
// loading it succeeds with nothing mapped.
constexpr LanguageWordListFiles kFiles[] = {
    {1, "dict_eng.dat", "DE10_ENG", nullptr, nullptr},
    {2, "dict_eng.dat", "DE10_ENG", nullptr, nullptr},
    {3, "dict_eng.dat", "DE10_ENG", nullptr, nullptr},
    {4, "dict_eng.dat", "DE10_ENG", nullptr, nullptr},
    {5, "dict_eng.dat", "DE10_ENG", nullptr, nullptr},
    {6, "dict_fr.dat", "DE10_FR", nullptr, nullptr},
    {7, "dict_ger.dat", "DE10_GER", "rootword_ger.dat", "DE10_ROOT_GER"},
    {8, "dict_dut.dat", "DE10_DUT", nullptr, nullptr},
    {9, "dict_it.dat", "DE10_IT", nullptr, nullptr},
    {10, "dict_sp.dat", "DE10_SP", nullptr, nullptr},
    {11, "dict_swe.dat", "DE10_SWE", "rootword_swe.dat", "DE10_ROOT_SWE"},
    {12, "dict_pt.dat", "DE10_PT", nullptr, nullptr},
    {13, "dict_no.dat", "DE10_NO", nullptr, nullptr},
    {14, "dict_dk.dat", "DE10_DK", nullptr, nullptr},
    {15, "dict_fi.dat", "DE10_FI", "rootword_fi.dat", "DE10_ROOT_FI"},
    {16, "dict_tky.dat", "DE10_TKY", nullptr, nullptr},
    {17, "dict_ru.dat", "DE10_RUS", nullptr, nullptr},
    {18, "dict_po.dat", "DE10_PO", nullptr, nullptr},
    {19, "dict_hu.dat", "DE10_HU", nullptr, nullptr},
    {21, "dict_ro.dat", "DE10_RO", nullptr, nullptr},
    {22, "dict_cz.dat", "DE10_CZ", nullptr, nullptr},
    {23, "dict_sk.dat", "DE10_SK", nullptr, nullptr},
    {25, "dict_gr.dat", "DE10_GR", nullptr, nullptr},
    {27, "dict_id.dat", "DE10_IND", nullptr, nullptr},
    {28, "dict_ar.dat", "DE10_AR", nullptr, nullptr},
    {30, "dict_vn.dat", "DE10_VN", nullptr, nullptr},
    {31, "dict_my.dat", "DE10_IND", nullptr, nullptr},
    {32, "dict_th.dat", "DE10_TH", nullptr, nullptr},
};

// The irregular forms of the languages that have them.
struct IrregularFormsFile {
    int16_t code;
    const char* file;
    const char* mappingName;
};
constexpr IrregularFormsFile kIrregularFiles[] = {{5, "irregular_eng.dat", "DE10_IRR_ENG"}};

// The view holds pointers into the mapping, so the two are filled and cleared together. Whether a
// list is loaded is judged by mapping.base.
struct MappedList {
    DataFileMapping mapping;
    WordListView view;
};

MappedList g_language;
MappedList g_root;
// Set once the language list is mapped and not reset by DictFreeAll; it has a meaning only while
// that list is mapped.
int16_t g_languageCode = 0;
DataFileMapping g_irregular;

// The irregular forms of `code`, when it has a file and the file is sound.
void MapIrregularForms(int16_t code, const char* dataFolder) {
    for (const auto& f : kIrregularFiles) {
        if (f.code != code) continue;
        const std::string path = std::string(dataFolder) + f.file;
        // A failure is not reported to the caller: the language then works without irregular
        // forms.
        if (MapDataFile(path.c_str(), f.mappingName, &g_irregular) &&
            !IrregularFormsAreValid(g_irregular.base, g_irregular.size)) {
            UnmapDataFile(&g_irregular);
        }
    }
}

// IrregularWordLength's answer for bytes that are no word of the file.
constexpr int kNoIrregularWord = -1;

// The length of the word at `p` in [p, end): bytes up to `stop`;
// kNoIrregularWord when it is not 2-25 bytes of printable characters ended by
// `stop`.
int IrregularWordLength(const uint8_t* p, const uint8_t* end, uint8_t stop) {
    int n = 0;
    while (p + n < end && p[n] != stop) {
        // At n = 25 only the stop byte is still accepted, so a 25-byte word passes and a 26th byte
        // fails. Bytes from 0x80 up are allowed, as they are letters in the code pages.
        if (p[n] < 0x20 || p[n] == 0x7F || n >= kIrregularWordMax) return kNoIrregularWord;
        ++n;
    }
    // The loop also ends at the end of the data, so a last word without its stop byte is refused
    // here.
    return p + n < end && n >= 2 ? n : kNoIrregularWord;
}

bool MapList(const std::string& path, const char* tag, WordListLayout layout, MappedList* list) {
    if (!MapDataFile(path.c_str(), tag, &list->mapping)) return false;
    // A list that fails its checks is unmapped at once, so callers see either a mapped and checked
    // list or none.
    if (!ReadWordList(list->mapping.base, list->mapping.size, layout, &list->view)) {
        UnmapDataFile(&list->mapping);
        return false;
    }
    return true;
}

void FreeList(MappedList* list) {
    UnmapDataFile(&list->mapping);
    list->view = WordListView{};
}

// Case-insensitive compare of n bytes with only 'A'-'Z' folded.
int FoldedCompare(const uint8_t* a, const uint8_t* b, int n) {
    // Both sides are folded, so a record stored with capitals still matches. Other bytes compare
    // as unsigned values, and the list must be sorted in this same order for the binary search to
    // work.
    for (int i = 0; i < n; ++i) {
        uint8_t x = a[i];
        uint8_t y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 0x20);
        if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 0x20);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

int WordListLookup8(const WordListView& view, int16_t code, const char* word, int n, uint16_t mask, bool useMasks,
                    bool anyOnAll) {
    // The limit of 25 also keeps the word inside key. The word is read by its length n, not up to
    // a terminator.
    if (view.layout == WordListLayout::kWide || n < 1 || n > 25) return kWordListNoLookup;
    uint8_t key[32];
    for (int i = 0; i < n; ++i) key[i] = CodePageToLower(code, static_cast<uint8_t>(word[i]));
    const int32_t count = WordListCount(view, n);
    if (count == 0) return kWordListNoLookup;
    int32_t lo = 0;
    int32_t hi = count - 1;
    int32_t mid = (count - 1) / 2;
    while (lo <= hi) {
        const int c = FoldedCompare(key, WordListRecord(view, n, mid), n);
        if (c == 0) {
            if (!useMasks || view.masks == nullptr) return 0;
            // Without anyOnAll, even a mask of 0xFFFF rejects a word that has no class bit set.
            if (anyOnAll && mask == 0xFFFF) return 0;
            // A listed word of the wrong class is reported like an unlisted one. A stored mask of
            // 0x12 tested with 0x10 gives 0x10, found; tested with 0x04 it gives 0, not found.
            return (WordListMask(view, n, mid) & mask) != 0 ? kWordFound : kWordNotFound;
        }
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
        mid = (lo + hi) >> 1;
    }
    return kWordNotFound;
}

bool IrregularFormsAreValid(const uint8_t* bytes, uint32_t size) {
    if (bytes == nullptr || size == 0) return false;
    const uint8_t* p = bytes;
    const uint8_t* end = bytes + size;
    const uint8_t* previous = nullptr;
    int previousLength = 0;
    while (p < end) {
        const int form = IrregularWordLength(p, end, '\t');
        if (form < 0) return false;
        // The tab was found before the end, so this start is at most `end`, where the length check
        // fails without reading.
        const int base = IrregularWordLength(p + form + 1, end, '\n');
        if (base < 0) return false;
        if (previous != nullptr) {
            // Only the common prefix is compared, then the lengths decide: "run" before "runs"
            // passes, while "runs" before "run" or a repeated "run" fails.
            const int c = std::memcmp(previous, p, static_cast<size_t>(std::min(previousLength, form)));
            if (c > 0 || (c == 0 && previousLength >= form)) return false;
        }
        previous = p;
        previousLength = form;
        p += form + 1 + base + 1;
    }
    return true;
}

int DictLookupIrregularForm(int16_t code, const char* word, char* base) {
    // The forms belong to the language that was loaded, so another code gets no look-up even while
    // they are mapped.
    if (g_irregular.base == nullptr || code != g_languageCode || word == nullptr) return kWordListNoLookup;
    const size_t n = std::strlen(word);
    const uint8_t* p = g_irregular.base;
    const uint8_t* end = p + g_irregular.size;
    // The file was checked when it was mapped: every line is whole.
    while (p < end) {
        // The results of memchr are used without a null test; this rests on IrregularFormsAreValid
        // having found a tab and a line feed in each line.
        const uint8_t* tab = static_cast<const uint8_t*>(std::memchr(p, '\t', static_cast<size_t>(end - p)));
        const uint8_t* lineEnd = static_cast<const uint8_t*>(std::memchr(tab, '\n', static_cast<size_t>(end - tab)));
        const size_t formLength = static_cast<size_t>(tab - p);
        // Bytes are compared exactly, with no case folding, which is why the word must already be
        // in lower case.
        if (formLength == n && std::memcmp(p, word, n) == 0) {
            const size_t baseLength = static_cast<size_t>(lineEnd - tab - 1);
            // The base form has at most 25 bytes, so with the zero it fits in the 26 the caller
            // provides. Nothing is written when the form is not found.
            std::memcpy(base, tab + 1, baseLength);
            base[baseLength] = 0;
            return kWordFound;
        }
        p = lineEnd + 1;
    }
    return kWordNotFound;
}

bool DictIsInflectedForm(int16_t code, const char* word) {
    if (code < 0 || code > 5 || word == nullptr || g_language.mapping.base == nullptr ||
        g_language.view.masks == nullptr) {
        return false;
    }
    const size_t n = std::strlen(word);
    if (n > 25 || n < 2) return false;
    // anyOnAll is off, so the bit itself must be set in the stored mask. Both failure results, -1
    // and -2, become false.
    return WordListLookup8(g_language.view, code, word, static_cast<int>(n), kInflectedFormClass, true, false) ==
           kWordFound;
}

const LanguageWordListFiles* FindLanguageWordLists(int16_t code) {
    for (const auto& f : kFiles) {
        if (f.code == code) return &f;
    }
    return nullptr;
}

WordListLayout WordListLayoutForCode(int16_t code) {
    if (code >= 0 && code <= 5) return WordListLayout::kEnglish;
    if (code == 28 || code == 30 || code == 32) return WordListLayout::kWide;
    return WordListLayout::kPlain;
}

int DictLoadLanguage(int16_t code, const char* dataFolder) {
    // Changing the language also drops the root list, including one filled by MapRootWordList.
    if (g_language.mapping.base != nullptr && code != g_languageCode) DictFreeAll();
    const LanguageWordListFiles* files = FindLanguageWordLists(code);
    if (g_language.mapping.base == nullptr) {
        if (files == nullptr) return 1;
        if (dataFolder == nullptr) return 0;
        if (!MapList(std::string(dataFolder) + files->wordList, files->mappingName, WordListLayoutForCode(code),
                     &g_language)) {
            return 0;
        }
        g_languageCode = code;
        MapIrregularForms(code, dataFolder);
    }
    // Also reached when the language was already mapped, so a call for the same code can still add
    // a missing root list. A root list that is already there is left alone.
    if (g_root.mapping.base != nullptr || files == nullptr || files->rootList == nullptr) return 1;
    if (dataFolder == nullptr ||
        !MapList(std::string(dataFolder) + files->rootList, files->rootMappingName, WordListLayout::kPlain, &g_root)) {
        // A language that needs a root list is not kept without it: the word list and irregular
        // forms mapped before are released too.
        DictFreeAll();
        return 0;
    }
    return 1;
}

int DictFreeAll() {
    FreeList(&g_language);
    FreeList(&g_root);
    UnmapDataFile(&g_irregular);
    return 1;
}

int DictLookupWord(int16_t code, const char* word, uint16_t classMask) {
    if (word == nullptr) return kWordNotFound;
    const size_t n = std::strlen(word);
    // Bad lengths count as not found here, whereas DictLookupRootWord answers kWordListNoLookup
    // for them and starts at 4 bytes. A 3-byte word is therefore searched here but not there.
    if (n > 25 || n < 2) return kWordNotFound;
    if (g_language.mapping.base == nullptr) return kWordListNoLookup;
    const bool english = code >= 0 && code <= 5;
    return WordListLookup8(g_language.view, code, word, static_cast<int>(n), classMask, english, false);
}

int DictLookupRootWord(int16_t code, const char* word, uint16_t classMask) {
    if (word == nullptr) return kWordListNoLookup;
    const size_t n = std::strlen(word);
    if (n > 25 || n < 4) return kWordListNoLookup;
    if (g_root.mapping.base == nullptr) return kWordListNoLookup;
    const bool english = code >= 0 && code <= 5;
    // The root lists of DictLoadLanguage are plain and carry no masks, so classMask has no effect
    // on them. A wide root list gives kWordListNoLookup.
    return WordListLookup8(g_root.view, code, word, static_cast<int>(n), classMask, english, true);
}

const WordListView* LanguageWordList() {
    // The pointer is to the global view itself, so its contents change with the next load or free.
    return g_language.mapping.base != nullptr ? &g_language.view : nullptr;
}

const WordListView* RootWordList() {
    return g_root.mapping.base != nullptr ? &g_root.view : nullptr;
}

bool MapRootWordList(const char* path, const char* tag, WordListLayout layout) {
    // The old root list goes first, even when path is null or the new file turns out to be bad.
    FreeList(&g_root);
    return path != nullptr && MapList(path, tag, layout, &g_root);
}

void FreeRootWordList() {
    FreeList(&g_root);
}

}  // namespace engine
