#pragma once

#include <cstdint>

#include "modules/common/prototype_classifier.h"

// The classes of the English module (English, Indonesian, Malay): their
// output codes in code page 1252 and their look-alike groups. Header-only so
// that the glyph trainer renders exactly the module's classes.
namespace engine::english {

constexpr int kClassCount = 98;

constexpr uint16_t kClassAlphabet[kClassCount] = {
    // a-z
    0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73,
    0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
    // A-Z
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53,
    0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,
    // 0-9
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    // marks and symbols
    0x60, 0x7E, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x2D, 0x5F, 0x3D, 0x2B, 0x5B, 0x7B, 0x5D,
    0x7D, 0x3B, 0x3A, 0x27, 0x22, 0x3C, 0x2C, 0x3E, 0x2E, 0x3F, 0x2F, 0x5C, 0x7C,
    // trade mark, copyright, registered, yen
    0x99, 0xA9, 0xAE, 0xA5};

// The Unicode character of a class's code (code page 1252 0x99 is U+2122).
constexpr char32_t ClassUnicode(int cls) {
    const uint16_t code = kClassAlphabet[cls];
    return code == 0x99 ? U'\u2122' : static_cast<char32_t>(code);
}

// Class kind bits: 1 letter, 2 digit, 4 mark or symbol.
constexpr uint8_t ClassKind(int cls) {
    return cls < 52 ? 1 : cls < 62 ? 2 : 4;
}

// Category bytes: 3 lower-case letter, 5 capital, 8 digit, 16 mark or symbol.
constexpr uint8_t ClassCategory(int cls) {
    return cls < 26 ? 3 : cls < 52 ? 5 : cls < 62 ? 8 : 16;
}

// Look-alike groups, members in group order.
constexpr uint16_t kGroupDash[] = {74, 75};
constexpr uint16_t kGroupC[] = {2, 28};
constexpr uint16_t kGroupL[] = {11, 34, 53, 93};
constexpr uint16_t kGroupO[] = {14, 40, 52};
constexpr uint16_t kGroupP[] = {15, 41};
constexpr uint16_t kGroupS[] = {18, 44};
constexpr uint16_t kGroupU[] = {20, 46};
constexpr uint16_t kGroupV[] = {21, 47};
constexpr uint16_t kGroupW[] = {22, 48};
constexpr uint16_t kGroupX[] = {23, 49};
constexpr uint16_t kGroupZ[] = {25, 51};

constexpr modules::LookAlikeGroup kLookAlikeGroups[] = {
    {kGroupDash, 2}, {kGroupC, 2}, {kGroupL, 4}, {kGroupO, 3}, {kGroupP, 2}, {kGroupS, 2},
    {kGroupU, 2},    {kGroupV, 2}, {kGroupW, 2}, {kGroupX, 2}, {kGroupZ, 2},
};
constexpr int kLookAlikeGroupCount = sizeof(kLookAlikeGroups) / sizeof(kLookAlikeGroups[0]);

// True when a and b are the same class or share a look-alike group.
constexpr bool SameOrLookAlike(int a, int b) {
    if (a == b) return true;
    for (const modules::LookAlikeGroup& g : kLookAlikeGroups) {
        bool hasA = false, hasB = false;
        for (int i = 0; i < g.size; ++i) {
            hasA = hasA || g.members[i] == a;
            hasB = hasB || g.members[i] == b;
        }
        if (hasA && hasB) return true;
    }
    return false;
}

}  // namespace engine::english
