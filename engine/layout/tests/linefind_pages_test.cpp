// Line finding on rendered pages: one line box per printed line, in reading
// order, whatever the fonts, sizes, columns, skew, specks and rules.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "base/ocr_cancel.h"
#include "linefind_fixture.h"
#include "testkit/page_render.h"
#include "testkit/text_render.h"

namespace {

using linefind_test::EngineImage;
using linefind_test::MatchLines;
using linefind_test::RowsInReadingOrder;
using linefind_test::RunLineFinder;

std::vector<std::filesystem::path> Fonts(const char* const (&names)[2]) {
    std::vector<std::filesystem::path> out;
    for (const char* n : names) {
        if (n == nullptr) continue;
        auto f = testkit::FindFont(n);
        if (!f.empty()) out.push_back(f);
    }
    return out;
}

std::string Describe(const testkit::ComposedPage& page, const linefind_test::LineRun& run,
                     const linefind_test::Match& m) {
    std::ostringstream s;
    s << "truth " << page.truth.lines.size() << " found " << run.count << " status " << run.status;
    for (int t : m.unmatched) {
        const auto& b = page.truth.lines[static_cast<size_t>(t)];
        s << "\n  missed truth " << t << " [" << b.left << "," << b.top << "," << b.right << "," << b.bottom << "]";
    }
    for (int f : m.spurious) {
        const auto& b = run.boxes[static_cast<size_t>(f)];
        s << "\n  extra found " << f << " [" << b.left << "," << b.top << "," << b.right << "," << b.bottom << "]";
    }
    return s.str();
}

// Dots, accents and commas sit in their lines: every printed line's ink lies
// inside the box found for it (a pixel of slack for slivers of a mark).
// Returns the lines that stick out.
std::string MarksOutsideLines(const testkit::ComposedPage& page, const linefind_test::LineRun& run) {
    std::ostringstream out;
    for (const auto& t : page.truth.lines) {
        for (const auto& f : run.boxes) {
            if (testkit::BoxIoU(t, linefind_test::ToPageBox(f)) < 0.8) continue;
            if (t.left < f.left - 1 || t.right > f.right + 1 || t.top < f.top - 1 || t.bottom > f.bottom + 1)
                out << " truth [" << t.left << "," << t.top << "," << t.right << "," << t.bottom << "] found ["
                    << f.left << "," << f.top << "," << f.right << "," << f.bottom << "]";
        }
    }
    return out.str();
}

struct PageCase {
    const char* name;
    int columns;
    const char* fonts[2];
    int minPx, maxPx;
    double skew;
    int specks, rules;
    uint32_t seed;
    bool arabic = false;  // shaped Arabic-script words, language code 28
};

class RenderedPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(RenderedPages, OneBoxPerPrintedLineInReadingOrder) {
    const PageCase& c = GetParam();
    testkit::RandomPageOptions o;
    o.fonts = Fonts(c.fonts);
    if (o.fonts.empty()) GTEST_SKIP() << "fonts not installed";
    o.columns = c.columns;
    o.minPixelSize = c.minPx;
    o.maxPixelSize = c.maxPx;
    o.skewDegrees = c.skew;
    o.specks = c.specks;
    o.rules = c.rules;
    o.seed = c.seed;
    o.arabic = c.arabic;
    const auto page = testkit::ComposeRandomPage(o);
    EngineImage image(page.grey);
    const auto run = RunLineFinder(&image.record, c.arabic ? 28 : 0);
    ASSERT_EQ(run.status, 0);
    const auto m = MatchLines(page.truth.lines, run);
    EXPECT_TRUE(m.unmatched.empty() && m.spurious.empty()) << Describe(page, run, m);
    EXPECT_TRUE(RowsInReadingOrder(run, !c.arabic)) << "rows read left to right, right to left for code 28";
    EXPECT_EQ(MarksOutsideLines(page, run), "");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RenderedPages,
    ::testing::Values(
        PageCase{"OneColumnSans", 1, {"DejaVuSans.ttf", nullptr}, 40, 60, 0.0, 0, 0, 1},
        PageCase{"OneColumnSerifSmall", 1, {"LiberationSerif-Regular.ttf", nullptr}, 33, 40, 0.0, 0, 0, 2},
        PageCase{"TwoColumnsMixedFonts", 2, {"DejaVuSans.ttf", "LiberationSerif-Regular.ttf"}, 33, 60, 0.0, 0, 0, 3},
        PageCase{"ThreeColumnsSmall", 3, {"LiberationSans-Regular.ttf", "DejaVuSerif.ttf"}, 33, 42, 0.0, 0, 0, 4},
        PageCase{"LargeType", 1, {"DejaVuSans.ttf", nullptr}, 90, 100, 0.0, 0, 0, 5},
        PageCase{"SpecksAndRules", 1, {"DejaVuSans.ttf", nullptr}, 40, 50, 0.0, 400, 4, 6},
        PageCase{"SkewOneDegree", 1, {"LiberationSans-Regular.ttf", nullptr}, 40, 50, 1.0, 0, 0, 7},
        PageCase{"SkewThreeDegreesTwoColumns", 2, {"DejaVuSerif.ttf", nullptr}, 40, 50, -3.0, 0, 0, 8},
        PageCase{"SkewTwoDegreesSpecks", 1, {"FreeSerif.ttf", "DejaVuSans.ttf"}, 33, 70, 2.0, 200, 2, 9}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Arabic, RenderedPages,
    ::testing::Values(
        PageCase{"NaskhOneColumn", 1, {"NotoNaskhArabic-Regular.ttf", nullptr}, 40, 60, 0.0, 0, 0, 1, true},
        PageCase{"SansTwoColumns", 2, {"NotoSansArabic-Regular.ttf", nullptr}, 40, 50, 0.0, 0, 0, 2, true},
        PageCase{"KufiSmall", 1, {"NotoKufiArabic-Regular.ttf", nullptr}, 33, 40, 0.0, 0, 0, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageVariants, PaletteWhiteBlackGivesTheSameLines) {
    testkit::RandomPageOptions o;
    o.fonts = Fonts({"DejaVuSans.ttf", "LiberationSerif-Regular.ttf"});
    if (o.fonts.empty()) GTEST_SKIP() << "fonts not installed";
    o.columns = 2;
    o.minPixelSize = 36;
    o.maxPixelSize = 48;
    o.seed = 11;
    const auto page = testkit::ComposeRandomPage(o);
    EngineImage normal(page.grey, 1);
    EngineImage inverted(page.grey, 0);  // palette entry 0 white, pixel words inverted
    const auto a = RunLineFinder(&normal.record, 0);
    const auto b = RunLineFinder(&inverted.record, 0);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(a.count, b.count);
    ASSERT_GT(a.count, 10);
    for (int32_t i = 0; i < a.count; ++i) {
        EXPECT_EQ(a.boxes[i].left, b.boxes[i].left);
        EXPECT_EQ(a.boxes[i].top, b.boxes[i].top);
        EXPECT_EQ(a.boxes[i].right, b.boxes[i].right);
        EXPECT_EQ(a.boxes[i].bottom, b.boxes[i].bottom);
    }
    // The caller's image was normalised in place.
    EXPECT_EQ(inverted.record.palette[0].rgbRed, 0);
    EXPECT_EQ(inverted.record.palette[1].rgbRed, 255);
}

TEST(PageVariants, TwentyThousandSpecksOnASmallPageFinish) {
    // 20,000 specks of 3 x 4 pixels on a 600 x 800 page: more than 12,000
    // components on a page whose sides are both under 900 pixels, where the
    // thinning threshold has no even part to start from.
    testkit::GreyImage grey;
    grey.width = 600;
    grey.height = 800;
    grey.pixels.assign(600 * 800, 255);
    int placed = 0;
    for (int y = 2; y + 4 < 800 && placed < 20000; y += 5)
        for (int x = 2; x + 3 < 600 && placed < 20000; x += 4, ++placed)
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 3; ++dx) grey.pixels[static_cast<size_t>(y + dy) * 600 + x + dx] = 0;
    ASSERT_EQ(placed, 20000);
    EngineImage image(grey);
    const auto run = RunLineFinder(&image.record, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.count, 0) << "specks make no line";
}

// A thin white scratch across a line of joined script cuts every stroke it
// meets into an upper and a lower piece; the line finder puts the ink back
// where the scratch cuts a stroke, so the line stays one line and its reader
// gets whole letters. Clean lines are left as they are.
TEST(PageVariants, ArabicLineCutByAThinScratchStaysOneLine) {
    const auto font = testkit::FindFont("NotoSansArabic-Regular.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts not installed";
    struct ScratchCase {
        const char* name;
        int size;
        double fromRow, toRow;  // where the scratch crosses the ink's left and right edges, 0 top, 1 bottom
        bool scratched, mended;
    };
    for (const ScratchCase& c :
         {ScratchCase{"clean 20 px", 20, 0, 0, false, false}, ScratchCase{"clean 32 px", 32, 0, 0, false, false},
          ScratchCase{"level through the bodies", 24, 0.62, 0.62, true, true},
          ScratchCase{"slanted through the stems", 32, 0.25, 0.55, true, true},
          // Steep across thin strokes: most pieces it cuts off are no bigger
          // than dots, so it may be left; the line stays one all the same.
          ScratchCase{"slanted the other way", 20, 0.7, 0.35, true, false}}) {
        SCOPED_TRACE(c.name);
        testkit::PageComposer composer(20 * c.size, 4 * c.size);
        composer.AddLine(font, "موقع عرض القيمة الحالية", c.size, c.size, 3 * c.size);
        testkit::ComposedPage page = composer.Finish();
        ASSERT_EQ(page.truth.lines.size(), 1u);
        const testkit::PageBox ink = page.truth.lines[0];
        if (c.scratched) {
            const int y0 = ink.top + static_cast<int>(c.fromRow * (ink.bottom - ink.top));
            const int y1 = ink.top + static_cast<int>(c.toRow * (ink.bottom - ink.top));
            for (int x = ink.left; x <= ink.right; ++x)
                page.grey.pixels[static_cast<size_t>(y0 + (y1 - y0) * (x - ink.left) / (ink.right - ink.left)) *
                                     page.grey.width +
                                 x] = 255;
        }
        EngineImage image(page.grey);
        const std::vector<uint8_t> before = image.block;
        const auto run = RunLineFinder(&image.record, 28);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.count, 1) << Describe(page, run, MatchLines(page.truth.lines, run));
        EXPECT_LE(run.boxes[0].top, ink.top + 1);
        EXPECT_GE(run.boxes[0].bottom, ink.bottom - 1);
        if (c.mended || !c.scratched) {
            EXPECT_EQ(image.block != before, c.mended) << "ink is put back where a scratch cut, nowhere else";
        }
    }
}

// Type of one pitch stands its words far apart: a word gap, the side
// bearings of the letters beside it included, may be wider than the reach
// of the line join. A line of such type is still one line, while two runs
// set a gutter apart stay two. A line of such type whose words are one glyph
// each, or end in a full stop a whole cell wide, holds no wider gap to
// measure a word gap by: its glyphs' pitch tells it ("is 11 a.m."), a stop
// between two words counts as ink ("a.m. and"), and a figure or capital
// standing alone lines up with the small letters beside it by its foot
// ("between 9 a.m.", "Present: J. Harris"). Tracking stands in for a face
// whose narrow letters stand in wide cells.
TEST(PageVariants, WideWordGapsOfOnePitchKeepTheLineWhole) {
    struct GapCase {
        const char* font;
        const char* text;
        int size;
        int lines;
        int tracking = 0;  // extra pixels after every glyph: narrow letters in wide cells
    };
    for (const GapCase& c :
         {GapCase{"DejaVuSansMono.ttf", "Edit /etc/apt/sources.list and run apt-get update.", 40, 1},
          GapCase{"LiberationMono-Regular.ttf", "Delivery between nine and one", 40, 1},
          GapCase{"DejaVuSansMono.ttf", "Edit /etc/apt/sources.list      run apt-get update.", 40, 2},
          GapCase{"DejaVuSans.ttf", "Call me after five or write to Box 17", 26, 1},
          GapCase{"LiberationMono-Regular.ttf", "Delivery expected between 9 a.m. and 1 p.m.", 24, 1},
          GapCase{"LiberationMono-Regular.ttf", "Present: J. Harris, L. Wong", 32, 1},
          GapCase{"DejaVuSansMono.ttf", "Check-out time is 11 a.m.", 32, 1, 4},
          GapCase{"DejaVuSansMono.ttf", "Check-out time is 11 a.m.", 32, 1, 8},
          GapCase{"DejaVuSansMono.ttf", "The meeting is at 3:30 p.m.", 24, 1, 4},
          GapCase{"DejaVuSans.ttf", "Call me after five        or write to Box 17", 26, 2},
          GapCase{"LiberationMono-Regular.ttf", "Delivery at 9 a.m.      and 1 p.m.", 24, 2}}) {
        SCOPED_TRACE(std::string(c.font) + " " + c.text);
        const auto font = testkit::FindFont(c.font);
        if (font.empty()) continue;
        testkit::PageComposer composer(40 * c.size, 3 * c.size);
        composer.AddLine(font, c.text, c.size, c.size, 2 * c.size, 0, 0, c.tracking);
        const testkit::ComposedPage page = composer.Finish();
        EngineImage image(page.grey);
        const auto run = RunLineFinder(&image.record, 5);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.count, c.lines);
    }
}

// Bounded fuzz: random rendered pages with random ink thrown over them, and
// pages of pure random ink, must end without a fault (the sanitizer build
// runs this too).
TEST(PageVariants, RandomPagesAndRandomInkEndCleanly) {
    const auto fonts = Fonts({"DejaVuSans.ttf", "LiberationSerif-Regular.ttf"});
    std::mt19937 rng(1234);
    for (int round = 0; round < 6; ++round) {
        testkit::GreyImage grey;
        if (!fonts.empty() && round % 2 == 0) {
            testkit::RandomPageOptions o;
            o.fonts = fonts;
            o.width = 500 + 100 * round;
            o.height = 400 + 80 * round;
            o.columns = 1 + round % 3;
            o.minPixelSize = 20;
            o.maxPixelSize = 45;
            o.skewDegrees = round - 3;
            o.specks = 300;
            o.rules = 3;
            o.arabic = round == 4;
            o.seed = 100 + round;
            grey = testkit::ComposeRandomPage(o).grey;
        } else {
            grey.width = 64 + static_cast<int>(rng() % 400);
            grey.height = 3 + static_cast<int>(rng() % 300);
            grey.pixels.assign(static_cast<size_t>(grey.width) * grey.height, 255);
        }
        // Random blobs, bars and noise.
        const int blobs = static_cast<int>(rng() % 200);
        for (int b = 0; b < blobs; ++b) {
            const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
            const int x0 = static_cast<int>(rng() % grey.width), y0 = static_cast<int>(rng() % grey.height);
            for (int y = y0; y < std::min(grey.height, y0 + h); ++y)
                for (int x = x0; x < std::min(grey.width, x0 + w); ++x)
                    if (rng() % 3) grey.pixels[static_cast<size_t>(y) * grey.width + x] = 0;
        }
        for (uint16_t language : {uint16_t{0}, uint16_t{28}}) {
            EngineImage image(grey);
            const auto run = RunLineFinder(&image.record, language);
            EXPECT_EQ(run.status, 0) << "round " << round << " language " << language;
            for (const auto& b : run.boxes) {
                EXPECT_LE(b.left, b.right);
                EXPECT_LE(b.top, b.bottom);
                EXPECT_GE(b.left, 0);
                EXPECT_LT(b.bottom, grey.height);
            }
        }
    }
}

}  // namespace
