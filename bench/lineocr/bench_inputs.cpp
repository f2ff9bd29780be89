/*
 * Gathers and checks what a bench run needs before it starts, and reads the command-line options
 * the benches share. PrepareBenchInputs runs the checks in turn and stops at the first failure, so
 * its BenchInputs may be partly filled when it returns false. Failed lookups print their reason to
 * stderr, while the parsers report bad input only through an empty list or a negative code.
 */
#include "bench/lineocr/bench_inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/lineocr/evaluation_faces.h"
#include "bench/lineocr/timed_process.h"
#include "testkit/text_render.h"

namespace lineocr {

std::vector<std::string> ReadCorpus(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // getline splits at '\n' alone, so a CRLF file leaves the '\r'; dropping it first lets a
        // line holding just "\r" count as empty below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<int> ParseSizes(const std::string& list) {
    std::vector<int> sizes;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        const int size = std::atoi(item.c_str());
        // atoi gives 0 for text without a leading number, so "12,,16" or "12,x" fails here and
        // voids the whole list.
        if (size < 6 || size > 200) return {};
        sizes.push_back(size);
    }
    return sizes;
}

bool FindEvaluationFaces(std::vector<std::string>* paths) {
    return FindFaces({std::begin(kEvaluationFaces), std::end(kEvaluationFaces)}, paths);
}

bool FindFaces(const std::vector<std::string>& names, std::vector<std::string>* paths) {
    paths->clear();
    for (const std::string& face : names) {
        // Stored before it is tested, so after a failure the list ends in an empty path.
        paths->push_back(testkit::FindFont(face).string());
        if (paths->back().empty()) {
            std::fprintf(stderr, "face %s missing: run scripts/install-deps\n", face.c_str());
            return false;
        }
    }
    return true;
}

bool OcrtoolPresent(const std::string& path) {
    if (std::filesystem::exists(path)) return true;
    std::fprintf(stderr, "ocrtool not found at %s: build it or pass --ocrtool\n", path.c_str());
    return false;
}

std::string TesseractVersion(const std::string& tesseract) {
    const ProcessResult v = RunTimed({tesseract, "--version"});
    if (v.exitStatus != 0) {
        std::fprintf(stderr, "tesseract not found; run scripts/install-deps or pass --no-tesseract\n");
        return {};
    }
    // Without a newline, find gives npos and substr keeps the whole output.
    return v.output.substr(0, v.output.find('\n'));
}

bool PrepareBenchInputs(const char* manifest, const std::string& corpusFile, const std::string& ocrtool,
                        const std::string& tesseract, bool* useTesseract, BenchInputs* inputs) {
    if (!FacesHeldOut(manifest)) return false;
    inputs->corpus = ReadCorpus(corpusFile);
    if (inputs->corpus.empty()) {
        std::fprintf(stderr, "no lines in corpus %s\n", corpusFile.c_str());
        return false;
    }
    if (!FindEvaluationFaces(&inputs->facePaths) || !OcrtoolPresent(ocrtool)) return false;
    // A missing tesseract does not stop the run; it only clears the caller's flag.
    if (*useTesseract) {
        inputs->tessVersion = TesseractVersion(tesseract);
        *useTesseract = !inputs->tessVersion.empty();
    }
    return true;
}

int HalfTheCores() {
    // hardware_concurrency may return 0 when the count is unknown; that and a single core both
    // halve to 0, which max lifts to 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
}

int ParseCommonOption(int argc, char** argv, int* i, CommonOptions* o) {
    const std::string a = argv[*i];
    const bool hasValue = *i + 1 < argc;
    // Each call advances *i, so it must run once per option.
    const auto value = [&]() -> std::string { return hasValue ? argv[++*i] : std::string(); };
    if (a == "--no-tesseract") {
        o->useTesseract = false;
    } else if (a == "--verbose") {
        o->verbose = true;
    } else if (a == "-j" || a == "--sizes" || a == "--corpus" || a == "--ocrtool" || a == "--resources" ||
               a == "--tesseract" || a == "--keep") {
        if (!hasValue) return -1;
        const std::string v = value();
        if (a == "-j") {
            o->workers = std::atoi(v.c_str());
            if (o->workers < 1) return -1;
        } else if (a == "--sizes") {
            o->sizes = ParseSizes(v);
            if (o->sizes.empty()) return -1;
        } else if (a == "--corpus") {
            o->corpus = v;
        } else if (a == "--ocrtool") {
            o->ocrtool = v;
        } else if (a == "--resources") {
            o->resources = v;
        } else if (a == "--tesseract") {
            o->tesseract = v;
        } else {
            // Only --keep reaches this branch; an option added to the outer condition needs its
            // own branch above.
            o->keep = v;
        }
    } else {
        // *i and *o are untouched here, so the caller can test the same argument against its own
        // options.
        return 0;
    }
    return 1;
}

std::filesystem::path WorkFolder(const std::string& keep, const char* tempName, std::optional<testkit::TempDir>* temp) {
    if (keep.empty()) {
        // The caller's optional owns the folder object, which therefore outlives this call.
        temp->emplace(tempName);
        return (*temp)->path();
    }
    // Creates missing parents too, accepts an existing folder and throws on failure.
    std::filesystem::create_directories(keep);
    return keep;
}

}  // namespace lineocr
