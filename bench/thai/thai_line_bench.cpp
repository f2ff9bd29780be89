// Thai line recognition: the sentences of sentences.txt beside this file
// (messages of Debian packages' Thai translations), shaped with HarfBuzz in
// the Thai faces kept out of the classifier's training and calibration (Noto
// Sans Thai, Noto Serif Thai) at 16 to 40 pixels, read by `ocrtool line
// IMAGE --lang 32` and by tesseract with its Thai data (`-l tha --psm 7`,
// one thread), one process a line for both, so both times include the
// process start.
//
// usage: thai_line_bench [-j N] [--sets clean,tight,eroded] [--sizes 16,24,...]
//            [--corpus FILE] [--ocrtool PATH] [--resources DIR]
//            [--tesseract PATH] [--no-tesseract] [--keep DIR] [--verbose]
//
// Sets: clean (a white border one em wide), tight (1 pixel of white around
// the ink), eroded (clusters set 2 pixels closer, so they touch, and
// 1-pixel scratches breaking strokes, drawn from a seed). Thai is written
// without spaces between words and SARA AM may be typed as one code or as
// NIKHAHIT and SARA AA: both readings and the reference are compared with
// their spaces removed and SARA AM as one code. Prints per set and size and
// in total the character error rate (edit distance / reference length, in
// code points), the lines that gave no text and the time per line.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/lineocr/bench_inputs.h"
#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/line_conditions.h"
#include "bench/lineocr/line_reads.h"
#include "bench/lineocr/normalise.h"
#include "bench/lineocr/timed_process.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace {

struct SetInfo {
    const char* name;
    lineocr::Condition condition;  // kClean, kCrop or kEroded
};

constexpr SetInfo kSets[] = {
    {"clean", lineocr::Condition::kClean},
    {"tight", lineocr::Condition::kCrop},
    {"eroded", lineocr::Condition::kEroded},
};

// The held-out faces; THAI_FACES=a.ttf,b.ttf reads the lines in those faces
// instead (faces the classifier was not trained on, to look into misreadings
// without looking at the held-out faces' own).
std::vector<std::string> BenchFaces() {
    std::vector<std::string> chosen;
    if (const char* names = std::getenv("THAI_FACES")) {
        std::stringstream list(names);
        for (std::string face; std::getline(list, face, ',');)
            if (!face.empty()) chosen.push_back(face);
    }
    if (!chosen.empty()) return chosen;
    return {"NotoSansThai-Regular.ttf", "NotoSerifThai-Regular.ttf"};
}
const std::vector<std::string> kFaces = BenchFaces();
constexpr int kSmallest = 16, kLargest = 40;

struct Options : lineocr::CommonOptions {
    Options() {
        corpus = THAI_SENTENCES;
        ocrtool = OCRTOOL_PATH;
        resources = SKL_RESOURCE_DIR;
    }
    std::vector<SetInfo> sets{std::begin(kSets), std::end(kSets)};
};

bool ParseOptions(int argc, char** argv, Options* o) {
    return lineocr::ParseOptionsWithSets(argc, argv, o, kSets);
}

// The line as the set has it: shaped (the marks where the face places them
// on their consonant), then framed, cropped or eroded.
testkit::GreyImage RenderThaiLine(const std::string& font, const std::string& text, int size,
                                  lineocr::Condition condition, uint32_t seed) {
    testkit::RenderOptions options{size, size, 128, condition == lineocr::Condition::kEroded ? -2 : 0};
    options.shaped = true;
    options.hinting = testkit::Hinting::kNone;
    const testkit::GreyImage rendered = testkit::RenderText(font, text, options).grey;
    const testkit::GreyImage framed = lineocr::CropToInk(rendered, condition == lineocr::Condition::kCrop ? 1 : size);
    if (condition == lineocr::Condition::kEroded)
        return lineocr::EraseStrokes(framed, size, std::max(2, size / 4), seed);
    return framed;
}

// Spaces dropped, SARA AM written as one code: NIKHAHIT and SARA AA, a
// tone mark between them or not, become the tone mark and SARA AM.
std::u32string Comparable(const std::u32string& text) {
    std::u32string out;
    auto tone = [](char32_t c) { return c >= U'\u0E48' && c <= U'\u0E4B'; };
    for (char32_t c : text) {
        if (c == U' ') continue;
        if (c == U'\u0E32' && !out.empty() && out.back() == U'\u0E4D') {
            out.back() = U'\u0E33';
            continue;
        }
        if (c == U'\u0E32' && out.size() >= 2 && tone(out.back()) && out[out.size() - 2] == U'\u0E4D') {
            out[out.size() - 2] = out.back();
            out.back() = U'\u0E33';
            continue;
        }
        out += c;
    }
    return out;
}

struct Job {
    int set = 0, sentence = 0, size = 0, sizeIndex = 0, face = 0;
    std::string name;
    lineocr::LineRead engine, tesseract;
    std::string error;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: %s [-j N] [--sets clean,tight,eroded] [--sizes 16,24,...] [--corpus FILE]\n"
                     "          [--ocrtool PATH] [--resources DIR] [--tesseract PATH] [--no-tesseract]\n"
                     "          [--keep DIR] [--verbose]\n",
                     argv[0]);
        return 2;
    }
    lineocr::BenchInputs inputs;
    if (!lineocr::PrepareBenchInputs(THAI_TABLES_MANIFEST, o.corpus, o.ocrtool, o.tesseract, &o.useTesseract, &inputs))
        return 1;
    if (o.useTesseract &&
        lineocr::RunTimed({o.tesseract, "--list-langs"}).output.find("\ntha\n") == std::string::npos) {
        std::fprintf(stderr, "tesseract has no 'tha' data: run scripts/install-deps or pass --no-tesseract\n");
        return 1;
    }
    if (!lineocr::FindFaces(kFaces, &inputs.facePaths)) return 1;
    std::vector<std::string> sentences;
    for (const std::string& line : inputs.corpus)
        if (!line.empty() && line[0] != '#') sentences.push_back(line);
    if (sentences.empty()) {
        std::fprintf(stderr, "no sentences in %s\n", o.corpus.c_str());
        return 1;
    }
    std::optional<testkit::TempDir> temp;
    const std::filesystem::path dir = lineocr::WorkFolder(o.keep, "thai-line", &temp);

    // Every sentence in every set, once at its own size from 16 to 40
    // pixels or at every size of --sizes, the faces in turn.
    std::vector<Job> jobs;
    const int count = static_cast<int>(sentences.size());
    const int sizeCount = o.sizes.empty() ? 1 : static_cast<int>(o.sizes.size());
    for (int set = 0; set < static_cast<int>(o.sets.size()); ++set)
        for (int s = 0; s < count; ++s)
            for (int k = 0; k < sizeCount; ++k) {
                Job job;
                job.set = set;
                job.sentence = s;
                job.sizeIndex = k;
                job.size = o.sizes.empty() ? lineocr::SpreadSize(s, count, kSmallest, kLargest)
                                           : o.sizes[k];
                job.face = (s + k) % static_cast<int>(kFaces.size());
                jobs.push_back(job);
            }

    lineocr::RunInParallel(jobs.size(), o.workers, [&](size_t i) {
        Job& job = jobs[i];
        const SetInfo& set = o.sets[job.set];
        char name[128];
        std::snprintf(name, sizeof name, "th-%s-%02d-%02dpx-%s", set.name, job.sentence + 1, job.size,
                      std::filesystem::path(kFaces[job.face]).stem().string().c_str());
        job.name = name;
        const std::filesystem::path image = dir / (job.name + ".bmp");
        const uint32_t seed = 20261213u + 7919u * static_cast<uint32_t>(job.sentence) + static_cast<uint32_t>(job.size);
        lineocr::WriteAndReadLine(
            image.string(),
            [&] {
                testkit::WriteBmp(image, RenderThaiLine(inputs.facePaths[job.face], sentences[job.sentence], job.size,
                                                        set.condition, seed));
            },
            !o.keep.empty(), o.ocrtool, "32", o.resources, o.useTesseract, o.tesseract, "tha", &job.engine,
            &job.tesseract, &job.error);
    });

    if (lineocr::ReportFirstJobError(jobs)) return 1;
    std::vector<lineocr::LineTally> sets(o.sets.size()), sizes(static_cast<size_t>(sizeCount));
    lineocr::LineTally all;
    std::vector<std::string> misreads;
    for (const Job& job : jobs) {
        const std::u32string ref = Comparable(lineocr::Normalise(sentences[job.sentence]));
        lineocr::LineRead engine = job.engine, tesseract = job.tesseract;
        engine.text = Comparable(engine.text);
        tesseract.text = Comparable(tesseract.text);
        const size_t engineErrors = EditDistance(engine.text, ref);
        const size_t tessErrors = o.useTesseract ? EditDistance(tesseract.text, ref) : 0;
        sets[job.set].Add(engine, tesseract, ref.size(), engineErrors, tessErrors);
        sizes[job.sizeIndex].Add(engine, tesseract, ref.size(), engineErrors, tessErrors);
        all.Add(engine, tesseract, ref.size(), engineErrors, tessErrors);
        if (o.verbose && (engineErrors != 0 || tessErrors != 0))
            misreads.push_back(job.name + "\n  text:      " + lineocr::EncodeUtf8(ref) +
                               "\n  engine:    " + lineocr::EncodeUtf8(engine.text) +
                               (o.useTesseract ? "\n  tesseract: " + lineocr::EncodeUtf8(tesseract.text) : ""));
    }
    std::printf("%d sentences; faces", count);
    for (const std::string& f : kFaces) std::printf(" %s", std::filesystem::path(f).stem().string().c_str());
    std::printf(", one a line in turn; %s\n", o.sizes.empty() ? "16-40 px, one size a sentence" : "every size given");
    std::printf("engine: %s line IMAGE --lang 32", std::filesystem::path(o.ocrtool).filename().string().c_str());
    if (o.useTesseract) std::printf("; %s -l tha --psm 7, OMP_THREAD_LIMIT=1", inputs.tessVersion.c_str());
    std::printf("; %d workers\n", o.workers);
    std::printf("CER = edit distance / reference length, spaces removed and SARA AM as one code; empty = no text\n\n");
    lineocr::PrintTallyHeader("set", o.useTesseract);
    for (size_t s = 0; s < o.sets.size(); ++s) lineocr::PrintTallyRow(o.sets[s].name, sets[s], o.useTesseract);
    lineocr::PrintTallyRow("all", all, o.useTesseract);
    if (!o.sizes.empty()) {
        std::printf("\n");
        lineocr::PrintTallyHeader("size", o.useTesseract);
        for (int k = 0; k < sizeCount; ++k) {
            char label[32];
            std::snprintf(label, sizeof label, "%2d px", o.sizes[k]);
            lineocr::PrintTallyRow(label, sizes[static_cast<size_t>(k)], o.useTesseract);
        }
    }
    if (o.verbose) {
        std::printf("\n");
        for (const std::string& m : misreads) std::printf("%s\n", m.c_str());
    }
    return 0;
}
