#pragma once

// One reading of a line image by a new process of a reader (ocrtool or
// tesseract), and the sums the line benches print: character error rate,
// lines without text, wall and CPU time per line, for the engine and
// tesseract side by side.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace lineocr {

struct LineRead {
    std::u32string text;  // normalised (lineocr::Normalise)
    std::string failure;  // an end other than text or no text (lineocr::UnexpectedEnd)
    double wallMs = 0, cpuMs = 0;
};

// Runs the reader and keeps its standard output when it exits with 0; any
// other end leaves the text empty, so every character of the line counts as
// lost. A reader that prints several lines (a line split in two) reads as
// its parts joined by a space.
LineRead ReadLine(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Writes a line image with write() (which may throw), reads it with the
// engine (ocrtool line IMAGE --lang CODE --resources DIR) into `engine` and,
// with `useTesseract`, with tesseract (-l LANG --psm 7, one thread) into
// `tess`, then removes the image unless `keepImage`. A write that throws
// leaves its message in `error` and reads nothing.
void WriteAndReadLine(const std::string& image, const std::function<void()>& write, bool keepImage,
                      const std::string& ocrtool, const std::string& langCode, const std::string& resources,
                      bool useTesseract, const std::string& tesseract, const std::string& tessLang, LineRead* engine,
                      LineRead* tess, std::string* error);

// Prints the first failed job's message ("name: error" on standard error);
// true when a job failed.
template <class Job>
bool ReportFirstJobError(const std::vector<Job>& jobs) {
    for (const Job& job : jobs) {
        if (!job.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", job.name.c_str(), job.error.c_str());
            return true;
        }
    }
    return false;
}

// The sums over a set of lines; index 0 is the engine, 1 tesseract.
struct LineTally {
    size_t lines = 0, chars = 0;
    size_t errors[2] = {0, 0};
    size_t empty[2] = {0, 0};
    double wallMs[2] = {0, 0}, cpuMs[2] = {0, 0};

    void Add(const LineRead& engine, const LineRead& tesseract, size_t referenceLength, size_t engineErrors,
             size_t tessErrors);
    // Adds another tally's sums.
    void Merge(const LineTally& other) {
        lines += other.lines;
        chars += other.chars;
        for (int k = 0; k < 2; ++k) {
            errors[k] += other.errors[k];
            empty[k] += other.empty[k];
            wallMs[k] += other.wallMs[k];
            cpuMs[k] += other.cpuMs[k];
        }
    }
};

// A table of tallies: the header, then one row a tally.
void PrintTallyHeader(const char* first, bool withTesseract);
void PrintTallyRow(const char* label, const LineTally& t, bool withTesseract);

// Calls work(0) ... work(count - 1) on `workers` threads, each index once.
void RunInParallel(size_t count, int workers, const std::function<void(size_t)>& work);

}  // namespace lineocr
