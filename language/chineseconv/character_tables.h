#pragma once

#include <cstdint>

#include "language/chineseconv/conversion_format.h"

// The constant tables of the character-by-character conversion.
namespace skl::chineseconv {

struct CharacterPair {
    uint16_t simplified;
    uint16_t traditional;
};

struct OneToManyEntry {
    uint16_t key;            // a Simplified character
    uint16_t candidates[6];  // up to five Traditional forms, ended by zero
};

constexpr int kExceptionPairCount = 403;
extern const CharacterPair kExceptionPairs[kExceptionPairCount];

// Ended by an entry with key 0.
constexpr int kOneToManyCount = 143;
extern const OneToManyEntry kOneToMany[kOneToManyCount + 1];

// Direct tables indexed by (unit - U+4E00): every CJK unit's Traditional and
// Simplified form (itself when it has no other). Generated from opencc's
// character tables at build time (tools/chineseconv).
extern const uint16_t kTraditionalTable[kCjkCount];
extern const uint16_t kSimplifiedTable[kCjkCount];

inline uint16_t ToTraditionalCharacter(uint16_t u) {
    return IsCjkUnit(u) ? kTraditionalTable[u - kCjkFirst] : u;
}
inline uint16_t ToSimplifiedCharacter(uint16_t u) {
    return IsCjkUnit(u) ? kSimplifiedTable[u - kCjkFirst] : u;
}

}  // namespace skl::chineseconv
