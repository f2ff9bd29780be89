// The word under a point, read the way a user would: pages of corpus lines
// rendered in the evaluation faces at 12 to 32 pixels, every word picked at
// the centre of its ink by a new process of `ocrtool word PAGE X Y --lang 5`,
// beside tesseract's word at the same point (`tesseract PAGE stdout -l eng
// tsv`, one process a page, the word whose box holds the point).
//
// With --screens DIR the bench picks the words of the screen set instead
// (screenshots of documentation pages, bench/screens/make_screens.py).
//
// usage: wordpick_bench [-j N] [--sizes 12,16,...] [--lines N] [--pages N]
//            [--screens DIR [--every N]]
//            [--corpus FILE] [--ocrtool PATH] [--resources DIR]
//            [--tesseract PATH] [--no-tesseract] [--verbose]
//
// Prints per size and per face: the words picked, the word accuracy (the
// pick equals the word), the character error rate of the picks (edit
// distance / word length, in code points) and the time per pick.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/lineocr/bench_inputs.h"
#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/evaluation_faces.h"
#include "bench/lineocr/normalise.h"
#include "bench/lineocr/timed_process.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace {

// Pages and screenshots take the same path: the work items are listed first, worker threads claim
// them through an atomic counter and fill in the reads, and scoring and printing start only after
// the threads have joined. BenchWord decides which tokens are fit to pick in both modes, and
// Compared trims what a reader returned in the same way before the two are compared. An item's
// reads lie in vectors parallel to its words, with an empty string where a reader gave nothing, so
// scoring goes by index.
const int kDefaultSizes[] = {12, 16, 20, 24, 32};

struct Options : lineocr::CommonOptions {
    Options() {
        corpus = LINEOCR_CORPUS;
        ocrtool = OCRTOOL_PATH;
        resources = SKL_RESOURCE_DIR;
        // Filled in before the options are parsed, so main can loop over sizes without a separate
        // case for a run without --sizes.
        sizes.assign(std::begin(kDefaultSizes), std::end(kDefaultSizes));
    }
    int linesPerPage = 6;
    int pagesPerSet = 2;  // pages of one face and size
    std::string screens;  // the screen set's folder (bench/screens/make_screens.py)
    int stride = 1;       // every stride-th word of a screen is picked
};

// A word of a page: the corpus token without the punctuation around it, and
// its ink box (rows from the top).
struct PageWord {
    std::string text;
    // Both edges belong to the box: ParseTsv and the tests for the picked point count right and
    // bottom as inside. The defaults, with right one less than left, describe an empty box.
    int left = 0, top = 0, right = -1, bottom = -1;
    // The division drops the half: a box from 10 to 15 is picked at 12.
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

// One page image and what was read from it. A single worker fills it after main has set face, size
// and index; engineWords, tessWords and engineMs then hold one entry per entry of words, in the
// same order, unless error is set.
struct Page {
    // index is the page's running number over the whole run, not within its set; it picks the
    // corpus lines and keeps the image names apart.
    int face = 0, size = 0, index = 0;
    std::string name;
    std::vector<PageWord> words;
    std::vector<std::string> engineWords, tessWords;
    std::vector<double> engineMs;
    double tessMs = 0;
    // The engine is counted per pick, tesseract at most once, as it runs once for the page.
    int engineFailures = 0, tessFailures = 0;
    std::string error;
};

// ASCII only. Any other character, an accented letter included, is trimmed from the ends of a
// token, and inside it makes BenchWord reject the token unless it is an apostrophe or hyphen
// between two word characters.
bool IsWordChar(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

// The token without leading and trailing punctuation; empty when what is left
// is not a word the point call reads whole (letters and digits, with inner
// apostrophes and hyphens between them) or is a single character (a single
// letter is picked together with the word after it).
std::u32string BenchWord(const std::u32string& token, size_t* first) {
    // a and b close in on the word from both sides: for "don't, with its opening quote and comma,
    // they stop at 1 and 6, which leaves the five characters of don't and sets *first to 1.
    // RenderPage needs that offset to find the boxes of the word's characters. A token of
    // punctuation alone ends with a equal to b and so gives an empty word.
    size_t a = 0, b = token.size();
    while (a < b && !IsWordChar(token[a])) ++a;
    while (b > a && !IsWordChar(token[b - 1])) --b;
    *first = a;
    const std::u32string word = token.substr(a, b - a);
    if (word.size() < 2) return {};
    for (size_t i = 0; i < word.size(); ++i) {
        if (IsWordChar(word[i])) continue;
        // An inner mark needs a word character on each side, so well-known passes while a--b and
        // 3.5 are rejected. The tests on i come first to keep the two neighbour lookups in range.
        if ((word[i] == U'\'' || word[i] == U'-') && i > 0 && i + 1 < word.size() && IsWordChar(word[i - 1]) &&
            IsWordChar(word[i + 1])) {
            continue;
        }
        return {};
    }
    return word;
}

// Renders the lines one under another (a pitch of 1.8 times the size) and
// lists their bench words with their ink boxes.
testkit::GreyImage RenderPage(const std::string& font, const std::vector<std::string>& lines, int size,
                              std::vector<PageWord>* words) {
    testkit::RenderOptions options;
    options.pixelSize = size;
    // Without a margin in the line images, the offset of a line on the page is all that separates
    // its boxes from page coordinates.
    options.margin = 0;
    // The lines are rendered before the page is laid out because the page's width follows from the
    // widest of them.
    std::vector<testkit::RenderedText> rendered;
    int width = 0;
    for (const std::string& line : lines) {
        rendered.push_back(testkit::RenderText(font, line, options));
        width = std::max(width, rendered.back().grey.width);
    }
    // Integer arithmetic: size 20 gives a margin of 20 and a pitch of 36, size 12 a margin of 16
    // (the least allowed) and a pitch of 21.
    const int margin = std::max(size, 16), pitch = size * 18 / 10;
    testkit::GreyImage page;
    page.width = width + 2 * margin;
    page.height = 2 * margin + pitch * static_cast<int>(lines.size());
    page.pixels.assign(static_cast<size_t>(page.width) * page.height, 255);
    for (size_t i = 0; i < lines.size(); ++i) {
        const testkit::RenderedText& r = rendered[i];
        const int x0 = margin, y0 = margin + pitch * static_cast<int>(i);
        // Rows are checked against the page because a line image may be taller than the room below
        // its top; columns need no check, as the page is as wide as the widest line plus both
        // margins.
        for (int y = 0; y < r.grey.height && y0 + y < page.height; ++y) {
            for (int x = 0; x < r.grey.width; ++x) {
                page.pixels[static_cast<size_t>(y0 + y) * page.width + x0 + x] = r.grey.at(x, y);
            }
        }
        // Tokens are the runs between spaces; the boxes follow the code points.
        const std::u32string text = testkit::DecodeUtf8(lines[i]);
        // Walks the code points, not the bytes, because r.boxes is indexed by code point. Two
        // spaces in a row give an empty token, which BenchWord turns down. At the last token end
        // is text.size(), so start moves past it and the loop stops.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(U' ', start);
            if (end == std::u32string::npos) end = text.size();
            size_t first = 0;
            const std::u32string word = BenchWord(text.substr(start, end - start), &first);
            if (!word.empty()) {
                PageWord w;
                w.text = lineocr::EncodeUtf8(word);
                bool any = false;
                // start + first is the word's first character within the line, so the boxes of the
                // trimmed punctuation stay out of the union and do not shift the centre.
                for (size_t k = start + first; k < start + first + word.size() && k < r.boxes.size(); ++k) {
                    const testkit::InkBox& b = r.boxes[k];
                    if (b.empty()) continue;
                    // The first box with ink sets the edges and later ones widen them. Taking the
                    // minimum from the start would keep the default left and top of 0 and stretch
                    // the box to the page's corner.
                    w.left = any ? std::min(w.left, b.left + x0) : b.left + x0;
                    w.top = any ? std::min(w.top, b.top + y0) : b.top + y0;
                    w.right = any ? std::max(w.right, b.right + x0) : b.right + x0;
                    w.bottom = any ? std::max(w.bottom, b.bottom + y0) : b.bottom + y0;
                    any = true;
                }
                // A word without ink has no centre to pick and is left out of the count.
                if (any) words->push_back(w);
            }
            start = end + 1;
        }
    }
    return page;
}

// tesseract's words (level 5 rows of its TSV) with their boxes.
std::vector<PageWord> ParseTsv(const std::string& tsv) {
    std::vector<PageWord> words;
    std::istringstream in(tsv);
    std::string row;
    std::getline(in, row);  // header
    while (std::getline(in, row)) {
        std::vector<std::string> cells;
        std::istringstream fields(row);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        // A word row has 12 columns, with the level first and the text last. std::getline yields
        // no cell after a trailing tab, so a row with empty text comes out with 11 cells and is
        // skipped too.
        if (cells.size() < 12 || cells[0] != "5") continue;
        PageWord w;
        w.left = std::atoi(cells[6].c_str());
        w.top = std::atoi(cells[7].c_str());
        // The TSV gives width and height; the 1 is taken off to get the last column inside the
        // box, so left 100 and width 40 give right 139.
        w.right = w.left + std::atoi(cells[8].c_str()) - 1;
        w.bottom = w.top + std::atoi(cells[9].c_str()) - 1;
        w.text = cells[11];
        words.push_back(w);
    }
    return words;
}

// A read word compared as the page word is: typographic forms folded, the
// punctuation around it dropped.
std::u32string Compared(const std::string& utf8) {
    // Only the read needs folding: BenchWord lets nothing but ASCII letters, digits, apostrophes
    // and hyphens into the reference. Punctuation inside the read stays, so dont read for don't
    // costs one error, and an empty read stays empty.
    const std::u32string text = lineocr::Normalise(utf8);
    size_t a = 0, b = text.size();
    while (a < b && !IsWordChar(text[a])) ++a;
    while (b > a && !IsWordChar(text[b - 1])) --b;
    return text.substr(a, b - a);
}

// Sums over pages for one row of the tables. In each array, index 0 is the engine and index 1 is
// tesseract.
struct Tally {
    size_t words = 0, chars = 0;
    size_t exact[2] = {0, 0}, errors[2] = {0, 0}, failures[2] = {0, 0};
    double ms[2] = {0, 0};
    size_t pages = 0;

    void Add(const Page& p) {
        ++pages;
        // Tesseract's time is added once a page and the engine's once a pick below; PrintRow
        // divides both by the number of words, which spreads the page time over its words.
        ms[1] += p.tessMs;
        failures[0] += static_cast<size_t>(p.engineFailures);
        failures[1] += static_cast<size_t>(p.tessFailures);
        for (size_t i = 0; i < p.words.size(); ++i) {
            const std::u32string ref = testkit::DecodeUtf8(p.words[i].text);
            ++words;
            chars += ref.size();
            ms[0] += p.engineMs[i];
            // Relies on both vectors being as long as words, so a page whose error is set must not
            // be added. In a run without tesseract its reads are empty strings; they are scored
            // here all the same, but the columns are not printed.
            const std::string* reads[2] = {&p.engineWords[i], &p.tessWords[i]};
            for (int k = 0; k < 2; ++k) {
                const std::u32string got = Compared(*reads[k]);
                exact[k] += got == ref;
                // An empty read costs the full length of the word, and a read much longer than the
                // word can push the rate above 100 %.
                errors[k] += EditDistance(got, ref);
            }
        }
    }
};

void PrintHeader(const char* first, bool withTesseract) {
    std::printf("%-22s %6s %6s |%s", first, "words", "chars", " engine acc    CER  ms/word |");
    if (withTesseract) std::printf("%s", " tesser acc    CER  ms/word |");
    std::printf("\n");
}

void PrintRow(const std::string& label, const Tally& t, bool withTesseract) {
    std::printf("%-22s %6zu %6zu |", label.c_str(), t.words, t.chars);
    // Keeps a row without words from dividing by zero; it prints zeros instead.
    const double words = static_cast<double>(std::max<size_t>(1, t.words));
    for (int k = 0; k < (withTesseract ? 2 : 1); ++k) {
        std::printf(" %8.2f %% %6.2f %% %8.1f |", 100.0 * t.exact[k] / words,
                    100.0 * t.errors[k] / std::max<size_t>(1, t.chars), t.ms[k] / words);
    }
    std::printf("\n");
}

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        // The shared parser gets the index by address, so it can step over a value it takes:
        // negative is an error, positive means the option was handled, and 0 leaves it to the
        // tests below.
        const int common = lineocr::ParseCommonOption(argc, argv, &i, o);
        if (common < 0) return false;
        if (common > 0) continue;
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--lines" && hasValue) {
            o->linesPerPage = std::atoi(argv[++i]);
            // std::atoi gives 0 for text that is not a number, so this turns down such input as
            // well as zero and negative counts.
            if (o->linesPerPage < 1) return false;
        } else if (a == "--screens" && hasValue) {
            o->screens = argv[++i];
        } else if (a == "--every" && hasValue) {
            o->stride = std::atoi(argv[++i]);
            if (o->stride < 1) return false;
        } else if (a == "--pages" && hasValue) {
            o->pagesPerSet = std::atoi(argv[++i]);
            if (o->pagesPerSet < 1) return false;
        } else {
            return false;
        }
    }
    return o->keep.empty();  // this bench keeps no files
}

// The screen set: screenshots of documentation pages with the browser's own
// word boxes (NAME.png and NAME.words, bench/screens/make_screens.py). Every
// word is picked at the centre of its box by a new `ocrtool word` process;
// tesseract reads each screenshot once, and its word is the one whose box
// holds the same point. Time is CPU time (user and system) of the processes.
struct Screen {
    std::string name;
    std::vector<PageWord> words;
    std::vector<std::string> engineWords, tessWords;
    std::vector<double> engineCpu;
    double tessCpu = 0;
    int engineFailures = 0;
};

std::vector<PageWord> ReadScreenWords(const std::filesystem::path& file, int stride) {
    std::vector<PageWord> words;
    std::ifstream in(file);
    std::string row;
    // n counts all rows, including those dropped below, so the rows looked at depend on the stride
    // alone: with --every 3 they are 0, 3, 6 and so on, and fewer words may come out of them.
    for (int n = 0; std::getline(in, row); ++n) {
        std::vector<std::string> cells;
        std::istringstream fields(row);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        if (cells.size() < 5 || n % stride != 0) continue;
        size_t first = 0;
        const std::u32string word = BenchWord(testkit::DecodeUtf8(cells[0]), &first);
        // A token that opens with punctuation is dropped, while one that only ends with it is
        // kept: (see goes, and page, stays as page. The box is the file's own and is not narrowed
        // to the trimmed word.
        if (word.empty() || first != 0) continue;
        PageWord w;
        w.text = lineocr::EncodeUtf8(word);
        w.left = std::atoi(cells[1].c_str());
        w.top = std::atoi(cells[2].c_str());
        w.right = std::atoi(cells[3].c_str());
        w.bottom = std::atoi(cells[4].c_str());
        words.push_back(w);
    }
    return words;
}

int RunScreens(const Options& o) {
    std::vector<Screen> screens;
    for (const auto& entry : std::filesystem::directory_iterator(o.screens)) {
        if (entry.path().extension() != ".png") continue;
        std::filesystem::path words = entry.path();
        words.replace_extension(".words");
        if (!std::filesystem::exists(words)) continue;
        Screen s;
        s.name = entry.path().stem().string();
        s.words = ReadScreenWords(words, o.stride);
        screens.push_back(std::move(s));
    }
    // The directory iterator gives no fixed order; sorting by name makes the rows come out alike
    // from run to run.
    std::sort(screens.begin(), screens.end(), [](const Screen& a, const Screen& b) { return a.name < b.name; });
    if (screens.empty()) {
        std::fprintf(stderr, "no NAME.png with NAME.words in %s\n", o.screens.c_str());
        return 1;
    }
    // Each fetch of next hands out one index, so a Screen is written by one thread only and needs
    // no lock. This holds because the vector does not change size while the workers run.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < screens.size(); i = next++) {
            Screen& s = screens[i];
            const std::string image = (std::filesystem::path(o.screens) / (s.name + ".png")).string();
            for (const PageWord& w : s.words) {
                const lineocr::ProcessResult r =
                    lineocr::RunTimed({o.ocrtool, "word", image, std::to_string(w.CentreX()),
                                       std::to_string(w.CentreY()), "--lang", "5", "--resources", o.resources});
                s.engineCpu.push_back(r.cpuMs);
                // Exit status 1 is not counted as a failure, but its read is left empty like that
                // of any other non-zero status and so scores as wrong.
                if (r.exitStatus != 0 && r.exitStatus != 1) ++s.engineFailures;
                // The word is what stands before the first tab; without a tab, find returns npos
                // and the whole output is taken.
                s.engineWords.push_back(r.exitStatus == 0 ? r.output.substr(0, r.output.find('\t')) : std::string());
            }
            std::vector<PageWord> tess;
            if (o.useTesseract) {
                const lineocr::ProcessResult r =
                    lineocr::RunTimed({o.tesseract, image, "stdout", "-l", "eng", "tsv"}, {"OMP_THREAD_LIMIT=1"});
                s.tessCpu = r.cpuMs;
                tess = ParseTsv(r.output);
            }
            // Runs without tesseract too: tess is then empty and each word gets an empty string,
            // which keeps tessWords as long as words for the lookups below.
            for (const PageWord& w : s.words) {
                std::string found;
                // The first box in tesseract's own order that holds the point wins, even if a
                // later one holds it too.
                for (const PageWord& t : tess) {
                    if (t.left <= w.CentreX() && w.CentreX() <= t.right && t.top <= w.CentreY() &&
                        w.CentreY() <= t.bottom) {
                        found = t.text;
                        break;
                    }
                }
                s.tessWords.push_back(found);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < o.workers; ++w) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();

    std::printf(
        "screen set %s: every %d. word of each screenshot picked at its box's centre; engine: %s word "
        "IMAGE X Y --lang 5, one process a pick; CPU ms = user + system time of the process",
        o.screens.c_str(), o.stride, std::filesystem::path(o.ocrtool).filename().string().c_str());
    if (o.useTesseract)
        std::printf("; tesseract IMAGE stdout -l eng tsv, one process a screenshot, OMP_THREAD_LIMIT=1");
    std::printf("\n\n%-22s %6s | %8s %9s %9s %9s |", "screen", "words", "eng acc", "CPU mean", "CPU med", "CPU max");
    if (o.useTesseract) std::printf(" %8s %10s |", "tess acc", "CPU/page");
    std::printf("\n");
    size_t words = 0, right[2] = {0, 0};
    std::vector<double> all;
    double tessAll = 0;
    for (const Screen& s : screens) {
        size_t ok[2] = {0, 0};
        for (size_t i = 0; i < s.words.size(); ++i) {
            const std::u32string ref = testkit::DecodeUtf8(s.words[i].text);
            ok[0] += Compared(s.engineWords[i]) == ref;
            ok[1] += Compared(s.tessWords[i]) == ref;
        }
        // Sorted for the median and the maximum. The median is the element at size / 2, so with
        // four picks it is the third smallest, not the mean of the middle two.
        std::vector<double> cpu = s.engineCpu;
        std::sort(cpu.begin(), cpu.end());
        double sum = 0;
        for (double c : cpu) sum += c;
        const double n = static_cast<double>(std::max<size_t>(1, s.words.size()));
        std::printf("%-22s %6zu | %7.2f%% %9.1f %9.1f %9.1f |", s.name.c_str(), s.words.size(), 100.0 * ok[0] / n,
                    sum / n, cpu.empty() ? 0.0 : cpu[cpu.size() / 2], cpu.empty() ? 0.0 : cpu.back());
        if (o.useTesseract) std::printf(" %7.2f%% %10.1f |", 100.0 * ok[1] / n, s.tessCpu);
        std::printf("\n");
        words += s.words.size();
        right[0] += ok[0], right[1] += ok[1];
        all.insert(all.end(), s.engineCpu.begin(), s.engineCpu.end());
        tessAll += s.tessCpu;
    }
    std::sort(all.begin(), all.end());
    double sum = 0;
    for (double c : all) sum += c;
    const double n = static_cast<double>(std::max<size_t>(1, words));
    // The engine's figures and both accuracies in this row are taken over all the words, so a
    // screenshot with many words weighs more than one with few. Tesseract's time below is a mean
    // per screenshot.
    std::printf("%-22s %6zu | %7.2f%% %9.1f %9.1f %9.1f |", "all", words, 100.0 * right[0] / n, sum / n,
                all.empty() ? 0.0 : all[all.size() / 2], all.empty() ? 0.0 : all.back());
    if (o.useTesseract) {
        std::printf(" %7.2f%% %10.1f |", 100.0 * right[1] / n, tessAll / static_cast<double>(screens.size()));
    }
    std::printf("\n");
    if (o.verbose) {
        std::printf("\n");
        for (const Screen& s : screens) {
            for (size_t i = 0; i < s.words.size(); ++i) {
                const std::u32string ref = testkit::DecodeUtf8(s.words[i].text);
                // The list follows the engine's misses alone; a word that only tesseract got wrong
                // is not shown.
                if (Compared(s.engineWords[i]) == ref) continue;
                std::printf("%s (%d, %d) %s: engine '%s', tesseract '%s'\n", s.name.c_str(), s.words[i].CentreX(),
                            s.words[i].CentreY(), s.words[i].text.c_str(), s.engineWords[i].c_str(),
                            s.tessWords[i].c_str());
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: %s [-j N] [--sizes 12,16,...] [--lines N] [--pages N] [--corpus FILE]\n"
                     "          [--screens DIR [--every N]]\n"
                     "          [--ocrtool PATH] [--resources DIR] [--tesseract PATH] [--no-tesseract] [--verbose]\n",
                     argv[0]);
        return 2;
    }
    // Branches off before the corpus and the faces are prepared, as the screen set uses neither;
    // --sizes, --lines and --pages have no effect there.
    if (!o.screens.empty()) return RunScreens(o);
    lineocr::BenchInputs inputs;
    // useTesseract goes in by address and may be changed by the call, so the code below reads it
    // only afterwards.
    if (!lineocr::PrepareBenchInputs(ENGLISH_TABLES_MANIFEST, o.corpus, o.ocrtool, o.tesseract, &o.useTesseract,
                                     &inputs))
        return 1;
    const std::vector<std::string>& corpus = inputs.corpus;
    const std::vector<std::string>& facePaths = inputs.facePaths;
    const std::string& tessVersion = inputs.tessVersion;
    testkit::TempDir dir("wordpick");

    // A set is a face and a size; its pages take the corpus lines in turn,
    // shifted from set to set.
    std::vector<Page> pages;
    int set = 0;
    for (int size : o.sizes) {
        for (int face = 0; face < lineocr::kEvaluationFaceCount; ++face, ++set) {
            for (int k = 0; k < o.pagesPerSet; ++k) {
                Page p;
                p.face = face;
                p.size = size;
                p.index = set * o.pagesPerSet + k;
                pages.push_back(p);
            }
        }
    }

    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < pages.size(); i = next++) {
            Page& p = pages[i];
            char name[128];
            std::snprintf(name, sizeof name, "%02dpx-%s-%03d", p.size,
                          std::filesystem::path(lineocr::kEvaluationFaces[p.face]).stem().string().c_str(), p.index);
            p.name = name;
            std::vector<std::string> lines;
            for (int l = 0; l < o.linesPerPage; ++l) {
                // The cast makes the product a size_t, so a large --pages or --lines does not
                // overflow int before the remainder is taken.
                lines.push_back(corpus[(static_cast<size_t>(p.index) * o.linesPerPage + l) % corpus.size()]);
            }
            const std::filesystem::path image = dir.path() / (p.name + ".bmp");
            try {
                // RenderPage runs before WriteBmp, as its result is the argument, and fills
                // p.words on the way; the picks below depend on that list.
                testkit::WriteBmp(image, RenderPage(facePaths[p.face], lines, p.size, &p.words));
            } catch (const std::exception& e) {
                // An exception that left a thread's function would end the whole process, so it is
                // kept as text for main to report. The page then has no reads, though its words
                // may already be listed.
                p.error = e.what();
                continue;
            }
            for (const PageWord& w : p.words) {
                const lineocr::ProcessResult r =
                    lineocr::RunTimed({o.ocrtool, "word", image.string(), std::to_string(w.CentreX()),
                                       std::to_string(w.CentreY()), "--lang", "5", "--resources", o.resources});
                // Wall time, so it includes any wait for a core while other workers run; times are
                // comparable only between runs with the same -j.
                p.engineMs.push_back(r.wallMs);
                if (r.exitStatus != 0 && r.exitStatus != 1) ++p.engineFailures;
                p.engineWords.push_back(r.exitStatus == 0 ? r.output.substr(0, r.output.find('\t')) : std::string());
            }
            std::vector<PageWord> tess;
            if (o.useTesseract) {
                const lineocr::ProcessResult r = lineocr::RunTimed(
                    {o.tesseract, image.string(), "stdout", "-l", "eng", "tsv"}, {"OMP_THREAD_LIMIT=1"});
                p.tessMs = r.wallMs;
                if (r.exitStatus != 0) ++p.tessFailures;
                tess = ParseTsv(r.output);
            }
            for (const PageWord& w : p.words) {
                std::string found;
                for (const PageWord& t : tess) {
                    if (t.left <= w.CentreX() && w.CentreX() <= t.right && t.top <= w.CentreY() &&
                        w.CentreY() <= t.bottom) {
                        found = t.text;
                        break;
                    }
                }
                p.tessWords.push_back(found);
            }
            // Removed once both readers are done with it, so the folder holds about one image per
            // worker and not the whole run.
            std::filesystem::remove(image);
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < o.workers; ++w) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();

    std::vector<Tally> sizes(o.sizes.size()), faces(lineocr::kEvaluationFaceCount);
    Tally all;
    for (const Page& p : pages) {
        // Must come before the tallies, because a failed page may have words without reads to
        // index. Pages are checked in list order, so the error reported does not depend on which
        // thread met one first.
        if (!p.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", p.name.c_str(), p.error.c_str());
            return 1;
        }
        // Pages carry the size itself, so its row is looked up; it is always found, as the pages
        // were made from this same list.
        const size_t s = static_cast<size_t>(std::find(o.sizes.begin(), o.sizes.end(), p.size) - o.sizes.begin());
        sizes[s].Add(p);
        faces[static_cast<size_t>(p.face)].Add(p);
        all.Add(p);
    }

    std::printf("%zu pages of %d corpus lines; faces", pages.size(), o.linesPerPage);
    for (const char* face : lineocr::kEvaluationFaces) {
        std::printf(" %s", std::filesystem::path(face).stem().string().c_str());
    }
    std::printf("\nengine: %s word PAGE X Y --lang 5, one process a word",
                std::filesystem::path(o.ocrtool).filename().string().c_str());
    if (o.useTesseract) {
        std::printf(
            "; %s PAGE stdout -l eng tsv, one process a page (ms/word = page time / words), "
            "OMP_THREAD_LIMIT=1",
            tessVersion.c_str());
    }
    std::printf("; %d workers\n", o.workers);
    std::printf(
        "acc = picked word equals the word; CER = edit distance / word length; words of one character "
        "and tokens with inner punctuation are not picked\n\n");
    PrintHeader("size (all faces)", o.useTesseract);
    for (size_t s = 0; s < o.sizes.size(); ++s) PrintRow(std::to_string(o.sizes[s]) + " px", sizes[s], o.useTesseract);
    std::printf("\n");
    PrintHeader("face (all sizes)", o.useTesseract);
    for (int f = 0; f < lineocr::kEvaluationFaceCount; ++f) {
        PrintRow(std::filesystem::path(lineocr::kEvaluationFaces[f]).stem().string(), faces[static_cast<size_t>(f)],
                 o.useTesseract);
    }
    PrintRow("all", all, o.useTesseract);
    if (all.failures[0] != 0) std::printf("engine: %zu picks ended with a failure status\n", all.failures[0]);
    if (all.failures[1] != 0) std::printf("tesseract: %zu pages ended with a failure status\n", all.failures[1]);
    if (o.verbose) {
        std::printf("\n");
        for (const Page& p : pages) {
            for (size_t i = 0; i < p.words.size(); ++i) {
                const std::u32string ref = testkit::DecodeUtf8(p.words[i].text);
                // Listed when either reader missed the word. Without tesseract its empty reads
                // must not count as misses, or each word would be listed.
                if (Compared(p.engineWords[i]) == ref && (!o.useTesseract || Compared(p.tessWords[i]) == ref)) continue;
                std::printf("%s (%d, %d) %s: engine '%s'", p.name.c_str(), p.words[i].CentreX(), p.words[i].CentreY(),
                            p.words[i].text.c_str(), p.engineWords[i].c_str());
                if (o.useTesseract) std::printf(", tesseract '%s'", p.tessWords[i].c_str());
                std::printf("\n");
            }
        }
    }
    return 0;
}
