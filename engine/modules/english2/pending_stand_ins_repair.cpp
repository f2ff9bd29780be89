// Temporary stand-ins for the word look-up and word walk that the merge and
// split stages call, in their plain forms, until the module's own arrive.
#include <cctype>
#include <cstring>

#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {
namespace {

int64_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int CompareFolded(const char* a, const uint8_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

int SecondEnglishModule::LookupWord(const char* text, int) {
    uint32_t size = 0;
    const uint8_t* list = PlainWordList(&size);
    const int n = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
    if (list == nullptr || n < 2 || n > 25) return kNoWords;
    const int64_t area = ReadI32(list + 4);
    const int64_t start = ReadI32(list + 4 * n), end = ReadI32(list + 4 * (n + 1));
    const int64_t count = (end - start) / n;
    if (count <= 0) return kNoWords;
    int64_t low = 0, high = count - 1;
    while (low <= high) {
        const int64_t middle = (low + high) / 2;
        const int c = CompareFolded(text, list + area + start + middle * n, n);
        if (c == 0) return kWordFound;
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return kWordNotFound;
}

void SecondEnglishModule::NextWord(CharNode* node, CharNode** first, CharNode** after, char* text, bool) {
    CharNode* n = node;
    while (n != nullptr && n->space) n = n->next;
    text[0] = 0;
    *first = n;
    if (n == nullptr) {
        *after = nullptr;
        return;
    }
    int length = 0;
    for (; n != nullptr && !n->space; n = n->next) {
        if (length >= 15) continue;
        uint16_t code = n->classes[0] < kClassCount ? kClassAlphabet[n->classes[0]] : 0;
        if (code >= 'A' && code <= 'Z') code = static_cast<uint16_t>(code + 32);
        text[length++] = static_cast<char>(code);
    }
    text[length] = 0;
    *after = n != nullptr ? n->next : nullptr;
}

}  // namespace engine::english2
