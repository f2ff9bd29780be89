#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/word_gaps.h"
#include "modules/english/english_module.h"
#include "modules/tests/packed_line_image.h"
#include "testkit/packed_dib.h"
#include "testkit/text_render.h"

namespace engine::english {

using module_tests::LineImage;

namespace {

using modules::kLineResultBytes;

testkit::GreyImage Blank(int width, int height, uint8_t level) {
    testkit::GreyImage g;
    g.width = width;
    g.height = height;
    g.pixels.assign(static_cast<size_t>(width) * height, level);
    return g;
}

struct Entry {
    char code;
    int confidence, left, right, top, bottom;
};

std::vector<Entry> Entries(const uint8_t* result) {
    auto i16 = [&](int at) { return static_cast<int16_t>(result[at] | result[at + 1] << 8); };
    std::vector<Entry> out;
    for (int i = 0; i < i16(0); ++i) {
        const int at = 2 + 10 * i;
        out.push_back(
            {static_cast<char>(result[at]), result[at + 1], i16(at + 2), i16(at + 4), i16(at + 6), i16(at + 8)});
    }
    return out;
}

TEST(EnglishLine, QuickBrownFoxInAnEvaluationFace) {
    const auto font = testkit::FindFont("NotoSans-Regular.ttf");
    ASSERT_FALSE(font.empty()) << "fonts missing: run scripts/install-deps";
    const std::string text = "quick brown fox";
    const testkit::RenderedText r = testkit::RenderText(font, text, {32, 8, 128, 0});
    LineImage image(r.grey);
    std::vector<uint8_t> result(6146, 0xEE);
    ASSERT_EQ(EnglishModule::RecognizeLine(result.data(), 7, 1, image.record), 1);
    const std::vector<Entry> entries = Entries(result.data());
    std::string read;
    for (const Entry& e : entries) read += e.code;
    ASSERT_EQ(read, text);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        SCOPED_TRACE(std::string(1, e.code));
        EXPECT_TRUE(e.confidence <= 127 || e.confidence == 255);
        EXPECT_LE(e.top, e.bottom);
        if (e.code == ' ') {
            EXPECT_EQ(e.confidence, 0);
            EXPECT_EQ(e.left, entries[i - 1].right + 1);
            EXPECT_EQ(e.right, entries[i + 1].left - 1);
            continue;
        }
        const testkit::InkBox& box = r.boxes[i];
        EXPECT_LE(std::abs(e.left - box.left), 1);
        EXPECT_LE(std::abs(e.right - box.right), 1);
        EXPECT_LE(std::abs(e.top - box.top), 1);
        EXPECT_LE(std::abs(e.bottom - box.bottom), 1);
    }
}

TEST(EnglishLine, UnusableImagesAreRefusedWithoutTouchingTheResult) {
    struct Case {
        const char* name;
        testkit::GreyImage grey;
        int expected;
    };
    const Case cases[] = {
        {"empty paper", Blank(200, 40, 255), 0},
        {"one pixel of ink", Blank(1, 1, 0), 0},
        {"one pixel of paper", Blank(1, 1, 255), 0},
        {"all black", Blank(300, 40, 0), 1},
        {"extremely wide, empty", Blank(20000, 8, 255), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineImage image(c.grey);
        std::vector<uint8_t> result(6146, 0xEE);
        const int status = EnglishModule::RecognizeLine(result.data(), 7, 1, image.record);
        EXPECT_EQ(status, c.expected);
        if (status == 0) {
            EXPECT_EQ(result[0], 0xEE);
        }
    }
    BITMAPPTR none;
    std::vector<uint8_t> result(6146, 0xEE);
    EXPECT_EQ(EnglishModule::RecognizeLine(result.data(), 7, 1, none), 0);
    EXPECT_EQ(EnglishModule::RecognizeGlyph(result.data(), 0, 7, 1, none), 0);
}

TEST(EnglishLine, ExtremelyWideLineIsCutAt512Entries) {
    // 6,000 bars over 48,000 columns: the node store keeps the first ones
    // it can hold, the line is read and its result cut at 512 entries.
    testkit::GreyImage g = Blank(6000 * 8, 16, 255);
    for (int i = 0; i < 6000; ++i)
        for (int y = 3; y < 13; ++y)
            for (int x = 0; x < 3; ++x) g.pixels[static_cast<size_t>(y) * g.width + i * 8 + x] = 0;
    LineImage image(g);
    std::vector<uint8_t> result(6146, 0xEE);
    ASSERT_EQ(EnglishModule::RecognizeLine(result.data(), 7, 1, image.record), 1);
    EXPECT_EQ(result[0] | result[1] << 8, 512);
    EXPECT_EQ(result[kLineResultBytes], 0xEE);  // nothing written past the entries and their match bytes
}

TEST(EnglishGlyph, SingleGlyphsWithShapeHints) {
    const auto font = testkit::FindFont("Caladea-Regular.ttf");
    ASSERT_FALSE(font.empty());
    for (const char* ch : {"a", "K", "7"}) {
        const testkit::RenderedText r = testkit::RenderText(font, ch, {40, 0, 128, 0});
        // Crop to the ink box.
        const testkit::InkBox& b = r.boxes[0];
        testkit::GreyImage crop = Blank(b.width(), b.height(), 255);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                crop.pixels[static_cast<size_t>(y) * crop.width + x] = r.grey.at(b.left + x, b.top + y);
        LineImage image(crop);
        uint8_t result[16] = {};
        ASSERT_EQ(EnglishModule::RecognizeGlyph(result, 0, 7, 1, image.record), 1);
        EXPECT_GE(result[0], 1);
        EXPECT_EQ(result[1], static_cast<uint8_t>(ch[0])) << ch;
        EXPECT_LE(result[1 + result[0]], 127);
    }
    // Letters only for a small shape: no small-mark class is allowed, so the
    // glyph is rejected as a space.
    LineImage dot(Blank(4, 4, 0));
    uint8_t result[16] = {};
    ASSERT_EQ(EnglishModule::RecognizeGlyph(result, 3, 1, 1, dot.record), 1);
    EXPECT_EQ(result[0], 1);
    EXPECT_EQ(result[1], 32);
    EXPECT_EQ(result[2], 0);
}

}  // namespace
}  // namespace engine::english

namespace engine::modules {
namespace {

// A line image from rows of text, top row first: '#' is ink.
testkit::GreyImage Art(const std::vector<std::string>& rows) {
    testkit::GreyImage g;
    g.width = static_cast<int>(rows[0].size());
    g.height = static_cast<int>(rows.size());
    for (const std::string& r : rows)
        for (char c : r) g.pixels.push_back(c == '#' ? 0 : 255);
    return g;
}

struct Extraction {
    english::LineImage image;
    LayoutTree tree;
    std::vector<uint16_t> labels;
    LabelImage record;
    bool found = false;
    explicit Extraction(const std::vector<std::string>& rows) : image(Art(rows)) {
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        labels.assign(rows.size() * rows[0].size(), 0);
        record.labels = labels.data();
        record.width = static_cast<int32_t>(rows[0].size());
        record.height = static_cast<int32_t>(rows.size());
        found = ExtractComponents(&tree, &record, image.record);
    }
    ~Extraction() { LayoutTree::Destroy(&tree); }
    std::vector<CharNode*> Components() const {
        std::vector<CharNode*> out;
        for (CharNode* c = tree.firstGroup->firstChild->firstChild; c; c = c->next) out.push_back(c);
        return out;
    }
    // Joins the pieces as the line pipeline does, over a line of glyphs of
    // the given size estimates, with the given refinements of part joining.
    void JoinParts(int glyphWidth, int glyphHeight, PartJoining refinements = {}) {
        const int count = static_cast<int>(Components().size());
        LineContext context;
        context.tree = &tree;
        context.line = tree.firstGroup->firstChild;
        context.image = image.record;
        context.glyphWidth = glyphWidth;
        context.glyphHeight = glyphHeight;
        context.partJoining = refinements;
        context.line->left = context.line->bottom = 32767;
        LangModule::SortLineChars(context.tree, context.line);
        LangModule::JoinComponentParts(context, 0, labels.data(), count);
    }
    // Label of a pixel given in the art's coordinates (row 0 the top).
    uint16_t LabelAt(int x, int artRow) const {
        return labels[static_cast<size_t>(record.height - 1 - artRow) * record.width + x];
    }
};

TEST(LineComponents, EightConnectedPiecesAndTheirBoxes) {
    Extraction corner({"..........#.", ".........#..", "#......#####"});
    ASSERT_TRUE(corner.found);
    const auto parts = corner.Components();
    ASSERT_EQ(parts.size(), 2u);  // the lone pixel at the left, then the run touching at corners
    EXPECT_EQ(parts[0]->left, 0);
    EXPECT_EQ(parts[1]->left, 7);
    EXPECT_EQ(parts[1]->right, 11);  // a run that ends with the row closes at the last column
    EXPECT_EQ(parts[1]->top, 2);
    EXPECT_EQ(parts[1]->bottom, 0);
    EXPECT_EQ(parts[1]->pixelCount, 7);

    Extraction u({"#...#", "#...#", "#####"});
    ASSERT_EQ(u.Components().size(), 1u);
    const uint16_t label = u.LabelAt(0, 0);
    EXPECT_NE(label, 0);
    EXPECT_EQ(u.LabelAt(4, 0), label);
    EXPECT_EQ(u.LabelAt(2, 2), label);
    EXPECT_EQ(u.LabelAt(2, 0), 0);

    Extraction blank({".....", "....."});
    EXPECT_FALSE(blank.found);
    EXPECT_TRUE(LayoutTree::IsEmpty(&blank.tree));
}

TEST(LineComponents, FragmentationAndPinholes) {
    LayoutTree tree;
    ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
    CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
    CharNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 9, 95, 0}, 0);
    CharNode* last = nullptr;
    for (int i = 0; i < 10; ++i) last = LayoutTree::InsertChar(&tree, line, last, nullptr, {0, 1, 1, 0}, 0);
    EXPECT_EQ(CheckFragmentation(line), 0);  // 480 >= 480
    LayoutTree::InsertChar(&tree, line, last, nullptr, {0, 1, 1, 0}, 0);
    EXPECT_EQ(CheckFragmentation(line), 1);  // 480 < 528
    LayoutTree::Destroy(&tree);

    // 0 ink: a hole ringed by 8 inks fills, one with 4 stays, the border never changes.
    std::vector<uint8_t> bytes = {
        0, 0, 0, 1, 1, 1,  //
        0, 1, 0, 1, 1, 0,  //
        0, 0, 0, 0, 1, 0,  //
        1, 0, 1, 0, 0, 0,
    };
    FillPinholes(bytes.data(), 6, 4, 6);
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(bytes[10], 1);  // neighbours: 4 ink
    EXPECT_EQ(bytes[18], 1);  // border
}

// A tree with one line of the given boxes (left, top, right, bottom).
struct LineFixture {
    LayoutTree tree;
    CharNode* line = nullptr;
    explicit LineFixture(const std::vector<BoxRect>& boxes) {
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line->left = line->bottom = 32767;
        CharNode* last = nullptr;
        for (const BoxRect& b : boxes) {
            last = LayoutTree::InsertChar(&tree, line, last, nullptr, b, 0);
            last->pixelCount = (b.right - b.left + 1) * (b.top - b.bottom + 1);
        }
        LangModule::SortLineChars(&tree, line);
    }
    ~LineFixture() { LayoutTree::Destroy(&tree); }
    // A recognition context over this line with the given glyph estimates.
    LineContext Context(LangModule* module, int glyphWidth, int glyphHeight) {
        LineContext context;
        context.module = module;
        context.tree = &tree;
        context.line = line;
        context.glyphWidth = glyphWidth;
        context.glyphHeight = glyphHeight;
        return context;
    }
    int Count() const {
        int n = 0;
        for (CharNode* c = line->firstChild; c; c = c->next) ++n;
        return n;
    }
    // The line's nodes as 's' for a word space and 'g' for anything else.
    std::string Spaces() const {
        std::string marks;
        for (const CharNode* n = line->firstChild; n; n = n->next) marks += n->space ? 's' : 'g';
        return marks;
    }
    // Puts the module's word spaces into the line (glyphs about 10 wide and
    // 20 high) and gives it as Spaces() does.
    std::string InsertSpaces(LangModule& module, const LineConditions& conditions = {}) {
        LineContext context = Context(&module, 10, 20);
        context.conditions = conditions;
        EXPECT_TRUE(module.InsertWordSpaces(context));
        return Spaces();
    }
};

// The line's last small bit stays beside a letter broken in two when the
// piece before the nearer one has ink on its rows: the full stop after a
// faint "y" whose arms end above it ("journey." at 12 pixels). Inside the
// line, or beside nothing, such a bit is debris; so is the full stop in the
// glyph trainer's earlier cut, which its committed tables were trained on.
TEST(LineComponents, DebrisBesideABrokenLetter) {
    const std::vector<std::string> stemAndY = {
        "                    ",  //
        "                    ",  //
        "##                  ",  //
        "##                  ",  //
        "##                  ",  //
        "##                  ",  //
        "##   ##    ##       ",  //
        "##    ##  ##        ",  //
        "##     ####         ",  //
        "##      ##          ",  //
        "##                  ",  //
        "##                  ",  //
        "##                  ",  //
        "##      ##          ",  //
        "##     ##           ",  //
        "##    ##            ",  //
        "     ##             ",  //
        "    ##              ",  //
        "                    ",  //
    };
    const struct {
        const char* reason;
        int row;               // the top row of a 3 x 3 bit at columns 13-15
        bool markAfter, kept;  // markAfter: a raised mark ends the line instead
        bool refined = true;   // false: cut as the glyph trainer cuts its lines
    } cases[] = {
        {"full stop on the baseline at the line's end", 13, false, true},
        {"the same bit inside the line", 13, true, false},
        {"bit in the empty rows between the pieces", 10, false, false},
        {"full stop at the line's end, the trainer's earlier cut", 13, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> rows = stemAndY;
        for (int y = c.row; y < c.row + 3; ++y) rows[y].replace(13, 3, "###");
        if (c.markAfter)
            for (int y = 6; y <= 9; ++y) rows[y].replace(18, 2, "##");
        Extraction line(rows);
        ASSERT_TRUE(line.found);
        line.JoinParts(9, 14, c.refined ? PartJoining{} : PartJoining{.lastBitAfterBrokenLetter = false});
        bool bitKept = false;
        for (const CharNode* part : line.Components()) bitKept = bitKept || part->left == 13;
        EXPECT_EQ(bitKept, c.kept);
    }
}

// The dot of a "j" whose hook reaches back under the letter before it:
// the box is as wide as a glyph, the stem under the dot is narrow. A dot
// over the stem's top joins it, as the dot of an "i" joins its stem; a mark
// elsewhere over the hook, or one wider than a dot, stays a part of its own,
// and so does the dot in the glyph trainer's earlier cut.
TEST(LineComponents, DotOverTheStemOfAHookedJ) {
    const std::vector<std::string> nAndJ = {
        "                      ",  //
        "                      ",  // rows 1-2: the mark
        "                      ",  //
        "                      ",  //
        "                      ",  //
        "                      ",  //
        "#####      ##         ",  //
        "##  ##     ##         ",  //
        "##  ##     ##         ",  //
        "##  ##     ##         ",  //
        "##  ##     ##         ",  //
        "##  ##     ##         ",  //
        "##  ##     ##         ",  //
        "##  ##     ##         ",  //
        "           ##         ",  //
        "           ##         ",  //
        "    ##    ##          ",  //
        "     ######           ",  //
        "                      ",  //
    };
    const struct {
        const char* reason;
        int left, width;  // the mark's columns
        bool joined;
        bool refined = true;  // false: cut as the glyph trainer cuts its lines
    } cases[] = {
        {"dot over the stem", 11, 2, true},
        {"dot over the hook, left of the stem", 7, 2, false},
        {"bar wider than a dot over the stem", 10, 4, false},
        {"dot over the stem, the trainer's earlier cut", 11, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> rows = nAndJ;
        for (int y = 1; y <= 2; ++y) rows[y].replace(c.left, c.width, std::string(c.width, '#'));
        Extraction line(rows);
        ASSERT_TRUE(line.found);
        line.JoinParts(9, 14, c.refined ? PartJoining{} : PartJoining{.dotOverStem = false});
        EXPECT_EQ(line.LabelAt(c.left, 1) == line.LabelAt(11, 10), c.joined);
    }
}

// The parts of a colon, a semicolon and a question mark stand farther apart
// than the dot of an "i" over its stem: a semicolon's dot a small letter's
// height above its comma, the dot under a question mark as tall as the
// capitals a quarter of the glyph height below its hook. They join when the
// lower part stands on the line's foot and the upper clear of it; a dot a
// third of the glyph height below the hook stays apart, and the glyph
// trainer's earlier cut keeps the parts apart as it always did.
TEST(LineComponents, PartsOfMarksStandingApart) {
    // A stem and an "n" give the line's foot (row 15); the mark stands at
    // columns 11-17.
    std::vector<std::string> letters(21, std::string(20, ' '));
    for (int y = 2; y <= 15; ++y) letters[y].replace(0, 2, "##");
    letters[7].replace(3, 6, "######");
    for (int y = 8; y <= 15; ++y) letters[y].replace(3, 6, "##  ##");
    struct Piece {
        int left, top;
        std::vector<std::string> rows;
    };
    const Piece dot{13, 7, {"##", "##"}};
    const Piece comma{13, 14, {"####", "####", "####", " ###", " ## ", "##  "}};
    const Piece hook{
        11, 2, {" ##### ", "##   ##", "     ##", "    ## ", "   ##  ", "   ##  ", "   ##  ", "   ##  ", "   ##  "}};
    const Piece footDot{14, 14, {"##", "##"}};
    const struct {
        const char* reason;
        std::vector<Piece> pieces;
        bool joined;
        bool refined = true;  // false: cut as the glyph trainer cuts its lines
    } cases[] = {
        {"semicolon: dot over a comma hanging below the foot", {dot, comma}, true},
        {"semicolon, the trainer's earlier cut", {dot, comma}, false, false},
        {"question mark: dot a quarter of the glyph height under its hook", {hook, footDot}, true},
        {"question mark, the trainer's earlier cut", {hook, footDot}, false, false},
        {"dot a third of the glyph height under the hook", {Piece{11, 1, hook.rows}, footDot}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> rows = letters;
        for (const Piece& piece : c.pieces)
            for (size_t y = 0; y < piece.rows.size(); ++y)
                for (size_t x = 0; x < piece.rows[y].size(); ++x)
                    if (piece.rows[y][x] == '#') rows[piece.top + y][piece.left + x] = '#';
        Extraction line(rows);
        ASSERT_TRUE(line.found);
        line.JoinParts(9, 13, c.refined ? PartJoining{} : PartJoining{.markPartsApart = false});
        const Piece& upper = c.pieces[0];
        const Piece& lower = c.pieces[1];
        const int upperX = upper.left + static_cast<int>(upper.rows.back().find('#'));
        const int lowerX = lower.left + static_cast<int>(lower.rows.front().find('#'));
        EXPECT_EQ(line.LabelAt(upperX, upper.top + static_cast<int>(upper.rows.size()) - 1) ==
                      line.LabelAt(lowerX, lower.top),
                  c.joined);
    }
}

// A full stop or comma after a "y" of small hinted type stands a column
// from the arm that reaches over it, on the line's foot while the letter
// hangs a quarter of a glyph below it: measured from the line's foot, not
// the letter's tail, it stays a mark of its own, as a stop under the arm of
// an "r" does. A comma hanging below the foot may be half a glyph tall and
// reach under the arm with white over its columns past the letter. The
// glyph trainer's earlier cut joins the stop as it always did.
TEST(LineComponents, StopAfterALetterHangingBelowTheLine) {
    // A stem and an "n" stand on the line's foot (row 15); the "y" at
    // columns 10-20 hangs to row 19, its right arm reaching column 20.
    const std::vector<std::string> letters = {
        "                      ",  //
        "                      ",  //
        "##                    ",  //
        "##                    ",  //
        "##                    ",  //
        "##                    ",  //
        "##                    ",  //
        "##                    ",  //
        "## ######  ##      ## ",  //
        "## ##  ##   ##    ##  ",  //
        "## ##  ##   ##   ##   ",  //
        "## ##  ##    ## ##    ",  //
        "## ##  ##    ####     ",  //
        "## ##  ##     ###     ",  //
        "## ##  ##     ##      ",  //
        "## ##  ##    ##       ",  //
        "             ##       ",  //
        "            ##        ",  //
        "           ##         ",  //
        "          ##          ",  //
        "                      ",  //
    };
    struct Piece {
        int left, top;
        std::vector<std::string> rows;
    };
    const struct {
        const char* reason;
        Piece mark;
        bool apart;
        bool refined = true;  // false: cut as the glyph trainer cuts its lines
    } cases[] = {
        {"full stop on the foot under the arm", {19, 13, {"##", "##", "##"}}, true},
        {"comma hanging below the foot, reaching past the arm", {20, 13, {"##", "##", "##", " #", "# "}}, true},
        {"full stop, the trainer's earlier cut", {19, 13, {"##", "##", "##"}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> rows = letters;
        for (size_t y = 0; y < c.mark.rows.size(); ++y)
            for (size_t x = 0; x < c.mark.rows[y].size(); ++x)
                if (c.mark.rows[y][x] == '#') rows[c.mark.top + y][c.mark.left + x] = '#';
        Extraction line(rows);
        ASSERT_TRUE(line.found);
        line.JoinParts(9, 14, c.refined ? PartJoining{} : PartJoining{.markUnderOverhang = false});
        const int markX = c.mark.left + static_cast<int>(c.mark.rows.front().find('#'));
        EXPECT_EQ(line.LabelAt(markX, c.mark.top) != line.LabelAt(11, 8), c.apart);
    }
}

TEST(LineComponents, SortingSpecksAndStrayBands) {
    LineFixture sorted({{40, 30, 49, 10}, {0, 30, 9, 10}, {20, 30, 29, 10}});
    EXPECT_EQ(sorted.line->firstChild->left, 0);
    EXPECT_EQ(sorted.line->firstChild->next->left, 20);
    EXPECT_EQ(sorted.line->left, 0);
    EXPECT_EQ(sorted.line->right, 49);
    EXPECT_EQ(sorted.line->bottom, 10);

    for (int count : {200, 201}) {
        std::vector<BoxRect> boxes;
        for (int i = 0; i < count; ++i)
            boxes.push_back(i % 2 ? BoxRect{static_cast<int16_t>(10 * i), 4, static_cast<int16_t>(10 * i + 3), 1}
                                  : BoxRect{static_cast<int16_t>(10 * i), 20, static_cast<int16_t>(10 * i + 5), 1});
        LineFixture specks(boxes);
        int n = 0;
        LangModule::DropSpecks(&specks.tree, specks.line, &n);
        EXPECT_EQ(n, count);
        EXPECT_EQ(specks.Count(), count == 200 ? 200 : 101);
    }

    // A rule under the letters, two empty rows below them: released; the letters stay.
    LineFixture band({{0, 1, 127, 0}, {10, 30, 19, 10}, {40, 30, 49, 10}, {90, 30, 99, 10}});
    LineContext bandContext = band.Context(nullptr, 10, 20);
    EXPECT_TRUE(LangModule::RemoveStrayBands(bandContext, 5));
    EXPECT_EQ(band.Count(), 3);
    EXPECT_EQ(band.line->firstChild->left, 10);
}

// A strip of x-height letters whose one tall thing is the dot of an "i":
// the band pass took the dot for the foot of the line above ("in" read "m",
// "is" read "ls"). The reading path spares a dot over a stem; the trainer's
// cut, and a blob over no stem, are released as before.
TEST(LineComponents, StrayBandsSpareTheDotOverAStem) {
    // Letters on rows 10-30, a stem at columns 40-43; the upper part 6 empty
    // rows above them.
    struct Case {
        const char* reason;
        BoxRect upper;
        bool spareDots;
        bool kept;
    } cases[] = {
        {"dot over the stem, reading path", {40, 41, 43, 37}, true, true},
        {"dot over the stem, trainer's cut", {40, 41, 43, 37}, false, false},
        {"a blob over no stem", {50, 41, 53, 37}, true, false},
        {"a bar wider than half a letter's height", {30, 41, 53, 37}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        LineFixture line({{0, 30, 9, 10}, {20, 30, 29, 10}, {40, 30, 43, 10}, c.upper, {60, 30, 69, 10}});
        LineContext context = line.Context(nullptr, 10, 20);
        EXPECT_TRUE(LangModule::RemoveStrayBands(context, 5, c.spareDots));
        EXPECT_EQ(line.Count(), c.kept ? 5 : 4);
        bool upperThere = false;
        for (const CharNode* n = line.line->firstChild; n; n = n->next) upperThere |= n->bottom == 37;
        EXPECT_EQ(upperThere, c.kept);
    }
}

TEST(LineNoise, EndsSpacesAndLowConfidence) {
    LangModule& module = english::EnglishModule::State();
    constexpr uint16_t k1 = 53, k2 = 54, k3 = 55, k4 = 56, kDash = 74, kA = 26;
    const uint16_t kColon = ClassWithCode(module.description, ':'), kDollar = ClassWithCode(module.description, '$'),
                   kStop = ClassWithCode(module.description, '.');
    struct Glyph {
        int16_t left, right;
        uint16_t cls;
        uint16_t distance;
        bool space;
        uint16_t flags = 0;
        bool keptByRules = true;  // the shape rules' keep mark
    };
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        std::string kept;  // one letter a glyph: g glyph, s space
    };
    const uint16_t kAmpersand = ClassWithCode(module.description, '&'),
                   kQuestion = ClassWithCode(module.description, '?'),
                   kApostrophe = ClassWithCode(module.description, '\'');
    // Height estimate 30: a space narrower than 15 columns between "1" and "2" goes.
    const Case cases[] = {
        // A smudge inside a word read as a mark, poorly: it goes; a poor
        // full stop inside "a.m." stays.
        {"poor mark inside a word",
         {{0, 9, kA, 1000, false}, {10, 19, kAmpersand, 2600, false}, {20, 29, kA, 1000, false}},
         "gg"},
        {"poor full stop inside a word",
         {{0, 9, kA, 1000, false}, {10, 13, kStop, 2600, false, 16 | 256}, {20, 29, kA, 1000, false}},
         "ggg"},
        // A line that cannot be read (median distance 2,000) loses the
        // marks recognised no better than 1,900 and keeps its letters and
        // digits however poorly they read.
        {"unreadable line",
         {{0, 9, kA, 2100, false},
          {10, 19, kAmpersand, 2300, false},
          {20, 29, 0, 4112, true},
          {30, 39, kA, 1800, false},
          {40, 49, kA, 2000, false},
          {50, 59, k2, 1950, false},
          {60, 69, kAmpersand, 1500, false}},
         "gsgggg"},
        // Its poor mark at the start goes, and the space after it.
        {"unreadable line, poor mark first",
         {{0, 9, kAmpersand, 2300, false},
          {10, 19, 0, 4112, true},
          {20, 29, kA, 2100, false},
          {30, 39, kA, 2000, false},
          {40, 49, kA, 1800, false}},
         "ggg"},
        {"poor first glyph", {{0, 9, kA, 3400, false}, {20, 29, kA, 1000, false}, {40, 49, kA, 1000, false}}, "gg"},
        {"trailing dash after a space",
         {{0, 9, kA, 1000, false}, {20, 29, kA, 1000, false}, {30, 39, 0, 4112, true}, {40, 49, kDash, 2000, false}},
         "gg"},
        {"narrow space between 1 and 2",
         {{0, 9, kA, 1000, false}, {20, 29, k1, 1000, false}, {30, 39, 0, 4112, true}, {40, 49, k2, 1000, false}},
         "ggg"},
        {"narrow space between 3 and 4",
         {{0, 9, kA, 1000, false}, {20, 29, k3, 1000, false}, {30, 39, 0, 4112, true}, {40, 49, k4, 1000, false}},
         "ggsg"},
        // A poorly read figure at the end that the shape rules did not keep
        // closes the number before it (an old-style "2" of a face never
        // trained on); after a letter or a space it goes.
        {"poor figure closing a number",
         {{0, 9, kA, 1000, false}, {20, 29, k1, 1000, false}, {31, 40, k2, 2450, false, 0, false}},
         "ggg"},
        {"poor figure after a letter",
         {{0, 9, kA, 1000, false}, {20, 29, kA, 1000, false}, {31, 40, k2, 2450, false, 0, false}},
         "gg"},
        {"poor figure after a space",
         {{0, 9, kA, 1000, false},
          {20, 29, k1, 1000, false},
          {30, 39, 0, 4112, true},
          {50, 59, k2, 2450, false, 0, false}},
         "gg"},
        // A poorly recognised full stop at the end: kept where a full stop
        // sits (small, on the baseline, right after a word).
        {"full stop on the baseline after a word",
         {{0, 9, kA, 1000, false}, {20, 29, kA, 1000, false}, {31, 34, kStop, 2630, false, 16 | 256}},
         "ggg"},
        {"full stop without a place",
         {{0, 9, kA, 1000, false}, {20, 29, kA, 1000, false}, {31, 34, kStop, 2630, false}},
         "gg"},
        {"full stop on the baseline after a space",
         {{0, 9, kA, 1000, false}, {20, 29, 0, 4112, true}, {31, 34, kStop, 2630, false, 16 | 256}},
         "g"},
        // So is a poorly read "?" standing where one stands; one with a
        // speck's place, or after a space, goes.
        {"question mark in its place after a word",
         {{0, 9, kA, 1000, false}, {20, 29, kA, 1000, false}, {31, 38, kQuestion, 2584, false, 4}},
         "ggg"},
        {"question mark in a speck's place",
         {{0, 9, kA, 1000, false}, {20, 29, kA, 1000, false}, {31, 38, kQuestion, 2584, false, 16 | 256}},
         "gg"},
        {"question mark in its place after a space",
         {{0, 9, kA, 1000, false}, {20, 29, 0, 4112, true}, {31, 38, kQuestion, 2584, false, 4}},
         "g"},
        // A space after the apostrophe of a word is a word gap only when it
        // is as wide as one ("boys' toys", not "don' t").
        {"narrow space after a word's apostrophe",
         {{0, 9, kA, 1000, false},
          {12, 15, kApostrophe, 1000, false},
          {16, 19, 0, 4112, true},
          {20, 29, kA, 1000, false}},
         "ggg"},
        {"word gap after a word's apostrophe",
         {{0, 9, kA, 1000, false},
          {12, 15, kApostrophe, 1000, false},
          {16, 27, 0, 4112, true},
          {28, 37, kA, 1000, false}},
         "ggsg"},
        {"narrow space between a colon and a dollar sign",
         {{0, 9, kA, 1000, false},
          {20, 29, kColon, 1000, false},
          {30, 39, 0, 4112, true},
          {40, 49, kDollar, 1000, false}},
         "ggsg"},
        {"narrow space between a colon and a full stop",
         {{0, 9, kA, 1000, false},
          {20, 29, kColon, 1000, false},
          {30, 39, 0, 4112, true},
          {40, 49, kStop, 1000, false}},
         "ggg"},
        // A "." or "-" that opens a word (".deb", "-i", "-5") keeps a wide
        // space before it; a narrow one, or one before a mark followed by a
        // space, goes.
        {"wide space before a full stop that opens a word",
         {{0, 9, kA, 1000, false},
          {20, 29, kA, 1000, false},
          {30, 39, 0, 4112, true},
          {40, 43, kStop, 1000, false},
          {46, 55, kA, 1000, false}},
         "ggsgg"},
        {"narrow space before a full stop that opens a word",
         {{0, 9, kA, 1000, false},
          {20, 29, kA, 1000, false},
          {30, 36, 0, 4112, true},
          {37, 40, kStop, 1000, false},
          {43, 52, kA, 1000, false}},
         "gggg"},
        {"wide space before a dash that opens a number",
         {{0, 9, kA, 1000, false},
          {20, 29, kA, 1000, false},
          {30, 39, 0, 4112, true},
          {40, 49, kDash, 1000, false},
          {52, 61, k4, 1000, false}},
         "ggsgg"},
        {"wide spaces around a dash between words stay",
         {{0, 9, kA, 1000, false},
          {20, 29, kA, 1000, false},
          {30, 39, 0, 4112, true},
          {40, 49, kDash, 1000, false},
          {50, 59, 0, 4112, true},
          {60, 69, kA, 1000, false}},
         "ggsgsg"},
        // A "?" overhangs its foot, so the ink before its dot leaves a
        // gap where its box nearly touches the word; a space typed before
        // it is as wide as a word gap.
        {"narrow space before a question mark",
         {{0, 9, kA, 1000, false},
          {20, 29, kA, 1000, false},
          {30, 33, 0, 4112, true},
          {34, 43, kQuestion, 1000, false}},
         "ggg"},
        {"wide space before a question mark",
         {{0, 9, kA, 1000, false},
          {20, 29, kA, 1000, false},
          {30, 39, 0, 4112, true},
          {40, 49, kQuestion, 1000, false}},
         "ggsg"},
        {"a narrow space after a dash: both go",
         {{0, 9, kA, 1000, false},
          {20, 29, kA, 1000, false},
          {30, 39, 0, 4112, true},
          {40, 49, kDash, 1000, false},
          {50, 53, 0, 4112, true},
          {54, 63, kA, 1000, false}},
         "gggg"},
    };
    // The character limit of the line's word spaces: 6 columns.
    module.charGapLimit = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoxRect> boxes;
        // An apostrophe stands above the small letters.
        for (const Glyph& g : c.glyphs)
            boxes.push_back(g.cls == kApostrophe ? BoxRect{g.left, 38, g.right, 30} : BoxRect{g.left, 30, g.right, 1});
        LineFixture fixture(boxes);
        CharNode* node = fixture.line->firstChild;
        for (const Glyph& g : c.glyphs) {
            node->classes[0] = g.cls;
            node->distances[0] = g.distance;
            node->candidateCount = 1;
            node->space = g.space;
            node->positionSource = 128;
            node->positionFlags = g.flags;
            node->keepMark = g.keptByRules ? 1 : 0;
            node = node->next;
        }
        LineContext context = fixture.Context(&module, 20, 30);
        RemoveNoiseNodes(context);
        EXPECT_EQ(fixture.Spaces(), c.kept);
    }
}

// The last judgement of a read line (codes by now): a line whose glyphs read
// poorly and cover less than half of it, or are half marks, is unreadable:
// it keeps its letters, digits and plain punctuation, and every poorly read
// glyph of its result has the lowest confidence (one read well keeps its
// own), its own match given after the entries. Lines read well, or poorly
// but whole, keep every glyph and its own confidence.
TEST(LineReading, UnreadableLineGivesFewCharactersOfTheLowestConfidence) {
    LangModule& module = english::EnglishModule::State();
    struct Glyph {
        int16_t left, right;
        char code;  // ' ' a space
        uint16_t distance;
    };
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        bool unreadable;
        std::string kept;
    };
    const Case cases[] = {
        {"glyphs over a third of the line, read poorly",
         {{0, 9, 'W', 1600}, {40, 49, '@', 1650}, {50, 59, ' ', 0}, {60, 69, 'x', 1200}, {90, 93, '.', 1700}},
         true,
         "W x."},
        {"a string of marks read poorly",
         {{0, 9, '%', 1600}, {10, 19, 'e', 1500}, {20, 29, '#', 1700}, {30, 39, '\'', 1550}, {40, 49, '"', 1800}},
         true,
         "e'"},
        {"glyphs over a third of the line, read well",
         {{0, 9, 'W', 1100}, {40, 49, '@', 1200}, {50, 59, ' ', 0}, {60, 69, 'x', 1000}, {90, 93, '.', 1300}},
         false,
         "W@ x."},
        {"the whole line read poorly",
         {{0, 9, 'W', 1600}, {10, 19, 'a', 1650}, {20, 29, ' ', 0}, {30, 39, 'x', 1500}, {40, 43, '.', 1700}},
         false,
         "Wa x."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoxRect> boxes;
        for (const Glyph& g : c.glyphs) boxes.push_back({g.left, 30, g.right, 1});
        LineFixture fixture(boxes);
        CharNode* node = fixture.line->firstChild;
        for (const Glyph& g : c.glyphs) {
            node->space = g.code == ' ';
            node->classes[0] = node->space ? 0 : static_cast<uint8_t>(g.code);
            node->distances[0] = g.distance;
            node->candidateCount = 1;
            node = node->next;
        }
        LineContext context = fixture.Context(&module, 10, 30);
        JudgeLineReading(context);
        EXPECT_EQ(context.unreadable, c.unreadable);
        std::vector<uint8_t> result(kLineResultBytes, 0);
        WriteLineResult(result.data(), fixture.line, 31, context.unreadable);
        std::string text;
        for (int i = 0; i < result[0]; ++i) {
            const uint8_t* entry = result.data() + 2 + kLineEntryBytes * i;
            text += static_cast<char>(entry[0]);
            const int16_t left = static_cast<int16_t>(entry[2] | entry[3] << 8);
            uint16_t distance = 0;
            for (const Glyph& g : c.glyphs)
                if (g.left == left) distance = g.distance;
            // After the entries, each glyph's own match where its entry
            // gives the lowest confidence.
            const uint8_t match = result[2 + kLineEntryBytes * result[0] + i];
            if (entry[0] == ' ') {
                EXPECT_EQ(entry[1], 0);
                EXPECT_EQ(match, 0);
            } else if (std::strchr(c.kept.c_str(), entry[0]) != nullptr) {
                const bool lowered = c.unreadable && distance >= kPoorLineDistance;
                EXPECT_EQ(entry[1], lowered ? 255 : distance >> 5) << text;
                EXPECT_EQ(match, lowered ? (distance >> 5) + 1 : 0) << text;
            }
        }
        EXPECT_EQ(text, c.kept);
    }

    // The noise pass finds a line of median distance 1,700 or more
    // unreadable before its poorest glyphs go.
    for (const uint16_t distance : {uint16_t{1000}, uint16_t{2000}}) {
        LineFixture fixture({{0, 9, 20, 1}, {12, 21, 20, 1}, {24, 33, 20, 1}});
        for (CharNode* n = fixture.line->firstChild; n; n = n->next) {
            n->classes[0] = 0;  // a
            n->distances[0] = static_cast<uint16_t>(distance - 50 + 50 * (n->left / 12));
            n->candidateCount = 1;
        }
        LineContext context = fixture.Context(&module, 10, 20);
        RemoveNoiseNodes(context);
        EXPECT_EQ(context.unreadable, distance >= 1700) << distance;
    }
}

// A poorly read line whose letters repeat as near copies of one another is
// clean print of a face the classifier knows badly, not noise: it is not
// unreadable and keeps its poorest letters. Copies that noise has made
// differ, or too few copies, leave the line unreadable.
TEST(LineNoise, CopiesOfPrintedLettersAreNoNoise) {
    LangModule& module = english::EnglishModule::State();
    constexpr int kW = 10, kH = 20;
    // A ring ten columns wide, rows from the bottom; `flips` pixels of a
    // copy turned (ink to paper and back) from `seed` on.
    const auto ring = [&](int flips, int seed) {
        std::vector<uint8_t> bits(kW * kH, 255);
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW; ++c)
                if (r < 3 || r >= kH - 3 || c < 3 || c >= kW - 3) bits[r * kW + c] = 0;
        for (int i = 0; i < flips; ++i) {
            const int at = (seed * 37 + i * 53) % (kW * kH);
            bits[at] = bits[at] == 0 ? 255 : 0;
        }
        return bits;
    };
    struct Case {
        const char* name;
        int copies;  // glyphs that are copies of the ring, the others each its own shape
        int flips;   // pixels each copy differs in
        bool unreadable;
    };
    const Case cases[] = {
        {"six exact copies of seven", 6, 0, false},
        {"copies differing by an edge pixel", 6, 1, false},
        {"copies that noise made differ", 6, 30, true},
        {"two copies of seven", 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BoxRect> boxes;
        for (int i = 0; i < 7; ++i)
            boxes.push_back({static_cast<int16_t>(12 * i), kH, static_cast<int16_t>(12 * i + kW - 1), 1});
        LineFixture fixture(boxes);
        int i = 0;
        for (CharNode* n = fixture.line->firstChild; n; n = n->next, ++i) {
            // Median 1,900: letters at 1,900 and over, kept either way.
            n->classes[0] = 0;  // a
            n->distances[0] = static_cast<uint16_t>(1750 + 50 * i);
            n->candidateCount = 1;
            const std::vector<uint8_t> bits = i < c.copies ? ring(c.flips, i) : ring(25 + 7 * i, 100 + i);
            n->bitmap = static_cast<uint8_t*>(std::malloc(bits.size()));
            std::memcpy(n->bitmap, bits.data(), bits.size());
        }
        LineContext context = fixture.Context(&module, kW, kH);
        RemoveNoiseNodes(context);
        EXPECT_EQ(context.unreadable, c.unreadable);
        EXPECT_EQ(fixture.Count(), 7);
    }
}

TEST(LineWordSpaces, WideGapGetsASpaceNarrowOnesDoNot) {
    LangModule& module = english::EnglishModule::State();
    std::vector<BoxRect> boxes;
    for (int16_t left : {0, 13, 26, 39, 69, 82, 95}) boxes.push_back({left, 20, static_cast<int16_t>(left + 9), 1});
    LineFixture fixture(boxes);
    for (CharNode* n = fixture.line->firstChild; n; n = n->next) {
        n->classes[0] = 0;  // a
        n->distances[0] = 1000;
        n->candidateCount = 1;
    }
    const std::string kept = fixture.InsertSpaces(module);
    EXPECT_EQ(kept, "ggggsggg");
    const CharNode* space = fixture.line->firstChild->next->next->next->next;
    EXPECT_EQ(space->left, 49);
    EXPECT_EQ(space->right, 68);
    EXPECT_GE(module.charGapLimit, 4);
    EXPECT_LT(module.charGapLimit, 30);
}

// After a colon the gap before a letter is measured between their ink in
// the rows both hold: a "J" whose hook reaches back under the colon starts a
// word; a letter whose ink starts at its box, as near, does not.
TEST(LineWordSpaces, ColonBeforeAHookedLetterEndsTheWord) {
    using modules::line_support::NewNodeBitmap;
    using modules::line_support::SetNodeBitmap;
    LangModule& module = english::EnglishModule::State();
    const uint16_t kSmallA = ClassWithCode(module.description, 'a'), kColon = ClassWithCode(module.description, ':'),
                   kJ = ClassWithCode(module.description, 'J');
    for (const bool hook : {true, false}) {
        SCOPED_TRACE(hook ? "hooked J" : "plain J");
        // Rows 5-24 hold the letters; the J's hook fills rows 1-4 of its box.
        std::vector<BoxRect> boxes;
        for (int16_t left : {0, 13, 26, 39, 52}) boxes.push_back({left, 24, static_cast<int16_t>(left + 9), 5});
        boxes.push_back({65, 15, 67, 5});
        boxes.push_back({72, 24, 81, 1});
        for (int16_t left : {85, 98, 111}) boxes.push_back({left, 24, static_cast<int16_t>(left + 9), 5});
        LineFixture fixture(boxes);
        for (CharNode* n = fixture.line->firstChild; n; n = n->next) {
            const int w = n->right - n->left + 1, h = n->top - n->bottom + 1;
            auto bitmap = NewNodeBitmap(static_cast<size_t>(w) * h, 0);
            n->classes[0] = kSmallA;
            if (n->left == 65) {
                n->classes[0] = kColon;
                for (int r = 3; r < 8; ++r) std::memset(bitmap.get() + r * w, 255, static_cast<size_t>(w));
            } else if (n->left == 72) {
                n->classes[0] = kJ;
                // Hooked: the stem in the last three columns above the
                // hook's rows, which run across the box. Plain: ink across
                // the box in every row.
                for (int r = 4; hook && r < h; ++r) std::memset(bitmap.get() + r * w, 255, 7);
            }
            SetNodeBitmap(n, std::move(bitmap));
            n->distances[0] = 1000;
            n->candidateCount = 1;
        }
        const std::string kept = fixture.InsertSpaces(module);
        EXPECT_EQ(kept, hook ? "ggggggsgggg" : "gggggggggg");
    }
}

// A descender reaching back under the letter before ("ry packages") brings
// the boxes closer than their ink: a gap whose ink lies the word limit apart
// in the rows both hold separates words; the same box gap with ink up to the
// box's edge stays inside the word, and so does a letter gap whose glyphs
// reach that close within those rows on rows of their own (the foot of an
// "A" under the top of a "v", set without kerning).
TEST(LineWordSpaces, InkApartBehindADescender) {
    using modules::line_support::NewNodeBitmap;
    using modules::line_support::SetNodeBitmap;
    LangModule& module = english::EnglishModule::State();
    const uint16_t kSmallA = ClassWithCode(module.description, 'a'), kP = ClassWithCode(module.description, 'p');
    enum class Shape { kTail, kInkAtEdge, kFootUnderTop };
    struct Case {
        const char* name;
        Shape shape;
        const char* kept;
    } const cases[] = {
        {"descender reaching back", Shape::kTail, "gggggsgggggsgggggsgggggsgggggsggggg"},
        {"ink at the box edge", Shape::kInkAtEdge, "gggggsgggggsggggggggggsgggggsggggg"},
        {"foot under the next glyph's top", Shape::kFootUnderTop, "gggggsgggggsggggggggggsgggggsggggg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Six words of five letters (gaps of 2 inside, 12 between); the
        // fourth word's "p" stands 6 columns after the third's last letter
        // (2, a letter gap, where a foot reaches under its top).
        std::vector<BoxRect> boxes;
        int16_t left = 0;
        for (int word = 0; word < 6; ++word) {
            for (int letter = 0; letter < 5; ++letter) {
                const bool p = word == 3 && letter == 0;
                // Where a foot reaches under the next glyph's top, the letter
                // with the foot is as wide as the "p".
                const bool foot = c.shape == Shape::kFootUnderTop && word == 2 && letter == 4;
                const int16_t width = p || foot ? 16 : 10;
                boxes.push_back({left, 24, static_cast<int16_t>(left + width - 1), static_cast<int16_t>(p ? 1 : 5)});
                const int closeGap = c.shape == Shape::kFootUnderTop ? 2 : 6;
                left = static_cast<int16_t>(left + width + (letter < 4 ? 2 : word == 2 ? closeGap : 12));
            }
        }
        LineFixture fixture(boxes);
        int index = 0;
        for (CharNode* n = fixture.line->firstChild; n; n = n->next, ++index) {
            const int w = n->right - n->left + 1, h = n->top - n->bottom + 1;
            auto bitmap = NewNodeBitmap(static_cast<size_t>(w) * h, 0);
            n->classes[0] = kSmallA;
            if (h > 20) {
                n->classes[0] = kP;
                if (c.shape == Shape::kTail) {
                    // The body in the last ten columns above the tail's rows.
                    for (int r = 4; r < h; ++r) std::memset(bitmap.get() + r * w, 255, 6);
                } else if (c.shape == Shape::kFootUnderTop) {
                    // Ink in the first twelve columns only in the top three rows.
                    for (int r = 0; r < h - 3; ++r) std::memset(bitmap.get() + r * w, 255, 12);
                }
            } else if (c.shape == Shape::kFootUnderTop && index == 14) {
                // The letter before: ink in its last twelve columns only in its
                // three lowest rows.
                for (int r = 3; r < h; ++r) std::memset(bitmap.get() + r * w + w - 12, 255, 12);
            }
            SetNodeBitmap(n, std::move(bitmap));
            n->distances[0] = 1000;
            n->candidateCount = 1;
        }
        // Glyphs of large text: the small-text ink measures stay out.
        LineContext context = fixture.Context(&module, kSmallTextWidth, 20);
        ASSERT_TRUE(module.InsertWordSpaces(context));
        std::string kept;
        for (CharNode* n = fixture.line->firstChild; n; n = n->next) kept += n->space ? 's' : 'g';
        EXPECT_EQ(kept, c.kept);
    }
}

// A letter whose arm reaches out over the gap at its top rows only (an
// "r" or "f" at a word's end, "over forty") leaves a box gap among the
// line's letter gaps while its body stands a word gap and a half from the
// next letter: a word gap. So does a stem whose arm broke off as a short
// piece at its top. An arm that ends nearer the next letter's body, and a
// letter whose ink reaches its box edge on every row, stay inside the word.
TEST(LineWordSpaces, ArmOverAWordGap) {
    using modules::line_support::NewNodeBitmap;
    using modules::line_support::SetNodeBitmap;
    LangModule& module = english::EnglishModule::State();
    const uint16_t kSmallA = ClassWithCode(module.description, 'a'), kHyphen = ClassWithCode(module.description, '-');
    struct Case {
        const char* name;
        int bodyColumns;  // the arm letter's body, from its left edge; 0: ink on every column
        bool brokenArm;   // the arm stands apart from its stem
        const char* kept;
    } const cases[] = {
        {"arm over a word gap", 4, false, "gggggsgggggsgggggsgggggsgggggsggggg"},
        {"ink at the box edge", 0, false, "gggggsgggggsggggggggggsgggggsggggg"},
        {"arm ending near the next letter's body", 12, false, "gggggsgggggsggggggggggsgggggsggggg"},
        {"arm broken off its stem", 4, true, "gggggsgggggsggggggsgggggsgggggsggggg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Six words of five letters 10 wide and 20 high (gaps of 2 inside,
        // 12 between); the third word's last letter is 20 wide with its arm
        // in the top three rows and stands 6 columns from the next word. A
        // broken arm: a stem 4 wide, and 2 columns after it the arm, 12 wide
        // and 3 high.
        std::vector<BoxRect> boxes;
        int16_t left = 0;
        for (int word = 0; word < 6; ++word) {
            for (int letter = 0; letter < 5; ++letter) {
                const bool arm = word == 2 && letter == 4;
                if (arm && c.brokenArm) {
                    boxes.push_back({left, 24, static_cast<int16_t>(left + 3), 5});
                    left = static_cast<int16_t>(left + 4 + 2);
                    boxes.push_back({left, 24, static_cast<int16_t>(left + 11), 22});
                    left = static_cast<int16_t>(left + 12 + 6);
                    continue;
                }
                const int16_t width = arm ? 20 : 10;
                boxes.push_back({left, 24, static_cast<int16_t>(left + width - 1), 5});
                left = static_cast<int16_t>(left + width + (letter < 4 ? 2 : arm ? 6 : 12));
            }
        }
        LineFixture fixture(boxes);
        for (CharNode* n = fixture.line->firstChild; n; n = n->next) {
            const int w = n->right - n->left + 1, h = n->top - n->bottom + 1;
            auto bitmap = NewNodeBitmap(static_cast<size_t>(w) * h, 0);
            n->classes[0] = h < 10 ? kHyphen : kSmallA;
            // The arm letter: its body in the first columns, the arm over
            // the whole width in the top three rows (bitmap rows from the
            // foot; 0 is ink).
            if (w == 20 && c.bodyColumns > 0)
                for (int r = 0; r < h - 3; ++r)
                    std::memset(bitmap.get() + r * w + c.bodyColumns, 255, w - c.bodyColumns);
            SetNodeBitmap(n, std::move(bitmap));
            n->distances[0] = 1000;
            n->candidateCount = 1;
        }
        // Glyphs of large text: the small-text ink measures stay out.
        LineContext context = fixture.Context(&module, kSmallTextWidth, 20);
        ASSERT_TRUE(module.InsertWordSpaces(context));
        EXPECT_EQ(fixture.Spaces(), c.kept);
    }
}

// An apostrophe at the height of the capitals between ascenders stays ("I'll"),
// also where the ascenders rise well above the capital before it (a book
// face at 40 px); one well below the ascenders is a speck. Beside capitals as high as itself
// an upright mark is an apostrophe ("I'II" before the strokes are read as l),
// a squat one a speck.
TEST(LineNoise, ApostropheBelowAscenders) {
    LangModule& module = english::EnglishModule::State();
    struct Case {
        const char* codes;
        uint16_t letterFlags;
        BoxRect mark, strokes;
        int kept;
    } const cases[] = {
        {"I'll", 4 | 64, {12, 36, 15, 28}, {0, 38, 0, 12}, 4}, {"I'll", 4 | 64, {12, 33, 15, 25}, {0, 38, 0, 12}, 3},
        {"I'll", 4 | 64, {12, 36, 15, 28}, {0, 42, 0, 12}, 4}, {"I'll", 4 | 64, {12, 33, 15, 25}, {0, 42, 0, 12}, 3},
        {"I'II", 64, {12, 36, 15, 28}, {0, 36, 0, 12}, 4},     {"I'II", 64, {12, 36, 16, 32}, {0, 36, 0, 12}, 3},
    };
    for (const Case& c : cases) {
        LineFixture fixture({{0, 36, 9, 12},
                             c.mark,
                             {18, c.strokes.top, 27, c.strokes.bottom},
                             {30, c.strokes.top, 39, c.strokes.bottom}});
        int i = 0;
        for (CharNode* n = fixture.line->firstChild; n; n = n->next, ++i) {
            n->classes[0] = ClassWithCode(module.description, static_cast<uint8_t>(c.codes[i]));
            n->distances[0] = 1000;
            n->candidateCount = 1;
            n->positionSource = 128;
            n->positionFlags = c.codes[i] == '\'' ? 128 : c.letterFlags;
        }
        LineContext context = fixture.Context(&module, 20, 30);
        RemoveNoiseNodes(context);
        EXPECT_EQ(fixture.Count(), c.kept) << c.codes << " mark top " << c.mark.top;
    }
}

// Glyphs 10 wide (or as `widths` gives) and 20 high, one a character of
// `text`, with the given gaps (left of the next minus right of this one)
// between them; spaces inserted with typical width 10. Returns one letter a
// node: g glyph, s space.
// `rows` places glyph i by its letter: 'x' from the baseline (row 8) to
// the small letters' top (row 20), 'a' from the baseline to an ascender's
// top (row 28), 'h' hanging from row 1 to row 20; any other letter, or none,
// rows 1-20. `conditions` are the line's as the binarisation measured them.
std::string SpacesFor(const std::string& text, const std::vector<int>& gaps, uint16_t* limit,
                      const std::vector<int>& widths = {}, const std::string& rows = {},
                      const LineConditions& conditions = {}) {
    LangModule& module = english::EnglishModule::State();
    std::vector<BoxRect> boxes;
    int left = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int width = i < widths.size() ? widths[i] : 10;
        const char place = i < rows.size() ? rows[i] : ' ';
        const int16_t top = place == 'a' ? 28 : 20, bottom = place == 'x' || place == 'a' ? 8 : 1;
        boxes.push_back({static_cast<int16_t>(left), top, static_cast<int16_t>(left + width - 1), bottom});
        if (i < gaps.size()) left += width - 1 + gaps[i];
    }
    LineFixture fixture(boxes);
    size_t i = 0;
    for (CharNode* n = fixture.line->firstChild; n; n = n->next, ++i) {
        n->classes[0] = ClassWithCode(module.description, static_cast<uint8_t>(text[i]));
        n->distances[0] = 1000;
        n->candidateCount = 1;
    }
    const std::string kept = fixture.InsertSpaces(module, conditions);
    *limit = module.charGapLimit;
    return kept;
}

TEST(LineWordSpaces, GapsAgainstTheLimits) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> gaps;
        const char* expected;
        int limit;
        std::vector<int> widths = {};
        // Rows of each glyph (SpacesFor): "x" the small letters' height, "a"
        // a capital's, rising above them.
        std::string rows = {};
    };
    // Gaps of 2 inside words and 12 between them give a character limit T
    // of 7 and a word limit g of 10 (with a gap of 10 before a lone glyph, g
    // is 9).
    const std::vector<Case> cases = {
        {"a gap of T stays inside the word", "aaaaaaaaaa", {2, 2, 7, 12, 2, 2, 12, 2, 2}, "ggggsgggsggg", 7},
        {"a gap above T may separate words", "aaaaaaaaaa", {2, 8, 2, 12, 2, 2, 12, 2, 2}, "ggsggsgggsggg", 6},
        {"overlapping glyphs: T is W / 4", "aaaa", {-1, -1, -1}, "gggg", 2},
        {"a lone glyph keeps a space wider than g", "aaaaaaa", {2, 2, 10, 12, 2, 2}, "gggsgsggg", 7},
        {"a lone mark after a space wider than g", "aaa%aaa", {2, 2, 10, 12, 2, 2}, "ggggsggg", 7},
        {"a lone glyph after a space no wider than g",
         "aaaaaaa",
         {2, 2, 8, 12, 2, 2},
         "ggggsggg",
         6,
         {10, 10, 10, 4, 10, 10, 10}},
        // A lone small letter half a glyph wide or more is a word at gaps
        // of g (here 10) ("for a coffee", "a frontend"); a lone capital
        // is not ("HR").
        {"a lone small letter before a gap of g",
         "aaaaaaaaaaa",
         {2, 12, 2, 12, 2, 12, 10, 2, 12, 2},
         "ggsggsggsgsggsgg",
         8},
        {"a lone capital before a gap of g",
         "aaaaaaAaaaa",
         {2, 12, 2, 12, 2, 12, 10, 2, 12, 2},
         "ggsggsggsgggsgg",
         8,
         {},
         "xxxxxxaxxxx"},
        {"a lone small letter after a gap of g",
         "aaaaaaaaaaa",
         {2, 12, 2, 12, 2, 10, 12, 2, 12, 2},
         "ggsggsggsgsggsgg",
         8},
        {"a lone capital after a gap of g",
         "aaaaaaAaaaa",
         {2, 12, 2, 12, 2, 10, 12, 2, 12, 2},
         "ggsggsgggsggsgg",
         8,
         {},
         "xxxxxxaxxxx"},
        // Before the repairs a small letter is often read as a capital ("a"
        // read "O"): one no taller than the small letters is judged as a
        // small letter, a lone word after a gap of g.
        {"a lone capital as short as the small letters after a gap of g",
         "aaaaaaOaaaa",
         {2, 12, 2, 12, 2, 10, 12, 2, 12, 2},
         "ggsggsggsgsggsgg",
         8,
         {},
         "xxxxxxxxxxx"},
        // Not an "O" beside a figure: an old-style "0" read so ("4 O").
        {"a short O beside a figure after a gap of g",
         "aaaaa4Oaaaa",
         {2, 12, 2, 12, 2, 10, 12, 2, 12, 2},
         "ggsggsgggsggsgg",
         8,
         {},
         "xxxxxxxxxxx"},
        // An opening bracket opens a word, even after a stroke ("Control
        // (MAC" with the "l" read as a bar).
        {"an opening bracket after a stroke",
         "aaaaaI(aaaa",
         {2, 12, 2, 12, 2, 8, 2, 12, 2, 2},
         "ggsggsggsggsggg",
         7,
         {10, 10, 10, 10, 10, 4, 10, 10, 10, 10, 10}},
        // On small text an opening bracket opens a word at a gap of T two
        // columns over the mean gap inside words ("Harris (chair)" at 12
        // px); below T it stays inside the word ("item(s)").
        {"an opening bracket at a gap of T",
         "aaaaaaaa(aaa)",
         {2, 12, 2, 2, 12, 2, 2, 7, 2, 2, 2, 2},
         "ggsgggsgggsggggg",
         7},
        {"an opening bracket below T", "aaaaaaaa(aaa)", {2, 12, 2, 2, 12, 2, 2, 5, 2, 2, 2, 2}, "ggsgggsgggggggg", 7},
        {"letters meeting digits at a gap of T", "aaa444aaaaa", {2, 2, 7, 2, 2, 12, 2, 2, 12, 2}, "gggsgggsgggsgg", 7},
        {"a digit before a look-alike letter at a gap of T",
         "aaa4Oaaaaaa",
         {2, 2, 2, 7, 2, 12, 2, 2, 12, 2},
         "ggggggsgggsgg",
         7},
        {"letters at a gap of T", "aaaaaaaaaaa", {2, 2, 7, 2, 2, 12, 2, 2, 12, 2}, "ggggggsgggsgg", 7},
        // A percent sign closes its number: a gap over T after it opens the
        // next word, whatever follows ("71% of", "100% recycled" with the
        // "r" read as a stroke).
        {"a percent sign before a letter at a gap over T",
         "aaa44%aaaaa",
         {2, 2, 12, 2, 2, 10, 2, 2, 20, 2},
         "gggsgggsgggsgg",
         8},
        {"a percent sign before a stroke at a gap over T",
         "aaa44%laaaa",
         {2, 2, 12, 2, 2, 10, 2, 2, 20, 2},
         "gggsgggsgggsgg",
         8,
         {10, 10, 10, 10, 10, 10, 4, 10, 10, 10, 10}},
        {"a percent sign inside a word at a letter gap",
         "aaa44%aaaaa",
         {2, 2, 12, 2, 2, 3, 2, 2, 12, 2},
         "gggsggggggsgg",
         7},
        // On small text also a gap below T two columns over the mean gap
        // inside words, as wide as the gap before the sign; after a letter
        // the sign is a misread pair of letters.
        {"a percent sign after a figure at a gap below T",
         "aaa44%aaaaa",
         {2, 2, 12, 2, 2, 4, 2, 2, 12, 2},
         "gggsgggsgggsgg",
         7},
        {"a percent sign after a letter at a gap below T",
         "aaa4a%aaaaa",
         {2, 2, 12, 2, 2, 4, 2, 2, 12, 2},
         "gggsggggggsgg",
         7},
        // A stroke that ends a word of small letters before a figure is an
        // "l" ("dial 911"): a gap nearer g than T parts them, as it does not
        // between figures, where a "1" read as the stroke has side bearings of
        // its own.
        {"a word-ending stroke before a figure",
         "aaal444aaaa",
         {2, 2, 2, 8, 2, 2, 12, 2, 2, 2},
         "ggggsgggsgggg",
         6,
         {10, 10, 10, 4, 10, 10, 10, 10, 10, 10, 10}},
        // A stroke after a figure that its next glyph all but touches is
        // the stem of a letter broken apart ("20 minutes" read "201 1").
        {"a word-starting stroke after a figure",
         "aaa44laaaaa",
         {2, 2, 2, 2, 8, 2, 2, 12, 2, 2},
         "gggggsgggsggg",
         6,
         {10, 10, 10, 10, 10, 4, 10, 10, 10, 10, 10}},
        {"a stroke after a figure before a figure",
         "aaa4l44aaaa",
         {2, 2, 2, 2, 8, 2, 12, 2, 2, 2},
         "gggggggsgggg",
         6,
         {10, 10, 10, 10, 4, 10, 10, 10, 10, 10, 10}},
        // A narrow one-letter word whose earlier gap the typesetting rule
        // measured (a figure before a letter) keeps that space when the gap
        // after it is wider than g.
        {"a narrow lone letter after a measured space",
         "aaaa44aaaaa",
         {2, 2, 2, 12, 2, 7, 12, 2, 2, 2},
         "ggggsggsgsgggg",
         7,
         {10, 10, 10, 10, 10, 10, 4, 10, 10, 10, 10}},
        {"a comma before a letter", "aa,aaaaaaaa", {2, 2, 7, 2, 2, 12, 2, 2, 12, 2}, "gggsgggsgggsgg", 7},
        {"a comma before a digit", "aa,44aaaaaa", {2, 2, 7, 2, 2, 12, 2, 2, 12, 2}, "ggggggsgggsgg", 7},
        // A comma that hugs the word before it and stands a gap over T from
        // a lone figure ends the word, and the figure keeps its space
        // ("meeting, 2 May"); one set evenly between figures does not.
        {"a comma after a word before a lone figure",
         "aaaa,4aaaaaa",
         {2, 2, 2, 2, 8, 12, 2, 2, 12, 2, 2},
         "gggggsgsgggsggg",
         6},
        {"a comma evenly between figures",
         "aaaa44,444aaa",
         {2, 2, 2, 12, 2, 5, 5, 2, 2, 12, 2, 2},
         "ggggsggggggsggg",
         7},
        // Letters tracked so tight that they overlap: the few empty gaps
        // are word gaps, told apart from the letters' overlaps.
        {"overlapping letters, word gaps of 4", "aaaaaaaaa", {-1, -1, 4, -1, -1, -1, 4, -1}, "gggsggggsgg", 7},
        // Small text ("for a coffee" at 12 px): word gaps of 6 lie within
        // three columns of the mean gap inside words; the empty band between
        // the groups (4 to 6) sets the limit, and the lone "a" keeps both.
        {"small text: the band between letter and word gaps",
         "aaaaaaaaaa",
         {3, 4, 6, 9, 3, 3, 1, 1, 3},
         "gggsgsgggggg",
         5},
        // Hinted 11 px text, doubled: letter gaps of 1-5 and word gaps of
        // 6-8, no empty band between them; three columns above the mean gap
        // inside words (3) would hold the word gaps of 6 inside the words.
        {"small text: word gaps two columns above the letter gaps",
         "aaaaaaaaaaaaaaaaaaaaaaaaa",
         {2, 4, 2, 3, 6, 1, 2, 5, 2, 6, 3, 2, 2, 4, 6, 2, 2, 1, 3, 8, 2, 3, 1, 2},
         "gggggsgggggsgggggsgggggsggggg",
         5},
        // Letter gaps that run to 4 columns, word gaps from 6: the valley
        // lies above the 4, and no word is cut at its widest letter gaps.
        {"small text: wide letter gaps below the valley",
         "aaaaaaaaaaaaaaa",
         {3, 4, 2, 4, 7, 4, 3, 4, 2, 6, 4, 1, 3, 2},
         "gggggsgggggsggggg",
         5},
        // Figures 10 columns wide, a "1" of 4 in the middle of the same
        // advance: 3 more columns on each side of it. "4114" is one number;
        // a gap the "1"'s room does not explain parts two.
        {"a narrow figure's room inside a number",
         "aaaa4114aaaa",
         {2, 2, 2, 12, 5, 12, 5, 12, 2, 2, 2},
         "ggggsggggsgggg",
         7,
         {10, 10, 10, 10, 10, 4, 4, 10, 10, 10, 10, 10}},
        {"a word gap beside a narrow figure",
         "aaaa4114aaaa",
         {2, 2, 2, 12, 5, 20, 5, 12, 2, 2, 2},
         "ggggsggsggsgggg",
         8,
         {10, 10, 10, 10, 10, 4, 4, 10, 10, 10, 10, 10}},
        // A "0" read "O" before the figure passes counts as a figure beside
        // the "1" when no wider than the line's figures and followed by a
        // figure, another such "O" or a mark ("41OO" is one number); an "O"
        // before a letter opens a word ("1 Oak").
        {"a zero read O beside a narrow figure",
         "aaaa41OOaaaa",
         {2, 2, 2, 12, 5, 9, 2, 12, 2, 2, 2},
         "ggggsggggsgggg",
         7,
         {10, 10, 10, 10, 10, 4, 10, 10, 10, 10, 10, 10}},
        {"a capital O before a letter beside a narrow figure",
         "aaaa41Oaaaa",
         {2, 2, 2, 12, 5, 9, 2, 2, 2, 2},
         "ggggsggsggggg",
         6,
         {10, 10, 10, 10, 10, 4, 10, 10, 10, 10, 10}},
        {"a word of touching letters read as one glyph between two spaces",
         "aaaaaaa",
         {-1, -1, 4, 4, -1, -1},
         "gggsgsggg",
         7,
         {10, 10, 10, 40, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        uint16_t limit = 0;
        EXPECT_EQ(SpacesFor(c.text, c.gaps, &limit, c.widths, c.rows), c.expected) << c.name;
        EXPECT_EQ(limit, c.limit) << c.name;
    }
}

// Old-style figures: the "0", "1" and "2" stand as tall as the small
// letters and the "9" hangs below them. The narrow "1" (read "1" or, before
// the figure passes, "I") has the room of its advance on both sides as a
// lining one has ("2019" read "20 19"); the stems of a letter broken apart
// at the small letters' height that hug each other ("m" read "l11") have
// none, and the word gap after them stays ("Platform 9").
TEST(LineWordSpaces, OldStyleFiguresAndTheirOnes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> gaps;
        std::vector<int> widths;
        std::string rows;
        const char* expected;
        LineConditions conditions = {};
    };
    const std::vector<Case> cases = {
        {"a one read 1 inside a number",
         "aadaa2019aada",
         {2, 2, 2, 2, 12, 2, 9, 9, 12, 2, 2, 2},
         {10, 10, 10, 10, 10, 10, 10, 4, 10, 10, 10, 10, 10},
         "xxaxxxxxhxxax",
         "gggggsggggsgggg"},
        {"a one read I inside a number",
         "aadaa20I9aada",
         {2, 2, 2, 2, 12, 2, 9, 9, 12, 2, 2, 2},
         {10, 10, 10, 10, 10, 10, 10, 4, 10, 10, 10, 10, 10},
         "xxaxxxxxhxxax",
         "gggggsggggsgggg"},
        {"a word gap beside an old-style one",
         "aadaa20I9aada",
         {2, 2, 2, 2, 12, 2, 9, 20, 12, 2, 2, 2},
         {10, 10, 10, 10, 10, 10, 10, 4, 10, 10, 10, 10, 10},
         "xxaxxxxxhxxax",
         "gggggsgggsgsgggg"},
        {"stems of a broken letter before a figure",
         "aadaal119aada",
         {2, 2, 2, 2, 1, 1, 1, 11, 12, 2, 2, 2},
         {10, 10, 10, 10, 10, 4, 4, 4, 10, 10, 10, 10, 10},
         "xxaxxxxxhxxax",
         "ggggggggsgsgggg"},
        // An "o" read "0" at the small letters' height, a letter right
        // after it, is no figure of the number before it ("3-1 on").
        {"an o read 0 opening the word after a number",
         "aadaa3-I0naad",
         {2, 2, 2, 2, 12, 2, 2, 10, 2, 2, 2, 2},
         {10, 10, 10, 10, 10, 10, 10, 4, 10, 10, 10, 10, 10},
         "xxaxxhxxxxxxa",
         "gggggsgggsggggg"},
        {"an o read 0 closing the word before a number",
         "aadat0I9aada",
         {2, 2, 2, 2, 2, 10, 2, 12, 2, 2, 2},
         {10, 10, 10, 10, 10, 10, 4, 10, 10, 10, 10, 10},
         "xxaxxxxhxxax",
         "ggggggsggsgggg"},
        // Two ones standing apart at the small letters' height, one read
        // "1", show old-style figures though the line has no other figure
        // ("11 a.m." read "I 1 a.m."); two strokes without a "1" reading
        // stay apart, and so do two on a noisy or blurred line, whose grain
        // reads as such strokes.
        {"two old-style ones alone on the line",
         "aadaaI1aada",
         {2, 2, 2, 2, 12, 11, 12, 2, 2, 2},
         {10, 10, 10, 10, 10, 4, 4, 10, 10, 10, 10},
         "xxaxxxxxxax",
         "gggggsggsgggg"},
        {"two strokes read as letters alone on the line",
         "aadaaIlaada",
         {2, 2, 2, 2, 12, 11, 12, 2, 2, 2},
         {10, 10, 10, 10, 10, 4, 4, 10, 10, 10, 10},
         "xxaxxxxxxax",
         "gggggsgsgsgggg"},
        {"two ones on a noisy line",
         "aadaaI1aada",
         {2, 2, 2, 2, 12, 11, 12, 2, 2, 2},
         {10, 10, 10, 10, 10, 4, 4, 10, 10, 10, 10},
         "xxaxxxxxxax",
         "gggggsgsgsgggg",
         {.known = true, .noisy = true}},
        {"two ones on a blurred line",
         "aadaaI1aada",
         {2, 2, 2, 2, 12, 11, 12, 2, 2, 2},
         {10, 10, 10, 10, 10, 4, 4, 10, 10, 10, 10},
         "xxaxxxxxxax",
         "gggggsgsgsgggg",
         {.known = true, .blurred = true}},
    };
    for (const Case& c : cases) {
        uint16_t limit = 0;
        EXPECT_EQ(SpacesFor(c.text, c.gaps, &limit, c.widths, c.rows, c.conditions), c.expected) << c.name;
    }
}

// SmallTextGapAfterStop between the third and fourth of five glyphs in the
// given boxes, read as `glyphs` (a-z small letters, A-Z capitals, digits,
// the rest marks).
bool GapAfterThirdGlyph(const char* glyphs, const std::vector<BoxRect>& boxes, int inkGap = 5, int inWord = 3) {
    LineFixture fixture(boxes);
    std::vector<const CharNode*> nodes;
    for (const CharNode* n = fixture.line->firstChild; n; n = n->next) nodes.push_back(n);
    if (nodes.size() != 5u) {
        ADD_FAILURE() << glyphs << ": " << nodes.size() << " glyphs";
        return false;
    }
    auto index = [&](const CharNode* n) {
        return static_cast<size_t>(std::find(nodes.begin(), nodes.end(), n) - nodes.begin());
    };
    const GlyphCode code = [&](const CharNode* n) -> uint16_t { return static_cast<uint8_t>(glyphs[index(n)]); };
    const GlyphCategory category = [&](const CharNode* n) {
        const char g = glyphs[index(n)];
        return g >= 'a' && g <= 'z' ? 3 : g >= 'A' && g <= 'Z' ? 5 : g >= '0' && g <= '9' ? 8 : 16;
    };
    return SmallTextGapAfterStop(nodes[2], nodes[3], inkGap, inWord, code, category);
}

// Small text: a comma or full stop ends the word before it at a gap wider
// than the mean gap inside words when a letter (or a closing bracket right
// after one) stands before it and a capital after it.
TEST(LineWordSpaces, SmallTextStopAfterAWordOrItsBracket) {
    struct Case {
        const char* glyphs;  // five glyphs: two before the mark, the mark, a capital, a small letter
        bool ends;
    };
    const std::vector<Case> cases = {
        {"ar,La", true},   // "chair, Lee"
        {"r),La", true},   // "(chair), Lee"
        {"r].La", true},   // "[chair]. Lee"
        {"-),La", false},  // a bracket after a mark
    };
    for (const Case& c : cases) {
        // Letters on rows 5-24, the bracket 1-26, the mark 2-8.
        EXPECT_EQ(GapAfterThirdGlyph(
                      c.glyphs, {{0, 24, 9, 5}, {12, 26, 15, 1}, {19, 8, 21, 2}, {27, 24, 36, 5}, {39, 24, 48, 5}}),
                  c.ends)
            << c.glyphs;
    }
}

// Small text: at a gap no wider than the mean gap inside words itself, a
// comma ends its word only when it hugs the letter before it; a mark as far
// from both neighbours (a speck or a piece of a letter) and a full stop stay
// inside. A comma read as an apostrophe or a backquote counts by its ink:
// hanging below the baseline, not at an apostrophe's height.
TEST(LineWordSpaces, SmallTextCommaHuggingItsWordAtTheMeanGap) {
    struct Case {
        const char* glyphs;  // five glyphs: two letters, the mark, a capital, a small letter
        int markLeft;        // the mark's columns: markLeft to markLeft + 2
        int markBottom, markTop;
        bool ends;
    };
    const std::vector<Case> cases = {
        {"ay,Ja", 16, 2, 8, true},     // one column from the "y": "Friday, June"
        {"ay,Ja", 19, 2, 8, false},    // four columns from it, as far as from the "J"
        {"ay.Ja", 16, 5, 8, false},    // a full stop: abbreviations set it so
        {"ay'Ja", 16, 2, 8, true},     // a comma read as an apostrophe
        {"ay`Ja", 16, 2, 8, true},     // or as a backquote
        {"ay'Ja", 16, 18, 24, false},  // an apostrophe
        {"ay,Ja", 16, 5, 8, false},    // a "comma" on the baseline, a full stop
    };
    for (const Case& c : cases) {
        // Letters on rows 5-24; the capital four columns after the mark.
        const int16_t left = static_cast<int16_t>(c.markLeft), bottom = static_cast<int16_t>(c.markBottom),
                      top = static_cast<int16_t>(c.markTop);
        const int16_t capital = static_cast<int16_t>(left + 2 + 4);
        EXPECT_EQ(GapAfterThirdGlyph(c.glyphs,
                                     {{0, 24, 9, 5},
                                      {12, 24, 15, 5},
                                      {left, top, static_cast<int16_t>(left + 2), bottom},
                                      {capital, 24, static_cast<int16_t>(capital + 9), 5},
                                      {static_cast<int16_t>(capital + 12), 24, static_cast<int16_t>(capital + 21), 5}},
                                     4, 4),
                  c.ends)
            << c.glyphs << " at " << c.markLeft;
    }
}

// Small text: a full stop after a word before a figure ends the word ("No.
// 48") when it stands nearer the word than the figure; inside a number, or
// after a letter a figure may be read as, it stays.
TEST(LineWordSpaces, SmallTextFullStopAfterAWordBeforeAFigure) {
    struct Case {
        const char* glyphs;  // five glyphs: two before the stop, the stop, two figures
        int stopLeft;        // the stop's columns: stopLeft to stopLeft + 2; the word ends at 21
        int gapAfter;        // columns from the stop to the figure
        bool ends;
    };
    const std::vector<Case> cases = {
        {"No.48", 22, 6, true},   // one column after the "o", six before the "4"
        {"No.48", 22, 4, false},  // at the mean gap inside words
        {"No.48", 25, 5, false},  // as far from both: a stop inside a number
        {"Np.48", 22, 6, true},   // any letter before the last
        {"1o.48", 22, 6, false},  // "10.48" with its "0" read "o"
        {"lo.48", 22, 6, false},  // a "1" read "l"
        {"oz.48", 22, 6, false},  // "of 2.48" with its "2" read "z"
        {"12.48", 22, 6, false},  // a number
        {"(o.48", 22, 6, false},  // no word before the stop
    };
    for (const Case& c : cases) {
        const int16_t left = static_cast<int16_t>(c.stopLeft);
        const int16_t figure = static_cast<int16_t>(left + 2 + c.gapAfter);
        EXPECT_EQ(GapAfterThirdGlyph(c.glyphs,
                                     {{0, 24, 9, 5},
                                      {12, 18, 21, 5},
                                      {left, 8, static_cast<int16_t>(left + 2), 5},
                                      {figure, 24, static_cast<int16_t>(figure + 9), 5},
                                      {static_cast<int16_t>(figure + 12), 24, static_cast<int16_t>(figure + 21), 5}},
                                     c.gapAfter, 4),
                  c.ends)
            << c.glyphs << " at " << c.stopLeft << ", " << c.gapAfter << " before the figure";
    }
}

// Small text: a colon after a digit ends the word before it ("Item 3: Any")
// only before a capital that opens a word of small letters; a time keeps
// its colon, read right or with its digits read as letters.
TEST(LineWordSpaces, SmallTextColonAfterADigit) {
    struct Case {
        const char* glyphs;  // five glyphs: two before the colon, the colon, two after it
        bool ends;
    };
    const std::vector<Case> cases = {
        {"13:An", true},  {"ar:An", true}, {"13:45", false},  // a time
        {"13:Is", false},                                     // "13:15" with its digits read as letters
        {"13:OO", false},                                     // "13:00"
        {"13:AB", false},                                     // no word of small letters after it
        {"13:a5", false},                                     // nor a small letter
    };
    for (const Case& c : cases) {
        // Glyphs on rows 5-24, the colon 5-15.
        EXPECT_EQ(GapAfterThirdGlyph(
                      c.glyphs, {{0, 24, 9, 5}, {12, 24, 21, 5}, {25, 15, 27, 5}, {33, 24, 42, 5}, {45, 24, 54, 5}}),
                  c.ends)
            << c.glyphs;
    }
}

// Where a line's sorted gaps part into letter gaps and word gaps at an
// empty valley (the widest letter gap), and where they do not.
TEST(LineWordSpaces, LetterGapsEndAtAnEmptyValley) {
    const struct {
        const char* name;
        std::vector<int> gaps;
        int end;
    } cases[] = {
        {"letter gaps of 1-3, word gaps of 5-7", {2, 3, 1, 5, 3, 2, 3, 7, 1, 3, 2, 5, 3, 2}, 3},
        {"letter gaps to 4, word gaps from 6", {3, 4, 2, 4, 7, 4, 3, 4, 2, 6, 4, 1, 3, 2}, 4},
        // Round and upright letters: a step from 3 to 5 among the letter
        // gaps, a larger one to the words.
        {"a step among the letter gaps", {3, 3, 5, 1, 9, 3, 5, 2, 3, 10, 3, 5, 1, 3, 9, 2, 5, 3}, 5},
        {"no empty column between the groups", {2, 3, 4, 5, 3, 2, 4, 6, 2, 3, 4, 5, 3, 2}, 0},
        // A lone gap of 6 between letter gaps of 2 and word gaps of 12 stays
        // below the valley.
        {"a lone gap between letter gaps and word gaps", {2, 2, 2, 2, 6, 2, 2, 12, 2, 2, 12, 2, 2, 12}, 6},
        {"word gaps far above the letter gaps", {1, 1, 1, 9, 1, 1, 1, 9, 1, 1, 1, 9, 1, 1}, 0},
        {"too many wide gaps for word gaps", {2, 6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 6}, 0},
        {"too few gaps", {2, 2, 6, 2, 2}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LetterGapsEnd(c.gaps), c.end) << c.name;
}

TEST(LineWordSpaces, InkWordGapOfTheLine) {
    const struct {
        const char* name;
        std::vector<int> widths;  // InkGapWidth, tenths of a column
        int wordGap;
    } cases[] = {
        // A light face at 12 px, its thin letters read as capitals and
        // marks in half the word: 15 widths left, still far apart.
        {"fifteen widths of a short line", {64, 125, 48, 53, 145, 62, 137, 28, 67, 68, 60, 38, 136, 65, 159}, 125},
        {"a long line",
         {40, 52, 61, 130, 45, 58, 66, 49, 142, 55, 63, 47, 51, 138, 60, 44, 57, 65, 150, 53, 48, 59},
         130},
        {"too few widths to tell", {50, 60, 140, 55, 65, 150, 45, 58, 62, 135, 52}, 0},
        // Widths rising evenly: no two groups apart.
        {"no groups apart", {40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100, 105}, 0},
        // A short line whose wider widths spread as far as they stand from
        // the narrower: a lone gap between letter gaps and word gaps, or
        // hinted side bearings reaching up to the word gaps.
        {"a lone gap below the word gaps", {40, 40, 40, 40, 160, 40, 40, 40, 240, 40, 40, 280, 40, 280}, 0},
        {"side bearings up to the word gaps", {71, 72, 78, 79, 90, 91, 96, 104, 118, 122, 124, 126, 134, 134, 145}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MeanInkWordGap(c.widths), c.wordGap) << c.name;
}

// The rows of the line these position tests measure against: capitals and
// ascenders at 30, the x-height at 20, the baseline at 6, descenders at 0.
LineMetrics TestLineRows() {
    LineMetrics rows;
    rows.top = 30;
    rows.xHeight = 20;
    rows.baseline = 6;
    rows.descender = 0;
    return rows;
}

TEST(LinePositions, MarksAndConflicts) {
    // The English module's shape props of the class with this code.
    const ModuleDescription& english = english::EnglishModule::Description();
    auto ShapePropsOfCode = [&](uint16_t code) { return ClassShapeProps(english, ClassWithCode(english, code)); };
    const LineMetrics rows = TestLineRows();
    // A comma at the baseline and an apostrophe at the top line.
    const uint16_t comma = ClassifyBoxPosition(10, 7, 12, 3, rows, 14, 24, false);
    EXPECT_EQ(comma & (16 | 256), 16 | 256);
    EXPECT_TRUE(FitsPosition(ShapePropsOfCode(','), ',', comma));
    EXPECT_TRUE(FitsPosition(ShapePropsOfCode('.'), '.', comma));
    EXPECT_FALSE(FitsPosition(ShapePropsOfCode('\''), '\'', comma));
    const uint16_t apostrophe = ClassifyBoxPosition(10, 30, 12, 25, rows, 14, 24, false);
    EXPECT_EQ(apostrophe & (16 | 128), 16 | 128);
    // An x-height body and a glyph reaching the top line.
    EXPECT_EQ(ClassifyBoxPosition(10, 20, 22, 6, rows, 14, 24, false) & 2, 2);
    EXPECT_EQ(ClassifyBoxPosition(10, 30, 22, 6, rows, 14, 24, false) & 4, 4);
    for (uint16_t code : {'a', 'A', '-', '.'}) EXPECT_TRUE(FitsPosition(ShapePropsOfCode(code), code, 0));
    EXPECT_TRUE(FitsPosition(ShapePropsOfCode('-'), '-', 16 | 512));
    EXPECT_FALSE(FitsPosition(ShapePropsOfCode('.'), '.', 16 | 512));

    // "o" reaching the top line with "O" second: a look-alike moves up within twice the distance.
    LangModule& module = english::EnglishModule::State();
    ASSERT_TRUE(module.InitClassTables());
    CharNode node{};
    node.candidateCount = 2;
    node.classes[0] = 14;  // o
    node.classes[1] = 40;  // O
    node.distances[0] = 1000;
    node.distances[1] = 1990;
    node.positionFlags = 4;
    node.positionSource = 128;
    ResolvePositionConflict(module, &node);
    EXPECT_EQ(node.classes[0], 40);
    EXPECT_EQ(node.distances[0], 1990);
    // Nothing fits: the order stays and the conflict is marked.
    node.classes[0] = 14;
    node.classes[1] = 2;  // c
    node.distances[0] = 1000;
    node.positionFlags = 4;
    ResolvePositionConflict(module, &node);
    EXPECT_EQ(node.classes[0], 14);
    EXPECT_EQ(node.positionSource, 1);
}

TEST(LinePositions, CapitalMeasuredWithinTheXHeightBand) {
    // A capital read at a small letter's size gives way to a fitting small
    // letter within 1.6 times its distance; other letters, and capitals of
    // faces whose capitals stop short of the top line, keep the usual
    // margins.
    const ModuleDescription& english = english::EnglishModule::Description();
    LangModule& module = english::EnglishModule::State();
    ASSERT_TRUE(module.InitClassTables());
    LineMetrics rows = TestLineRows();
    rows.smallLetterTop = 20;  // the small letters' top: at the x-height line
    struct Case {
        char first;
        char fitting;
        uint16_t firstDistance, fittingDistance, flags;
        uint8_t source;
        int16_t top;
        char expected;
    } const cases[] = {
        {'Q', 'a', 1000, 1580, 2, 128, 20, 'a'},  // the round letter with a spur
        {'Q', 'a', 1000, 1580, 2, 128, 22, 'a'},  // a little above the small letters' top
        {'Q', 'a', 1000, 1700, 2, 128, 20, 'Q'},  // too far: the conflict is marked
        {'Q', 'a', 1000, 1580, 2, 128, 24, 'Q'},  // a short capital
        {'Q', 'a', 1000, 1580, 4, 128, 30, 'Q'},  // a capital's height
        {'d', 'a', 1000, 1580, 2, 128, 20, 'd'},  // no capital
        {'Q', 'a', 1000, 1580, 2, 2, 20, 'Q'},    // a position not measured on the line
        {'N', 'w', 1780, 2190, 2, 128, 20, 'N'},  // read poorly: maybe two letters touching ("rv")
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.first) + c.fitting + " " + std::to_string(c.fittingDistance) + " " +
                     std::to_string(c.flags));
        CharNode node{};
        node.candidateCount = 2;
        node.classes[0] = modules::ClassWithCode(english, static_cast<uint8_t>(c.first));
        node.classes[1] = modules::ClassWithCode(english, static_cast<uint8_t>(c.fitting));
        node.distances[0] = c.firstDistance;
        node.distances[1] = c.fittingDistance;
        node.positionFlags = c.flags;
        node.positionSource = c.source;
        node.top = c.top;
        node.bottom = rows.baseline;
        ResolvePositionConflict(module, &node, &rows);
        EXPECT_EQ(english.alphabet[node.classes[0]], static_cast<uint8_t>(c.expected));
    }
}

TEST(LinePositions, CommaAndHyphenTakenFromTheirLookAlikes) {
    // A comma hanging from below the middle of the small letters' band to
    // below the baseline holds no figure: one read "7" gives way within 1.5
    // times the distance. A flat glyph at the middle of the small letters
    // read "~" is a hyphen when it is a solid bar, a tilde when its ink
    // rises and falls.
    const ModuleDescription& english = english::EnglishModule::Description();
    LangModule& module = english::EnglishModule::State();
    ASSERT_TRUE(module.InitClassTables());
    const LineMetrics rows = TestLineRows();
    struct Case {
        const char* name;
        char first, fitting;
        uint16_t fittingDistance, flags;
        int16_t top, bottom;
        std::vector<std::string> bitmap;  // first string the top row
        char expected;
    } const cases[] = {
        {"comma read as a figure", '7', ',', 2340, 2048, 12, 2, {}, ','},
        {"comma read as a figure, too far", '7', ',', 2900, 2048, 12, 2, {}, '7'},
        {"glyph reaching above the band's middle", '7', ',', 2340, 2048, 16, 2, {}, '7'},
        {"glyph standing on the baseline", '7', ',', 2340, 2048, 12, 6, {}, '7'},
        {"solid bar", '~', '-', 2340, 32 | 512, 13, 11, {"########", "########", "########"}, '-'},
        {"wave", '~', '-', 2340, 32 | 512, 13, 11, {"..####..", "##....##", "......##"}, '~'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharNode node{};
        node.candidateCount = 2;
        node.classes[0] = modules::ClassWithCode(english, static_cast<uint8_t>(c.first));
        node.classes[1] = modules::ClassWithCode(english, static_cast<uint8_t>(c.fitting));
        node.distances[0] = 1900;
        node.distances[1] = c.fittingDistance;
        node.positionFlags = c.flags;
        node.positionSource = 128;
        node.top = c.top;
        node.bottom = c.bottom;
        node.left = 0;
        node.right = 5;
        std::vector<uint8_t> bits;
        if (!c.bitmap.empty()) {
            const int w = static_cast<int>(c.bitmap[0].size()), h = static_cast<int>(c.bitmap.size());
            node.right = static_cast<int16_t>(w - 1);
            bits.assign(static_cast<size_t>(w) * h, 255);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (c.bitmap[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)] == '#')
                        bits[static_cast<size_t>(y) * w + x] = 0;
            node.bitmap = bits.data();
        }
        ResolvePositionConflict(module, &node, &rows);
        EXPECT_EQ(english.alphabet[node.classes[0]], static_cast<uint8_t>(c.expected));
    }
}

TEST(LinePositions, RoundOnAStemAtSmallLetterSizeIsA) {
    // The one-storey "a" of geometric faces (a ring with a stem down its
    // right side) is read "Q" for its tail, or "O" or "o" for its bowl; at a
    // small letter's place the "a" behind them is taken where the glyph
    // stands on a stem at its lower right, within twice the distance. Below
    // 16 pixels a side the upper right corner must stay open: a heavy "o"
    // fills both right corners.
    const ModuleDescription& english = english::EnglishModule::Description();
    LangModule& module = english::EnglishModule::State();
    ASSERT_TRUE(module.InitClassTables());
    const LineMetrics rows = TestLineRows();
    const uint16_t small = ClassShapeProps(english, ClassWithCode(english, 'o'));
    ASSERT_FALSE(FitsPosition(ClassShapeProps(english, ClassWithCode(english, 'Q')), 'Q', small));
    enum Stem { kNone, kLower, kFull };
    // A ring `size` pixels across, with a stem at its right from its foot
    // to its middle or to its top.
    const auto draw = [](int size, Stem stem) {
        std::vector<uint8_t> bits(static_cast<size_t>(size * size), 255);
        const int outer = (size - 1) * (size - 1), inner = (5 * size / 8) * (5 * size / 8);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int dx = 2 * x - (size - 1), dy = 2 * y - (size - 1), r2 = dx * dx + dy * dy;
                const bool onStem = x >= size - 3 && (stem == kFull || (stem == kLower && 2 * y < size));
                if ((r2 <= outer && r2 >= inner) || onStem) bits[static_cast<size_t>(y * size + x)] = 0;
            }
        return bits;
    };
    struct Case {
        const char* name;
        int size;
        Stem stem;
        char first;
        uint16_t aDistance;
        char expected;
    } const cases[] = {
        {"ring on a stem", 16, kFull, 'Q', 1801, 'a'},
        {"ring on a stem, the a twice as far", 16, kFull, 'Q', 2120, 'o'},
        {"plain ring", 16, kNone, 'Q', 1801, 'o'},
        {"small ring on a stem, read O", 12, kLower, 'O', 2000, 'a'},
        {"small ring on a stem, read o", 12, kLower, 'o', 2000, 'a'},
        {"small ring, both right corners filled", 12, kFull, 'O', 2000, 'o'},
        {"small plain ring", 12, kNone, 'O', 2000, 'o'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bits = draw(c.size, c.stem);
        CharNode node{};
        node.candidateCount = 3;
        const char codes[] = {c.first, c.first == 'o' ? 'O' : 'o', 'a'};
        const uint16_t distances[] = {1060, 1200, c.aDistance};
        for (int i = 0; i < 3; ++i) {
            node.classes[i] = ClassWithCode(english, static_cast<uint8_t>(codes[i]));
            node.distances[i] = distances[i];
        }
        node.positionFlags = small;
        node.positionSource = 128;
        node.left = 0, node.right = static_cast<int16_t>(c.size - 1), node.bottom = 5;
        node.top = static_cast<int16_t>(5 + c.size - 1);
        node.bitmap = bits.data();
        ResolvePositionConflict(module, &node, &rows);
        EXPECT_EQ(english.alphabet[node.classes[0]], static_cast<uint8_t>(c.expected));
    }
}

TEST(LinePositions, NarrowOldStyleOneKeptFromZInANumber) {
    // An old-style "1" stands in the small letters' band, where the stroke
    // letters and the lining "1" do not fit; its "z" is the old-style "2".
    // A narrow glyph keeps its stroke reading in a number word; a wide one,
    // or one among letters, takes the "z".
    const ModuleDescription& english = english::EnglishModule::Description();
    LangModule& module = english::EnglishModule::State();
    ASSERT_TRUE(module.InitClassTables());
    struct Case {
        const char* word;  // the glyph is the "#"
        int width;
        bool secondIsOne;  // else the "1" is missing
        char expected;
    } const cases[] = {
        {"$#.3", 6, true, 'I'},   // an amount
        {"#oo", 6, true, 'I'},    // rounds only: a number of old-style zeros
        {"#o:oo", 6, true, 'I'},  // a time
        {"7#%", 6, true, 'I'},    // beside a figure
        {"$#.3", 9, true, 'z'},   // as wide as a "2"
        {"$#.3", 6, false, 'z'},  // no "1" before the "z"
        {"ca#e", 6, true, 'z'},   // among letters
        {"#", 6, true, 'z'},      // alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.width));
        const std::string word = c.word;
        std::vector<CharNode> nodes(word.size());
        CharNode* glyph = nullptr;
        for (size_t i = 0; i < word.size(); ++i) {
            CharNode& n = nodes[i];
            n.prev = i > 0 ? &nodes[i - 1] : nullptr;
            n.next = i + 1 < word.size() ? &nodes[i + 1] : nullptr;
            n.candidateCount = 1;
            n.distances[0] = 900;
            n.left = static_cast<int16_t>(12 * i);
            n.right = static_cast<int16_t>(12 * i + 8);
            n.bottom = 6;
            n.top = 16;
            if (word[i] != '#') {
                n.classes[0] = modules::ClassWithCode(english, static_cast<uint8_t>(word[i]));
                continue;
            }
            glyph = &n;
            n.right = static_cast<int16_t>(n.left + c.width - 1);
            n.candidateCount = 3;
            n.classes[0] = modules::ClassWithCode(english, 'I');
            n.classes[1] = modules::ClassWithCode(english, c.secondIsOne ? '1' : 'l');
            n.classes[2] = modules::ClassWithCode(english, 'z');
            n.distances[0] = 1226;
            n.distances[1] = 1250;
            n.distances[2] = 1300;
            n.positionFlags = 2;
            n.positionSource = 128;
        }
        ASSERT_NE(glyph, nullptr);
        ResolvePositionConflict(module, glyph);
        EXPECT_EQ(english.alphabet[glyph->classes[0]], static_cast<uint8_t>(c.expected));
    }
}

// A ring 20 pixels across, with a block at its lower right when `spur` (the
// one-storey "a" of geometric faces), as the classifier's bitmap: 0 ink.
std::vector<uint8_t> RoundGlyph(bool spur) {
    std::vector<uint8_t> bitmap(20 * 20, 255);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const double dx = x - 9.5, dy = y - 9.5, r2 = dx * dx + dy * dy;
            if ((r2 <= 100 && r2 >= 42) || (spur && x >= 16 && y <= 6)) bitmap[static_cast<size_t>(y) * 20 + x] = 0;
        }
    return bitmap;
}

// The English candidates (code, distance) of a glyph in the order the
// look-alike shape tests leave them, as their codes.
std::string LookAlikeOrder(const modules::GlyphRecord& glyph,
                           const std::vector<std::pair<char, uint16_t>>& candidates) {
    const ModuleDescription& english = english::EnglishModule::Description();
    LangModule& module = english::EnglishModule::State();
    const std::vector<uint8_t> norm(64 * 64, 0);
    modules::CandidateList list;
    list.count = static_cast<uint16_t>(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        list.classes[i] = modules::ClassWithCode(english, static_cast<uint8_t>(candidates[i].first));
        list.distances[i] = candidates[i].second;
    }
    modules::CheckLookAlikeShapes(module, norm.data(), glyph, &list, false);
    std::string order;
    for (int i = 0; i < list.count; ++i) order += static_cast<char>(english.alphabet[list.classes[i]]);
    return order;
}

TEST(LookAlikeShapes, SpurAtTheLowerRightReadsA) {
    ASSERT_TRUE(english::EnglishModule::State().InitClassTables());
    struct Case {
        bool spur;
        std::vector<std::pair<char, uint16_t>> candidates;
        std::string expected;  // the candidates' order after the tests
    } const cases[] = {
        {true, {{'o', 1000}, {'a', 1200}}, "ao"},
        {false, {{'o', 1000}, {'a', 1200}}, "oa"},
        {true, {{'o', 1000}, {'a', 1400}}, "oa"},  // too far
        // "Q" stays first (its place decides); the "a" is next, before "o".
        {true, {{'Q', 1000}, {'o', 1300}, {'c', 1400}, {'a', 1500}}, "Qaoc"},
        {false, {{'Q', 1000}, {'o', 1300}, {'c', 1400}, {'a', 1500}}, "Qoca"},
        {true, {{'Q', 1000}, {'o', 1300}, {'c', 1400}, {'a', 1700}}, "Qoca"},
    };
    for (const Case& c : cases) {
        std::string given;
        for (const auto& [code, distance] : c.candidates) given += code;
        SCOPED_TRACE(given + (c.spur ? " with a spur" : " round"));
        const std::vector<uint8_t> bitmap = RoundGlyph(c.spur);
        const modules::GlyphRecord glyph{20, 20, 0, bitmap.data()};
        EXPECT_EQ(LookAlikeOrder(glyph, c.candidates), c.expected);
    }
}

// A stem `height` rows tall and 2 columns wide whose lowest 2 rows reach
// `width` columns to the right (a capital's foot or a small letter's
// tail), as the classifier's bitmap: 0 ink, row 0 the lowest.
std::vector<uint8_t> FootedStem(int width, int height) {
    std::vector<uint8_t> bitmap(static_cast<size_t>(width) * height, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < 2 || y < 2) bitmap[static_cast<size_t>(y) * width + x] = 0;
    return bitmap;
}

TEST(LookAlikeShapes, ShortFootReadsSmallL) {
    const ModuleDescription& english = english::EnglishModule::Description();
    LangModule& module = english::EnglishModule::State();
    ASSERT_TRUE(module.InitClassTables());
    struct Case {
        int width, height;
        uint16_t lDistance;
        std::string expected;  // the candidates' order after the tests
    } const cases[] = {
        {4, 14, 1400, "lL"},  // a tail two columns past the stem
        {4, 20, 1400, "lL"},  // the same, larger
        {6, 14, 1400, "Ll"},  // four columns: more than a fifth of the height
        {9, 20, 1400, "Ll"},  // a capital's foot
        {4, 14, 1700, "Ll"},  // the "l" too far
        {3, 8, 1400, "Ll"},   // too small to tell
    };
    const std::vector<uint8_t> norm(64 * 64, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.lDistance));
        const std::vector<uint8_t> bitmap = FootedStem(c.width, c.height);
        const modules::GlyphRecord glyph{static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height), 0,
                                         bitmap.data()};
        modules::CandidateList list;
        list.count = 2;
        list.classes[0] = modules::ClassWithCode(english, 'L');
        list.classes[1] = modules::ClassWithCode(english, 'l');
        list.distances[0] = 1000;
        list.distances[1] = c.lDistance;
        modules::CheckLookAlikeShapes(module, norm.data(), glyph, &list, false);
        std::string order;
        for (int i = 0; i < list.count; ++i) order += static_cast<char>(english.alphabet[list.classes[i]]);
        EXPECT_EQ(order, c.expected);
    }
}

// A glyph drawn as rows from the top ("#" ink), as the classifier's bitmap:
// 0 ink, row 0 the lowest.
modules::GlyphRecord DrawnGlyph(const std::vector<std::string>& rows, std::vector<uint8_t>* bitmap) {
    const int w = static_cast<int>(rows.front().size()), h = static_cast<int>(rows.size());
    bitmap->assign(static_cast<size_t>(w) * h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)] == '#')
                (*bitmap)[static_cast<size_t>(y) * w + x] = 0;
    return {static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, bitmap->data()};
}

// Small "t" and "e" of old-style faces read "c", drawn as the doubled line
// shows them, against plain and ball-terminal "c".
TEST(LookAlikeShapes, SmallTAndEReadAsC) {
    ASSERT_TRUE(english::EnglishModule::State().InitClassTables());
    const std::vector<std::string> shortT = {".#####", "######", "######", "###...", "###...", "###...",
                                             "###...", "###...", ".####.", "..####", "..####"};
    const std::vector<std::string> tallT = {
        "..##......", ".########.", "#########.", ".########.", ".###......", ".###......", ".###......", ".###......",
        ".###......", ".###......", ".###......", ".###....#.", ".###...###", ".########.", "..######..", "...####..."};
    const std::vector<std::string> closedE = {"..#####..", "..######.", ".########", "####.####",
                                              "###..###.", "##.......", "###......", "####...##",
                                              ".########", ".#######.", "..######."};
    const std::vector<std::string> ballC = {"...######", "..#######", "..###.###", "###......",
                                            "###......", "###......", "###......", "####.....",
                                            "..######.", "..#######", "...######"};
    const std::vector<std::string> roundC = {"...#####.", "..######.", ".##..###.", "###......",
                                             "###......", "###......", "###......", "###......",
                                             "#####.##.", ".########", "..######."};
    const std::vector<std::string> narrowC = {"..####.", ".######", "##...##", "##.....", "##.....", "##.....",
                                              "##.....", "##.....", "##...##", ".######", "..####."};
    const std::vector<std::string> ring = {"..#####..", ".#######.", "###...###", "##.....##", "##.....##", "##.....##",
                                           "##.....##", "##.....##", "###...###", ".#######.", "..#####.."};
    struct Case {
        const char* what;
        const std::vector<std::string>* rows;
        std::vector<std::pair<char, uint16_t>> candidates;
        std::string expected;  // the candidates' order after the tests
    } const cases[] = {
        {"t as tall as the small letters", &shortT, {{'c', 1724}, {'t', 2048}, {'r', 2129}}, "tcr"},
        {"t a row above them", &tallT, {{'c', 1533}, {'C', 1546}, {'t', 2616}}, "tcC"},
        {"c, its top round", &roundC, {{'c', 1576}, {'t', 2377}}, "ct"},
        {"c with a ball", &ballC, {{'c', 949}, {'t', 2354}}, "ct"},
        {"narrow c", &narrowC, {{'c', 1500}, {'t', 1600}}, "ct"},
        {"t too far", &shortT, {{'c', 1000}, {'t', 1900}}, "ct"},
        {"e whose eye closed", &closedE, {{'c', 1481}, {'C', 1681}, {'e', 1718}}, "ecC"},
        {"c with a ball, e near", &ballC, {{'c', 949}, {'e', 1100}}, "ce"},
        {"e too far", &closedE, {{'c', 1000}, {'e', 1400}}, "ce"},
        {"a ring is no e", &ring, {{'c', 1400}, {'e', 1500}}, "ce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bitmap;
        const modules::GlyphRecord glyph = DrawnGlyph(*c.rows, &bitmap);
        EXPECT_EQ(LookAlikeOrder(glyph, c.candidates), c.expected);
    }
}

// Type of one pitch: a line drawn from a pattern, one cell of 12 columns a
// character ("m" 11 wide, "l", "i", "-" 5, "." 3, "r" 7, other letters 9, in the
// middle of its cell); "_" an empty cell with a space in it, "^" a space put
// between the glyphs beside it though no cell parts them, "<" draws the
// rest 4 columns to the left (a proportional face's closer step), ">" one
// column to the right (within a step's tolerance). Gives the
// line after the spaces inside one pitch are released, as Spaces() does;
// glyphs 7 columns wide or narrower read as narrow letters if `readsNarrow`.
std::string ReleasedInPitch(const std::string& pattern, bool readsNarrow) {
    std::vector<BoxRect> glyphs;
    std::vector<bool> spaceBefore;
    int cell = 0, shift = 0;
    bool space = false;
    for (char c : pattern) {
        if (c == '<') {
            shift += 4;
        } else if (c == '>') {
            shift -= 1;
        } else if (c == '^') {
            space = true;
        } else if (c == '_') {
            space = true;
            ++cell;
        } else {
            const int w = c == 'm' ? 11 : std::strchr("li-", c) ? 5 : c == '.' ? 3 : c == 'r' ? 7 : 9;
            const int left = 12 * cell + (12 - w) / 2 - shift;
            glyphs.push_back({static_cast<int16_t>(left), 20, static_cast<int16_t>(left + w - 1), 1});
            spaceBefore.push_back(space);
            space = false;
            ++cell;
        }
    }
    std::vector<BoxRect> boxes = glyphs;
    std::vector<int16_t> spaceLefts;
    for (size_t i = 1; i < glyphs.size(); ++i) {
        if (!spaceBefore[i]) continue;
        boxes.push_back(
            {static_cast<int16_t>(glyphs[i - 1].right + 1), 20, static_cast<int16_t>(glyphs[i].left - 1), 1});
        spaceLefts.push_back(boxes.back().left);
    }
    LineFixture fixture(boxes);
    for (CharNode* n = fixture.line->firstChild; n; n = n->next)
        n->space = std::find(spaceLefts.begin(), spaceLefts.end(), n->left) != spaceLefts.end();
    const GlyphNarrow narrow = [&](const CharNode* n) { return readsNarrow && line_support::Width(n) <= 7; };
    ReleaseSpacesInsidePitch(&fixture.tree, fixture.line, narrow);
    return fixture.Spaces();
}

TEST(LinePositions, HyphenBesideOldStyleFigure) {
    // "n3-": a sure "n" shows the small letters' top (20); the "3" after it,
    // an anchor of its class's rows (the capitals' top, 30), is an
    // old-style figure when it stops at the small letters' top and hangs
    // below the baseline. The hyphen after it stands at the middle either
    // way, not raised to an apostrophe's place by rows moved to the "3".
    const LangModule& module = english::EnglishModule::State();
    const ModuleDescription& english = english::EnglishModule::Description();
    LineMetrics rows;
    rows.top = 30, rows.xHeight = 20, rows.baseline = 6, rows.descender = 0;
    for (const auto& [top, bottom] : std::vector<std::pair<int16_t, int16_t>>{{20, 0}, {30, 6}}) {
        SCOPED_TRACE(top);
        LayoutTree tree;
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        CharNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 30, 40, 0}, 0);
        CharNode* n = LayoutTree::InsertChar(&tree, line, nullptr, nullptr, {0, 20, 10, 6}, 0);
        CharNode* three = LayoutTree::InsertChar(&tree, line, n, nullptr, {14, top, 24, bottom}, 0);
        for (const auto& [node, code] : std::vector<std::pair<CharNode*, char>>{{n, 'n'}, {three, '3'}}) {
            node->candidateCount = 2;
            node->classes[0] = ClassWithCode(english, static_cast<uint8_t>(code));
            node->classes[1] = ClassWithCode(english, 'x');
            node->distances[0] = 800, node->distances[1] = 2000;
            node->positionFlags = ClassShapeProps(english, node->classes[0]);
            node->positionSource = 255;
        }
        const uint16_t hyphen = ComputePositionClass(module, 27, 14, 31, 11, three, nullptr, rows, 14, 24, false);
        EXPECT_EQ(hyphen & (128 | 512), 512);
        LayoutTree::Destroy(&tree);
    }
}

TEST(LineWordSpaces, SpacesInsideOnePitchGo) {
    const struct {
        const char* name;
        const char* pattern;
        bool readsNarrow;
        const char* spaces;
    } cases[] = {
        {"spaces beside narrow letters", "deve^lope^rs^-^re^fer^ence", false, "gggggggggggggggggggg"},
        {"a narrow reading where the widths agree", "abc^derfgh", true, "ggggggggg"},
        {"no narrow reading where the widths agree", "abc^derfgh", false, "gggsgggggg"},
        {"empty cells keep their spaces", "ls_-l_foo^bar", false, "ggsggsgggggg"},
        {"two empty cells", "cd__src^dirs", false, "ggsggggggg"},
        {"even widths, nothing read narrow", "mmm^mmm^mmm", false, "gggsgggsggg"},
        {"a proportional word one advance before the stretch", "a<b<c^defghijk", false, "gggsgggggggg"},
        {"steps that drift off one grid", "abc>d>e>f^g>h>i>j", false, "ggggggsgggg"},
        {"proportional steps", "ab<c^d<e<f^g<h", true, "gggsgggsgg"},
        {"too short a stretch", "abcd^efg", true, "ggggsggg"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReleasedInPitch(c.pattern, c.readsNarrow), c.spaces) << c.name;
}

TEST(LineWordSpaces, EvenPitchOfAWord) {
    const struct {
        const char* name;
        std::vector<int> lefts, widths;
        bool readsNarrow, even;
    } cases[] = {
        {"one advance, widths apart", {0, 12, 26, 36, 48, 60, 72, 84}, {9, 9, 5, 9, 11, 9, 9, 9}, false, true},
        {"one advance, a narrow reading", {0, 12, 24, 36, 48, 60, 72, 84}, {9, 9, 8, 9, 9, 9, 9, 9}, true, true},
        {"one advance, no sign of pitch", {0, 12, 24, 36, 48, 60, 72, 84}, {9, 9, 8, 9, 9, 9, 9, 9}, false, false},
        {"proportional steps", {0, 10, 16, 26, 38, 48, 58, 70}, {9, 5, 9, 11, 9, 9, 9, 9}, true, false},
        {"steps that drift off one grid", {0, 12, 24, 37, 50, 63, 76, 89}, {9, 5, 9, 11, 9, 9, 9, 9}, true, false},
        {"too few glyphs", {0, 12, 24, 36, 48, 60, 72}, {9, 5, 9, 9, 9, 9, 9}, true, false},
    };
    for (const auto& c : cases) {
        std::vector<BoxRect> boxes;
        for (size_t i = 0; i < c.lefts.size(); ++i)
            boxes.push_back(
                {static_cast<int16_t>(c.lefts[i]), 20, static_cast<int16_t>(c.lefts[i] + c.widths[i] - 1), 1});
        LineFixture fixture(boxes);
        std::vector<CharNode*> word;
        for (CharNode* n = fixture.line->firstChild; n; n = n->next) word.push_back(n);
        const GlyphNarrow narrow = [&](const CharNode* n) { return c.readsNarrow && line_support::Width(n) <= 8; };
        EXPECT_EQ(EvenPitch(word, narrow), c.even) << c.name;
    }
}

}  // namespace
}  // namespace engine::modules
