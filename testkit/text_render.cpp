#include "testkit/text_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

namespace testkit {

namespace {

struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType initialisation failed");
    }
    ~FtLibrary() { FT_Done_FreeType(lib); }
};

struct FtFace {
    FT_Face face = nullptr;
    ~FtFace() {
        if (face) FT_Done_Face(face);
    }
};

}  // namespace

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra <= 0 ? c : (c & (0x3F >> extra));
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

BitImage Binarise(const GreyImage& grey, int threshold) {
    BitImage b;
    b.width = grey.width;
    b.height = grey.height;
    b.stride = (grey.width + 7) / 8;
    b.bits.assign(static_cast<size_t>(b.stride) * b.height, 0);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            if (grey.at(x, y) < threshold) b.bits[static_cast<size_t>(y) * b.stride + x / 8] |= 0x80 >> (x % 8);
    return b;
}

RenderedText RenderText(const std::filesystem::path& fontFile, const std::string& utf8, const RenderOptions& opt) {
    FtLibrary ft;
    FtFace f;
    if (FT_New_Face(ft.lib, fontFile.c_str(), 0, &f.face)) {
        throw std::runtime_error("cannot load font " + fontFile.string());
    }
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(opt.pixelSize))) {
        throw std::runtime_error("font has no size " + std::to_string(opt.pixelSize));
    }
    const std::u32string text = DecodeUtf8(utf8);

    // First pass: pen positions and the line's vertical extent.
    struct Placed {
        int penX;
        FT_UInt glyph;
    };
    std::vector<Placed> placed;
    int pen = 0;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(f.face);
    for (char32_t ch : text) {
        FT_UInt g = FT_Get_Char_Index(f.face, ch);
        if (kerning && previous && g) {
            FT_Vector k;
            FT_Get_Kerning(f.face, previous, g, FT_KERNING_DEFAULT, &k);
            pen += static_cast<int>(k.x >> 6);
        }
        placed.push_back({pen, g});
        if (FT_Load_Glyph(f.face, g, FT_LOAD_DEFAULT)) throw std::runtime_error("cannot load glyph");
        pen += static_cast<int>(f.face->glyph->advance.x >> 6) + opt.letterSpacing;
        previous = g;
    }
    const int ascender = static_cast<int>(f.face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-(f.face->size->metrics.descender >> 6));

    RenderedText out;
    GreyImage& img = out.grey;
    img.width = std::max(1, pen + 2 * opt.margin + opt.pixelSize / 2);
    img.height = ascender + descender + 2 * opt.margin;
    img.pixels.assign(static_cast<size_t>(img.width) * img.height, 255);
    const int baseline = opt.margin + ascender;

    // Second pass: draw each glyph darkening the page (overlaps keep the darker value),
    // and remember which pixels each glyph covered for its ink box.
    std::vector<std::pair<int, int>> covered;
    for (size_t i = 0; i < text.size(); ++i) {
        InkBox box;
        box.ch = text[i];
        box.left = INT_MAX;
        box.top = INT_MAX;
        box.right = INT_MIN;
        box.bottom = INT_MIN;
        if (FT_Load_Glyph(f.face, placed[i].glyph, FT_LOAD_RENDER)) throw std::runtime_error("cannot render glyph");
        const FT_GlyphSlot slot = f.face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const int x0 = opt.margin + placed[i].penX + slot->bitmap_left;
        const int y0 = baseline - slot->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            for (unsigned c = 0; c < bm.width; ++c) {
                const int x = x0 + static_cast<int>(c), y = y0 + static_cast<int>(r);
                if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
                const uint8_t cov = bm.buffer[static_cast<long>(r) * bm.pitch + c];
                uint8_t& px = img.pixels[static_cast<size_t>(y) * img.width + x];
                px = std::min<uint8_t>(px, static_cast<uint8_t>(255 - cov));
                if (255 - cov < opt.threshold) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        }
        if (box.left == INT_MAX) box = InkBox{text[i], 0, 0, -1, -1};
        out.boxes.push_back(box);
    }
    out.bits = Binarise(img, opt.threshold);
    return out;
}

std::string Latin1ToUtf8(const std::string& latin1) {
    std::string out;
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | byte >> 6);
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

RenderedText RenderLatin1Text(const std::filesystem::path& fontFile, const std::string& latin1,
                              const RenderOptions& options) {
    return RenderText(fontFile, Latin1ToUtf8(latin1), options);
}

std::filesystem::path FindFont(const std::string& fileName) {
    std::error_code ec;
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        if (!std::filesystem::exists(root, ec)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->path().filename() == fileName) return it->path();
        }
    }
    return {};
}

}  // namespace testkit
