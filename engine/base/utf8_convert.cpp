/*
 * Turns double-byte code pages and Latin-1 into UTF-8, and UTF-8 into 16-bit units. The three
 * double-byte converters hand a table description to one shared loop, which looks up a 16-bit
 * value and lets EncodeUtf8Unit write its bytes. ConvertCodePageToUtf8 picks the converter by code
 * page number. The converters check the room before they write a character, so a full output ends
 * on a whole character and still gets its zero.
 */
#include "base/utf8_convert.h"

#include <cstring>

namespace engine {

namespace {

// Describes one code page to the shared loop. A pair is looked up at its code minus first, and
// count bounds that index; resultWhenFull is what the caller gets when the output runs out.
struct DoubleByteTable {
    const uint16_t* values;
    int first;
    int count;
    bool halfWidthKatakana;  // Shift-JIS single bytes 0xA1-0xDF
    int resultWhenFull;
};

// The end of the input is noticed inside the loop alone, so a page whose full result is 1 gives 0
// only if at least four bytes are left after the last character.
int DoubleByteToUtf8(const DoubleByteTable& table, uint8_t* out, int32_t m, const uint8_t* in, int32_t length) {
    if (m <= 0) return 1;
    int32_t pos = 0;
    int32_t i = 0;
    // Leaves room for the longest character, three bytes, and the zero: a write that starts at m -
    // 4 ends at m - 2, and the zero takes m - 1.
    while (pos < m - 3) {
        if (i >= length || in[i] == 0) {
            out[pos] = 0;
            return 0;
        }
        const uint8_t b = in[i++];
        if (b < 0x80) {
            out[pos++] = b;
            continue;
        }
        // These bytes stand alone and must be caught before a trail byte is read. For example 0xB1
        // becomes 0xFF61 + 0x10 = 0xFF71, which is EF BD B1 in UTF-8.
        if (table.halfWidthKatakana && b >= 0xA1 && b <= 0xDF) {
            pos += EncodeUtf8Unit(out + pos, static_cast<uint16_t>(0xFF61 + (b - 0xA1)));
            continue;
        }
        // A lead byte without its trail byte is dropped, and the text before it counts as
        // converted.
        if (i >= length) {
            out[pos] = 0;
            return 0;
        }
        const int code = (b << 8) | in[i++];
        if (code < table.first || code >= table.first + table.count) {
            out[pos] = 0;
            return 1;
        }
        pos += EncodeUtf8Unit(out + pos, table.values[code - table.first]);
    }
    out[pos < m ? pos : m - 1] = 0;
    return table.resultWhenFull;
}

}  // namespace

// Writes no terminator; the output needs room for up to three bytes. As an example, 0x4E2D splits
// into 4, 0x38 and 0x2D and gives E4 B8 AD.
int EncodeUtf8Unit(uint8_t* out, uint16_t v) {
    if (v < 0x80) {
        out[0] = static_cast<uint8_t>(v);
        return 1;
    }
    if (v < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (v >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (v & 0x3F));
        return 2;
    }
    out[0] = static_cast<uint8_t>(0xE0 | (v >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((v >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (v & 0x3F));
    return 3;
}

int SjisToUtf8(uint8_t* out, int32_t m, const uint8_t* in, int32_t length) {
    return DoubleByteToUtf8({kSjisUtf8Table, kSjisUtf8First, kSjisUtf8Count, true, 0}, out, m, in, length);
}

int Big5ToUtf8(uint8_t* out, int32_t m, const uint8_t* in, int32_t length) {
    return DoubleByteToUtf8({kBig5Utf8Table, kBig5Utf8First, kBig5Utf8Count, false, 1}, out, m, in, length);
}

int GbToUtf8(uint8_t* out, int32_t m, const uint8_t* in, int32_t length) {
    return DoubleByteToUtf8({kGbUtf8Table, kGbUtf8First, kGbUtf8Count, false, 1}, out, m, in, length);
}

int Latin1ToUtf8(uint8_t* out, int32_t m, const uint8_t* in, int32_t length) {
    if (m <= 0) return 1;
    int32_t pos = 0;
    for (int32_t i = 0;; ++i) {
        const bool atEnd = i >= length || in[i] == 0;
        // The room test comes before the end test, so a text that takes exactly m - 1 bytes gives
        // 1: "abc" with m = 4 is written whole, yet reported as full.
        if (pos >= m - 1 || (!atEnd && in[i] >= 0x80 && pos + 2 > m - 1)) {
            out[pos] = 0;
            return 1;
        }
        if (atEnd) {
            out[pos] = 0;
            return 0;
        }
        const uint8_t b = in[i];
        if (b < 0x80) {
            out[pos++] = b;
        } else if (b < 0xC0) {
            // U+0080 to U+00BF keep their byte after C2, so 0xA9 gives C2 A9. The branch below
            // covers the upper 64 values, where 0xE9 gives C3 A9.
            out[pos++] = 0xC2;
            out[pos++] = b;
        } else {
            out[pos++] = 0xC3;
            out[pos++] = static_cast<uint8_t>(b - 0x40);
        }
    }
}

int ConvertCodePageToUtf8(uint8_t* out, int32_t outputSize, const uint8_t* in, int32_t length, int codePage) {
    switch (codePage) {
        case 932: return SjisToUtf8(out, outputSize, in, length);
        case 936: return GbToUtf8(out, outputSize, in, length);
        case 950: return Big5ToUtf8(out, outputSize, in, length);
        case 28591: return Latin1ToUtf8(out, outputSize, in, length);
        case 65001:
            // A negative length must be turned away before the cast to size_t makes it huge. The
            // copy does not stop at a zero byte, unlike the converters above.
            if (length < 0 || length >= outputSize) return 1;
            std::memcpy(out, in, static_cast<size_t>(length));
            out[length] = 0;
            return 0;
        default: return 1;
    }
}

// A value that needs two units has taken at least four input bytes, so the units written stay
// behind the bytes read and the terminator lands at index n or lower.
int Utf8ToUtf16(uint16_t* out, const uint8_t* in, int32_t n) {
    int32_t written = 0;
    int32_t i = 0;
    while (written < n && i < n && in[i] != 0) {
        const uint8_t lead = in[i++];
        if (lead < 0x80) {
            out[written++] = lead;
            continue;
        }
        if (lead < 0xC0) break;
        uint32_t value;
        int continuations;
        if (lead < 0xE0) {
            value = lead - 0xC0u;
            continuations = 1;
        } else if (lead < 0xF0) {
            value = lead - 0xE0u;
            continuations = 2;
        } else if (lead < 0xF8) {
            value = lead - 0xF0u;
            continuations = 3;
        } else if (lead < 0xFC) {
            value = lead - 0xF8u;
            continuations = 4;
        } else {
            value = lead - 0xFCu;
            continuations = 5;
        }
        // If the input ends inside a sequence, the value gathered so far is used, as it is after a
        // stray byte.
        for (int k = 0; k < continuations && i < n; ++k) {
            const uint8_t c = in[i++];
            if (c < 0x80 || c > 0xBF) break;  // the stray byte is dropped
            value = (value << 6) | (c & 0x3F);
        }
        if (value < 0x10000) {
            out[written++] = static_cast<uint16_t>(value);
        } else if (value <= 0x10FFFF) {
            out[written++] = static_cast<uint16_t>(0xD800 + ((value - 0x10000) >> 10));
            // The subtraction of 0x10000 is not needed for the low half, because it leaves the low
            // ten bits unchanged.
            out[written++] = static_cast<uint16_t>(0xDC00 + (value & 0x3FF));
        } else {
            break;
        }
    }
    out[written] = 0;
    return 1;
}

}  // namespace engine
