/*
 * Converts text between private-use units, code points and UTF-16 units. The two table conversions
 * search a table sorted by their own input and pass values without an entry through. The two
 * UTF-16 conversions store a surrogate pair low half first, so they match each other but not the
 * usual order.
 */
#include "base/private_use.h"

namespace engine {

namespace {

// Binary search over a table sorted by its first field, compared unsigned.
template <typename Entry, typename Key, typename Field>
const Entry* FindEntry(const Entry* table, int32_t count, Key key, Field field) {
    // A count of 0 makes high -1, so the loop is skipped and the result is null.
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const Key value = field(table[middle]);
        if (key == value) return &table[middle];
        if (key < value) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return nullptr;
}

}  // namespace

int PrivateUseToCodePoint(void*, const uint16_t* units, uint32_t* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const PrivateUseEntry* e = FindEntry(kPrivateUseByUnit, kPrivateUsePairCount, units[i],
                                             [](const PrivateUseEntry& p) { return p.unit; });
        out[i] = e ? e->codePoint : units[i];
    }
    return 0;
}

int UnicodeToPrivateUse(void*, const uint32_t* codePoints, uint16_t* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const CodePointEntry* e = FindEntry(kPrivateUseByCodePoint, kPrivateUsePairCount, codePoints[i],
                                            [](const CodePointEntry& p) { return p.codePoint; });
        // Without an entry only the low 16 bits survive: 0x1F600 becomes 0xF600.
        out[i] = e ? e->unit : static_cast<uint16_t>(codePoints[i] & 0xFFFF);
    }
    return 0;
}

// Needs room for 2 * count + 2 units: up to two for each code point and two closing zeros, which
// the result does not count.
int32_t CodePointsToUtf16(void*, const uint32_t* codePoints, uint16_t* out, int32_t count) {
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = codePoints[i];
        if (v < 0x10000) {
            out[n++] = static_cast<uint16_t>(v);
        } else if (v <= 0x10FFFF) {
            // Low surrogate first: the caller reads a character's units backwards.
            out[n++] = static_cast<uint16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
            // 0x1F600 less 0x10000 is 0xF600, which gives 0xDE00 first and then 0xD83D.
            out[n++] = static_cast<uint16_t>(0xD800 + ((v - 0x10000) >> 10));
        } else {
            out[n++] = static_cast<uint16_t>(v & 0xFFFF);
            out[n++] = static_cast<uint16_t>(v >> 16);
        }
    }
    out[n] = 0;
    out[n + 1] = 0;
    return n;
}

// Needs room for count + 1 values, because a closing zero follows the last one.
int32_t Utf16ToCodePoints(void*, const uint16_t* units, uint32_t* out, int32_t count) {
    int32_t n = 0;
    int32_t i = 0;
    while (i < count) {
        const uint16_t u = units[i++];
        if (u >= 0xDC00 && u <= 0xDFFF && i < count) {
            const uint16_t h = units[i++];
            // 0xDE00 followed by 0xD83D gives 0xF400 + 0x200 + 0x10000 = 0x1F600. A zero in second
            // place is consumed too, and the first unit is kept alone.
            out[n++] = h != 0 ? ((static_cast<uint32_t>(h) - 0xD800) << 10) + (u - 0xDC00) + 0x10000 : u;
        } else {
            out[n++] = u;
        }
    }
    out[n] = 0;
    return n;
}

}  // namespace engine
