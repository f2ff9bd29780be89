// Temporary stand-in for the module's word lists until the file that owns
// them is merged; this file goes then.
#include <string>

#include "base/data_file.h"
#include "base/resource_path.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {
namespace {

struct Lists {
    DataFileMapping main;
    DataFileMapping root;
    int16_t loadedLanguageIndex = 0;
} g_lists;

constexpr const char* kMainFiles[] = {"dict_fr.dat",  "dict_ger.dat", "dict_dut.dat", "dict_it.dat", "dict_sp.dat",
                                      "dict_swe.dat", "dict_pt.dat",  "dict_no.dat",  "dict_dk.dat", "dict_fi.dat"};

bool Map(const char* file, const char* tag, DataFileMapping* out) {
    const std::string path = OcrDataFilePath(file);
    return !path.empty() && MapDataFile(path.c_str(), tag, out);
}

}  // namespace

bool WestEuropeanModule::Open(int16_t languageIndex) {
    LoadDictionary(languageIndex);
    return InitClassTables();
}

int WestEuropeanModule::Close() {
    UnloadDictionary();
    return 1;
}

bool WestEuropeanModule::LoadDictionary(int16_t languageIndex) {
    if (languageIndex < 2 || languageIndex > 11) return true;
    if (g_lists.main.base == nullptr) {
        if (!Map(kMainFiles[languageIndex - 2], "NEU10", &g_lists.main)) return false;
        g_lists.loadedLanguageIndex = languageIndex;
    }
    const char* root = languageIndex == 3    ? "rootword_ger.dat"
                       : languageIndex == 7  ? "rootword_swe.dat"
                       : languageIndex == 11 ? "rootword_fi.dat"
                                             : nullptr;
    if (g_lists.root.base != nullptr || root == nullptr) return true;
    if (!Map(root, "NEU10_ROOT", &g_lists.root)) {
        UnloadDictionary();
        return false;
    }
    return true;
}

void WestEuropeanModule::UnloadDictionary() {
    UnmapDataFile(&g_lists.main);
    UnmapDataFile(&g_lists.root);
    g_lists.loadedLanguageIndex = 0;
}

const uint8_t* WestEuropeanModule::MainWordList(uint32_t* size) {
    if (size != nullptr) *size = g_lists.main.base ? g_lists.main.size : 0;
    return g_lists.main.base;
}

int16_t WestEuropeanModule::LoadedLanguageIndex() {
    return g_lists.loadedLanguageIndex;
}

const uint8_t* WestEuropeanModule::RootWordList(uint32_t* size) {
    if (size != nullptr) *size = g_lists.root.base ? g_lists.root.size : 0;
    return g_lists.root.base;
}

}  // namespace engine::westeuro
