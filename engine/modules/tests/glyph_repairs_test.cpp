#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_recognition.h"
#include "modules/english/english_module.h"
#include "modules/tests/packed_line_image.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"
#include "word_list_writer.h"

namespace engine::modules {
namespace {

// A node bitmap drawn as rows of text, the first string the TOP row; '#' is
// ink.
struct Glyph {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
    explicit Glyph(const std::vector<std::string>& rows)
        : width(static_cast<int>(rows[0].size())), height(static_cast<int>(rows.size())) {
        bits.assign(static_cast<size_t>(width) * height, 255);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (rows[height - 1 - y][x] == '#') bits[static_cast<size_t>(y) * width + x] = 0;
    }
};

// A node owning a malloc'd copy of a glyph at the given box origin.
CharNode NodeOf(const Glyph& g, int left, int bottom) {
    CharNode n{};
    n.left = static_cast<int16_t>(left);
    n.bottom = static_cast<int16_t>(bottom);
    n.right = static_cast<int16_t>(left + g.width - 1);
    n.top = static_cast<int16_t>(bottom + g.height - 1);
    n.bitmap = line_support::NewNodeBitmap(g.bits.size(), 255).release();
    std::memcpy(n.bitmap, g.bits.data(), g.bits.size());
    return n;
}

struct NodeGuard {
    CharNode& n;
    ~NodeGuard() { std::free(n.bitmap); }
};

TEST(GlyphProfiles, SixProfilesOfOneGlyph) {
    const Glyph g({"#...", "#.#.", "###.", "...."});
    std::vector<uint16_t> top(4), bottom(4), colCount(4, 0), colSpan(4), rowCount(4, 0), rowSpan(4);
    TopMarginProfile(g.bits.data(), 4, 4, top.data());
    BottomMarginProfile(g.bits.data(), 4, 4, bottom.data());
    ColumnInkCounts(g.bits.data(), 4, 4, colCount.data());
    ColumnInkSpans(g.bits.data(), 4, 4, colSpan.data());
    RowInkCounts(g.bits.data(), 4, 4, rowCount.data());
    RowInkSpans(g.bits.data(), 4, 4, rowSpan.data());
    EXPECT_EQ(top, (std::vector<uint16_t>{0, 2, 1, 4}));
    EXPECT_EQ(bottom, (std::vector<uint16_t>{1, 1, 1, 4}));
    EXPECT_EQ(colCount, (std::vector<uint16_t>{3, 1, 2, 0}));
    EXPECT_EQ(colSpan, (std::vector<uint16_t>{3, 1, 2, 0}));
    EXPECT_EQ(rowCount, (std::vector<uint16_t>{0, 3, 2, 1}));  // rows from the bottom
    EXPECT_EQ(rowSpan, (std::vector<uint16_t>{0, 3, 3, 1}));
}

struct CutCase {
    const char* name;
    std::vector<uint16_t> ink, span;
    int height, W;
    bool wide;
    std::vector<uint16_t> cuts;
};

TEST(GlyphProfiles, CutColumnsFromColumnProfiles) {
    const std::vector<CutCase> cases = {
        {"all solid and equally high",
         {10, 10, 10, 10, 10, 10, 10, 10},
         {10, 10, 10, 10, 10, 10, 10, 10},
         10,
         4,
         false,
         {}},
        // A run of thin columns gives one cut, at its thinnest column.
        {"one cut per thin run",
         {10, 10, 10, 2, 1, 2, 10, 10, 10, 10},
         {10, 10, 10, 2, 1, 2, 10, 10, 10, 10},
         10,
         8,
         true,
         {4}},
        // Two thin runs closer than W / 4: the thinner cut stays.
        {"close cuts keep the thinner",
         {10, 10, 10, 2, 10, 1, 10, 10, 10, 10, 10, 10},
         {10, 10, 10, 2, 10, 1, 10, 10, 10, 10, 10, 10},
         10,
         12,
         true,
         {5}},
        // Equal counts: the earlier cut stays.
        {"close equal cuts keep the earlier",
         {10, 10, 10, 1, 10, 1, 10, 10, 10, 10, 10, 10},
         {10, 10, 10, 1, 10, 1, 10, 10, 10, 10, 10, 10},
         10,
         12,
         true,
         {3}},
        // Nothing within the margin W / 2 of the left edge.
        {"left margin kept free", {10, 1, 10, 10, 10, 10, 10, 10}, {10, 1, 10, 10, 10, 10, 10, 10}, 10, 4, false, {}},
        {"one column wide", {10}, {10}, 10, 4, false, {}},
    };
    for (const CutCase& c : cases) {
        CharNode node{};
        node.left = 0;
        node.right = static_cast<int16_t>(c.ink.size() - 1);
        node.bottom = 0;
        node.top = static_cast<int16_t>(c.height - 1);
        uint16_t cuts[kMaxCutColumns];
        const int n = FindCutColumns(cuts, &node, c.W, c.ink.data(), c.span.data(), c.wide);
        EXPECT_EQ(std::vector<uint16_t>(cuts, cuts + n), c.cuts) << c.name;
    }
}

TEST(GlyphProfiles, DeslantShearsAndKeepsTheLeftEdge) {
    {  // One row: no shear, ink two pixels wide, box matches the bitmap.
        const Glyph g({"#"});
        CharNode n = NodeOf(g, 5, 0);
        NodeGuard guard{n};
        ASSERT_TRUE(DeslantGlyph(&n));
        EXPECT_EQ(n.left, 5);
        EXPECT_EQ(n.right, 6);
        EXPECT_EQ(n.pixelCount, 2);
    }
    {  // A vertical stroke of 41 rows: the bottom row moves right by 10.
        std::vector<std::string> rows(41, "#");
        CharNode n = NodeOf(Glyph(rows), 3, 0);
        NodeGuard guard{n};
        ASSERT_TRUE(DeslantGlyph(&n));
        EXPECT_EQ(n.left, 3);
        const int w = n.right - n.left + 1;
        EXPECT_EQ(w, 12);
        EXPECT_EQ(n.bitmap[0 * w + 10], 0);  // bottom row
        EXPECT_EQ(n.bitmap[40 * w + 0], 0);  // top row stays
        EXPECT_EQ(n.pixelCount, 82);
    }
    {  // Empty columns on the left are cut off, the left edge stays.
        const Glyph g({"..#", "..#", "..#", "..#", "..#"});
        CharNode n = NodeOf(g, 7, 2);
        NodeGuard guard{n};
        ASSERT_TRUE(DeslantGlyph(&n));
        EXPECT_EQ(n.left, 7);
        EXPECT_EQ(n.right - n.left + 1, 3);  // shear 1 plus the doubled pixel
        EXPECT_EQ(n.pixelCount, 10);
    }
}

TEST(GlyphProfiles, UnionCopiesTheFirstWholeAndTheSecondsInkOnly) {
    const Glyph a({"##", "##"}), b({"#.", ".."});
    const BoxRect boxA{0, 1, 1, 0}, boxB{1, 2, 2, 1};
    BoxRect u{};
    auto bits = UniteGlyphBitmaps(&u, boxA, boxB, a.bits.data(), b.bits.data());
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.right, 2);
    EXPECT_EQ(u.bottom, 0);
    EXPECT_EQ(u.top, 2);
    // Row 1 (middle): a's ink at 0 and 1; b's paper at column 2 stays paper.
    EXPECT_EQ(bits[1 * 3 + 1], 0);
    EXPECT_EQ(bits[1 * 3 + 2], 255);
    EXPECT_EQ(bits[2 * 3 + 1], 0);  // b's ink on top
    EXPECT_EQ(CountInk(bits.get(), 3, 3), 5);
}

TEST(GlyphProfiles, CropKeepsTheColumnsAndShrinksToInk) {
    const Glyph g({"#..", "#.#", "..#"});
    line_support::NodeBitmap bits;
    BoxRect piece{};
    bits = CropBitmapColumns(g.bits.data(), BoxRect{10, 12, 12, 10}, 0, 0, &piece);
    ASSERT_TRUE(bits);
    EXPECT_EQ(piece.left, 10);
    EXPECT_EQ(piece.right, 10);
    EXPECT_EQ(piece.bottom, 11);
    EXPECT_EQ(piece.top, 12);
    EXPECT_FALSE(CropBitmapColumns(g.bits.data(), BoxRect{10, 12, 12, 10}, 1, 1, &piece));  // no ink
}

TEST(GlyphProfiles, CropLeavesOutANeighboursStubAtTheCut) {
    // A stem with its foot and, at the bottom left, the end of the glyph
    // before it.
    const Glyph g({".....##...", ".....##...", ".....##...", ".....##...", ".....##...", ".....##...", "..##.##...",
                   "..##.#####"});
    const BoxRect box{0, 7, 9, 0};
    struct Case {
        const char* name;
        int a, b, ink;
    };
    const std::vector<Case> cases = {
        {"cut through the stub: left out", 3, 9, 19},
        {"the node's own edge is no cut: kept", 0, 9, 23},
        {"cut at both sides: stub left out, foot cut", 3, 8, 18},
    };
    for (const Case& c : cases) {
        BoxRect piece{};
        auto bits = CropBitmapColumns(g.bits.data(), box, c.a, c.b, &piece);
        ASSERT_TRUE(bits) << c.name;
        const int w = piece.right - piece.left + 1, h = piece.top - piece.bottom + 1;
        EXPECT_EQ(CountInk(bits.get(), w, h), c.ink) << c.name;
        EXPECT_EQ(h, 8) << c.name;
    }
}

TEST(InkGap, MeasuresOneRowNodesAndOverlaps) {
    struct Case {
        const char* name;
        std::vector<std::string> r, s;
        int sLeft, lineTop, gap, sameRow;
    };
    const std::vector<Case> cases = {
        {"one-row line", {"##"}, {"##"}, 5, 0, 2, 2},
        {"touching", {"##", "##"}, {"##", "##"}, 2, 1, 0, 0},
        {"overlapping ink", {"##", "##"}, {"##", "##"}, 1, 1, -1, -1},
        {"ink compared over neighbouring rows", {"#", "."}, {".", "#"}, 4, 30, 3, 4},
    };
    for (const Case& c : cases) {
        CharNode r = NodeOf(Glyph(c.r), 0, 0), s = NodeOf(Glyph(c.s), c.sLeft, 0);
        NodeGuard gr{r}, gs{s};
        int16_t same = 0;
        EXPECT_EQ(InkGapBetween(&r, &s, std::max(c.lineTop, 1), &same), c.gap) << c.name;
        EXPECT_EQ(same, c.sameRow) << c.name;
    }
}

// An "m" is taken for a touching "r" and "n" only when it is wider than the
// line's narrowest "m" by more than a tenth and by at least two columns.
TEST(GlyphRepairs, WideMAgainstTheLinesNarrowestM) {
    const struct {
        int width, narrowest;
        bool wider;
    } cases[] = {
        {27, 24, true},                                    // a tight "rn" beside a true "m"
        {25, 24, false},                                   // one column: the same "m" at another phase
        {13, 12, false},                                   // small print: a column is more than a tenth
        {14, 12, true},  {26, 24, false}, {40, 0, false},  // no "m" to compare with
    };
    for (const auto& c : cases)
        EXPECT_EQ(WiderThanLineM(c.width, c.narrowest), c.wider) << c.width << " against " << c.narrowest;
}

// By width or by stem pitch: the stems of true "m" stand at the same pitch to
// a column whatever their serifs and neighbours, so two columns of pitch
// (and a twentieth) tell a touching "r" and "n" that is hardly wider.
TEST(GlyphRepairs, WideMByWidthOrStemPitch) {
    const struct {
        const char* name;
        MBreadth m, narrowest;
        bool wider;
    } cases[] = {
        {"rn with serifs: 8 % wider, pitch 3 columns more", {53, 38}, {49, 35}, true},
        {"same m, one column of pitch", {50, 36}, {49, 35}, false},
        {"same m, wider by a neighbour's stub", {53, 35}, {49, 35}, false},
        {"two columns but under a twentieth", {51, 44}, {49, 42}, false},
        {"wide by width alone", {55, 35}, {49, 35}, true},
        {"no pitch: width decides", {53, 0}, {49, 35}, false},
        {"no pitch on the line: width decides", {53, 38}, {49, 0}, false},
        {"no m on the line", {53, 38}, {0, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(WiderThanLineM(c.m, c.narrowest), c.wider) << c.name;
}

// An "m" closes its top with its arches from the first stem to the last; a
// "u" touching the stem of an "r" leaves the u's counter open at the top.
// A column or two of a thin arch lost in binarisation is no opening.
TEST(GlyphRepairs, MOpenAtTopBetweenItsStems) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        bool open;
    } cases[] = {
        {"m with its arches",
         {"##.####..####..", "#####.####.###.", "###...###...##.", "##....##....##.", "##....##....##.",
          "##....##....##.", "##....##....##.", "##....##....##.", "##....##....##.", "##....##....##."},
         false},
        {"u touching an r, its arm at the top right",
         {"##....##..#####", "##....##..##.##", "##....##..##...", "##....##..##...", "##....##..##...",
          "##....##..##...", "##....##..##...", "##....##..##...", "###..###..##...", ".#########.###."},
         true},
        {"m with a thin arch broken by two columns",
         {"##.####...###..", "#####.##...###.", "###...###...##.", "##....##....##.", "##....##....##.",
          "##....##....##.", "##....##....##.", "##....##....##.", "##....##....##.", "##....##....##."},
         false},
        {"u and r without the arm: the counter open, the stems apart",
         {"##....##..##...", "##....##..##...", "##....##..##...", "##....##..##...", "##....##..##...",
          "##....##..##...", "##....##..##...", "##....##..##...", "###..###..##...", ".#########.###."},
         true},
        {"too small to tell", {"#...#.#", "#...#.#", "#.#.#.#", "#######"}, false},
    };
    for (const auto& c : cases) {
        const Glyph g(c.rows);
        EXPECT_EQ(MOpenAtTop(g.bits.data(), g.width, g.height), c.open) << c.name;
    }
}

// A stroke and a glyph on a base bar stay apart, whatever their union reads
// as: an old-style "1" set close to a "2" is no "n" broken at its arch. The
// right pieces of broken "n", "h" and "m" do not stand on such a bar.
TEST(GlyphRepairs, ArchedUnionRefusedOverABaseBar) {
    const struct {
        const char* name;
        uint16_t unionCode;
        std::vector<std::string> s;
        bool refused;
    } cases[] = {
        {"old-style 2 beside a 1, read n",
         'n',
         {".......#............", ".....######.........", "...#########........", "..###########.......",
          ".####....####.......", "###.......####......", ".#........####......", "...........###......",
          "..........####......", "..........###.......", ".........###........", ".........###........",
          ".......####.........", ".......###..........", "......###.........##", ".....###.........###",
          "....###.........####", "...###....#...####..", "..################..", ".#################..",
          ".####.###########..."},
         true},
        {"the same 2 where the union reads u", 'u', {}, false},
        {"a z beside a stroke, read m",
         'm',
         {"#########", "#......#.", "......#..", ".....#...", "....#....", "...#.....", "..#......", ".#......#",
          "#########"},
         true},
        {"arch and leg of a broken n: the leg at the right",
         'n',
         {"#####....", "######...", "....###..", ".....##..", ".....##..", ".....##..", ".....##..", ".....##..",
          "...######"},
         false},
        {"leg of an h under its arch: narrower than three quarters of its height",
         'h',
         {".###....", "#####...", "######..", "...###..", "...###..", "...###..", "...###..", "...###..", "...###..",
          "...###..", "...###..", "...###..", "...####.", "..######", "..#####."},
         false},
        {"upright leg of a blotted n on a wide foot: no diagonal",
         'n',
         {"######.......", "######.......", "#######......", "#######......", "..#####......", "...####......",
          "...####......", "...###.......", "...###.......", "...####......", "...####......", "...#####.....",
          "..##########.", "..###########", "...########..", "....####....."},
         false},
        {"two legs on joined serifs: two strokes over the base",
         'm',
         {"####....###..", "####....####.", ".####...####.", "...###...###.", "...###...###.", "...###...###.",
          "...###...###.", "...###...###.", "...###...###.", "...###...###.", "..####..####.", "..###########",
          "..####..#####"},
         false},
    };
    const std::vector<std::string>* last = nullptr;
    for (const auto& c : cases) {
        const std::vector<std::string>& rows = c.s.empty() ? *last : c.s;
        last = &rows;
        CharNode s = NodeOf(Glyph(rows), 20, 0);
        NodeGuard gs{s};
        EXPECT_EQ(ArchOverBaseBar(c.unionCode, &s), c.refused) << c.name;
    }
}

// A union read as a letter drawn without a counter is no letter made whole
// when a piece of it reads as a round glyph and closes one in: an old-style
// "2" beside its "0" read "m" stays two glyphs. A pinhole the threshold left
// in a stroke is no counter, and a piece read as a stem letter is not asked
// (the feet of small serif type close the arches of an "n").
TEST(GlyphRepairs, RoundPieceWithACounterIsNoPieceOfACounterlessLetter) {
    const std::vector<std::string> zero = {"..######.", ".##....##", "##......#", "##......#",
                                           "##......#", ".##....##", "..######."};
    const std::vector<std::string> pinholeRound = {".#####.", "#######", "###.###", "#######", ".#####."};
    const std::vector<std::string> closedArch = {"#####...####.", "######.######", "...####...###",
                                                 "...###....###", "...###....###", ".############"};
    const struct {
        const char* name;
        const std::vector<std::string>* piece;
        uint16_t pieceReading, unionReading;
        int H;
        int counter;
        bool refused;
    } cases[] = {
        {"old-style 0 beside its 2, the union read m", &zero, 'O', 'm', 16, 26, true},
        {"the same 0 read as a small o, the union read u", &zero, 'o', 'u', 16, 26, true},
        {"the union read as a letter with a bowl", &zero, 'O', 'a', 16, 26, false},
        {"the union read W (faces cross its strokes)", &zero, 'O', 'W', 16, 26, false},
        {"larger type: the counter below (H / 8)^2", &zero, 'O', 'm', 48, 26, false},
        {"a one-pixel hole in a blot read o", &pinholeRound, 'o', 'm', 16, 1, false},
        {"an n whose feet close its arch, read n", &closedArch, 'n', 'm', 16, 11, false},
    };
    const LangModule& module = english::EnglishModule::State();
    for (const auto& c : cases) {
        const Glyph g(*c.piece);
        EXPECT_EQ(LargestCounter(g.bits.data(), g.width, g.height), c.counter) << c.name;
        CharNode piece = NodeOf(g, 20, 0);
        NodeGuard guard{piece};
        piece.candidateCount = 1;
        piece.classes[0] = ClassWithCode(module.description, c.pieceReading);
        GlyphUnion u;
        u.list.count = 1;
        u.list.classes[0] = ClassWithCode(module.description, c.unionReading);
        u.list.distances[0] = 1500;
        EXPECT_EQ(UnionHoldsACounterItsReadingLacks(module, u, c.H, {nullptr, &piece}), c.refused) << c.name;
    }
}

// The stem pitch: from the centre of the first upright stem (columns inked
// over two thirds of the glyph's height) to the centre of the last.
TEST(GlyphProfiles, StemPitchFromFirstToLastStem) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        int pitch;
    } cases[] = {
        {"three stems of an m", {"#######.", "##.##.##", "##.##.##", "##.##.##", "##.##.##", "##.##.##"}, 6},
        {"stems of unequal width: centres", {".###..#", "###..##", "###..##", "###..##", "###..##", "###..##"}, 5},
        {"an arch over two stems", {".####.", "#....#", "#....#", "#....#", "#....#", "#....#"}, 5},
        {"one stem", {"##...", "##...", "##...", "##...", "##.##", "#####"}, 0},
        {"no stem tall enough: a bowl", {".##.", "#..#", "....", "#..#", ".##."}, 0},
    };
    for (const auto& c : cases) {
        const Glyph g(c.rows);
        EXPECT_EQ(StemPitch(g.bits.data(), g.width, g.height), c.pitch) << c.name;
    }
}

// Lines in a font the classifier was not trained on, read through the
// whole pipeline at 32 px; `damage` may change the rendered line first.
std::string ReadLine(const std::string& fontName, const std::string& text, int spacing,
                     const std::function<void(testkit::RenderedText&)>& damage = {}) {
    const auto font = testkit::FindFont(fontName);
    if (font.empty()) return "<font missing>";
    testkit::RenderedText r = testkit::RenderText(font, text, {32, 8, 128, spacing});
    if (damage) damage(r);
    const module_tests::LineImage line(r.grey);
    const BITMAPPTR& record = line.record;
    std::vector<uint8_t> result(kLineResultBytes, 0);
    if (english::EnglishModule::RecognizeLine(result.data(), 7, 1, record) != 1) return "<failed>";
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

const char* const kEvaluationFaces[] = {"Carlito-Regular.ttf",    "OpenSans-Regular.ttf", "Lato-Regular.ttf",
                                        "NotoSans-Regular.ttf",   "Caladea-Regular.ttf",  "LinLibertine_R.otf",
                                        "GentiumPlus-Regular.ttf"};

enum Faces : unsigned {
    kCarlito = 1,
    kOpenSans = 2,
    kLato = 4,
    kNotoSans = 8,
    kCaladea = 16,
    kLibertine = 32,
    kGentium = 64,
    kEveryFace = 127,
};

// Lines at 32 px: tracked tighter, letters touch; with their arches broken,
// "m" and "n" fall apart. Each case is read exactly in the faces it names;
// in every face the words stand apart as in the text (the broken-off stem
// of an "n" ends a word as well as the whole letter), and no "W", "w" or
// "m" comes out as "VV", "vv" or "rn".
TEST(GlyphRepairLines, ReadsInEvaluationFaces) {
    ASSERT_TRUE(english::EnglishModule::Open(1));
    struct Case {
        const char* name;
        const char* text;
        int spacing;
        void (*damage)(testkit::RenderedText&);
        // Faces read exactly. Not yet in the others (the line is read
        // without a word list): Caladea's touching "ere" is cut into "e",
        // "n" and "e", whose pieces read a little better than "e", "r", "e";
        // Carlito's "r" touching an "n" whose arch is broken is three stems
        // under one arch, as wide as the line's "m", and reads as one
        // ("modem bum").
        unsigned exactIn;
    };
    const Case cases[] = {
        {"touching r|n, t|t, l|i", "modern burn little", -2, nullptr, kEveryFace},
        {"touching, arches broken", "modern burn little", -2, BreakArches, kEveryFace & ~kCarlito},
        {"plain", "hello world", 0, nullptr, kEveryFace},
        {"W, w and m", "We swim with my mom", 0, nullptr, kEveryFace},
        {"W, w and m", "Wow, we were wrong", 0, nullptr, kEveryFace},
        {"W, w and m touching", "We swim with my mom", -2, nullptr, kEveryFace},
        {"W, w and m touching", "Wow, we were wrong", -2, nullptr, kEveryFace & ~kCaladea},
    };
    for (unsigned f = 0; f < std::size(kEvaluationFaces); ++f) {
        const char* face = kEvaluationFaces[f];
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(face) + ": " + c.name + " \"" + c.text + "\"");
            const std::string read = ReadLine(face, c.text, c.spacing, c.damage);
            ASSERT_NE(read, "<font missing>") << "fonts missing: run scripts/install-deps";
            if (c.exactIn & (1u << f)) {
                EXPECT_EQ(read, c.text);
            }
            EXPECT_EQ(std::count(read.begin(), read.end(), ' '), std::count(c.text, c.text + std::strlen(c.text), ' '))
                << read;
            for (const char* split : {"VV", "vv", "Vv", "vV"}) {
                EXPECT_EQ(read.find(split), std::string::npos) << read;
            }
            if (std::string(c.text).find("rn") == std::string::npos) {
                EXPECT_EQ(read.find("rn"), std::string::npos) << read;
            }
        }
    }
    english::EnglishModule::Close();
}

// Lines read with a word list that knows what a wrong union of a letter and
// a quote beside it would make ("it's" as "ifs" or "its", "l'un" as "fun"):
// the quotes and apostrophes stay glyphs of their own.
TEST(GlyphRepairLines, QuotesBesideLettersStayApart) {
    testkit::TempDir dir{"quotes-apart"};
    wordlists::WordList8 list;
    for (const char* w : {"its", "ifs", "it", "dont", "don", "fun", "lun", "word", "ill", "fill"}) list.Add(w, 0x1);
    dir.write("dict_eng.dat", list.EnglishBytes());
    OcrSetResourcePath(dir.path().string().c_str());
    ASSERT_TRUE(english::EnglishModule::Open(1));
    for (const char* face :
         {"LinLibertine_R.otf", "GentiumPlus-Regular.ttf", "Caladea-Regular.ttf", "Carlito-Regular.ttf"}) {
        SCOPED_TRACE(face);
        // Every quote stays a glyph of its own (some faces' apostrophe reads
        // "l" and their "I" "l" without the words around them).
        const std::string quotes = "it's l'un \"word\" I'll don't", read = ReadLine(face, quotes, 0);
        EXPECT_EQ(read.size(), quotes.size()) << read;
    }
    while (english::EnglishModule::State().useCount > 0) english::EnglishModule::Close();
    OcrSetResourcePath("");
}

}  // namespace
}  // namespace engine::modules
