// Temporary stand-ins for the stroke-width measure and the fragment-class
// table until the file that owns them is merged; this file goes then.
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

}  // namespace engine::westeuro
