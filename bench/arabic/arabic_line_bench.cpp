// Arabic line recognition on lines that hold Latin words and numbers and on
// Arabic lines drawn clean, tight and eroded (sentences.txt beside this
// file): each sentence laid out right to left as a reader sees it (the
// Arabic words shaped in Noto Naskh Arabic or Noto Sans Arabic, the Latin
// words and numbers in DejaVu Sans, left to right), 16 to 40 pixels, and read by `ocrtool line IMAGE --lang 28` and by
// tesseract (`-l ara+eng --psm 7`, one thread), one process a line for both.
//
// usage: arabic_line_bench [-j N] [--sets mixed,clean,tight,eroded] [--sizes 20,28,...] [--corpus FILE]
//            [--ocrtool PATH] [--resources DIR] [--tesseract PATH] [--no-tesseract]
//            [--keep DIR] [--verbose] [--faces A.ttf,B.ttf,...]
//
// Prints per set and face the character error rate (edit distance /
// reference length, in code points, both texts in reading order), the
// lines that gave no text, the wall and CPU time per line, and the share of
// the Latin words and numbers read right (found whole in what was read).
// Until the Arabic module is built into the engine the bench says so and
// measures tesseract alone.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/lineocr/bench_inputs.h"
#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/line_reads.h"
#include "bench/lineocr/normalise.h"
#include "bench/lineocr/timed_process.h"
#include "testkit/bmp_writer.h"
#include "testkit/page_render.h"
#include "testkit/temp_dir.h"

namespace {

// The sets of the bench: the mixed lines, and Arabic lines without Latin
// words drawn three ways: clean (a border one em wide), tight (one pixel of
// white around the ink) and eroded (glyphs 2 px closer than the face sets
// them, two 1-px white scratches across the line).
enum class Style { kClean, kTight, kEroded };
struct SetInfo {
    const char* name;
    const char* section;  // of the sentence file
    int smallest, largest;
    Style style = Style::kClean;
};
constexpr SetInfo kSets[] = {{"mixed", "mixed", 20, 40},
                             {"clean", "arabic", 16, 40, Style::kClean},
                             {"tight", "arabic", 16, 40, Style::kTight},
                             {"eroded", "arabic", 16, 40, Style::kEroded}};

constexpr const char* kArabicFaces[] = {"NotoNaskhArabic-Regular.ttf", "NotoSansArabic-Regular.ttf"};
constexpr const char* kLatinFace = "DejaVuSans.ttf";

struct Options : lineocr::CommonOptions {
    Options() {
        corpus = ARABIC_SENTENCES;
        ocrtool = OCRTOOL_PATH;
        resources = SKL_RESOURCE_DIR;
    }
    std::vector<SetInfo> sets{std::begin(kSets), std::end(kSets)};
    // Faces named with --faces: every sentence drawn in each of them (at
    // each size) instead of the two Arabic faces taken in turn.
    std::vector<std::string> faces;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    // --faces is taken out first; the rest are the common options and --sets.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string(argv[i]) == "--faces") {
            if (i + 1 >= argc) return false;
            std::stringstream list(argv[++i]);
            for (std::string face; std::getline(list, face, ',');)
                if (!face.empty()) o->faces.push_back(face);
            if (o->faces.empty()) return false;
            continue;
        }
        rest.push_back(argv[i]);
    }
    return lineocr::ParseOptionsWithSets(static_cast<int>(rest.size()), rest.data(), o, kSets);
}

// The sentence file's sections ("[name]" opens one; '#' starts a comment).
bool ReadSections(const std::string& file, std::map<std::string, std::vector<std::string>>* sections) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        if (section.empty()) {
            std::fprintf(stderr, "%s: a sentence before any section\n", file.c_str());
            return false;
        }
        (*sections)[section].push_back(line);
    }
    return true;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool IsLatinWord(const std::string& word) {
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return c > 0 && std::isalnum(static_cast<unsigned char>(c)); });
}

// Draws the sentence as it reads on paper: its words from the right edge
// leftward, a Latin word or number left to right within, consecutive Latin
// words as one left-to-right run; a white border one em wide around the ink.
testkit::GreyImage RenderMixedLine(const std::string& arabicFace, const std::string& latinFace,
                                   const std::string& sentence, int size, Style style, unsigned seed) {
    const std::vector<std::string> words = Words(sentence);
    // Runs in reading order: Arabic words alone, Latin words together.
    std::vector<std::pair<bool, std::string>> runs;
    for (const std::string& w : words) {
        const bool latin = IsLatinWord(w);
        if (latin && !runs.empty() && runs.back().first) {
            runs.back().second += " " + w;
        } else {
            runs.emplace_back(latin, w);
        }
    }
    const int space = std::max(4, size / 3);
    std::vector<int> widths;
    int total = 0;
    for (const auto& [latin, text] : runs) {
        widths.push_back(testkit::ShapedAdvance(latin ? latinFace : arabicFace, text, size));
        total += widths.back() + space;
    }
    const int margin = style == Style::kTight ? 1 : size;
    const int tracking = style == Style::kEroded ? -2 : 0;
    testkit::PageComposer page(total + 4 * size, 5 * size);
    const int baseline = 3 * size;
    int right = total + 2 * size;
    for (size_t i = 0; i < runs.size(); ++i) {
        right -= widths[i];
        page.AddLine(runs[i].first ? latinFace : arabicFace, runs[i].second, size, right, baseline, 0, 0, tracking);
        right -= space;
    }
    testkit::GreyImage grey = page.Finish(0.0, 1).grey;
    int left = grey.width, top = grey.height, rightInk = -1, bottom = -1;
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            if (grey.at(x, y) < 128) {
                left = std::min(left, x), rightInk = std::max(rightInk, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (rightInk < 0) return grey;
    if (style == Style::kEroded) {
        // Two scratches from the left edge of the ink to the right, each at
        // a row inside the ink, one pixel of paper wide.
        unsigned state = seed * 2654435761u + 1;
        auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
        for (int k = 0; k < 2; ++k) {
            const int y0 = top + static_cast<int>(next() % static_cast<unsigned>(bottom - top + 1));
            const int y1 = top + static_cast<int>(next() % static_cast<unsigned>(bottom - top + 1));
            for (int x = left; x <= rightInk; ++x) {
                const int y = y0 + (y1 - y0) * (x - left) / std::max(1, rightInk - left);
                grey.pixels[static_cast<size_t>(y) * grey.width + x] = 255;
            }
        }
    }
    testkit::GreyImage out;
    out.width = rightInk - left + 1 + 2 * margin;
    out.height = bottom - top + 1 + 2 * margin;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= rightInk; ++x)
            out.pixels[static_cast<size_t>(y - top + margin) * out.width + (x - left + margin)] = grey.at(x, y);
    return out;
}

// Latin words and numbers of the reference found whole among the words
// read, each found word used once.
size_t LatinWordsRead(const std::string& reference, const std::u32string& read, size_t* total) {
    std::vector<std::string> got = Words(lineocr::EncodeUtf8(read));
    size_t right = 0;
    for (const std::string& w : Words(reference)) {
        if (!IsLatinWord(w)) continue;
        ++*total;
        const auto found = std::find(got.begin(), got.end(), w);
        if (found != got.end()) {
            ++right;
            got.erase(found);
        }
    }
    return right;
}

// Directional marks a reader may put around the Latin words of a
// right-to-left line carry no text: both readers' output is compared
// without them.
std::u32string WithoutDirectionMarks(std::u32string text) {
    const auto mark = [](char32_t c) {
        return c == U'\u200E' || c == U'\u200F' || c == U'\u061C' || (c >= U'\u202A' && c <= U'\u202E') ||
               (c >= U'\u2066' && c <= U'\u2069');
    };
    text.erase(std::remove_if(text.begin(), text.end(), mark), text.end());
    return text;
}

struct Job {
    int set = 0, sentence = 0, size = 0, face = 0;
    std::string name;
    lineocr::LineRead engine, tesseract;
    std::string error;
};

struct LatinTally {
    size_t total = 0, right[2] = {0, 0};
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(
            stderr,
            "usage: %s [-j N] [--sets mixed,clean,tight,eroded] [--sizes 20,28,...] [--corpus FILE] [--ocrtool PATH]\n"
            "          [--resources DIR] [--tesseract PATH] [--no-tesseract] [--keep DIR] [--verbose]\n"
            "          [--faces A.ttf,B.ttf,...]   (every sentence in every face named)\n",
            argv[0]);
        return 2;
    }
    std::map<std::string, std::vector<std::string>> sections;
    if (!ReadSections(o.corpus, &sections)) return 1;
    if (!lineocr::OcrtoolPresent(o.ocrtool)) return 1;
    std::vector<std::string> faces;
    const bool everyFace = !o.faces.empty();
    if (!everyFace) o.faces.assign(std::begin(kArabicFaces), std::end(kArabicFaces));
    if (!lineocr::FindFaces(o.faces, &faces)) return 1;
    std::vector<std::string> latin;
    if (!lineocr::FindFaces({kLatinFace}, &latin)) return 1;
    std::string tessVersion;
    if (o.useTesseract) {
        tessVersion = lineocr::TesseractVersion(o.tesseract);
        if (tessVersion.empty()) return 1;
        const lineocr::ProcessResult langs = lineocr::RunTimed({o.tesseract, "--list-langs"});
        if (langs.output.find("\nara") == std::string::npos) {
            std::fprintf(stderr, "tesseract has no 'ara' data: run scripts/install-deps or pass --no-tesseract\n");
            return 1;
        }
    }
    // Whether this build reads Arabic lines at all.
    const lineocr::ProcessResult languages = lineocr::RunTimed({o.ocrtool, "languages"});
    const bool engineReads = languages.output.find("the Arabic module is not built") == std::string::npos;
    if (!engineReads)
        std::printf(
            "the Arabic module is not built into this engine: its lines are not read, tesseract alone is measured\n");
    if (!engineReads && !o.useTesseract) return 0;

    std::optional<testkit::TempDir> temp;
    const std::filesystem::path dir = lineocr::WorkFolder(o.keep, "arabic-line", &temp);

    std::vector<Job> jobs;
    std::vector<const std::vector<std::string>*> sentences;
    for (int set = 0; set < static_cast<int>(o.sets.size()); ++set) {
        const auto found = sections.find(o.sets[set].section);
        if (found == sections.end() || found->second.empty()) {
            std::fprintf(stderr, "no [%s] sentences in %s\n", o.sets[set].section, o.corpus.c_str());
            return 1;
        }
        sentences.push_back(&found->second);
        const int count = static_cast<int>(found->second.size());
        const int sizeCount = o.sizes.empty() ? 1 : static_cast<int>(o.sizes.size());
        for (int s = 0; s < count; ++s) {
            for (int k = 0; k < sizeCount; ++k)
                for (int f = 0; f < (everyFace ? static_cast<int>(faces.size()) : 1); ++f) {
                    Job job;
                    job.set = set;
                    job.sentence = s;
                    const SetInfo& info = o.sets[set];
                    job.size = o.sizes.empty()
                                   ? lineocr::SpreadSize(s, count, info.smallest, info.largest)
                                   : o.sizes[k];
                    job.face = everyFace ? f : (s + k) % static_cast<int>(faces.size());
                    jobs.push_back(job);
                }
        }
    }

    lineocr::RunInParallel(jobs.size(), o.workers, [&](size_t i) {
        Job& job = jobs[i];
        char name[128];
        std::snprintf(name, sizeof name, "%s-%02d-%02dpx-%s", o.sets[job.set].name, job.sentence + 1, job.size,
                      std::filesystem::path(faces[job.face]).stem().string().c_str());
        job.name = name;
        const std::filesystem::path image = dir / (job.name + ".bmp");
        try {
            testkit::WriteBmp(
                image, RenderMixedLine(faces[job.face], latin[0], (*sentences[job.set])[job.sentence], job.size,
                                       o.sets[job.set].style, static_cast<unsigned>(job.sentence * 64 + job.size)));
        } catch (const std::exception& e) {
            job.error = e.what();
            return;
        }
        if (engineReads) {
            job.engine =
                lineocr::ReadLine({o.ocrtool, "line", image.string(), "--lang", "28", "--resources", o.resources});
            job.engine.text = WithoutDirectionMarks(job.engine.text);
        }
        if (o.useTesseract) {
            job.tesseract = lineocr::ReadLine({o.tesseract, image.string(), "stdout", "-l", "ara+eng", "--psm", "7"},
                                              {"OMP_THREAD_LIMIT=1"});
            job.tesseract.text = WithoutDirectionMarks(job.tesseract.text);
        }
        if (o.keep.empty()) std::filesystem::remove(image);
    });

    std::vector<lineocr::LineTally> perSet(o.sets.size()), perFace(faces.size());
    std::vector<LatinTally> latinSet(o.sets.size()), latinFace(faces.size());
    lineocr::LineTally all;
    LatinTally latinAll;
    std::vector<std::string> misreads;
    for (const Job& job : jobs) {
        if (!job.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", job.name.c_str(), job.error.c_str());
            return 1;
        }
        const std::string& sentence = (*sentences[job.set])[job.sentence];
        const std::u32string ref = lineocr::Normalise(sentence);
        // Without the module every line is an empty reading: all its
        // characters lost.
        const size_t engineErrors = EditDistance(job.engine.text, ref);
        const size_t tessErrors = o.useTesseract ? EditDistance(job.tesseract.text, ref) : 0;
        for (lineocr::LineTally* t : {&perSet[job.set], &perFace[job.face], &all})
            t->Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        size_t total = 0;
        const size_t engineRight = LatinWordsRead(sentence, job.engine.text, &total);
        total = 0;
        const size_t tessRight = LatinWordsRead(sentence, job.tesseract.text, &total);
        for (LatinTally* t : {&latinSet[job.set], &latinFace[job.face], &latinAll}) {
            t->total += total;
            t->right[0] += engineRight;
            t->right[1] += tessRight;
        }
        if (o.verbose && (engineErrors != 0 || tessErrors != 0))
            misreads.push_back(
                job.name + "\n  text:      " + lineocr::EncodeUtf8(ref) +
                "\n  engine:    " + lineocr::EncodeUtf8(job.engine.text) +
                (o.useTesseract ? "\n  tesseract: " + lineocr::EncodeUtf8(job.tesseract.text) : std::string()));
    }

    std::printf("engine: %s line IMAGE --lang 28%s", std::filesystem::path(o.ocrtool).filename().string().c_str(),
                engineReads ? "" : " (not read: no Arabic module)");
    if (o.useTesseract) std::printf("; %s -l ara+eng --psm 7, OMP_THREAD_LIMIT=1", tessVersion.c_str());
    std::printf("; %d workers\n", o.workers);
    std::printf(
        "CER = edit distance / reference length, in reading order; empty = no text;\n"
        "ms/line = wall time of the process; Latin = Latin words and numbers read whole\n\n");
    lineocr::PrintTallyHeader("set, face", o.useTesseract);
    const auto latinRow = [&](const char* label, const LatinTally& t) {
        const auto share = [&](size_t right) { return t.total == 0 ? 0.0 : 100.0 * right / t.total; };
        std::printf("%-22s Latin words %3zu | engine %6.2f %% | tesseract %6.2f %%\n", label, t.total,
                    share(t.right[0]), share(t.right[1]));
    };
    for (size_t s = 0; s < o.sets.size(); ++s) lineocr::PrintTallyRow(o.sets[s].name, perSet[s], o.useTesseract);
    for (size_t f = 0; f < faces.size(); ++f)
        lineocr::PrintTallyRow(std::filesystem::path(faces[f]).stem().string().c_str(), perFace[f], o.useTesseract);
    lineocr::PrintTallyRow("all", all, o.useTesseract);
    std::printf("\n");
    for (size_t s = 0; s < o.sets.size(); ++s) latinRow(o.sets[s].name, latinSet[s]);
    for (size_t f = 0; f < faces.size(); ++f)
        latinRow(std::filesystem::path(faces[f]).stem().string().c_str(), latinFace[f]);
    latinRow("all", latinAll);
    if (o.verbose) {
        std::printf("\n");
        for (const std::string& m : misreads) std::printf("%s\n", m.c_str());
    }
    return 0;
}
