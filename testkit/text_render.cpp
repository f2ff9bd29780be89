/*
 * Draws one line of text into a grey image with FreeType and measures each code point's ink on the
 * same pixels. RenderText first places the glyphs, one per code point or through HarfBuzz in
 * ShapeLine, and both ways give the same PlacedGlyph list, so the drawing pass need not know which
 * was used. The total advance from the first pass sizes the image before anything is drawn. Ink
 * boxes and Binarise test against the same threshold, which keeps boxes and 1-bit image in
 * agreement. Each call opens its own library and face, so calls share no state.
 */
#include "testkit/text_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

#include "testkit/glyph_bitmap.h"

namespace testkit {

namespace {

// Must be declared before any FtFace that uses it: destruction runs in reverse order, and
// FT_Done_FreeType also destroys the faces still open, so a later FT_Done_Face would touch freed
// memory.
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

// The measuring pass, HarfBuzz and the drawing pass must all use these same flags, because hinting
// can change a glyph's advance as well as its shape.
FT_Int32 LoadFlags(Hinting hinting) {
    switch (hinting) {
        case Hinting::kNone: return FT_LOAD_NO_HINTING;
        case Hinting::kFull: return FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL;
        case Hinting::kDefault: break;
    }
    return FT_LOAD_DEFAULT;
}

// One glyph of a line, placed: its pen position in 1/64 pixel and the
// characters (indexes into the code points) it draws.
struct PlacedGlyph {
    FT_UInt glyph;
    int64_t x, y;  // 26.6, from the line's origin, y up
    // Half-open range: in "a fi b" an fi ligature has firstChar 2 and endChar 4.
    size_t firstChar, endChar;
};

// HarfBuzz's shaping of the line with its default features.
std::vector<PlacedGlyph> ShapeLine(FT_Face face, const std::string& utf8, FT_Int32 loadFlags, int letterSpacing,
                                   int64_t* advance) {
    // The code point each byte belongs to, for the clusters.
    std::vector<size_t> charAt(utf8.size(), 0);
    // Every byte that is not a 10xxxxxx continuation starts a new code point. The four bytes of
    // "aéb" map to 0, 1, 1, 2 and chars ends at 3.
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++chars;
        charAt[i] = chars == 0 ? 0 : chars - 1;
    }
    // The font takes its scale from the face's current size, so the pixel size must be set before
    // this call. The face is borrowed and has to outlive the font.
    hb_font_t* font = hb_ft_font_create(face, nullptr);
    hb_ft_font_set_load_flags(font, loadFlags);
    hb_buffer_t* buffer = hb_buffer_create();
    // HarfBuzz numbers clusters by byte offset in the UTF-8, which is why charAt is indexed by
    // byte.
    hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    std::vector<PlacedGlyph> out;
    int64_t pen = 0;
    for (unsigned i = 0; i < n; ++i) {
        // A cluster runs to the next larger cluster value (the text is left
        // to right).
        uint32_t end = static_cast<uint32_t>(utf8.size());
        // All glyphs are searched because several can share one cluster, so the next glyph need
        // not have a larger value. With clusters 0, 1, 2, 4, 5 the glyph at 2 ends at 4.
        for (unsigned j = 0; j < n; ++j)
            if (info[j].cluster > info[i].cluster && info[j].cluster < end) end = info[j].cluster;
        // The end of the text has no entry in charAt, so the last cluster ends at the character
        // count instead.
        out.push_back({info[i].codepoint, pen + pos[i].x_offset, pos[i].y_offset, charAt[info[i].cluster],
                       end >= utf8.size() ? chars : charAt[end]});
        // The extra spacing comes after a whole cluster: a mark stays where
        // the face places it on its base.
        const bool clusterEnds = i + 1 == n || info[i + 1].cluster != info[i].cluster;
        pen += pos[i].x_advance + (clusterEnds ? int64_t{letterSpacing} * 64 : 0);
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    *advance = pen;
    return out;
}

}  // namespace

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Number of continuation bytes the lead byte announces; -1 marks a byte that cannot start
        // a sequence.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The mask keeps the lead byte's payload bits. E4 B8 AD starts with 4, becomes 0x138 after
        // B8 and 0x4E2D after AD.
        char32_t cp = extra <= 0 ? c : (c & (0x3F >> extra));
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only one byte is skipped, so what follows a broken sequence is still decoded: E4
        // followed by "A" gives U+FFFD and then "A".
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
    // The comparison is strict: a grey level equal to the threshold stays paper. Pixel x = 9 sets
    // bit 0x40 of the row's second byte.
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            if (grey.at(x, y) < threshold) b.bits[static_cast<size_t>(y) * b.stride + x / 8] |= 0x80 >> (x % 8);
    return b;
}

RenderedText RenderText(const std::filesystem::path& fontFile, const std::string& utf8, const RenderOptions& opt) {
    FtLibrary ft;
    FtFace f;
    // A negative index is refused here because FreeType takes it as a query about the file, not as
    // a face to open.
    if (opt.faceIndex < 0 || FT_New_Face(ft.lib, fontFile.c_str(), opt.faceIndex, &f.face)) {
        throw std::runtime_error("cannot load font " + fontFile.string() + " face " + std::to_string(opt.faceIndex));
    }
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(opt.pixelSize))) {
        throw std::runtime_error("font has no size " + std::to_string(opt.pixelSize));
    }
    const std::u32string text = DecodeUtf8(utf8);
    const FT_Int32 loadFlags = LoadFlags(opt.hinting);

    // First pass: glyph positions and the line's length. Unshaped text takes
    // one glyph a character at whole-pixel pen positions with the font's
    // kerning; shaped text takes HarfBuzz's glyphs and positions.
    std::vector<PlacedGlyph> placed;
    int64_t advance = 0;
    if (opt.shaped) {
        // Rounding is to the nearest multiple of 64: x = 100 becomes 128, two whole pixels. The
        // advance itself is left unrounded.
        placed = ShapeLine(f.face, utf8, loadFlags, opt.letterSpacing, &advance);
        // Hinted glyphs sit on whole pixels, as screens draw them.
        if (opt.hinting != Hinting::kNone)
            for (PlacedGlyph& g : placed) g.x = (g.x + 32) & ~int64_t{63};
    } else {
        int pen = 0;
        // Zero means no usable left neighbour: the first character and any character next to a
        // missing glyph get no kerning.
        FT_UInt previous = 0;
        const bool kerning = FT_HAS_KERNING(f.face);
        for (size_t i = 0; i < text.size(); ++i) {
            FT_UInt g = FT_Get_Char_Index(f.face, text[i]);
            if (kerning && previous && g) {
                FT_Vector k;
                FT_Get_Kerning(f.face, previous, g, FT_KERNING_DEFAULT, &k);
                pen += static_cast<int>(k.x >> 6);
            }
            placed.push_back({g, int64_t{pen} * 64, 0, i, i + 1});
            // Loaded without rendering, just to read the advance from the face's single glyph
            // slot, which the next load overwrites.
            if (FT_Load_Glyph(f.face, g, loadFlags)) throw std::runtime_error("cannot load glyph");
            pen += static_cast<int>(f.face->glyph->advance.x >> 6) + opt.letterSpacing;
            previous = g;
        }
        advance = int64_t{pen} * 64;
    }
    const int ascender = static_cast<int>(f.face->size->metrics.ascender >> 6);
    // The descender is negative below the baseline, and the shift rounds down before the sign
    // flips, so the depth rounds up: -600 gives 10 pixels, not 9.
    const int descender = static_cast<int>(-(f.face->size->metrics.descender >> 6));

    RenderedText out;
    GreyImage& img = out.grey;
    // Half an em is added for ink that reaches past the last advance. An advance of 1000 with size
    // 32 and margin 8 gives 16 + 16 + 16 = 48 pixels.
    img.width = std::max(1, static_cast<int>((advance + 63) >> 6) + 2 * opt.margin + opt.pixelSize / 2);
    img.height = ascender + descender + 2 * opt.margin;
    img.pixels.assign(static_cast<size_t>(img.width) * img.height, 255);
    const int baseline = opt.margin + ascender;

    // Second pass: draw each glyph darkening the page (overlaps keep the
    // darker value), and grow the ink box of every character it draws.
    for (char32_t ch : text) out.boxes.push_back(InkBox{ch, INT_MAX, INT_MAX, INT_MIN, INT_MIN});
    for (const PlacedGlyph& pg : placed)
        if (pg.glyph == 0)
            for (size_t i = pg.firstChar; i < pg.endChar && i < out.boxes.size(); ++i) out.boxes[i].missing = true;
    for (const PlacedGlyph& pg : placed) {
        // The fraction of a pixel goes to FreeType as a shift of the outline.
        FT_Vector delta{static_cast<FT_Pos>(pg.x & 63), static_cast<FT_Pos>(pg.y & 63)};
        // The transform stays on the face until replaced, so it is cleared right after the load,
        // before the error check can throw.
        FT_Set_Transform(f.face, nullptr, &delta);
        const FT_Error error = FT_Load_Glyph(f.face, pg.glyph, loadFlags | FT_LOAD_RENDER);
        FT_Set_Transform(f.face, nullptr, nullptr);
        if (error) throw std::runtime_error("cannot render glyph");
        const FT_GlyphSlot slot = f.face->glyph;
        const GlyphCoverage bm(ft.lib, slot->bitmap);
        const int x0 = opt.margin + static_cast<int>(pg.x >> 6) + slot->bitmap_left;
        // bitmap_top counts up from the baseline while image rows count down, hence the
        // subtraction. Shift and mask split negative positions correctly too: -10 is pixel -1 plus
        // 54/64.
        const int y0 = baseline - static_cast<int>(pg.y >> 6) - slot->bitmap_top;
        InkBox box{0, INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (unsigned r = 0; r < bm.rows(); ++r) {
            for (unsigned c = 0; c < bm.width(); ++c) {
                const int x = x0 + static_cast<int>(c), y = y0 + static_cast<int>(r);
                // Pixels outside the image are dropped before the box is updated, so a box never
                // extends past the image.
                if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
                const uint8_t cov = bm.at(r, c);
                uint8_t& px = img.pixels[static_cast<size_t>(y) * img.width + x];
                px = std::min<uint8_t>(px, static_cast<uint8_t>(255 - cov));
                // Tests this glyph's own coverage, not the merged pixel, so a neighbour's
                // overlapping ink does not widen the box. As the merged pixel is the darkest of
                // them, it counts as ink exactly when some glyph passes this test.
                if (255 - cov < opt.threshold) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        }
        if (box.left == INT_MAX) continue;
        // Boxes are merged, not assigned: a base and its mark can be separate glyphs of one
        // character, and a ligature gives its box to every character it covers.
        for (size_t i = pg.firstChar; i < pg.endChar && i < out.boxes.size(); ++i) {
            InkBox& b = out.boxes[i];
            b.left = std::min(b.left, box.left);
            b.right = std::max(b.right, box.right);
            b.top = std::min(b.top, box.top);
            b.bottom = std::max(b.bottom, box.bottom);
        }
    }
    // Boxes still holding the starting extremes got no ink; they take the empty form but keep
    // their character and missing flag.
    for (InkBox& b : out.boxes)
        if (b.left == INT_MAX) b = InkBox{b.ch, 0, 0, -1, -1, b.missing};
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
            // The top two bits go into the lead byte and the low six into the second: FC becomes
            // C3 BC.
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

// Returns the first match in directory order, which is unspecified when several folders hold the
// same name. Errors are reported through ec instead of thrown; one ends the search of that root
// and the next is tried.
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

int FindFaceIndex(const std::filesystem::path& fontFile, const std::string& family) {
    FtLibrary ft;
    FtFace first;
    // Face 0 is opened just to learn how many faces the file has.
    if (FT_New_Face(ft.lib, fontFile.c_str(), 0, &first.face)) return -1;
    const FT_Long faces = first.face->num_faces;
    for (FT_Long i = 0; i < faces; ++i) {
        FtFace f;
        if (FT_New_Face(ft.lib, fontFile.c_str(), i, &f.face)) continue;
        // The match is exact and the lowest index wins, so styles sharing a family name resolve to
        // the first of them. Faces that fail to open are passed over.
        if (f.face->family_name && family == f.face->family_name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace testkit
