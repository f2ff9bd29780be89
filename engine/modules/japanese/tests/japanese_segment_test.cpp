#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "japanese_line_fixture.h"
#include "modules/cjk/cjk_phrase_context.h"
#include "modules/japanese/japanese_context.h"
#include "modules/japanese/japanese_segment.h"

// Inside the module's namespace: the unity batch also holds tests that use
// the Chinese segmentation's names of the same spelling.
namespace engine::japanese {
namespace {

using japtest::JapaneseScriptedLine;
using japtest::RowOfBoxes;

// Shift-JIS characters of the cases.
const uint16_t kJpKanji = Sjis(0x8E9A);  // 字
const uint16_t kJpTa = Sjis(0x835E);     // タ
const uint16_t kJpA = Sjis(0x82A0);      // あ
const uint16_t kJpBar = Sjis(0x815B);    // ー
const uint16_t kJpNi = Sjis(0x93F1);     // 二
const uint16_t kJpHachi = Sjis(0x94AA);  // 八
const uint16_t kJpGo = Sjis(0x8D86);     // 号

BoxRect JpBox(int l, int t, int r, int b) {
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

// ---------------------------------------------------------------------------
// Box shapes and size statistics.

TEST(JapaneseBoxShapes, ClassesAndTheOneRelationBit) {
    const struct {
        int w, h;
        uint16_t cls;
    } shapes[] = {{10, 40, 1}, {10, 25, 2},  {10, 15, 4},  {40, 10, 16},
                  {4, 1, 16},  {25, 10, 32}, {15, 10, 64}, {10, 14, 0}};
    for (const auto& s : shapes) EXPECT_EQ(BoxShapeClass(s.w, s.h), s.cls) << s.w << "x" << s.h;

    // Against a neighbour 40 high (q = 10): the first matching bit only.
    const BoxRect n = JpBox(0, 39, 29, 0);
    const struct {
        BoxRect b;
        uint16_t bit;
    } relations[] = {
        {JpBox(35, 2, 38, 2), kLowered},   // 4 x 1 in the lowest quarter
        {JpBox(35, 36, 38, 31), kRaised},  // above top - q
        {JpBox(35, 25, 38, 15), kMiddle},  // inside the middle band
        {JpBox(35, 39, 50, 0), 0},         // full height
        {JpBox(35, 35, 38, 5), 0},         // neither band
    };
    for (const auto& r : relations) EXPECT_EQ(BoxRelationBit(r.b, n), r.bit) << r.b.top << "/" << r.b.bottom;

    // In a line: the 4 x 1 box gets class 16 and 0x400 against the previous
    // box; on a vertical line the neighbour is the next box, and the last
    // box has none.
    const std::vector<BoxRect> boxes = {JpBox(0, 39, 29, 0), JpBox(32, 2, 35, 2), JpBox(40, 39, 69, 0)};
    JapaneseScriptedLine row(boxes);
    ASSERT_EQ(row.state.boxCount, 3);
    EXPECT_EQ(row.state.boxShapes[0], 0);
    EXPECT_EQ(row.state.boxShapes[1], kShapeVeryFlat | kLowered);
    EXPECT_EQ(row.state.boxShapes[2], 0);  // full height against the flat box: above top - 0
    EXPECT_EQ(row.state.boxGaps[0], 2);
    EXPECT_EQ(row.state.boxGaps[1], 4);
    // A piece in the middle band of the box before it sits low against the
    // raised box after it: a vertical line takes the next box.
    const std::vector<BoxRect> steps = {JpBox(0, 39, 29, 0), JpBox(32, 15, 35, 15), JpBox(40, 49, 69, 10)};
    JapaneseScriptedLine across(steps);
    EXPECT_EQ(across.state.boxShapes[1], kShapeVeryFlat | kMiddle);
    JapaneseScriptedLine column(steps, 1);
    EXPECT_EQ(column.state.boxShapes[1], kShapeVeryFlat | kLowered);
    EXPECT_EQ(column.state.boxShapes[2], 0);  // the last box has no next box
}

TEST(JapaneseBoxShapes, SizeStatisticsTable) {
    const struct {
        std::vector<int16_t> values;
        int noSmallLimit;
        float typical, second;
    } cases[] = {
        {{20, 20, 20, 20, 20}, 0, 20.0f, 0.0f},       // identical boxes
        {{10, 10, 10, 20, 20, 20}, 0, 10.0f, 20.0f},  // half-width digits, then as many kanji
        {{10, 10, 20, 20, 20, 20}, 0, 20.0f, 0.0f},   // more kanji: the majority's width
        {{12, 12, 10, 2}, 0, 32.0f / 3.0f, 0.0f},     // the small value's sum is taken off the mean
        {{6, 5, 5, 5}, 0, 5.25f, 0.0f},               // a mean pulled below the limit leaves no negative low group
        {{0, 3, 3, 3}, 1, 3.0f, 0.0f},                // gaps: only values up to 0 are small
        {{}, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float typical = -1.0f, second = -1.0f;
        SizeStatistics(c.values.data(), static_cast<int>(c.values.size()), &typical, &second, c.noSmallLimit);
        EXPECT_FLOAT_EQ(typical, c.typical)
            << c.values.size() << " values, first " << (c.values.empty() ? 0 : c.values[0]);
        EXPECT_FLOAT_EQ(second, c.second);
    }

    // Whole lines: one box has no gap statistic; digits beside kanji.
    JapaneseScriptedLine one({JpBox(0, 19, 19, 0)});
    EXPECT_FLOAT_EQ(one.state.widthStat.typical, 20.0f);
    EXPECT_FLOAT_EQ(one.state.gapStat.typical, 0.0f);
    EXPECT_FLOAT_EQ(one.state.gapStat.second, 0.0f);
    std::vector<BoxRect> mixed = RowOfBoxes(3, 10, 30, 4);
    for (const BoxRect& b : RowOfBoxes(3, 30, 30, 4, 42)) mixed.push_back(b);
    JapaneseScriptedLine digitsAndKanji(mixed);
    EXPECT_FLOAT_EQ(digitsAndKanji.state.widthStat.typical, 10.0f);
    EXPECT_FLOAT_EQ(digitsAndKanji.state.widthStat.second, 30.0f);
    EXPECT_FLOAT_EQ(digitsAndKanji.state.heightStat.typical, 30.0f);
    EXPECT_FLOAT_EQ(digitsAndKanji.state.heightStat.second, 0.0f);
}

TEST(JapaneseBoxShapes, PairTests) {
    EXPECT_TRUE(BoxesOverlapVertically(JpBox(0, 10, 5, 0), JpBox(6, 20, 9, 10)));
    EXPECT_FALSE(BoxesOverlapVertically(JpBox(0, 10, 5, 0), JpBox(6, 20, 9, 11)));
    EXPECT_FALSE(BoxesOverlapVertically(JpBox(6, 20, 9, 11), JpBox(0, 10, 5, 0)));
    EXPECT_TRUE(HeightRatioAtLeast3(JpBox(0, 5, 5, 5), JpBox(0, 9, 5, 0)));
    EXPECT_TRUE(HeightRatioAtLeast3(JpBox(0, 3, 5, 0), JpBox(0, 9, 5, 0)));
    EXPECT_FALSE(HeightRatioAtLeast3(JpBox(0, 4, 5, 0), JpBox(0, 9, 5, 0)));
    EXPECT_TRUE(WidthRatioAtLeast3(JpBox(0, 9, 3, 0), JpBox(0, 9, 9, 0)));
    EXPECT_FALSE(WidthRatioAtLeast3(JpBox(0, 9, 4, 0), JpBox(0, 9, 9, 0)));
}

// ---------------------------------------------------------------------------
// Segment recognition and scoring.

TEST(JapaneseSegmentScore, PenaltiesTable) {
    // A full-height kanji (boxes 0-1 merged are 20 x 40), and marks beside a
    // 60-high neighbour: the line is 0..59.
    const std::vector<BoxRect> boxes = {
        JpBox(0, 39, 9, 0),      JpBox(10, 39, 19, 0),  // 0, 1: halves of a 20 x 40 character
        JpBox(30, 59, 89, 0),                           // 2: a full-size neighbour
        JpBox(95, 45, 110, 42),                         // 3: '-' in the upper third (raise 126 >= 120)
        JpBox(115, 30, 130, 27),                        // 4: the same at mid-height
        JpBox(135, 45, 138, 42),                        // 5: a raised '.' 4 x 4
        JpBox(140, 59, 149, 0),                         // 6: 10 x 60 (h = 6w)
    };
    const struct {
        int first, length;
        uint16_t code;
        uint16_t distance;
        int32_t rotation;
        int32_t score;
    } cases[] = {
        {0, 2, kJpKanji, 1000, 0, 1300},             // D + 150 * 40 / 20
        {0, 2, kJpKanji, 1800, 0, 2 * 2100 - 2000},  // past 2000: doubled
        {0, 2, kJpTa, 1000, 0, 1000},                // タ carries no width penalty
        {0, 2, Sjis(0x8175), 1000, 0, 1000},         // 「 neither
        {6, 1, kJpKanji, 1000, 0, 1900},             // D + 150 * 6
        {2, 1, kJpKanji, 1000, 0, 1000},             // wide: no penalty
        {3, 1, '-', 1500, 0, 2 * (500 + 100 + 1500) - 2000},
        {3, 1, '-', 2500, 0, 2 * (500 + 100 + 2500) - 2000},
        {3, 1, '-', 1500, 1, 1500},  // turned characters: no raise test
        {4, 1, '-', 1500, 0, 1500},  // mid-height
        {5, 1, '.', 1500, 0, 2200},  // raised and about square
        {3, 1, '.', 1500, 0, 2200},  // raised and flat
        {4, 1, '+', 1900, 0, 2100},  // 1900 + 150 = 2050 -> 2100
        {4, 1, 'A', 1900, 0, 1900},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine line(boxes);
        line.state.rotation = c.rotation;
        line.state.lineImage = line.image.record;
        const int h = line.Hyp(c.first, c.length);
        line.reader.Script(c.first, c.first + c.length - 1, {{c.code, c.distance}});
        RecognizeSegment(&line.state, h, 60, 0, true);
        EXPECT_EQ(line.state.hyp.at(h).score, c.score)
            << "box " << c.first << " code " << c.code << " D " << c.distance;
    }
}

TEST(JapaneseSegmentScore, ThinMarkAsTallAsTheLineGivesWayAndContextIsFiltered) {
    // Size 40, a square piece 32 high read as ー, then '1', then あ.
    const struct {
        int32_t size;
        uint16_t expected;
    } cases[] = {{40, kJpA}, {20, kJpBar}};
    for (const auto& c : cases) {
        JapaneseScriptedLine line({JpBox(0, 31, 31, 0)});
        line.reader.Script(0, 0, {{kJpBar, 1200}, {'1', 1300}, {kJpA, 1400}});
        RecognizeSegment(&line.state, 0, c.size, 0, true);
        const CandidateList& cand = line.state.hyp.at(0).cand;
        EXPECT_EQ(cand.codes[0], c.expected) << c.size;
        EXPECT_EQ(cand.dist[0], 1200);
        EXPECT_EQ(line.state.hyp.at(0).score, 1200);
    }

    // The classifier sees a context only for a usable code on a plain piece.
    const struct {
        BoxRect box;
        uint16_t context;
        uint16_t seen;
    } contexts[] = {
        {JpBox(0, 31, 31, 0), kJpKanji, kJpKanji},
        {JpBox(0, 31, 31, 0), Sjis(0x9940), 0},  // lead byte 0x99
        {JpBox(0, 31, 31, 0), Sjis(0x98A0), 0},  // index 4443 past the table
        {JpBox(0, 31, 31, 0), 'A', 0},
        {JpBox(0, 9, 9, 0), kJpKanji, 0},   // small piece
        {JpBox(0, 31, 9, 0), kJpKanji, 0},  // tall piece
    };
    for (const auto& c : contexts) {
        JapaneseScriptedLine line({c.box});
        RecognizeSegment(&line.state, 0, 32, c.context, true);
        ASSERT_EQ(line.reader.calls.size(), 1u);
        EXPECT_EQ(line.reader.calls[0].context, c.seen) << c.context;
    }
}

TEST(JapaneseSegmentScore, InsertCandidateCodeShifts) {
    auto list = [](std::vector<std::pair<uint16_t, uint16_t>> entries) {
        CandidateList l{};
        for (const auto& [code, dist] : entries) {
            l.aux[l.count] = static_cast<uint16_t>(100 + l.count);
            l.codes[l.count] = code;
            l.dist[l.count++] = dist;
        }
        return l;
    };
    const CandidateList five = list({{'a', 10}, {'b', 20}, {'c', 30}, {'d', 40}, {'e', 50}});
    const struct {
        uint16_t code;
        int position;
        std::vector<uint16_t> codes, dists, aux;
        int count;
    } cases[] = {
        // Present at 3, moved to 0: the codes and distances shift over it.
        {'d', 0, {'d', 'a', 'b', 'c', 'e'}, {10, 10, 20, 30, 50}, {100, 101, 102, 103, 104}, 5},
        {'d', 1, {'a', 'd', 'b', 'c', 'e'}, {10, 20, 20, 30, 50}, {100, 101, 102, 103, 104}, 5},
        {'b', 1, {'a', 'b', 'c', 'd', 'e'}, {10, 20, 30, 40, 50}, {100, 101, 102, 103, 104}, 5},
        // Absent: inserted, auxiliary words move too, the place keeps its own.
        {'z', 0, {'z', 'a', 'b', 'c', 'd', 'e'}, {10, 10, 20, 30, 40, 50}, {100, 100, 101, 102, 103, 104}, 6},
    };
    for (const auto& c : cases) {
        CandidateList l = five;
        InsertCandidateCode(&l, c.code, c.position);
        EXPECT_EQ(l.count, c.count) << c.code;
        for (size_t k = 0; k < c.codes.size(); ++k) {
            EXPECT_EQ(l.codes[k], c.codes[k]) << c.code << " at " << k;
            EXPECT_EQ(l.dist[k], c.dists[k]) << c.code << " at " << k;
            EXPECT_EQ(l.aux[k], c.aux[k]) << c.code << " at " << k;
        }
    }
    // A full list drops its tenth entry.
    CandidateList full{};
    for (int k = 0; k < kMaxCandidates; ++k) {
        full.codes[k] = static_cast<uint16_t>('a' + k);
        full.dist[k] = static_cast<uint16_t>(k);
    }
    full.count = kMaxCandidates;
    InsertCandidateCode(&full, 'z', 0);
    EXPECT_EQ(full.count, kMaxCandidates);
    EXPECT_EQ(full.codes[0], 'z');
    EXPECT_EQ(full.codes[9], 'a' + 8);
}

TEST(JapaneseSegmentScore, NumeralRescoreAndSpanBox) {
    // 10 x 25 at character size 40: tall enough to be re-checked.
    const struct {
        uint16_t scored;
        uint16_t distance;
        std::vector<uint16_t> codes, dists;
    } cases[] = {
        {kJpNi, 800, {kJpNi, 'I', 'l'}, {800, 1200, 1300}},
        {kJpNi, 1300, {'I', 'l'}, {1200, 1300}},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine line({JpBox(0, 24, 9, 0)});
        line.state.charSize = 40.0f;
        line.reader.Script(0, 0, {{'I', 1200}, {'l', 1300}});
        RecognizeSegment(&line.state, 0, 40, 0, true);
        line.scorer.Script(0, 0, {{c.scored, c.distance}});
        CheckNumeralAlternative(&line.state, 0);
        EXPECT_EQ(line.scorer.asked.size(), 15u);
        const CandidateList& cand = line.state.hyp.at(0).cand;
        for (size_t k = 0; k < c.codes.size(); ++k) {
            EXPECT_EQ(cand.codes[k], c.codes[k]) << k;
            EXPECT_EQ(cand.dist[k], c.dists[k]) << k;
        }
    }
    for (uint16_t code : {kJpNi, kJpHachi, Sjis(0x815A), static_cast<uint16_t>('o')})
        EXPECT_TRUE(IsNumeralLikeCode(code));
    EXPECT_FALSE(IsNumeralLikeCode(kJpA));
    EXPECT_FALSE(IsNumeralLikeCode(0));
    EXPECT_TRUE(IsDigitLikeCode('7'));
    EXPECT_FALSE(IsDigitLikeCode(kJpNi));
    EXPECT_FALSE(IsNotThinMark(kJpBar));
    EXPECT_TRUE(IsNotThinMark('>'));

    JapaneseScriptedLine line({JpBox(0, 30, 9, 5), JpBox(12, 35, 19, 0), JpBox(22, 20, 29, 10)});
    cjk::SegmentHypothesis out{};
    ASSERT_EQ(SpanHypothesisBox(line.state, 0, 2, &out), 1);
    EXPECT_EQ(out.box.left, 0);
    EXPECT_EQ(out.box.top, 35);
    EXPECT_EQ(out.box.right, 29);
    EXPECT_EQ(out.box.bottom, 0);
    EXPECT_EQ(out.value, 1);
    const int h = line.state.hyp.Index(1, 2);
    line.state.hyp.at(h).box = JpBox(11, 36, 30, 1);
    line.state.hyp.state(h) = cjk::kHypRecognised;
    ASSERT_EQ(SpanHypothesisBox(line.state, 1, 2, &out), 1);
    EXPECT_EQ(out.box.left, 11);
    EXPECT_EQ(out.box.top, 36);
    EXPECT_EQ(SpanHypothesisBox(line.state, 0, 3, &out), 0);  // past the line
}

TEST(JapaneseSegmentScore, ContextEntriesReadWithinTheirBounds) {
    const struct {
        uint16_t code;
        uint16_t index;
        bool usable;
    } indexes[] = {
        {Sjis(0x8140), 0, true},       {Sjis(0x8240), 189, true},     {Sjis(0x97FC), 4346, true},
        {Sjis(0x9869), 4388, true},    {Sjis(0x98A0), 4443, false},   {Sjis(0x98FC), 4535, false},
        {Sjis(0x9940), 0xFFFF, false}, {Sjis(0x8130), 0xFFFF, false}, {'A', 0xFFFF, false},
    };
    for (const auto& c : indexes) {
        EXPECT_EQ(ContextIndex(c.code), c.index) << std::hex << c.code;
        EXPECT_EQ(IsUsableContextCode(c.code), c.usable) << std::hex << c.code;
    }

    // A hand-made table: entry 0 holds 二 八, entry 1 holds 45 characters
    // (cut at the buffer), entry 4396 holds 号; the rest are empty.
    const int limit = cjk::kContextLimitJapanese;
    const uint32_t table = 4u * (limit + 2);
    std::vector<uint8_t> bytes(table);
    std::vector<uint8_t> entries;
    auto put = [&](int index, uint32_t offset) { std::memcpy(&bytes[4 * static_cast<size_t>(index)], &offset, 4); };
    auto addCode = [&](uint16_t code) {
        entries.push_back(static_cast<uint8_t>(code & 0xFF));
        entries.push_back(static_cast<uint8_t>(code >> 8));
    };
    for (int i = 0; i <= limit + 1; ++i) {
        put(i, table + static_cast<uint32_t>(entries.size()));
        if (i == 0) {
            addCode(kJpNi);
            addCode(kJpHachi);
        } else if (i == 1) {
            for (int k = 0; k < 45; ++k) addCode(kJpA);
        } else if (i == limit) {
            addCode(kJpGo);
        }
    }
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    ASSERT_TRUE(cjk::PhraseContextBytesAreSound(bytes.data(), static_cast<uint32_t>(bytes.size()), limit));
    cjk::PhraseContextFile file;
    file.mapping.base = bytes.data();
    file.mapping.size = static_cast<uint32_t>(bytes.size());
    file.limit = limit;
    uint8_t buffer[kContextRecognitionBuffer];
    EXPECT_EQ(CopyContextEntry(&file, Sjis(0x8140), buffer, sizeof buffer), 2);
    EXPECT_TRUE(cjk::PhraseContextListHolds(buffer, kJpHachi));
    EXPECT_EQ(CopyContextEntry(&file, Sjis(0x8141), buffer, sizeof buffer), 39);
    EXPECT_EQ(buffer[78], 0);
    EXPECT_EQ(CopyContextEntry(&file, Sjis(0x9869), buffer, sizeof buffer), 0);
    EXPECT_EQ(CopyContextEntry(&file, Sjis(0x98A0), buffer, sizeof buffer), 0);  // past the limit
    EXPECT_EQ(CopyContextEntry(&file, Sjis(0x9940), buffer, sizeof buffer), 0);  // lead byte 0x99
    EXPECT_EQ(CopyContextEntry(nullptr, Sjis(0x8140), buffer, sizeof buffer), 0);
    // The last key of the table is 4396.
    uint16_t last = 0;
    for (int lead = 0x81; lead <= 0x98 && last == 0; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (lead * 189 + trail - 24445 == limit) last = static_cast<uint16_t>(lead | (trail << 8));
    EXPECT_EQ(CopyContextEntry(&file, last, buffer, sizeof buffer), 1);
    EXPECT_TRUE(cjk::PhraseContextListHolds(buffer, kJpGo));
}

// ---------------------------------------------------------------------------
// Segmentation search, pitch choice and path recognition.

TEST(JapaneseSegmentSearch, GroupsBoxesAndNeverMoreThanSix) {
    // One box: one entry, hypothesis 0.
    {
        JapaneseScriptedLine line({JpBox(0, 19, 19, 0)});
        uint16_t path[1] = {99};
        EXPECT_EQ(SearchSegmentationPath(&line.state, line.state.hyp.states().data(), path, 20, 20, 4), 1);
        EXPECT_EQ(path[0], 0);
        EXPECT_EQ(line.state.hyp.state(0), cjk::kHypBoxSet);
    }
    // い in two halves (gap 2), then two full-width characters (gaps 4).
    {
        JapaneseScriptedLine line(
            {JpBox(0, 19, 7, 0), JpBox(10, 19, 17, 0), JpBox(22, 19, 41, 0), JpBox(46, 19, 65, 0)});
        std::vector<uint16_t> path(4);
        const int n = SearchSegmentationPath(&line.state, line.state.hyp.states().data(), path.data(), 20, 20, 4);
        EXPECT_EQ(line.Runs(path.data(), n), (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}, {3, 1}}));
        const BoxRect& merged = line.state.hyp.at(4).box;
        EXPECT_EQ(merged.left, 0);
        EXPECT_EQ(merged.right, 17);
    }
    // Seven touching narrow boxes under a wide pitch: six, then one.
    {
        JapaneseScriptedLine line(RowOfBoxes(7, 4, 30, 0));
        std::vector<uint16_t> path(7);
        const int n = SearchSegmentationPath(&line.state, line.state.hyp.states().data(), path.data(), 40, 30, 5);
        EXPECT_EQ(line.Runs(path.data(), n), (std::vector<std::pair<int, int>>{{0, 6}, {6, 1}}));
        for (int k = 0; k < n; ++k) EXPECT_LT(path[k], 6 * 7);
        // The whole recogniser's first steps on the same line.
        ASSERT_EQ(ChooseSegmentation(&line.state), 1);
        for (int k = 0; k < line.state.searchPathLength; ++k)
            EXPECT_LE(line.state.hyp.LengthOf(line.state.searchPath[k]), 6);
        // Every single costs 3000, six merged 100: the lattice too stops at six.
        for (int s = 0; s < 7; ++s)
            for (int length = 1; length <= 6 && s + length <= 7; ++length)
                line.reader.Script(s, s + length - 1, {{'I', static_cast<uint16_t>(length == 6 ? 100 : 3000)}});
        uint16_t lattice[7];
        int16_t count = 0;
        EXPECT_GE(SegmentBoxRange(&line.state, 40, lattice, &count, 0, 6, 0), 0);
        ASSERT_GT(count, 1);
        for (int k = 0; k < count; ++k) EXPECT_LE(line.state.hyp.LengthOf(lattice[k]), 6);
    }
}

TEST(JapaneseSegmentSearch, TwoPitchesTieToTheSecond) {
    // Two narrow boxes 2 apart: the typical sizes join them, the second ones
    // keep them apart. Merged 20 x 20 at D versus the singles at 1000 each.
    const struct {
        uint16_t mergedDistance;
        float gapSecond;
        std::vector<std::pair<int, int>> runs;
        float charSize;
    } cases[] = {
        {1000, 2.0f, {{0, 1}, {1, 1}}, 20.0f},  // 2000 against 2000: the second path
        {900, 2.0f, {{0, 2}}, 20.0f},           // 1800 against 2000
        {1100, 0.0f, {{0, 2}}, 20.0f},          // no second gap: searched once
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine line({JpBox(0, 19, 8, 0), JpBox(11, 19, 19, 0)});
        line.state.widthStat = {20.0f, 10.0f};
        line.state.heightStat = {20.0f, 0.0f};
        line.state.gapStat = {8.0f, c.gapSecond};
        line.reader.Script(0, 1, {{'H', c.mergedDistance}});
        line.reader.Script(0, 0, {{'I', 1000}});
        line.reader.Script(1, 1, {{'I', 1000}});
        ASSERT_EQ(ChooseSegmentation(&line.state), 1);
        EXPECT_EQ(line.Runs(line.state.searchPath.data(), line.state.searchPathLength), c.runs) << c.mergedDistance;
        EXPECT_FLOAT_EQ(line.state.charSize, c.charSize);
    }
}

TEST(JapaneseSegmentSearch, PathRecognitionWithContextColonAndNumerals) {
    // Four full-width characters and a colon: 字 (good), あ (poor), 字, ':'.
    JapaneseScriptedLine line(RowOfBoxes(5, 20, 20, 4));
    line.reader.Script(0, 0, {{kJpKanji, 1000}});
    line.reader.Script(1, 1, {{kJpA, 2100}});
    line.reader.Script(2, 2, {{kJpKanji, 1000}});
    line.reader.Script(3, 3, {{'A', 1000}});
    line.reader.Script(4, 4, {{':', 1000}});
    line.state.charSize = 20.0f;
    line.state.searchPathLength =
        SearchSegmentationPath(&line.state, line.state.hyp.states().data(), line.state.searchPath.data(), 20, 20, 4);
    ASSERT_EQ(line.state.searchPathLength, 5);
    RecognizeSegmentationPath(&line.state);
    ASSERT_EQ(line.reader.calls.size(), 5u);
    const uint16_t seen[] = {0, kJpKanji, 0, kJpKanji, 0};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(line.reader.calls[k].context, seen[k]) << k;
    EXPECT_EQ(line.state.colonBox, 4);
    EXPECT_EQ(line.state.labelCharSize, 20);
    EXPECT_EQ(line.state.charCount, 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(line.state.charPath[k], k);
        EXPECT_EQ(line.state.hyp.state(k), cjk::kHypChosen);
    }

    // A sideways line of six: the tall piece reads 二 better from the
    // numeral-like codes; its distance stays.
    JapaneseScriptedLine sideways(RowOfBoxes(6, 10, 25, 4));
    sideways.state.rotation = 1;
    sideways.state.charSize = 40.0f;
    for (int k = 0; k < 6; ++k) {
        sideways.reader.Script(k, k, {{'I', 1200}});
        sideways.scorer.Script(k, k, {{kJpNi, static_cast<uint16_t>(k == 2 ? 800 : 1300)}});
    }
    sideways.state.searchPathLength = 6;
    for (int k = 0; k < 6; ++k) sideways.state.searchPath[k] = static_cast<uint16_t>(k);
    RecognizeSegmentationPath(&sideways.state);
    // The cut is turned a quarter: 25 x 10; the box test uses the box.
    EXPECT_EQ(sideways.state.hyp.at(2).cand.codes[0], kJpNi);
    EXPECT_EQ(sideways.state.hyp.at(2).cand.dist[0], 1200);
    EXPECT_EQ(sideways.state.hyp.at(1).cand.codes[0], 'I');
}

// ---------------------------------------------------------------------------
// The lattice.

TEST(JapaneseLattice, TwoBoxesAndPenalties) {
    const struct {
        uint16_t c1, d1, c2, d2, c12, d12;
        uint16_t typeMask;
        int32_t cost;
        std::vector<std::pair<int, int>> runs;  // last first
    } cases[] = {
        {'I', 1000, 'I', 1000, 'H', 1000, 0, 2000, {{1, 1}, {0, 1}}},  // a tie keeps the singles
        {'I', 1000, 'I', 1000, 'H', 900, 0, 1800, {{0, 2}}},
        {'I', 500, 'I', 600, 'H', 600, 0, 1100, {{1, 1}, {0, 1}}},
        {'A', 500, 'A', 600, kJpKanji, 600, 0x200, 1200, {{0, 2}}},          // singles penalised: 2100
        {'l', 500, 'l', 600, 'H', 600, 0x200, 1100, {{1, 1}, {0, 1}}},       // 'l' is spared
        {'I', 500, 'I', 600, kJpKanji, 600, 0x100, 1100, {{1, 1}, {0, 1}}},  // merged penalised: 2200
        {'I', 900, 'I', 900, kJpGo, 600, 0x100, 1200, {{0, 2}}},             // 号 is spared
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine line({JpBox(0, 19, 8, 0), JpBox(11, 19, 19, 0)});
        line.reader.Script(0, 0, {{c.c1, c.d1}});
        line.reader.Script(1, 1, {{c.c2, c.d2}});
        line.reader.Script(0, 1, {{c.c12, c.d12}});
        uint16_t path[2] = {};
        int16_t count = 0;
        EXPECT_EQ(SegmentBoxRange(&line.state, 20, path, &count, 0, 1, c.typeMask), c.cost) << c.d12;
        EXPECT_EQ(line.Runs(path, count), c.runs) << c.d12;
    }
    // One box: its score and hypothesis; bad ranges change nothing.
    JapaneseScriptedLine one({JpBox(0, 19, 19, 0)});
    one.reader.Script(0, 0, {{kJpKanji, 1234}});
    uint16_t path[1] = {77};
    int16_t count = 5;
    EXPECT_EQ(SegmentBoxRange(&one.state, 20, path, &count, 0, 1, 0), -1);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(SegmentBoxRange(&one.state, 20, path, &count, 0, 0, 0), 1234);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(path[0], 0);

    // Runs wider than 1.5 x size are not read and cost 30000 per box.
    JapaneseScriptedLine wide({JpBox(0, 19, 19, 0), JpBox(22, 19, 41, 0)});
    wide.reader.Script(0, 0, {{kJpKanji, 1000}});
    wide.reader.Script(1, 1, {{kJpKanji, 1000}});
    uint16_t widePath[2] = {};
    EXPECT_EQ(SegmentBoxRange(&wide.state, 20, widePath, &count, 0, 1, 0), 2000);
    EXPECT_EQ(wide.Runs(widePath, count), (std::vector<std::pair<int, int>>{{1, 1}, {0, 1}}));
    EXPECT_EQ(wide.state.hyp.at(2).score, cjk::kTooWideScore);
    EXPECT_EQ(wide.reader.calls.size(), 2u);

    // By width: two 9-wide halves of a 20 pitch join.
    JapaneseScriptedLine halves({JpBox(0, 19, 8, 0), JpBox(11, 19, 19, 0)});
    uint16_t byWidth[2] = {};
    EXPECT_EQ(SegmentBoxRangeByWidth(&halves.state, 20, byWidth, &count, 0, 1), 0);
    EXPECT_EQ(halves.Runs(byWidth, count), (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_TRUE(halves.reader.calls.empty());

    const struct {
        uint16_t code, type;
    } types[] = {{0, 0},       {kJpKanji, 0x100}, {kJpGo, 0x101}, {Sjis(0x94D4), 0x101}, {'0', 0x401},
                 {'1', 0x401}, {'7', 0x400},      {'o', 0x201},   {'(', 0x201},          {'A', 0x200}};
    for (const auto& t : types) EXPECT_EQ(CodeTypeOf(t.code), t.type) << t.code;
}

}  // namespace
}  // namespace engine::japanese
