// The second English module on rendered lines, one process a line for every
// reader, so all times include the process start:
//
// - english: the English corpus of bench/lineocr in the evaluation faces,
//   through `ocrtool line IMAGE --lang 26`, beside the first English module
//   (`--lang 5`) and tesseract (`-l eng --psm 7`, one thread). The images
//   are those of lineocr_corpus_bench: the same sets (a condition and a
//   size), faces and seeds. By default every line is read once in every
//   condition, at one of the sizes taken in turn; --full reads every line at
//   every size, as lineocr_corpus_bench does.
// - digits: strings of digit groups, half of them with the signs of
//   telephone numbers ("+", "-", "(", ")"), in the evaluation faces at 16 to
//   40 pixels, through `ocrtool line IMAGE --lang 29` (numeric mode, which
//   reports the four signs as "A"-"D": mapped back before scoring) beside
//   tesseract restricted to the digits (tessedit_char_whitelist=0123456789)
//   and to the digits and the four signs.
//
// usage: english2_line_bench [-j N] [--parts english,digits] [--full]
//            [--conditions clean,blur,...] [--sizes 12,16,...] [--strings N]
//            [--corpus FILE] [--ocrtool PATH] [--resources DIR]
//            [--tesseract PATH] [--no-tesseract] [--keep DIR] [--verbose]
//
// Prints per set, per condition, per size, per face and in total the
// character error rate (edit distance / reference length, in code points),
// the lines that gave no text and the wall and CPU time per line of every
// reader.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/lineocr/bench_inputs.h"
#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/evaluation_faces.h"
#include "bench/lineocr/line_conditions.h"
#include "bench/lineocr/line_reads.h"
#include "bench/lineocr/normalise.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"

namespace {

const auto& kFaces = lineocr::kEvaluationFaces;
constexpr int kFaceCount = lineocr::kEvaluationFaceCount;
// lineocr_corpus_bench's sizes: its set numbers, faces and seeds follow them.
const int kCorpusSizes[] = {12, 16, 20, 24, 32, 40};
const int kDigitSizes[] = {16, 20, 24, 28, 32, 36, 40};
constexpr int kDefaultStrings = 98;  // every face at every digit size twice

struct PartInfo {
    const char* name;
};
constexpr PartInfo kParts[] = {{"english"}, {"digits"}};

struct DigitSet {
    const char* name;
    lineocr::Condition condition;
};
constexpr DigitSet kDigitSets[] = {{"clean", lineocr::Condition::kClean}, {"tight", lineocr::Condition::kCrop}};

struct Options : lineocr::CommonOptions {
    Options() {
        corpus = LINEOCR_CORPUS;
        ocrtool = OCRTOOL_PATH;
        resources = SKL_RESOURCE_DIR;
    }
    bool english = true, digits = true;
    bool full = false;
    int strings = kDefaultStrings;
    std::vector<lineocr::ConditionInfo> conditions{std::begin(lineocr::kConditions), std::end(lineocr::kConditions)};
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const int common = lineocr::ParseCommonOption(argc, argv, &i, o);
        if (common < 0) return false;
        if (common > 0) continue;
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--full") {
            o->full = true;
        } else if (a == "--parts" && hasValue) {
            const std::vector<PartInfo> parts = lineocr::ParseNames(argv[++i], kParts);
            if (parts.empty()) return false;
            o->english = o->digits = false;
            for (const PartInfo& p : parts) (std::string(p.name) == "english" ? o->english : o->digits) = true;
        } else if (a == "--conditions" && hasValue) {
            o->conditions = lineocr::ParseNames(argv[++i], lineocr::kConditions);
            if (o->conditions.empty()) return false;
        } else if (a == "--strings" && hasValue) {
            o->strings = std::atoi(argv[++i]);
            if (o->strings < 1) return false;
        } else {
            return false;
        }
    }
    if (o->sizes.empty()) o->sizes.assign(std::begin(kCorpusSizes), std::end(kCorpusSizes));
    return true;
}

// The sums of the readers of a part over a group of lines.
struct Sums {
    size_t errors = 0, empty = 0;
    double wallMs = 0, cpuMs = 0;
};

struct Tally {
    size_t lines = 0, chars = 0;
    std::vector<Sums> readers;

    void Add(const std::vector<lineocr::LineRead>& reads, const std::vector<size_t>& errors, size_t referenceLength) {
        readers.resize(reads.size());
        ++lines;
        chars += referenceLength;
        for (size_t r = 0; r < reads.size(); ++r) {
            readers[r].errors += errors[r];
            readers[r].empty += reads[r].text.empty();
            readers[r].wallMs += reads[r].wallMs;
            readers[r].cpuMs += reads[r].cpuMs;
        }
    }
    double Cer(size_t r) const {
        return r < readers.size() ? 100.0 * readers[r].errors / std::max<size_t>(1, chars) : 0;
    }
};

void PrintHeader(const char* first, const std::vector<std::string>& readers) {
    std::printf("%-22s %5s %6s |", first, "lines", "chars");
    for (const std::string& r : readers) std::printf(" %-16.16s empty  ms/line  cpu ms |", (r + " CER").c_str());
    std::printf("\n");
}

void PrintRow(const std::string& label, const Tally& t) {
    if (t.lines == 0) return;
    std::printf("%-22s %5zu %6zu |", label.c_str(), t.lines, t.chars);
    for (size_t r = 0; r < t.readers.size(); ++r) {
        const Sums& s = t.readers[r];
        const double lines = static_cast<double>(std::max<size_t>(1, t.lines));
        std::printf(" %14.2f %% %5zu %8.1f %7.1f |", t.Cer(r), s.empty, s.wallMs / lines, s.cpuMs / lines);
    }
    std::printf("\n");
}

// One image and its readings.
struct Job {
    std::string text;  // what is drawn
    std::string file;  // image file stem
    std::string font;
    int size = 0;
    lineocr::Condition condition = lineocr::Condition::kClean;
    uint32_t seed = 0;
    std::vector<std::vector<std::string>> commands;  // one a reader
    std::vector<std::vector<std::string>> env;       // one a reader
    std::vector<lineocr::LineRead> reads;            // one a reader
    std::string error;                               // rendering failure
};

// Renders every job's image and runs its readers, `workers` at a time.
void RunJobs(std::vector<Job>* jobs, const std::filesystem::path& dir, bool keep, int workers) {
    std::atomic<size_t> done{0};
    lineocr::RunInParallel(jobs->size(), workers, [&](size_t i) {
        Job& job = (*jobs)[i];
        const std::filesystem::path image = dir / (job.file + ".bmp");
        try {
            testkit::WriteBmp(image, lineocr::RenderLine(job.font, job.text, job.size, job.condition, job.seed));
        } catch (const std::exception& e) {
            job.error = e.what();
            return;
        }
        for (size_t r = 0; r < job.commands.size(); ++r) {
            std::vector<std::string> command = job.commands[r];
            for (std::string& arg : command)
                if (arg == "IMAGE") arg = image.string();
            job.reads.push_back(lineocr::ReadLine(command, job.env[r]));
        }
        if (!keep) std::filesystem::remove(image);
        const size_t finished = ++done;
        if (finished % 200 == 0) std::fprintf(stderr, "%zu / %zu images\n", finished, jobs->size());
    });
}

// Ends other than text or no text, per reader, listed below the tables.
void PrintFailures(const std::vector<Job>& jobs, const std::vector<std::string>& readers) {
    std::map<std::pair<size_t, std::string>, int> failures;
    for (const Job& job : jobs)
        for (size_t r = 0; r < job.reads.size(); ++r)
            if (!job.reads[r].failure.empty()) ++failures[{r, job.reads[r].failure}];
    for (const auto& [what, count] : failures)
        std::printf("%s: %d lines ended with %s\n", readers[what.first].c_str(), count, what.second.c_str());
}

// A reading for the misread list: control characters (an unread glyph may
// come out as one) shown as \xNN.
std::string Printable(const std::u32string& text) {
    std::u32string shown;
    for (char32_t c : text) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            for (const char* h = hex; *h != 0; ++h) shown.push_back(static_cast<char32_t>(*h));
        } else {
            shown.push_back(c);
        }
    }
    return lineocr::EncodeUtf8(shown);
}

std::string FaceName(int face) {
    return std::filesystem::path(kFaces[face]).stem().string();
}

// ---------------------------------------------------------------------------
// The English corpus.

// The ASCII letters and digits of a text, in order.
std::u32string LettersAndDigits(const std::u32string& text) {
    std::u32string out;
    for (char32_t c : text)
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) out.push_back(c);
    return out;
}

bool RunEnglish(const Options& o, const lineocr::BenchInputs& inputs, const std::filesystem::path& dir) {
    const std::vector<std::string>& corpus = inputs.corpus;
    std::vector<std::string> readers = {"code 26", "code 5"};
    if (o.useTesseract) readers.push_back("tesseract");

    // lineocr_corpus_bench's set of a condition and a size: its number,
    // which gives the face and the seed of every line.
    const int sizeCount = static_cast<int>(o.sizes.size());
    const auto conditionIndex = [](lineocr::Condition c) {
        for (int k = 0; k < static_cast<int>(std::size(lineocr::kConditions)); ++k)
            if (lineocr::kConditions[k].condition == c) return k;
        return 0;
    };
    struct Key {
        int condition = 0, size = 0, face = 0, line = 0;  // indexes into o.conditions, o.sizes, kFaces, corpus
    };
    std::vector<Job> jobs;
    std::vector<Key> keys;
    for (int c = 0; c < static_cast<int>(o.conditions.size()); ++c) {
        for (int line = 0; line < static_cast<int>(corpus.size()); ++line) {
            for (int k = 0; k < (o.full ? sizeCount : 1); ++k) {
                const int s = o.full ? k : (line + c) % sizeCount;
                const int set = conditionIndex(o.conditions[c].condition) * sizeCount + s;
                Key key{c, s, (line + set) % kFaceCount, line};
                Job job;
                job.text = corpus[line];
                job.font = inputs.facePaths[key.face];
                job.size = o.sizes[s];
                job.condition = o.conditions[c].condition;
                job.seed = 20261212u + 7919u * static_cast<uint32_t>(set) + 104729u * static_cast<uint32_t>(line) +
                           static_cast<uint32_t>(key.face);
                char name[128];
                std::snprintf(name, sizeof name, "en-%02dpx-%s-%s-%03d", job.size, o.conditions[c].name,
                              FaceName(key.face).c_str(), line + 1);
                job.file = name;
                job.commands = {{o.ocrtool, "line", "IMAGE", "--lang", "26", "--resources", o.resources},
                                {o.ocrtool, "line", "IMAGE", "--lang", "5", "--resources", o.resources}};
                job.env = {{}, {}};
                if (o.useTesseract) {
                    job.commands.push_back({o.tesseract, "IMAGE", "stdout", "-l", "eng", "--psm", "7"});
                    job.env.push_back({"OMP_THREAD_LIMIT=1"});
                }
                jobs.push_back(job);
                keys.push_back(key);
            }
        }
    }
    RunJobs(&jobs, dir, !o.keep.empty(), o.workers);

    std::vector<Tally> sets(o.conditions.size() * o.sizes.size()), conditions(o.conditions.size()),
        sizes(o.sizes.size()), faces(kFaceCount);
    Tally all;
    // The same, on the letters and digits alone (what the module's 62 classes
    // can read): marks and spaces dropped from the text and every reading.
    std::vector<Tally> conditionsAlnum(o.conditions.size()), sizesAlnum(o.sizes.size());
    Tally allAlnum;
    std::vector<std::string> misreads;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        const Key& key = keys[i];
        if (!job.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", job.file.c_str(), job.error.c_str());
            return false;
        }
        const std::u32string ref = lineocr::Normalise(job.text);
        std::vector<size_t> errors;
        for (const lineocr::LineRead& read : job.reads) errors.push_back(EditDistance(read.text, ref));
        sets[static_cast<size_t>(key.condition) * sizeCount + key.size].Add(job.reads, errors, ref.size());
        conditions[key.condition].Add(job.reads, errors, ref.size());
        sizes[key.size].Add(job.reads, errors, ref.size());
        faces[key.face].Add(job.reads, errors, ref.size());
        all.Add(job.reads, errors, ref.size());
        const std::u32string refAlnum = LettersAndDigits(ref);
        std::vector<size_t> errorsAlnum;
        for (const lineocr::LineRead& read : job.reads)
            errorsAlnum.push_back(EditDistance(LettersAndDigits(read.text), refAlnum));
        conditionsAlnum[key.condition].Add(job.reads, errorsAlnum, refAlnum.size());
        sizesAlnum[key.size].Add(job.reads, errorsAlnum, refAlnum.size());
        allAlnum.Add(job.reads, errorsAlnum, refAlnum.size());
        if (o.verbose && std::any_of(errors.begin(), errors.end(), [](size_t e) { return e != 0; })) {
            std::string m = job.file + "\n  text:      " + lineocr::EncodeUtf8(ref);
            for (size_t r = 0; r < readers.size(); ++r) {
                char label[32];
                std::snprintf(label, sizeof label, "\n  %-10s ", (readers[r] + ":").c_str());
                m += label + Printable(job.reads[r].text);
            }
            misreads.push_back(m);
        }
    }

    std::printf("== English: corpus %zu lines, %s; faces", corpus.size(),
                o.full ? "every line at every size in every condition"
                       : "every line in every condition at one size, the sizes in turn");
    for (int f = 0; f < kFaceCount; ++f) std::printf(" %s", FaceName(f).c_str());
    std::printf("\nreaders: ocrtool line IMAGE --lang 26; ocrtool line IMAGE --lang 5");
    if (o.useTesseract) std::printf("; %s -l eng --psm 7, OMP_THREAD_LIMIT=1", inputs.tessVersion.c_str());
    std::printf("; %d workers\n", o.workers);
    std::printf("CER = edit distance / reference length; empty = no text; ms/line = wall time of the process\n\n");
    PrintHeader("set", readers);
    for (size_t c = 0; c < o.conditions.size(); ++c)
        for (int s = 0; s < sizeCount; ++s)
            PrintRow(std::to_string(o.sizes[s]) + " px " + o.conditions[c].name, sets[c * sizeCount + s]);
    std::printf("\n");
    PrintHeader("condition (all sizes)", readers);
    for (size_t c = 0; c < o.conditions.size(); ++c) PrintRow(o.conditions[c].name, conditions[c]);
    std::printf("\n");
    PrintHeader("size (all conditions)", readers);
    for (int s = 0; s < sizeCount; ++s) PrintRow(std::to_string(o.sizes[s]) + " px", sizes[s]);
    std::printf("\n");
    PrintHeader("face (all sets)", readers);
    for (int f = 0; f < kFaceCount; ++f) PrintRow(FaceName(f), faces[f]);
    PrintRow("all", all);
    std::printf("\nletters and digits alone (marks and spaces dropped from the text and the readings):\n");
    PrintHeader("condition (all sizes)", readers);
    for (size_t c = 0; c < o.conditions.size(); ++c) PrintRow(o.conditions[c].name, conditionsAlnum[c]);
    for (int s = 0; s < sizeCount; ++s) PrintRow(std::to_string(o.sizes[s]) + " px", sizesAlnum[s]);
    PrintRow("all", allAlnum);
    PrintFailures(jobs, readers);
    if (o.verbose) {
        std::printf("\n");
        for (const std::string& m : misreads) std::printf("%s\n", m.c_str());
    }
    std::printf("\n");
    return true;
}

// ---------------------------------------------------------------------------
// Digit strings.

// A string of digit groups; odd-numbered strings carry the signs of
// telephone numbers. Drawn from a fixed seed with plain mt19937 draws (whose
// sequence the standard fixes), so every run reads the same strings.
std::string DigitString(int index) {
    std::mt19937 random(20261213u + 7919u * static_cast<uint32_t>(index));
    const auto draw = [&random](int from, int to) { return from + static_cast<int>(random() % (to - from + 1)); };
    const auto digits = [&](int count) {
        std::string s;
        for (int k = 0; k < count; ++k) s += static_cast<char>('0' + draw(0, 9));
        return s;
    };
    std::string out;
    if (index % 2 == 0) {
        // Plain groups: "4821 0937 55".
        const int groups = draw(1, 4);
        for (int g = 0; g < groups; ++g) out += (g > 0 ? " " : "") + digits(draw(1, 5));
        return out;
    }
    // Telephone numbers, then signed and bracketed amounts: '#' is a digit.
    static const char* const kPatterns[] = {
        "+## # #### ####", "(###) ###-####", "+# (###) ###-####", "####-######",    "+## (#) ## ## ## ##",
        "###-###-####",    "+###-##-###",    "(##) ####-####",    "+## ### ######", "0### ### ###",
    };
    if (index % 4 == 1) {
        for (const char* p = kPatterns[draw(0, static_cast<int>(std::size(kPatterns)) - 1)]; *p != 0; ++p)
            out += *p == '#' ? digits(1) : std::string(1, *p);
        return out;
    }
    const int groups = draw(2, 4);
    for (int g = 0; g < groups; ++g) {
        if (g > 0) out += ' ';
        const std::string group = digits(draw(1, 4));
        switch (draw(0, 3)) {
            case 0: out += "+" + group; break;
            case 1: out += "-" + group; break;
            case 2: out += "(" + group + ")"; break;
            default: out += group; break;
        }
    }
    return out;
}

// The numeric mode sets no word spaces: spaces are left out of the text and
// of every reading before scoring.
std::u32string WithoutSpaces(std::u32string text) {
    text.erase(std::remove(text.begin(), text.end(), U' '), text.end());
    return text;
}

// The numeric mode's "A"-"D" are the signs "+", "-", "(", ")"
// (engine/modules/english2/english2_classes.cpp, kNumericSymbols).
std::u32string NumericSignsBack(std::u32string text) {
    for (char32_t& c : text) {
        if (c == U'A') c = U'+';
        if (c == U'B') c = U'-';
        if (c == U'C') c = U'(';
        if (c == U'D') c = U')';
    }
    return text;
}

// True when a code-29 reading holds anything but digits and "A"-"D".
bool BeyondNumericClasses(const std::u32string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char32_t c) { return c != U' ' && !(c >= U'0' && c <= U'9') && !(c >= U'A' && c <= U'D'); });
}

bool RunDigits(const Options& o, const lineocr::BenchInputs& inputs, const std::filesystem::path& dir) {
    std::vector<std::string> readers = {"code 29"};
    if (o.useTesseract) {
        readers.push_back("tess 0-9");
        readers.push_back("tess 0-9+-()");
    }
    constexpr int kSizeCount = static_cast<int>(std::size(kDigitSizes));
    constexpr int kSetCount = static_cast<int>(std::size(kDigitSets));
    struct Key {
        int set = 0, size = 0, face = 0, kind = 0;  // kind: 0 digits only, 1 with signs
    };
    std::vector<Job> jobs;
    std::vector<Key> keys;
    for (int set = 0; set < kSetCount; ++set) {
        for (int i = 0; i < o.strings; ++i) {
            // Faces in turn and sizes in turn over every seventh string, so
            // each face meets each size.
            Key key{set, (i / kFaceCount) % kSizeCount, i % kFaceCount, i % 2};
            Job job;
            job.text = DigitString(i);
            job.font = inputs.facePaths[key.face];
            job.size = kDigitSizes[key.size];
            job.condition = kDigitSets[set].condition;
            char name[128];
            std::snprintf(name, sizeof name, "digits-%s-%03d-%02dpx-%s", kDigitSets[set].name, i + 1, job.size,
                          FaceName(key.face).c_str());
            job.file = name;
            job.commands = {{o.ocrtool, "line", "IMAGE", "--lang", "29", "--resources", o.resources}};
            job.env = {{}};
            if (o.useTesseract) {
                for (const char* list : {"0123456789", "0123456789+-()"}) {
                    job.commands.push_back({o.tesseract, "IMAGE", "stdout", "-l", "eng", "--psm", "7", "-c",
                                            std::string("tessedit_char_whitelist=") + list});
                    job.env.push_back({"OMP_THREAD_LIMIT=1"});
                }
            }
            jobs.push_back(job);
            keys.push_back(key);
        }
    }
    RunJobs(&jobs, dir, !o.keep.empty(), o.workers);

    std::vector<Tally> setKinds(kSetCount * 2), kinds(2), sets(kSetCount), sizes(kSizeCount), faces(kFaceCount);
    Tally all;
    int beyond = 0;
    std::vector<std::string> misreads;
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        const Key& key = keys[i];
        if (!job.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", job.file.c_str(), job.error.c_str());
            return false;
        }
        beyond += BeyondNumericClasses(job.reads[0].text);
        job.reads[0].text = NumericSignsBack(job.reads[0].text);
        const std::u32string ref = WithoutSpaces(lineocr::Normalise(job.text));
        std::vector<size_t> errors;
        for (const lineocr::LineRead& read : job.reads) errors.push_back(EditDistance(WithoutSpaces(read.text), ref));
        setKinds[static_cast<size_t>(key.set) * 2 + key.kind].Add(job.reads, errors, ref.size());
        kinds[key.kind].Add(job.reads, errors, ref.size());
        sets[key.set].Add(job.reads, errors, ref.size());
        sizes[key.size].Add(job.reads, errors, ref.size());
        faces[key.face].Add(job.reads, errors, ref.size());
        all.Add(job.reads, errors, ref.size());
        if (o.verbose && std::any_of(errors.begin(), errors.end(), [](size_t e) { return e != 0; })) {
            std::string m = job.file + "\n  text:         " + job.text;
            for (size_t r = 0; r < readers.size(); ++r) {
                char label[32];
                std::snprintf(label, sizeof label, "\n  %-13s ", (readers[r] + ":").c_str());
                m += label + Printable(job.reads[r].text);
            }
            misreads.push_back(m);
        }
    }

    std::printf("== Digits: %d strings (every other one with \"+\", \"-\", \"(\", \")\") in every set, %d-%d px; faces",
                o.strings, kDigitSizes[0], kDigitSizes[kSizeCount - 1]);
    for (int f = 0; f < kFaceCount; ++f) std::printf(" %s", FaceName(f).c_str());
    std::printf("\nreaders: ocrtool line IMAGE --lang 29 (A-D read as + - ( ))");
    if (o.useTesseract)
        std::printf(
            "; %s -l eng --psm 7 -c tessedit_char_whitelist=0123456789 and =0123456789+-(), "
            "OMP_THREAD_LIMIT=1",
            inputs.tessVersion.c_str());
    std::printf("; %d workers\n", o.workers);
    std::printf("CER without spaces = edit distance / reference length; empty = no text; ms/line = wall time\n\n");
    PrintHeader("set", readers);
    for (int set = 0; set < kSetCount; ++set) {
        PrintRow(std::string(kDigitSets[set].name) + " digits", setKinds[set * 2]);
        PrintRow(std::string(kDigitSets[set].name) + " with signs", setKinds[set * 2 + 1]);
        PrintRow(std::string(kDigitSets[set].name) + ", all", sets[set]);
    }
    PrintRow("digits, all sets", kinds[0]);
    PrintRow("with signs, all sets", kinds[1]);
    std::printf("\n");
    PrintHeader("size (all sets)", readers);
    for (int s = 0; s < kSizeCount; ++s) PrintRow(std::to_string(kDigitSizes[s]) + " px", sizes[s]);
    std::printf("\n");
    PrintHeader("face (all sets)", readers);
    for (int f = 0; f < kFaceCount; ++f) PrintRow(FaceName(f), faces[f]);
    PrintRow("all", all);
    PrintFailures(jobs, readers);
    if (beyond != 0) std::printf("code 29: %d lines held characters other than 0-9 and A-D\n", beyond);
    if (o.useTesseract) {
        std::printf(
            "\ntarget, code 29's CER at most tesseract's: %.2f %% against %.2f %% (0-9): %s; "
            "against %.2f %% (0-9 and the signs): %s\n",
            all.Cer(0), all.Cer(1), all.Cer(0) <= all.Cer(1) ? "met" : "not met", all.Cer(2),
            all.Cer(0) <= all.Cer(2) ? "met" : "not met");
    }
    if (o.verbose) {
        std::printf("\n");
        for (const std::string& m : misreads) std::printf("%s\n", m.c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(
            stderr,
            "usage: %s [-j N] [--parts english,digits] [--full] [--conditions clean,blur,grey,noise,tight,crop]\n"
            "          [--sizes 12,16,...] [--strings N] [--corpus FILE] [--ocrtool PATH] [--resources DIR]\n"
            "          [--tesseract PATH] [--no-tesseract] [--keep DIR] [--verbose]\n",
            argv[0]);
        return 2;
    }
    // Both English modules' classifiers must have been made without the
    // evaluation faces.
    if (!lineocr::FacesHeldOut(ENGLISH_TABLES_MANIFEST)) return 1;
    lineocr::BenchInputs inputs;
    if (!lineocr::PrepareBenchInputs(ENGLISH2_TABLES_MANIFEST, o.corpus, o.ocrtool, o.tesseract, &o.useTesseract,
                                     &inputs))
        return 1;
    std::optional<testkit::TempDir> temp;
    const std::filesystem::path dir = lineocr::WorkFolder(o.keep, "english2-line", &temp);
    if (o.english && !RunEnglish(o, inputs, dir)) return 1;
    if (o.digits && !RunDigits(o, inputs, dir)) return 1;
    return 0;
}
