/*
 * Unpacks the bits of a mode mask into the option record the text-line driver reads; the language
 * code decides which class bits count and what they mean.
 */
#include "base/recog_mode.h"

namespace engine {

void DecodeRecogMode(uint32_t modeMask, RecogModeOptions* out) {
    if (out == nullptr) return;
    const int16_t code = ModeLanguageCode(modeMask);
    RecogModeOptions o;
    o.portrait = (modeMask & kModePortrait) ? 1 : 0;
    o.rotation = static_cast<uint8_t>((modeMask & kModeRotationMask) >> kModeRotationShift);
    o.language = code;
    const bool other = (modeMask & kModeOtherChineseSet) != 0;
    if (code == 1) o.outputSet = other ? 32 : 16;
    if (code == 2) o.outputSet = other ? 16 : 32;
    uint16_t flags = 0;
    // Codes from 5 up use the small flags 1, 2 and 4, and a mask naming no class gets all three.
    if (code >= 5) {
        if (modeMask & kModeClass1) flags |= 1;
        if (modeMask & kModeClass2) flags |= 2;
        if (modeMask & kModeClass4) flags |= 4;
        if (flags == 0) flags = 7;
    } else {
        const uint16_t cjk = code == 2 ? kClassCjkSimplified : kClassCjkTraditional;
        if (modeMask & kModeCjkClass) flags |= cjk;
        if (modeMask & kModeClass1) flags |= 0x40;
        if (modeMask & kModeClass2) flags |= 0x80;
        // No class bit set selects every basic class: for code 2 that is 0xC0 | 0x20 = 0xE0. Code
        // 0 takes this branch too.
        if ((modeMask & (kModeCjkClass | kModeClass1 | kModeClass2)) == 0) flags = 0xC0 | cjk;
        if ((modeMask & kModeMixedCjkLatin) && code >= 1) flags |= kClassMixedLatin;
    }
    o.classFlags = flags;
    o.one = 1;
    o.variantA = (modeMask & kModeVariantA) ? 1 : 0;
    o.variantB = (modeMask & kModeVariantB) ? 1 : 0;
    *out = o;
}

}  // namespace engine
