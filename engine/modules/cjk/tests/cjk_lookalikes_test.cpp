/*
 * Runs the look-alike rules on small pictures drawn in memory and checks how they change a list of
 * candidate readings. Pic supplies the image, ListOf builds the list, the rule edits that list in
 * place, and Codes and Dists read it back for comparison. Connected pieces of ink, which some
 * shape tests count, are checked first by hand-made cases and then against a separate flood fill
 * on random images. The rule tests are tables that pair a drawing and a first reading with the
 * expected outcome, and the file ends with degenerate image sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "modules/cjk/cjk_lookalikes.h"

using namespace engine;
using namespace engine::cjk;

namespace {

// Table entries above ASCII are written as national codes and pass through here, while ASCII
// readings such as '-' are used as they are.
constexpr uint16_t C(uint16_t national) {
    return CodeOfNational(national);
}

// A character image drawn from rows of text ('#' ink) or filled boxes.
struct Pic {
    int w = 0, h = 0;
    // One byte per pixel, row by row from the top, 1 for ink and 0 for paper. The image holds a
    // raw pointer into this vector.
    std::vector<uint8_t> px;
    CharImage image;
    Pic(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height, 0) { Sync(); }
    // The first row sets the width, so the other rows must be at least as long; extra characters
    // in them are ignored.
    explicit Pic(const std::vector<std::string>& rows)
        : Pic(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size())) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Set(x, y, rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#');
    }
    // Copies point their image at their own pixels.
    Pic(const Pic& o) : w(o.w), h(o.h), px(o.px) { Sync(); }
    // Assigning the vector can move its storage, and the image would otherwise keep the old
    // address and size.
    Pic& operator=(const Pic& o) {
        w = o.w, h = o.h, px = o.px;
        Sync();
        return *this;
    }
    // Must run after each change of the size or of the vector's storage. Changing pixel values
    // alone needs no call, because the pointer still leads to the same bytes.
    void Sync() {
        image.flags = 0x30;
        image.width = static_cast<uint16_t>(w);
        image.height = static_cast<uint16_t>(h);
        image.pixels = px.data();
    }
    // There is no range check, so x and y must lie inside the picture.
    void Set(int x, int y, bool ink = true) { px[static_cast<size_t>(y) * w + x] = ink ? 1 : 0; }
    // Returns the picture itself so that calls can be chained on a temporary. Reading .image from
    // such a chain is valid only until the end of the full expression, while a table entry copies
    // the picture and keeps its own pixels.
    Pic& Box(int x0, int y0, int x1, int y1) {  // inclusive
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y);
        return *this;
    }
    // Draws a frame t pixels thick from four bars that overlap at the corners. Both sides must be
    // at least t; a 10 x 10 ring with the default 2 leaves a hollow of 6 x 6.
    Pic& Ring(int t = 2) {
        return Box(0, 0, w - 1, t - 1).Box(0, h - t, w - 1, h - 1).Box(0, 0, t - 1, h - 1).Box(w - t, 0, w - 1, h - 1);
    }
};

// The two vectors run in parallel: dists needs an entry for each code, and the codes must fit the
// list's arrays.
CandidateList ListOf(std::vector<uint16_t> codes, std::vector<uint16_t> dists) {
    CandidateList l{};
    l.count = static_cast<uint16_t>(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        l.codes[i] = codes[i];
        l.dist[i] = dists[i];
    }
    return l;
}
// Copies only the counted entries, so a reading that a rule inserted shows up as a longer vector.
std::vector<uint16_t> Codes(const CandidateList& l) {
    return {l.codes, l.codes + l.count};
}
std::vector<uint16_t> Dists(const CandidateList& l) {
    return {l.dist, l.dist + l.count};
}

// ---------------------------------------------------------------------------
// Components.

// Components by breadth-first flood fill.
std::vector<InkComponent> FloodFill(const Pic& p) {
    std::vector<int> seen(p.px.size(), 0);
    std::vector<InkComponent> out;
    // The scan finds pieces in the order of their topmost, then leftmost pixel, which is not the
    // order BuildImageComponentList promises.
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const size_t at = static_cast<size_t>(y) * p.w + x;
            if (p.px[at] != 1 || seen[at]) continue;
            // The ink count starts at 0 because the first pixel is counted when it leaves the
            // queue, like the others.
            InkComponent c{x, y, x, y, 0};
            std::deque<std::pair<int, int>> todo{{x, y}};
            seen[at] = 1;
            while (!todo.empty()) {
                auto [cx, cy] = todo.front();
                todo.pop_front();
                ++c.ink;
                c.left = std::min(c.left, cx), c.right = std::max(c.right, cx);
                c.top = std::min(c.top, cy), c.bottom = std::max(c.bottom, cy);
                // All eight neighbours are visited, so a diagonal touch joins. The centre is
                // visited too but is already marked as seen.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= p.w || ny >= p.h) continue;
                        const size_t n = static_cast<size_t>(ny) * p.w + nx;
                        // Pixels are marked when queued, not when taken out; otherwise several
                        // neighbours could queue the same pixel and its ink would count more than
                        // once.
                        if (p.px[n] == 1 && !seen[n]) seen[n] = 1, todo.emplace_back(nx, ny);
                    }
            }
            out.push_back(c);
        }
    return out;
}

bool Same(const InkComponent& a, const InkComponent& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.ink == b.ink;
}

TEST(CjkComponents, JoinsOrderAndSpecks) {
    // Diagonal touch joins.
    EXPECT_EQ(BuildImageComponentList(Pic({"#..", ".#.", "..#"}).image).size(), 1u);
    // A U whose arms meet at the bottom keeps the left arm's place ahead of
    // the dot met between the arms on the first row.
    const Pic u({"#.#.#", "#...#", "#####"});
    // The U has 2 + 2 + 5 = 9 ink pixels. Its arms are separate until the last row joins them.
    const auto parts = BuildImageComponentList(u.image);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(Same(parts[0], InkComponent{0, 0, 4, 2, 9}));
    EXPECT_TRUE(Same(parts[1], InkComponent{2, 0, 2, 0, 1}));
    // The absorbing piece is that of the run's leftmost connection, even
    // when it was made later: the stroke met on row 1 takes in the one met
    // on row 0 and both follow the bar met on row 0.
    const auto merged = BuildImageComponentList(Pic({"......##..#", "##....##..#", "########..#"}).image);
    // The joined shape has ink at column 6 of row 0, ahead of the bar at column 10, yet it comes
    // second because it takes the place of the stroke first met on row 1.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_TRUE(Same(merged[0], InkComponent{10, 0, 10, 2, 3}));
    EXPECT_TRUE(Same(merged[1], InkComponent{0, 0, 7, 2, 14}));
    // Empty boxes and blank images.
    EXPECT_TRUE(BuildImageComponentList(Pic(0, 0).image).empty());
    // A picture with no pixels has an empty vector, whose data pointer may be null, so the size
    // has to be checked before any read.
    EXPECT_TRUE(BuildImageComponentList(Pic(5, 0).image).empty());
    EXPECT_TRUE(BuildImageComponentList(Pic(4, 4).image).empty());
    // Size 2 drops a 2 x 1 speck and keeps a 3 x 1 bar.
    auto list = BuildImageComponentList(Pic({"##....", "......", "...###"}).image);
    // The bar stays although it is only one row high, so one short side is not enough to drop a
    // piece.
    RemoveSmallComponents(&list, 2);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Width(), 3);
}

TEST(CjkComponents, AgreeWithAFloodFill) {
    // The seed is constant, so a failing round comes back with the same image on each run.
    std::mt19937 rng(51);
    for (int round = 0; round < 200; ++round) {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
        // Gives 20 to 69 percent ink, which ranges from scattered specks to large pieces with many
        // late joins.
        const unsigned density = 20 + rng() % 50;
        Pic p(w, h);
        for (auto& v : p.px) v = (rng() % 100) < density ? 1 : 0;
        auto got = BuildImageComponentList(p.image);
        auto want = FloodFill(p);
        const auto byBox = [](const InkComponent& a, const InkComponent& b) {
            return std::tie(a.top, a.left, a.bottom, a.right, a.ink) <
                   std::tie(b.top, b.left, b.bottom, b.right, b.ink);
        };
        // Both lists are sorted because only the set of pieces is compared here; the test above
        // covers their order. The key uses all five fields, so pieces that tie are identical.
        std::sort(got.begin(), got.end(), byBox);
        std::sort(want.begin(), want.end(), byBox);
        ASSERT_EQ(got.size(), want.size()) << w << " x " << h;
        for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(Same(got[i], want[i])) << "component " << i;
    }
}

TEST(CjkSmallTests, ComponentsStrokesBoxesAndLists) {
    // Two square dots are compact; a dot and a long bar are not; specks do
    // not count.
    EXPECT_TRUE(HasTwoCompactComponents(Pic(10, 10).Box(0, 0, 3, 3).Box(6, 6, 9, 8).image));
    EXPECT_FALSE(HasTwoCompactComponents(Pic(10, 10).Box(0, 0, 3, 3).Box(0, 6, 9, 7).image));
    EXPECT_TRUE(HasTwoCompactComponents(Pic(10, 10).Box(0, 0, 3, 3).Box(6, 6, 9, 8).Box(9, 0, 9, 0).image));
    EXPECT_FALSE(HasTwoCompactComponents(Pic(10, 10).Box(0, 0, 3, 3).image));
    // The bars span the full width, so the middle column crosses each of them once.
    EXPECT_EQ(CountMiddleColumnStrokes(Pic(10, 10).Box(0, 1, 9, 1).Box(0, 5, 9, 5).image), 2);
    EXPECT_EQ(CountMiddleColumnStrokes(Pic(10, 10).Box(0, 1, 9, 1).Box(0, 5, 9, 5).Box(0, 8, 9, 8).image), 3);
    EXPECT_TRUE(IsSmallBox(Pic(24, 24).image));
    // A width of 25 is enough to fail, even with a height of only 10.
    EXPECT_FALSE(IsSmallBox(Pic(25, 10).image));
    CandidateList l = ListOf({1, 2, 3}, {10, 20, 30});
    // Only the codes trade places. The distances stay where they are, so the list keeps its
    // ascending order.
    SwapCandidateCodes(&l, 0, 2);
    EXPECT_EQ(Codes(l), (std::vector<uint16_t>{3, 2, 1}));
    EXPECT_EQ(Dists(l), (std::vector<uint16_t>{10, 20, 30}));
    SwapCandidateCodes(&l, 0, 3);  // beyond the count: nothing
    EXPECT_EQ(Codes(l), (std::vector<uint16_t>{3, 2, 1}));
    EXPECT_EQ(FindCandidateIndex(&l, 2, 3), 1);
    // The 2 is the search limit returned for "not found", not the position of the code, although
    // code 1 does sit at index 2. The next check shows the same rule with a limit of 3.
    EXPECT_EQ(FindCandidateIndex(&l, 1, 2), 2);  // only the first two searched
    EXPECT_EQ(FindCandidateIndex(&l, 9, 3), 3);
}

// ---------------------------------------------------------------------------
// Chinese rules and the column gap.

TEST(CjkChineseRules, Table) {
    struct Case {
        const char* what;
        Pic pic;
        // The first flag chooses between Big5 and GB codes. The second changes some outcomes by
        // itself: the same 21-wide dash becomes 一 with it and stays '-' without it.
        bool traditional, setGiven;
        uint16_t first;
        uint16_t want;
    };
    Pic bracketOnce(10, 20), bracketTwice(10, 20), colon(6, 16), semicolon(6, 16), paren(8, 24);
    bracketOnce.Box(0, 0, 9, 1).Box(0, 0, 1, 19);
    // The inner stem from row 4 down gives a second crossing of ink, which is what separates a
    // real 『 from 「.
    bracketTwice.Box(0, 0, 9, 1).Box(0, 0, 1, 19).Box(4, 4, 5, 19);
    colon.Box(1, 1, 4, 4).Box(1, 11, 4, 14);
    semicolon.Box(1, 1, 4, 4).Box(2, 9, 3, 15);
    // Two full-height stems, so the row at a third of the height, 24 / 3 = 8, meets two runs of
    // ink.
    paren.Box(1, 0, 2, 23).Box(5, 0, 6, 23);
    // Many cases come in pairs on either side of a limit or a flag, so a change to a rule should
    // keep both halves in step.
    const Case cases[] = {
        {"'-' 21 wide, set given: 一 (Big5)", Pic(21, 3).Box(0, 0, 20, 2), true, true, '-', C(0xA440)},
        {"'-' 21 wide, set given: 一 (GB)", Pic(21, 3).Box(0, 0, 20, 2), false, true, '-', C(0xD2BB)},
        {"'-' 21 wide without the set: stays", Pic(21, 3).Box(0, 0, 20, 2), true, false, '-', '-'},
        {"'-' 20 x 10 stays", Pic(20, 10).Box(0, 4, 19, 6), true, true, '-', '-'},
        {"'-' 12 x 10 is '.'", Pic(12, 10).Box(0, 3, 11, 7), true, true, '-', '.'},
        {"tall '.' is ','", Pic(4, 6).Box(0, 0, 3, 5), true, true, '.', ','},
        {"square '.' stays", Pic(5, 5).Box(0, 0, 4, 4), true, true, '.', '.'},
        {"':' of two dots stays", colon, true, true, ':', ':'},
        {"':' with a tall lower part is ';'", semicolon, true, true, ':', ';'},
        {"square 't' with the set is 七", Pic(10, 10).Box(0, 0, 9, 9), true, true, 't', C(0xA443)},
        {"Roman one is 'I' (GB)", Pic(4, 10).Box(0, 0, 3, 9), false, true, C(0xA2F1), 'I'},
        {"Big5 Roman one in GB list: stays", Pic(4, 10).Box(0, 0, 3, 9), false, true, C(0xA2B9), C(0xA2B9)},
        {"small ten is 'x'", Pic(4, 4).Box(0, 0, 3, 3), true, true, C(0xC6BE), 'x'},
        {"夭 is 天 (GB)", Pic(10, 10).Box(0, 0, 9, 9), false, true, C(0xD8B2), C(0xCCEC)},
        {"narrow 曰 is 日", Pic(7, 10).Ring(), true, true, C(0xA4EA), C(0xA4E9)},
        {"wide 日 is 曰", Pic(11, 10).Ring(), true, true, C(0xA4E9), C(0xA4EA)},
        {"『 crossing ink once is 「", bracketOnce, true, true, C(0xA179), C(0xA175)},
        {"『 crossing ink twice stays", bracketTwice, true, true, C(0xA179), C(0xA179)},
        {"GB 『 once is 「", bracketOnce, false, true, C(0xA1BA), C(0xA1B8)},
        {"'(' with two runs at h/3 is 《 (GB only)", paren, false, true, '(', C(0xA1B6)},
        {"'(' in Big5 stays", paren, true, true, '(', '('},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CandidateList l = ListOf({c.first, 'z'}, {800, 900});
        ApplyChineseLookAlikeRules(c.pic.image, c.traditional, c.setGiven, &l);
        EXPECT_EQ(l.codes[0], c.want);
        // A replaced first reading gets a distance 4 below the old one, 800 - 4 = 796. For
        // readings that stay, the distance is not checked.
        if (c.want != c.first) {
            EXPECT_EQ(l.dist[0], 796);
        }
    }
    // ± takes the second reading.
    CandidateList l = ListOf({C(0xA1C0), '+', '-'}, {500, 600, 700});
    // The two first readings trade places even though the picture is blank, so ink plays no part
    // in this case.
    ApplyChineseLookAlikeRules(Pic(5, 5).image, false, true, &l);
    EXPECT_EQ(Codes(l), (std::vector<uint16_t>{'+', C(0xA1C0), '-'}));
}

TEST(CjkColumnGap, Table) {
    // Two blocks of a 32-wide image with a blank run of `gap` columns between
    // them; `tail` blank columns at the right edge.
    auto split = [](int gap, int tail = 0) {
        Pic p(32, 16);
        // With a gap of 5 and no tail, left is 13: ink in columns 0..12, paper in 13..17 and ink
        // in 18..31.
        const int left = (32 - gap - tail) / 2;
        p.Box(0, 0, left - 1, 15).Box(left + gap, 0, 31 - tail, 15);
        return p;
    };
    const uint16_t other = C(0xB0A1);  // in no list of any script
    struct Case {
        const char* what;
        Pic pic;
        CjkScript script;
        uint16_t first;
        std::vector<uint16_t> dists, want;
        // The expected return value. It is true only where a penalty was added; a bonus and no
        // change both give false.
        bool penalty;
    };
    // The penalties come to 16 per blank column: a gap of 4 adds 64 and one of 8 adds 128,
    // stopping at 65535. The usual bonus takes off 250 and stops at 1, so 200 becomes 1 and 300
    // becomes 50. At 32 columns wide, a gap of 4 already counts in Chinese but not in Japanese or
    // Korean.
    const Case cases[] = {
        {"w/8 gap: Chinese penalty on every candidate",
         split(4),
         CjkScript::kTraditional,
         other,
         {500, 600},
         {564, 664},
         true},
        {"w/8 gap: no gap in Japanese", split(4), CjkScript::kJapanese, other, {500, 600}, {500, 600}, false},
        {"w/8 gap: no gap in Korean", split(4), CjkScript::kKorean, other, {500, 600}, {500, 600}, false},
        {"5 columns: Japanese penalty on the first only",
         split(5),
         CjkScript::kJapanese,
         C(0x88EA),
         {500, 600},
         {580, 600},
         true},
        {"quote with a gap: bonus clamped at 1", split(6), CjkScript::kSimplified, '"', {200, 300}, {1, 50}, false},
        {"'.' with a gap: penalty", split(6), CjkScript::kKorean, '.', {100}, {196}, true},
        {"penalty never wraps", split(8), CjkScript::kTraditional, other, {65500, 65535}, {65535, 65535}, true},
        {"北 near gap: -600", split(6), CjkScript::kTraditional, C(0xA55F), {2000, 3000}, {1400, 2400}, false},
        {"北 GB near gap: -600", split(6), CjkScript::kSimplified, C(0xB1B1), {2000}, {1400}, false},
        {"list A code with a wide gap: penalty", split(8), CjkScript::kTraditional, C(0xA55B), {1000}, {1128}, true},
        {"list B code with a wide gap: bonus", split(8), CjkScript::kTraditional, C(0xA474), {1000}, {750}, false},
        {"心 without gap: bonus",
         Pic(32, 16).Box(0, 0, 31, 15),
         CjkScript::kSimplified,
         C(0xD0C4),
         {1000},
         {750},
         false},
        {"blank run at the right edge is no gap", split(0, 12), CjkScript::kTraditional, other, {1000}, {1000}, false},
        {"Japanese は-like ハ near gap: bonus",
         split(6),
         CjkScript::kJapanese,
         C(0x836E),
         {1000, 1100},
         {750, 1100},
         false},
        {"Japanese 川 wide gap: bonus", split(10), CjkScript::kJapanese, C(0x90EC), {1000}, {750}, false},
        {"Korean 州 without gap: bonus",
         Pic(32, 16).Box(0, 0, 31, 15),
         CjkScript::kKorean,
         C(0xF1B6),
         {1000},
         {750},
         false},
        {"Korean 이 wide gap: bonus", split(10), CjkScript::kKorean, C(0xC0CC), {1000}, {750}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Places after the first hold a neutral 'z', so the outcome depends on the first reading
        // alone.
        std::vector<uint16_t> codes(c.dists.size(), 'z');
        codes[0] = c.first;
        CandidateList l = ListOf(codes, c.dists);
        EXPECT_EQ(AdjustForColumnGap(c.pic.image, c.script, &l), c.penalty);
        EXPECT_EQ(Dists(l), c.want);
    }
    EXPECT_EQ(LongestInnerColumnGap(Pic(0, 4).image), 0);
    // The two blank columns on either side are margins and don't count; only the three between the
    // strokes do.
    EXPECT_EQ(LongestInnerColumnGap(Pic({"..#...#.."}).image), 3);
}

// ---------------------------------------------------------------------------
// Japanese rules.

TEST(CjkJapaneseRules, Table) {
    Pic three(20, 20), threeLow(20, 20), two(20, 20), stem(12, 30), foot(12, 30), crossbar(12, 30);
    Pic bracket(16, 24), serifJ(16, 24), roundJ(16, 24);
    // The three hooks share a right stem. serifJ adds a bar at the top and roundJ lets the foot
    // climb at the left, and either feature must keep the letter from becoming 」.
    bracket.Box(12, 0, 13, 23).Box(2, 21, 13, 22);
    serifJ.Box(12, 0, 13, 23).Box(2, 21, 13, 22).Box(6, 0, 15, 1);
    roundJ.Box(12, 0, 13, 20).Box(3, 21, 12, 22).Box(0, 14, 2, 20);
    three.Box(2, 1, 17, 2).Box(4, 9, 15, 10).Box(0, 17, 19, 18);
    two.Box(4, 3, 15, 4).Box(0, 15, 19, 16);
    // Leaves a single stroke in the lower part of the image, which the rule for 三 counts as two.
    threeLow.Box(0, 15, 19, 16);
    // The three stems share a top bar and a left stem. Alone they read as 「; the foot or the
    // crossbar decides what happens to 'f' instead.
    stem.Box(2, 0, 11, 1).Box(2, 0, 3, 29);
    foot.Box(2, 0, 11, 1).Box(2, 0, 3, 29).Box(0, 27, 6, 29);
    crossbar.Box(2, 0, 11, 1).Box(2, 0, 3, 29).Box(0, 12, 11, 13);
    struct Case {
        const char* what;
        Pic pic;
        uint16_t first;
        std::vector<uint16_t> wantCodes, wantDists;
    };
    // A new reading goes in front, 4 below the old first distance, and the list grows. A reading
    // already present is moved instead of repeated: for the tall 一, 'z' goes from 900 to 796 and
    // the count stays 2. The 'f' with a foot is raised to 2500 but keeps first place, so the list
    // is not sorted again.
    const Case cases[] = {
        {"hollow 10 x 10 '-' is 。", Pic(10, 10).Ring(), '-', {C(0x8142), '-', 'z'}, {796, 800, 900}},
        {"hollow 20 x 20 '-' is '.'", Pic(20, 20).Ring(), '-', {'.', '-', 'z'}, {796, 800, 900}},
        {"wide flat '-': 一 second", Pic(30, 6).Box(0, 0, 29, 5), '-', {'-', C(0x88EA), 'z'}, {796, 800, 900}},
        {"flat 一: ー, 一, '-'",
         Pic(30, 6).Box(0, 0, 29, 5),
         C(0x88EA),
         {C(0x815B), C(0x88EA), '-', 'z'},
         {792, 796, 800, 900}},
        {"tall 一 yields to the next reading", Pic(12, 40).Box(0, 0, 11, 39), C(0x88EA), {'z', C(0x88EA)}, {796, 800}},
        {"工 is エ", Pic(10, 10), C(0x8D48), {C(0x8347), C(0x8D48), 'z'}, {796, 800, 900}},
        {"三 with two middle strokes is 二", two, C(0x8E4F), {C(0x93F1), C(0x8E4F), 'z'}, {796, 800, 900}},
        {"三 with three strokes stays", three, C(0x8E4F), {C(0x8E4F), 'z'}, {800, 900}},
        {"三 whose only stroke is low counts two", threeLow, C(0x8E4F), {C(0x93F1), C(0x8E4F), 'z'}, {796, 800, 900}},
        {"'f' without crossbar and with a foot: 2500", foot, 'f', {'f', 'z'}, {2500, 900}},
        {"'J' drawn as 」 is 」", bracket, 'J', {C(0x8176), 'J', 'z'}, {796, 800, 900}},
        {"'J' with a top bar stays", serifJ, 'J', {'J', 'z'}, {800, 900}},
        {"'j' whose foot rises at the left stays", roundJ, 'j', {'j', 'z'}, {800, 900}},
        {"'f' as a plain stem is 「", stem, 'f', {C(0x8175), 'f', 'z'}, {796, 800, 900}},
        {"'f' with a crossbar stays", crossbar, 'f', {'f', 'z'}, {800, 900}},
        {"'i' without a dot gap is '1'", Pic(4, 20).Box(0, 0, 3, 19), 'i', {'1', 'i', 'z'}, {796, 800, 900}},
        {"'i' with a dot gap stays", Pic(4, 20).Box(0, 0, 3, 3).Box(0, 8, 3, 19), 'i', {'i', 'z'}, {800, 900}},
        {"wide '.' is '-'", Pic(9, 6).Box(0, 0, 8, 5), '.', {'-', '.', 'z'}, {796, 800, 900}},
        {"八 is ハ", Pic(10, 10), C(0x94AA), {C(0x836E), C(0x94AA), 'z'}, {796, 800, 900}},
        {"tall 厂 is 'r'", Pic(10, 13), C(0x99CA), {'r', C(0x99CA), 'z'}, {796, 800, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CandidateList l = ListOf({c.first, 'z'}, {800, 900});
        ApplyJapaneseLookAlikeRules(c.pic.image, true, &l);
        EXPECT_EQ(Codes(l), c.wantCodes);
        EXPECT_EQ(Dists(l), c.wantDists);
    }
}

TEST(CjkJapaneseRules, ImageTestsStayInsideTheImage) {
    // 儿 whose tall column is the last one: the comparison column stays in
    // the image (the sanitizer build reads every pixel it touches).
    Pic lastColumn(10, 12);
    // The only ink is in column 9, the last of ten, so there is no column to its right to compare
    // with.
    lastColumn.Box(9, 0, 9, 11);
    CandidateList l = ListOf({C(0x9958)}, {800});
    ApplyJapaneseLookAlikeRules(lastColumn.image, true, &l);
    EXPECT_EQ(l.codes[0], C(0x9958));
    // 儿 with a gentle right foot keeps its place; a steep hook gives ル.
    Pic gentle(20, 20), steep(20, 20);
    // The right leg of gentle ends in a flat foot on the last two rows, while that of steep climbs
    // in steps from row 17 up to row 5. LegsTest is called directly here, without a candidate
    // list.
    gentle.Box(3, 0, 4, 19).Box(12, 0, 13, 19).Box(12, 18, 19, 19);
    steep.Box(3, 0, 4, 19).Box(12, 0, 13, 19).Box(14, 15, 15, 17).Box(16, 10, 17, 14).Box(18, 5, 19, 9);
    EXPECT_TRUE(LegsTest(gentle.image));
    EXPECT_FALSE(LegsTest(steep.image));
    // Degenerate sizes never read outside the image.
    for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {0, 5}, {5, 0}, {1, 7}, {7, 1}, {2, 2}}) {
        Pic p(w, h);
        // Solid ink lets scans that follow ink run up to the edges. For the sizes with a zero side
        // there is nothing to fill.
        for (auto& v : p.px) v = 1;
        for (uint16_t a : std::initializer_list<uint16_t>{'"', '\'', 'J', ',', '-', '.', '~', 'f', 'i', C(0x8E4F),
                                                          C(0x88EA), C(0x81DC), C(0x9958), C(0x96A1), C(0x8DEE)}) {
            // The rules edit the list in place, so each reading starts with a fresh one.
            CandidateList m = ListOf({a}, {800});
            ApplyJapaneseLookAlikeRules(p.image, true, &m);
            // Whatever a rule does at these sizes, it must not leave the list empty.
            EXPECT_GE(m.count, 1);
        }
        // These two calls have no expected result; they only have to return without a bad read.
        // The second works on the list as the first left it.
        CandidateList m = ListOf({'-'}, {800});
        AdjustForColumnGap(p.image, CjkScript::kTraditional, &m);
        ApplyChineseLookAlikeRules(p.image, true, true, &m);
    }
}

}  // namespace
