#pragma once

#include <array>
#include <cstdint>

#include "modules/common/prototype_classifier.h"

// The Thai module's classes and their tables. The classifier tells 1,109
// glyph classes apart: classes 0-168 are output classes of one code each
// (Latin letters, digits, ASCII marks, four CJK brackets, the Thai letters,
// vowels, signs and digits); classes 169-1108 are a Thai consonant printed
// with one mark above or below it (169-616) or with a mark and a tone mark
// (617-1108), and put two or three codes into the line result.
namespace engine::thai {

constexpr int kOutputClassCount = 169;
constexpr int kTwoCodeClassCount = 448;
constexpr int kThreeCodeClassCount = 492;
constexpr int kSequenceClassCount = kTwoCodeClassCount + kThreeCodeClassCount;
constexpr int kClassCount = kOutputClassCount + kSequenceClassCount;  // 1,109
constexpr uint16_t kFirstTwoCodeClass = kOutputClassCount;
constexpr uint16_t kFirstThreeCodeClass = kFirstTwoCodeClass + kTwoCodeClassCount;  // 617
// The prototype counts of a classifier set are stored padded to this many.
constexpr int kPaddedClassCount = 1120;

// Class numbers the stages name.
constexpr uint16_t kFirstMarkClass = 62;  // the ASCII marks and U+300A-U+300D: 62-97
constexpr uint16_t kLastMarkClass = 97;
constexpr uint16_t kFirstThaiClass = 98;  // U+0E01
constexpr uint16_t kNoCodeClass = 255;    // ClassOfCode of a code below 160 that is no class

// The Unicode code of each output class.
extern const std::array<uint16_t, kOutputClassCount> kClassAlphabet;

// Kind bits of every class: 1 letter (the Thai classes and digits among
// them), 2 ASCII digit, 4 mark.
extern const std::array<uint8_t, kClassCount> kClassKindTable;
// Category of every class: 3 lower-case Latin, 5 upper-case Latin, 8 digit
// (ASCII and Thai), 16 mark, 1 Thai letter, vowel or sign and every sequence.
extern const std::array<uint8_t, kClassCount> kClassCategoryTable;

// Position bits of the output classes: 0x1 one shape for both cases, 0x2
// body between baseline and x-height, 0x4 reaches the top, 0x8 goes below
// the baseline, 0x10 small mark, 0x20 flat mark, 0x40 narrow, 0x80 mark high
// in the line, 0x100 mark on the baseline, 0x200 mark in the middle.
extern const uint16_t kClassPropertyTable[kOutputClassCount];
// Byte tables of the output classes (1 member, 0 not).
extern const uint8_t kLineAnchorClassTable[kOutputClassCount];
extern const uint8_t kSecondaryAnchorClassTable[kOutputClassCount];
extern const uint8_t kLooseSizeClassTable[kOutputClassCount];
extern const uint8_t kLeftPieceClassTable[kOutputClassCount];
extern const uint8_t kRightPieceClassTable[kOutputClassCount];
extern const uint8_t kThinClassTable[kOutputClassCount];
extern const uint8_t kWordBreakClassTable[kOutputClassCount];
extern const uint8_t kStrokeMeasureClassTable[kOutputClassCount];
// 0 letters, 1 digit-like shapes and marks, 2 vertical bars.
extern const uint8_t kClassDigitShapeTable[kOutputClassCount];

// The two trained classifier sets (thai_classifier_tables.cpp, written by
// the glyph trainer): set 0 reads upright lines, set 1 slanted ones.
extern const modules::ClassifierTables kClassifierSets[2];

// The marks stacked on a consonant, read apart from it by the mark set: the
// upper vowels and signs (U+0E31, U+0E34-U+0E37, U+0E47-U+0E4E) and the lower
// vowels (U+0E38-U+0E3A), class k printing kMarkAlphabet[k]. The set
// (thai_mark_tables.cpp, written by the glyph trainer) has shift 6.
constexpr int kMarkClassCount = 16;
constexpr int kFirstLowerMarkClass = 13;
extern const std::array<uint16_t, kMarkClassCount> kMarkAlphabet;
extern const modules::ClassifierTables kMarkClassifierTables;

// The 23 look-alike groups; a class in two groups keeps the row of the later.
extern const modules::LookAlikeGroup kLookAlikeGroups[];
constexpr int kLookAlikeGroupCount = 23;

// The output class of a code: codes below 160 by table (255 for no class),
// the CJK brackets and the Thai codes by their ranges, 0 for any other code
// (the combining marks among them).
uint16_t ClassOfCode(uint16_t code);
// The class of a sequence of 1, 2 or 3 codes; -1 when it is no class.
int16_t ClassOfSequence(const uint16_t* codes, int length);
// The class a cluster on one of the obsolete consonants KHO KHUAT and KHO
// KHON is read as: the same marks on the modern look-alike (KHO KHAI, TO
// TAO) when that is a class; any other class as it is. Modern text writes
// neither letter, so a reading of one is a misread look-alike.
int16_t ModernConsonantClass(int16_t cls);
// The codes of a class and their number (1-3); null and 0 for a number
// outside the classes.
const uint16_t* ClassCodes(uint16_t cls, int* count);
// The position bits of any class: an output class's own; for a sequence the
// union over its codes (marks above add 0x4, marks below 0x8).
uint16_t ClassPositionFlags(uint16_t cls);
// A byte table's entry for any class (0 above the output classes).
inline uint8_t OutputClassByte(const uint8_t* table, uint16_t cls) {
    return cls < kOutputClassCount ? table[cls] : 0;
}

// A-Z turned into a-z.
inline uint16_t FoldLatinCase(uint16_t unit) {
    return unit >= 'A' && unit <= 'Z' ? static_cast<uint16_t>(unit + 0x20) : unit;
}
// 1 when a sorts after b over n units, -1 before, 0 equal (A-Z folded).
int CompareWordUnits(const uint16_t* a, const uint16_t* b, int n);

}  // namespace engine::thai
