// Temporary stand-ins for the stages and tables that other branches bring
// (class tables and classifier, glyph recognition and line metrics, grouping
// and word spaces, shape rules). Deleted when those branches are merged.
#include "modules/common/line_recognition.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {
namespace {

struct Alphabet {
    uint16_t codes[kClassCount + 1] = {};
    constexpr Alphabet() {
        int c = 0;
        for (int i = 0; i < 26; ++i) codes[c++] = static_cast<uint16_t>('a' + i);
        for (int i = 0; i < 26; ++i) codes[c++] = static_cast<uint16_t>('A' + i);
        for (int i = 0; i < 10; ++i) codes[c++] = static_cast<uint16_t>('0' + i);
        for (int i = 0; i < 32; ++i) codes[c++] = static_cast<uint8_t>(kMarkCodes[i]);
        for (int i = 0xC0; i <= 0xDF; ++i)
            if (i != 0xD7) codes[c++] = static_cast<uint16_t>(i);
        for (int i = 0xE0; i <= 0xFF; ++i)
            if (i != 0xF7) codes[c++] = static_cast<uint16_t>(i);
        codes[c] = 32;
    }
};
constexpr Alphabet kAlphabet;

struct Sets {
    uint8_t stem[kClassCount] = {};
    uint8_t accented[kClassCount] = {};
    constexpr Sets() {
        for (int c = kFirstAccentedClass; c < kClassCount; ++c) accented[c] = 1;
    }
};
constexpr Sets kSets;

}  // namespace

const uint16_t kClassAlphabet[kClassCount + 1] = {
#define A(i) kAlphabet.codes[i]
    A(0),   A(1),   A(2),   A(3),   A(4),   A(5),   A(6),   A(7),   A(8),   A(9),   A(10),  A(11),  A(12),  A(13),
    A(14),  A(15),  A(16),  A(17),  A(18),  A(19),  A(20),  A(21),  A(22),  A(23),  A(24),  A(25),  A(26),  A(27),
    A(28),  A(29),  A(30),  A(31),  A(32),  A(33),  A(34),  A(35),  A(36),  A(37),  A(38),  A(39),  A(40),  A(41),
    A(42),  A(43),  A(44),  A(45),  A(46),  A(47),  A(48),  A(49),  A(50),  A(51),  A(52),  A(53),  A(54),  A(55),
    A(56),  A(57),  A(58),  A(59),  A(60),  A(61),  A(62),  A(63),  A(64),  A(65),  A(66),  A(67),  A(68),  A(69),
    A(70),  A(71),  A(72),  A(73),  A(74),  A(75),  A(76),  A(77),  A(78),  A(79),  A(80),  A(81),  A(82),  A(83),
    A(84),  A(85),  A(86),  A(87),  A(88),  A(89),  A(90),  A(91),  A(92),  A(93),  A(94),  A(95),  A(96),  A(97),
    A(98),  A(99),  A(100), A(101), A(102), A(103), A(104), A(105), A(106), A(107), A(108), A(109), A(110), A(111),
    A(112), A(113), A(114), A(115), A(116), A(117), A(118), A(119), A(120), A(121), A(122), A(123), A(124), A(125),
    A(126), A(127), A(128), A(129), A(130), A(131), A(132), A(133), A(134), A(135), A(136), A(137), A(138), A(139),
    A(140), A(141), A(142), A(143), A(144), A(145), A(146), A(147), A(148), A(149), A(150), A(151), A(152), A(153),
    A(154), A(155), A(156),
#undef A
};

uint8_t CodeToClass(uint8_t code) {
    for (int c = 0; c < kClassCount; ++c)
        if (kAlphabet.codes[c] == code) return static_cast<uint8_t>(c);
    return 255;
}

void ClassLanguageMask(uint16_t* classMask, int16_t languageIndex) {
    for (int c = 0; c < kClassCount; ++c) {
        if (c < 52)
            classMask[c] = 1;
        else if (c < 62)
            classMask[c] = 2;
        else if (c < 94)
            classMask[c] = 4;
        else
            classMask[c] = languageIndex >= 2 && languageIndex <= 11 ? static_cast<uint16_t>(2 << languageIndex) : 0;
    }
}

const uint16_t kClassShapeFlags[kClassCount] = {};
const uint8_t kStemClasses[kClassCount] = {};
const uint8_t kRoundClasses[kClassCount] = {};
const uint8_t kPositionAnchorClasses[160] = {};
const uint8_t kPositionAnchorClassesWide[160] = {};
const uint8_t kAccentedClasses[kClassCount] = {
#define S(i) kSets.accented[i]
    S(0),   S(1),   S(2),   S(3),   S(4),   S(5),   S(6),   S(7),   S(8),   S(9),   S(10),  S(11),  S(12),
    S(13),  S(14),  S(15),  S(16),  S(17),  S(18),  S(19),  S(20),  S(21),  S(22),  S(23),  S(24),  S(25),
    S(26),  S(27),  S(28),  S(29),  S(30),  S(31),  S(32),  S(33),  S(34),  S(35),  S(36),  S(37),  S(38),
    S(39),  S(40),  S(41),  S(42),  S(43),  S(44),  S(45),  S(46),  S(47),  S(48),  S(49),  S(50),  S(51),
    S(52),  S(53),  S(54),  S(55),  S(56),  S(57),  S(58),  S(59),  S(60),  S(61),  S(62),  S(63),  S(64),
    S(65),  S(66),  S(67),  S(68),  S(69),  S(70),  S(71),  S(72),  S(73),  S(74),  S(75),  S(76),  S(77),
    S(78),  S(79),  S(80),  S(81),  S(82),  S(83),  S(84),  S(85),  S(86),  S(87),  S(88),  S(89),  S(90),
    S(91),  S(92),  S(93),  S(94),  S(95),  S(96),  S(97),  S(98),  S(99),  S(100), S(101), S(102), S(103),
    S(104), S(105), S(106), S(107), S(108), S(109), S(110), S(111), S(112), S(113), S(114), S(115), S(116),
    S(117), S(118), S(119), S(120), S(121), S(122), S(123), S(124), S(125), S(126), S(127), S(128), S(129),
    S(130), S(131), S(132), S(133), S(134), S(135), S(136), S(137), S(138), S(139), S(140), S(141), S(142),
    S(143), S(144), S(145), S(146), S(147), S(148), S(149), S(150), S(151), S(152), S(153), S(154), S(155),
#undef S
};
const uint8_t kGapClassKind[kClassCount] = {};
const uint16_t kSmallGlyphClasses[8] = {};
const uint16_t kLowWideGlyphClasses[10] = {};

const uint8_t* ClassCategories() {
    return WestEuropeanModule::State().categories;
}

const modules::LookAlikeGroup kLookAlikeGroups[1] = {{nullptr, 0}};
const int kLookAlikeGroupCount = 0;
const modules::ClassifierTables kClassifierTables = {};

// ---- Glyph recognition: every glyph unreadable -------------------------------

namespace {
int16_t Unreadable(CharNode* node) {
    node->space = 1;
    node->candidateCount = 1;
    node->classes[0] = modules::kSpaceCode;
    node->distances[0] = 1;
    node->status = 1;
    return -1;
}
}  // namespace

int16_t WestEuropeanModule::RecognizeNode(LineContext&, CharNode* node, int, int, const uint16_t*, uint16_t) {
    return Unreadable(node);
}
int16_t WestEuropeanModule::RecognizeNodeWithShape(LineContext&, CharNode* node, int, const uint16_t*, uint16_t) {
    return Unreadable(node);
}
int16_t WestEuropeanModule::RecognizeBitmap(LineContext&, const uint8_t*, int, int, int, int, CandidateList*, int, int,
                                            const uint16_t*, uint16_t) {
    return -1;
}
bool WestEuropeanModule::RecognizeAllComponents(LineContext& context, CharNode* line, LayoutTree*, int W, int H,
                                                const uint16_t* classMask, uint16_t classFlags) {
    for (CharNode* c = line->firstChild; c; c = c->next)
        if (!c->merged) RecognizeNode(context, c, W, H, classMask, classFlags);
    return true;
}
int16_t WestEuropeanModule::ClassifyGlyph(LineContext&, const GlyphRecord&, CandidateList*, const uint16_t*, uint16_t) {
    return -1;
}
int WestEuropeanModule::SelectCandidateClasses(const GlyphRecord&, uint16_t*, const uint16_t*, uint16_t) {
    return 0;
}
void WestEuropeanModule::CheckLookAlikeShapes(const uint8_t*, const GlyphRecord&, CandidateList*) {}

// ---- Line metrics -----------------------------------------------------------------

bool WestEuropeanModule::EstimateLineMetrics(LineContext&, CharNode*, bool, bool, bool) {
    return true;
}
void WestEuropeanModule::MeasureGlyphSize(const CharNode* line, uint16_t* width, uint16_t* height) {
    *width = *height = 0;
    modules::MeasureGlyphSizes(line, width, height);
}
int WestEuropeanModule::ClassFitsPosition(uint16_t, uint16_t, int16_t, int) {
    return 1;
}
int WestEuropeanModule::FirstFittingCandidate(const uint16_t*, int, uint16_t, int start, int16_t) {
    return start;
}
uint16_t WestEuropeanModule::FirstFittingDistance(const uint16_t*, const uint16_t* distances, int count, uint16_t) {
    return count > 0 ? distances[0] : 0xFFFF;
}
int WestEuropeanModule::EnforcePositionFit(LineContext&, CharNode*) {
    return 0;
}

// ---- Grouping and word spaces --------------------------------------------------

void WestEuropeanModule::GroupComponentParts(CharNode*, LayoutTree*, bool, uint16_t*, int, int, int, int) {}
bool WestEuropeanModule::InsertWordSpaces(CharNode*, LayoutTree*, int, bool) {
    return true;
}
uint16_t WestEuropeanModule::WordGapThreshold() {
    return 0;
}

// ---- Shape rules -------------------------------------------------------------------

bool WestEuropeanModule::ApplyShapeRules(LineContext&, LayoutTree*, CharNode*, const uint8_t*, uint16_t, uint16_t, bool,
                                         const uint16_t*, BITMAPPTR, bool) {
    return true;
}
bool WestEuropeanModule::GlyphShapeRules(LineContext&, LayoutTree*, CharNode*, uint8_t, uint8_t, uint8_t, uint16_t,
                                         uint16_t, bool, bool, const uint16_t*, BITMAPPTR, bool) {
    return true;
}
bool WestEuropeanModule::TryMergePair(LineContext&, LayoutTree*, CharNode*, CharNode*, uint16_t, uint16_t,
                                      const uint16_t*, int, bool, const uint16_t*, bool) {
    return false;
}
bool WestEuropeanModule::PromoteIfWithinRatio(CharNode*, uint16_t, int) {
    return false;
}
void WestEuropeanModule::ForceCandidate(CharNode*, uint16_t) {}
void WestEuropeanModule::FixWebAddressMarks(CharNode*, LayoutTree*, int) {}
void WestEuropeanModule::ItalianRaisedVowelRule(LineContext&, CharNode*) {}

}  // namespace engine::westeuro
