// The merge and split passes of a recognised line, node by node: every
// trial glyph (a union of neighbours or a piece of a node) is read by an
// injected recogniser, so each case states the candidates the pass decides
// on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/resource_path.h"
#include "base/scoped_injection.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/english/english_module.h"
#include "modules/tests/glyph_line_builder.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace engine::modules {
namespace {

using english::EnglishModule;
using module_tests::Reading;

// What the injected recogniser reads for a trial box.
std::function<Reading(const BoxRect&)> g_read;
int g_trials = 0;

bool ReadTrial(LineContext&, const uint8_t*, const BoxRect& box, CandidateList* out, int, int) {
    ++g_trials;
    const Reading reading = g_read ? g_read(box) : Reading{};
    if (reading.empty()) return false;  // the glyph cannot be classified
    *out = CandidateList{};
    out->count = static_cast<uint16_t>(reading.size());
    for (size_t i = 0; i < reading.size(); ++i) {
        out->classes[i] = ClassWithCode(EnglishModule::Description(), static_cast<uint8_t>(reading[i].first));
        out->distances[i] = reading[i].second;
    }
    return true;
}

void* NoMemory(size_t) {
    return nullptr;
}

// Fails the allocation numbered g_failAt (1-based) and every later one.
int g_allocations = 0, g_failAt = 0;
void* FailLater(size_t bytes) {
    return ++g_allocations >= g_failAt ? nullptr : std::malloc(bytes);
}

// The English module over a small word list, one line of glyph nodes whose
// trials are read by ReadTrial.
class RepairPasses : public ::testing::Test {
protected:
    testkit::TempDir dir{"repair-passes"};
    LayoutTree tree;
    CharNode* line = nullptr;
    ScopedInjection reader{SetTrialRecognizer, &ReadTrial};

    void SetUp() override {
        wordlists::WordList8 list;
        for (const char* w :
             {"modern",  "modernisation", "burn", "hello", "own",   "cats", "cars", "error", "them",  "wax",  "free",
              "further", "letter",        "dry",  "ox",    "Texas", "Tex",  "I'll", "don't", "clown", "down", "ill"})
            list.Add(w, 0x1);
        list.Add("ion", 0x1);
        dir.write("dict_eng.dat", list.EnglishBytes());
        OcrSetResourcePath(dir.path().string().c_str());
        ASSERT_TRUE(EnglishModule::Open(1));
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 40, 0, 0}, 0);
        g_read = nullptr;
        g_trials = 0;
    }
    void TearDown() override {
        g_read = nullptr;
        LayoutTree::Destroy(&tree);
        while (EnglishModule::State().useCount > 0) EnglishModule::Close();
        OcrSetResourcePath("");
    }

    static uint16_t ClassOf(char code) {
        return ClassWithCode(EnglishModule::Description(), static_cast<uint8_t>(code));
    }

    // A glyph after the last one (see module_tests::AddGlyph).
    CharNode* Add(const Reading& reading, int gap, int width = 10, int height = 20, uint16_t flags = 2,
                  const std::vector<std::string>& rows = {}) {
        return module_tests::AddGlyph(&tree, line, reading, ClassOf, gap, width, height, flags, rows);
    }
    // One glyph per letter, each read as that letter at `distance`, `gap`
    // apart; "_" a space.
    void AddWord(const std::string& text, uint16_t distance = 1000, int gap = 3) {
        for (char c : text) c == '_' ? (void)Add({}, gap) : (void)Add({{c, distance}}, gap);
    }
    std::string Text() const { return module_tests::LineText(line, EnglishModule::Description().alphabet); }
    int Count() const {
        int n = 0;
        for (const CharNode* c = line->firstChild; c; c = c->next) ++n;
        return n;
    }
    CharNode* At(int index) const {
        CharNode* n = line->firstChild;
        while (index-- > 0 && n) n = n->next;
        return n;
    }
    LineContext Context() {
        LineContext c;
        c.module = &EnglishModule::State();
        c.tree = &tree;
        c.line = line;
        c.languageIndex = 1;
        c.glyphWidth = 10;
        c.glyphHeight = 20;
        c.metrics.top = 29;
        c.metrics.xHeight = 19;
        c.metrics.baseline = 0;
        c.metrics.descender = -9;
        c.metrics.typicalWidth = 10;
        c.metrics.typicalHeight = 20;
        return c;
    }
};

// Reads `pair` for the union of glyphs a and b (their boxes' outer edges),
// a poor "x" for any other trial.
std::function<Reading(const BoxRect&)> UnionOf(const CharNode* a, const CharNode* b, Reading pair) {
    const int left = a->left, right = b->right;
    return [=](const BoxRect& box) { return box.left == left && box.right == right ? pair : Reading{{'x', 3000}}; };
}

TEST_F(RepairPasses, MergeByWordListUnitesWhenTheWordBecomesKnown) {
    struct Case {
        const char* name;
        std::string word;               // glyphs 8 wide
        int pairAt;                     // the pair whose union is read
        Reading union_;                 // what the union reads
        int gap;                        // between the glyphs
        uint16_t leftDistance;          // of the pair's left glyph
        std::string after;              // the line afterwards
        uint16_t rightDistance = 1500;  // of the pair's right glyph (the others read at 1500)
        bool ligature = false;          // the left glyph ends a cut ligature begun by the glyph before it
    };
    const std::vector<Case> cases = {
        {"unknown word becomes known", "rnodern", 0, {{'m', 2500}}, 1, 1500, "modern"},
        {"known word left alone", "burn", 2, {{'m', 1000}}, 1, 1500, "burn"},
        {"union not below the limit", "rnodern", 0, {{'m', 2600}}, 1, 1500, "rnodern"},
        {"a long word has a higher limit", "rnodernisation", 0, {{'m', 2800}}, 1, 1500, "modernisation"},
        {"a two-letter word is never tried", "rn", 0, {{'m', 1000}}, 1, 1500, "rn"},
        {"union as wide as the line is high", "dowrr", 3, {{'n', 1000}}, 5, 1500, "dowrr"},
        // A letter drawn wider than tall whose thin join broke ("time" read
        // "titne"): its union may be up to half as wide again as the line is
        // high when a piece reads poorly alone; two letters read well stay
        // apart ("morning" is no "moming").
        {"an m as wide as the line is high", "rnodern", 0, {{'m', 1000}}, 5, 1500, "modern", 1900},
        {"an m half again as wide as the line is high", "rnodern", 0, {{'m', 1000}}, 14, 1500, "rnodern", 1900},
        {"an m as wide as the line is high of two fair pieces", "rnodern", 0, {{'m', 1000}}, 5, 1500, "rnodern"},
        // The word is looked up without the stop or comma that closes it.
        {"a word closed by a stop", "rnodern.", 0, {{'m', 2500}}, 1, 1500, "modern."},
        {"a word closed by a comma and a stop", "rnodern,.", 0, {{'m', 2500}}, 1, 1500, "modern,."},
        {"a word closed by a stop stays unknown", "rnodexn.", 0, {{'m', 2500}}, 1, 1500, "rnodexn."},
        {"union read as a letter that does not fit its place", "rnodern", 0, {{'M', 2000}}, 1, 1500, "rnodern"},
        {"union read as its left piece", "catts", 2, {{'t', 1100}}, 1, 1000, "cats"},
        {"union read as its clearly better left piece", "catts", 2, {{'t', 1100}}, 1, 800, "catts"},
        // A stop or comma closing a word, apart from the letter before it:
        // a union reading that letter again ("l." as "L") only swallows the
        // mark; a union reading another letter makes the word.
        {"closing stop after the letter the union reads", "hello.", 4, {{'o', 1400}}, 3, 1900, "hello."},
        {"closing comma after the letter the union reads", "hello,", 4, {{'o', 1400}}, 3, 1900, "hello,"},
        {"closing stop in a union reading another letter", "owr.", 2, {{'n', 1400}}, 3, 1900, "own"},
        // A clear letter and the clear stop closing its word stay apart when
        // their union reads far worse ("f." read "L" made "half." "hall").
        {"clear letter and closing stop, a far worse union", "owr.", 2, {{'n', 2100}}, 3, 1200, "owr.", 500},
        {"clear letter and closing comma, a far worse union", "owr,", 2, {{'n', 2100}}, 3, 1200, "owr,", 500},
        {"clear letter and closing stop, a fair union", "owr.", 2, {{'n', 1500}}, 3, 1200, "own", 500},
        {"a poor letter and its closing stop", "owr.", 2, {{'n', 2100}}, 3, 1500, "own", 500},
        {"clear letter and a dot at the small letters' top", "owr^", 2, {{'n', 2100}}, 3, 1200, "own", 500},
        // A "c" and a stroke read as "d" make "dosed" of "closed": two clear
        // glyphs outweigh the word when their union reads far worse; a fair
        // union still goes.
        {"two clear glyphs, a far worse union", "rnodern", 0, {{'m', 1650}}, 1, 650, "rnodern", 1150},
        {"two clear glyphs, a union a little worse", "rnodern", 0, {{'m', 1400}}, 1, 650, "modern", 1150},
        // An "f" touching a "u" whose right stem broke off reads as the "ft"
        // ligature: its "t" and the stem read "u".
        {"the last letter of a cut ligature", "ftlrther", 1, {{'u', 1600}}, 1, 1500, "further", 1500, true},
        {"... only for a known word", "ftlrthex", 1, {{'u', 1600}}, 1, 1500, "ftlrthex", 1500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        // A stop or comma stands on the baseline; "^" is a dot read "." at
        // the small letters' top.
        for (char ch : c.word) {
            CharNode* g = Add({{ch == '^' ? '.' : ch, 1500}}, c.gap, 8, ch == '.' || ch == ',' || ch == '^' ? 4 : 20);
            if (ch == '^') g->bottom = 15, g->top = 18;
        }
        CharNode* r = At(c.pairAt);
        CharNode* s = r->next;
        r->distances[0] = c.leftDistance;
        s->distances[0] = c.rightDistance;
        if (c.ligature) r->prev->ligaturePiece = 1, r->ligaturePiece = 2;
        const int unionRight = s->right;
        g_read = UnionOf(r, s, c.union_);
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::State().MergeByWordList(context));
        EXPECT_EQ(Text(), c.after);
        if (c.after.size() < c.word.size()) {
            EXPECT_LE(r->distances[0], 2300);  // a union is never trusted more than that
            EXPECT_EQ(r->right, unionRight);
            EXPECT_TRUE(r->merged);
        }
    }
}

TEST_F(RepairPasses, StrokePairsUniteOnlyIntoTheExpectedLetter) {
    struct Case {
        const char* name;
        Reading left, right;
        uint16_t leftFlags, rightFlags;
        Reading union_;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"two strokes read as n", {{'i', 1500}}, {{'l', 1500}}, 2, 2, {{'n', 1200}}, "nxxd"},
        {"two strokes read as h where n is expected", {{'i', 1500}}, {{'l', 1500}}, 2, 2, {{'h', 1200}}, "ilxxd"},
        {"n and a stroke read as m", {{'n', 1500}}, {{'I', 1500}}, 2, 2, {{'m', 1200}}, "mxxd"},
        {"stroke closer as its second class", {{'n', 1500}}, {{'c', 1900}, {'l', 1500}}, 2, 2, {{'m', 1200}}, "mxxd"},
        {"tall stem and a stroke read as h", {{'l', 1500}}, {{'l', 1500}}, 4, 2, {{'h', 1200}}, "hxxd"},
        {"no rule for a round letter", {{'o', 1500}}, {{'l', 1500}}, 2, 2, {{'n', 1200}}, "olxxd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* r = Add(c.left, 0, 4, 20, c.leftFlags);
        CharNode* s = Add(c.right, 2, 4, 20, c.rightFlags);
        AddWord("xxd");
        g_read = UnionOf(r, s, c.union_);
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::MergeStrokePairs(context));
        EXPECT_EQ(Text(), c.after);
    }
}

// An "n" and the broken-off stroke of the next letter united as an "m"
// clearly wider than the line's own "m" are an "r" touching an "n": split
// again where the pieces read as those.
TEST_F(RepairPasses, StrokePairsSplitAnMWiderThanTheLinesM) {
    for (int pieceWidth : {3, 6}) {  // the union 7 or 13 wide, the line's "m" 10
        SCOPED_TRACE(pieceWidth);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        Add({{'m', 900}}, 0, 10, 20);
        Add({}, 4);
        CharNode* r = Add({{'n', 1500}}, 2, pieceWidth, 20);
        CharNode* s = Add({{'I', 1500}}, 1, pieceWidth, 20);
        AddWord("xxd");
        const int left = r->left, right = s->right, cut = s->left;
        g_read = [=](const BoxRect& box) {
            if (box.left == left && box.right == right) return Reading{{'m', 1200}};
            if (box.left == left && box.right < cut) return Reading{{'r', 1000}};
            if (box.left > left && box.right == right) return Reading{{'n', 1000}};
            return Reading{{'x', 3000}};
        };
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::MergeStrokePairs(context));
        EXPECT_EQ(Text(), pieceWidth > 3 ? "m_rnxxd" : "m_mxxd");
    }
}

// A stroke and a round "2" of old-style figures ("12") or two strokes
// ("11") side by side read together as one "n" far wider than the line's
// own: neither the merge pass nor the stroke pairs unite them. As wide as
// the line's "n", the union is a broken "n" and is taken.
TEST_F(RepairPasses, UnionFarWiderThanTheLinesNStaysApart) {
    using Pass = bool (*)(LineContext&);
    struct Case {
        const char* name;
        Pass pass;
        Reading left, right;
    } const cases[] = {
        {"merge pass, a stroke and a poor 3",
         [](LineContext& c) { return EnglishModule::State().MergeBrokenGlyphsPass(c); },
         {{'I', 2400}},
         {{'3', 3000}}},
        {"stroke pairs, two strokes",
         [](LineContext& c) { return EnglishModule::MergeStrokePairs(c); },
         {{'i', 1500}},
         {{'l', 1500}}},
    };
    for (const Case& c : cases) {
        for (int pieceWidth : {4, 8}) {  // the union 10 or 18 wide, the line's "n" 10
            SCOPED_TRACE(std::string(c.name) + (pieceWidth > 4 ? ", wide" : ", narrow"));
            while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
            Add({{'n', 900}}, 0, 10, 14);
            Add({}, 4);
            CharNode* r = Add(c.left, 2, pieceWidth, 14);
            CharNode* s = Add(c.right, 2, pieceWidth, 14);
            AddWord("xxd");
            g_read = UnionOf(r, s, {{'n', 1900}});
            LineContext context = Context();
            EXPECT_TRUE(c.pass(context));
            const std::string apart =
                std::string("n_") + static_cast<char>(c.left[0].first) + static_cast<char>(c.right[0].first) + "xxd";
            EXPECT_EQ(Text(), pieceWidth > 4 ? apart : "n_nxxd");
        }
    }
}

// A clear "c" and a clear stroke beside it read together as a "d" ("closed"
// read "dosed", "clear" read "dear"): wider than the line's own whole "d"
// they are two letters and stay apart in the merge pass, where the pieces
// spell a word as well; as wide as the line's "d" they are a "d"
// broken in two. Without a whole "d" on the line, or where only the union
// makes its word known, the width tells nothing and the union is taken.
TEST_F(RepairPasses, PairWiderThanTheLinesOwnLetterStaysApart) {
    struct Case {
        const char* name;
        char first;           // the line's first glyph, read clearly
        int pieceWidth;       // of the "c" (the stroke 3 wide, 2 columns after it)
        const char* word;     // "|" the stroke
        uint16_t pieceScore;  // of both pieces
        const char* after;
    } const cases[] = {
        {"merge pass, wider than the line's d", 'd', 8, "c|own", 1200, "d_c|own"},
        {"merge pass, as wide as the line's d", 'd', 5, "c|own", 1200, "d_down"},
        {"merge pass, no d on the line", 'o', 8, "c|own", 1200, "o_down"},
        {"merge pass, only the union makes the word", 'd', 8, "c|ry", 1200, "d_dry"},
        {"merge pass, pieces read poorly", 'd', 8, "c|own", 1700, "d_down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        // Ascenders reach the line's top row (29), small letters 20 rows.
        Add({{c.first, 900}}, 0, 10, c.first == 'd' ? 30 : 20);
        Add({}, 4);
        CharNode* r = Add({{'c', c.pieceScore}}, 0, c.pieceWidth, 20);
        CharNode* s = Add({{'|', c.pieceScore}}, 2, 3, 30);
        AddWord(std::string(c.word).substr(2), 1000);
        g_read = UnionOf(r, s, {{'d', 1100}});
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::State().MergeBrokenGlyphsPass(context));
        EXPECT_EQ(Text(), c.after);
    }
}

TEST_F(RepairPasses, BrokenGlyphRulesForRAndN) {
    // "r" and "n" read together as "m" only a little worse than apart: kept
    // when the boxes touch, refused when a column lies between them.
    for (int gap : {-1, 1}) {
        SCOPED_TRACE(gap);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* r = Add({{'r', 1000}}, 0, 8);
        CharNode* n = Add({{'n', 1000}}, gap, 12);
        g_read = UnionOf(r, n, {{'m', 1100}});
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::State().MergeBrokenGlyphsPass(context));
        EXPECT_EQ(Text(), gap < 0 ? "m" : "rn");
    }
    // A dot above a stem is united even though the union reads worse.
    while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
    CharNode* stem = Add({{'l', 900}}, 0, 3, 14, 2);
    CharNode* dot = Add({{'.', 900}}, -3, 3, 3, 256);
    dot->bottom = 17, dot->top = 19;
    g_read = UnionOf(stem, dot, {{'i', 2600}});
    LineContext context = Context();
    EXPECT_TRUE(EnglishModule::State().MergeBrokenGlyphsPass(context));
    EXPECT_EQ(Text(), "i");
    // A line whose words are all known is left alone.
    while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
    AddWord("burn_them", 1900, -1);
    g_read = [](const BoxRect&) { return Reading{{'m', 100}}; };
    g_trials = 0;
    EXPECT_TRUE(EnglishModule::State().MergeBrokenGlyphsPass(context));
    EXPECT_EQ(Text(), "burn_them");
    EXPECT_EQ(g_trials, 0);
}

// A figure and a poorly read glyph beside it whose union reads as a letter
// (or an "@") only poorly are two figures of a number ("14" read "H", the
// "4" of an unlearnt face read "+"; "42" read "@"), unless the word holds a
// letter or the union reads well. Two glyphs both read as figures stay
// apart unless their union reads well ("11" read "u").
TEST_F(RepairPasses, FiguresStayApartFromAPoorLetterUnion) {
    struct Case {
        const char* name;
        std::pair<char, uint16_t> second;
        std::pair<char, uint16_t> union_;
        std::string after;  // letters after the pair
        std::string expected;
    } const cases[] = {
        {"a number", {'+', 2900}, {'n', 2100}, "", "1+"},
        {"a number before a stop", {'+', 2900}, {'n', 2100}, ".", "1+."},
        {"a letter after the pair", {'+', 2900}, {'n', 2100}, "e", "ne"},
        {"a union read well", {'+', 2900}, {'n', 1500}, "", "n"},
        {"an at sign read poorly", {'+', 2900}, {'@', 3400}, "", "1+"},
        {"two figures read as a fair letter", {'1', 2600}, {'u', 1700}, "", "11"},
        {"two figures read well together", {'1', 2600}, {'u', 1400}, "", "u"},
        {"two figures among letters", {'1', 2600}, {'u', 1700}, "e", "ue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* figure = Add({{'1', 2400}}, 0, 8);
        CharNode* second = Add({c.second}, 1, 12);
        for (char ch : c.after) Add({{ch, 900}}, 3, 8, ch == '.' ? 4 : 20);
        g_read = UnionOf(figure, second, {c.union_});
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::State().MergeBrokenGlyphsPass(context));
        EXPECT_EQ(Text(), c.expected);
    }
}

// The stems of an "n" whose arch the threshold broke read as two "l", and
// "in" reads as the known "ill". Two strokes that stand no taller than the
// small letters are no "l": the word is examined as an unknown one and the
// stems are united. Strokes reaching the top line keep the known word.
TEST_F(RepairPasses, ShortStrokePairInAKnownWordIsTriedAsOneGlyph) {
    struct Case {
        const char* name;
        uint16_t leftFlags, rightFlags;
        std::string after;
    } const cases[] = {
        {"both stems in the small letters' band", 2, 2, "in"},
        {"both stems reaching the top line", 4, 4, "ill"},
        {"one stem reaching the top line", 4, 2, "ill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        Add({{'i', 1200}}, 0, 4, 28, 4);
        CharNode* r = Add({{'l', 930}, {'1', 1250}}, 3, 4, c.leftFlags == 4 ? 28 : 19, c.leftFlags);
        CharNode* s = Add({{'l', 1820}, {']', 1900}}, 0, 6, c.rightFlags == 4 ? 28 : 19, c.rightFlags);
        g_read = UnionOf(r, s, {{'n', 1000}, {'h', 2400}});
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::State().MergeBrokenGlyphsPass(context));
        EXPECT_EQ(Text(), c.after);
    }
}

// A mark standing apart beside a glyph is no piece of it: an apostrophe
// above the small letters before a letter that reads better alone ("I'll",
// the mark and the "l" read "1"). A piece whose union with the letter reads
// better than the letter alone is still taken.
TEST_F(RepairPasses, MarkApartIsNoPieceOfTheGlyphBesideIt) {
    struct Case {
        const char* name;
        char before;
        uint16_t beforeDistance;
        int lift;  // the mark's foot above the baseline (x-height 19)
        uint16_t flags;
        char after;
        uint16_t afterDistance;
        Reading union_;
        std::string expected;
    } const cases[] = {
        {"apostrophe before a letter read well", 'I', 800, 21, 16 | 128, 'l', 700, {{'1', 2300}}, "I,l"},
        {"piece whose union reads better", 'I', 800, 21, 16 | 128, 'l', 1700, {{'b', 1200}}, "Ib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* glyph = Add({{c.before, c.beforeDistance}}, 0, 6, 29, 4);
        CharNode* mark = Add({{',', 3100}, {'\'', 3200}}, 2, 4, 5, c.flags);
        mark->bottom = static_cast<int16_t>(c.lift);
        mark->top = static_cast<int16_t>(c.lift + 4);
        CharNode* letter = Add({{c.after, c.afterDistance}}, 2, 6, 29, 4);
        // The mark's union with either neighbour reads as the case says.
        const int left = glyph->left, middle = mark->left, right = letter->right, markRight = mark->right;
        g_read = [=](const BoxRect& box) {
            const bool pair =
                (box.left == left && box.right == markRight) || (box.left == middle && box.right == right);
            return pair ? c.union_ : Reading{{'x', 3000}};
        };
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::State().MergeBrokenGlyphsPass(context));
        EXPECT_EQ(Text(), c.expected);
    }
}

// The arm of an "r" broken off its stem in binarisation: the stem reads
// "t", the arm a small mark at its top right read as a quote, which ends the
// word for the other trials. Each "T" of a word is such a stem (3 x 20) and
// mark; their union reads as the case says. An "f" touching the stem of such
// an "r" reads as the "fi" ligature, cut into an "f" and an "i" that carry
// the ligature's distance.
TEST_F(RepairPasses, BrokenArmRejoinsItsStemWhenTheWordBecomesKnown) {
    struct Case {
        const char* name;
        std::string word;
        std::string after;
        Reading union_ = {{'r', 900}};
        uint16_t stemDistance = 1500;
        int markWidth = 4, markHeight = 3;
        int raise = 0;  // rows the mark's top stands above the stem's
        int gap = 1;    // columns between stem and mark
        char stem = 't';
        bool ligature = false;  // the stem and the letter before it are a cut ligature's
        char mark = '"';        // what the mark alone read as
    };
    const std::vector<Case> cases = {
        {"arm at the stem's top", "buTn", "burn"},
        {"every arm of a word at once", "eTToT", "error"},
        {"a mark taller than wide stands apart", "buTn", "but\"n", {{'r', 900}}, 1500, 2, 6},
        {"a mark above the stem's top", "buTn", "but\"n", {{'r', 900}}, 1500, 4, 3, 5},
        {"a mark beyond a pen width", "buTn", "but\"n", {{'r', 900}}, 1500, 4, 3, 0, 5},
        {"a union read poorly", "buTn", "but\"n", {{'r', 1800}}, 1900},
        {"a union read as the stem", "buTn", "but\"n", {{'t', 800}}},
        {"a word unknown either way", "xuTn", "xut\"n"},
        {"the bare stem makes a word too", "caTs", "cat\"s", {{'r', 900}}, 1000},
        {"... but the union reads far nearer", "caTs", "cars", {{'r', 900}}, 1500},
        {"the i of a cut ligature", "fTee", "free", {{'r', 1300}}, 1170, 4, 3, 0, 1, 'i', true},
        {"the t of a cut ligature", "fTee", "ft\"ee", {{'r', 1300}}, 1170, 4, 3, 0, 1, 't', true},
        // A full stop or comma never stands at a stem's top: there it is an
        // arm whatever the word.
        {"a stop at the stem's top", "xuTn", "xurn", {{'r', 900}}, 1500, 4, 3, 0, 1, 't', false, '.'},
        {"a comma at the stem's top", "xuTn", "xurn", {{'r', 900}}, 1500, 4, 3, 0, 1, 't', false, ','},
        {"a stop beyond a pen width", "xuTn", "xut.n", {{'r', 900}}, 1500, 4, 3, 0, 5, 't', false, '.'},
        {"a stop and a union read poorly", "xuTn", "xut.n", {{'r', 1800}}, 1900, 4, 3, 0, 1, 't', false, '.'},
        {"a stop on the stem's foot", "xuTn", "xut.n", {{'r', 900}}, 1500, 4, 3, -17, 1, 't', false, '.'},
        {"a stop after a cut ligature's stem", "fTxx", "fi.xx", {{'r', 1300}}, 1170, 4, 3, 0, 1, 'i', true, '.'},
        // A hyphen level with the stem's top is an arm a hinted face or a
        // thin pen drew apart: their union, gap and all, reads poorly, a
        // little farther than the stem. No hyphen stands there, so it is an
        // arm whatever the word. Two arms in one word, so the word check of
        // single pairs cannot make the word.
        {"hyphens at the stems' tops", "eTToT", "error", {{'r', 2100}}, 1900, 4, 3, 0, 1, 't', false, '-'},
        {"a hyphen, a word unknown either way", "xuTn", "xurn", {{'r', 2100}}, 1900, 4, 3, 0, 1, 't', false, '-'},
        {"a hyphen, the bare stem makes a word", "caTs", "cars", {{'r', 2100}}, 1900, 4, 3, 0, 1, 't', false, '-'},
        {"a hyphen on the stem's middle", "xuTn", "xut-n", {{'r', 2100}}, 1900, 4, 3, -9, 1, 't', false, '-'},
        {"hyphens, unions read far poorer", "eTToT", "et-t-ot-", {{'r', 2400}}, 1900, 4, 3, 0, 1, 't', false, '-'},
        {"hyphens, unions far poorer than the stems",
         "eTToT",
         "et-t-ot-",
         {{'r', 2100}},
         1500,
         4,
         3,
         0,
         1,
         't',
         false,
         '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        std::vector<std::pair<int, int>> unions;  // left and right columns of each stem with its mark
        for (char ch : c.word) {
            if (ch != 'T') {
                Add({{ch, 1000}}, 3);
                continue;
            }
            CharNode* stem = Add({{c.stem, c.stemDistance}}, 3, 3, 20);
            if (c.ligature) stem->prev->ligaturePiece = 1, stem->ligaturePiece = 2;
            CharNode* mark = Add({{c.mark, 1200}}, c.gap, c.markWidth, c.markHeight, 256);
            mark->top = static_cast<int16_t>(stem->top + c.raise);
            mark->bottom = static_cast<int16_t>(mark->top - c.markHeight + 1);
            unions.emplace_back(stem->left, mark->right);
        }
        g_read = [&](const BoxRect& box) {
            for (const auto& [left, right] : unions)
                if (box.left == left && box.right == right) return c.union_;
            return Reading{{'x', 3000}};
        };
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::State().MergeByWordList(context));
        EXPECT_EQ(Text(), c.after);
    }
}

// The hook of a "J" broken off at small sizes reads as a low mark in the
// gap after a figure ("4 .January", "4,January"): a low mark hugging the
// letter after it, apart from the glyph before, joins the letter when the
// union reads as that letter about as well.
TEST_F(RepairPasses, LowPieceHuggingTheLetterAfterItJoinsIt) {
    struct Case {
        const char* name;
        Reading union_ = {{'J', 1500}};
        int gapBefore = 8, gapAfter = 1;
        int raise = 0;  // rows the mark's foot stands above the line's foot
        std::string after = "4Jan";
    };
    const std::vector<Case> cases = {
        {"the hook of a J"},
        {"touching the J", {{'J', 1500}}, 8, 0},
        {"a union read far worse", {{'J', 1900}}, 8, 1, 0, "4.Jan"},
        {"a union read as another letter", {{'U', 1000}}, 8, 1, 0, "4.Jan"},
        {"a mark apart from the J", {{'J', 1500}}, 8, 3, 0, "4.Jan"},
        {"a mark hugging the figure", {{'J', 1500}}, 1, 1, 0, "4.Jan"},
        {"a mark halfway up the J", {{'J', 1500}}, 8, 1, 9, "4.Jan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        Add({{'4', 1000}}, 3);
        CharNode* mark = Add({{'.', 1000}}, c.gapBefore, 5, 3);
        mark->top = static_cast<int16_t>(mark->top + c.raise);
        mark->bottom = static_cast<int16_t>(mark->bottom + c.raise);
        const CharNode* letter = Add({{'J', 1400}}, c.gapAfter, 7, 20);
        AddWord("an");
        g_read = UnionOf(mark, letter, c.union_);
        LineContext context = Context();
        EnglishModule::State().UniteFootPieces(context);
        EXPECT_EQ(Text(), c.after);
    }
}

// A glyph twice as wide as the line's other "l" is tried as a touching pair
// and cut where both pieces read best; a small letter and a capital after it
// (a "t" read "l" whose curled foot reads "L") are no pair unless the word
// is known.
TEST_F(RepairPasses, AGlyphTriedAsAPairIsNoSmallLetterAndACapital) {
    struct Case {
        const char* name;
        Reading left, right;  // what every left and right piece reads
        std::string after;
    };
    const std::vector<Case> cases = {
        {"two small letters", {{'t', 1500}}, {{'t', 1200}}, "letter"},
        {"a small letter and a capital", {{'t', 1500}}, {{'L', 1100}}, "leler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        Add({{'l', 1000}}, 3, 8);
        AddWord("e");
        const int left = Add({{'l', 1000}, {'t', 1050}}, 3, 16, 26)->left;
        AddWord("er");
        g_read = [&](const BoxRect& box) { return box.left == left ? c.left : c.right; };
        LineContext context = Context();
        EnglishModule::State().SplitTouchingGlyphs(context, 0, false);
        EXPECT_EQ(Text(), c.after);
    }
}

// Two old-style figures kerned into one glyph read as a sign or letter
// ("142" read "1@"): in a word of figures, a glyph a third wider than the
// line's other figures is cut where both pieces read best as figures; a
// piece read first as a sign takes its figure. The same glyph after a
// letter is left to the letters' rules, and so is one closing its number
// that a cut reads clearly better as ending in a letter ("5th" read "501",
// the touching "th" cut into a poor "0" and a "1"), and one whose word
// shows a single figure, after it ("the" read "b6" on a poor line).
TEST_F(RepairPasses, TouchingFiguresOfANumberAreCutIntoFigures) {
    struct Case {
        const char* name;
        std::string before;  // the glyphs before the wide one, "_" a space
        Reading leftPiece;
        Reading rightPiece;
        Reading lettersLeft;  // the left piece of the cuts further right
        std::string after;
        std::string expected;
    };
    const Reading four = {{'4', 2300}}, two = {{'2', 1400}}, sign = {{'&', 2000}, {'4', 2300}};
    const Reading h = {{'h', 1300}, {'1', 1500}};
    const std::vector<Case> cases = {
        {"in a number", "1", four, two, four, "_6", "142_6"},
        {"a piece read first as a sign", "1", sign, two, four, "_6", "142_6"},
        {"after a letter", "a", four, two, four, "_6", "a@_6"},
        {"letters closing a number", "5", sign, h, {{'t', 1400}}, "_6", "5@_6"},
        {"letters closing a number no better than the figures", "5", sign, h, {{'t', 1900}}, "_6", "54h_6"},
        {"one figure after it", "a_", four, two, four, "6", "a_@6"},
        {"two figures after it", "a_", four, two, four, "66", "a_4266"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (char ch : c.before) ch == '_' ? (void)Add({}, 3) : (void)Add({{ch, 1500}}, 3, ch == '1' ? 5 : 10);
        const int left = Add({{'@', 3400}}, 2, 24, 20)->left;
        AddWord(c.after);
        g_read = [&](const BoxRect& box) -> Reading {
            if (box.left == left && box.right <= left + 11) return c.leftPiece;
            if (box.left == left && box.right <= left + 13) return c.lettersLeft;
            if (box.left >= left + 10 && box.right == left + 23) return c.rightPiece;
            return {{'@', 3400}};
        };
        LineContext context = Context();
        EnglishModule::State().SplitTouchingGlyphs(context, 0, false);
        EXPECT_EQ(Text(), c.expected);
    }
}

// Two letters fused by the blur of a poor scan: each piece reads as far
// from its letter as the line's whole glyphs do, farther than the limits
// of clean print allow. The pair is cut only on a line measured noisy or
// blurred whose glyphs all read that far.
TEST_F(RepairPasses, FusedPairOfAPoorLineIsCutAtTheLinesOwnDistance) {
    struct Case {
        const char* name;
        LineConditions conditions;
        uint16_t lineDistance;  // of the line's whole glyphs
        std::string after;
    };
    const std::vector<Case> cases = {
        {"noisy line", {.known = true, .noisy = true}, 2000, "cors"},
        {"blurred line", {.known = true, .blurred = true}, 2000, "cors"},
        {"crisp line", {.known = true}, 2000, "cxs"},
        {"noisy line whose glyphs read well", {.known = true, .noisy = true}, 1000, "cxs"},
    };
    // Two full-height strokes joined by a one-row bridge at the foot.
    std::vector<std::string> rows(20, std::string(10, '#') + std::string(4, '.') + std::string(10, '#'));
    rows.back() = std::string(24, '#');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord("c", c.lineDistance);
        const int left = Add({{'x', 2700}}, 2, 24, 20, 2, rows)->left;
        AddWord("s", c.lineDistance, 2);
        g_read = [&](const BoxRect& box) -> Reading {
            if (box.left == left && box.right <= left + 13) return {{'o', 2300}};
            if (box.left >= left + 10 && box.right == left + 23) return {{'r', 2300}};
            return {{'x', 3000}};
        };
        LineContext context = Context();
        context.conditions = c.conditions;
        context.recognizeTrial = &ReadTrial;
        EnglishModule::State().SplitTouchingGlyphs(context, 0, false);
        EXPECT_EQ(Text(), c.after);
    }
}

// A "y" whose thin right arm broke off, the rest touching the "r" before it:
// "dry" read as "d", a poor round letter and a stroke. The cut between the
// two moves when the new pieces read fairly and make the word known.
TEST_F(RepairPasses, CutBetweenTouchingNeighboursMovesForTheWord) {
    struct Case {
        const char* name;
        uint16_t leftDistance;  // of the round letter
        int gap;
        Reading right;  // what every right piece of the moved cut reads
        std::string after;
    };
    const std::vector<Case> cases = {
        {"a poor glyph and the stroke touching it", 2400, 0, {{'y', 1000}}, "dry"},
        {"the word stays unknown", 2400, 0, {{'x', 1000}}, "dor"},
        {"both read fairly", 1800, 0, {{'y', 1000}}, "dor"},
        {"a column apart", 2400, 1, {{'y', 1000}}, "dor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord("d");
        const CharNode* round = Add({{'o', c.leftDistance}}, 3, 16);
        const CharNode* stroke = Add({{'r', 1600}}, c.gap, 4);
        const int left = round->left, right = stroke->right;
        g_read = [&](const BoxRect& box) {
            if (box.left == left && box.right < right) return Reading{{'r', 900}};
            if (box.left > left && box.right == right) return c.right;
            return Reading{{'x', 3000}};
        };
        LineContext context = Context();
        EXPECT_TRUE(EnglishModule::State().MergeByWordList(context));
        EXPECT_EQ(Text(), c.after);
    }
}

// Two 8-column blocks joined by a 4-column bar along their top: ink valleys
// at columns 8-11.
const std::vector<std::string> kTwoBlocks = [] {
    std::vector<std::string> rows(20, "########....########");
    rows[0] = rows[1] = std::string(20, '#');
    return rows;
}();

// The same with the foot of the right block a piece of its own.
const std::vector<std::string> kLetterAndSemicolon = [] {
    std::vector<std::string> rows = kTwoBlocks;
    rows[12] = rows[13] = "########............";
    return rows;
}();

TEST_F(RepairPasses, UnsureGlyphsSplitAtAnInkValley) {
    struct Case {
        const char* name;
        Reading whole;
        Reading left, right;  // what every left and right piece reads
        bool merged;
        std::string before, after;  // glyphs around the node; "#" the node
        bool split;
        std::string read;
        const std::vector<std::string>* rows = &kTwoBlocks;  // the node's ink
        uint16_t figureRows = 0;                             // position flags measured for the node, 0 none
    };
    const std::vector<Case> cases = {
        {"pieces clearly better",
         {{'d', 2400}, {'a', 2500}},
         {{'o', 900}},
         {{'d', 900}},
         false,
         "m#ern",
         "",
         true,
         "modern"},
        {"pieces no better than the whole",
         {{'d', 2400}, {'a', 2500}},
         {{'o', 2200}},
         {{'d', 2200}},
         false,
         "m#ern",
         "",
         false,
         "mdern"},
        {"merged glyph not unsure enough",
         {{'d', 2200}, {'a', 2500}},
         {{'o', 900}},
         {{'d', 900}},
         true,
         "m#ern",
         "",
         false,
         "mdern"},
        {"w never becomes v v", {{'w', 2400}, {'a', 2500}}, {{'v', 900}}, {{'v', 900}}, false, "#ax", "", false, "wax"},
        {"m never becomes r n",
         {{'m', 2400}, {'a', 2500}},
         {{'r', 900}},
         {{'n', 900}},
         false,
         "the#",
         "",
         false,
         "them"},
        {"the known word lowers both piece scores",
         {{'d', 2400}, {'a', 2500}},
         {{'o', 2200}},
         {{'w', 2200}},
         false,
         "#n",
         "",
         true,
         "own"},
        // The tips of a wide "t"'s bar and foot, one over the other, read as
        // a colon or semicolon: no cut through one piece of ink makes one. A
        // semicolon whose dot is a piece of its own is cut off the letter
        // its tail touches.
        {"no piece is a semicolon",
         {{'t', 2400}, {'l', 2500}},
         {{'t', 900}},
         {{';', 900}},
         false,
         "a#",
         "",
         false,
         "at"},
        {"no piece is a colon", {{'t', 2400}, {'l', 2500}}, {{'t', 900}}, {{':', 900}}, false, "a#", "", false, "at"},
        {"a semicolon's dot apart",
         {{'t', 2400}, {'l', 2500}},
         {{'s', 900}},
         {{';', 900}},
         false,
         "#",
         "",
         true,
         "s;",
         &kLetterAndSemicolon},
        // A figure one glyph wide where the rows put a figure is one glyph
        // (a "9" whose bowl and stem read "c" and "l"); where they put a
        // descender, the figure is doubted as any glyph is.
        {"figure where the rows put one",
         {{'9', 2400}, {'q', 2500}},
         {{'c', 900}},
         {{'l', 900}},
         false,
         "1#0",
         "",
         false,
         "190",
         &kTwoBlocks,
         4},
        {"figure where the rows put a descender",
         {{'9', 2400}, {'q', 2500}},
         {{'c', 900}},
         {{'l', 900}},
         false,
         "1#0",
         "",
         true,
         "1cl0",
         &kTwoBlocks,
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        CharNode* node = nullptr;
        for (char ch : c.before) {
            if (ch == '#') {
                node = Add(c.whole, 3, 20, 20, 2, *c.rows);
                node->merged = c.merged;
                if (c.figureRows != 0) node->positionFlags = c.figureRows, node->positionSource = 128;
            } else {
                AddWord(std::string(1, ch), 900);
            }
        }
        const int nodeLeft = node->left;
        g_read = [&](const BoxRect& box) { return box.left == nodeLeft ? c.left : c.right; };
        LineContext context = Context();
        context.glyphWidth = 20;
        EXPECT_EQ(EnglishModule::State().SplitUnsureGlyphs(context), c.split);
        EXPECT_EQ(Text(), c.read);
        if (c.split) {
            EXPECT_EQ(node->prev->left, nodeLeft);
            EXPECT_EQ(node->prev->right, node->left);  // the pieces share their cut column
            int ink = 0;
            for (const std::string& row : *c.rows) ink += static_cast<int>(std::count(row.begin(), row.end(), '#'));
            EXPECT_EQ(node->prev->pixelCount + node->pixelCount, ink + (node->left - nodeLeft - 8 + 1) * 2);
        }
    }
}

// A touching pair of small text read well as one letter ("to" as "b") of a
// word the word list does not know: cut where both pieces read fairly as
// other letters and make the word known, however well the whole reads.
TEST_F(RepairPasses, UnknownWordsLetterCutForAKnownWord) {
    struct Case {
        const char* name;
        std::string before;  // the word's letters before the glyph
        uint16_t beforeDistance;
        Reading whole, left, right;  // what the glyph and every left and right piece read
        int width, glyphHeight;
        std::string read;
    };
    const std::vector<Case> cases = {
        {"the pieces make the word known", "ca", 900, {{'b', 900}}, {{'t', 1200}}, {{'s', 1200}}, 20, 16, "cats"},
        {"the word stays unknown", "ca", 900, {{'b', 900}}, {{'t', 1200}}, {{'x', 1200}}, 20, 16, "cab"},
        {"a piece reads poorly", "ca", 900, {{'b', 900}}, {{'t', 1950}}, {{'s', 1200}}, 20, 16, "cab"},
        {"a piece is no letter", "ca", 900, {{'b', 900}}, {{'t', 1200}}, {{'.', 900}}, 20, 16, "cab"},
        {"too narrow for two letters", "ca", 900, {{'b', 900}}, {{'t', 1200}}, {{'s', 1200}}, 14, 16, "cab"},
        {"large type keeps its letter", "ca", 900, {{'b', 900}}, {{'t', 1200}}, {{'s', 1200}}, 20, 24, "cab"},
        {"the word's other letters read poorly", "ca", 2200, {{'b', 900}}, {{'t', 1200}}, {{'s', 1200}}, 20, 16, "cab"},
        {"a piece reads as the whole", "fr", 900, {{'e', 900}}, {{'e', 1200}}, {{'e', 1200}}, 20, 16, "fre"},
        {"mid-size type, letter read fairly", "ca", 900, {{'b', 1600}}, {{'t', 1200}}, {{'s', 1200}}, 20, 22, "cats"},
        {"mid-size type, letter read well", "ca", 900, {{'b', 1400}}, {{'t', 1200}}, {{'s', 1200}}, 20, 22, "cab"},
        {"large type, letter read fairly", "ca", 900, {{'b', 1600}}, {{'t', 1200}}, {{'s', 1200}}, 20, 28, "cab"},
        // Large type's serifs meet ("ur" read "w"): a letter read poorly is
        // cut, in a line read well, when it is as wide as the line's glyphs.
        {"large type, letter read poorly", "ca", 900, {{'b', 2100}}, {{'t', 1200}}, {{'s', 1200}}, 20, 28, "cats"},
        {"large type, line read poorly", "ca", 1700, {{'b', 2100}}, {{'t', 1200}}, {{'s', 1200}}, 20, 28, "cab"},
        {"large type, a narrow glyph", "ca", 900, {{'b', 2100}}, {{'t', 1200}}, {{'s', 1200}}, 16, 28, "cab"},
        {"mid-size type, line read poorly", "ca", 1700, {{'b', 1600}}, {{'t', 1200}}, {{'s', 1200}}, 20, 22, "cab"},
        {"mid-size type, a narrow glyph", "ca", 900, {{'b', 1600}}, {{'t', 1200}}, {{'s', 1200}}, 16, 22, "cab"},
        {"small type, a lone glyph", "", 900, {{'b', 900}}, {{'o', 1200}}, {{'x', 1200}}, 20, 16, "ox"},
        {"mid-size type, a lone glyph", "", 900, {{'b', 1600}}, {{'o', 1200}}, {{'x', 1200}}, 20, 22, "b"},
        // A word listed only capitalised.
        {"after its capital", "Tex", 900, {{'b', 900}}, {{'a', 1200}}, {{'s', 1200}}, 20, 16, "Texas"},
        {"after a small letter", "tex", 900, {{'b', 900}}, {{'a', 1200}}, {{'s', 1200}}, 20, 16, "texb"},
        {"a short word: looked up small", "T", 900, {{'b', 900}}, {{'e', 1200}}, {{'x', 1200}}, 20, 16, "Tb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord(c.before, c.beforeDistance);
        const CharNode* node = Add(c.whole, 3, c.width, 20, 2, c.width == 20 ? kTwoBlocks : std::vector<std::string>{});
        const int nodeLeft = node->left;
        g_read = [&](const BoxRect& box) { return box.left == nodeLeft ? c.left : c.right; };
        LineContext context = Context();
        context.glyphWidth = 20;
        context.glyphHeight = c.glyphHeight;
        EnglishModule::State().SplitUnsureGlyphs(context);
        EXPECT_EQ(Text(), c.read);
    }
}

// An "i" of small type set against the round letter after it ("io" read
// "o"), rows from the top: a stem standing the glyph's whole height in
// columns 0-1, touching the bowl in columns 3-11 at its middle rows.
const std::vector<std::string> kStemAgainstBowl = [] {
    std::vector<std::string> rows(20, "##.#.....#..");
    rows[0] = rows[19] = ".#...####...";
    rows[1] = rows[18] = "##..#....#..";
    rows[9] = rows[10] = "####.....#..";
    return rows;
}();

// Such a glyph, read poorly, is cut after its stem when the stem taken as
// an "i" (however it reads alone: its dot lost or parted) and the rest make
// the word known; a dot parted from the stem goes with the cut.
TEST_F(RepairPasses, BareStemAgainstARoundLetterReadAsI) {
    struct Case {
        const char* name;
        Reading whole, rest;  // what the glyph and the columns after its stem read
        int glyphHeight;
        bool dot;  // a dot of its own over the stem
        std::string read;
    };
    const std::vector<Case> cases = {
        {"the stem is the word's i", {{'o', 2400}}, {{'o', 1200}}, 16, false, "ion"},
        {"its dot parted goes", {{'o', 2400}}, {{'o', 1200}}, 16, true, "ion"},
        {"the glyph reads well", {{'o', 1500}}, {{'o', 1200}}, 16, false, "on"},
        {"the rest reads poorly", {{'o', 2400}}, {{'o', 2000}}, 16, false, "on"},
        {"larger type", {{'o', 2400}}, {{'o', 1200}}, 22, false, "on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        if (c.dot) {
            CharNode* dot = Add({{'"', 900}}, 3, 2, 3, 256);
            dot->bottom = 22, dot->top = 24;
        }
        const CharNode* node = Add(c.whole, c.dot ? -2 : 3, 12, 20, 2, kStemAgainstBowl);
        AddWord("n", 900);
        const int left = node->left;
        g_read = [&](const BoxRect& box) {
            if (box.left == left && box.right == left + 1) return Reading{{'}', 3500}};
            if (box.left == left + 2) return c.rest;
            return Reading{{'x', 3000}};
        };
        LineContext context = Context();
        context.glyphWidth = 12;
        context.glyphHeight = c.glyphHeight;
        EnglishModule::State().SplitUnsureGlyphs(context);
        EXPECT_EQ(Text(), c.read);
    }
}

// A letter whose arm reaches over the letter after it (rows from the top,
// the arm one row clear of it): no column parts the two, a cut bending
// between them does. Its pieces span columns 0-11 and 10-19.
const std::vector<std::string> kArmOverNext = [] {
    std::vector<std::string> rows(20, "######....##########");
    rows[0] = rows[1] = "############........";
    rows[2] = "######..............";
    return rows;
}();

TEST_F(RepairPasses, LettersSharingColumnsCutAlongABentPath) {
    struct Case {
        const char* name;
        Reading whole, left, right;  // what the glyph and the pieces of the bent cut read
        std::string read;
    };
    const std::vector<Case> cases = {
        {"the pieces make the word known", {{'b', 900}}, {{'t', 1200}}, {{'s', 1200}}, "cats"},
        {"the word stays unknown", {{'b', 900}}, {{'t', 1200}}, {{'x', 1200}}, "cab"},
        {"a piece reads poorly", {{'b', 900}}, {{'t', 1950}}, {{'s', 1200}}, "cab"},
        // The hook of a "6" over its bowl parts the same way.
        {"a figure stays whole", {{'6', 900}}, {{'t', 1200}}, {{'s', 1200}}, "ca6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord("ca", 900);
        const CharNode* node = Add(c.whole, 3, 20, 20, 2, kArmOverNext);
        const int left = node->left;
        // A column cut ends one piece where the other begins: only a bent
        // cut gives pieces that overlap by two columns.
        g_read = [&](const BoxRect& box) {
            if (box.left == left && box.right == left + 11) return c.left;
            if (box.left == left + 10 && box.right == left + 19) return c.right;
            return Reading{{'x', 3000}};
        };
        LineContext context = Context();
        context.glyphWidth = 20;
        context.glyphHeight = 16;
        EnglishModule::State().SplitUnsureGlyphs(context);
        EXPECT_EQ(Text(), c.read);
    }
}

// A letter (columns 0-9, its foot the lowest four rows) with a full stop
// (columns 10-13) melted along the whole of its foot, as blur draws "s.":
// no column between them holds less ink than the stop is tall. `stopRows`
// is how many of the lowest rows the part right of the letter fills.
std::vector<std::string> LetterWithFusedFoot(int stopRows) {
    std::vector<std::string> rows(20, "##......##....");
    for (int y = 16; y < 20; ++y) rows[static_cast<size_t>(y)] = "##########....";
    for (int y = 20 - stopRows; y < 20; ++y) rows[static_cast<size_t>(y)] = std::string(14, '#');
    return rows;
}

// An "l" 40 rows tall whose tail runs out along the baseline, four rows
// thick: as tall at its end as the fused stop above, but on a line of
// glyphs 36 rows tall a thin stroke, far below a full stop's size.
const std::vector<std::string> kLetterWithTail = [] {
    std::vector<std::string> rows(40, "######........");
    for (int y = 36; y < 40; ++y) rows[static_cast<size_t>(y)] = std::string(14, '#');
    return rows;
}();

// A word's last glyph whose right end is a full stop fused along its foot
// is parted when a cut leaves a letter read better than the whole glyph and
// a part read as a full stop; a flat foot, or a tail far smaller than the
// line's stops, is no stop whatever it reads.
TEST_F(RepairPasses, StopFusedAlongALettersFootIsParted) {
    struct Case {
        const char* name;
        Reading whole, letter, stop;  // the glyph, the piece left of a cut, the piece right of it
        std::string read;
        int stopRows = 4;
        const std::vector<std::string>* rows = nullptr;  // the glyph's ink, if not a letter with a fused stop
        int lineHeight = 20;                             // the line's glyph height
    };
    const std::vector<Case> cases = {
        {"a stop on the foot of an s", {{'w', 1900}}, {{'s', 1200}}, {{'.', 900}}, "cas."},
        {"the right part is no stop", {{'w', 1900}}, {{'s', 1200}}, {{'o', 900}}, "caw"},
        {"the letter reads no better than the whole", {{'w', 1100}}, {{'s', 1200}}, {{'.', 900}}, "caw"},
        {"a fair letter of a glyph read poorly", {{'w', 3400}}, {{'s', 2200}}, {{'.', 900}}, "cas."},
        {"a fair letter not clearly better", {{'w', 2700}}, {{'s', 2200}}, {{'.', 900}}, "caw"},
        {"the letter reads poorly", {{'w', 3500}}, {{'s', 2700}}, {{'.', 900}}, "caw"},
        {"the part left is no letter", {{'w', 1900}}, {{'5', 1200}}, {{'.', 900}}, "caw"},
        {"a flat foot running on", {{'w', 1900}}, {{'s', 1200}}, {{'.', 900}}, "caw", 2},
        {"the tail of an l", {{'l', 2100}}, {{'l', 1300}}, {{'.', 900}}, "cal", 4, &kLetterWithTail, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord("ca", 900);
        const std::vector<std::string> rows = c.rows ? *c.rows : LetterWithFusedFoot(c.stopRows);
        const CharNode* node = Add(c.whole, 3, 14, static_cast<int>(rows.size()), 2, rows);
        const int left = node->left, right = node->right;
        g_read = [&](const BoxRect& box) {
            if (box.left == left && box.right < right) return c.letter;
            if (box.left > left && box.right == right) return c.stop;
            return Reading{{'x', 3000}};
        };
        LineContext context = Context();
        context.glyphHeight = c.lineHeight;
        EnglishModule::State().DetachCornerStops(context);
        EXPECT_EQ(Text(), c.read);
    }
}

// A short block (8 columns, rows 10-29) and a tall one (rows 0-29) 4
// columns right of it, a "c" and an "l" of a glyph reaching the ascender
// line, joined by full rows: at their feet only (a pair set foot to foot),
// at their feet and higher up as well (the bowl of a "d" meeting its stem),
// not at all (a union of two pieces), and by a foot taller than a quarter
// of the glyph.
std::vector<std::string> PairBlocksJoinedAt(std::initializer_list<int> fullRows) {
    std::vector<std::string> rows(30, "########....########");
    for (int y = 0; y < 10; ++y) rows[static_cast<size_t>(y)] = "............########";
    for (int y : fullRows) rows[static_cast<size_t>(y)] = std::string(20, '#');
    return rows;
}
const std::vector<std::string> kFootJoinedPair = PairBlocksJoinedAt({28, 29});
const std::vector<std::string> kBowlJoinedPair = PairBlocksJoinedAt({12, 28, 29});
const std::vector<std::string> kApartPair = PairBlocksJoinedAt({});
const std::vector<std::string> kTallFootPair = PairBlocksJoinedAt({21, 22, 23, 24, 25, 26, 27, 28, 29});

// A touching pair read as one letter can make another listed word ("cl"
// read "d": "down" for "clown"): the glyph is cut when it reads only
// fairly, its pieces read clearly better and make a listed word, and the
// line holds no clearly better read glyph of that letter as wide as it.
// A small letter whose two parts meet only in its lowest rows is cut so
// however well it reads, where both pieces read well.
TEST_F(RepairPasses, KnownWordsJoinedPairCutForAnotherKnownWord) {
    struct Case {
        const char* name;
        Reading whole, left, right;  // what the glyph and every left and right piece read
        int glyphHeight;
        std::string after;  // the rest of the line; its "d" reads at 1000
        int otherWidth;     // of that "d" (the glyph is 20 wide)
        bool merged;        // the glyph is a union the merge passes made
        std::string read;
        const std::vector<std::string>* rows = &kTwoBlocks;  // the glyph's ink
    };
    const std::vector<Case> cases = {
        {"the glyph read well", {{'d', 1400}}, {{'c', 1000}}, {{'l', 1000}}, 16, "own", 0, false, "down"},
        {"pieces not clearly better", {{'d', 1700}}, {{'c', 1400}}, {{'l', 1200}}, 16, "own", 0, false, "down"},
        {"the cut makes no known word", {{'d', 1700}}, {{'c', 1200}}, {{'x', 1200}}, 16, "own", 0, false, "down"},
        {"large type", {{'d', 1700}}, {{'c', 1200}}, {{'l', 1200}}, 28, "own", 0, false, "down"},
        {"the line's own d as wide", {{'d', 1700}}, {{'c', 1200}}, {{'l', 1200}}, 16, "own_d", 20, false, "down_d"},
        {"foot join", {{'d', 1100}}, {{'c', 1000}}, {{'l', 1000}}, 16, "own", 0, false, "clown", &kFootJoinedPair},
        {"a piece fair", {{'d', 1100}}, {{'c', 1600}}, {{'l', 1000}}, 16, "own", 0, false, "down", &kFootJoinedPair},
        {"bowl joined too", {{'d', 1100}}, {{'c', 1000}}, {{'l', 1000}}, 16, "own", 0, false, "down", &kBowlJoinedPair},
        {"parts apart", {{'d', 1100}}, {{'c', 1000}}, {{'l', 1000}}, 16, "own", 0, true, "down", &kApartPair},
        {"a tall foot", {{'d', 1100}}, {{'c', 1000}}, {{'l', 1000}}, 16, "own", 0, false, "down", &kTallFootPair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord("ox_");
        CharNode* node = Add(c.whole, 3, 20, static_cast<int>(c.rows->size()), 2, *c.rows);
        node->merged = c.merged;
        const int nodeLeft = node->left;
        bool spaced = false;  // the word after the space holds the line's own "d"
        for (char ch : c.after) {
            if (ch == '_')
                Add({}, 3), spaced = true;
            else
                Add({{ch, 1000}}, 3, spaced ? c.otherWidth : 10);
        }
        g_read = [&](const BoxRect& box) { return box.left == nodeLeft ? c.left : c.right; };
        LineContext context = Context();
        context.glyphWidth = 20;
        context.glyphHeight = c.glyphHeight;
        EnglishModule::State().SplitUnsureGlyphs(context);
        EXPECT_EQ(Text(), "ox_" + c.read);
    }
}

// A word cut short by an apostrophe is judged with the word after it when
// the two make one listed contraction, the first letter in the case it
// reads in.
TEST_F(RepairPasses, ContractionEndsAreFoundWithTheWordBeforeThem) {
    struct Case {
        const char* name;
        std::string text;  // one glyph per character; "_" a space
        bool listed;
    };
    const std::vector<Case> cases = {
        {"a listed contraction", "don't", true},
        {"listed only capitalised, read with its capital", "I'll", true},
        {"listed only capitalised, read small", "i'll", false},
        {"an unlisted contraction", "ca'ts", false},
        {"a hyphen, no apostrophe", "don-t", false},
        {"a space after the apostrophe", "don'_t", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        AddWord(c.text, 900);
        LineContext context = Context();
        CharNode *first = nullptr, *after = nullptr;
        char text[kMaxWordText + 1] = {};
        EnglishModule::State().NextWord(line->firstChild, &first, &after, text, false);
        const CharNode* ending = ListedContractionEnd(context, first, text, after);
        EXPECT_EQ(ending != nullptr, c.listed);
        if (c.listed) {
            EXPECT_EQ(ending, At(static_cast<int>(c.text.find('\'')) + 1));
        }
    }
}

// An apostrophe a stray-mark rule would drop stays when its word, its glyphs
// read with letter candidates, is a listed contraction ("I'll" read "1'11"
// or "l'll"), and those glyphs then read as the letters; a word no reading
// lists loses the mark.
TEST_F(RepairPasses, ApostropheOfAListedContractionStays) {
    struct Case {
        std::vector<std::string> candidates;  // per glyph, nearest first
        std::string read;
    } const cases[] = {
        {{"1I", "'", "1l", "1l"}, "I'll"},
        {{"lI", "'", "l", "l"}, "I'll"},
        {{"1", "'", "1l", "1l"}, "111"},
        {{"1l", "'", "1l", "1l"}, "111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read + " from " + c.candidates[0]);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        for (const std::string& codes : c.candidates) {
            Reading reading;
            for (size_t k = 0; k < codes.size(); ++k)
                reading.push_back({codes[k], static_cast<uint16_t>(1000 + 200 * k)});
            CharNode* n = Add(reading, 3, codes == "'" ? 3 : 10);
            n->positionSource = 128;
            n->positionFlags = 128;
        }
        // The mark as high as the strokes, a third of their height.
        CharNode* mark = At(1);
        mark->bottom = static_cast<int16_t>(mark->top - 7);
        LineContext context = Context();
        RemoveNoiseNodes(context);
        EXPECT_EQ(Text(), c.read);
    }
}

// Two glyphs joined along a flat stretch (foot serifs on the base line):
// the first cut of the stretch whose pieces read well stands unless a cut
// farther into the stretch makes a word the word list knows.
TEST_F(RepairPasses, CutsFartherIntoAFlatValleyOnlyForAKnownWord) {
    struct Case {
        const char* name;
        char first, farther;  // the left piece at the stretch's first column, farther in
        std::string after;    // the rest of the word
        int cut;              // the cut column, from the node's left
        std::string read;
    };
    const std::vector<Case> cases = {
        {"a known word farther in", 'c', 'o', "n", 9, "own"},
        {"no word: the first cut stands", 'c', 'o', "s", 8, "cws"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        // kTwoBlocks: ink in every row of columns 0-7 and 12-19, in two rows
        // of columns 8-11.
        CharNode* node = Add({{'d', 2400}, {'a', 2500}}, 3, 20, 20, 2, kTwoBlocks);
        AddWord(c.after, 900);
        const int left = node->left;
        g_read = [&](const BoxRect& box) {
            if (box.left != left) return Reading{{'w', 1300}};
            return box.right - left == 8 ? Reading{{c.first, 1200}} : Reading{{c.farther, 1000}};
        };
        LineContext context = Context();
        context.glyphWidth = 20;
        // Type too large for the known-word cut of small and mid-size type,
        // which tries every column: the valley search alone decides.
        context.glyphHeight = 30;
        EXPECT_TRUE(EnglishModule::State().SplitUnsureGlyphs(context));
        EXPECT_EQ(Text(), c.read);
        EXPECT_EQ(node->left - left, c.cut);
    }
}

// The line's narrowest "m" and its stem pitch: glyphs run together and read
// as a poor "m" are wider, whatever their pitch, and are no measure.
TEST_F(RepairPasses, NarrowestMOfTheLineWithItsStemPitch) {
    const std::vector<std::string> m(6, "##.##.##");        // stems 3 columns apart: pitch 6
    const std::vector<std::string> blob(6, "##.##......");  // two stems: pitch 3
    Add({{'m', 900}}, 0, 8, 6, 2, m);
    Add({{'m', 4000}}, 3, 11, 6, 2, blob);
    Add({{'n', 900}}, 3, 5, 6, 2, std::vector<std::string>(6, "##.##"));
    const MBreadth narrowest = NarrowestLineM(EnglishModule::State(), line);
    EXPECT_EQ(narrowest.width, 8);
    EXPECT_EQ(narrowest.pitch, 6);
    const MBreadth withoutFirst = NarrowestLineM(EnglishModule::State(), line, line->firstChild);
    EXPECT_EQ(withoutFirst.width, 11);
    EXPECT_EQ(withoutFirst.pitch, 3);
}

TEST_F(RepairPasses, FailedTrialsEndThePassAndLeaveTheLineWhole) {
    auto setUp = [&] {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        Add({{'r', 1700}}, 0, 8);
        Add({{'n', 1700}}, -1, 12);
        AddWord("odern", 1000);
        Add({{'d', 2400}, {'a', 2500}}, 3, 20, 20, 2, kTwoBlocks);
        AddWord("d");
        Add({{'i', 1500}}, 3, 4);
        Add({{'l', 1500}}, 2, 4);
        AddWord("xd");
    };
    const std::string untouched = "rnodernddilxd";
    struct Pass {
        const char* name;
        std::function<bool(LineContext&)> run;
        bool result;  // of a pass whose trials all fail
    };
    const std::vector<Pass> passes = {
        {"merge broken glyphs", [](LineContext& c) { return EnglishModule::State().MergeBrokenGlyphsPass(c); }, false},
        {"merge by word list", [](LineContext& c) { return EnglishModule::State().MergeByWordList(c); }, false},
        {"stroke pairs", [](LineContext& c) { return EnglishModule::MergeStrokePairs(c); }, false},
        {"split unsure glyphs", [](LineContext& c) { return EnglishModule::State().SplitUnsureGlyphs(c); }, false},
    };
    g_read = [](const BoxRect& box) {
        return box.left == 0 && box.right > 12 ? Reading{{'m', 900}} : Reading{{'o', 900}};
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        {  // No memory for any trial bitmap.
            ScopedInjection noMemory(SetTrialBitmapAllocator, &NoMemory);
            setUp();
            LineContext context = Context();
            EXPECT_EQ(pass.run(context), pass.result);
            EXPECT_EQ(Text(), untouched);
        }
        {  // A recogniser that cannot classify anything.
            auto read = std::exchange(g_read, nullptr);
            setUp();
            LineContext context = Context();
            EXPECT_EQ(pass.run(context), pass.result);
            EXPECT_EQ(Text(), untouched);
            g_read = read;
        }
        // Memory running out at every later trial: whatever was made stays
        // consistent (the sanitizer build checks for leaks and stray reads).
        for (g_failAt = 2; g_failAt < 40; ++g_failAt) {
            g_allocations = 0;
            ScopedInjection lateShortage(SetTrialBitmapAllocator, &FailLater);
            setUp();
            LineContext context = Context();
            pass.run(context);
            for (const CharNode* n = line->firstChild; n; n = n->next) {
                ASSERT_NE(n->bitmap, nullptr);
                ASSERT_EQ(n->pixelCount, CountInk(n->bitmap, n->right - n->left + 1, n->top - n->bottom + 1));
            }
        }
    }
}

TEST_F(RepairPasses, OneRowLinesAndOnePixelGlyphsAreSafe) {
    ScopedInjection engineReader(SetTrialRecognizer, nullptr);
    struct Case {
        const char* name;
        int width, height, gap;
    };
    const std::vector<Case> cases = {
        {"one-row glyphs", 6, 1, 0},
        {"one-pixel glyphs", 1, 1, 0},
        {"one-pixel glyphs touching", 1, 1, -1},
        {"one-column glyphs", 1, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        line->top = static_cast<int16_t>(c.height - 1);
        for (int i = 0; i < 6; ++i) Add({{'l', 2600}, {'i', 2700}}, c.gap, c.width, c.height, 2);
        LineContext context = Context();
        ASSERT_TRUE(EnglishModule::CreateClassifiers(&context));
        context.glyphHeight = c.height;
        context.glyphWidth = c.width;
        EnglishModule::State().SplitTouchingGlyphs(context, 0, false);
        EnglishModule::State().MergeBrokenGlyphsPass(context);
        EnglishModule::State().MergeByWordList(context);
        EnglishModule::State().SplitUnsureGlyphs(context);
        EnglishModule::MergeStrokePairs(context);
        for (const CharNode* n = line->firstChild; n; n = n->next) {
            ASSERT_NE(n->bitmap, nullptr);
            EXPECT_GE(n->top, n->bottom);
            EXPECT_GE(n->right, n->left);
        }
        EnglishModule::DestroyClassifiers(&context);
    }
}

}  // namespace
}  // namespace engine::modules
