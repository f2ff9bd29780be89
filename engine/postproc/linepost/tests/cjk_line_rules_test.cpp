/*
 * Checks the CJK line rules on small lines built by hand, partly through PostProcessLine and
 * partly by calling single steps directly. MakeCjkLine lays items out from left to right with
 * chosen sizes, because the rules under test decide by size, position and neighbours as much as by
 * code. Expected texts are written in UTF-8 and turned into engine codes by Code, so input and
 * expectation go through the same conversion. Tests of stroke numerals also paint ink, since those
 * splits depend on the image. Most tests end with CheckTree to make sure the tree is still well
 * formed after nodes were changed.
 */
#include "postproc/linepost/cjk_line_rules.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "line_builder.h"
#include "mono_image.h"
#include "postproc/linepost/line_postprocess.h"
#include "postproc/linepost/line_utils.h"
#include "testkit/text_render.h"

namespace {

using namespace engine;
using linepost_test::FirstCodes;
using linepost_test::MonoImage;
using testtree::Box;
using testtree::PageTree;

// Language codes 0 and 1 both end in the default branch and use Big5.
const char* CharsetOf(int16_t code) {
    switch (code) {
        case 2: return "GB2312";
        case 3: return "SHIFT_JIS";
        case 4: return "EUC-KR";
        default: return "BIG5";
    }
}

// The engine code of one character in the code set of `code`: ASCII as it
// is, a double-byte character with its lead byte in the low byte.
uint16_t Code(const std::string& utf8, int16_t code) {
    // One UTF-8 byte means ASCII, which keeps its value in every code set used here.
    if (utf8.size() == 1) return static_cast<uint8_t>(utf8[0]);
    iconv_t cd = iconv_open(CharsetOf(code), "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8;
    char out[8] = {};
    char* inp = in.data();
    char* outp = out;
    size_t inLeft = in.size(), outLeft = sizeof(out);
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    EXPECT_NE(r, static_cast<size_t>(-1)) << utf8 << " in " << CharsetOf(code);
    // Each character that gets here must convert to exactly two bytes; a text of several
    // characters would fail at this point.
    EXPECT_EQ(sizeof(out) - outLeft, 2u) << utf8;
    // iconv writes the lead byte first. In GB2312 "中" is the bytes D6 D0, which gives the code
    // 0xD0D6. The casts keep bytes above 0x7F from being sign-extended.
    return static_cast<uint16_t>(static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8));
}

RecogModeOptions Options(int16_t language, uint8_t rotation = 0, uint16_t classFlags = 0xD0) {
    RecogModeOptions o;
    o.language = language;
    o.rotation = rotation;
    o.classFlags = classFlags;
    return o;
}

// One character of a test line: its text, width and height, bottom row.
struct Item {
    std::string text;
    // `bottom` counts rows upward from the lower edge of the line, so a raised mark gets a larger
    // value.
    int w = 24, h = 26, bottom = 0;
};

// Every item lies inside a line box 2000 columns wide and lineHeight rows high; the box does not
// shrink to the items.
LayoutNode* MakeCjkLine(PageTree& t, int16_t code, const std::vector<Item>& items, int lineHeight = 32) {
    LayoutNode* line = t.Line(t.Group(Box(0, lineHeight - 1, 2000, 0)), Box(0, lineHeight - 1, 2000, 0));
    int x = 0;
    for (const Item& it : items) {
        t.Char(line, Box(x, it.bottom + it.h - 1, x + it.w - 1, it.bottom), Code(it.text, code));
        // Leaves three blank columns: an item 24 wide at column 0 ends at 23 and the next one
        // starts at 27.
        x += it.w + 3;
    }
    return line;
}

std::vector<uint16_t> Codes(int16_t code, const std::vector<std::string>& texts) {
    std::vector<uint16_t> v;
    for (const std::string& s : texts) v.push_back(Code(s, code));
    return v;
}

// Nearly as tall as the default line of 32 rows, so they stand for full-size characters beside the
// mark under test.
const Item kCjk1{"中", 30, 30}, kCjk2{"文", 30, 30};

// Each case states in `reason` which rule it pins down. Many differ in one thing only, such as the
// size of the round glyph, the language or the neighbours, so that a failure points at a single
// condition.
TEST(CjkLineRulesTest, ContextRules) {
    // The same letter o is read as zero mark, capital O, digit or full stop depending on these
    // sizes and on what stands beside it.
    const Item tallRound{"o", 24, 26}, narrowZero{"0", 14, 26}, smallRound{"o", 10, 10};
    struct Case {
        const char* reason;
        int16_t code;
        std::vector<Item> items;
        std::vector<std::string> expected;
        // Stands last with a default, so only the cases on turned lines have to name it.
        uint8_t rotation = 0;
    } cases[] = {
        {"Chinese: a tall round glyph between CJK is the zero mark", 1, {kCjk1, tallRound, kCjk2}, {"中", "○", "文"}},
        {"Chinese: a narrow one is the digit", 1, {kCjk1, narrowZero, kCjk2}, {"中", "0", "文"}},
        {"Chinese: a small round mark is the full stop", 1, {kCjk1, smallRound, kCjk2}, {"中", "。", "文"}},
        {"GB: the same in the GB forms", 2, {kCjk1, tallRound, kCjk2}, {"中", "○", "文"}},
        {"Chinese: small o between digits is the full stop",
         1,
         {{"1", 15, 26}, smallRound, {"2", 15, 26}},
         {"1", "。", "2"}},
        {"code 0: the small-mark step needs code 1 or 2",
         0,
         {{"1", 15, 26}, smallRound, {"2", 15, 26}},
         {"1", "o", "2"}},
        {"Chinese: a round glyph among Latin capitals is O",
         1,
         {{"A", 20, 26}, tallRound, {"B", 20, 26}},
         {"A", "O", "B"}},
        {"Chinese: a small o among small letters stays small",
         1,
         {{"a", 14, 14}, {"o", 14, 14}, {"n", 14, 14}},
         {"a", "o", "n"}},
        {"Japanese: a tall round glyph between kanji is 〇",
         3,
         {{"日", 30, 30}, tallRound, {"本", 30, 30}},
         {"日", "〇", "本"}},
        {"Japanese: a round glyph between digits is 0", 3, {{"1", 15, 26}, tallRound, {"2", 15, 26}}, {"1", "0", "2"}},
        {"Korean: never the zero mark", 4, {{"가", 30, 30}, tallRound, {"나", 30, 30}}, {"가", "O", "나"}},
        {"Korean: never the full stop", 4, {{"가", 30, 30}, smallRound, {"나", 30, 30}}, {"가", "o", "나"}},
        {"Korean: a narrow round glyph between syllables is 0",
         4,
         {{"가", 30, 30}, narrowZero, {"나", 30, 30}},
         {"가", "0", "나"}},
        {"Chinese: l between CJK is one", 1, {kCjk1, {"l", 6, 26}, kCjk2}, {"中", "1", "文"}},
        {"Chinese: I before a digit is one", 1, {{"I", 6, 26}, {"2", 15, 26}}, {"1", "2"}},
        {"Chinese: l in parentheses is one", 1, {{"(", 8, 26}, {"l", 6, 26}, {")", 8, 26}}, {"(", "1", ")"}},
        {"Chinese: l between capitals stays", 1, {{"A", 20, 26}, {"l", 6, 26}, {"B", 20, 26}}, {"A", "l", "B"}},
        {"Japanese: one-like rule", 3, {{"日", 30, 30}, {"I", 6, 26}, {"本", 30, 30}}, {"日", "1", "本"}},
        {"Korean: one-like rule", 4, {{"가", 30, 30}, {"l", 6, 26}, {"나", 30, 30}}, {"가", "1", "나"}},
        {"Chinese: a bar between digits is one and the rules stop",
         1,
         {{"1", 15, 26}, {"|", 4, 30}, {"2", 15, 26}, kCjk1, {"l", 6, 26}, kCjk2},
         {"1", "1", "2", "中", "l", "文"}},
        {"Japanese: after the bar the rules go on",
         3,
         {{"1", 15, 26}, {"|", 4, 30}, {"2", 15, 26}, {"日", 30, 30}, {"l", 6, 26}, {"本", 30, 30}},
         {"1", "1", "2", "日", "1", "本"}},
        {"Korean: after the bar the rules stop",
         4,
         {{"1", 15, 26}, {"|", 4, 30}, {"2", 15, 26}, {"가", 30, 30}, {"l", 6, 26}, {"나", 30, 30}},
         {"1", "1", "2", "가", "l", "나"}},
        {"Chinese: comma between CJK is full-width", 1, {kCjk1, {",", 6, 8}, kCjk2}, {"中", "，", "文"}},
        {"Japanese: comma between kanji is full-width",
         3,
         {{"日", 30, 30}, {",", 6, 8}, {"本", 30, 30}},
         {"日", "，", "本"}},
        {"Korean: full-width comma among Latin is ','",
         4,
         {{"a", 14, 14}, {"，", 10, 10}, {"b", 14, 26}},
         {"a", ",", "b"}},
        {"Chinese: '+' as tall as the text is ten", 1, {kCjk1, {"+", 26, 26}, kCjk2}, {"中", "十", "文"}},
        {"Chinese: a long dash between CJK is one", 1, {kCjk1, {"-", 28, 3, 12}, kCjk2}, {"中", "一", "文"}},
        {"GB: r between CJK is 了", 2, {kCjk1, {"r", 12, 14}, kCjk2}, {"中", "了", "文"}},
        {"Chinese: a small c on a turned line is taken upper case",
         1,
         {kCjk1, {"c", 12, 12}, kCjk2},
         {"中", "C", "文"},
         1},
        {"Japanese: c by its size even on a turned line",
         3,
         {{"日", 30, 30}, {"c", 12, 12}, {"本", 30, 30}},
         {"日", "c", "本"},
         1},
        {"Chinese: turned parenthesis on a turned line", 1, {kCjk1, {"(", 26, 8}}, {"中", "︵"}, 1},
    };
    for (const Case& c : cases) {
        // A fresh tree for every case, so nodes changed or released by one rule cannot influence
        // the next.
        PageTree t;
        LayoutNode* line = MakeCjkLine(t, c.code, c.items);
        // With kLineReadByModule here PostProcessLine would return before the CJK rules and the
        // line would stay as built.
        line->state = kLineReadByCjk;
        MonoImage image(2000, 32);
        PostProcessLine(image.record(), Options(c.code, c.rotation), &t.tree, line);
        EXPECT_EQ(FirstCodes(line), Codes(c.code, c.expected)) << c.reason;
        testtree::CheckTree(t.tree);
    }
}

// Calls the merging step directly, so no other rule can touch the dots. Position tells the cases
// apart: a dot at bottom row 20 stands above one at row 0, and three dots in a row must not be
// taken as a pair and a rest.
TEST(CjkLineRulesTest, TurnedLinesMergeDotPairs) {
    struct Case {
        const char* reason;
        std::vector<Item> items;
        std::vector<std::string> expected;
    } cases[] = {
        {"two dots become a colon", {kCjk1, {".", 5, 5}, {".", 5, 5, 20}, kCjk2}, {"中", ":", "文"}},
        {"two dots at the end of the line", {kCjk1, {".", 5, 5}, {".", 5, 5, 20}}, {"中", ":"}},
        {"three dots stay", {kCjk1, {".", 5, 5}, {".", 5, 5}, {".", 5, 5}, kCjk2}, {"中", ".", ".", ".", "文"}},
        {"a dot and a comma become a semicolon", {kCjk1, {".", 5, 5, 20}, {",", 5, 8}, kCjk2}, {"中", ";", "文"}},
    };
    for (const Case& c : cases) {
        PageTree t;
        LayoutNode* line = MakeCjkLine(t, 1, c.items);
        MergeDotPairs(&t.tree, line);
        EXPECT_EQ(FirstCodes(line), Codes(1, c.expected)) << c.reason;
        testtree::CheckTree(t.tree);
    }
    // The merged node covers both dots.
    PageTree t;
    LayoutNode* line = MakeCjkLine(t, 1, {{".", 5, 5}, {".", 5, 5, 20}});
    MergeDotPairs(&t.tree, line);
    ASSERT_EQ(line->child->next, nullptr);
    // The first dot covers columns 0-4 and rows 0-4, the second columns 8-12 and rows 20-24, so
    // the union runs from column 0 to 12 and up to row 24.
    EXPECT_EQ(testtree::BoxText(line->child->box), testtree::BoxText(Box(0, 24, 12, 0)));
    EXPECT_EQ(line->child->cand.dist[0], 0);
}

// A quarter-turned 三 rendered with a CJK font: three column runs.
TEST(CjkLineRulesTest, TurnedStrokeNumeralIsSplitAndRelabelled) {
    // The test needs real glyph shapes and is skipped, not failed, where the font is missing.
    const auto font = testkit::FindFont("NotoSansCJK-Regular.ttc");
    if (font.empty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    testkit::RenderOptions ro;
    ro.pixelSize = 40;
    ro.margin = 4;
    const testkit::RenderedText r = testkit::RenderText(font, "三", ro);
    const testkit::BitImage turned = linepost_test::TurnClockwise(r.bits);
    MonoImage image(turned.width, turned.height);
    image.Paint(turned);
    // The ink box of the turned glyph, rows from the bottom.
    const testkit::InkBox& ink = r.boxes[0];
    // A clockwise turn makes rows into columns: the lowest ink row becomes the left edge. In a
    // picture 48 rows high an ink bottom of 40 gives column 48 - 1 - 40 = 7. Columns become rows
    // counted from the top, hence the subtraction from the turned height.
    const BoxRect glyph = Box(r.bits.height - 1 - ink.bottom, turned.height - 1 - ink.left, r.bits.height - 1 - ink.top,
                              turned.height - 1 - ink.right);

    for (int16_t code : {1, 2, 3, 4}) {
        PageTree t;
        LayoutNode* line = t.Line(t.Group(Box(0, turned.height - 1, turned.width - 1, 0)),
                                  Box(0, turned.height - 1, turned.width - 1, 0));
        LayoutNode* three = t.Char(line, glyph, Code("三", code));
        // Tries the splitter by itself first. The loop after it releases the children in front of
        // `three`, so the full pass below starts again from a single numeral node.
        EXPECT_EQ(SplitNodeAtInkGaps(image.record(), &t.tree, three), 4) << code;
        while (line->child != three) LayoutTree::ReleaseChar(&t.tree, line->child);

        PostProcessLine(image.record(), Options(code, 1), &t.tree, line);
        ASSERT_EQ(FirstCodes(line), Codes(code, {"三"})) << code;
        EXPECT_EQ(line->child->cand.count, 2);
        EXPECT_EQ(line->child->cand.codes[1], 0);
        // Splitting and joining again must give back the full box of the glyph, not that of one
        // stroke.
        EXPECT_EQ(testtree::BoxText(line->child->box), testtree::BoxText(glyph));
        testtree::CheckTree(t.tree);
    }
}

// Three characters that look like candidates for splitting, each with ink that breaks a different
// condition.
TEST(CjkLineRulesTest, StrokeNumeralsNeedTheirPieces) {
    MonoImage image(200, 40);
    image.InkRect(10, 30, 22, 5);  // one solid block: a single run
    image.InkRect(40, 30, 40, 5);  // a one-pixel-wide tall stroke: no run
    image.InkRect(60, 30, 62, 5);  // two runs far apart
    image.InkRect(95, 30, 97, 5);
    PageTree t;
    LayoutNode* line = t.Line(t.Group(Box(0, 39, 199, 0)), Box(0, 39, 199, 0));
    t.Char(line, Box(10, 30, 22, 5), Code("二", 1));
    t.Char(line, Box(40, 30, 40, 5), '-');
    // The box spans columns 60 to 97, which is 38. All three characters are 26 rows high, so the
    // limit is 1.1 x 26 = 28.6 and the strokes are not joined into one numeral.
    t.Char(line, Box(60, 30, 97, 5), Code("一", 1));
    SplitStrokeNumerals(image.record(), Options(1, 1), &t.tree, line);
    // 二 stays; the thin dash has no piece and is gone; the wide pair of
    // strokes spans more than 1.1 mean heights and stays two characters.
    EXPECT_EQ(FirstCodes(line), Codes(1, {"二", "一", "一"}));
    testtree::CheckTree(t.tree);
}

// The ink has three clear strokes and the box is 23 columns wide for 26 rows, within the width
// limit, so the shape is no obstacle to the split. The numeral must come through whole, without
// lost or half-linked nodes.
TEST(CjkLineRulesTest, ExhaustedPoolKeepsTheNumeral) {
    MonoImage image(100, 40);
    image.InkRect(10, 30, 12, 5);
    image.InkRect(20, 30, 22, 5);
    image.InkRect(30, 30, 32, 5);
    PageTree t(3, 3, 0);
    LayoutNode* line = t.Line(t.Group(Box(0, 39, 99, 0)), Box(0, 39, 99, 0));
    t.Char(line, Box(10, 30, 32, 5), Code("三", 1));
    SplitStrokeNumerals(image.record(), Options(1, 1), &t.tree, line);
    EXPECT_EQ(FirstCodes(line), Codes(1, {"三"}));
    testtree::CheckTree(t.tree);
}

// The line holds a tall round glyph between CJK characters and a pair of dots, which other tests
// show being changed, so an unchanged result means that the rules were not applied.
TEST(CjkLineRulesTest, LinesThatPassUnchanged) {
    PageTree t;
    LayoutNode* line = MakeCjkLine(t, 1, {kCjk1, {"o", 24, 26}, {".", 5, 5}, {".", 5, 5}, kCjk2});
    // The flow sits in the upper 16 bits of attr.
    line->attr = uint32_t{kFlowVertical} << 16;
    // A dump of the whole tree also catches changes that the first codes would not show, such as a
    // moved box or an extra node.
    const std::string before = testtree::Dump(t.tree);
    PostProcessLine(MonoImage(10, 10).record(), Options(1, 1), &t.tree, line);
    EXPECT_EQ(testtree::Dump(t.tree), before) << "a vertical line";
}

TEST(CjkLineRulesTest, CommaRules) {
    // A comma raised above its neighbour keeps its reading: its apostrophe
    // class is not among the ones the step admits.
    PageTree t;
    // The comma covers rows 12 to 19 while its left neighbour ends at row 13, so it stands mostly
    // above it. The l is only 8 rows high, no taller than a comma.
    LayoutNode* line = MakeCjkLine(t, 1, {{"a", 14, 14}, {",", 5, 8, 12}, {"b", 14, 26}, {"l", 5, 8}, {" ", 8, 2}});
    LayoutNode* comma = line->child->next;
    const CandidateList commaBefore = comma->cand;
    LayoutNode* l = comma->next->next;
    // Puts the comma third in the list with its own aux and distance values, so the checks below
    // can tell which of them move along with the code.
    l->cand.count = 3;
    l->cand.codes[1] = 'I';
    l->cand.codes[2] = ',';
    l->cand.aux[2] = 7;
    l->cand.dist[2] = 40;
    ApplyCommaRules(1, line);
    EXPECT_EQ(std::memcmp(&comma->cand, &commaBefore, sizeof(CandidateList)), 0);
    EXPECT_EQ(l->cand.codes[0], ',');  // short l before a space
    EXPECT_EQ(l->cand.codes[2], 'l');
    EXPECT_EQ(l->cand.aux[0], 7);
    EXPECT_EQ(l->cand.dist[2], 40);  // distances stay

    // Through the whole pass on a line of rotation 2 the children end in
    // ascending order again.
    PageTree t2;
    LayoutNode* line2 = MakeCjkLine(t2, 1, {kCjk1, {",", 5, 8}, kCjk2});
    PostProcessLine(MonoImage(10, 10).record(), Options(1, 2), &t2.tree, line2);
    EXPECT_EQ(linepost_test::LineText(line2), "###");
    // In a line left in reverse order the first child would have the larger left edge.
    EXPECT_LT(line2->child->box.left, line2->child->next->box.left);

    // The class-checked insertion itself, with a class the mask admits.
    LayoutNode n{};
    n.cand.count = 2;
    n.cand.codes[0] = 'a';
    n.cand.codes[1] = 'b';
    n.cand.dist[1] = 9;
    // b is already in the list with distance 9, so it moves to the front and takes that distance
    // along.
    AddCandidateWithClass(1, &n, kClassLower, 'b');
    EXPECT_EQ(n.cand.codes[0], 'b');
    EXPECT_EQ(n.cand.dist[0], 9);
    // q is not in the list, so it is added: the count grows from 2 to 3 and q enters at the front
    // with distance 0.
    AddCandidateWithClass(1, &n, kClassLower, 'q');
    EXPECT_EQ(n.cand.count, 3);
    EXPECT_EQ(n.cand.codes[0], 'q');
    EXPECT_EQ(n.cand.dist[0], 0);
    AddCandidateWithClass(1, &n, kClassUpper, 'z');  // class refused
    EXPECT_EQ(n.cand.codes[0], 'q');
    EXPECT_EQ(ClassifyBig5Code(Code("中", 1)), kClassIdeograph);
    EXPECT_EQ(ClassifyGbCode(Code("，", 2)), kClassCjkSymbol);
    EXPECT_TRUE(IsZeroOrNumeral(4, Code("十", 4)));
    // The character is a numeral, but its Big5 code is tested as Japanese; the answer depends on
    // the code set, not on the character meant.
    EXPECT_FALSE(IsZeroOrNumeral(3, Code("十", 1)));
}

}  // namespace
