// The stages of the line finder on small made-up inputs: component tracing,
// thinning, size estimates, chain merges, palette normalisation, tree
// building, reading order and the merging of broken components.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/box_geometry.h"
#include "base/node_ops.h"
#include "layout/broken_components.h"
#include "layout/line_chains.h"
#include "layout/line_components.h"
#include "layout/line_fragments.h"
#include "layout/line_refine.h"
#include "layout/text_lines.h"
#include "layout/thin_scratches.h"

namespace {

using namespace engine;

// A work area over a byte image (1 ink, 3 paper) drawn from text rows.
struct Work {
    LineWorkArea w{};
    LineComponent* tail = nullptr;  // last listed component made by Add
    explicit Work(int width, int height) {
        w.width = static_cast<int16_t>(width);
        w.height = static_cast<int16_t>(height);
        w.keepModalSize = -1;
        w.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height));
        std::memset(w.pixels, kLinePixelPaper, static_cast<size_t>(width) * height);
        w.pool = static_cast<LineComponent*>(std::malloc(kLineComponentPoolBytes));
        w.poolCapacity = kLineComponentPoolCount;
    }
    ~Work() { FreeLineWorkArea(&w); }
    void Ink(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) w.pixels[y * w.width + x] = kLinePixelInk;
    }
    void Paper(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) w.pixels[y * w.width + x] = kLinePixelPaper;
    }
    int Listed() const {
        int n = 0;
        for (LineComponent* c = w.components; c; c = c->next) ++n;
        return n;
    }
    // A listed component with a box, appended at the end of the list.
    LineComponent* Add(int l, int t, int r, int b) {
        LineComponent* c = AllocLineComponent(&w);
        c->box = BoxRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)};
        c->centreX = static_cast<int16_t>(l + (r - l + 1) / 2);
        c->bandTop = c->box.top;
        c->bandBottom = c->box.bottom;
        c->prev = tail;
        (tail ? tail->next : w.components) = c;
        tail = c;
        return c;
    }
    // A line of n letters, width w and height h, `step` apart from x0, each
    // `rise` rows lower than the one before.
    LineChain* Row(int n, int x0, int step, int w, int top, int h, int rise = 0) {
        std::vector<LineComponent*> letters;
        for (int j = 0; j < n; ++j)
            letters.push_back(Add(x0 + step * j, top + rise * j, x0 + step * j + w - 1, top + rise * j + h - 1));
        return Line(letters, h);
    }
    // A line holding the given components in order, appended to the list.
    LineChain* Line(std::vector<LineComponent*> comps, int body = 10) {
        auto* l = static_cast<LineChain*>(std::calloc(1, sizeof(LineChain)));
        l->box = comps[0]->box;
        LineComponent* prev = nullptr;
        for (LineComponent* c : comps) {
            BoxUnion(l->box, c->box, &l->box);
            c->line = l;
            c->prevInLine = prev;
            if (prev) {
                prev->nextInLine = c;
            } else {
                l->first = c;
            }
            prev = c;
        }
        l->count = static_cast<int16_t>(comps.size());
        l->bodyHeight = static_cast<int16_t>(body);
        l->ascent = l->descent = 3;
        LineChain* last = w.lines;
        while (last && last->next) last = last->next;
        l->prev = last;
        (last ? last->next : w.lines) = l;
        return l;
    }
};

struct ComponentCase {
    const char* reason;
    int pageWidth, pageHeight;
    int x0, y0, x1, y1;  // ink rectangle
    bool ring;
    int expected;  // components kept
    int left;      // left edge of the one kept component (when kept)
};

TEST(LineComponents, RejectionRulesTable) {
    const ComponentCase cases[] = {
        {"2 x 2 speck: trace of fewer than 10 pixels", 100, 60, 20, 20, 21, 21, false, 0, 0},
        {"rule exactly ten times longer than thick", 200, 60, 20, 20, 69, 24, false, 1, 20},
        {"rule more than ten times longer than thick", 200, 60, 20, 20, 75, 24, false, 0, 0},
        // An upright "l" of a light face, doubled: 4 wide, 41 tall.
        {"upright stroke eleven times taller than wide", 100, 60, 20, 10, 23, 50, false, 1, 20},
        {"upright stroke 24 times taller than wide", 100, 60, 20, 5, 21, 52, false, 1, 20},
        {"upright rule more than 24 times taller than wide", 100, 60, 20, 5, 21, 54, false, 0, 0},
        {"ring: the hole makes no second component", 100, 60, 20, 10, 40, 30, true, 1, 20},
        {"ink on the left edge starts at column 1", 100, 60, 0, 10, 12, 25, false, 1, 1},
        {"frame on a page 1,000 wide is rejected", 1000, 300, 100, 20, 500, 200, true, 0, 0},
        {"the same frame on a narrower page is kept", 999, 300, 100, 20, 500, 200, true, 1, 100},
    };
    for (const auto& c : cases) {
        Work k(c.pageWidth, c.pageHeight);
        k.Ink(c.x0, c.y0, c.x1, c.y1);
        if (c.ring) k.Paper(c.x0 + 4, c.y0 + 4, c.x1 - 4, c.y1 - 4);
        EXPECT_EQ(FindLineComponents(&k.w), 1) << c.reason;
        ASSERT_EQ(k.Listed(), c.expected) << c.reason;
        if (c.expected == 1) {
            EXPECT_EQ(k.w.components->box.left, c.left) << c.reason;
        }
    }
}

// The pool starts small and grows as components are found: 1,200 blocks on a
// picture move it four times, and the list still runs through every record
// in the order found, with its links carried into the moved records.
TEST(LineComponents, PoolGrowsWithThePicture) {
    Work k(400, 250);
    std::free(k.w.pool);
    k.w.pool = static_cast<LineComponent*>(std::malloc(sizeof(LineComponent) * kLineComponentPoolFirst));
    k.w.poolCapacity = kLineComponentPoolFirst;
    constexpr int kAcross = 40, kDown = 30;
    for (int row = 0; row < kDown; ++row)
        for (int col = 0; col < kAcross; ++col) k.Ink(2 + 10 * col, 2 + 8 * row, 5 + 10 * col, 6 + 8 * row);
    EXPECT_EQ(FindLineComponents(&k.w), 1);
    ASSERT_EQ(k.w.poolCount, kAcross * kDown);
    EXPECT_GE(k.w.poolCapacity, kAcross * kDown);
    EXPECT_LE(k.w.poolCapacity, 2 * kAcross * kDown);
    EXPECT_FALSE(k.w.poolShort);
    int i = 0;
    const LineComponent* before = nullptr;
    for (const LineComponent* c = k.w.components; c; c = c->next, ++i) {
        ASSERT_EQ(c, &k.w.pool[i]);
        EXPECT_EQ(c->prev, before);
        EXPECT_EQ(c->box.left, 2 + 10 * (i % kAcross)) << i;
        EXPECT_EQ(c->box.top, 2 + 8 * (i / kAcross)) << i;
        before = c;
    }
    EXPECT_EQ(i, kAcross * kDown);
}
TEST(LineComponents, ThinningStartsAboveTwelveThousand) {
    for (int n : {12000, 12001}) {
        Work k(2000, 2000);  // t = 4: the first threshold tried is 8
        for (int i = 0; i < n; ++i)
            k.Add(i % 1000, (i / 1000) * 10, i % 1000 + (i < 100 ? 10 : 2), (i / 1000) * 10 + 3);
        EXPECT_EQ(ThinLineComponents(&k.w), 0);
        EXPECT_EQ(k.Listed(), n == 12000 ? 12000 : 100) << n;
        EXPECT_EQ(k.w.poolCount, k.Listed());
    }
}

TEST(LineComponents, ThinningOfASmallPageEnds) {
    Work k(400, 400);  // both sides under 450: no even part to double
    for (int i = 0; i < 12500; ++i) k.Add(i % 400, i / 400, i % 400 + (i < 5 ? 3 : 0), i / 400);
    EXPECT_EQ(ThinLineComponents(&k.w), 0);
    EXPECT_EQ(k.Listed(), 5) << "threshold 2 drops the single pixels first";
}

TEST(LineComponents, CharSizeEstimates) {
    {
        Work k(900, 900);
        k.Add(10, 10, 29, 49);
        CompSizeStats stats{};
        int32_t total, small, modes[2];
        ASSERT_EQ(EstimateLineCharSize(&k.w, stats, &total, &small, modes), 1);
        EXPECT_EQ(k.w.charWidth, 20);
        EXPECT_EQ(k.w.charHeight, 40);
    }
    {
        Work k(1800, 1800);
        k.Add(10, 10, 409, 409);
        k.Add(500, 10, 899, 409);
        CompSizeStats stats{};
        int32_t total, small, modes[2];
        ASSERT_EQ(EstimateLineCharSize(&k.w, stats, &total, &small, modes), 1);
        EXPECT_EQ(k.w.charWidth, 4) << "all components at least 300: image size / 450";
        EXPECT_EQ(k.w.charHeight, 4);
    }
    {
        Work k(900, 900);
        for (int i = 0; i < 5; ++i) k.Add(10 + 30 * i, 10, 10 + 30 * i + 14, 10 + 21);  // 15 x 22
        k.Add(200, 10, 230, 12);                                                        // 31 x 3
        CompSizeStats stats{};
        int32_t total, small, modes[2];
        ASSERT_EQ(EstimateLineCharSize(&k.w, stats, &total, &small, modes), 1);
        EXPECT_EQ(k.w.charWidth, 15);
        EXPECT_EQ(k.w.charHeight, 22);
        EXPECT_EQ(modes[1], 5);
    }
}

TEST(LineComponents, SlopeAnglesAreTruncatedWholeDegrees) {
    EXPECT_EQ(SlopeDegrees(0, 0, 0), 0);
    EXPECT_EQ(SlopeDegrees(5, 0, 0), 90);
    EXPECT_EQ(SlopeDegrees(0, 5, 0), -90);
    EXPECT_EQ(SlopeDegrees(10, 0, 57), 9);   // 9.95 degrees
    EXPECT_EQ(SlopeDegrees(10, 0, 56), 10);  // 10.12 degrees
    EXPECT_EQ(SlopeDegrees(0, 10, 56), -10);
}

TEST(LineChains, MergeEdgeCases) {
    Work k(400, 200);
    LineChain* a = k.Line({k.Add(100, 50, 110, 70), k.Add(120, 50, 130, 70)}, 20);
    LineChain* b = k.Line({k.Add(10, 40, 20, 60)}, 20);
    EXPECT_EQ(MergeLineChains(&k.w, a, a), 0);
    EXPECT_EQ(MergeLineChains(&k.w, a, nullptr), 0);
    // b's top is higher than a's and they are neighbours: a stays in place.
    ASSERT_EQ(MergeLineChains(&k.w, a, b), 1);
    EXPECT_EQ(k.w.lines, a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(a->first->box.left, 10) << "the chain is sorted left to right after a merge";
    EXPECT_EQ(a->box.top, 40);
    EXPECT_EQ(a->box.left, 10);
    for (LineComponent* c = a->first; c; c = c->nextInLine) EXPECT_EQ(c->line, a);

    // Very different body heights: the larger measures stand, no re-measure.
    LineChain* c = k.Line({k.Add(200, 100, 210, 190)}, 80);
    c->ascent = 9;
    ASSERT_EQ(MergeLineChains(&k.w, a, c), 1);
    EXPECT_EQ(a->bodyHeight, 80);
    EXPECT_EQ(a->ascent, 9);

    // A merged line whose box is lower than its body height.
    Work m(400, 200);
    LineChain* p = m.Line({m.Add(10, 10, 20, 20)}, 40);
    LineChain* q = m.Line({m.Add(30, 10, 40, 20)}, 30);
    ASSERT_EQ(MergeLineChains(&m.w, p, q), 1);
    EXPECT_EQ(p->bodyHeight, 9);
    EXPECT_EQ(p->ascent, 1);
    EXPECT_EQ(p->descent, 1);
}

TEST(LineChains, MergeMovesKeepToTheHigherLinesPlace) {
    Work k(400, 300);
    LineChain* top = k.Line({k.Add(10, 10, 20, 30)}, 20);
    LineChain* mid = k.Line({k.Add(10, 100, 20, 120)}, 20);
    LineChain* keep = k.Line({k.Add(100, 200, 110, 220)}, 20);
    ASSERT_EQ(MergeLineChains(&k.w, keep, top), 1);
    EXPECT_EQ(k.w.lines, keep);
    EXPECT_EQ(keep->next, mid);
    EXPECT_EQ(mid->next, nullptr);
}

TEST(LineMetrics, FallbackWhenTheModeIsTheLastBin) {
    Work k(400, 200);
    LineChain* l = k.Line({k.Add(10, 10, 20, 19), k.Add(30, 10, 40, 19), k.Add(50, 10, 60, 19)});
    // Band heights 9 (bin 3) on a line 10 rows tall: lim = 10 ... the band
    // mode is not the last bin here; make the line 4 rows tall instead.
    Work s(400, 200);
    LineChain* flat = s.Line({s.Add(10, 10, 20, 13), s.Add(30, 10, 40, 13)});
    EXPECT_EQ(MeasureLineMetrics(flat, 199, 1), 2);
    EXPECT_EQ(flat->bodyHeight, 2) << "line height - 1, then kept within the box";
    EXPECT_EQ(MeasureLineMetrics(l, 199, 0), 2) << "no reference component of the body height";
}

struct PaletteCase {
    const char* reason;
    uint8_t first[3];
    uint8_t second[3];
    bool inverted;
};

TEST(TextLines, NormalizeMonoPaletteTable) {
    const PaletteCase cases[] = {
        {"white, black", {255, 255, 255}, {0, 0, 0}, true},
        {"white, grey", {255, 255, 255}, {128, 128, 128}, true},
        {"brighter in two channels only", {255, 255, 0}, {0, 0, 10}, false},
        {"black, white", {0, 0, 0}, {255, 255, 255}, false},
    };
    for (const auto& c : cases) {
        BITMAPPTR r;
        ASSERT_EQ(BitmapCreate(&r, 40, 3, 1, 300, 300), 1);
        r.palette[0] = tagRGBQUAD{c.first[0], c.first[1], c.first[2], 7};
        r.palette[1] = tagRGBQUAD{c.second[0], c.second[1], c.second[2], 7};
        std::memset(r.bits, 0x0F, 8 * 3);
        NormalizeMonoPalette(&r);
        EXPECT_EQ(r.bits[0], c.inverted ? 0xF0 : 0x0F) << c.reason;
        EXPECT_EQ(r.bits[7], c.inverted ? 0xF0 : 0x0F) << c.reason << ": row padding inverted too";
        if (c.inverted) {
            EXPECT_EQ(r.palette[0].rgbGreen, 0) << c.reason;
            EXPECT_EQ(r.palette[1].rgbGreen, 255) << c.reason;
            EXPECT_EQ(r.palette[0].rgbReserved, 7) << c.reason;
        }
        std::free(r.header);
    }
}

TEST(TextLines, TreeLeavesTheGroupingStageANodePerLine) {
    // 100 lines of 200 components: more character nodes than the pool holds.
    Work k(2000, 1600);
    for (int i = 0; i < 100; ++i) {
        std::vector<LineComponent*> comps;
        for (int j = 0; j < 200; ++j) comps.push_back(k.Add(j * 10, i * 15, j * 10 + 5, i * 15 + 10));
        k.Line(comps);
    }
    // The tree's room follows the picture's size: the page's, so the largest.
    BITMAPPTR image;
    ASSERT_EQ(BitmapCreate(&image, 2000, 1600, 1, 300, 300), 1);
    ASSERT_EQ(PageTreeNodeCapacity(2000, 1600), kPageTreeNodeCount);
    std::vector<uint8_t> block(kPageTreeBlockSize);
    std::vector<LineBoxRecord> boxes(512);
    int32_t count = 0;
    EXPECT_EQ(BuildTreeFromLines(&k.w, &image, block.data(), &count, boxes.data(), 512), 1)
        << "a truncated page is reported";
    const auto* tree = reinterpret_cast<LayoutTree*>(block.data());
    EXPECT_LE(tree->live, static_cast<int32_t>(kPageTreeNodeCount) - 100 - 1 + 1);
    EXPECT_GE(static_cast<int32_t>(kPageTreeNodeCount) - tree->live, 100 - count);
    EXPECT_GT(count, 50);
    std::free(image.header);
}

TEST(TextLines, ReadingOrderWithinRows) {
    // Two lines on one row and one below, made right-hand line first.
    for (bool leftToRight : {true, false}) {
        Work k(1000, 300);
        k.Line({k.Add(600, 10, 700, 40), k.Add(710, 10, 800, 40)});
        k.Line({k.Add(100, 12, 200, 42), k.Add(210, 12, 300, 42)});
        k.Line({k.Add(100, 100, 200, 130), k.Add(210, 100, 300, 130)});
        BITMAPPTR image;
        ASSERT_EQ(BitmapCreate(&image, 1000, 300, 1, 300, 300), 1);
        std::vector<uint8_t> block(kPageTreeBlockSize);
        std::vector<LineBoxRecord> boxes(512);
        int32_t count = 0;
        ASSERT_EQ(BuildTreeFromLines(&k.w, &image, block.data(), &count, boxes.data(), 512), 0);
        ASSERT_EQ(count, 3);
        ASSERT_EQ(OrderLinesAndCopyBoxes(block.data(), 16, &count, boxes.data(), 300, 1000, leftToRight), 0);
        EXPECT_EQ(boxes[0].left, leftToRight ? 100 : 600);
        EXPECT_EQ(boxes[1].left, leftToRight ? 600 : 100);
        EXPECT_EQ(boxes[2].top, 100);
        EXPECT_EQ(boxes[0].bottom - boxes[0].top + 1, leftToRight ? 31 : 31);
        std::free(image.header);
    }
    EXPECT_EQ(OrderLinesAndCopyBoxes(nullptr, 16, nullptr, nullptr, 10, 10, true), -1);
}

TEST(LineRefine, RightToLeftHeightEstimateWithATinyCharHeight) {
    // charHeight below 3 would start the search below the first bin.
    Work k(400, 400);
    int32_t hist[100] = {};
    hist[0] = 1;
    hist[7] = 6;
    hist[8] = 1;
    for (int th : {0, 1, 2}) {
        k.w.charHeight = static_cast<int16_t>(th);
        EstimateHeightFromLinesRtl(&k.w, hist, 8);
        EXPECT_EQ(k.w.charHeight, 24) << th;
    }
}

TEST(LineRefine, ImplausibleLinesAreDropped) {
    Work k(1000, 400);
    k.w.charHeight = 20;
    auto row = [&](int top, int n, int h) {
        std::vector<LineComponent*> comps;
        for (int j = 0; j < n; ++j) comps.push_back(k.Add(100 + 30 * j, top, 120 + 30 * j, top + h - 1));
        return k.Line(comps, h);
    };
    LineChain* good = row(50, 10, 20);
    row(100, 1, 20);  // one component
    row(150, 5, 12);  // 12 rows tall
    LineChain* also = row(200, 8, 20);
    CompSizeStats stats{};
    DropImplausibleLines(&k.w, stats, 399, 0);
    EXPECT_EQ(k.w.lines, good);
    EXPECT_EQ(good->next, also);
    EXPECT_EQ(also->next, nullptr);
}

TEST(LineFragments, MarksJoinTheLetterTheySitOnOrBeside) {
    // A line of full-height letters whose measured ascent is only 2 rows, on
    // a slope that makes its box twice as tall as its letters; over one
    // letter a dot 5 rows up, after the last letter a comma.
    Work k(1000, 400);
    k.w.charHeight = 20;
    LineChain* line = k.Row(10, 100, 30, 21, 100, 20, 2);
    line->bodyHeight = 19;
    line->ascent = line->descent = 2;
    LineChain* dot = k.Line({k.Add(158, 97, 161, 100)}, 4);
    LineChain* comma = k.Line({k.Add(394, 132, 397, 140)}, 9);
    AttachFragmentLines(&k.w, 399);
    EXPECT_EQ(k.w.lines, line);
    EXPECT_EQ(line->next, nullptr) << "the dot and the comma joined";
    (void)dot;
    (void)comma;
    EXPECT_EQ(line->count, 12);
    EXPECT_EQ(line->box.top, 97);
    EXPECT_EQ(line->box.right, 397);

    // The pass code 28 runs after its own mark lines: three dots over a
    // letter (one line of three pieces) join it.
    Work a(1000, 400);
    a.w.charHeight = 20;
    LineChain* arabic = a.Row(6, 100, 40, 36, 100, 20);
    arabic->bodyHeight = 19;
    a.Line({a.Add(150, 90, 153, 93), a.Add(156, 90, 159, 93), a.Add(153, 85, 156, 88)}, 4);
    AttachMarkLines(&a.w);
    EXPECT_EQ(arabic->next, nullptr);
    EXPECT_EQ(arabic->count, 9);
    EXPECT_EQ(arabic->box.top, 85);

    // A speck far from any letter stays a line of its own.
    Work f(1000, 400);
    f.w.charHeight = 20;
    LineChain* host = f.Row(10, 100, 30, 21, 100, 20);
    host->bodyHeight = 19;
    f.Line({f.Add(700, 60, 703, 63)}, 4);
    AttachFragmentLines(&f.w, 399);
    ASSERT_NE(host->next, nullptr);
    EXPECT_EQ(host->count, 10);
}

// A line of two pieces or more, every one of them over a letter of another
// line or over such a mark (vowels over consonants, tone marks over the
// vowels, a vowel and the tone mark touching it as one piece), joins that
// line; one piece that is no such mark keeps the row apart.
TEST(LineFragments, RowsOfStackedMarksJoinTheirLetters) {
    struct Piece {
        int left, top, right, bottom;
    };
    // Letters: rows 100-119, 21 wide, every 30 columns from 100; body 19.
    const Piece vowels[] = {{130, 92, 148, 97}, {160, 92, 178, 97}, {220, 92, 238, 97}, {280, 92, 298, 97}};
    const Piece tones[] = {{145, 84, 147, 89}, {175, 84, 177, 89}};
    // Three pieces: two vowels and, between them, a vowel with its tone mark
    // touching it (14 rows of the body's 19).
    const std::vector<Piece> stack = {{130, 92, 148, 97}, {160, 84, 178, 97}, {220, 92, 238, 97}};
    const struct {
        const char* reason;
        std::vector<Piece> extra;
        bool joins;
        bool all = true;  // the vowels and tone marks above, or `extra` alone
    } cases[] = {
        {"vowels over letters, tone marks over vowels", {}, true},
        {"a tone mark over no vowel or letter", {{405, 84, 407, 89}}, false},
        {"a piece as tall as the body", {{340, 80, 346, 97}}, false},
        {"a mark far over its letter", {{310, 70, 316, 74}}, false},
        {"three pieces, one a vowel with its tone mark", stack, true, false},
        {"a narrow piece nearly as tall as the body", {{130, 92, 148, 97}, {165, 84, 171, 97}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Work k(1000, 400);
        k.w.charHeight = 20;
        LineChain* line = k.Row(10, 100, 30, 21, 100, 20);
        line->bodyHeight = 19;
        std::vector<LineComponent*> marks;
        if (c.all) {
            for (const Piece& p : vowels) marks.push_back(k.Add(p.left, p.top, p.right, p.bottom));
            for (const Piece& p : tones) marks.push_back(k.Add(p.left, p.top, p.right, p.bottom));
        }
        for (const Piece& p : c.extra) marks.push_back(k.Add(p.left, p.top, p.right, p.bottom));
        std::sort(marks.begin(), marks.end(),
                  [](const LineComponent* a, const LineComponent* b) { return a->box.left < b->box.left; });
        k.Line(marks, 6);
        AttachMarkRows(&k.w);
        EXPECT_EQ(line->next == nullptr, c.joins);
        EXPECT_EQ(line->count, c.joins ? 10 + static_cast<int>(marks.size()) : 10);
    }
}

TEST(BrokenComponents, NeighbourMergesAndTheLiveCount) {
    Work k(400, 400);
    k.w.charWidth = 20;
    k.w.charHeight = 20;
    k.w.maxCompHeight = 20;
    // A stroke broken in two, one piece over the other, 2 pixels apart.
    LineComponent* upper = k.Add(100, 100, 104, 110);
    LineComponent* lower = k.Add(100, 113, 104, 125);
    LineComponent* other = k.Add(300, 100, 320, 120);
    LineComponent* cursor = lower;
    const int32_t pool = k.w.poolCount;
    const int32_t live = k.w.liveCount;
    // Typical aspect 1 : 2 (x 10 for tenths); spans in tenths of a pixel.
    ASSERT_EQ(MergeBrokenComponents(upper, &k.w, 5, 10, 500, 400, &cursor), 1);
    EXPECT_EQ(upper->box.bottom, 125);
    EXPECT_EQ(cursor, other) << "the cursor moves past the merged component";
    EXPECT_EQ(k.w.poolCount, pool) << "pool records are never handed out again";
    EXPECT_EQ(k.w.liveCount, live - 1);
    EXPECT_EQ(k.Listed(), 2);
    LineComponent* fresh = AllocLineComponent(&k.w);
    EXPECT_NE(fresh, upper);
    EXPECT_NE(fresh, other);

    // Nearly square pieces are never merged by the neighbour rule, nor are
    // pieces farther apart than a fifth of the typical width.
    Work s(400, 400);
    s.w.charWidth = 20;
    s.w.charHeight = 20;
    s.w.maxCompHeight = 20;
    LineComponent* a = s.Add(100, 100, 109, 109);
    s.Add(100, 111, 109, 120);
    LineComponent* far = s.Add(200, 100, 204, 110);
    s.Add(200, 116, 204, 126);
    EXPECT_EQ(MergeBrokenComponents(a, &s.w, 5, 10, 500, 400, nullptr), 0);
    EXPECT_EQ(MergeBrokenComponents(far, &s.w, 5, 10, 500, 400, nullptr), 0);
}

TEST(BrokenComponents, NearestAboveTieGoesToTheWiderOverlap) {
    Work k(400, 400);
    k.w.maxCompHeight = 30;
    LineComponent* narrow = k.Add(100, 50, 103, 60);
    LineComponent* wide = k.Add(100, 50, 120, 60);
    LineComponent* comp = k.Add(100, 70, 120, 90);
    NearestComponents near;
    FourNearestComponents(&k.w, comp, &near, 0);
    EXPECT_EQ(near.items[0], wide);
    EXPECT_EQ(near.dist[0], 10);
    EXPECT_EQ(near.items[1], nullptr);
    (void)narrow;
}

TEST(BrokenComponents, MoreThanTenOverlapsEndTheOverlapMerge) {
    Work k(400, 400);
    k.w.maxCompHeight = 50;
    LineComponent* comp = k.Add(100, 100, 150, 150);
    for (int i = 0; i < 11; ++i) k.Add(100 + 4 * i, 100, 103 + 4 * i, 110);
    EXPECT_EQ(CollectOverlappingComponents(&k.w, comp, nullptr), 0);
    EXPECT_EQ(k.Listed(), 12);
}

TEST(ThinScratches, MendedWhereTheyCutStrokesOnly) {
    // Stems 4 px wide and 30 high every 12 px; a bar with dots under it;
    // stems that start two rows above the cut, whose stubs look like dots;
    // dots over stems; a bar 3 px high that the cut runs along.
    enum class Shape { kStems, kDotsUnderABar, kStubsAndTwoStems, kDotsOverStems, kBarCutAlong };
    struct ScratchCase {
        const char* name;
        Shape shape;
        int stems, gapRows;  // stems drawn, rows of paper cut through them at row 15
        int filled;
    };
    for (const ScratchCase& c :
         {ScratchCase{"six stems cut by one row", Shape::kStems, 6, 1, 6 * 4},
          ScratchCase{"six stems cut by three rows", Shape::kStems, 6, 3, 6 * 4 * 3},
          ScratchCase{"three stems are too few places", Shape::kStems, 3, 1, 0},
          ScratchCase{"four rows are no thin scratch", Shape::kStems, 6, 4, 0},
          ScratchCase{"dots two rows under a bar", Shape::kDotsUnderABar, 0, 0, 0},
          ScratchCase{"four stubs and two stems", Shape::kStubsAndTwoStems, 6, 1, 6 * 4},
          ScratchCase{"six stubs on their stems", Shape::kStubsAndTwoStems, 0, 1, 6 * 4},
          ScratchCase{"six dots wider than the stems under them", Shape::kDotsOverStems, 6, 1, 0},
          ScratchCase{"a bar cut along, three stubs, a stem", Shape::kBarCutAlong, 4, 1, 41 + 4 * 4}}) {
        SCOPED_TRACE(c.name);
        Work t(100, 40);
        switch (c.shape) {
            case Shape::kStems:
                for (int i = 0; i < c.stems; ++i) t.Ink(4 + 12 * i, 2, 7 + 12 * i, 31);
                break;
            case Shape::kDotsUnderABar:
                t.Ink(0, 10, 99, 11);
                for (int x = 2; x + 7 < 100; x += 10) t.Ink(x, 14, x + 2, 16), t.Ink(x + 5, 14, x + 7, 16);
                break;
            case Shape::kStubsAndTwoStems:
                // Six stems; all but the first two of `stems` start at row 13.
                for (int i = 0; i < 6; ++i) t.Ink(4 + 12 * i, i < 2 && c.stems == 6 ? 2 : 13, 7 + 12 * i, 31);
                break;
            case Shape::kDotsOverStems:
                // Dots 6 px wide, rows 12-14, over stems 4 px wide from row 16.
                for (int i = 0; i < c.stems; ++i)
                    t.Ink(3 + 12 * i, 12, 8 + 12 * i, 14), t.Ink(4 + 12 * i, 16, 7 + 12 * i, 31);
                break;
            case Shape::kBarCutAlong:
                t.Ink(0, 14, 40, 16);
                for (int i = 0; i < 3; ++i) t.Ink(48 + 12 * i, 13, 51 + 12 * i, 31);
                t.Ink(84, 2, 87, 31);
                break;
        }
        if (c.gapRows > 0) t.Paper(0, 15, 99, 14 + c.gapRows);
        const std::vector<uint8_t> before(t.w.pixels, t.w.pixels + 100 * 40);
        const std::vector<ScratchPixel> filled = MendThinScratches(t.w.pixels, 100, 40);
        EXPECT_EQ(static_cast<int>(filled.size()), c.filled);
        for (const ScratchPixel& p : filled) {
            EXPECT_GE(p.y, 15);
            EXPECT_LT(p.y, 15 + c.gapRows);
            EXPECT_EQ(t.w.pixels[p.y * 100 + p.x], kLinePixelInk);
            EXPECT_EQ(before[static_cast<size_t>(p.y * 100 + p.x)], kLinePixelPaper);
        }
    }
}

TEST(TextLines, VoteSparseLines) {
    Work k(400, 400);
    k.Line({k.Add(10, 10, 20, 30), k.Add(25, 10, 35, 30), k.Add(40, 10, 50, 30)});
    EXPECT_EQ(VoteSparseLines(&k.w), 2);
}

}  // namespace
