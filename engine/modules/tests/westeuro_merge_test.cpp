// The West European merge passes and word-guided split, node by node: every
// trial glyph (a union of neighbours or a piece of a glyph) is read by an
// injected recogniser and the words are checked against a small French list,
// so each case states what the pass decides on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/resource_path.h"
#include "base/scoped_injection.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/tests/glyph_line_builder.h"
#include "modules/tests/packed_line_image.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"
#include "word_list_writer.h"

namespace engine::westeuro {
namespace {

using module_tests::Reading;

// What the injected recogniser reads for a trial box.
std::function<Reading(const BoxRect&)> g_read;
int g_trials = 0;

bool ReadTrial(LineContext&, const uint8_t*, const BoxRect& box, CandidateList* out, int, int) {
    ++g_trials;
    const Reading reading = g_read ? g_read(box) : Reading{};
    if (reading.empty()) return false;
    *out = CandidateList{};
    out->count = static_cast<uint16_t>(reading.size());
    for (size_t i = 0; i < reading.size(); ++i) {
        out->classes[i] = CodeToClass(static_cast<uint8_t>(reading[i].first));
        out->distances[i] = reading[i].second;
    }
    return true;
}

// Reads `reading` for the union of glyphs a and b (their outer edges), a
// poor "x" for any other trial.
std::function<Reading(const BoxRect&)> UnionOf(const CharNode* a, const CharNode* b, Reading reading) {
    const int left = a->left, right = b->right;
    return [=](const BoxRect& box) { return box.left == left && box.right == right ? reading : Reading{{'x', 3000}}; };
}

class WestEuropeanMerge : public ::testing::Test {
protected:
    testkit::TempDir dir{"westeuro-merge"};
    LayoutTree tree;
    CharNode* line = nullptr;
    ScopedInjection reader{modules::SetTrialRecognizer, &ReadTrial};

    void SetUp() override {
        wordlists::WordList8 list(wordlists::LongestWordOfCode(6));
        for (const char* w :
             {"modern", "modernisation", "burn", "hello", "wave", "maison", "moderne", "un", "homme", "m\xEAme"})
            list.Add(w);
        dir.write("dict_fr.dat", list.PlainBytes());
        WestEuropeanModule::Close();
        OcrSetResourcePath(dir.path().string().c_str());
        ASSERT_TRUE(WestEuropeanModule::Open(2));
        ASSERT_NE(WestEuropeanModule::MainWordList(), nullptr);
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 40, 0, 0}, 0);
        g_read = nullptr;
        g_trials = 0;
    }
    void TearDown() override {
        g_read = nullptr;
        LayoutTree::Destroy(&tree);
        WestEuropeanModule::Close();
        OcrSetResourcePath("");
    }
    void Clear() {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
    }

    // A glyph after the last one (see module_tests::AddGlyph).
    CharNode* Add(const Reading& reading, int gap, int width = 10, int height = 20, uint16_t flags = 2,
                  const std::vector<std::string>& rows = {}) {
        return module_tests::AddGlyph(
            &tree, line, reading, [](char c) { return uint16_t{CodeToClass(static_cast<uint8_t>(c))}; }, gap, width,
            height, flags, rows);
    }
    // One glyph per letter, each read as that letter at `distance`; "_" a
    // space.
    void AddWord(const std::string& text, uint16_t distance = 1000, int gap = 3, int width = 10) {
        for (char c : text) c == '_' ? (void)Add({}, gap) : (void)Add({{c, distance}}, gap, width);
    }
    std::string Text() const { return module_tests::LineText(line, kClassAlphabet); }
    CharNode* At(int index) const {
        CharNode* n = line->firstChild;
        while (index-- > 0 && n) n = n->next;
        return n;
    }
    LineContext Context(bool slanted = false) {
        LineContext c;
        c.module = &const_cast<modules::LangModule&>(WestEuropeanModule::State());
        c.tree = &tree;
        c.line = line;
        c.languageIndex = 2;
        c.slant = slanted;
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
    bool MergeBroken(bool slanted = false) {
        LineContext context = Context(slanted);
        return WestEuropeanModule::MergeBrokenGlyphsPass(context, line, &tree, 10, 20, slanted, {}, nullptr, 0,
                                                         nullptr);
    }
    bool MergeByWord() {
        LineContext context = Context();
        return WestEuropeanModule::MergeGlyphsByWordCheck(context, line, &tree, 10, 20, false, {}, nullptr, 0, nullptr);
    }
    bool SplitByWord() {
        LineContext context = Context();
        return WestEuropeanModule::SplitGlyphsByWordCheck(context, line, &tree, 10, 20, false, {}, nullptr, 0, nullptr,
                                                          nullptr);
    }
};

// Pairs of glyphs whose union the scores alone, or the letters, decide on.
TEST_F(WestEuropeanMerge, PairRulesOfTheBrokenGlyphPass) {
    struct Case {
        const char* name;
        std::string before;  // glyphs before the pair, 10 wide, 3 apart
        Reading left, right;
        int leftWidth, rightWidth, gap;
        uint16_t leftFlags, rightFlags;
        Reading united;
        bool slanted;
        std::string after;
    };
    const std::vector<Case> cases = {
        // Touching "r" "n" read as "m": merged even when the union scores
        // worse than either piece, as long as it is well below their sum.
        {"touching r n as m", "", {{'r', 1700}}, {{'n', 1700}}, 4, 6, -1, 0, 0, {{'m', 2200}}, false, "m"},
        {"r n a column apart", "", {{'r', 1700}}, {{'n', 1700}}, 4, 6, 1, 0, 0, {{'m', 2200}}, false, "rn"},
        {"r n read well apart", "", {{'r', 1700}}, {{'n', 1700}}, 4, 6, -1, 0, 0, {{'m', 2500}}, false, "rn"},
        // Low dots whose union reads as a double quote mark.
        {"quote from dots 0x90 0x90",
         "",
         {{'.', 1000}},
         {{'.', 1000}},
         3,
         3,
         1,
         0x90,
         0x90,
         {{'"', 3000}},
         false,
         "\""},
        {"quote from dots 0x880", "", {{'.', 1000}}, {{'.', 1000}}, 3, 3, 1, 0x880, 0x2, {{'"', 3000}}, false, "\""},
        {"dots 0x90 then 0x10", "", {{'.', 1000}}, {{'.', 1000}}, 3, 3, 1, 0x90, 0x10, {{'"', 3000}}, false, ".."},
        // Strokes that read well united: only the letter rules may merge
        // them in slanted type.
        {"strokes upright", "", {{'l', 1700}}, {{'l', 1700}}, 3, 3, 1, 0, 0, {{'n', 1000}}, false, "n"},
        {"strokes slanted", "", {{'l', 1700}}, {{'l', 1700}}, 3, 3, 1, 0, 0, {{'n', 1000}}, true, "ll"},
        // A "w" broken into two vees beside another "w".
        {"vees after a w", "w", {{'v', 1000}}, {{'v', 1000}}, 5, 5, 1, 0, 0, {{'w', 1900}}, false, "ww"},
        {"vees after an a", "a", {{'v', 1000}}, {{'v', 1000}}, 5, 5, 1, 0, 0, {{'w', 1900}}, false, "avv"},
        // An "m" broken into "n" and "7".
        {"n 7 as m", "", {{'n', 1700}}, {{'7', 1700}}, 5, 5, 0, 0, 0, {{'m', 1850}}, false, "m"},
        {"h 7 as m", "", {{'h', 1700}}, {{'7', 1700}}, 5, 5, 0, 0, 0, {{'m', 1850}}, false, "h7"},
        // Geometric vetoes: "t" over "i", a long dash beside a digit.
        {"t beside i", "", {{'t', 1700}}, {{'i', 1700}}, 4, 4, 1, 0, 0, {{'d', 800}}, false, "ti"},
        {"l beside i", "", {{'l', 1700}}, {{'i', 1700}}, 4, 4, 1, 0, 0, {{'d', 800}}, false, "d"},
        {"long dash before a digit", "", {{'-', 1700}}, {{'4', 1700}}, 10, 4, 1, 0, 0, {{'4', 800}}, false, "-4"},
        {"short dash before a digit", "", {{'-', 1700}}, {{'4', 1700}}, 4, 4, 1, 0, 0, {{'4', 800}}, false, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        AddWord(c.before);
        const int height = c.left[0].first == '.' ? 4 : 20;
        CharNode* r = Add(c.left, 3, c.leftWidth, height, c.leftFlags);
        CharNode* s = Add(c.right, c.gap, c.rightWidth, height, c.rightFlags);
        g_read = UnionOf(r, s, c.united);
        EXPECT_TRUE(MergeBroken(c.slanted));
        EXPECT_EQ(Text(), c.after);
        if (c.after.size() < c.before.size() + 2) {
            EXPECT_TRUE(r->merged);  // a merged glyph is marked
        }
    }
}

// A stroke and a full stop read together as "L": united at the end of a
// word, left apart when a letter follows the stop (an address, an
// abbreviation) and the word does not become known.
TEST_F(WestEuropeanMerge, StrokeAndStopBeforeALetter) {
    for (const std::string after : {"_de", "de"}) {
        SCOPED_TRACE(after);
        Clear();
        CharNode* r = Add({{'l', 1200}}, 0, 3, 20, 0);
        CharNode* s = Add({{'.', 1200}}, 0, 3, 3, 0);
        AddWord(after);
        g_read = UnionOf(r, s, {{'L', 800}});
        EXPECT_TRUE(MergeBroken());
        EXPECT_EQ(Text(), after[0] == '_' ? "L_de" : "l.de");
    }
}

// A word's last stroke and the stop after it, which the word list alone
// would unite as an "L" (the list reads it as an "l"), are kept apart after a
// small letter; after a capital, or with a mark high beside the stroke, the
// list decides.
TEST_F(WestEuropeanMerge, StopAfterAWordsLastStrokeKeptApart) {
    const modules::LangModule& module = WestEuropeanModule::State();
    ASSERT_NE(module.description.lineHooks, nullptr);
    struct Case {
        const char* word;
        char stroke, mark;
        int markBottom;  // rows of paper under the mark
        bool apart;
    };
    const Case cases[] = {
        {"se", 'I', '.', 0, true},  {"se", 'l', ',', 0, true},   {"se", '|', '`', 0, true},
        {"SE", 'I', '.', 0, false}, {"se", 'I', '`', 14, false}, {"se", 'o', '.', 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + c.stroke + c.mark);
        Clear();
        AddWord(c.word, 1400, 4, 6);
        CharNode* r = Add({{c.stroke, 1400}}, 4, 3, 20, 0);
        CharNode* s = Add({{c.mark, 1400}}, 3, 3, 3, 0);
        s->bottom = static_cast<int16_t>(s->bottom + c.markBottom);
        s->top = static_cast<int16_t>(s->top + c.markBottom);
        EXPECT_EQ(module.description.lineHooks->keepsApartForWord(module, r, s, 1800), c.apart);
    }
}

// Three strokes united into one "m" when neither pair reads as well.
TEST_F(WestEuropeanMerge, ThreeGlyphMerge) {
    CharNode* a = Add({{'l', 2000}}, 0, 3);
    Add({{'l', 2000}}, 1, 3);
    CharNode* c = Add({{'l', 2000}}, 1, 3);
    const int left = a->left, right = c->right;
    g_read = [=](const BoxRect& box) {
        if (box.left == left && box.right == right) return Reading{{'m', 1000}};
        return Reading{{'n', 1900}};
    };
    EXPECT_TRUE(MergeBroken());
    EXPECT_EQ(Text(), "m");
    EXPECT_EQ(a->left, left);
    EXPECT_EQ(a->right, right);
    EXPECT_TRUE(a->merged);
    EXPECT_FALSE(a->joined);
}

// The word decides a pair the geometry does not offer, up to a score limit
// that rises for long words; a word the check accepts is never touched.
TEST_F(WestEuropeanMerge, WordGuidedMerges) {
    struct Case {
        const char* name;
        std::string word;
        uint16_t united;
        bool byWordCheck;  // the word-check pass, else the broken-glyph pass
        std::string after;
        uint16_t pieces = 1400;  // the letters' distances: above a clear reading
    };
    const std::vector<Case> cases = {
        {"broken pass under 2100", "rnodern", 2099, false, "modern"},
        {"broken pass at 2100", "rnodern", 2100, false, "rnodern"},
        {"broken pass long word under 2400", "rnodernisation", 2399, false, "modernisation"},
        {"broken pass long word at 2400", "rnodernisation", 2400, false, "rnodernisation"},
        {"word pass under 2600", "rnodern", 2599, true, "modern"},
        {"word pass at 2600", "rnodern", 2600, true, "rnodern"},
        {"word pass long word under 2900", "rnodernisation", 2899, true, "modernisation"},
        {"word pass long word at 2900", "rnodernisation", 2900, true, "rnodernisation"},
        {"two letters are never tried", "rn", 1000, true, "rn"},
        // Two clear letters are not united into a far worse glyph for the
        // word alone; a union within 400 of them is.
        {"clear letters, broken pass", "rnodern", 2099, false, "rnodern", 1000},
        {"clear letters, word pass", "rnodern", 2599, true, "rnodern", 1000},
        {"clear letters, a union nearly as clear", "rnodern", 1399, false, "modern", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        AddWord(c.word, c.pieces, 4, 6);  // too far apart for the geometric rules
        CharNode* r = At(0);
        g_read = UnionOf(r, r->next, {{'m', c.united}});
        EXPECT_TRUE(c.byWordCheck ? MergeByWord() : MergeBroken());
        EXPECT_EQ(Text(), c.after);
        if (c.after.size() < c.word.size()) {
            EXPECT_TRUE(r->merged);
            if (c.byWordCheck) {
                EXPECT_LE(r->distances[0], 2300);  // never trusted more than that
            }
        }
    }
    // Inside a word the check accepts nothing is tried, by either pass.
    Clear();
    AddWord("burn", 1900, -1, 8);
    g_read = [](const BoxRect&) { return Reading{{'m', 100}}; };
    g_trials = 0;
    EXPECT_TRUE(MergeBroken());
    EXPECT_TRUE(MergeByWord());
    EXPECT_EQ(Text(), "burn");
    EXPECT_EQ(g_trials, 0);
}

// A trial union that cannot be recognised ends the pass with false; the
// merges made before it stay.
TEST_F(WestEuropeanMerge, UnreadableUnionEndsThePass) {
    CharNode* r = Add({{'r', 1700}}, 0, 4);
    CharNode* s = Add({{'n', 1700}}, -1, 6);
    Add({}, 4);
    Add({{'r', 1700}}, 0, 4);
    Add({{'n', 1700}}, -1, 6);
    const int first = r->left, firstRight = s->right;
    g_read = [=](const BoxRect& box) {
        return box.left == first && box.right == firstRight ? Reading{{'m', 2200}} : Reading{};
    };
    EXPECT_FALSE(MergeBroken());
    EXPECT_EQ(Text(), "m_rn");
}

TEST_F(WestEuropeanMerge, WordTexts) {
    AddWord("!Ab?c_de");
    CharNode* first = nullptr;
    CharNode* after = nullptr;
    char text[40] = {};
    EXPECT_EQ(WestEuropeanModule::WordFromNode(At(0), &first, &after, text), 2);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(first, At(1));
    EXPECT_EQ(after, At(4));
    EXPECT_EQ(WestEuropeanModule::WordFromNode(after, &first, &after, text), 1);
    EXPECT_STREQ(text, "c");
    EXPECT_EQ(after, At(6));
    // The word around a glyph without its letter, the next letter standing
    // at its index.
    int index = 0, count = 0;
    WestEuropeanModule::WordWithUnion(At(6), text, &index, &count);
    EXPECT_STREQ(text, "e");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(count, 1);
    // Latin-1 capitals are lowered too.
    Clear();
    AddWord("\xC4PFEL");
    EXPECT_EQ(WestEuropeanModule::WordFromNode(At(0), &first, &after, text), 5);
    EXPECT_STREQ(text, "\xE4pfel");
    // A long word keeps 31 letters and counts all of them.
    Clear();
    AddWord(std::string(35, 'a'), 1000, 1, 3);
    EXPECT_EQ(WestEuropeanModule::WordFromNode(At(0), &first, &after, text), 35);
    EXPECT_EQ(std::string(text), std::string(31, 'a'));
    EXPECT_EQ(after, nullptr);
}

// A glyph's rows (top row first) from a pattern of columns repeated on
// every row.
std::vector<std::string> Columns(const std::string& pattern, int height) {
    return std::vector<std::string>(static_cast<size_t>(height), pattern);
}

TEST_F(WestEuropeanMerge, ShapeTestsOfTheWordGuidedSplit) {
    // A "d": bowl on the left, stem in the right quarter; `broken` leaves
    // rows 6-8 of the stem blank.
    auto d = [](bool broken) {
        std::vector<std::string> rows(16, "##.......###");
        for (int y = 0; y < 16; ++y)
            if (broken && y >= 7 && y <= 9) rows[y] = "##..........";  // rows 6-8 from the bottom
        return rows;
    };
    Add({{'d', 1000}}, 0, 12, 16, 0, d(false));
    Add({{'d', 1000}}, 3, 12, 16, 0, d(true));
    EXPECT_FALSE(WestEuropeanModule::RightStemBroken(At(0)));
    EXPECT_TRUE(WestEuropeanModule::RightStemBroken(At(1)));

    // Two stems with nothing between them have a thin lower column for a
    // stroke of 2 or more; a solid block has none, nor has any glyph for a
    // stroke of 0.
    Clear();
    CharNode* stems = Add({{'n', 1000}}, 0, 12, 15, 0, Columns("##....##....", 15));
    CharNode* block = Add({{'n', 1000}}, 3, 12, 15, 0);
    EXPECT_TRUE(WestEuropeanModule::HasThinLowerColumn(stems, 2));
    EXPECT_FALSE(WestEuropeanModule::HasThinLowerColumn(stems, 0));
    EXPECT_FALSE(WestEuropeanModule::HasThinLowerColumn(block, 3));

    // A pattern that repeats every 6 columns has that period; one that
    // does not has none.
    int period = 0;
    EXPECT_TRUE(WestEuropeanModule::FindRepeatPeriod(stems, &period));
    EXPECT_EQ(period, 6);
    Clear();
    CharNode* once = Add({{'n', 1000}}, 0, 12, 15, 0, Columns("####........", 15));
    EXPECT_FALSE(WestEuropeanModule::FindRepeatPeriod(once, &period));

    // A bar across the upper half runs across a cut in the middle; two
    // vees meeting at the bottom do not.
    Clear();
    std::vector<std::string> bar(16, "##.............#");
    for (int y = 0; y < 4; ++y) bar[y] = "..############..";
    std::vector<std::string> vees(16, "#......##......#");
    CharNode* w1 = Add({{'w', 1000}}, 0, 16, 16, 0, bar);
    CharNode* w2 = Add({{'w', 1000}}, 3, 16, 16, 0, vees);
    EXPECT_TRUE(WestEuropeanModule::UpperInkRunAcrossCut(w1, 8));
    EXPECT_FALSE(WestEuropeanModule::UpperInkRunAcrossCut(w2, 4));
    EXPECT_FALSE(WestEuropeanModule::UpperInkRunAcrossCut(w2, 99));
}

// Which glyphs the word-guided split tries and how it decides: every piece
// is read by where its box lies in the glyph.
TEST_F(WestEuropeanMerge, WordGuidedSplit) {
    struct Case {
        const char* name;
        Reading glyph;
        std::vector<std::string> rows;  // 20 rows
        char left, right;               // readings of the left and the right piece of a cut
        bool triedAtAll;
        std::string after;
    };
    const auto stems = Columns("##....##....##", 20);
    // The same stems on a thick foot: no thin column low down.
    auto footed = stems;
    for (int y = 16; y < 20; ++y) footed[y] = std::string(14, '#');
    const std::vector<Case> cases = {
        {"a w below its threshold is not tried", {{'w', 1500}, {'v', 2000}}, stems, 'v', 'v', false, "w"},
        {"a w above it is tried, but not cut into vees apart at the top",
         {{'w', 2000}, {'v', 2100}},
         stems,
         'v',
         'v',
         true,
         "w"},
        {"a w above it cut into other letters", {{'w', 2000}, {'v', 2100}}, stems, 'r', 'n', true, "rn"},
        {"an H cut into r and n", {{'H', 2000}, {'M', 2100}}, stems, 'r', 'n', true, "rn"},
        {"an m is never cut into r and n", {{'m', 2000}, {'n', 2100}}, stems, 'r', 'n', true, "m"},
        {"a lone n with a thin lower column", {{'n', 1500}}, stems, 'r', 'n', true, "rn"},
        {"a lone n without one", {{'n', 1500}}, footed, 'r', 'n', false, "n"},
        {"a d read as c and l stays whole at 2400", {{'d', 2400}, {'a', 2500}}, stems, 'c', 'l', true, "d"},
        {"a d read as c and l splits at 2600", {{'d', 2600}, {'a', 2700}}, stems, 'c', 'l', true, "cl"},
        {"a letter is not cut into marks alone", {{'J', 2045}, {'U', 2100}}, stems, ']', '-', true, "J"},
        {"a well-read letter is passed over", {{'a', 900}, {'o', 2000}}, stems, 'r', 'n', false, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CharNode* g = Add(c.glyph, 0, 14, 20, 0, c.rows);
        const int left = g->left, right = g->right;
        const Reading l{{c.left, 600}}, r{{c.right, 600}};  // 1200 when they do not fit their place
        g_read = [=](const BoxRect& box) {
            if (box.left == left && box.right < right) return l;
            if (box.left > left && box.right == right) return r;
            return Reading{{'x', 3000}};
        };
        g_trials = 0;
        const bool split = SplitByWord();
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(split, c.after.size() > 1);
        EXPECT_EQ(g_trials > 0, c.triedAtAll);
    }
}

// An "n" whose pieces read nothing: left whole when it and the first half of
// its neighbour read as "m", else cut after its repeat period when the
// right piece reads "r".
TEST_F(WestEuropeanMerge, NWithoutAThinColumnCut) {
    for (bool joinedReadsM : {true, false}) {
        SCOPED_TRACE(joinedReadsM);
        Clear();
        CharNode* g = Add({{'n', 2000}, {'h', 2100}}, 0, 12, 20, 0, Columns("##....##....", 20));
        Add({{'o', 1000}}, 3, 10, 20, 0);
        const int left = g->left, right = g->right;
        g_read = [=](const BoxRect& box) {
            if (box.right > right) return joinedReadsM ? Reading{{'m', 2000}} : Reading{{'x', 3000}};
            if (box.left > left) return Reading{{'r', 1000}};
            return Reading{{'x', 3000}};
        };
        SplitByWord();
        EXPECT_EQ(Text(), joinedReadsM ? "no" : "xro");
    }
}

// A letter of a word the list knows is trusted more: by a third in a word of
// more than five letters, by a sixth in a shorter one.
TEST_F(WestEuropeanMerge, KnownWordsLowerTheSplitDistance) {
    struct Case {
        std::string word;
        int at;  // the letter read at 2400 with a second candidate
        bool tried;
    };
    const std::vector<Case> cases = {
        {"modern", 3, false},  // 2400 x 2 / 3 = 1600, below 1900
        {"madern", 3, true},   // unknown: 2400
        {"hello", 1, true},    // 2400 x 5 / 6 = 2000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Clear();
        for (size_t i = 0; i < c.word.size(); ++i) {
            if (static_cast<int>(i) == c.at)
                Add({{c.word[i], 2400}, {'o', 2600}}, 3, 14, 20, 0, Columns("##....##....##", 20));
            else
                Add({{c.word[i], 900}}, 3, 10, 20, 0);
        }
        g_read = [](const BoxRect&) { return Reading{{'x', 3000}}; };
        g_trials = 0;
        EXPECT_FALSE(SplitByWord());
        EXPECT_EQ(g_trials > 0, c.tried);
    }
}

// A French line rendered at 32 px and read by the module over the test's
// word list; `damage` may change the rendered line first.
std::string ReadFrenchLine(const std::string& fontName, const std::string& text,
                           const std::function<void(testkit::RenderedText&)>& damage) {
    const auto font = testkit::FindFont(fontName);
    if (font.empty()) return "<font missing>";
    testkit::RenderedText r = testkit::RenderText(font, text, {32, 8, 128, 0});
    if (damage) damage(r);
    const module_tests::LineImage line(r.grey);
    const BITMAPPTR& record = line.record;
    std::vector<uint8_t> result(modules::kLineResultBytes, 0);
    if (WestEuropeanModule::RecognizeLine(result.data(), 7, 2, record) != 1) return "<failed>";
    std::string out;
    const int count = result[0] | result[1] << 8;
    for (int i = 0; i < count; ++i) out += static_cast<char>(result[2 + 10 * i]);
    return out;
}

// Paper over one column of every "m" and "n": at a quarter of an "m" (its
// first arch) and at the middle of an "n" (its arch).
void BreakArches(testkit::RenderedText& r) {
    for (const testkit::InkBox& b : r.boxes) {
        if (b.empty() || (b.ch != U'm' && b.ch != U'n')) continue;
        const int x = b.ch == U'm' ? b.left + b.width() / 4 : b.left + b.width() / 2;
        for (int y = b.top; y <= b.bottom; ++y) r.grey.pixels[static_cast<size_t>(y) * r.grey.width + x] = 255;
    }
}

// Lines whose "m" and "n" are broken at an arch by a 1-px erasure read as
// the clean lines do (without the merges they read "rnaisori rnoderrie"):
// the pieces are merged again.
TEST_F(WestEuropeanMerge, RenderedLinesWithBrokenArches) {
    ScopedInjection engineReader{modules::SetTrialRecognizer, nullptr};
    for (const char* face : {"DejaVuSans.ttf", "NotoSans-Regular.ttf", "Carlito-Regular.ttf", "OpenSans-Regular.ttf"})
        for (const std::string text : {"maison moderne", "un homme m\xC3\xAAme"}) {
            SCOPED_TRACE(std::string(face) + ": " + text);
            if (testkit::FindFont(face).empty()) GTEST_SKIP() << "fonts missing: run scripts/install-deps";
            const std::string clean = ReadFrenchLine(face, text, {});
            if (text == "maison moderne") {
                EXPECT_EQ(clean, text);
            }
            EXPECT_EQ(ReadFrenchLine(face, text, BreakArches), clean);
        }
}

// A stroke and a small piece beside its top (the arm of an "r" cut off at a
// grey join): joined when their union reads well as a small letter. A letter
// read "r" already keeps its reading and loses the piece beside it read as a
// grave, up to half its height, when the two read as that letter again
// among their candidates, under the whole-letter limit.
TEST_F(WestEuropeanMerge, CutOffArmsJoinTheirStroke) {
    struct Case {
        const char* name;
        Reading united;
        int pieceBottom, pieceHeight;
        const char* text;
        char stroke = 'l';
        int pieceWidth = 5;
    };
    const Case cases[] = {
        {"arm read r behind a capital I", {{'I', 1585}, {'r', 1700}}, 15, 4, "r"},
        {"union read poorly", {{'r', 1950}}, 15, 4, "l`"},
        {"union read as a mark", {{'\'', 900}, {'r', 1400}}, 15, 4, "l`"},
        {"piece rising above the stroke", {{'r', 1400}}, 17, 6, "l`"},
        {"piece low on the stroke", {{'r', 1400}}, 6, 4, "l`"},
        {"an r's arm read as a grave", {{'r', 1700}}, 15, 4, "r", 'r'},
        {"an r's larger arm read as a grave", {{'r', 1700}}, 12, 8, "r", 'r'},
        {"an r and a grave read as a capital, then r", {{'P', 1990}, {'r', 2050}}, 15, 4, "r", 'r'},
        {"an r and a grave read poorly together", {{'r', 2150}}, 15, 4, "r`", 'r'},
        {"an r and a grave read as another letter", {{'n', 1700}}, 15, 4, "r`", 'r'},
        {"a grave wider than half the glyph height", {{'r', 1700}}, 15, 4, "r`", 'r', 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CharNode* stroke = Add({{c.stroke, 1500}}, 0, 3, 20);
        CharNode* piece = Add({{'`', 36}}, -1, c.pieceWidth, c.pieceHeight);
        piece->bottom = static_cast<int16_t>(c.pieceBottom);
        piece->top = static_cast<int16_t>(c.pieceBottom + c.pieceHeight - 1);
        g_read = UnionOf(stroke, piece, c.united);
        LineContext context = Context();
        EXPECT_TRUE(WestEuropeanModule::JoinCutArms(context, line, &tree, 10, 20, nullptr, 0));
        EXPECT_EQ(Text(), c.text);
    }
}

// Two stroke pieces of a letter the threshold broke at its arch and a mark
// over the columns where they meet ("l", "~", "l" for the "\xF1" of small
// type): the three join when the pieces read as a small letter and all three
// as that letter with an accent the language uses.
TEST_F(WestEuropeanMerge, MarkOverALetterBrokenInTwo) {
    struct Case {
        const char* name;
        Reading pieces, withMark;  // the two pieces united; with the mark too
        int16_t language;
        int markLeft, markWidth;  // the pieces stand at columns 1-3 and 5-7
        const char* text;
    };
    const Case cases[] = {
        {"tilde over a broken n", {{'n', 1200}}, {{'\xF1', 1500}}, 6, 2, 5, "\xF1"},
        {"tilde starting before the first piece", {{'n', 1200}}, {{'\xF1', 1500}}, 6, 0, 7, "\xF1"},
        {"two dots over a broken u", {{'u', 1200}}, {{'\xFC', 1500}}, 3, 2, 6, "\xFC"},
        {"a letter the language does not use", {{'n', 1200}}, {{'\xF1', 1500}}, 2, 2, 5, "l~l"},
        {"union with the mark read poorly", {{'n', 1200}}, {{'\xF1', 2300}}, 6, 2, 5, "l~l"},
        {"pieces read as a capital", {{'H', 1200}}, {{'\xF1', 1500}}, 6, 2, 5, "l~l"},
        {"the mark of another letter", {{'n', 1200}}, {{'\xFC', 1500}}, 6, 2, 5, "l~l"},
        {"mark over the first piece alone", {{'n', 1200}}, {{'\xF1', 1500}}, 6, 1, 3, "l~l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // The pieces 3 columns wide and 10 rows high; the mark at rows 12-14,
        // in column order among them.
        const bool markFirst = c.markLeft < 1;
        auto addMark = [&] {
            CharNode* last = line->firstChild;
            while (last != nullptr && last->next != nullptr) last = last->next;
            CharNode* mark =
                Add({{'~', 1100}}, last == nullptr ? c.markLeft : c.markLeft - last->right - 1, c.markWidth, 3);
            mark->bottom = 12, mark->top = 14;
            return mark;
        };
        if (markFirst) addMark();
        CharNode* first = Add({{'l', 1500}}, markFirst ? 1 - c.markLeft - c.markWidth : 0, 3, 10);
        first->left = 1, first->right = 3;
        if (!markFirst) addMark();
        CharNode* last = line->firstChild;
        while (last->next != nullptr) last = last->next;
        Add({{'l', 1500}}, 5 - last->right - 1, 3, 10);
        g_read = [&](const BoxRect& box) { return box.top == 14 ? c.withMark : c.pieces; };
        uint16_t mask[kClassCount];
        ClassLanguageMask(mask, c.language);
        LineContext context = Context();
        EXPECT_TRUE(WestEuropeanModule::JoinAccentsOverBrokenLetters(context, line, &tree, 10, 20, mask, 7));
        EXPECT_EQ(Text(), c.text);
    }
}

}  // namespace
}  // namespace engine::westeuro
