#include "testkit/page_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace testkit {
namespace {

struct ShapedFont {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    ShapedFont(const std::filesystem::path& file, int pixelSize, int faceIndex) {
        if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType initialisation failed");
        if (faceIndex < 0 || FT_New_Face(lib, file.c_str(), faceIndex, &face)) {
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
        hb_font_destroy(font);
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    ShapedFont(const ShapedFont&) = delete;
    ShapedFont& operator=(const ShapedFont&) = delete;
};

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
    const double inter = r >= l && bo >= t ? double(r - l + 1) * (bo - t + 1) : 0.0;
    const double uni = double(a.width()) * a.height() + double(b.width()) * b.height() - inter;
    return uni > 0 ? inter / uni : 0.0;
}

int ShapedAdvance(const std::filesystem::path& font, const std::string& utf8, int pixelSize, int faceIndex) {
    ShapedFont f(font, pixelSize, faceIndex);
    Shaped s(f, utf8);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(s.buffer, &n);
    int64_t advance = 0;
    for (unsigned i = 0; i < n; ++i) advance += pos[i].x_advance;
    return static_cast<int>(advance / 64);
}

PageComposer::PageComposer(int width, int height)
    : width_(width),
      height_(height),
      grey_(static_cast<size_t>(width) * height, 255),
      label_(static_cast<size_t>(width) * height, 0) {}

int PageComposer::AddLine(const std::filesystem::path& font, const std::string& utf8, int pixelSize, int x,
                          int baseline, int block, int faceIndex) {
    ShapedFont f(font, pixelSize, faceIndex);
    const int id = static_cast<int>(lineBlock_.size());
    lineBlock_.push_back(block);
    Shaped s(f, utf8);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(s.buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(s.buffer, &n);
    int64_t penX = int64_t{x} * 64, penY = int64_t{baseline} * 64;
    for (unsigned i = 0; i < n; ++i) {
        if (FT_Load_Glyph(f.face, info[i].codepoint, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f.face->glyph;
        const int ox = static_cast<int>((penX + pos[i].x_offset) / 64) + g->bitmap_left;
        const int oy = static_cast<int>((penY - pos[i].y_offset) / 64) - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r) {
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                const int px = ox + static_cast<int>(c), py = oy + static_cast<int>(r);
                if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
                const uint8_t cov = g->bitmap.buffer[r * g->bitmap.pitch + c];
                if (cov == 0) continue;
                const size_t k = static_cast<size_t>(py) * width_ + px;
                grey_[k] = std::min<uint8_t>(grey_[k], static_cast<uint8_t>(255 - cov));
                if (cov >= 128) label_[k] = id + 1;
            }
        }
        penX += pos[i].x_advance;
        penY -= pos[i].y_advance;
    }
    return id;
}

void PageComposer::AddInk(int left, int top, int width, int height) {
    for (int y = std::max(top, 0); y < std::min(top + height, height_); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, width_); ++x) {
            grey_[static_cast<size_t>(y) * width_ + x] = 0;
            label_[static_cast<size_t>(y) * width_ + x] = 0;
        }
}

ComposedPage PageComposer::Finish(double skewDegrees, int minPiecePixels) const {
    ComposedPage page;
    page.grey.width = width_;
    page.grey.height = height_;
    page.grey.pixels.assign(grey_.size(), 255);
    std::vector<int32_t> label(label_.size(), 0);
    const double a = skewDegrees * 3.14159265358979 / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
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
        }
    }
    page.truth.lines.assign(lineBlock_.size(), PageBox{});
    page.truth.lineBlock = lineBlock_;
    // Ink pieces (8-connected) of each line; tiny ones are left out.
    std::vector<uint8_t> seen(label.size(), 0);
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
                    if (seen[n] || label[n] != id || page.grey.pixels[n] >= 128) continue;
                    seen[n] = 1;
                    stack.push_back(n);
                }
        }
        if (static_cast<int>(piece.size()) < minPiecePixels) continue;
        PageBox& b = page.truth.lines[id - 1];
        b = b.empty() ? pb
                      : PageBox{std::min(b.left, pb.left), std::min(b.top, pb.top), std::max(b.right, pb.right),
                                std::max(b.bottom, pb.bottom)};
    }
    for (size_t i = 0; i < lineBlock_.size(); ++i) {
        const int blk = lineBlock_[i];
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
    return Binarise(grey, 128);
}

namespace {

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
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    PageComposer page(o.width, o.height);
    const int margin = std::max(20, o.width / 30);
    const int columns = std::max(1, o.columns);
    const int gutter = std::max(2 * o.maxPixelSize, o.width / 15);
    const int colWidth = (o.width - 2 * margin - (columns - 1) * gutter) / columns;
    int lines = 0;
    std::vector<std::pair<int, int>> ruleRows;
    for (int col = 0; col < columns; ++col) {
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
                if (ShapedAdvance(font, next, px) > colWidth) break;
                text = next;
                ++words;
            }
            if (words < 2) continue;  // a printed line holds more than one word
            const int advance = ShapedAdvance(font, text, px);
            const int x = o.arabic ? x0 + colWidth - advance : x0;
            page.AddLine(font, text, px, x, baseline, col);
            ++lines;
            ruleRows.emplace_back(baseline + px * 6 / 10, x0);
        }
    }
    for (int i = 0; i < o.rules && !ruleRows.empty(); ++i) {
        const auto& [y, x] = ruleRows[static_cast<size_t>(pick(0, static_cast<int>(ruleRows.size()) - 1))];
        page.AddInk(x, y, std::max(colWidth * 2 / 3, 60), 2);
    }
    for (int i = 0; i < o.specks; ++i) {
        const int s = pick(1, 3);
        page.AddInk(pick(0, o.width - s), pick(0, o.height - s), s, s);
    }
    return page.Finish(o.skewDegrees);
}

}  // namespace testkit
