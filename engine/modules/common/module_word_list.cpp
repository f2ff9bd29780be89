#include "modules/common/module_word_list.h"

#include <strings.h>

#include <cstring>

namespace engine::modules {
namespace {

constexpr uint32_t kHeaderBytes = 124;
constexpr uint32_t kClassHeaderBytes = 120;

int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool ReadHeader(ModuleWordList* list) {
    const uint8_t* base = list->mapping.base;
    const uint32_t size = list->mapping.size;
    if (size < kHeaderBytes) return false;
    const int64_t area = size - kHeaderBytes;
    // Block bounds of lengths 1..25 (H[2]..H[26]) in bytes from the word area.
    int64_t previous = 0;
    for (int n = 1; n <= 25; ++n) {
        const int64_t end = ReadI32(base + 4 * (n + 1));
        if (end < previous || end > area || (end - previous) % n != 0) return false;
        if (n >= kModuleWordMin && n <= kModuleWordMax) {
            list->start[n] = static_cast<int32_t>(previous);
            const int64_t count = (end - previous) / n;
            if (count > 32768) return false;  // searched with 16-bit indexes
            list->count[n] = static_cast<int32_t>(count);
        }
        previous = end;
    }
    const int64_t classes = ReadI32(base + 4 * 30);
    if (classes < 0 ||
        !DataFileHasRange(static_cast<uint32_t>(area), static_cast<uint64_t>(classes), kClassHeaderBytes))
        return false;
    const uint8_t* section = base + kHeaderBytes + classes;
    const int64_t maskCount = (area - classes - kClassHeaderBytes) / 2;
    for (int n = kModuleWordMin; n <= kModuleWordMax; ++n) {
        if (list->count[n] == 0) continue;
        const int64_t first = ReadI32(section + 4 * (n - 1));
        if (first < 0 || first + list->count[n] > maskCount) return false;
        list->firstMask[n] = static_cast<int32_t>(first);
    }
    list->masks = section + kClassHeaderBytes;
    list->words = base + kHeaderBytes;
    return true;
}

uint16_t MaskAt(const ModuleWordList& list, int n, int32_t k) {
    const uint8_t* p = list.masks + 2 * (static_cast<int64_t>(list.firstMask[n]) + k);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool LoadModuleWordList(ModuleWordList* list, const char* path) {
    if (list->mapping.base != nullptr) return true;
    if (!MapDataFile(path, "DE10b", &list->mapping)) return false;
    if (!ReadHeader(list)) {
        UnloadModuleWordList(list);
        return false;
    }
    return true;
}

void UnloadModuleWordList(ModuleWordList* list) {
    UnmapDataFile(&list->mapping);
    *list = ModuleWordList{};
}

int16_t LookupModuleWord(const ModuleWordList& list, const char* word, uint16_t mask, bool useMasks) {
    if (list.words == nullptr || word == nullptr) return -2;
    const size_t n = std::strlen(word);
    if (n < kModuleWordMin || n > kModuleWordMax) return -2;
    const int32_t count = list.count[n];
    if (count == 0) return -2;
    const uint8_t* block = list.words + list.start[n];
    int lo = 0, hi = count - 1, mid = hi / 2;
    while (lo <= hi) {
        const char* entry = reinterpret_cast<const char*>(block + static_cast<size_t>(mid) * n);
        int cmp;
        if (entry[0] >= 'A' && entry[0] <= 'Z') {
            if (std::strncmp(word, entry, n) == 0) {
                cmp = 0;
            } else {
                cmp = strncasecmp(word, entry, n);
                if (cmp == 0) return -1;  // listed only with another letter case
            }
        } else {
            cmp = strncasecmp(word, entry, n);
        }
        if (cmp == 0) {
            if (!useMasks) return 0;
            return (MaskAt(list, static_cast<int>(n), mid) & mask) != 0 ? 0 : -1;
        }
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
        const int next = (lo + hi) / 2;
        if (next == mid) return -1;
        mid = next;
    }
    return -1;
}

}  // namespace engine::modules
