#include "modules/common/module_word_list.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace engine::modules {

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
        if (next == mid) return kWordNotFound;
        mid = next;
    }
    return kWordNotFound;
}

}  // namespace engine::modules
