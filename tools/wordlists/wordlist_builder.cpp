// Writes the engine's word lists into a resource folder:
//   dict_*.dat         one per language (plain layout; English layout with
//                      word classes for dict_eng, dict_id and dict_my; wide
//                      layout for dict_ar, dict_vn and dict_th)
//   rootword_ger.dat, rootword_swe.dat, rootword_fi.dat  compound tails
//   dicteng.dat        the second English module's classed list: the English
//                      words with a suffix-class mask each from hunspell-en-us
//   irregular_eng.dat  English irregular forms and their base forms, from
//                      WordNet's exception lists; dict_eng.dat marks every
//                      inflected form, so the dictionary-form service gives
//                      "run" for "running" and "mouse" for "mice"
// from Debian's word lists (/usr/share/dict), hunspell dictionaries (expanded
// with unmunch where it can), WordNet for the English word classes and the
// Finnish headwords of the freedict Finnish-English dictionary (Debian has no
// Finnish word list); dict_fi.dat adds the inflected forms of those headwords
// and frequent short words (data/finnish_short_words.txt) that voikko, the
// Finnish spell checker, accepts. Every file is read back with the engine's own readers:
// each source word must be found, and made-up non-words must not.
//
// usage: wordlist_builder <resource folder> [file name ...]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <libvoikko/voikko.h>

#include "finnish_forms.h"
#include "word_list_check.h"
#include "word_list_writer.h"
#include "word_sources.h"

#include "postproc/baseform/suffix_rules.h"
#include "postproc/wordlists/word_lists.h"

namespace {

using wordlists::WordList8;

const std::string kDict = "/usr/share/dict/";
const std::string kHunspell = "/usr/share/hunspell/";
const std::string kUnmunch = "/usr/bin/unmunch";

enum class Source { kDict, kHunspellForms, kHunspellStems, kDictd, kDictdFinnishForms };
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
        {"dict_fi.dat", 15, Kind::kPlain, Source::kDictdFinnishForms, "/usr/share/dictd/freedict-fin-eng.index",
         "UTF-8"},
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

// A voikko spell checker of its own for each worker; null where voikko or
// its Finnish dictionary (voikko-fi) is missing.
wordlists::FinnishChecker MakeVoikkoChecker() {
    const char* error = nullptr;
    VoikkoHandle* handle = voikkoInit(&error, "fi", nullptr);
    if (handle == nullptr) return nullptr;
    std::shared_ptr<VoikkoHandle> owned(handle, voikkoTerminate);
    return [owned](const std::u16string& word) {
        const std::wstring w(word.begin(), word.end());
        return voikkoSpellUcs4(owned.get(), w.c_str()) == VOIKKO_SPELL_OK;
    };
}

// The dictionary's headwords, the frequent short words voikko accepts and
// the inflected forms of the headwords voikko accepts.
bool ReadFinnishWords(const std::string& index, std::vector<std::u16string>* words) {
    const wordlists::FinnishChecker checker = MakeVoikkoChecker();
    if (!checker) {
        std::fprintf(stderr, "wordlist_builder: voikko-fi is missing: run scripts/install-deps\n");
        return false;
    }
    std::vector<std::u16string> lines;
    if (!wordlists::ReadDictdHeadwords(index, words) ||
        !wordlists::ReadLines(SKL_FINNISH_SHORT_WORDS, "UTF-8", &lines)) {
        return false;
    }
    for (const auto& line : lines) {
        if (line.empty() || line[0] == u'#') continue;
        size_t at = 0;
        while (at < line.size()) {
            const size_t end = std::min(line.find(u' ', at), line.size());
            const std::u16string w = line.substr(at, end - at);
            if (!w.empty() && checker(w)) words->push_back(w);
            at = end + 1;
        }
    }
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    const auto forms = wordlists::AcceptedFinnishForms(*words, MakeVoikkoChecker, threads);
    words->insert(words->end(), forms.begin(), forms.end());
    return true;
}

bool ReadSource(const ListSource& listSource, const std::string& tempDir, std::vector<std::u16string>* words) {
    switch (listSource.source) {
        case Source::kDict: return wordlists::ReadLines(listSource.path, listSource.charset, words);
        case Source::kDictd: return wordlists::ReadDictdHeadwords(listSource.path, words);
        case Source::kDictdFinnishForms: return ReadFinnishWords(listSource.path, words);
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

// WordNet's exception lists (inflected form, then its base forms): the first
// base of each form, verbs first; and the forms WordNet lists as their own
// base, which it keeps as base forms ("his").
struct WordNetExceptions {
    std::map<std::string, std::pair<std::string, bool>> bases;  // form -> base, from the verb list
    std::set<std::string> kept;
};

WordNetExceptions ReadWordNetExceptions(const std::string& folder) {
    WordNetExceptions exceptions;
    for (const char* name : {"verb.exc", "noun.exc", "adj.exc", "adv.exc"}) {
        std::vector<std::u16string> lines;
        if (!wordlists::ReadLines(folder + name, "UTF-8", &lines)) continue;
        for (const auto& line : lines) {
            std::vector<std::string> words;
            size_t at = 0;
            while (at < line.size()) {
                const size_t end = std::min(line.find(u' ', at), line.size());
                std::string e;
                if (end > at && wordlists::EncodeWord8(line.substr(at, end - at), 5, &e))
                    words.push_back(e);
                else
                    words.emplace_back();
                at = end + 1;
            }
            if (words.size() < 2 || words[0].empty() || words[0].find('_') != std::string::npos) continue;
            for (size_t i = 1; i < words.size(); ++i) {
                if (words[i].empty() || words[i].find('_') != std::string::npos) continue;
                if (words[i] == words[0]) {
                    exceptions.kept.insert(words[0]);
                } else {
                    exceptions.bases.try_emplace(words[0], words[i], std::strcmp(name, "verb.exc") == 0);
                }
            }
        }
    }
    return exceptions;
}

// The affix flags of every hunspell-en-us stem ("" for a stem without flags).
std::map<std::string, std::string> ReadHunspellFlags(const std::string& dic) {
    std::map<std::string, std::string> flags;
    std::string text;
    if (!wordlists::ReadFileBytes(dic, &text)) return flags;
    size_t at = text.find('\n');  // after the count
    while (at != std::string::npos && at + 1 < text.size()) {
        const size_t start = at + 1;
        at = text.find('\n', start);
        std::string line = text.substr(start, (at == std::string::npos ? text.size() : at) - start);
        line = line.substr(0, line.find_first_of("\t \r"));
        const size_t slash = line.find('/');
        if (slash == 0 || line.empty()) continue;
        flags[line.substr(0, slash)] += slash == std::string::npos ? "" : line.substr(slash + 1);
    }
    return flags;
}

// The hunspell-en-us suffix flag that makes a word with this ending from its
// stem; 0 for an ending the rules undo but hunspell has no flag for.
char SuffixFlagOfEnding(const std::string& w) {
    const auto ends = [&w](const char* e) {
        const size_t n = std::strlen(e);
        return w.size() > n && w.compare(w.size() - n, n, e) == 0;
    };
    if (ends("'s")) return 'M';
    if (ends("ness")) return 'P';
    if (ends("ing")) return 'G';
    if (ends("est")) return 'T';
    if (ends("ed")) return 'D';
    if (ends("er")) return 'R';
    if (ends("ly")) return 'Y';
    if (ends("s")) return 'S';
    return 0;
}

// A noun or verb of WordNet's own: such a word is its own dictionary form even
// where it is also an inflection ("ground", "found", "left"). A lemma that is
// only an adjective is often a participle ("made", "played") and may be one.
bool IsNounOrVerbLemma(const std::map<std::string, uint16_t>& lemmas, const std::string& word) {
    const auto found = lemmas.find(wordlists::FoldKey(word));
    return found != lemmas.end() && (found->second & (wordlists::kNoun | wordlists::kVerb)) != 0;
}

// Marks the inflected forms of the English list written in `folder` and
// writes irregular_eng.dat beside it. A listed word is an inflected form when
// - WordNet's exception lists give it another base form that is listed, and
//   it is no noun or verb lemma of its own (unless it is the "-ing" of the
//   verb it inflects: "running" is a noun lemma and a form of "run"), or
// - it is no noun or verb lemma, and either ends in "-men" where WordNet has
//   the noun in "-man" ("women"), or hunspell makes it from a stem with the
//   suffix flag of its ending and the engine's own rules derive that stem
//   from it ("cats", "played"). Words of fewer than four letters and words
//   hunspell lists as stems of their own are left as base forms.
// The words WordNet keeps as their own base stay base forms.
bool MarkEnglishInflections(const std::string& folder, wordlists::WordList8* list,
                            const std::map<std::string, uint16_t>& lemmas) {
    const WordNetExceptions exceptions = ReadWordNetExceptions("/usr/share/wordnet/");
    const std::map<std::string, std::string> flags = ReadHunspellFlags(kHunspell + "en_US.dic");
    if (exceptions.bases.empty() || flags.empty()) {
        std::fprintf(stderr, "wordlist_builder: WordNet's exception lists or hunspell-en-us are missing\n");
        return false;
    }
    if (engine::DictLoadLanguage(5, folder.c_str()) != 1) return false;
    const auto listed = [](const std::string& w) { return engine::DictLookupWord(5, w.c_str(), 0xFFFF) == 0; };
    std::map<std::string, std::string> irregular;
    for (const auto& [form, base] : exceptions.bases) {
        if (exceptions.kept.count(form) != 0 || form.size() < 2 || form.size() > 25 || base.first.size() < 2 ||
            !listed(base.first)) {
            continue;
        }
        const bool lemma = IsNounOrVerbLemma(lemmas, form);
        const bool gerund = base.second && form.size() > 3 && form.compare(form.size() - 3, 3, "ing") == 0;
        if (!lemma || gerund) irregular[form] = base.first;
    }
    std::vector<std::string> marked;
    for (const auto& [word, mask] : list->Sorted()) {
        if (word != wordlists::FoldKey(word) || exceptions.kept.count(word) != 0) continue;
        if (irregular.count(word) != 0) {
            marked.push_back(word);
            continue;
        }
        if (word.size() < 4 || IsNounOrVerbLemma(lemmas, word)) continue;
        // WordNet's one noun ending the engine's rules leave alone: -men.
        if (word.size() > 4 && word.compare(word.size() - 3, 3, "men") == 0) {
            const std::string man = word.substr(0, word.size() - 3) + "man";
            const auto found = lemmas.find(man);
            if (found != lemmas.end() && (found->second & wordlists::kNoun) != 0 && listed(man)) {
                irregular[word] = man;
                marked.push_back(word);
                continue;
            }
        }
        if (flags.count(word) != 0) continue;
        const char flag = SuffixFlagOfEnding(word);
        char base[64] = {};
        if (flag == 0 || engine::ApplySuffixRules(5, word.c_str(), base) != 0) continue;
        const auto stem = flags.find(base);
        if (stem != flags.end() && stem->second.find(flag) != std::string::npos) marked.push_back(word);
    }
    engine::DictFreeAll();

    for (const std::string& word : marked) list->Add(word, engine::kInflectedFormClass);
    std::string text;
    for (const auto& [form, base] : irregular) text += form + "\t" + base + "\n";
    if (!wordlists::WriteFileBytes(folder + "dict_eng.dat", list->EnglishBytes()) ||
        !wordlists::WriteFileBytes(folder + "irregular_eng.dat", text)) {
        return false;
    }
    // Read back: every irregular form gives its base.
    if (engine::DictLoadLanguage(5, folder.c_str()) != 1) return false;
    size_t found = 0;
    for (const auto& [form, base] : irregular) {
        char out[engine::kIrregularWordMax + 1] = {};
        if (engine::DictLookupIrregularForm(5, form.c_str(), out) == 0 && base == out) ++found;
    }
    engine::DictFreeAll();
    std::printf("%-17s %8zu forms, %zu inflected forms marked in dict_eng.dat%s\n", "irregular_eng.dat",
                irregular.size(), marked.size(), found == irregular.size() ? "" : "  CHECK FAILED: not read back");
    return found == irregular.size();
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
            // The Thai list is read by the Thai module in its classifier's
            // code order.
            const bool encoded = listSource.code == 32
                                     ? wordlists::EncodeThaiWord(w, &e)
                                     : wordlists::EncodeWide(w, &e) && e.size() <= wordlists::kMaxWordLength;
            if (encoded) {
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
        if (listSource.code == 5 && listSource.kind == Kind::kEnglish &&
            !MarkEnglishInflections(folder, &list, englishClasses)) {
            return false;
        }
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
