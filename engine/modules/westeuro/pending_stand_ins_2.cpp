// Temporary stand-ins for the module's open and close with its word list and
// for the word check, until the files that own them are merged; this file
// goes then. The stand-in word check accepts exactly the listed words
// (letter case aside).
#include <cstring>
#include <string>

#include "base/data_file.h"
#include "base/resource_path.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {
namespace {

constexpr const char* kMainLists[] = {"dict_fr.dat",  "dict_ger.dat", "dict_dut.dat", "dict_it.dat", "dict_sp.dat",
                                      "dict_swe.dat", "dict_pt.dat",  "dict_no.dat",  "dict_dk.dat", "dict_fi.dat"};

DataFileMapping g_main{};

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint8_t Folded(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDD) ? static_cast<uint8_t>(c + 0x20) : c;
}

}  // namespace

bool WestEuropeanModule::Open(int16_t languageIndex) {
    Close();
    if (languageIndex < 2 || languageIndex > 11) return false;
    return MapDataFile(OcrDataFilePath(kMainLists[languageIndex - 2]).c_str(), "dict", &g_main);
}

int WestEuropeanModule::Close() {
    if (g_main.base != nullptr) UnmapDataFile(&g_main);
    g_main = DataFileMapping{};
    return 1;
}

const uint8_t* WestEuropeanModule::MainWordList(uint32_t* size) {
    if (size != nullptr) *size = g_main.size;
    return g_main.base;
}

int WestEuropeanModule::CheckWordMorphology(int16_t, const char* word) {
    const uint8_t* list = g_main.base;
    const size_t n = std::strlen(word);
    if (list == nullptr || n < 2 || n > 25 || g_main.size < 4 * (n + 2)) return 0;
    const uint32_t area = ReadU32(list + 4);
    const uint32_t start = ReadU32(list + 4 * n), end = ReadU32(list + 4 * (n + 1));
    if (end < start || uint64_t{area} + end > g_main.size) return 0;
    for (uint32_t at = start; at + n <= end; at += static_cast<uint32_t>(n)) {
        size_t i = 0;
        while (i < n && Folded(list[area + at + i]) == Folded(static_cast<uint8_t>(word[i]))) ++i;
        if (i == n) return 1;
    }
    return 0;
}

}  // namespace engine::westeuro
