// Line detection side by side with tesseract (Debian tesseract-ocr) on one
// generated set of rendered pages: one to three columns, several fonts at 8
// to 24 pt for 300 dpi, accents, dotted letters, commas, specks, rule lines
// and skew. Reports recall and precision of the line boxes at IoU 0.8
// against the pages' ground truth, and the time per page, of both.
//
// usage: linefind_bench [--pages N] [--arabic] [--tesseract PATH] [--no-tesseract]
//
// tesseract runs one thread a page (OMP_THREAD_LIMIT=1) and does its whole
// recognition, which is what its time per page measures.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layout/tests/linefind_fixture.h"
#include "testkit/bmp_writer.h"
#include "testkit/page_render.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace {

using Clock = std::chrono::steady_clock;
using testkit::PageBox;

struct Score {
    long truth = 0, found = 0, matched = 0;
    double ms = 0;
    int pages = 0;
    void Add(const std::vector<PageBox>& t, const std::vector<PageBox>& f) {
        linefind_test::LineRun run;
        for (const auto& b : f) run.boxes.push_back(engine::LineBoxRecord{b.left, b.top, b.right, b.bottom});
        const auto m = linefind_test::MatchLines(t, run);
        truth += static_cast<long>(t.size());
        found += static_cast<long>(f.size());
        matched += m.matched;
    }
    void Print(const char* name) const {
        std::printf("%-12s recall %6.3f  precision %6.3f  %8.1f ms/page  (%ld lines, %ld found)\n", name,
                    truth ? double(matched) / truth : 0.0, found ? double(matched) / found : 0.0,
                    pages ? ms / pages : 0.0, truth, found);
    }
};

// The line-level boxes of a tesseract hOCR file (right and bottom exclusive there).
std::vector<PageBox> HocrLines(const std::string& hocr) {
    std::vector<PageBox> out;
    for (const char* cls : {"'ocr_line'", "'ocr_header'", "'ocr_caption'", "'ocr_textfloat'"}) {
        for (size_t at = hocr.find(cls); at != std::string::npos; at = hocr.find(cls, at + 1)) {
            const size_t b = hocr.find("bbox ", at);
            if (b == std::string::npos) break;
            int l, t, r, bo;
            if (std::sscanf(hocr.c_str() + b, "bbox %d %d %d %d", &l, &t, &r, &bo) == 4)
                out.push_back(PageBox{l, t, r - 1, bo - 1});
        }
    }
    return out;
}

std::vector<std::filesystem::path> Fonts(bool arabic) {
    const char* latin[] = {"DejaVuSans.ttf",
                           "DejaVuSerif.ttf",
                           "LiberationSans-Regular.ttf",
                           "LiberationSerif-Regular.ttf",
                           "FreeSerif.ttf",
                           "FreeSans.ttf",
                           "DejaVuSansCondensed.ttf",
                           "DejaVuSans-Bold.ttf",
                           "LiberationSerif-Italic.ttf"};
    const char* ar[] = {"NotoNaskhArabic-Regular.ttf", "NotoSansArabic-Regular.ttf", "NotoKufiArabic-Regular.ttf"};
    std::vector<std::filesystem::path> out;
    if (arabic) {
        for (const char* n : ar)
            if (auto f = testkit::FindFont(n); !f.empty()) out.push_back(f);
    } else {
        for (const char* n : latin)
            if (auto f = testkit::FindFont(n); !f.empty()) out.push_back(f);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int pages = 20;
    bool arabic = false;
    bool useTesseract = true;
    std::string tesseract = "tesseract";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc) {
            pages = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--arabic")) {
            arabic = true;
        } else if (!std::strcmp(argv[i], "--tesseract") && i + 1 < argc) {
            tesseract = argv[++i];
        } else if (!std::strcmp(argv[i], "--no-tesseract")) {
            useTesseract = false;
        } else {
            std::fprintf(stderr, "usage: %s [--pages N] [--arabic] [--tesseract PATH] [--no-tesseract]\n", argv[0]);
            return 2;
        }
    }
    const auto fonts = Fonts(arabic);
    if (fonts.empty()) {
        std::fprintf(stderr, "no fonts installed\n");
        return 1;
    }
    if (useTesseract && std::system((tesseract + " --version > /dev/null 2>&1").c_str()) != 0) {
        std::fprintf(stderr, "tesseract not found; measuring the engine only\n");
        useTesseract = false;
    }
    testkit::TempDir dir;
    Score engineScore, tessScore;
    for (int s = 1; s <= pages; ++s) {
        testkit::RandomPageOptions o;
        o.seed = static_cast<uint32_t>(s);
        o.arabic = arabic;
        o.fonts = {fonts[static_cast<size_t>(s) % fonts.size()], fonts[static_cast<size_t>(s * 7 + 3) % fonts.size()]};
        o.columns = 1 + s % 3;
        o.minPixelSize = 33;
        o.maxPixelSize = 33 + (s * 13) % 68;
        o.skewDegrees = s % 7 - 3;
        o.specks = (s % 4) * 150;
        o.rules = s % 3;
        const auto page = testkit::ComposeRandomPage(o);

        linefind_test::EngineImage image(page.grey);
        const auto t0 = Clock::now();
        const auto run = linefind_test::RunLineFinder(&image.record, arabic ? 28 : 0);
        engineScore.ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ++engineScore.pages;
        std::vector<PageBox> found;
        for (const auto& b : run.boxes) found.push_back(linefind_test::ToPageBox(b));
        engineScore.Add(page.truth.lines, found);

        if (useTesseract) {
            const auto bmp = dir.path() / ("page" + std::to_string(s) + ".bmp");
            const auto base = dir.path() / ("page" + std::to_string(s));
            testkit::WriteBmp(bmp, testkit::PageBits(page.grey));
            // Page segmentation does not depend on the language model: the
            // English data (tesseract-ocr-eng) serves both scripts.
            const std::string cmd = "OMP_THREAD_LIMIT=1 " + tesseract + " '" + bmp.string() + "' '" + base.string() +
                                    "' --psm 3 -l eng hocr > /dev/null 2>&1";
            const auto t1 = Clock::now();
            const int rc = std::system(cmd.c_str());
            tessScore.ms += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
            ++tessScore.pages;
            std::ifstream in(base.string() + ".hocr");
            std::stringstream text;
            text << in.rdbuf();
            if (rc != 0) std::fprintf(stderr, "tesseract failed on page %d\n", s);
            tessScore.Add(page.truth.lines, HocrLines(text.str()));
        }
    }
    std::printf("%d rendered %s pages, IoU 0.8\n", pages, arabic ? "Arabic-script" : "Latin-script");
    engineScore.Print("engine");
    if (useTesseract) tessScore.Print("tesseract");
    return 0;
}
