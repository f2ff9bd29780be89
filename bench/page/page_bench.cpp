// Whole-page recognition: pages of corpus paragraphs under a larger heading,
// in one column, two columns, or a full-width paragraph above two columns,
// rendered in the evaluation faces at 16 to 32 pixels and read by `ocrtool
// page IMAGE --lang 5` and by tesseract (`-l eng --psm 3`, one thread), one
// process a page for both, so both times include the process start. With
// --lang fr or de the pages are French or German (their sentences of the
// West European line bench), read with --lang 6 or 7 and tesseract's fra or
// deu.
//
// With --set DIR it reads a folder of real pages instead (screenshots and
// rasterised PDF manuals with their text, bench/screens/): word recall and
// precision, CER and CPU time per page.
//
// usage: page_bench [-j N] [--pages N] [--sizes 16,20,...] [--layouts one,two,mixed] [--lang en|fr|de]
//            [--conditions clean,blur,grey,noise,degraded] [--corpus FILE] [--ocrtool PATH] [--resources DIR]
//            [--tesseract PATH] [--no-tesseract] [--keep DIR] [--verbose]
//
// Prints, per set (a layout, a body size and a condition, all faces pooled), per kind of
// block and overall, the character error rate of the true blocks, each
// against the output blocks matched to it (bench/page/block_match.h), the
// blocks missed, the output that matched no block, and the time per page.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/lineocr/bench_inputs.h"
#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/evaluation_faces.h"
#include "bench/lineocr/line_conditions.h"
#include "bench/lineocr/normalise.h"
#include "bench/lineocr/timed_process.h"
#include "bench/page/block_match.h"
#include "testkit/bmp_writer.h"
#include "testkit/page_render.h"
#include "testkit/temp_dir.h"

namespace {

const int kDefaultSizes[] = {16, 20, 24, 32};

// How a page's body is laid out under its heading.
struct LayoutInfo {
    const char* name;
    int columns;     // of the body
    bool intro;      // a full-width paragraph above the columns
    int paragraphs;  // in the columns
};
const LayoutInfo kLayouts[] = {
    {"one", 1, false, 4},
    {"two", 2, false, 6},
    {"mixed", 2, true, 4},
};

// The conditions a whole page can be put in: the line benches' damage done
// to the drawn page (the conditions of drawing and framing one line have no
// page form).
const lineocr::ConditionInfo kPageConditions[] = {
    {lineocr::Condition::kClean, "clean"}, {lineocr::Condition::kBlur, "blur"},
    {lineocr::Condition::kGrey, "grey"},   {lineocr::Condition::kNoise, "noise"},
    {lineocr::Condition::kDegraded, "degraded"},
};

// The languages a page can be set in: ocrtool's language code, tesseract's
// data, and where the text comes from. English takes the line benches'
// corpus (or --corpus); French and German take their section of the West
// European sentences (bench/westeuro/sentences.txt).
struct PageLanguage {
    const char* name;
    const char* code;       // ocrtool --lang
    const char* tesseract;  // tesseract -l
    const char* section;    // "[xx]" section of the West European sentences; null: the corpus
};

const PageLanguage kPageLanguages[] = {
    {"en", "5", "eng", nullptr},
    {"fr", "6", "fra", "[fr]"},
    {"de", "7", "deu", "[de]"},
};

// The sentences of `section` ("[fr]") in the West European sentence file:
// the lines after it up to the next section, comments left out.
std::vector<std::string> SectionLines(const std::vector<std::string>& lines, const std::string& section) {
    std::vector<std::string> found;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line[0] == '#') continue;
        if (line[0] == '[') {
            inside = line == section;
        } else if (inside) {
            found.push_back(line);
        }
    }
    return found;
}

struct Options : lineocr::CommonOptions {
    Options() {
        corpus = LINEOCR_CORPUS;
        ocrtool = OCRTOOL_PATH;
        resources = SKL_RESOURCE_DIR;
        sizes.assign(std::begin(kDefaultSizes), std::end(kDefaultSizes));
    }
    int pagesPerSet = 2;
    std::vector<LayoutInfo> layouts{std::begin(kLayouts), std::end(kLayouts)};
    std::vector<lineocr::ConditionInfo> conditions{kPageConditions[0]};
    std::string set;  // a folder of pictures with their text (NAME.png, NAME.txt)
    PageLanguage language = kPageLanguages[0];
};

struct TrueBlock {
    std::string text;  // the corpus text of the block, its lines joined by spaces
    bool heading = false;
};

// One reader's page.
struct PageRead {
    std::vector<std::u32string> blocks;  // the output split into its lines, normalised
    std::string failure;                 // lineocr::UnexpectedEnd
    double wallMs = 0, cpuMs = 0;
};

struct Page {
    int set = 0, face = 0, index = 0;
    size_t condition = 0;  // in Options::conditions
    std::string name;
    std::vector<TrueBlock> blocks;  // heading first, then the paragraphs in reading order
    PageRead reads[2];              // ocrtool, tesseract
    std::string error;              // rendering failure
};

// The words of `text` in lines no wider than `width` pixels (a word wider
// than that gets a line of its own).
std::vector<std::string> Wrap(const std::filesystem::path& font, const std::string& text, int size, int width) {
    std::vector<std::string> lines;
    std::stringstream words(text);
    std::string line;
    for (std::string word; words >> word;) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && testkit::ShapedAdvance(font, longer, size) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A block's lines placed on the page: the pen's left edge and each baseline.
struct PlacedBlock {
    std::vector<std::string> lines;
    int size = 0, left = 0;
    std::vector<int> baselines;
};

// Lays the blocks out (the heading at 1.5 times the body size across the
// page, paragraphs set apart by one em of extra space, a column gutter of
// three ems) and draws them on white paper.
testkit::GreyImage RenderPage(const std::filesystem::path& font, const LayoutInfo& layout, int size,
                              const std::vector<TrueBlock>& blocks) {
    const int headingSize = size * 3 / 2;
    const int margin = std::max(3 * size, 24), gutter = 3 * size;
    const int columnWidth = layout.columns == 1 ? 36 * size : 24 * size;
    const int textWidth = layout.columns * columnWidth + (layout.columns - 1) * gutter;
    const int pitch = size * 145 / 100, paragraphGap = size;

    std::vector<PlacedBlock> placed;
    const auto place = [&](const std::string& text, int blockSize, int left, int width, int blockPitch, int* top) {
        PlacedBlock b;
        b.lines = Wrap(font, text, blockSize, width);
        b.size = blockSize;
        b.left = left;
        for (size_t i = 0; i < b.lines.size(); ++i) {
            b.baselines.push_back(*top + blockSize + static_cast<int>(i) * blockPitch);
        }
        *top += static_cast<int>(b.lines.size()) * blockPitch;
        placed.push_back(std::move(b));
    };
    int top = margin;
    size_t next = 0;
    place(blocks[next++].text, headingSize, margin, textWidth, headingSize * 145 / 100, &top);
    top += headingSize;
    if (layout.intro) {
        place(blocks[next++].text, size, margin, textWidth, pitch, &top);
        top += paragraphGap + size;
    }
    // The paragraphs fill the columns in turn, the same number in each (the
    // first columns take one more when they do not divide evenly).
    const size_t remaining = blocks.size() - next;
    int bottom = top;
    for (int col = 0; col < layout.columns; ++col) {
        const size_t count = remaining / layout.columns + (static_cast<size_t>(col) < remaining % layout.columns);
        int y = top;
        for (size_t k = 0; k < count; ++k) {
            if (k > 0) y += paragraphGap;
            place(blocks[next++].text, size, margin + col * (columnWidth + gutter), columnWidth, pitch, &y);
        }
        bottom = std::max(bottom, y);
    }

    testkit::PageComposer composer(textWidth + 2 * margin, bottom + margin);
    for (size_t b = 0; b < placed.size(); ++b) {
        for (size_t i = 0; i < placed[b].lines.size(); ++i) {
            composer.AddLine(font, placed[b].lines[i], placed[b].size, placed[b].left, placed[b].baselines[i],
                             static_cast<int>(b));
        }
    }
    return composer.Finish().grey;
}

PageRead Read(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    const lineocr::ProcessResult p = lineocr::RunTimed(argv, env);
    PageRead r;
    r.failure = lineocr::UnexpectedEnd(p);
    r.wallMs = p.wallMs;
    r.cpuMs = p.cpuMs;
    if (p.exitStatus == 0) r.blocks = pagebench::SplitBlocks(p.output);
    return r;
}

struct Tally {
    size_t pages = 0, blocks = 0, chars = 0;
    size_t errors[2] = {0, 0}, textErrors[2] = {0, 0};
    size_t missed[2] = {0, 0}, stray[2] = {0, 0}, outBlocks[2] = {0, 0}, empty[2] = {0, 0};
    double wallMs[2] = {0, 0}, cpuMs[2] = {0, 0};
};

void PrintHeader(const char* first, bool withTesseract) {
    std::printf("%-20s %5s %6s %6s |%s", first, "pages", "blocks", "chars",
                "  engine CER  text CER  missed  stray  blocks  empty  ms/page  cpu ms |");
    if (withTesseract) std::printf("%s", "  tesser CER  text CER  missed  stray  blocks  empty  ms/page  cpu ms |");
    std::printf("\n");
}

void PrintRow(const std::string& label, const Tally& t, bool withTesseract) {
    std::printf("%-20s %5zu %6zu %6zu |", label.c_str(), t.pages, t.blocks, t.chars);
    for (int k = 0; k < (withTesseract ? 2 : 1); ++k) {
        const double chars = static_cast<double>(std::max<size_t>(1, t.chars));
        std::printf(" %8.2f %% %7.2f %% %7zu %6zu", 100.0 * t.errors[k] / chars, 100.0 * t.textErrors[k] / chars,
                    t.missed[k], t.stray[k]);
        if (t.pages > 0) {
            std::printf(" %7zu %6zu %8.1f %7.1f |", t.outBlocks[k], t.empty[k], t.wallMs[k] / t.pages,
                        t.cpuMs[k] / t.pages);
        } else {
            std::printf(" %7s %6s %8s %7s |", "", "", "", "");
        }
    }
    std::printf("\n");
}

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const int common = lineocr::ParseCommonOption(argc, argv, &i, o);
        if (common < 0) return false;
        if (common > 0) continue;
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--set" && hasValue) {
            o->set = argv[++i];
        } else if (a == "--pages" && hasValue) {
            o->pagesPerSet = std::atoi(argv[++i]);
            if (o->pagesPerSet < 1) return false;
        } else if (a == "--layouts" && hasValue) {
            o->layouts = lineocr::ParseNames(argv[++i], kLayouts);
            if (o->layouts.empty()) return false;
        } else if (a == "--conditions" && hasValue) {
            o->conditions = lineocr::ParseNames(argv[++i], kPageConditions);
            if (o->conditions.empty()) return false;
        } else if (a == "--lang" && hasValue) {
            const std::string name = argv[++i];
            const auto* found = std::find_if(std::begin(kPageLanguages), std::end(kPageLanguages),
                                             [&](const PageLanguage& l) { return name == l.name; });
            if (found == std::end(kPageLanguages)) return false;
            o->language = *found;
            if (found->section != nullptr) o->corpus = WESTEURO_SENTENCES;
        } else {
            return false;
        }
    }
    return true;
}

// A folder of real pages: pictures (NAME.png: screenshots of documentation
// pages, PDF manuals rasterised; bench/screens/) with their text (NAME.txt).
// Each reader's output is compared with the text as a bag of words (the
// punctuation around each word dropped, typographic forms folded): recall is
// the share of the text's words found, precision the share of the output's
// words that are in the text; the CER is the edit distance between the whole
// output and the whole text (each joined by single spaces) over the text's
// length, which also counts a different reading order. Time is CPU time.
struct SetPage {
    std::string name;
    std::vector<std::u32string> truth;
    std::u32string truthText;
    struct Read {
        size_t words = 0, found = 0, errors = 0;
        double cpuMs = 0;
        bool failed = false;
    } read[2];
};

std::vector<std::u32string> BagWords(const std::u32string& text) {
    std::vector<std::u32string> words;
    std::u32string word;
    auto flush = [&] {
        size_t a = 0, b = word.size();
        auto isWordChar = [](char32_t c) { return c > 127 || std::isalnum(static_cast<int>(c)) != 0; };
        while (a < b && !isWordChar(word[a])) ++a;
        while (b > a && !isWordChar(word[b - 1])) --b;
        if (b > a) words.push_back(word.substr(a, b - a));
        word.clear();
    };
    for (const char32_t c : text) {
        if (c == U' ' || c == U'\n' || c == U'\t' || c == U'\r' || c == U'\f') {
            flush();
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

std::u32string Joined(const std::vector<std::u32string>& words) {
    std::u32string text;
    for (const std::u32string& w : words) {
        if (!text.empty()) text += U' ';
        text += w;
    }
    return text;
}

size_t Found(std::vector<std::u32string> truth, std::vector<std::u32string> read) {
    std::sort(truth.begin(), truth.end());
    std::sort(read.begin(), read.end());
    std::vector<std::u32string> common;
    std::set_intersection(truth.begin(), truth.end(), read.begin(), read.end(), std::back_inserter(common));
    return common.size();
}

int RunSet(const Options& o) {
    std::vector<SetPage> pages;
    for (const auto& entry : std::filesystem::directory_iterator(o.set)) {
        if (entry.path().extension() != ".png") continue;
        std::filesystem::path text = entry.path();
        text.replace_extension(".txt");
        if (!std::filesystem::exists(text)) continue;
        std::ifstream in(text);
        std::stringstream all;
        all << in.rdbuf();
        SetPage p;
        p.name = entry.path().stem().string();
        p.truth = BagWords(lineocr::Normalise(all.str()));
        p.truthText = Joined(p.truth);
        pages.push_back(std::move(p));
    }
    std::sort(pages.begin(), pages.end(), [](const SetPage& a, const SetPage& b) { return a.name < b.name; });
    if (pages.empty()) {
        std::fprintf(stderr, "no NAME.png with NAME.txt in %s\n", o.set.c_str());
        return 1;
    }
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < pages.size(); i = next++) {
            SetPage& p = pages[i];
            const std::string image = (std::filesystem::path(o.set) / (p.name + ".png")).string();
            for (int k = 0; k < (o.useTesseract ? 2 : 1); ++k) {
                const lineocr::ProcessResult r =
                    k == 0 ? lineocr::RunTimed(
                                 {o.ocrtool, "page", image, "--lang", o.language.code, "--resources", o.resources})
                           : lineocr::RunTimed({o.tesseract, image, "stdout", "-l", o.language.tesseract, "--psm", "3"},
                                               {"OMP_THREAD_LIMIT=1"});
                SetPage::Read& read = p.read[k];
                read.cpuMs = r.cpuMs;
                read.failed = r.exitStatus != 0 && r.exitStatus != 1;
                const std::vector<std::u32string> words = BagWords(lineocr::Normalise(r.output));
                read.words = words.size();
                read.found = Found(p.truth, words);
                read.errors = EditDistance(Joined(words), p.truthText);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < o.workers; ++w) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();

    std::printf("page set %s: engine %s page IMAGE --lang %s", o.set.c_str(),
                std::filesystem::path(o.ocrtool).filename().string().c_str(), o.language.code);
    if (o.useTesseract) std::printf("; tesseract IMAGE stdout -l %s --psm 3, OMP_THREAD_LIMIT=1", o.language.tesseract);
    std::printf("; one process a page; CPU ms = user + system time\n\n%-26s %6s |%s", "page", "words",
                "  eng rec  prec    CER   CPU ms |");
    if (o.useTesseract) std::printf("%s", " tess rec  prec    CER   CPU ms |");
    std::printf("\n");
    SetPage::Read total[2];
    size_t words = 0, chars = 0;
    for (const SetPage& p : pages) {
        std::printf("%-26s %6zu |", p.name.c_str(), p.truth.size());
        for (int k = 0; k < (o.useTesseract ? 2 : 1); ++k) {
            const SetPage::Read& r = p.read[k];
            std::printf(" %7.3f %5.3f %5.1f%% %8.0f%s|",
                        static_cast<double>(r.found) / std::max<size_t>(1, p.truth.size()),
                        static_cast<double>(r.found) / std::max<size_t>(1, r.words),
                        100.0 * r.errors / std::max<size_t>(1, p.truthText.size()), r.cpuMs, r.failed ? "!" : " ");
            total[k].words += r.words, total[k].found += r.found, total[k].errors += r.errors;
            total[k].cpuMs += r.cpuMs;
        }
        std::printf("\n");
        words += p.truth.size();
        chars += p.truthText.size();
    }
    std::printf("%-26s %6zu |", "all", words);
    for (int k = 0; k < (o.useTesseract ? 2 : 1); ++k) {
        const SetPage::Read& r = total[k];
        std::printf(" %7.3f %5.3f %5.1f%% %8.0f |", static_cast<double>(r.found) / std::max<size_t>(1, words),
                    static_cast<double>(r.found) / std::max<size_t>(1, r.words),
                    100.0 * r.errors / std::max<size_t>(1, chars), r.cpuMs / static_cast<double>(pages.size()));
    }
    std::printf("\n(! marks a run that ended with a failure status; the last row gives the mean CPU time a page)\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: %s [-j N] [--pages N] [--sizes 16,20,...] [--layouts one,two,mixed] [--lang en|fr|de]\n"
                     "          [--conditions clean,blur,grey,noise,degraded] [--corpus FILE] [--ocrtool PATH] "
                     "[--resources DIR] [--tesseract PATH]\n"
                     "          [--no-tesseract] [--keep DIR] [--verbose]\n"
                     "       %s --set DIR [-j N] [--ocrtool PATH] [--resources DIR] [--no-tesseract]\n",
                     argv[0], argv[0]);
        return 2;
    }
    if (!o.set.empty()) return RunSet(o);
    lineocr::BenchInputs inputs;
    if (!lineocr::PrepareBenchInputs(ENGLISH_TABLES_MANIFEST, o.corpus, o.ocrtool, o.tesseract, &o.useTesseract,
                                     &inputs))
        return 1;
    if (o.language.section != nullptr) inputs.corpus = SectionLines(inputs.corpus, o.language.section);
    if (inputs.corpus.empty()) {
        std::fprintf(stderr, "no %s sentences in %s\n", o.language.section, o.corpus.c_str());
        return 1;
    }
    const std::vector<std::string>& corpus = inputs.corpus;

    std::optional<testkit::TempDir> temp;
    const std::filesystem::path dir = lineocr::WorkFolder(o.keep, "page-bench", &temp);

    // A set is a layout and a body size. The pages take the corpus lines in
    // turn: a paragraph is the next three to five lines, a heading the next
    // line of at most 40 characters that is not in the page's paragraphs;
    // the faces are taken in turn, shifted from set to set.
    std::vector<Page> pages;
    const int setCount = static_cast<int>(o.layouts.size() * o.sizes.size());
    const auto setLayout = [&](int set) { return o.layouts[static_cast<size_t>(set) / o.sizes.size()]; };
    const auto setSize = [&](int set) { return o.sizes[static_cast<size_t>(set) % o.sizes.size()]; };
    size_t headingCursor = 0, paragraphCursor = 0, paragraphCount = 0;
    for (int set = 0; set < setCount; ++set) {
        const LayoutInfo layout = setLayout(set);
        for (int k = 0; k < o.pagesPerSet; ++k) {
            Page p;
            p.set = set;
            p.index = static_cast<int>(pages.size());
            p.face = (k + set) % lineocr::kEvaluationFaceCount;
            std::vector<size_t> used;  // corpus lines of the paragraphs
            for (int b = 0; b < layout.paragraphs + (layout.intro ? 1 : 0); ++b) {
                TrueBlock paragraph;
                const size_t lines = 3 + paragraphCount++ % 3;
                for (size_t l = 0; l < lines; ++l) {
                    used.push_back(paragraphCursor++ % corpus.size());
                    paragraph.text += (l > 0 ? " " : "") + corpus[used.back()];
                }
                p.blocks.push_back(paragraph);
            }
            // The heading is a line no paragraph of the page holds, so no
            // text stands twice on a page.
            TrueBlock heading{corpus[headingCursor % corpus.size()], true};
            for (size_t tries = 0; tries < corpus.size(); ++tries) {
                const size_t line = headingCursor++ % corpus.size();
                if (corpus[line].size() <= 40 && std::find(used.begin(), used.end(), line) == used.end()) {
                    heading.text = corpus[line];
                    break;
                }
            }
            p.blocks.insert(p.blocks.begin(), heading);
            pages.push_back(std::move(p));
        }
    }
    // Every further condition reads the same pages (text and face) damaged.
    const size_t cleanPages = pages.size();
    for (size_t c = 1; c < o.conditions.size(); ++c) {
        for (size_t i = 0; i < cleanPages; ++i) {
            Page p = pages[i];
            p.condition = c;
            pages.push_back(std::move(p));
        }
    }
    // A tally per set in each condition.
    const auto tallyOf = [&](const Page& p) { return p.condition * static_cast<size_t>(setCount) + p.set; };

    std::atomic<size_t> next{0}, done{0};
    const auto work = [&] {
        for (size_t i = next++; i < pages.size(); i = next++) {
            Page& p = pages[i];
            const LayoutInfo layout = setLayout(p.set);
            const lineocr::ConditionInfo& condition = o.conditions[p.condition];
            char name[160];
            std::snprintf(name, sizeof name, "%s-%02dpx-%s-%03d%s%s", layout.name, setSize(p.set),
                          std::filesystem::path(lineocr::kEvaluationFaces[p.face]).stem().string().c_str(),
                          p.index + 1, condition.condition == lineocr::Condition::kClean ? "" : "-",
                          condition.condition == lineocr::Condition::kClean ? "" : condition.name);
            p.name = name;
            const std::filesystem::path image = dir / (p.name + ".bmp");
            try {
                // The noise of a page is seeded by its number, so a page is
                // the same on every run.
                testkit::WriteBmp(
                    image, lineocr::Degrade(RenderPage(inputs.facePaths[static_cast<size_t>(p.face)], layout,
                                                       setSize(p.set), p.blocks),
                                            condition.condition, setSize(p.set), static_cast<uint32_t>(p.index + 1)));
            } catch (const std::exception& e) {
                p.error = e.what();
                continue;
            }
            if (!o.keep.empty()) {
                std::ofstream truth(dir / (p.name + ".txt"));
                for (size_t b = 0; b < p.blocks.size(); ++b) truth << (b > 0 ? "\n" : "") << p.blocks[b].text << "\n";
            }
            p.reads[0] =
                Read({o.ocrtool, "page", image.string(), "--lang", o.language.code, "--resources", o.resources});
            if (o.useTesseract) {
                p.reads[1] = Read({o.tesseract, image.string(), "stdout", "-l", o.language.tesseract, "--psm", "3"},
                                  {"OMP_THREAD_LIMIT=1"});
            }
            if (o.keep.empty()) std::filesystem::remove(image);
            const size_t finished = ++done;
            if (finished % 10 == 0) std::fprintf(stderr, "%zu / %zu pages\n", finished, pages.size());
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < o.workers; ++w) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();

    // Tallies: per set, per kind of block (heading, paragraph) and overall.
    std::vector<Tally> sets(static_cast<size_t>(setCount) * o.conditions.size());
    Tally kinds[2], all;
    std::map<std::string, int> failures[2];  // how a run ended -> pages, beyond text or no text
    std::vector<std::string> misreads;
    const int readers = o.useTesseract ? 2 : 1;
    for (const Page& p : pages) {
        if (!p.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", p.name.c_str(), p.error.c_str());
            return 1;
        }
        std::vector<std::u32string> truth;
        for (const TrueBlock& b : p.blocks) truth.push_back(lineocr::Normalise(b.text));
        Tally* pageTallies[] = {&sets[tallyOf(p)], &all};
        for (Tally* t : pageTallies) {
            ++t->pages;
            for (int r = 0; r < readers; ++r) {
                t->outBlocks[r] += p.reads[r].blocks.size();
                t->empty[r] += p.reads[r].blocks.empty();
                t->wallMs[r] += p.reads[r].wallMs;
                t->cpuMs[r] += p.reads[r].cpuMs;
            }
        }
        pagebench::BlockMatch matches[2];
        std::u32string wholeText[2];  // all output blocks joined by one space
        for (int r = 0; r < readers; ++r) {
            matches[r] = pagebench::MatchBlocks(truth, p.reads[r].blocks);
            for (const std::u32string& block : p.reads[r].blocks) {
                wholeText[r] += (wholeText[r].empty() ? U"" : U" ") + block;
            }
            if (!p.reads[r].failure.empty()) ++failures[r][p.reads[r].failure];
            for (const std::u32string& s : matches[r].stray) {
                sets[tallyOf(p)].stray[r] += s.size();
                all.stray[r] += s.size();
            }
        }
        std::string pageMisreads;
        for (size_t b = 0; b < truth.size(); ++b) {
            Tally* blockTallies[] = {&sets[tallyOf(p)], &kinds[p.blocks[b].heading ? 0 : 1], &all};
            size_t errors[2] = {0, 0}, textErrors[2] = {0, 0};
            for (int r = 0; r < readers; ++r) {
                errors[r] = EditDistance(matches[r].read[b], truth[b]);
                textErrors[r] = StretchEditDistance(truth[b], wholeText[r]);
            }
            for (Tally* t : blockTallies) {
                ++t->blocks;
                t->chars += truth[b].size();
                for (int r = 0; r < readers; ++r) {
                    t->errors[r] += errors[r];
                    t->textErrors[r] += textErrors[r];
                    t->missed[r] += matches[r].read[b].empty();
                }
            }
            if (o.verbose && (errors[0] != 0 || errors[1] != 0)) {
                pageMisreads +=
                    "  block " + std::to_string(b + 1) + ":\n    text:      " + lineocr::EncodeUtf8(truth[b]) +
                    "\n    engine:    " + lineocr::EncodeUtf8(matches[0].read[b]) +
                    (o.useTesseract ? "\n    tesseract: " + lineocr::EncodeUtf8(matches[1].read[b]) : std::string()) +
                    "\n";
            }
        }
        if (o.verbose) {
            const char* readerNames[] = {"engine", "tesseract"};
            for (int r = 0; r < readers; ++r) {
                for (const std::u32string& s : matches[r].stray) {
                    pageMisreads += std::string("  stray ") + readerNames[r] + ": " + lineocr::EncodeUtf8(s) + "\n";
                }
            }
            if (!pageMisreads.empty()) misreads.push_back(p.name + "\n" + pageMisreads);
        }
    }

    std::printf("corpus %zu lines; faces", corpus.size());
    for (const char* face : lineocr::kEvaluationFaces) {
        std::printf(" %s", std::filesystem::path(face).stem().string().c_str());
    }
    std::printf("\n%d pages a set, one face a page, in turn; engine: %s page IMAGE --lang %s", o.pagesPerSet,
                std::filesystem::path(o.ocrtool).filename().string().c_str(), o.language.code);
    if (o.useTesseract)
        std::printf("; %s -l %s --psm 3, OMP_THREAD_LIMIT=1", inputs.tessVersion.c_str(), o.language.tesseract);
    std::printf("; %d workers\n", o.workers);
    std::printf(
        "CER = edit distance of each true block to the output lines matched to it / block length\n"
        "text CER = the same to the closest stretch of the whole output (block finding left out)\n"
        "missed = true blocks matched by no output; stray = characters of output lines matched to none\n"
        "blocks = output lines; empty = pages without text; ms/page = wall time of the process\n\n");
    PrintHeader("set", o.useTesseract);
    for (size_t c = 0; c < o.conditions.size(); ++c) {
        const bool clean = o.conditions[c].condition == lineocr::Condition::kClean;
        for (int set = 0; set < setCount; ++set) {
            PrintRow(std::string(setLayout(set).name) + " " + std::to_string(setSize(set)) + " px" +
                         (clean ? "" : std::string(" ") + o.conditions[c].name),
                     sets[c * static_cast<size_t>(setCount) + static_cast<size_t>(set)], o.useTesseract);
        }
    }
    std::printf("\n");
    PrintHeader("block (all sets)", o.useTesseract);
    PrintRow("heading", kinds[0], o.useTesseract);
    PrintRow("paragraph", kinds[1], o.useTesseract);
    PrintRow("all", all, o.useTesseract);
    const char* readerNames[] = {"engine", "tesseract"};
    for (int r = 0; r < readers; ++r) {
        for (const auto& [what, count] : failures[r]) {
            std::printf("%s: %d pages ended with %s\n", readerNames[r], count, what.c_str());
        }
    }
    if (o.verbose) {
        std::printf("\n");
        for (const std::string& m : misreads) std::printf("%s", m.c_str());
    }
    return 0;
}
