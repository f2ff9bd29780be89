// English line recognition on a corpus of ordinary English lines, read by
// `ocrtool line IMAGE --lang 5` and by tesseract (`-l eng --psm 7`, one
// thread) side by side, one process a line for both, so both times include
// the process start. The lines are rendered in faces kept out of the
// classifier's training and calibration (README.md beside this file) at
// 12 to 40 pixels, clean, degraded (blur, grey paper, noise) and cropped
// tightly.
//
// usage: lineocr_corpus_bench [-j N] [--all-faces] [--sizes 12,16,...]
//            [--conditions clean,blur,...] [--corpus FILE] [--ocrtool PATH]
//            [--resources DIR] [--tesseract PATH] [--no-tesseract]
//            [--keep DIR] [--verbose]
//
// Prints, per set (a size and a condition, all faces pooled) and per face,
// the character error rate (edit distance / reference length, in code
// points), the lines that gave no text, and the wall and CPU time per line.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/lineocr/bench_inputs.h"
#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/evaluation_faces.h"
#include "bench/lineocr/ligature_words.h"
#include "bench/lineocr/line_conditions.h"
#include "bench/lineocr/line_reads.h"
#include "bench/lineocr/normalise.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace {

// Builds the whole job list first, lets the workers draw and read one image a job, and tallies
// only after they have all finished. Jobs hold indices into the set, corpus and face lists, so
// those lists must keep their order for the whole run. The tally loop is sequential and follows
// the job list, so the report's order does not depend on which worker finished first. A drawing
// failure is stored in its job and ends the run with 1 before any table is printed.
const int kDefaultSizes[] = {12, 16, 20, 24, 32, 40};
const int kScreenSizes[] = {11, 12, 13, 14, 15, 16};
// The usage text also names eroded, which is not in this list and so runs only when --conditions
// asks for it.
const lineocr::ConditionInfo kDefaultConditions[] = {
    {lineocr::Condition::kClean, "clean"},       {lineocr::Condition::kBlur, "blur"},
    {lineocr::Condition::kGrey, "grey"},         {lineocr::Condition::kNoise, "noise"},
    {lineocr::Condition::kTight, "tight"},       {lineocr::Condition::kCrop, "crop"},
    {lineocr::Condition::kTypeset, "typeset"},   {lineocr::Condition::kScreen, "screen"},
    {lineocr::Condition::kDegraded, "degraded"},
};

// The constructor sets the inherited fields, which default member initialisers here cannot reach.
// Parsing writes over these values, so an option left out keeps its default.
struct Options : lineocr::CommonOptions {
    Options() {
        corpus = LINEOCR_CORPUS;
        ocrtool = OCRTOOL_PATH;
        resources = SKL_RESOURCE_DIR;
        sizes.assign(std::begin(kDefaultSizes), std::end(kDefaultSizes));
    }
    // This decides how many faces read each line in a set, while faces and listedFaces decide
    // which faces take part.
    bool allFaces = false;
    lineocr::FaceChoice faces = lineocr::FaceChoice::kAll;
    std::vector<std::string> listedFaces;  // --faces A.otf,B.ttf
    std::vector<int> screenSizes{std::begin(kScreenSizes), std::end(kScreenSizes)};
    std::vector<lineocr::ConditionInfo> conditions{std::begin(kDefaultConditions), std::end(kDefaultConditions)};
};

// A set: a condition at a size.
struct Set {
    lineocr::ConditionInfo condition;
    int size;
};

// set, line and face are chosen when the list is built and index setList, corpus and faceNames;
// the worker fills in the rest. Without tesseract its read keeps its default value.
struct Job {
    int set = 0, line = 0, face = 0;
    std::string name;  // image file stem
    lineocr::LineRead engine, tesseract;
    // Empty when the image was drawn and written; otherwise neither reader ran for this job.
    std::string error;  // rendering failure
};

using lineocr::Normalise;

// Returns false on the first argument it cannot use, and main then prints the usage and exits with
// 2. The common parser goes first: a negative result is an error, a positive one means it took the
// option, and zero leaves the argument to the tests below. It gets the address of i so that it can
// step over a value.
bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const int common = lineocr::ParseCommonOption(argc, argv, &i, o);
        if (common < 0) return false;
        if (common > 0) continue;
        const std::string a = argv[i];
        // An option that needs a value but stands last matches no branch with hasValue and ends in
        // the final else as an error.
        const bool hasValue = i + 1 < argc;
        if (a == "--all-faces") {
            o->allFaces = true;
        } else if (a == "--faces" && hasValue) {
            if (!lineocr::ParseFaceChoice(argv[++i], &o->faces, &o->listedFaces)) return false;
        } else if (a == "--screen-sizes" && hasValue) {
            o->screenSizes = lineocr::ParseSizes(argv[++i]);
            // An empty list would leave the screen condition with no sets at all.
            if (o->screenSizes.empty()) return false;
        } else if (a == "--conditions" && hasValue) {
            o->conditions = lineocr::ParseNames(argv[++i], lineocr::kAllConditions);
            if (o->conditions.empty()) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(
            stderr,
            "usage: %s [-j N] [--all-faces] [--faces evaluation|check|all|A.otf,B.ttf,...] [--sizes 12,16,...]\n"
            "          [--screen-sizes 11,12,...]\n"
            "          [--conditions clean,blur,grey,noise,tight,crop,typeset,screen,degraded,eroded]\n"
            "          [--corpus FILE] [--ocrtool PATH] [--resources DIR] [--tesseract PATH]\n"
            "          [--no-tesseract] [--keep DIR] [--verbose]\n",
            argv[0]);
        return 2;
    }
    lineocr::BenchInputs inputs;
    // useTesseract is passed by address and may change here, so code that depends on it has to
    // come after this call.
    if (!lineocr::PrepareBenchInputs(ENGLISH_TABLES_MANIFEST, o.corpus, o.ocrtool, o.tesseract, &o.useTesseract,
                                     &inputs))
        return 1;
    const std::vector<std::string>& corpus = inputs.corpus;
    // Index f means the same face in faceNames, facePaths and the per-face tallies. The rotation
    // below divides by the number of faces, so the list needs at least one.
    const std::vector<std::string> faceNames = lineocr::ChosenFaces(o.faces, o.listedFaces);
    std::vector<std::string> facePaths;
    if (!lineocr::FindFaces(faceNames, &facePaths)) return 1;
    const int kFaceCount = static_cast<int>(faceNames.size());
    const auto faceStem = [&](int f) { return std::filesystem::path(faceNames[f]).stem().string(); };
    const std::string& tessVersion = inputs.tessVersion;

    // Declared in main's scope so that what WorkFolder puts in it lasts beyond the last job that
    // writes to dir.
    std::optional<testkit::TempDir> temp;
    const std::filesystem::path dir = lineocr::WorkFolder(o.keep, "lineocr-corpus", &temp);

    // Sets are a size and a condition. Each set reads every corpus line once,
    // in the faces taken in turn (shifted from set to set so every line meets
    // every face), or in every face with --all-faces.
    // The screen condition takes the sizes of screen text.
    std::vector<Set> setList;
    // The sizes run fastest, so the sets of one condition are neighbours in the tables. With the
    // defaults, sets 0 to 5 are clean at 12 to 40 pixels and set 6 is blur at 12; eight conditions
    // at six sizes and screen at its own six make 54 sets.
    for (const lineocr::ConditionInfo& condition : o.conditions)
        for (int size : condition.condition == lineocr::Condition::kScreen ? o.screenSizes : o.sizes)
            setList.push_back({condition, size});
    std::vector<Job> jobs;
    const int setCount = static_cast<int>(setList.size());
    for (int set = 0; set < setCount; ++set) {
        for (int line = 0; line < static_cast<int>(corpus.size()); ++line) {
            for (int k = 0; k < (o.allFaces ? kFaceCount : 1); ++k) {
                Job job;
                job.set = set;
                job.line = line;
                job.face = o.allFaces ? k : (line + set) % kFaceCount;
                jobs.push_back(job);
            }
        }
    }
    const auto setCondition = [&](int set) { return setList[set].condition; };
    const auto setSize = [&](int set) { return setList[set].size; };

    std::atomic<size_t> done{0};
    // Each call writes only to its own element of jobs, so the results need no lock. The vector
    // must not grow while this runs, since the calls hold references into it.
    lineocr::RunInParallel(jobs.size(), o.workers, [&](size_t i) {
        Job& job = jobs[i];
        const int size = setSize(job.set);
        const lineocr::ConditionInfo condition = setCondition(job.set);
        char name[128];
        std::snprintf(name, sizeof name, "%02dpx-%s-%s-%03d", size, condition.name, faceStem(job.face).c_str(),
                      job.line + 1);
        // Set before drawing, because the tally loop prints it with the error if drawing throws.
        job.name = name;
        const std::filesystem::path image = dir / (job.name + ".bmp");
        try {
            const uint32_t seed = 20261212u + 7919u * static_cast<uint32_t>(job.set) +
                                  104729u * static_cast<uint32_t>(job.line) + static_cast<uint32_t>(job.face);
            testkit::WriteBmp(
                image, lineocr::RenderLine(facePaths[job.face], corpus[job.line], size, condition.condition, seed));
        } catch (const std::exception& e) {
            job.error = e.what();
            return;
        }
        // The two readers run one after the other within a job, on the same image file.
        job.engine = lineocr::ReadLine({o.ocrtool, "line", image.string(), "--lang", "5", "--resources", o.resources});
        if (o.useTesseract) {
            job.tesseract = lineocr::ReadLine({o.tesseract, image.string(), "stdout", "-l", "eng", "--psm", "7"},
                                              {"OMP_THREAD_LIMIT=1"});
        }
        // Deleting each image as soon as it is read keeps the folder small during a long run.
        if (o.keep.empty()) std::filesystem::remove(image);
        // The value of this increment is kept because other workers may raise the counter before a
        // second read, which could skip or repeat a multiple of 500.
        const size_t finished = ++done;
        if (finished % 500 == 0) std::fprintf(stderr, "%zu / %zu lines\n", finished, jobs.size());
    });

    // Tallies.
    std::vector<std::u32string> references;
    // Normalised once per corpus line and shared by its jobs. The error rate divides by this
    // normalised length, so a single fi ligature character counts as two.
    for (const std::string& line : corpus) references.push_back(Normalise(line));
    std::vector<lineocr::LineTally> sets(static_cast<size_t>(setCount)), faces(kFaceCount);
    lineocr::LineTally all;
    std::vector<lineocr::LigatureTally> setLigatures(static_cast<size_t>(setCount));
    lineocr::LigatureTally evaluationLigatures, checkLigatures;
    std::map<std::string, int> engineFailures, tessFailures;  // status -> count, beyond "no text"
    std::vector<std::string> misreads;
    for (const Job& job : jobs) {
        if (!job.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", job.name.c_str(), job.error.c_str());
            return 1;
        }
        const std::u32string& ref = references[job.line];
        const size_t engineErrors = EditDistance(job.engine.text, ref);
        // Zero without tesseract, so the verbose test below then depends on the engine alone.
        const size_t tessErrors = o.useTesseract ? EditDistance(job.tesseract.text, ref) : 0;
        // Each job is counted once in its set, once in its face and once overall, so the sets and
        // the faces add up to the same total.
        sets[job.set].Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        faces[job.face].Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        all.Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        setLigatures[job.set].Add(ref, job.engine.text, job.tesseract.text);
        (lineocr::IsEvaluationFace(o.faces, job.face) ? evaluationLigatures : checkLigatures)
            .Add(ref, job.engine.text, job.tesseract.text);
        // A run that ended badly is counted here in addition to its place in the tallies above.
        if (!job.engine.failure.empty()) ++engineFailures[job.engine.failure];
        if (o.useTesseract && !job.tesseract.failure.empty()) ++tessFailures[job.tesseract.failure];
        if (o.verbose && (engineErrors != 0 || tessErrors != 0)) {
            misreads.push_back(
                job.name + "\n  text:      " + lineocr::EncodeUtf8(ref) +
                "\n  engine:    " + lineocr::EncodeUtf8(job.engine.text) +
                (o.useTesseract ? "\n  tesseract: " + lineocr::EncodeUtf8(job.tesseract.text) : std::string()));
        }
    }

    std::printf("corpus %zu lines; faces", corpus.size());
    for (int f = 0; f < kFaceCount; ++f) std::printf(" %s", faceStem(f).c_str());
    std::printf("\n%s; engine: %s line IMAGE --lang 5",
                o.allFaces ? "every face in every set" : "one face a line, in turn",
                std::filesystem::path(o.ocrtool).filename().string().c_str());
    if (o.useTesseract) std::printf("; %s -l eng --psm 7, OMP_THREAD_LIMIT=1", tessVersion.c_str());
    std::printf("; %d workers\n", o.workers);
    std::printf("CER = edit distance / reference length; empty = no text; ms/line = wall time of the process\n\n");
    lineocr::PrintTallyHeader("set", o.useTesseract);
    for (int set = 0; set < setCount; ++set) {
        char label[64];
        std::snprintf(label, sizeof label, "%2d px %s", setSize(set), setCondition(set).name);
        lineocr::PrintTallyRow(label, sets[set], o.useTesseract);
    }
    std::printf("\n");
    lineocr::PrintTallyHeader("face (all sets)", o.useTesseract);
    for (int f = 0; f < kFaceCount; ++f) {
        lineocr::PrintTallyRow(faceStem(f).c_str(), faces[f], o.useTesseract);
    }
    // The evaluation and check faces apart, when both are read.
    if (o.faces == lineocr::FaceChoice::kAll) {
        lineocr::LineTally evaluation, check;
        // Merges the finished face tallies instead of going through the jobs again. The split
        // relies on the evaluation faces coming first in the list when all are chosen.
        for (int f = 0; f < kFaceCount; ++f) (f < lineocr::kEvaluationFaceCount ? evaluation : check).Merge(faces[f]);
        lineocr::PrintTallyRow("evaluation faces", evaluation, o.useTesseract);
        lineocr::PrintTallyRow("check faces", check, o.useTesseract);
    }
    lineocr::PrintTallyRow("all", all, o.useTesseract);
    std::printf("\nwords with ff, fi, fl, ft or fj read right\n");
    for (int set = 0; set < setCount; ++set) {
        char label[64];
        std::snprintf(label, sizeof label, "%2d px %s", setSize(set), setCondition(set).name);
        lineocr::PrintLigatureRow(label, setLigatures[set], o.useTesseract);
    }
    lineocr::PrintLigatureRow("evaluation faces", evaluationLigatures, o.useTesseract);
    // The label depends on the face choice because the second group holds whatever faces are not
    // evaluation faces.
    lineocr::PrintLigatureRow(lineocr::OtherFacesLabel(o.faces), checkLigatures, o.useTesseract);
    // The map sorts by the status text, so exit status 10 comes before exit status 2.
    for (const auto& [what, count] : engineFailures)
        std::printf("engine: %d lines ended with %s\n", count, what.c_str());
    for (const auto& [what, count] : tessFailures)
        std::printf("tesseract: %d lines ended with %s\n", count, what.c_str());
    if (o.verbose) {
        std::printf("\n");
        for (const std::string& m : misreads) std::printf("%s\n", m.c_str());
    }
    return 0;
}
