/*
 * Runs the Western European recogniser's steps on small hand-built glyphs and checks the candidate
 * lists they leave. A glyph passes from choosing the classes to compare, through classifying, to
 * reordering by look-alike shape, by accent mark and by position on the line, and the tests call
 * these stages separately. Each stage works on classes and distances held side by side, with the
 * best reading at index 0. Many cases come in pairs a step either side of a limit, so a changed
 * ratio or comparison shows up as one failing row. The class tables must be set up before a test
 * body runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {
namespace {

using modules::ClassifierRecord;

// Turns a character code into the class index that candidate lists hold. kClassAlphabet goes the
// other way, so checks map the index back to report a readable character.
uint16_t Cls(uint8_t code) {
    return CodeToClass(code);
}

// Class flags of a line: the caller's 7 with the language bit.
uint16_t LineFlags(int16_t languageIndex) {
    // Bit 1 asks for letters, 2 for digits and 4 for marks, as the selection tests below show.
    // French, index 2, adds 8 and gives 15; German, index 3, adds 16 and gives 23; Italian, index
    // 5, adds 64 and gives 71. For index 0 or 1 the language bit falls inside the 7 and changes
    // nothing.
    return static_cast<uint16_t>(7 | (2 << languageIndex));
}

std::vector<uint16_t> Masks(int16_t languageIndex) {
    std::vector<uint16_t> mask(kClassCount);
    // The mask has one entry for each class and must be sized first, since the call gets a bare
    // pointer and no length.
    ClassLanguageMask(mask.data(), languageIndex);
    return mask;
}

// A node store with one line; glyphs are added left to right.
struct Line {
    // The constructor creates the tree before inserting into it, and the destructor destroys it,
    // so a Line must outlive the node pointers that Add returns.
    LayoutTree tree{};
    CharNode* line = nullptr;
    CharNode* last = nullptr;

    Line() {
        LayoutTree::Create(&tree, 100, 50);
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    }
    ~Line() { LayoutTree::Destroy(&tree); }

    // A glyph with a solid bitmap (or the rows given, top row first: '#' ink).
    CharNode* Add(int left, int bottom, int width, int height, const std::vector<std::string>& rows = {}) {
        // A box is given as left, top, right, bottom with inclusive edges and y growing upward,
        // hence the "- 1". A glyph 14 wide and 20 high at left 0, bottom 20 gets right 13 and top
        // 39, and the line metrics test relies on that.
        const BoxRect box{static_cast<int16_t>(left), static_cast<int16_t>(bottom + height - 1),
                          static_cast<int16_t>(left + width - 1), static_cast<int16_t>(bottom)};
        // The last glyph added is passed as the neighbour to insert after, which keeps the line in
        // left to right order as long as callers add glyphs that way.
        CharNode* c = LayoutTree::InsertChar(&tree, line, last, nullptr, box, 0);
        // Allocated with malloc, not new, so that it pairs with std::free, which one test below
        // uses to take a node's bitmap away.
        auto* bitmap = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height));
        // Pixels are stored bottom row first while the pictures are written top row first, so row
        // y is read from rows[height - 1 - y]. Ink is 0 and paper 255. When rows are given there
        // must be one for each unit of height, each at least as long as the width.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap[y * width + x] = rows.empty() || rows[height - 1 - y][x] == '#' ? 0 : 255;
        c->bitmap = bitmap;
        last = c;
        return c;
    }
};

// The classifier record of a line, as the module's line call makes it.
struct Context {
    // Cases build a new Context each time, so the language and metrics one case leaves in it can't
    // reach the next.
    LineContext context;
    Context() { WestEuropeanModule::CreateClassifiers(&context); }
};

class WestEuroRecognition : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with tables
    // that were not set up. The case tables that call Cls are built inside the test bodies and so
    // come after this.
    void SetUp() override { ASSERT_TRUE(WestEuropeanModule::InitClassTables()); }
};

// Keeps the order of the codes. Where the result is compared with a whole list, the order is
// checked as well as the members.
std::vector<uint16_t> Classes(std::initializer_list<uint8_t> codes) {
    std::vector<uint16_t> out;
    for (uint8_t c : codes) out.push_back(Cls(c));
    return out;
}

TEST_F(WestEuroRecognition, ShapeWordAndLanguageChooseTheClassesCompared) {
    // The two sets differ at their ends: the full stop belongs to small glyphs alone, while the
    // underscore, equals sign and tilde belong to low wide ones.
    const std::vector<uint16_t> small = Classes({'`', '^', '*', '-', '\'', '"', ',', '.'});
    const std::vector<uint16_t> lowWide = Classes({'`', '^', '*', '-', '\'', '"', ',', '_', '=', '~'});
    // Takes its list by value, so the base set is left unchanged for the other cases.
    auto plus = [](std::vector<uint16_t> a, std::initializer_list<uint8_t> codes) {
        for (uint8_t c : codes) a.push_back(Cls(c));
        return a;
    };
    struct Case {
        const char* name;
        uint16_t shape, width, height;
        int16_t language;
        uint16_t flags;
        std::vector<uint16_t> expected;
    };
    // The o and a are added on an Italian line for raised small letters. For a low wide glyph they
    // depend on how flat it is: at 12 wide, a height of 9 still adds them and a height of 8 does
    // not. The digits-only case comes out empty because the small set holds no digit.
    const Case cases[] = {
        {"small glyph, French", modules::kHintSmall, 3, 3, 2, LineFlags(2), small},
        {"small glyph, Italian: o and a too", modules::kHintSmall, 3, 3, 5, LineFlags(5), plus(small, {'o', 'a'})},
        {"small glyph, digits only", modules::kHintSmall, 3, 3, 2, 2, {}},
        {"low wide glyph, German", modules::kHintFlat, 12, 4, 3, LineFlags(3), lowWide},
        {"low wide glyph, Italian, not flat enough", modules::kHintFlat, 12, 9, 5, LineFlags(5),
         plus(lowWide, {'o', 'a'})},
        {"low wide glyph, Italian, flat", modules::kHintFlat, 12, 8, 5, LineFlags(5), lowWide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> mask = Masks(c.language);
        // The bitmap is null because the choice is made here from the size, the shape word, the
        // mask and the flags, before any pixels are compared.
        const GlyphRecord glyph{c.width, c.height, c.shape, nullptr};
        uint16_t list[kClassCount + 2];
        const int n = WestEuropeanModule::SelectCandidateClasses(glyph, list, mask.data(), c.flags);
        // Compares length, members and order in one go; a count of 0 gives an empty vector, which
        // matches the {} case.
        EXPECT_EQ(std::vector<uint16_t>(list, list + n), c.expected);
    }
}

TEST_F(WestEuroRecognition, ClassMaskLimitsTheClassesOfTallAndPlainGlyphs) {
    // The 4 x 30 size stays the same for every call, so differences between results come from the
    // shape word, the language and the flags.
    auto select = [](uint16_t shape, int16_t language, uint16_t flags) {
        const std::vector<uint16_t> mask = Masks(language);
        const GlyphRecord glyph{4, 30, shape, nullptr};
        uint16_t list[kClassCount + 2];
        const int n = WestEuropeanModule::SelectCandidateClasses(glyph, list, mask.data(), flags);
        return std::vector<uint16_t>(list, list + n);
    };
    auto has = [](const std::vector<uint16_t>& list, uint8_t code) {
        return std::find(list.begin(), list.end(), Cls(code)) != list.end();
    };

    // Tall and narrow: only narrow classes, with the narrow accented i's the
    // language uses; "J" last whenever letters are asked for, with or
    // without the line's language bit, and never for digits or marks alone.
    const std::vector<uint16_t> narrowFrench = select(modules::kHintNarrow, 2, LineFlags(2));
    // Bit 0x40 of a class's shape flags marks it as narrow. J does not have to carry the bit to be
    // listed, so it is let through by name.
    for (uint16_t cls : narrowFrench)
        EXPECT_TRUE((kClassShapeFlags[cls] & 0x40) || cls == Cls('J')) << kClassAlphabet[cls];
    for (uint8_t code : std::string("ilI1!{}|r;:tfj()[]/\\`^',.")) EXPECT_TRUE(has(narrowFrench, code)) << code;
    EXPECT_TRUE(has(narrowFrench, 0xEE));   // i circumflex
    EXPECT_FALSE(has(narrowFrench, 0xEC));  // i grave: Italian, not French
    EXPECT_EQ(narrowFrench.back(), Cls('J'));
    // Language 0 with plain flags 7 still asks for letters, so J is expected, but it brings in no
    // accented i.
    const std::vector<uint16_t> narrowPlain = select(modules::kHintNarrow, 0, 7);
    EXPECT_EQ(narrowPlain.back(), Cls('J'));
    // Flags 6 drop the letter bit and keep digits and marks, which must take J away too.
    EXPECT_FALSE(has(select(modules::kHintNarrow, 2, 6), 'J'));
    EXPECT_FALSE(has(narrowPlain, 0xEE));

    // No shape word: every class the mask and the flags allow, in class order.
    const std::vector<uint16_t> german = select(0, 3, LineFlags(3));
    // The 94 are 52 letters, 10 digits and 32 marks, and the 7 are the German letters checked
    // below. With flags 1 | 0x10 the digits and marks drop out and leave 59; 0x10 is the language
    // bit 2 << 3.
    EXPECT_EQ(german.size(), 94u + 7u);
    EXPECT_TRUE(std::is_sorted(german.begin(), german.end()));
    for (uint8_t code : {0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC, 0xDF}) EXPECT_TRUE(has(german, code)) << int{code};
    EXPECT_FALSE(has(german, 0xE9));
    // Letters without digits and marks; marks and digits without letters
    // (no language bit then, so no accented letter either).
    EXPECT_EQ(select(0, 3, 1 | 0x10).size(), 52u + 7u);
    // Flags 6 leave 10 digits and 32 marks, 42 in all, even though the mask is the French one: the
    // mask alone does not let in an accented letter.
    const std::vector<uint16_t> noLetters = select(0, 2, 6);
    EXPECT_EQ(noLetters.size(), 10u + 32u);
    EXPECT_FALSE(has(noLetters, 'a'));
    EXPECT_FALSE(has(noLetters, 0xE9));
}

TEST_F(WestEuroRecognition, NodeSizeGivesTheShapeWord) {
    // Typical glyph 20 x 40 on a French line; the candidates show which
    // classes the glyph was compared with.
    const std::vector<uint16_t> mask = Masks(2);
    const std::vector<uint16_t> small = Classes({'`', '^', '*', '-', '\'', '"', ',', '.'});
    const std::vector<uint16_t> lowWide = Classes({'`', '^', '*', '-', '\'', '"', ',', '_', '=', '~'});
    auto in = [](const std::vector<uint16_t>& set) {
        // The set is copied into the returned lambda. The case table keeps these predicates in
        // std::function objects, so they must not depend on a reference to the argument.
        return [set](uint16_t cls) { return std::find(set.begin(), set.end(), cls) != set.end(); };
    };
    auto narrow = [](uint16_t cls) { return (kClassShapeFlags[cls] & 0x40) != 0; };
    auto any = [](uint16_t cls) { return cls < kClassCount; };
    struct Case {
        const char* name;
        int width, height;
        // The expected count is the size of the compared set, held to 10: the small set has 8
        // classes and gives 8, while the unrestricted choice has far more and still gives 10.
        int count;
        std::function<bool(uint16_t)> allowed;
    };
    // The limits come from the typical 20 x 40. A height of 20 is still low and 21 is not; at that
    // height a width of 10 is small and 11 is wide. Of the two tall glyphs, the one 6 wide counts
    // as narrow and the one 10 wide does not.
    const Case cases[] = {
        {"dot: half the height, half the width", 10, 20, 8, in(small)},
        {"low and wide", 11, 20, 10, in(lowWide)},
        {"just over half the height", 10, 21, 10, any},
        {"tall and narrow", 6, 30, 10, narrow},
        {"tall, not narrow enough", 10, 30, 10, any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Context ctx;
        Line line;
        CharNode* node = line.Add(0, 0, c.width, c.height);
        const int16_t found = WestEuropeanModule::RecognizeNode(ctx.context, node, 20, 40, mask.data(), LineFlags(2));
        // Must be a fatal check, because the loop below reads c.count classes and would otherwise
        // look at entries that were not filled.
        ASSERT_EQ(found, c.count);
        EXPECT_EQ(node->candidateCount, c.count);
        EXPECT_EQ(node->status, 1);
        EXPECT_FALSE(node->space);
        // The bitmaps are solid blocks, so which character wins means nothing here. What counts is
        // that each candidate comes from the set the shape word allows.
        for (int i = 0; i < c.count; ++i) EXPECT_TRUE(c.allowed(node->classes[i])) << kClassAlphabet[node->classes[i]];
        // Later steps take index 0 as the best reading and compare the others with it, so
        // distances must rise along the list.
        EXPECT_TRUE(std::is_sorted(node->distances, node->distances + c.count));
    }
}

TEST_F(WestEuroRecognition, ShapeTypeGivesTheShapeWord) {
    const std::vector<uint16_t> mask = Masks(2);
    // A 30 x 30 glyph: only the shape type decides.
    struct Case {
        int type;
        std::function<bool(uint16_t)> allowed;
        int count;
    };
    auto narrow = [](uint16_t cls) { return (kClassShapeFlags[cls] & 0x40) != 0; };
    auto among = [](std::vector<uint16_t> set) {
        return [set](uint16_t cls) { return std::find(set.begin(), set.end(), cls) != set.end(); };
    };
    auto any = [](uint16_t cls) { return cls < kClassCount; };
    // The type stands in for the size test: 1 gives the narrow classes, 2 the low wide set and 3
    // the small set. Types 0 and 4 put no limit on the classes. A 30 x 30 block is used
    // throughout, so its size can't explain the differences.
    const Case cases[] = {
        {1, narrow, 10},
        {2, among(Classes({'`', '^', '*', '-', '\'', '"', ',', '_', '=', '~'})), 10},
        {3, among(Classes({'`', '^', '*', '-', '\'', '"', ',', '.'})), 8},
        {0, any, 10},
        {4, any, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Context ctx;
        Line line;
        CharNode* node = line.Add(0, 0, 30, 30);
        ASSERT_EQ(WestEuropeanModule::RecognizeNodeWithShape(ctx.context, node, c.type, mask.data(), LineFlags(2)),
                  c.count);
        for (int i = 0; i < c.count; ++i) EXPECT_TRUE(c.allowed(node->classes[i])) << kClassAlphabet[node->classes[i]];
    }
}

TEST_F(WestEuroRecognition, SpacesAndUnclassifiableNodesBecomeSpaces) {
    const std::vector<uint16_t> mask = Masks(2);
    struct Case {
        const char* name;
        bool space, bitmap;
        uint16_t flags;
        bool negative;
    };
    // The sign of the result tells two outcomes apart that leave the same node behind. A node
    // already marked as a space returns 0; one that could not be classified returns a negative
    // value. A 4 x 4 glyph on a 20 x 40 line is small, and the small set has no digits, so flags 2
    // leave nothing to compare.
    const Case cases[] = {
        {"space node", true, true, LineFlags(2), false},
        {"no class allowed", false, true, 0, true},
        {"a dot when only digits are asked for", false, true, 2, true},
        {"no bitmap", false, false, LineFlags(2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Context ctx;
        Line line;
        CharNode* node = line.Add(0, 0, 4, 4);
        node->space = c.space;
        if (!c.bitmap) {
            // The pointer is cleared along with the memory, so the node reads as having no bitmap
            // and nothing later uses the freed block.
            std::free(node->bitmap);
            node->bitmap = nullptr;
        }
        const int16_t result = WestEuropeanModule::RecognizeNode(ctx.context, node, 20, 40, mask.data(), c.flags);
        EXPECT_EQ(result < 0, c.negative);
        if (!c.negative) {
            EXPECT_EQ(result, 0);
        }
        // A failed node must still be usable by later steps: it becomes a space with one candidate
        // at distance 1 and status 1, just like a real one. The 32 is compared as a raw value and
        // does not go through Cls.
        EXPECT_TRUE(node->space);
        EXPECT_EQ(node->candidateCount, 1);
        EXPECT_EQ(node->classes[0], 32);
        EXPECT_EQ(node->distances[0], 1);
        EXPECT_EQ(node->status, 1);
    }
}

TEST_F(WestEuroRecognition, AllComponentsPassOverSkippedNodes) {
    const std::vector<uint16_t> mask = Masks(3);
    Context ctx;
    Line line;
    CharNode* a = line.Add(0, 0, 20, 30);
    CharNode* b = line.Add(25, 0, 20, 30);
    // A node with merged set is passed over but does not stop the walk, so the glyph after it must
    // still get its candidates.
    b->merged = 1;
    // With typical size 20 x 30 this 4 x 4 glyph is under half in both directions, which is why 8
    // candidates are expected and not 10.
    CharNode* c = line.Add(50, 0, 4, 4);
    EXPECT_TRUE(WestEuropeanModule::RecognizeAllComponents(ctx.context, line.line, &line.tree, 20, 30, mask.data(),
                                                           LineFlags(3)));
    EXPECT_EQ(a->candidateCount, 10);
    EXPECT_EQ(b->candidateCount, 0);
    // The skipped node still holds the distance that means unrecognised, so code reading it can't
    // take it for a good match.
    EXPECT_EQ(b->distances[0], modules::kUnrecognisedDistance);
    EXPECT_EQ(c->candidateCount, 8);
}

TEST_F(WestEuroRecognition, BitmapOfABoxIsClassifiedOrLeavesTheResult) {
    const std::vector<uint16_t> mask = Masks(2);
    Context ctx;
    // All zeros is all ink: a solid 4 x 4 dot. The box passed with it is inclusive, 13 - 10 + 1 =
    // 4 each way, and has to agree with this buffer's size.
    std::vector<uint8_t> bitmap(4 * 4, 0);
    CandidateList out;
    // 77 is a marker that no real result here would give, so finding it again later proves that
    // the list was not written.
    out.count = 77;
    // Box left 10, top 13, right 13, bottom 10: a dot on a line of 20 x 40.
    EXPECT_EQ(WestEuropeanModule::RecognizeBitmap(ctx.context, bitmap.data(), 10, 13, 13, 10, &out, 20, 40, mask.data(),
                                                  LineFlags(2)),
              8);
    EXPECT_EQ(out.count, 8);
    EXPECT_EQ(out.status, 1);
    out.count = 77;
    // Digits alone leave no class for a dot. Unlike a node, which is turned into a space, the
    // caller's list must stay as it was.
    EXPECT_LT(
        WestEuropeanModule::RecognizeBitmap(ctx.context, bitmap.data(), 10, 13, 13, 10, &out, 20, 40, mask.data(), 2),
        0);
    // Top 9 lies under bottom 10, which makes the height 9 - 10 + 1 = 0. Such an empty box has to
    // be refused with a negative result.
    EXPECT_LT(WestEuropeanModule::RecognizeBitmap(ctx.context, bitmap.data(), 10, 9, 13, 10, &out, 20, 40, mask.data(),
                                                  LineFlags(2)),
              0);
    // Covers both failed calls above, since the marker was put back before the first of them.
    EXPECT_EQ(out.count, 77);
}

// ---- Look-alike rivals --------------------------------------------------

// A glyph drawn top row first ('#' ink) and its 64 x 64 normalised image.
struct Drawn {
    // The glyph record points into this vector, so the pixels must stay in place for as long as
    // the record is used. The image in norm is sized by its initialiser before the constructor
    // body fills it.
    std::vector<uint8_t> bitmap;
    std::vector<uint8_t> norm = std::vector<uint8_t>(modules::kNormPixels);
    GlyphRecord glyph;
    explicit Drawn(const std::vector<std::string>& rows) {
        // The width is taken from the first row alone, so a picture needs at least one row and the
        // others must be as long as the first.
        const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
        bitmap.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bitmap[y * w + x] = rows[h - 1 - y][x] == '#' ? 0 : 255;
        glyph = {static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, bitmap.data()};
        // Has to come after the pixel loop, because it reads the finished bitmap. Look-alike tests
        // get both forms, the normalised image and the glyph at its own size.
        modules::NormalizeGlyph64(w, h, bitmap.data(), norm.data());
    }
};

// Builds a list by hand as if a classifier had returned it. Entries are kept in the order given
// and not sorted, so callers write the nearest candidate first.
CandidateList Candidates(std::initializer_list<std::pair<uint8_t, uint16_t>> list) {
    CandidateList out;
    for (const auto& [code, distance] : list) {
        out.classes[out.count] = Cls(code);
        out.distances[out.count] = distance;
        ++out.count;
    }
    out.status = 1;
    return out;
}

const std::vector<std::string> kE = {
    "..######..", ".#......#.", "#........#", "#........#", "##########",
    "#.........", "#.........", ".#......#.", "..######..",
};
// Has the same outline as kE, without the upper right side and the crossbar. The two differ in the
// third to fifth rows, so the bar test has to find its evidence there.
const std::vector<std::string> kC = {
    "..######..", ".#......#.", "#.........", "#.........", "#.........",
    "#.........", "#.........", ".#......#.", "..######..",
};
// The closed top and straight left stem set this R apart from the A, which narrows towards its
// apex, and from the H, which is open between its stems.
const std::vector<std::string> kR = {
    "#######.", "#......#", "#......#", "#######.", "#...#...", "#....#..", "#.....#.", "#......#",
};
const std::vector<std::string> kA = {
    "...##...", "..#..#..", "..#..#..", ".######.", ".#....#.", "#......#", "#......#", "#......#",
};
const std::vector<std::string> kH = {
    "#......#", "#......#", "#......#", "########", "#......#", "#......#", "#......#", "#......#",
};
const std::vector<std::string> kCapitalE = {
    "########", "########", "##......", "##......", "######..",
    "######..", "##......", "##......", "########", "########",
};
// Identical to kCapitalE except for the last two rows, where the foot is cut back to the stem.
const std::vector<std::string> kF = {
    "########", "########", "##......", "##......", "######..",
    "######..", "##......", "##......", "##......", "##......",
};

// A stem of 3 columns, 20 rows, ending at its foot in a hook to the right
// (a tailed "l", 5 wide) or in an arm of 8 more columns (a capital "L").
std::vector<std::string> StemWithFoot(int foot) {
    // A foot of 2 gives rows 5 wide and a foot of 8 gives rows 11 wide. The stem is the same in
    // both, so the cases differ by the reach of the foot alone.
    std::vector<std::string> rows(20, "###" + std::string(foot, '.'));
    rows[18] = rows[19] = std::string(3 + foot, '#');
    // Takes the corner pixel out of the row above the last. With a foot of 2, the last two rows
    // become ".####" and "#####".
    rows[18][0] = '.';
    return rows;
}

// A letter of 3-pixel strokes, 16 x 20: the S and the O of the S/O test.
std::vector<std::string> Bold(bool s) {
    std::vector<std::string> rows(20, std::string(16, '.'));
    auto fill = [&](int x0, int x1, int y0, int y1) {  // y counted from the top
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) rows[y][x] = '#';
    };
    fill(2, 13, 0, 2);
    fill(2, 13, 17, 19);
    if (s) {
        // The S has ink on the left above its middle bar and on the right below it. The O branch
        // runs both sides from row 2 to row 17, which closes the ring. The top and bottom bars are
        // shared.
        fill(0, 2, 3, 8);
        fill(2, 13, 8, 10);
        fill(13, 15, 11, 16);
    } else {
        fill(0, 2, 2, 17);
        fill(13, 15, 2, 17);
    }
    return rows;
}

TEST_F(WestEuroRecognition, LookAlikeShapeTestsPromoteTheRival) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // The list is kept as a starting state and copied for each run, so the count afterwards
        // can be compared with the count before.
        CandidateList before;
        uint8_t expectedFirst;
        uint16_t expectedDistance;
        uint16_t added = 0;          // candidates put in the list
        uint8_t expectedSecond = 0;  // checked when given
    };
    // A rival put first normally keeps its own distance, as e does at 1300. The l is the
    // exception: it takes over the distance of the L it replaces, 1300 in place of 3000. For c
    // against e the limit is 1.3 times the best, so 1300 passes against 1000 and 1301 fails. F
    // yields to an E in third place at 1900, but not to one in fourth place or at 2101.
    const Case cases[] = {
        {"L with a short tail: l", StemWithFoot(2), Candidates({{'L', 1300}, {'I', 1900}, {'l', 3000}}), 'l', 1300},
        {"L with a short tail, no l: l put in", StemWithFoot(2), Candidates({{'L', 1300}, {'I', 1900}}), 'l', 1300, 1},
        {"L with its arm stays", StemWithFoot(8), Candidates({{'L', 1300}, {'l', 1400}}), 'L', 1300},
        {"bracket with a short tail: l second", StemWithFoot(2), Candidates({{'[', 1300}, {'t', 1400}, {'(', 1600}}),
         '[', 1300, 1, 'l'},
        {"bracket with a short tail, l fourth: l second", StemWithFoot(2),
         Candidates({{'[', 1300}, {'t', 1400}, {'(', 1600}, {'l', 2500}}), '[', 1300, 0, 'l'},
        {"bracket with a wide foot keeps its order", StemWithFoot(8), Candidates({{'[', 1300}, {'t', 1400}}), '[', 1300,
         0, 't'},
        {"c with a bar: e", kE, Candidates({{'c', 1000}, {'o', 1100}, {'e', 1300}}), 'e', 1300},
        {"c with a bar, e too far", kE, Candidates({{'c', 1000}, {'e', 1301}}), 'c', 1000},
        {"open c stays", kC, Candidates({{'c', 1000}, {'e', 1100}}), 'c', 1000},
        {"C with a bar: e", kE, Candidates({{'C', 1000}, {'e', 1200}}), 'e', 1200},
        {"A shaped like R: R", kR, Candidates({{'A', 1000}, {'R', 1200}}), 'R', 1200},
        {"A stays", kA, Candidates({{'A', 1000}, {'R', 1200}}), 'A', 1000},
        {"H shaped like R: R", kR, Candidates({{'H', 2000}, {'R', 2400}}), 'R', 2400},
        {"H shaped like R, H well recognised", kR, Candidates({{'H', 1899}, {'R', 2000}}), 'H', 1899},
        {"H stays", kH, Candidates({{'H', 2000}, {'R', 2400}}), 'H', 2000},
        {"S round like O: O", Bold(false), Candidates({{'S', 1000}, {'O', 1100}}), 'O', 1100},
        {"S stays", Bold(true), Candidates({{'S', 1000}, {'O', 1100}}), 'S', 1000},
        {"F with a foot: E", kCapitalE, Candidates({{'F', 1500}, {'P', 1600}, {'E', 1900}}), 'E', 1900},
        {"F with a foot, E fourth", kCapitalE, Candidates({{'F', 1500}, {'P', 1600}, {'T', 1700}, {'E', 1800}}), 'F',
         1500},
        {"F with a foot, E beyond 2100", kCapitalE, Candidates({{'F', 1700}, {'E', 2101}}), 'F', 1700},
        {"F stays", kF, Candidates({{'F', 1500}, {'E', 1600}}), 'F', 1500},
        {"only the best class's test runs", kE, Candidates({{'o', 1000}, {'c', 1050}, {'e', 1100}}), 'o', 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn(c.rows);
        CandidateList list = c.before;
        WestEuropeanModule::CheckLookAlikeShapes(drawn.norm.data(), drawn.glyph, &list);
        EXPECT_EQ(kClassAlphabet[list.classes[0]], c.expectedFirst);
        EXPECT_EQ(list.distances[0], c.expectedDistance);
        // Promotion moves entries and must not lose any. The count grows by one just in the cases
        // where an l was not listed and had to be put in.
        EXPECT_EQ(list.count, c.before.count + c.added);
        if (c.expectedSecond != 0) {
            EXPECT_EQ(kClassAlphabet[list.classes[1]], c.expectedSecond);
        }
    }
}

// An i's stroke, 3 x 12, with the rows of `mark` over it after one blank row.
std::vector<std::string> StrokeUnder(std::initializer_list<std::string> mark) {
    std::vector<std::string> rows(mark);
    // The blank row is added when there is a mark to part from the stroke. Without a mark the
    // glyph is the bare 12-row stroke; with a two-row dot it is 2 + 1 + 12 = 15 rows high.
    if (!rows.empty()) rows.emplace_back("......");
    rows.insert(rows.end(), 12, "..###.");
    return rows;
}

// A capital A, 9 x 8, with the rows of `mark` over it; no blank row parts
// them, the mark's lowest row ending above the apex.
std::vector<std::string> CapitalAUnder(std::initializer_list<std::string> mark) {
    std::vector<std::string> rows(mark);
    for (const char* row :
         {"....#....", "...###...", "..##.##..", "..#...#..", ".#######.", ".#.....#.", "#.......#", "#.......#"})
        rows.emplace_back(row);
    return rows;
}

// A small e, 9 x 9, with the rows of `mark` over it after one blank row.
std::vector<std::string> SmallEUnder(std::initializer_list<std::string> mark) {
    std::vector<std::string> rows(mark);
    rows.emplace_back(".........");
    rows.insert(rows.end(), kE.begin(), kE.end());
    // Brings the rows to the 10 columns of kE, as the blank row is one column short and Drawn
    // reads each row to the width of the first.
    for (std::string& row : rows) row.resize(10, '.');
    return rows;
}

TEST_F(WestEuroRecognition, AccentMarksOrderTheCandidatesOfALetter) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        CandidateList before;
        uint8_t expectedFirst;
    };
    // With no mark over the stroke, a plain letter replaces an accented one within 1.3 times its
    // distance: against 1500 the limit is 1950, so an l at 1900 is taken and one at 1951 is not. A
    // clear round dot is stronger evidence and brings an i forward even from 2600.
    const Case cases[] = {
        {"no mark: a close l", StrokeUnder({}), Candidates({{0xED, 1500}, {0xEC, 1550}, {'l', 1900}}), 'l'},
        {"no mark: a close capital I", StrokeUnder({}), Candidates({{0xCD, 1500}, {'I', 1600}}), 'I'},
        {"no mark, no stroke close", StrokeUnder({}), Candidates({{0xED, 1500}, {'l', 1951}}), 0xED},
        {"an acute stays", StrokeUnder({"....##", "...##.", "..##.."}), Candidates({{0xED, 1500}, {'l', 1600}}), 0xED},
        {"a dot: i", StrokeUnder({"..###.", "..###."}), Candidates({{0xED, 1500}, {'i', 1600}}), 'i'},
        {"a grave for an acute", StrokeUnder({"##....", ".##...", "..##.."}), Candidates({{0xED, 1500}, {0xEC, 1600}}),
         0xEC},
        {"dots as low as the apex: the diaeresis stays", CapitalAUnder({".##...##.", ".##...##."}),
         Candidates({{0xC4, 1500}, {'A', 1600}}), 0xC4},
        {"dots as low as the apex: the diaeresis taken", CapitalAUnder({".##...##.", ".##...##."}),
         Candidates({{'A', 1500}, {0xC4, 1600}}), 0xC4},
        {"no dots over the apex: A", CapitalAUnder({}), Candidates({{0xC4, 1500}, {'A', 1600}}), 'A'},
        {"a round dot, the i far: i", StrokeUnder({"..###.", "..###."}),
         Candidates({{0xCE, 1500}, {0xCD, 1600}, {'i', 2600}}), 'i'},
        {"a blob taller than wide is no dot of an i", StrokeUnder({"..##..", "..##..", "..##.."}),
         Candidates({{0xCE, 1500}, {0xCD, 1600}, {'i', 2600}}), 0xCE},
        // A small circumflex whose arms ran together, level, wider than
        // tall, looks like a small acute hinted flat: it moves no accent.
        {"a level mark puts no circumflex first", SmallEUnder({"...####...", "...#####..", "....###..."}),
         Candidates({{0xE9, 1460}, {0xEB, 1490}, {0xEA, 1500}}), 0xE9},
        {"a circumflex on two feet is put first", SmallEUnder({"....##....", "...#..#...", "..#....#.."}),
         Candidates({{0xE9, 1460}, {0xEA, 1500}}), 0xEA},
        // A tilde blurred into a hump over one foot and a trough over the
        // other touches its lowest row twice, as a circumflex does.
        {"a wave whose hump stands over a foot stays a tilde",
         SmallEUnder({".##.......", "####...##.", "#########.", "####..###."}),
         Candidates({{0xF5, 1460}, {0xF4, 1500}}), 0xF5},
        {"a wave puts the tilde before a circumflex",
         SmallEUnder({".##.......", "####...##.", "#########.", "####..###."}),
         Candidates({{0xF4, 1460}, {0xF5, 1500}}), 0xF5},
        {"a heavy circumflex peaking over its two feet",
         SmallEUnder({"...####...", "..######..", ".###..###.", "###....###"}),
         Candidates({{0xE9, 1460}, {0xEA, 1500}}), 0xEA},
        {"a leaning mark over an e stays an acute", SmallEUnder({".....###..", "....###...", "...###...."}),
         Candidates({{0xE9, 1460}, {0xEA, 1500}}), 0xE9},
        {"a level mark over an i is no circumflex", StrokeUnder({".####.", "#####.", ".###.."}),
         Candidates({{0xED, 1500}, {0xEE, 1550}}), 0xED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn(c.rows);
        CandidateList list = c.before;
        // Gets the glyph at its own size and not the normalised image, so the marks are judged on
        // the pixels as drawn above.
        WestEuropeanModule::CheckAccentMarks(drawn.glyph, &list);
        EXPECT_EQ(kClassAlphabet[list.classes[0]], c.expectedFirst);
        // In these cases the reading wanted is already listed, so the check may reorder the list
        // but must neither add nor drop an entry.
        EXPECT_EQ(list.count, c.before.count);
    }
}

// A glyph read as an accented capital I whose mark is a round dot, with no
// i among its candidates: the i is put first at the glyph's distance.
TEST_F(WestEuroRecognition, RoundDotOverAStrokeGivesAnIOutsideTheCandidates) {
    Drawn drawn(StrokeUnder({"..###.", "..###."}));
    CandidateList list = Candidates({{0xCE, 1500}, {0xCD, 1600}, {0xCC, 1700}});
    WestEuropeanModule::CheckAccentMarks(drawn.glyph, &list);
    // The list grows from 3 to 4. The i goes in front with the former best distance, 1500, and the
    // old first reading moves to second place, so the order by distance still holds.
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(kClassAlphabet[list.classes[0]], 'i');
    EXPECT_EQ(list.distances[0], 1500);
    EXPECT_EQ(kClassAlphabet[list.classes[1]], 0xCE);
}

TEST_F(WestEuroRecognition, GTakesCapitalCOneBelowItsDistance) {
    // More ink in the upper half than in the lower, by little: a top bar of
    // three rows, a bottom bar of two.
    std::vector<std::string> heavyTop(24, "##......");
    // At 8 columns, the upper 12 rows hold 3 x 8 + 9 x 2 = 42 ink pixels and the lower 12 hold 10
    // x 2 + 2 x 8 = 36. That makes the top heavier by just 6.
    heavyTop[0] = heavyTop[1] = heavyTop[2] = heavyTop[22] = heavyTop[23] = "########";
    struct Case {
        const char* name;
        CandidateList before;
        uint8_t first;
        uint16_t distance;
    };
    // The C is put first at 1500 - 1 = 1499, one better than the G it replaces. It may stand third
    // if a small c is second, but not behind an O. At 1301 against 1000 it is over 1.3 times the
    // best and the G stays.
    const Case cases[] = {
        {"C second", Candidates({{'G', 1500}, {'C', 1600}}), 'C', 1499},
        {"c second, C third", Candidates({{'G', 1500}, {'c', 1550}, {'C', 1600}}), 'C', 1499},
        {"c second, no C", Candidates({{'G', 1500}, {'c', 1550}, {'O', 1600}}), 'G', 1500},
        {"C third only", Candidates({{'G', 1500}, {'O', 1550}, {'C', 1600}}), 'G', 1500},
        {"C too far", Candidates({{'G', 1000}, {'C', 1301}}), 'G', 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn(heavyTop);
        CandidateList list = c.before;
        WestEuropeanModule::CheckLookAlikeShapes(drawn.norm.data(), drawn.glyph, &list);
        EXPECT_EQ(kClassAlphabet[list.classes[0]], c.first);
        EXPECT_EQ(list.distances[0], c.distance);
    }
    // A G with its weight low stays.
    std::vector<std::string> heavyBottom(heavyTop.rbegin(), heavyTop.rend());
    // The same rows upside down give 36 above and 42 below, so the same two candidates must now
    // keep their order.
    Drawn drawn(heavyBottom);
    CandidateList list = Candidates({{'G', 1500}, {'C', 1600}});
    WestEuropeanModule::CheckLookAlikeShapes(drawn.norm.data(), drawn.glyph, &list);
    EXPECT_EQ(kClassAlphabet[list.classes[0]], 'G');
}

// ---- Position fit ---------------------------------------------------------

TEST_F(WestEuroRecognition, ClassesFitPositionWords) {
    struct Case {
        uint16_t word;
        uint8_t code;
        int16_t language;
        int index;
        int fits;
    };
    // Word 0 asks for nothing, so any character tried with it fits. A word with several bits is
    // stricter than its parts: 0x42 adds the narrow bit to 0x2, so r fits while n, which has the
    // height but not the narrow form, does not. The Italian exception shows up with 0x90 and 0xA0,
    // which share bit 0x80, and not with 0x10 alone.
    const Case cases[] = {
        {0, 'W', 2, 3, 1},
        {0, '.', 2, 0, 1},
        // low and flat on the baseline
        {0x120, '_', 2, 0, 1},
        {0x120, ',', 2, 0, 1},
        {0x120, '-', 2, 0, 0},
        {0x120, 'u', 2, 0, 0},
        // small and high
        {0x90, '\'', 2, 0, 1},
        {0x90, '"', 2, 1, 1},
        {0x90, ',', 2, 0, 0},
        {0x90, 'o', 2, 0, 0},
        // Italian: a raised small o or a, as the first candidate only
        {0x90, 'o', 5, 0, 1},
        {0x90, 'a', 5, 0, 1},
        {0x90, 'o', 5, 1, 0},
        {0x90, 'e', 5, 0, 0},
        {0xA0, 'a', 5, 0, 1},
        {0x10, 'o', 5, 0, 0},
        {0xA0, '~', 2, 0, 1},
        // small in the middle band: the hyphen only
        {0x210, '-', 2, 0, 1},
        {0x210, '.', 2, 0, 0},
        // height classes
        {0x2, 'a', 2, 0, 1},
        {0x2, 'p', 2, 0, 1},
        {0x2, 'b', 2, 0, 0},
        {0xC, 'j', 2, 0, 1},
        {0xC, 'g', 2, 0, 0},
        {0x42, 'r', 2, 0, 1},
        {0x42, 'n', 2, 0, 0},
        {0x400, 'b', 2, 0, 1},
        {0x400, 'q', 2, 0, 1},
        {0x400, 'a', 2, 0, 0},
        {0x800, 'a', 2, 0, 1},
        {0x800, '*', 2, 0, 1},
        {0x800, 'b', 2, 0, 0},
        {0x800, '_', 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << c.word << " " << c.code << " lang " << c.language << " #" << c.index);
        EXPECT_EQ(WestEuropeanModule::ClassFitsPosition(Cls(c.code), c.word, c.language, c.index), c.fits);
    }
}

TEST_F(WestEuroRecognition, FirstFittingCandidateAndDistance) {
    const std::vector<uint16_t> classes = Classes({'o', 'b', '\'', 'a'});
    const uint16_t distances[] = {1000, 1200, 1300, 1400};
    // On an Italian line the raised o fits as the first candidate.
    EXPECT_EQ(WestEuropeanModule::FirstFittingCandidate(classes.data(), 4, 0x90, 0, 5), 0);
    // Without the Italian exception the o at index 0 fails, the b fails as well, and the
    // apostrophe at index 2 is the first to fit.
    EXPECT_EQ(WestEuropeanModule::FirstFittingCandidate(classes.data(), 4, 0x90, 0, 2), 2);
    // The search starts at index 3. The a there can't use the exception, which is for index 0, so
    // nothing fits and the result is the count, 4. Callers must check for that before using it as
    // an index.
    EXPECT_EQ(WestEuropeanModule::FirstFittingCandidate(classes.data(), 4, 0x90, 3, 5), 4);
    EXPECT_EQ(WestEuropeanModule::FirstFittingCandidate(classes.data(), 4, 0x4, 0, 2), 1);
    // The fitted distance never takes the Italian exception.
    EXPECT_EQ(WestEuropeanModule::FirstFittingDistance(classes.data(), distances, 4, 0x90), 1300);
    EXPECT_EQ(WestEuropeanModule::FirstFittingDistance(classes.data(), distances, 4, 0), 1000);
    // None fits: twice the best distance, kept within 16 bits.
    EXPECT_EQ(WestEuropeanModule::FirstFittingDistance(classes.data(), distances, 4, 0x120), 2000);
    // Twice 40000 is 80000, which does not fit in 16 bits; it must stop at 0xFFFF and not wrap
    // round to a small, good-looking 14464.
    const uint16_t far[] = {40000, 50000, 60000, 60001};
    EXPECT_EQ(WestEuropeanModule::FirstFittingDistance(classes.data(), far, 4, 0x120), 0xFFFF);
    // An empty list has no best distance to double, so the result is the largest value, the worst
    // possible fit.
    EXPECT_EQ(WestEuropeanModule::FirstFittingDistance(classes.data(), distances, 0, 0x120), 0xFFFF);
}

TEST_F(WestEuroRecognition, EnforcePositionFitPromotesCloseFittingCandidates) {
    struct Case {
        const char* name;
        uint16_t word;
        // Goes into positionSource. With 0 the position is unknown and even a fitting rival is not
        // promoted; after the call, 1 marks a reading that was kept though it does not fit.
        uint8_t score;
        int16_t language;
        std::vector<std::pair<uint8_t, uint16_t>> candidates;
        // The index the promoted candidate had before the call, or 0 when the first reading was
        // kept. A 0 alone doesn't say whether that reading fits; scoreAfter does.
        int result;
        uint8_t first;
        uint16_t firstDistance;
        uint8_t scoreAfter;
    };
    // Seven letters without the needed height come before the d, so the first fitting candidate is
    // the last one, at index 7.
    const std::vector<std::pair<uint8_t, uint16_t>> eight = {{'o', 2400}, {'c', 2410}, {'e', 2420}, {'s', 2430},
                                                             {'u', 2440}, {'v', 2450}, {'w', 2460}, {'d', 2800}};
    auto withLast = [&](uint16_t d) {
        auto c = eight;
        c.back().second = d;
        return c;
    };
    std::vector<std::pair<uint8_t, uint16_t>> sevenTh = eight;
    // Removes the w, which moves the d from index 7 to index 6. At 2900 it is refused as the
    // eighth candidate and accepted as the seventh, so the stricter ratio belongs to the late
    // place in the list.
    sevenTh.erase(sevenTh.begin() + 6);
    sevenTh.back().second = 2900;
    // The limits are strict, and the rows sit on either side of them. Against 1000, a round letter
    // takes a rival at 1399 but not at 1400. A best of 900 allows 1349, just under 1.5 times, but
    // for a descender 989 and not 990, which is 1.1 times. When c leads to G, a C under 1.2 times
    // the G's distance is taken at one less than the G: 1600 gives 1599, while a C at 1920 is too
    // far.
    const Case cases[] = {
        {"best fits", 0x2, 128, 2, {{'a', 1000}, {'b', 1010}}, 0, 'a', 1000, 128},
        {"nothing fits: doubtful", 0x2, 128, 2, {{'b', 1000}, {'d', 1010}}, 0, 'b', 1000, 1},
        {"low flat: underscore at 1.5", 0x120, 128, 2, {{'u', 1000}, {'n', 1200}, {'_', 1500}}, 2, '_', 1500, 128},
        {"low flat, position unknown", 0x120, 0, 2, {{'u', 1000}, {'n', 1200}, {'_', 1500}}, 0, 'u', 1000, 1},
        {"c to G gives C", 0x4, 128, 2, {{'c', 1500}, {'G', 1600}, {'C', 1700}}, 2, 'C', 1599, 128},
        {"c to G, C too far", 0x4, 128, 2, {{'c', 1500}, {'G', 1600}, {'C', 1920}}, 1, 'G', 1600, 128},
        {"look-alike within 2", 0x4, 128, 2, {{'o', 1000}, {'O', 1999}}, 1, 'O', 1999, 128},
        {"round best below 1400", 0x4, 128, 2, {{'o', 1000}, {'D', 1399}}, 1, 'D', 1399, 128},
        {"round best below 1400, too far", 0x4, 128, 2, {{'o', 1000}, {'D', 1400}}, 0, 'o', 1000, 1},
        {"best below 1000", 0x4, 128, 2, {{'a', 900}, {'b', 1349}}, 1, 'b', 1349, 128},
        {"plain best", 0x4, 128, 2, {{'a', 1000}, {'b', 1200}}, 0, 'a', 1000, 1},
        {"descender at x-height", 0x2, 128, 2, {{'g', 900}, {'a', 989}}, 1, 'a', 989, 128},
        {"descender at x-height, too far", 0x2, 128, 2, {{'g', 900}, {'a', 990}}, 0, 'g', 900, 1},
        {"comma for a narrow glyph", 0x40, 128, 2, {{'a', 1000}, {',', 1190}}, 1, ',', 1190, 128},
        {"apostrophe for a narrow glyph", 0x40, 128, 2, {{'a', 1000}, {'\'', 1190}}, 0, 'a', 1000, 1},
        {"double quote never to tilde", 0xA0, 128, 2, {{'"', 1000}, {'~', 1000}}, 0, '"', 1000, 1},
        {"eighth candidate beyond 2500", 0x4, 128, 2, withLast(2800), 7, 'd', 2800, 128},
        {"eighth candidate, too far", 0x4, 128, 2, withLast(2900), 0, 'o', 2400, 1},
        {"seventh candidate keeps the round ratio", 0x4, 128, 2, sevenTh, 6, 'd', 2900, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Context ctx;
        ctx.context.languageIndex = c.language;
        Line line;
        CharNode* g = line.Add(0, 0, 5, 5);
        g->positionFlags = c.word;
        g->positionSource = c.score;
        g->candidateCount = static_cast<uint16_t>(c.candidates.size());
        for (size_t i = 0; i < c.candidates.size(); ++i) {
            g->classes[i] = Cls(c.candidates[i].first);
            g->distances[i] = c.candidates[i].second;
        }
        EXPECT_EQ(WestEuropeanModule::EnforcePositionFit(ctx.context, g), c.result);
        EXPECT_EQ(kClassAlphabet[g->classes[0]], c.first);
        EXPECT_EQ(g->distances[0], c.firstDistance);
        EXPECT_EQ(g->positionSource, c.scoreAfter);
        // Promotion reorders the list in place, so the count must not change, whether or not the
        // first reading did.
        EXPECT_EQ(g->candidateCount, c.candidates.size());
    }
}

TEST_F(WestEuroRecognition, RoundOnAStemAtSmallLetterPlaceIsA) {
    // The one-storey "a" of geometric faces (a ring with a stem down its
    // right side) is read "Q" for its tail or "o" for its bowl, its marked
    // forms as the marked "o" or, tall with its mark, as a "6". Standing on
    // a stem at its lower right, the glyph takes the "a" with the same mark
    // within 1.8 times the first distance, also where the "a" itself is the
    // first fitting reading but too far behind the "Q" for the position
    // pass's own ratio; a plain ring keeps its "o".
    const auto ring = [](bool stem) {
        std::vector<std::string> rows(16, std::string(16, '.'));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Coordinates are doubled so that the centre, 7.5, stays a whole number. Ink lies
                // between radius 5 and 7.5, which is 100 to 225 after squaring. At row 7, column 1
                // gives 169 + 1 = 170 and is ink, while column 0 gives 225 + 1 = 226 and is blank.
                // The stem fills columns 13 to 15 over the full height.
                const int dx = 2 * x - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
                if ((r2 <= 225 && r2 >= 100) || (stem && x >= 13)) rows[y][x] = '#';
            }
        return rows;
    };
    struct Case {
        const char* name;
        bool stem;
        std::vector<std::pair<uint8_t, uint16_t>> candidates;
        uint8_t expected;
        uint16_t word = 0;  // else the expected reading's position word
    };
    // The limit of 1.8 is strict: 1.8 x 1060 = 1908, so an a at 1907 is taken and one at 1908 is
    // not, and the fitting o comes first in its place. For a marked letter the rival must carry
    // the same mark: the o grave passes over a plain a at 1200 and takes the a grave at 1500.
    const Case cases[] = {
        {"Q, o, a on a stem", true, {{'Q', 1060}, {'o', 1200}, {'a', 1907}}, 'a'},
        {"Q, o, a on a stem, the a too far", true, {{'Q', 1060}, {'o', 1200}, {'a', 1908}}, 'o'},
        {"Q, o, a, plain ring", false, {{'Q', 1060}, {'o', 1200}, {'a', 1300}}, 'o'},
        {"o first on a stem", true, {{'o', 1000}, {'a', 1500}}, 'a'},
        {"o umlaut on a stem", true, {{0xF6, 1000}, {0xE4, 1500}}, 0xE4},
        {"o grave on a stem", true, {{0xF2, 1000}, {'a', 1200}, {0xE0, 1500}}, 0xE0},
        {"o umlaut, plain ring", false, {{0xF6, 1000}, {0xE4, 1100}}, 0xF6},
        {"Q first, an a fits not", true, {{'Q', 1060}, {'o', 1200}, {'d', 1300}}, 'o'},
        {"Q, O, a on a stem, the a first fitting", true, {{'Q', 1102}, {'O', 1337}, {'a', 1362}}, 'a'},
        {"Q, O, a, plain ring", false, {{'Q', 1102}, {'O', 1337}, {'a', 1362}}, 'Q', kClassShapeFlags[Cls('a')]},
        {"6 over a grave a on a stem", true, {{'6', 1517}, {0xE0, 1522}, {0xF4, 1655}}, 0xE0, 0x4},
        {"6, plain ring", false, {{'6', 1517}, {0xE0, 1522}, {0xF4, 1655}}, '6', 0x4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Context ctx;
        ctx.context.languageIndex = 2;
        Line line;
        CharNode* g = line.Add(0, 5, 16, 16, ring(c.stem));
        // Using the shape flags of the expected class puts the glyph where that letter would
        // stand. Cases with their own word put it somewhere the reading at the front may fit as
        // well.
        g->positionFlags = c.word != 0 ? c.word : kClassShapeFlags[Cls(c.expected)];
        // Any value but 0 would say that the position is known; with 0 no promotion by position
        // could happen.
        g->positionSource = 128;
        g->candidateCount = static_cast<uint16_t>(c.candidates.size());
        for (size_t i = 0; i < c.candidates.size(); ++i) {
            g->classes[i] = Cls(c.candidates[i].first);
            g->distances[i] = c.candidates[i].second;
        }
        WestEuropeanModule::EnforcePositionFit(ctx.context, g);
        EXPECT_EQ(kClassAlphabet[g->classes[0]], c.expected);
    }
}

TEST_F(WestEuroRecognition, LineMetricsPlaceGlyphsAndEnforceTheirFit) {
    // n n d n ? n p n: x-height glyphs 20 high on the baseline at row 20,
    // d 30 high, p reaching 10 below; the glyph "?" is x-height sized but
    // read first as "l".
    for (const bool enforce : {false, true}) {
        SCOPED_TRACE(enforce);
        Context ctx;
        ctx.context.languageIndex = 3;
        Line line;
        // Sets the candidates by hand instead of classifying, so the metrics depend on known
        // letters and boxes. The second reading is at 2000 against 1000 for most glyphs, too far
        // behind to disturb them.
        auto glyph = [&](int left, int bottom, int height, uint8_t first, uint8_t second, uint16_t d0, uint16_t d1) {
            CharNode* c = line.Add(left, bottom, 14, height);
            c->candidateCount = 2;
            c->classes[0] = Cls(first);
            c->classes[1] = Cls(second);
            c->distances[0] = d0;
            c->distances[1] = d1;
            return c;
        };
        glyph(0, 20, 20, 'n', 'h', 1000, 2000);
        glyph(18, 20, 20, 'n', 'h', 1000, 2000);
        glyph(36, 20, 30, 'd', 'a', 1000, 2000);
        glyph(54, 20, 20, 'n', 'h', 1000, 2000);
        // Its box is the same as that of an n, which contradicts the l. The n follows closely,
        // 1600 against 1500, so a position check is able to bring it forward.
        CharNode* doubtful = glyph(72, 20, 20, 'l', 'n', 1500, 1600);
        glyph(90, 20, 20, 'n', 'h', 1000, 2000);
        glyph(108, 10, 30, 'p', 'b', 1000, 2000);
        glyph(126, 20, 20, 'n', 'h', 1000, 2000);
        // The line was inserted with an empty box, so its edges are set to enclose the glyphs: the
        // last one ends at 126 + 14 - 1 = 139, the p starts at row 10 and the d reaches 20 + 30 -
        // 1 = 49.
        line.line->left = 0, line.line->right = 139, line.line->bottom = 10, line.line->top = 49;

        ASSERT_TRUE(WestEuropeanModule::EstimateLineMetrics(ctx.context, line.line, enforce, true, false));
        // Six glyphs of 20 and two of 30 add up to 180, and 180 / 8 = 22.5 is cut to 22.
        EXPECT_EQ(ctx.context.glyphHeight, 22);  // the tall and the descending glyph lift the mean
        EXPECT_EQ(ctx.context.glyphWidth, 14);
        EXPECT_EQ(ctx.context.metrics.baseline, 20);
        // The rows are inclusive, so an x-height glyph on baseline 20 has its top at 20 + 20 - 1 =
        // 39. These metrics are rows on the page and not heights above the baseline.
        EXPECT_EQ(ctx.context.metrics.xHeight, 39);
        EXPECT_EQ(ctx.context.metrics.top, 49);
        EXPECT_EQ(ctx.context.metrics.descender, 10);
        // The position word is set whether or not the fit is enforced. Enforcing decides just
        // whether the candidates are reordered by it, which the next check tells apart.
        EXPECT_NE(doubtful->positionFlags & 0x2, 0);
        EXPECT_EQ(kClassAlphabet[doubtful->classes[0]], enforce ? 'n' : 'l');
    }
}

}  // namespace
}  // namespace engine::westeuro
