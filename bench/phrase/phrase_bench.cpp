// Single-phrase strips read by `ocrtool phrase IMAGE --lang 5` and by
// tesseract (`-l eng --psm 7`) on the same images: the character error rate
// of the central line and the time per strip, process start included. The
// Thai and Arabic sets (bench/phrase/script_sets.h) add the scan-eye
// grouping's own figures.
//
//   phrase_bench [--sets latin,thai,arabic] [--lines N] [--sizes 24,32]
//                [--ocrtool PATH] [--resources DIR] [--tesseract PATH]
//                [--no-tesseract] [--keep DIR] [--verbose]
//
// Each strip holds one corpus line in a held-out face, the cut ends of the
// lines above and below, a bar at the right border and specks
// (testkit/strip_render.h). Only the central line counts as the truth, so
// text that a program reads from the neighbours counts as errors.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/timed_process.h"
#include "bench/phrase/script_sets.h"
#include "testkit/bmp_writer.h"
#include "testkit/strip_render.h"
#include "testkit/temp_dir.h"

namespace {

// RunLatin hands these out in turn by strip index, so their order decides which strip gets which
// face. Each one has to be found, or the Latin set ends before it renders anything.
const char* const kFaces[] = {"Carlito-Regular.ttf", "OpenSans-Regular.ttf", "NotoSans-Regular.ttf",
                              "Caladea-Regular.ttf"};

struct Options {
    std::vector<std::string> sets = {"latin", "thai", "arabic"};
    size_t lines = 30;
    std::vector<int> sizes = {24, 32};
    std::string ocrtool = OCRTOOL_PATH;
    std::string resources = SKL_RESOURCE_DIR;
    std::string tesseract = "tesseract";
    bool useTesseract = true;
    // While this is empty, the Latin strips go to a temporary folder.
    std::string keep;
    bool verbose = false;
};

// Reduces a program's output to the text that is scored. Without a newline, find gives npos and
// substr takes the whole output. Only the ends are trimmed, since spaces inside the line count in
// the comparison. An output that starts with a newline yields an empty string, even if text
// follows.
std::string FirstLine(const std::string& output) {
    std::string line = output.substr(0, output.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    while (!line.empty() && line.front() == ' ') line.erase(line.begin());
    return line;
}

// Running totals for one program over all strips of a run. Errors and characters are summed before
// they are divided, so a long line weighs more than a short one: 1 error in 10 characters and 2 in
// 50 give 3 / 60, or 5.00 %, not the mean of 10 % and 4 %.
struct Tally {
    size_t errors = 0, chars = 0, failures = 0, strips = 0;
    double wallMs = 0;
    void Add(const lineocr::ProcessResult& r, const std::string& read, const std::string& truth) {
        ++strips;
        chars += truth.size();
        errors += EditDistance(read, truth);
        wallMs += r.wallMs;
        // A failed run still adds its errors and its time above, so failing on hard strips doesn't
        // improve the error rate.
        if (r.exitStatus != 0) ++failures;
    }
    void Print(const char* name) const {
        std::printf("%-10s CER %6.2f %%  (%zu errors / %zu chars)  %7.1f ms per strip  %zu without text\n", name,
                    chars > 0 ? 100.0 * static_cast<double>(errors) / static_cast<double>(chars) : 0.0, errors, chars,
                    strips > 0 ? wallMs / static_cast<double>(strips) : 0.0, failures);
    }
};

// Fills o over its defaults and returns false on an unknown argument. An option that needs a value
// but stands last fails its hasValue test and falls through to the same rejection. Options before
// the bad one have already been stored by then.
bool Parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--sets" && hasValue) {
            // A given list replaces the default instead of extending it. An empty value leaves the
            // list empty, which the final check rejects.
            o->sets.clear();
            std::stringstream in(argv[++i]);
            for (std::string set; std::getline(in, set, ',');) o->sets.push_back(set);
        } else if (a == "--lines" && hasValue) {
            o->lines = static_cast<size_t>(std::atoi(argv[++i]));
        } else if (a == "--sizes" && hasValue) {
            o->sizes.clear();
            std::stringstream in(argv[++i]);
            for (std::string s; std::getline(in, s, ',');) o->sizes.push_back(std::atoi(s.c_str()));
        } else if (a == "--ocrtool" && hasValue) {
            o->ocrtool = argv[++i];
        } else if (a == "--resources" && hasValue) {
            o->resources = argv[++i];
        } else if (a == "--tesseract" && hasValue) {
            o->tesseract = argv[++i];
        } else if (a == "--no-tesseract") {
            o->useTesseract = false;
        } else if (a == "--keep" && hasValue) {
            o->keep = argv[++i];
        } else if (a == "--verbose") {
            o->verbose = true;
        } else {
            return false;
        }
    }
    return !o->sizes.empty() && !o->sets.empty();
}

// Returns 0 after printing the totals, or 2 if a face or tesseract is missing. Both checks come
// before the first strip, so a long run can't stop halfway for either reason.
int RunLatin(const Options& o) {
    std::vector<std::string> corpus;
    {
        std::ifstream in(LINEOCR_CORPUS);
        // Takes the first lines that fit, in corpus order. Skipped lines don't count towards the
        // limit.
        for (std::string line; std::getline(in, line) && corpus.size() < o.lines;) {
            // Strips hold a phrase, not a page-wide line.
            if (!line.empty() && line.size() <= 40) corpus.push_back(line);
        }
    }
    std::vector<std::filesystem::path> faces;
    for (const char* face : kFaces) {
        const auto path = testkit::FindFont(face);
        if (path.empty()) {
            std::fprintf(stderr, "%s is not installed; run scripts/install-deps\n", face);
            return 2;
        }
        faces.push_back(path);
    }
    // A cheap call that only shows whether the program starts.
    if (o.useTesseract && lineocr::RunTimed({o.tesseract, "--version"}).exitStatus != 0) {
        std::fprintf(stderr, "tesseract not found; pass --no-tesseract or install it\n");
        return 2;
    }
    testkit::TempDir temp;
    const std::filesystem::path folder = o.keep.empty() ? temp.path() : std::filesystem::path(o.keep);
    std::filesystem::create_directories(folder);

    Tally engine, tesseract;
    size_t index = 0;
    for (int size : o.sizes) {
        for (size_t i = 0; i < corpus.size(); ++i, ++index) {
            const std::filesystem::path& face = faces[index % faces.size()];
            testkit::StripOptions options;
            options.pixelSize = size;
            // Cycles through 0.45 to 0.65 in five steps. As 4 faces and 5 fills share no factor,
            // 20 successive strips cover every pairing.
            options.fill = 0.45 + 0.05 * static_cast<double>(index % 5);
            options.above = corpus[(i + 1) % corpus.size()];
            options.below = corpus[(i + 2) % corpus.size()];
            // Depends only on the index, so the same arguments give each strip the same seed on
            // every run.
            options.seed = static_cast<unsigned>(index + 1);
            const testkit::Strip strip = testkit::RenderStrip(face, corpus[i], options);
            const std::filesystem::path image = folder / ("strip" + std::to_string(index) + ".bmp");
            testkit::WriteBmp(image, strip.grey);

            const lineocr::ProcessResult ours =
                lineocr::RunTimed({o.ocrtool, "phrase", image.string(), "--lang", "5", "--resources", o.resources});
            const std::string ourText = FirstLine(ours.output);
            engine.Add(ours, ourText, corpus[i]);
            std::string theirText;
            if (o.useTesseract) {
                // Page segmentation mode 7 treats the image as a single text line, and the OpenMP
                // limit keeps tesseract to one thread.
                const lineocr::ProcessResult theirs = lineocr::RunTimed(
                    {o.tesseract, image.string(), "stdout", "-l", "eng", "--psm", "7"}, {"OMP_THREAD_LIMIT=1"});
                theirText = FirstLine(theirs.output);
                tesseract.Add(theirs, theirText, corpus[i]);
            }
            // Without tesseract theirText stays empty, so it is compared only when tesseract ran;
            // otherwise every strip would be listed as a mismatch.
            if (o.verbose && (ourText != corpus[i] || (o.useTesseract && theirText != corpus[i]))) {
                std::printf("%s (%d px, %s)\n  truth:     %s\n  ocrtool:   %s\n", image.filename().c_str(), size,
                            face.filename().c_str(), corpus[i].c_str(), ourText.c_str());
                if (o.useTesseract) std::printf("  tesseract: %s\n", theirText.c_str());
            }
        }
    }
    std::printf("%zu strips (%zu lines x %zu sizes), faces", engine.strips, corpus.size(), o.sizes.size());
    for (const auto& f : faces) std::printf(" %s", f.filename().c_str());
    std::printf("\n");
    engine.Print("ocrtool");
    if (o.useTesseract) tesseract.Print("tesseract");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: phrase_bench [--sets latin,thai,arabic] [--lines N] [--sizes 24,32] [--ocrtool PATH]\n"
                     "                    [--resources DIR] [--tesseract PATH] [--no-tesseract] [--keep DIR]\n"
                     "                    [--verbose]\n");
        return 2;
    }
    int status = 0;
    for (const std::string& set : o.sets) {
        if (set == "latin") {
            // A failed set marks the exit status, but the remaining sets still run and a later
            // success doesn't clear it.
            if (RunLatin(o) != 0) status = 2;
            continue;
        }
        // Script sets take their own options type, so a new field in Options reaches them only if
        // it is copied here too.
        phrase::SetOptions options;
        options.lines = o.lines;
        options.sizes = o.sizes;
        options.ocrtool = o.ocrtool;
        options.resources = o.resources;
        options.tesseract = o.tesseract;
        options.useTesseract = o.useTesseract;
        options.keep = o.keep;
        options.verbose = o.verbose;
        if (!phrase::RunScriptSet(set, options)) status = 2;
    }
    return status;
}
