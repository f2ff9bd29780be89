/*
 * Exercises the line rules and the box splits without a real recogniser. A typical test builds a
 * JapaneseScriptedLine from boxes, sets sizes and rotation on its state, and calls NrReadRow to
 * give each box a reading and a distance. It then scripts what the scorer or reader will answer
 * for chosen ranges of boxes and runs one rule on the state. The outcome is read back from the
 * character path, through NrCodes and NrRuns, or from the box and character counts. The split
 * tests also paint ink into the line's image, since those rules look for valleys in the pixels,
 * while two tests pass plain pixel arrays straight to the cut finders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "japanese_line_fixture.h"
#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_profile_split.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

// The rules of the line's end (digits after a mark, sideways numerals and
// dashes, sound marks, the width re-split, narrow symbol runs) and the
// profile split of over-wide boxes, on small hand-made lines.
namespace engine::japanese {
namespace {

using japtest::JapaneseScriptedLine;

// Takes left, top, right, bottom with both ends inclusive and rows counted upward from the bottom,
// so top is the larger number: NrBox(0, 19, 19, 0) is 20 wide and 20 high. Values are narrowed to
// int16_t without a check.
BoxRect NrBox(int l, int t, int r, int b) {
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

// One path entry per box, box k reading codes[k] at dist.
void NrReadRow(JapaneseScriptedLine& row, const std::vector<uint16_t>& codes, uint16_t dist = 900) {
    // The path is rebuilt from its start, so anything placed in it before this call is dropped.
    // Tests that want a merged segment must therefore patch the path afterwards. There must be no
    // more codes than boxes.
    row.state.charCount = 0;
    for (size_t k = 0; k < codes.size(); ++k) {
        // Hyp takes the first box and the number of boxes, so this is the hypothesis for box k
        // alone.
        const int h = row.Hyp(static_cast<int>(k), 1);
        cjk::SegmentHypothesis& rec = row.state.hyp.at(h);
        // Clearing the whole list leaves the scripted reading as the sole candidate, with nothing
        // left from an earlier fill.
        rec.cand = CandidateList{};
        rec.cand.count = 1;
        rec.cand.codes[0] = codes[k];
        rec.cand.dist[0] = dist;
        // Score and first distance start out equal. Tests that need a doubtful character later
        // raise one of the two, depending on which value the case is about.
        rec.score = dist;
        row.state.hyp.state(h) = cjk::kHypChosen;
        row.state.charPath[row.state.charCount++] = static_cast<uint16_t>(h);
    }
}

std::vector<uint16_t> NrCodes(const JapaneseScriptedLine& row) {
    std::vector<uint16_t> codes;
    for (int p = 0; p < row.state.charCount; ++p) codes.push_back(SegCode(row.state.hyp.at(row.state.charPath[p])));
    return codes;
}

// Each pair is the first box and the number of boxes of one path entry: {1, 2} is a character made
// of boxes 1 and 2.
std::vector<std::pair<int, int>> NrRuns(const JapaneseScriptedLine& row) {
    return row.Runs(row.state.charPath.data(), row.state.charCount);
}

const uint16_t kNrKanji = Sjis(0x8E9A);
// The mark that starts a digit run, and the code that 'T' with a dash beside it must turn into in
// the sideways dash cases.
const uint16_t kNrPostal = Sjis(0x81A7);
// The reading expected for a dash too tall to stay '-'.
const uint16_t kNrOne = Sjis(0x88EA);

// ---------------------------------------------------------------------------
// Digits after the postal mark.

TEST(JapaneseNumberRules, DigitsAfterThePostalMark) {
    // The height limit is two thirds of the mark's 20 pixels, about 13.3, so pieces 20 high
    // qualify and pieces 12 high do not.
    const struct {
        const char* what;
        int rotation;
        int pieces;               // after the mark, 10 x pieceHeight, 2 apart
        int pieceHeight;          // the mark is 20 x 20
        std::vector<int> reread;  // positions expected to read '3'
    } cases[] = {
        {"three tall pieces: digits", 0, 3, 20, {1, 2, 3}},
        {"a run of six: the whole run", 0, 6, 20, {1, 2, 3, 4, 5, 6}},
        {"a run of ten: the first three only", 0, 10, 20, {1, 2, 3}},
        {"pieces under two thirds of the mark: left", 0, 3, 12, {}},
        {"sideways: idle", 1, 3, 20, {}},
        {"vertical line: idle", 0, 3, 20, {}},
    };
    for (const auto& c : cases) {
        std::vector<BoxRect> boxes = {NrBox(0, 19, 19, 0)};
        // A step of 12 with boxes 10 wide leaves 2 pixels between pieces: 22..31, 34..43 and so
        // on. The first also starts 2 pixels after the mark, which ends at 19.
        for (int k = 0; k < c.pieces; ++k) boxes.push_back(NrBox(22 + 12 * k, c.pieceHeight - 1, 31 + 12 * k, 0));
        // The vertical case is recognised by the word in its description, so rewording that text
        // changes what the case tests.
        const bool vertical = std::string(c.what).find("vertical") != std::string::npos;
        JapaneseScriptedLine row(boxes);
        row.state.charSize = 20.0f;
        row.state.rotation = c.rotation;
        row.state.flow = vertical ? 1 : 0;
        std::vector<uint16_t> codes = {kNrPostal};
        for (int k = 0; k < c.pieces; ++k) {
            codes.push_back('J');
            // Script takes the first and the last box, unlike Hyp, which takes a first box and a
            // length. Every piece has a better '3' at 500 waiting against its 'J' at 900, so a
            // piece that stays 'J' was left by the rule and not for want of a reading.
            row.scorer.Script(k + 1, k + 1, {{'3', 500}});
        }
        NrReadRow(row, codes);
        ReadDigitsAfterMark(&row.state);
        const std::vector<uint16_t> got = NrCodes(row);
        // Starts after the mark and uses the piece number as path position, which holds because
        // the rule is expected to keep one entry per piece.
        for (int p = 1; p <= c.pieces; ++p) {
            const bool expected = std::find(c.reread.begin(), c.reread.end(), p) != c.reread.end();
            EXPECT_EQ(got[p], expected ? '3' : 'J') << c.what << ", position " << p;
        }
    }
}

TEST(JapaneseNumberRules, MergedDigitsAfterTheMarkAreCut) {
    // 〒, then one segment over two tall boxes (a merged "12"), then the end.
    JapaneseScriptedLine row({NrBox(0, 19, 19, 0), NrBox(22, 19, 25, 0), NrBox(28, 19, 37, 0)});
    row.state.charSize = 20.0f;
    NrReadRow(row, {kNrPostal, 'J', 'J'});
    // The segment covers boxes 1 and 2. It takes over path position 1, and the count of 2 then
    // drops the separate entry for box 2, so no box is covered twice.
    const int merged = row.Hyp(1, 2);
    row.state.hyp.at(merged).cand = CandidateList{};
    row.state.hyp.at(merged).cand.count = 1;
    row.state.hyp.at(merged).cand.codes[0] = kNrKanji;
    row.state.hyp.state(merged) = cjk::kHypChosen;
    row.state.charPath[1] = static_cast<uint16_t>(merged);
    row.state.charCount = 2;
    // Only the second box has a scripted reading; the narrow first box, 22..25, gets none.
    row.scorer.Script(2, 2, {{'2', 500}});
    ReadDigitsAfterMark(&row.state);
    EXPECT_EQ(NrRuns(row), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(NrCodes(row), (std::vector<uint16_t>{kNrPostal, '1', '2'}));  // 20 x 4: '1' by shape
}

// ---------------------------------------------------------------------------
// Sideways numerals.

TEST(JapaneseNumberRules, SidewaysNumeralsIdleAndMarkRun) {
    // 〒, a two-box segment with a gap inside, a single piece, a wide gap,
    // then kanji far to the right (the band is the line's first two thirds).
    auto line = [] {
        // Boxes 1 and 2 are 6 wide with 2 pixels between them, and box 3 ends at 45. The kanji
        // start at 70, which leaves 24 empty pixels, more than a full character, to end the
        // numeral run.
        std::vector<BoxRect> boxes = {NrBox(0, 19, 19, 0), NrBox(22, 19, 27, 0), NrBox(30, 19, 35, 0),
                                      NrBox(38, 19, 45, 0)};
        for (int k = 0; k < 4; ++k) boxes.push_back(NrBox(70 + 22 * k, 19, 89 + 22 * k, 0));
        return boxes;
    };
    const struct {
        const char* what;
        int rotation;
        // The path goes in with 7 entries for 8 boxes, so 8 means the merged piece was cut in two
        // and 7 means nothing changed.
        int kept;  // positions after the rule
    } cases[] = {
        {"rotation 1: the merged piece is cut into its boxes", 1, 8},
        {"upright: idle", 0, 7},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row(line());
        row.state.charSize = 20.0f;
        row.state.rotation = c.rotation;
        row.state.sidewaysLine = c.rotation == 1 ? 1 : 0;
        NrReadRow(row, {kNrPostal, 'J', 'J', 'J', kNrKanji, kNrKanji, kNrKanji, kNrKanji});
        const int merged = row.Hyp(1, 2);
        // Copying box 1's list keeps its count and its distance of 900; only the code is changed
        // to 'H'.
        row.state.hyp.at(merged).cand = row.state.hyp.at(row.Hyp(1, 1)).cand;
        row.state.hyp.at(merged).cand.codes[0] = 'H';
        row.state.hyp.state(merged) = cjk::kHypChosen;
        // Collects the merged segment and the old entries 3 to 7, six in all, and writes them back
        // at positions 1 to 6. With the mark at position 0 that gives the 7 entries set below.
        std::vector<uint16_t> path = {static_cast<uint16_t>(merged)};
        for (int k = 3; k < 8; ++k) path.push_back(row.state.charPath[k]);
        row.state.charPath[1] = path[0];
        for (size_t k = 1; k < path.size(); ++k) row.state.charPath[1 + k] = path[k];
        row.state.charCount = 7;
        ReadSidewaysNumerals(&row.state);
        EXPECT_EQ(row.state.charCount, c.kept) << c.what;
    }
    // Three tall zeros after the mark set the run's numeral pitch (their
    // width), which later keeps the dash rule from joining touching pieces.
    std::vector<BoxRect> zeros = {NrBox(0, 19, 19, 0)};
    // Each zero is 8 wide and 2 apart from the next: 22..29, 32..39, 42..49. The expected pitch of
    // 8 is thus the width of a zero and not the step of 10 between them.
    for (int k = 0; k < 3; ++k) zeros.push_back(NrBox(22 + 10 * k, 19, 29 + 10 * k, 0));
    for (int k = 0; k < 3; ++k) zeros.push_back(NrBox(60 + 22 * k, 19, 79 + 22 * k, 0));
    JapaneseScriptedLine pitchRow(zeros);
    pitchRow.state.charSize = 20.0f;
    pitchRow.state.rotation = 1;
    pitchRow.state.sidewaysLine = 1;
    NrReadRow(pitchRow, {kNrPostal, '0', '0', '0', kNrKanji, kNrKanji, kNrKanji});
    ReadSidewaysNumerals(&pitchRow.state);
    EXPECT_EQ(pitchRow.state.numeralPitch, 8);
    // The zeros are single boxes already, so the rule records the pitch without cutting or joining
    // anything.
    EXPECT_EQ(pitchRow.state.charCount, 7);

    // Under five characters: idle.
    JapaneseScriptedLine shortRow({NrBox(0, 19, 19, 0), NrBox(22, 19, 27, 0), NrBox(30, 19, 35, 0)});
    shortRow.state.rotation = 1;
    NrReadRow(shortRow, {kNrPostal, 'J', 'J'});
    // Uses the same kind of merged piece as the case that gets cut, but the path now has only two
    // characters, so the length limit alone must stop the rule.
    const int merged = shortRow.Hyp(1, 2);
    shortRow.state.charPath[1] = static_cast<uint16_t>(merged);
    shortRow.state.charCount = 2;
    ReadSidewaysNumerals(&shortRow.state);
    EXPECT_EQ(shortRow.state.charCount, 2);
}

// ---------------------------------------------------------------------------
// Sound marks.

TEST(JapaneseNumberRules, SoundMarkJoinsItsKana) {
    const uint16_t kKa = Sjis(0x82A9);
    // The kana box is 30 high. A dot at rows 20..29 is 10 high and touches the top; the same dot
    // at rows 10..19 sits at mid height. Both start at column 33, after the 3 empty columns
    // 30..32.
    const struct {
        const char* what;
        int rotation;
        uint16_t kana;
        int dotTop, dotBottom;
        int count;
    } cases[] = {
        {"dot a third high at the upper right, 3 px away: one character", 0, kKa, 29, 20, 1},
        {"the same dot level with the middle: left alone", 0, kKa, 19, 10, 2},
        {"a kana that takes no mark: left alone", 0, Sjis(0x82A0), 29, 20, 2},
        {"upside down: idle", 2, kKa, 29, 20, 2},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row({NrBox(0, 29, 29, 0), NrBox(33, c.dotTop, 40, c.dotBottom)});
        row.state.charSize = 30.0f;
        row.state.rotation = c.rotation;
        NrReadRow(row, {c.kana, '`'});
        AttachSoundMarks(&row.state);
        EXPECT_EQ(row.state.charCount, c.count) << c.what;
    }
    // Kana that already carry a mark count as well as plain ones, as ポ and ヴ show. The last two
    // checks cover a kana without a marked form and a code that is not kana at all.
    EXPECT_TRUE(CanTakeSoundMark(Sjis(0x82A9)));   // か
    EXPECT_TRUE(CanTakeSoundMark(Sjis(0x837C)));   // ポ
    EXPECT_TRUE(CanTakeSoundMark(Sjis(0x8394)));   // ヴ
    EXPECT_FALSE(CanTakeSoundMark(Sjis(0x82F1)));  // ん
    EXPECT_FALSE(CanTakeSoundMark('k'));
}

// ---------------------------------------------------------------------------
// The width re-split.

TEST(JapaneseNumberRules, ResplitByKanjiWidthTable) {
    // In the first case boxes 0 and 1 together span columns 0..28, which is 29 pixels and close to
    // the kanji width of 30, while box 2 is already 30 wide by itself. The second case has the
    // same boxes, so only the missing kanji width can explain why nothing is joined.
    const struct {
        const char* what;
        std::vector<BoxRect> boxes;
        int16_t kanjiWidth;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"14, 14 and 30 wide: the first two joined",
         {NrBox(0, 29, 13, 0), NrBox(15, 29, 28, 0), NrBox(31, 29, 60, 0)},
         30,
         {{0, 2}, {2, 1}}},
        {"no kanji width: idle",
         {NrBox(0, 29, 13, 0), NrBox(15, 29, 28, 0), NrBox(31, 29, 60, 0)},
         0,
         {{0, 1}, {1, 1}, {2, 1}}},
        // Seven 3-pixel pieces add up to the kanji width: a piece of seven
        // boxes has no hypothesis, and the run stays.
        {"a piece of seven boxes: unchanged",
         {NrBox(0, 29, 2, 0), NrBox(4, 29, 6, 0), NrBox(8, 29, 10, 0), NrBox(12, 29, 14, 0), NrBox(16, 29, 18, 0),
          NrBox(20, 29, 22, 0), NrBox(24, 29, 26, 0)},
         28,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row(c.boxes);
        row.state.charSize = 30.0f;
        row.state.kanjiWidth = c.kanjiWidth;
        row.state.kanjiHeight = 30;
        // The distance of 2500 makes the single pieces poor readings, so the joined reading at 600
        // wins clearly where the rule tries it.
        NrReadRow(row, std::vector<uint16_t>(c.boxes.size(), kNrKanji), 2500);
        row.reader.Script(0, 1, {{kNrKanji, 600}});
        ResplitByKanjiWidth(&row.state);
        EXPECT_EQ(NrRuns(row), c.runs) << c.what;
    }
}

TEST(JapaneseNumberRules, SettledSegments) {
    JapaneseScriptedLine row({NrBox(0, 29, 13, 0), NrBox(15, 29, 44, 0), NrBox(46, 29, 59, 0)});
    // All three boxes read at the same poor distance, so the differing answers below come from
    // width and kind of character: the boxes are 14, 30 and 14 wide.
    NrReadRow(row, {'1', kNrKanji, Sjis(0x82A0)}, 2500);
    // A reference and not a copy, so the distance changed further down is seen by the last check.
    const auto& hyp = row.state.hyp;
    EXPECT_FALSE(IsSettledSegment(hyp, row.Hyp(0, 1), 30, false));  // '1'
    EXPECT_TRUE(IsSettledSegment(hyp, row.Hyp(1, 1), 30, false));   // as wide as a kanji
    EXPECT_FALSE(IsSettledSegment(hyp, row.Hyp(2, 1), 30, false));  // a doubtful kana
    // Only the distance changes, from 2500 to 900, and that alone turns the narrow kana from
    // unsettled to settled.
    row.state.hyp.at(row.Hyp(2, 1)).cand.dist[0] = 900;
    EXPECT_TRUE(IsSettledSegment(hyp, row.Hyp(2, 1), 30, false));  // a confident kana
}

// ---------------------------------------------------------------------------
// Narrow symbol runs.

TEST(JapaneseNumberRules, NarrowSymbolRunsTable) {
    // The two boxes are 12 wide each and span columns 0..25, so joined they are 26 wide and fit
    // within one kanji width of 30.
    const struct {
        const char* what;
        uint16_t a, b;
        int count;
    } cases[] = {
        {"'-' '>' one kanji wide: one character", '-', '>', 1},
        {"'..' left alone", '.', '.', 2},
        {"'!!' left alone", '!', '!', 2},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row({NrBox(0, 20, 11, 10), NrBox(14, 20, 25, 10)});
        row.state.charSize = 30.0f;
        row.state.kanjiWidth = 30;
        row.state.kanjiHeight = 30;
        NrReadRow(row, {c.a, c.b});
        // The joined reading at 700 is better than the 900 of the parts and is offered in every
        // case. The pairs '..' and '!!' must therefore be held back by their codes and not by a
        // lack of a better reading.
        row.reader.Script(0, 1, {{Sjis(0x81A8), 700}});
        MergeNarrowSymbolRuns(&row.state);
        EXPECT_EQ(row.state.charCount, c.count) << c.what;
    }
    // The three dots of an ellipsis read as "''." stay for the context
    // passes: merged, they read as one long-vowel mark.
    JapaneseScriptedLine dots({NrBox(0, 16, 6, 12), NrBox(12, 16, 16, 12), NrBox(22, 16, 28, 12)});
    dots.state.charSize = 30.0f;
    dots.state.kanjiWidth = 30;
    dots.state.kanjiHeight = 30;
    NrReadRow(dots, {'\'', '\'', '.'});
    dots.reader.Script(0, 2, {{Sjis(0x815B), 700}});
    MergeNarrowSymbolRuns(&dots.state);
    EXPECT_EQ(dots.state.charCount, 3);
}

// ---------------------------------------------------------------------------
// Dashes of a sideways line.

struct NrDashCase {
    const char* what;
    int rotation;
    std::vector<BoxRect> boxes;
    std::vector<uint16_t> codes;
    int16_t kanji;  // kanji width and height; 0 none
    // 0 means no numeral run was found. The last two cases differ only in this value, and a pitch
    // of 12 is enough to keep the touching pieces apart.
    int16_t numeralPitch;
    std::vector<std::pair<int, int>> runs;
    std::vector<uint16_t> firstCodes;  // empty: not checked
};

TEST(JapaneseNumberRules, DashesOfASidewaysLine) {
    // Sizes are compared with the 30 pixel kanji. The '~' at rows 4..15 is 12 high and becomes
    // '-', while the one at rows 2..26 is 25 high, above two thirds or 20, and becomes 一. The bars
    // of 二 are 14 and 20 high, and at rotation 3 they come in the opposite order. The 'T' and dash
    // pairs span 23 columns, well under 1.5 heights or 45. Touching pieces end at 13 and start at
    // 14, with no empty column between them.
    const NrDashCase cases[] = {
        {"upright: idle",
         0,
         {NrBox(0, 29, 29, 0), NrBox(40, 24, 44, 0)},
         {kNrKanji, '~'},
         30,
         0,
         {{0, 1}, {1, 1}},
         {kNrKanji, '~'}},
        {"short '~' becomes '-'",
         1,
         {NrBox(0, 29, 29, 0), NrBox(40, 15, 49, 4)},
         {kNrKanji, '~'},
         30,
         0,
         {{0, 1}, {1, 1}},
         {kNrKanji, '-'}},
        {"'~' taller than two thirds becomes 一",
         1,
         {NrBox(0, 29, 29, 0), NrBox(40, 26, 47, 2)},
         {kNrKanji, '~'},
         30,
         0,
         {{0, 1}, {1, 1}},
         {kNrKanji, kNrOne}},
        {"nothing of known size: unchanged",
         1,
         {NrBox(0, 29, 29, 0), NrBox(40, 26, 49, 2)},
         {kNrKanji, '~'},
         0,
         0,
         {{0, 1}, {1, 1}},
         {kNrKanji, '~'}},
        {"the two bars of a split 二 merge back",
         1,
         {NrBox(0, 29, 29, 0), NrBox(40, 21, 42, 8), NrBox(44, 24, 46, 5), NrBox(60, 29, 89, 0)},
         {kNrKanji, '-', '-', kNrKanji},
         30,
         0,
         {{0, 1}, {1, 2}, {3, 1}},
         {}},
        {"rotation 3: the bars of 二 merge back, read from the right",
         3,
         {NrBox(0, 29, 29, 0), NrBox(40, 24, 42, 5), NrBox(44, 21, 46, 8), NrBox(60, 29, 89, 0)},
         {kNrKanji, '-', '-', kNrKanji},
         30,
         0,
         {{0, 1}, {1, 2}, {3, 1}},
         {}},
        {"rotation 3: 'T' then a dash is 〒",
         3,
         {NrBox(0, 29, 29, 0), NrBox(40, 29, 55, 0), NrBox(57, 29, 62, 0)},
         {kNrKanji, 'T', kNrOne},
         30,
         0,
         {{0, 1}, {1, 2}},
         {kNrKanji, kNrPostal}},
        {"a dash run takes two pieces taller than 10 px, not three",
         1,
         {NrBox(0, 29, 29, 0), NrBox(40, 17, 42, 6), NrBox(44, 20, 46, 6), NrBox(48, 23, 50, 6), NrBox(70, 29, 99, 0)},
         {kNrKanji, '-', '-', '-', kNrKanji},
         30,
         0,
         {{0, 1}, {1, 2}, {3, 1}, {4, 1}},
         {}},
        {"dash and 'T' narrower than 1.5 heights: 〒",
         1,
         {NrBox(0, 29, 29, 0), NrBox(40, 29, 45, 0), NrBox(47, 29, 62, 0)},
         {kNrKanji, kNrOne, 'T'},
         30,
         0,
         {{0, 1}, {1, 2}},
         {kNrKanji, kNrPostal}},
        {"touching pieces merge",
         1,
         {NrBox(0, 29, 13, 0), NrBox(14, 29, 27, 0), NrBox(60, 29, 89, 0)},
         {Sjis(0x8EC8), Sjis(0x8EC8), kNrKanji},
         30,
         0,
         {{0, 2}, {2, 1}},
         {}},
        {"after a numeral pitch touching pieces stay",
         1,
         {NrBox(0, 29, 13, 0), NrBox(14, 29, 27, 0), NrBox(60, 29, 89, 0)},
         {Sjis(0x8EC8), Sjis(0x8EC8), kNrKanji},
         30,
         12,
         {{0, 1}, {1, 1}, {2, 1}},
         {}},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row(c.boxes);
        row.state.charSize = 30.0f;
        row.state.rotation = c.rotation;
        // Both sideways rotations set the flag, and the upright case leaves it 0.
        row.state.sidewaysLine = c.rotation == 1 || c.rotation == 3 ? 1 : 0;
        // Width and height share one value, so 0 takes away both known sizes at once.
        row.state.kanjiWidth = c.kanji;
        row.state.kanjiHeight = c.kanji;
        row.state.numeralPitch = c.numeralPitch;
        NrReadRow(row, c.codes);
        FixDashesSideways(&row.state);
        EXPECT_EQ(NrRuns(row), c.runs) << c.what;
        // Cases that are only about joining leave the codes empty, because no reading is scripted
        // for the merged segment.
        if (!c.firstCodes.empty()) {
            EXPECT_EQ(NrCodes(row), c.firstCodes) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// The profile split of over-wide boxes.

// Paints the ink rectangle x0..x1, y0..y1 (rows from the bottom).
void NrPaint(japtest::BlankImage& image, int x0, int y0, int x1, int y1) {
    // The image has one bit per pixel, ink is a cleared bit, and the leftmost pixel of a byte is
    // its highest bit. For x = 10 the byte is 1 and the mask 0x80 >> 2, or 0x20, is cleared. Both
    // ends of each range are painted, and the rectangle must lie inside the image because nothing
    // is clipped.
    const uint64_t stride = BitmapStride(image.record.header->biWidth, 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            image.record.bits[stride * y + (x >> 3)] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

TEST(JapaneseProfileSplit, WideBoxesTable) {
    // A successful cut adds one box to the lead + 2 boxes of the line. With 296 leading boxes that
    // is 298 before and 299 after; with 297 the line already has 299 and must stay as it is. The
    // width limit is 1.7 x 30 = 51, so 50 is just too narrow and 64 is wide enough.
    const struct {
        const char* what;
        int lead;      // boxes before the wide one
        bool bridge;   // two squares joined by a thin bridge (else one solid block)
        int width;     // of the wide box
        int boxCount;  // expected after
    } cases[] = {
        {"two squares joined by a bridge: two boxes", 1, true, 64, 4},
        {"a solid block has no valley: one piece", 1, false, 64, 3},
        {"narrower than 1.7 kanji widths: never cut", 1, true, 50, 3},
        {"298 boxes and one more: 299 allowed", 296, true, 64, 299},
        {"299 boxes and one more: refused", 297, true, 64, 299},
    };
    for (const auto& c : cases) {
        std::vector<BoxRect> boxes;
        // The leading boxes are 3 x 3 dots at a step of 4. They raise the box count without being
        // wide enough to be cut themselves.
        for (int k = 0; k < c.lead; ++k) boxes.push_back(NrBox(k * 4, 29, k * 4 + 2, 27));
        const int x = c.lead * 4 + 10;
        boxes.push_back(NrBox(x, 29, x + c.width - 1, 0));
        boxes.push_back(NrBox(x + c.width + 10, 29, x + c.width + 39, 0));
        JapaneseScriptedLine row(boxes);
        ASSERT_EQ(row.state.boxCount, c.lead + 2) << c.what;
        // For width 64 each square is 30 wide and the bridge takes the 4 columns between them, in
        // rows 14 and 15 only. That thin stretch is the valley the split looks for.
        const int half = (c.width - 4) / 2;
        if (c.bridge) {
            NrPaint(row.image, x, 0, x + half - 1, 29);
            NrPaint(row.image, x + half, 14, x + half + 3, 15);
            NrPaint(row.image, x + half + 4, 0, x + c.width - 1, 29);
        } else {
            NrPaint(row.image, x, 0, x + c.width - 1, 29);
        }
        row.state.charSize = 30.0f;
        row.state.kanjiWidth = 30;
        row.state.kanjiHeight = 30;
        std::vector<uint16_t> codes(static_cast<size_t>(c.lead), '.');
        codes.push_back(kNrKanji);
        codes.push_back(Sjis(0x8EC8));
        NrReadRow(row, codes);
        // The pieces of the wide box, as the profile split numbers them.
        row.reader.Script(0, 0, {{kNrKanji, 500}});
        row.reader.Script(1, 1, {{Sjis(0x8CEA), 500}});
        SplitWideBoxesByProfile(&row.state);
        EXPECT_EQ(row.state.boxCount, c.boxCount) << c.what;
        // Path and box list must grow together, since here each character is exactly one box.
        EXPECT_EQ(row.state.charCount, c.boxCount) << c.what;
        // The box after the wide one keeps its reading and size.
        const int last = row.state.charPath[row.state.charCount - 1];
        EXPECT_EQ(SegCode(row.state.hyp.at(last)), Sjis(0x8EC8)) << c.what;
        EXPECT_EQ(row.state.boxSizes[row.state.boxCount - 1].width, 30) << c.what;
        // Holds only where a cut is expected, so the details of the left piece are checked just
        // for those cases.
        if (c.boxCount == c.lead + 3) {
            const int first = row.state.charPath[c.lead];
            EXPECT_EQ(SegCode(row.state.hyp.at(first)), kNrKanji) << c.what;
            EXPECT_EQ(row.state.hyp.LengthOf(first), 1) << c.what;
            // The left piece keeps the whole bridge: 30 + 4 = 34 columns, leaving 30 for the right
            // piece.
            EXPECT_EQ(row.state.boxSizes[c.lead].width, half + 4) << c.what;
        }
    }
}

TEST(JapaneseProfileSplit, CutsOfAProfile) {
    // Extents 30 30 2 2 2 2 30 30: valleys at the bridge's ends, thinned to one.
    ColumnProfile profile;
    // One byte per pixel, row after row, unlike the packed bits that NrPaint writes.
    std::vector<uint8_t> pixels(30 * 8, 0);
    for (int r = 0; r < 30; ++r)
        for (int col : {0, 1, 6, 7}) pixels[r * 8 + col] = 1;
    for (int col = 2; col <= 5; ++col) pixels[14 * 8 + col] = pixels[15 * 8 + col] = 1;
    ASSERT_TRUE(ColumnValleyProfile(pixels.data(), 8, 30, &profile));
    EXPECT_EQ(profile.extent[0], 30);
    EXPECT_EQ(profile.extent[3], 2);
    int cuts[10];
    const int n = FindProfileCuts(profile, 8, 30, cuts);
    EXPECT_EQ(n, 2);  // 8 columns at height 30: every cut lies within 30 / 8
    // The list ends with -1 after its n entries, so the array needs room for one more than the
    // number of cuts.
    EXPECT_EQ(cuts[n], -1);
}

TEST(JapaneseProfileSplit, PitchCutsTable) {
    // Columns of ink: 'X' a full column, 'b' one pixel of a bridge, '.' none.
    const struct {
        const char* what;
        const char* columns;
        int pieces, window;
        std::vector<int> cuts;  // empty: refused
    } cases[] = {
        {"a bridge inside the window: its column nearest the pitch", "XXXXXXXXXXbbbbXXXXXXXXXX", 2, 3, {0, 12, 23}},
        {"a bridge off the pitch", "XXXXXXXXXXXXXXXbbXXXXXXX", 2, 4, {0, 15, 23}},
        {"no valley in the window: the pitch itself", "XXXX..XXXXXXXXXXXXXXXXXX", 2, 3, {0, 12, 23}},
        {"three characters with gaps", "XXXXXXXXXXX.XXXXXXXXXXXXX.XXXXXXXXXX", 3, 4, {0, 11, 25, 35}},
        {"too narrow for two pieces", "XXXXX", 2, 2, {}},
    };
    for (const auto& c : cases) {
        const int width = static_cast<int>(std::string(c.columns).size()), height = 20;
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 0);
        for (int col = 0; col < width; ++col) {
            for (int r = 0; r < height; ++r) {
                // A bridge column has ink in row 9 only, so its extent is 1 against 20 for a full
                // column.
                const bool ink = c.columns[col] == 'X' || (c.columns[col] == 'b' && r == 9);
                pixels[static_cast<size_t>(r * width + col)] = ink ? 1 : 0;
            }
        }
        // For p pieces there are p + 1 columns, both ends counted, and then the closing -1, which
        // makes p + 2 entries.
        int cuts[kMaxPitchPieces + 2];
        const int n = FindPitchCuts(pixels.data(), width, height, c.pieces, c.window, cuts);
        // A refusal returns 0, which gives an empty vector here and puts the -1 in the first
        // entry.
        EXPECT_EQ(std::vector<int>(cuts, cuts + n), c.cuts) << c.what;
        EXPECT_EQ(cuts[n], -1) << c.what;
    }
}

TEST(JapaneseProfileSplit, TouchingRunCutByPitchTable) {
    const uint16_t kSecond = Sjis(0x8CEA);
    // The whole box scores 1800, so halves at 600 and 700 both win while one at 1900 loses. The
    // 'l' at 500 would win on distance and is turned down for being a Latin letter. The width
    // limit is 1.6 x 30 = 48, just above the 46 of the narrow case.
    const struct {
        const char* what;
        int width;         // of the wide box; two squares joined by a thin bridge
        int rotation;
        uint16_t second;   // what the right half reads
        int secondDist;
        int boxCount;      // expected after (2 before)
    } cases[] = {
        {"both halves read better than the whole: two characters", 60, 0, kSecond, 700, 3},
        {"a half reads worse than the whole: kept", 60, 0, kSecond, 1900, 2},
        {"a half reads a Latin letter: kept", 60, 0, 'l', 500, 2},
        {"narrower than 1.6 kanji widths: kept", 46, 0, kSecond, 700, 2},
        {"a sideways line: kept", 60, 1, kSecond, 700, 2},
    };
    for (const auto& c : cases) {
        const int x = 5;
        JapaneseScriptedLine row({NrBox(x, 29, x + c.width - 1, 0), NrBox(x + c.width + 10, 29, x + c.width + 39, 0)});
        const int half = c.width / 2;
        // For width 60 the squares take 28 columns each, and the bridge, one pixel high, covers
        // the 4 columns around the middle.
        NrPaint(row.image, x, 0, x + half - 3, 29);
        NrPaint(row.image, x + half - 2, 14, x + half + 1, 14);
        NrPaint(row.image, x + half + 2, 0, x + c.width - 1, 29);
        row.state.charSize = 30.0f;
        row.state.kanjiWidth = 30;
        row.state.kanjiHeight = 30;
        row.state.rotation = c.rotation;
        row.state.sidewaysLine = c.rotation != 0 ? 1 : 0;
        NrReadRow(row, {kNrKanji, Sjis(0x8EC8)});
        // Raises only the score; the first candidate's distance stays at 900 from NrReadRow.
        row.state.hyp.at(row.state.charPath[0]).score = 1800;
        // The pieces, as the cut numbers them.
        row.reader.Script(0, 0, {{kNrKanji, 600}});
        row.reader.Script(1, 1, {{c.second, static_cast<uint16_t>(c.secondDist)}});
        SplitTouchingByPitch(&row.state);
        EXPECT_EQ(row.state.boxCount, c.boxCount) << c.what;
        EXPECT_EQ(row.state.charCount, c.boxCount) << c.what;
        const int last = row.state.charPath[row.state.charCount - 1];
        EXPECT_EQ(SegCode(row.state.hyp.at(last)), Sjis(0x8EC8)) << c.what;
        if (c.boxCount == 3) {
            // Cut at the bridge's column nearest the middle, the cut column
            // kept by the left piece.
            EXPECT_EQ(NrCodes(row), (std::vector<uint16_t>{kNrKanji, c.second, Sjis(0x8EC8)})) << c.what;
            // The left piece is 31 wide and the right 29, which add up to the original 60, so no
            // column is lost or counted twice.
            EXPECT_EQ(row.state.boxSizes[0].width, half + 1) << c.what;
            EXPECT_EQ(row.state.boxSizes[1].width, c.width - half - 1) << c.what;
        }
    }
}

TEST(JapaneseProfileSplit, DoubtfulPairCutInsideABoxTable) {
    // Box 0 holds a kana and, joined by a thin bridge, the first stroke of
    // the kanji whose rest is box 1.
    const uint16_t kKana = Sjis(0x82C9);
    // Each half must beat its old distance by a sixth: 2000 has to fall below about 1667 and 1900
    // below about 1583. In the third case 1500 passes but 1900 does not, so one failing half keeps
    // the pair. In the fourth both pass, 1600 against 2000 and 1000 against about 1917, yet 1600
    // is still too doubtful to accept.
    const struct {
        const char* what;
        uint16_t oldFirst, oldSecond;  // the pair as the path reads it
        uint16_t newFirst, newSecond;  // the kana alone, the stroke with box 1
        int rotation;
        bool cut;
    } cases[] = {
        {"both read better by a sixth: cut at the bridge", 2000, 1900, 900, 800, 0, true},
        {"one reads worse: kept", 2000, 1900, 900, 1950, 0, false},
        {"better by less than a sixth: kept", 2000, 1900, 1900, 1500, 0, false},
        {"both better by far, one still doubtful: kept", 2400, 2300, 1600, 1000, 0, false},
        {"a pair read well is left", 1400, 1300, 500, 500, 0, false},
        {"a sideways line: kept", 2000, 1900, 900, 800, 1, false},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row({NrBox(5, 29, 34, 0), NrBox(38, 29, 60, 0)});
        // Columns 5..24 are the kana, 25..27 the bridge and 28..34 the stroke. The empty columns
        // 35..37 separate it from box 1.
        NrPaint(row.image, 5, 0, 24, 29);
        NrPaint(row.image, 25, 14, 27, 14);
        NrPaint(row.image, 28, 0, 34, 29);
        NrPaint(row.image, 38, 0, 60, 29);
        row.state.charSize = 30.0f;
        row.state.kanjiWidth = 30;
        row.state.kanjiHeight = 30;
        row.state.rotation = c.rotation;
        row.state.sidewaysLine = c.rotation != 0 ? 1 : 0;
        NrReadRow(row, {kNrKanji, Sjis(0x8EC8)});
        // Here the first candidate's distance is set and the score stays at 900, the reverse of
        // the pitch test above.
        row.state.hyp.at(row.state.charPath[0]).cand.dist[0] = c.oldFirst;
        row.state.hyp.at(row.state.charPath[1]).cand.dist[0] = c.oldSecond;
        // The pair's boxes as the cut numbers them: the kana, the stroke, box 1.
        row.reader.Script(0, 0, {{kKana, c.newFirst}});
        // After the cut the old box 1 is number 2, so the range 1 to 2 is the stroke joined with
        // it.
        row.reader.Script(1, 2, {{kNrKanji, c.newSecond}});
        CutDoubtfulPairsInsideBoxes(&row.state);
        if (!c.cut) {
            EXPECT_EQ(row.state.boxCount, 2) << c.what;
            EXPECT_EQ(NrRuns(row), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}})) << c.what;
            // The remaining checks expect three boxes and would not fit a pair that was kept.
            continue;
        }
        EXPECT_EQ(row.state.boxCount, 3) << c.what;
        EXPECT_EQ(NrRuns(row), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}})) << c.what;
        EXPECT_EQ(NrCodes(row), (std::vector<uint16_t>{kKana, kNrKanji})) << c.what;
        // The bridge's last column is the cut; the kana keeps it.
        EXPECT_EQ(row.state.hyp.at(row.state.charPath[0]).box.right, 27) << c.what;
        EXPECT_EQ(row.state.hyp.at(row.state.charPath[1]).box.left, 28) << c.what;
        EXPECT_EQ(row.state.boxSizes[1].width, 7) << c.what;
    }
}

TEST(JapaneseNumberRules, SquareLineAndIdleRule) {
    // Together the two 14 pixel boxes span columns 0..29 and rows 0..29, a 30 x 30 square of
    // exactly one character size.
    JapaneseScriptedLine row({NrBox(0, 29, 13, 0), NrBox(16, 29, 29, 0)});
    row.state.charSize = 30.0f;
    NrReadRow(row, {Sjis(0x82A0), Sjis(0x82A0)});
    row.reader.Script(0, 1, {{kNrKanji, 600}});
    // The idle rule returns 0 even though a better joined reading, 600 against 900, is already
    // scripted. The next call on the same state then joins the two boxes into one character.
    EXPECT_EQ(IdleLineRule(&row.state), 0);
    MergeSquareLine(&row.state);
    EXPECT_EQ(row.state.charCount, 1);
}

}  // namespace
}  // namespace engine::japanese
