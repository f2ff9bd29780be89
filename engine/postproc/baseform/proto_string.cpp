/*
 * Supplies the helpers of the base-form rules: operations on zero-terminated 16-bit strings, range
 * tests for kanji and hiragana, and lower-casing of code-page words in place.
 */
#include "postproc/baseform/proto_string.h"

#include "base/utf16_string.h"
#include "postproc/wordlists/letter_case.h"

namespace engine {

int ProtoStrLen(const uint16_t* s) {
    int n = 0;
    while (s[n] != 0) ++n;
    return n;
}

uint16_t* ProtoStrCpy(uint16_t* dst, const uint16_t* src) {
    return UStrCpy(dst, src);
}

// Writes no terminator, even when src ends early; the caller adds one or passes a zeroed buffer.
uint16_t* ProtoStrNCpy(uint16_t* dst, const uint16_t* src, int n) {
    for (int i = 0; i < n && src[i] != 0; ++i) dst[i] = src[i];
    return dst;
}

// Does not stop at a terminator, so both strings must have n readable units.
int ProtoStrNCmp(const uint16_t* a, const uint16_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

// An empty pattern matches at the start. The comparison cannot run past the end of s, because its
// terminator differs from every pattern unit compared.
const uint16_t* ProtoStrStr(const uint16_t* s, const uint16_t* pattern) {
    const int m = ProtoStrLen(pattern);
    if (m == 0) return s;
    for (const uint16_t* p = s; *p != 0; ++p) {
        int i = 0;
        while (i < m && p[i] == pattern[i]) ++i;
        if (i == m) return p;
    }
    return nullptr;
}

uint16_t* ProtoStrCat(uint16_t* dst, const uint16_t* src) {
    return UStrCat(dst, src);
}

int ProtoPrefixLen(const uint16_t* a, const uint16_t* b) {
    int i = 0;
    while (a[i] != 0 && b[i] != 0 && a[i] == b[i]) ++i;
    return i;
}

bool IsCjkIdeograph(uint16_t c) {
    return c >= 0x4E00 && c <= 0x9FA5;
}

bool IsHiragana(uint16_t c) {
    return c >= 0x3040 && c <= 0x309F;
}

char* LowerWordForCode(int16_t code, char* s) {
    for (char* p = s; *p != 0; ++p) *p = static_cast<char>(CodePageToLower(code, static_cast<uint8_t>(*p)));
    return s;
}

}  // namespace engine
