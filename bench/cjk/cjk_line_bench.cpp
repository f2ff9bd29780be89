// Chinese, Japanese and Korean lines through the engine and tesseract: the
// sentences of bench/cjk (Simplified, Traditional, Japanese and Korean, cut
// from the Chinese, Japanese and Korean texts of Debian's vim-runtime, see
// README.md) rendered in the evaluation faces Noto Sans CJK and Noto Serif
// CJK (SC for Simplified, TC for Traditional, JP for Japanese, KR for
// Korean) at 16 to 40 pixels, read by `ocrtool line IMAGE --lang 2` (1, 3, 4)
// and by tesseract (`-l chi_sim`, `chi_tra`, `jpn` or `kor`, `--psm 7`, one
// thread), one process a line. Sets: clean (a white border as tall as the
// text), tight (1 pixel of white around the ink), eroded (-2 px tracking, so
// characters touch, and 1-pixel scratches), small (clean at 12 to 16 pixels)
// and degraded (blurred, grey paper and noise). White space is left out of
// both readings and the text before comparing: Chinese and Japanese set none
// (the engine's word spaces between Latin words are left out too), tesseract
// puts spaces between characters; for Korean the word spaces are scored
// apart (precision and recall against the sentence's). --no-syllable-check runs ocrtool with
// SKL_KOREAN_SYLLABLE_CHECK=off (the Korean recogniser without its check of
// each syllable against the layout records).
//
// --mixed reads the mixed set instead: hand-written lines of Simplified
// Chinese, Japanese and Korean with English words, numbers, web addresses
// and bracketed list markers (sentences_mixed_*.txt), clean, 20 to 40
// pixels, read by the engine without and with the mixed flag (`--lang
// 0x41002`, as a decimal) and by tesseract with English (`chi_sim+eng`,
// `jpn+eng`, `kor+eng`).
//
// usage: cjk_line_bench [-j N] [--langs sim,tra,jpn,kor] [--sets clean,tight,eroded,small,degraded]
//            [--sizes 16,24,...] [--mixed] [--ocrtool PATH] [--resources DIR]
//            [--tesseract PATH] [--no-tesseract] [--keep DIR] [--verbose] [--no-syllable-check]
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/lineocr/bench_inputs.h"
#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/line_conditions.h"
#include "bench/lineocr/line_reads.h"
#include "bench/lineocr/normalise.h"
#include "bench/lineocr/timed_process.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace {

struct CjkLanguage {
    const char* name;
    const char* title;
    int code;
    const char* tesseract;
    const char* sentences;
    const char* faceSuffix;  // the family's region: "SC" or "TC"
};

const CjkLanguage kMixedLanguages[] = {
    {"sim", "Simplified", 2, "chi_sim+eng", CJK_SENTENCES_DIR "/sentences_mixed_simplified.txt", "SC"},
    {"jpn", "Japanese", 3, "jpn+eng", CJK_SENTENCES_DIR "/sentences_mixed_japanese.txt", "JP"},
    {"kor", "Korean", 4, "kor+eng", CJK_SENTENCES_DIR "/sentences_mixed_korean.txt", "KR"},
};
// The mask of the mixed reading: the language code, landscape, mixed.
constexpr int kMixedMask = 0x41000;

const CjkLanguage kCjkLanguages[] = {
    {"sim", "Simplified", 2, "chi_sim", CJK_SENTENCES_DIR "/sentences_simplified.txt", "SC"},
    {"tra", "Traditional", 1, "chi_tra", CJK_SENTENCES_DIR "/sentences_traditional.txt", "TC"},
    {"jpn", "Japanese", 3, "jpn", CJK_SENTENCES_DIR "/sentences_japanese.txt", "JP"},
    {"kor", "Korean", 4, "kor", CJK_SENTENCES_DIR "/sentences_korean.txt", "KR"},
};

struct CjkSet {
    const char* name;
    lineocr::Condition condition;
    int smallest, largest;  // the sentences' sizes run over this range (pixels)
};
const CjkSet kMixedSet = {"mixed", lineocr::Condition::kClean, 20, 40};
const CjkSet kCjkSets[] = {
    {"clean", lineocr::Condition::kClean, 16, 40},       {"tight", lineocr::Condition::kCrop, 16, 40},
    {"eroded", lineocr::Condition::kEroded, 16, 40},     {"small", lineocr::Condition::kClean, 12, 16},
    {"degraded", lineocr::Condition::kDegraded, 16, 40},
};

struct CjkFace {
    const char* file;
    const char* family;  // without the region
};
const CjkFace kCjkFaces[] = {{"NotoSansCJK-Regular.ttc", "Noto Sans CJK"},
                             {"NotoSerifCJK-Regular.ttc", "Noto Serif CJK"}};

struct Job {
    int language = 0, set = 0, sentence = 0, face = 0, size = 0;
    std::string name, error;
    lineocr::LineRead engine, tesseract;
    lineocr::LineRead cjkOnly;  // --mixed: the reading without the mixed flag
};

std::u32string WithoutSpaces(const std::u32string& s) {
    std::u32string out;
    for (char32_t c : s) {
        if (c != U' ' && c != U'\t' && c != U'\u3000') out.push_back(c);
    }
    return out;
}

// Word spaces of a reading against the sentence's: each space of either is
// placed at the boundary between non-space characters it stands at, and the
// reading's boundaries are mapped onto the sentence's through an edit
// distance alignment of the two without spaces (a substituted character
// keeps its place). A reading's space is right when the sentence has one at
// the mapped boundary; spaces at either end are not counted.
struct SpaceTally {
    size_t reference = 0, read = 0, right = 0;
    void Add(const std::u32string& readText, const std::u32string& refText) {
        auto boundaries = [](const std::u32string& s, std::u32string* bare) {
            std::vector<size_t> at;
            for (char32_t c : s) {
                if (c == U' ' || c == U'\t' || c == U'\u3000') {
                    if (!bare->empty() && (at.empty() || at.back() != bare->size())) at.push_back(bare->size());
                } else {
                    bare->push_back(c);
                }
            }
            while (!at.empty() && at.back() >= bare->size()) at.pop_back();
            return at;
        };
        std::u32string a, b;
        const std::vector<size_t> readSpaces = boundaries(readText, &a), refSpaces = boundaries(refText, &b);
        reference += refSpaces.size();
        read += readSpaces.size();
        if (readSpaces.empty()) return;
        // d[i][j]: distance between a[0, i) and b[0, j).
        const size_t n = a.size(), m = b.size();
        std::vector<size_t> d((n + 1) * (m + 1));
        for (size_t i = 0; i <= n; ++i) d[i * (m + 1)] = i;
        for (size_t j = 0; j <= m; ++j) d[j] = j;
        for (size_t i = 1; i <= n; ++i) {
            for (size_t j = 1; j <= m; ++j) {
                const size_t sub = d[(i - 1) * (m + 1) + j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
                d[i * (m + 1) + j] = std::min({sub, d[(i - 1) * (m + 1) + j] + 1, d[i * (m + 1) + j - 1] + 1});
            }
        }
        // map[i]: the sentence boundary that the reading's boundary i meets.
        std::vector<size_t> map(n + 1, 0);
        size_t i = n, j = m;
        map[n] = m;
        while (i > 0) {
            if (j > 0 && d[i * (m + 1) + j] == d[(i - 1) * (m + 1) + j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)) {
                --i;
                --j;
            } else if (d[i * (m + 1) + j] == d[(i - 1) * (m + 1) + j] + 1) {
                --i;
            } else {
                --j;
                continue;
            }
            map[i] = j;
        }
        for (size_t k : readSpaces) {
            if (std::find(refSpaces.begin(), refSpaces.end(), map[k]) != refSpaces.end()) ++right;
        }
    }
    void Merge(const SpaceTally& o) {
        reference += o.reference;
        read += o.read;
        right += o.right;
    }
};

void PrintSpaceRow(const char* label, const SpaceTally (&t)[2], bool withTesseract) {
    auto pct = [](size_t a, size_t b) {
        return b == 0 ? 100.0 : 100.0 * static_cast<double>(a) / static_cast<double>(b);
    };
    std::printf("%-22s %6zu | %5zu  %6.1f %%  %6.1f %% |", label, t[0].reference, t[0].read, pct(t[0].right, t[0].read),
                pct(t[0].right, t[0].reference));
    if (withTesseract) {
        std::printf(" %5zu  %6.1f %%  %6.1f %% |", t[1].read, pct(t[1].right, t[1].read),
                    pct(t[1].right, t[1].reference));
    }
    std::printf("\n");
}

bool Split(const std::string& list, std::vector<std::string>* out) {
    size_t at = 0;
    while (at <= list.size()) {
        const size_t comma = list.find(',', at);
        out->push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out->empty();
}

}  // namespace

int main(int argc, char** argv) {
    lineocr::CommonOptions o;
    o.ocrtool = OCRTOOL_PATH;
    o.resources = SKL_RESOURCE_DIR;
    o.workers = 2;
    std::vector<const CjkLanguage*> languages;
    for (const CjkLanguage& l : kCjkLanguages) languages.push_back(&l);
    std::vector<const CjkSet*> sets = {&kCjkSets[0], &kCjkSets[1], &kCjkSets[2], &kCjkSets[3], &kCjkSets[4]};
    bool syllableCheck = true;
    bool mixed = false;
    for (int i = 1; i < argc; ++i) mixed = mixed || std::string(argv[i]) == "--mixed";
    const CjkLanguage* table = mixed ? kMixedLanguages : kCjkLanguages;
    const size_t tableSize = mixed ? std::size(kMixedLanguages) : std::size(kCjkLanguages);
    if (mixed) {
        languages.clear();
        for (size_t t = 0; t < tableSize; ++t) languages.push_back(&table[t]);
        sets = {&kMixedSet};
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const int common = lineocr::ParseCommonOption(argc, argv, &i, &o);
        if (common == 1) continue;
        bool ok = common == 0;
        if (ok && a == "--mixed") {
            continue;
        } else if (ok && a == "--langs" && i + 1 < argc) {
            std::vector<std::string> names;
            Split(argv[++i], &names);
            languages.clear();
            for (const auto& n : names) {
                for (size_t t = 0; t < tableSize; ++t) {
                    if (n == table[t].name) languages.push_back(&table[t]);
                }
            }
            ok = languages.size() == names.size();
        } else if (ok && a == "--sets" && i + 1 < argc) {
            std::vector<std::string> names;
            Split(argv[++i], &names);
            sets.clear();
            for (const auto& n : names) {
                for (const auto& s : kCjkSets) {
                    if (n == s.name) sets.push_back(&s);
                }
            }
            ok = sets.size() == names.size();
        } else if (ok && a == "--no-syllable-check") {
            // The readers are started after this, and inherit it.
            setenv("SKL_KOREAN_SYLLABLE_CHECK", "off", 1);
            syllableCheck = false;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(
                stderr,
                "usage: %s [-j N] [--langs sim,tra,jpn,kor] [--sets clean,tight,eroded,small,degraded]\n"
                "          [--sizes 16,24,...] [--mixed] [--ocrtool PATH] [--resources DIR] [--tesseract PATH]\n"
                "          [--no-tesseract] [--keep DIR] [--verbose] [--no-syllable-check]\n",
                argv[0]);
            return 2;
        }
    }
    if (!lineocr::OcrtoolPresent(o.ocrtool)) return 1;
    std::string tessVersion;
    if (o.useTesseract) {
        tessVersion = lineocr::TesseractVersion(o.tesseract);
        if (tessVersion.empty()) return 1;
        const std::string list = lineocr::RunTimed({o.tesseract, "--list-langs"}).output;
        for (const CjkLanguage* l : languages) {
            const std::string first = std::string(l->tesseract).substr(0, std::string(l->tesseract).find('+'));
            if (list.find(first) == std::string::npos || (mixed && list.find("eng") == std::string::npos)) {
                std::fprintf(stderr, "tesseract has no '%s' data: run scripts/install-deps or pass --no-tesseract\n",
                             l->tesseract);
                return 1;
            }
        }
    }
    std::vector<std::string> fontPaths;
    for (const CjkFace& f : kCjkFaces) {
        const std::filesystem::path p = testkit::FindFont(f.file);
        if (p.empty()) {
            std::fprintf(stderr, "the face %s is missing: run scripts/install-deps\n", f.file);
            return 1;
        }
        fontPaths.push_back(p.string());
    }
    std::vector<std::vector<std::string>> sentences;
    for (const CjkLanguage* l : languages) {
        sentences.push_back(lineocr::ReadCorpus(l->sentences));
        if (sentences.back().size() < (mixed ? 20u : 40u)) {
            std::fprintf(stderr, "fewer than %d sentences in %s\n", mixed ? 20 : 40, l->sentences);
            return 1;
        }
    }

    std::optional<testkit::TempDir> temp;
    const std::filesystem::path dir = lineocr::WorkFolder(o.keep, "cjk-line", &temp);
    // Every sentence once a set at its own size over the set's range (or at
    // every size of --sizes), the two faces in turn; the same lines in every
    // set, so the sets differ only in their condition.
    std::vector<Job> jobs;
    for (int l = 0; l < static_cast<int>(languages.size()); ++l) {
        const int count = static_cast<int>(sentences[l].size());
        for (int set = 0; set < static_cast<int>(sets.size()); ++set) {
            for (int s = 0; s < count; ++s) {
                const int sizeCount = o.sizes.empty() ? 1 : static_cast<int>(o.sizes.size());
                for (int k = 0; k < sizeCount; ++k) {
                    Job job;
                    job.language = l;
                    job.set = set;
                    job.sentence = s;
                    const CjkSet& range = *sets[static_cast<size_t>(set)];
                    const int span = range.largest - range.smallest;
                    job.size = o.sizes.empty() ? range.smallest + (count > 1 ? s * span / (count - 1) : 0) : o.sizes[k];
                    job.face = (s + k) % 2;
                    jobs.push_back(job);
                }
            }
        }
    }
    lineocr::RunInParallel(jobs.size(), o.workers, [&](size_t i) {
        Job& job = jobs[i];
        const CjkLanguage& language = *languages[job.language];
        const CjkSet& set = *sets[job.set];
        char name[128];
        std::snprintf(name, sizeof name, "%s-%s-%02d-%02dpx-%s", language.name, set.name, job.sentence + 1, job.size,
                      job.face == 0 ? "sans" : "serif");
        job.name = name;
        const std::filesystem::path image = dir / (job.name + ".bmp");
        const uint32_t seed = 20261213u + 104729u * static_cast<uint32_t>(language.code) +
                              7919u * static_cast<uint32_t>(job.sentence) + static_cast<uint32_t>(job.size);
        lineocr::WriteAndReadLine(
            image.string(),
            [&] {
                const std::string family = std::string(kCjkFaces[job.face].family) + " " + language.faceSuffix;
                const int faceIndex = testkit::FindFaceIndex(fontPaths[job.face], family);
                if (faceIndex < 0) throw std::runtime_error("no face " + family);
                testkit::WriteBmp(image, lineocr::RenderLine(fontPaths[job.face], sentences[job.language][job.sentence],
                                                             job.size, set.condition, seed, faceIndex));
            },
            true, o.ocrtool, mixed ? std::to_string(kMixedMask | language.code) : std::to_string(language.code),
            o.resources, o.useTesseract, o.tesseract, language.tesseract, &job.engine, &job.tesseract, &job.error);
        if (mixed && job.error.empty())
            job.cjkOnly = lineocr::ReadLine({o.ocrtool, "line", image.string(), "--lang", std::to_string(language.code),
                                             "--resources", o.resources});
        if (o.keep.empty()) std::filesystem::remove(image);
    });

    if (lineocr::ReportFirstJobError(jobs)) return 1;
    const size_t setCount = sets.size();
    std::vector<lineocr::LineTally> languageSets(languages.size() * setCount), faces(2), cjkOnly(languages.size());
    std::map<int, lineocr::LineTally> sizes;
    lineocr::LineTally all;
    std::vector<std::string> misreads;
    // Korean sets word spaces: [language x set][engine, tesseract].
    std::vector<std::array<SpaceTally, 2>> spaceSets(languages.size() * setCount);
    bool anyKorean = false;
    for (const Job& job : jobs) {
        if (std::string(languages[job.language]->name) == "kor") {
            anyKorean = true;
            const std::u32string text = testkit::DecodeUtf8(sentences[job.language][job.sentence]);
            auto& tally = spaceSets[static_cast<size_t>(job.language) * setCount + static_cast<size_t>(job.set)];
            tally[0].Add(job.engine.text, text);
            if (o.useTesseract) tally[1].Add(job.tesseract.text, text);
        }
        const std::u32string ref = WithoutSpaces(testkit::DecodeUtf8(sentences[job.language][job.sentence]));
        const std::u32string engine = WithoutSpaces(job.engine.text);
        const std::u32string tess = WithoutSpaces(job.tesseract.text);
        const size_t engineErrors = EditDistance(engine, ref);
        const size_t tessErrors = o.useTesseract ? EditDistance(tess, ref) : 0;
        languageSets[static_cast<size_t>(job.language) * setCount + static_cast<size_t>(job.set)].Add(
            job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        faces[static_cast<size_t>(job.face)].Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        sizes[job.size / 8 * 8].Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        all.Add(job.engine, job.tesseract, ref.size(), engineErrors, tessErrors);
        if (mixed) {
            const size_t onlyErrors = EditDistance(WithoutSpaces(job.cjkOnly.text), ref);
            cjkOnly[static_cast<size_t>(job.language)].Add(job.cjkOnly, job.tesseract, ref.size(), onlyErrors,
                                                           tessErrors);
        }
        // Korean lines are listed with the engine's spaces, and also when only those are wrong.
        const bool korean = std::string(languages[job.language]->name) == "kor";
        const bool spacesDiffer =
            korean && job.engine.text != testkit::DecodeUtf8(sentences[job.language][job.sentence]);
        if (o.verbose && (engineErrors != 0 || tessErrors != 0 || spacesDiffer)) {
            misreads.push_back(
                job.name + "\n  text:      " + sentences[job.language][job.sentence] +
                "\n  engine:    " + lineocr::EncodeUtf8(korean ? job.engine.text : engine) +
                (mixed ? "\n  CJK only:  " + lineocr::EncodeUtf8(WithoutSpaces(job.cjkOnly.text)) : std::string()) +
                (o.useTesseract ? "\n  tesseract: " + lineocr::EncodeUtf8(tess) : std::string()));
        }
    }
    std::printf("sets");
    for (const CjkSet* s : sets) std::printf(" %s", s->name);
    std::printf("; faces Noto Sans CJK and Noto Serif CJK (SC / TC / JP / KR) in turn; ");
    std::printf(o.sizes.empty() ? "one size a sentence over each set's range\n" : "every sentence at every size\n");
    std::printf("engine: %s line IMAGE --lang CODE", std::filesystem::path(o.ocrtool).filename().string().c_str());
    if (!syllableCheck) std::printf(" (SKL_KOREAN_SYLLABLE_CHECK=off)");
    if (o.useTesseract) std::printf("; %s -l LANG --psm 7, OMP_THREAD_LIMIT=1", tessVersion.c_str());
    std::printf("; %d workers\n", o.workers);
    std::printf(
        "CER = edit distance / reference length (white space left out); empty = no text;\n"
        "ms/line = wall time of the process, cpu ms = its CPU time\n\n");
    lineocr::PrintTallyHeader("language, set", o.useTesseract);
    for (size_t l = 0; l < languages.size(); ++l) {
        for (size_t s = 0; s < setCount; ++s) {
            char label[64];
            std::snprintf(label, sizeof label, "%s %s", languages[l]->title, sets[s]->name);
            lineocr::PrintTallyRow(label, languageSets[l * setCount + s], o.useTesseract);
        }
    }
    lineocr::PrintTallyRow("all", all, o.useTesseract);
    if (mixed) {
        // The same lines read without the mixed flag.
        for (size_t l = 0; l < languages.size(); ++l) {
            char label[64];
            std::snprintf(label, sizeof label, "%s CJK only", languages[l]->title);
            lineocr::PrintTallyRow(label, cjkOnly[l], o.useTesseract);
        }
    }
    std::printf("\n");
    lineocr::PrintTallyHeader("face, size (all)", o.useTesseract);
    lineocr::PrintTallyRow("Noto Sans CJK", faces[0], o.useTesseract);
    lineocr::PrintTallyRow("Noto Serif CJK", faces[1], o.useTesseract);
    for (const auto& [size, tally] : sizes) {
        char label[64];
        std::snprintf(label, sizeof label, "%d-%d px", size, size + 7);
        lineocr::PrintTallyRow(label, tally, o.useTesseract);
    }
    if (anyKorean) {
        std::printf(
            "\nKorean word spaces: ref = the sentences' spaces, read = the reading's, P = share of the read spaces\n"
            "at a space of the sentence, R = share of the sentence's spaces read (aligned by edit distance)\n");
        std::printf("%-22s %6s | %5s  %8s  %8s |", "language, set", "ref", "read", "engine P", "R");
        if (o.useTesseract) std::printf(" %5s  %8s  %8s |", "read", "tesser P", "R");
        std::printf("\n");
        SpaceTally total[2];
        for (size_t l = 0; l < languages.size(); ++l) {
            if (std::string(languages[l]->name) != "kor") continue;
            for (size_t s = 0; s < setCount; ++s) {
                const auto& t = spaceSets[l * setCount + s];
                const SpaceTally row[2] = {t[0], t[1]};
                char label[64];
                std::snprintf(label, sizeof label, "%s %s", languages[l]->title, sets[s]->name);
                PrintSpaceRow(label, row, o.useTesseract);
                total[0].Merge(t[0]);
                total[1].Merge(t[1]);
            }
        }
        PrintSpaceRow("all", total, o.useTesseract);
    }
    if (o.verbose) {
        std::printf("\n");
        for (const std::string& m : misreads) std::printf("%s\n", m.c_str());
    }
    return 0;
}
