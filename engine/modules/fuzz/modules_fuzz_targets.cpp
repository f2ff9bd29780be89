/*
 * Turns raw fuzz bytes into dictionary and recogniser files on disk, then drives the language
 * modules and the CJK classifier over them. The leading bytes choose the reader or layout and the
 * rest becomes file content, written into one temporary folder that all targets share. Except
 * where a list is loaded directly by its full path, that folder is made the resource path before
 * the module opens, and the path is replaced only after the module is closed. A failed write ends
 * the run with 0 before anything is opened.
 */
#include "modules/fuzz/modules_fuzz_targets.h"

#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/cjk/cjk_classifier.h"
#include "modules/common/module_word_list.h"
#include "modules/english/english_module.h"
#include "modules/english2/english2_module.h"
#include "modules/westeuro/westeuro_module.h"
#include "postproc/wordlists/word_list_file.h"
#include "testkit/fuzz/fuzz_input.h"

namespace engine {
namespace {

// Words of the list itself (first, middle, last of each length) and a
// neighbour of each, with a few fixed ones.
std::vector<std::string> ProbeWords(const WordListView& view) {
    // The fixed words are there whatever the file holds, so look-ups still run when every length
    // in the list is empty.
    std::vector<std::string> words = {"ab", "Apple", "apples", "unkind", "boxes", "cat's", "zzzzzzzzzzzzzzzzzzzzzzzz"};
    for (int n = 1; n <= kWordListMaxLength; ++n) {
        const int32_t count = WordListCount(view, n);
        if (count <= 0) continue;
        // With few records the three indexes coincide: a count of 1 gives record 0 three times, so
        // the result may hold duplicates.
        for (const int32_t k : {0, count / 2, count - 1}) {
            std::string word(reinterpret_cast<const char*>(WordListRecord(view, n, k)), static_cast<size_t>(n));
            // Callers pass c_str(), which would end at an inner zero byte and look up a shorter
            // word than the record.
            if (word.find('\0') != std::string::npos) continue;
            words.push_back(word);
            // The neighbour differs in the last byte only, as "cat" gives "cau". A last byte of
            // 0xFF wraps to 0, and that neighbour is dropped.
            word.back() = static_cast<char>(word.back() + 1);
            if (word.back() != '\0') words.push_back(word);
        }
    }
    return words;
}

}  // namespace

int FuzzModuleWordList(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    const int kind = input.Byte() % 3;
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    if (!folder.Write("dict_eng.dat", input.Rest())) return 0;
    if (kind == 0) {
        modules::ModuleWordList list;
        // This reader takes a full path, so the resource path is not touched for kind 0.
        if (modules::LoadModuleWordList(&list, folder.FilePath("dict_eng.dat").c_str())) {
            for (const std::string& word : ProbeWords(list.view)) {
                (void)modules::LookupModuleWord(list, word.c_str(), 0xFFFF, true);
                (void)modules::LookupModuleWord(list, word.c_str(), 0x0001, false);
            }
        }
        // Reached whether or not the load succeeded, so unloading must also cope with a list that
        // was never filled.
        modules::UnloadModuleWordList(&list);
        return 0;
    }
    OcrSetResourcePath(folder.Path().c_str());
    if (kind == 1) {
        if (english::OpenEnglishModule(1) == 1) {
            // An open module does not by itself mean a loaded list. ProbeWords reads records
            // through the view, so it runs only when loaded is set; otherwise two fixed words are
            // used.
            const modules::ModuleWordList& list = english::EnglishModule::State().wordList;
            const std::vector<std::string> words =
                list.loaded ? ProbeWords(list.view) : std::vector<std::string>{"apple", "unkind"};
            for (const std::string& word : words) {
                (void)english::EnglishModule::LookupWord(1, word.c_str(), 0xFFFF);
                (void)english::EnglishModule::CheckWord(1, word.c_str());
                (void)english::EnglishModule::StripAffixes(1, word.c_str());
            }
        }
        english::CloseEnglishModule();
    } else {
        (void)english::EnglishModule::LoadPlainWordList();
        english::EnglishModule::UnloadPlainWordList();
    }
    OcrSetResourcePath("");
    return 0;
}

namespace {

// Builds a little-endian value byte by byte, so p needs no alignment: 78 56 34 12 gives
// 0x12345678. The shifts are done unsigned because the top byte may reach the sign bit.
int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Reads every word of 2 to `longest` letters of a list that the module
// accepted, as the word checks will.
uint32_t ReadAllWords(const uint8_t* list, uint32_t size, int longest) {
    if (list == nullptr) return 0;
    uint32_t sum = 0;
    // The header word at byte 4 is the distance from the list's start to its words; the later
    // offsets count from there.
    const uint8_t* words = list + ReadI32(list + 4);
    for (int n = 2; n <= longest; ++n) {
        // The n-letter block ends where the block of n + 1 starts, so a pass up to 30 reads header
        // bytes up to 127. The offsets are used as they stand, without a comparison against size:
        // the reads go as far as the accepted header says.
        const int32_t start = ReadI32(list + 4 * n), end = ReadI32(list + 4 * (n + 1));
        for (int32_t at = start; at < end; ++at) sum += words[at];
    }
    return sum + size;
}

}  // namespace

int FuzzWestEuropeanWordList(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    const bool german = input.Byte() % 2 == 1;
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    const std::string bytes(input.Rest());
    if (!folder.Write(german ? "dict_ger.dat" : "dict_fr.dat", bytes)) return 0;
    // German input fills both files with the same bytes, so one input exercises the main and the
    // root list together.
    if (german && !folder.Write("rootword_ger.dat", bytes)) return 0;
    OcrSetResourcePath(folder.Path().c_str());
    westeuro::OpenWestEuropeanModule(german ? 3 : 2);
    uint32_t mainSize = 0, rootSize = 0;
    const uint8_t* main = westeuro::WestEuropeanModule::MainWordList(&mainSize);
    const uint8_t* root = westeuro::WestEuropeanModule::RootWordList(&rootSize);
    // A null list adds 0. The volatile store keeps the sum in use, so the compiler cannot drop the
    // reads that produce it.
    volatile uint32_t sink = ReadAllWords(main, mainSize, 30) + ReadAllWords(root, rootSize, 25);
    (void)sink;
    westeuro::CloseWestEuropeanModule();
    OcrSetResourcePath("");
    return 0;
}

namespace {

// Reads every word and mask of a classed list that the module accepted, as
// the classed look-up will: blocks from byte 120, the mask of the k-th
// n-letter word at (first index of n) + k.
uint32_t ReadAllClassedWords(const uint8_t* list, uint32_t size) {
    if (list == nullptr) return 0;
    uint32_t sum = 0;
    const uint8_t* words = list + 120;
    // Entry 29, the last of the 30 in the 120-byte header, is the end of the words and so the
    // place of the mask section, which begins with a 120-byte index of its own.
    const uint8_t* section = words + ReadI32(list + 4 * 29);
    const uint8_t* masks = section + 120;
    for (int n = 2; n <= 25; ++n) {
        const int32_t start = ReadI32(list + 4 * (n - 1)), end = ReadI32(list + 4 * n);
        for (int32_t at = start; at < end; ++at) sum += words[at];
        const int32_t first = ReadI32(section + 4 * (n - 1));
        // Masks take two bytes each. For n = 3 with start 10, end 19 and first 5 there are three
        // words, and their masks are bytes 10 to 15.
        for (int32_t k = 0; k < (end - start) / n; ++k) sum += masks[2 * (first + k)] + masks[2 * (first + k) + 1];
    }
    return sum + size;
}

}  // namespace

int FuzzSecondEnglishWordLists(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    const int kind = input.Byte() % 3;
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    const std::string bytes(input.Rest());
    // The folder outlives one call, so a file left by an earlier input would be opened beside the
    // one this input chose. Kind 0 then writes only the plain list, kind 1 only the classed one,
    // kind 2 both.
    folder.Remove("dict_eng.dat");
    folder.Remove("dicteng.dat");
    if (kind != 1 && !folder.Write("dict_eng.dat", bytes)) return 0;
    if (kind != 0 && !folder.Write("dicteng.dat", bytes)) return 0;
    OcrSetResourcePath(folder.Path().c_str());
    english2::OpenSecondEnglishModule(0);
    uint32_t plainSize = 0, classedSize = 0;
    const uint8_t* plain = english2::SecondEnglishModule::PlainWordList(&plainSize);
    const uint8_t* classed = english2::SecondEnglishModule::ClassedWordList(&classedSize);
    volatile uint32_t sink = ReadAllWords(plain, plainSize, 25) + ReadAllClassedWords(classed, classedSize);
    (void)sink;
    // These look-ups run even when neither list was kept; the two spellings of London differ only
    // in case.
    for (const char* word : {"ab", "make", "London", "london", "classes", "zzzzzzzzzzzzzzzzzzzzzzzzz"}) {
        (void)english2::SecondEnglishModule::LookupWord(word);
        (void)english2::SecondEnglishModule::LookupClassedWord(word, english2::kAnyWordClass);
    }
    english2::CloseSecondEnglishModule();
    OcrSetResourcePath("");
    return 0;
}

int FuzzCjkRecognizerFile(const uint8_t* data, size_t size) {
    using namespace cjk;
    fuzzkit::InputReader input(data, size);
    const CjkScriptConfig* const bases[] = {&kTraditionalConfig, &kSimplifiedConfig, &kJapaneseConfig, &kKoreanConfig};
    static CjkScriptConfig config = kTraditionalConfig;
    // The static config still holds the previous input's count and offset, so it is copied whole
    // before those two fields are changed.
    config = *bases[input.Byte() % 4];
    config.prototypeCount = input.U16() % 512;
    config.matrixAt = kClassListsAt + 2 * (input.U16() % 4096);
    // Sized after both fields are set, since they shape the layout.
    std::string file(static_cast<size_t>(config.FileSize()), '\0');
    // Gives -1, 0 or 1. It is read before the patches but applied after them, so patch offsets
    // refer to the uncut file.
    const int cut = static_cast<int>(input.Byte() % 3) - 1;
    std::vector<uint8_t> words;  // flags and preferred bytes
    while (input.Remaining() >= 6) {
        // Taking the offset modulo size - 1 leaves room for the second byte: in a file of 1000
        // bytes the offset is at most 998 and the value ends at 999.
        const uint32_t at = input.U32() % static_cast<uint32_t>(file.size() - 1);
        const uint16_t value = input.U16();
        file[at] = static_cast<char>(value & 0xFF);
        file[at + 1] = static_cast<char>(value >> 8);
        words.push_back(static_cast<uint8_t>(value));
    }
    if (cut < 0) file.pop_back();
    if (cut > 0) file.push_back('\0');
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    if (!folder.Write(config.fileName, file)) return 0;
    OcrSetResourcePath(folder.Path().c_str());
    {
        // The inner block destroys the recogniser before the resource path is replaced.
        CjkRecognizer recognizer(config);
        static const uint8_t box[5 * 4] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1};
        static const uint8_t line[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        struct Shape {
            uint16_t w, h;
            const uint8_t* px;
        };
        // A hollow box, one row, one column, and an image of zero width that still has a pixel
        // pointer.
        const Shape shapes[] = {{5, 4, box}, {12, 1, line}, {1, 12, line}, {0, 3, box}};
        // Two-byte codes ended by a zero first byte: two zeros end a list of
        // odd length too.
        std::vector<uint8_t> preferred(words.begin(), words.end());
        preferred.push_back(0);
        preferred.push_back(0);
        size_t k = 0;
        for (const Shape& s : shapes) {
            CharImage im;
            // Each shape takes the next patch byte, starting over when they run out. Its bits
            // serve several fields at once: 0x1B gives flags 0x10, the simplified set, options A
            // and D, shape 0x0B00 and the preferred list.
            const uint8_t w = words.empty() ? 0 : words[k++ % words.size()];
            im.flags = static_cast<uint16_t>(w & 0xF0);
            im.setWord = (w & 1) ? kSetSimplified : kSetTraditional;
            im.optionA = w & 2;
            im.optionC = w & 4;
            im.optionD = w & 8;
            im.shape = static_cast<uint16_t>((w & 0x0F) << 8);
            im.width = s.w;
            im.height = s.h;
            im.pixels = s.px;
            CandidateList out{};
            (void)recognizer.RecognizeCharImage(im, &out, (w & 0x10) ? preferred.data() : nullptr);
        }
    }
    OcrSetResourcePath("");
    return 0;
}

}  // namespace engine
