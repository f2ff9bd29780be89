// The Arabic module: its tables, its node store, the wide result, Open and
// Close with the word list, the dictionary forms through the affix rules,
// and the geometry of hand-drawn and rendered connected lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/arabic/arabic_module.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "packed_line_image.h"
#include "postproc/baseform/prototype_word.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"
#include "word_list_writer.h"

namespace engine::arabic {
namespace {

using module_tests::LineImage;
using wordlists::FromUtf8;
using wordlists::WideBytes;
using wordlists::WriteFileBytes;

// ---- Tables ---------------------------------------------------------------------

TEST(ArabicTables, ClassAndLigatureCodes) {
    const struct {
        int cls;
        uint16_t code, base;
    } rows[] = {
        {0, 'a', 'a'},         {26, 'A', 'A'},        {52, '0', '0'},        {62, '`', '`'},
        {93, '|', '|'},        {94, 0xAB, 0xAB},      {96, 0xFE80, 0x0621},  {109, 0xFE8D, 0x0627},
        {110, 0xFE8E, 0x0627}, {111, 0xFE8F, 0x0628}, {114, 0xFE92, 0x0628}, {212, 0xFEF4, 0x064A},
        {213, 0xFEF5, 0xFEF5}, {220, 0xFEFC, 0xFEFC}, {221, 0x0660, 0x0660}, {231, 0xFE70, 0x064B},
        {236, 0xFE7E, 0x0652}, {240, 0x066A, 0x066A},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(kClassAlphabet[r.cls], r.code) << r.cls;
        EXPECT_EQ(kBaseLetterMap[r.cls], r.base) << r.cls;
    }
    for (int i = kClassCount; i < kBaseLetterEntries; ++i) EXPECT_EQ(kBaseLetterMap[i], 0);
    EXPECT_EQ(kLigatureAlphabet.front(), 0xFC08);
    EXPECT_EQ(kLigatureAlphabet[63], 0xFD30);
    EXPECT_EQ(kLigatureAlphabet.back(), 0xFDC8);
    const modules::LangModule& state = ArabicModule::State();
    EXPECT_EQ(state.categories[0], 3);
    EXPECT_EQ(state.categories[51], 5);
    EXPECT_EQ(state.categories[61], 8);
    EXPECT_EQ(state.categories[240], 16);
    // "l" has "I", "1" and "|" as look-alikes; an Arabic letter has none.
    EXPECT_EQ(state.lookAlikeCount['l' - 'a'], 3);
    EXPECT_TRUE(state.IsLookAlike('l' - 'a', 93));
    EXPECT_EQ(state.lookAlikeCount[100], 0);
}

// ---- Node store and result ----------------------------------------------------------

struct ArabicTree {
    LayoutTree tree;
    CharNode* line = nullptr;
    ArabicTree() {
        UseArabicNodes(&tree);
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
    }
    ~ArabicTree() { LayoutTree::Destroy(&tree); }
    ArabicCharNode* Append(int16_t left, int16_t right, uint8_t kind, int16_t top = 20, int16_t bottom = 5) {
        CharNode* last = line->firstChild;
        while (last && last->next) last = last->next;
        CharNode* n = LayoutTree::InsertChar(&tree, line, last, nullptr, {left, top, right, bottom}, left);
        if (n == nullptr) return nullptr;
        AsArabic(n)->partKind = kind;
        return AsArabic(n);
    }
};

TEST(ArabicNodeStore, TakesInitialisesAndReleasesArrays) {
    ArabicTree t;
    ArabicCharNode* n = t.Append(3, 12, kLetterPart);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->partCount, 1);
    EXPECT_EQ(n->ligatureCheck, 1);
    EXPECT_EQ(n->ownBox.left, 3);
    EXPECT_EQ(n->ownBox.right, 12);
    EXPECT_EQ(n->distances[0], modules::kUnrecognisedDistance);
    ASSERT_TRUE(ArabicCharNode::AllocateColumns(n));
    n->baseline[9] = 7;
    // A released node lets go of its arrays (the sanitizer sees a leak
    // otherwise); the next take finds it clean.
    LayoutTree::ReleaseChar(&t.tree, n);
    ArabicCharNode* again = t.Append(0, 4, kMarkPart);
    EXPECT_EQ(again, n);
    EXPECT_EQ(again->baseline, nullptr);
    // Nodes still holding arrays, in the line or cut loose, are freed by
    // Destroy.
    ASSERT_TRUE(ArabicCharNode::AllocateColumns(again));
    ArabicCharNode* loose =
        AsArabic(LayoutTree::TakeNode(&t.tree, {0, 1, 5, 0}, 0, 1, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(ArabicCharNode::AllocateColumns(loose));
}

TEST(ArabicNodeStore, RefusesThe1025thNodeAndDestroysWithoutBlock) {
    LayoutTree t;
    UseArabicNodes(&t);
    LayoutTree::Destroy(&t);  // no block: nothing happens
    EXPECT_EQ(t.block, nullptr);
    ASSERT_TRUE(LayoutTree::Create(&t, 100, 50));
    std::vector<CharNode*> taken;
    for (int i = 0; i < 1024; ++i) {
        CharNode* n = LayoutTree::TakeNode(&t, {0, 1, 1, 0}, 0, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(n, nullptr) << i;
        ASSERT_TRUE(ArabicCharNode::AllocateColumns(AsArabic(n)));
        taken.push_back(n);
    }
    EXPECT_EQ(LayoutTree::TakeNode(&t, {}, 0, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    LayoutTree::FreeNode(&t, taken[500]);
    EXPECT_EQ(LayoutTree::TakeNode(&t, {0, 1, 1, 0}, 0, 1, nullptr, nullptr, nullptr, nullptr), taken[500]);
    // The nodes are in no line; Destroy still frees their arrays.
    LayoutTree::Destroy(&t);
    EXPECT_EQ(t.block, nullptr);
}

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(ArabicResult, SeparatorsLettersMarksAndTheCap) {
    ArabicTree t;
    ArabicCharNode* a = t.Append(0, 9, kLetterPart, 30, 10);
    a->classes[0] = 0x0628;
    a->distances[0] = 4095;
    t.Append(2, 5, kMarkPart, 40, 35);  // a mark: no entry
    ArabicCharNode* s = t.Append(9, 9, kMarkPart, 30, 10);
    s->space = 1;
    ArabicCharNode* b = t.Append(10, 19, kLetterPart, 30, 10);
    b->classes[0] = 0x0627;
    b->distances[0] = 4096;
    std::vector<uint8_t> out(modules::kWideLineResultBytes, 0xEE);
    ArabicModule::WriteResult(out.data(), t.line, 50);
    ASSERT_EQ(Get16(out, 0), 3);
    const struct {
        uint16_t code, confidence, left, right, top, bottom;
    } expected[] = {{0x0628, 127, 0, 9, 19, 39}, {32, 0, 9, 9, 19, 39}, {0x0627, 0xFFFF, 10, 19, 19, 39}};
    for (int i = 0; i < 3; ++i) {
        const size_t e = 2 + 12 * static_cast<size_t>(i);
        EXPECT_EQ(Get16(out, e), expected[i].code) << i;
        EXPECT_EQ(Get16(out, e + 2), expected[i].confidence) << i;
        EXPECT_EQ(Get16(out, e + 4), expected[i].left) << i;
        EXPECT_EQ(Get16(out, e + 6), expected[i].right) << i;
        EXPECT_EQ(Get16(out, e + 8), expected[i].top) << i;
        EXPECT_EQ(Get16(out, e + 10), expected[i].bottom) << i;
    }
    // 300 letter parts give 256 entries.
    ArabicTree many;
    for (int i = 0; i < 300; ++i) many.Append(static_cast<int16_t>(i), static_cast<int16_t>(i), kLetterPart);
    ArabicModule::WriteResult(out.data(), many.line, 50);
    EXPECT_EQ(Get16(out, 0), 256);
}

// ---- Word list and dictionary forms ----------------------------------------------------

std::u16string U(const std::string& utf8) {
    return FromUtf8(utf8);
}

// A word list in the resource folder for the span of a test, the module
// open on it.
struct OpenList {
    testkit::TempDir dir{"arabic-list"};
    std::string previous;
    explicit OpenList(const std::vector<std::u16string>& words) {
        EXPECT_TRUE(WriteFileBytes((dir.path() / "dict_ar.dat").string(), WideBytes(words)));
        previous = OcrResourcePath();
        OcrSetResourcePath(dir.path().string().c_str());
        EXPECT_TRUE(ArabicModule::Open(2));
    }
    ~OpenList() {
        ArabicModule::Close();
        OcrSetResourcePath(previous.c_str());
    }
};

// The engine's dictionary form of a word with code 28: its result and text.
std::pair<int, std::u16string> DictionaryForm(const std::u16string& word) {
    std::vector<uint16_t> in(word.begin(), word.end());
    in.push_back(0);
    std::vector<uint16_t> out(1024, 0);
    const int r = DerivePrototypeWord(28, in.data(), out.data(), 0);
    std::u16string text;
    for (size_t i = 0; out[i] != 0; ++i) text.push_back(static_cast<char16_t>(out[i]));
    return {r, text};
}

int16_t Pattern(const std::u16string& word, std::u16string* stem) {
    std::vector<uint16_t> in(word.begin(), word.end());
    in.push_back(0);
    std::vector<uint16_t> out(word.size() + 2, 0xFFFF);
    const int16_t p = ArabicModule::StripAffixes(28, in.data(), out.data());
    stem->clear();
    if (p > 0)
        for (size_t i = 0; out[i] != 0; ++i) stem->push_back(static_cast<char16_t>(out[i]));
    return p;
}

// One row per rule: a word that rule is the first to strip, the list it is
// stripped against, the stem and the pattern number; then the decided cases
// of the order and the ALEF-MAKSURA spelling.
TEST(ArabicWordList, EachRuleWithItsPattern) {
    const struct {
        const char* word;
        std::vector<const char*> list;
        const char* stem;
        int pattern;
    } rows[] = {
        {"الكتابه", {"كتاب"}, "كتاب", 1},        // article, then a rule-5 ending
        {"المستشفى", {"مستشفي"}, "مستشفي", 1},   // ALEF-MAKSURA listed as YEH
        {"والمستشفى", {"مستشفي"}, "مستشفي", 1},  // after a one-letter particle
        {"وكتاب", {"كتاب"}, "كتاب", 6},
        {"كتابك", {"كتاب", "تابك"}, "كتاب", 5},  // rule 19 would give another stem
        {"معلمات", {"معلم"}, "معلم", 23},
        {"عربية", {"عرب"}, "عرب", 2},
        {"مدرسة", {"مدرس"}, "مدرس", 3},
        {"أكبر", {"كبر"}, "كبر", 4},
        {"انكسر", {"كسر"}, "كسر", 7},
        {"كتابن", {"كتاب"}, "كتاب", 19},
        {"شاد", {"شدد"}, "شدد", 20},
        {"كتبتم", {"كتب"}, "كتب", 8},
        {"يدعو", {"دعا"}, "دعا", 10},  // the WAW read as ALEF without the prefix
        {"يكتب", {"كب"}, "كب", 11},
        {"اكتب", {"يكتب"}, "يكتب", 15},
        {"مكتوب", {"كتب"}, "كتب", 17},
        {"كتابان", {"كتاب"}, "كتاب", 18},
        {"كبير", {"كبر"}, "كبر", 21},
        {"آمن", {"إمن"}, "إمن", 22},
    };
    for (const auto& r : rows) {
        // A word of the same length keeps its block from being empty (an
        // empty block reads as a missing list).
        std::vector<std::u16string> words{std::u16string(U(r.word).size(), u'\u0638')};
        for (const char* w : r.list) words.push_back(U(w));
        OpenList list(words);
        std::u16string stem;
        EXPECT_EQ(Pattern(U(r.word), &stem), r.pattern) << r.word;
        EXPECT_EQ(stem, U(r.stem)) << r.word;
        const auto [result, text] = DictionaryForm(U(r.word));
        EXPECT_EQ(result, 1) << r.word;
        EXPECT_EQ(text, U(r.stem)) << r.word;
    }
}

TEST(ArabicWordList, LookupLengthsCaseAndMissingList) {
    const std::u16string two = U("من");
    const std::u16string longest(22, u'\u0628');
    OpenList list({two, longest, U("كتاب"), u"ab"});
    auto lookup = [](const std::u16string& w) {
        std::vector<uint16_t> in(w.begin(), w.end());
        in.push_back(0);
        return ArabicModule::LookupWord(in.data());
    };
    EXPECT_EQ(lookup(two), kArabicWordFound);
    EXPECT_EQ(lookup(longest), kArabicWordFound);
    EXPECT_EQ(lookup(U("م")), kArabicWordNotFound);
    EXPECT_EQ(lookup(std::u16string(23, u'\u0628')), kArabicWordNotFound);
    EXPECT_EQ(lookup(u"AB"), kArabicWordFound);  // ASCII letters match either case
    EXPECT_EQ(lookup(U("كتات")), kArabicWordNotFound);
    EXPECT_EQ(lookup(U("كتابكتاب")), kArabicNoWordList);  // no words of 8 letters
    // A listed word is its own dictionary form; empty and one-letter words
    // have no stem.
    EXPECT_EQ(DictionaryForm(U("كتاب")), std::make_pair(1, U("كتاب")));
    EXPECT_EQ(DictionaryForm(U("ب")).first, 0);
    std::u16string stem;
    EXPECT_EQ(Pattern(u"", &stem), 0);
    EXPECT_EQ(Pattern(U("ب"), &stem), 0);
}

TEST(ArabicWordList, OpenCountsAndTheLastCloseUnloads) {
    uint16_t word[] = {0x0643, 0x062A, 0x0627, 0x0628, 0};
    {
        OpenList list({U("كتاب")});
        EXPECT_EQ(ArabicModule::UseCount(), 1);
        // A second Open does not map again: the file may be gone.
        std::filesystem::remove(list.dir.path() / "dict_ar.dat");
        EXPECT_TRUE(ArabicModule::Open(2));
        EXPECT_EQ(ArabicModule::UseCount(), 2);
        EXPECT_TRUE(ArabicModule::Close());
        EXPECT_EQ(ArabicModule::LookupWord(word), kArabicWordFound);
    }
    EXPECT_EQ(ArabicModule::UseCount(), 0);
    EXPECT_EQ(ArabicModule::LookupWord(word), kArabicNoWordList);
    // A Close without an Open leaves the count at 0.
    EXPECT_TRUE(ArabicModule::Close());
    EXPECT_EQ(ArabicModule::UseCount(), 0);
    std::vector<uint16_t> out(1024, 0);
    EXPECT_EQ(DerivePrototypeWord(28, word, out.data(), 0), kPrototypeNoWordList);
}

TEST(ArabicWordList, TruncatedAndCorruptedListsCountAsMissing) {
    testkit::TempDir dir{"arabic-bad-list"};
    const std::string good = WideBytes({U("كتاب"), U("من"), U("مدرسة")});
    const std::string previous = OcrResourcePath();
    OcrSetResourcePath(dir.path().string().c_str());
    std::mt19937 random(28);
    uint16_t word[] = {0x0643, 0x062A, 0x0627, 0x0628, 0};
    std::vector<std::string> files;
    for (size_t cut : {size_t{0}, size_t{8}, size_t{95}, good.size() / 2, good.size() - 1})
        files.push_back(good.substr(0, cut));
    for (int i = 0; i < 40; ++i) {
        std::string bad = good;
        bad[random() % bad.size()] = static_cast<char>(random());
        files.push_back(bad);
    }
    for (const std::string& bytes : files) {
        ASSERT_TRUE(WriteFileBytes((dir.path() / "dict_ar.dat").string(), bytes));
        ArabicModule::Open(2);
        const int16_t r = ArabicModule::LookupWord(word);
        EXPECT_TRUE(r == kArabicWordFound || r == kArabicWordNotFound || r == kArabicNoWordList);
        std::vector<uint16_t> stem(8, 0);
        ArabicModule::StripAffixes(28, word, stem.data());
        ArabicModule::Close();
    }
    OcrSetResourcePath(previous.c_str());
}

// ---- Geometry of hand-drawn lines ---------------------------------------------------------

// A grey line from rows of text, top row first: '#' ink.
testkit::GreyImage Art(const std::vector<std::string>& rows) {
    testkit::GreyImage g;
    g.height = static_cast<int>(rows.size());
    g.width = 0;
    for (const auto& r : rows) g.width = std::max<int>(g.width, static_cast<int>(r.size()));
    g.pixels.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
            if (rows[y][x] == '#') g.pixels[static_cast<size_t>(y) * g.width + x] = 0;
    return g;
}

// Rectangles of ink on a white line (left, top, right, bottom; rows from the
// top).
testkit::GreyImage Boxes(int width, int height, const std::vector<std::array<int, 4>>& boxes) {
    testkit::GreyImage g;
    g.width = width, g.height = height;
    g.pixels.assign(static_cast<size_t>(width) * height, 255);
    for (const auto& b : boxes)
        for (int y = b[1]; y <= b[3]; ++y)
            for (int x = b[0]; x <= b[2]; ++x) g.pixels[static_cast<size_t>(y) * width + x] = 0;
    return g;
}

// A line taken apart into components, ordered, ready for the stages.
struct Components {
    LineImage image;
    LayoutTree tree;
    std::vector<uint16_t> store;
    LabelImage labels;
    CharNode* line = nullptr;
    explicit Components(const testkit::GreyImage& grey) : image(grey) {
        UseArabicNodes(&tree);
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        store.assign(static_cast<size_t>(grey.width) * grey.height, 0);
        labels = LabelImage{store.data(), grey.width, grey.height, 0};
        line = modules::ExtractSortedLine(&tree, &labels, image.record, false);
    }
    ~Components() { LayoutTree::Destroy(&tree); }
    std::vector<ArabicCharNode*> Children() const {
        std::vector<ArabicCharNode*> out;
        for (CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) out.push_back(AsArabic(c));
        return out;
    }
    std::string Kinds() const {
        std::string s;
        for (const ArabicCharNode* c : Children()) s += c->space ? '_' : c->partKind == kLetterPart ? 'B' : 'm';
        return s;
    }
};

TEST(ArabicMarks, BodiesAndMarksByTheirSizeAndPlace) {
    const struct {
        const char* name;
        testkit::GreyImage grey;
        const char* kinds;  // by left edge
    } rows[] = {
        {"one component", Boxes(40, 30, {{5, 5, 30, 20}}), "B"},
        {"a dot over a body stays a mark", Boxes(60, 40, {{5, 15, 40, 30}, {20, 3, 22, 5}}), "Bm"},
        {"a lone dot between bodies is a body", Boxes(90, 40, {{5, 10, 30, 30}, {40, 27, 42, 29}, {55, 10, 80, 30}}),
         "BBB"},
        {"a low body under another's span becomes a mark", Boxes(60, 40, {{5, 8, 40, 20}, {10, 25, 20, 30}}), "Bm"},
    };
    for (const auto& r : rows) {
        Components c(r.grey);
        ASSERT_NE(c.line, nullptr) << r.name;
        ArabicModule::SeparateMarks(c.line);
        EXPECT_EQ(c.Kinds(), r.kinds) << r.name;
    }
}

TEST(ArabicContours, PenWidthFromWideBodiesAndNarrowLines) {
    // A wide body with a 3-row stroke along most of it and a tall stem.
    Components wide(Boxes(80, 40, {{5, 25, 70, 27}, {5, 5, 8, 27}}));
    ArabicModule::SeparateMarks(wide.line);
    int32_t pen = 0;
    ASSERT_TRUE(ArabicModule::TraceContours(wide.line, wide.labels, &pen));
    EXPECT_EQ(pen, 3);
    const ArabicCharNode* body = wide.Children()[0];
    // Rows count upward from the image's lowest row (39 - top row).
    EXPECT_EQ(body->upperContour[0], 39 - 5);
    EXPECT_EQ(body->lowerContour[0], 39 - 27);
    EXPECT_EQ(body->upperContour[20], 39 - 25);
    // Every body narrow: the pen width is the line height less one.
    Components narrow(Boxes(60, 40, {{5, 5, 10, 30}, {20, 5, 26, 30}}));
    ArabicModule::SeparateMarks(narrow.line);
    ASSERT_TRUE(ArabicModule::TraceContours(narrow.line, narrow.labels, &pen));
    EXPECT_EQ(pen, narrow.line->top - narrow.line->bottom);
}

// The stages 8-13 of the driver over a drawn line.
struct Measured : Components {
    int32_t pen = 0, ascender = 0, tooth = 0;
    explicit Measured(const testkit::GreyImage& grey, bool cutAndSeparate = false) : Components(grey) {
        if (line == nullptr) return;
        ArabicModule::SeparateMarks(line);
        EXPECT_TRUE(ArabicModule::TraceContours(line, labels, &pen));
        EXPECT_TRUE(ArabicModule::EstimateBaseline(line, labels, pen));
        EXPECT_TRUE(ArabicModule::MeasurePeakHeights(line, pen, labels.width, &ascender, &tooth));
        if (cutAndSeparate) {
            EXPECT_TRUE(ArabicModule::CutAtBaselineJoins(&tree, line, &labels, pen));
            EXPECT_TRUE(ArabicModule::InsertSeparators(&tree, line));
        }
    }
};

TEST(ArabicBaseline, FlatLinesAlefAndBounds) {
    // Isolated letters whose strokes run out at their left ends (no stroke
    // rises after them) and an alef: one flat row from the projection of the
    // wide bodies, the top row of their strokes.
    Measured isolated(Boxes(160, 40,
                            {{5, 16, 7, 27},
                             {5, 25, 44, 27},
                             {55, 8, 57, 27},
                             {70, 16, 72, 27},
                             {70, 25, 109, 27},
                             {120, 16, 122, 27},
                             {120, 25, 155, 27}}));
    ASSERT_NE(isolated.line, nullptr);
    EXPECT_EQ(isolated.pen, 3);
    const int32_t top = isolated.line->top;
    int bodies = 0;
    for (const ArabicCharNode* c : isolated.Children()) {
        if (c->partKind != kLetterPart) continue;
        ++bodies;
        ASSERT_NE(c->baseline, nullptr);
        for (int i = 0; i < c->right - c->left + 1; ++i) EXPECT_EQ(c->baseline[i], 39 - 25) << c->left << " " << i;
    }
    EXPECT_EQ(bodies, 4);
    EXPECT_LE(39 - 25, top);
    // No peak of 4 pixels: the heights follow the line height.
    Measured flat(Boxes(100, 30, {{5, 10, 40, 14}, {50, 10, 90, 14}}));
    const int32_t s = flat.line->top - flat.line->bottom + 1;
    EXPECT_EQ(flat.tooth, (2 * s) / 10);
    EXPECT_EQ(flat.ascender, (8 * s) / 10);
}

// One connected body: a 3-row stroke with a tooth (3 columns, 9 rows above
// the stroke) after every 5 columns of stroke; the stroke steps one row down
// every `stepEvery` teeth (0: flat).
testkit::GreyImage Teeth(int teeth, int stepEvery, int height) {
    const int width = 8 * teeth + 20;
    testkit::GreyImage g;
    g.width = width, g.height = height;
    g.pixels.assign(static_cast<size_t>(width) * height, 255);
    int strokeTop = 14;  // rows from the top
    for (int t = 0; t < teeth; ++t) {
        if (stepEvery > 0 && t > 0 && t % stepEvery == 0 && strokeTop + 3 < height - 2) ++strokeTop;
        const int x0 = 5 + 8 * t;
        for (int x = x0; x < x0 + 8; ++x) {
            const bool tooth = x >= x0 + 5;
            for (int y = tooth ? strokeTop - 9 : strokeTop; y <= strokeTop + 2; ++y)
                g.pixels[static_cast<size_t>(y) * width + x] = 0;
        }
    }
    return g;
}

TEST(ArabicBaseline, FallingLineAndThePointLimit) {
    // A line falling to the right: the polyline follows it (no line slope is
    // used for a fall), within the line's rows.
    Measured falling(Teeth(60, 6, 40));
    ASSERT_NE(falling.line, nullptr);
    EXPECT_EQ(falling.pen, 3);
    const ArabicCharNode* body = falling.Children().front();
    ASSERT_NE(body->baseline, nullptr);
    const int w = body->right - body->left + 1;
    // Rows count upward: the stroke's top row is 39 - 14 at the left and
    // 39 - 23 at the right.
    EXPECT_NEAR(body->baseline[10], 39 - 14, 2);
    EXPECT_NEAR(body->baseline[w - 30], 39 - 23, 2);
    for (int i = 0; i < w; ++i) {
        EXPECT_GE(body->baseline[i], 0);
        EXPECT_LE(body->baseline[i], falling.line->top);
    }
    // More joining strokes than the 2,048 points a line holds.
    Measured crowded(Teeth(2200, 0, 30));
    ASSERT_NE(crowded.line, nullptr);
    const ArabicCharNode* wide = crowded.Children().front();
    ASSERT_NE(wide->baseline, nullptr);
    for (int i = 0; i < wide->right - wide->left + 1; ++i) ASSERT_NEAR(wide->baseline[i], 29 - 14, 1) << i;
}

TEST(ArabicCuts, JoinsOnTheBaselineAndSeparators) {
    // Two letter bodies joined by a stroke on the baseline that narrows to one
    // row: cut there (nothing to clear); a narrow body is never cut.
    const std::vector<std::string> rows = {
        "                                                            ",
        "   ####              ####                                   ",
        "   ####              ####                                   ",
        "   ####              ####                    ###            ",
        "   ####              ####                    ###            ",
        "   ####              ####                    ###            ",
        "   ####              ####                    ###            ",
        "   ####              ####                    ###            ",
        "   ####              ####                    ###            ",
        "   #########  ###############                ###            ",
        "   #########  ###############                ###            ",
        "   ##########################                ###            ",
        "                                                            ",
    };
    Measured m(Art(rows), true);
    ASSERT_NE(m.line, nullptr);
    EXPECT_EQ(m.pen, 3);
    EXPECT_GE(m.tooth, 3);
    EXPECT_GE(m.ascender, (35 * m.tooth) / 10);
    // The joined body was cut once, at the narrow column; separators stand
    // between the cut parts and before the last body.
    int bodies = 0, separators = 0;
    for (const ArabicCharNode* c : m.Children()) {
        if (c->space) {
            ++separators;
            EXPECT_EQ(c->partKind, kMarkPart);
        } else if (c->partKind == kLetterPart) {
            ++bodies;
            EXPECT_NE(c->upperContour, nullptr);
        }
    }
    EXPECT_EQ(bodies, 3);
    EXPECT_EQ(separators, 2);
    EXPECT_EQ(m.Kinds(), "B_B_B");
    const auto parts = m.Children();
    EXPECT_EQ(parts[0]->right, 11);
    EXPECT_EQ(parts[2]->left, 13);
    // The one-row stroke keeps its pixel in the label image.
    EXPECT_NE(m.labels.labels[12 + static_cast<size_t>(m.labels.width) * (12 - 11)], 0);
}

TEST(ArabicSeparators, FiveAndSixColumnsBeyondThePrevious) {
    const struct {
        int16_t left, right;
        const char* kinds;
    } rows[] = {{25, 30, "B_B"}, {15, 25, "BB"}, {15, 26, "B_B"}};
    for (const auto& r : rows) {
        ArabicTree t;
        t.Append(0, 20, kLetterPart);
        t.Append(r.left, r.right, kLetterPart);
        ASSERT_TRUE(ArabicModule::InsertSeparators(&t.tree, t.line));
        std::string kinds;
        const CharNode* sep = nullptr;
        for (const CharNode* c = t.line->firstChild; c; c = c->next) {
            kinds += c->space ? '_' : 'B';
            if (c->space) sep = c;
        }
        EXPECT_EQ(kinds, r.kinds) << r.left << "-" << r.right;
        if (sep != nullptr) {
            EXPECT_EQ(sep->left, 20);
            EXPECT_EQ(sep->right, r.left > 20 ? r.left : 20);
        }
    }
}

// ---- Letter parts and their measures -------------------------------------------------------

// A body of columns given by (count, upper, lower) runs over a flat baseline.
struct ProfiledBody {
    ArabicTree t;
    ArabicCharNode* body = nullptr;
    ProfiledBody(int16_t left, int baselineRow, const std::vector<std::array<int, 3>>& runs) {
        int width = 0;
        for (const auto& r : runs) width += r[0];
        body = t.Append(left, static_cast<int16_t>(left + width - 1), kLetterPart, 40, 0);
        body->label = 1;
        EXPECT_TRUE(ArabicCharNode::AllocateColumns(body));
        int i = 0, top = 0, bottom = 1000;
        for (const auto& r : runs)
            for (int k = 0; k < r[0]; ++k, ++i) {
                body->baseline[i] = static_cast<int16_t>(baselineRow);
                body->upperContour[i] = static_cast<uint16_t>(r[1]);
                body->lowerContour[i] = static_cast<uint16_t>(r[2]);
                top = std::max(top, r[1]), bottom = std::min(bottom, r[2]);
            }
        body->top = static_cast<int16_t>(top), body->bottom = static_cast<int16_t>(bottom);
    }
    // (left, right, form) of each letter part.
    std::vector<std::array<int, 3>> Parts() const {
        std::vector<std::array<int, 3>> out;
        for (const CharNode* c = t.line->firstChild; c; c = c->next)
            out.push_back({c->left, c->right, AsArabic(c)->form});
        return out;
    }
};

TEST(ArabicLetterParts, CutsFormsJoiningStrokeAndTakeBack) {
    // Pen 3, ascender 12, tooth 4; baseline row 10. A tall stroke is 15 rows
    // above the baseline, the joining stroke 2.
    const LabelImage none{nullptr, 0, 0, 0};
    using Parts = std::vector<std::array<int, 3>>;
    const struct {
        const char* name;
        std::vector<std::array<int, 3>> runs;
        Parts parts;
    } rows[] = {
        {"no rising valley: one part, isolated", {{20, 12, 9}}, Parts{{100, 119, 0}}},
        {"one cut: final on the left, initial on the right, the joining stroke in neither",
         {{6, 25, 8}, {24, 12, 9}, {10, 25, 8}},
         Parts{{100, 106, 3}, {129, 139, 1}}},
        {"a cut with no rise after it is taken back", {{6, 25, 8}, {15, 12, 9}, {5, 13, 9}}, Parts{{100, 125, 0}}},
        {"a stroke lifted off the baseline after a tall one marks a cut: both parts isolated",
         {{6, 25, 8}, {1, 20, 16}, {20, 12, 9}, {10, 25, 8}},
         Parts{{100, 106, 0}, {126, 136, 0}}},
    };
    for (const auto& r : rows) {
        ProfiledBody b(100, 10, r.runs);
        const int before = LayoutTree::CharCount(&b.t.tree);
        ASSERT_TRUE(ArabicModule::SegmentLetterParts(&b.t.tree, b.t.line, none, 3, 12, 4)) << r.name;
        EXPECT_EQ(b.Parts(), r.parts) << r.name;
        EXPECT_EQ(LayoutTree::CharCount(&b.t.tree), before - 1 + static_cast<int>(r.parts.size())) << r.name;
        for (const CharNode* c = b.t.line->firstChild; c; c = c->next) {
            EXPECT_NE(AsArabic(c)->upperContour, nullptr) << r.name;
            EXPECT_EQ(c->label, 1) << r.name;
        }
    }
}

TEST(ArabicLetterParts, MarkSizeOrderAndTallHeight) {
    const struct {
        const char* name;
        std::vector<std::array<int16_t, 4>> marks;  // left, top, right, bottom
        int width, height;
    } rows[] = {
        {"no marks: the pen width", {}, 4, 4},
        {"two large marks: the pen width", {{0, 17, 7, 10}, {20, 17, 27, 10}}, 4, 4},
        {"wider than 1.3 times its height: the height", {{0, 17, 10, 10}, {20, 17, 30, 10}, {40, 17, 50, 10}}, 8, 8},
        {"an outlier left out", {{0, 13, 4, 10}, {20, 13, 24, 10}, {40, 13, 44, 10}, {60, 30, 75, 10}}, 5, 4},
    };
    for (const auto& r : rows) {
        ArabicTree t;
        t.Append(0, 100, kLetterPart);
        for (const auto& m : r.marks) t.Append(m[0], m[2], kMarkPart, m[1], m[3]);
        int32_t w = 0, h = 0;
        ArabicModule::EstimateMarkSize(t.line, 4, &w, &h);
        EXPECT_EQ(w, r.width) << r.name;
        EXPECT_EQ(h, r.height) << r.name;
    }
    // A mark listed after a part lying right of it moves before that part;
    // a separator whose right edge lies right of the mark's too.
    {
        ArabicTree t;
        t.Append(0, 20, kLetterPart);
        t.Append(30, 50, kLetterPart);
        t.Append(5, 8, kMarkPart);
        ArabicCharNode* sep = t.Append(52, 60, kMarkPart);
        sep->space = 1;
        t.Append(62, 80, kLetterPart);
        t.Append(55, 57, kMarkPart);
        ArabicModule::OrderMarks(t.line);
        std::vector<int> lefts;
        for (const CharNode* c = t.line->firstChild; c; c = c->next) lefts.push_back(c->left);
        EXPECT_EQ(lefts, (std::vector<int>{0, 5, 30, 55, 52, 62}));
    }
    // Without tall parts the tall height is 1.2 ascenders; otherwise the
    // rounded mean of the tall parts near their mean.
    {
        ArabicTree t;
        t.Append(0, 20, kLetterPart);
        EXPECT_EQ(ArabicModule::EstimateTallHeight(t.line, 12, 4), 14);
        for (int i = 0; i < 6; ++i)
            AsArabic(t.Append(30 + 10 * i, 33 + 10 * i, kLetterPart, 30 + (i == 5 ? 20 : i % 2), 10))->aspect = 2;
        // Heights 21, 22, 21, 22, 21 and 41: the 41 is left out, 21.4 rounds
        // to 21.
        EXPECT_EQ(ArabicModule::EstimateTallHeight(t.line, 12, 4), 21);
    }
}

TEST(ArabicLetterParts, ExtentAspectFootAndCrossings) {
    const LabelImage none{nullptr, 0, 0, 0};
    // A descent, with or without a tall stroke after it: an initial part
    // never descends (extent never 1 or 3).
    const struct {
        bool tall;
        uint8_t form, extent, aspect;
    } extents[] = {{true, 3, 3, 2}, {true, 1, 2, 2}, {false, 3, 1, 1}, {false, 1, 0, 1}, {false, 0, 1, 1}};
    for (const auto& e : extents) {
        ProfiledBody b(0, 10, {{3, 9, 0}, {3, e.tall ? 30 : 12, 8}, {6, 12, 9}});
        b.body->form = e.form;
        ArabicModule::MeasureLetterParts(b.t.line, none, 3, 12);
        EXPECT_EQ(b.body->extent, e.extent) << e.tall << " " << int(e.form);
        EXPECT_EQ(b.body->meanBaseline, 10);
        EXPECT_EQ(b.body->aspect, e.aspect) << e.tall << " " << int(e.form);  // 31 or 13 rows over 12 columns
    }
    // A medial tall part with its foot: measured before a separator, not
    // before a letter part.
    for (bool separator : {true, false}) {
        ProfiledBody b(0, 10, {{3, 30, 9}, {7, 11, 9}});
        b.body->form = 2;
        ArabicCharNode* after = b.t.Append(12, 20, kMarkPart);
        if (separator)
            after->space = 1;
        else
            after->partKind = kLetterPart;
        ArabicModule::MeasureLetterParts(b.t.line, none, 3, 12);
        EXPECT_EQ(b.body->extent, 2);
        EXPECT_EQ(b.body->aspect, 2);
        EXPECT_EQ(b.body->footAfterAscender, separator ? 1 : 0);
    }
    // A ring: two runs in its three hollow rows and its two hollow columns.
    {
        Measured m(Art({
            "          ",
            "  ######  ",
            "  ######  ",
            "  ##  ##  ",
            "  ##  ##  ",
            "  ##  ##  ",
            "  ######  ",
            "  ######  ",
            "          ",
        }));
        ASSERT_NE(m.line, nullptr);
        ArabicCharNode* ring = m.Children()[0];
        ring->form = 0;
        ArabicModule::MeasureLetterParts(m.line, m.labels, 2, 12);
        EXPECT_EQ(ring->rowCrossingRatio, 3 * 65536 / 6);  // rows 2-7
        EXPECT_EQ(ring->columnCrossingRatio, 2 * 65536 / 6);
        EXPECT_EQ(ring->rowCrossings, 1);
        EXPECT_EQ(ring->columnCrossings, 1);
        EXPECT_EQ(ring->crossingsWide, 0);
    }
}

// ---- Marks given to their parts, part images -------------------------------------------------

// A letter part with its form and mean baseline (no column arrays).
ArabicCharNode* AppendPart(ArabicTree& t, int16_t left, int16_t right, uint8_t form, int16_t top = 20,
                           int16_t bottom = 5) {
    ArabicCharNode* p = t.Append(left, right, kLetterPart, top, bottom);
    p->form = form;
    p->meanBaseline = 10;
    return p;
}
int ChainLength(const ArabicCharNode* p) {
    int n = 0;
    for (const ArabicCharNode* m = p->nextMark; m; m = m->nextMark) ++n;
    return n;
}

TEST(ArabicMarkAttachment, MarksGoToTheNearerPartUnlessTheyLean) {
    // Pen 3, mark size 4; a mark above, between two medial parts 0-20 and
    // 40-60.
    const struct {
        const char* name;
        int16_t left, right;
        bool toNext;
    } rows[] = {
        {"over the previous part's end", 18, 21, false},
        {"leaning but nearer the previous part", 24, 27, false},
        {"leaning and nearer the next part", 33, 36, true},
        {"spanning the next part", 38, 62, true},
    };
    for (const auto& r : rows) {
        ArabicTree t;
        ArabicCharNode* P = AppendPart(t, 0, 20, 2);
        ArabicCharNode* m = t.Append(r.left, r.right, kMarkPart, 25, 22);
        ArabicCharNode* N = AppendPart(t, 40, 60, 2);
        ArabicModule::AttachMarks(&t.tree, t.line, 3, 4);
        EXPECT_EQ((r.toNext ? N : P)->nextMark, m) << r.name;
        EXPECT_EQ((r.toNext ? P : N)->markCount, 0) << r.name;
        EXPECT_EQ(m->markSide, 0) << r.name;
    }
    // A small part just after an isolated part, at its mark height, becomes
    // its mark; a small part far from it stays a letter part.
    for (int16_t gap : {1, 2}) {
        ArabicTree t;
        ArabicCharNode* P = AppendPart(t, 0, 20, 0, 20, 0);
        ArabicCharNode* s = AppendPart(t, static_cast<int16_t>(20 + gap), static_cast<int16_t>(23 + gap), 0, 15, 12);
        ArabicModule::AttachMarks(&t.tree, t.line, 3, 4);
        EXPECT_EQ(s->partKind, gap == 1 ? kMarkPart : kLetterPart) << gap;
        EXPECT_EQ(P->markCount, gap == 1 ? 1 : 0) << gap;
    }
}

TEST(ArabicMarkAttachment, SecondDotPastAToothGoesToIt) {
    // Mark size 4. An initial or medial tooth in columns 0-10, rows 20-30
    // (baseline 20), with a dot under it (columns 6-9, rows 13-16); a small
    // part beside the dot reaching past the tooth's last column is the
    // pair's second dot.
    const struct {
        const char* name;
        uint8_t form;
        int16_t left, right, top, bottom;
        bool rule, toTooth;
    } rows[] = {
        {"beside the dot, past the tooth", 1, 10, 13, 16, 13, true, true},
        {"medial tooth", 2, 10, 13, 16, 13, true, true},
        {"the rule off", 1, 10, 13, 16, 13, false, false},
        {"isolated part", 0, 10, 13, 16, 13, true, false},
        {"a mark's width away", 1, 14, 17, 16, 13, true, false},
        {"below the dot's rows", 1, 10, 13, 8, 5, true, false},
        {"twice the dot's width", 1, 10, 17, 16, 13, true, false},
    };
    for (const auto& r : rows) {
        ArabicTree t;
        ArabicCharNode* P = AppendPart(t, 0, 10, r.form, 30, 20);
        P->meanBaseline = 20;
        ArabicCharNode* dot = t.Append(6, 9, kMarkPart, 16, 13);
        ArabicCharNode* s = AppendPart(t, r.left, r.right, 0, r.top, r.bottom);
        ArabicModule::AttachMarks(&t.tree, t.line, 3, 4, r.rule);
        ASSERT_EQ(P->nextMark, dot) << r.name;
        EXPECT_EQ(dot->nextMark == s, r.toTooth) << r.name;
        EXPECT_EQ(P->markCount, r.toTooth ? 2 : 1) << r.name;
        EXPECT_EQ(s->partKind, r.toTooth ? kMarkPart : kLetterPart) << r.name;
    }
}

TEST(ArabicMarkAttachment, PairOfDotsUnderTheJoinGoesWithItsTwin) {
    // Pen 3, mark size 4. A final part in columns 0-25 and a tooth in
    // columns 28-33 (a final AIN and the YEH before it); dots of 5 x 5 below
    // the baseline. The first dot of a pair whose second lies under the
    // tooth goes with it when it stands at the final part's end, not when it
    // lies under that part's body, is a flat pair of its own, stands a dot's
    // width from the other, is the second of a pair before it, lies in other
    // rows, the two parts are of two bodies or the rule is off (as the
    // trainer cuts its words).
    const struct {
        const char* name;
        int16_t left, right, top;  // the first dot (bottom row 0)
        int16_t twinLeft, twinBottom;
        bool dotBefore;
        uint8_t toothForm;
        bool rule, toTooth;
    } rows[] = {
        {"pair under the join", 22, 26, 4, 28, 0, false, 1, true, true},
        {"medial tooth", 22, 26, 4, 28, 0, false, 2, true, true},
        {"first dot under the part's body", 20, 24, 4, 26, 0, false, 1, true, false},
        {"a dot's width apart", 22, 26, 4, 32, 0, false, 1, true, false},
        {"a flat mark", 18, 26, 2, 28, 0, false, 1, true, false},
        {"second of a pair before it", 22, 26, 4, 28, 0, true, 1, true, false},
        {"the twin in other rows", 22, 26, 4, 28, 8, false, 1, true, false},
        {"two bodies", 22, 26, 4, 28, 0, false, 0, true, false},
        {"the rule off", 22, 26, 4, 28, 0, false, 1, false, false},
    };
    for (const auto& r : rows) {
        ArabicTree t;
        ArabicCharNode* P = AppendPart(t, 0, 25, 3);
        if (r.dotBefore) t.Append(16, 20, kMarkPart, 4, 0);
        ArabicCharNode* s = t.Append(r.left, r.right, kMarkPart, r.top, 0);
        ArabicCharNode* N = AppendPart(t, 28, 33, r.toothForm);
        t.Append(r.twinLeft, static_cast<int16_t>(r.twinLeft + 4), kMarkPart, static_cast<int16_t>(r.twinBottom + 4),
                 r.twinBottom);
        ArabicModule::AttachMarks(&t.tree, t.line, 3, 4, true, r.rule);
        EXPECT_EQ(N->nextMark == s, r.toTooth) << r.name;
        bool onP = false;
        for (const ArabicCharNode* m = P->nextMark; m; m = m->nextMark) onP = onP || m == s;
        EXPECT_EQ(onP, !r.toTooth) << r.name;
    }
}

TEST(ArabicMarkAttachment, TinyPartRemovedAndGroupsCapped) {
    // A part below the size floor goes; its separators become one; the part
    // before an initial one that goes becomes initial.
    for (uint8_t form : {uint8_t{0}, uint8_t{1}}) {
        ArabicTree t;
        t.line->top = 40, t.line->bottom = 0;
        ArabicCharNode* A = AppendPart(t, 0, 20, 2);
        t.Append(20, 30, kMarkPart)->space = 1;
        AppendPart(t, 30, 31, form);
        t.Append(31, 40, kMarkPart)->space = 1;
        AppendPart(t, 40, 60, 2);
        ASSERT_TRUE(ArabicModule::CheckAttachedMarks(&t.tree, t.line, 3, 20, 4));
        std::string kinds;
        for (const CharNode* c = t.line->firstChild; c; c = c->next) {
            kinds += c->space ? '_' : 'P';
            if (c->space) {
                EXPECT_EQ(c->left, 20);
                EXPECT_EQ(c->right, 40);
            }
        }
        EXPECT_EQ(kinds, "P_P");
        EXPECT_EQ(A->form, form == 1 ? 1 : 2);
    }
    // Seven marks above one part: the five largest stay chained, the count
    // stops at 3.
    {
        ArabicTree t;
        ArabicCharNode* P = AppendPart(t, 0, 100, 2);
        std::vector<ArabicCharNode*> marks;
        for (int i = 0; i < 7; ++i) {
            const int16_t left = static_cast<int16_t>(10 + 12 * i);
            const int16_t width = (i == 1 || i == 4) ? 0 : 3;
            marks.push_back(t.Append(left, static_cast<int16_t>(left + width), kMarkPart, 30, 25));
        }
        ArabicModule::AttachMarks(&t.tree, t.line, 3, 4);
        ASSERT_EQ(ChainLength(P), 7);
        ArabicModule::GroupMarks(t.line);
        EXPECT_EQ(ChainLength(P), 5);
        EXPECT_EQ(P->markCount, 3);
        EXPECT_EQ(P->markSide, 0);
        for (const ArabicCharNode* m = P->nextMark; m; m = m->nextMark) {
            EXPECT_NE(m, marks[1]);
            EXPECT_NE(m, marks[4]);
        }
        EXPECT_TRUE(ArabicModule::DropAttachedMarks(t.line));
        EXPECT_EQ(t.line->firstChild, P);
        EXPECT_EQ(P->next, nullptr);
    }
    // A line of marks only is left empty.
    {
        ArabicTree t;
        t.Append(0, 3, kMarkPart);
        EXPECT_FALSE(ArabicModule::DropAttachedMarks(t.line));
    }
}

TEST(ArabicMarkAttachment, DotsUnderADescendingPartStayOnlyInPairs) {
    // Mark size 4; a final part reaching below the baseline (rows 8-20,
    // baseline 12) with dots 4 x 4 under it, rows 1-4: a lone dot is taken
    // for a neighbour's and goes, two side by side (a final YEH's) both stay.
    const struct {
        const char* name;
        std::vector<int16_t> lefts;
        int kept;
    } rows[] = {
        {"one dot", {10}, 0},
        {"two dots side by side", {8, 14}, 2},
        {"two dots far apart", {2, 20}, 0},
    };
    for (const auto& r : rows) {
        ArabicTree t;
        t.line->top = 40, t.line->bottom = 0;
        ArabicCharNode* P = AppendPart(t, 0, 30, 3, 20, 8);
        P->meanBaseline = 12, P->extent = 1;
        ArabicCharNode** tail = &P->nextMark;
        for (int16_t left : r.lefts) {
            ArabicCharNode* m = t.Append(left, static_cast<int16_t>(left + 3), kMarkPart, 4, 1);
            m->markSide = 1;
            *tail = m;
            tail = &m->nextMark;
            ++P->markCount;
        }
        P->markSide = 1;
        ASSERT_TRUE(ArabicModule::CheckAttachedMarks(&t.tree, t.line, 3, 20, 4));
        EXPECT_EQ(ChainLength(P), r.kept) << r.name;
        EXPECT_EQ(P->markCount, r.kept) << r.name;
    }
    // The training cut leaves the pairs out: both dots of a pair go.
    ArabicTree t;
    t.line->top = 40, t.line->bottom = 0;
    ArabicCharNode* P = AppendPart(t, 0, 30, 3, 20, 8);
    P->meanBaseline = 12, P->extent = 1, P->markSide = 1, P->markCount = 2;
    P->nextMark = t.Append(8, 11, kMarkPart, 4, 1);
    P->nextMark->nextMark = t.Append(14, 17, kMarkPart, 4, 1);
    P->nextMark->markSide = P->nextMark->nextMark->markSide = 1;
    ASSERT_TRUE(ArabicModule::CheckAttachedMarks(&t.tree, t.line, 3, 20, 4, MarkCheckRules{false, true}));
    EXPECT_EQ(ChainLength(P), 0);
}

TEST(ArabicMarkAttachment, DotOverASmallLetterIsNearWithinTwoPenWidths) {
    // Mark size 3, pen 3: a dot 4 x 3 over a medial part (rows 10-20) stays
    // up to 6 rows (two pen widths) above the part's top, though that is
    // more than 1.8 mark sizes; 7 rows above, it goes. The training cut
    // judges by the mark size alone: 6 rows above goes as well.
    const struct {
        int gap;
        bool kept, keptInTraining;
    } rows[] = {{5, true, true}, {6, true, false}, {7, false, false}};
    for (const bool training : {false, true})
        for (const auto& [gap, keptReading, keptInTraining] : rows) {
            const bool kept = training ? keptInTraining : keptReading;
            ArabicTree t;
            t.line->top = 40, t.line->bottom = 0;
            ArabicCharNode* P = AppendPart(t, 0, 20, 2, 20, 10);
            P->meanBaseline = 12;
            const int16_t bottom = static_cast<int16_t>(20 + gap);
            ArabicCharNode* m = t.Append(8, 11, kMarkPart, static_cast<int16_t>(bottom + 2), bottom);
            P->nextMark = m, P->markCount = 1;
            ASSERT_TRUE(ArabicModule::CheckAttachedMarks(&t.tree, t.line, 3, 20, 3, MarkCheckRules{true, !training}));
            EXPECT_EQ(ChainLength(P), kept ? 1 : 0) << gap << " " << training;
        }
}

TEST(ArabicMarkAttachment, RaisedStrokesAndTwinHalves) {
    // Pen 3, marks 4 x 4: raised strokes 3 wide and 8 tall, 10 rows over
    // the baseline.
    const LabelImage none{nullptr, 0, 0, 0};
    const struct {
        const char* name;
        std::vector<std::array<int16_t, 4>> parts;  // left, top, right, bottom
        int partsLeft;
        uint16_t preset;
        int partCount;
    } rows[] = {
        {"one raised stroke: apostrophe", {{0, 27, 2, 20}}, 1, 84, 1},
        {"two raised strokes: double quote", {{0, 27, 2, 20}, {5, 27, 7, 20}}, 1, 85, 2},
        {"two halves of a narrow letter", {{0, 15, 5, 5}, {6, 15, 11, 5}}, 1, 0, 2},
        {"two halves too far apart", {{0, 15, 5, 5}, {8, 15, 13, 5}}, 2, 0, 1},
    };
    for (const auto& r : rows) {
        ArabicTree t;
        for (const auto& b : r.parts) {
            // A separator between two parts.
            if (&b != &r.parts.front()) t.Append(static_cast<int16_t>(b[0] - 1), b[0], kMarkPart)->space = 1;
            AppendPart(t, b[0], b[2], 0, b[1], b[3]);
        }
        ArabicModule::MergeNarrowParts(&t.tree, t.line, none, 3, 4, 4);
        int parts = 0;
        for (const CharNode* c = t.line->firstChild; c; c = c->next) parts += !c->space;
        EXPECT_EQ(parts, r.partsLeft) << r.name;
        const ArabicCharNode* first = AsArabic(t.line->firstChild);
        EXPECT_EQ(first->presetClass, r.preset) << r.name;
        EXPECT_EQ(first->partCount, r.partCount) << r.name;
    }
}

TEST(ArabicMarkAttachment, OverhangUnderThePreviousPartBecomesItsMark) {
    // An isolated part 10-30 and, after a zero-width separator, a lower part
    // 5-50 whose pixels run under it on rows 3-6 (from column 5).
    for (bool reachesBefore : {true, false}) {
        ArabicTree t;
        std::vector<uint16_t> store(60 * 30, 0);
        const LabelImage labels{store.data(), 60, 30, 2};
        const int16_t nLeft = reachesBefore ? 5 : 20;
        for (int y = 3; y <= 6; ++y)
            for (int x = nLeft; x <= 50; ++x) store[static_cast<size_t>(x) + 60 * static_cast<size_t>(y)] = 2;
        ArabicCharNode* P = AppendPart(t, 10, 30, 0, 25, 10);
        P->label = 1;
        t.Append(30, 30, kMarkPart)->space = 1;
        ArabicCharNode* N = AppendPart(t, nLeft, 50, 2, 12, 2);
        N->label = 2;
        ASSERT_TRUE(ArabicModule::SplitOverhangs(&t.tree, t.line, labels, 4));
        // Only a part reaching before the previous one's left edge is split
        // when the overlap is small (11 of 21 columns).
        ASSERT_EQ(P->markCount, reachesBefore ? 1 : 0);
        if (!reachesBefore) continue;
        const ArabicCharNode* m = P->nextMark;
        EXPECT_EQ(m->left, 5);
        EXPECT_EQ(m->right, 30);
        EXPECT_EQ(m->top, 6);
        EXPECT_EQ(m->bottom, 3);
        EXPECT_EQ(m->label, 2);
        EXPECT_EQ(m->next->space, 1);  // before the separator
        EXPECT_EQ(N->left, 31);
    }
}

TEST(ArabicMarkAttachment, SmallPartsOfOnePieceJoined) {
    // After a piece's first part, a narrow part and a part twice as wide with
    // row crossings are one letter; without the crossings they stay apart.
    const LabelImage none{nullptr, 0, 0, 0};
    for (bool crossings : {true, false}) {
        ArabicTree t;
        AppendPart(t, 0, 10, 3);
        ArabicCharNode* X = AppendPart(t, 20, 25, 2, 15, 6);
        ArabicCharNode* Y = AppendPart(t, 26, 37, 2, 15, 6);
        Y->rowCrossings = crossings;
        ArabicModule::MergeSmallParts(&t.tree, t.line, none, 3);
        int parts = 0;
        for (const CharNode* c = t.line->firstChild; c; c = c->next) ++parts;
        EXPECT_EQ(parts, crossings ? 2 : 3);
        EXPECT_EQ(X->right, crossings ? 37 : 25);
        EXPECT_EQ(X->partCount, crossings ? 3 : 1);
    }
}

TEST(ArabicMarkAttachment, FinalPartImageReachesTheJoinNotTheNextPart) {
    // One body cut into a final part (10-20) and an initial part (23-30),
    // its joining stroke on rows 5-7 from column 10 to 30.
    for (bool nextPart : {true, false}) {
        ArabicTree t;
        std::vector<uint16_t> store(40 * 20, 0);
        const LabelImage labels{store.data(), 40, 20, 1};
        for (int y = 5; y <= 15; ++y)
            for (int x = 10; x <= 30; ++x)
                if (y <= 7 || x <= 14) store[static_cast<size_t>(x) + 40 * static_cast<size_t>(y)] = 1;
        ArabicCharNode* F = AppendPart(t, 10, 20, 3, 15, 5);
        F->label = 1;
        ArabicCharNode* N = nextPart ? AppendPart(t, 23, 30, 1, 7, 5) : nullptr;
        if (N) N->label = 1;
        ASSERT_TRUE(ArabicModule::BuildPartImages(t.line, labels));
        EXPECT_EQ(F->ownBox.right, 20);
        EXPECT_EQ(F->right, nextPart ? 22 : 24);  // H = 4 columns, short of the next part
        ASSERT_NE(F->bitmap, nullptr);
        const int w = F->right - F->left + 1;
        EXPECT_EQ(F->bitmap[0 * w + (22 - 10)], 0);           // the joining stroke, row 5
        EXPECT_EQ(F->bitmap[(15 - 5) * w + (12 - 10)], 0);    // the letter's top
        EXPECT_EQ(F->bitmap[(15 - 5) * w + (20 - 10)], 255);  // background
        if (N) {
            EXPECT_EQ(N->left, 21);  // from just after the final part's own right edge
            EXPECT_EQ(N->ownBox.left, 23);
        }
    }
}

// ---- The driver ----------------------------------------------------------------------------

TEST(ArabicDriver, BlankCrowdedAndRandomLines) {
    std::vector<uint8_t> out(modules::kWideLineResultBytes, 0);
    // A blank line fails and leaves the buffer alone.
    {
        LineImage blank(Boxes(50, 20, {}));
        out[0] = 0x5A;
        EXPECT_FALSE(ArabicModule::RecognizeLine(out.data(), 0, 2, blank.record));
        EXPECT_EQ(out[0], 0x5A);
    }
    // Specks only: nothing is left after they are dropped.
    {
        LineImage specks(Boxes(50, 20, {{5, 5, 6, 6}, {20, 10, 21, 11}}));
        EXPECT_FALSE(ArabicModule::RecognizeLine(out.data(), 0, 2, specks.record));
    }
    // A line broken into many small pieces is mended in the caller's image
    // (the pinholes between its pieces filled) and read again.
    {
        std::vector<std::array<int, 4>> blocks;
        for (int i = 0; i < 30; ++i) blocks.push_back({1 + 4 * i, 2, 3 + 4 * i, 4});
        LineImage pieces(Boxes(121, 7, blocks));
        const int stride = (121 + 31) / 32 * 4;
        auto ink = [&](int x, int topRow) {
            const uint8_t* row = pieces.record.bits + static_cast<size_t>(6 - topRow) * stride;
            return ((row[x / 8] >> (7 - x % 8)) & 1) == 0;
        };
        ASSERT_FALSE(ink(4, 3));
        ASSERT_TRUE(ArabicModule::RecognizeLine(out.data(), 0, 2, pieces.record));
        EXPECT_TRUE(ink(4, 3));   // the middle of a gap: six ink neighbours
        EXPECT_FALSE(ink(4, 2));  // its top: four
    }
    // More than 200 components: the 4 x 4 specks go first; what is left is
    // written out.
    {
        std::vector<std::array<int, 4>> boxes;
        for (int i = 0; i < 210; ++i) boxes.push_back({10 + 12 * i, 34, 12 + 12 * i, 36});
        // Twenty isolated letters: a stroke up from the end of a flat one.
        for (int i = 0; i < 20; ++i) {
            boxes.push_back({5 + 120 * i, 8, 7 + 120 * i, 27});
            boxes.push_back({5 + 120 * i, 25, 44 + 120 * i, 27});
        }
        LineImage crowded(Boxes(2620, 40, boxes));
        ASSERT_TRUE(ArabicModule::RecognizeLine(out.data(), 0, 2, crowded.record));
        // The letters and the separators between them; no speck.
        EXPECT_EQ(Get16(out, 0), 39);
    }
    // Random one-bit lines run through without a fault.
    std::mt19937 random(77);
    for (int i = 0; i < 30; ++i) {
        testkit::GreyImage g;
        g.width = 20 + static_cast<int>(random() % 300);
        g.height = 8 + static_cast<int>(random() % 60);
        g.pixels.resize(static_cast<size_t>(g.width) * g.height);
        const unsigned density = 1 + random() % 6;
        for (auto& p : g.pixels) p = random() % 8 < density ? 0 : 255;
        LineImage image(g);
        const bool ok = ArabicModule::RecognizeLine(out.data(), 0, 2, image.record);
        if (ok) {
            EXPECT_LE(Get16(out, 0), 256);
        }
    }
}

// ---- Rendered lines ----------------------------------------------------------------------------

// Arabic lines shaped with HarfBuzz: the pen width is the rendered stroke,
// the baseline is the font's, and neighbouring word pieces are separated.
TEST(ArabicRendered, PenWidthBaselineAndSeparators) {
    const struct { const char* font; } faces[] = {{"NotoNaskhArabic-Regular.ttf"}, {"NotoSansArabic-Regular.ttf"}};
    const std::string text = "كتب الولد درسه في المدرسة";
    for (const auto& face : faces) {
        const std::filesystem::path font = testkit::FindFont(face.font);
        if (font.empty()) GTEST_SKIP() << face.font << " not installed";
        for (int size : {24, 32, 40}) {
            testkit::RenderOptions options;
            options.pixelSize = size;
            options.shaped = true;
            const testkit::RenderedText r = testkit::RenderText(font, text, options);
            Measured m(r.grey, true);
            ASSERT_NE(m.line, nullptr);
            // The stroke: the most frequent run of ink in the columns of the
            // rendered line.
            std::vector<int> runs(static_cast<size_t>(r.grey.height) + 1, 0);
            for (int x = 0; x < r.grey.width; ++x) {
                int run = 0;
                for (int y = 0; y <= r.grey.height; ++y) {
                    if (y < r.grey.height && r.grey.at(x, y) < 128) {
                        ++run;
                    } else if (run > 0) {
                        ++runs[run];
                        run = 0;
                    }
                }
            }
            const int stroke = static_cast<int>(std::max_element(runs.begin() + 1, runs.end()) - runs.begin());
            EXPECT_LE(std::abs(m.pen - stroke), 1) << face.font << " " << size;
            // The baseline: the row with the most ink (the joining strokes),
            // counted from the bottom.
            std::vector<int> ink(static_cast<size_t>(r.grey.height), 0);
            for (int y = 0; y < r.grey.height; ++y)
                for (int x = 0; x < r.grey.width; ++x) ink[y] += r.grey.at(x, y) < 128;
            const int densest = static_cast<int>(std::max_element(ink.begin(), ink.end()) - ink.begin());
            const int fontBaseline = r.grey.height - 1 - densest;
            int near = 0, bodies = 0;
            for (const ArabicCharNode* c : m.Children()) {
                if (c->space || c->partKind != kLetterPart || c->right - c->left < 2 * m.pen) continue;
                ++bodies;
                const int mid = (c->right - c->left) / 2;
                if (std::abs(c->baseline[mid] - fontBaseline) <= 2 + m.pen) ++near;
            }
            EXPECT_GE(4 * near, 3 * bodies) << face.font << " " << size;
            int separators = 0;
            for (const ArabicCharNode* c : m.Children()) separators += c->space;
            std::printf("%s %d px: pen %d (stroke %d), baselines near %d of %d, ascender %d, tooth %d, separators %d\n",
                        face.font, size, m.pen, stroke, near, bodies, m.ascender, m.tooth, separators);
            EXPECT_GE(separators, 4) << face.font << " " << size;
            // The bodies cut into letter parts: more parts than bodies, no
            // more than the letters of the text, each with a form.
            ASSERT_TRUE(ArabicModule::SegmentLetterParts(&m.tree, m.line, m.labels, m.pen, m.ascender, m.tooth));
            int32_t markWidth = 0, markHeight = 0;
            ArabicModule::EstimateMarkSize(m.line, m.pen, &markWidth, &markHeight);
            ArabicModule::OrderMarks(m.line);
            ArabicModule::MeasureLetterParts(m.line, m.labels, m.pen, m.ascender);
            const int32_t tall = ArabicModule::EstimateTallHeight(m.line, m.ascender, markHeight);
            int parts = 0;
            for (const ArabicCharNode* c : m.Children())
                if (!c->space && c->partKind == kLetterPart) {
                    ++parts;
                    EXPECT_LE(c->form, 3);
                }
            std::printf("  letter parts %d (of %d bodies), mark %dx%d, tall %d\n", parts, bodies, markWidth, markHeight,
                        tall);
            EXPECT_GT(parts, bodies) << face.font << " " << size;
            EXPECT_LE(parts, 30) << face.font << " " << size;
            EXPECT_GE(tall, m.ascender) << face.font << " " << size;
            // The whole driver runs to its end on the line: about one entry
            // per letter and a separator between word pieces.
            std::vector<uint8_t> result(modules::kWideLineResultBytes, 0);
            LineImage whole(r.grey);
            ASSERT_TRUE(ArabicModule::RecognizeLine(result.data(), 0, 2, whole.record)) << face.font << " " << size;
            EXPECT_GE(Get16(result, 0), 20) << face.font << " " << size;
            EXPECT_LE(Get16(result, 0), 60) << face.font << " " << size;
        }
    }
}

}  // namespace
}  // namespace engine::arabic
