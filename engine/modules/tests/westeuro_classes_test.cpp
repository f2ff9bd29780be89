/*
 * Checks the fixed tables that tie Latin-1 codes to class numbers and say which classes a language
 * allows. Cls turns a code into its class, which then serves as the row of whatever table is
 * checked. AllowedLatinLetters goes the other way, from a language mask back to a string of codes
 * that can be compared with a literal. A class passes when its mask shares a bit with the flags:
 * bits 1, 2 and 4 stand for the class kinds, 2 << index for the language.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "modules/westeuro/westeuro_classes.h"

namespace engine::westeuro {
namespace {

// A code without a class gives 255, past the end of the per-class arrays, so only codes that have
// a class may serve as an index. The 16-bit result makes gtest print a failing value as a number,
// where an 8-bit one would print as a character.
uint16_t Cls(uint8_t code) {
    return CodeToClass(code);
}

// The Latin-1 letters (classes 94-155) a language index and class flags let
// through, as a string of their codes.
std::string AllowedLatinLetters(int16_t index, uint16_t flags) {
    uint16_t mask[kClassCount];
    ClassLanguageMask(mask, index);
    std::string out;
    for (int c = kFirstAccentedClass; c < kClassCount; ++c)
        if (mask[c] & flags) out += static_cast<char>(kClassAlphabet[c]);
    return out;
}

TEST(WestEuropeanClasses, AlphabetAndCodeToClassAgree) {
    // The round trip covers classes 0 to kClassCount - 1. The space has an entry in the alphabet
    // but no way back from its code, so kSpaceClass must lie outside that range.
    for (int c = 0; c < kClassCount; ++c) EXPECT_EQ(CodeToClass(static_cast<uint8_t>(kClassAlphabet[c])), c) << c;
    EXPECT_EQ(kClassAlphabet[kSpaceClass], 32);
    // Multiplication and division signs have no class; the sharp s closes
    // the capitals.
    EXPECT_EQ(CodeToClass(0xD7), 255);
    EXPECT_EQ(CodeToClass(0xF7), 255);
    EXPECT_EQ(CodeToClass(' '), 255);
    // From 0xC0 = 94 on, classes follow the codes but lose one step at each of the two signs: 0xDF
    // is 94 + 31 - 1 = 124 and 0xFF is 94 + 63 - 2 = 155.
    EXPECT_EQ(Cls(0xDF), 124);
    EXPECT_EQ(Cls(0xC0), 94);
    EXPECT_EQ(Cls(0xE0), 125);
    EXPECT_EQ(Cls(0xFF), 155);
    EXPECT_EQ(Cls('|'), 93);
    EXPECT_EQ(Cls('`'), 62);
}

TEST(WestEuropeanClasses, LanguageRowsAllowTheirOwnLetters) {
    const uint16_t all = 7;
    struct Case {
        int16_t index;
        const char* letters;  // in class order
    } const cases[] = {
        {3, "\xC4\xD6\xDC\xDF\xE4\xF6\xFC"},                              // German
        {7, "\xC4\xC5\xC9\xD6\xE4\xE5\xE9\xF6"},                          // Swedish
        {10, "\xC5\xC6\xC8\xC9\xD8\xE5\xE6\xE8\xE9\xF8"},                 // Danish
        {6, "\xC1\xC9\xCD\xD1\xD3\xDA\xDC\xE1\xE9\xED\xF1\xF3\xFA\xFC"},  // Spanish
        {1, ""},                                                          // no language
        {13, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // German (3) adds 2 << 3 = 0x10. For index 1 the shift gives 4, a bit the kinds already
        // hold, and still no letter may pass.
        EXPECT_EQ(AllowedLatinLetters(c.index, all | (2 << c.index)), c.letters);
        // Without the language bit no Latin-1 letter passes.
        EXPECT_EQ(AllowedLatinLetters(c.index, all), "");
    }
    // Index 12 lets all Latin-1 letters through on its own bit: 64 codes from 0xC0 to 0xFF less
    // the two signs make 62.
    EXPECT_EQ(AllowedLatinLetters(12, 2 << 12).size(), 62u);
    EXPECT_EQ(AllowedLatinLetters(2, 7 | 0x8).size(), 26u);    // French
    EXPECT_EQ(AllowedLatinLetters(8, 7 | 0x200).size(), 28u);  // Portuguese
}

TEST(WestEuropeanClasses, GermanAllowsUmlautsAndSharpSButNotEAcute) {
    uint16_t mask[kClassCount];
    ClassLanguageMask(mask, 3);
    const uint16_t flags = 7 | 0x10;
    for (uint8_t code : {0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC, 0xDF}) EXPECT_TRUE(mask[Cls(code)] & flags) << int{code};
    EXPECT_FALSE(mask[Cls(0xE9)] & flags);
    EXPECT_FALSE(mask[Cls(0xE0)] & flags);
}

TEST(WestEuropeanClasses, ClearedLetterFlagAllowsNoLetter) {
    // The caller cleared the letters bit, so no language bit was added: only
    // digits and marks pass, even in French.
    uint16_t mask[kClassCount];
    ClassLanguageMask(mask, 2);
    const uint16_t flags = 2 | 4;
    for (int c = 0; c < kClassCount; ++c) {
        // Classes 0 to 51 are the plain letters; digits and marks lie between them and the Latin-1
        // letters.
        const bool letter = c < 52 || c >= kFirstAccentedClass;
        EXPECT_EQ((mask[c] & flags) != 0, !letter) << c;
    }
}

TEST(WestEuropeanClasses, LookAlikeGroups) {
    uint16_t members[kClassCount][modules::kMaxLookAlikes] = {};
    // Starts without values, so BuildLookAlikeGroups has to write the zero counts too; the checks
    // below read some of them.
    uint8_t counts[kClassCount];
    modules::BuildLookAlikeGroups(members, counts, kClassCount, kLookAlikeGroups, kLookAlikeGroupCount);
    struct Pair {
        uint8_t a, b;
    } const onlyEachOther[] = {{0xF9, 0xFA}, {'B', 0xDF}, {0xD8, 0xF8}, {0xCF, 0xEF}, {'-', '_'}};
    for (const Pair& p : onlyEachOther) {
        SCOPED_TRACE(std::to_string(p.a) + "/" + std::to_string(p.b));
        // The count is checked along with the member because unused member slots hold 0, which is
        // also a valid class.
        EXPECT_EQ(counts[Cls(p.a)], 1);
        EXPECT_EQ(counts[Cls(p.b)], 1);
        EXPECT_EQ(members[Cls(p.a)][0], Cls(p.b));
        EXPECT_EQ(members[Cls(p.b)][0], Cls(p.a));
    }
    // Where char is signed, '\xE4' is negative; the cast to uint8_t turns it back into the code
    // 0xE4.
    for (char code : {'a', 'm', '2', '3', '4', '5', '6', '7', '8', '9', '\xE4', '\xDC'})
        EXPECT_EQ(counts[Cls(static_cast<uint8_t>(code))], 0) << code;
    // Groups of more: members in group order, without the class itself.
    EXPECT_EQ(counts[Cls('1')], 3);
    EXPECT_EQ(members[Cls('1')][0], Cls('l'));
    EXPECT_EQ(members[Cls('1')][1], Cls('I'));
    EXPECT_EQ(members[Cls('1')][2], Cls('|'));
    EXPECT_EQ(counts[Cls(0xED)], 4);  // i Ì Í ì í
    EXPECT_EQ(members[Cls(0xED)][0], Cls('i'));
    EXPECT_EQ(members[Cls(0xED)][3], Cls(0xEC));
}

TEST(WestEuropeanClasses, ClassSetsSpotChecks) {
    // Range-built rows: their first and last members and their neighbours.
    struct Case {
        uint8_t code;
        // The category column holds 3 for small letters, 5 for capitals and the sharp s, 8 for
        // digits and 16 for marks. Stem and round do not exclude each other: p has both.
        uint16_t shape;
        uint8_t stem, round, accented, gapKind, category;
    } const cases[] = {
        {'p', 0xB, 1, 1, 0, 0, 3},  {'-', 0x232, 1, 1, 0, 1, 16}, {'|', 0x44, 1, 0, 0, 2, 16},
        {0xC0, 0x4, 0, 0, 1, 0, 5}, {0xC6, 0x4, 0, 0, 1, 0, 5},   {0xC7, 0xC, 0, 0, 1, 0, 5},
        {0xCB, 0x4, 1, 0, 1, 0, 5}, {0xCC, 0x44, 1, 0, 1, 0, 5},  {0xD2, 0x5, 0, 1, 1, 0, 5},
        {0xD8, 0x5, 0, 1, 1, 0, 5}, {0xDD, 0x4, 0, 0, 1, 0, 5},   {0xDF, 0x4, 1, 0, 1, 0, 5},
        {0xE6, 0x2, 0, 0, 1, 0, 3}, {0xE7, 0x8, 0, 0, 1, 0, 3},   {0xF6, 0x5, 0, 1, 1, 0, 3},
        {0xF8, 0x3, 0, 1, 1, 0, 3}, {0xFC, 0x4, 1, 0, 1, 0, 3},   {0xFF, 0xC, 0, 0, 1, 0, 3},
        {'0', 0x4, 1, 1, 0, 1, 8},  {'1', 0x44, 1, 0, 0, 2, 8},   {'9', 0x4, 0, 1, 0, 1, 8},
        {'O', 0x5, 1, 1, 0, 1, 5},  {'\'', 0xD0, 0, 1, 0, 1, 16}, {'=', 0x2, 1, 0, 0, 1, 16},
    };
    // Adjacent codes such as 0xCB and 0xCC differ only in shape, 0x4 against 0x44, so a range that
    // ends one class early or late fails here.
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.code});
        const int k = Cls(c.code);
        EXPECT_EQ(kClassShapeFlags[k], c.shape);
        EXPECT_EQ(kStemClasses[k], c.stem);
        EXPECT_EQ(kRoundClasses[k], c.round);
        EXPECT_EQ(kAccentedClasses[k], c.accented);
        EXPECT_EQ(kGapClassKind[k], c.gapKind);
        EXPECT_EQ(ClassCategories()[k], c.category);
    }
    // The two anchor rows.
    EXPECT_TRUE(kPositionAnchorClasses[Cls('a')] && kPositionAnchorClassesWide[Cls('a')]);
    // The o tells the two rows apart: it is an anchor only in the wide one.
    EXPECT_FALSE(kPositionAnchorClasses[Cls('o')]);
    EXPECT_TRUE(kPositionAnchorClassesWide[Cls('o')]);
    EXPECT_FALSE(kPositionAnchorClassesWide[Cls('J')]);
    EXPECT_FALSE(kPositionAnchorClassesWide[Cls('L')]);
    EXPECT_FALSE(kPositionAnchorClassesWide[Cls('f')]);
    EXPECT_TRUE(kPositionAnchorClassesWide[Cls('&')]);
    EXPECT_TRUE(kPositionAnchorClasses[Cls(0xDF)] && kPositionAnchorClassesWide[Cls(0xF0)]);
    EXPECT_FALSE(kPositionAnchorClasses[Cls('1')] || kPositionAnchorClassesWide[Cls('7')]);
    // Small and low glyph lists, in their order.
    const std::string small = "`^*-'\",.", lowWide = "`^*-'\",_=~";
    // Entries are compared by position, so a reordered list fails even with the same members. The
    // two lists share their first seven glyphs and part at the eighth, a full stop against an
    // underscore.
    for (size_t i = 0; i < small.size(); ++i) EXPECT_EQ(kSmallGlyphClasses[i], Cls(small[i]));
    for (size_t i = 0; i < lowWide.size(); ++i) EXPECT_EQ(kLowWideGlyphClasses[i], Cls(lowWide[i]));
}

}  // namespace
}  // namespace engine::westeuro
