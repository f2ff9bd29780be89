// Writes the Japanese and Korean phrase data into a resource folder:
//   phjis30.dat       Japanese words: the surface forms of mecab-ipadic
//   phksc30.dat       Korean words of hunspell-ko
//   ksc_grammar.dat   Korean particles and endings (a list kept with this
//                     builder, data/korean_endings.txt)
//   ksc_rootword.dat  Korean root words of hunspell-ko
// The Chinese phrase files (phbig30.dat, phgbk30.dat) come from opencc's
// phrases through the conversion-table builder. Each file is read back with
// the engine's loader: every phrase must be found, altered ones must not.
//
// usage: phrase_builder <resource folder> <mecab-ipadic folder> <ko.dic> <endings file>
#include <dirent.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "conversion_writer.h"
#include "language/chineseconv/conversion_format.h"
#include "opencc_text.h"
#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/wordlists/word_list_file.h"
#include "word_list_check.h"
#include "word_list_writer.h"
#include "word_sources.h"

namespace {

bool IsHangul(char16_t c) {
    return c >= 0xAC00 && c <= 0xD7A3;
}

// Hangul syllables from the conjoining jamo hunspell-ko spells them in.
std::u16string ComposeHangul(const std::u16string& w) {
    std::u16string out;
    for (size_t i = 0; i < w.size(); ++i) {
        const char16_t l = w[i];
        if (l >= 0x1100 && l <= 0x1112 && i + 1 < w.size() && w[i + 1] >= 0x1161 && w[i + 1] <= 0x1175) {
            int syllable = ((l - 0x1100) * 21 + (w[i + 1] - 0x1161)) * 28;
            i += 1;
            if (i + 1 < w.size() && w[i + 1] >= 0x11A8 && w[i + 1] <= 0x11C2) syllable += w[++i] - 0x11A7;
            out.push_back(static_cast<char16_t>(0xAC00 + syllable));
        } else {
            out.push_back(l);
        }
    }
    return out;
}

bool AllHangul(const std::u16string& w) {
    for (char16_t c : w) {
        if (!IsHangul(c)) return false;
    }
    return !w.empty();
}

// Surface forms (the first field) of every CSV file of mecab-ipadic.
bool ReadIpadic(const std::string& folder, std::vector<std::u16string>* words) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".csv") files.push_back(entry.path());
    }
    if (files.empty()) return false;
    for (const auto& f : files) {
        std::vector<std::u16string> lines;
        if (!wordlists::ReadLines(f, "EUC-JP", &lines)) return false;
        for (const auto& l : lines) words->push_back(l.substr(0, l.find(u',')));
    }
    return true;
}

// The phrases the file holds: 2-7 characters beginning with a character
// that has a first-character index.
std::vector<std::u16string> Phrases(const std::vector<std::u16string>& words) {
    std::set<std::u16string> unique;
    for (const auto& w : words) {
        if (w.size() >= 2 && w.size() <= static_cast<size_t>(skl::chineseconv::kMaxSegmentLength) &&
            engine::PhraseFirstCharIndex(w[0]) != engine::kNoPhraseIndex) {
            unique.insert(w);
        }
    }
    return {unique.begin(), unique.end()};
}

bool CheckPhrases(const std::string& folder, int16_t codeType, const std::vector<std::u16string>& phrases) {
    engine::PhraseDictionary d;
    if (engine::LoadPhraseDictionary(&d, codeType, folder.c_str()) != 1 || d.base == nullptr) {
        std::fprintf(stderr, "phrase_builder: the code type %d files do not load\n", codeType);
        return false;
    }
    std::set<std::u16string> all(phrases.begin(), phrases.end());
    bool ok = true;
    size_t altered = 0;
    for (const auto& p : phrases) {
        if (!engine::IsPhraseInDictionary(&d, reinterpret_cast<const uint16_t*>(p.c_str()))) {
            std::fprintf(stderr, "phrase_builder: a phrase is not found: %s\n",
                         tools::ToUtf8(std::u32string(p.begin(), p.end())).c_str());
            ok = false;
            break;
        }
        std::u16string other = p;
        other.back() = u'\u30FB';  // a middle dot ends no word of the sources
        if (altered < 1000 && all.count(other) == 0) {
            ++altered;
            if (engine::IsPhraseInDictionary(&d, reinterpret_cast<const uint16_t*>(other.c_str()))) ok = false;
        }
    }
    engine::FreePhraseDictionary(&d);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: phrase_builder <resource folder> <mecab-ipadic folder> <ko.dic> <endings>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    std::filesystem::create_directories(folder);

    std::vector<std::u16string> japanese;
    if (!ReadIpadic(argv[2], &japanese)) {
        std::fprintf(stderr, "phrase_builder: cannot read mecab-ipadic in %s\n", argv[2]);
        return 1;
    }
    const auto japanesePhrases = Phrases(japanese);
    if (!wordlists::WriteFileBytes(folder + "phjis30.dat",
                                   chineseconv_tools::SegmentDictionaryBytes(japanesePhrases)) ||
        !CheckPhrases(folder, 3, japanesePhrases)) {
        return 1;
    }
    std::printf("phjis30.dat      %8zu phrases\n", japanesePhrases.size());

    std::vector<std::u16string> korean;
    std::vector<std::u16string> endingLines;
    if (!wordlists::ReadHunspellStems(argv[3], "UTF-8", &korean) ||
        !wordlists::ReadLines(argv[4], "UTF-8", &endingLines)) {
        std::fprintf(stderr, "phrase_builder: cannot read the Korean sources\n");
        return 1;
    }
    std::vector<std::u16string> roots;
    for (const auto& w : korean) {
        const std::u16string syllables = ComposeHangul(w);
        if (AllHangul(syllables)) roots.push_back(syllables);
    }
    std::vector<std::u16string> endings;
    for (const auto& l : endingLines) {
        if (AllHangul(l)) endings.push_back(l);
    }
    const auto koreanPhrases = Phrases(roots);
    if (!wordlists::WriteFileBytes(folder + "ksc_grammar.dat", wordlists::WideBytes(endings)) ||
        !wordlists::WriteFileBytes(folder + "ksc_rootword.dat", wordlists::WideBytes(roots)) ||
        !wordlists::WriteFileBytes(folder + "phksc30.dat", chineseconv_tools::SegmentDictionaryBytes(koreanPhrases))) {
        return 1;
    }
    const auto grammarCheck = wordlists::CheckWideList(folder + "ksc_grammar.dat", endings);
    const auto rootCheck = wordlists::CheckWideList(folder + "ksc_rootword.dat", roots);
    if (!grammarCheck.ok || !rootCheck.ok || !CheckPhrases(folder, 4, koreanPhrases)) {
        std::fprintf(stderr, "phrase_builder: the Korean files do not read back: %s %s\n", grammarCheck.message.c_str(),
                     rootCheck.message.c_str());
        return 1;
    }
    std::printf("phksc30.dat      %8zu phrases, %zu root words, %zu endings\n", koreanPhrases.size(), rootCheck.words,
                grammarCheck.words);
    return 0;
}
