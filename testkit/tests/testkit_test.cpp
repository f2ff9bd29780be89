#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testkit/bmp_writer.h"
#include "testkit/edit_distance.h"
#include "testkit/loopback.h"
#include "testkit/page_render.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace {

std::filesystem::path SansFont() {
    auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) font = testkit::FindFont("LiberationSans-Regular.ttf");
    return font;
}

// The whole edit distance counts every edit; the stretch distance leaves the
// text around the best-matching stretch free.
TEST(EditDistance, WholeAndStretch) {
    EXPECT_EQ(testkit::EditDistance(std::string("kitten"), std::string("sitting")), 3u);
    EXPECT_EQ(testkit::EditDistance(std::string(), std::string("abc")), 3u);
    EXPECT_EQ(testkit::EditDistance(std::u32string(U"\u0644\u0627"), std::u32string(U"\u0644\u0627")), 0u);
    EXPECT_EQ(testkit::StretchEditDistance(std::string("cat"), std::string("the cat sat")), 0u);
    EXPECT_EQ(testkit::StretchEditDistance(std::string("cut"), std::string("the cat sat")), 1u);
    EXPECT_EQ(testkit::StretchEditDistance(std::string("abc"), std::string()), 3u);
}

TEST(TextRender, HiHasTwoInkBoxesLeftToRight) {
    const auto font = SansFont();
    ASSERT_FALSE(font.empty()) << "no sans font installed";
    const auto r = testkit::RenderText(font, "Hi", {.pixelSize = 40});

    ASSERT_EQ(r.boxes.size(), 2u);
    const auto& h = r.boxes[0];
    const auto& i = r.boxes[1];
    EXPECT_EQ(h.ch, U'H');
    EXPECT_EQ(i.ch, U'i');
    EXPECT_LT(h.right, i.left) << "H must end before i begins";
    // Cap height of a 40 px sans face is about 29 px; i with its dot is about as tall.
    EXPECT_GT(h.height(), 20);
    EXPECT_LT(h.height(), 40);
    EXPECT_GT(h.width(), 15);
    EXPECT_LT(i.width(), h.width() / 2);
    EXPECT_EQ(h.bottom, i.bottom) << "both stand on the baseline";

    // The boxes hold exactly the ink of the 1-bit image.
    int inkInside = 0, inkTotal = 0;
    for (int y = 0; y < r.bits.height; ++y)
        for (int x = 0; x < r.bits.width; ++x)
            if (r.bits.ink(x, y)) {
                ++inkTotal;
                for (const auto& b : r.boxes)
                    if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) {
                        ++inkInside;
                        break;
                    }
            }
    EXPECT_GT(inkTotal, 100);
    EXPECT_EQ(inkInside, inkTotal);
}

TEST(TextRender, SpacesKeepTheirPlaceAndUtf8Decodes) {
    const auto font = SansFont();
    ASSERT_FALSE(font.empty());
    const auto r = testkit::RenderText(font, "a é", {});
    ASSERT_EQ(r.boxes.size(), 3u);
    EXPECT_TRUE(r.boxes[1].empty());
    EXPECT_EQ(r.boxes[2].ch, U'\u00E9');
    EXPECT_FALSE(r.boxes[2].empty());
    EXPECT_EQ(testkit::DecodeUtf8("\xE4\xB8\xAD\xFF"), (std::u32string{U'\u4E2D', 0xFFFD}));
    EXPECT_THROW(testkit::RenderText("/nonexistent.ttf", "x"), std::runtime_error);
}

// A character the face lacks is drawn as its missing-glyph box and flagged,
// shaped or not; the face's own characters and spaces are not.
TEST(TextRender, CharactersTheFaceLacksAreFlagged) {
    const auto font = SansFont();
    ASSERT_FALSE(font.empty());
    for (const bool shaped : {false, true}) {
        testkit::RenderOptions options;
        options.shaped = shaped;
        const auto r = testkit::RenderText(font, "a \u300Ab", options);
        ASSERT_EQ(r.boxes.size(), 4u);
        EXPECT_FALSE(r.boxes[0].missing);
        EXPECT_FALSE(r.boxes[1].missing);
        EXPECT_TRUE(r.boxes[2].missing) << "shaped " << shaped;
        EXPECT_FALSE(r.boxes[3].missing);
    }
}

// A face that carries one-bit bitmaps for some of its glyphs renders them
// as their own ink, each pixel read inside its row (a byte a pixel reads the
// packed bits as greys and runs past the end of the bitmap).
TEST(TextRender, EmbeddedOneBitGlyphsRenderAsTheirInk) {
    const auto font = testkit::FindFont("mry_KacstQurn.ttf");
    if (font.empty()) GTEST_SKIP() << "KacstQurn (fonts-kacst) not installed";
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, font.c_str(), 0, &face), 0);
    int checked = 0;
    for (const int size : {16, 32}) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        for (char32_t c = 0x0621; c <= 0x064A; ++c) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0 || face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
                continue;
            const FT_Bitmap& bm = face->glyph->bitmap;
            size_t bits = 0;
            for (unsigned r = 0; r < bm.rows; ++r)
                for (unsigned x = 0; x < bm.width; ++x) bits += (bm.buffer[r * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
            const std::string utf8{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
            const auto r = testkit::RenderText(font, utf8, {.pixelSize = size});
            size_t ink = 0;
            for (const uint8_t v : r.grey.pixels) {
                ASSERT_TRUE(v == 0 || v == 255) << int{v} << " in U+" << std::hex << uint32_t{c};
                ink += v == 0;
            }
            EXPECT_EQ(ink, bits) << "U+" << std::hex << uint32_t{c} << " at " << std::dec << size;
            ++checked;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (checked == 0) GTEST_SKIP() << "the face has no one-bit glyphs here";
}

TEST(TextRender, Latin1TextRendersAsItsLetters) {
    // Bytes on both sides of the two-byte boundaries of UTF-8 (0x80, 0xC0).
    EXPECT_EQ(testkit::Latin1ToUtf8(std::string("a\x7F\x80\xBF\xC0\xDF\xFF", 7)),
              "a\x7F\xC2\x80\xC2\xBF\xC3\x80\xC3\x9F\xC3\xBF");
    EXPECT_EQ(testkit::Latin1ToUtf8(""), "");

    const auto font = SansFont();
    ASSERT_FALSE(font.empty());
    const auto latin1 = testkit::RenderLatin1Text(font, "Gr\xFC\xDF \xC5", {.pixelSize = 32});
    const auto utf8 = testkit::RenderText(font, "Gr\xC3\xBC\xC3\x9F \xC3\x85", {.pixelSize = 32});
    ASSERT_EQ(latin1.boxes.size(), 6u);
    EXPECT_EQ(latin1.boxes[2].ch, U'\u00FC');
    EXPECT_EQ(latin1.boxes[3].ch, U'\u00DF');
    EXPECT_TRUE(latin1.boxes[4].empty());
    // The ring of the capital stands above the u's dots.
    EXPECT_LT(latin1.boxes[5].top, latin1.boxes[2].top);
    EXPECT_EQ(latin1.bits.width, utf8.bits.width);
    EXPECT_EQ(latin1.bits.bits, utf8.bits.bits);
}

// Shaped text takes the face's ligatures: the characters of one share its ink
// box, the other characters keep boxes of their own, and every hinting draws
// the same text.
TEST(TextRender, ShapedLigatureCharactersShareTheirBox) {
    const auto font = testkit::FindFont("Carlito-Regular.ttf");
    if (font.empty()) GTEST_SKIP() << "Carlito (fonts-crosextra-carlito) not installed";
    for (testkit::Hinting hinting : {testkit::Hinting::kNone, testkit::Hinting::kDefault, testkit::Hinting::kFull}) {
        testkit::RenderOptions options;
        options.pixelSize = 32;
        options.shaped = true;
        options.hinting = hinting;
        const testkit::RenderedText r = testkit::RenderText(font, "a fi b", options);
        ASSERT_EQ(r.boxes.size(), 6u);
        const testkit::InkBox &f = r.boxes[2], &i = r.boxes[3];
        EXPECT_FALSE(f.empty());
        EXPECT_EQ(f.left, i.left);
        EXPECT_EQ(f.right, i.right);
        EXPECT_TRUE(r.boxes[1].empty());  // the space
        EXPECT_LT(r.boxes[0].right, f.left);
        EXPECT_LT(i.right, r.boxes[5].left);
    }
    // Unshaped, f and i are glyphs of their own.
    const testkit::RenderedText plain = testkit::RenderText(font, "a fi b", {32});
    EXPECT_LT(plain.boxes[2].left, plain.boxes[3].left);
}

// A font collection's faces are found by family and drawn by index: the
// Japanese and Simplified Chinese faces of one collection draw U+76F4 with
// different strokes, in a single line and on a composed page alike.
TEST(TextRender, FaceIndexPicksTheFaceOfACollection) {
    const auto font = testkit::FindFont("NotoSansCJK-Regular.ttc");
    if (font.empty()) GTEST_SKIP() << "Noto Sans CJK (fonts-noto-cjk) not installed";
    const int jp = testkit::FindFaceIndex(font, "Noto Sans CJK JP");
    const int sc = testkit::FindFaceIndex(font, "Noto Sans CJK SC");
    ASSERT_GE(jp, 0);
    ASSERT_GE(sc, 0);
    EXPECT_NE(jp, sc);
    EXPECT_EQ(testkit::FindFaceIndex(font, "No Such Family"), -1);
    EXPECT_EQ(testkit::FindFaceIndex("/nonexistent/font.ttc", "Noto Sans CJK JP"), -1);

    const std::string text = "\xE7\x9B\xB4";  // U+76F4
    testkit::RenderOptions options;
    options.pixelSize = 48;
    options.faceIndex = jp;
    const auto a = testkit::RenderText(font, text, options);
    options.faceIndex = sc;
    const auto b = testkit::RenderText(font, text, options);
    ASSERT_EQ(a.bits.width, b.bits.width);
    ASSERT_EQ(a.bits.height, b.bits.height);
    EXPECT_NE(a.bits.bits, b.bits.bits);
    options.faceIndex = 999;
    EXPECT_THROW(testkit::RenderText(font, text, options), std::runtime_error);

    testkit::PageComposer pa(120, 100), pb(120, 100);
    pa.AddLine(font, text, 48, 20, 70, 0, jp);
    pb.AddLine(font, text, 48, 20, 70, 0, sc);
    EXPECT_THROW(pb.AddLine(font, text, 48, 20, 70, 0, 999), std::runtime_error);
    const auto ga = pa.Finish(), gb = pb.Finish();
    ASSERT_EQ(gb.truth.lines.size(), 1u);  // the failed line left no entry
    EXPECT_FALSE(ga.truth.lines[0].empty());
    EXPECT_NE(ga.grey.pixels, gb.grey.pixels);
    EXPECT_EQ(testkit::ShapedAdvance(font, text, 48, jp), testkit::ShapedAdvance(font, text, 48, sc));
}

// A column runs from the top down, one em square a character; its comma
// takes the vertical form, which sits in the upper right of its square (the
// horizontal one sits in the lower left).
TEST(PageComposer, VerticalColumnStacksGlyphsAndUsesVerticalForms) {
    const auto font = testkit::FindFont("NotoSansCJK-Regular.ttc");
    if (font.empty()) GTEST_SKIP() << "Noto Sans CJK (fonts-noto-cjk) not installed";
    const int jp = testkit::FindFaceIndex(font, "Noto Sans CJK JP");
    ASSERT_GE(jp, 0);
    EXPECT_EQ(testkit::VerticalForm(U'\u3001'), U'\uFE11');
    EXPECT_EQ(testkit::VerticalForm(U'\u300C'), U'\uFE41');
    EXPECT_EQ(testkit::VerticalForm(U'A'), U'A');
    testkit::PageComposer page(200, 260);
    // U+4E00 U+3001 U+4E8C U+4E09
    const int line = page.AddColumn(font, "\xE4\xB8\x80\xE3\x80\x81\xE4\xBA\x8C\xE4\xB8\x89", 48, 80, 20, 0, jp);
    const testkit::ComposedPage c = page.Finish();
    ASSERT_EQ(c.truth.glyphs.size(), 4u);
    ASSERT_EQ(c.truth.lineVertical.size(), 1u);
    EXPECT_TRUE(c.truth.lineVertical[0]);
    for (size_t g = 0; g < 4; ++g) {
        EXPECT_EQ(c.truth.glyphLine[g], line);
        const testkit::PageBox& b = c.truth.glyphs[g];
        ASSERT_FALSE(b.empty()) << g;
        EXPECT_GE(b.top, 20 + 48 * static_cast<int>(g)) << g;
        EXPECT_LT(b.bottom, 20 + 48 * static_cast<int>(g + 1)) << g;
        EXPECT_GE(b.left, 80);
        EXPECT_LT(b.right, 80 + 48);
    }
    const testkit::PageBox& comma = c.truth.glyphs[1];
    EXPECT_GT(comma.left, 80 + 24) << "the vertical comma stands right of the centre";
    EXPECT_LT(comma.bottom, 20 + 48 + 24) << "and above it";
    const testkit::PageBox& whole = c.truth.lines[0];
    EXPECT_EQ(whole.top, c.truth.glyphs[0].top);
    EXPECT_EQ(whole.bottom, c.truth.glyphs[3].bottom);
}

TEST(BmpWriter, WritesHeaderAndPaddedBottomUpRows) {
    testkit::BitImage img;
    img.width = 9;
    img.height = 2;
    img.stride = 2;
    img.bits = {0x80, 0x00, 0x00, 0x80};  // top row: x=0 ink; bottom row: x=8 ink
    const std::string bmp = testkit::EncodeBmp(img);
    ASSERT_EQ(bmp.size(), 14u + 40 + 8 + 2 * 4);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 1);  // bits per pixel
    const size_t rows = 14 + 40 + 8;
    EXPECT_EQ(static_cast<uint8_t>(bmp[rows + 1]), 0x80);  // first stored row is the bottom one
    EXPECT_EQ(static_cast<uint8_t>(bmp[rows + 4]), 0x80);

    testkit::TempDir dir;
    testkit::GreyImage grey{3, 1, {0, 128, 255}};
    testkit::WriteBmp(dir.file("g.bmp"), grey);
    EXPECT_EQ(std::filesystem::file_size(dir.file("g.bmp")), 14u + 40 + 1024 + 4);
}

TEST(TempDir, IsRemovedWithItsFiles) {
    std::filesystem::path kept;
    {
        testkit::TempDir dir;
        kept = dir.write("sub/a.txt", "abc");
        EXPECT_TRUE(std::filesystem::exists(kept));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(Loopback, ListenerOnPortZeroCarriesBytes) {
    testkit::LoopbackListener listener;
    ASSERT_NE(listener.port(), 0);
    const int client = testkit::ConnectLoopback(listener.port());
    ASSERT_GE(client, 0);
    const int server = listener.accept();
    ASSERT_GE(server, 0);
    EXPECT_TRUE(testkit::WriteAll(client, "ping"));
    EXPECT_EQ(testkit::ReadExactly(server, 4), "ping");
    ::close(client);
    EXPECT_EQ(testkit::ReadExactly(server, 1, 1000), "");
    ::close(server);
}

}  // namespace
