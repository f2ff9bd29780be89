// West European line recognition: 20 ordinary sentences in each of French,
// German, Dutch, Italian, Spanish, Swedish, Portuguese, Norwegian, Danish and
// Finnish (sentences.txt beside this file), rendered in the faces kept out
// of the classifier's training and calibration (bench/lineocr/README.md) at
// 20 to 40 pixels, read by `ocrtool line IMAGE --lang CODE` and by tesseract
// with the language's own data (`-l fra --psm 7`, one thread), one process a
// line for both, so both times include the process start.
//
// usage: westeuro_line_bench [-j N] [--langs fr,de,...] [--faces evaluation|check|all|A.otf,B.ttf,...]
//            [--sets clean,tight,eroded,typeset,screen,degraded]
//            [--sizes 20,28,...] [--corpus FILE] [--ocrtool PATH] [--resources DIR]
//            [--tesseract PATH] [--no-tesseract] [--keep DIR] [--verbose]
//
// Each sentence is read in every set: clean (a white border one em wide),
// tight (1 pixel of white around the ink), eroded (letters set 2 pixels
// closer, so they touch, and 1-pixel scratches breaking strokes, drawn from
// a seed), typeset (HarfBuzz with its default features, so ligatures on,
// unhinted), screen (shaped and hinted, 11-16 px) and degraded (blurred, grey
// paper, noise, 16-24 px). Without --sizes the sentences of a language run
// over the set's sizes (20 to 40 pixels unless named), one size each; with it
// every sentence is read at every size given. Prints per language and set,
// per set, per face, per size (with --sizes) and in total the character
// error rate (edit distance / reference length, in code
// points), the lines that gave no text and the wall and CPU time per line.

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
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
#include "bench/lineocr/timed_process.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"

namespace {

struct LanguageInfo {
    const char* name;       // the section name in the sentence file
    int code;               // the engine's language code
    const char* tesseract;  // tesseract's language data
    const char* title;
};

constexpr LanguageInfo kLanguages[] = {
    {"fr", 6, "fra", "French"},      {"de", 7, "deu", "German"},     {"nl", 8, "nld", "Dutch"},
    {"it", 9, "ita", "Italian"},     {"es", 10, "spa", "Spanish"},   {"sv", 11, "swe", "Swedish"},
    {"pt", 12, "por", "Portuguese"}, {"no", 13, "nor", "Norwegian"}, {"da", 14, "dan", "Danish"},
    {"fi", 15, "fin", "Finnish"},
};

// The language's place in kLanguages, which shifts its faces: a sentence
// gets the same image whichever languages are run with it.
int TableIndex(const LanguageInfo& language) {
    for (int i = 0; i < static_cast<int>(std::size(kLanguages)); ++i)
        if (std::string(kLanguages[i].name) == language.name) return i;
    return 0;
}

// The bench's sets and the conditions of the English bench's images they
// take.
struct SetInfo {
    const char* name;
    lineocr::Condition condition;
    int smallest, largest;  // the sizes in pixels the sentences run over without --sizes
};

constexpr SetInfo kSets[] = {
    {"clean", lineocr::Condition::kClean, 20, 40},   {"tight", lineocr::Condition::kCrop, 20, 40},
    {"eroded", lineocr::Condition::kEroded, 20, 40}, {"typeset", lineocr::Condition::kTypeset, 20, 40},
    {"screen", lineocr::Condition::kScreen, 11, 16}, {"degraded", lineocr::Condition::kDegraded, 16, 24},
};

struct Options : lineocr::CommonOptions {
    Options() {
        corpus = WESTEURO_SENTENCES;
        ocrtool = OCRTOOL_PATH;
        resources = SKL_RESOURCE_DIR;
    }
    std::vector<LanguageInfo> languages{std::begin(kLanguages), std::end(kLanguages)};
    std::vector<SetInfo> sets{std::begin(kSets), std::end(kSets)};
    lineocr::FaceChoice faces = lineocr::FaceChoice::kAll;
    std::vector<std::string> listedFaces;  // --faces A.otf,B.ttf
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const int common = lineocr::ParseCommonOption(argc, argv, &i, o);
        if (common < 0) return false;
        if (common > 0) continue;
        const std::string a = argv[i];
        if (a == "--langs" && i + 1 < argc) {
            o->languages = lineocr::ParseNames(argv[++i], kLanguages);
            if (o->languages.empty()) return false;
        } else if (a == "--faces" && i + 1 < argc) {
            if (!lineocr::ParseFaceChoice(argv[++i], &o->faces, &o->listedFaces)) return false;
        } else if (a == "--sets" && i + 1 < argc) {
            o->sets = lineocr::ParseNames(argv[++i], kSets);
            if (o->sets.empty()) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The sentence file's sections: "[xx]" opens language xx, the lines after
// it are its sentences, lines starting with '#' are comments. False, with
// the reason on stderr, for a sentence outside a section or an unknown name.
bool SplitSections(const std::vector<std::string>& lines, std::map<std::string, std::vector<std::string>>* sections) {
    const std::regex header(R"(\[([a-z]+)\])");
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : lines) {
        if (line[0] == '#') continue;
        std::smatch m;
        if (std::regex_match(line, m, header)) {
            if (lineocr::ParseNames(m[1].str(), kLanguages).empty()) {
                std::fprintf(stderr, "unknown language section %s in the sentence file\n", line.c_str());
                return false;
            }
            current = &(*sections)[m[1].str()];
        } else if (current == nullptr) {
            std::fprintf(stderr, "sentence before the first [language] line: %s\n", line.c_str());
            return false;
        } else {
            current->push_back(line);
        }
    }
    return true;
}

// False, naming the first missing one, when tesseract lacks the data of a
// language.
bool TesseractHasLanguages(const std::string& tesseract, const std::vector<LanguageInfo>& languages) {
    std::set<std::string> installed;
    std::istringstream list(lineocr::RunTimed({tesseract, "--list-langs"}).output);
    for (std::string line; std::getline(list, line);) installed.insert(line);
    for (const LanguageInfo& l : languages) {
        if (installed.count(l.tesseract) == 0) {
            std::fprintf(stderr, "tesseract has no '%s' data: run scripts/install-deps or pass --no-tesseract\n",
                         l.tesseract);
            return false;
        }
    }
    return true;
}

struct Job {
    int language = 0;  // index into Options::languages
    int set = 0;       // index into Options::sets
    int sentence = 0, size = 0, sizeIndex = 0, face = 0;
    std::string name;  // image file stem
    lineocr::LineRead engine, tesseract;
    std::string error;  // rendering failure
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(
            stderr,
            "usage: %s [-j N] [--langs fr,de,nl,it,es,sv,pt,no,da,fi] [--faces evaluation|check|all|A.otf,B.ttf,...]\n"
            "          [--sets clean,tight,eroded,typeset,screen,degraded]\n"
            "          [--sizes 20,28,...] [--corpus FILE] [--ocrtool PATH] [--resources DIR]\n"
            "          [--tesseract PATH] [--no-tesseract] [--keep DIR] [--verbose]\n",
            argv[0]);
        return 2;
    }
    lineocr::BenchInputs inputs;
    if (!lineocr::PrepareBenchInputs(WESTEURO_TABLES_MANIFEST, o.corpus, o.ocrtool, o.tesseract, &o.useTesseract,
                                     &inputs))
        return 1;
    if (o.useTesseract && !TesseractHasLanguages(o.tesseract, o.languages)) return 1;
    const std::vector<std::string> faceNames = lineocr::ChosenFaces(o.faces, o.listedFaces);
    if (!lineocr::FindFaces(faceNames, &inputs.facePaths)) return 1;
    const int kFaceCount = static_cast<int>(faceNames.size());
    const auto faceStem = [&](int f) { return std::filesystem::path(faceNames[f]).stem().string(); };
    std::map<std::string, std::vector<std::string>> sections;
    if (!SplitSections(inputs.corpus, &sections)) return 1;
    std::vector<const std::vector<std::string>*> sentences;
    for (const LanguageInfo& l : o.languages) {
        const auto found = sections.find(l.name);
        if (found == sections.end() || found->second.empty()) {
            std::fprintf(stderr, "no %s sentences in %s\n", l.title, o.corpus.c_str());
            return 1;
        }
        sentences.push_back(&found->second);
    }

    std::optional<testkit::TempDir> temp;
    const std::filesystem::path dir = lineocr::WorkFolder(o.keep, "westeuro-line", &temp);

    // In every set, every sentence once at its own size from 20 to 40
    // pixels, or once at every size of --sizes; the faces are taken in turn,
    // shifted from language to language (by its place in kLanguages) and
    // from size to size, the same in every set, so the sets differ only in
    // their condition.
    std::vector<Job> jobs;
    const int sizeCount = o.sizes.empty() ? 1 : static_cast<int>(o.sizes.size());
    const int setCount = static_cast<int>(o.sets.size());
    for (int l = 0; l < static_cast<int>(o.languages.size()); ++l) {
        const int count = static_cast<int>(sentences[l]->size());
        for (int set = 0; set < setCount; ++set) {
            for (int s = 0; s < count; ++s) {
                for (int k = 0; k < sizeCount; ++k) {
                    Job job;
                    job.language = l;
                    job.set = set;
                    job.sentence = s;
                    job.sizeIndex = k;
                    const SetInfo& info = o.sets[set];
                    job.size = o.sizes.empty()
                                   ? lineocr::SpreadSize(s, count, info.smallest, info.largest)
                                   : o.sizes[k];
                    job.face = (s + TableIndex(o.languages[l]) + k) % kFaceCount;
                    jobs.push_back(job);
                }
            }
        }
    }

    lineocr::RunInParallel(jobs.size(), o.workers, [&](size_t i) {
        Job& job = jobs[i];
        const LanguageInfo& language = o.languages[job.language];
        char name[128];
        const SetInfo& set = o.sets[job.set];
        std::snprintf(name, sizeof name, "%s-%s-%02d-%02dpx-%s", language.name, set.name, job.sentence + 1, job.size,
                      faceStem(job.face).c_str());
        job.name = name;
        const std::filesystem::path image = dir / (job.name + ".bmp");
        // The scratches of a line follow from its language, sentence and
        // size alone, so a line is the same whatever else is run.
        const uint32_t seed = 20261213u + 104729u * static_cast<uint32_t>(TableIndex(language)) +
                              7919u * static_cast<uint32_t>(job.sentence) + static_cast<uint32_t>(job.size);
        lineocr::WriteAndReadLine(
            image.string(),
            [&] {
                testkit::WriteBmp(
                    image, lineocr::RenderLine(inputs.facePaths[job.face], (*sentences[job.language])[job.sentence],
                                               job.size, set.condition, seed));
            },
            !o.keep.empty(), o.ocrtool, std::to_string(language.code), o.resources, o.useTesseract, o.tesseract,
            language.tesseract, &job.engine, &job.tesseract, &job.error);
    });

    if (lineocr::ReportFirstJobError(jobs)) return 1;
    // languageSets[language * setCount + set]
    std::vector<lineocr::LineTally> languageSets(o.languages.size() * o.sets.size()), languages(o.languages.size()),
        sets(o.sets.size()), sizes(static_cast<size_t>(sizeCount)), faces(static_cast<size_t>(kFaceCount));
    lineocr::LineTally all;
    std::vector<lineocr::LigatureTally> setLigatures(o.sets.size());
    lineocr::LigatureTally evaluationLigatures, checkLigatures;
    std::map<std::string, int> engineFailures, tessFailures;  // status -> count, beyond "no text"
    int engineUndecodable = 0, tessUndecodable = 0;
    std::vector<std::string> misreads;
    for (const Job& job : jobs) {
        const std::u32string ref = lineocr::Normalise((*sentences[job.language])[job.sentence]);
        const size_t engineErrors = EditDistance(job.engine.text, ref);
        const size_t tessErrors = o.useTesseract ? EditDistance(job.tesseract.text, ref) : 0;
        languageSets[static_cast<size_t>(job.language) * setCount + job.set].Add(job.engine, job.tesseract, ref.size(),
                                                                                 engineErrors, tessErrors);
        languages[job.language].Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        sets[job.set].Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        sizes[job.sizeIndex].Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        faces[job.face].Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        all.Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        setLigatures[job.set].Add(ref, job.engine.text, job.tesseract.text);
        (lineocr::IsEvaluationFace(o.faces, job.face) ? evaluationLigatures : checkLigatures)
            .Add(ref, job.engine.text, job.tesseract.text);
        if (!job.engine.failure.empty()) ++engineFailures[job.engine.failure];
        if (o.useTesseract && !job.tesseract.failure.empty()) ++tessFailures[job.tesseract.failure];
        // Both readers print UTF-8: a byte that does not decode is a fault of
        // the reader, counted apart (and as an error above).
        engineUndecodable += job.engine.text.find(U'\uFFFD') != std::u32string::npos;
        tessUndecodable += job.tesseract.text.find(U'\uFFFD') != std::u32string::npos;
        if (o.verbose && (engineErrors != 0 || tessErrors != 0)) {
            misreads.push_back(
                job.name + "\n  text:      " + lineocr::EncodeUtf8(ref) +
                "\n  engine:    " + lineocr::EncodeUtf8(job.engine.text) +
                (o.useTesseract ? "\n  tesseract: " + lineocr::EncodeUtf8(job.tesseract.text) : std::string()));
        }
    }

    std::printf("sets");
    for (const SetInfo& set : o.sets) std::printf(" %s", set.name);
    std::printf("; faces");
    for (int f = 0; f < kFaceCount; ++f) std::printf(" %s", faceStem(f).c_str());
    std::printf(", one a line in turn; ");
    if (o.sizes.empty()) {
        std::printf("the sizes of each set, one size a sentence\n");
    } else {
        std::printf("every sentence at every size\n");
    }
    std::printf("engine: %s line IMAGE --lang CODE", std::filesystem::path(o.ocrtool).filename().string().c_str());
    if (o.useTesseract) std::printf("; %s -l LANG --psm 7, OMP_THREAD_LIMIT=1", inputs.tessVersion.c_str());
    std::printf("; %d workers\n", o.workers);
    std::printf("languages");
    for (const LanguageInfo& l : o.languages) std::printf(" %s (%d, %s)", l.title, l.code, l.tesseract);
    std::printf("\n");
    std::printf("CER = edit distance / reference length; empty = no text; ms/line = wall time of the process\n\n");
    lineocr::PrintTallyHeader("language, set", o.useTesseract);
    for (size_t l = 0; l < o.languages.size(); ++l) {
        for (int set = 0; set < setCount; ++set) {
            char label[64];
            std::snprintf(label, sizeof label, "%s %s", o.languages[l].title, o.sets[set].name);
            lineocr::PrintTallyRow(label, languageSets[l * setCount + set], o.useTesseract);
        }
        if (setCount > 1) {
            char label[64];
            std::snprintf(label, sizeof label, "%s, all sets", o.languages[l].title);
            lineocr::PrintTallyRow(label, languages[l], o.useTesseract);
        }
    }
    for (int set = 0; set < setCount; ++set) {
        char label[64];
        std::snprintf(label, sizeof label, "all %s", o.sets[set].name);
        lineocr::PrintTallyRow(label, sets[set], o.useTesseract);
    }
    lineocr::PrintTallyRow("all", all, o.useTesseract);
    std::printf("\n");
    lineocr::PrintTallyHeader("face (all sets)", o.useTesseract);
    lineocr::LineTally evaluation, check;
    for (int f = 0; f < kFaceCount; ++f) {
        lineocr::PrintTallyRow(faceStem(f).c_str(), faces[f], o.useTesseract);
        (lineocr::IsEvaluationFace(o.faces, f) ? evaluation : check).Merge(faces[f]);
    }
    if (o.faces == lineocr::FaceChoice::kAll) {
        lineocr::PrintTallyRow("evaluation faces", evaluation, o.useTesseract);
        lineocr::PrintTallyRow("check faces", check, o.useTesseract);
    }
    if (!o.sizes.empty()) {
        std::printf("\n");
        lineocr::PrintTallyHeader("size (all languages)", o.useTesseract);
        for (int k = 0; k < sizeCount; ++k) {
            char label[64];
            std::snprintf(label, sizeof label, "%2d px", o.sizes[k]);
            lineocr::PrintTallyRow(label, sizes[k], o.useTesseract);
        }
    }
    std::printf("\nwords with ff, fi, fl, ft or fj read right\n");
    for (int set = 0; set < setCount; ++set) {
        char label[64];
        std::snprintf(label, sizeof label, "all %s", o.sets[set].name);
        lineocr::PrintLigatureRow(label, setLigatures[set], o.useTesseract);
    }
    lineocr::PrintLigatureRow("evaluation faces", evaluationLigatures, o.useTesseract);
    lineocr::PrintLigatureRow(lineocr::OtherFacesLabel(o.faces), checkLigatures, o.useTesseract);
    for (const auto& [what, count] : engineFailures)
        std::printf("engine: %d lines ended with %s\n", count, what.c_str());
    for (const auto& [what, count] : tessFailures)
        std::printf("tesseract: %d lines ended with %s\n", count, what.c_str());
    if (engineUndecodable != 0) std::printf("engine: %d lines were not UTF-8\n", engineUndecodable);
    if (tessUndecodable != 0) std::printf("tesseract: %d lines were not UTF-8\n", tessUndecodable);
    if (o.verbose) {
        std::printf("\n");
        for (const std::string& m : misreads) std::printf("%s\n", m.c_str());
    }
    return 0;
}
