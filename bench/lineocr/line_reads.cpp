/*
 * Runs reader programs on line images, sums what they give back and prints the sums as a table.
 * WriteAndReadLine makes an image and calls ReadLine for each reader; the scored reads go into
 * LineTally::Add, and the print functions turn the sums into rows. RunInParallel spreads work over
 * threads and locks nothing itself, so jobs must not write to shared results unguarded.
 */
#include "bench/lineocr/line_reads.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "bench/lineocr/normalise.h"
#include "bench/lineocr/timed_process.h"

namespace lineocr {

LineRead ReadLine(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    const ProcessResult p = RunTimed(argv, env);
    LineRead r;
    r.failure = UnexpectedEnd(p);
    // Times are kept whatever the exit status, so failed reads count in the averages too.
    r.wallMs = p.wallMs;
    r.cpuMs = p.cpuMs;
    if (p.exitStatus == 0) r.text = Normalise(p.output);
    return r;
}

void WriteAndReadLine(const std::string& image, const std::function<void()>& write, bool keepImage,
                      const std::string& ocrtool, const std::string& langCode, const std::string& resources,
                      bool useTesseract, const std::string& tesseract, const std::string& tessLang, LineRead* engine,
                      LineRead* tess, std::string* error) {
    // Under RunInParallel an exception that left the thread would end the whole program, so a
    // failed write is turned into a message here.
    try {
        write();
    } catch (const std::exception& e) {
        *error = e.what();
        return;
    }
    *engine = ReadLine({ocrtool, "line", image, "--lang", langCode, "--resources", resources});
    if (useTesseract)
        *tess = ReadLine({tesseract, image, "stdout", "-l", tessLang, "--psm", "7"}, {"OMP_THREAD_LIMIT=1"});
    if (!keepImage) std::filesystem::remove(image);
}

void LineTally::Add(const LineRead& engine, const LineRead& tesseract, size_t referenceLength, size_t engineErrors,
                    size_t tessErrors) {
    ++lines;
    chars += referenceLength;
    errors[0] += engineErrors;
    errors[1] += tessErrors;
    const LineRead* reads[2] = {&engine, &tesseract};
    for (int t = 0; t < 2; ++t) {
        // A default LineRead counts as empty as well; PrintTallyRow hides the second reader's
        // columns when it was not used.
        empty[t] += reads[t]->text.empty();
        wallMs[t] += reads[t]->wallMs;
        cpuMs[t] += reads[t]->cpuMs;
    }
}

void PrintTallyHeader(const char* first, bool withTesseract) {
    std::printf("%-22s %5s %6s |%s", first, "lines", "chars", "  engine CER  empty  ms/line  cpu ms |");
    if (withTesseract) std::printf("%s", " tesser CER  empty  ms/line  cpu ms |");
    std::printf("\n");
}

void PrintTallyRow(const char* label, const LineTally& t, bool withTesseract) {
    std::printf("%-22s %5zu %6zu |", label, t.lines, t.chars);
    for (int k = 0; k < (withTesseract ? 2 : 1); ++k) {
        // 12 errors in 480 characters print as 2.50 %. The divisors are at least 1, so a tally
        // without lines prints zeros.
        std::printf(" %7.2f %% %5zu %8.1f %7.1f |", 100.0 * t.errors[k] / std::max<size_t>(1, t.chars), t.empty[k],
                    t.wallMs[k] / std::max<size_t>(1, t.lines), t.cpuMs[k] / std::max<size_t>(1, t.lines));
    }
    std::printf("\n");
}

void RunInParallel(size_t count, int workers, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    const auto loop = [&] {
        // The atomic increment gives each index to one thread only, and a thread that finishes
        // early simply takes the next one.
        for (size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < std::max(1, workers); ++w) threads.emplace_back(loop);
    // The threads use next and work by reference, so they must end before this function returns.
    for (std::thread& t : threads) t.join();
}

}  // namespace lineocr
