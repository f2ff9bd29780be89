#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

// The ink box of one rendered character, in image pixels, rows counted from
// the top; right and bottom are inclusive. Characters without ink (spaces)
// are listed with empty() true so indexes follow the text.
struct InkBox {
    char32_t ch = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
    // The face lacks the character: what stands in the box is its
    // missing-glyph box (glyph 0), not the character.
    bool missing = false;
    bool empty() const { return right < left || bottom < top; }
    int width() const { return empty() ? 0 : right - left + 1; }
    int height() const { return empty() ? 0 : bottom - top + 1; }
};

// A grey page: one byte a pixel, rows top-down, 255 white paper, 0 black ink.
struct GreyImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A 1-bit page: rows top-down, packed most significant bit first, each row
// padded to whole bytes; a set bit is black ink.
struct BitImage {
    int width = 0, height = 0;
    int stride = 0;  // bytes per row: (width + 7) / 8
    std::vector<uint8_t> bits;
    bool ink(int x, int y) const { return (bits[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1; }
};

// How glyph outlines are fitted to the pixel grid.
enum class Hinting {
    kDefault,  // FreeType's default: the font's own hints, mostly upright
    kNone,     // exact outlines, as print and PDF pages are drawn
    kFull,     // stems and heights snapped across and upright, as screens draw text
};

struct RenderOptions {
    int pixelSize = 32;     // em size in pixels
    int margin = 8;         // white border on every side
    int threshold = 128;    // grey level below which a pixel counts as ink
    int letterSpacing = 0;  // extra pixels after every character (shaped: after every cluster)
    // Shape the text with HarfBuzz and its default features (ligatures,
    // kerning, contextual forms), as typeset text is: a ligature is one glyph
    // and every character it draws gets its ink box. Glyphs are placed at
    // their exact positions (to 1/64 pixel) unless they are hinted.
    bool shaped = false;
    Hinting hinting = Hinting::kDefault;
    // The face of a font collection (.ttc) to draw with; 0 for a single font.
    int faceIndex = 0;
};

struct RenderedText {
    GreyImage grey;
    BitImage bits;              // grey thresholded with RenderOptions::threshold
    std::vector<InkBox> boxes;  // one per code point of the text, in order
};

// Renders one line of UTF-8 text with FreeType. The boxes are measured on the
// thresholded image, so they are exactly the ink an engine will see.
// Throws std::runtime_error when the font cannot be loaded.
RenderedText RenderText(const std::filesystem::path& fontFile, const std::string& utf8,
                        const RenderOptions& options = {});

// The UTF-8 of Latin-1 text (every byte is the code point of its value), so
// tests written with Latin-1 byte escapes ("Gr\xFC\xDFe") can render it.
std::string Latin1ToUtf8(const std::string& latin1);

// RenderText of Latin-1 text: one box per byte of the text, its ch the byte's
// value; bits is the 1-bit line image an engine reads.
RenderedText RenderLatin1Text(const std::filesystem::path& fontFile, const std::string& latin1,
                              const RenderOptions& options = {});

// Finds a font file by name (e.g. "DejaVuSans.ttf") under /usr/share/fonts;
// returns an empty path when it is not installed.
std::filesystem::path FindFont(const std::string& fileName);

// The index of the face whose family name is `family` (e.g. "Noto Sans CJK
// SC") in a font file or collection; -1 when the file holds no such face or
// cannot be read.
int FindFaceIndex(const std::filesystem::path& fontFile, const std::string& family);

// The code points of a UTF-8 string (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(const std::string& utf8);

// Thresholds a grey image into a 1-bit image.
BitImage Binarise(const GreyImage& grey, int threshold = 128);

}  // namespace testkit
