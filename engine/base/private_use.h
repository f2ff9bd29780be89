#pragma once

#include <cstdint>

// Private-use units and standard code points, and 32-bit code points to and
// from the engine's 16-bit units. The first argument of each conversion is a
// context pointer kept for the interface; it is not used.
namespace engine {

// One private-use pair in the order of its private-use unit.
struct PrivateUseEntry {
    uint16_t unit;
    uint16_t zero;
    uint32_t codePoint;
};

// The same pair in the order of its code point.
struct CodePointEntry {
    uint32_t codePoint;
    uint16_t unit;
    uint16_t zero;
};

static_assert(sizeof(PrivateUseEntry) == 8 && sizeof(CodePointEntry) == 8);

// The pair tables (generated from glibc's HKSCS table at build time); both
// hold the same kPrivateUsePairCount pairs, sorted by their first field.
extern const int32_t kPrivateUsePairCount;
extern const PrivateUseEntry kPrivateUseByUnit[];
extern const CodePointEntry kPrivateUseByCodePoint[];

// Each of `count` units: a private-use unit of the table gives its code
// point, any other unit is widened unchanged. Returns 0.
int PrivateUseToCodePoint(void* context, const uint16_t* units, uint32_t* out, int32_t count);

// Each of `count` code points: one of the table gives its private-use unit,
// any other keeps its low 16 bits. Returns 0.
int UnicodeToPrivateUse(void* context, const uint32_t* codePoints, uint16_t* out, int32_t count);

// Code points to 16-bit units. A code point beyond the BMP is written as a
// surrogate pair with the LOW surrogate first; the interface's caller reads
// the units of one character from last to first, skipping zero units, and so
// gets the pair in standard order. Values above U+10FFFF give their low then
// high 16 bits. Two zero units follow the last code point. `out` needs room
// for 2 * count + 2 units. Returns the number of units written before the
// terminators.
int32_t CodePointsToUtf16(void* context, const uint32_t* codePoints, uint16_t* out, int32_t count);

// The counterpart: reads `count` units in the writer's order (a low
// surrogate, then its high surrogate) and writes code points followed by a
// zero. `out` needs room for count + 1 values. Returns the number of code
// points written before the zero.
int32_t Utf16ToCodePoints(void* context, const uint16_t* units, uint32_t* out, int32_t count);

}  // namespace engine
