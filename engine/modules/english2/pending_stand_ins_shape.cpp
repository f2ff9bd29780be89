// Temporary stand-ins until the module's frame and its metrics are merged.
#include <cstdint>

#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {
namespace {

const uint8_t kZeros[kClassCount] = {};

const modules::ModuleDescription& StandInDescription() {
    static const modules::ModuleDescription d = [] {
        modules::ModuleDescription x{};
        x.classCount = kClassCount;
        x.alphabet = kClassAlphabet;
        x.kindBits = kClassSetBits;
        x.categories = ClassCategories();
        x.groups = kLookAlikeGroups;
        x.groupCount = kLookAlikeGroupCount;
        x.shapeProps = kClassShapeFlags;
        x.gapClasses = kZeros;
        x.classRoles = kZeros;
        return x;
    }();
    return d;
}

}  // namespace

modules::LangModule& SecondEnglishModule::State() {
    static modules::LangModule state(StandInDescription());
    static const bool built = state.InitClassTables();
    (void)built;
    return state;
}

bool SecondEnglishModule::ClassFitsPosition(uint16_t cls, uint16_t w) {
    if (w == 0) return true;
    if (cls >= kClassCount || (w & 0x30)) return false;
    const uint16_t F = kClassShapeFlags[cls];
    if (((w & 0x4) && !(F & 0x4)) || ((w & 0x8) && !(F & 0x8)) || ((w & 0x2) && !(F & 0x2))) return false;
    if (w & 0x40) return (F & 0x40) != 0;
    const bool pureXHeight = (F & 0x2) && !(F & 0xC);
    if (w & 0x400) return !pureXHeight;
    if (!(w & 0x800)) return true;
    return (F & 0x2) || !(F & 0xC);
}

}  // namespace engine::english2
