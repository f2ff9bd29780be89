// Temporary stand-ins for the module's frame until it lands: Open and Close
// map and release the two lists, State holds the look-alike groups, and every
// class fits every position.
#include "base/data_file.h"
#include "base/resource_path.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {
namespace {

DataFileMapping g_plain, g_classed;
uint16_t g_uses = 0;
const uint16_t kNoProps[kClassCount] = {};
const uint8_t kNoBytes[kClassCount] = {};

const modules::ModuleDescription& Description() {
    static const modules::ModuleDescription d{
        .classCount = kClassCount,
        .alphabet = kClassAlphabet,
        .kindBits = kNoBytes,
        .categories = ClassCategories(),
        .groups = kLookAlikeGroups,
        .groupCount = kLookAlikeGroupCount,
        .sets = kClassifierSets,
        .featureLength = 385,
        .projectedLength = 64,
        .candidatesKept = 10,
        .shift = 6,
        .wordListFiles = nullptr,
        .wordListFileCount = 0,
        .maskedIndex = 0,
        .oneLetterWords = "",
        .stripAffixes = nullptr,
        .lineHooks = nullptr,
        .wordCorrection = nullptr,
        .shapeProps = kNoProps,
        .gapClasses = kNoBytes,
        .classRoles = kNoBytes,
        .ruleClasses = nullptr,
        .smallMarkClasses = nullptr,
        .smallMarkCount = 0,
        .flatMarkClasses = nullptr,
        .flatMarkCount = 0,
    };
    return d;
}

}  // namespace

bool SecondEnglishModule::Open() {
    if (g_uses++ != 0) return true;
    MapDataFile(OcrDataFilePath("dict_eng.dat").c_str(), "DE10", &g_plain);
    MapDataFile(OcrDataFilePath("dicteng.dat").c_str(), "DE10b", &g_classed);
    return true;
}

int SecondEnglishModule::Close() {
    if (g_uses == 0 || --g_uses != 0) return 1;
    UnmapDataFile(&g_plain);
    UnmapDataFile(&g_classed);
    return 1;
}

modules::LangModule& SecondEnglishModule::State() {
    static modules::LangModule module(Description());
    static const bool built = module.InitClassTables();
    (void)built;
    return module;
}

const uint8_t* SecondEnglishModule::PlainWordList(uint32_t* size) {
    if (size != nullptr) *size = g_plain.size;
    return g_plain.base;
}

const uint8_t* SecondEnglishModule::ClassedWordList(uint32_t* size) {
    if (size != nullptr) *size = g_classed.size;
    return g_classed.base;
}

bool SecondEnglishModule::ClassFitsPosition(uint16_t, uint16_t) {
    return true;
}

}  // namespace engine::english2
