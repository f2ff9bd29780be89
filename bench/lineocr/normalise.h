#pragma once

// The text comparison of the English benches.

#include <string>

#include "testkit/text_render.h"

namespace lineocr {

// Typographic forms a reader may choose for the corpus's ASCII characters
// count as those characters, for both readers alike; runs of white space
// count as one space.
inline std::u32string Normalise(const std::string& utf8) {
    std::u32string out;
    for (char32_t c : testkit::DecodeUtf8(utf8)) {
        switch (c) {
            case U'\u2018':
            case U'\u2019':
            case U'\u201A':
            case U'\u201B':
            case U'\u2032': c = U'\''; break;
            case U'\u201C':
            case U'\u201D':
            case U'\u201E':
            case U'\u201F':
            case U'\u2033': c = U'"'; break;
            case U'\u2010':
            case U'\u2011':
            case U'\u2012':
            case U'\u2013':
            case U'\u2014':
            case U'\u2212': c = U'-'; break;
            case U'\uFB00': out += U"ff"; continue;
            case U'\uFB01': out += U"fi"; continue;
            case U'\uFB02': out += U"fl"; continue;
            case U'\uFB03': out += U"ffi"; continue;
            case U'\uFB04': out += U"ffl"; continue;
            case U'\u2026': out += U"..."; continue;
            case U'\t':
            case U'\n':
            case U'\r':
            case U'\f':
            case U'\u00A0': c = U' '; break;
            default: break;
        }
        if (c == U' ' && (out.empty() || out.back() == U' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == U' ') out.pop_back();
    return out;
}

// UTF-8 of code points, for printing what was read.
inline std::string EncodeUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace lineocr
