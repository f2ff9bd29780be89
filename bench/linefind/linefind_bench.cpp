// Line detection side by side with tesseract (Debian tesseract-ocr) on one
// generated set of rendered pages: one to three columns, several fonts at 8
// to 24 pt for 300 dpi, accents, dotted letters, commas, specks, rule lines
// and skew. Reports recall and precision of the line boxes at IoU 0.8
// against the pages' ground truth, and the time per page, of both.
//
// usage: linefind_bench [--pages N] [--arabic | --cjk [--flow F] [--no-punctuation] [--stress] [--save DIR]]
//                       [--tesseract PATH] [--no-tesseract]
//
// --cjk: Chinese (simplified and traditional), Japanese and Korean pages,
// horizontal in one and two columns and vertical, in the CJK faces of
// fonts-noto-cjk, fonts-arphic-uming, fonts-ipafont-mincho and
// fonts-unfonts-core; tesseract reads them with chi_sim, chi_tra, jpn and kor
// (chi_sim_vert and jpn_vert on vertical pages). F is the flow the engine is
// given (0 automatic, 16 horizontal, 32 vertical: the page's own);
// --no-punctuation draws the pages without commas and stops. --save
// writes each CJK page into DIR as a 1-bit BMP file named by its language
// code (cjk0-lang2.bmp), for ocrtool. --stress draws the harder Chinese and
// Japanese pages instead: lines ending in stops and lone stops, lines with
// wide gaps, two columns 1.5 characters apart, a side column of notes in
// smaller type, a frame rule, light 20 px type (10 pt at 150 dpi); every
// third page of stops, frame or light type is vertical. Without --stress a
// set of pages mixing both orientations follows (a quarter as many, at
// least two): Japanese with a horizontal heading over vertical columns and
// a horizontal caption, Chinese with a vertical side column beside
// horizontal text, at 32-40 px; tesseract reads them with both of its data
// sets of the language (jpn+jpn_vert, chi_sim+chi_sim_vert).
//
// tesseract runs one thread a page (OMP_THREAD_LIMIT=1) and does its whole
// recognition, which is what its time per page measures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/line/cjk_line_finder.h"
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

// A CJK face: the file, the family in a collection (empty: the file's only
// face) and the scripts it is used for.
struct CjkFace {
    const char* file;
    const char* family;
    testkit::CjkScript script;
};

const CjkFace kCjkFaces[] = {
    {"NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", testkit::CjkScript::kSimplifiedChinese},
    {"NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC", testkit::CjkScript::kSimplifiedChinese},
    {"uming.ttc", "AR PL UMing CN", testkit::CjkScript::kSimplifiedChinese},
    {"NotoSansCJK-Regular.ttc", "Noto Sans CJK TC", testkit::CjkScript::kTraditionalChinese},
    {"NotoSerifCJK-Regular.ttc", "Noto Serif CJK TC", testkit::CjkScript::kTraditionalChinese},
    {"uming.ttc", "AR PL UMing TW", testkit::CjkScript::kTraditionalChinese},
    {"NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", testkit::CjkScript::kJapanese},
    {"NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", testkit::CjkScript::kJapanese},
    {"ipam.ttf", "", testkit::CjkScript::kJapanese},
    {"NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", testkit::CjkScript::kKorean},
    {"NotoSerifCJK-Regular.ttc", "Noto Serif CJK KR", testkit::CjkScript::kKorean},
    {"UnBatang.ttf", "", testkit::CjkScript::kKorean},
};

struct CjkPageKind {
    testkit::CjkPageOptions options;
    uint16_t language;          // engine code: 1 Big5, 2 GB, 3 Shift-JIS, 4 Korean
    const char* tesseractLang;  // its data
};

// Page s: the script turns with s, the layout (one column, two columns,
// vertical) with s / 4; vertical pages are Chinese or Japanese.
bool MakeCjkPage(int s, bool punctuation, CjkPageKind* kind) {
    static const testkit::CjkScript scripts[] = {testkit::CjkScript::kSimplifiedChinese,
                                                 testkit::CjkScript::kTraditionalChinese, testkit::CjkScript::kJapanese,
                                                 testkit::CjkScript::kKorean};
    const testkit::CjkScript script = scripts[s % 4];
    const int layout = (s / 4) % 3;
    std::vector<const CjkFace*> faces;
    for (const CjkFace& f : kCjkFaces)
        if (f.script == script) faces.push_back(&f);
    const CjkFace& face = *faces[static_cast<size_t>(s / 12) % faces.size()];
    testkit::CjkPageOptions& o = kind->options;
    o.font = testkit::FindFont(face.file);
    if (o.font.empty()) return false;
    o.faceIndex = face.family[0] ? testkit::FindFaceIndex(o.font, face.family) : 0;
    if (o.faceIndex < 0) return false;
    o.script = script;
    o.width = 1240;
    o.height = 1600;
    o.pixelSize = 32 + (s * 7) % 29;
    o.columns = layout == 1 ? 2 : 1;
    o.vertical = layout == 2 && script != testkit::CjkScript::kKorean;
    o.punctuation = punctuation;
    o.seed = static_cast<uint32_t>(s);
    switch (script) {
        case testkit::CjkScript::kSimplifiedChinese:
            kind->language = 2;
            kind->tesseractLang = o.vertical ? "chi_sim_vert" : "chi_sim";
            break;
        case testkit::CjkScript::kTraditionalChinese:
            kind->language = 1;
            kind->tesseractLang = o.vertical ? "chi_sim_vert" : "chi_tra";
            break;
        case testkit::CjkScript::kJapanese:
            kind->language = 3;
            kind->tesseractLang = o.vertical ? "jpn_vert" : "jpn";
            break;
        case testkit::CjkScript::kKorean:
            kind->language = 4;
            kind->tesseractLang = "kor";
            break;
    }
    return true;
}

// The languages tesseract has data for.
std::string TesseractLanguages(const std::string& tesseract, const testkit::TempDir& dir) {
    const auto list = dir.path() / "langs.txt";
    std::system((tesseract + " --list-langs > '" + list.string() + "' 2>&1").c_str());
    std::ifstream in(list);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HasLanguage(const std::string& list, const std::string& lang) {
    // Every part of a combination (jpn+jpn_vert).
    std::istringstream parts(lang);
    for (std::string part; std::getline(parts, part, '+');) {
        std::istringstream in(list);
        bool found = false;
        for (std::string line; std::getline(in, line) && !found;) found = line == part;
        if (!found) return false;
    }
    return true;
}

// The line finder as the line-finding call runs it, with the flow given.
linefind_test::LineRun RunWithFlow(engine::BITMAPPTR* image, int32_t flow, uint16_t language) {
    linefind_test::LineRun run;
    int32_t count = 0;
    const int32_t size =
        engine::GetLine_Skew(image, nullptr, flow, &count, nullptr, engine::kLineBoxCapacity, language);
    if (size <= 0) {
        run.status = size;
        return run;
    }
    run.tree.assign(static_cast<size_t>(size), 0);
    run.boxes.assign(engine::kLineBoxCapacity, engine::LineBoxRecord{});
    run.status = engine::GetLine_Skew(image, run.tree.data(), flow, &count, run.boxes.data(), engine::kLineBoxCapacity,
                                      language);
    run.count = run.status == 0 ? count : 0;
    run.boxes.resize(static_cast<size_t>(std::max(run.count, 0)));
    return run;
}

// The stress kind of the n-th stress page (the sixth: light small type).
void MakeStress(int n, testkit::CjkPageOptions* o) {
    static const testkit::CjkStress kinds[6] = {testkit::CjkStress::kStops,        testkit::CjkStress::kWideGaps,
                                                testkit::CjkStress::kNarrowGutter, testkit::CjkStress::kSideNotes,
                                                testkit::CjkStress::kFrame,        testkit::CjkStress::kStops};
    o->stress = kinds[n % 6];
    if (n % 6 == 5) o->pixelSize = 20;
    const bool canTurn = n % 6 == 0 || n % 6 == 4 || n % 6 == 5;
    o->vertical = canTurn && (n / 6) % 2 == 1;
    o->columns = 1;
    o->seed = static_cast<uint32_t>(1000 + n);
}

int RunCjk(int pages, int32_t flowArg, bool punctuation, bool stress, bool useTesseract, const std::string& tesseract,
           const std::string& save) {
    if (!engine::CjkLineFinderInstalled()) {
        std::fprintf(stderr, "the CJK line finder is not installed\n");
        return 1;
    }
    testkit::TempDir dir;
    const std::string langs = useTesseract ? TesseractLanguages(tesseract, dir) : std::string();
    Score engineScore, tessScore;
    Score engineBy[4], tessBy[4];
    const char* layoutName[4] = {"one column", "two columns", "vertical", "mixed orientation"};
    int made = 0;
    std::vector<std::string> missing;
    const int mixedPages = stress ? 0 : std::max(2, pages / 4);
    for (int s = 0, m = 0; (made < pages || m < mixedPages) && s < 40 * pages; ++s) {
        CjkPageKind kind{};
        const bool mixed = made >= pages;
        if (mixed) {
            // Japanese and Chinese in turn, in the Noto faces.
            const bool jp = m % 2 == 0;
            const CjkFace& face = kCjkFaces[jp ? 6 + m / 2 % 2 : m / 2 % 2];
            testkit::CjkPageOptions& o = kind.options;
            o.font = testkit::FindFont(face.file);
            if (o.font.empty()) break;
            o.faceIndex = testkit::FindFaceIndex(o.font, face.family);
            if (o.faceIndex < 0) break;
            o.script = face.script;
            o.width = 1240;
            o.height = 1600;
            o.pixelSize = 32 + (m * 3) % 9;
            o.punctuation = punctuation;
            o.seed = static_cast<uint32_t>(500 + m);
            kind.language = jp ? 3 : 2;
            kind.tesseractLang = jp ? "jpn+jpn_vert" : "chi_sim+chi_sim_vert";
            ++m;
        } else if (!MakeCjkPage(s, punctuation, &kind)) {
            continue;
        }
        if (stress) {
            if (kind.options.script == testkit::CjkScript::kKorean) continue;
            MakeStress(made, &kind.options);
            const bool jp = kind.options.script == testkit::CjkScript::kJapanese;
            const bool tw = kind.options.script == testkit::CjkScript::kTraditionalChinese;
            kind.tesseractLang = kind.options.vertical ? (jp ? "jpn_vert" : "chi_sim_vert")
                                                       : (jp ? "jpn" : (tw ? "chi_tra" : "chi_sim"));
        }
        if (!mixed) ++made;
        const testkit::CjkMixed mixedKind =
            kind.language == 3 ? testkit::CjkMixed::kHeadingColumnsCaption : testkit::CjkMixed::kSideColumn;
        const auto page =
            mixed ? testkit::ComposeMixedCjkPage(kind.options, mixedKind) : testkit::ComposeCjkPage(kind.options);
        const bool twoColumns = kind.options.columns == 2 || kind.options.stress == testkit::CjkStress::kNarrowGutter;
        const int layout = mixed ? 3 : kind.options.vertical ? 2 : (twoColumns ? 1 : 0);
        const int32_t flow = flowArg >= 0 ? flowArg : 0;
        // A mixed page has no one flow to give: it is always read with
        // automatic flow.
        const int32_t given = flow != 0 && !mixed ? (kind.options.vertical ? 32 : 16) : 0;
        if (!save.empty())
            testkit::WriteBmp(std::filesystem::path(save) / ((mixed ? "mixed" + std::to_string(engineBy[3].pages + 1)
                                                                    : "cjk" + std::to_string(made)) +
                                                             "-lang" + std::to_string(kind.language) + ".bmp"),
                              testkit::PageBits(page.grey));

        linefind_test::EngineImage image(page.grey);
        const auto t0 = Clock::now();
        const auto run = RunWithFlow(&image.record, given, kind.language);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        std::vector<PageBox> found;
        for (const auto& b : run.boxes) found.push_back(linefind_test::ToPageBox(b));
        // The mixed pages are a set of their own, outside the total.
        for (Score* score : {&engineScore, &engineBy[layout]}) {
            if (mixed && score == &engineScore) continue;
            score->ms += ms;
            ++score->pages;
            score->Add(page.truth.lines, found);
        }

        if (!useTesseract) continue;
        if (!HasLanguage(langs, kind.tesseractLang)) {
            if (std::find(missing.begin(), missing.end(), kind.tesseractLang) == missing.end())
                missing.push_back(kind.tesseractLang);
            continue;
        }
        const auto bmp = dir.path() / ("cjk" + std::to_string(s) + ".bmp");
        const auto base = dir.path() / ("cjk" + std::to_string(s));
        testkit::WriteBmp(bmp, testkit::PageBits(page.grey));
        const std::string cmd = "OMP_THREAD_LIMIT=1 " + tesseract + " '" + bmp.string() + "' '" + base.string() +
                                "' --psm 3 -l " + kind.tesseractLang + " hocr > /dev/null 2>&1";
        const auto t1 = Clock::now();
        const int rc = std::system(cmd.c_str());
        const double tms = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
        std::ifstream in(base.string() + ".hocr");
        std::stringstream text;
        text << in.rdbuf();
        if (rc != 0) std::fprintf(stderr, "tesseract failed on page %d\n", s);
        for (Score* score : {&tessScore, &tessBy[layout]}) {
            if (mixed && score == &tessScore) continue;
            score->ms += tms;
            ++score->pages;
            score->Add(page.truth.lines, HocrLines(text.str()));
        }
    }
    for (const std::string& lang : missing)
        std::fprintf(stderr, "tesseract has no '%s' data (its Debian pack is not installed): those pages skipped\n",
                     lang.c_str());
    std::printf("%d rendered CJK %spages and %d of mixed orientation, IoU 0.8, the engine's flow %s\n", made,
                stress ? "stress " : "", engineBy[3].pages,
                flowArg > 0 ? "given (16 or 32; mixed pages automatic)" : "automatic (0)");
    engineScore.Print("engine");
    if (useTesseract) tessScore.Print("tesseract");
    for (int l = 0; l < 4; ++l) {
        if (engineBy[l].pages == 0) continue;
        std::printf("  %s, %d pages\n", layoutName[l], engineBy[l].pages);
        engineBy[l].Print("  engine");
        if (useTesseract && tessBy[l].pages > 0) tessBy[l].Print("  tesseract");
    }
    return made > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int pages = 20;
    bool arabic = false;
    bool cjk = false;
    int32_t flow = -1;
    std::string save;
    bool punctuation = true;
    bool stress = false;
    bool useTesseract = true;
    std::string tesseract = "tesseract";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc) {
            pages = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--arabic")) {
            arabic = true;
        } else if (!std::strcmp(argv[i], "--cjk")) {
            cjk = true;
        } else if (!std::strcmp(argv[i], "--flow") && i + 1 < argc) {
            flow = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--stress")) {
            stress = true;
        } else if (!std::strcmp(argv[i], "--no-punctuation")) {
            punctuation = false;
        } else if (!std::strcmp(argv[i], "--save") && i + 1 < argc) {
            save = argv[++i];
        } else if (!std::strcmp(argv[i], "--tesseract") && i + 1 < argc) {
            tesseract = argv[++i];
        } else if (!std::strcmp(argv[i], "--no-tesseract")) {
            useTesseract = false;
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--pages N] [--arabic | --cjk [--flow 0|16] [--stress] [--save DIR]] [--tesseract PATH] "
                "[--no-tesseract]\n",
                argv[0]);
            return 2;
        }
    }
    if (cjk) {
        if (useTesseract && std::system((tesseract + " --version > /dev/null 2>&1").c_str()) != 0) {
            std::fprintf(stderr, "tesseract not found; measuring the engine only\n");
            useTesseract = false;
        }
        return RunCjk(pages, flow, punctuation, stress, useTesseract, tesseract, save);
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
