// The layout stage side by side with tesseract's page layout on rendered
// pages of paragraphs (two columns, a heading over columns, side-by-side
// paragraphs under a spanning one, three columns cut by a heading, a
// caption beside a column). For each page: the boxes of the output groups
// against the ground-truth blocks (a block counts as found at IoU >= 0.8),
// whether the reading order matches, and the time per page. tesseract runs
// with --psm 3 and its hOCR `ocr_carea` blocks are scored the same way; its
// time includes recognition, as tesseract cannot lay a page out alone.
//
// usage: layout_bench [--tesseract PATH] [--runs N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/bitmap_record.h"
#include "layout/layout_stage.h"
#include "layout/tests/rendered_layout.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;
using renderedlayout::BoxIoU;
using renderedlayout::PagePlan;

struct Score {
    int found = 0;  // expected groups matched at IoU >= 0.8
    int total = 0;
    bool orderMatches = false;
    double msPerPage = 0;
};

std::vector<BoxRect> ExpectedGroups(const PagePlan& pagePlan, const std::vector<BoxRect>& truth) {
    std::vector<BoxRect> out;
    for (const auto& ids : pagePlan.order) {
        BoxRect u = truth[ids.front()];
        for (int id : ids) {
            const BoxRect& t = truth[id];
            u.left = std::min(u.left, t.left);
            u.right = std::max(u.right, t.right);
            u.top = std::min(u.top, t.top);
            u.bottom = std::max(u.bottom, t.bottom);
        }
        out.push_back(u);
    }
    return out;
}

// Matches every expected group to its best box; the order matches when each
// is found and the matched boxes come in the expected order.
Score ScoreBoxes(const std::vector<BoxRect>& expected, const std::vector<BoxRect>& got) {
    Score s;
    s.total = static_cast<int>(expected.size());
    int lastIndex = -1;
    bool ordered = true;
    for (const BoxRect& e : expected) {
        int best = -1;
        double bestIoU = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const double iou = BoxIoU(e, got[i]);
            if (iou > bestIoU) {
                bestIoU = iou;
                best = static_cast<int>(i);
            }
        }
        if (bestIoU >= 0.8) {
            ++s.found;
        } else {
            ordered = false;
        }
        if (best <= lastIndex) ordered = false;
        lastIndex = best;
    }
    s.orderMatches = ordered && got.size() == expected.size();
    return s;
}

Score RunEngine(const PagePlan& pagePlan, const std::filesystem::path& font, int runs, testkit::BitImage* bits,
                std::vector<BoxRect>* truth) {
    std::vector<LayoutNode> nodes(16384);
    LayoutTree tree{};
    std::vector<BoxRect> got;
    double seconds = 0;
    for (int run = 0; run < runs; ++run) {
        LayoutTree::Init(nodes.data(), &tree, static_cast<uint32_t>(nodes.size()), static_cast<uint32_t>(nodes.size()),
                         100);
        renderedlayout::RenderedPage page = renderedlayout::RenderPage(pagePlan, &tree, font);
        tagBITMAPINFOHEADER header{};
        header.biWidth = pagePlan.width;
        header.biHeight = pagePlan.height;
        BITMAPPTR image;
        image.header = &header;
        const auto start = Clock::now();
        GetLayout(&tree, 5, image);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (run == 0) {
            *bits = page.bits;
            *truth = page.truth;
            for (LayoutNode* g = tree.firstGroup; g; g = g->next) {
                got.push_back(BoxRect{g->box.left, static_cast<int16_t>(pagePlan.height - 1 - g->box.top), g->box.right,
                                      static_cast<int16_t>(pagePlan.height - 1 - g->box.bottom)});
            }
        }
    }
    Score s = ScoreBoxes(ExpectedGroups(pagePlan, *truth), got);
    s.msPerPage = 1000.0 * seconds / runs;
    return s;
}

Score RunTesseract(const std::string& tesseract, const PagePlan& pagePlan, const std::vector<BoxRect>& truth,
                   const testkit::BitImage& bits, const testkit::TempDir& dir) {
    const auto image = dir.file("page.bmp");
    testkit::WriteBmp(image, bits);
    const auto base = dir.file("page");
    const std::string command = "OMP_THREAD_LIMIT=1 '" + tesseract + "' '" + image.string() + "' '" + base.string() +
                                "' --psm 3 hocr >/dev/null 2>&1";
    const auto start = Clock::now();
    const int rc = std::system(command.c_str());
    Score s;
    s.msPerPage = 1000.0 * std::chrono::duration<double>(Clock::now() - start).count();
    if (rc != 0) return s;
    std::ifstream in(base.string() + ".hocr");
    std::stringstream text;
    text << in.rdbuf();
    const std::string hocr = text.str();
    const std::regex area("class='ocr_carea'[^>]*title=\"bbox (\\d+) (\\d+) (\\d+) (\\d+)");
    std::vector<BoxRect> got;
    for (std::sregex_iterator it(hocr.begin(), hocr.end(), area), end; it != end; ++it) {
        got.push_back(BoxRect{static_cast<int16_t>(std::stoi((*it)[1])), static_cast<int16_t>(std::stoi((*it)[2])),
                              static_cast<int16_t>(std::stoi((*it)[3]) - 1),
                              static_cast<int16_t>(std::stoi((*it)[4]) - 1)});
    }
    const double ms = s.msPerPage;
    s = ScoreBoxes(ExpectedGroups(pagePlan, truth), got);
    s.msPerPage = ms;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tesseract = "tesseract";
    int runs = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--tesseract") tesseract = argv[i + 1];
        if (arg == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    }
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) {
        std::fprintf(stderr, "DejaVuSans.ttf is not installed (fonts-dejavu-core)\n");
        return 1;
    }
    const bool haveTesseract = std::system(("'" + tesseract + "' --version >/dev/null 2>&1").c_str()) == 0;
    testkit::TempDir dir("skl-layout-bench");
    std::printf("%-52s %18s %8s %10s | %18s %8s %10s\n", "page", "engine found", "order", "ms/page", "tesseract found",
                "order", "ms/page");
    for (const PagePlan& pagePlan : renderedlayout::LayoutPages()) {
        testkit::BitImage bits;
        std::vector<BoxRect> truth;
        const Score e = RunEngine(pagePlan, font, runs, &bits, &truth);
        std::printf("%-52s %15d/%-2d %8s %10.3f", pagePlan.name, e.found, e.total, e.orderMatches ? "yes" : "no",
                    e.msPerPage);
        if (haveTesseract) {
            const Score t = RunTesseract(tesseract, pagePlan, truth, bits, dir);
            std::printf(" | %15d/%-2d %8s %10.1f\n", t.found, t.total, t.orderMatches ? "yes" : "no", t.msPerPage);
        } else {
            std::printf(" | %18s\n", "(tesseract not found)");
        }
    }
    return 0;
}
