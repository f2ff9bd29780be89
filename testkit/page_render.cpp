/*
 * Draws synthetic text pages together with the boxes that a layout or recognition test should find
 * on them. PageComposer keeps three planes of the same size: the grey levels, the line that owns a
 * pixel and the glyph that owns it. AddLine, AddColumn and AddInk paint into these planes, and
 * Finish rotates them together and measures the boxes from the rotated pixels, so the boxes match
 * the skewed ink. The Compose functions choose text from a seeded generator, fit it to columns by
 * its shaped width and end with Finish. Order matters: a later drawing call takes over the pixels
 * it covers.
 */
#include "testkit/page_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

#include "testkit/glyph_bitmap.h"

namespace testkit {
namespace {

// Owns a FreeType library, one face at one pixel size and the HarfBuzz font built on that face.
// Shaping and rendering use the same face, so advances and bitmaps belong to the same size.
struct ShapedFont {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    ShapedFont(const std::filesystem::path& file, int pixelSize, int faceIndex) {
        if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType initialisation failed");
        if (faceIndex < 0 || FT_New_Face(lib, file.c_str(), faceIndex, &face)) {
            // A constructor that throws never reaches its destructor, so each failing step has to
            // release what the earlier steps acquired.
            FT_Done_FreeType(lib);
            throw std::runtime_error("cannot load font " + file.string() + " face " + std::to_string(faceIndex));
        }
        if (FT_Set_Pixel_Sizes(face, 0, pixelSize)) {
            FT_Done_Face(face);
            FT_Done_FreeType(lib);
            throw std::runtime_error("font has no size " + std::to_string(pixelSize));
        }
        font = hb_ft_font_create_referenced(face);
    }
    ~ShapedFont() {
        // Released in the reverse order of creation: the HarfBuzz font holds a reference to the
        // face, and the face belongs to the library.
        hb_font_destroy(font);
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    ShapedFont(const ShapedFont&) = delete;
    ShapedFont& operator=(const ShapedFont&) = delete;
};

// The face of the last line drawn or measured, kept for the next one in the
// same face and size (loading a collection's face for every line of a page
// costs more than drawing it).
ShapedFont& CachedFont(const std::filesystem::path& file, int pixelSize, int faceIndex) {
    // One entry per thread, because a face must not be used by two threads at once. The returned
    // reference lasts until the same thread asks for another file, size or face.
    thread_local std::unique_ptr<ShapedFont> last;
    thread_local std::filesystem::path lastFile;
    thread_local int lastSize = -1, lastFace = -1;
    if (!last || lastFile != file || lastSize != pixelSize || lastFace != faceIndex) {
        // The old face goes before the new one is opened, and the key is stored only after loading
        // has succeeded. If loading throws, the cache is left empty and the next call tries again.
        last.reset();
        lastSize = lastFace = -1;
        last = std::make_unique<ShapedFont>(file, pixelSize, faceIndex);
        lastFile = file;
        lastSize = pixelSize;
        lastFace = faceIndex;
    }
    return *last;
}

// Owns the HarfBuzz buffer with the shaped text. Script and direction are guessed from the text
// itself, so Arabic is shaped right to left with no setting by the caller. Pointers taken from the
// buffer are valid only while this object lives.
struct Shaped {
    hb_buffer_t* buffer;
    explicit Shaped(const ShapedFont& f, const std::string& utf8) : buffer(hb_buffer_create()) {
        hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(f.font, buffer, nullptr, 0);
    }
    ~Shaped() { hb_buffer_destroy(buffer); }
    Shaped(const Shaped&) = delete;
    Shaped& operator=(const Shaped&) = delete;
};

}  // namespace

double BoxIoU(const PageBox& a, const PageBox& b) {
    if (a.empty() || b.empty()) return 0.0;
    const int l = std::max(a.left, b.left), r = std::min(a.right, b.right);
    const int t = std::max(a.top, b.top), bo = std::min(a.bottom, b.bottom);
    // Box edges are inclusive, hence the + 1: columns 0 to 9 and 5 to 14 overlap from 5 to 9,
    // which is 5 columns. Both directions are tested first, since two negative extents would
    // multiply to a positive area.
    const double inter = r >= l && bo >= t ? double(r - l + 1) * (bo - t + 1) : 0.0;
    const double uni = double(a.width()) * a.height() + double(b.width()) * b.height() - inter;
    return uni > 0 ? inter / uni : 0.0;
}

// Adds up the advances after shaping, so ligatures, joined forms and kerning count. Positions are
// in 1/64 pixel and the sum is cut to whole pixels: 650 gives 10. Tracking, which AddLine adds by
// itself, is not included.
int ShapedAdvance(const std::filesystem::path& font, const std::string& utf8, int pixelSize, int faceIndex) {
    ShapedFont& f = CachedFont(font, pixelSize, faceIndex);
    Shaped s(f, utf8);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(s.buffer, &n);
    int64_t advance = 0;
    for (unsigned i = 0; i < n; ++i) advance += pos[i].x_advance;
    return static_cast<int>(advance / 64);
}

// The page starts white. The two owner planes hold index + 1, so that 0 can mean that no line or
// glyph owns the pixel.
PageComposer::PageComposer(int width, int height)
    : width_(width),
      height_(height),
      grey_(static_cast<size_t>(width) * height, 255),
      label_(static_cast<size_t>(width) * height, 0),
      glyph_(static_cast<size_t>(width) * height, 0) {}

int PageComposer::AddLine(const std::filesystem::path& font, const std::string& utf8, int pixelSize, int x,
                          int baseline, int block, int faceIndex, int tracking) {
    // The font is fetched before anything is recorded, so a font that fails to load leaves the
    // composer unchanged.
    ShapedFont& f = CachedFont(font, pixelSize, faceIndex);
    // The line's id is its index in the per-line vectors, which must grow together. A line that
    // leaves no ink keeps its id and ends up with an empty box.
    const int id = static_cast<int>(lineBlock_.size());
    lineBlock_.push_back(block);
    lineVertical_.push_back(false);
    Shaped s(f, utf8);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(s.buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(s.buffer, &n);
    // The pen is kept in 1/64 pixel, so fractions of advances add up along the line instead of
    // being lost at each glyph. Page y grows downward and font y upward, which is why y offsets
    // and y advances are subtracted.
    int64_t penX = int64_t{x} * 64, penY = int64_t{baseline} * 64;
    for (unsigned i = 0; i < n; ++i) {
        // After shaping, codepoint holds a glyph index of the face and no longer a Unicode value.
        // HarfBuzz delivers right-to-left text in visual order, so the pen moves to the right for
        // Arabic as well.
        if (FT_Load_Glyph(f.face, info[i].codepoint, FT_LOAD_RENDER) != 0) continue;
        // A glyph that loads gets an entry even if it has no ink, such as a space; its box then
        // stays empty.
        const int glyphId = static_cast<int>(glyphLine_.size());
        glyphLine_.push_back(id);
        const FT_GlyphSlot g = f.face->glyph;
        const int ox = static_cast<int>((penX + pos[i].x_offset) / 64) + g->bitmap_left;
        const int oy = static_cast<int>((penY - pos[i].y_offset) / 64) - g->bitmap_top;
        const GlyphCoverage bm(f.lib, g->bitmap);
        for (unsigned r = 0; r < bm.rows(); ++r) {
            for (unsigned c = 0; c < bm.width(); ++c) {
                const int px = ox + static_cast<int>(c), py = oy + static_cast<int>(r);
                if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
                const uint8_t cov = bm.at(r, c);
                if (cov == 0) continue;
                const size_t k = static_cast<size_t>(py) * width_ + px;
                // The darker value wins where glyphs overlap, so an antialiased edge cannot
                // lighten ink already there. Coverage 200 gives grey 55.
                grey_[k] = std::min<uint8_t>(grey_[k], static_cast<uint8_t>(255 - cov));
                // Only pixels covered by half or more get an owner. Coverage 128 gives grey 127,
                // just under the limit of 128 that Finish uses for ink, so pale edges do not widen
                // the boxes.
                if (cov >= 128) label_[k] = id + 1, glyph_[k] = glyphId + 1;
            }
        }
        // Tracking is in whole pixels and follows the last glyph too.
        penX += pos[i].x_advance + int64_t{tracking} * 64;
        penY -= pos[i].y_advance;
    }
    return id;
}

// Maps horizontal punctuation to its vertical presentation form and returns other characters
// unchanged. The font may lack these forms, so the caller has to be ready to fall back to the
// original character.
char32_t VerticalForm(char32_t c) {
    switch (c) {
        case U'\uFF0C': return U'\uFE10';  // fullwidth comma
        case U'\u3001': return U'\uFE11';
        case U'\u3002': return U'\uFE12';
        case U'\uFF1A': return U'\uFE13';
        case U'\uFF1B': return U'\uFE14';
        case U'\uFF01': return U'\uFE15';
        case U'\uFF1F': return U'\uFE16';
        case U'\u3016': return U'\uFE17';
        case U'\u3017': return U'\uFE18';
        case U'\u2026': return U'\uFE19';
        case U'\u2025': return U'\uFE30';
        case U'\u2014': return U'\uFE31';
        case U'\u2013': return U'\uFE32';
        case U'\uFF08': return U'\uFE35';
        case U'\uFF09': return U'\uFE36';
        case U'\uFF5B': return U'\uFE37';
        case U'\uFF5D': return U'\uFE38';
        case U'\u3014': return U'\uFE39';
        case U'\u3015': return U'\uFE3A';
        case U'\u3010': return U'\uFE3B';
        case U'\u3011': return U'\uFE3C';
        case U'\u300A': return U'\uFE3D';
        case U'\u300B': return U'\uFE3E';
        case U'\u3008': return U'\uFE3F';
        case U'\u3009': return U'\uFE40';
        case U'\u300C': return U'\uFE41';
        case U'\u300D': return U'\uFE42';
        case U'\u300E': return U'\uFE43';
        case U'\u300F': return U'\uFE44';
        default: return c;
    }
}

// Sets characters one under another without HarfBuzz: the cells have a fixed height, so the font's
// horizontal advances matter only for centring. The parameters x and top give the upper left
// corner of the first cell.
int PageComposer::AddColumn(const std::filesystem::path& font, const std::string& utf8, int pixelSize, int x, int top,
                            int block, int faceIndex, int pitch) {
    ShapedFont& f = CachedFont(font, pixelSize, faceIndex);
    const int id = static_cast<int>(lineBlock_.size());
    lineBlock_.push_back(block);
    lineVertical_.push_back(true);
    const int step = pitch > 0 ? pitch : pixelSize;
    // Ideographs fill the em square from 0.88 em above the baseline to 0.12
    // em below it.
    int cellTop = top;
    for (char32_t c : DecodeUtf8(utf8)) {
        FT_UInt index = FT_Get_Char_Index(f.face, VerticalForm(c));
        // Index 0 is the missing glyph. A font without the vertical form gets the ordinary one; if
        // that is missing too, the cell stays blank and no glyph is recorded.
        if (index == 0) index = FT_Get_Char_Index(f.face, c);
        if (index != 0 && FT_Load_Glyph(f.face, index, FT_LOAD_RENDER) == 0) {
            const int glyphId = static_cast<int>(glyphLine_.size());
            glyphLine_.push_back(id);
            const FT_GlyphSlot g = f.face->glyph;
            const int advance = static_cast<int>(g->advance.x >> 6);
            // Narrow characters are centred in the em-wide cell: at size 40 an advance of 20
            // shifts the glyph by 10 pixels. The baseline lies 40 * 88 / 100 = 35 pixels below the
            // cell top.
            const int ox = x + (pixelSize - advance) / 2 + g->bitmap_left;
            const int oy = cellTop + pixelSize * 88 / 100 - g->bitmap_top;
            const GlyphCoverage bm(f.lib, g->bitmap);
            for (unsigned r = 0; r < bm.rows(); ++r) {
                for (unsigned col = 0; col < bm.width(); ++col) {
                    const int px = ox + static_cast<int>(col), py = oy + static_cast<int>(r);
                    if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
                    const uint8_t cov = bm.at(r, col);
                    if (cov == 0) continue;
                    const size_t k = static_cast<size_t>(py) * width_ + px;
                    grey_[k] = std::min<uint8_t>(grey_[k], static_cast<uint8_t>(255 - cov));
                    if (cov >= 128) label_[k] = id + 1, glyph_[k] = glyphId + 1;
                }
            }
        }
        // Moves on for blank cells as well, so a missing glyph does not pull up the rest of the
        // column.
        cellTop += step;
    }
    return id;
}

// Paints a black rectangle, clipped to the page, that belongs to no text. Clearing the owners
// takes the covered pixels away from their line and glyph, so a rule drawn over text can shrink
// their boxes. Text drawn later can claim the pixels again.
void PageComposer::AddInk(int left, int top, int width, int height) {
    for (int y = std::max(top, 0); y < std::min(top + height, height_); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, width_); ++x) {
            grey_[static_cast<size_t>(y) * width_ + x] = 0;
            label_[static_cast<size_t>(y) * width_ + x] = 0;
            glyph_[static_cast<size_t>(y) * width_ + x] = 0;
        }
}

// Works on copies of the planes and leaves the composer as it is, so one composition can be
// finished at several angles.
ComposedPage PageComposer::Finish(double skewDegrees, int minPiecePixels) const {
    ComposedPage page;
    page.grey.width = width_;
    page.grey.height = height_;
    page.grey.pixels.assign(grey_.size(), 255);
    std::vector<int32_t> label(label_.size(), 0), glyph(glyph_.size(), 0);
    const double a = skewDegrees * 3.14159265358979 / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    // The centre of the pixel grid is (size - 1) / 2; a width of 5 turns about column 2, its
    // middle pixel.
    const double cx = (width_ - 1) / 2.0, cy = (height_ - 1) / 2.0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // The source of each destination pixel (nearest neighbour).
            const double dx = x - cx, dy = y - cy;
            const int sx = static_cast<int>(std::lround(ca * dx + sa * dy + cx));
            const int sy = static_cast<int>(std::lround(-sa * dx + ca * dy + cy));
            if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) continue;
            const size_t s = static_cast<size_t>(sy) * width_ + sx, d = static_cast<size_t>(y) * width_ + x;
            page.grey.pixels[d] = grey_[s];
            label[d] = label_[s];
            glyph[d] = glyph_[s];
        }
    }
    page.truth.lines.assign(lineBlock_.size(), PageBox{});
    page.truth.lineBlock = lineBlock_;
    page.truth.lineVertical = lineVertical_;
    page.truth.glyphLine = glyphLine_;
    page.truth.glyphs.assign(glyphLine_.size(), PageBox{});
    // Glyph boxes grow over the pixels a glyph still owns after rotation. A glyph partly covered
    // by later drawing gets only the box of what remains.
    for (size_t k = 0; k < glyph.size(); ++k) {
        if (glyph[k] == 0 || page.grey.pixels[k] >= 128) continue;
        PageBox& b = page.truth.glyphs[glyph[k] - 1];
        const int x = static_cast<int>(k % width_), y = static_cast<int>(k / width_);
        b = b.empty() ? PageBox{x, y, x, y}
                      : PageBox{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    }
    // Ink pieces (8-connected) of each line; tiny ones are left out.
    std::vector<uint8_t> seen(label.size(), 0);
    // An explicit stack instead of recursion, since a large piece could otherwise exhaust the call
    // stack.
    std::vector<size_t> stack, piece;
    for (size_t start = 0; start < label.size(); ++start) {
        if (seen[start] || label[start] == 0 || page.grey.pixels[start] >= 128) continue;
        const int32_t id = label[start];
        PageBox pb{int(start % width_), int(start / width_), int(start % width_), int(start / width_)};
        stack.assign(1, start);
        piece.clear();
        seen[start] = 1;
        while (!stack.empty()) {
            const size_t k = stack.back();
            stack.pop_back();
            piece.push_back(k);
            const int x = int(k % width_), y = int(k / width_);
            pb = PageBox{std::min(pb.left, x), std::min(pb.top, y), std::max(pb.right, x), std::max(pb.bottom, y)};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                    const size_t n = static_cast<size_t>(ny) * width_ + nx;
                    // The line id must match, so touching ink of two lines is kept as two pieces.
                    // Pixels are marked as seen when pushed, not when popped, so none enters the
                    // stack or the count twice.
                    if (seen[n] || label[n] != id || page.grey.pixels[n] >= 128) continue;
                    seen[n] = 1;
                    stack.push_back(n);
                }
        }
        // Small pieces are left out of the line box only; the glyph boxes above still count them.
        // A minimum of 1 or less keeps all pieces. If none is large enough, the line box stays
        // empty.
        if (static_cast<int>(piece.size()) < minPiecePixels) continue;
        PageBox& b = page.truth.lines[id - 1];
        b = b.empty() ? pb
                      : PageBox{std::min(b.left, pb.left), std::min(b.top, pb.top), std::max(b.right, pb.right),
                                std::max(b.bottom, pb.bottom)};
    }
    for (size_t i = 0; i < lineBlock_.size(); ++i) {
        const int blk = lineBlock_[i];
        // The vector grows to the highest block number in use, so block numbers must not be
        // negative, and numbers skipped by the caller get an empty box. A line without ink still
        // creates its block but adds nothing to its box.
        if (blk >= static_cast<int>(page.truth.blocks.size())) page.truth.blocks.resize(blk + 1);
        PageBox& b = page.truth.blocks[blk];
        const PageBox& l = page.truth.lines[i];
        if (l.empty()) continue;
        if (b.empty()) {
            b = l;
        } else {
            b = PageBox{std::min(b.left, l.left), std::min(b.top, l.top), std::max(b.right, l.right),
                        std::max(b.bottom, l.bottom)};
        }
    }
    return page;
}

BitImage PageBits(const GreyImage& grey) {
    // The same limit of 128 as in Finish, so the pixels that made the boxes are judged alike here.
    return Binarise(grey, 128);
}

namespace {

// Dots and accents above the letters split a line's ink into separate pieces, which Finish has to
// join into one box.
const char* const kLatinWords[] = {
    "jij",     "dia",     "mínimo",   "garçon", "ñandú",  "Über",   "façade",   "quick,", "jumping", "fix;",
    "hijo",    "jinete",  "élan",     "naïve",  "crème",  "brûlé",  "Ångström", "river",  "table,",  "page",
    "minimum", "illicit", "jiujitsu", "wait,",  "dollar", "Zürich", "señor",    "écrit",  "lines",   "height",
};
const char* const kArabicWords[] = {
    "مرحبا", "بالعالم", "كتاب", "مدينة", "الشمس", "جميلة", "بيت", "قلم", "سيارة", "مكتبة", "شجرة", "نافذة",
};

}  // namespace

ComposedPage ComposeRandomPage(const RandomPageOptions& o) {
    std::mt19937 rng(o.seed);
    // The order and number of draws decide the page, so an added pick, or a word added to a table,
    // changes the pages of existing seeds. The distribution's algorithm is left to the standard
    // library, so seeds need not give the same page with another one.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    PageComposer page(o.width, o.height);
    const int margin = std::max(20, o.width / 30);
    const int columns = std::max(1, o.columns);
    const int gutter = std::max(2 * o.maxPixelSize, o.width / 15);
    // Margins and gutters come off first: a width of 1200 with margins of 40, two columns and a
    // gutter of 80 leaves (1200 - 80 - 80) / 2 = 520 per column.
    const int colWidth = (o.width - 2 * margin - (columns - 1) * gutter) / columns;
    int lines = 0;
    std::vector<std::pair<int, int>> ruleRows;
    for (int col = 0; col < columns; ++col) {
        // Font and size are drawn once per column. The font list must not be empty, as the draw
        // would then have no valid range.
        const auto& font = o.fonts.at(static_cast<size_t>(pick(0, static_cast<int>(o.fonts.size()) - 1)));
        const int px = pick(o.minPixelSize, o.maxPixelSize);
        const int lineStep = px * 17 / 10;
        const int x0 = margin + col * (colWidth + gutter);
        for (int baseline = margin + px; baseline + px / 2 < o.height - margin; baseline += lineStep) {
            if (o.maxLines > 0 && lines >= o.maxLines) break;
            std::string text;
            int words = 0;
            for (;;) {
                const std::string w = o.arabic ? kArabicWords[pick(0, std::size(kArabicWords) - 1)]
                                               : kLatinWords[pick(0, std::size(kLatinWords) - 1)];
                const std::string next = text.empty() ? w : text + " " + w;
                // The whole line is measured again with the new word, since shaping can change
                // widths across it. The first word that does not fit is dropped and ends the line.
                if (ShapedAdvance(font, next, px) > colWidth) break;
                text = next;
                ++words;
            }
            if (words < 2) continue;  // a printed line holds more than one word
            const int advance = ShapedAdvance(font, text, px);
            // Arabic lines are flush right: the pen starts at the column's right edge minus the
            // line's advance.
            const int x = o.arabic ? x0 + colWidth - advance : x0;
            page.AddLine(font, text, px, x, baseline, col);
            ++lines;
            // Remembers a place for a rule between this line and the next. At size 30 it lies 18
            // pixels below the baseline, while the next baseline is 51 below.
            ruleRows.emplace_back(baseline + px * 6 / 10, x0);
        }
    }
    for (int i = 0; i < o.rules && !ruleRows.empty(); ++i) {
        const auto& [y, x] = ruleRows[static_cast<size_t>(pick(0, static_cast<int>(ruleRows.size()) - 1))];
        page.AddInk(x, y, std::max(colWidth * 2 / 3, 60), 2);
    }
    // Specks are drawn after the text and can land on it, taking those pixels from the line. The
    // upper limits keep the whole square on the page.
    for (int i = 0; i < o.specks; ++i) {
        const int s = pick(1, 3);
        page.AddInk(pick(0, o.width - s), pick(0, o.height - s), s, s);
    }
    return page.Finish(o.skewDegrees);
}

}  // namespace testkit

namespace testkit {
namespace {

// Common characters of each script; Korean words are 2 to 4 syllables.
const char* const kSimplifiedChars =
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天"
    "而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些"
    "与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相"
    "次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报";
const char* const kTraditionalChars =
    "的一是不了人我在有他這中大來上國個到說們為子和你地出道也時年得就那要下以生會自著去之過家學對可她裡後小麼心多天"
    "而能好都然沒日於起還發成事只作當想看文無開手十用主行方又如前所本見經頭面公同三已老從動兩長知民樣現分將外但身些"
    "與高意進把法此實回二理美點月明其種聲全工己話兒者向情部正名定女問力機給等幾很業最間新什打便位因重被走電四第門相"
    "次東政海口使教西再平真聽世氣信北少關並內加化由卻代軍產入先山五太水萬市眼體別處總才場師書比住員九笑性通目華報";
const char* const kJapaneseChars =
    "日本語の文章をここに書きますこれは試験のための文字列ですひらがなとカタカナと漢字が混ざった文を作ります東京大阪"
    "京都時間今日明日学校会社先生学生電話新聞自動車図書館病院銀行駅前天気雨雪山川海空花木森田町村国家族友達子供男女"
    "人名前言葉話読書見聞食飲行来出入休働思知分生年月火水金土曜毎週私達最近世界経済社会問題研究開発情報技術";
const char* const kKoreanChars =
    "한국어문장을여기에씁니다이것은시험을위한문자열입니다대한민국서울부산사람시간오늘내일학교회사선생님학생전화신문"
    "자동차도서관병원은행역앞날씨비눈산강바다하늘꽃나무숲마을나라가족친구아이남자여자이름말책보고듣고먹고마시고가고";
// Indexed by the numeric value of CjkScript, so the rows must follow the order of that enum.
// Column 0 is the comma and column 1 the stop.
const char* const kCommaStop[4][2] = {
    {"\xEF\xBC\x8C", "\xE3\x80\x82"}, {"\xEF\xBC\x8C", "\xE3\x80\x82"}, {"\xE3\x80\x81", "\xE3\x80\x82"}, {",", "."}};

// Encodes one code point in up to three bytes; U+4E00 becomes E4 B8 80. Code points from 0x10000
// up need a fourth byte, so the character pools must stay below that.
std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// A run of `n` characters (Korean: words and spaces) with a comma or a stop
// now and then, ending in a stop when `stop`.
std::string CjkText(CjkScript script, int n, std::mt19937& rng, bool stop, bool marks) {
    const char* pool = script == CjkScript::kSimplifiedChinese    ? kSimplifiedChars
                       : script == CjkScript::kTraditionalChinese ? kTraditionalChars
                       : script == CjkScript::kJapanese           ? kJapaneseChars
                                                                  : kKoreanChars;
    // Decoded first, so that a random index picks a whole character and not a byte within one.
    const std::u32string chars = DecodeUtf8(pool);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int s = static_cast<int>(script);
    std::string out;
    // The first counts characters since the last mark, the second the syllables left in the
    // current Korean word.
    int sinceMark = 0, word = pick(2, 4);
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        if (marks && last && stop) {
            // The stop takes the last of the n places instead of adding one. Without marks the
            // stop is left out as well.
            out += kCommaStop[s][1];
        } else if (marks && sinceMark > 6 && pick(0, 9) == 0 && !last && i > 0) {
            // Possible once seven characters have passed since the last mark, then with a chance
            // of one in ten, and not at either end of the text. Comma and stop are equally likely.
            out += kCommaStop[s][pick(0, 1)];
            sinceMark = 0;
        } else if (script == CjkScript::kKorean && word == 0 && i > 0 && !last) {
            // A space uses up one of the n places, so Korean text has fewer than n syllables when
            // it holds several words.
            out += " ";
            word = pick(2, 4);
        } else {
            out += Utf8Of(chars[static_cast<size_t>(pick(0, static_cast<int>(chars.size()) - 1))]);
            ++sinceMark;
            --word;
        }
    }
    return out;
}

// The blank border of a CJK page and the distance of its lines.
int CjkPageMargin(const CjkPageOptions& o) {
    // At size 48 on a page of 1000 by 1400 this is max(32, 50) = 50 pixels.
    return std::max(2 * o.pixelSize / 3, std::min(o.width, o.height) / 20);
}
int CjkLinePitch(int pixelSize) {
    return pixelSize * 17 / 10;
}

}  // namespace

ComposedPage ComposeCjkPage(const CjkPageOptions& o) {
    std::mt19937 rng(o.seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    PageComposer page(o.width, o.height);
    const int px = o.pixelSize;
    const int margin = CjkPageMargin(o);
    const int pitch = CjkLinePitch(px);
    int lines = 0;
    const int sc = static_cast<int>(o.script);
    const bool stops = o.stress == CjkStress::kStops;
    if (o.stress == CjkStress::kFrame) {
        // A 2 px rule round the text, half a margin out.
        const int m = margin / 2, w = o.width - 2 * m, h = o.height - 2 * m;
        page.AddInk(m, m, w, 2);
        page.AddInk(m, m + h - 2, w, 2);
        page.AddInk(m, m, 2, h);
        page.AddInk(m + w - 2, m, 2, h);
    }
    if (o.vertical) {
        // Cells are one em high, so this is how many characters fit between the margins.
        const int perColumn = (o.height - 2 * margin) / px;
        // Vertical text is read from right to left, so the first column stands at the right
        // margin.
        for (int x = o.width - margin - px; x >= margin; x -= pitch) {
            if (o.maxLines > 0 && lines >= o.maxLines) break;
            // The fourth column of each four is cut short, like the end of a paragraph, and then
            // closes with a stop if marks are on.
            const int n = lines % 4 == 3 ? pick(std::max(2, perColumn / 2), perColumn) : perColumn;
            const std::string text = stops && lines % 5 == 4
                                         ? std::string(kCommaStop[sc][1])
                                         : CjkText(o.script, n, rng, stops || n < perColumn, o.punctuation || stops);
            page.AddColumn(o.font, text, px, x, margin, 0, o.faceIndex);
            ++lines;
        }
        // Vertical pages end here; the column count, side notes and gap handling below apply to
        // horizontal text only.
        return page.Finish();
    }
    const bool notes = o.stress == CjkStress::kSideNotes;
    const int columns = o.stress == CjkStress::kNarrowGutter ? 2 : std::max(1, o.columns);
    const int gutter = o.stress == CjkStress::kNarrowGutter ? 3 * px / 2 : 2 * px;
    // Notes: a side column a quarter of the text wide, one em away, in type
    // of 55 % of the text's size.
    const int notePx = std::max(10, px * 55 / 100);
    const int sideWidth = notes ? (o.width - 2 * margin) / 4 : 0;
    // Notes and the em between them and the text come off the text width: width 1000, margin 50
    // and size 40 give a side column of 225 and a text width of 635.
    const int textWidth = o.width - 2 * margin - (notes ? sideWidth + px : 0);
    const int colWidth = (textWidth - (columns - 1) * gutter) / columns;
    for (int col = 0; col < columns; ++col) {
        const int x0 = margin + col * (colWidth + gutter);
        for (int top = margin; top + px <= o.height - margin; top += pitch) {
            if (o.maxLines > 0 && lines >= o.maxLines) break;
            const bool shortLine = lines % 4 == 3;
            // Full-width characters advance one em each.
            int n = shortLine ? pick(3, std::max(3, colWidth / px - 1)) : colWidth / px;
            auto compose = [&](int count) {
                if (o.stress != CjkStress::kWideGaps || count < 8)
                    return CjkText(o.script, count, rng, shortLine || stops, o.punctuation || stops);
                // Two ideographic spaces break the line into three runs, at
                // places of its own (aligned gaps would make columns).
                const int a = pick(2, count / 2), b = pick(2, std::max(2, count - a - 4));
                // The two spaces count towards the length, so the three runs share count - 2
                // characters: for 20 with a = 10 and b = 6 the last run gets 2.
                return CjkText(o.script, a, rng, false, o.punctuation) + "\u3000" +
                       CjkText(o.script, b, rng, false, o.punctuation) + "\u3000" +
                       CjkText(o.script, count - a - b - 2, rng, shortLine, o.punctuation);
            };
            // Full-width characters make the first guess fit, but others may be wider. The loop
            // below then composes fresh text, one character shorter each time, until it fits or
            // one character is left.
            std::string text = stops && lines % 5 == 4 ? std::string(kCommaStop[sc][1]) : compose(n);
            while (n > 1 && ShapedAdvance(o.font, text, px, o.faceIndex) > colWidth) text = compose(--n);
            // A column narrower than one em gives no text; the line is skipped without being
            // counted.
            if (text.empty()) continue;
            page.AddLine(o.font, text, px, x0, top + px * 88 / 100, col, o.faceIndex, o.tracking);
            ++lines;
            if (notes && lines % 3 == 1) {
                int k = sideWidth / notePx;
                std::string note = CjkText(o.script, k, rng, false, false);
                while (k > 1 && ShapedAdvance(o.font, note, notePx, o.faceIndex) > sideWidth)
                    note = CjkText(o.script, --k, rng, false, false);
                // The note shares the baseline of the text line beside it. Text blocks are
                // numbered from 0 to columns - 1, so columns is a block of its own for the notes.
                // Notes do not count towards maxLines.
                page.AddLine(o.font, note, notePx, margin + textWidth + px, top + px * 88 / 100, columns, o.faceIndex);
            }
        }
    }
    return page.Finish();
}

ComposedPage ComposeMixedCjkPage(const CjkPageOptions& o, CjkMixed kind) {
    std::mt19937 rng(o.seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    PageComposer page(o.width, o.height);
    const int px = o.pixelSize;
    const int margin = CjkPageMargin(o);
    const int pitch = CjkLinePitch(px);
    // A horizontal line of n characters at most `room` wide, its pen at x.
    auto line = [&](int n, int pixelSize, int room, int x, int top, int block) {
        // Text that is too wide is drawn anew with one character less, as in ComposeCjkPage.
        std::string text = CjkText(o.script, n, rng, false, o.punctuation);
        while (n > 1 && ShapedAdvance(o.font, text, pixelSize, o.faceIndex) > room)
            text = CjkText(o.script, --n, rng, false, o.punctuation);
        page.AddLine(o.font, text, pixelSize, x, top + pixelSize * 88 / 100, block, o.faceIndex);
    };
    if (kind == CjkMixed::kHeadingColumnsCaption) {
        // Heading in type a ninth larger, centred; columns under it, two
        // ems below; a caption in type a ninth smaller two ems under them.
        const int headPx = px * 10 / 9, capPx = std::max(10, px * 8 / 9);
        const int headN = pick(6, 10);
        // Centred by assuming one em per character: width 1000, type of 50 and 8 characters start
        // at (1000 - 400) / 2 = 300. Heading, body and caption become blocks 0, 1 and 2.
        line(headN, headPx, o.width - 2 * margin, (o.width - headN * headPx) / 2, margin, 0);
        const int bodyTop = margin + headPx + 2 * px;
        const int capTop = o.height - margin - capPx;
        // Counts the cells left between heading and caption after a gap of two ems on both sides.
        // With room for fewer than two, the loop below draws no columns.
        const int perColumn = (capTop - 2 * px - bodyTop) / px;
        int k = 0;
        for (int x = o.width - margin - px; x >= margin && perColumn >= 2; x -= pitch, ++k) {
            const int n = k % 3 == 2 ? pick(std::max(2, perColumn / 2), perColumn) : perColumn;
            page.AddColumn(o.font, CjkText(o.script, n, rng, n < perColumn, o.punctuation), px, x, bodyTop, 1,
                           o.faceIndex);
        }
        line(pick(8, 14), capPx, o.width - 2 * margin, margin + 2 * px, capTop, 2);
        return page.Finish();
    }
    // Horizontal text on the left, a vertical column of notes two ems to its
    // right, in the same type.
    const int textRight = o.width - margin - 3 * px;
    const int perColumn = (o.height - 2 * margin) / px;
    for (int top = margin, k = 0; top + px <= o.height - margin; top += pitch, ++k) {
        // At width 1000, margin 50 and size 40 the text may reach 830 and the notes start at 910,
        // which leaves the gap of two ems.
        const int room = textRight - margin;
        line(k % 4 == 3 ? pick(3, std::max(3, room / px - 1)) : room / px, px, room, margin, top, 0);
    }
    // The notes fill at least about two thirds of the page height, and start level with the first
    // text line as block 1.
    const int n = pick(std::max(2, perColumn * 2 / 3), perColumn);
    page.AddColumn(o.font, CjkText(o.script, n, rng, true, o.punctuation), px, o.width - margin - px, margin, 1,
                   o.faceIndex);
    return page.Finish();
}

}  // namespace testkit
