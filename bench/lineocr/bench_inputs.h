#pragma once

// What the process-running benches check before they start: the corpus, the
// evaluation faces, ocrtool and tesseract.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/temp_dir.h"

namespace lineocr {

// The non-empty lines of a text file (a trailing CR dropped).
std::vector<std::string> ReadCorpus(const std::string& file);

// A list of text sizes in pixels ("12,16,20"); empty when an item is not a
// size from 6 to 200.
std::vector<int> ParseSizes(const std::string& list);

// The size of sentence `index` of `count` when a set's sentences run evenly
// from `smallest` to `largest` pixels (the first sentence at the smallest).
inline int SpreadSize(int index, int count, int smallest, int largest) {
    return smallest + (count > 1 ? index * (largest - smallest) / (count - 1) : 0);
}

// The paths of the evaluation faces, in their order; false, naming the first
// missing face on stderr, when one is not installed.
bool FindEvaluationFaces(std::vector<std::string>* paths);
// The paths of the named faces, in their order; false, naming the first
// missing face on stderr, when one is not installed.
bool FindFaces(const std::vector<std::string>& names, std::vector<std::string>* paths);

// False, with a message on stderr, when ocrtool is not at `path`.
bool OcrtoolPresent(const std::string& path);

// tesseract's first --version line; empty, with a message on stderr, when it
// does not run.
std::string TesseractVersion(const std::string& tesseract);

// Half the machine's cores, at least 1: the benches' number of workers
// unless -j says otherwise.
int HalfTheCores();

// The entries of `table` a comma-separated list names (by their `name`
// member), in the list's order; empty when one is unknown.
template <class Info, std::size_t N>
std::vector<Info> ParseNames(const std::string& list, const Info (&table)[N]) {
    std::vector<Info> found;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        const auto* entry =
            std::find_if(std::begin(table), std::end(table), [&](const Info& info) { return item == info.name; });
        if (entry == std::end(table)) return {};
        found.push_back(*entry);
    }
    return found;
}

// The options the corpus benches share. Each bench sets the defaults of the
// paths it was built with.
struct CommonOptions {
    std::string corpus, ocrtool, resources;
    std::string tesseract = "tesseract";
    bool useTesseract = true;
    bool verbose = false;
    std::string keep;
    int workers = HalfTheCores();
    std::vector<int> sizes;
};

// Takes the option at argv[*i] when it is a shared one (-j N, --sizes LIST,
// --corpus FILE, --ocrtool PATH, --resources DIR, --tesseract PATH,
// --no-tesseract, --keep DIR, --verbose), moving *i past its value. 1 taken,
// 0 not a shared option, -1 a missing or bad value.
int ParseCommonOption(int argc, char** argv, int* i, CommonOptions* o);

// The options of a bench that adds only `--sets LIST` (entries of `table`,
// into o->sets) to the shared ones. False on an unknown or bad option.
template <class Options, class Info, std::size_t N>
bool ParseOptionsWithSets(int argc, char** argv, Options* o, const Info (&table)[N]) {
    for (int i = 1; i < argc; ++i) {
        const int common = ParseCommonOption(argc, argv, &i, o);
        if (common < 0) return false;
        if (common > 0) continue;
        const std::string a = argv[i];
        if (a != "--sets" || i + 1 >= argc) return false;
        o->sets = ParseNames(argv[++i], table);
        if (o->sets.empty()) return false;
    }
    return true;
}

// The folder the bench writes its images to: `keep` (made when missing), or
// else a new temporary folder named after `tempName`, held in *temp.
std::filesystem::path WorkFolder(const std::string& keep, const char* tempName, std::optional<testkit::TempDir>* temp);

// All of the above for a bench run: the faces held out of the classifier's
// manifest, a corpus with lines, the faces, ocrtool, and tesseract's version
// when `useTesseract` (cleared when tesseract does not run). False, with the
// reason on stderr, when the run cannot start.
struct BenchInputs {
    std::vector<std::string> corpus, facePaths;
    std::string tessVersion;
};
bool PrepareBenchInputs(const char* manifest, const std::string& corpusFile, const std::string& ocrtool,
                        const std::string& tesseract, bool* useTesseract, BenchInputs* inputs);

}  // namespace lineocr
