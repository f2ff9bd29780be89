#include "modules/fuzz/modules_fuzz_targets.h"

#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/common/module_word_list.h"
#include "modules/english/english_module.h"
#include "postproc/wordlists/word_list_file.h"
#include "testkit/fuzz/fuzz_input.h"

namespace engine {
namespace {

// Words of the list itself (first, middle, last of each length) and a
// neighbour of each, with a few fixed ones.
std::vector<std::string> ProbeWords(const WordListView& view) {
    std::vector<std::string> words = {"ab", "Apple", "apples", "unkind", "boxes", "cat's", "zzzzzzzzzzzzzzzzzzzzzzzz"};
    for (int n = 1; n <= kWordListMaxLength; ++n) {
        const int32_t count = WordListCount(view, n);
        if (count <= 0) continue;
        for (const int32_t k : {0, count / 2, count - 1}) {
            std::string word(reinterpret_cast<const char*>(WordListRecord(view, n, k)), static_cast<size_t>(n));
            if (word.find('\0') != std::string::npos) continue;
            words.push_back(word);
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
        if (modules::LoadModuleWordList(&list, folder.FilePath("dict_eng.dat").c_str())) {
            for (const std::string& word : ProbeWords(list.view)) {
                (void)modules::LookupModuleWord(list, word.c_str(), 0xFFFF, true);
                (void)modules::LookupModuleWord(list, word.c_str(), 0x0001, false);
            }
        }
        modules::UnloadModuleWordList(&list);
        return 0;
    }
    OcrSetResourcePath(folder.Path().c_str());
    if (kind == 1) {
        if (english::OpenEnglishModule(1) == 1) {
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

}  // namespace engine
