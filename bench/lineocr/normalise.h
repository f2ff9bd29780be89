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

}  // namespace lineocr
