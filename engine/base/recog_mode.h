#pragma once

// The mode mask of a recognition call: the low 7 bits are the engine language
// code (1-4 the CJK codes), the other bits options. The text-line driver and
// the line post-processing read the options decoded from it. The requests and
// parameters of the interface's calls are in api/mode_mask.h.

#include <cstdint>

namespace engine {

// Mode-mask bits.
constexpr uint32_t kModeLanguageMask = 0x7F;
constexpr uint32_t kModeOtherChineseSet = 0x80;  // codes 1 and 2: output in the other character set
constexpr uint32_t kModeCjkClass = 0x100;        // CJK codes: explicit CJK class
constexpr uint32_t kModeClass1 = 0x200;
constexpr uint32_t kModeClass2 = 0x400;
constexpr uint32_t kModeClass4 = 0x800;
constexpr uint32_t kModeLandscape = 0x1000;
constexpr uint32_t kModePortrait = 0x2000;
constexpr uint32_t kModeRotationMask = 0xC000;  // character rotation in quarter turns
constexpr int kModeRotationShift = 14;
constexpr uint32_t kModeVariantA = 0x10000;
constexpr uint32_t kModeVariantB = 0x20000;
constexpr uint32_t kModeMixedCjkLatin = 0x40000;

// Options of the text-line driver, decoded from a mode mask.
struct RecogModeOptions {
    uint16_t reserved0 = 0;
    uint8_t portrait = 0;
    uint8_t rotation = 0;
    int16_t language = 0;
    int16_t outputSet = 0;  // codes 1 and 2: 16 (Big5) or 32 (GB); else 0
    uint16_t classFlags = 0;
    int16_t one = 1;
    uint16_t variantA = 0;
    int16_t reserved1 = 0;
    uint16_t variantB = 0;
};

// Class flags of RecogModeOptions for the CJK codes.
constexpr uint16_t kClassCjkTraditional = 0x10;
constexpr uint16_t kClassCjkSimplified = 0x20;
constexpr uint16_t kClassMixedLatin = 0x100;

inline int16_t ModeLanguageCode(uint32_t modeMask) {
    return static_cast<int16_t>(modeMask & kModeLanguageMask);
}

// The text-line driver's options of a mode mask; nothing for a null record.
void DecodeRecogMode(uint32_t modeMask, RecogModeOptions* out);

}  // namespace engine
