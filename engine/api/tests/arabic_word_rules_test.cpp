// The hand-set rules that decide which words of an Arabic line are read
// again with the English module: the pixel primitives, the base-line run
// analysis, the stem-and-bar count and the word image test on synthetic
// 1-bit words drawn from rectangles, and the character step with the
// re-read decision as tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/line/arabic_reread.h"
#include "api/line/arabic_word_image.h"
#include "line_fixture.h"

namespace {

using engine::BoxRect;
using engine::LayoutNode;
using engine::LetterRecord;
using engine::WordImage;
using engine::WordRecord;
using engine::WordRunFacts;
using linedriver_test::TestImage;
using linedriver_test::TestTree;

// Ink rectangles in the node convention (rows counted up from the bottom,
// edges inclusive).
struct Rect {
    int left, top, right, bottom;
};

struct SyntheticImage {
    TestImage image;
    WordImage view;

    SyntheticImage(int width, int height, const std::vector<Rect>& ink) : image(Grey(width, height, ink)) {
        view = engine::WordImageOf(image.record);
    }
    static testkit::GreyImage Grey(int width, int height, const std::vector<Rect>& ink) {
        testkit::GreyImage grey;
        grey.width = width;
        grey.height = height;
        grey.pixels.assign(static_cast<size_t>(width) * height, 255);
        for (const Rect& r : ink)
            for (int y = r.bottom; y <= r.top; ++y)
                for (int x = r.left; x <= r.right; ++x)
                    if (x >= 0 && x < width && y >= 0 && y < height)
                        grey.pixels[static_cast<size_t>(height - 1 - y) * width + x] = 0;
        return grey;
    }
};

// A word and its letters, linked in order.
struct TestWord {
    std::vector<LetterRecord> letters;
    WordRecord word{};

    TestWord(BoxRect box, const std::vector<BoxRect>& boxes) : letters(boxes.size()) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            letters[i] = LetterRecord{boxes[i], 0, i > 0 ? &letters[i - 1] : nullptr, nullptr};
            if (i > 0) letters[i - 1].next = &letters[i];
        }
        word = WordRecord{box, 0, 1, letters.empty() ? nullptr : &letters[0], nullptr};
    }
};

TEST(ArabicWordPixels, OutsidePointsAreInkAndProfilesCountThem) {
    SyntheticImage s(40, 20, {{5, 10, 9, 6}});
    EXPECT_TRUE(engine::IsInk(s.view, 5, 6));
    EXPECT_FALSE(engine::IsInk(s.view, 4, 6));
    for (auto [x, y] : {std::pair{-1, 5}, {40, 5}, {5, -1}, {5, 20}}) {
        EXPECT_EQ(engine::PixelIsSet(x, y, s.view.width, s.view.height, s.view.stride, s.view.bits), 0);
        EXPECT_TRUE(engine::IsInk(s.view, x, y));
    }
    // Rows 18-21 over columns 0-9: rows 20 and 21 lie above the image.
    uint16_t profile[4] = {};
    int32_t baseRow = 0, maxInk = 0;
    engine::BuildRowInkProfile(profile, 18, 22, 0, 10, &baseRow, &maxInk, s.view);
    EXPECT_EQ(profile[0], 0);
    EXPECT_EQ(profile[2], 10);
    EXPECT_EQ(maxInk, 10);
    EXPECT_EQ(baseRow, 20);  // the lowest row with the most ink
    // A 1-bit view only: other depths read as all ink.
    EXPECT_EQ(engine::WordImageOf(engine::BITMAPPTR{}).bits, nullptr);
}

TEST(ArabicWordPixels, LongestStrokeRunKeptAcrossCalls) {
    // A 30-column bar and a 20-column bar, both six rows thick, and a
    // 40-column bar only four rows thick (not stroked).
    SyntheticImage s(200, 40, {{10, 25, 39, 20}, {60, 25, 79, 20}, {100, 24, 139, 21}});
    int32_t longest = 0, prev = 0, end = 0, start = 0;
    engine::FindLongestStrokeRun(0, 50, 22, &longest, &prev, &end, &start, s.view);
    EXPECT_EQ(longest, 30);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 40);
    engine::FindLongestStrokeRun(50, 150, 22, &longest, &prev, &end, &start, s.view);
    EXPECT_EQ(longest, 30) << "a shorter run leaves the outputs";
    EXPECT_EQ(start, 10);
    // A run reaching the last column ends there.
    longest = prev = 0;
    engine::FindLongestStrokeRun(60, 70, 22, &longest, &prev, &end, &start, s.view);
    EXPECT_EQ(longest, 10);
    EXPECT_EQ(end, 70);
}

TEST(ArabicWordPixels, LetterHeightRules) {
    struct Case {
        const char* reason;
        int run, meanTall;
        bool strict;
        double factor;
        bool exceeds;
    };
    const Case cases[] = {
        {"equal at run 51", 51, 51, false, 2.0, true},
        {"equal at run 50", 50, 50, false, 2.0, false},
        {"above", 40, 50, false, 1.45, true},
        {"below", 36, 50, false, 1.45, false},
        {"strict: over nine tenths", 46, 50, true, 1.75, true},
        {"strict: at nine tenths", 45, 50, true, 1.75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(engine::RunExceedsLetterHeight(c.run, c.meanTall, c.strict, c.factor), c.exceeds);
    }

    // h = 40, threshold 19: one letter of 35 rows among short ones gives the
    // threshold, two tall letters their mean.
    int32_t meanTall = 0;
    double factor = 0;
    TestWord one({0, 50, 99, 10}, {{0, 45, 9, 10}, {12, 25, 21, 10}, {24, 25, 33, 10}});
    engine::MeanTallLetterHeight(one.word, 19, 40, 100, 30, &meanTall, &factor);
    EXPECT_EQ(meanTall, 19);
    EXPECT_DOUBLE_EQ(factor, 1.45);
    TestWord two({0, 50, 99, 10}, {{0, 45, 9, 10}, {12, 35, 21, 10}, {24, 25, 33, 10}});
    engine::MeanTallLetterHeight(two.word, 19, 40, 150, 80, &meanTall, &factor);
    EXPECT_EQ(meanTall, 30);
    EXPECT_DOUBLE_EQ(factor, 1.75);  // dense (80 of 150) and wide (150 > 3.5 x 40)
    TestWord none({0, 50, 99, 10}, {{0, 25, 9, 10}});
    engine::MeanTallLetterHeight(none.word, 19, 40, 100, 30, &meanTall, &factor);
    EXPECT_EQ(meanTall, 19);
}

TEST(ArabicWordPixels, ProfilePeaks) {
    // Rows 0-9 of a word at bottom 100: a dense row 3 (the base row) and
    // dense rows 8 and 9.
    const uint16_t profile[10] = {0, 2, 5, 50, 5, 2, 2, 2, 48, 48};
    int32_t out = 0;
    engine::FindSecondProfilePeak(profile, 100, 110, 50, 60, 103, &out);
    EXPECT_EQ(out, 109) << "a peak must lie more than five rows off the base row";
    out = 0;
    engine::FindProfilePeak(profile, 0, 10, 100, 110, 50, 60, 103, &out, 7);
    EXPECT_EQ(out, 0) << "other modes do nothing";
    const uint16_t flat[10] = {};
    engine::FindSecondProfilePeak(flat, 100, 110, 50, 60, 103, &out);
    EXPECT_EQ(out, 0);
}

// A word box of 300 x 50 rows (top 60, bottom 10) on a page 300 x 100 (not
// wide enough for the neighbour rule), with its long run over columns
// rs .. re - 1 at base row 25.
WordRunFacts RunFacts(int rs, int re, int longest) {
    WordRunFacts f;
    f.rs = rs;
    f.re = re;
    f.top = 60;
    f.bottom = 10;
    f.left = 0;
    f.right = 299;
    f.row = 25;
    f.maxInk = 40;
    f.longest = longest;
    f.prevLongest = 0;
    f.meanTall = 30;
    f.factor = 1.45;
    return f;
}

TEST(ArabicBaselineRun, DecisionTable) {
    SyntheticImage blank(300, 100, {});
    struct Case {
        const char* reason;
        std::vector<BoxRect> letters;
        WordRunFacts facts;
        bool keeps;
    };
    std::vector<BoxRect> sixteen, seventeen;
    for (int i = 0; i < 17; ++i) {
        const BoxRect b{static_cast<int16_t>(10 + 13 * i), 60, static_cast<int16_t>(18 + 13 * i), 20};
        if (i < 16) sixteen.push_back(b);
        seventeen.push_back(b);
    }
    const Case cases[] = {
        {"a run over no letter", {{200, 60, 240, 20}}, RunFacts(10, 50, 40), true},
        {"a twin first letter counts a gap of 3 and makes a wide letter",
         {{100, 60, 140, 20}, {100, 60, 140, 20}},
         RunFacts(100, 136, 36),
         false},
        {"an overlapping next letter is no twin",
         {{100, 60, 140, 20}, {101, 60, 141, 20}},
         RunFacts(100, 136, 36),
         true},
        {"16 letters (15 pairs) with small gaps", sixteen, RunFacts(10, 18, 8), true},
        {"17 letters (16 pairs) with small gaps", seventeen, RunFacts(10, 18, 8), false},
        {"a flat letter on the base row", {{100, 30, 160, 20}}, RunFacts(100, 150, 50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TestWord w({static_cast<int16_t>(c.facts.left), 60, static_cast<int16_t>(c.facts.right), 10}, c.letters);
        EXPECT_EQ(engine::AnalyseBaselineRun(w.word, c.facts, blank.view), c.keeps);
    }
}

TEST(ArabicBaselineRun, SolidBlockOnlyAboveItsArea) {
    // A solid block of ink under the run: 26 x 50 = 1300 is not looked at,
    // 27 x 50 is.
    SyntheticImage s(300, 100, {{100, 59, 140, 10}});
    for (int rl : {26, 27}) {
        SCOPED_TRACE(rl);
        WordRunFacts f = RunFacts(100, 100 + rl, rl);
        f.maxInk = 200;  // keeps the block found at 27 counting
        TestWord w({0, 60, 299, 10}, {{100, 60, 140, 20}});
        EXPECT_EQ(engine::AnalyseBaselineRun(w.word, f, s.view), rl == 26) << rl;
    }
    // Under the area, a different next letter beside a dominant run on a
    // wide page still finds a block, and it counts.
    SyntheticImage wide(500, 100, {});
    WordRunFacts f = RunFacts(100, 126, 26);
    f.maxInk = 10;
    TestWord w({0, 60, 299, 10}, {{100, 60, 130, 20}, {140, 30, 200, 25}});
    EXPECT_FALSE(engine::AnalyseBaselineRun(w.word, f, wide.view));
    TestWord alike({0, 60, 299, 10}, {{100, 40, 130, 20}, {140, 40, 170, 20}});
    EXPECT_TRUE(engine::AnalyseBaselineRun(alike.word, f, wide.view));
}

// Letters shaped as a T: a stem of 7 columns under a bar six rows thick.
std::vector<Rect> TLetters(int count, std::vector<BoxRect>* boxes) {
    std::vector<Rect> ink;
    for (int i = 0; i < count; ++i) {
        const int l = 10 + 30 * i;
        ink.push_back({l + 8, 57, l + 14, 20});  // stem
        ink.push_back({l, 57, l + 20, 52});      // bar
        boxes->push_back({static_cast<int16_t>(l), 60, static_cast<int16_t>(l + 20), 20});
    }
    return ink;
}

TEST(ArabicStemBar, FourLetterWordsAreNeverCounted) {
    for (int count : {4, 5}) {
        SCOPED_TRACE(count);
        std::vector<BoxRect> boxes;
        SyntheticImage s(300, 100, TLetters(count, &boxes));
        WordRunFacts f;
        f.top = 60;
        f.bottom = 20;
        f.left = 10;
        f.right = boxes.back().right;
        f.row = 55;
        f.longest = 21;
        f.meanTall = 40;
        TestWord w({static_cast<int16_t>(f.left), 60, static_cast<int16_t>(f.right), 20}, boxes);
        EXPECT_EQ(engine::CountStemBarLetters(w.word, f, s.view), count == 5);
    }
    // Touching letters add to the tall count but never to the hits.
    std::vector<BoxRect> boxes;
    SyntheticImage s(300, 100, TLetters(5, &boxes));
    for (size_t i = 0; i + 1 < boxes.size(); ++i) boxes[i].right = boxes[i + 1].left;
    WordRunFacts f;
    f.top = 60;
    f.bottom = 20;
    f.right = 300;
    f.row = 55;
    f.longest = 21;
    f.meanTall = 40;
    TestWord w({10, 60, 300, 20}, boxes);
    EXPECT_FALSE(engine::CountStemBarLetters(w.word, f, s.view));
}

TEST(ArabicStemBar, WideningSpanAndColumnRuns) {
    int32_t best = 0, count = 0, firstLeft = 0, hits = 0;
    bool done = false;
    // Rows without a stroke on either side neither widen nor stop.
    EXPECT_FALSE(engine::TrackWideningSpan(0, 5, &best, &count, &firstLeft, &hits, &done));
    EXPECT_EQ(count, 0);
    // Five widening rows whose left edge moves left by more than one.
    const int32_t rows[][2] = {{20, 30}, {19, 31}, {18, 32}, {17, 33}};
    for (auto [first, last] : rows)
        EXPECT_FALSE(engine::TrackWideningSpan(last, first, &best, &count, &firstLeft, &hits, &done));
    EXPECT_TRUE(engine::TrackWideningSpan(40, 14, &best, &count, &firstLeft, &hits, &done));
    EXPECT_TRUE(done);
    EXPECT_EQ(hits, 1);
    // A narrower span ends a scan, an equal one does not.
    best = 10;
    EXPECT_TRUE(engine::TrackWideningSpan(25, 20, &best, &count, &firstLeft, &hits, &done));
    EXPECT_FALSE(engine::TrackWideningSpan(30, 20, &best, &count, &firstLeft, &hits, &done));

    // Two runs in one column: their tops are the rows above them.
    SyntheticImage s(50, 50, {{5, 10, 5, 4}, {5, 30, 5, 20}});
    int32_t trans = 0, y1 = 0, y2 = 0;
    engine::CountColumnRunTops({0, 40, 10, 0}, 5, &trans, &y1, &y2, s.view);
    EXPECT_EQ(trans, 2);
    EXPECT_EQ(y1, 11);
    EXPECT_EQ(y2, 31);
}

TEST(ArabicWordImage, BottomBandOfALetter) {
    // A letter 40 columns wide and 50 rows tall from row 10: its band is
    // rows 10-19.
    const BoxRect letter{0, 60, 40, 10};
    struct Case {
        const char* reason;
        std::vector<Rect> ink;
        bool fires;
    };
    const Case cases[] = {
        {"a solid foot", {{0, 19, 39, 10}}, false},
        {"a foot, two empty rows and ink again", {{0, 11, 39, 10}, {0, 19, 39, 14}}, true},
        {"a foot, then two rows of two narrowing strokes",
         {{0, 10, 39, 10}, {5, 11, 9, 11}, {15, 11, 19, 11}, {5, 12, 8, 12}, {14, 12, 17, 12}},
         true},
        {"a foot, then two strokes of equal ink", {{0, 10, 39, 10}, {5, 12, 9, 11}, {15, 12, 19, 11}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        SyntheticImage s(100, 100, c.ink);
        EXPECT_EQ(engine::TestLetterBottomBand(letter, s.view), c.fires);
    }
}

TEST(ArabicWordImage, WordsWithoutInkOrRows) {
    SyntheticImage blank(300, 100, {});
    // No ink: no run, no second peak, no letter shapes.
    TestWord empty({10, 60, 100, 20}, {{10, 60, 40, 20}, {50, 60, 100, 20}});
    EXPECT_FALSE(engine::TestWordImage(empty.word, blank.view));
    // Under four rows: the scan row lies below the word and reads as empty.
    SyntheticImage flat(300, 100, {{10, 52, 100, 50}});
    TestWord low({10, 52, 100, 50}, {{10, 52, 100, 50}});
    EXPECT_FALSE(engine::TestWordImage(low.word, flat.view));
    // A word with no rows at all.
    TestWord none({10, 50, 100, 50}, {});
    EXPECT_FALSE(engine::TestWordImage(none.word, blank.view));
    // A page without bits gives no evidence.
    EXPECT_FALSE(engine::TestWordImage(empty.word, WordImage{}));
}

TEST(ArabicWordImage, LongBaselineKeepsAWord) {
    // A thick base stroke across the word with short letters standing on it
    // (an Arabic word's joined letters) keeps the reading; the same letters
    // apart, each with its own thin foot, do not.
    std::vector<Rect> joined = {{10, 30, 200, 25}};
    std::vector<Rect> apart;
    std::vector<BoxRect> boxes;
    for (int i = 0; i < 5; ++i) {
        const int l = 10 + 40 * i;
        joined.push_back({l + 10, 45, l + 14, 25});
        apart.push_back({l + 10, 45, l + 14, 25});
        apart.push_back({l, 27, l + 20, 25});
        boxes.push_back({static_cast<int16_t>(l), 45, static_cast<int16_t>(l + 30), 25});
    }
    SyntheticImage a(400, 100, joined), b(400, 100, apart);
    TestWord w({10, 45, 200, 25}, boxes);
    EXPECT_TRUE(engine::TestWordImage(w.word, a.view));
    EXPECT_FALSE(engine::TestWordImage(w.word, b.view));
}

// ---------------------------------------------------------------------------
// The character step and the decision.

constexpr uint16_t kBeh = 0x628, kAlef = 0x627, kDal = 0x62F, kReh = 0x631, kWaw = 0x648;

struct Glyph {
    uint16_t code;
    uint16_t dist;
    BoxRect box;
};

// Glyphs of 10 x 20 pixels at a 12-pixel pitch on rows 20-40.
std::vector<Glyph> Row(const std::u16string& codes, uint16_t dist, int left = 10) {
    std::vector<Glyph> glyphs;
    for (size_t i = 0; i < codes.size(); ++i) {
        const auto l = static_cast<int16_t>(left + 12 * static_cast<int>(i));
        glyphs.push_back({codes[i], dist, {l, 40, static_cast<int16_t>(l + 9), 20}});
    }
    return glyphs;
}

// One word as the re-reading's walk sees it (a line of its glyphs, the
// letter count as the walk keeps it), decided at the line's end.
struct DecidedWord {
    engine::WordStatistics stats;
    uint8_t keep = 1;
    int saved = 0;
};

DecidedWord Decide(const std::vector<Glyph>& glyphs, const WordImage& image) {
    TestTree t;
    LayoutNode* line = t.AddLine(t.AddGroup({0, 99, 999, 0}), {0, 60, 999, 0});
    for (const Glyph& g : glyphs) t.AddChar(line, g.box, g.code, g.dist);
    engine::CopyStore store;
    EXPECT_TRUE(store.Reset(glyphs.size() + 1));
    engine::CharNeighbours nb;
    DecidedWord out;
    std::vector<LetterRecord> letters(glyphs.size());
    BoxRect box{32767, 0, 0, 32767};
    size_t i = 0;
    const LayoutNode* last = nullptr;
    for (LayoutNode* n = line->child; n != nullptr; n = n->next, ++i) {
        // A letter is counted before its step, the word's first after it;
        // spaces are no letters.
        const bool space = n->cand.codes[0] == ' ';
        if (i > 0 && !space) out.stats.letterCount += 1;
        engine::ReadCharNeighbours(n, line, &nb);
        engine::ArabicCharacterStep(nb, &out.stats, &store);
        if (i == 0 && !space) out.stats.letterCount += 1;
        letters[i] = LetterRecord{n->box, 0, i > 0 ? &letters[i - 1] : nullptr, nullptr};
        if (i > 0) letters[i - 1].next = &letters[i];
        box = {std::min(box.left, n->box.left), std::max(box.top, n->box.top), std::max(box.right, n->box.right),
               std::min(box.bottom, n->box.bottom)};
        last = n;
    }
    engine::WordEnd end;
    end.c = last->cand.codes[0];
    end.n = last->box;
    if (last->prev != nullptr) {
        end.pc = last->prev->cand.codes[0];
        end.p = last->prev->box;
        if (last->prev->prev != nullptr) {
            end.p2c = last->prev->prev->cand.codes[0];
            end.p2 = last->prev->prev->box;
            end.p2Node = last->prev->prev;
        }
    }
    end.wordBox = box;
    WordRecord word{};
    engine::DecideWordReread(&word, &store, &letters[0], image, out.stats, end);
    out.keep = word.keep;
    out.saved = store.saved();
    return out;
}

TEST(ArabicRereadDecision, DecisionTable) {
    SyntheticImage blank(1000, 100, {});  // the image test says 0 throughout
    struct Case {
        const char* reason;
        std::vector<Glyph> glyphs;
        uint8_t keep;
    };
    auto mixed = [](const std::u16string& codes, const std::vector<uint16_t>& dists) {
        std::vector<Glyph> g = Row(codes, 0);
        for (size_t i = 0; i < g.size(); ++i) g[i].dist = dists[i];
        return g;
    };
    const Case cases[] = {
        {"confident Latin letters overlapping their neighbours, no Arabic code", Row(u"Nasa", 40), 0},
        {"Latin letters read poorly", Row(u"Nasa", 90), 0},
        {"confident Arabic letters keep their reading", Row(std::u16string(4, kBeh), 40), 1},
        {"half the letters confident, no digit", mixed(std::u16string(4, kBeh), {40, 40, 150, 150}), 1},
        {"under half confident", mixed(std::u16string(4, kBeh), {40, 150, 150, 150}), 0},
        {"with a digit half is not enough", mixed(u"1" + std::u16string(3, kBeh), {10, 40, 150, 150}), 0},
        {"with a digit more than half", mixed(u"1" + std::u16string(3, kBeh), {10, 40, 40, 40}), 1},
        {"over ten letters: 63 % confident",
         mixed(std::u16string(11, kBeh), {40, 40, 40, 40, 40, 40, 40, 150, 150, 150, 150}), 1},
        {"over ten letters: under 63 %",
         mixed(std::u16string(11, kBeh), {40, 40, 40, 40, 40, 40, 150, 150, 150, 150, 150}), 0},
        {"an alef after a word-initial alef before a space", Row(std::u16string{' ', kAlef, kAlef, ' '}, 40), 0},
        {"three letters all in isolated forms", Row(std::u16string{' ', kDal, kReh, kDal, ' '}, 40), 0},
        {"three letters, one joined", Row(std::u16string{' ', kDal, kBeh, kDal, ' '}, 40), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(Decide(c.glyphs, blank.view).keep, c.keep);
    }
}

TEST(ArabicRereadDecision, CharacterStepCounts) {
    SyntheticImage blank(1000, 100, {});
    {
        // Brackets in a short word lower the letter count by 2.
        const DecidedWord d = Decide(Row(u"(" + std::u16string(2, kBeh) + u")", 40), blank.view);
        EXPECT_EQ(d.stats.letterCount, 2);
        EXPECT_TRUE(d.stats.parenOpen);
    }
    {
        // A box repeated with the same code on both sides: one letter less.
        std::vector<Glyph> g = Row(std::u16string{kBeh, kDal, kBeh}, 40);
        g.insert(g.begin() + 2, Glyph{kDal, 40, g[1].box});
        g[3].code = kBeh;
        g[0].code = kBeh;
        // beh, dal, dal (same box), beh: the third's neighbours are dal and beh.
        const DecidedWord d = Decide(g, blank.view);
        EXPECT_EQ(d.stats.letterCount, 4);
        std::vector<Glyph> twin = Row(std::u16string{kBeh, kDal, kBeh}, 40);
        twin.insert(twin.begin() + 2, Glyph{kDal, 40, twin[1].box});
        twin[3].code = kDal;  // same code before and after the repeated box
        const DecidedWord t = Decide(twin, blank.view);
        EXPECT_EQ(t.stats.letterCount, 3);
    }
    {
        // At a line's start the missing neighbours read 1000 and 0: a poor
        // first letter gains nothing from them.
        const DecidedWord d = Decide(std::vector<Glyph>{{kBeh, 105, {10, 40, 19, 20}}}, blank.view);
        EXPECT_EQ(d.stats.arabicConfident, 0);
        EXPECT_EQ(d.stats.arabicDistanceSum, 105);
    }
    {
        // Isolated forms: every letter of a short word scores, and it is read
        // again.
        const std::vector<Glyph> g = Row(std::u16string{' ', kDal, kReh, kDal, ' '}, 40);
        const DecidedWord d = Decide(g, blank.view);
        EXPECT_EQ(d.stats.isolatedScore, 3);
    }
    {
        // A waw is saved for the restoring of its code.
        const DecidedWord d = Decide(Row(std::u16string{kBeh, kWaw}, 40), blank.view);
        EXPECT_EQ(d.saved, 1);
    }
}

TEST(ArabicRereadDecision, NarrowWordsSkipTheImageTest) {
    // Two poorly read letters whose box spans 5 columns (right - left) keep
    // their reading; over 6 the image test (0 on a blank page) lets them be
    // read again.
    SyntheticImage blank(1000, 100, {});
    for (int width : {5, 6}) {
        SCOPED_TRACE(width);
        std::vector<Glyph> g = {{kBeh, 150, {10, 40, 12, 20}},
                                {kBeh, 150, {13, 40, static_cast<int16_t>(10 + width), 20}}};
        EXPECT_EQ(Decide(g, blank.view).keep, width == 5 ? 1 : 0);
    }
}

TEST(ArabicRereadDecision, CopyStoreStopsWhenFull) {
    TestTree t;
    LayoutNode* line = t.AddTextLine(t.AddGroup({0, 79, 999, 0}), u"abc");
    engine::CopyStore store;
    ASSERT_TRUE(store.Reset(3));
    EXPECT_TRUE(store.Save(line->child));
    EXPECT_TRUE(store.Save(line->child->next));
    EXPECT_FALSE(store.Save(line->child->next->next)) << "the last record stays empty";
    EXPECT_EQ(store.saved(), 2);
    const engine::SavedCharCopy* s = store.first();
    EXPECT_EQ(s->code(), 'a');
    EXPECT_EQ(s->next->code(), 'b');
    EXPECT_EQ(s->next->next->code(), 0);
    EXPECT_FALSE(store.Save(nullptr));
}

}  // namespace
