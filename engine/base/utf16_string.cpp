/*
 * Implements copying, searching, case folding and comparison for zero-ended 16-bit strings, and
 * case changes and reversal for 8-bit ones. The 16-bit functions build on each other: searching
 * and appending measure with UStrLen, and the two bounded comparisons share one loop that differs
 * in its folding step. Nothing is allocated and no state is kept, so the caller supplies buffers
 * that are large enough.
 */
#include "base/utf16_string.h"

#include <cstring>

namespace engine {

// The count is 16 bits wide, so the zero unit must lie within the first 65536 units.
uint16_t UStrLen(const uint16_t* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

uint16_t* UStrCpy(uint16_t* dst, const uint16_t* src) {
    if (dst == nullptr || src == nullptr) return nullptr;
    uint16_t* d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

// Reads n units whatever they hold, so the source must have that many even if its text ends
// earlier.
uint16_t* UStrNCpy(uint16_t* dst, const uint16_t* src, uint16_t n) {
    if (dst == nullptr || src == nullptr) return nullptr;
    for (uint16_t i = 0; i < n; ++i) dst[i] = src[i];
    return dst;
}

// The copy starts on the old zero unit of dst. The source must not be dst itself, since the first
// unit copied would overwrite the zero that ends the copy.
uint16_t* UStrCat(uint16_t* dst, const uint16_t* src) {
    if (dst == nullptr || src == nullptr) return nullptr;
    UStrCpy(dst + UStrLen(dst), src);
    return dst;
}

int UIsUpper(uint16_t u) {
    return u >= 'A' && u <= 'Z';
}
int UIsLower(uint16_t u) {
    return u >= 'a' && u <= 'z';
}
int UIsAlpha(uint16_t u) {
    return UIsUpper(u) || UIsLower(u);
}
uint16_t UToUpper(uint16_t u) {
    return UIsLower(u) ? static_cast<uint16_t>(u - 32) : u;
}
uint16_t UToLower(uint16_t u) {
    return UIsUpper(u) ? static_cast<uint16_t>(u + 32) : u;
}

uint16_t* UStrLwr(uint16_t* s) {
    for (uint16_t* p = s; *p != 0; ++p) *p = UToLower(*p);
    return s;
}

int UStrCmp(const uint16_t* a, const uint16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

// Subtracts as int, so 0xFFFF against 'a' gives 65438 and not a wrapped negative number. Callers
// can rely on the sign, but not on -1 or 1.
int UStrICmp(const uint16_t* a, const uint16_t* b) {
    for (;; ++a, ++b) {
        const int fa = UToLower(*a);
        const int fb = UToLower(*b);
        if (fa != fb) return fa - fb;
        if (fa == 0) return 0;
    }
}

namespace {

// The order of a bounded comparison: a sorts before or after b.
constexpr int kBefore = -1, kAfter = 1;

// Both ends are tested before folding, so fold sees no zero unit. It receives the two units
// together because a fold may depend on both of them.
template <typename Fold>
int CompareBounded(const uint16_t* a, const uint16_t* b, uint16_t n, Fold fold) {
    for (uint16_t i = 0; i < n; ++i) {
        if (a[i] == 0 && b[i] == 0) return 0;
        if (a[i] == 0) return kBefore;
        if (b[i] == 0) return kAfter;
        uint16_t ua = a[i];
        uint16_t ub = b[i];
        fold(&ua, &ub);
        if (ua != ub) return ua < ub ? kBefore : kAfter;
    }
    return 0;
}

}  // namespace

int UStrNCmp(const uint16_t* a, const uint16_t* b, uint16_t n) {
    return CompareBounded(a, b, n, [](uint16_t*, uint16_t*) {});
}

int UStrNICmp(const uint16_t* a, const uint16_t* b, uint16_t n) {
    return CompareBounded(a, b, n, [](uint16_t* ua, uint16_t* ub) {
        // Both units must be letters. '[' (91) against 'a' (97) stays unfolded and gives -1, the
        // same sign as UStrICmp; folding 'a' alone to 'A' (65) would turn the order round.
        if (UIsAlpha(*ua) && UIsAlpha(*ub)) {
            *ua = UToUpper(*ua);
            *ub = UToUpper(*ub);
        }
    });
}

const uint16_t* UStrStr(const uint16_t* haystack, const uint16_t* needle) {
    const uint16_t needleLength = UStrLen(needle);
    const uint16_t haystackLength = UStrLen(haystack);
    if (needleLength > haystackLength) return nullptr;
    // The sum is computed as int and cannot wrap at 16 bits. For an empty needle the first
    // comparison covers no units and matches at once.
    for (uint16_t i = 0; i + needleLength <= haystackLength; ++i) {
        if (UStrNCmp(haystack + i, needle, needleLength) == 0) return haystack + i;
    }
    return nullptr;
}

const uint16_t* UStrPBrk(const uint16_t* s, const uint16_t* set) {
    for (; *s != 0; ++s) {
        for (const uint16_t* c = set; *c != 0; ++c) {
            if (*c == *s) return s;
        }
    }
    return nullptr;
}

char* AsciiStrLower(char* s) {
    for (char* p = s; *p != 0; ++p) {
        // Bytes from 0x80 up fall outside the range whether char is signed or not, so multi-byte
        // text passes unchanged.
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
    }
    return s;
}

char* AsciiStrUpper(char* s) {
    for (char* p = s; *p != 0; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
    }
    return s;
}

const char* StrReverse(char* s) {
    if (s == nullptr) return "";
    size_t n = std::strlen(s);
    // Swaps from both ends towards the middle; with an odd length the middle byte stays in place.
    for (size_t i = 0; i < n / 2; ++i) {
        const char t = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = t;
    }
    return s;
}

}  // namespace engine
