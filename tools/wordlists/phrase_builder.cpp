// Writes the Japanese and Korean phrase data into a resource folder:
//   phjis30.dat       Japanese words: the surface forms of mecab-ipadic,
//                     and the polite and volitional endings it keeps as
//                     two auxiliaries (ましょ + う, まし + た, ませ + ん),
//                     also after する's し (します, しました)
//   phksc30.dat       Korean words of hunspell-ko, the stems its suffix
//                     rules attach endings to, and the endings below of two
//                     or more syllables
//   ksc_grammar.dat   Korean particles and endings (a list kept with this
//                     builder, data/korean_endings.txt, and the endings of
//                     hunspell-ko's suffix rules)
//   ksc_rootword.dat  Korean root words of hunspell-ko and its stems
// The Chinese phrase files (phbig30.dat, phgbk30.dat) come from opencc's
// phrases through the conversion-table builder. Each file is read back with
// the engine's loader: every phrase must be found, altered ones must not.
//
// With --context it writes the six phrase-context files of the CJK line
// recognisers instead (read back with the engine's reader):
//   bphrase1.big, fphrase1.big  Big5: opencc's Traditional phrases
//   bphrase1.gbk, fphrase1.gbk  GB: opencc's Simplified phrases
//   bphrase1.jap                Shift-JIS: mecab-ipadic surface forms, and
//                               each noun's last character before a particle
//   bphrase1.ksc                KS X 1001: hunspell-ko stems and the endings
//                               list, inside words and stem end -> ending
//
// usage: phrase_builder <resource folder> <mecab-ipadic folder> <ko.dic> <endings file>
//        phrase_builder --context <folder> <opencc_dict> <opencc data folder>
//                       <mecab-ipadic folder> <ko.dic> <endings file>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "conversion_writer.h"
#include "iconv_decode.h"
#include "language/chineseconv/conversion_format.h"
#include "modules/chinese/chinese_context.h"
#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_phrase_context.h"
#include "opencc_text.h"
#include "phrase_context_writer.h"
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

// The stems whose composed syllables are all Hangul, composed, in stem order.
std::vector<std::u16string> HangulRoots(const std::vector<std::u16string>& stems) {
    std::vector<std::u16string> roots;
    for (const auto& w : stems) {
        const std::u16string syllables = ComposeHangul(w);
        if (AllHangul(syllables)) roots.push_back(syllables);
    }
    return roots;
}

// hunspell-ko lists its verbs and adjectives in their dictionary form
// (움직이다, 필요하다), a form running text seldom holds; its suffix rules
// strip the last syllable 다 and add the ending (움직이 + 려면, 필요하 + 고).
// The stems and the endings of the rules that strip a whole syllable and add
// whole syllables, 1-3 of them (the longest ending a word check splits off),
// join the stems and the kept endings list. Rules that strip or add part of
// a syllable (irregular stems, 가깝다 less ㅂ다; endings that close the stem's
// syllable, 움직입니다) are left out.
bool ReadKoreanSources(const std::string& dic, const std::string& endingsFile, std::vector<std::u16string>* words,
                       std::vector<std::u16string>* endings) {
    std::string aff = dic;
    if (aff.size() > 4 && aff.compare(aff.size() - 4, 4, ".dic") == 0) aff.replace(aff.size() - 4, 4, ".aff");
    std::vector<std::pair<std::u16string, std::u16string>> stripped;
    std::set<std::pair<std::u16string, std::u16string>> rules;
    std::vector<std::u16string> endingLines;
    if (!wordlists::ReadHunspellStems(dic, "UTF-8", words) ||
        !wordlists::ReadHunspellStrippedStems(dic, aff, "UTF-8", &stripped, &rules) ||
        !wordlists::ReadLines(endingsFile, "UTF-8", &endingLines)) {
        return false;
    }
    const auto wholeSyllables = [](const std::u16string& jamo, size_t most) {
        const std::u16string s = ComposeHangul(jamo);
        return AllHangul(s) && s.size() <= most ? s : std::u16string();
    };
    std::set<std::u16string> stems;
    for (const auto& [stem, strip] : stripped) {
        if (!wholeSyllables(strip, 1).empty()) stems.insert(stem);
    }
    words->insert(words->end(), stems.begin(), stems.end());
    std::set<std::u16string> kept;
    for (const auto& l : endingLines) {
        if (AllHangul(l) && kept.insert(l).second) endings->push_back(l);
    }
    std::set<std::u16string> added;
    for (const auto& [strip, add] : rules) {
        if (wholeSyllables(strip, 1).empty()) continue;
        std::u16string e = wholeSyllables(add, 3);
        if (!e.empty() && kept.count(e) == 0) added.insert(std::move(e));
    }
    endings->insert(endings->end(), added.begin(), added.end());
    return true;
}

// The comma-separated fields of a mecab-ipadic line.
std::vector<std::u16string> IpadicFields(const std::u16string& line) {
    std::vector<std::u16string> fields;
    size_t at = 0;
    for (;;) {
        const size_t comma = line.find(u',', at);
        fields.push_back(line.substr(at, comma == std::u16string::npos ? comma : comma - at));
        if (comma == std::u16string::npos) return fields;
        at = comma + 1;
    }
}

// The word an auxiliary verb's form makes with the one-kana auxiliary that
// mecab-ipadic keeps apart from it, or an empty text: the volitional う after
// a form ending in ょ or ろ (ましょう, でしょう, だろう, なかろう), the past た
// after the conjunctive form of the polite ます and です (ました, でした), the
// negative ん after the irrealis of ます (ません). Without them the phrase
// step knows the commonest endings of polite sentences only as two pieces,
// and a rarer four-character word matching the same ink wins by its length
// (末しょう, a noun of the dictionary, over ま + しょう).
std::u16string AuxiliaryChain(const std::vector<std::u16string>& f) {
    // surface, left id, right id, cost, part of speech, three subclasses,
    // conjugation type, conjugated form, ...
    if (f.size() < 10 || f[4] != u"\u52A9\u52D5\u8A5E" || f[0].empty()) return {};  // 助動詞
    const std::u16string& type = f[8];
    const std::u16string& form = f[9];
    const char16_t last = f[0].back();
    const bool polite = type == u"\u7279\u6B8A\u30FB\u30DE\u30B9";        // 特殊・マス
    const bool politeCopula = type == u"\u7279\u6B8A\u30FB\u30C7\u30B9";  // 特殊・デス
    const bool irrealis = form == u"\u672A\u7136\u5F62";                  // 未然形
    if (form == u"\u672A\u7136\u30A6\u63A5\u7D9A" || (irrealis && (last == u'\u3087' || last == u'\u308D')))
        return f[0] + u"\u3046";  // 未然ウ接続 or a form in ょ ろ: + う
    if (form == u"\u9023\u7528\u5F62" && (polite || politeCopula)) return f[0] + u"\u305F";  // 連用形: + た
    if (irrealis && polite) return f[0] + u"\u3093";                                         // + ん
    return {};
}

// The polite ます's forms (and their chains above) also go after する's
// conjunctive し (します, しました, しません, しましょう): ipadic keeps the
// commonest polite verb ending as two words, and a rarer verb form
// matching the same ink wins by its length (移 + 勤しま + す, 勤しむ's
// irrealis, over 移動 + しま + す).
bool IsPoliteAuxiliary(const std::vector<std::u16string>& f) {
    return f.size() >= 10 && f[4] == u"\u52A9\u52D5\u8A5E" && f[8] == u"\u7279\u6B8A\u30FB\u30DE\u30B9";
}
bool IsSuruConjunctive(const std::vector<std::u16string>& f) {
    // し, 動詞, サ変・スル, 連用形
    return f.size() >= 10 && f[0] == u"\u3057" && f[4] == u"\u52D5\u8A5E" &&
           f[8] == u"\u30B5\u5909\u30FB\u30B9\u30EB" && f[9] == u"\u9023\u7528\u5F62";
}

// Surface forms (the first field) of every CSV file of mecab-ipadic, with
// the auxiliary chains above and the polite forms after する's し.
bool ReadIpadic(const std::string& folder, std::vector<std::u16string>* words) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".csv") files.push_back(entry.path());
    }
    if (files.empty()) return false;
    std::vector<std::u16string> polite;
    bool suru = false;
    for (const auto& f : files) {
        std::vector<std::u16string> lines;
        if (!wordlists::ReadLines(f, "EUC-JP", &lines)) return false;
        for (const auto& l : lines) {
            words->push_back(l.substr(0, l.find(u',')));
            const std::vector<std::u16string> fields = IpadicFields(l);
            std::u16string chain = AuxiliaryChain(fields);
            if (IsPoliteAuxiliary(fields)) {
                polite.push_back(fields[0]);
                if (!chain.empty()) polite.push_back(chain);
            }
            suru = suru || IsSuruConjunctive(fields);
            if (!chain.empty()) words->push_back(std::move(chain));
        }
    }
    if (suru) {
        for (const auto& p : polite) words->push_back(u"\u3057" + p);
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

// Surface forms of the mecab-ipadic files whose name starts with `prefix`
// (all files for an empty prefix).
bool ReadIpadicForms(const std::string& folder, const std::string& prefix, std::vector<std::u16string>* words) {
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".csv" || name.rfind(prefix, 0) != 0) continue;
        std::vector<std::u16string> lines;
        if (!wordlists::ReadLines(entry.path().string(), "EUC-JP", &lines)) return false;
        for (const auto& l : lines) words->push_back(l.substr(0, l.find(u',')));
        any = true;
    }
    return any;
}

// A word's characters in a double-byte set (0 for a character the set does
// not hold as two bytes).
std::vector<wordlists::NationalCode> Encode(tools::IconvEncoder* encoder, const std::u16string& word) {
    std::vector<wordlists::NationalCode> out;
    for (char16_t c : word) {
        const std::string bytes = encoder->encode(c);
        out.push_back(bytes.size() == 2 ? static_cast<wordlists::NationalCode>(static_cast<uint8_t>(bytes[0]) << 8 |
                                                                               static_cast<uint8_t>(bytes[1]))
                                        : 0);
    }
    return out;
}

uint16_t EngineCode(wordlists::NationalCode n) {
    return static_cast<uint16_t>((n >> 8) | ((n & 0xFF) << 8));
}

std::u16string ToU16(const std::u32string& s) {
    std::u16string out;
    for (char32_t c : s) out.push_back(c <= 0xFFFF ? static_cast<char16_t>(c) : u'\0');
    return out;
}

struct ContextFileLayout {
    const char* name;
    int limit;
    std::function<int(wordlists::NationalCode)> indexOf;
    std::function<bool(wordlists::NationalCode)> inSet;
};

bool WriteContextFile(const std::string& folder, const ContextFileLayout& layout,
                      const wordlists::PhraseContextCounts& counts) {
    const auto entries = counts.Ranked(layout.indexOf, layout.limit, layout.inSet);
    if (!wordlists::WriteFileBytes(folder + layout.name, wordlists::PhraseContextFileBytes(entries, layout.limit))) {
        std::fprintf(stderr, "phrase_builder: cannot write %s\n", layout.name);
        return false;
    }
    const std::string message = wordlists::CheckPhraseContextFile(folder, layout.name, layout.limit, entries);
    if (!message.empty()) {
        std::fprintf(stderr, "phrase_builder: %s\n", message.c_str());
        return false;
    }
    size_t codes = 0;
    for (const auto& e : entries) codes += e.second.size();
    std::printf("%-16s %8zu keys, %zu codes\n", layout.name, entries.size(), codes);
    return true;
}

bool Within(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// The six phrase-context files.
int BuildContextFiles(char** argv) {
    std::string folder = argv[2];
    if (folder.back() != '/') folder += '/';
    std::filesystem::create_directories(folder);
    const std::string openccDict = argv[3], openccData = argv[4], ipadic = argv[5], koDic = argv[6],
                      endingsFile = argv[7];

    std::vector<tools::OpenccEntry> st, ts;
    if (!tools::ReadOpenccDictionary(openccDict, openccData + "/STPhrases.ocd2", folder, &st) ||
        !tools::ReadOpenccDictionary(openccDict, openccData + "/TSPhrases.ocd2", folder, &ts)) {
        std::fprintf(stderr, "phrase_builder: cannot read opencc's phrase tables\n");
        return 1;
    }
    std::set<std::u16string> traditional, simplified;
    for (const auto& e : ts) {
        traditional.insert(ToU16(e.key));
        if (!e.values.empty()) simplified.insert(ToU16(e.values[0]));
    }
    for (const auto& e : st) {
        simplified.insert(ToU16(e.key));
        if (!e.values.empty()) traditional.insert(ToU16(e.values[0]));
    }
    tools::IconvEncoder big5("BIG5"), gb("GB2312"), sjis("SHIFT_JIS"), ksc("EUC-KR");
    if (!big5.ok() || !gb.ok() || !sjis.ok() || !ksc.ok()) {
        std::fprintf(stderr, "phrase_builder: iconv lacks a legacy character set\n");
        return 1;
    }
    wordlists::PhraseContextCounts big5Back, big5Front, gbBack, gbFront, japBack, kscBack;
    for (const auto& w : traditional) {
        const auto codes = Encode(&big5, w);
        big5Back.AddWord(codes, false);
        big5Front.AddWord(codes, true);
    }
    for (const auto& w : simplified) {
        const auto codes = Encode(&gb, w);
        gbBack.AddWord(codes, false);
        gbFront.AddWord(codes, true);
    }

    std::vector<std::u16string> japanese, nouns;
    if (!ReadIpadicForms(ipadic, "", &japanese) || !ReadIpadicForms(ipadic, "Noun", &nouns)) {
        std::fprintf(stderr, "phrase_builder: cannot read mecab-ipadic in %s\n", ipadic.c_str());
        return 1;
    }
    for (const auto& w : japanese) japBack.AddWord(Encode(&sjis, w), false);
    const auto particles =
        Encode(&sjis, u"\u306E\u306F\u304C\u3092\u306B\u3067\u3068\u3082");  // の は が を に で と も
    // Each noun ending counts once per noun that ends with it.
    for (const auto& w : nouns) {
        if (w.empty()) continue;
        const auto last = Encode(&sjis, w.substr(w.size() - 1))[0];
        if (last == 0) continue;
        for (auto p : particles) japBack.AddPair(last, p);
    }

    std::vector<std::u16string> stems, endingLines;
    if (!wordlists::ReadHunspellStems(koDic, "UTF-8", &stems) ||
        !wordlists::ReadLines(endingsFile, "UTF-8", &endingLines)) {
        std::fprintf(stderr, "phrase_builder: cannot read the Korean sources\n");
        return 1;
    }
    std::vector<std::vector<wordlists::NationalCode>> endings;
    for (const auto& l : endingLines) {
        if (!AllHangul(l)) continue;
        endings.push_back(Encode(&ksc, l));
        kscBack.AddWord(endings.back(), false);
    }
    const std::vector<std::u16string> rootList = HangulRoots(stems);
    const std::set<std::u16string> roots(rootList.begin(), rootList.end());
    std::set<wordlists::NationalCode> starts;
    for (const auto& e : endings) {
        if (!e.empty() && e[0] != 0) starts.insert(e[0]);
    }
    for (const auto& r : roots) {
        const auto codes = Encode(&ksc, r);
        kscBack.AddWord(codes, false);
        if (codes.back() == 0) continue;
        for (auto s : starts) kscBack.AddPair(codes.back(), s);
    }

    using engine::chinese::ContextCharIndex;
    const auto big5Index = [](wordlists::NationalCode n) {
        return static_cast<int>(ContextCharIndex(EngineCode(n), 1));
    };
    const auto gbIndex = [](wordlists::NationalCode n) { return static_cast<int>(ContextCharIndex(EngineCode(n), 2)); };
    const auto japIndex = [](wordlists::NationalCode n) {
        const int l = n >> 8, t = n & 0xFF;
        return Within(l, 0x81, 0x98) && Within(t, 0x40, 0xFC) ? (l - 0x81) * 189 + (t - 0x40) : -1;
    };
    const auto kscIndex = [](wordlists::NationalCode n) {
        return static_cast<int>(engine::cjk::KoreanCodeToClass(EngineCode(n)));
    };
    const auto big5Set = [](wordlists::NationalCode n) {
        const int l = n >> 8, t = n & 0xFF;
        return Within(l, 0xA1, 0xF9) && (Within(t, 0x40, 0x7E) || Within(t, 0xA1, 0xFE));
    };
    const auto gbSet = [](wordlists::NationalCode n) {
        return Within(n >> 8, 0xA1, 0xF7) && Within(n & 0xFF, 0xA1, 0xFE);
    };
    const auto sjisSet = [](wordlists::NationalCode n) {
        const int l = n >> 8, t = n & 0xFF;
        return (Within(l, 0x81, 0x9F) || Within(l, 0xE0, 0xEF)) && Within(t, 0x40, 0xFC) && t != 0x7F;
    };
    const auto kscSet = [](wordlists::NationalCode n) {
        return Within(n >> 8, 0xA1, 0xFE) && Within(n & 0xFF, 0xA1, 0xFE);
    };
    namespace cjk = engine::cjk;
    const bool ok =
        WriteContextFile(folder, {"bphrase1.big", cjk::kContextLimitBig5, big5Index, big5Set}, big5Back) &&
        WriteContextFile(folder, {"fphrase1.big", cjk::kContextLimitBig5, big5Index, big5Set}, big5Front) &&
        WriteContextFile(folder, {"bphrase1.gbk", cjk::kContextLimitGb, gbIndex, gbSet}, gbBack) &&
        WriteContextFile(folder, {"fphrase1.gbk", cjk::kContextLimitGb, gbIndex, gbSet}, gbFront) &&
        WriteContextFile(folder, {"bphrase1.jap", cjk::kContextLimitJapanese, japIndex, sjisSet}, japBack) &&
        WriteContextFile(folder, {"bphrase1.ksc", cjk::kContextLimitKorean, kscIndex, kscSet}, kscBack);
    if (!ok) return 1;
    // A pair every Simplified text holds: 中 (D6D0) followed by 国 (B9FA).
    engine::OcrSetResourcePath(folder.c_str());
    const cjk::PhraseContextFile* gbFile = engine::chinese::LoadPhraseFile(nullptr, 0, 2);
    uint8_t list[2 * wordlists::kContextCodesPerKey + 2];
    if (gbFile == nullptr ||
        cjk::CopyPhraseContextEntry(*gbFile, ContextCharIndex(EngineCode(0xD6D0), 2), list, sizeof list) == 0 ||
        !cjk::PhraseContextListHolds(list, EngineCode(0xB9FA))) {
        std::fprintf(stderr, "phrase_builder: bphrase1.gbk lacks the pair 中国\n");
        return 1;
    }
    engine::chinese::ReleasePhraseContextFiles();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 8 && std::string(argv[1]) == "--context") return BuildContextFiles(argv);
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
    // The endings come from the auxiliaries' conjugation fields: a source
    // laid out otherwise would lose them without a word.
    if (!std::binary_search(japanesePhrases.begin(), japanesePhrases.end(),
                            std::u16string(u"\u307E\u3057\u3087\u3046")) ||
        !std::binary_search(japanesePhrases.begin(), japanesePhrases.end(), std::u16string(u"\u3057\u307E\u3059"))) {
        std::fprintf(stderr, "phrase_builder: mecab-ipadic gave no auxiliary ending (ましょう, します)\n");
        return 1;
    }
    if (!wordlists::WriteFileBytes(folder + "phjis30.dat",
                                   chineseconv_tools::SegmentDictionaryBytes(japanesePhrases)) ||
        !CheckPhrases(folder, 3, japanesePhrases)) {
        return 1;
    }
    std::printf("phjis30.dat      %8zu phrases\n", japanesePhrases.size());

    std::vector<std::u16string> korean, endings;
    if (!ReadKoreanSources(argv[3], argv[4], &korean, &endings)) {
        std::fprintf(stderr, "phrase_builder: cannot read the Korean sources\n");
        return 1;
    }
    const std::vector<std::u16string> roots = HangulRoots(korean);
    // The endings of two or more syllables are phrases too: a run read
    // without its word spaces is stems and endings in turn (익히 + 려면,
    // 필요 + 합니다), and the phrase step tiles it with phrases only.
    std::vector<std::u16string> phraseWords = roots;
    phraseWords.insert(phraseWords.end(), endings.begin(), endings.end());
    const auto koreanPhrases = Phrases(phraseWords);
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
