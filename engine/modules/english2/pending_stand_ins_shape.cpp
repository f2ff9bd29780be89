// Temporary stand-in until the module's line metrics are merged: the
// position fit the shape rules read.
#include <cstdint>

#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {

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
