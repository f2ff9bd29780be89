// Temporary stand-ins for the word check and the fragment-class table until
// the files that own them are merged; this file goes then.
#include <cstring>
#include <string_view>
#include <vector>

#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {
namespace {

constexpr int AsciiClass(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return 26 + c - 'A';
    if (c >= '0' && c <= '9') return 52 + c - '0';
    int i = 0;
    while (kMarkCodes[i] != 0 && kMarkCodes[i] != c) ++i;
    return 62 + i;
}

struct FlagTable {
    uint8_t flags[160] = {};
    constexpr explicit FlagTable(std::string_view codes) {
        for (char c : codes) flags[AsciiClass(c)] = 1;
    }
};

constexpr FlagTable kFragments("clrvILV1`^([]'.|");

}  // namespace

const uint8_t kFragmentClassFlags[160] = {
#define F(i) kFragments.flags[i]
#define F10(i) F(i), F(i + 1), F(i + 2), F(i + 3), F(i + 4), F(i + 5), F(i + 6), F(i + 7), F(i + 8), F(i + 9)
    F10(0),  F10(10), F10(20),  F10(30),  F10(40),  F10(50),  F10(60),  F10(70),
    F10(80), F10(90), F10(100), F10(110), F10(120), F10(130), F10(140), F10(150),
#undef F10
#undef F
};

// The stroke width as the most frequent length of a row's ink runs; no
// neck is reported.
bool WestEuropeanModule::HasThinNeck(const CharNode* glyph, int* strokeWidth, bool, BITMAPPTR) {
    *strokeWidth = 0;
    if (glyph == nullptr || glyph->bitmap == nullptr) return false;
    const int w = glyph->right - glyph->left + 1, h = glyph->top - glyph->bottom + 1;
    std::vector<int> runs(static_cast<size_t>(w) + 1, 0);
    for (int y = 0; y < h; ++y) {
        int run = 0;
        for (int x = 0; x <= w; ++x) {
            if (x < w && glyph->bitmap[static_cast<size_t>(y) * w + x] == 0) {
                ++run;
            } else if (run > 0) {
                ++runs[run];
                run = 0;
            }
        }
    }
    for (int n = 1; n <= w; ++n)
        if (runs[n] > runs[*strokeWidth]) *strokeWidth = n;
    return false;
}

// The word as it stands in the mapped main list (letters folded to lower
// case): no ending rules, no compounds.
int CheckWordMorphology(int16_t, const char* word) {
    uint32_t size = 0;
    const uint8_t* list = WestEuropeanModule::MainWordList(&size);
    if (list == nullptr || word == nullptr) return 0;
    const int n = static_cast<int>(std::strlen(word));
    if (n < 2 || n > 30 || size < 4u * 32u) return 0;
    auto i32 = [&](int entry) {
        const uint8_t* p = list + 4 * entry;
        return static_cast<int64_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    };
    auto fold = [](uint8_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE) ? static_cast<uint8_t>(c + 0x20) : c;
    };
    const int64_t area = i32(1), begin = area + i32(n), end = area + i32(n + 1);
    if (begin < area || end > size) return 0;
    for (int64_t at = begin; at + n <= end; at += n) {
        int i = 0;
        while (i < n && fold(list[at + i]) == fold(static_cast<uint8_t>(word[i]))) ++i;
        if (i == n) return 1;
    }
    return 0;
}

int IsKnownWord(const char* text) {
    return CheckWordMorphology(WestEuropeanModule::LoadedLanguageIndex(), text) == 1 ? 1 : -1;
}

}  // namespace engine::westeuro
