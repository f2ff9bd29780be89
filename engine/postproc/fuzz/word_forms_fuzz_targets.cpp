/*
 * Runs base-form and prefix-prediction calls on a word decoded from fuzz input, over small word
 * lists written beforehand. ResourceFolder encodes the sample words in each language's layout on
 * its first call, and later inputs reuse the folder. FuzzWordForms sets that folder as the
 * resource path, decodes language, limits and word, and calls the plain functions before the
 * controller. FreeRecogLanguages comes last, after both routes have used the language.
 */
#include "postproc/fuzz/word_forms_fuzz_targets.h"

#include <iterator>
#include <string>
#include <vector>

#include "api/built_in_services.h"
#include "api/facade/qx_ocr_controller.h"
#include "api/language_resources.h"
#include "base/resource_path.h"
#include "postproc/wordlists/word_lists.h"
#include "testkit/fuzz/fuzz_input.h"
#include "tools/wordlists/word_list_writer.h"

namespace engine {
namespace {

// `wide` picks the writer for the list: WideBytes for 16-bit units, WordList8 for encoded bytes.
struct Language {
    int16_t code;
    bool wide;
};

constexpr Language kLanguages[] = {{5, false},  {6, false}, {7, false}, {11, false}, {15, false},
                                   {17, false}, {28, true}, {30, true}, {32, true}};

// Words of every language's list: Latin words with and without accents and
// common endings, Cyrillic, Arabic, Vietnamese and Thai ones.
const std::vector<std::u16string>& SampleWords() {
    static const std::vector<std::u16string> words = {
        u"apple", u"apples", u"boxes",    u"running", u"unkind", u"kindness", u"maison", u"maisons", u"Häuser",
        u"Haus",  u"gehen",  u"gegangen", u"äpplen",  u"äpple",  u"talossa",  u"talo",   u"дом",     u"дома",
        u"كتاب",  u"الكتاب", u"việt",     u"người",   u"ภาษา",   u"ภาษาไทย",  u"straße", u"be",      u"a"};
    return words;
}

// The resource folder with every language's lists, written once.
const char* ResourceFolder() {
    // Initialised once by the lambda; being static, it also keeps the returned c_str() valid.
    static const std::string folder = [] {
        const fuzzkit::TempFolder& temp = fuzzkit::TempFolder::Shared();
        std::vector<std::u16string> wide;
        for (const std::u16string& word : SampleWords()) {
            // Looks at the first unit alone: 0x0600 starts the Arabic block, with Cyrillic below
            // it and Thai above.
            if (word[0] >= 0x0600) wide.push_back(word);
        }
        for (const Language& language : kLanguages) {
            const LanguageWordListFiles* files = FindLanguageWordLists(language.code);
            if (files == nullptr) continue;
            std::string bytes;
            if (language.wide) {
                bytes = wordlists::WideBytes(wide);
            } else {
                wordlists::WordList8 list(wordlists::LongestWordOfCode(language.code));
                for (const std::u16string& word : SampleWords()) {
                    std::string encoded;
                    // A word that cannot be encoded for the language is left out of its list.
                    if (wordlists::EncodeWord8(word, language.code, &encoded)) list.Add(encoded, 1);
                }
                // English has a list layout of its own, while a root list is written in the plain
                // layout.
                bytes = language.code == 5 ? list.EnglishBytes() : list.PlainBytes();
                if (files->rootList != nullptr) temp.Write(files->rootList, list.PlainBytes());
            }
            temp.Write(files->wordList, bytes);
        }
        return temp.Path();
    }();
    return folder.c_str();
}

}  // namespace

int FuzzWordForms(const uint8_t* data, size_t size) {
    OcrSetResourcePath(ResourceFolder());
    fuzzkit::InputReader input(data, size);
    const Language& language = kLanguages[input.Byte() % std::size(kLanguages)];
    const auto maxCount = static_cast<int16_t>(input.Byte() % 41);
    const int32_t capacity = input.Byte();
    std::u16string word;
    // A unit takes two bytes, so an odd last byte is ignored; the word stops at 300 units.
    while (input.Remaining() >= 2 && word.size() < 300) {
        const char16_t unit = input.U16();
        if (unit == 0) break;
        word.push_back(unit);
    }
    std::vector<uint16_t> text(word.begin(), word.end());
    // The plain functions get a bare pointer and find the end by this zero.
    text.push_back(0);
    const auto mask = static_cast<uint32_t>(language.code);

    // One unit beyond the stated capacity, so that the buffer is not empty when the capacity is 0.
    std::vector<uint16_t> output(static_cast<size_t>(capacity) + 1, 0);
    (void)OcrPrototypeWord(mask, text.data(), output.data(), capacity);
    (void)OcrPrefixPrediction(mask, text.data(), output.data(), capacity, maxCount);

    QXOCRController& controller = QXOCRController::sharedInstance();
    (void)controller.prototypeWordFromString(word, mask);
    (void)controller.prefixStringWithString(word, mask, maxCount);
    FreeRecogLanguages();
    return 0;
}

}  // namespace engine
