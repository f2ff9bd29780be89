// Temporary stand-in for the word check until the file that owns it is
// merged; this file goes then. The stand-in accepts exactly the words of the
// mapped main list (letter case aside).
#include <cstring>

#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {
namespace {

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint8_t Folded(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDD) ? static_cast<uint8_t>(c + 0x20) : c;
}

}  // namespace

int WestEuropeanModule::CheckWordMorphology(int16_t, const char* word) {
    uint32_t size = 0;
    const uint8_t* list = MainWordList(&size);
    const size_t n = std::strlen(word);
    if (list == nullptr || n < 2 || n > 30 || size < 4 * (n + 2)) return 0;
    const uint32_t area = ReadU32(list + 4);
    const uint32_t start = ReadU32(list + 4 * n), end = ReadU32(list + 4 * (n + 1));
    if (end < start || uint64_t{area} + end > size) return 0;
    for (uint32_t at = start; at + n <= end; at += static_cast<uint32_t>(n)) {
        size_t i = 0;
        while (i < n && Folded(list[area + at + i]) == Folded(static_cast<uint8_t>(word[i]))) ++i;
        if (i == n) return 1;
    }
    return 0;
}

}  // namespace engine::westeuro
