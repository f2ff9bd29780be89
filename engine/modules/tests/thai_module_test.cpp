#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/resource_path.h"
#include "glyph_samples.h"
#include "modules/common/glyph_features.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/tests/packed_line_image.h"
#include "modules/thai/thai_classes.h"
#include "modules/thai/thai_module.h"
#include "postproc/baseform/prototype_word.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"
#include "word_list_writer.h"

namespace engine::thai {
namespace {

using modules::CharNode;
using modules::LayoutTree;

uint16_t Cls(char16_t code) {
    return ClassOfCode(code);
}

// ---- Classes ------------------------------------------------------------------

TEST(ThaiClasses, EveryClassComesBackFromItsCodes) {
    for (int c = 0; c < kClassCount; ++c) {
        int n = 0;
        const uint16_t* codes = ClassCodes(static_cast<uint16_t>(c), &n);
        ASSERT_NE(codes, nullptr) << c;
        ASSERT_EQ(n, c < 169 ? 1 : c < 617 ? 2 : 3) << c;
        EXPECT_EQ(ClassOfSequence(codes, n), c);
    }
    int n = -1;
    EXPECT_EQ(ClassCodes(kClassCount, &n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST(ThaiClasses, CodesAndSequencesMapToTheirClasses) {
    struct Case {
        std::vector<uint16_t> codes;
        int cls;
    } cases[] = {
        {{'a'}, 0},
        {{' '}, 255},
        {{0x7F}, 255},
        {{0x0E31}, 0},  // a mark has no class of its own
        {{0x0E4E}, 0},
        {{0x0E32}, 146},
        {{0x0E33}, 147},
        {{0x300C}, 96},
        {{0x0E5B}, 168},
        {{0x0E01, 0x0E31}, 169},
        {{0x0E48, 0x0E01}, -1},  // the wrong order
        {{0x0E24, 0x0E34}, -1},  // a consonant without sequences
        {{0x0E01, 0x0E31, 0x0E48}, 617},
        {{0x0E2E, 0x0E39, 0x0E49}, 1108},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassOfSequence(c.codes.data(), static_cast<int>(c.codes.size())), c.cls) << c.codes[0];
    const uint16_t pair[] = {0x0E01, 0x0E48};
    const int16_t cls = ClassOfSequence(pair, 2);
    ASSERT_GT(cls, 168);
    int n = 0;
    EXPECT_EQ(ClassCodes(static_cast<uint16_t>(cls), &n)[1], 0x0E48);
}

TEST(ThaiClasses, TablesOfTheStagesHoldTheirValues) {
    // A consonant with a body and a tone mark reaches the top; with a mark
    // below it goes under the baseline.
    const uint16_t toned[] = {0x0E01, 0x0E48}, below[] = {0x0E01, 0x0E38};
    EXPECT_EQ(ClassPositionFlags(static_cast<uint16_t>(ClassOfSequence(toned, 2))), 0x6);
    EXPECT_EQ(ClassPositionFlags(static_cast<uint16_t>(ClassOfSequence(below, 2))), 0xA);
    EXPECT_EQ(ClassPositionFlags(Cls('-')), 0x232);
    EXPECT_EQ(kClassKindTable[157], 1);  // Thai digits are letters to the mask
    EXPECT_EQ(kClassCategoryTable[157], 8);
    EXPECT_EQ(kClassCategoryTable[900], 1);
    EXPECT_EQ(OutputClassByte(kClassDigitShapeTable, Cls('|')), 2);
    EXPECT_EQ(OutputClassByte(kClassDigitShapeTable, 900), 0);
}

TEST(ThaiClasses, ALaterLookAlikeGroupWins) {
    const modules::LangModule& m = ThaiModule::State();
    // The apostrophe stands in two groups: its own row is the later one's.
    EXPECT_EQ(m.lookAlikeCount[84], 2);
    EXPECT_TRUE(m.IsLookAlike(84, 87));
    EXPECT_TRUE(m.IsLookAlike(84, 91));
    EXPECT_FALSE(m.IsLookAlike(84, 11));
    EXPECT_EQ(m.lookAlikeCount[11], 5);
    EXPECT_TRUE(m.IsLookAlike(11, 84));
    EXPECT_TRUE(m.IsLookAlike(146, 154));  // SARA AA, LAKKHANGYAO
    EXPECT_FALSE(m.IsLookAlike(169, 170));
}

// ---- The wide writer --------------------------------------------------------------

struct Line {
    LayoutTree tree;
    CharNode* line = nullptr;
    Line() {
        LayoutTree::Create(&tree, 100, 50);
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 39, 4000, 0}, 0);
    }
    ~Line() { LayoutTree::Destroy(&tree); }
    CharNode* Add(int left, int right, int top, int bottom, int cls, uint16_t distance = 100) {
        CharNode* last = line->firstChild;
        while (last && last->next) last = last->next;
        CharNode* n = LayoutTree::InsertChar(&tree, line, last, nullptr,
                                             {static_cast<int16_t>(left), static_cast<int16_t>(top),
                                              static_cast<int16_t>(right), static_cast<int16_t>(bottom)},
                                             0);
        if (cls < 0) {
            n->space = 1;
        } else {
            n->candidateCount = 1;
            n->classes[0] = static_cast<uint16_t>(cls);
            n->distances[0] = distance;
        }
        return n;
    }
};

struct Entry {
    uint16_t code, confidence;
    int16_t left, right, top, bottom;
};

std::vector<Entry> Entries(const uint8_t* buffer) {
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(buffer[at] | (buffer[at + 1] << 8)); };
    std::vector<Entry> out;
    for (int i = 0; i < u16(0); ++i) {
        const size_t e = 2 + 12 * static_cast<size_t>(i);
        out.push_back({u16(e), u16(e + 2), static_cast<int16_t>(u16(e + 4)), static_cast<int16_t>(u16(e + 6)),
                       static_cast<int16_t>(u16(e + 8)), static_cast<int16_t>(u16(e + 10))});
    }
    return out;
}

TEST(ThaiWriter, SequencesExpandInOrderSpacesAreThirtyTwoAndRowsFlip) {
    Line l;
    l.Add(0, 9, 30, 5, 169, 4095);
    l.Add(10, 14, 30, 5, -1);
    l.Add(15, 24, 35, 0, 617, 4096);
    l.Add(25, 30, 20, 5, Cls('a'), 64);
    std::vector<uint8_t> buffer(modules::kWideLineResultBytes, 0xAB);
    modules::WriteWideLineResult(buffer.data(), l.line, 40, ClassCodes);
    const std::vector<Entry> e = Entries(buffer.data());
    ASSERT_EQ(e.size(), 7u);
    const uint16_t codes[] = {0x0E01, 0x0E31, 32, 0x0E01, 0x0E31, 0x0E48, 'a'};
    const uint16_t confidences[] = {127, 127, 0, 0xFFFF, 0xFFFF, 0xFFFF, 2};
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].code, codes[i]) << i;
        EXPECT_EQ(e[i].confidence, confidences[i]) << i;
    }
    EXPECT_EQ(e[0].top, 40 - 1 - 30);
    EXPECT_EQ(e[0].bottom, 40 - 1 - 5);
    EXPECT_EQ(e[1].left, 0);
    EXPECT_EQ(e[1].right, 9);
    EXPECT_EQ(e[2].left, 10);
}

TEST(ThaiWriter, StopsAtFiveHundredTwelveEntriesInsideACluster) {
    Line l;
    // 170 three-code glyphs give 510 entries; the next one is cut after two.
    for (int i = 0; i < 172; ++i) l.Add(i * 10, i * 10 + 8, 30, 0, 617);
    std::vector<uint8_t> buffer(modules::kWideLineResultBytes, 0);
    modules::WriteWideLineResult(buffer.data(), l.line, 40, ClassCodes);
    const std::vector<Entry> e = Entries(buffer.data());
    ASSERT_EQ(e.size(), 512u);
    EXPECT_EQ(e[510].code, 0x0E01);
    EXPECT_EQ(e[511].code, 0x0E31);
    EXPECT_EQ(e[511].left, 1700);
}

// ---- Word list -------------------------------------------------------------------

std::u16string U(const char* utf8) {
    return wordlists::FromUtf8(utf8);
}

std::vector<uint16_t> Z(const std::u16string& s) {
    std::vector<uint16_t> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

class ThaiWordList : public ::testing::Test {
protected:
    void SetUp() override {
        ThaiModule::Close();
        OcrSetResourcePath((dir.path().string() + "/").c_str());
    }
    void TearDown() override {
        ThaiModule::Close();
        OcrSetResourcePath("");
    }
    void Write(const std::string& bytes) { std::ofstream(dir.path() / "dict_th.dat", std::ios::binary) << bytes; }
    testkit::TempDir dir{"thai-lists"};
};

const std::u16string kTwenty = u"abcdefghijklmnopqrst";

TEST_F(ThaiWordList, LooksUpWordsOfTwoToTwentyUnitsInAnyLatinCase) {
    Write(wordlists::WideBytes({U("ภาษา"), u"ab", u"abcd", kTwenty, kTwenty + u"u"}));
    EXPECT_EQ(ThaiModule::LookupWord(Z(u"ab").data()), kThaiNoWordList);  // not open yet
    ASSERT_EQ(ThaiModule::Open(2), 1);
    struct Case {
        std::u16string word;
        int16_t result;
    } cases[] = {
        {u"a", kThaiWordNotFound},
        {u"ab", kThaiWordFound},
        {u"ABCD", kThaiWordFound},
        {u"abce", kThaiWordNotFound},
        {U("ภาษา"), kThaiWordFound},
        {kTwenty, kThaiWordFound},
        {kTwenty + u"u", kThaiWordNotFound},  // 21 units: never looked up
        {u"abc", kThaiNoWordList},            // no words of three units
        {u"", kThaiWordNotFound},
    };
    for (const Case& c : cases) EXPECT_EQ(ThaiModule::LookupWord(Z(c.word).data()), c.result);
    // The dictionary forms of the engine ask the module.
    uint16_t out[64] = {};
    EXPECT_EQ(DerivePrototypeWord(32, Z(U("ภาษา")).data(), out, 0), 1);
    EXPECT_EQ(out[0], 0x0E20);
    EXPECT_EQ(DerivePrototypeWord(32, Z(u"zzzz").data(), out, 0), 0);
    ThaiModule::Close();
    EXPECT_EQ(ThaiModule::LookupWord(Z(u"ab").data()), kThaiNoWordList);
    EXPECT_EQ(DerivePrototypeWord(32, Z(u"abcd").data(), out, 0), kPrototypeNoWordList);
}

TEST_F(ThaiWordList, AListThatDoesNotFitItsFileCountsAsMissing) {
    std::string bytes = wordlists::WideBytes({u"ab", u"abcd"});
    bytes[4] = static_cast<char>(0x7F);  // the word area beyond the file
    Write(bytes);
    EXPECT_EQ(ThaiModule::LoadDictionary(kThaiWordListIndex), 0);
    EXPECT_EQ(ThaiModule::LoadDictionary(3), 1);  // any other list maps nothing
    EXPECT_EQ(ThaiModule::LookupWord(Z(u"ab").data()), kThaiNoWordList);
    Write(bytes.substr(0, 10));
    EXPECT_EQ(ThaiModule::LoadDictionary(kThaiWordListIndex), 0);
}

TEST(ThaiWordOrder, TheBuilderStoresWordsInTheClassifiersCodeOrder) {
    struct Case {
        std::u16string in;
        bool kept;
        std::u16string out;
    } cases[] = {
        {u"\u0E01\u0E48\u0E34", true, u"\u0E01\u0E34\u0E48"},        // tone typed before the vowel
        {u"\u0E19\u0E49\u0E33", true, u"\u0E19\u0E49\u0E33"},        // SARA AM as it stands
        {u"\u0E19\u0E4D\u0E49\u0E32", true, u"\u0E19\u0E49\u0E33"},  // NIKHAHIT, tone, SARA AA
        {u"\u0E19\u0E49\u0E4D\u0E32", true, u"\u0E19\u0E49\u0E33"},  // tone, NIKHAHIT, SARA AA
        {u"\u0E01\u0E4D\u0E32\u0E01", true, u"\u0E01\u0E33\u0E01"},
        {u"ABc", true, u"abc"},
        {u"a", false, u""},
        {kTwenty, true, kTwenty},
        {kTwenty + u"u", false, u""},
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_EQ(wordlists::EncodeThaiWord(c.in, &out), c.kept);
        if (c.kept) {
            EXPECT_EQ(out, c.out);
        }
    }
}

// ---- Word fixes -------------------------------------------------------------------

TEST_F(ThaiWordList, FoundWordsTakeTheCaseOfMostOfTheirLetters) {
    Write(wordlists::WideBytes({u"abcd", u"abc"}));
    ASSERT_EQ(ThaiModule::Open(2), 1);
    struct Case {
        const char* read;
        const char* fixed;
    } cases[] = {
        {"ABcD", "ABCD"}, {"abCd", "abcd"}, {"Abcd", "Abcd"}, {"aBCd", "ABCD"}, {"ABc", "ABc"}, {"abcD", "abcd"},
    };
    for (const Case& c : cases) {
        Line l;
        for (int i = 0; c.read[i]; ++i) {
            CharNode* n = l.Add(i * 10, i * 10 + 8, 20, 0, Cls(static_cast<uint8_t>(c.read[i])));
            // The other case among the candidates, further.
            const uint16_t other = static_cast<uint16_t>(n->classes[0] < 26 ? n->classes[0] + 26 : n->classes[0] - 26);
            n->candidateCount = 2;
            n->classes[1] = other;
            n->distances[1] = 300;
        }
        ThaiModule::ApplyWordFixes(l.line, 20, false);
        std::string out;
        for (CharNode* n = l.line->firstChild; n; n = n->next) out += static_cast<char>(kClassAlphabet[n->classes[0]]);
        EXPECT_EQ(out, c.fixed) << c.read;
    }
}

// A glyph outside the words of its run takes the reading close behind it
// (a candidate, or a look-alike upper vowel) under which the words of the
// list take in three units more; a glyph inside a word as read stays.
TEST_F(ThaiWordList, GlyphsOutsideWordsTakeTheReadingThatMakesOne) {
    Write(wordlists::WideBytes({U("มือ"), U("มี"), U("ไม่"), U("อยู่"), U("ชื่อ"), U("กา")}));
    ASSERT_EQ(ThaiModule::Open(2), 1);
    const auto seq = [](std::vector<uint16_t> codes) {
        return static_cast<int>(ClassOfSequence(codes.data(), static_cast<int>(codes.size())));
    };
    struct Glyph {
        int cls;
        int other = -1;  // a second candidate at `distance` (the first at 100)
        uint16_t distance = 0;
    };
    struct Case {
        const char* what;
        std::vector<Glyph> read;
        std::vector<int> fixed;
    } cases[] = {
        {"SARA II for SARA UEE",
         {{seq({0x0E0A, 0x0E35, 0x0E48})}, {Cls(0x0E2D)}},
         {seq({0x0E0A, 0x0E37, 0x0E48}), Cls(0x0E2D)}},
        {"inside words as read",
         {{Cls(0x0E44)},
          {seq({0x0E21, 0x0E48})},
          {seq({0x0E21, 0x0E35})},
          {Cls(0x0E2D)},
          {seq({0x0E22, 0x0E39, 0x0E48})}},
         {Cls(0x0E44), seq({0x0E21, 0x0E48}), seq({0x0E21, 0x0E35}), Cls(0x0E2D), seq({0x0E22, 0x0E39, 0x0E48})}},
        {"a candidate close behind",
         {{seq({0x0E0B, 0x0E37, 0x0E48}), seq({0x0E0A, 0x0E37, 0x0E48}), 110}, {Cls(0x0E2D)}},
         {seq({0x0E0A, 0x0E37, 0x0E48}), Cls(0x0E2D)}},
        {"a candidate too far behind",
         {{seq({0x0E0B, 0x0E37, 0x0E48}), seq({0x0E0A, 0x0E37, 0x0E48}), 150}, {Cls(0x0E2D)}},
         {seq({0x0E0B, 0x0E37, 0x0E48}), Cls(0x0E2D)}},
        {"a word of two units is too little",
         {{Cls(0x0E01)}, {Cls(0x0E1A), Cls(0x0E32), 105}},
         {Cls(0x0E01), Cls(0x0E1A)}},
    };
    for (const Case& c : cases) {
        Line l;
        int x = 0;
        for (const Glyph& g : c.read) {
            CharNode* n = l.Add(x, x + 8, 20, 0, g.cls);
            x += 10;
            if (g.other < 0) continue;
            n->candidateCount = 2;
            n->classes[1] = static_cast<uint16_t>(g.other);
            n->distances[1] = g.distance;
        }
        ThaiModule::ChooseReadingsByWords(l.line);
        std::vector<int> out;
        for (CharNode* n = l.line->firstChild; n; n = n->next) out.push_back(n->classes[0]);
        EXPECT_EQ(out, c.fixed) << c.what;
    }
}

// With the word list open, MAI CHATTAWA before SARA AA stays where the list
// takes in more of the word as read ("เป๋า"), and gives way to SARA AM
// otherwise ("ตำรา").
TEST_F(ThaiWordList, MaiChattawaBeforeSaraAaStaysInAListedWord) {
    Write(wordlists::WideBytes({U("เป๋า"), U("ตำรา")}));
    ASSERT_EQ(ThaiModule::Open(2), 1);
    const auto seq = [](std::vector<uint16_t> codes) {
        return static_cast<uint16_t>(ClassOfSequence(codes.data(), static_cast<int>(codes.size())));
    };
    const uint16_t saraAa = Cls(0x0E32), saraAm = Cls(0x0E33);
    struct Case {
        std::vector<uint16_t> read;  // the glyphs; the one with MAI CHATTAWA at `at`
        int at;
        bool am;
    } cases[] = {
        {{Cls(0x0E40), seq({0x0E1B, 0x0E4B}), saraAa}, 1, false},
        {{seq({0x0E15, 0x0E4B}), saraAa, Cls(0x0E23), saraAa}, 0, true},
        {{Cls(0x0E40), seq({0x0E01, 0x0E4B}), saraAa}, 1, true},  // no word either way
    };
    for (const Case& c : cases) {
        Line l;
        std::vector<CharNode*> nodes;
        for (size_t i = 0; i < c.read.size(); ++i)
            nodes.push_back(l.Add(static_cast<int>(i) * 20, static_cast<int>(i) * 20 + 15, 19, 0, c.read[i]));
        ThaiModule::PreferNikhahit(l.line);
        EXPECT_EQ(nodes[static_cast<size_t>(c.at) + 1]->classes[0], c.am ? saraAm : saraAa) << c.at;
    }
}

TEST(ThaiWordFixes, LakkhangyaoLevelWithItsConsonantIsSaraAa) {
    struct Case {
        int bottom;      // of the LAKKHANGYAO; the consonant's is 10
        bool candidate;  // SARA AA among its candidates (else a digit is)
        bool saraAa;
    } cases[] = {{10, true, true}, {12, true, true}, {3, true, false}, {10, false, true}, {3, false, false}};
    for (const Case& c : cases) {
        Line l;
        l.Add(0, 15, 30, 10, Cls(0x0E01));
        CharNode* p = l.Add(17, 22, 30, c.bottom, Cls(0x0E45));
        p->candidateCount = 2;
        p->classes[1] = c.candidate ? Cls(0x0E32) : Cls('7');
        p->distances[1] = 500;
        ThaiModule::ApplyWordFixes(l.line, 20, false);
        EXPECT_EQ(p->classes[0], c.saraAa ? Cls(0x0E32) : Cls(0x0E45)) << c.bottom << " " << c.candidate;
    }
}

// ---- Stages on hand-built glyphs ----------------------------------------------------

TEST(ThaiStages, FragmentedLinesAreMendedOrGivenUp) {
    struct Case {
        int components, width, result;
    } cases[] = {{10, 11, 0}, {11, 11, 1}, {11, 105, 1}, {11, 106, 0}, {11, 10, 2}, {3, 2, 2}};
    for (const Case& c : cases) {
        Line l;
        for (int i = 0; i < c.components; ++i) l.Add(0, 0, 1, 0, 0);
        l.line->left = 0;
        l.line->right = static_cast<int16_t>(c.width - 1);
        EXPECT_EQ(ThaiModule::CheckFragmentation(l.line), c.result) << c.components << " in " << c.width;
    }
}

TEST(ThaiStages, GlyphSizeFromTheHeightHistogram) {
    struct Case {
        std::vector<std::pair<int, int>> glyphs;  // height, count (width two thirds of the height)
        int height;
    } cases[] = {
        {{{20, 12}}, 21},
        {{{20, 12}, {30, 10}}, 31},  // ten tall glyphs: the second peak
        {{{20, 12}, {30, 3}}, 21},   // too few tall glyphs
        {{{9, 6}, {2, 2}}, 2},       // nothing counted: the one- or two-pixel glyphs
        {{{9, 6}}, 1},
    };
    for (const Case& c : cases) {
        Line l;
        int x = 0;
        for (const auto& [h, count] : c.glyphs)
            for (int i = 0; i < count; ++i, x += 30) l.Add(x, x + std::max(1, 2 * h / 3) - 1, h - 1, 0, 0);
        uint16_t w = 0, h = 0;
        ThaiModule::EstimateGlyphSize(l.line, &w, &h);
        EXPECT_EQ(h, c.height);
    }
}

TEST(ThaiStages, ShapeCodesOfGlyphsAgainstTheLine) {
    struct Case {
        int w, h, code;
    } cases[] = {{10, 20, 0}, {3, 20, kShapeNarrow}, {12, 5, kShapeDash}, {4, 4, kShapeDot}};
    for (const Case& c : cases) EXPECT_EQ(ThaiModule::ShapeCode(c.w, c.h, 14, 20), c.code);
    std::vector<uint16_t> classes(kClassCount);
    const std::vector<uint8_t> kinds(kClassKindTable.begin(), kClassKindTable.end());
    EXPECT_EQ(ThaiModule::SelectCandidateClasses(kShapeDot, classes.data(), kinds.data(), 4), 8);
    EXPECT_EQ(ThaiModule::SelectCandidateClasses(kShapeDot, classes.data(), kinds.data(), 1), 0);
    EXPECT_EQ(ThaiModule::SelectCandidateClasses(kShapeDash, classes.data(), kinds.data(), 4), 10);
    EXPECT_EQ(ThaiModule::SelectCandidateClasses(0, classes.data(), kinds.data(), 2), 10);  // the ASCII digits
    const int narrow = ThaiModule::SelectCandidateClasses(kShapeNarrow, classes.data(), kinds.data(), 1 | 8);
    for (int i = 0; i < narrow; ++i) EXPECT_TRUE(ClassPositionFlags(classes[static_cast<size_t>(i)]) & 0x40);
}

TEST(ThaiStages, ReRankingByPosition) {
    struct Case {
        uint16_t first, other;
        uint16_t d0, d1;
        uint16_t category;
        uint8_t mark;
        bool moves;
    } cases[] = {
        {Cls('a'), Cls('A'), 1000, 1001, 0x4, 128, false},  // lower case never gives way to upper case
        {Cls('e'), Cls('b'), 1000, 1200, 0x4, 128, false},  // factor 12: 12,000 is not above 12,000
        {Cls('o'), Cls('b'), 1000, 1200, 0x4, 128, true},   // a loose-size class: factor 14
        {Cls('e'), Cls('b'), 1000, 1000, 0x2, 0, false},    // the first class fits
    };
    for (const Case& c : cases) {
        CharNode n{};
        n.candidateCount = 2;
        n.classes[0] = c.first, n.classes[1] = c.other;
        n.distances[0] = c.d0, n.distances[1] = c.d1;
        n.positionFlags = c.category;
        n.positionSource = c.mark;
        ThaiModule::CheckCandidatePosition(&n);
        EXPECT_EQ(n.classes[0], c.moves ? c.other : c.first) << c.first << " " << c.other;
    }
}

// A glyph bitmap (0 ink, bottom row first) from rows drawn top row first.
struct DrawnGlyph {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    explicit DrawnGlyph(const std::vector<std::string>& rows) {
        height = static_cast<int>(rows.size());
        width = static_cast<int>(rows[0].size());
        pixels.assign(static_cast<size_t>(width) * height, 255);
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x)
                if (rows[static_cast<size_t>(r)][static_cast<size_t>(x)] == '#')
                    pixels[static_cast<size_t>(height - 1 - r) * width + x] = 0;
    }
    modules::GlyphRecord record() const {
        return {static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, pixels.data()};
    }
    // The glyph as a letter part at the given place (0 body, 1 above, 2 below).
    ThaiModule::PartImage part(uint8_t place = 0) const {
        ThaiModule::PartImage p;
        p.pixels = pixels;
        p.width = static_cast<uint16_t>(width);
        p.height = static_cast<uint16_t>(height);
        p.place = place;
        return p;
    }
};

TEST(ThaiStages, TrialGlyphsAreCroppedScoredAndClassified) {
    // Columns 1-2 hold ink on rows 1-3 (from the bottom); column 4 none.
    const DrawnGlyph g({"#.....", "......", ".#....", "..#...", ".##..#", "......"});
    BoxRect box{10, 25, 15, 20};
    modules::line_support::NodeBitmap piece = ThaiModule::CropGlyphColumns(g.pixels.data(), &box, 6, 6, 1, 2);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(box.bottom, 21);
    EXPECT_EQ(box.top, 23);
    EXPECT_EQ(box.left, 10);                            // left and right are the caller's
    const uint8_t expected[] = {0, 0, 255, 0, 0, 255};  // rows 1-3, columns 1-2
    EXPECT_EQ(std::memcmp(piece.get(), expected, sizeof expected), 0);
    BoxRect blank{10, 25, 15, 20};
    EXPECT_NE(ThaiModule::CropGlyphColumns(g.pixels.data(), &blank, 6, 6, 3, 4), nullptr);
    EXPECT_EQ(blank.bottom, 20);  // no ink: the rows stay
    EXPECT_EQ(blank.top, 25);
    EXPECT_EQ(ThaiModule::CropGlyphColumns(g.pixels.data(), &blank, 6, 6, 4, 6), nullptr);  // beyond the row
    EXPECT_EQ(ThaiModule::CropGlyphColumns(g.pixels.data(), &blank, 6, 6, 3, 2), nullptr);

    // Below the baseline (0x8): "p" fits, "a" and "e" do not.
    const uint16_t fits[] = {Cls('a'), Cls('p')}, none[] = {Cls('a'), Cls('e')};
    const uint16_t distances[] = {1000, 1300}, far[] = {40000, 41000};
    EXPECT_EQ(ThaiModule::DistanceOfFirstMatching(fits, distances, 2, 0x8), 1300);
    EXPECT_EQ(ThaiModule::DistanceOfFirstMatching(none, distances, 2, 0x8), 2000);
    EXPECT_EQ(ThaiModule::DistanceOfFirstMatching(none, far, 2, 0x8), 0xFFFF);
    EXPECT_EQ(ThaiModule::DistanceOfFirstMatching(none, distances, 2, 0), 1000);

    // A dot-sized glyph tries only the marks: none with a letters-only mask.
    modules::LineContext context;
    ASSERT_TRUE(ThaiModule::CreateClassifiers(&context));
    const std::vector<uint8_t> kinds(kClassKindTable.begin(), kClassKindTable.end());
    const DrawnGlyph dot({"###", "###", "###"});
    modules::CandidateList list;
    list.count = 7;
    EXPECT_FALSE(ThaiModule::ClassifyBitmap(context, dot.pixels.data(), {0, 2, 2, 0}, &list, 20, 30, kinds.data(), 1));
    EXPECT_EQ(list.count, 7);  // untouched
    ASSERT_TRUE(ThaiModule::ClassifyBitmap(context, dot.pixels.data(), {0, 2, 2, 0}, &list, 20, 30, kinds.data(), 4));
    EXPECT_EQ(list.status, 1u);
    for (int i = 0; i < list.count; ++i) EXPECT_EQ(kClassKindTable[list.classes[i]] & 4, 4) << i;
    EXPECT_FALSE(ThaiModule::ClassifyBitmap(context, dot.pixels.data(), {5, 2, 4, 0}, &list, 20, 30, kinds.data(), 4));
    ThaiModule::DestroyClassifiers(&context);
}

TEST(ThaiStages, TheSmallMarkTestAllowsOneMorePixel) {
    modules::LineMetrics rows;
    rows.top = 40, rows.xHeight = 30, rows.baseline = 10, rows.descender = 0;
    // Typical width 20, height 20: (20 + 1) / 2 = 10 rows of extent for the
    // template, 11 for the module.
    struct Case {
        int height;
        bool templateMark, thaiMark;
    } cases[] = {{10, true, true}, {11, false, true}, {12, false, false}};
    for (const Case& c : cases) {
        const int top = 36, bottom = top - c.height + 1;
        EXPECT_EQ((modules::ClassifyBoxPosition(0, top, 4, bottom, rows, 20, 20, false) & 0x10) != 0, c.templateMark)
            << c.height;
        EXPECT_EQ((ThaiModule::BoxPosition(0, top, 4, bottom, rows, 20, 20, false) & 0x10) != 0, c.thaiMark)
            << c.height;
    }
}

TEST(ThaiStages, ANoiseStripStartsBackOverTheMarksReachingIntoIt) {
    auto node = [](int left, int right, int top, int bottom) {
        CharNode n{};
        n.left = static_cast<int16_t>(left), n.right = static_cast<int16_t>(right);
        n.top = static_cast<int16_t>(top), n.bottom = static_cast<int16_t>(bottom);
        return n;
    };
    struct Case {
        CharNode a, b, c;
        size_t start;
    } cases[] = {
        // A mark over the strip's first glyph: back over it and the glyph
        // before, whose right edge lies within th / 2 of that glyph's left.
        {node(0, 10, 20, 0), node(12, 20, 32, 24), node(15, 30, 20, 0), 0},
        {node(0, 3, 20, 0), node(12, 20, 32, 24), node(15, 30, 20, 0), 1},
        // A neighbour sharing the first glyph's rows, or not reaching it.
        {node(0, 10, 20, 0), node(12, 20, 20, 2), node(15, 30, 20, 0), 2},
        {node(0, 10, 20, 0), node(12, 14, 32, 24), node(15, 30, 20, 0), 2},
    };
    for (Case& c : cases) {
        const std::vector<CharNode*> children = {&c.a, &c.b, &c.c};
        EXPECT_EQ(ThaiModule::StripStart(children, 2, 20), c.start);
        EXPECT_EQ(ThaiModule::StripStart(children, 0, 20), 0u);
    }
}

TEST(ThaiStages, AClusterIsCutIntoItsBodyAndTheMarksStandingApart) {
    struct Case {
        std::vector<std::string> rows;
        std::vector<int> places, widths;  // of the images in code order; none: no cut
    } cases[] = {
        // A tone mark over a vowel over the body: the vowel first.
        {{"....##.", "....##.", ".......", ".#####.", ".......", "#######", "#.....#", "#.....#", "#######"},
         {0, 1, 1},
         {7, 5, 2}},
        // A vowel under the body and a tone mark over it: below first.
        {{"...#...", "...#...", ".......", "#######", "#.....#", "#######", ".......", "..###.."},
         {0, 2, 1},
         {7, 3, 1}},
        // A bold vowel with a tone mark touching it outweighs the small
        // consonant under it: the consonant is still the body.
        {{"..######.", "#########", "#########", ".........", "..#####..", "..#...#..", "..#####.."}, {0, 1}, {5, 9}},
        // A heavy vowel under a light consonant is far lower than it: below.
        {{"#######", "#.....#", "#.....#", "#######", ".......", "..#####", "..#####"}, {0, 2}, {7, 5}},
        // Three marks are more than a class holds; a glyph of one part has none.
        {{"...#...", ".......", ".#####.", ".......", "#######", "#.....#", "#######", ".......", "..###.."}, {}, {}},
        {{"####", "#..#", "####"}, {}, {}},
    };
    std::vector<ThaiModule::PartImage> images;
    for (const Case& c : cases) {
        const DrawnGlyph g(c.rows);
        bool doubtful = true;
        const bool cut = ThaiModule::CutClusterParts(g.record(), false, &images, &doubtful);
        ASSERT_EQ(cut, !c.places.empty()) << c.rows[0];
        EXPECT_FALSE(doubtful);
        if (!cut) continue;
        ASSERT_EQ(images.size(), c.places.size());
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].place, c.places[i]) << c.rows[0] << " " << i;
            EXPECT_EQ(images[i].width, c.widths[i]) << c.rows[0] << " " << i;
        }
    }
    // A part beside the body's upper rows may be a mark over a tall
    // consonant or a stroke of the consonant: the caller says which.
    const DrawnGlyph hooked({"......##", "......##", "#####.##", "#...#.##", "#...#.##", "#...#...", "#...#...",
                             "#...#...", "#...#...", "#####..."});
    bool doubtful = false;
    EXPECT_FALSE(ThaiModule::CutClusterParts(hooked.record(), false, &images, &doubtful));
    EXPECT_TRUE(doubtful);
    ASSERT_TRUE(ThaiModule::CutClusterParts(hooked.record(), true, &images, &doubtful));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].place, 1);
}

// MAI THO and THANTHAKHAT standing apart, each with one loop: MAI THO's
// loop is its head over its foot, THANTHAKHAT's hangs under its stroke.
// A reading of the other mark gives way to the one drawn when that is
// ranked; a mark without a hole (a loopless face's) keeps its reading.
TEST(ThaiStages, ALoopUnderItsStrokeTellsThanthakhatFromMaiTho) {
    const std::vector<std::string> thanthakhat = {"....#####", "...#####.", "...#..#..", "...####..", ".........",
                                                  "#########", "#.......#", "#.......#", "#.......#", "#########"};
    const std::vector<std::string> maiTho = {"...####..", "...#..#..", "...####.#", "....#####", ".........",
                                             "#########", "#.......#", "#.......#", "#.......#", "#########"};
    const std::vector<std::string> loopless = {"....#####", "...#####.", "...##....", "...###...", ".........",
                                               "#########", "#.......#", "#.......#", "#.......#", "#########"};
    const uint16_t kKoKai = 0x0E01, kMaiTho = 0x0E49, kThanthakhat = 0x0E4C;
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        uint16_t read, other, first;
    } cases[] = {
        {"THANTHAKHAT read MAI THO", &thanthakhat, kMaiTho, kThanthakhat, kThanthakhat},
        {"MAI THO read THANTHAKHAT", &maiTho, kThanthakhat, kMaiTho, kMaiTho},
        {"THANTHAKHAT kept", &thanthakhat, kThanthakhat, kMaiTho, kThanthakhat},
        {"a mark without a loop", &loopless, kMaiTho, kThanthakhat, kMaiTho},
    };
    for (const auto& c : cases) {
        const DrawnGlyph glyph(*c.rows);
        const uint16_t read[] = {kKoKai, c.read}, other[] = {kKoKai, c.other}, first[] = {kKoKai, c.first};
        ASSERT_GE(ClassOfSequence(read, 2), 0);
        ASSERT_GE(ClassOfSequence(other, 2), 0);
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, 2));
        list.classes[1] = static_cast<uint16_t>(ClassOfSequence(other, 2));
        list.distances[0] = 900, list.distances[1] = 950;
        ThaiModule::CheckToneApart(glyph.record(), &list);
        EXPECT_EQ(list.classes[0], ClassOfSequence(first, 2)) << c.what;
    }
}

// Whole glyphs read as the module reads a node (the classifier and every
// check after it). A bold vowel with a tone mark touching it is heavier than
// CHO CHAN under it, yet the head checks judge the consonant, not the marks.
// HO NOKHUK's flag touching the vowel takes the vowel into the body: the
// parts then name no vowel, and the whole glyph's reading is kept. CHO
// CHAN's head over its thin right side and RO RUA's over its thin left one
// are no vowel on a neck: their parts' reading still counts. A tone mark
// whose feet touch the vowel is cut off above its feet, not through them.
TEST(ThaiStages, WholeGlyphsReadWithMarksOnAndOverTheirConsonant) {
    const std::vector<std::string> choChanUeMaiTri = {
        ".......##.##....", "......#######..#", "......#..#..#..#", "......###...####", "......#.#..####.",
        ".......######...", "........####....", ".......##..##...", "...######..##...", "..##########....",
        ".###....###.....", "##........##....", "########..##....", "...##########...", "................",
        "................", "................", "....#####.......", "..#########.....", ".###.....###....",
        ".##........##...", "##...###...##...", "##...####...#...", "....##..#...#...", "....##..##..#...",
        ".....#####..#...", ".....#####..#...", ".........#.##...", ".........#.##...", ".........###....",
        ".........###....", ".........###....", "..........##....", "..........##...."};
    const std::vector<std::string> hoNokhukIiMaiTho = {
        ".......##.....", "......#.#.....", "......#.##..##", ".......##..##.", "......######..",
        "..............", "..............", "..####...##...", ".##..###.##...", "##....#####...",
        "###########...", ".........##...", "...########...", "..##....###...", "..#......##...",
        "..........#...", "..........#...", "...##.....#...", "..##.#....#...", "..##.#....#...",
        "..###.....#...", "..#.......#...", "..#.......#...", "..#.......#...", "..#########..."};
    const std::vector<std::string> hoNokhukUeeMaiEk = {
        "........##.", "........##.", "........##.", "........##.", "........##.", "...........", "...........",
        "..###..#..#", ".#..##.##.#", "##...####.#", "###########", ".........##", "...########", "..##....###",
        "..#......##", "..........#", "..........#", "...##.....#", "..##.#....#", "..##.#....#", "..###.....#",
        "..#.......#", "..#.......#", "..#.......#", "..#########"};
    const std::vector<std::string> choChanMaiHanAkat = {
        "....####....##", "....#..#....##", "....####...##.", "....########..", "......#####...", "..............",
        "...######.....", ".#########....", "###.....###...", "#........###..", "..........##..", "..###.....##..",
        ".#####....##..", ".##.##....##..", ".#...##...##..", ".##.###...##..", ".######...##..", "..#####...##..",
        "....###...##..", ".....##..###..", ".....######...", "......####...."};
    const std::vector<std::string> roRuaMaiEk = {
        "............###.", "............###.", "............###.", "............###.", "............###.",
        "............###.", "............###.", "................", "................", ".....########...",
        "...############.", ".####......####.", ".##...........#.", "###.............", "###########.....",
        "##############..", "..........#####.", ".............##.", ".............##.", ".............###",
        "..........######", ".........#######", ".........#...###", ".........#...##.", ".........#...##.",
        ".........#####..", "..........###..."};
    // MAI TRI's feet touch SARA UE's loop: the row of least ink runs through
    // the feet, and cut there the vowel keeps a speck of the tone mark.
    const std::vector<std::string> doDekUeMaiTri = {
        ".......##.###.#", "......###...#.#", "......##.#..###", "......#..#..###", ".......##...#..",
        "...####..##....", "..#....###.#...", ".#......##.#...", "#######.###....", ".......###.....",
        "...............", "...#####.......", "..##....##.....", ".##......##....", "##.......##....",
        "##..###..##....", "##..#..#.##....", "##.##..#.##....", "##..####.##....", ".##..##..##....",
        ".##.##...##....", ".####....##....", ".###.....##....", ".###.....##...."};
    // SARA UEE's right tip standing apart from the arc, MAI THO touching it:
    // a piece of the vowel of its own, yet no speck of the tone mark.
    const std::vector<std::string> doDekUeeMaiTho = {
        "........##.#", "........##..", "........###.", "........##..", ".......##.#.", ".......##.##", ".#####.#..##",
        "##...###..#.", "###..###....", ".###...#....", "............", ".......###..", "......##.##.", ".....##...#.",
        ".....#....#.", "....##....##", "...##.....##", "...##.....##", "...####...##", "..##.##...##", "..#####...##",
        "..#...#...##", "..#...#...##", "...#.#.....#", "...##......."};
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"CHO CHAN under SARA UE with MAI TRI touching it", &choChanUeMaiTri, {0x0E08, 0x0E36, 0x0E4A}},
        {"DO DEK under SARA UE with MAI TRI's feet on its loop", &doDekUeMaiTri, {0x0E14, 0x0E36, 0x0E4A}},
        {"DO DEK under SARA UEE with its right tip apart, MAI THO touching it",
         &doDekUeeMaiTho,
         {0x0E14, 0x0E37, 0x0E49}},
        {"HO NOKHUK's flag touching SARA II, MAI THO apart", &hoNokhukIiMaiTho, {0x0E2E, 0x0E35, 0x0E49}},
        {"HO NOKHUK's flag touching SARA UEE, MAI EK apart", &hoNokhukUeeMaiEk, {0x0E2E, 0x0E37, 0x0E48}},
        {"CHO CHAN's head on its right side, MAI HAN-AKAT apart", &choChanMaiHanAkat, {0x0E08, 0x0E31}},
        {"RO RUA's head on its left side, MAI EK apart", &roRuaMaiEk, {0x0E23, 0x0E48}},
    };
    modules::LineContext context;
    ASSERT_TRUE(ThaiModule::CreateClassifiers(&context));
    for (const auto& c : cases) {
        const DrawnGlyph glyph(*c.rows);
        modules::CandidateList list;
        ASSERT_GT(ThaiModule::ClassifyGlyph(context, glyph.record(), &list, kClassKindTable.data(), 0xFF), 0) << c.what;
        EXPECT_EQ(list.classes[0], ClassOfSequence(c.codes.data(), static_cast<int>(c.codes.size()))) << c.what;
    }
    ThaiModule::DestroyClassifiers(&context);
}

// The upper vowels of one arc told by what stands at its right end, the
// stroke joined to the arc or apart from it; the rest is left to the
// classifier.
TEST(ThaiStages, UpperVowelShapesTellSaraIIiUeAndUeeApart) {
    const struct {
        std::vector<std::string> rows;
        uint16_t code;
    } cases[] = {
        // SARA I: the arc comes down to the right end; a flat arc.
        {{"...######...", "..###...###.", ".##......###", ".##.......##", "############"}, 0x0E34},
        {{"############", "############"}, 0x0E34},
        // SARA II: the stroke apart from the arc, as high as it; joined to
        // the arc and rising above it.
        {{"...######..#", "..###...##.#", ".##......###", ".##.......##", "############"}, 0x0E35},
        {{"......##.", "......##.", ".#######.", "##.....#.", "###....#.", "....###.#", ".......##"}, 0x0E35},
        // SARA UE: a loop at the end, over the arc or level with its top
        // (the bowl under the arc is no loop).
        {{"......##.", ".....#.#.", ".#######.", "##.....#.", "####...#.", "....###.#", ".......##"}, 0x0E36},
        {{"...####..###", "..##...###.#", ".##.....##.#", "#######..###", ".......####."}, 0x0E36},
        // A round loop wider than its top, the bowl under the arc closed.
        {{".............##..", "..........#######", "..........#.....#", "...####...#.....#", "..##..#####.....#",
          ".##.......#######", "##..............#", "#################"},
         0x0E36},
        // A thin face at 20 px: the loop's outer side broken by one pixel.
        {{".......##", "......#.#", "..#####..", "##....###", "######.#.", "......##."}, 0x0E36},
        {{"..####...##.", ".##...#.#..#", ".##....##...", "##.....##..#", "###########."}, 0x0E36},
        // SARA UEE: two stroke tips, joined to the arc or on it.
        {{"....#.##.", "...##.##.", ".#######.", "##.....#.", "####...#.", "....###.#", ".......##"}, 0x0E37},
        {{".................#", "....######...#..##", "..#########.##..##", ".####.....####..##", "####........###.##",
          "##################"},
         0x0E37},
        // SARA I at 16 px: the arc's flat top from the left half on, over the
        // bowl its base closes, is no loop (and too wide for a stroke).
        {{"..#####.", ".##...##", "##.....#", "########"}, 0},
        // A wide top at the end with no hole under it; too narrow to tell.
        {{".......####", "...########", "..##...####", ".##.....###", "#######..##"}, 0},
        {{"#.#", "###"}, 0},
    };
    for (const auto& c : cases) {
        const ThaiModule::PartImage image = DrawnGlyph(c.rows).part(1);
        EXPECT_EQ(ThaiModule::ReadUpperVowelShape(image), c.code) << c.rows[0];
    }
    // A vowel cut off at a stem's left edge: the gap in its last column is
    // where the arc met the stem, and nothing is closed there.
    const ThaiModule::PartImage cut =
        DrawnGlyph({".......##", "......#.#", "..#####..", "##....###", "######.#.", "......##."}).part(1);
    EXPECT_NE(ThaiModule::ReadUpperVowelShape(cut, nullptr, true), 0x0E36);
    // What the shape puts first over the mark set's reading: a loop does not
    // overturn SARA UEE (its tips joined at the top enclose a hole too).
    const struct {
        uint16_t first, shape, put;
    } overrides[] = {
        {0x0E37, 0x0E36, 0},      {0x0E35, 0x0E36, 0x0E36}, {0x0E36, 0x0E37, 0x0E37},
        {0x0E37, 0x0E35, 0x0E35}, {0x0E35, 0x0E34, 0x0E34}, {0x0E34, 0, 0},
    };
    for (const auto& c : overrides)
        EXPECT_EQ(ThaiModule::UpperVowelOfShape(c.first, c.shape), c.put) << std::hex << c.first << " " << c.shape;
}

// A hole at the arc's end overturns a first reading of SARA UEE only under
// a thin top: SARA UE's loop rests on the arc, while a bold face's SARA UEE
// fills its two tips into one block over the bowl of the arc, whose foot is
// thin.
TEST(ThaiStages, ALoopOverturnsSaraUeeOnlyUnderAThinTop) {
    const struct {
        std::vector<std::string> rows;
        bool thin;
        uint16_t put;
    } cases[] = {
        // SARA UE: a loop one stroke thick at the top.
        {{"...####..###", "..##...###.#", ".##.....##.#", "#######..###", ".......####."}, true, 0x0E36},
        {{"......##.", ".....#.#.", ".#######.", "##.....#.", "####...#.", "....###.#", ".......##"}, true, 0x0E36},
        // SARA UEE in bold faces: the tips' block over the bowl.
        {{"......######", "....########", "..##########", ".####...####", ".#####...###", "############",
          "......######"},
         false,
         0},
        {{".........#######", "....############", "...#############", "..##############", ".#######..######",
          "################", "################", ".........#######", ".............###"},
         false,
         0},
    };
    for (const auto& c : cases) {
        const ThaiModule::PartImage image = DrawnGlyph(c.rows).part(1);
        bool thin = !c.thin;
        const uint16_t shape = ThaiModule::ReadUpperVowelShape(image, &thin);
        EXPECT_EQ(shape, 0x0E36) << c.rows[0];
        EXPECT_EQ(thin, c.thin) << c.rows[0];
        EXPECT_EQ(ThaiModule::UpperVowelOfShape(0x0E37, shape, thin), c.put) << c.rows[0];
    }
}

// MAI EK is one upright bar, bold or thin, its ends cut on a slant; the
// other tone marks bend, cross or loop, and a mark no taller than wide or
// of fewer than four rows is left to the classifier.
TEST(ThaiStages, AnUprightBarIsMaiEk) {
    const struct {
        std::vector<std::string> rows;
        bool bar;
    } cases[] = {
        {{"###", "###", "###", "###"}, true},
        {{"####.", "#####", "#####", "#####", "#####", "#####", ".####"}, true},
        {{"#", "#", "#", "#"}, true},
        {{"..#", ".##", ".##", "##.", "##."}, true},
        // MAI THO (a loop with a foot), MAI TRI, MAI CHATTAWA.
        {{".###.", "#...#", "#...#", ".###.", "..#..", ".###."}, false},
        {{"#..#..#", "#.###.#", "###.###"}, false},
        {{"..#..", "..#..", "#####", "..#..", "..#..", "..#.."}, false},
        // Too few rows; as wide as tall; a bar broken off to one side.
        {{"##", "##", "##"}, false},
        {{"####", "####", "####", "####"}, false},
        {{"##..", "##..", "##..", "..##", "..##"}, false},
        // Widening towards the foot, as a wedge.
        {{"#...", "##..", "###.", "####", "####"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThaiModule::IsUprightBar(DrawnGlyph(c.rows).part(1)), c.bar) << c.rows[0] << " " << c.rows.size();
}

TEST(ThaiStages, ABarCrossedByAShortArmIsMaiChattawa) {
    const struct {
        std::vector<std::string> rows;
        bool cross;
    } cases[] = {
        // A thin cross, its arm off the middle; a bold one; an arm of two
        // rows on a bar leaning a little.
        {{"..#..", "...#.", "#####", "..#..", "..#.."}, true},
        {{"..###..", "..###..", ".#####.", ".#####.", "..###.."}, true},
        {{"...##.", "...##.", "######", "######", "..##..", "..##.."}, true},
        // MAI EK: a bar, a bar with a wider head, a wedge, a bar stepping
        // to one side.
        {{"###", "###", "###", "###"}, false},
        {{"#####", ".###.", ".###.", ".###.", ".###."}, false},
        {{"#...", "##..", "###.", "####", "####"}, false},
        {{"..##", "..##", "####", "##..", "##.."}, false},
        // MAI THO's foot at the bottom; a ring (NIKHAHIT); an arm of most
        // rows (a filled disc).
        {{".##.", "...#", "..#.", ".#..", "####"}, false},
        {{".###.", "#...#", "#...#", ".###."}, false},
        {{"..#..", "#####", "#####", "#####", "..#.."}, false},
        // An arm reaching out on one side only, as a flag.
        {{"..#..", "..#..", "..###", "..#..", "..#.."}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThaiModule::IsCrossedBar(DrawnGlyph(c.rows).part(1)), c.cross) << c.rows[0] << " " << c.rows.size();
}

// An upper vowel joined to the stem of PO PLA: cut from the body's top rows
// down to the row holding only the stem, it is read by what stands at its
// right end; the consonant and a tone mark standing apart are kept.
TEST(ThaiStages, AVowelJoinedToARisingStemIsReadByItsEnd) {
    // SARA UEE's two tips over its arc, the arc's end running into the stem.
    const std::vector<std::string> uee = {
        "........###.##....", ".....######.##....", "...###########....", "..###....#####....", ".###.......###....",
        ".########...######", ".......###########", "............######", "..............####", "..####........####",
        "#######.......####", "###.###.......####", "##...###......####", "###.####......####", "########......####",
        "..######......####", "....####......####", "....####......####", "....####......####", "....##############"};
    // SARA I whose arc is broken by a scratch where it meets the stem: the
    // tip left at its end is low.
    const std::vector<std::string> brokenArc = {
        "....#######........", "...##########......", "..###.....####.....", ".###........##...##",
        "###########..#..###", "##############.####", ".........#######.##", "..............#.###",
        "................###", "................###", "................###", "...##...........###",
        ".#####..........###", "###.###.........###", "##...##.........###", "##...###........###",
        "###..###........###", "########........###", "..######........###", ".....###........###",
        ".....###........###", ".....##############"};
    // The stem rising into the vowel's upper half, against its right end.
    const std::vector<std::string> stemHigh = {"...####..##..", "..#....###.#.", ".#......##.##", "#######.#####",
                                               ".......###.##", "...........##", ".###.......##", "##.##......##",
                                               "##..#......##", "##.##......##", ".####......##", "...##......##",
                                               "..###########"};
    std::vector<std::string> withTone = uee;
    withTone.insert(withTone.begin(), {"..........##......", "..........##......", "..........##......",
                                       "..................", ".................."});
    // MAI EK standing on SARA UEE's right tip, all one piece with the stem
    // (a typewriter face at 28 px): cut with the vowel, its foot closes the
    // gap between the tips. Beside it, MAI EK on SARA UE's loop.
    const std::vector<std::string> toneOnTip = {
        "........##...", "........##...", "........##...", "........##...", "........##...",
        ".......#.##..", "...#####.##..", "..#....####..", ".#......#####", "#######.#####",
        "........#####", "...........##", ".###.......##", "##.##......##", "##..#......##",
        "##.##......##", ".####......##", "...##......##", "...##......##", "...##......##",
        "...##......##", "...##......##", "...##......##", "...##......##", "..###########"};
    std::vector<std::string> toneOnLoop = toneOnTip;
    toneOnLoop[5] = "......####...";
    toneOnLoop[6] = "...####..#...";
    toneOnLoop[7] = "..#....####..";
    // SARA II's stroke beside a stem rising as high as the vowel, cut off
    // at the stem's edge only with the stem's top: read with the stem kept.
    const std::vector<std::string> strokeBeside = {"..####...##..", ".##..###.####", "##....#######", "#############",
                                                   "...........##", "..##.......##", ".#.##......##", ".#..#......##",
                                                   ".#.##......##", "..###......##", "....#......##", "..###########"};
    // MAI THO touching the vowel and the stem: the rows over the stem hold
    // both, and the reading stands.
    const std::vector<std::string> toneTouching = {
        "......##....#", "........#..##", "......##..###", "......##.##..", ".....####....", ".........##..",
        "...####..##..", "..#....####..", ".#......#####", "#######.#####", "........#####", "...........##",
        ".###...##..##", "##.##..##..##", "##..#..##..##", "##.##..###.##", ".####.####.##", "...##.##.#.##",
        "...##.#..#.##", "...##.#..#.##", "...####..####", "...####...###", "...###....###"};
    const struct {
        const std::vector<std::string>* rows;
        uint16_t consonant, tone, read, other, want;
        bool listed;
    } cases[] = {
        {&uee, 0x0E1B, 0, 0x0E35, 0x0E37, 0x0E37, true},
        {&withTone, 0x0E1B, 0x0E48, 0x0E36, 0x0E37, 0x0E37, true},
        // Not ranked by the classifier; a consonant whose stem does not rise.
        {&uee, 0x0E1B, 0, 0x0E35, 0x0E37, 0x0E35, false},
        {&uee, 0x0E1A, 0, 0x0E35, 0x0E37, 0x0E35, true},
        {&brokenArc, 0x0E1B, 0, 0x0E34, 0x0E35, 0x0E34, true},
        {&stemHigh, 0x0E1B, 0, 0x0E36, 0x0E35, 0x0E36, true},
        {&strokeBeside, 0x0E1B, 0, 0x0E34, 0x0E35, 0x0E35, true},
        {&toneTouching, 0x0E1F, 0x0E49, 0x0E35, 0x0E34, 0x0E35, true},
        {&toneOnTip, 0x0E1B, 0x0E48, 0x0E36, 0x0E37, 0x0E37, true},
        {&toneOnLoop, 0x0E1B, 0x0E48, 0x0E36, 0x0E37, 0x0E36, true},
    };
    for (const auto& c : cases) {
        const DrawnGlyph g(*c.rows);
        const int n = c.tone != 0 ? 3 : 2;
        auto cls = [&](uint16_t vowel) {
            const uint16_t codes[3] = {c.consonant, vowel, c.tone};
            return static_cast<uint16_t>(ClassOfSequence(codes, n));
        };
        modules::CandidateList list;
        list.count = c.listed ? 2 : 1;
        list.classes[0] = cls(c.read);
        list.classes[1] = cls(c.other);
        list.distances[0] = 900;
        list.distances[1] = 1400;
        ThaiModule::CheckVowelOnStem(g.record(), &list);
        EXPECT_EQ(list.classes[0], cls(c.want)) << (*c.rows)[0] << " " << std::hex << c.consonant << " " << c.read;
    }
}

// The upper vowel over a body whose stem rises into it, read on the rows
// above the stem with the stem's columns kept: a loop closed by the stem,
// a stroke over the stem's edge or beside it, two tips, the arc's top far
// from the stem; a wide top at the stem is left to the classifier.
TEST(ThaiStages, AVowelAtAStemIsReadWithTheStemsColumns) {
    // PO PLA's loop and the lower stem under each vowel.
    const std::vector<std::string> bold = {"...........###", "...........###", ".####......###", "#####......###",
                                           "##.###.....###", "##..##.....###", "##.###.....###", "######.....###",
                                           ".#####.....###", "...###.....###"};
    const std::vector<std::string> thin = {"..##.......##", ".#.##......##", ".#..#......##", ".#.##......##",
                                           "..###......##", "....#......##", "....#......##", "....#......##"};
    const struct {
        std::vector<std::string> top;
        const std::vector<std::string>* below;
        uint16_t code;
    } cases[] = {
        // SARA II's stroke over the stem's left edge.
        {{".........###..", "...#####.###..", "..##########..", ".###....####..", "#######..#####", "##############",
          ".......#######"},
         &bold,
         0x0E35},
        // SARA UE's loop closed by the stem (cut off at the stem's edge it
        // would stand open as a stroke).
        {{"........###...", "...######..#..", "..#######..#..", ".###...#####..", ".#####..######", "##############",
          ".......#######"},
         &bold,
         0x0E36},
        // SARA UEE's two tips run together into one wide top: not plain.
        {{"......######..", "....########..", "..##########..", ".####...####..", ".#####...#####", "##############",
          "......########"},
         &bold,
         0},
        // SARA UE's loop filled in a bold face: one top wider than the stem.
        {{"...####..###..", ".#############", "##############", "##############", ".........##.##", "............##"},
         &thin,
         0},
        // Thin strokes beside the stem's top: SARA UEE's two tips, SARA II's
        // one, SARA I's arc far from the stem.
        {{"..###..#..#..", ".#..##.##.###", "##...####.###", "#############", "...........##"}, &thin, 0x0E37},
        {{"..####...##..", ".##..###.####", "##....#######", "#############", "...........##"}, &thin, 0x0E35},
        {{"..####.......", ".##..###.....", "##....####.##", "#############", "...........##"}, &thin, 0x0E34},
        // SARA II whose arc's top is as narrow as a tip, but left of the
        // vowel's middle: no second tip.
        {{"..........##..", "....####..##..", "..##########..", ".###...#####..", ".##......#####", "########..####",
          ".....#########"},
         &bold,
         0x0E35},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rows = c.top;
        const size_t width = rows[0].size();
        for (const std::string& row : *c.below) rows.push_back(std::string(width - row.size(), '.') + row);
        EXPECT_EQ(ThaiModule::ReadVowelAtStem(DrawnGlyph(rows).part()), c.code) << c.top[0];
    }
    // SARA UEE's tips over a stem that bends out under them: the stem's
    // edge is taken where it runs narrowest, and the second tip, standing
    // over the bend, stays the vowel's.
    const std::vector<std::string> bend = {
        "..........###..###..", ".....########..###..", "...###############..", "..####....########..",
        ".####.......######..", ".#########...#######", "####################", "........############",
        "..............######", ".................###", ".................###", ".................###",
        ".................###", "..####...........###", ".######..........###", "###..###.........###",
        "##...###.........###", "##...###.........###", "###..###.........###", ".#######.........###"};
    EXPECT_EQ(ThaiModule::ReadVowelAtStem(DrawnGlyph(bend).part()), 0x0E37);
}

// MAI THO drawn as a 2 against MAI HAN-AKAT drawn as an arc rising to its
// end; a loop in the mark, a flat bar or a tie leaves the classifier's
// reading.
TEST(ThaiStages, ArcMarkShapesTellMaiHanAkatFromMaiTho) {
    const struct {
        std::vector<std::string> rows;
        uint16_t code;
    } cases[] = {
        {{"..######..", ".##....##.", "......##..", "....##....", "..##......", "##########"}, 0x0E49},
        {{"##......##", ".##.....##", "..#....##.", "..##..##..", "...####..."}, 0x0E31},
        {{"###......#", "#.#.....##", "###....##.", "..######.."}, 0},
        {{"#.........", "##########"}, 0},
    };
    for (const auto& c : cases) {
        const ThaiModule::PartImage image = DrawnGlyph(c.rows).part(1);
        EXPECT_EQ(ThaiModule::ReadArcMarkShape(image), c.code) << c.rows[0];
    }
    // Over a consonant: the arc puts MAI HAN-AKAT first when the reading
    // with MAI THO is unsure and the other lies close behind; a near
    // reading, or a consonant with a loop (a looped design, whose small
    // marks may be filled), stays.
    const std::vector<std::string> arc = {"##......##", ".##.....##", "..#....##.",
                                          "..##..##..", "...####...", ".........."};
    const std::vector<std::string> plain = {"#.......#.", "#.......#.", "#.......#.", "#.......#.",
                                            "#.......#.", "#.......#.", "#########."};
    std::vector<std::string> looped = plain;
    looped[0] = "###.....#.", looped[1] = "#.#.....#.", looped[2] = "###.....#.";
    const uint16_t maiTho[2] = {0x0E1A, 0x0E49}, hanAkat[2] = {0x0E1A, 0x0E31};
    for (const auto& [body, first, want] :
         {std::tuple{plain, 1500, hanAkat}, std::tuple{plain, 1000, maiTho}, std::tuple{looped, 1500, maiTho}}) {
        std::vector<std::string> rows = arc;
        rows.insert(rows.end(), body.begin(), body.end());
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(maiTho, 2));
        list.classes[1] = static_cast<uint16_t>(ClassOfSequence(hanAkat, 2));
        list.distances[0] = static_cast<uint16_t>(first);
        list.distances[1] = static_cast<uint16_t>(first + 100);
        ThaiModule::CheckArcMark(DrawnGlyph(rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(want, 2))) << body[0] << " " << first;
    }
}

// Marks drawn with a loop at their start, as flat as they come: MAI THO
// hangs a stroke from its loop down to a foot, MAI HAN-AKAT's loop sits on
// its arc. Touching a consonant's stem, the mark is cut from the stem's top
// and read so, however near the classifier's reading.
TEST(ThaiStages, LoopedArcMarksAreToldByTheirLeftEdge) {
    const struct {
        std::vector<std::string> rows;
        uint16_t code;
    } shapes[] = {
        // MAI THO: the stroke under the loop steps right, the foot comes
        // back left; a foot reaching left of the loop.
        {{".###....", "##..#...", "##..#...", ".####..#", "...##.##", "..#####.", "..#....."}, 0x0E49},
        {{".##.....##", ".#.#...###", ".#.#...##.", ".##..###..", "#######...", "###......."}, 0x0E49},
        // ... the foot ending under the loop.
        {{".####...###.", "##..##..###.", "##..##.###..", ".########...", ".#######....", ".####......."}, 0x0E49},
        // MAI HAN-AKAT: the loop on the arc; three rows.
        {{".####.....#", "##.##....##", "#####..####", ".#########.", "...#####..."}, 0x0E31},
        {{"##.....#", "#.#...##", "######.."}, 0x0E31},
        // No loop (a hook on a bar, either mark in a loopless face); too
        // small to tell.
        {{"#.......", "#.......", "########"}, 0},
        {{"#.#", "###"}, 0},
    };
    for (const auto& c : shapes)
        EXPECT_EQ(ThaiModule::ReadLoopedArcMark(DrawnGlyph(c.rows).part(1)), c.code) << c.rows[0];

    // PO PLA with MAI HAN-AKAT and FO FA with MAI THO, each mark joined to
    // the stem; KO KAI whose mark touches its head (no row holds the stem
    // alone), left as read.
    const std::vector<std::string> poPlaHanAkat = {
        "....####.....###", "...##.##....###.", "...#####..####..", "....#########.##", "......#####...##",
        "..............##", "..............##", "..............##", ".####.........##", "######........##",
        "##..##........##", "##..##........##", "######........##", ".#####........##", "....##........##",
        "....##........##", "....##........##", "....##........##", "....##........##", "....##........##",
        "....############", "....############"};
    const std::vector<std::string> foFaMaiTho = {
        "...###....##", "..##..#...##", "..##..#...##", "...####..##.", ".....##.####", "....#####.##",
        "....#.....##", "..........##", "..........##", ".####.....##", "######....##", "##..##....##",
        "######....##", "##........##", "##...##...##", "##..####..##", "##.##..##.##", "####....####"};
    const std::vector<std::string> koKaiTouched = {
        "....###.....##.", "...#..#....##..", "...#..#...##...", "....####.##....", ".....######....",
        "....#####......", "..##########...", ".##........##..", "###.........##.", ".##.........##.",
        ".##.........##.", ".##.........##.", ".##.........##."};
    // A looped MAI THO apart over a body whose tail stands apart under it
    // (as YO YING's may).
    const std::vector<std::string> tailApart = {".###....", "##..#...", "##..#...", ".####..#", "...##.##",
                                                "..#####.", "..#.....", "........", "##....##", "##....##",
                                                "##....##", "##....##", "##....##", "##....##", "##....##",
                                                "##....##", "########", "........", "...##...", "...##..."};
    const struct {
        const std::vector<std::string>* glyph;
        uint16_t consonant, read, want;
        bool listed;  // the other reading among the candidates
    } glyphs[] = {
        {&tailApart, 0x0E0D, 0x0E31, 0x0E49, true},     {&poPlaHanAkat, 0x0E1B, 0x0E49, 0x0E31, true},
        {&poPlaHanAkat, 0x0E1B, 0x0E49, 0x0E31, false}, {&poPlaHanAkat, 0x0E1B, 0x0E31, 0x0E31, true},
        {&foFaMaiTho, 0x0E1D, 0x0E31, 0x0E49, true},    {&koKaiTouched, 0x0E01, 0x0E31, 0x0E31, true},
    };
    for (const auto& c : glyphs) {
        const uint16_t read[2] = {c.consonant, c.read}, want[2] = {c.consonant, c.want};
        const uint16_t other[2] = {c.consonant, c.read == 0x0E31 ? uint16_t{0x0E49} : uint16_t{0x0E31}};
        modules::CandidateList list;
        list.count = c.listed ? 2 : 1;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, 2));
        list.classes[1] = static_cast<uint16_t>(ClassOfSequence(other, 2));
        list.distances[0] = 900;  // near: the cut mark decides all the same
        list.distances[1] = 1400;
        ThaiModule::CheckArcMark(DrawnGlyph(*c.glyph).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(want, 2)))
            << (*c.glyph)[0] << " read " << std::hex << c.read << (c.listed ? "" : " (other not listed)");
    }
}

// MAI TRI against MAI THO by the bumps of the mark's foot, and over a
// rising stem they touch: the mark cut from the stem's top decides, however
// the classifier read it; a mark standing apart is left as read.
TEST(ThaiStages, AToneMarkOnAStemIsToldByTheBumpsOfItsFoot) {
    const struct {
        std::vector<std::string> rows;
        int bumps;
    } shapes[] = {
        // MAI TRI: a bump under each small loop.
        {{".###.###..#", "#########.#", "##..#..##.#", "##.##..####", "#####.####.", ".####.##..."}, 2},
        {{"........#", ".###.##.#", "#########", "##.##.###", "#####.###", "#########", ".###.###."}, 2},
        // MAI THO: one foot, under the loop or right of it (a filled loop
        // ending above the foot).
        {{".###....#", "##.##...#", "##.##..##", "#####..##", "..##.###.", ".#####...", ".#......."}, 1},
        {{"..####......##", "########....##", "###..###....##", "###...###..###", "###..###...###", "########..####",
          "..############", "...##########.", "..#########...", "..#######.....", "..###........."},
         1},
        {{"..", ".."}, 0},
    };
    for (const auto& c : shapes)
        EXPECT_EQ(ThaiModule::CountFootBumps(DrawnGlyph(c.rows).part(1)), c.bumps) << c.rows[0];

    // PO PLA over SARA U, the tone mark joined to the stem's top.
    const std::vector<std::string> maiTri = {"..........###..", "...###.##.###..", "..###########..", "..##.##.#####..",
                                             "..#####.######.", "..############.", "...###.###.###."};
    const std::vector<std::string> maiTho = {"...........###.", "..###......###.", ".##.##.....###.", ".##.##....####.",
                                             ".#####..######.", "...##.########.", "..#####....###."};
    const std::vector<std::string> body = {"...........###.", "...........###.", ".####......###.", "#####......###.",
                                           "##.###.....###.", "##..##.....###.", "##.###.....###.", "######.....###.",
                                           ".#####.....###.", "...###.....###.", "...###.....###.", "...###.....###.",
                                           "...###.....###.", "...###.....###.", "...###.....###.", "...###.....###.",
                                           "...###.....###.", "...###########.", "...###########.", "...............",
                                           "...........###.", "..........#####", "..........##.##", "..........#####",
                                           "...........####", ".............##", ".............##"};
    auto glyph = [&](const std::vector<std::string>& mark, bool apart) {
        std::vector<std::string> rows = mark;
        if (apart) rows.push_back(std::string(15, '.'));
        rows.insert(rows.end(), body.begin(), body.end());
        return rows;
    };
    const uint16_t tri[3] = {0x0E1B, 0x0E38, 0x0E4A}, tho[3] = {0x0E1B, 0x0E38, 0x0E49};
    const int16_t triClass = ClassOfSequence(tri, 3), thoClass = ClassOfSequence(tho, 3);
    ASSERT_GE(triClass, 0);
    ASSERT_GE(thoClass, 0);
    const struct {
        const std::vector<std::string>* mark;
        bool apart;
        int16_t read, want;
        bool listed;  // the other reading among the candidates
    } glyphs[] = {
        {&maiTri, false, thoClass, triClass, true}, {&maiTri, false, thoClass, triClass, false},
        {&maiTri, false, triClass, triClass, true}, {&maiTho, false, triClass, thoClass, true},
        {&maiTri, true, thoClass, thoClass, true},
    };
    for (const auto& c : glyphs) {
        modules::CandidateList list;
        list.count = c.listed ? 2 : 1;
        list.classes[0] = static_cast<uint16_t>(c.read);
        list.classes[1] = static_cast<uint16_t>(c.read == triClass ? thoClass : triClass);
        list.distances[0] = 900;  // near: the cut mark decides all the same
        list.distances[1] = 1400;
        ThaiModule::CheckToneOnStem(DrawnGlyph(glyph(*c.mark, c.apart)).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(c.want))
            << (*c.mark)[1] << (c.apart ? " apart" : "") << " read " << c.read
            << (c.listed ? "" : " (other not listed)");
    }
}

// MAI EK joined to the top of PO PLA's rising stem, read as the consonant
// alone (or over its vowel below): a bar standing on the stem's top, left
// of its right edge, puts MAI EK in. The stem's own top, plain, slanted or
// with a serif, and a bar standing apart (the classifier's to read) leave
// the reading.
TEST(ThaiStages, MaiEkJoinedToARisingStemIsRead) {
    const std::vector<std::string> head = {"...........###.", "...........###.", ".####......###.", "#####......###.",
                                           "##.###.....###.", "##..##.....###.", "##.###.....###.", "######.....###.",
                                           ".#####.....###.", "...###.....###.", "...###.....###.", "...###.....###.",
                                           "...###.....###.", "...###########.", "...###########."};
    const std::vector<std::string> saraU = {"...............", "...........###.", "..........#####",
                                            "..........##.##", "..........#####", "...........####"};
    const std::vector<std::string> joined = {".........##....", ".........##....", ".........##....", ".........#####.",
                                             ".........#####."};
    const std::vector<std::string> apart = {".........##....", ".........##....", ".........##....", "..............."};
    const std::vector<std::string> serif = {"........######."};
    const std::vector<std::string> slanted = {"...........##..", "...........###."};
    const struct {
        const std::vector<std::string>* top;
        bool below;
        bool added;  // MAI EK put first
    } cases[] = {
        {&joined, false, true}, {&joined, true, true},   {&apart, false, false},
        {&serif, false, false}, {&slanted, true, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rows = *c.top;
        rows.insert(rows.end(), head.begin(), head.end());
        if (c.below) rows.insert(rows.end(), saraU.begin(), saraU.end());
        const uint16_t read[2] = {0x0E1B, 0x0E38}, withTone[3] = {0x0E1B, 0x0E38, 0x0E48};
        const uint16_t alone[2] = {0x0E1B, 0x0E48};
        const int n = c.below ? 2 : 1;
        const int16_t readClass = ClassOfSequence(read, n);
        const int16_t toneClass = c.below ? ClassOfSequence(withTone, 3) : ClassOfSequence(alone, 2);
        ASSERT_GE(readClass, 0);
        ASSERT_GE(toneClass, 0);
        modules::CandidateList list;
        list.count = 1;
        list.classes[0] = static_cast<uint16_t>(readClass);
        list.distances[0] = 1200;
        ThaiModule::CheckToneOnStem(DrawnGlyph(rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(c.added ? toneClass : readClass))
            << (*c.top)[0] << (c.below ? " over SARA U" : "");
    }
}

// A tone mark standing apart as the highest part and drawn as an upright
// bar is MAI EK, however the glyph was read (MAI CHATTAWA over MAI HAN-AKAT
// in bold faces), also where MAI HAN-AKAT touches the stem; a bar crossed
// by a short arm read MAI EK or MAI THO is MAI CHATTAWA (Purisa, Sawasdee);
// a hook standing there, or a vowel's tip standing apart beside the tone
// mark joined to its other tip, leaves the reading.
TEST(ThaiStages, AnUprightBarApartIsMaiEkACrossedOneMaiChattawa) {
    const std::vector<std::string> head = {"...........###.", "...........###.", ".####......###.", "#####......###.",
                                           "##.###.....###.", "##..##.....###.", "##.###.....###.", "######.....###.",
                                           ".#####.....###.", "...###.....###.", "...###.....###.", "...###.....###.",
                                           "...###.....###.", "...###########.", "...###########."};
    const std::vector<std::string> bar = {"........##.....", "........##.....", "........##.....", "........##.....",
                                          "..............."};
    const std::vector<std::string> cross = {"........##.....", "......######...", "........##.....", "........##.....",
                                            "..............."};
    const std::vector<std::string> hook = {"......###......", ".....#...#.....", "........#......",
                                           ".......#.......", "......####.....", "..............."};
    const std::vector<std::string> hanAkat = {"......##..##...", ".....#..#####..", ".....#######..."};
    const std::vector<std::string> tipBeside = {"......#...##...", ".....##...##...", "....#.#...##...",
                                                "....#####.##...", "....#####......", "..............."};
    const std::vector<std::string> gap = {"..............."};
    const std::vector<std::string> none;
    const struct {
        const std::vector<std::string>* tone;
        const std::vector<std::string>* vowel;
        bool touching;       // the vowel joined to the stem's top
        uint16_t vowelCode;  // the vowel above in the reading, 0 for none
        uint16_t read, put;
    } cases[] = {
        {&bar, &hanAkat, false, 0x0E31, 0x0E4B, 0x0E48},   {&bar, &hanAkat, true, 0x0E31, 0x0E4B, 0x0E48},
        {&cross, &hanAkat, false, 0x0E31, 0x0E4B, 0x0E4B}, {&bar, &none, false, 0, 0x0E49, 0x0E48},
        {&hook, &none, false, 0, 0x0E49, 0x0E49},          {&tipBeside, &none, false, 0x0E37, 0x0E49, 0x0E49},
        // A crossed bar read MAI EK or MAI THO is MAI CHATTAWA; a bar read
        // MAI EK stays.
        {&cross, &none, false, 0, 0x0E48, 0x0E4B},         {&cross, &hanAkat, false, 0x0E31, 0x0E49, 0x0E4B},
        {&bar, &none, false, 0, 0x0E48, 0x0E48},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rows = *c.tone;
        rows.insert(rows.end(), c.vowel->begin(), c.vowel->end());
        if (!c.vowel->empty() && !c.touching) rows.insert(rows.end(), gap.begin(), gap.end());
        rows.insert(rows.end(), head.begin(), head.end());
        const bool withVowel = c.vowelCode != 0;
        const uint16_t read[3] = {0x0E1B, withVowel ? c.vowelCode : c.read, c.read};
        const uint16_t put[3] = {0x0E1B, withVowel ? c.vowelCode : c.put, c.put};
        const int16_t readClass = ClassOfSequence(read, withVowel ? 3 : 2);
        const int16_t putClass = ClassOfSequence(put, withVowel ? 3 : 2);
        ASSERT_GE(readClass, 0);
        ASSERT_GE(putClass, 0);
        modules::CandidateList list;
        list.count = 1;
        list.classes[0] = static_cast<uint16_t>(readClass);
        list.distances[0] = 1200;
        ThaiModule::CheckToneApart(DrawnGlyph(rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(putClass))
            << (*c.tone)[1] << (c.vowel->empty() ? "" : " over MAI HAN-AKAT") << (c.touching ? " touching" : "");
    }
}

// An upper vowel standing apart from an ordinary consonant is read by what
// stands at its arc's end when the classifier ranked that reading; a vowel
// with a tone mark touching it (one part above, taller than half the body)
// is left as read; a speck of ink over the vowel does not count as a mark.
TEST(ThaiStages, AVowelApartFromItsConsonantIsReadByItsEnd) {
    const std::vector<std::string> saraUee = {".......##..##", "...#######.##", "..##....#####", ".##.......###",
                                              "#########.###", "....#########", "...........#."};
    // SARA UE's small loop filled in: one tip, as SARA II's stroke.
    const std::vector<std::string> filledLoop = {"....###......", "..##...#...##", ".#......#.###", "#############",
                                                 "........####."};
    // A speck of ink over the vowel (a tone mark's broken tip) is no mark.
    std::vector<std::string> speckOver = {"..#..........", "............."};
    speckOver.insert(speckOver.end(), saraUee.begin(), saraUee.end());
    const std::vector<std::string> toneOnVowel = {".....###.....", "....#..#.....", "....#..#.....", ".....###...#.",
                                                  "......#######", "...........#.", ".......##..##", "...#######.##",
                                                  "..##....#####", ".##.......###", "#########.###", "....#########",
                                                  "...........#."};
    std::vector<std::string> body = {".............", ".............", "....######...",
                                     "..##......##.", ".##........##", ".##........##"};
    for (int i = 0; i < 10; ++i) body.push_back(".##........##");
    body.push_back(".##########..");
    auto glyph = [&](const std::vector<std::string>& mark) {
        std::vector<std::string> rows = mark;
        rows.insert(rows.end(), body.begin(), body.end());
        return DrawnGlyph(rows);
    };
    auto cls = [](std::vector<uint16_t> codes) {
        return static_cast<uint16_t>(ClassOfSequence(codes.data(), static_cast<int>(codes.size())));
    };
    const struct {
        const std::vector<std::string>* mark;
        std::vector<uint16_t> read, other, want;
        bool listed;
    } cases[] = {
        {&saraUee, {0x0E08, 0x0E35}, {0x0E08, 0x0E37}, {0x0E08, 0x0E37}, true},
        {&saraUee, {0x0E08, 0x0E35}, {0x0E08, 0x0E37}, {0x0E08, 0x0E35}, false},
        {&saraUee, {0x0E08, 0x0E37}, {0x0E08, 0x0E35}, {0x0E08, 0x0E37}, true},
        {&speckOver, {0x0E08, 0x0E35}, {0x0E08, 0x0E37}, {0x0E08, 0x0E37}, true},
        {&filledLoop, {0x0E08, 0x0E34}, {0x0E08, 0x0E35}, {0x0E08, 0x0E35}, true},
        {&filledLoop, {0x0E08, 0x0E36}, {0x0E08, 0x0E35}, {0x0E08, 0x0E36}, true},
        {&toneOnVowel, {0x0E08, 0x0E35, 0x0E49}, {0x0E08, 0x0E37, 0x0E49}, {0x0E08, 0x0E35, 0x0E49}, true},
    };
    for (const auto& c : cases) {
        modules::CandidateList list;
        list.count = c.listed ? 2 : 1;
        list.classes[0] = cls(c.read);
        list.classes[1] = cls(c.other);
        list.distances[0] = 900;
        list.distances[1] = 1400;
        ThaiModule::CheckVowelApart(glyph(*c.mark).record(), &list);
        EXPECT_EQ(list.classes[0], cls(c.want))
            << (*c.mark)[0] << " read " << std::hex << c.read[1] << (c.listed ? "" : " (other not listed)");
    }
}

// An upper vowel standing apart beside a stem that rises over the head is
// read by its end as over any other consonant (LO CHULA + SARA II of a
// typewriter face at 28 px, its stroke rising by the stem's loop); a reading
// the classifier did not rank is not put.
TEST(ThaiStages, AVowelApartBesideARisingStemIsReadByItsEnd) {
    const DrawnGlyph g({"..####...##.........", ".##..###.##.###....#", "##....#####.#.##..##", "###########.#.######",
                        ".............#####..", "...###....##...#....", "...#.##..###...#....", "..#..##..###...#....",
                        ".....##..####..#....", "...####..####..#....", ".....##.##.##..#....", ".....##.##..#..#....",
                        ".....##.##..##.#....", ".....####...##.#....", ".....####...####....", ".....####....###....",
                        ".....###.....###....", ".....###.....###...."});
    const struct {
        uint16_t read, other, want;
    } cases[] = {{0x0E34, 0x0E35, 0x0E35}, {0x0E35, 0x0E34, 0x0E35}, {0x0E34, 0x0E31, 0x0E34}};
    for (const auto& c : cases) {
        auto cls = [](uint16_t vowel) {
            const uint16_t codes[2] = {0x0E2C, vowel};
            return static_cast<uint16_t>(ClassOfSequence(codes, 2));
        };
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = cls(c.read);
        list.classes[1] = cls(c.other);
        list.distances[0] = 900;
        list.distances[1] = 1400;
        ThaiModule::CheckVowelApart(g.record(), &list);
        EXPECT_EQ(list.classes[0], cls(c.want)) << "read " << std::hex << c.read;
    }
}

// An upper vowel joined to the tip of a flag consonant's flag is parted from
// it at the flag's narrowest row and read by its end; a flag curling up
// under the vowel's end keeps its hook over that row and leaves a first
// reading of SARA UE (one over the arc's base is overturned); a consonant
// with no flag is not cut.
TEST(ThaiStages, AVowelOnAFlagsTipIsPartedFromIt) {
    // SARA UEE resting on SO SO's flag (a typewriter face at 28 px).
    const std::vector<std::string> soSoUee = {
        "...###..#..#", "..#..##.##.#", ".##...####.#", ".###########", "..........##", "..###.##..##",
        ".########.##", "###########.", "#..#.#.####.", "#..##..##.##", "#..#..##..##", ".###.##...##",
        "....##....##", "....##....##", "....##....##", "....##....##", "....##....##", "...#########"};
    // SARA UE over CHO CHANG's flag curling up under the loop (a rounded face).
    const std::vector<std::string> choChangUe = {
        ".....####............", "...#######...........", ".###.....##....###...", ".##.......##.#####...",
        "##......#######.##.##", "#####################", "...........#########.", "...........##..####..",
        "..............###....", "......###....###.....", "....######..###......", "...###..#######......",
        "..#.....#######......", ".##...#####..###.....", "###..######..###.....", "#######..##...##.....",
        ".#####...##...##.....", ".........##...##.....", ".........##..###.....", ".........##..###.....",
        ".........##..###.....", ".........##..##......", ".........##..##......", ".........##..##......",
        ".........##..##......", ".........##.##.......", ".........#####.......", ".........####........"};
    const struct {
        const std::vector<std::string>* rows;
        uint16_t consonant, read, other, want;
    } cases[] = {
        {&soSoUee, 0x0E0B, 0x0E35, 0x0E37, 0x0E37},    {&soSoUee, 0x0E0B, 0x0E37, 0x0E35, 0x0E37},
        {&soSoUee, 0x0E0B, 0x0E36, 0x0E37, 0x0E37},    {&soSoUee, 0x0E02, 0x0E35, 0x0E37, 0x0E35},
        {&choChangUe, 0x0E0A, 0x0E36, 0x0E37, 0x0E36},
    };
    for (const auto& c : cases) {
        auto cls = [&](uint16_t vowel) {
            const uint16_t codes[2] = {c.consonant, vowel};
            return static_cast<uint16_t>(ClassOfSequence(codes, 2));
        };
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = cls(c.read);
        list.classes[1] = cls(c.other);
        list.distances[0] = 900;
        list.distances[1] = 1400;
        ThaiModule::CheckVowelApart(DrawnGlyph(*c.rows).record(), &list);
        EXPECT_EQ(list.classes[0], cls(c.want)) << std::hex << c.consonant << " read " << c.read;
    }
}

// A tone mark broken in two pieces, one joined to the vowel under it (their
// rows shared): read as one mark above, whose cuts hold the vowel alone.
TEST(ThaiStages, ABrokenToneMarkJoinedToItsVowelIsReadAsOneMark) {
    const DrawnGlyph g({".......##.###.#", "......###...#.#", "......##.#..###", "......#..#..###", ".......####.#..",
                        "...####..##....", "..#....####....", ".#......###....", "#######.###....", "........###....",
                        "...............", "...#####.......", "..##...##......", ".#.......#.....", ".##......##....",
                        "..##.....##....", "..##.....##....", "..#......##....", ".##......##....", ".##......##....",
                        ".##......##....", ".##......##....", ".##......##....", ".##......##...."});
    std::vector<ThaiModule::PartImage> apart, joined;
    ASSERT_TRUE(ThaiModule::CutClusterParts(g.record(), false, &apart, nullptr));
    ASSERT_EQ(apart.size(), 3u);
    EXPECT_NE(ThaiModule::ReadUpperVowelShape(apart[1]), 0x0E35);
    ASSERT_TRUE(ThaiModule::CutClusterParts(g.record(), false, &joined, nullptr, true));
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[1].place, 1);
    EXPECT_EQ(joined[1].height, 10);
    // One of the tall mark's cuts leaves SARA II's stroke on its arc.
    bool saraIi = false;
    for (int choice = 0; choice < ThaiModule::kTallMarkCuts; ++choice) {
        std::vector<ThaiModule::PartImage> images = joined;
        if (ThaiModule::SplitTallMark(&images, choice))
            saraIi = saraIi || ThaiModule::ReadUpperVowelShape(images[1]) == 0x0E35;
    }
    EXPECT_TRUE(saraIi);
}

// A mark above taller than half its body (a tone mark touching the vowel
// under it) is cut at its thinnest middle row; a mark of a plausible height,
// or a cluster with a mark below too, stays as it is.
TEST(ThaiStages, ATallMarkAboveIsCutIntoVowelAndTone) {
    auto image = [](const std::vector<std::string>& rows, uint8_t place) { return DrawnGlyph(rows).part(place); };
    const ThaiModule::PartImage body = image(std::vector<std::string>(10, "#....#"), 0);
    const ThaiModule::PartImage tall = image({"..##..", "..##..", "...#..", "...#..", "######", "#....#"}, 1);
    std::vector<ThaiModule::PartImage> images = {body, tall};
    ASSERT_TRUE(ThaiModule::SplitTallMark(&images));
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[1].width, 6);  // the vowel with the connecting row
    EXPECT_EQ(images[1].height, 4);
    EXPECT_EQ(images[2].width, 2);  // the tone mark
    EXPECT_EQ(images[2].height, 2);
    EXPECT_EQ(images[2].place, 1);
    // The next cut by ink is the other one-pixel row; there are four middle
    // rows to cut at.
    images = {body, tall};
    ASSERT_TRUE(ThaiModule::SplitTallMark(&images, 1));
    EXPECT_EQ(images[1].height, 3);
    EXPECT_EQ(images[2].height, 3);
    images = {body, tall};
    EXPECT_FALSE(ThaiModule::SplitTallMark(&images, 4));
    EXPECT_EQ(images.size(), 2u);
    const ThaiModule::PartImage low = image({"..##..", "...#..", "######", "#....#", "#....#"}, 1);
    images = {body, low};
    EXPECT_FALSE(ThaiModule::SplitTallMark(&images));
    EXPECT_EQ(images.size(), 2u);
    images = {body, image({"##"}, 2), tall};
    EXPECT_FALSE(ThaiModule::SplitTallMark(&images));
    EXPECT_EQ(images.size(), 3u);
}

// A tone mark standing on SARA UEE's right tip, cut inside its own stroke,
// leaves its foot on the vowel, closing the gap between the tips into a
// hole: the foot goes with the tone mark, and no cut reads SARA UE. A tone
// mark on SARA UE's loop, whose foot is the loop's top, keeps the loop with
// the vowel (a typewriter face at 28 px: DO DEK + SARA UEE + MAI EK, PHO
// PHUNG + SARA UE + MAI EK).
TEST(ThaiStages, AToneMarksFootIsNotLeftOnTheVowelsTips) {
    const struct {
        const char* what;
        std::vector<std::string> rows;
        uint16_t vowel, other;
    } cases[] = {
        {"MAI EK on SARA UEE's right tip",
         {"........##.", "........##.", "........##.", "........##.", "........##.", ".......#.##", "...#####.##",
          "..#....####", ".#......###", "#######.###", "........###", "...........", "...#####...", "..##....##.",
          ".##......##", "##.......##", "##..###..##", "##..#..#.##", "##.##..#.##", "##..####.##", ".##..##..##",
          ".##.##...##", ".####....##", ".###.....##", ".###.....##"},
         0x0E37,
         0x0E36},
        {"MAI EK on SARA UE's loop",
         {"........###.", "........###.", "........###.", "........###.", "........##..", "..#######.#.",
          ".#######..##", "###...##..##", "#########.##", "##########..", "............", "............",
          ".###.....###", ".#..#....###", "##..#....###", "##..#....###", "####.....###", "###......###",
          "###.###..###", "###.####.###", "############", "############", "#####.######", "#####..#####"},
         0x0E36,
         0x0E37},
    };
    for (const auto& c : cases) {
        const DrawnGlyph g(c.rows);
        std::vector<ThaiModule::PartImage> whole;
        ASSERT_TRUE(ThaiModule::CutClusterParts(g.record(), false, &whole, nullptr)) << c.what;
        ASSERT_EQ(whole.size(), 2u) << c.what;
        bool read = false, misread = false;
        for (int choice = 0; choice < ThaiModule::kTallMarkCuts; ++choice) {
            std::vector<ThaiModule::PartImage> images = whole;
            if (!ThaiModule::SplitTallMark(&images, choice)) continue;
            const uint16_t shape = ThaiModule::ReadUpperVowelShape(images[1]);
            read = read || shape == c.vowel;
            misread = misread || shape == c.other;
        }
        EXPECT_TRUE(read) << c.what;
        EXPECT_FALSE(misread) << c.what;
    }
}

// CHO CHANG against SO SO by the top edge of the consonant: SO SO's small
// stroke at the head's top left makes a third peak; a mark above, apart
// from the body, does not count.
TEST(ThaiStages, TheHeadsTopEdgeTellsChoChangFromSoSo) {
    const std::vector<std::string> choChang = {
        "........##.", ".###....##.", "##.##...##.", "#..##..##..", ".####.###..",
        "...##..##..", "...##..##..", "...##..##..", "...##..##..", "...######..",
    };
    std::vector<std::string> soSo = choChang;
    soSo[0] = ".#.#....##.";  // the small stroke at the head's top left, a notch
    soSo[1] = "####....##.";  // between it and the head
    struct Case {
        std::vector<std::string> rows;
        uint16_t first, drawn;  // codes: the first candidate's consonant, the one the check puts first
    } cases[] = {
        {choChang, 0x0E0B, 0x0E0A},
        {soSo, 0x0E0A, 0x0E0B},
        {soSo, 0x0E0B, 0x0E0B},
    };
    for (const Case& c : cases) {
        const ThaiModule::PartImage image = DrawnGlyph(c.rows).part();
        EXPECT_EQ(ThaiModule::CountHeadPeaks(image), c.drawn == 0x0E0A ? 2 : 3) << c.rows[0];
        // With SARA I over it, apart or joined to the stem's top by a thin
        // stroke: the class of the other consonant and the same vowel comes
        // first, the list keeps its length.
        for (const std::vector<std::string>& mark :
             {std::vector<std::string>{"..####.....", "...........", "..........."},
              std::vector<std::string>{"..######...", "........#..", "........#.."}}) {
            std::vector<std::string> withMark = mark;
            withMark.insert(withMark.end(), c.rows.begin(), c.rows.end());
            const DrawnGlyph cluster(withMark);
            const uint16_t read[2] = {c.first, 0x0E34};
            modules::CandidateList list;
            list.count = 2;
            list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, 2));
            list.classes[1] = ClassOfCode(0x0E1A);
            list.distances[0] = 900;
            list.distances[1] = 950;
            ThaiModule::CheckConsonantHead(cluster.record(), &list);
            const uint16_t want[2] = {c.drawn, 0x0E34};
            EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(want, 2))) << c.rows[0] << mark[1];
            EXPECT_EQ(list.count, c.first == c.drawn ? 2 : 3);
        }
    }
    // Anything else first is left alone.
    modules::CandidateList other;
    other.count = 1;
    other.classes[0] = ClassOfCode(0x0E1A);
    other.distances[0] = 900;
    ThaiModule::CheckConsonantHead(DrawnGlyph(soSo).record(), &other);
    EXPECT_EQ(other.classes[0], ClassOfCode(0x0E1A));
}

// Consonants told apart by a stroke's shape on the body: CHO CHAN's head
// hanging left of the stroke rising at its left against O ANG's straight
// side (or, drawn without loops, its round side rising from the bowl),
// THO THUNG's bent-in stroke start against the round side of DO DEK and
// TO TAO, TO TAO's notched top against DO DEK's round one, NGO NGU's right
// stroke turned back at its top against BO BAIMAI's plain stem, DO DEK's
// loop hanging apart from its left side against KHO KHWAI's.
TEST(ThaiStages, StrokeShapesTellLookAlikeConsonants) {
    const std::vector<std::string> choChan = {"..######..", ".#......#.", "#........#", ".........#",
                                              "..###....#", ".#..#....#", ".####....#", "...##....#",
                                              "...##....#", "...##....#", "...######."};
    const std::vector<std::string> oAng = {"..######..", ".#......#.", "#........#", ".........#",
                                           ".###.....#", "#..#.....#", "####.....#", "##.......#",
                                           "##.......#", "##.......#", ".########."};
    // A face drawn without loops: O ANG a ring with a bar in from its left
    // side, whose side rises from the round bottom sloping out to the left
    // (no head); CHO CHAN a stem with a bar out to the left of it.
    const std::vector<std::string> oAngRing = {
        "......######.....", "....#########....", "..####.....####..", ".####.......####.", ".###.........###.",
        "###...........###", "###............##", "...............##", "#########......##", "#########......##",
        "##.............##", "###............##", "###...........###", ".##...........###", ".###.........###.",
        "..###.......###..", "...###.....###...", "....#########....", "......#####......"};
    const std::vector<std::string> choChanBar = {
        "...######...", ".###....###.", "##........##", "#.........##", "..........##", "..........##", "....########",
        "..........##", "..........##", "..........##", "..........##", "..........##", "..........##", "..........##"};
    const std::vector<std::string> doDek = {"...####...", ".##....##.", "#........#", "#........#",
                                            "#..###...#", "#.#..#...#", "#.####...#", "#.##.....#",
                                            "#........#", "#........#", ".##......#"};
    std::vector<std::string> toTao = doDek;
    toTao[0] = "..##..##..";  // the notch in the top
    // Bold at a small size (Laksaman Bold): TO TAO's notch closed over by a
    // flat top row, three runs in the row under it, the middle one in the
    // middle; a DO DEK whose loop reaches up under a flat top shows it left
    // of the middle.
    const std::vector<std::string> toTaoFlatTop = {".########...", ".##.##.##...", "##......#...", "##..##..##..",
                                                   "##.#..#.##..", "##.#.##.##..", "##..##..##..", ".##.##..##..",
                                                   ".####...##..", ".###....##..", ".##.....##..", ".##.....##.."};
    const std::vector<std::string> doDekFlatTop = {".########.", "##.#....##", "#.#.#....#", "#..#.....#",
                                                   "#........#", "#........#", "#........#", "#........#",
                                                   "#........#", ".##......#"};
    toTao[1] = ".#..##..#.";
    const std::vector<std::string> thoThung = {"..#####...", ".#.....#..", "###.....#.", "..##....#.",
                                               "...#....#.", "..#.....#.", ".#......#.", "#.......#.",
                                               "###.....#.", "#.#.....#.", "###.....#."};
    const std::vector<std::string> ngoNgu = {"....######", "....#....#", "....######", ".........#",
                                             "#........#", "#........#", ".#.......#", ".#.......#",
                                             "..#......#", "..#.....#.", "...#####.."};
    const std::vector<std::string> boBaimai = {"###......#", "#.#......#", "###......#", "..#......#",
                                               "..#......#", "..#......#", "..#......#", "..#......#",
                                               "..#......#", "..#......#", "..########"};
    // NO NU drawn without its foot loop (Sawasdee Bold, 20 px): the right
    // stem runs down past the bowl's foot, a notch open below beside it.
    // A stem standing apart from the bowl down to its foot is no notch.
    std::vector<std::string> noNuNotch(8, "##......##"), stemApart(8, "##......##");
    noNuNotch.insert(noNuNotch.end(), {".#.....###", ".#.....###", ".##...####", "..####..##"});
    stemApart.insert(stemApart.end(), {".#.....#.#", ".##...#..#", "..####...#"});
    const std::vector<std::string> loLing = {"...####...", "..#....#..", ".#......#.", "#........#",
                                             ".........#", "...###...#", "..#..#...#", "..####...#",
                                             "..##.....#", "..##.....#", "..#......#"};
    std::vector<std::string> soSuea = loLing;  // the tail rising at the head's right end
    soSuea[0] = "...####.#.";
    soSuea.insert(soSuea.begin(), ".........#");
    // A stroke at the right end no higher than the arch is no SO SUEA's
    // tail.
    std::vector<std::string> loLingLowTail = loLing;
    loLingLowTail[0] = "...####..#";
    // A hand-drawn face (Purisa, 24 px) draws LO LING's head as one arch
    // rising to its right shoulder: the highest ink is at the right end,
    // but left of the stem it turns down into. Its SO SUEA's tail rises
    // from the head past the stem.
    const std::vector<std::string> loLingShoulder = {
        ".......##.", ".....#####", "....###.##", "....##..##", "...##...##", "..##....##",
        "........##", "....######", "...#######", "..###..###", "..##....##", ".##.....##",
        ".##.....##", "######..##", "#######.##", "###.###.##", ".####...#."};
    const std::vector<std::string> soSueaPastStem = {
        ".........##", ".......###.", "......###..", "...####....", "..##.##....", ".##..##....",
        ".....##....", "......#....", "...####....", "..#..##....", ".#...##....", "#.....#....",
        "#.....#....", "####..#....", "#..##.#....", ".###..#...."};
    // A bold typewriter face (27 px) sets SO SUEA's short tail a row over
    // a flat head, a column in from the stem's right side: no arch's flank
    // falls away left of it.
    const std::vector<std::string> soSueaFlatHead = {
        "........##.", "..#########", "###########", ".##.....###", "........###", ".#####..###", ".######.###",
        "###...#####", "###...#####", "####...####", "#...#...###", "##.##...###", ".###....###"};
    // KHO KHAI's right stem ends plain; CHO CHANG's bends in and flicks out
    // to the right at its top (SO SO adds a stroke at the head's top left);
    // HO NOKHUK is O ANG with such a flag.
    const std::vector<std::string> khoKhai = {"..###....##", ".#...#...##", "#.##.#...##", "#.##.#...##",
                                              ".#..#....##", "....#....##", "....#....##", "....#....##",
                                              "....#....##", "....#....##", "....######."};
    const std::vector<std::string> choChang = {"..###.......#", ".#...#.....#.", "#.##.#....##.", "#.##.#...##..",
                                               ".#..#....##..", "....#....##..", "....#....##..", "....#....##..",
                                               "....#....##..", "....#....##..", "....######..."};
    std::vector<std::string> soSo = choChang;
    soSo[0] = "#.###.......#";
    const std::vector<std::string> hoNokhuk = {"...........#", "..######..#.", ".#......##..", "#........#..",
                                               ".........#..", ".###.....#..", "#..#.....#..", "####.....#..",
                                               "##.......#..", "##.......#..", ".########..."};
    // A notched head (three peaks) is SO SO's or KHO KHUAT's: there a
    // pixel's flick at the stem's top is SO SO's flag; KHO KHAI's plain
    // head with that flick stays.
    std::vector<std::string> khoKhuat = khoKhai;
    khoKhuat[0] = "#.###....##";
    for (std::string& row : khoKhuat) row += '.';
    std::vector<std::string> soSoSlight = khoKhuat, khoKhaiFlick = khoKhai;
    soSoSlight[0] = "#.###.....##";
    for (std::string& row : khoKhaiFlick) row += '.';
    khoKhaiFlick[0] = "..###.....##";
    // DO DEK's loop hangs on a stroke leaving it from under its hole, apart
    // from the left side until it joins it lower down; KHO KHWAI's loop
    // runs into its left stroke, or ends in a round bottom of its own.
    const std::vector<std::string> doDekLoop = {
        "...######...", "..#......#..", ".#........#.", "#..........#", "#...###....#", "#..#...#...#", "#..#...#...#",
        "#...###....#", "#....#.....#", "#...#......#", ".#.#.......#", "..#........#", "..#........#", "..#........#"};
    std::vector<std::string> khoKhwai = doDekLoop, khoKhwaiRound = doDekLoop;
    khoKhwai[7] = "####..#....#";
    khoKhwai[8] = khoKhwai[9] = khoKhwai[10] = ".##........#";
    khoKhwaiRound[7] = ".####.#....#";
    khoKhwaiRound[8] = "..#..#.....#";
    khoKhwaiRound[9] = khoKhwaiRound[10] = "..#........#";
    // DO CHADA's tail under the body rises from its loop to one tip and
    // runs down into the stem; TO PATAK's rises again before the stem.
    const std::vector<std::string> doChada = {"...######...", "..#......#..", ".#........#.", ".###......#.",
                                              "...#......#.", "..#.......#.", "..#.......#.", ".###......#.",
                                              "#..#......#.", ".###......#.", "..........#.", ".....#....#.",
                                              "..####....#.", ".#..###...#.", ".#..#..####.", "..##......#."};
    std::vector<std::string> doChadaTipNear = doChada;  // no empty row between the tail's tip and the foot
    doChadaTipNear[10] = ".....#....#.";
    std::vector<std::string> toPatak = doChada;
    toPatak[12] = "..####..#.#.";
    toPatak[13] = ".#..###.###.";
    // YO YING is drawn as NO NEN with a stroke apart under it; a speck
    // there is no such stroke. NO NEN's foot closes a loop on the right.
    const std::vector<std::string> noNen = {"..####..####", ".#....#.#..#", "#.##..#.#..#", "#.##..#.#..#",
                                            ".#.#..#.#..#", "...#..#.#..#", "...#..#.#..#", "...#..#.####",
                                            "...#..###..#", "...#..#.#..#", "...####.####"};
    std::vector<std::string> yoYing = noNen, noNenSpeck = noNen;
    yoYing.insert(yoYing.end(), {"............", "......#####."});
    noNenSpeck.insert(noNenSpeck.end(), {"............", "........#..."});
    struct Case {
        const std::vector<std::string>* rows;
        uint16_t first, drawn;  // codes: the first candidate's consonant, the one the check puts first
        uint16_t second = 0;    // the consonant ranked second, when not `drawn`
    } cases[] = {
        {&soSuea, 0x0E25, 0x0E2A},
        {&loLing, 0x0E25, 0x0E25},
        {&loLingLowTail, 0x0E25, 0x0E25},
        {&loLingShoulder, 0x0E25, 0x0E25},
        {&soSueaPastStem, 0x0E25, 0x0E2A},
        {&soSueaFlatHead, 0x0E25, 0x0E2A},
        {&soSuea, 0x0E2A, 0x0E2A},
        {&loLing, 0x0E2A, 0x0E2A},  // a SO SUEA reading is left alone
        {&choChan, 0x0E2D, 0x0E08},
        {&choChan, 0x0E08, 0x0E08},
        {&oAng, 0x0E08, 0x0E2D},
        {&oAng, 0x0E2D, 0x0E2D},
        {&oAngRing, 0x0E08, 0x0E2D},
        {&choChanBar, 0x0E2D, 0x0E08},
        {&doDek, 0x0E16, 0x0E14},
        {&toTao, 0x0E16, 0x0E15},
        {&thoThung, 0x0E16, 0x0E16},
        {&ngoNgu, 0x0E1A, 0x0E07},
        {&boBaimai, 0x0E1A, 0x0E1A},
        {&noNuNotch, 0x0E1A, 0x0E19},
        {&stemApart, 0x0E1A, 0x0E1A, 0x0E19},
        {&doDek, 0x0E15, 0x0E14},
        {&toTao, 0x0E14, 0x0E15},
        {&doDek, 0x0E14, 0x0E14},
        {&toTaoFlatTop, 0x0E14, 0x0E15},
        {&doDekFlatTop, 0x0E15, 0x0E14},
        {&doDekFlatTop, 0x0E14, 0x0E14},
        {&khoKhai, 0x0E02, 0x0E02},
        {&choChang, 0x0E02, 0x0E0A},
        {&soSo, 0x0E02, 0x0E0B},
        {&hoNokhuk, 0x0E2D, 0x0E2E},
        {&soSoSlight, 0x0E02, 0x0E0B},
        {&khoKhuat, 0x0E02, 0x0E02, 0x0E0B},
        {&khoKhaiFlick, 0x0E02, 0x0E02, 0x0E0A},
        {&doDekLoop, 0x0E04, 0x0E14},
        {&khoKhwai, 0x0E04, 0x0E04, 0x0E14},
        {&khoKhwaiRound, 0x0E04, 0x0E04, 0x0E14},
        {&doChada, 0x0E0F, 0x0E0E},
        {&doChadaTipNear, 0x0E0F, 0x0E0E},
        {&toPatak, 0x0E0F, 0x0E0F, 0x0E0E},
        {&yoYing, 0x0E13, 0x0E0D},
        {&noNen, 0x0E13, 0x0E13, 0x0E0D},
        {&noNenSpeck, 0x0E13, 0x0E13, 0x0E0D},
    };
    for (const Case& c : cases) {
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = ClassOfCode(c.first);
        list.classes[1] = ClassOfCode(c.second != 0 ? c.second : c.drawn);
        list.distances[0] = 900, list.distances[1] = 950;
        ThaiModule::CheckConsonantHead(DrawnGlyph(*c.rows).record(), &list);
        EXPECT_EQ(list.classes[0], ClassOfCode(c.drawn)) << (*c.rows)[0] << " read " << std::hex << c.first;
    }
    // The flag alone does not bring in a consonant the classifier did not
    // rank (touching glyphs read as one may show one).
    for (const auto& [rows, first] : {std::pair{&choChang, uint16_t{0x0E02}}, std::pair{&hoNokhuk, uint16_t{0x0E2D}}}) {
        modules::CandidateList list;
        list.count = 1;
        list.classes[0] = ClassOfCode(first);
        list.distances[0] = 900;
        ThaiModule::CheckConsonantHead(DrawnGlyph(*rows).record(), &list);
        EXPECT_EQ(list.classes[0], ClassOfCode(first)) << (*rows)[0];
    }
    // SO SUEA with SARA II read LO LING: the vowel apart above does not
    // count as the highest ink.
    {
        std::vector<std::string> rows = {"..######..", "........#.", ".........."};
        rows.insert(rows.end(), soSuea.begin(), soSuea.end());
        const uint16_t read[2] = {0x0E25, 0x0E35}, drawn[2] = {0x0E2A, 0x0E35};
        modules::CandidateList list;
        list.count = 1;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, 2));
        list.distances[0] = 900;
        ThaiModule::CheckConsonantHead(DrawnGlyph(rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(drawn, 2)));
    }
    // With SARA U apart under it, YO YING drops its stroke below: NO NEN
    // is told by its foot, not by the vowel: a loop there, or (a face drawn
    // without loops) the right stem ending apart from the stroke beside it.
    // YO YING's stems join at the foot.
    std::vector<std::string> noNenOpenFoot = noNen, yoYingFoot = noNen;
    noNenOpenFoot[10] = "...####.#..#";
    yoYingFoot[7] = yoYingFoot[8] = yoYingFoot[9] = "...#..#.#..#";
    using Foot = std::pair<const std::vector<std::string>*, bool>;  // the body, NO NEN kept
    for (const auto& [rows, keep] : {Foot{&noNen, true}, Foot{&noNenOpenFoot, true}, Foot{&yoYingFoot, false}}) {
        std::vector<std::string> glyph = *rows;
        glyph.insert(glyph.end(), {"............", "......##....", "......###..."});
        const uint16_t read[2] = {0x0E13, 0x0E38}, drawn[2] = {0x0E0D, 0x0E38};
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, 2));
        list.classes[1] = ClassOfCode(0x0E0D);
        list.distances[0] = 900, list.distances[1] = 950;
        ThaiModule::CheckConsonantHead(DrawnGlyph(glyph).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(keep ? read : drawn, 2))) << (*rows)[10];
    }
    // CHO CHAN with SARA U read O ANG: told apart when the vowel stands
    // apart under the body, left alone when it touches the bottom.
    for (const bool apart : {true, false}) {
        std::vector<std::string> rows = choChan;
        if (apart) rows.push_back("..........");
        rows.push_back("...##.....");
        rows.push_back("...###....");
        const uint16_t read[2] = {0x0E2D, 0x0E38}, drawn[2] = {0x0E08, 0x0E38};
        modules::CandidateList list;
        list.count = 1;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, 2));
        list.distances[0] = 900;
        ThaiModule::CheckConsonantHead(DrawnGlyph(rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(apart ? drawn : read, 2))) << apart;
    }
}

// One cluster shaped in `font` at `size` px, cropped to its ink, as rows of
// text ('#' ink), top row first; empty when nothing was drawn.
std::vector<std::string> RenderedClusterRows(const std::filesystem::path& font, const char* text, int size) {
    testkit::RenderOptions options{size, size, 128, 0};
    options.shaped = true;
    const testkit::GreyImage grey = testkit::RenderText(font, text, options).grey;
    int left = grey.width, right = -1, top = grey.height, bottom = -1;
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            if (grey.pixels[static_cast<size_t>(y) * grey.width + x] < 128)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    std::vector<std::string> rows;
    for (int y = top; y <= bottom && left <= right; ++y) {
        rows.emplace_back();
        for (int x = left; x <= right; ++x)
            rows.back() += grey.pixels[static_cast<size_t>(y) * grey.width + x] < 128 ? '#' : '.';
    }
    return rows;
}

// A mark touching the consonant it stands on: cut off where it sits on a
// narrow stroke (SO SUEA's tail rising from the head's right end), so that
// the tail is judged on the body alone; a mark lying on the head itself, or
// on a stroke a single row high, is left on.
TEST(ThaiStages, AMarkTouchingTheTailIsCutAtItsNeck) {
    const std::vector<std::string> loLing = {"...####...", "..#....#..", ".#......#.", "#........#",
                                             ".........#", "...###...#", "..#..#...#", "..####...#",
                                             "..##.....#", "..##.....#", "..#......#"};
    auto under = [&](std::vector<std::string> rows, const std::vector<std::string>& body) {
        rows.insert(rows.end(), body.begin(), body.end());
        return rows;
    };
    std::vector<std::string> soSuea = loLing;  // the tail rising two rows over the head's right end
    soSuea[0] = "...####.#.";
    soSuea.insert(soSuea.begin(), {"........#.", "........#."});
    // SARA I sitting on the tail's tip.
    const std::vector<std::string> soSueaTouching = under({"...######.", "..#.....#."}, soSuea);
    // A mark lying on LO LING's head, and one joined to it by a single row.
    const std::vector<std::string> loLingOnHead = under({".....####.", ".....#..#.", ".....####."}, loLing);
    const std::vector<std::string> loLingOneRow =
        under({"......####", "......#..#", "......####", ".......#.."}, loLing);
    struct Case {
        const char* what;
        const std::vector<std::string>* rows;
        int neckRows;    // 0: no neck
        int cutHeight;   // the image's height from the neck down
        uint16_t drawn;  // the consonant CheckConsonantHead puts first, LO LING read
    } cases[] = {
        {"SO SUEA, SARA I on the tail", &soSueaTouching, 2, 13, 0x0E2A},
        {"LO LING, the mark on the head", &loLingOnHead, 0, 0, 0x0E25},
        {"LO LING, the mark joined by one row", &loLingOneRow, 1, 12, 0x0E25},
        {"SO SUEA, nothing above", &soSuea, 0, 0, 0x0E2A},
    };
    for (const Case& c : cases) {
        int neckRows = -1;
        const ThaiModule::PartImage cut = ThaiModule::CutMarkAtNeck(DrawnGlyph(*c.rows).part(), &neckRows);
        EXPECT_EQ(neckRows, c.neckRows) << c.what;
        EXPECT_EQ(cut.height, c.cutHeight) << c.what;
        const bool marked = c.rows != &soSuea;
        const uint16_t read[2] = {0x0E25, 0x0E34}, drawn[2] = {c.drawn, 0x0E34};
        modules::CandidateList list;
        list.count = 1;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, marked ? 2 : 1));
        list.distances[0] = 900;
        ThaiModule::CheckConsonantHead(DrawnGlyph(*c.rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(drawn, marked ? 2 : 1))) << c.what;
    }
    // Rendered: a typewriter face sets its upper vowels and tone marks low,
    // on SO SUEA's tail, clear of LO LING's head.
    const auto font = testkit::FindFont("TlwgTypewriter.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-thai-tlwg missing: run scripts/install-deps";
    const struct {
        const char* text;
        std::vector<uint16_t> read, drawn;
    } rendered[] = {
        {"\u0E2A\u0E34\u0E49", {0x0E25, 0x0E34, 0x0E49}, {0x0E2A, 0x0E34, 0x0E49}},
        {"\u0E2A\u0E31\u0E48", {0x0E25, 0x0E31, 0x0E48}, {0x0E2A, 0x0E31, 0x0E48}},
        {"\u0E2A\u0E49", {0x0E25, 0x0E49}, {0x0E2A, 0x0E49}},
        {"\u0E25\u0E34\u0E49", {0x0E25, 0x0E34, 0x0E49}, {0x0E25, 0x0E34, 0x0E49}},
        {"\u0E25\u0E31\u0E48", {0x0E25, 0x0E31, 0x0E48}, {0x0E25, 0x0E31, 0x0E48}},
    };
    for (const auto& r : rendered) {
        const std::vector<std::string> rows = RenderedClusterRows(font, r.text, 40);
        ASSERT_FALSE(rows.empty()) << r.text;
        modules::CandidateList list;
        list.count = 1;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(r.read.data(), static_cast<int>(r.read.size())));
        list.distances[0] = 900;
        ThaiModule::CheckConsonantHead(DrawnGlyph(rows).record(), &list);
        EXPECT_EQ(list.classes[0],
                  static_cast<uint16_t>(ClassOfSequence(r.drawn.data(), static_cast<int>(r.drawn.size()))))
            << r.text;
    }
}

// Strokes a mark above touches or hides: HO NOKHUK's flag drawn upright
// (its stem rising straight into a touching vowel's neck or a tone mark
// standing on it) against O ANG's side curving into its head under a
// touching vowel; SO SUEA's tail a row high under a touching vowel against
// LO LING's own side under a vowel standing apart; SO SALA's stroke rising
// over its head right of the middle against KHO KHWAI's lopsided head.
// Shapes of a typewriter face at 28 and 40 px (a trained-on face's for the
// lopsided head).
TEST(ThaiStages, StrokesUnderATouchingMarkTellLookAlikeConsonants) {
    const std::vector<std::string> hoNokhukSaraI = {
        "..######..", ".##....##.", ".#......##", "##########", "........##", "..########",
        ".##....###", ".#......##", ".........#", ".........#", "..##.....#", ".##.#....#",
        ".##.#....#", ".###.....#", ".#.......#", ".#.......#", ".#.......#", ".#########"};
    // O ANG with the vowel joined to its head by a neck: the side curves in
    // below the head's top.
    const std::vector<std::string> oAngSaraI = {
        "..######..", ".##....##.", ".#......##", "##########", "......##..", ".#######..", "##.....##.", "#.......##",
        ".........#", "..##.....#", ".##.#....#", ".##.#....#", ".###.....#", ".#.......#", ".#.......#", ".#########"};
    const std::vector<std::string> hoNokhukMaiEk = {
        "..........###", "..........###", "..........###", "..........###", "..........###", "..........###",
        "..........###", "...........##", "...........##", "...######..##", ".############", "###......####",
        "...........##", "...........##", "...........##", "..###......##", ".#####.....##", "###..#.....##",
        "##...#.....##", "##...#.....##", "###..#.....##", "######.....##", "####.......##", "##.........##",
        "##.........##", "#############", "#############"};
    const std::vector<std::string> soSueaMaiHanAkat = {
        "......##......", ".....#..#...##", ".....#..#..##.", ".....#..#.##..", "......#####...",
        "........#.....", "...######.....", "###.....##....", "##.......##...", ".........##...",
        ".........##...", ".........##...", "..#####..##...", ".#....#####...", "####...####...",
        "##......###...", "##......###...", "##.......##...", ".###.....##..."};
    // LO LING under SARA II and MAI EK joined to each other, standing apart:
    // the head's right side is no neck.
    const std::vector<std::string> loLingSaraIiMaiEk = {
        ".........##", ".........##", ".........##", ".........##", ".........##", ".........##", "...####..##",
        "..#....####", ".#......###", "#######.###", "........###", "...........", "...#####...", ".##....###.",
        "##.......##", ".........##", "...####..##", "..##..##.##", "..#....#.##", "..#....####", ".#####..###",
        ".##..#..###", "..#..#..###", "..#..#...##", "...###...##"};
    const std::vector<std::string> soSala = {
        "............###...", "......#########...", "...############...", "..####......####..", ".###..........###.",
        "###............##.", "##......###....###", "##.....#####...###", "##....##..##...###", "##...##...##...###",
        "##...##...##...###", "##..####..##...###", "##..##.#####...###", "##.###..###....###", "#####..........###",
        "####...........###", "####...........###", "###............###", "##.............###"};
    const std::vector<std::string> khoKhwaiLopsided = {
        "........####....", "......#######...", ".....###...###..", "....###.....##..", "...##.......###.",
        "..####.......##.", ".#######.....##.", ".####..###...##.", ".###....##...##.", "####....##...##.",
        "#####.####...###", "#########....###", "######.......###", ".###.........###", ".###..........##",
        ".###..........##", ".###..........##", ".##...........##", ".##...........##", ".##...........##",
        ".##.............", "..#............."};
    struct Case {
        const char* what;
        const std::vector<std::string>* rows;
        std::vector<uint16_t> read;  // the first candidate's codes
        uint16_t ranked, drawn;      // the consonant ranked second, the one put first
    } cases[] = {
        {"HO NOKHUK, SARA I on its upright flag", &hoNokhukSaraI, {0x0E2D, 0x0E34}, 0x0E2E, 0x0E2E},
        {"O ANG, SARA I joined to its head", &oAngSaraI, {0x0E2D, 0x0E34}, 0x0E2E, 0x0E2D},
        {"HO NOKHUK, MAI EK on its stem", &hoNokhukMaiEk, {0x0E2D, 0x0E48}, 0x0E2E, 0x0E2E},
        {"SO SUEA, MAI HAN-AKAT on its tail", &soSueaMaiHanAkat, {0x0E25, 0x0E31}, 0x0E2A, 0x0E2A},
        {"LO LING, SARA II and MAI EK apart", &loLingSaraIiMaiEk, {0x0E25, 0x0E35, 0x0E48}, 0x0E2A, 0x0E25},
        {"SO SALA", &soSala, {0x0E04}, 0x0E28, 0x0E28},
        {"KHO KHWAI, a lopsided head", &khoKhwaiLopsided, {0x0E04}, 0x0E28, 0x0E04},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.read.size());
        std::vector<uint16_t> drawn = c.read;
        drawn[0] = c.drawn;
        ASSERT_GE(ClassOfSequence(c.read.data(), n), 0) << c.what;
        ASSERT_GE(ClassOfSequence(drawn.data(), n), 0) << c.what;
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(c.read.data(), n));
        list.classes[1] = ClassOfCode(c.ranked);
        list.distances[0] = 900, list.distances[1] = 950;
        ThaiModule::CheckConsonantHead(DrawnGlyph(*c.rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(drawn.data(), n))) << c.what;
    }
    // The shapes alone: the stem rising to the head's top (the body under
    // the neck, or with the tone mark on it), and the stroke right of the
    // head.
    const std::vector<std::string> hoNokhukUnderNeck(hoNokhukSaraI.begin() + 5, hoNokhukSaraI.end());
    const std::vector<std::string> oAngUnderNeck(oAngSaraI.begin() + 5, oAngSaraI.end());
    EXPECT_TRUE(ThaiModule::HasStemRisingToTop(DrawnGlyph(hoNokhukUnderNeck).part()));
    EXPECT_TRUE(ThaiModule::HasStemRisingToTop(DrawnGlyph(hoNokhukMaiEk).part()));
    EXPECT_FALSE(ThaiModule::HasStemRisingToTop(DrawnGlyph(oAngUnderNeck).part()));
    EXPECT_TRUE(ThaiModule::HasTickRightOfHead(DrawnGlyph(soSala).part()));
    EXPECT_FALSE(ThaiModule::HasTickRightOfHead(DrawnGlyph(khoKhwaiLopsided).part()));
}

// HO NOKHUK is O ANG with a flag at the top right of its head. A body read
// HO NOKHUK that shows no flag at all, with O ANG ranked, is O ANG; the flag
// is looked for in the top row too, where a face draws it upright beside
// the head or standing over it. Bodies from a loopless face at 28 and 40 px,
// HO NOKHUK from a serif and a looped face at 40 px and a bold loopless
// face at 24 px (its flag a pixel apart from the head).
TEST(ThaiStages, HoNokhukWithoutAFlagIsOAng) {
    const std::vector<std::string> oAng40 = {
        "........######........", "......##########......", "....####......###.....", "...###..........##....",
        "..###............##...", "..##..............##..", ".##...............##..", ".##................##.",
        "...................##.", "...................##.", "....................##", "###########.........##",
        "###########.........##", ".#..................##", ".#.................##.", ".##................##.",
        ".##................##.", "..##..............##..", "..##..............##..", "...##............##...",
        "....##..........##....", ".....###......###.....", "......##########......", "........######........"};
    const std::vector<std::string> oAng28 = {"....######.....", "...##....##....", "..#........#...", ".#..........#..",
                                             "##..........##.", "#............#.", ".............#.", ".............#.",
                                             "#######......##", "#............#.", "#............#.", "#............#.",
                                             ".#..........##.", ".##.........#..", "..#........#...", "...##....##....",
                                             ".....#####....."};
    // The flag upright beside the head's top, and standing over the head.
    const std::vector<std::string> hoNokhukUpright = {
        "....######...###", "..##############", "####......#####.", "##.........####.", "##.........#####",
        "###......#######", ".##########..###", "...######....###", ".............###", "...####......###",
        ".#######.....###", ".###..##.....###", ".##....#.....###", "###....#.....###", "####..##.....###",
        "########.....###", "#######......###", "###..........###", "###..........###", ".###.........###",
        ".###........###.", "..####.....####.", "...##########...", ".....######....."};
    const std::vector<std::string> hoNokhukOver = {
        "..............###", "..............##.", "....############.", "..##......#####..", "##.........#####.",
        "#.........######.", "##.....####..###.", ".#######.....####", ".............####", ".............####",
        "...####......####", "..###..#.....####", ".###...#.....####", ".###...##....####", ".####..#.....####",
        ".######......####", ".###.........####", ".###.........####", ".###.........####", ".###.........###.",
        ".###.........###.", "..###........###.", "...###.....###...", ".....#######....."};
    const std::vector<std::string> hoNokhukPixel = {
        "....#####..#..", "...#########..", "..###....###..", ".##.......###.", ".##........##.",
        "...........##.", "#######.....##", "#######.....##", ".#.........##.", ".##........##.",
        ".##.......###.", "..###....###..", "...########...", ".....####....."};
    // Too narrow to draw a flag apart from the head: nothing to tell.
    std::vector<std::string> oAngNarrow;
    for (const std::string& row : oAng28) oAngNarrow.push_back(row.substr(0, 12));
    const std::vector<std::string> saraU = {"", "##", "###"}, maiEk = {"#", "#", "#", ""};
    struct Case {
        const char* what;
        const std::vector<std::string>* body;
        uint16_t mark;  // 0 none, SARA U apart below, MAI EK above
        bool touching;  // the mark above touches the head's top right
        bool oAngRanked;
        uint16_t drawn;
    } cases[] = {
        {"O ANG, no flag, 40 px", &oAng40, 0, false, true, 0x0E2D},
        {"O ANG, no flag, 28 px, SARA U apart below", &oAng28, 0x0E38, false, true, 0x0E2D},
        {"O ANG, no flag, MAI EK apart above", &oAng40, 0x0E48, false, true, 0x0E2D},
        {"O ANG not ranked", &oAng40, 0, false, false, 0x0E2E},
        {"MAI EK touching the head's top right may be a flag", &oAng40, 0x0E48, true, true, 0x0E2E},
        {"a body too narrow to show its flag", &oAngNarrow, 0, false, true, 0x0E2E},
        {"HO NOKHUK, flag upright beside the head", &hoNokhukUpright, 0, false, true, 0x0E2E},
        {"HO NOKHUK, flag over the head", &hoNokhukOver, 0, false, true, 0x0E2E},
        {"HO NOKHUK, flag a pixel apart in the top row", &hoNokhukPixel, 0, false, true, 0x0E2E},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows = *c.body;
        const size_t width = rows[0].size();
        if (c.mark == 0x0E38) {
            for (const std::string& row : saraU) rows.push_back(std::string(width / 2, '.') + row);
        } else if (c.mark == 0x0E48) {
            const size_t at = c.touching ? width / 2 + 1 : width - 5;
            for (auto it = maiEk.rbegin(); it != maiEk.rend(); ++it) {
                if (c.touching && it->empty()) continue;
                rows.insert(rows.begin(), std::string(at, '.') + *it);
            }
        }
        for (std::string& row : rows) row.resize(width, '.');
        const uint16_t read[2] = {0x0E2E, c.mark}, other[2] = {0x0E2D, c.mark}, drawn[2] = {c.drawn, c.mark};
        const int length = c.mark == 0 ? 1 : 2;
        modules::CandidateList list;
        list.count = c.oAngRanked ? 2 : 1;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, length));
        list.classes[1] = static_cast<uint16_t>(ClassOfSequence(other, length));
        list.distances[0] = 900, list.distances[1] = 950;
        ThaiModule::CheckConsonantHead(DrawnGlyph(rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(drawn, length))) << c.what;
    }
}

// YO YING drops its stroke below for a vowel there: its body is then CHO
// CHOE's but for the middle stem's foot. YO YING's runs plain into a flat
// foot joining the right stem; CHO CHOE's ends in a loop of its own, and
// NO NEN's foot loop sits on the right stem. Shapes with SARA U apart under
// them in a typewriter, a serif and a bold sans face at 28 px.
TEST(ThaiStages, AFlatFootTellsYoYingFromChoChoe) {
    const std::vector<std::string> yoYingTypewriter = {
        "..#####....##", ".##...##...##", "##.....##..##", "####...##..##", ".##....##..##", ".##....##..##",
        ".##....##..##", ".##....##..##", ".##....##..##", ".####..##..##", ".##.#..##..##", ".##.#..##..##",
        "..###..######", ".............", "..........##.", ".........#.##", "..........###", "...........##"};
    const std::vector<std::string> choChoeTypewriter = {
        "...####....##", ".##....#...##", "##.....##..##", "####...##..##", ".###...##..##", ".##....##..##",
        ".##....##..##", ".##....##..##", ".##....##..##", ".####.###..##", ".##.#.#.##.##", ".##.#.#.#####",
        "..##..###..##", ".............", "..........##.", ".........#.##", "..........###", "...........##"};
    const std::vector<std::string> yoYingSerif = {
        ".....######..........#", "...###....###.......##", ".###.......###......##", "###.........##......##",
        "#######.....##......##", "...###......##......##", "..###.......###.....##", "..###.......###.....##",
        "..###.......###.....##", "..###.......###.....##", "..###.......###.....##", "..######....###.....##",
        "..###.##....###.....##", "..###..##...###.....##", "..##...##...###.....##", "..###..#....###.....##",
        "....###.....##########", "......................", "......................", "..................###.",
        ".................#..##", ".................#..##", ".................#####", "....................##"};
    const std::vector<std::string> choChoeSerif = {
        ".....#######.........##", "...###.....###......###", ".###........###.....###", "###..........##.....###",
        "#######......##.....###", "...###.......##.....###", "..###........##.....###", "..###........##.....###",
        "..###........##.....###", "..###........##.....###", "..###........###....###", "..######...######...###",
        "..###..#..##.#####..###", "..###..##.##.##..######", "..###..##.##.##...#####", "...##..#..##.##....####",
        "....###....###......###", ".......................", ".......................", "...................###.",
        "..................#..##", "..................#..##", "..................#####", ".....................##"};
    // A bold sans face: CHO CHOE's loop lies left of the middle stem.
    const std::vector<std::string> choChoeBold = {
        ".....######........###", "...##########......###", "..####....####.....###", "####.......####....###",
        "######......###....###", "######......###....###", "..####......###....###", "..###.......###....###",
        "..###.......###....###", "..###.......###....###", "..###......####....###", "..#####...#######..###",
        "..######.#############", "..###.#####.##########", "..###..#.##.###..#####", "...#####.######...####",
        "....###...####.....###", "......................", "......................", ".................###..",
        "................##.##.", "................##.##.", ".................####.", "..................###."};
    const std::vector<std::string> yoYingBold = {
        "....#######........####", "..###########......####", "#####.....####.....####", "####.......###.....####",
        "#######....####....####", "#######....####....####", "..####.....####....####", "..###......####....####",
        ".####......####....####", ".####......####....####", ".#######...####....####", ".########..####....####",
        ".####.###..####....####", ".###...##..####....####", ".####.###..############", "..#######..############",
        "...####....############", ".......................", ".......................", "..................###..",
        ".................##.##.", ".................##.##.", "..................####.", "...................###."};
    // NO NEN: the foot loop on the right stem.
    const std::vector<std::string> noNen = {"..####..####", ".#....#.#..#", "#.##..#.#..#", "#.##..#.#..#",
                                            ".#.#..#.#..#", "...#..#.#..#", "...#..#.#..#", "...#..#.####",
                                            "...#..###..#", "...#..#.#..#", "...####.####", "............",
                                            ".......##...", "......#..#..", ".......###.."};
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        bool flatFoot;
    } cases[] = {
        {"YO YING, typewriter", &yoYingTypewriter, true},
        {"CHO CHOE, typewriter", &choChoeTypewriter, false},
        {"YO YING, serif", &yoYingSerif, true},
        {"CHO CHOE, serif", &choChoeSerif, false},
        {"YO YING, bold", &yoYingBold, true},
        {"CHO CHOE, bold", &choChoeBold, false},
        {"NO NEN", &noNen, false},
    };
    const uint16_t read[2] = {0x0E0C, 0x0E38}, yoYing[2] = {0x0E0D, 0x0E38};
    for (const auto& c : cases) {
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, 2));
        list.classes[1] = static_cast<uint16_t>(ClassOfSequence(yoYing, 2));
        list.distances[0] = 900, list.distances[1] = 950;
        ThaiModule::CheckConsonantHead(DrawnGlyph(*c.rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(c.flatFoot ? yoYing : read, 2))) << c.what;
        // Unranked, YO YING is not brought in.
        list.count = 1;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, 2));
        ThaiModule::CheckConsonantHead(DrawnGlyph(*c.rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(read, 2))) << c.what;
    }
}

// Runs a consonant check on a glyph read as `read` (consonant first, then
// its marks) with the same marks on `otherConsonant` ranked second: the
// other reading comes first only where `takesOther`, and an unranked other
// reading is never brought in.
void ExpectConsonantCheck(void (*check)(const modules::GlyphRecord&, modules::CandidateList*),
                          const std::vector<std::string>& rows, const std::vector<uint16_t>& read,
                          uint16_t otherConsonant, bool takesOther, const char* what) {
    const DrawnGlyph glyph(rows);
    std::vector<uint16_t> other = read;
    other[0] = otherConsonant;
    const int n = static_cast<int>(read.size());
    const uint16_t readClass = static_cast<uint16_t>(ClassOfSequence(read.data(), n));
    const uint16_t otherClass = static_cast<uint16_t>(ClassOfSequence(other.data(), n));
    modules::CandidateList list;
    list.count = 2;
    list.classes[0] = readClass, list.classes[1] = otherClass;
    list.distances[0] = 900, list.distances[1] = 950;
    check(glyph.record(), &list);
    EXPECT_EQ(list.classes[0], takesOther ? otherClass : readClass) << what;
    list.count = 1;
    list.classes[0] = readClass;
    check(glyph.record(), &list);
    EXPECT_EQ(list.classes[0], readClass) << what;
}

// THO THAN drops its tail over a vowel below; what is left (a hooked head
// over a bar, a loop on the left joined to the right stem) is read as RO
// RUA, CHO CHAN or THO THONG. Such a reading becomes THO THAN when that is
// ranked; RO RUA's foot loop on its stem (left of the middle in a light
// face), THO THONG's tall counter and CHO CHAN's head loop near the left
// edge keep theirs.
TEST(ThaiStages, ThoThanWithoutItsTailIsToldByItsHookedHeadAndLoop) {
    const uint16_t kRoRua = 0x0E23, kChoChan = 0x0E08, kThoThong = 0x0E18, kThoThan = 0x0E10, kSaraU = 0x0E38;
    const std::vector<std::string> thoThanTypo = {
        "....######.....", "..#########...#", ".###.....######", "###........####", "#######........",
        "...#######.....", ".......#####...", "..........####.", "...####....###.", "..######....##.",
        ".###..##....##.", ".##...###...##.", ".###..###...##.", "..#######...##.", "...#######..##.",
        "........##..##.", "........######.", ".........#####.", "...............", "...............",
        ".........####..", ".........#.###.", ".........#####.", ".........#####.", "............##."};
    const std::vector<std::string> thoThanBold = {
        "....####.......", "...#######...##", "..#############", ".####...#######", ".####.....#####",
        "###########....", "##############.", "##############.", "..######...###.", "..##..##...###.",
        "..##..###..###.", "..#######..###.", "...###########.", ".......#######.", ".......######..",
        "........#####..", "........#####..", "...............", "...............", ".........###...",
        "........##.##..", "........##.##..", ".........####..", "..........###..", "..........###..",
        "..........###.."};
    const std::vector<std::string> thoThanLight = {
        "...#####...#", ".##....####.", ".#..........", "###.........", "#######.....", ".....#####..", "........###.",
        "..###....##.", ".#..##...##.", ".#..##...##.", "..####...##.", "....##...##.", "....##...##.", "....##...##.",
        "....##...##.", ".....#...#..", "......###...", "............", "............", ".......###..", "......##.#..",
        "......#..##.", "......##.##.", ".......####.", ".........##.", ".........##.", ".........##."};
    // CHO CHAN's head loop close to the left edge, under a bold arch and
    // under a light one.
    const std::vector<std::string> choChanBold = {
        "....######....", ".###########..", "#############.", "####.....####.", "##........###.", "#..####...####",
        "..######..####", ".###.###..####", ".##...##..###.", ".###.####.###.", "..#######.###.", "...######.###.",
        "......###.###.", "......###.###.", ".......######.", ".......######.", ".......######.", "..............",
        "..............", ".........###..", "........##.##.", "........##.##.", ".........####.", "..........###.",
        "..........###.", "..........###."};
    const std::vector<std::string> choChanLight = {
        "...######...", ".#########..", "###.....###.", "#........###", "..........##", "..###.....##",
        ".#####....##", ".##.##....##", ".#...##...##", ".##.###...##", ".######...##", "..#####...##",
        "....###...##", ".....##..###", ".....######.", "......####..", "............", "........###.",
        "........#.##", "........#.##", "........####", "..........##", "..........##"};
    // RO RUA of a light face: a wide foot loop left of the middle, on the
    // stem.
    const std::vector<std::string> roRuaLight = {
        ".....######.....", "...##########...", "..###.....####..", ".###........###.", "###..........##.",
        "##...........###", "#########.......", "###########.....", ".........##.....", ".........###....",
        ".........###....", ".........###....", ".........###....", ".........###....", ".........###....",
        ".........###....", ".........###....", "......######....", ".....#######....", "....###..###....",
        "....##...###....", "....##...###....", "....###..##.....", ".....######.....", "......####......",
        "................", "................", ".........####...", "........######..", ".......###..###.",
        ".......##....##.", ".......###..###.", "........#######.", ".........######.", ".............##.",
        ".............##.", ".............##.", ".............##."};
    const std::vector<std::string> thoThong = {
        "..#####...##", ".##....####.", "##..........", "####........", "..######....", "......####..", "........##..",
        ".##......##.", ".##......##.", ".##......##.", ".##......##.", ".##......##.", ".##......##.", ".##......##.",
        "..#......##.", "..##....##..", "...######...", "............", "............", ".......###..", "......##.#..",
        "......#..##.", "......##.##.", ".......####.", ".........##.", ".........##.", ".........##."};
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        uint16_t read;
        bool thoThan;
    } cases[] = {
        {"THO THAN read RO RUA, typewriter-like face", &thoThanTypo, kRoRua, true},
        {"THO THAN read CHO CHAN, bold sans", &thoThanBold, kChoChan, true},
        {"THO THAN read THO THONG, light face", &thoThanLight, kThoThong, true},
        {"CHO CHAN, bold sans", &choChanBold, kChoChan, false},
        {"CHO CHAN, loop near the left edge", &choChanLight, kChoChan, false},
        {"RO RUA, wide foot loop", &roRuaLight, kRoRua, false},
        {"THO THONG", &thoThong, kThoThong, false},
    };
    for (const auto& c : cases)
        ExpectConsonantCheck(ThaiModule::CheckConsonantHead, *c.rows, {c.read, kSaraU}, kThoThan, c.thoThan, c.what);
}

// LO CHULA's right stem carries a loop at its top; PHO PHAN, FO FAN and NO
// NU (its loop at the foot) do not. A PHO PHAN or NO NU reading becomes LO
// CHULA where that loop shows and LO CHULA is ranked.
TEST(ThaiStages, ALoopAtTheStemsTopTellsLoChula) {
    const uint16_t kPhoPhan = 0x0E1E, kNoNu = 0x0E19, kLoChula = 0x0E2C, kSaraU = 0x0E38;
    const std::vector<std::string> loChulaSerif = {
        "..###........#####.##", ".##.##......##...####", "##...##.....##...###.", "##...##......#######.",
        ".##.###..........###.", "..#####..........###.", "....###..........###.", "....###....##....###.",
        "....###...####...###.", "....###...#.##...###.", "....###..#...##..###.", "....###..#...##..###.",
        "....###.#.....##.###.", "....###.#.....##.###.", "....####.......#####.", "....####.......#####.",
        "....###.........####."};
    const std::vector<std::string> loChulaBoldOverU = {
        ".................##", "..###........######", ".#####......######.", ".##..##....##..##..",
        "##...##....##...##.", ".##..##....##..###.", ".######.....######.", "..#####......#####.",
        "....###........###.", "....###...##...###.", "....###..####..###.", "....###..####..###.",
        "....###.##..##.###.", "....######..######.", "....#####....#####.", "....####.....#####.",
        "....####......####.", "....###........###.", "...................", "...................",
        "..............###..", ".............#..##.", ".............#..##.", ".............#..##.",
        "..............####.", "...............###.", "...............###.", "...............###."};
    const std::vector<std::string> phoPhanSerif = {
        "..####.............#", ".##..##....##.....##", "##...##....###...###", "##...##...####...###",
        ".##..##...#.##...###", "..#####...#..#...###", ".....##...#..##..###", ".....##..#...##..###",
        ".....##..#...##..###", ".....##..#....##.###", ".....##.##....##.###", ".....##.#.....##.###",
        ".....####......#####", ".....####......#####", ".....###.......#####", ".....###........####",
        ".....###........####"};
    const std::vector<std::string> noNuBold = {
        ".###........###.", "#####.......###.", "#...##......###.", "#...##......###.", "######......###.",
        ".#####......###.", "...###......###.", "...###......###.", "...###......###.", "...###......###.",
        "...###......###.", "...###....#####.", "...###..####.###", "...########...##", "...######.##..##",
        "...####...#####.", "...###.....###.."};
    ExpectConsonantCheck(ThaiModule::CheckConsonantHead, loChulaSerif, {kPhoPhan}, kLoChula, true,
                         "LO CHULA read PHO PHAN");
    ExpectConsonantCheck(ThaiModule::CheckConsonantHead, loChulaBoldOverU, {kNoNu, kSaraU}, kLoChula, true,
                         "LO CHULA over SARA U read NO NU");
    ExpectConsonantCheck(ThaiModule::CheckConsonantHead, phoPhanSerif, {kPhoPhan}, kLoChula, false, "PHO PHAN");
    ExpectConsonantCheck(ThaiModule::CheckConsonantHead, noNuBold, {kNoNu}, kLoChula, false, "NO NU");
}

// PHO PHAN's (FO FAN's) middle stroke rises to the left stroke's top,
// PHO PHUNG's (FO FA's) stops about half way, with or without a head loop:
// a PHO PHUNG or FO FA reading becomes PHO PHAN or FO FAN, with the same
// marks, when the middle stroke rises that high and the other is ranked.
// A face raising PHO PHUNG's middle as high curls its left stroke's top.
TEST(ThaiStages, TheMiddleStrokeTellsPhoPhanFromPhoPhung) {
    const std::vector<std::string> phungLooped = {
        ".###......#", "##..#.....#", "##..#.....#", "##..#.....#", "####......#", "##........#", "##........#",
        "##..###...#", "##..####..#", "##.##.##..#", "#####..####", "####....###", "###.....###"};
    const std::vector<std::string> phanLooped = {".###....##...#", ".#.##..###...#", "#..##..###...#", "...##..####..#",
                                                 ".####..####..#", "...##.##.##..#", "...##.##..#..#", "...##.##..##.#",
                                                 "...####...##.#", "...####...####", "...####....###", "...###.....###",
                                                 "...###.....###"};
    // A loopless face: PHO PHUNG's middle as high as PHO PHAN's, its left
    // stroke's top curled in.
    const std::vector<std::string> phungCurled = {
        "..##..#.....##", ".##...#.....##", ".#....#.....##", "##....#.....##", "#.....#.....##", "#.....#.....##",
        "#.....#.....##", "#.....#.....##", "#.....#.....##", "#.....#.....##", "#.....#.....##", "#.....#.....##",
        "#.....#.....##", "##....##....##", ".#....##....#.", ".##..#.##..##.", "..###...####.."};
    const std::vector<std::string> phanStraight = {
        "##.....#.....#", "##.....#.....#", "##.....#.....#", "##.....#.....#", "##.....#.....#", "##.....#.....#",
        "##.....#.....#", "##.....#.....#", "##.....#.....#", "##.....#.....#", "##.....#.....#", "##.....#.....#",
        "##.....#.....#", "##.....#.....#", ".#....##.....#", ".##..##.#...#.", "..####...###.."};
    // Head loops erased: FO FAN with MAI HAN-AKAT and MAI EK standing apart,
    // and FO FA whose left stroke lost its top with the loop.
    const std::vector<std::string> fanErased = {
        ".......##...", ".......##...", ".......##...", ".......##...", "............", "............", "............",
        ".........###", "........###.", ".......####.", "....#######.", "..#####..##.", ".........##.", ".........##.",
        ".........##.", ".........##.", ".........##.", ".........##.", ".........##.", ".........##.", ".#...#...##.",
        "##..###..##.", "##..###..##.", "##..###..##.", "##..#.#..##.", "##.##.##.##.", "##.#...#.##.", "##.#...#.##.",
        "####...####.", "####...####.", "###.....###.", "###.....###."};
    const std::vector<std::string> faErased = {".........#", ".........#", ".........#", ".........#", ".........#",
                                               ".........#", ".........#", ".........#", "##.......#", "##..##...#",
                                               "##..###..#", "##.##.#..#", "##.#..##.#", "####...###", "###....###"};
    const uint16_t kPhung = 0x0E1C, kPhan = 0x0E1E, kFa = 0x0E1D, kFan = 0x0E1F;
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        std::vector<uint16_t> read;  // the first reading's codes
        uint16_t other;
        bool high;
    } cases[] = {
        {"PHO PHUNG, looped", &phungLooped, {kPhung}, kPhan, false},
        {"PHO PHAN, looped", &phanLooped, {kPhung}, kPhan, true},
        {"PHO PHUNG, loopless, curled", &phungCurled, {kPhung}, kPhan, false},
        {"PHO PHAN, loopless", &phanStraight, {kPhung}, kPhan, true},
        {"FO FAN, loop erased, marks apart", &fanErased, {kFa, 0x0E31, 0x0E48}, kFan, true},
        {"FO FA, loop erased", &faErased, {kFa}, kFan, false},
    };
    for (const auto& c : cases) {
        ExpectConsonantCheck(ThaiModule::CheckMiddleStroke, *c.rows, c.read, c.other, c.high, c.what);
    }
}

// YO YAK's left stroke carries a bar to the right half way down, BO
// BAIMAI's runs plain: a BO BAIMAI reading becomes YO YAK, with the same
// marks, when YO YAK is ranked. A mark joined to the stem makes the piece
// taller and brings a filled head loop into the middle rows: left as read.
TEST(ThaiStages, ABarOnTheLeftStrokeTellsYoYakFromBoBaimai) {
    const std::vector<std::string> yoYak = {".###....###", "#..#....###", "#..#....###", "####....###",
                                            "##......###", "###.....###", "####....###", "####....###",
                                            "##......###", "###########", "###########", "###########"};
    const std::vector<std::string> yoYakSaraI = {
        "...#####...", ".########..", ".##....###.", ".#########.", "##########.", "...........", "...........",
        ".###....###", "#..#....###", "#..#....###", "####....###", "##......###", "###.....###", "####....###",
        "####....###", "##......###", "###########", "###########", "###########"};
    const std::vector<std::string> boBaimai = {".##.......###", "#..#......###", "#..##.....###", "#..##.....###",
                                               "#####.....###", "..###.....###", "..###.....###", "..###.....###",
                                               "..###.....###", ".############", ".############", ".############"};
    // MAI HAN-AKAT joined to the stem, MAI EK over it; the head loop filled.
    const std::vector<std::string> boBaimaiJoined = {
        ".........##...", ".........##...", ".........##...", ".........##...", ".........##...", "......###...#.",
        ".....####..###", ".....##.#####.", ".....#######..", "......#####...", ".###.....##...", "####.....##...",
        "#####....##...", "#####....##...", ".####....##...", "..###....##...", "..###....##...", "..###....##...",
        "..###....##...", "..###....##...", ".##########...", ".##########..."};
    const uint16_t kBo = 0x0E1A, kYo = 0x0E22;
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        std::vector<uint16_t> read;  // the first reading's codes, BO BAIMAI first
        bool bar;
    } cases[] = {
        {"YO YAK", &yoYak, {kBo}, true},
        {"YO YAK, SARA I apart", &yoYakSaraI, {kBo, 0x0E34}, true},
        {"BO BAIMAI", &boBaimai, {kBo}, false},
        {"BO BAIMAI, marks joined", &boBaimaiJoined, {kBo, 0x0E31, 0x0E48}, false},
    };
    for (const auto& c : cases) {
        ExpectConsonantCheck(ThaiModule::CheckLeftStrokeBar, *c.rows, c.read, kYo, c.bar, c.what);
    }
}

// CHO CHAN and O ANG with their head loops erased as the trainer's loop-
// erased copies are (a face drawn without loops): CHO CHAN's inner stroke
// then ends free under the head and a CHO CHAN reading stays; O ANG's left
// side, a stump under the erased loop, starts at the body's left edge, so an
// O ANG read as CHO CHAN still becomes O ANG. Shapes of a looped face at 28 px.
TEST(ThaiStages, ConsonantsWithTheirHeadLoopsErasedKeepTheirReading) {
    const std::vector<std::string> choChan = {
        "...######...", ".###.....##.", ".#........##", "##.........#", "...........#", "...........#",
        "...###.....#", "..#..##....#", "..#..##....#", "...####....#", "......#....#", "......#....#",
        "......##...#", "......##...#", "......##...#", ".......#..##", ".......####."};
    const std::vector<std::string> oAng = {
        "....######...", "..##.....##..", ".##........#.", "##.........##", "...........##", "...........##",
        "...###.....##", "..#...#....##", "..#...#....##", "..####.....##", "..#........##", "..#........##",
        "..#........##", "..#........##", "..##.......##", "...##.....##.", "....#######.."};
    auto erased = [](const std::vector<std::string>& rows) {
        const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
        std::vector<uint8_t> ink(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ink[static_cast<size_t>(y) * w + x] = rows[y][x] == '#';
        ink = glyphsamples::EraseHeadLoops(ink, w, h, 4);
        std::vector<std::string> out(rows.size(), std::string(static_cast<size_t>(w), '.'));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out[y][x] = ink[static_cast<size_t>(y) * w + x] ? '#' : '.';
        return out;
    };
    const std::vector<std::string> choChanErased = erased(choChan), oAngErased = erased(oAng);
    ASSERT_NE(choChanErased, choChan);
    ASSERT_NE(oAngErased, oAng);
    EXPECT_TRUE(ThaiModule::HasInnerStrokeEndingFree(DrawnGlyph(choChanErased).part()));
    EXPECT_FALSE(ThaiModule::HasInnerStrokeEndingFree(DrawnGlyph(oAngErased).part()));
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        uint16_t first, drawn;
    } cases[] = {
        {"CHO CHAN", &choChan, 0x0E08, 0x0E08},
        {"CHO CHAN erased", &choChanErased, 0x0E08, 0x0E08},
        {"O ANG", &oAng, 0x0E08, 0x0E2D},
        {"O ANG erased", &oAngErased, 0x0E08, 0x0E2D},
        {"O ANG erased, read O ANG", &oAngErased, 0x0E2D, 0x0E2D},
    };
    for (const auto& c : cases) {
        modules::CandidateList list;
        list.count = 1;
        list.classes[0] = ClassOfCode(c.first);
        list.distances[0] = 900;
        ThaiModule::CheckConsonantHead(DrawnGlyph(*c.rows).record(), &list);
        EXPECT_EQ(list.classes[0], ClassOfCode(c.drawn)) << c.what;
    }
}

// At small sizes CHO CHAN's head loop hangs a pixel or two from its stroke,
// with no step to tell it by: the lower left of the body, clear under the
// loop, keeps a CHO CHAN reading; O ANG's left side runs down there, and its
// O ANG reading is not taken away. Shapes of looped faces at 20 px.
TEST(ThaiStages, SmallChoChanKeptByItsClearLowerLeft) {
    const std::vector<std::string> choChan = {"..#####..", ".##...##.", "##.....##", ".......##",
                                              "...##...#", "..#.##..#", "..#.##..#", "...###..#",
                                              "....##..#", "....##..#", ".....#.##", ".....###."};
    const std::vector<std::string> choChanNarrow = {".####..", "#....#.", "......#", ".###..#", ".#.#..#",
                                                    ".####.#", "....#.#", "....#.#", "....###"};
    const std::vector<std::string> oAng = {"..####..", ".##...##", "##.....#", ".......#", ".###...#", ".#.##..#",
                                           ".#.##..#", ".###...#", ".#.....#", ".#.....#", ".#.....#", ".#######"};
    // A round bowl: the side curves in at the bottom rows.
    const std::vector<std::string> oAngRound = {"...####....", "..##...##..", ".#......##.", ".#.......#.",
                                                "..........#", "..........#", "#####.....#", "#.........#",
                                                ".#.......#.", ".#.......#.", "..#....##..", "...#####..."};
    constexpr uint16_t kChoChan = 0x0E08, kOAng = 0x0E2D;
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        bool clear;
        uint16_t first, drawn;
    } cases[] = {
        {"CHO CHAN", &choChan, true, kChoChan, kChoChan},
        {"CHO CHAN, narrow", &choChanNarrow, true, kChoChan, kChoChan},
        {"O ANG", &oAng, false, kOAng, kOAng},
        {"O ANG read CHO CHAN", &oAng, false, kChoChan, kOAng},
        {"O ANG round, read CHO CHAN", &oAngRound, false, kChoChan, kOAng},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThaiModule::HasLowerLeftClear(DrawnGlyph(*c.rows).part()), c.clear) << c.what;
        modules::CandidateList list;
        list.count = 1;
        list.classes[0] = ClassOfCode(c.first);
        list.distances[0] = 900;
        ThaiModule::CheckConsonantHead(DrawnGlyph(*c.rows).record(), &list);
        EXPECT_EQ(list.classes[0], ClassOfCode(c.drawn)) << c.what;
    }
}

// Drawn without its head loop, CHO CHAN is WO WAEN's arch with a stroke
// rising from the foot into the bowl and ending free there (the loop-erased
// copy of a typewriter face at 40 px): a WO WAEN reading of it with CHO CHAN
// ranked becomes CHO CHAN, the marks kept. WO WAEN's bowl is empty but for
// the loop on its foot (looped faces at 28 px; a loopless face draws none),
// a hole low in the body even where the loop's side ends free: its reading
// stays.
TEST(ThaiStages, WoWaenReadingOfALooplessChoChanTakesChoChan) {
    const std::vector<std::string> choChan = {
        "....######.....", "..##########...", "####......####.", "##..........##.", "#...........###",
        ".............##", ".............##", ".............##", ".............##", ".........#...##",
        ".........#...##", "........##...##", "........###..##", ".........##..##", ".........##..##",
        ".........##..##", ".........######", "..........#####"};
    std::vector<std::string> choChanMaiEk(4, "............##.");
    choChanMaiEk.push_back("...............");
    choChanMaiEk.insert(choChanMaiEk.end(), choChan.begin(), choChan.end());
    const std::vector<std::string> woWaenTypewriter = {
        "...#####...", ".##....###.", "##.......##", ".........##", ".........##", ".........##", ".........##",
        ".........##", ".......####", "......##.##", "......#...#", "......##.##", ".......###."};
    const std::vector<std::string> woWaenSerif = {"..#####...", ".##...###.", "#.......##", "........##", "........##",
                                                  "........##", "........##", "........##", "........##", "........##",
                                                  "........##", "........##", ".....#####", ".....#..##", "....#...##",
                                                  ".....#..##", ".....####."};
    const std::vector<std::string> woWaenLoopless = {
        "....####.....", "..##....##...", ".##......##..", "##........##.", "#..........#.", "...........#.",
        "...........##", "............#", "............#", "............#", "...........##", "...........#.",
        "#..........#.", "##........##.", ".##......##..", "..##....##...", "....####....."};
    // A serif face's foot loop hanging from the foot a column left of the
    // side: its left side, followed up, ends free too.
    const std::vector<std::string> woWaenLoopApart = {
        "..######..", ".##....##.", "##......##", ".........#", ".........#", ".........#", ".........#", ".........#",
        ".........#", ".........#", ".........#", ".....##..#", "....#..#.#", "....#..#.#", "....#..###", ".....#####"};
    constexpr uint16_t kWoWaen = 0x0E27, kChoChan = 0x0E08, kMaiEk = 0x0E48;
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        std::vector<uint16_t> read;  // the first reading's codes, WO WAEN first
        bool choChanDrawn;
    } cases[] = {
        {"CHO CHAN without its loop", &choChan, {kWoWaen}, true},
        {"CHO CHAN without its loop, MAI EK apart", &choChanMaiEk, {kWoWaen, kMaiEk}, true},
        {"WO WAEN, foot loop on the stem", &woWaenTypewriter, {kWoWaen}, false},
        {"WO WAEN, a serif face's foot loop", &woWaenSerif, {kWoWaen}, false},
        {"WO WAEN without a loop", &woWaenLoopless, {kWoWaen}, false},
        {"WO WAEN, foot loop apart from the side", &woWaenLoopApart, {kWoWaen}, false},
    };
    for (const auto& c : cases) {
        ExpectConsonantCheck(ThaiModule::CheckConsonantHead, *c.rows, c.read, kChoChan, c.choChanDrawn, c.what);
    }
}

// PO PLA, FO FA and FO FAN raise their stem over the head; a mark touching
// the stem's top makes the glyph read as BO BAIMAI (NGO NGU), PHO PHUNG or
// PHO PHAN with that mark. Cut at its neck, the stem's rise over the first
// ink left of it tells them; a mark on a stem no higher than the head
// leaves the reading.
TEST(ThaiStages, AStemRisingUnderATouchingMarkIsTold) {
    const std::vector<std::string> boBaimai = {"###......#", "#.#......#", "###......#", "..#......#",
                                               "..#......#", "..#......#", "..#......#", "..#......#",
                                               "..#......#", "..#......#", "..########"};
    std::vector<std::string> poPla = boBaimai;  // the stem three rows higher, THANTHAKHAT on it
    poPla.insert(poPla.begin(), {".....#####", ".....#..##", ".....#####", ".........#", ".........#", ".........#"});
    // The mark lying on the stem's top, or joined to it by one row.
    std::vector<std::string> boBaimaiTouched = boBaimai, boBaimaiOneRow = boBaimai;
    boBaimaiTouched.insert(boBaimaiTouched.begin(), {".....#####", ".....#..##", ".....#####"});
    boBaimaiOneRow.insert(boBaimaiOneRow.begin(), {".....#####", ".....#..##", ".....#####", ".........#"});
    // Rendered in a typewriter face at 40 px (no rows: fonts-thai-tlwg missing).
    const auto font = testkit::FindFont("TlwgTypewriter.ttf");
    auto render = [&](const char* text) {
        return font.empty() ? std::vector<std::string>{} : RenderedClusterRows(font, text, 40);
    };
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        uint16_t read, tall, drawn;  // the consonant read (with THANTHAKHAT), its tall twin, the one put first
    } cases[] = {
        {"PO PLA drawn", poPla, 0x0E1A, 0x0E1B, 0x0E1B},
        {"BO BAIMAI drawn", boBaimaiTouched, 0x0E07, 0x0E1B, 0x0E07},
        {"BO BAIMAI drawn, one row", boBaimaiOneRow, 0x0E07, 0x0E1B, 0x0E07},
        {"PO PLA read NGO NGU", poPla, 0x0E07, 0x0E1B, 0x0E1B},
        {"rendered PO PLA", render("\u0E1B\u0E4C"), 0x0E07, 0x0E1B, 0x0E1B},
        {"rendered FO FAN", render("\u0E1F\u0E4C"), 0x0E1E, 0x0E1F, 0x0E1F},
        {"rendered PHO PHAN", render("\u0E1E\u0E4C"), 0x0E1E, 0x0E1F, 0x0E1E},
        {"rendered BO BAIMAI", render("\u0E1A\u0E4C"), 0x0E1A, 0x0E1B, 0x0E1A},
    };
    for (const Case& c : cases) {
        if (c.rows.empty()) continue;
        const uint16_t read[2] = {c.read, 0x0E4C}, drawn[2] = {c.drawn, 0x0E4C};
        ASSERT_GE(ClassOfSequence(read, 2), 0) << c.what;
        ASSERT_GE(ClassOfSequence(drawn, 2), 0) << c.what;
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = static_cast<uint16_t>(ClassOfSequence(read, 2));
        list.classes[1] = ClassOfCode(c.tall);
        list.distances[0] = 900, list.distances[1] = 950;
        ThaiModule::CheckConsonantHead(DrawnGlyph(c.rows).record(), &list);
        EXPECT_EQ(list.classes[0], static_cast<uint16_t>(ClassOfSequence(drawn, 2))) << c.what;
    }
}

// YO YAK's bar on the stroke down its left side, a widening, a bend out
// to the right and back, or the stroke hooked right into it; the bottom of
// a head loop (the loop's two sides above it) and a plain stroke are no
// bar.
TEST(ThaiStages, YoYaksBarIsTold) {
    const std::vector<std::string> stem = {"#######.##.", "#.....#.##.", "#######.##.", "###.....##."};
    auto body = [&](const std::vector<std::string>& middle) {
        std::vector<std::string> rows = stem;
        rows.insert(rows.end(), middle.begin(), middle.end());
        for (int i = 0; i < 4; ++i) rows.push_back("###.....##.");
        rows.push_back("##########.");
        return rows;
    };
    struct Case {
        std::vector<std::string> rows;
        bool bar;
    } cases[] = {
        {body({"###.....##.", "###.....##.", "######..##.", "######..##.", "###.....##.", "###.....##."}), true},
        {body({"###.....##.", "###.....##.", ".###....##.", "..###...##.", ".###....##.", "###.....##."}), true},
        {body({"###.....##.", "###.....##.", "###.....##.", "###.....##.", "###.....##.", "###.....##."}), false},
        {{"..####.....##..", ".#....#....##..", "#......#...##..", "#......#...##..", ".#....#....##..",
          "..######...##..", "######.....##..", "###........##..", "###........##..", "###........##..",
          "###........##..", "###........##..", "###........##..", "###########...."},
         false},
        // The stroke down the left edge hooked right into the bar, running
        // on down from its end; a small loop at the top left, its stroke
        // running down from the loop's right side, is no bar.
        {{"...###....##", "..###.....##", ".###......##", "###.......##", "##........##", "##........##",
          "######....##", "....##....##", "....##....##", "....##....##", "....##....##", "....##....##",
          "....########"},
         true},
        {{"###.......#", "#.##......#", "#.##......#", "####......#", "...#......#", "...#......#", "...#......#",
          "...#......#", "...#......#", "...#......#", "...#......#", "...########"},
         false},
    };
    for (const Case& c : cases) {
        const ThaiModule::PartImage image = DrawnGlyph(c.rows).part();
        EXPECT_EQ(ThaiModule::HasMiddleBar(image), c.bar) << c.rows[4];
    }
}

// A hand-drawn YO YAK curls its left stroke at the middle and runs it on
// down further in, with no bar a row wide: a YO YAK reading stays there,
// where KHO KHAI's left stroke, looped at its head or plain, runs straight
// down to the foot and its YO YAK reading gives way.
TEST(ThaiStages, YoYakKeptByItsLeftStrokeSteppingIn) {
    // Purisa at 24 px.
    const std::vector<std::string> yoYakCurled = {"...###....", "..###...##", ".###.....#", "###......#", "#....#...#",
                                                  "##..##...#", ".####....#", "....#....#", "....#....#", "....#....#",
                                                  "....#....#", "....##.##.", ".....###.."};
    const std::vector<std::string> khoKhaiLooped = {"###.......#", "#.##......#", "#.##......#", "####......#",
                                                    "...#......#", "...#......#", "...#......#", "...#......#",
                                                    "...#......#", "...#......#", "...#......#", "...########"};
    // Drawn without a loop: a hook out to the left at the top, a round foot.
    const std::vector<std::string> khoKhaiHooked = {
        "##.......##", ".##......##", "..#......##", "..#......##", "..#......##", "..#......##", "..#......##",
        "..#......##", "..#......##", "..#......##", "..##.....##", "...##...##.", "....####..."};
    const auto font = testkit::FindFont("Garuda.ttf");
    const std::vector<std::string> khoKhaiRendered =
        font.empty() ? std::vector<std::string>{} : RenderedClusterRows(font, "\u0E02", 24);
    constexpr uint16_t kYoYak = 0x0E22, kKhoKhai = 0x0E02;
    const struct {
        const char* what;
        const std::vector<std::string>* rows;
        bool stepping, takesKhoKhai;
    } cases[] = {
        {"YO YAK curled", &yoYakCurled, true, false},
        {"KHO KHAI looped", &khoKhaiLooped, false, true},
        {"KHO KHAI hooked", &khoKhaiHooked, false, true},
        {"KHO KHAI rendered", &khoKhaiRendered, false, true},
    };
    for (const auto& c : cases) {
        if (c.rows->empty()) continue;
        EXPECT_EQ(ThaiModule::HasLeftStrokeSteppingIn(DrawnGlyph(*c.rows).part()), c.stepping) << c.what;
        ExpectConsonantCheck(ThaiModule::CheckConsonantHead, *c.rows, {kYoYak}, kKhoKhai, c.takesKhoKhai, c.what);
    }
}

TEST(ThaiStages, TheHalvesOfSaraAeAreUnited) {
    struct Case {
        int gap;     // between the two SARA E
        bool space;  // a space node between them
        bool united;
    } cases[] = {{2, false, true}, {9, false, true}, {11, false, false}, {2, true, false}};
    for (const Case& c : cases) {
        Line l;
        l.Add(0, 15, 30, 0, Cls(u'\u0E01'));
        CharNode* a = l.Add(20, 27, 30, 0, Cls(u'\u0E40'), 900);
        if (c.space) l.Add(28, 28 + c.gap - 1, 30, 0, -1);
        l.Add(28 + c.gap, 35 + c.gap, 30, 0, Cls(u'\u0E40'), 1200);
        ThaiLine state;
        state.tree = &l.tree;
        state.line = l.line;
        state.width = 20, state.height = 30;
        ASSERT_TRUE(ThaiModule::UniteSaraAeHalves(state));
        int count = 0;
        for (const CharNode* n = l.line->firstChild; n; n = n->next) ++count;
        EXPECT_EQ(count, c.united ? 2 : (c.space ? 4 : 3)) << c.gap;
        EXPECT_EQ(a->classes[0], c.united ? Cls(u'\u0E41') : Cls(u'\u0E40')) << c.gap;
        if (c.united) {
            EXPECT_EQ(a->right, 35 + c.gap);
            EXPECT_EQ(a->distances[0], 1200);
        }
    }
    // A leaning face's first half read as a slash (or a Latin stroke): the
    // pair becomes SARA AE where it has SARA E's rows and width and stands
    // before a consonant.
    struct LeaningCase {
        int first;       // the first half's class
        int right, top;  // its right column (left 20) and top row (SARA E: 20-27, rows 30-0)
        int after;       // the class after the pair
        bool united;
    } leaning[] = {
        {Cls('/'), 27, 30, Cls(u'\u0E01'), true},   // a slash before a consonant
        {Cls('l'), 27, 29, Cls(u'\u0E01'), true},   // a Latin stroke
        {Cls('/'), 27, 30, Cls(u'\u0E32'), false},  // before a vowel: no SARA AE
        {Cls('/'), 27, 30, -1, false},              // before a space
        {Cls('/'), 27, 38, Cls(u'\u0E01'), false},  // taller than the SARA E: a slash
        {Cls('D'), 35, 30, Cls(u'\u0E01'), false},  // wider: a consonant read as its look-alike
        {Cls('['), 27, 30, Cls(u'\u0E01'), true},   // a left bracket: SARA E's foot turns right
        {Cls(']'), 27, 30, Cls(u'\u0E01'), false},  // a right bracket: WO WAEN's hook
        {Cls(u'\u0E01'), 27, 30, Cls(u'\u0E01'), false},
    };
    for (const LeaningCase& c : leaning) {
        Line l;
        l.Add(0, 15, 30, 0, Cls(u'\u0E01'));
        CharNode* a = l.Add(20, c.right, c.top, 0, c.first, 800);
        l.Add(c.right + 3, c.right + 10, 30, 0, Cls(u'\u0E40'), 900);
        l.Add(c.right + 14, c.right + 29, 30, 0, c.after);
        ThaiLine state;
        state.tree = &l.tree;
        state.line = l.line;
        state.width = 20, state.height = 30;
        ASSERT_TRUE(ThaiModule::UniteSaraAeHalves(state));
        EXPECT_EQ(a->classes[0] == Cls(u'\u0E41'), c.united) << c.first << " " << c.right << " " << c.after;
    }
}

TEST(ThaiStages, ThaiLettersArePreferredInsideThaiWords) {
    const uint16_t ngo = Cls(u'\u0E07'), ko = Cls(u'\u0E01');
    struct Case {
        int before, after;  // neighbours' classes (-1 a space)
        uint16_t d0, dThai;
        bool thai;
    } cases[] = {
        {ko, ko, 1000, 1400, true},         // inside a Thai word
        {-1, ko, 1000, 1400, true},         // at its start
        {ko, ko, 1000, 1600, false},        // too far behind
        {Cls('a'), ko, 1000, 1100, false},  // beside a Latin letter
        {-1, -1, 1000, 1100, false},        // alone
    };
    for (const Case& c : cases) {
        Line l;
        l.Add(0, 15, 30, 0, c.before);
        CharNode* n = l.Add(20, 35, 30, 0, Cls('D'), c.d0);
        n->candidateCount = 3;
        n->classes[1] = Cls('O'), n->distances[1] = static_cast<uint16_t>(c.d0 + 10);
        n->classes[2] = ngo, n->distances[2] = c.dThai;
        l.Add(40, 55, 30, 0, c.after);
        ThaiModule::PreferThaiLetters(l.line);
        EXPECT_EQ(n->classes[0], c.thai ? ngo : Cls('D')) << c.before << " " << c.after << " " << c.dThai;
    }
    // Two such glyphs in a row: Thai letters (or a word's end) around the
    // run turn both; a Latin letter with no Thai reading in reach keeps them.
    for (const int after : {static_cast<int>(ko), -1, static_cast<int>(Cls('a'))}) {
        Line l;
        l.Add(0, 15, 30, 0, ko);
        CharNode* run[2];
        for (int i = 0; i < 2; ++i) {
            run[i] = l.Add(20 + 20 * i, 35 + 20 * i, 30, 0, Cls('D'), 1000);
            run[i]->candidateCount = 2;
            run[i]->classes[1] = ngo, run[i]->distances[1] = 1400;
        }
        l.Add(80, 95, 30, 0, after);
        ThaiModule::PreferThaiLetters(l.line);
        for (const CharNode* n : run) EXPECT_EQ(n->classes[0], after == Cls('a') ? Cls('D') : ngo) << after;
    }
    // Only one-code letters are taken: a cluster with a tone mark in front
    // of the bare consonant would add a mark; LAKKHANGYAO is taken as SARA
    // AA, its look-alike.
    uint16_t nuTone[] = {0x0E19, 0x0E48};
    const uint16_t nu = Cls(u'\u0E19'), nuWithTone = static_cast<uint16_t>(ClassOfSequence(nuTone, 2));
    const struct {
        uint16_t latin, second, third, taken;
    } oneCode[] = {
        {Cls('u'), nuWithTone, nu, nu},
        {Cls('7'), Cls(u'\u0E45'), nu, Cls(u'\u0E32')},
    };
    for (const auto& c : oneCode) {
        Line l;
        l.Add(0, 15, 30, 0, ko);
        CharNode* n = l.Add(20, 35, 30, 0, c.latin, 1000);
        n->candidateCount = 3;
        n->classes[1] = c.second, n->distances[1] = 1200;
        n->classes[2] = c.third, n->distances[2] = 1300;
        l.Add(40, 55, 30, 0, ko);
        ThaiModule::PreferThaiLetters(l.line);
        EXPECT_EQ(n->classes[0], c.taken) << c.latin;
    }
}

// Ink a scratch broke off a letter, read as a sign no Thai word holds,
// goes; the same sign beside a space, a Latin letter or at the line's end,
// and a period (Thai abbreviations hold them), stay.
TEST(ThaiStages, StraySignsInsideThaiWordsAreDropped) {
    const int ko = Cls(u'\u0E01'), nu = Cls(u'\u0E19'), space = -1, none = -2;
    const struct {
        int before;
        char16_t sign;
        int after;
        bool dropped;
    } cases[] = {
        {ko, u'`', nu, true},        {ko, u'^', nu, true},    {ko, u'~', nu, true},     {ko, u'"', nu, true},
        {ko, u'.', nu, false},       {ko, u'\'', nu, false},  {ko, u'`', space, false}, {space, u'~', nu, false},
        {Cls('a'), u'~', nu, false}, {ko, u'"', none, false},
    };
    for (const auto& c : cases) {
        const int sign = Cls(c.sign);
        ASSERT_EQ(kClassAlphabet[sign], c.sign);
        Line l;
        l.Add(0, 15, 30, 0, c.before);
        l.Add(16, 19, 30, 24, sign);
        if (c.after != none) l.Add(20, 35, 30, 0, c.after);
        ThaiModule::DropStraySigns(&l.tree, l.line);
        int kept = 0;
        for (const CharNode* n = l.line->firstChild; n != nullptr; n = n->next)
            kept += !n->space && n->classes[0] == sign;
        EXPECT_EQ(kept, c.dropped ? 0 : 1) << c.before << " " << static_cast<int>(c.sign) << " " << c.after;
    }
}

TEST(ThaiStages, LeadingVowelsAndSaraAAreTakenFromTheirLookAlikes) {
    const uint16_t ko = Cls(u'\u0E01'), saraE = Cls(u'\u0E40'), saraA = Cls(u'\u0E30');
    // A stroke read "l" (SARA E further behind) before the glyph after it;
    // the typical height is 20.
    struct Case {
        int top;             // of the stroke (its bottom 0)
        int after;           // the next glyph's class (-1 a space)
        uint16_t afterThai;  // its second candidate BO BAIMAI at this distance (its first at 500), 0 none
        bool vowel;          // SARA E among its candidates
        bool becomes;        // read SARA E after the pass
    } cases[] = {
        {19, ko, 0, true, true},            // a body's height before a consonant
        {29, ko, 0, true, false},           // taller than the consonants: a Latin letter
        {19, -1, 0, true, false},           // before a space
        {19, Cls('a'), 0, true, false},     // before a Latin letter
        {19, ko, 0, false, false},          // no SARA E to take
        {19, Cls('U'), 800, true, true},    // before a consonant read as its Latin look-alike
        {19, Cls('U'), 1600, true, false},  // ... too far behind to be one
    };
    for (const Case& c : cases) {
        Line l;
        CharNode* n = l.Add(0, 3, c.top, 0, Cls('l'), 100);
        n->candidateCount = 2;
        n->classes[1] = c.vowel ? saraE : Cls('I'), n->distances[1] = 400;
        CharNode* next = l.Add(8, 23, 19, 0, c.after, 500);
        if (c.afterThai != 0) {
            next->candidateCount = 2;
            next->classes[1] = Cls(u'\u0E1A'), next->distances[1] = c.afterThai;
        }
        ThaiModule::PreferLeadingVowels(l.line, 20);
        EXPECT_EQ(n->classes[0], c.becomes ? saraE : Cls('l')) << c.top << " " << c.after << " " << c.vowel;
    }
    // The two halves of SARA AE both take the vowel.
    {
        Line l;
        CharNode* run[2];
        for (int i = 0; i < 2; ++i) {
            run[i] = l.Add(6 * i, 6 * i + 3, 19, 0, Cls('l'), 100);
            run[i]->candidateCount = 2;
            run[i]->classes[1] = saraE, run[i]->distances[1] = 400;
        }
        l.Add(14, 29, 19, 0, ko);
        ThaiModule::PreferLeadingVowels(l.line, 20);
        for (const CharNode* n : run) EXPECT_EQ(n->classes[0], saraE);
    }
    // A colon between Thai letters of one word is SARA A.
    for (const auto& [before, after, becomes] :
         {std::tuple<int, int, bool>{ko, ko, true}, {ko, -1, false}, {-1, ko, false}, {Cls('a'), ko, false}}) {
        Line l;
        l.Add(0, 15, 19, 0, before);
        CharNode* n = l.Add(20, 24, 12, 0, Cls(':'), 300);
        n->candidateCount = 2;
        n->classes[1] = saraA, n->distances[1] = 900;
        l.Add(30, 45, 19, 0, after);
        ThaiModule::PreferSaraA(l.line);
        EXPECT_EQ(n->classes[0], becomes ? saraA : Cls(':')) << before << " " << after;
    }
}

TEST(ThaiStages, SaraAmsRingIsTakenBackFromMaiChattawa) {
    const uint16_t to = Cls(u'\u0E15'), saraAa = Cls(u'\u0E32'), saraAm = Cls(u'\u0E33');
    const uint16_t toChattawa[2] = {0x0E15, 0x0E4B}, toEk[2] = {0x0E15, 0x0E48};
    const uint16_t withChattawa = static_cast<uint16_t>(ClassOfSequence(toChattawa, 2));
    const uint16_t withEk = static_cast<uint16_t>(ClassOfSequence(toEk, 2));
    struct Case {
        uint16_t first;  // the consonant's reading
        int after;       // the next glyph's class (-1 a space)
        bool am;         // read as the consonant and SARA AM
    } cases[] = {
        {withChattawa, saraAa, true},  // ตำ read ต๋า
        {withChattawa, -1, false},     // SARA AA in the next word
        {withChattawa, Cls(u'\u0E01'), false},
        {withEk, saraAa, false},  // ต่า is common
    };
    for (const Case& c : cases) {
        Line l;
        CharNode* n = l.Add(0, 15, 25, 0, c.first, 700);
        n->candidateCount = 2;
        n->classes[1] = withEk, n->distances[1] = 900;
        CharNode* next = l.Add(20, 30, 19, 0, c.after, 500);
        ThaiModule::PreferNikhahit(l.line);
        EXPECT_EQ(n->classes[0], c.am ? to : c.first) << c.first << " " << c.after;
        if (c.after >= 0) {
            EXPECT_EQ(next->classes[0], c.am ? saraAm : static_cast<uint16_t>(c.after));
        }
    }
}

TEST(ThaiStages, SpacesGoInsideNumbersAndBesideHyphens) {
    struct Case {
        std::vector<int> classes;  // -1 a space
        int th;
        int spaces;
    } cases[] = {
        {{Cls('2'), -1, Cls('1')}, 20, 0},
        {{Cls('a'), -1, Cls('1')}, 20, 1},
        {{Cls('2'), Cls('.'), -1, Cls('1')}, 20, 0},
        {{Cls('a'), -1, Cls('-')}, 20, 0},
        {{Cls('2'), -1, Cls('1')}, 8, 1},  // too wide for the line
    };
    for (const Case& c : cases) {
        Line l;
        int x = 0;
        for (int cls : c.classes) {
            l.Add(x, x + 5, 20, 0, cls);
            x += 6;
        }
        ThaiModule::PruneSpaces(&l.tree, l.line, c.th);
        int spaces = 0;
        for (CharNode* n = l.line->firstChild; n; n = n->next) spaces += n->space;
        EXPECT_EQ(spaces, c.spaces);
    }
}

TEST(ThaiStages, WordSpacesInWideGapsNotInsideAnEllipsis) {
    struct Case {
        std::vector<std::pair<int, int>> glyphs;  // class, gap before it
        std::vector<bool> spaceBefore;            // of each glyph
    } cases[] = {
        {{{Cls(0x0E01), 0}, {Cls(0x0E01), 2}, {Cls(0x0E01), 2}, {Cls(0x0E01), 14}, {Cls(0x0E01), 2}, {Cls(0x0E01), 2}},
         {false, false, false, true, false, false}},
        // No space before or inside "...", one after it.
        {{{Cls(0x0E01), 0}, {Cls('.'), 14}, {Cls('.'), 2}, {Cls('.'), 2}, {Cls(0x0E01), 14}, {Cls(0x0E01), 2}},
         {false, false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        Line l;
        int x = 0;
        std::vector<CharNode*> nodes;
        for (const auto& [cls, gap] : c.glyphs) {
            x += gap;
            nodes.push_back(l.Add(x, x + 11, 20, 0, cls));
            x += 12;
        }
        l.line->left = 0;
        l.line->right = static_cast<int16_t>(x - 1);
        ASSERT_TRUE(ThaiModule::InsertWordSpaces(l.line, &l.tree, 12, false));
        for (size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i]->prev != nullptr && nodes[i]->prev->space, c.spaceBefore[i]) << i;
    }
}

TEST(ThaiStages, TheStrokeFlagIsSetOnLeaningStrokesOnly) {
    for (const bool leaning : {false, true}) {
        Line l;
        for (int g = 0; g < 4; ++g) {
            const int w = 14, h = 30;
            CharNode* n = l.Add(g * 20, g * 20 + w - 1, h - 1, 0, Cls('I'), 500);
            auto bits = modules::line_support::NewNodeBitmap(static_cast<size_t>(w) * h, 255);
            for (int y = 0; y < h; ++y) {
                const int x0 = leaning ? y * (w - 4) / h : 5;  // rows from the bottom
                for (int x = x0; x < x0 + 4; ++x) bits[static_cast<size_t>(y) * w + x] = 0;
            }
            modules::line_support::SetNodeBitmap(n, std::move(bits));
        }
        EXPECT_EQ(ThaiModule::MeasureStrokeContinuity(l.line), leaning);
    }
}

TEST(ThaiStages, SequenceFixesPromoteTheLetterMeant) {
    const uint16_t doubled[] = {0x0E0D, 0x0E39}, tonedKaran[] = {0x0E23, 0x0E4C, 0x0E48}, karan[] = {0x0E23, 0x0E4C};
    const uint16_t yoYing = Cls(0x0E0D), toTao = Cls(0x0E15), khoKhon = Cls(0x0E05);
    const auto seq = [](const uint16_t* codes, int n) { return static_cast<uint16_t>(ClassOfSequence(codes, n)); };
    struct Case {
        std::vector<uint16_t> classes;
        uint16_t first;  // after the checks
    } cases[] = {
        {{seq(doubled, 2), Cls('a'), yoYing}, yoYing}, {{seq(doubled, 2), Cls('a')}, seq(doubled, 2)},
        {{khoKhon, Cls('a'), toTao}, toTao},           {{khoKhon, Cls('a')}, khoKhon},
        {{Cls(0x0E03), Cls(0x0E02)}, Cls(0x0E02)},     {{seq(tonedKaran, 3), seq(karan, 2)}, seq(karan, 2)},
        {{Cls(0x0E01), Cls('n')}, Cls(0x0E01)},
    };
    uint8_t norm[modules::kNormPixels] = {};
    std::vector<uint8_t> bitmap(100, 255);
    const modules::GlyphRecord glyph{10, 10, 0, bitmap.data()};
    for (const Case& c : cases) {
        modules::CandidateList list;
        list.count = static_cast<uint16_t>(c.classes.size());
        for (size_t i = 0; i < c.classes.size(); ++i) {
            list.classes[i] = c.classes[i];
            list.distances[i] = static_cast<uint16_t>(1000 + 100 * i);
        }
        ThaiModule::CheckLookAlikeShapes(norm, glyph, &list);
        EXPECT_EQ(list.classes[0], c.first) << c.classes[0];
    }
    // KHOMUT, wider than any letter, read as NO NU or NO NEN alone: taken
    // when ranked on a glyph 1.6 times as wide as tall (16 rows).
    for (const uint16_t read : {Cls(0x0E19), Cls(0x0E13)})
        for (const int width : {26, 25}) {
            std::vector<uint8_t> wide(static_cast<size_t>(width) * 16, 255);
            const modules::GlyphRecord drawn{static_cast<uint16_t>(width), 16, 0, wide.data()};
            modules::CandidateList list;
            list.count = 2;
            list.classes[0] = read, list.classes[1] = Cls(0x0E5B);
            list.distances[0] = 1000, list.distances[1] = 1100;
            ThaiModule::CheckLookAlikeShapes(norm, drawn, &list);
            EXPECT_EQ(list.classes[0], width == 26 ? Cls(0x0E5B) : read) << read << " " << width;
        }
}

TEST(ThaiStages, SpecksAndLongFlatStrokesAreDropped) {
    struct Case {
        int height;      // of the text glyphs
        int components;  // text glyphs
        bool rule;       // a rule under the text
        int specks;      // 3 x 3 specks
        int left;        // components after the stage
    } cases[] = {
        {30, 6, true, 0, 6},       // the rule goes on a line of large type
        {16, 6, true, 0, 7},       // and stays on small type
        {30, 200, false, 5, 200},  // more than 200 components: specks go
        {30, 190, false, 5, 195},
    };
    for (const Case& c : cases) {
        Line l;
        int x = 0;
        for (int i = 0; i < c.components; ++i, x += 25) l.Add(x, x + 19, c.height + 5, 5, 0);
        for (int i = 0; i < c.specks; ++i, x += 10) l.Add(x, x + 2, 12, 10, 0);
        if (c.rule) l.Add(0, x, 2, 0, 0);
        int count = 0;
        ThaiModule::CountAndDropSpecks(&l.tree, l.line, &count);
        EXPECT_EQ(count, c.left);
        int n = 0;
        for (CharNode* p = l.line->firstChild; p; p = p->next) ++n;
        EXPECT_EQ(n, c.left);
    }
}

// A line whose components carry their labels in a label image.
struct LabelledLine : Line {
    std::vector<uint16_t> store;
    modules::LabelImage labels;
    LabelledLine(int width, int height) : store(static_cast<size_t>(width) * height, 0) {
        labels = {store.data(), width, height, 0};
    }
    // The pipeline's state over this line, for glyphs of the given size.
    ThaiLine State(int glyphWidth, int glyphHeight, int nodeCount = 0) {
        ThaiLine state;
        state.tree = &tree;
        state.line = line;
        state.labels = &labels;
        state.width = glyphWidth;
        state.height = glyphHeight;
        state.nodeCount = nodeCount;
        return state;
    }
    CharNode* Box(int left, int right, int top, int bottom) {
        CharNode* n = Add(left, right, top, bottom, 0);
        n->label = ++labels.lastLabel;
        for (int y = bottom; y <= top; ++y)
            for (int x = left; x <= right; ++x) store[static_cast<size_t>(y) * labels.width + x] = n->label;
        n->pixelCount = (right - left + 1) * (top - bottom + 1);
        return n;
    }
};

TEST(ThaiStages, AFlatPieceOverTwoBodiesIsCutInTwo) {
    LabelledLine l(80, 40);
    l.Box(0, 17, 20, 0);                    // two bodies
    CharNode* flat = l.Box(4, 37, 27, 24);  // a wide flat stroke over both
    l.Box(20, 37, 20, 0);
    ThaiLine state = l.State(18, 21);
    ASSERT_TRUE(ThaiModule::CutMarksFromGlyphs(state));
    ASSERT_NE(flat->next, nullptr);
    CharNode* piece = flat->next;
    EXPECT_LT(flat->right, piece->left);
    EXPECT_GT(flat->right, 4 + 34 / 3);
    EXPECT_LT(flat->right, 4 + 2 * 34 / 3);
    EXPECT_EQ(flat->pixelCount + piece->pixelCount, 34 * 4);
    EXPECT_EQ(piece->label, 4);
    EXPECT_EQ(l.store[static_cast<size_t>(25) * 80 + 37], 4);
}

// Before the parts are merged, a piece far wider than the glyphs goes when
// it is a rule (flat), and stays when it is as tall as the text: a run of
// glyphs touching one another, left to the touching-glyph split.
TEST(ThaiStages, WidePiecesGoOnlyWhenFlat) {
    for (const auto& [top, kept] : {std::pair<int, bool>{20, true}, {6, false}}) {
        LabelledLine l(300, 60);
        l.Box(0, 19, 20, 0);
        CharNode* wide = l.Box(30, 199, top, 0);
        l.Box(210, 229, 20, 0);
        ThaiLine state = l.State(20, 21, 3);
        ASSERT_TRUE(ThaiModule::MergeComponentParts(state));
        bool found = false;
        for (CharNode* p = l.line->firstChild; p; p = p->next) found = found || p == wide;
        EXPECT_EQ(found, kept) << top;
    }
}

TEST(ThaiStages, AToneMarkOverItsConsonantIsUnited) {
    LabelledLine l(80, 60);
    CharNode* body = l.Box(0, 19, 20, 0);
    l.Box(8, 13, 30, 25);  // a small mark just above
    CharNode* other = l.Box(30, 49, 20, 0);
    ThaiLine state = l.State(20, 21, 3);
    ASSERT_TRUE(ThaiModule::MergeComponentParts(state));
    int n = 0;
    for (CharNode* p = l.line->firstChild; p; p = p->next) ++n;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(body->top, 30);
    EXPECT_TRUE(body->merged);
    EXPECT_EQ(l.store[static_cast<size_t>(27) * 80 + 10], body->label);
    EXPECT_FALSE(other->merged);
}

// ---- Lines through the whole pipeline -------------------------------------------

std::vector<uint8_t> Recognize(const module_tests::LineImage& image, int* result) {
    std::vector<uint8_t> buffer(6146, 0xCD);
    *result = RecognizeThaiLine(buffer.data(), 7, 2, image.record);
    return buffer;
}

// The codes read from a text shaped in a face (spaces left out); *result
// the recognition's result.
std::vector<uint16_t> ReadShapedText(const std::filesystem::path& font, const char* text, int size, int spacing,
                                     int* result) {
    testkit::RenderOptions options{size, size, 128, spacing};
    options.shaped = true;
    const testkit::RenderedText rendered = testkit::RenderText(font, text, options);
    const module_tests::LineImage image(rendered.grey);
    const std::vector<uint8_t> buffer = Recognize(image, result);
    std::vector<uint16_t> codes;
    if (*result != 1) return codes;
    for (const Entry& e : Entries(buffer.data()))
        if (e.code != 32) codes.push_back(e.code);
    return codes;
}

// SARA AM's ring over a consonant that has no class with NIKHAHIT (TO TAO,
// LO LING) took the glyph to a look-alike that has one (DO DEK,
// SO SUEA): the body read alone gives the consonant back, and SARA AA after
// it becomes SARA AM. DO DEK's own ring class stands. A ring hung right of
// its consonant, a glyph of its own read as a sign, makes SARA AA SARA AM.
TEST(ThaiLines, SaraAmsRingKeepsAConsonantWithoutARingClass) {
    struct Case {
        const char* face;
        int size;
        const char* text;
        uint16_t consonant;  // the one before SARA AM
    } cases[] = {
        {"TlwgTypewriter.ttf", 30, "ระบุตำแหน่ง", 0x0E15},   // read DO DEK's ring class
        {"TlwgTypo.ttf", 29, "เรียงลำดับ", 0x0E25},          // read SO SUEA's
        {"Laksaman.ttf", 28, "ดำเนินการ", 0x0E14},          // a ring class of its own
        {"ArundinaSansMono.ttf", 29, "เรียงลำดับ", 0x0E25},  // the ring apart, read as a double quote
    };
    for (const Case& c : cases) {
        const auto font = testkit::FindFont(c.face);
        if (font.empty()) GTEST_SKIP() << c.face << " missing: run scripts/install-deps";
        int result = 0;
        std::vector<uint16_t> codes = ReadShapedText(font, c.text, c.size, 0, &result);
        ASSERT_EQ(result, 1) << c.face;
        // NIKHAHIT and SARA AA written apart count as SARA AM.
        for (size_t i = 0; i + 1 < codes.size(); ++i)
            if (codes[i] == 0x0E4D && codes[i + 1] == 0x0E32) codes[i] = 0x0E33, codes.erase(codes.begin() + i + 1);
        const auto am = std::find(codes.begin(), codes.end(), uint16_t{0x0E33});
        ASSERT_NE(am, codes.end()) << c.face << " " << c.text;
        ASSERT_NE(am, codes.begin()) << c.face << " " << c.text;
        EXPECT_EQ(*(am - 1), c.consonant) << c.face << " " << c.text;
    }
}

TEST(ThaiLines, RandomOneBitLinesEndCleanly) {
    uint64_t s = 20261213;
    auto next = [&](int n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((s >> 33) % static_cast<uint64_t>(n));
    };
    int read = 0;
    for (int k = 0; k < 24; ++k) {
        testkit::GreyImage grey;
        grey.width = 40 + 37 * k;
        grey.height = 10 + 3 * k;
        grey.pixels.assign(static_cast<size_t>(grey.width) * grey.height, 255);
        if (k % 2 == 0) {
            // Noise of every density.
            for (uint8_t& p : grey.pixels) p = next(2 + k % 7) == 0 ? 0 : 255;
        } else {
            // Blobs and strokes of every size, as text and its marks are.
            for (int b = 0; b < 4 + k; ++b) {
                const int w = 1 + next(grey.width / 4), h = 1 + next(grey.height);
                const int x0 = next(grey.width - w + 1), y0 = next(grey.height - h + 1);
                for (int y = y0; y < y0 + h; ++y)
                    for (int x = x0; x < x0 + w; ++x)
                        if (next(5) != 0) grey.pixels[static_cast<size_t>(y) * grey.width + x] = 0;
            }
        }
        const module_tests::LineImage image(grey);
        int result = 0;
        const std::vector<uint8_t> buffer = Recognize(image, &result);
        if (result == 1) {
            EXPECT_LE(buffer[0] | (buffer[1] << 8), 512);
            ++read;
        }
    }
    EXPECT_GT(read, 0);  // some lines went through the whole pipeline
}

TEST(ThaiLines, AStackedToneMarkIsReadWithItsConsonant) {
    const auto font = testkit::FindFont("NotoSansThai-Regular.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-noto-core missing: run scripts/install-deps";
    testkit::RenderOptions options{40, 40, 128, 0};
    options.shaped = true;
    const testkit::RenderedText rendered = testkit::RenderText(font, "\u0E01\u0E48", options);
    const module_tests::LineImage image(rendered.grey);
    int result = 0;
    const std::vector<uint8_t> buffer = Recognize(image, &result);
    ASSERT_EQ(result, 1);
    // One glyph: its consonant and its tone mark share one box.
    const std::vector<Entry> e = Entries(buffer.data());
    ASSERT_GE(e.size(), 1u);
    bool sharedBox = false;
    for (size_t i = 0; i + 1 < e.size(); ++i)
        sharedBox = sharedBox || (e[i].left == e[i + 1].left && e[i].right == e[i + 1].right);
    EXPECT_TRUE(sharedBox) << e.size() << " entries";
}

// A line where most consonants carry a vowel and a tone mark stacked over
// them: the letters without marks are measured against the consonants' height,
// not the stacks', and are read as letters, not as dots or apostrophes.
TEST(ThaiLines, LettersBesideStackedClustersAreNotTakenForDots) {
    const auto font = testkit::FindFont("Laksaman.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-thai-tlwg missing: run scripts/install-deps";
    // THO THAHAN SARA II MAI EK, NO NU SARA II MAI EK, MO MA SARA II,
    // THO THAHAN SARA II MAI EK, WO WAEN MAI EK, SARA AA, NGO NGU.
    const char* text = "\u0E17\u0E35\u0E48\u0E19\u0E35\u0E48\u0E21\u0E35\u0E17\u0E35\u0E48\u0E27\u0E48\u0E32\u0E07";
    int result = 0;
    const std::vector<uint16_t> codes = ReadShapedText(font, text, 32, 0, &result);
    ASSERT_EQ(result, 1);
    ASSERT_GE(codes.size(), 2u);
    for (uint16_t code : codes) EXPECT_EQ(std::strchr("`^*-'\",._=~", code < 0x80 ? code : 'x'), nullptr) << code;
    EXPECT_EQ(codes.back(), 0x0E07);
}

// Consonants set closer than their advance touch and come as one component:
// the touching split cuts them apart again, and the same word set as the face
// sets it reads the same.
TEST(ThaiLines, TouchingConsonantsAreCutApart) {
    const auto font = testkit::FindFont("Loma.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-thai-tlwg missing: run scripts/install-deps";
    const std::string word = "\u0E2D\u0E14\u0E16\u0E2D";  // O ANG, DO DEK, THO THUNG, O ANG
    const std::vector<uint16_t> expected = {0x0E2D, 0x0E14, 0x0E16, 0x0E2D};
    for (int spacing : {0, -4}) {
        int result = 0;
        const std::vector<uint16_t> codes = ReadShapedText(font, word.c_str(), 28, spacing, &result);
        ASSERT_EQ(result, 1) << spacing;
        EXPECT_EQ(codes, expected) << "spacing " << spacing;
    }
}

// Code points of a UTF-8 text of the Basic Multilingual Plane.
std::vector<uint16_t> CodesOf(const char* text) {
    std::vector<uint16_t> codes;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        if (*p < 0x80) {
            codes.push_back(*p++);
        } else if (*p < 0xE0) {
            codes.push_back(static_cast<uint16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else {
            codes.push_back(static_cast<uint16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
            p += 3;
        }
    }
    return codes;
}

// Thai letters the classifier reads first as Latin letters with no Thai
// letter among their near candidates, inside a Thai word, are read again
// against the Thai classes; a Latin word pressed between Thai words stays.
TEST(ThaiLines, LatinReadingsInsideThaiWordsAreReadAgainAsThai) {
    struct Case {
        const char* face;
        int size;
        const char* text;  // also what is read
    } cases[] = {
        {"Sawasdee-Bold.ttf", 32, "รูปแบบแพกเกจ"},  // BO BAIMAI twice had been read "UU"
        {"Loma.ttf", 28, "กดOKเพื่อ"},
    };
    for (const Case& c : cases) {
        const auto font = testkit::FindFont(c.face);
        if (font.empty()) GTEST_SKIP() << "fonts-thai-tlwg missing: run scripts/install-deps";
        int result = 0;
        const std::vector<uint16_t> codes = ReadShapedText(font, c.text, c.size, 0, &result);
        ASSERT_EQ(result, 1) << c.face;
        EXPECT_EQ(codes, CodesOf(c.text)) << c.face << " " << c.size;
    }
}

// KHO KHUAT and KHO KHON are not written in modern text: a cluster whose
// body the classifier or the reading by parts takes for one of them is read
// as its modern look-alike (KHO KHAI, TO TAO), and KHO KHAI stays itself.
TEST(ThaiLines, ObsoleteConsonantsAreReadAsTheirModernLookAlikes) {
    struct Case {
        const char* face;
        int size;
        const char* text;
    } cases[] = {
        {"Laksaman.ttf", 28, "ผู้คนชอบกินข้าวเหนียว"},  // KHO KHAI had been read KHO KHUAT
        {"Laksaman.ttf", 28, "ฃ้าวฅนฃวด"},          // the obsolete letters themselves
        {"Loma.ttf", 32, "ฃ้าวฅนฃวด"},
    };
    for (const Case& c : cases) {
        const auto font = testkit::FindFont(c.face);
        if (font.empty()) GTEST_SKIP() << "fonts-thai-tlwg missing: run scripts/install-deps";
        int result = 0;
        const std::vector<uint16_t> codes = ReadShapedText(font, c.text, c.size, 0, &result);
        ASSERT_EQ(result, 1) << c.face;
        const std::vector<uint16_t> text = CodesOf(c.text);
        auto count = [](const std::vector<uint16_t>& v, uint16_t code) { return std::count(v.begin(), v.end(), code); };
        EXPECT_EQ(count(codes, 0x0E03) + count(codes, 0x0E05), 0) << c.face << " " << c.size;
        EXPECT_EQ(count(codes, 0x0E02), count(text, 0x0E02) + count(text, 0x0E03)) << c.face << " " << c.size;
    }
    // The mapping itself: the same marks on the modern consonant when that
    // is a class, else the class as it is.
    const auto seq = [](std::vector<uint16_t> codes) {
        return ClassOfSequence(codes.data(), static_cast<int>(codes.size()));
    };
    const int16_t map[][2] = {
        {seq({0x0E03}), seq({0x0E02})},
        {seq({0x0E03, 0x0E49}), seq({0x0E02, 0x0E49})},
        {seq({0x0E05, 0x0E48}), seq({0x0E15, 0x0E48})},
        {seq({0x0E05}), seq({0x0E15})},
        {seq({0x0E02, 0x0E49}), seq({0x0E02, 0x0E49})},
        {seq({0x0E01}), seq({0x0E01})},
        {-1, -1},
    };
    for (const auto& m : map) EXPECT_EQ(ModernConsonantClass(m[0]), m[1]) << m[0];
}

// The codes (spaces left out) read from `text` rendered in `face` at 28 px
// with a white path a pixel wide through the middle of its letter `letter`,
// moving a column right at each of `steps` steps down the letter's rows; a
// step takes the next column on its row too, so no corner of the pieces
// touches across it.
std::vector<uint16_t> ReadWithWhitePath(const char* face, const char* text, int letter, int steps) {
    testkit::RenderOptions options{28, 28, 128, 0};
    options.shaped = true;
    testkit::RenderedText rendered = testkit::RenderText(testkit::FindFont(face), text, options);
    if (rendered.boxes.size() <= static_cast<size_t>(letter)) {
        ADD_FAILURE() << face << ": " << rendered.boxes.size() << " letters";
        return {};
    }
    const testkit::InkBox& box = rendered.boxes[static_cast<size_t>(letter)];
    const int top = std::min(box.top, box.bottom), rows = std::abs(box.bottom - box.top) + 1;
    const int x0 = (box.left + box.right) / 2 - steps / 2;
    auto column = [&](int y) { return x0 + std::min(steps, std::clamp(y - top, 0, rows - 1) * (steps + 1) / rows); };
    for (int y = 0; y < rendered.grey.height; ++y) {
        uint8_t* row = &rendered.grey.pixels[static_cast<size_t>(y) * rendered.grey.width];
        row[column(y)] = 255;
        if (column(y + 1) != column(y)) row[column(y) + 1] = 255;
    }
    const module_tests::LineImage image(rendered.grey);
    int result = 0;
    const std::vector<uint8_t> buffer = Recognize(image, &result);
    if (result != 1) {
        ADD_FAILURE() << face << " letter " << letter << ": result " << result;
        return {};
    }
    std::vector<uint16_t> codes;
    for (const Entry& e : Entries(buffer.data()))
        if (e.code != 32) codes.push_back(e.code);
    return codes;
}

// An upright scratch through a letter leaves its two halves a pixel apart:
// they are read as the one letter again, and letters standing apart stay.
TEST(ThaiLines, ALetterCutByAnUprightScratchIsReadWhole) {
    struct Case {
        const char* face;
        const char* text;
        int letter;  // the letter cut through its middle
        std::vector<uint16_t> expected;
    } cases[] = {
        // O ANG, DO DEK, THO THUNG, O ANG; NO NU, MO MA, PHO PHAN.
        {"Laksaman.ttf", "\u0E2D\u0E14\u0E16\u0E2D", 1, {0x0E2D, 0x0E14, 0x0E16, 0x0E2D}},
        {"Laksaman.ttf", "\u0E2D\u0E14\u0E16\u0E2D", 2, {0x0E2D, 0x0E14, 0x0E16, 0x0E2D}},
        {"Umpush-Light.ttf", "\u0E19\u0E21\u0E1E", 0, {0x0E19, 0x0E21, 0x0E1E}},
        {"Umpush-Light.ttf", "\u0E19\u0E21\u0E1E", 1, {0x0E19, 0x0E21, 0x0E1E}},
        {"TlwgTypo.ttf", "\u0E19\u0E21\u0E1E", 2, {0x0E19, 0x0E21, 0x0E1E}},
    };
    for (const Case& c : cases) {
        if (testkit::FindFont(c.face).empty()) GTEST_SKIP() << "fonts-thai-tlwg missing: run scripts/install-deps";
        EXPECT_EQ(ReadWithWhitePath(c.face, c.text, c.letter, 0), c.expected) << c.face << " letter " << c.letter;
    }
}

// A thin joint lost at a small size leaves a letter in two pieces whose
// columns meet or overlap: the pieces are put back together as they are
// when a white column stands between them.
TEST(ThaiLines, ALetterBrokenAlongASlantIsReadWhole) {
    struct Case {
        const char* face;
        const char* text;
        int letter;  // the letter broken through its middle
        int steps;   // columns the one-pixel break moves right over the rows
        std::vector<uint16_t> expected;
    } cases[] = {
        // NO NU, MO MA, PHO PHAN; O ANG, DO DEK, THO THUNG, O ANG. No step
        // leaves a white column between the pieces, one leaves none, two
        // let them overlap.
        {"Umpush-Light.ttf", "\u0E19\u0E21\u0E1E", 0, 1, {0x0E19, 0x0E21, 0x0E1E}},
        {"Umpush-Light.ttf", "\u0E19\u0E21\u0E1E", 2, 2, {0x0E19, 0x0E21, 0x0E1E}},
        {"TlwgTypo.ttf", "\u0E19\u0E21\u0E1E", 2, 1, {0x0E19, 0x0E21, 0x0E1E}},
        {"TlwgTypo.ttf", "\u0E19\u0E21\u0E1E", 2, 2, {0x0E19, 0x0E21, 0x0E1E}},
        {"Laksaman.ttf", "\u0E2D\u0E14\u0E16\u0E2D", 2, 0, {0x0E2D, 0x0E14, 0x0E16, 0x0E2D}},
        {"Laksaman.ttf", "\u0E2D\u0E14\u0E16\u0E2D", 2, 1, {0x0E2D, 0x0E14, 0x0E16, 0x0E2D}},
    };
    for (const Case& c : cases) {
        if (testkit::FindFont(c.face).empty()) GTEST_SKIP() << "fonts-thai-tlwg missing: run scripts/install-deps";
        EXPECT_EQ(ReadWithWhitePath(c.face, c.text, c.letter, c.steps), c.expected)
            << c.face << " letter " << c.letter << " steps " << c.steps;
    }
}

TEST(ThaiStages, TheTouchingWidthIsTheMedianOfTheBodies) {
    Line l;
    // Bodies 10, 12, 30 (two touching) and 14 wide, a flat mark 20 wide.
    for (const auto& [left, right, h] :
         std::vector<std::array<int, 3>>{{0, 9, 20}, {12, 23, 20}, {26, 55, 20}, {58, 71, 20}, {74, 93, 3}})
        l.Add(left, right, h - 1, 0, Cls(0x0E01));
    EXPECT_EQ(ThaiModule::TouchingWidth(l.line, 40, 20), 14);
    EXPECT_EQ(ThaiModule::TouchingWidth(l.line, 13, 20), 13);  // at most the typical width
}

TEST(ThaiStages, PiecesCutOffByAScratchAreToldFromSigns) {
    // Two letters 15 wide and 20 tall (W = H = 20), the piece between them.
    struct Case {
        const char* what;
        int left, right, top, bottom;  // of the piece
        int nextLeft, nextTop;         // of the letter after it
        bool scratch;
    } cases[] = {
        {"pressed between the letters, in their rows", 15, 18, 12, 8, 19, 19, true},
        {"a pixel apart on each side", 16, 18, 12, 8, 20, 19, true},
        {"the next letter further off", 15, 18, 12, 8, 22, 19, false},
        {"at the letters' foot (a full stop)", 15, 18, 3, 0, 19, 19, false},
        {"at their head", 15, 18, 19, 16, 19, 19, false},
        {"at the foot inside the letter before", 12, 15, 3, 0, 17, 19, true},
        {"at the head reaching into the letter after", 16, 19, 19, 16, 19, 19, true},
        {"under the letters' foot", 12, 15, -1, -4, 17, 19, false},
        {"as wide as a third of a glyph and more", 15, 21, 12, 8, 22, 19, false},
        {"beside a mark, not a letter", 15, 18, 12, 8, 19, 5, false},
    };
    for (const Case& c : cases) {
        Line l;
        CharNode* nodes[] = {l.Add(0, 14, 19, 0, Cls(0x0E01)), l.Add(c.left, c.right, c.top, c.bottom, Cls('-')),
                             l.Add(c.nextLeft, c.nextLeft + 14, c.nextTop, 0, Cls(0x0E14))};
        for (CharNode* n : nodes)
            modules::line_support::SetNodeBitmap(
                n, modules::line_support::NewNodeBitmap(
                       static_cast<size_t>(n->right - n->left + 1) * (n->top - n->bottom + 1), 0));
        EXPECT_EQ(ThaiModule::IsScratchPiece(nodes[1], 20, 20), c.scratch) << c.what;
    }
}

}  // namespace
}  // namespace engine::thai
