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

struct PageCase {
    const char* name;
    int columns;
    const char* fonts[2];
    int minPx, maxPx;
    double skew;
    int specks, rules;
    uint32_t seed;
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
    const auto page = testkit::ComposeRandomPage(o);
    EngineImage image(page.grey);
    const auto run = RunLineFinder(&image.record, 0);
    ASSERT_EQ(run.status, 0);
    const auto m = MatchLines(page.truth.lines, run);
    EXPECT_TRUE(m.unmatched.empty() && m.spurious.empty()) << Describe(page, run, m);
    EXPECT_TRUE(RowsInReadingOrder(run, true));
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

}  // namespace
