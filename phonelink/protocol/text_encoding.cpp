/*
 * Converts text between in-memory UTF-8 and the two wire encodings, one code point at a time. Both
 * directions read a code point, put U+FFFD in place of what cannot be read, and append the result
 * in the target form. Encoding to UTF-8 is a pass through the decoder, so outgoing text is
 * repaired by the same rules as incoming text.
 */
#include "phonelink/protocol/text_encoding.h"

namespace skl::protocol {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one code point of UTF-8 at pos; advances pos past what it consumed.
char32_t NextUtf8(ByteView bytes, size_t& pos) {
    // The caller must ensure pos < bytes.size(). At least this one byte is consumed, so the loops
    // over NextUtf8 end on any input.
    const uint8_t lead = bytes[pos++];
    if (lead < 0x80) return lead;
    size_t extra;
    char32_t cp;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (size_t i = 0; i < extra; ++i) {
        // The offending byte is not consumed: E2 82 41 gives U+FFFD and then 'A', rather than
        // losing the letter.
        if (pos >= bytes.size() || (bytes[pos] & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (bytes[pos++] & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past Unicode's end. C0 AF decodes to 0x2F,
    // below the minimum 0x80 for two bytes, so it becomes U+FFFD.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(ByteData& out, char32_t cp) {
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    if (cp < 0x10000) {
        unit(cp);
    } else {
        // For U+1F600 the remainder is 0xF600: the upper ten bits give 0xD83D, the lower ten
        // 0xDE00.
        cp -= 0x10000;
        unit(0xD800 + (cp >> 10));
        unit(0xDC00 + (cp & 0x3FF));
    }
}

ByteView AsBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

ByteData EncodeText(const std::string& utf8, ProtocolTextEncoding encoding) {
    ByteView in = AsBytes(utf8);
    ByteData out;
    if (encoding == ProtocolTextEncoding::Utf8) {
        std::string clean = DecodeText(in, ProtocolTextEncoding::Utf8);
        return ByteData(clean.begin(), clean.end());
    }
    out.reserve(utf8.size() * 2);
    for (size_t pos = 0; pos < in.size();) AppendUtf16(out, NextUtf8(in, pos));
    return out;
}

std::string DecodeText(ByteView bytes, ProtocolTextEncoding encoding) {
    std::string out;
    out.reserve(bytes.size());
    if (encoding == ProtocolTextEncoding::Utf8) {
        for (size_t pos = 0; pos < bytes.size();) AppendUtf8(out, NextUtf8(bytes, pos));
        return out;
    }
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t u = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            char32_t low = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            // If the second unit is no low surrogate, only the first is replaced; the second is
            // read again in the next round.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    if (bytes.size() % 2) AppendUtf8(out, kReplacement);
    return out;
}

}  // namespace skl::protocol
