// Letter recognition of an Arabic line: every letter part is classified
// against the candidate classes of its form, its marks and its size with the
// module's first prototype set; weak isolated, initial and final parts are
// later tried against the two-letter ligatures with the second set.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "modules/arabic/arabic_module.h"
#include "modules/common/glyph_features.h"
#include "modules/common/line_recognition.h"
#include "modules/common/prototype_classifier.h"

namespace engine::arabic {
namespace {

// The candidate lists of the shape codes, by their codes, in list order.
constexpr uint16_t kIsolatedList[] = {
    'a',    'b',    'c',    'd',    'e',    'f',    'g',    'h',    'k',    'l',    'm',    'n',    'o',
    'p',    'q',    'r',    's',    't',    'u',    'v',    'w',    'x',    'y',    'z',    'A',    'B',
    'C',    'D',    'E',    'F',    'G',    'H',    'I',    'J',    'K',    'L',    'M',    'N',    'O',
    'P',    'Q',    'R',    'S',    'T',    'U',    'V',    'W',    'X',    'Y',    'Z',    '0',    '1',
    '2',    '3',    '4',    '5',    '6',    '7',    '8',    '9',    '@',    '#',    '$',    '&',    '(',
    ')',    '+',    '[',    '{',    ']',    '}',    '<',    '>',    '/',    '\\',   '|',    0x00AB, 0x00BB,
    0xFE80, 0xFE8D, 0xFEA1, 0xFEA9, 0xFEAD, 0xFEB1, 0xFEB9, 0xFEC1, 0xFEC9, 0xFEDD, 0xFEE1, 0xFEE9, 0xFEED,
    0xFEEF, 0xFEFB, 0x0660, 0x0661, 0x0662, 0x0663, 0x0664, 0x0665, 0x0666, 0x0667, 0x0668, 0x0669, 0x060C,
    0xFE87, 0xFE8F, 0xFE93, 0xFEA5, 0xFEB5, 0xFEBD, 0xFECD, 0xFED1, 0xFED5, 0xFEF1, 0xFEF7, 0xFEF9};
// The codes from 0xFE97 to 0xFED7 are dotted letters that kInitialMarkedList holds as well, so a
// part with no mark counted can still be read as one of them.
constexpr uint16_t kInitialList[] = {0xFEA3, 0xFEB3, 0xFEBB, 0xFEC3, 0xFECB, 0xFEDB, 0xFEDF, 0xFEE3, 0xFEEB,
                                     0xFE97, 0xFE9B, 0xFEA7, 0xFEB7, 0xFEBF, 0xFECF, 0xFED3, 0xFED7, 0xFEED};
constexpr uint16_t kMedialList[] = {0xFEA4, 0xFEB4, 0xFEBC, 0xFEC4, 0xFECC, 0xFEDC, 0xFEE0, 0xFEE4,
                                    0xFEEC, 0xFE92, 0xFE98, 0xFE9C, 0xFEA8, 0xFEB8, 0xFEC0, 0xFED0,
                                    0xFED4, 0xFED8, 0xFEE8, 0xFEF4, 0xFEAE, 0xFEED};
constexpr uint16_t kFinalList[] = {0xFE8E, 0xFEA2, 0xFEAA, 0xFEAE, 0xFEB2, 0xFEBA, 0xFEC2, 0xFECA, 0xFEDE,
                                   0xFEE2, 0xFEEA, 0xFEEE, 0xFEF0, 0xFEFC, 0xFE86, 0xFE94, 0xFEA6, 0xFEB6,
                                   0xFEBE, 0xFECE, 0xFED2, 0xFED6, 0xFEF2, 0xFEF8, 0xFEFA};
constexpr uint16_t kIsolatedMarkedList[] = {
    'i',    'j',    '!',    '%',    '=',    ';',    ':',    '?',    0xFE81, 0xFE83, 0xFE85, 0xFE87, 0xFE89,
    0xFE8F, 0xFE93, 0xFE95, 0xFE99, 0xFE9D, 0xFEA5, 0xFEAB, 0xFEAF, 0xFEB5, 0xFEBD, 0xFEC5, 0xFECD, 0xFED1,
    0xFED5, 0xFED9, 0xFEE5, 0xFEF1, 0xFEF5, 0xFEF7, 0xFEF9, 0x061B, 0x061F, 0x066A, 0xFEFB};
constexpr uint16_t kInitialMarkedList[] = {0xFE8B, 0xFE91, 0xFE97, 0xFE9B, 0xFE9F, 0xFEA7, 0xFEB7,
                                           0xFEBF, 0xFEC7, 0xFECF, 0xFED3, 0xFED7, 0xFEE7, 0xFEF3};
constexpr uint16_t kMedialMarkedList[] = {0xFE8C, 0xFE92, 0xFE98, 0xFE9C, 0xFEA0, 0xFEA8, 0xFEB8,
                                          0xFEC0, 0xFEC8, 0xFED0, 0xFED4, 0xFED8, 0xFEE8, 0xFEF4};
constexpr uint16_t kFinalMarkedList[] = {0xFE82, 0xFE84, 0xFE86, 0xFE88, 0xFE8A, 0xFE90, 0xFE94, 0xFE96, 0xFE9A,
                                         0xFE9E, 0xFEA6, 0xFEAC, 0xFEB0, 0xFEB6, 0xFEBE, 0xFEC6, 0xFECE, 0xFED2,
                                         0xFED6, 0xFEDA, 0xFEE6, 0xFEF2, 0xFEF6, 0xFEF8, 0xFEFA, 0xFEFC};
// All six are haraka classes (231 to 236) of the alphabet, so ClassOfCode finds each one and
// SelectCandidateClasses can store the results unchecked.
constexpr uint16_t kMarkList[] = {0xFE70, 0xFE72, 0xFE76, 0xFE78, 0xFE7C, 0xFE7E};
constexpr uint16_t kLowNarrowList[] = {'`', '^', '*', '-', '\'', '"', ',', '.', 0x00AB, 0x00BB, 0xFE80, 0x0660, 0x060C};
constexpr uint16_t kLowWideList[] = {'`', '^', '*', '-',    '\'',   '"',    ',',    '.',
                                     '_', '=', '~', 0x00AB, 0x00BB, 0xFE80, 0x0660, 0x060C};
static_assert(std::size(kIsolatedList) == 116 && std::size(kInitialList) == 18 && std::size(kMedialList) == 22 &&
              std::size(kFinalList) == 25 && std::size(kIsolatedMarkedList) == 37 &&
              std::size(kInitialMarkedList) == 14 && std::size(kMedialMarkedList) == 14 &&
              std::size(kFinalMarkedList) == 26 && std::size(kLowNarrowList) == 13 && std::size(kLowWideList) == 16);

// The ligature lists.
constexpr uint16_t kIsolatedLigatures[] = {0xFC08, 0xFC09, 0xFC0A, 0xFC0E, 0xFC10, 0xFC12, 0xFC31, 0xFC32,
                                           0xFC3F, 0xFC41, 0xFC44, 0xFC4E, 0xFC4F, 0xFC50, 0xFC58, 0xFC59};
constexpr uint16_t kIsolatedBareLigatures[] = {0xFC40, 0xFC42, 0xFC43};
constexpr uint16_t kInitialLigatures[] = {
    0xFC9C, 0xFC9D, 0xFC9E, 0xFC9F, 0xFCA1, 0xFCA2, 0xFCA3, 0xFCA4, 0xFCA6, 0xFCA8, 0xFCAC, 0xFCC9, 0xFCCB, 0xFCCE,
    0xFCD0, 0xFCD2, 0xFCD3, 0xFCD4, 0xFCD5, 0xFCDA, 0xFCDB, 0xFCDC, 0xFCDD, 0xFD30, 0xFCA0, 0xFCA5, 0xFCD6, 0xFDC8};
constexpr uint16_t kInitialBareLigatures[] = {0xFCAA, 0xFCB0, 0xFCCA, 0xFCCC, 0xFCCD,
                                              0xFCCF, 0xFCD1, 0xFCD8, 0xFD88, 0xFCAC};
constexpr uint16_t kFinalLigatures[] = {0xFC6A, 0xFC6D, 0xFC6E, 0xFC6F, 0xFC70, 0xFC73, 0xFC74,
                                        0xFC75, 0xFC8E, 0xFC8F, 0xFC91, 0xFC94, 0xFC95, 0xFC8B};

struct CodeList {
    const uint16_t* codes;
    int count;
};
template <size_t N>
constexpr CodeList ListOf(const uint16_t (&codes)[N]) {
    return {codes, static_cast<int>(N)};
}

// The position in kLigatureAlphabet is the class number in the second prototype set: 0xFC40 gives
// 9. That table is not in code order throughout, so it cannot be searched by halves.
int LigatureClassOf(uint16_t code) {
    for (int i = 0; i < kLigatureCount; ++i)
        if (kLigatureAlphabet[i] == code) return i;
    return -1;
}

// A set can be used only when its tables are all present and its class count equals that of the
// alphabet its class numbers index; with another count a result could point at the wrong code.
bool SetUsable(const modules::ClassifierTables& set, int classCount) {
    return set.classCount == classCount && set.prototypeCount != nullptr && set.prototypeStart != nullptr &&
           set.prototypes != nullptr && set.matrix != nullptr && set.bias != nullptr && set.values != nullptr;
}

void MakeSpace(CharNode* n) {
    n->candidateCount = 1;
    n->classes[0] = modules::kSpaceCode;
    n->distances[0] = 1;
}

}  // namespace

// The bits `options` is tested against: 1 for the Latin letters and every class from 96 up, 2 for
// the digits 0-9, 4 for the ASCII marks and the two guillemets. The Arabic-Indic digits therefore
// come and go with bit 1, not bit 2.
const std::array<uint8_t, kClassCount> kClassKindTable = [] {
    std::array<uint8_t, kClassCount> t{};
    for (int c = 0; c < kClassCount; ++c) t[c] = c < 52 ? 1 : c < 62 ? 2 : c < 96 ? 4 : 1;
    return t;
}();

// The class number is the index in kClassAlphabet, which is also the numbering of the first
// prototype set; 0xFE80 gives 96.
int ArabicModule::ClassOfCode(uint16_t code) {
    for (int c = 0; c < kClassCount; ++c)
        if (kClassAlphabet[c] == code) return c;
    return kNoClass;
}

// Turns a part's kind, form, marks and size into the code that picks its candidate list. Forms use
// the low four bits without marks and the same bits shifted left by four with marks: a medial part
// gives 0x4 or 0x40. Kinds other than letter part and stand-alone mark give 0, which
// SelectCandidateClasses answers with the whole alphabet.
uint16_t ArabicModule::ShapeCodeOf(const CharNode* node, uint16_t typicalWidth, uint16_t typicalHeight) {
    const ArabicCharNode* n = AsArabic(node);
    if (n->partKind == kStandAloneMark) return kShapeStandAloneMark;
    if (n->partKind != kLetterPart) return 0;
    const bool marked = n->markCount != 0;
    switch (n->form) {
        case 1: return marked ? 0x20 : 0x2;
        case 2: return marked ? 0x40 : 0x4;
        case 0: break;
        default: return marked ? 0x80 : 0x8;
    }
    // Only isolated parts get here. With a typical height of 40, a part 21 rows high is a full
    // letter (42 > 40) and one 20 rows high is low. A low part's marks no longer count; its width
    // alone chooses the list.
    if (2 * CharHeight(node) > typicalHeight) return marked ? 0x10 : 0x1;
    return 2 * CharWidth(node) > typicalWidth ? kShapeLowWide : kShapeLowNarrow;
}

// Fills `classes`, which must hold kClassCount entries, and returns how many were written, in list
// order. The shape picks the list and `options` then cuts it down, so the result can be empty: an
// initial part with options 2 finds no class, as all its codes are of kind 1.
int ArabicModule::SelectCandidateClasses(uint16_t shapeCode, uint16_t* classes, uint8_t options) {
    static constexpr struct {
        uint16_t bit;
        CodeList list;
    } kByBit[] = {
        {0x1, ListOf(kIsolatedList)},      {0x2, ListOf(kInitialList)},         {0x4, ListOf(kMedialList)},
        {0x8, ListOf(kFinalList)},         {0x10, ListOf(kIsolatedMarkedList)}, {0x20, ListOf(kInitialMarkedList)},
        {0x40, ListOf(kMedialMarkedList)}, {0x80, ListOf(kFinalMarkedList)},
    };
    CodeList list{nullptr, 0};
    for (const auto& entry : kByBit)
        if (shapeCode & entry.bit) {
            list = entry.list;
            break;
        }
    if (list.codes == nullptr) {
        if (shapeCode & kShapeStandAloneMark) {
            // The six mark classes, whatever the options.
            int n = 0;
            for (uint16_t code : kMarkList) classes[n++] = static_cast<uint16_t>(ClassOfCode(code));
            return n;
        }
        if (shapeCode & kShapeLowNarrow)
            list = ListOf(kLowNarrowList);
        else if (shapeCode & kShapeLowWide)
            list = ListOf(kLowWideList);
    }
    int n = 0;
    // No shape matched, as with code 0: every class of an allowed kind becomes a candidate, in
    // class order.
    if (list.codes == nullptr) {
        for (int c = 0; c < kClassCount; ++c)
            if (kClassKindTable[c] & options) classes[n++] = static_cast<uint16_t>(c);
        return n;
    }
    for (int i = 0; i < list.count; ++i) {
        const int c = ClassOfCode(list.codes[i]);
        if (c >= 0 && (kClassKindTable[c] & options)) classes[n++] = static_cast<uint16_t>(c);
    }
    return n;
}

// Runs one glyph through the first prototype set: scaling, features, the candidate classes of its
// shape, then a search among those alone. Bad input, an unusable set, an empty candidate list and
// no match all give -1.
int16_t ArabicModule::ClassifyGlyph(LineContext& context, int width, int height, uint16_t shapeCode,
                                    const uint8_t* bitmap, modules::CandidateList* out, uint8_t options) {
    if (context.first == nullptr || bitmap == nullptr || width <= 0 || height <= 0) return -1;
    const modules::ClassifierTables& set = kClassifierSets[0];
    if (!SetUsable(set, kClassCount)) return -1;
    uint8_t norm[modules::kNormPixels];
    if (!modules::NormalizeGlyph64(width, height, bitmap, norm)) return -1;
    uint8_t features[modules::kFeatureLength];
    modules::ComputeGlyphFeatures(norm, width, height, features);
    uint16_t classes[kClassCount];
    const int listLength = SelectCandidateClasses(shapeCode, classes, options);
    if (listLength <= 0) return -1;
    const int16_t found = modules::ClassifyClassSubset(*context.first, features, classes, listLength, set);
    if (found <= 0) return -1;
    return modules::TakeClassifierCandidates(*context.first, found, out);
}

// Classifies one node and stores its candidates in it. A part that cannot be read becomes a space
// and gives -1, while a node that was a space already gives 1. The node's box must match its
// image, because the box supplies the bitmap's width and height.
int16_t ArabicModule::RecognizeNode(LineContext& context, CharNode* node, uint16_t typicalWidth, uint16_t typicalHeight,
                                    uint8_t options) {
    if (node->space) {
        MakeSpace(node);
        return 1;
    }
    const uint16_t shapeCode = ShapeCodeOf(node, typicalWidth, typicalHeight);
    modules::CandidateList list;
    const int16_t found =
        ClassifyGlyph(context, CharWidth(node), CharHeight(node), shapeCode, node->bitmap, &list, options);
    if (found <= 0) {
        // Read as a space by every later stage.
        node->space = 1;
        MakeSpace(node);
        return -1;
    }
    node->candidateCount = list.count;
    for (int i = 0; i < modules::kCandidateSlots; ++i) node->classes[i] = list.classes[i];
    // Only list.count distances are copied; the slots behind them keep their old values, so
    // readers must stop at candidateCount.
    for (int i = 0; i < list.count; ++i) node->distances[i] = list.distances[i];
    return found;
}

// Merged nodes are passed over and keep the candidates they have. RecognizeNode's result can be
// dropped because a failed node already reads as a space, so one bad part does not stop the line.
bool ArabicModule::RecognizeAllComponents(LineContext& context, CharNode* line, uint16_t typicalWidth,
                                          uint16_t typicalHeight, uint8_t options) {
    for (CharNode* n = line->firstChild; n != nullptr; n = n->next)
        if (!n->merged) RecognizeNode(context, n, typicalWidth, typicalHeight, options);
    return true;
}

// Runs after RecognizeAllComponents, because it judges parts by the distances left there. When a
// ligature wins, its codes and distances overwrite the part's leading slots and ligatureCheck
// stays set; when it loses, the flag is cleared and the first reading remains. False comes only
// from a classifier error, and parts already changed by then stay changed.
bool ArabicModule::RecognizeLigatures(LineContext& context, CharNode* line) {
    const modules::ClassifierTables& set = kClassifierSets[1];
    // Without a second classifier or a fitting set no ligature is tried: the loop then clears the
    // flag of each part and the line still succeeds.
    const bool usable = context.second != nullptr && SetUsable(set, kLigatureCount);
    for (CharNode* node = line->firstChild; node != nullptr; node = node->next) {
        ArabicCharNode* p = AsArabic(node);
        // A trial needs a flagged, non-medial part that was read weakly. A larger distance is a
        // worse match, so a distance below kLigatureTrialScore keeps the first reading.
        if (node->space || p->partKind != kLetterPart || !p->ligatureCheck || p->form == 2 ||
            node->candidateCount == 0 || node->distances[0] < kLigatureTrialScore || !usable ||
            node->bitmap == nullptr) {
            p->ligatureCheck = 0;
            continue;
        }
        CodeList list;
        if (p->form == 0)
            list = p->markCount != 0 ? ListOf(kIsolatedLigatures) : ListOf(kIsolatedBareLigatures);
        else if (p->form == 1)
            list = p->markCount != 0 ? ListOf(kInitialLigatures) : ListOf(kInitialBareLigatures);
        else
            list = ListOf(kFinalLigatures);
        const int width = CharWidth(node), height = CharHeight(node);
        uint8_t norm[modules::kNormPixels];
        if (!modules::NormalizeGlyph64(width, height, node->bitmap, norm)) continue;
        uint8_t features[modules::kFeatureLength];
        modules::ComputeGlyphFeatures(norm, width, height, features);
        // Sized by the longest list, the 28 initial ligatures; a list that outgrows it needs this
        // bound changed too.
        uint16_t classes[std::size(kInitialLigatures)];
        int n = 0;
        for (int i = 0; i < list.count; ++i) {
            const int c = LigatureClassOf(list.codes[i]);
            if (c >= 0) classes[n++] = static_cast<uint16_t>(c);
        }
        const int16_t found = modules::ClassifyClassSubset(*context.second, features, classes, n, set);
        // A negative result is an error and ends the pass; zero just means no match and reaches
        // the branch that clears the flag.
        if (found < 0) return false;
        const int32_t score = node->distances[0];
        const int32_t best = found > 0 ? static_cast<int32_t>(context.second->candidates[0].distance) : 0;
        if (found > 0 && TakesLigature(score, best)) {
            const int count = std::min<int>(found, modules::kCandidateSlots);
            for (int i = 0; i < count; ++i) {
                // The second set's class numbers index kLigatureAlphabet, not kClassAlphabet, so
                // they are turned into codes before they are stored in the node.
                node->classes[i] = kLigatureAlphabet[context.second->candidates[i].cls];
                // Node distances have 16 bits: 70000 is stored as 65535 instead of wrapping to
                // 4464.
                node->distances[i] =
                    static_cast<uint16_t>(std::min<uint32_t>(context.second->candidates[i].distance, 0xFFFF));
            }
        } else {
            p->ligatureCheck = 0;
        }
    }
    return true;
}

}  // namespace engine::arabic
