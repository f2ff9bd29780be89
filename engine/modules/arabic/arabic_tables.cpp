// The Arabic module's constant tables: the class alphabet, the ligature
// alphabet, the code written out for each class, the class categories and
// the look-alike groups.
#include <array>
#include <cstdint>

#include "modules/arabic/arabic_module.h"

namespace engine::arabic {
namespace {

// The ASCII marks of classes 62-93, in class order.
constexpr char kAsciiMarks[] = "`~!@#$%^&*()-_=+[{]};:'\"<,>.?/\\|";
// The 32 marks fill classes 62 to 93; one character more or less would shift every class behind
// them.
static_assert(sizeof kAsciiMarks - 1 == 32);

// Builds the class order by running one index through the blocks: Latin letters 0-51, digits
// 52-61, ASCII marks 62-93, guillemets 94-95, presentation forms 96-220, Arabic-Indic digits
// 221-230, harakat 231-236, Arabic punctuation 237-240. The header's first-class constants rest on
// this order, so no block can be moved alone.
constexpr std::array<uint16_t, kClassCount> MakeAlphabet() {
    std::array<uint16_t, kClassCount> a{};
    int k = 0;
    for (int c = 'a'; c <= 'z'; ++c) a[k++] = static_cast<uint16_t>(c);
    for (int c = 'A'; c <= 'Z'; ++c) a[k++] = static_cast<uint16_t>(c);
    for (int c = '0'; c <= '9'; ++c) a[k++] = static_cast<uint16_t>(c);
    for (int i = 0; i < 32; ++i) a[k++] = static_cast<uint8_t>(kAsciiMarks[i]);
    a[k++] = 0x00AB;
    a[k++] = 0x00BB;
    for (int c = 0xFE80; c <= 0xFEFC; ++c) a[k++] = static_cast<uint16_t>(c);
    for (int c = 0x0660; c <= 0x0669; ++c) a[k++] = static_cast<uint16_t>(c);
    for (uint16_t c : {0xFE70, 0xFE72, 0xFE76, 0xFE78, 0xFE7C, 0xFE7E}) a[k++] = c;
    for (uint16_t c : {0x060C, 0x061B, 0x061F, 0x066A}) a[k++] = c;
    return a;
}

// The nominal letters of U+FE80-U+FEF4 (Unicode compatibility
// decompositions): the letter of each form and how many forms it has.
struct FormRun {
    uint16_t letter;
    uint8_t forms;
};
// The form counts add up to 117, the span U+FE80-U+FEF4, so the runs end just before class 213.
constexpr FormRun kFormRuns[] = {
    {0x0621, 1}, {0x0622, 2}, {0x0623, 2}, {0x0624, 2}, {0x0625, 2}, {0x0626, 4}, {0x0627, 2}, {0x0628, 4}, {0x0629, 2},
    {0x062A, 4}, {0x062B, 4}, {0x062C, 4}, {0x062D, 4}, {0x062E, 4}, {0x062F, 2}, {0x0630, 2}, {0x0631, 2}, {0x0632, 2},
    {0x0633, 4}, {0x0634, 4}, {0x0635, 4}, {0x0636, 4}, {0x0637, 4}, {0x0638, 4}, {0x0639, 4}, {0x063A, 4}, {0x0641, 4},
    {0x0642, 4}, {0x0643, 4}, {0x0644, 4}, {0x0645, 4}, {0x0646, 4}, {0x0647, 4}, {0x0648, 2}, {0x0649, 2}, {0x064A, 4},
};

// Starts from the alphabet and overwrites only the forms and the harakat. Class 113 (0xFE91), for
// example, falls in the run of 0x0628, which covers 111 to 114, and is written out as 0x0628. The
// seven entries past the last class remain 0.
constexpr std::array<uint16_t, kBaseLetterEntries> MakeBaseLetters(const std::array<uint16_t, kClassCount>& a) {
    std::array<uint16_t, kBaseLetterEntries> m{};
    for (int c = 0; c < kClassCount; ++c) m[c] = a[c];
    int k = kFirstFormClass;
    for (const FormRun& run : kFormRuns)
        for (int i = 0; i < run.forms; ++i) m[k++] = run.letter;
    // Classes 213-220 (the lam-alef ligatures) keep their own codes.
    const uint16_t harakat[] = {0x064B, 0x064C, 0x064E, 0x064F, 0x0651, 0x0652};
    for (int i = 0; i < 6; ++i) m[kFirstHarakaClass + i] = harakat[i];
    return m;
}

// Both Latin cases share bit 1 and add 2 for small or 4 for capital; the digits 0-9 have 8 and
// everything else, Arabic letters included, has 16. `options` is not tested against these values
// but against kClassKindTable.
constexpr std::array<uint8_t, kClassCount> MakeCategories() {
    std::array<uint8_t, kClassCount> t{};
    for (int c = 0; c < kClassCount; ++c) t[c] = c < 26 ? 3 : c < 52 ? 5 : c < 62 ? 8 : 16;
    return t;
}

// Looks a character up at compile time among classes 0-95. An unknown one gives -1, which cannot
// be narrowed to uint16_t in the braces below, so a mistyped group member stops the build.
constexpr int ClassOf(char c) {
    const auto a = MakeAlphabet();
    for (int i = 0; i < 96; ++i)
        if (a[i] == static_cast<uint8_t>(c)) return i;
    return -1;
}

constexpr uint16_t kGroupDash[] = {ClassOf('-'), ClassOf('_')};
constexpr uint16_t kGroupC[] = {ClassOf('c'), ClassOf('C')};
constexpr uint16_t kGroupL[] = {ClassOf('l'), ClassOf('I'), ClassOf('1'), ClassOf('|')};
constexpr uint16_t kGroupO[] = {ClassOf('o'), ClassOf('O'), ClassOf('0')};
constexpr uint16_t kGroupP[] = {ClassOf('p'), ClassOf('P')};
constexpr uint16_t kGroupS[] = {ClassOf('s'), ClassOf('S')};
constexpr uint16_t kGroupU[] = {ClassOf('u'), ClassOf('U')};
constexpr uint16_t kGroupV[] = {ClassOf('v'), ClassOf('V')};
constexpr uint16_t kGroupW[] = {ClassOf('w'), ClassOf('W')};
constexpr uint16_t kGroupX[] = {ClassOf('x'), ClassOf('X')};
constexpr uint16_t kGroupZ[] = {ClassOf('z'), ClassOf('Z')};

}  // namespace

const std::array<uint16_t, kClassCount> kClassAlphabet = MakeAlphabet();
const std::array<uint16_t, kBaseLetterEntries> kBaseLetterMap = MakeBaseLetters(MakeAlphabet());
const std::array<uint8_t, kClassCount> kClassCategoryTable = MakeCategories();

// A code's position is its class number in the second prototype set. From 0xFC8B at index 65 the
// codes leave numeric order, and sorting the table would give ligatures the wrong classes.
const std::array<uint16_t, kLigatureCount> kLigatureAlphabet = {
    0xFC08, 0xFC09, 0xFC0A, 0xFC0E, 0xFC10, 0xFC12, 0xFC31, 0xFC32, 0xFC3F, 0xFC40, 0xFC41, 0xFC42, 0xFC43, 0xFC44,
    0xFC4E, 0xFC4F, 0xFC50, 0xFC58, 0xFC59, 0xFC6A, 0xFC6D, 0xFC6E, 0xFC6F, 0xFC70, 0xFC73, 0xFC74, 0xFC75, 0xFC8E,
    0xFC8F, 0xFC91, 0xFC94, 0xFC95, 0xFC9C, 0xFC9D, 0xFC9E, 0xFC9F, 0xFCA1, 0xFCA2, 0xFCA3, 0xFCA4, 0xFCA6, 0xFCA8,
    0xFCAA, 0xFCAC, 0xFCB0, 0xFCC9, 0xFCCA, 0xFCCB, 0xFCCC, 0xFCCD, 0xFCCE, 0xFCCF, 0xFCD0, 0xFCD1, 0xFCD2, 0xFCD3,
    0xFCD4, 0xFCD5, 0xFCD8, 0xFCDA, 0xFCDB, 0xFCDC, 0xFCDD, 0xFD30, 0xFD88, 0xFC8B, 0xFCA0, 0xFCA5, 0xFCD6, 0xFDC8,
};

// The member counts are written by hand and must equal the lengths of the arrays above.
const modules::LookAlikeGroup kLookAlikeGroups[kLookAlikeGroupCount] = {
    {kGroupDash, 2}, {kGroupC, 2}, {kGroupL, 4}, {kGroupO, 3}, {kGroupP, 2}, {kGroupS, 2},
    {kGroupU, 2},    {kGroupV, 2}, {kGroupW, 2}, {kGroupX, 2}, {kGroupZ, 2},
};

static_assert(MakeAlphabet()[96] == 0xFE80 && MakeAlphabet()[220] == 0xFEFC && MakeAlphabet()[240] == 0x066A);
// Class 212 must come out as the last form of yeh and 213 must keep its own lam-alef code; a wrong
// total in kFormRuns breaks one of the two.
static_assert(MakeBaseLetters(MakeAlphabet())[212] == 0x064A && MakeBaseLetters(MakeAlphabet())[213] == 0xFEF5);

}  // namespace engine::arabic
