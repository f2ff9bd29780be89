/*
 * Turns fuzz input into word lists, root lists and phrase files, loads them and looks up words
 * drawn from the loaded data. The targets write into a shared temporary folder, load, probe, and
 * then free whether or not the load worked. Loaded lists are global engine state, reached through
 * functions such as LanguageWordList and RootWordList, so the free has to come before the next
 * input. Files that a load needs beside the one under test are filled by SmallList or
 * EmptyPhraseFile.
 */
#include "postproc/fuzz/wordlist_fuzz_targets.h"

#include <cstring>
#include <string>
#include <vector>

#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/wordlists/word_list_file.h"
#include "postproc/wordlists/word_lists.h"
#include "testkit/fuzz/fuzz_input.h"

namespace engine {
namespace {

// Low byte first, as the word lists have it: 124 is written as 7C 00 00 00.
void PutU32Le(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// High byte first, as the phrase files have it.
void PutU32Be(std::string* out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// A well-formed list in the plain or wide layout with one word of each
// length from 1 to 8 (the letter 'a' repeated).
std::string SmallList(bool wide) {
    const uint32_t unit = wide ? 2 : 1;
    // The header is 31 numbers, 124 bytes: a zero, the header size itself and one end position for
    // each length from 1 to 29.
    const uint32_t header = 4 * 31;
    std::string out;
    PutU32Le(&out, 0);
    PutU32Le(&out, header);
    uint32_t end = 0;
    for (uint32_t n = 1; n <= 29; ++n) {
        // With one word per length the end grows by n: 1, 3, 6 and so on up to 36. From length 9
        // it stays at 36, which marks those lengths as empty. The positions count characters, so
        // the wide list has the same numbers over 72 bytes of text.
        if (n <= 8) end += n;
        PutU32Le(&out, end);
    }
    for (uint32_t n = 1; n <= 8; ++n) {
        for (uint32_t i = 0; i < n; ++i) {
            out.push_back('a');
            // The zero is the high byte of a little-endian 16-bit 'a'.
            if (unit == 2) out.push_back('\0');
        }
    }
    return out;
}

// Words taken from the list itself (first, middle and last of each length)
// and a neighbour of each, so that look-ups find and miss.
std::vector<std::string> ProbeWords(const WordListView& view) {
    std::vector<std::string> words = {"ab", "word", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "Aaaa"};
    // Wide records hold two bytes per character and are read by ProbeWide, so only the fixed words
    // are returned here.
    if (view.layout == WordListLayout::kWide) return words;
    for (int n = 1; n <= kWordListMaxLength; ++n) {
        const int32_t count = WordListCount(view, n);
        if (count <= 0) continue;
        // With five words the indexes are 0, 2 and 4; with one word all three are 0 and the same
        // word is probed again.
        for (const int32_t k : {0, count / 2, count - 1}) {
            const uint8_t* record = WordListRecord(view, n, k);
            // Records carry no terminator; their length is the n they are filed under.
            std::string word(reinterpret_cast<const char*>(record), static_cast<size_t>(n));
            // The look-ups take a C string, which an inner zero byte would cut short.
            if (word.find('\0') != std::string::npos) continue;
            words.push_back(word);
            // The neighbour differs in its last byte, "ab" giving "ac". A byte of 0xFF wraps to
            // zero and that neighbour is dropped.
            word.back() = static_cast<char>(word.back() + 1);
            if (word.back() != '\0') words.push_back(word);
            if (view.layout == WordListLayout::kEnglish) (void)WordListMask(view, n, k);
        }
    }
    return words;
}

// Accepts null, so callers can pass a list that may not have been loaded.
void ProbeWide(const WordListView* view) {
    if (view == nullptr) return;
    uint16_t word[32] = {};
    const uint16_t fixed[] = {'a', 'a', 0};
    (void)WideWordLookup(view, fixed);
    // Stopping at 25 keeps a word and its terminator inside the 32 units of `word`.
    for (int n = 1; n <= 25; ++n) {
        const int32_t count = WordListCount(*view, n);
        if (count <= 0) continue;
        for (const int32_t k : {0, count / 2, count - 1}) {
            const uint8_t* record = WordListRecord(*view, n, k);
            int length = 0;
            for (int i = 0; i < n; ++i) {
                // Built from single bytes, low one first, so the record needs no 16-bit alignment.
                const auto unit = static_cast<uint16_t>(record[2 * i] | record[2 * i + 1] << 8);
                // A zero unit ends the word early, so it may be shorter than n.
                if (unit == 0) break;
                word[length++] = unit;
            }
            word[length] = 0;
            // An empty word has no last unit to change below.
            if (length == 0) continue;
            (void)WideWordLookup(view, word);
            word[length - 1] = static_cast<uint16_t>(word[length - 1] + 1);
            (void)WideWordLookup(view, word);
        }
    }
}

// The phrase file from its short form (see the header).
std::string PhraseFile(fuzzkit::InputReader& input) {
    const uint32_t count = input.U32();
    // The count has already been consumed, so it is written back in front of the remaining bytes.
    // The limit also bounds the table built below to 160,000 bytes.
    if (count > 40000) {
        std::string raw;
        PutU32Be(&raw, count);
        raw.append(input.Rest());
        return raw;
    }
    const uint32_t given = input.U16();
    std::string out;
    PutU32Be(&out, count);
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Once the given offsets or the input run out, `last` is repeated: count 5 with the two
        // offsets 0 and 10 gives 0, 10, 10, 10, 10.
        if (i < given && input.Remaining() >= 4) {
            const std::string_view b = input.Take(4);
            // The bytes pass through uint8_t because a char of 0x80 or more could otherwise be
            // sign-extended and spoil the higher bits.
            last = static_cast<uint32_t>(static_cast<uint8_t>(b[0])) << 24 |
                   static_cast<uint32_t>(static_cast<uint8_t>(b[1])) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(b[2])) << 8 | static_cast<uint8_t>(b[3]);
        }
        PutU32Be(&out, last);
    }
    out.append(input.Rest());
    return out;
}

// Has a full offset table of zeros and no record area.
std::string EmptyPhraseFile() {
    std::string out;
    PutU32Be(&out, kPhraseOffsetEntries);
    out.append(4 * kPhraseOffsetEntries, '\0');
    return out;
}

void ProbePhrases(const PhraseDictionary* dictionary) {
    // First characters at or next to the ends of ranges, such as 0x4E00 for ideographs and 0xAC00
    // and 0xD7A3 for Hangul syllables.
    for (const uint16_t first : {0x3041, 0x3042, 0x30FE, 0x4E00, 0x4E01, 0x9FA5, 0xAC00, 0xAC01, 0xD7A3}) {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (!FindPhraseRun(dictionary, first, &begin, &end)) continue;
        int records = 0;
        // A record is a length byte followed by that many bytes, so the step is at least 1 even
        // for length 0. The cap of 64 records bounds the work on a long run.
        for (const uint8_t* p = begin; p < end && records < 64; p += 1 + p[0], ++records) {
            uint16_t phrase[40] = {first};
            // Two bytes make a character: a length byte of 4 gives 2, and 255 is cut from 127 to
            // 35. With the first character and the terminator that takes at most 37 of the 40
            // units.
            const int tail = p[0] / 2 < 36 ? p[0] / 2 : 35;
            for (int i = 0; i < tail; ++i) phrase[1 + i] = PhraseRecordChar(p, i);
            phrase[1 + tail] = 0;
            bool zero = false;
            // A zero inside would end the phrase early, so such a record is not looked up.
            for (int i = 1; i <= tail; ++i) zero = zero || phrase[i] == 0;
            if (!zero) (void)IsPhraseInDictionary(dictionary, phrase);
        }
        const uint16_t pair[] = {first, 0x4E00, 0};
        (void)IsPhraseInDictionary(dictionary, pair);
    }
}

}  // namespace

int FuzzWordList(const uint8_t* data, size_t size) {
    static const int16_t kCodes[] = {1, 6, 7, 17, 28, 30, 32};
    fuzzkit::InputReader input(data, size);
    const int16_t code = kCodes[input.Byte() % 7];
    const LanguageWordListFiles* files = FindLanguageWordLists(code);
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    if (files == nullptr || !folder.Write(files->wordList, input.Rest())) return 0;
    // Some languages name a root list as well; a small well-formed one stands beside the input.
    if (files->rootList != nullptr && !folder.Write(files->rootList, SmallList(false))) return 0;
    if (DictLoadLanguage(code, folder.Path().c_str()) == 1 && LanguageWordList() != nullptr) {
        const WordListView& view = *LanguageWordList();
        if (view.layout == WordListLayout::kWide) {
            ProbeWide(&view);
        } else {
            for (const std::string& word : ProbeWords(view)) {
                (void)DictLookupWord(code, word.c_str(), 0xFFFF);
                (void)DictLookupWord(code, word.c_str(), 0x0001);
                (void)DictLookupRootWord(code, word.c_str(), 0xFFFF);
            }
        }
    }
    DictFreeAll();
    // The folder is shared by later calls, so the list is removed once it has been freed.
    folder.Remove(files->wordList);
    return 0;
}

int FuzzRootWordList(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    const bool wide = (input.Byte() & 1) != 0;
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    if (!folder.Write("rootword.dat", input.Rest())) return 0;
    // The layout follows the input's low bit and must agree with the probe chosen below, since the
    // two read records of different widths.
    const WordListLayout layout = wide ? WordListLayout::kWide : WordListLayout::kPlain;
    if (MapRootWordList(folder.FilePath("rootword.dat").c_str(), "ROOT", layout) && RootWordList() != nullptr) {
        if (wide) {
            ProbeWide(RootWordList());
        } else {
            for (const std::string& word : ProbeWords(*RootWordList())) {
                for (const int16_t code : {7, 11, 15}) (void)DictLookupRootWord(code, word.c_str(), 0xFFFF);
            }
        }
    }
    FreeRootWordList();
    return 0;
}

int FuzzPhraseDictionary(const uint8_t* data, size_t size) {
    static const char* const kPhraseFiles[] = {"phbig30.dat", "phgbk30.dat", "phjis30.dat", "phksc30.dat"};
    fuzzkit::InputReader input(data, size);
    const int kind = input.Byte() % 6;
    // Kinds 0 to 3 are code types 1 to 4, so kind 2 loads "phjis30.dat" as type 3. Kinds 4 and 5
    // also load type 4, with the input placed in one of its two word lists.
    const int16_t codeType = kind < 4 ? static_cast<int16_t>(kind + 1) : 4;
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    bool written = true;
    if (kind < 4) {
        written = folder.Write(kPhraseFiles[kind], PhraseFile(input));
    } else {
        written = folder.Write(kPhraseFiles[3], EmptyPhraseFile());
    }
    // Type 4 comes with a grammar and a root list. For kind 3 both are small well-formed lists, as
    // the input has gone into the phrase file.
    if (codeType == 4) {
        written = written && folder.Write("ksc_grammar.dat", kind == 4 ? input.Rest() : SmallList(true));
        written = written && folder.Write("ksc_rootword.dat", kind == 5 ? input.Rest() : SmallList(true));
    }
    // Nothing has been loaded at this point, so there is nothing to free.
    if (!written) return 0;
    PhraseDictionary& dictionary = EnginePhraseDictionary();
    if (LoadPhraseDictionary(&dictionary, codeType, folder.Path().c_str()) == 1) {
        ProbePhrases(&dictionary);
        // These two lists may be null after a load of another code type, which ProbeWide accepts.
        ProbeWide(KoreanGrammarList());
        ProbeWide(RootWordList());
    }
    FreePhraseDictionary(&dictionary);
    return 0;
}

}  // namespace engine
