#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "modules/common/glyph_profiles.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_shape_rules.h"
#include "testkit/packed_dib.h"

namespace engine::westeuro {
namespace {

using modules::CandidateList;

// The cast keeps a Latin-1 code such as '\xF6' at 246 where char is signed; without it the value
// would be negative before any conversion.
uint16_t Cls(char code) {
    return ClassOfCode(static_cast<uint8_t>(code));
}

// The inverse of Cls by search: codes are tried upwards from 1, so where several share a class the
// lowest is returned. A class that no code from 1 to 255 maps to comes back as '?', which shows up
// in a failed comparison instead of stopping the test.
char CodeOf(uint16_t cls) {
    for (int code = 1; code < 256; ++code)
        if (ClassOfCode(static_cast<uint8_t>(code)) == cls) return static_cast<char>(code);
    return '?';
}

// A glyph of a test line: its candidates (Latin-1 codes, the reading first)
// with their distances, its box and, when `rows` is given, its pixels (top
// row first, '#' ink).
struct Glyph {
    // One byte is one candidate, in rank order. A string of exactly one blank is what makes the
    // space node; a blank inside a longer string would be looked up like another code.
    std::string candidates;  // " " makes a space node
    // May be shorter than the candidates: Add gives candidate i without an entry the distance 3000
    // + 100 * i, so a third one would get 3200. Entries beyond the candidates are ignored.
    std::vector<uint16_t> distances;
    // Ignored when `rows` is given, which is why the drawn glyphs below pass 0 for both.
    int width, height;
    uint16_t flags;
    // Taken in whole pixels: a 3 by 8 box at 40 per cent counts 24 * 40 / 100 = 9 inked pixels.
    int fill;  // per cent of the box inked, when there are no rows
    std::vector<std::string> rows;
    // Counted from the first free column of the line, and without effect when `left` is set.
    int gap;     // blank columns before the glyph
    // Rows count upwards, so the box reaches from here to bottom + height - 1. A negative value
    // lets a glyph hang below row 0.
    int bottom;  // row of the box's bottom
    // Any negative value means "not given", so that column 0 can still be asked for.
    int left;    // explicit left column (else after the previous glyph)

    // The parameters carry the names of the members: before each bracket the name is the member,
    // inside it the parameter. The two moves therefore empty the by-value arguments and not the
    // members.
    Glyph(std::string candidates, std::vector<uint16_t> distances, int width = 10, int height = 20, uint16_t flags = 0,
          int fill = 50, std::vector<std::string> rows = {}, int gap = 2, int bottom = 0, int left = -1)
        : candidates(std::move(candidates)),
          distances(std::move(distances)),
          width(width),
          height(height),
          flags(flags),
          fill(fill),
          rows(std::move(rows)),
          gap(gap),
          bottom(bottom),
          left(left) {}
};

// A plain reading: one candidate at distance 1000.
Glyph G(char code) {
    // A blank passed here gives the candidates " " and so a space node, ten columns wide by the
    // default width.
    return Glyph{std::string(1, code), {1000}};
}

// A line of one group in a layout tree of its own, with the context the rules read. The context
// holds the address of the tree inside this object and the destructor destroys that tree, so an
// instance has to stay where it was built and must not be copied.
struct RuleLine {
    LayoutTree tree;
    CharNode* line = nullptr;
    LineContext context;
    // The nodes in the order they were added. The rules may join, cut or drop nodes of the line
    // without this vector hearing of it, so Text and Count walk the line's own list; an entry is
    // to be read after Apply where the case says the node survives, such as the first half of a
    // joined pair.
    std::vector<CharNode*> nodes;
    uint16_t mask[kClassCount];
    // Zeroed, this means there is no line image, and the o-umlaut rule is then passed over. A test
    // of that rule assigns a real record before Apply.
    BITMAPPTR image{};
    // The glyph height and width the rules measure against. Apply copies them into the context, so
    // a test may change them after construction, as the split test does with W = 15.
    uint16_t H = 20, W = 10;
    bool slanted = false;
    // One past the rightmost column used so far.
    int x = 0;

    // Language 7 is the plain setting of these tests; the Italian rule needs 5. The metrics in the
    // context are not touched here, so tests of rules that compare with the baseline or the
    // x-height set them on their own.
    explicit RuleLine(int16_t language = 7) {
        // EXPECT and not ASSERT, because a failing ASSERT returns a void expression, which a
        // constructor may not do.
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
        // State() is handed out as const while the context takes a plain pointer. All lines share
        // this one module state, so a change made through it would reach later tests.
        context.module = const_cast<modules::LangModule*>(&WestEuropeanModule::State());
        context.tree = &tree;
        context.line = line;
        context.languageIndex = language;
        context.glyphHeight = H;
        context.glyphWidth = W;
        for (uint16_t& m : mask) m = 0xFFFF;
    }
    ~RuleLine() { LayoutTree::Destroy(&tree); }

    // Appends one node at the end of the line. With the defaults the first glyph lies in columns 2
    // to 11 and rows 0 to 19, x becomes 12, and the next one starts at column 14. The order in the
    // line is the order of the calls, not that of the columns.
    CharNode* Add(const Glyph& g) {
        int width = g.width, height = g.height;
        if (!g.rows.empty()) {
            // The drawing decides the size. Its first row gives the width for all of them, so the
            // rows have to be equally long.
            height = static_cast<int>(g.rows.size());
            width = static_cast<int>(g.rows[0].size());
        }
        const int left = g.left >= 0 ? g.left : x + g.gap;
        // The box is left, top, right, bottom with both edges inside it, hence the - 1 on the top
        // and right.
        const BoxRect box{static_cast<int16_t>(left), static_cast<int16_t>(g.bottom + height - 1),
                          static_cast<int16_t>(left + width - 1), static_cast<int16_t>(g.bottom)};
        // The maximum keeps x from moving back when an explicit left column puts a glyph over an
        // earlier one: after an o in columns 5 to 14, a dot in columns 6 and 7 leaves x at 15.
        x = std::max(x, static_cast<int>(box.right) + 1);
        CharNode* n = LayoutTree::InsertChar(&tree, line, nodes.empty() ? nullptr : nodes.back(), nullptr, box, 0);
        n->positionFlags = g.flags;
        n->positionSource = 128;
        n->merged = 0;
        // A space node carries the space class at distance 1 and gets neither a bitmap nor an ink
        // count from `fill`.
        if (g.candidates == " ") {
            n->space = 1;
            n->candidateCount = 1;
            n->classes[0] = kSpaceClass;
            n->distances[0] = 1;
        } else {
            n->candidateCount = static_cast<uint16_t>(g.candidates.size());
            for (size_t i = 0; i < g.candidates.size(); ++i) {
                n->classes[i] = ClassOfCode(static_cast<uint8_t>(g.candidates[i]));
                n->auxiliary[i] = 0;
                n->distances[i] = i < g.distances.size() ? g.distances[i] : static_cast<uint16_t>(3000 + 100 * i);
            }
            // An estimate from the box, replaced further down by the true count when pixels are
            // drawn.
            n->pixelCount = width * height * g.fill / 100;
        }
        if (!g.rows.empty()) {
            // One byte per pixel, 0 for ink and 255 for blank, without padding between rows.
            n->bitmap = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height));
            int ink = 0;
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c) {
                    // The node's bitmap starts with the bottom row and the drawing with the top
                    // one, so row r is taken from rows[height - 1 - r]. Whatever is not '#' is
                    // blank, a space as well as a dot.
                    const bool on = g.rows[height - 1 - r][c] == '#';
                    n->bitmap[r * width + c] = on ? 0 : 255;
                    ink += on;
                }
            n->pixelCount = ink;
        }
        nodes.push_back(n);
        return n;
    }
    void AddText(const std::string& text) {
        for (char c : text) Add(c == ' ' ? Glyph{" ", {}, 4} : G(c));
    }
    void AddAll(const std::vector<Glyph>& glyphs) {
        for (const Glyph& g : glyphs) Add(g);
    }

    // Runs all the shape rules once and hands back their verdict: true for a line processed, an
    // empty one included, false where a recogniser failure fails the line. `passFlag` is what lets
    // wide letters be cut.
    bool Apply(bool passFlag = false) {
        // Height, width and slant reach the rules twice, in the context and as arguments. They are
        // copied here so that the two cannot disagree.
        context.glyphHeight = H;
        context.glyphWidth = W;
        context.slant = slanted;
        return WestEuropeanModule::ApplyShapeRules(context, &tree, line, WestEuropeanModule::State().categories, H, W,
                                                   slanted, mask, image, passFlag);
    }

    // Spells the first candidate of each node of the list as it stands now. The space flag is
    // looked at before the class, so a space node reads as a blank whatever its classes are.
    std::string Text() const {
        std::string s;
        for (const CharNode* n = line->firstChild; n != nullptr; n = n->next)
            s += n->space ? ' ' : CodeOf(n->classes[0]);
        return s;
    }
    int Count() const {
        int count = 0;
        for (const CharNode* n = line->firstChild; n != nullptr; n = n->next) ++count;
        return count;
    }
};

// Scripted recognisers: each call takes the next list of the script.
struct Script {
    // A static inside a function, since the recognisers are plain functions without an object to
    // keep the script in. It outlives a test, so leftovers of one script are cleared when the next
    // is installed.
    static std::deque<CandidateList>& Lists() {
        static std::deque<CandidateList> lists;
        return lists;
    }
    static int& Calls() {
        static int calls = 0;
        return calls;
    }
    // `distances` needs at least as many entries as `codes`, for it is indexed without a check.
    // List("DO", {1800, 1900}) gives D at 1800 as the reading and O at 1900 behind it.
    static CandidateList List(const std::string& codes, std::vector<uint16_t> distances) {
        CandidateList list;
        list.count = static_cast<uint16_t>(codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
            list.classes[i] = ClassOfCode(static_cast<uint8_t>(codes[i]));
            list.distances[i] = distances[i];
        }
        list.status = 1;
        return list;
    }
    // Looks at no pixels: the lists are given out in the order the rules ask for them, so a script
    // has to follow that order. An exhausted script answers -1, which is how a case plays a failed
    // recognition. The call is counted even then.
    static int16_t Bitmap(LineContext&, const uint8_t*, int, int, int, int, CandidateList* out, int, int,
                          const uint16_t*, uint16_t) {
        ++Calls();
        if (Lists().empty()) return -1;
        *out = Lists().front();
        Lists().pop_front();
        return static_cast<int16_t>(out->count);
    }
    // Draws on the same queue as Bitmap but writes the answer into the node itself. The arrays are
    // copied whole, by the size of the node's own, so that no candidate of the old reading is left
    // behind the new ones.
    static int16_t Node(LineContext&, CharNode* node, int, int, const uint16_t*, uint16_t) {
        ++Calls();
        if (Lists().empty()) return -1;
        const CandidateList list = Lists().front();
        Lists().pop_front();
        node->candidateCount = list.count;
        std::memcpy(node->classes, list.classes, sizeof node->classes);
        std::memcpy(node->distances, list.distances, sizeof node->distances);
        return static_cast<int16_t>(list.count);
    }
};

// Installs the scripted recognisers for one test.
struct ScriptedRecognizers {
    // What was installed before, put back by the destructor. Nested instances have to end in
    // reverse order, as scopes do, or the wrong set would stay in place for later tests.
    ShapeRuleRecognizers previous;
    explicit ScriptedRecognizers(std::vector<CandidateList> lists = {},
                                 int (*glyph)(uint8_t*, uint16_t, int16_t, BITMAPPTR) = nullptr) {
        // Assigning replaces the queue, so answers an earlier case did not use cannot leak into
        // this one. The counter starts again with it.
        Script::Lists().assign(lists.begin(), lists.end());
        Script::Calls() = 0;
        ShapeRuleRecognizers r;
        r.recognizeBitmap = &Script::Bitmap;
        r.recognizeNode = &Script::Node;
        r.recognizeGlyph = glyph;
        previous = SetShapeRuleRecognizers(r);
    }
    ~ScriptedRecognizers() { SetShapeRuleRecognizers(previous); }
};

// A solid glyph, each row and column inked; the starting point for the strokes and for the cut
// columns of wide letters.
std::vector<std::string> Block(int width, int height) {
    return std::vector<std::string>(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '#'));
}

TEST(WestShapeRules, ClassOfCodeAgreesWithTheClassTables) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(ClassOfCode(static_cast<uint8_t>(code)), CodeToClass(static_cast<uint8_t>(code))) << code;
}

TEST(WestShapeRules, ForceCandidateAndPromoteWithinRatio) {
    RuleLine l;
    // Without candidates the class becomes the only one, in slot 0.
    CharNode* empty = l.Add(G('a'));
    // The node still holds "a" in slot 0, but with a count of 0 that slot does not count as a
    // reading, and the forced class takes it over instead of pushing it back.
    empty->candidateCount = 0;
    WestEuropeanModule::ForceCandidate(empty, Cls('.'));
    EXPECT_EQ(empty->candidateCount, 1);
    EXPECT_EQ(empty->classes[0], Cls('.'));
    EXPECT_EQ(empty->distances[0], 1);

    // Otherwise the last slot is overwritten and moved to the front.
    CharNode* three = l.Add(Glyph{"abc", {1000, 1100, 1200}});
    // The count stays at 3, so the last candidate is the price: "abc" becomes "xab" and the c is
    // gone. The forced class gets distance 1, far below any measured one.
    WestEuropeanModule::ForceCandidate(three, Cls('x'));
    EXPECT_EQ(three->candidateCount, 3);
    EXPECT_EQ(three->classes[0], Cls('x'));
    EXPECT_EQ(three->distances[0], 1);
    EXPECT_EQ(three->classes[1], Cls('a'));
    EXPECT_EQ(three->classes[2], Cls('b'));

    // The ratio is in tenths and the bound itself is out: with a first distance of 1000 and a
    // ratio of 15, 1499 is promoted and 1500 is not. The last row shows that the bound also holds
    // below 1: at ratio 9, a second candidate at 900 is nearer than the first and still stays
    // behind.
    const struct {
        uint16_t second;
        int ratio;
        bool promoted;
    } ratios[] = {{1499, 15, true}, {1500, 15, false}, {1000, 11, true}, {2500, 25, false}, {900, 9, false}};
    for (const auto& r : ratios) {
        CharNode* n = l.Add(Glyph{"ab", {1000, r.second}});
        EXPECT_EQ(WestEuropeanModule::PromoteIfWithinRatio(n, Cls('b'), r.ratio), r.promoted) << r.second;
        EXPECT_EQ(n->classes[0], r.promoted ? Cls('b') : Cls('a'));
    }
    // A class that is not among the candidates is not added, however wide the ratio; that is the
    // difference from ForceCandidate.
    CharNode* absent = l.Add(Glyph{"ab", {1000, 1001}});
    EXPECT_FALSE(WestEuropeanModule::PromoteIfWithinRatio(absent, Cls('c'), 30));
}

TEST(WestShapeRules, EmptyLineIsLeftAlone) {
    RuleLine l;
    EXPECT_TRUE(l.Apply());
    EXPECT_EQ(l.Count(), 0);
}

struct LineCase {
    const char* what;
    std::vector<Glyph> glyphs;
    std::string expected;
};

// Each case gets a fresh line, so nothing carries over between rows. No metrics are set, so rules
// that measure against the baseline, the x-height or the tallest letters are tested through
// ExpectRulesRead or a loop of their own.
void RunLineCases(const std::vector<LineCase>& cases, bool slanted = false, int16_t language = 7) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        RuleLine l(language);
        l.slanted = slanted;
        l.AddAll(c.glyphs);
        EXPECT_TRUE(l.Apply());
        EXPECT_EQ(l.Text(), c.expected);
    }
}

TEST(WestShapeRules, MarkRules) {
    // Its candidates hold no period, so where it turns into one the class has to be forced in. The
    // same glyph is used in an address and outside one, so the words around it decide between "-"
    // and ".": three w in a row stop the rule, and a W as tall as its neighbours counts as one and
    // is read small.
    const Glyph squareHyphen{"-_", {1000, 2000}, 6, 6};
    // Box shape picks the rule before distance does. A period of 4 by 10 turns into a comma even
    // at six times the distance, one of 4 by 8 needs the comma below 1500, and one of 5 by 5 stays
    // although the comma is at 1100. The two thin commas differ in nothing but the position flag
    // 0x80.
    RunLineCases({
        {"a tall period is a comma whatever the distances", {Glyph{".,", {500, 3000}, 4, 10}}, ","},
        {"a short period takes a comma within 1.5", {Glyph{".,", {1000, 1499}, 4, 8}}, ","},
        {"... but not at 1.5", {Glyph{".,", {1000, 1500}, 4, 8}}, "."},
        {"a round period stays", {Glyph{".,", {1000, 1100}, 5, 5}}, "."},
        {"a wide full comma is a period", {Glyph{",.", {1000, 1400}, 6, 6, 0, 70}}, "."},
        {"a tall comma stays", {Glyph{",.", {1000, 1400}, 3, 8, 0, 70}}, ","},
        {"a raised thin comma is an apostrophe", {Glyph{",;", {1000, 1200}, 3, 8, 0x80, 40}}, "'"},
        {"a thin comma on the line stays", {Glyph{",;", {1000, 1200}, 3, 8, 0, 40}}, ","},
        {"a square hyphen is a period", {squareHyphen}, "."},
        {"a long hyphen stays", {Glyph{"-.", {1000, 1100}, 12, 3}}, "-"},
        {"no hyphen changes in a mail address", {G('a'), squareHyphen, G('b'), G('@'), G('c')}, "a-b@c"},
        {"nor in a web address (the W as tall as the w is one)",
         {G('w'), G('w'), G('W'), squareHyphen, G('x')},
         "www-x"},
        {"two w are no address", {G('w'), G('w'), squareHyphen, G('x')}, "ww.x"},
        {"a semicolon of two like dots is a colon",
         {Glyph{";:", {1000, 1200}, 0, 0, 0, 0, {"##", "##", "..", "..", "..", "##", "##"}}},
         ":"},
        {"a semicolon with a tail stays",
         {Glyph{";:", {1000, 1200}, 0, 0, 0, 0, {"##", "##", "..", "..", "..", "##", "##", ".#", ".#", "#."}}},
         ";"},
        {"a semicolon whose colon is far stays",
         {Glyph{";:", {1000, 1300}, 0, 0, 0, 0, {"##", "##", "..", "..", "..", "##", "##"}}},
         ";"},
    });
}

// A squat comma sitting on the baseline right after a letter, with no full
// stop among its candidates (a poor scan's stop beside a speck of grain),
// is a full stop where it ends the line or a capital follows it.
TEST(WestShapeRules, SquatCommaEndingASentenceIsAStop) {
    // No period is listed, so no ratio can promote one and the rule has to bring in the class
    // itself. The two variants below change one thing each: `hanging` has the same box but lies in
    // rows -3 to 1, and `tall` is 3 by 8 instead of 6 by 5.
    const Glyph squat{",;'", {1500, 2500, 2600}, 6, 5, 0, 75};
    const Glyph hanging{",;'", {1500, 2500, 2600}, 6, 5, 0, 75, {}, 2, -3};
    const Glyph tall{",;'", {1500, 2500, 2600}, 3, 8, 0, 75};
    const Glyph space{" ", {}, 4};
    const struct {
        const char* what;
        std::vector<Glyph> glyphs;
        std::string expected;
    } cases[] = {
        {"at the line's end", {G('a'), G('b'), squat}, "ab."},
        {"before a capital", {G('a'), squat, space, G('D'), G('e')}, "a. De"},
        {"before a small letter it stays", {G('a'), squat, space, G('d'), G('e')}, "a, de"},
        {"after a space it stays", {G('a'), space, squat}, "a ,"},
        {"hanging below the baseline it stays", {G('a'), G('b'), hanging}, "ab,"},
        {"a tall one stays", {G('a'), G('b'), tall}, "ab,"},
    };
    // This rule needs to know where the baseline runs, which is why the test sets the metrics and
    // does not use RunLineCases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RuleLine l;
        l.context.metrics.baseline = 0;
        l.context.metrics.xHeight = 10;
        l.AddAll(c.glyphs);
        EXPECT_TRUE(l.Apply());
        EXPECT_EQ(l.Text(), c.expected);
    }
}

// A letter standing above the small letters without reaching the baseline
// (a serif apostrophe read "f" or "t") gives way to its first close mark.
TEST(WestShapeRules, RaisedLetterTakesItsMark) {
    // The bound is strict: the apostrophe at 1590 against 1000 wins and at 1600 loses. The third
    // case has the mark closer still, at 1200, but lacks the raised flag, so distance alone does
    // not turn a letter into a mark.
    RunLineCases({
        {"a raised f with an apostrophe within 1.6",
         {G('l'), Glyph{"f'", {1000, 1590}, 3, 8, 0x80, 40}, G('e')},
         "l'e"},
        {"... not at 1.6", {G('l'), Glyph{"f'", {1000, 1600}, 3, 8, 0x80, 40}, G('e')}, "lfe"},
        {"an f on the line keeps its reading", {G('l'), Glyph{"f'", {1000, 1200}, 3, 8, 0, 40}, G('e')}, "lfe"},
    });
}

// The letters stand at three times the distance of the slash, so no closeness speaks for them; the
// slant of the line, the pixels and the neighbours do. The dotted drawing is a dot of 3 rows, 3
// blank rows and a stroke of 10. The bare stroke comes out as "l" although "i" is the nearer
// candidate.
TEST(WestShapeRules, SlashOfASlantedLine) {
    // A stroke with a detached dot at its top, read as a slash.
    std::vector<std::string> dotted = {"###", "###", "###", "...", "...", "...", "###", "###",
                                       "###", "###", "###", "###", "###", "###", "###", "###"};
    std::vector<std::string> bare = Block(3, 16);
    RunLineCases(
        {
            {"a dotted stroke is an i", {Glyph{"/il", {1000, 3000, 3100}, 0, 0, 0, 0, dotted}}, "i"},
            {"a bare stroke alone is an l", {Glyph{"/il", {1000, 3000, 3100}, 0, 0, 0, 0, bare}}, "l"},
            {"between digits a 1", {G('3'), Glyph{"/1l", {1000, 3000, 3100}, 0, 0, 0, 0, bare}, G('4')}, "314"},
            {"before capitals an I", {Glyph{"/Il", {1000, 3000, 3100}, 0, 0, 0, 0, bare}, G('A'), G('B')}, "IAB"},
        },
        true);
    // The same dotted glyph with the slant left at its default of false: the rule must not touch a
    // slash in upright type.
    RunLineCases({{"an upright line keeps its slash", {Glyph{"/il", {1000, 3000, 3100}, 0, 0, 0, 0, dotted}}, "/"}});
}

TEST(WestShapeRules, CategoryAndCaseRules) {
    // How far a candidate may lag depends on the pair. Between digits a "g" yields to "9" at 1199
    // but not at 1200, while "O", which looks like a zero, yields up to 1599. Between letters an
    // "8" yields to a "B" at 1149. A glyph with a letter on one side and a digit on the other
    // stays even at 1001, as its neighbours disagree.
    RunLineCases({
        {"a plain letter between digits takes a digit within 1.2", {G('3'), Glyph{"g9", {1000, 1199}}, G('4')}, "394"},
        {"... not beyond", {G('3'), Glyph{"g9", {1000, 1200}}, G('4')}, "3g4"},
        {"a cross-category letter within 1.6", {G('3'), Glyph{"O0", {1000, 1599}}, G('4')}, "304"},
        {"... not beyond", {G('3'), Glyph{"O0", {1000, 1600}}, G('4')}, "3O4"},
        {"a digit between letters takes a letter within 1.15", {G('a'), Glyph{"8B", {1000, 1149}}, G('c')}, "aBc"},
        {"a small letter between capitals", {G('A'), Glyph{"cC", {1000, 1150}}, G('D')}, "ACD"},
        {"... not beyond 1.3", {G('A'), Glyph{"cC", {1000, 1350}}, G('D')}, "AcD"},
        {"a capital between small letters", {G('a'), Glyph{"Kk", {1000, 1150}}, G('e')}, "ake"},
        {"a letter between a letter and a digit stays", {G('a'), Glyph{"g9", {1000, 1001}}, G('4')}, "ag4"},
    });
    // A capital kept between small letters loses its shape mark.
    RuleLine l;
    // At 1350 the small k is too far behind to replace the capital, so the reading stays and the
    // doubt is recorded in keepMark instead. The neighbour's mark is checked too, to show that
    // just the odd letter loses it.
    l.AddAll({G('a'), Glyph{"Kk", {1000, 1350}}, G('e')});
    EXPECT_TRUE(l.Apply());
    EXPECT_EQ(l.Text(), "aKe");
    EXPECT_EQ(l.nodes[1]->keepMark, 0);
    EXPECT_EQ(l.nodes[0]->keepMark, 1);
}

TEST(WestShapeRules, CaseOfLookAlikesBySize) {
    // Small letters 14 rows tall; c o s v w x z take their case from their
    // height against them: a fifth taller or more is the capital, at most a
    // tenth taller the small letter, in between left alone.
    const auto small = [](char code) { return Glyph{std::string(1, code), {1000}, 10, 14}; };
    // Against small letters of 14 rows, 17 is 1.21 times as tall and makes a capital, 15 is 1.07
    // and makes a small letter, and 16 is 1.14 and changes nothing. In the last case the s is 20
    // rows tall but has a single small letter beside it, so the measure is not taken and "su"
    // stays.
    RunLineCases({
        {"a tall s read small at a word's start",
         {Glyph{"sS", {1000, 1100}, 10, 17}, small('u'), small('e'), small('n')},
         "Suen"},
        {"a capital W without its small twin among the candidates",
         {Glyph{"W", {1000}, 14, 18}, small('i'), small('e'), small('n')},
         "Wien"},
        {"a round small letter read as a capital",
         {small('a'), Glyph{"Oo", {1000, 1100}, 10, 15}, small('n'), small('e')},
         "aone"},
        {"between the two sizes it stays",
         {Glyph{"so", {1000, 1100}, 10, 16}, small('u'), small('e'), small('n')},
         "suen"},
        {"too few small letters to measure", {Glyph{"sS", {1000, 1100}, 10, 20}, small('u')}, "su"},
    });
}

// A letter with an accent takes its case from the body under the accent: as
// tall as the capitals (nearer their height than the small letters', or a
// third taller than these) it is the capital, however low the accent sits or
// high its dots stand ("\xDC" whose shape, dots and all, reads as the small
// letter), or a circumflex touching the body.
TEST(WestShapeRules, CapitalAccentedByItsBody) {
    const auto small = [](char code) { return Glyph{std::string(1, code), {1000}, 10, 14}; };
    // One row of mark, a blank row when `apart`, then `height` rows of body. The body height
    // passed in is thus the quantity under test, not the height of the box: 19 with a gap makes a
    // glyph of 21 rows. Both candidates are at 1000, so distance cannot settle the case.
    const auto accented = [](const char* candidates, const char* mark, const char* body, int height, bool apart) {
        std::vector<std::string> rows{mark};
        if (apart) rows.emplace_back("     ");
        for (int r = 0; r < height; ++r) rows.emplace_back(body);
        return Glyph{candidates, {1000, 1000}, 5, 0, 0, 50, rows};
    };
    const char* stem = "  #  ";
    const char* bowl = "#   #";
    // The small letters are 14 rows tall, so a third taller is 18.7: a body of 19 is a capital
    // without any other capital on the line. With capitals of 19 present the nearer height
    // decides: 18 is 1 row from them and 4 from the small letters, so it is a capital; 16 is 3
    // from them and 2 from the small letters, so it stays small.
    RunLineCases({
        {"a capital's stem read small at a word's start",
         {accented("\xEE\xCE", " # # ", stem, 19, true), small('n'), small('u'), small('e')},
         "\xCEnue"},
        {"the diaeresis too",
         {accented("\xEF\xCF", "#   #", stem, 19, true), small('n'), small('u'), small('e')},
         "\xCFnue"},
        {"an U with its dots",
         {accented("\xFC\xDC", "#   #", bowl, 19, true), small('n'), small('u'), small('e')},
         "\xDCnue"},
        {"an O with its acute",
         {accented("\xF3\xD3", "   # ", bowl, 19, true), small('n'), small('u'), small('e')},
         "\xD3nue"},
        {"an N with its tilde",
         {accented("\xF1\xD1", " # # ", bowl, 19, true), small('n'), small('u'), small('e')},
         "\xD1nue"},
        {"a small letter's stem stays small",
         {accented("\xEE\xCE", " # # ", stem, 14, true), small('n'), small('u'), small('e')},
         "\xEEnue"},
        {"a small u stays small",
         {accented("\xFC\xDC", "#   #", bowl, 14, true), small('n'), small('u'), small('e')},
         "\xFCnue"},
        {"a circumflex touching the stem: the body starts below its legs",
         {accented("\xEE\xCE", " # # ", stem, 19, false), small('n'), small('u'), small('e')},
         "\xCEnue"},
        {"a small stem under a touching circumflex stays small",
         {accented("\xEE\xCE", " # # ", stem, 14, false), small('n'), small('u'), small('e')},
         "\xEEnue"},
        {"an acute touching the stem is not measured",
         {accented("\xED\xCD", "   # ", stem, 19, false), small('n'), small('u'), small('e')},
         "\xEDnue"},
        {"nearer the line's capitals than its small letters, though not a third taller",
         {accented("\xEE\xCE", " # # ", stem, 18, true), small('n'), small('u'), small('e'),
          Glyph{"N", {1000}, 10, 19}, Glyph{"D", {1000}, 10, 19}},
         "\xCEnueND"},
        {"nearer the small letters than the line's capitals",
         {accented("\xEE\xCE", " # # ", stem, 16, true), small('n'), small('u'), small('e'),
          Glyph{"N", {1000}, 10, 19}, Glyph{"D", {1000}, 10, 19}},
         "\xEEnueND"},
        {"the capital must be a candidate",
         {accented("\xFCu", "#   #", bowl, 19, true), small('n'), small('u'), small('e')},
         "\xFCnue"},
    });
}

// Inside a word an "\xEA" takes a close "\xE9", unless the mark over the
// glyph is the circumflex: the accent the image shows stays, whichever rule
// would trade it for another over the same letter.
TEST(WestShapeRules, AccentTheGlyphShowsStays) {
    const auto small = [](char code) { return Glyph{std::string(1, code), {1000}, 10, 14}; };
    // Puts the given mark over a drawn e, with one blank row to part them. The rows of the mark
    // have to be 9 wide like those of the letter, since the first row sets the width of the whole
    // glyph.
    const auto e = [](std::vector<std::string> mark) {
        mark.emplace_back(".........");
        for (const char* row :
             {"..#####..", ".#.....#.", "#.......#", "#########", "#........", ".#.....#.", "..#####.."})
            mark.emplace_back(row);
        return Glyph{"\xEA\xE9", {1000, 1100}, 9, 0, 0, 50, mark};
    };
    // The acute is at 1.1 times the distance in all four cases, so the pixels of the mark make the
    // difference; without a bitmap there is no mark to look at. The expected strings are split
    // after a hex escape because C++ would take a following "c" as one more hex digit.
    RunLineCases({
        {"no bitmap: the acute",
         {small('p'), Glyph{"\xEA\xE9", {1000, 1100}, 10, 16}, small('c')},
         "p\xE9"
         "c"},
        {"a circumflex on two feet stays",
         {small('p'), e({"....#....", "...#.#...", "..#...#.."}), small('c')},
         "p\xEA"
         "c"},
        {"a level circumflex stays",
         {small('p'), e({"..####...", "..#####..", "...###..."}), small('c')},
         "p\xEA"
         "c"},
        {"an acute: the acute",
         {small('p'), e({".....##..", "....##...", "...##...."}), small('c')},
         "p\xE9"
         "c"},
    });
}

// A stem read "t" that stands as tall as the line's ascenders is an "l"
// (noise beside it at the x-height passed for the bar); a "t" stops well
// below them. Rows: baseline 0, x-height 14, the tallest letters' top 20.
// Glyphs on a line whose tallest letters reach `top`, and what the rules
// make of them.
struct RuleCase {
    const char* what;
    std::vector<Glyph> glyphs;
    // The row that the tallest letters reach, given to the context as its top metric. It is stated
    // on its own and not worked out from the glyphs, so a case can make the band above the
    // x-height as narrow as it likes.
    int top;
    std::string expected;
};

// Each case's glyphs through the rules on a line of baseline 0, x-height 14
// and the case's top of the tallest letters.
template <size_t N>
void ExpectRulesRead(const RuleCase (&cases)[N]) {
    // The array is taken by reference so that its length N is deduced and the tables need no
    // count. The metrics have to be in place before Apply.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RuleLine l;
        l.context.metrics.baseline = 0;
        l.context.metrics.xHeight = 14;
        l.context.metrics.top = static_cast<int16_t>(c.top);
        l.AddAll(c.glyphs);
        EXPECT_TRUE(l.Apply());
        EXPECT_EQ(l.Text(), c.expected);
    }
}

TEST(WestShapeRules, TallStemIsL) {
    // A glyph on row 0 with 15 rows ends at row 14, the x-height, and one with 21 rows at row 20,
    // the top of the ascenders.
    const auto small = [](char code) { return Glyph{std::string(1, code), {1000}, 10, 15}; };
    const auto tall = [](char code) { return Glyph{std::string(1, code), {1000}, 4, 21}; };
    const auto stem = [](int height, uint16_t lDistance) { return Glyph{"tl", {1130, lDistance}, 4, height}; };
    // The l at 1512 is 1.34 times as far as the t at 1130 and may win; at 1800 it is 1.59 times as
    // far and may not. A stem of 18 rows ends at row 17, halfway between 14 and 20, and keeps its
    // t. With the top at 18 the band is 4 rows, too little to tell a tall t from an l.
    const RuleCase cases[] = {
        {"as tall as another ascender", {small('a'), stem(21, 1512), tall('l'), small('e')}, 20, "alle"},
        {"a t stopping halfway between x-height and ascenders",
         {small('a'), stem(18, 1512), tall('l'), small('e')},
         20,
         "atle"},
        {"no other letter as tall: nothing to measure against", {small('a'), stem(21, 1512), small('e')}, 20, "ate"},
        {"the l far behind", {small('a'), stem(21, 1800), tall('l'), small('e')}, 20, "atle"},
        {"a band too narrow to tell", {small('a'), stem(19, 1512), Glyph{"l", {1000}, 4, 19}, small('e')}, 18, "atle"},
    };
    ExpectRulesRead(cases);
}

// A glyph read as a grave or a backslash that stands on the baseline and
// reaches the x-height is the thick stroke of a "v" whose hairline was lost:
// its first "v", "w" or "y" candidate within half again its distance comes
// first.
// Rows: baseline 0, x-height 14, the tallest letters' top 20.
TEST(WestShapeRules, BackquoteAmongTheSmallLettersIsALetter) {
    const auto small = [](char code) { return Glyph{std::string(1, code), {1000}, 10, 15}; };
    const Glyph space{" ", {}, 4};
    // Between spaces, where no neighbour's category speaks for a letter.
    const auto alone = [&](const char* candidates, int height, int bottom = 0, uint16_t second = 1500) {
        // The mark is at 1400, so a letter at 1500 is well within half again, 2100, while one at
        // 2200 is beyond it. The spaces keep the rules that go by neighbouring letters out of the
        // result.
        return std::vector<Glyph>{small('a'), space, Glyph{candidates, {1400, second}, 8, height, 0, 50, {}, 2, bottom},
                                  space, small('e')};
    };
    // Height and bottom together give the rows covered: 15 from row 0 reaches row 14, 13 from row
    // 2 still does with a worn foot, but 11 from row 4 starts too high to stand on the baseline.
    // At 21 rows the grave may become a capital V, while the backslash stays, as a real one is
    // that tall.
    const RuleCase cases[] = {
        {"a grave from the baseline to the x-height", alone("`v", 15), 20, "a v e"},
        {"a backslash so placed", alone("\\v", 15), 20, "a v e"},
        {"its foot worn by a blur", alone("`v", 13, 2), 20, "a v e"},
        {"a grave rising to the capitals", alone("`V", 21), 20, "a V e"},
        {"the letter too far behind", alone("`v", 15, 0, 2200), 20, "a ` e"},
        {"a backslash rising to the capitals", alone("\\v", 21), 20, "a \\ e"},
        {"a grave standing off the baseline", alone("`v", 11, 4), 20, "a ` e"},
        {"a backslash read as a stem next", alone("\\I", 15), 20, "a \\ e"},
    };
    ExpectRulesRead(cases);
}

// "\xF8" and "\xD8" take their case from where the glyph's top stands
// between the x-height and the tallest letters, the stroke through the bowl
// overshooting it in either case. Rows: baseline 0, x-height 14, the
// tallest letters' top 24, unless the case says.
TEST(WestShapeRules, CaseOfSlashedOByItsTop) {
    const auto small = [](char code) { return Glyph{std::string(1, code), {1000}, 10, 15}; };
    const auto o = [](const char* candidates, int height) { return Glyph{candidates, {1000, 1100}, 12, height}; };
    // The band runs from row 14 to row 24. A glyph of 17 rows ends at row 16, near the x-height,
    // and becomes small; one of 24 ends at 23 and becomes a capital; one of 20 ends at 19,
    // halfway, and is left alone. With a single candidate the small letter is still written, so
    // the class is brought in, not just promoted.
    const RuleCase cases[] = {
        {"a small letter read as the capital", {o("\xD8\xF8", 17), small('n'), small('s')}, 24, "\xF8ns"},
        {"a capital read as the small letter", {o("\xF8\xD8", 24), small('n'), small('s')}, 24, "\xD8ns"},
        {"the small letter missing among the candidates", {Glyph{"\xD8", {1000}, 12, 17}, small('n')}, 24, "\xF8n"},
        {"halfway between the two it stays", {o("\xD8\xF8", 20), small('n'), small('s')}, 24, "\xD8ns"},
        {"a glyph read as another letter is left alone",
         {Glyph{"o\xD8\xF8", {1000, 1050, 1100}, 12, 17}, small('m')},
         24,
         "om"},
        {"a band too narrow to tell", {o("\xD8\xF8", 16), small('n'), small('s')}, 18, "\xD8ns"},
    };
    ExpectRulesRead(cases);
}

// A capital read plain whose mark rests on it, rising over the line's other
// capitals: parted from the body at their top, the mark names the accent
// among the glyph's candidates. Rows: baseline 0, capitals' top 15.
TEST(WestShapeRules, CapitalUnderALowMark) {
    const auto capital = [](char code, int height) { return Glyph{std::string(1, code), {1000}, 10, height}; };
    // Sets four rows of mark straight onto an A of 16 rows with no blank row between, which makes
    // a glyph of 20. The distances belong to A, A grave and A acute in that order.
    const auto a = [](std::vector<std::string> mark, std::vector<uint16_t> distances) {
        for (const char* row :
             {"....#....", "...#.#...", "...#.#...", "..#...#..", "..#...#..", "..#...#..", ".#.....#.", ".#######.",
              ".#.....#.", ".#.....#.", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#"})
            mark.emplace_back(row);
        return Glyph{"A\xC0\xC1", std::move(distances), 9, 0, 0, 50, mark};
    };
    const std::vector<std::string> grave{"##.......", ".##......", "..##.....", "...##...."};
    const std::vector<std::string> acute{"......##.", ".....##..", "....##...", "....#...."};
    // Neighbours of 16 rows leave the top 4 rows of the glyph standing over them, and these are
    // taken for the mark. Where P and R are 20 rows tall themselves, nothing rises above the
    // capitals and the A stays plain. Candidates at 2100 and 2200 against 1000 are too far behind
    // for the mark to bring one forward.
    const RuleCase cases[] = {
        {"a grave", {a(grave, {1000, 1200, 1250}), capital('P', 16), capital('R', 16)}, 20, "\xC0PR"},
        {"an acute", {a(acute, {1000, 1250, 1200}), capital('P', 16), capital('R', 16)}, 20, "\xC1PR"},
        {"capitals as tall as the glyph",
         {a(grave, {1000, 1200, 1250}), capital('P', 20), capital('R', 20)},
         20,
         "APR"},
        {"the accented capital far behind",
         {a(grave, {1000, 2100, 2200}), capital('P', 16), capital('R', 16)},
         20,
         "APR"},
    };
    ExpectRulesRead(cases);
}

TEST(WestShapeRules, GlyphRulesOfLettersAndMarks) {
    const Glyph period{".", {1000}, 4, 4};
    // Several pairs keep the candidates alike and vary one other thing: the caret its position
    // flag, the equals sign its box, the Z its neighbours, the O acute a blank row in its pixels.
    // Others move the distance across the bound, as with "9g" at 1500 and 1600. A zero beside a
    // period needs no closeness at all: the O wins at five times the distance.
    RunLineCases({
        {"a raised caret is no A", {Glyph{"^A", {1000, 1900}, 10, 10, 0x10}}, "^"},
        {"a caret elsewhere is an A within 2.0", {Glyph{"^A", {1000, 1900}, 10, 10}}, "A"},
        {"an i below the line is a j", {Glyph{"ij", {1000, 1400}, 4, 20, 0x08}}, "j"},
        {"a j on the line is an i within 1.1", {Glyph{"ji", {1000, 1050}, 4, 20}}, "i"},
        {"... not at 1.15", {Glyph{"ji", {1000, 1150}, 4, 20}}, "j"},
        {"... within 1.4 when tall", {Glyph{"ji", {1000, 1350}, 4, 20, 0x40}}, "i"},
        {"a zero beside a period is an O", {Glyph{"0O", {1000, 5000}}, period}, "O."},
        {"a tall equals sign is a colon", {Glyph{"=:", {1000, 1900}, 4, 10}}, ":"},
        {"a wide one stays", {Glyph{"=:", {1000, 1900}, 10, 4}}, "="},
        {"a 9 between letters is a g", {G('a'), Glyph{"9g", {1000, 1500}}, G('e')}, "age"},
        {"... not at 1.6", {G('a'), Glyph{"9g", {1000, 1600}}, G('e')}, "a9e"},
        {"a Z after a digit is a 2", {G('3'), Glyph{"Z2", {1000, 1300}}, period, G('4')}, "32.4"},
        {"a Z between letters stays", {G('a'), Glyph{"Z2", {1000, 1300}}, period, G('4')}, "aZ.4"},
        {"E circumflex and E acute",
         {G('a'), Glyph{"\xCA\xC9", {1000, 1200}}, G('b')},
         "a\xC9"
         "b"},
        {"... not beyond 1.2",
         {G('a'), Glyph{"\xCA\xC9", {1000, 1250}}, G('b')},
         "a\xCA"
         "b"},
        {"an O acute after a digit and every row inked is a 6",
         {G('3'),
          Glyph{"\xD3"
                "6",
                {1000, 1300},
                0,
                0,
                0,
                0,
                Block(6, 8)},
          period, G('4')},
         "36.4"},
        {"... not with a blank row",
         {G('3'),
          Glyph{"\xD3"
                "6",
                {1000, 1300},
                0,
                0,
                0,
                0,
                {"######", "......", "######"}},
          period, G('4')},
         "3\xD3.4"},
    });
}

TEST(WestShapeRules, StrokesAndBrackets) {
    // Strokes look so much alike that the neighbours outweigh distance: "|l1" between digits takes
    // the 1 at 9000 over the l at 1100, and between letters the reverse. Brackets are kept when
    // their partner is found, so the same "[E" reads "E" alone and "[" when a "]" follows in its
    // word. The "(" after "Te" has no other candidate, so its l is forced in.
    RunLineCases({
        {"a 1 between small letters is an l within 2.5", {G('a'), Glyph{"1l", {1000, 2499}}, G('e')}, "ale"},
        {"... not at 2.5", {G('a'), Glyph{"1l", {1000, 2500}}, G('e')}, "a1e"},
        {"a 1 after a lone f is an l", {G('f'), Glyph{"1l", {1000, 5000}}}, "fl"},
        {"an I between small letters is an l within 3.0", {G('a'), Glyph{"Il", {1000, 2900}}, G('e')}, "ale"},
        {"an l between capitals is an I", {G('A'), Glyph{"lI", {1000, 1400}}, G('B')}, "AIB"},
        {"an l between digits is a 1", {G('3'), Glyph{"l1", {1000, 2900}}, G('4')}, "314"},
        {"a bar between digits takes its 1", {G('3'), Glyph{"|l1", {1000, 1100, 9000}}, G('4')}, "314"},
        {"a bar between letters takes its l", {G('a'), Glyph{"|1l", {1000, 1100, 9000}}, G('e')}, "ale"},
        {"a right bracket after digits is a 1 within 1.9", {G('2'), Glyph{"]1", {1000, 1899}}, G('4')}, "214"},
        {"... not at 1.9", {G('2'), Glyph{"]1", {1000, 1900}}, G('4')}, "2]4"},
        {"... nor after a left bracket", {G('['), G('2'), Glyph{"]1", {1000, 1800}}, G('4')}, "[2]4"},
        {"a left bracket without its pair is an E within 1.5", {G('a'), Glyph{"[E", {1000, 1300}}, G('b')}, "aEb"},
        {"a left bracket closed in its word stays", {G('a'), Glyph{"[E", {1000, 1300}}, G('b'), G(']')}, "a[b]"},
        {"a left parenthesis after Te without a right one is an l", {G('T'), G('e'), G('(')}, "Tel"},
        {"... with a right one later it stays", {G('T'), G('e'), G('('), G('x'), G(')')}, "Te(x)"},
    });
    // A vertical bar in a number without a 1 becomes one at twice its
    // distance, held at the 16-bit maximum.
    for (const uint16_t d0 : {1000, 40000}) {
        RuleLine l;
        l.AddAll({G('3'), Glyph{"|l", {d0, 60000}}, G('4')});
        EXPECT_TRUE(l.Apply());
        EXPECT_EQ(l.Text(), "314");
        // Twice 40000 is 80000, which does not fit into 16 bits and would wrap to 14464, turning a
        // poor reading into a seemingly good one; hence the ceiling of 65535. With 1000 the plain
        // double, 2000, is kept.
        EXPECT_EQ(l.nodes[1]->distances[0], d0 == 1000 ? 2000 : 65535);
    }
}

// A 1 with a short flag at its top and a 7 with a full bar, both on an
// upright stem; a 7 whose stem leans.
const std::vector<std::string> kOneShape = {".####...", "...##...", "...##...", "...##...", "...##...", "...##...",
                                            "...##...", "...##...", "...##...", "...##...", "...##...", "...##...",
                                            "...##...", "...##...", "...##...", "...##..."};
// The bar fills all 8 columns while the flag of the 1 above covers 4, and both stems run straight
// down, so the width of the top row is what tells the two apart.
const std::vector<std::string> kUprightSeven = {"########", ".....##.", ".....##.", ".....##.", ".....##.", ".....##.",
                                                ".....##.", ".....##.", ".....##.", ".....##.", ".....##.", ".....##.",
                                                ".....##.", ".....##.", ".....##.", ".....##."};
// The stem moves from columns 6 and 7 near the top to columns 0 and 1 at the foot, which gives the
// lean the rule measures.
const std::vector<std::string> kLeaningSeven = {
    "##########", "#######...", "......##..", "......##..", ".....##...", ".....##...", "....##....", "....##....",
    "...##.....", "...##.....", "..##......", "..##......", ".##.......", ".##.......", "##........", "##........"};

TEST(WestShapeRules, OneAndSevenMeasure) {
    // The two directions ask for different proof. A 7 becomes a 1 when its bar is just a flag and
    // the 1 is close enough: 1200 will do, 1700 will not. A 1 becomes a 7 when it has a bar, leans
    // and stands between digits; the same leaning glyph between letters stays.
    RunLineCases({
        {"a 7 with a flag for a bar is a 1", {Glyph{"71", {1000, 1200}, 0, 0, 0, 0, kOneShape}}, "1"},
        {"a 7 with a full bar stays", {Glyph{"71", {1000, 1200}, 0, 0, 0, 0, kUprightSeven}}, "7"},
        {"a 7 whose 1 is far stays", {Glyph{"71", {1000, 1700}, 0, 0, 0, 0, kOneShape}}, "7"},
        {"a leaning 1 with a bar between digits is a 7",
         {G('3'), Glyph{"17", {1000, 1200}, 0, 0, 0, 0, kLeaningSeven}, G('4')},
         "374"},
        {"an upright 1 between digits stays",
         {G('3'), Glyph{"17", {1000, 1200}, 0, 0, 0, 0, kOneShape}, G('4')},
         "314"},
        {"a leaning 1 between letters stays",
         {G('a'), Glyph{"17", {1000, 1200}, 0, 0, 0, 0, kLeaningSeven}, G('b')},
         "a1b"},
    });
}

TEST(WestShapeRules, ItalianRaisedVowels) {
    // An a is changed when both bits of 0x90 are set; with 0x80 or 0x10 alone it stays. The
    // remaining rows show that a raised e is not affected and that another language leaves even a
    // raised a as it is.
    const struct {
        int16_t language;
        char reading;
        uint16_t flags;
        char expected;
    } cases[] = {
        {5, 'a', 0x90, '\xFA'}, {5, 'o', 0xA0, '\xFB'}, {5, 'a', 0x80, 'a'},
        {5, 'a', 0x10, 'a'},    {5, 'e', 0x90, 'e'},    {7, 'a', 0x90, 'a'},
    };
    for (const auto& c : cases) {
        RuleLine l(c.language);
        l.Add(Glyph{std::string(1, c.reading) + "e", {1000, 2000}, 6, 6, c.flags});
        // Called directly and not through Apply, so that no other rule can alter the glyph before
        // the reading is compared.
        WestEuropeanModule::ItalianRaisedVowelRule(l.context, l.line);
        EXPECT_EQ(l.Text(), std::string(1, c.expected)) << c.language << c.reading << c.flags;
    }
}

TEST(WestShapeRules, WebAddressMarks) {
    const Glyph narrow{" ", {}, 4}, wide{" ", {}, 9};
    const struct {
        const char* what;
        std::vector<Glyph> glyphs;
        std::string expected;
    } cases[] = {
        {"commas of a mail address become periods",
         {G('a'), G(','), G('b'), G('@'), G('c'), G(','), G('d')},
         "a.b@c.d"},
        {"narrow spaces beside its marks go",
         {G('a'), narrow, G('@'), narrow, G('b'), G('.'), narrow, G('c')},
         "a@b.c"},
        {"wide ones stay", {G('a'), wide, G('@'), G('b')}, "a @b"},
        {"in a web line only after its start",
         {G('a'), G('.'), narrow, G('w'), G('w'), G('w'), G('.'), G('b'), narrow, G('.'), G('c')},
         "a. www.b.c"},
        {"strokes before www are slashes", {G(':'), G('I'), G('l'), G('w'), G('w'), G('w')}, "://www"},
        {"a line without an address is untouched", {G('a'), G(','), narrow, G('.'), G('b')}, "a, .b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RuleLine l;
        l.AddAll(c.glyphs);
        // The tree is passed along because dropping a space removes its node from the line.
        WestEuropeanModule::FixWebAddressMarks(l.line, &l.tree, 10);
        EXPECT_EQ(l.Text(), c.expected);
    }
}

TEST(WestShapeRules, PairMerges) {
    // Each half is a single inked column of 3 rows, so a union has 6 inked pixels and any other
    // count would mean lost or doubled columns.
    const auto paren = [](char code, int gap) {
        return Glyph{std::string(1, code), {1000}, 0, 0, 0, 0, {"#", "#", "#"}, gap};
    };
    const struct {
        const char* what;
        std::vector<Glyph> glyphs;
        std::vector<CandidateList> union_;
        std::string expected;
    } cases[] = {
        // The gap is the difference of the left and right edges: `gap` + 1.
        {"parentheses two columns apart unite, the round reading preferred",
         {paren('(', 3), paren(')', 1)},
         {Script::List("DO", {1800, 1900})},
         "O"},
        {"a poor union three columns apart is refused",
         {paren('(', 3), paren(')', 2)},
         {Script::List("O", {2500})},
         "()"},
        {"a poor union of touching halves is forced", {paren('(', 3), paren(')', 0)}, {Script::List("O", {2500})}, "O"},
        {"a failed recognition refuses the union", {paren('(', 3), paren(')', 0)}, {}, "()"},
        {"a stroke and a colon make an F", {paren('I', 3), paren(':', 1)}, {Script::List("F", {1500})}, "F"},
        {"... nothing else", {paren('I', 3), paren(':', 1)}, {Script::List("E", {1500})}, "I:"},
        {"a stroke and a less-than sign make a K",
         {paren('l', 3), paren('<', 2)},
         {Script::List("XK", {1500, 1600})},
         "K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case so that a list left unused by one cannot answer for the next.
        // The case with no lists makes the recogniser return -1, and the halves then stay apart
        // even though they touch.
        ScriptedRecognizers scripted(c.union_);
        RuleLine l;
        l.AddAll(c.glyphs);
        EXPECT_TRUE(l.Apply());
        EXPECT_EQ(l.Text(), c.expected);
        // A single expected character means the two halves became one. The first node is the one
        // kept: it is marked as merged, and its right edge moves to the last column of the second
        // half, which is l.x - 1.
        if (c.expected.size() == 1) {
            EXPECT_EQ(l.nodes[0]->merged, 1);
            EXPECT_EQ(l.nodes[0]->right, l.x - 1);
            EXPECT_EQ(l.nodes[0]->pixelCount, 6);
        }
    }
    // Without memory for the union nothing is merged.
    ScriptedRecognizers scripted({Script::List("O", {1000})});
    const auto previous = modules::SetTrialBitmapAllocator([](size_t) -> void* { return nullptr; });
    RuleLine l;
    l.AddAll({paren('(', 3), paren(')', 0)});
    EXPECT_TRUE(l.Apply());
    // The failing allocator stays installed until it is replaced, so it is put back before the
    // checks and later tests get their memory.
    modules::SetTrialBitmapAllocator(previous);
    EXPECT_EQ(l.Text(), "()");
    EXPECT_EQ(Script::Calls(), 0);
}

// A wide glyph of inked columns, blank at the given columns and inked only
// in the bottom row at the thin ones.
std::vector<std::string> Columns(int width, int height, std::vector<int> blank, std::vector<int> thin = {}) {
    std::vector<std::string> rows = Block(width, height);
    for (std::string& row : rows)
        for (int x : blank) row[static_cast<size_t>(x)] = '.';
    // Stops one row short of the last, which is the bottom one, so thin columns keep one inked
    // pixel. Writing r + 1 on the left avoids rows.size() - 1, which would wrap around for an
    // empty drawing.
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        for (int x : thin) rows[r][static_cast<size_t>(x)] = '.';
    return rows;
}

TEST(WestShapeRules, WideLetterSplits) {
    const struct {
        const char* what;
        char reading;
        std::vector<int> blank, thin;
        bool passFlag;
        std::vector<CandidateList> pieces;
        std::string expected;
    } cases[] = {
        {"not in the first pass", 'W', {15}, {}, false, {Script::List("r", {1500}), Script::List("n", {1500})}, "W"},
        {"one cut into two good pieces",
         'W',
         {15},
         {},
         true,
         {Script::List("r", {1500}), Script::List("n", {1500})},
         "rn"},
        // Cutting at both columns would leave a sliver of ink between them.
        {"neighbouring cut columns cut once",
         'W',
         {},
         {14, 15},
         true,
         {Script::List("r", {1500}), Script::List("n", {1500})},
         "rn"},
        {"a W is no pair of poor V", 'W', {15}, {}, true, {Script::List("V", {2400}), Script::List("v", {2400})}, "W"},
        {"an m is no poor n and 7", 'm', {15}, {}, true, {Script::List("n", {2400}), Script::List("7", {2000})}, "m"},
        {"a failed piece leaves the glyph whole", 'M', {15}, {}, true, {Script::List("N", {1500})}, "M"},
        {"two cuts are never refused",
         'w',
         {10, 20},
         {},
         true,
         {Script::List("v", {2900}), Script::List("v", {2900}), Script::List("v", {2900})},
         "vvv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRecognizers scripted(c.pieces);
        RuleLine l;
        // Half the glyph's 30 columns, so that it counts as a wide one.
        l.W = 15;
        l.Add(Glyph{std::string(1, c.reading), {3200}, 0, 0, 0, 0, Columns(30, 12, c.blank, c.thin)});
        EXPECT_TRUE(l.Apply(c.passFlag));
        EXPECT_EQ(l.Text(), c.expected);
        // The pieces share the cut columns and cover the glyph.
        const CharNode* first = l.line->firstChild;
        EXPECT_EQ(first->left, 2);
        int last = 0;
        for (const CharNode* n = first; n != nullptr; n = n->next) {
            last = n->right;
            // Each piece has to own a bitmap that fits its new box, with an ink count to match.
            // Stale counts from the uncut glyph would show here.
            EXPECT_EQ(n->pixelCount, modules::CountInk(n->bitmap, n->right - n->left + 1, n->top - n->bottom + 1));
        }
        // The glyph began at column 2 and is 30 wide, so the last piece has to end at 31.
        EXPECT_EQ(last, 31);
    }
}

// The line image of the o-umlaut fixtures: an o with two dots above it.
struct UmlautLine {
    std::vector<uint8_t> block;
    // Points into `block`, so it is good for as long as this object lives; a copy of the object
    // would still refer to the first one's memory.
    BITMAPPTR record{};
    static constexpr int kWidth = 24, kHeight = 18;
    UmlautLine() {
        testkit::GreyImage grey;
        grey.width = kWidth;
        grey.height = kHeight;
        grey.pixels.assign(static_cast<size_t>(kWidth) * kHeight, 255);
        // Node rows count from the bottom: grey row = height - 1 - node row.
        const auto ink = [&](int x, int row) { grey.pixels[static_cast<size_t>(kHeight - 1 - row) * kWidth + x] = 0; };
        // A hollow square of 10 by 10 in columns 5 to 14, which has 4 * 10 - 4 = 36 inked pixels.
        for (int row = 0; row < 10; ++row)
            for (int x = 5; x <= 14; ++x)
                if (row == 0 || row == 9 || x == 5 || x == 14) ink(x, row);
        // Two dots of 2 by 2, 8 pixels together, parted from the o by the blank rows 10 and 11.
        // The nodes in the o-umlaut test are placed on these same columns and rows.
        for (int row = 12; row <= 13; ++row)
            for (int x : {6, 7, 12, 13}) ink(x, row);
        block = testkit::PackedDib(grey, 1);
        // The block is packed: a 40-byte header, two palette entries of 4 bytes each for one bit
        // per pixel, and then the pixels at byte 48.
        record.header = reinterpret_cast<tagBITMAPINFOHEADER*>(block.data());
        record.palette = reinterpret_cast<tagRGBQUAD*>(block.data() + 40);
        record.bits = block.data() + 48;
    }
};

// The recogniser is handed over as a bare function pointer, so both what it should answer and what
// it saw have to pass through statics. Tests set or clear these before Apply, as they keep their
// value from one case to the next.
struct GlyphScript {
    static int& Result() {
        static int result = 1;
        return result;
    }
    static uint8_t& Code() {
        static uint8_t code = 0xF6;
        return code;
    }
    static int& Width() {
        static int width = 0;
        return width;
    }
    static int& Height() {
        static int height = 0;
        return height;
    }
    static int Recognize(uint8_t* out, uint16_t, int16_t, BITMAPPTR image) {
        // The size is noted before the failure is played, so the crop can be checked in the
        // failing case too.
        Width() = image.header->biWidth;
        Height() = image.header->biHeight;
        if (!Result()) return 0;
        out[0] = 1;
        out[1] = Code();
        out[2] = 40;
        return 1;
    }
};

TEST(WestShapeRules, OUmlautRule) {
    const struct {
        const char* what;
        char reading;
        int result;
        uint8_t code;
        bool applied;
        std::string expected;
    } cases[] = {
        {"a small o with two dots is an o-umlaut", 'o', 1, 0xF6, true, "\xF6"},
        {"a capital O takes the capital", 'O', 1, 0xF6, true, "\xD6"},
        {"another reading of the crop changes nothing", 'o', 1, 'o', true, "o.'"},
        {"a failed recognition fails the line", 'o', 0, 0xF6, false, "o.'"},
    };
    UmlautLine image;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GlyphScript::Result() = c.result;
        GlyphScript::Code() = c.code;
        ScriptedRecognizers scripted({}, &GlyphScript::Recognize);
        RuleLine l;
        l.image = image.record;
        std::vector<std::string> o = {"##########"};
        for (int i = 0; i < 8; ++i) o.push_back("#........#");
        o.push_back("##########");
        // Explicit columns and bottoms put the three nodes exactly on the pixels of the line
        // image. The dots are a period and an apostrophe, one each, as the rule takes either for a
        // dot.
        l.Add(Glyph{std::string(1, c.reading), {1000}, 0, 0, 0, 0, o, 0, 0, 5});
        l.Add(Glyph{".", {1000}, 0, 0, 0, 0, {"##", "##"}, 0, 12, 6});
        l.Add(Glyph{"'", {1000}, 0, 0, 0, 0, {"##", "##"}, 0, 12, 12});
        EXPECT_EQ(l.Apply(), c.applied);
        EXPECT_EQ(l.Text(), c.expected);
        // The crop has to span the o and its dots: columns 5 to 14 are 10 wide and rows 0 to 13
        // are 14 high.
        EXPECT_EQ(GlyphScript::Width(), 10);
        EXPECT_EQ(GlyphScript::Height(), 14);
        if (c.expected.size() == 1) {
            const CharNode* g = l.line->firstChild;
            EXPECT_EQ(g->top, 13);
            EXPECT_EQ(g->bottom, 0);
            // The ink of the o plus that of both dots. It is checked in the stored count and again
            // in the new bitmap, so the two have to agree after the union.
            EXPECT_EQ(g->pixelCount, 36 + 8);
            EXPECT_EQ(modules::CountInk(g->bitmap, 10, 14), 36 + 8);
        }
    }
}

TEST(WestShapeRules, OUmlautRuleWithoutTheLineImageIsSkipped) {
    // Cleared because an earlier test may have left a width behind; still 0 at the end, it proves
    // that the recogniser was not called. Apply returns true here, since passing over the rule is
    // no failure.
    GlyphScript::Width() = 0;
    ScriptedRecognizers scripted({}, &GlyphScript::Recognize);
    RuleLine l;  // no line image: the crop cannot be made
    l.Add(Glyph{"o", {1000}, 10, 10, 0, 50, {}, 0, 0, 5});
    l.Add(Glyph{".", {1000}, 2, 2, 0, 100, {}, 0, 12, 6});
    l.Add(Glyph{".", {1000}, 2, 2, 0, 100, {}, 0, 12, 12});
    EXPECT_TRUE(l.Apply());
    EXPECT_EQ(l.Text(), "o..");
    EXPECT_EQ(GlyphScript::Width(), 0);
}

TEST(WestShapeRules, CropOfTheLineImage) {
    UmlautLine image;
    // The dots of the fixture, then the whole o turned.
    BITMAPPTR dots = CropCharBitmap(BoxRect{6, 13, 13, 12}, 0, image.record);
    ASSERT_NE(dots.header, nullptr);
    EXPECT_EQ(dots.header->biWidth, 8);
    EXPECT_EQ(dots.header->biHeight, 2);
    // Row 0 of the crop is the box's bottom row; a clear bit is ink.
    EXPECT_EQ(dots.bits[0], 0x3C);
    // The header is the start of the one block that holds the whole crop, so freeing it releases
    // the pixels too. The caller owns it.
    std::free(dots.header);
    // The box is 10 wide and 14 high, and each of these orientations lays it on its side, so the
    // sizes change places.
    for (int orientation : {1, 3, 4, 5}) {
        BITMAPPTR turned = CropCharBitmap(BoxRect{5, 13, 14, 0}, orientation, image.record);
        ASSERT_NE(turned.header, nullptr) << orientation;
        EXPECT_EQ(turned.header->biWidth, 14) << orientation;
        EXPECT_EQ(turned.header->biHeight, 10) << orientation;
        std::free(turned.header);
    }
    // The image is 24 by 18, so this box misses it entirely. The result is a null header, which
    // callers have to test before they read the size.
    BITMAPPTR outside = CropCharBitmap(BoxRect{100, 120, 110, 100}, 0, image.record);
    EXPECT_EQ(outside.header, nullptr);
}

}  // namespace
}  // namespace engine::westeuro
