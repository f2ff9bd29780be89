// Writes the engine's word lists into a resource folder:
//   dict_*.dat         one per language (plain layout; English layout with
//                      word classes for dict_eng, dict_id and dict_my; wide
//                      layout for dict_ar, dict_vn and dict_th)
//   rootword_ger.dat, rootword_swe.dat, rootword_fi.dat  compound tails
//   dicteng.dat        the second English module's classed list: the English
//                      words with a suffix-class mask each from hunspell-en-us
// from Debian's word lists (/usr/share/dict), hunspell dictionaries (expanded
// with unmunch where it can), WordNet for the English word classes and the
// Finnish headwords of the freedict Finnish-English dictionary (Debian has no
// Finnish word list). Every file is read back with the engine's own readers:
// each source word must be found, and made-up non-words must not.
//
// usage: wordlist_builder <resource folder> [file name ...]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "word_list_check.h"
#include "word_list_writer.h"
#include "word_sources.h"

namespace {

using wordlists::WordList8;

const std::string kDict = "/usr/share/dict/";
const std::string kHunspell = "/usr/share/hunspell/";
const std::string kUnmunch = "/usr/bin/unmunch";

enum class Source { kDict, kHunspellForms, kHunspellStems, kDictd };
enum class Kind { kPlain, kEnglish, kWide, kRoot, kClassed };

struct ListSource {
    const char* file;
    int16_t code;
    Kind kind;
    Source source;
    std::string path;     // the list, or the hunspell name without extension
    std::string charset;  // of the source
};

const std::vector<ListSource>& ListSources() {
    static const std::vector<ListSource> sources = {
        {"dict_eng.dat", 5, Kind::kEnglish, Source::kDict, kDict + "american-english", "UTF-8"},
        {"dicteng.dat", 5, Kind::kClassed, Source::kDict, kDict + "american-english", "UTF-8"},
        {"dict_fr.dat", 6, Kind::kPlain, Source::kDict, kDict + "french", "UTF-8"},
        {"dict_ger.dat", 7, Kind::kPlain, Source::kDict, kDict + "ngerman", "UTF-8"},
        {"rootword_ger.dat", 7, Kind::kRoot, Source::kDict, kDict + "ngerman", "UTF-8"},
        {"dict_dut.dat", 8, Kind::kPlain, Source::kDict, kDict + "dutch", "UTF-8"},
        {"dict_it.dat", 9, Kind::kPlain, Source::kDict, kDict + "italian", "UTF-8"},
        {"dict_sp.dat", 10, Kind::kPlain, Source::kDict, kDict + "spanish", "UTF-8"},
        {"dict_swe.dat", 11, Kind::kPlain, Source::kDict, kDict + "swedish", "ISO-8859-1"},
        {"rootword_swe.dat", 11, Kind::kRoot, Source::kDict, kDict + "swedish", "ISO-8859-1"},
        {"dict_pt.dat", 12, Kind::kPlain, Source::kDict, kDict + "portuguese", "UTF-8"},
        {"dict_no.dat", 13, Kind::kPlain, Source::kDict, kDict + "bokmaal", "ISO-8859-1"},
        {"dict_dk.dat", 14, Kind::kPlain, Source::kDict, kDict + "danish", "UTF-8"},
        {"dict_fi.dat", 15, Kind::kPlain, Source::kDictd, "/usr/share/dictd/freedict-fin-eng.index", "UTF-8"},
        {"rootword_fi.dat", 15, Kind::kRoot, Source::kDictd, "/usr/share/dictd/freedict-fin-eng.index", "UTF-8"},
        {"dict_tky.dat", 16, Kind::kPlain, Source::kHunspellStems, kHunspell + "tr_TR", "UTF-8"},
        {"dict_ru.dat", 17, Kind::kPlain, Source::kHunspellForms, kHunspell + "ru_RU", "UTF-8"},
        {"dict_po.dat", 18, Kind::kPlain, Source::kDict, kDict + "polish", "UTF-8"},
        {"dict_hu.dat", 19, Kind::kPlain, Source::kHunspellForms, kHunspell + "hu_HU", "UTF-8"},
        {"dict_ro.dat", 21, Kind::kPlain, Source::kHunspellForms, kHunspell + "ro_RO", "UTF-8"},
        {"dict_cz.dat", 22, Kind::kPlain, Source::kHunspellForms, kHunspell + "cs_CZ", "UTF-8"},
        {"dict_sk.dat", 23, Kind::kPlain, Source::kHunspellForms, kHunspell + "sk_SK", "UTF-8"},
        {"dict_gr.dat", 25, Kind::kPlain, Source::kHunspellForms, kHunspell + "el_GR", "ISO-8859-7"},
        // Indonesian; Debian has no Malay dictionary, and Malay shares most
        // of its written words with Indonesian.
        {"dict_id.dat", 27, Kind::kEnglish, Source::kHunspellStems, kHunspell + "id_ID", "ISO-8859-1"},
        {"dict_my.dat", 31, Kind::kEnglish, Source::kHunspellStems, kHunspell + "id_ID", "ISO-8859-1"},
        {"dict_ar.dat", 28, Kind::kWide, Source::kHunspellForms, kHunspell + "ar", "UTF-8"},
        {"dict_vn.dat", 30, Kind::kWide, Source::kHunspellForms, kHunspell + "vi_VN", "UTF-8"},
        {"dict_th.dat", 32, Kind::kWide, Source::kHunspellForms, kHunspell + "th_TH", "UTF-8"},
    };
    return sources;
}

bool ReadSource(const ListSource& listSource, const std::string& tempDir, std::vector<std::u16string>* words) {
    switch (listSource.source) {
        case Source::kDict: return wordlists::ReadLines(listSource.path, listSource.charset, words);
        case Source::kDictd: return wordlists::ReadDictdHeadwords(listSource.path, words);
        case Source::kHunspellStems:
            return wordlists::ReadHunspellStems(listSource.path + ".dic", listSource.charset, words);
        case Source::kHunspellForms:
            return wordlists::ReadHunspellForms(kUnmunch, listSource.path + ".dic", listSource.path + ".aff",
                                                listSource.charset, tempDir, words);
    }
    return false;
}

// A compound tail: German nouns (capitalised in the source), any Swedish or
// Finnish word; 4 letters or more.
bool IsRootWord(const ListSource& listSource, const std::u16string& word) {
    if (word.size() < 4) return false;
    return listSource.code != 7 || (word[0] >= u'A' && word[0] <= u'Z') || word[0] == u'Ä' || word[0] == u'Ö' ||
           word[0] == u'Ü';
}

bool Build(const ListSource& listSource, const std::string& folder, const std::string& tempDir,
           const std::map<std::string, uint16_t>& englishClasses,
           const std::map<std::string, uint16_t>& suffixClasses) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::u16string> source;
    if (!ReadSource(listSource, tempDir, &source)) {
        std::fprintf(stderr, "wordlist_builder: cannot read %s\n", listSource.path.c_str());
        return false;
    }
    const std::string path = folder + listSource.file;
    size_t dropped = 0;
    wordlists::CheckResult check;
    if (listSource.kind == Kind::kWide) {
        std::vector<std::u16string> words;
        for (const auto& w : source) {
            std::u16string e;
            if (wordlists::EncodeWide(w, &e) && e.size() <= wordlists::kMaxWordLength) {
                words.push_back(std::move(e));
            } else {
                ++dropped;
            }
        }
        if (!wordlists::WriteFileBytes(path, wordlists::WideBytes(words))) return false;
        check = wordlists::CheckWideList(path, words);
    } else {
        const bool english = listSource.kind == Kind::kEnglish || listSource.kind == Kind::kClassed;
        WordList8 list(english ? wordlists::kMaxWordLength : wordlists::LongestWordOfCode(listSource.code));
        for (const auto& w : source) {
            std::string e;
            if (listSource.kind == Kind::kRoot && !IsRootWord(listSource, w)) continue;
            if (!wordlists::EncodeWord8(w, listSource.code, &e) || e.size() > static_cast<size_t>(list.longest()) ||
                (listSource.kind == Kind::kClassed && !wordlists::IsClassedWord(e))) {
                ++dropped;
                continue;
            }
            uint16_t mask = wordlists::kOtherWord;
            if (listSource.kind == Kind::kClassed) {
                mask = wordlists::ClassedWordMask(suffixClasses, e);
            } else if (listSource.code == 5) {
                const auto it = englishClasses.find(wordlists::FoldKey(e));
                if (it != englishClasses.end()) mask = it->second;
            } else if (listSource.kind == Kind::kEnglish) {
                mask = 0xFFFF;
            }
            list.Add(e, mask);
        }
        const std::string bytes = listSource.kind == Kind::kEnglish   ? list.EnglishBytes()
                                  : listSource.kind == Kind::kClassed ? list.ClassedBytes()
                                                                      : list.PlainBytes();
        if (!wordlists::WriteFileBytes(path, bytes)) return false;
        // A root list is read together with its language's word list.
        check = listSource.kind == Kind::kRoot      ? wordlists::CheckRootList(folder, listSource.code, list)
                : listSource.kind == Kind::kClassed ? wordlists::CheckClassedList(path, list)
                                                    : wordlists::CheckWordList(folder, listSource.code, list);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%-17s %8zu words, %7zu dropped, %.1f s%s%s\n", listSource.file, check.words, dropped, seconds,
                check.ok ? "" : "  CHECK FAILED: ", check.message.c_str());
    return check.ok;
}

// WordNet lemmas and their classes.
std::map<std::string, uint16_t> ReadWordNet(const std::string& folder) {
    std::map<std::string, uint16_t> classes;
    const std::pair<const char*, uint16_t> files[] = {
        {"index.noun", wordlists::kNoun},
        {"index.verb", wordlists::kVerb},
        {"index.adj", wordlists::kAdjective},
        {"index.adv", wordlists::kAdjective},
    };
    for (const auto& [name, bit] : files) {
        std::vector<std::u16string> lines;
        if (!wordlists::ReadLines(folder + name, "UTF-8", &lines)) continue;
        for (const auto& l : lines) {
            if (l.empty() || l[0] == u' ') continue;  // the licence header
            std::string lemma;
            if (!wordlists::EncodeWord8(l.substr(0, l.find(u' ')), 5, &lemma)) continue;
            if (lemma.find('_') != std::string::npos) continue;
            classes[wordlists::FoldKey(lemma)] |= bit;
        }
    }
    return classes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wordlist_builder <resource folder> [file name ...]\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    std::set<std::string> only(argv + 2, argv + argc);
    std::filesystem::create_directories(folder);
    char tempTemplate[] = "/tmp/wordlist_builder.XXXXXX";
    const char* tempDir = mkdtemp(tempTemplate);
    if (tempDir == nullptr) return 1;
    const auto classes = ReadWordNet("/usr/share/wordnet/");
    if (classes.empty() && (only.empty() || only.count("dict_eng.dat") != 0)) {
        std::fprintf(stderr, "wordlist_builder: WordNet is missing: run scripts/install-deps\n");
        return 1;
    }
    std::map<std::string, uint16_t> suffixClasses;
    if ((only.empty() || only.count("dicteng.dat") != 0) &&
        !wordlists::ReadHunspellSuffixClasses(kHunspell + "en_US.dic", &suffixClasses)) {
        std::fprintf(stderr, "wordlist_builder: hunspell-en-us is missing: run scripts/install-deps\n");
        return 1;
    }
    bool ok = true;
    for (const ListSource& listSource : ListSources()) {
        if (!only.empty() && only.count(listSource.file) == 0) continue;
        ok = Build(listSource, folder, tempDir, classes, suffixClasses) && ok;
    }
    std::filesystem::remove_all(tempDir);
    return ok ? 0 : 1;
}
