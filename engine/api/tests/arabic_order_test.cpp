// The passes that put an Arabic line read in visual order into reading
// order: reversal, bracket mirroring and the Latin/number runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/line/arabic_order.h"
#include "line_fixture.h"

namespace {

using engine::LayoutNode;
using linedriver_test::TestTree;

// Arabic letters used as "other" characters.
constexpr char16_t kAlef = 0x627, kBeh = 0x628, kMeem = 0x645, kNoon = 0x646;

std::u16string Codes(const LayoutNode* line) {
    std::u16string s;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next)
        s.push_back(static_cast<char16_t>(c->cand.codes[0]));
    return s;
}

// The links of the line agree both ways and the first child has no
// predecessor.
void ExpectConsistentLinks(const LayoutNode* line) {
    ASSERT_NE(line->child, nullptr);
    EXPECT_EQ(line->child->prev, nullptr);
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (c->next != nullptr) {
            EXPECT_EQ(c->next->prev, c);
        }
        EXPECT_EQ(c->parent, line);
    }
}

std::u16string Reversed(std::u16string s) {
    return {s.rbegin(), s.rend()};
}

// The ordering passes as the module path runs them on a line whose children
// a module entered in visual order (each entry put in front, so the nodes
// stand in the reverse of it). Returns the codes in reading order.
std::u16string ModulePathOrder(const std::u16string& visual) {
    TestTree t;
    LayoutNode* line = t.AddTextLine(t.AddGroup({0, 79, 999, 0}), Reversed(visual));
    engine::ReverseLineChildren(line);
    engine::MirrorBracketCodes(line);
    engine::ReorderBidiRuns(line);
    engine::ReverseLineChildren(line);
    ExpectConsistentLinks(line);
    return Codes(line);
}

TEST(ArabicOrder, ModulePathPutsTheLineInReadingOrder) {
    struct Case {
        const char* reason;
        std::u16string visual;   // as printed, left to right
        std::u16string reading;  // as read, first character first
    };
    const std::u16string word = {kBeh, kAlef, kMeem};  // printed left to right: its last letter leftmost
    const Case cases[] = {
        {"a number before an Arabic word", u"123 " + word, Reversed(word) + u" 123"},
        {"a decimal number between Arabic words", std::u16string(1, kNoon) + u" 12.5 " + word,
         Reversed(word) + u" 12.5 " + std::u16string(1, kNoon)},
        {"a Latin word with a stop between its letters", word + u" a.b " + std::u16string(1, kNoon),
         std::u16string(1, kNoon) + u" a.b " + Reversed(word)},
        {"after a Latin letter a mark between a digit and a letter goes with them", word + u" 1-a",
         u"1-a " + Reversed(word)},
        {"a lone Latin letter keeps its place", std::u16string{kBeh, 'x', kMeem}, std::u16string{kMeem, 'x', kBeh}},
        {"two Latin words stay left to right", word + u" New York", u"New York " + Reversed(word)},
        {"brackets are mirrored", u"(" + word + u")", u"(" + Reversed(word) + u")"},
        {"guillemets are mirrored", std::u16string{171, kBeh, 187}, std::u16string{171, kBeh, 187}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(ModulePathOrder(c.visual), c.reading);
    }
}

// The run walk on a line given in list order (walked from its end).
TEST(ArabicOrder, RunWalkSignsAndSeparators) {
    struct Case {
        const char* reason;
        std::u16string list;
        std::u16string after;
    };
    const std::u16string w = {kBeh, kMeem};
    const Case cases[] = {
        {"a per-cent sign at the end, right after digits, joins their run", w + u" 50%", w + u" %05"},
        {"the Arabic per-cent sign likewise", w + u" 50\u066A", w + u" \u066A05"},
        {"after an Arabic word the sign stays outside the number", u"50%" + w, u"05%" + w},
        {"Arabic-Indic digits around an Arabic comma stay one run", w + u" \u0661\u060C\u0662 " + w,
         w + u" \u0662\u060C\u0661 " + w},
        {"a colon between an Arabic-Indic and an ASCII digit closes the run", w + u" \u0661:23", w + u" \u0661:32"},
        {"a hyphen between digits before any Arabic is walked joins them", w + u" 1-2", w + u" 2-1"},
        {"a hyphen once an Arabic word was walked closes the run", u"1-2 " + w, u"1-2 " + w},
        {"a space after a Latin run before Arabic-Indic digits closes it", u"\u0661\u0662 ab", u"\u0662\u0661 ba"},
        {"a space inside a Latin run is carried along", w + u"ab cd", w + u"dc ba"},
        {"control codes are passed over", std::u16string{kBeh, 'a', 5, 'b'}, std::u16string{kBeh, 'b', 5, 'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 79, 999, 0}), c.list);
        EXPECT_EQ(engine::ReorderBidiRuns(line), 1);
        ExpectConsistentLinks(line);
        EXPECT_EQ(Codes(line), c.after);
    }
}

TEST(ArabicOrder, EmptyLinesAndSingleNodeRuns) {
    TestTree t;
    LayoutNode* group = t.AddGroup({0, 79, 999, 0});
    LayoutNode* empty = t.AddLine(group, {0, 30, 100, 0});
    EXPECT_EQ(engine::ReverseLineChildren(empty), 0);
    EXPECT_EQ(engine::MirrorBracketCodes(empty), 0);
    EXPECT_EQ(engine::ReorderBidiRuns(empty), 0);

    LayoutNode* line = t.AddTextLine(group, u"a(b");
    EXPECT_EQ(engine::MirrorBracketCodes(line), 1);
    EXPECT_EQ(Codes(line), u"a)b");
    EXPECT_EQ(engine::MirroredBracketCode(171), 187);
    EXPECT_EQ(engine::MirroredBracketCode('}'), '{');
    EXPECT_EQ(engine::MirroredBracketCode(kAlef), kAlef);

    // first = last: nothing moves, links stay consistent.
    LayoutNode* mid = line->child->next;
    engine::ReverseNodeRun(line, mid, mid, mid->prev, mid->next);
    EXPECT_EQ(Codes(line), u"a)b");
    ExpectConsistentLinks(line);
    engine::ReverseNodeRun(line, line->child, line->child, nullptr, line->child->next);
    EXPECT_EQ(Codes(line), u"a)b");
    ExpectConsistentLinks(line);
    // A null end does nothing.
    engine::ReverseNodeRun(line, nullptr, line->child, nullptr, nullptr);
    EXPECT_EQ(Codes(line), u"a)b");
    // The whole line as one run.
    LayoutNode* last = line->child->next->next;
    engine::ReverseNodeRun(line, last, line->child, nullptr, nullptr);
    EXPECT_EQ(Codes(line), u"b)a");
    ExpectConsistentLinks(line);
}

// Characters of another tree's lines take the place of the characters they
// cover; a pool that runs dry leaves the line with its first reading.
TEST(ArabicOrder, SpliceSegmentReadings) {
    auto build = [](TestTree& a, TestTree& b) {
        // A: "abcdef" at a 12-pixel pitch from x = 10 (boxes 10-19, 22-31, ...).
        a.AddTextLine(a.AddGroup({0, 79, 999, 0}), u"abcdef");
        LayoutNode* g = b.AddGroup({0, 79, 999, 0});
        // Covers b..c (left 25 inside b, right 40 inside c).
        LayoutNode* q1 = b.AddLine(g, {25, 39, 40, 20});
        b.AddChar(q1, {25, 39, 32, 20}, 'X');
        b.AddChar(q1, {33, 39, 40, 20}, 'Y');
        // Runs past the end: covers f and beyond.
        LayoutNode* q2 = b.AddLine(g, {72, 39, 200, 20});
        b.AddChar(q2, {72, 39, 120, 20}, 'Z');
        b.AddChar(q2, {122, 39, 160, 20}, 'W');
        b.AddChar(q2, {162, 39, 200, 20}, 'V');
    };
    {
        TestTree a, b;
        build(a, b);
        EXPECT_EQ(engine::SpliceSegmentReadings(&a.tree, &b.tree), 1);
        LayoutNode* line = a.tree.firstGroup->child;
        EXPECT_EQ(Codes(line), u"aXYdeZWV");
        ExpectConsistentLinks(line);
        EXPECT_EQ(line->child->next->box.left, 25);
    }
    {
        // A group, a line, six characters and two more: the first line of B
        // is spliced in, the second finds no room for its third character
        // and leaves the line as the first left it.
        TestTree a(10), b;
        build(a, b);
        const int32_t live = a.tree.live;
        EXPECT_EQ(engine::SpliceSegmentReadings(&a.tree, &b.tree), 0);
        EXPECT_EQ(Codes(a.tree.firstGroup->child), u"aXYdef");
        ExpectConsistentLinks(a.tree.firstGroup->child);
        EXPECT_EQ(a.tree.live, live);
    }
    {
        TestTree a(9), b;  // room for one new character only: nothing changes
        build(a, b);
        const int32_t live = a.tree.live;
        EXPECT_EQ(engine::SpliceSegmentReadings(&a.tree, &b.tree), 0);
        EXPECT_EQ(Codes(a.tree.firstGroup->child), u"abcdef");
        EXPECT_EQ(a.tree.live, live);
    }
    TestTree a, empty;
    EXPECT_EQ(engine::SpliceSegmentReadings(&a.tree, &empty.tree), 0);
    EXPECT_EQ(engine::SpliceSegmentReadings(nullptr, &empty.tree), 0);
}

}  // namespace
