// Temporary stand-ins for the module's class tables, classifier tables and
// module state until the files that own them are merged; this file goes then.
#include <cstring>

#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {
namespace {

constexpr uint16_t CodeOfClass(int c) {
    if (c < 26) return static_cast<uint16_t>('a' + c);
    if (c < 52) return static_cast<uint16_t>('A' + c - 26);
    if (c < 62) return static_cast<uint16_t>('0' + c - 52);
    if (c < 94) return static_cast<uint8_t>(kMarkCodes[c - 62]);
    if (c < 125) {
        const int code = 0xC0 + c - 94;
        return static_cast<uint16_t>(code >= 0xD7 ? code + 1 : code);
    }
    if (c < 156) {
        const int code = 0xE0 + c - 125;
        return static_cast<uint16_t>(code >= 0xF7 ? code + 1 : code);
    }
    return 32;
}

constexpr bool In(uint16_t code, const char* set) {
    for (const char* p = set; *p; ++p)
        if (static_cast<uint8_t>(*p) == code) return true;
    return false;
}
constexpr bool Range(uint16_t code, int a, int b) {
    return code >= a && code <= b;
}

constexpr uint16_t ShapeOf(uint16_t k) {
    if (In(k, "aemn=\xE6")) return 0x2;
    if (In(k, "cosuvwxz\xF8")) return 0x3;
    if (In(k, "COPSUVWXZ")) return 0x5;
    if (Range(k, 0xD2, 0xD6) || k == 0xD8 || Range(k, 0xF2, 0xF6)) return 0x5;
    if (In(k, "*+")) return 0x6;
    if (In(k, "gqy\xE7")) return 0x8;
    if (k == 'p') return 0xB;
    if (In(k, "J@\xC7\xFD\xFE\xFF")) return 0xC;
    if (In(k, "r;:")) return 0x42;
    if (In(k, "ilI1!{}|") || Range(k, 0xCC, 0xCF) || Range(k, 0xEC, 0xEF)) return 0x44;
    if (k == 't') return 0x46;
    if (In(k, "fj()[]/\\")) return 0x4C;
    if (k == '"') return 0x90;
    if (k == '~') return 0xA0;
    if (In(k, "`^'")) return 0xD0;
    if (k == '_') return 0x120;
    if (In(k, ",.")) return 0x170;
    if (k == '-') return 0x232;
    return 0x4;  // the tall letters, capitals, digits, symbols and accented letters
}

constexpr bool RoundOf(uint16_t k) {
    return In(k, "cgoprsuvwxzCGOPSUVWXZ09-_',.") || Range(k, 0xD2, 0xD6) || k == 0xD8 || k == 0xDE ||
           Range(k, 0xF2, 0xF6) || k == 0xF8 || k == 0xFE;
}
constexpr bool StemOf(uint16_t k) {
    return In(k, "bdfhijmnopqrtuBDEFHIJLOPTU018!()-_=+[]:|") || Range(k, 0xC8, 0xCF) || k == 0xD0 ||
           Range(k, 0xD9, 0xDC) || k == 0xDE || k == 0xDF || Range(k, 0xEC, 0xEF) || Range(k, 0xF9, 0xFC) || k == 0xFE;
}
constexpr bool AnchorOf(uint16_t k) {
    return In(k, "abdeghkmnquyABDEFGHKMNQRTUY2345689\xC6\xD0\xDF\xE6\xF0");
}
constexpr bool WideAnchorOf(uint16_t k) {
    return In(k, "abcdeghkmnoqrsuvwxyzABCDEFGHIKMNOPQRSTUVWXYZ0234568&9\xC6\xD0\xDF\xE6\xF0");
}
constexpr uint8_t GapKindOf(int c, uint16_t k) {
    if (In(k, "lI1|")) return 2;
    if (In(k, "oO") || (c >= 52 && c < 94)) return 1;
    return 0;
}

struct Tables {
    uint16_t alphabet[kClassCount + 1]{};
    uint16_t shape[kClassCount]{};
    uint8_t stem[kClassCount]{}, round[kClassCount]{}, accented[kClassCount]{}, gap[kClassCount]{};
    uint8_t anchor[160]{}, wide[160]{};
    uint8_t kind[kClassCount]{}, category[kClassCount]{}, roles[kClassCount]{};
    constexpr Tables() {
        for (int c = 0; c <= kClassCount; ++c) alphabet[c] = CodeOfClass(c);
        for (int c = 0; c < kClassCount; ++c) {
            const uint16_t k = alphabet[c];
            shape[c] = ShapeOf(k);
            stem[c] = StemOf(k);
            round[c] = RoundOf(k);
            accented[c] = c >= kFirstAccentedClass;
            gap[c] = GapKindOf(c, k);
            anchor[c] = AnchorOf(k);
            wide[c] = WideAnchorOf(k);
            kind[c] = c < 52 || c >= 94 ? 1 : c < 62 ? 2 : 4;
            category[c] = (c < 26 || c >= 125) ? 3 : (c < 52 || c >= 94) ? 5 : c < 62 ? 8 : 16;
            roles[c] = static_cast<uint8_t>((stem[c] ? modules::kSlantStrokeRole : 0) |
                                            (anchor[c] ? modules::kPositionAnchorRole : 0) |
                                            (wide[c] ? modules::kPositionReferenceRole : 0));
        }
    }
};
constexpr Tables kTables;

// Latin-1 letters each language allows.
const char* const kLanguageLetters[] = {
    "\xC0\xC1\xC2\xC7\xC8\xC9\xCA\xCB\xCE\xCF\xD4\xD9\xDB\xE0\xE2\xE6\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF9\xFB",
    "\xC4\xD6\xDC\xDF\xE4\xF6\xFC",
    "\xE0\xE1\xE2\xE4\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF2\xF3\xF4\xF6\xF9\xFA\xFB\xFC",
    "\xC0\xC8\xC9\xCC\xCD\xCE\xD2\xD3\xD9\xDA\xE0\xE8\xE9\xEC\xED\xEE\xF2\xF3\xF9\xFA",
    "\xC1\xC9\xCD\xD1\xD3\xDA\xDC\xE1\xE9\xED\xF1\xF3\xFA\xFC",
    "\xC4\xC5\xC9\xD6\xE4\xE5\xE9\xF6",
    "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD2\xD3\xD4\xD5\xDA\xDC\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xED\xF2\xF3\xF4\xF5\xFA"
    "\xFC",
    "\xC1\xC4\xC5\xC6\xC8\xC9\xD3\xD8\xE1\xE4\xE5\xE6\xE8\xE9\xF3\xF8",
    "\xC5\xC6\xC8\xC9\xD8\xE5\xE6\xE8\xE9\xF8",
    "\xC4\xC5\xC9\xD6\xE4\xE5\xE9\xF6",
};

uint16_t C(uint8_t code) {
    return CodeToClass(code);
}

const uint16_t g1[] = {C('-'), C('_')};
const uint16_t g2[] = {C('c'), C('C')};
const uint16_t g3[] = {C('l'), C('I'), C('1'), C('|')};
const uint16_t g4[] = {C('o'), C('O'), C('0')};
const uint16_t g5[] = {C('p'), C('P')};
const uint16_t g6[] = {C('s'), C('S')};
const uint16_t g7[] = {C('u'), C('U')};
const uint16_t g8[] = {C('v'), C('V')};
const uint16_t g9[] = {C('w'), C('W')};
const uint16_t g10[] = {C('x'), C('X')};
const uint16_t g11[] = {C('z'), C('Z')};
const uint16_t g12[] = {C('k'), C('K')};
const uint16_t g13[] = {C('B'), C(0xDF)};
const uint16_t g14[] = {C(0xC0), C(0xC1)};
const uint16_t g15[] = {C(0xC8), C(0xC9)};
const uint16_t g16[] = {C('i'), C(0xCC), C(0xCD), C(0xEC), C(0xED)};
const uint16_t g17[] = {C(0xD2), C(0xD3), C(0xF2), C(0xF3)};
const uint16_t g18[] = {C(0xD4), C(0xF4)};
const uint16_t g19[] = {C(0xD5), C(0xF5)};
const uint16_t g20[] = {C(0xD6), C(0xF6)};
const uint16_t g21[] = {C(0xD9), C(0xDA)};
const uint16_t g22[] = {C(0xE0), C(0xE1)};
const uint16_t g23[] = {C(0xE8), C(0xE9)};
const uint16_t g24[] = {C(0xF9), C(0xFA)};
const uint16_t g25[] = {C(0xC7), C(0xE7)};
const uint16_t g26[] = {C(0xD8), C(0xF8)};
const uint16_t g27[] = {C(0xDE), C(0xFE)};
const uint16_t g28[] = {C(0xCE), C(0xEE)};
const uint16_t g29[] = {C(0xCF), C(0xEF)};

// A classifier without training: every class one prototype at the same
// place, so that every listed class comes out at the same distance.
constexpr int kProjected = 64;
struct Counts {
    uint8_t v[kClassCount]{};
    constexpr Counts() {
        for (uint8_t& c : v) c = 1;
    }
};
constexpr Counts kPrototypeCount;
const uint16_t kPrototypeStart[kClassCount] = {};
const uint8_t kPrototypes[kProjected] = {};
const int16_t kMatrix[kProjected * 385] = {};
const int32_t kBias[kProjected] = {};
struct Values {
    int16_t v[256]{};
    constexpr Values() {
        for (int i = 0; i < 256; ++i) v[i] = static_cast<int16_t>(1600 + i);
    }
};
constexpr Values kValues;

}  // namespace

#define F1(t, i) kTables.t[i],
#define F4(t, i) F1(t, i) F1(t, i + 1) F1(t, i + 2) F1(t, i + 3)
#define F16(t, i) F4(t, i) F4(t, i + 4) F4(t, i + 8) F4(t, i + 12)
#define F156(t)                                                                                                     \
    F16(t, 0)                                                                                                       \
    F16(t, 16) F16(t, 32) F16(t, 48) F16(t, 64) F16(t, 80) F16(t, 96) F16(t, 112) F16(t, 128) F4(t, 144) F4(t, 148) \
        F4(t, 152)

const uint16_t kClassAlphabet[kClassCount + 1] = {F156(alphabet) 32};
const uint16_t kClassShapeFlags[kClassCount] = {F156(shape)};
const uint8_t kStemClasses[kClassCount] = {F156(stem)};
const uint8_t kRoundClasses[kClassCount] = {F156(round)};
const uint8_t kPositionAnchorClasses[160] = {F156(anchor)};
const uint8_t kPositionAnchorClassesWide[160] = {F156(wide)};
const uint8_t kAccentedClasses[kClassCount] = {F156(accented)};
const uint8_t kGapClassKind[kClassCount] = {F156(gap)};

uint8_t CodeToClass(uint8_t code) {
    for (int c = 0; c < kClassCount; ++c)
        if (kTables.alphabet[c] == code) return static_cast<uint8_t>(c);
    return 255;
}

void ClassLanguageMask(uint16_t* classMask, int16_t languageIndex) {
    for (int c = 0; c < kClassCount; ++c) classMask[c] = c < 94 ? kTables.kind[c] : 0;
    if (languageIndex < 2 || languageIndex > 12) return;
    const uint16_t bit = static_cast<uint16_t>(2 << languageIndex);
    for (int c = 94; c < kClassCount; ++c)
        if (languageIndex == 12 || std::strchr(kLanguageLetters[languageIndex - 2], kTables.alphabet[c]) != nullptr)
            classMask[c] = bit;
}

const uint16_t kSmallGlyphClasses[8] = {C('`'), C('^'), C('*'), C('-'), C('\''), C('"'), C(','), C('.')};
const uint16_t kLowWideGlyphClasses[10] = {C('`'), C('^'), C('*'), C('-'), C('\''),
                                           C('"'), C(','), C('_'), C('='), C('~')};

const uint8_t* ClassCategories() {
    return kTables.category;
}

const modules::LookAlikeGroup kLookAlikeGroups[] = {
    {g1, 2},  {g2, 2},  {g3, 4},  {g4, 3},  {g5, 2},  {g6, 2},  {g7, 2},  {g8, 2},  {g9, 2},  {g10, 2},
    {g11, 2}, {g12, 2}, {g13, 2}, {g14, 2}, {g15, 2}, {g16, 5}, {g17, 4}, {g18, 2}, {g19, 2}, {g20, 2},
    {g21, 2}, {g22, 2}, {g23, 2}, {g24, 2}, {g25, 2}, {g26, 2}, {g27, 2}, {g28, 2}, {g29, 2}};
const int kLookAlikeGroupCount = 29;

const modules::ClassifierTables kClassifierTables = {
    kClassCount, 385, kProjected, kPrototypeCount.v, kPrototypeStart, kPrototypes, kMatrix, kBias, kValues.v};

namespace {

const modules::ModuleDescription kDescription = {
    .classCount = kClassCount,
    .alphabet = kClassAlphabet,
    .kindBits = kTables.kind,
    .categories = kTables.category,
    .groups = kLookAlikeGroups,
    .groupCount = 29,
    .sets = &kClassifierTables,
    .featureLength = 385,
    .projectedLength = kProjected,
    .candidatesKept = 10,
    .shift = 7,
    .wordListFiles = nullptr,
    .wordListFileCount = 0,
    .maskedIndex = 0,
    .oneLetterWords = "",
    .stripAffixes = nullptr,
    .lineHooks = nullptr,
    .wordCorrection = nullptr,
    .shapeProps = kClassShapeFlags,
    .gapClasses = kGapClassKind,
    .classRoles = kTables.roles,
    .ruleClasses = nullptr,
    .smallMarkClasses = kSmallGlyphClasses,
    .smallMarkCount = 8,
    .flatMarkClasses = kLowWideGlyphClasses,
    .flatMarkCount = 10,
};

modules::LangModule& Module() {
    static modules::LangModule module(kDescription);
    return module;
}

}  // namespace

bool WestEuropeanModule::InitClassTables() {
    return Module().InitClassTables();
}

const modules::LangModule& WestEuropeanModule::State() {
    static const bool built = Module().InitClassTables();
    (void)built;
    return Module();
}

}  // namespace engine::westeuro
