/*
 * Maps word lists into memory and searches them in place, with no copy of the words.
 * LoadModuleWordList fills a ModuleWordList, and LookupModuleWord answers kWordListNoLookup until
 * that load has succeeded. LengthBlockListFits has the form of check that MapCheckedDataFile takes
 * as `fits`; there the mapping reaches the caller's struct only after the check passes.
 */
#include "modules/common/module_word_list.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/resource_path.h"

namespace engine::modules {
namespace {

int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

bool LengthBlockListFits(const DataFileMapping& list, int longest) {
    const uint32_t size = list.size;
    // Entries 0 to longest + 1, four bytes each: 104 bytes when longest is 24.
    const uint32_t headerBytes = 4u * static_cast<uint32_t>(longest + 2);
    if (list.base == nullptr || size < headerBytes) return false;
    const int64_t area = ReadI32(list.base + 4);
    // The comparison is signed and 64 bits wide, so an offset with its top bit set reads as
    // negative and is refused.
    if (area < headerBytes || area > size) return false;
    const int64_t areaBytes = size - area;
    int64_t start = ReadI32(list.base + 4 * 2);
    if (start < 0) return false;
    for (int n = 2; n <= longest; ++n) {
        const int64_t end = ReadI32(list.base + 4 * (n + 1));
        // A block of 3-letter words from 10 to 22 holds four words; one ending at 23 is refused.
        // As starts never decrease, the last end alone is compared with the area's size.
        if (end < start || (end - start) % n != 0) return false;
        start = end;
    }
    return start <= areaBytes;
}

bool MapCheckedDataFile(const char* file, const char* tag, const std::function<bool(const DataFileMapping&)>& fits,
                        DataFileMapping* out) {
    if (out->base != nullptr) return true;
    const std::string path = OcrDataFilePath(file);
    if (path.empty()) return false;
    char tagBuffer[260] = {};
    // At most 259 bytes are copied into the zeroed buffer, so a longer tag is cut but still
    // terminated.
    std::strncpy(tagBuffer, tag, sizeof tagBuffer - 1);
    DataFileMapping mapping;
    if (!MapDataFile(path.c_str(), tagBuffer, &mapping)) return false;
    if (!fits(mapping)) {
        UnmapDataFile(&mapping);
        return false;
    }
    *out = mapping;
    return true;
}

bool LoadModuleWordList(ModuleWordList* list, const char* path) {
    if (list->loaded) return true;
    if (!MapDataFile(path, "DE10b", &list->mapping)) return false;
    if (!ReadWordList(list->mapping.base, list->mapping.size, WordListLayout::kEnglish, &list->view)) {
        UnloadModuleWordList(list);
        return false;
    }
    list->loaded = true;
    return true;
}

void UnloadModuleWordList(ModuleWordList* list) {
    UnmapDataFile(&list->mapping);
    *list = ModuleWordList{};
}

int16_t LookupModuleWord(const ModuleWordList& list, const char* word, uint16_t mask, bool useMasks) {
    if (!list.loaded || word == nullptr) return kWordListNoLookup;
    const size_t n = std::strlen(word);
    if (n < kModuleWordMin || n > kModuleWordMax) return kWordListNoLookup;
    const int length = static_cast<int>(n);
    // Blocks are searched with 16-bit signed indexes.
    const int32_t count = std::min<int32_t>(WordListCount(list.view, length), 32768);
    if (count == 0) return kWordListNoLookup;
    int lo = 0, hi = count - 1, mid = hi / 2;
    while (lo <= hi) {
        const auto* entry = reinterpret_cast<const char*>(WordListRecord(list.view, length, mid));
        int cmp;
        if (entry[0] >= 'A' && entry[0] <= 'Z') {
            if (std::strncmp(word, entry, n) == 0) {
                cmp = 0;
            } else {
                cmp = strncasecmp(word, entry, n);
                // The word "paris" meeting the entry "Paris" stops here; neighbouring entries are
                // not tried.
                if (cmp == 0) return kWordNotFound;  // listed only with another letter case
            }
        } else {
            cmp = strncasecmp(word, entry, n);
        }
        if (cmp == 0) {
            if (!useMasks) return kWordFound;
            return (WordListMask(list.view, length, mid) & mask) != 0 ? kWordFound : kWordNotFound;
        }
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
        const int next = (lo + hi) / 2;
        // The midpoint repeats only when the range is empty: with lo = hi = mid = 0 and a smaller
        // word, hi becomes -1, and -1 / 2 is 0 again.
        if (next == mid) return kWordNotFound;
        mid = next;
    }
    return kWordNotFound;
}

}  // namespace engine::modules
