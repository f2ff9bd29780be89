// English line recognition side by side with tesseract (Debian tesseract-ocr
// with tesseract-ocr-eng) on 20 rendered lines in evaluation faces, which
// neither trained nor calibrated the classifier (Carlito, Open Sans, Lato,
// Noto Sans, Caladea, Linux Libertine, Gentium Plus), 20-40 pixels.
//
// usage: lineocr_bench [--tesseract PATH] [--no-tesseract] [--verbose]
//
// Prints the character error rate (edit distance / reference length over all
// lines) and the mean time per line of both. tesseract runs one thread a line
// (OMP_THREAD_LIMIT=1, --psm 7) and its time includes its process start.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/evaluation_faces.h"
#include "modules/english/english_module.h"
#include "testkit/bmp_writer.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace {

using Clock = std::chrono::steady_clock;

// The lines are plain ASCII, so one byte is one character both in strlen and in the edit distance.
const char* const kLines[20] = {
    "The quick brown fox jumps over the lazy dog.",
    "Invoice 2024-117: total $1,385.60 due May 3",
    "Call (555) 013-2298 before 9:30 a.m.",
    "She said, \"Bring 12 eggs and 4 apples!\"",
    "Room 4B, Floor 17, Tower West",
    "Version 3.14 fixes 27 bugs; see notes.",
    "Pack my box with five dozen liquor jugs",
    "ORDER #88213 SHIPPED ON 06/11/2025",
    "Is it 7 or 8 miles to Springfield?",
    "Temperature fell to -12 degrees at night",
    "Alice & Bob met at 221 Baker Street.",
    "Sphinx of black quartz, judge my vow",
    "Net weight: 450 g (15.9 oz)",
    "Chapter 9 - The Return of Wilhelm",
    "email me at office@example.org today",
    "Only 3% of 1,200 voters were undecided",
    "Keep calm and carry on; it's Monday.",
    "Flight KL 1047 departs gate D23 at 14:05",
    "Zebras quickly vexed the jumping wolf",
    "Mix 2 cups flour with 1/2 cup sugar",
};

const auto& kFonts = lineocr::kEvaluationFaces;
constexpr int kFontCount = static_cast<int>(sizeof kFonts / sizeof kFonts[0]);

// Strips newlines, spaces and form feeds from the end but only spaces from the front, so the white
// space after tesseract's line does not count as errors.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\f')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

// Reads the line inside this process. A call that reports failure gives an empty string, which
// scores every reference character as an error.
std::string EngineRead(const testkit::GreyImage& grey) {
    // The record is built on this block's memory, so the block has to live until RecognizeLine has
    // returned.
    std::vector<uint8_t> block = testkit::PackedDib(grey, 1);
    engine::BITMAPPTR record;
    record = engine::BitmapRecordInBlock(block.data(), engine::BitmapColours(1));
    // Read below as a two-byte count followed by entries of 10 bytes; 614 whole entries fit.
    std::vector<uint8_t> result(6146, 0);
    if (!engine::english::EnglishModule::RecognizeLine(result.data(), 7, 1, record)) return {};
    std::string text;
    // The count is stored low byte first: bytes 44 and 1 give 44 + 256 = 300.
    const int count = result[0] | result[1] << 8;
    // Only the first byte of an entry is taken as its character; the third one, i = 2, sits at
    // offset 22.
    for (int i = 0; i < count; ++i) text += static_cast<char>(result[2 + 10 * i]);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tesseract = "tesseract";
    bool useTesseract = true, verbose = false;
    for (int i = 1; i < argc; ++i) {
        // A trailing --tesseract without a path fails the second test and ends in the usage
        // message with status 2.
        if (!std::strcmp(argv[i], "--tesseract") && i + 1 < argc) {
            tesseract = argv[++i];
        } else if (!std::strcmp(argv[i], "--no-tesseract")) {
            useTesseract = false;
        } else if (!std::strcmp(argv[i], "--verbose")) {
            verbose = true;
        } else {
            std::fprintf(stderr, "usage: %s [--tesseract PATH] [--no-tesseract] [--verbose]\n", argv[0]);
            return 2;
        }
    }
    // When the trial run fails, only the comparison is dropped; the engine is still measured.
    if (useTesseract && std::system((tesseract + " --version > /dev/null 2>&1").c_str()) != 0) {
        std::fprintf(stderr, "tesseract not found; run scripts/install-deps or pass --no-tesseract\n");
        useTesseract = false;
    }
    testkit::TempDir dir("lineocr-bench");
    // The path is set before Open so that it is already in place when the module starts.
    engine::OcrSetResourcePath(SKL_RESOURCE_DIR);
    engine::english::EnglishModule::Open(1);
    // Looks up a common word as a probe. A result of -2 is taken to mean that there is no word
    // list, which brings a warning but does not stop the run, so the error rate is then that of
    // uncorrected words.
    if (engine::english::EnglishModule::LookupWord(1, "the", 0xFFFF) == -2)
        std::fprintf(stderr, "no English word list in %s: words are not corrected\n", SKL_RESOURCE_DIR);
    size_t reference = 0, engineErrors = 0, tessErrors = 0;
    double engineMs = 0, tessMs = 0;
    for (int i = 0; i < 20; ++i) {
        // Twenty lines over seven faces: the first six faces get three lines each and the last one
        // two.
        const std::string font = kFonts[i % kFontCount];
        const auto path = testkit::FindFont(font);
        if (path.empty()) {
            std::fprintf(stderr, "font %s missing: run scripts/install-deps\n", font.c_str());
            return 1;
        }
        // The integer division spreads the sizes evenly: i = 0 gives 20, i = 10 gives 20 + 200 /
        // 19 = 30 and i = 19 gives 40.
        const int size = 20 + (i * 20) / 19;  // 20 .. 40 pixels
        const testkit::RenderedText r = testkit::RenderText(path, kLines[i], {size, 8, 128, 0});
        reference += std::strlen(kLines[i]);

        // The engine's time covers packing the bitmap, recognition and collecting the text, but
        // not the rendering or the start of a process.
        const auto t0 = Clock::now();
        const std::string engineText = EngineRead(r.grey);
        engineMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        engineErrors += EditDistance(engineText, std::string(kLines[i]));

        std::string tessText;
        if (useTesseract) {
            const auto bmp = dir.path() / ("line" + std::to_string(i) + ".bmp");
            // Tesseract takes an output name without its ending and adds .txt itself, which is why
            // the result is read from base + ".txt" below.
            const auto base = dir.path() / ("line" + std::to_string(i));
            testkit::WriteBmp(bmp, r.grey);
            const std::string cmd = "OMP_THREAD_LIMIT=1 " + tesseract + " '" + bmp.string() + "' '" + base.string() +
                                    "' -l eng --psm 7 > /dev/null 2>&1";
            // The clock starts after the bitmap is written and stops before the text file is read,
            // so it covers only the shell and tesseract itself.
            const auto t1 = Clock::now();
            const int rc = std::system(cmd.c_str());
            tessMs += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
            // After a failed run tessText stays empty, so the whole line counts as errors and its
            // time still enters the mean.
            if (rc == 0) {
                std::ifstream in(base.string() + ".txt");
                std::stringstream ss;
                ss << in.rdbuf();
                tessText = Trim(ss.str());
            }
            tessErrors += EditDistance(tessText, std::string(kLines[i]));
        }
        if (verbose) {
            std::printf("%-23s %2d px  %s\n  engine:    %s\n", font.c_str(), size, kLines[i], engineText.c_str());
            if (useTesseract) std::printf("  tesseract: %s\n", tessText.c_str());
        }
    }
    engine::english::EnglishModule::Close();
    std::printf("lines 20, characters %zu\n", reference);
    // Errors are pooled over all characters rather than averaged by line, so long lines weigh
    // more. Extra characters are errors too, so the rate can pass 100 %.
    std::printf("engine     CER %6.2f %%  %8.2f ms/line\n", 100.0 * engineErrors / reference, engineMs / 20);
    if (useTesseract)
        std::printf("tesseract  CER %6.2f %%  %8.2f ms/line\n", 100.0 * tessErrors / reference, tessMs / 20);
    return 0;
}
