/*
 * Runs the Japanese line rules one at a time on small scripted lines and checks how each rule
 * changes the path of characters. JapaneseScriptedLine turns box rectangles into a ready line
 * state, and the helpers below give runs of boxes their readings and lay the path over them.
 * Sizes, rotation and the reader's script have to be in place before the rule is called, because
 * the rule works on that state in place. The result is mostly compared as {first box, length}
 * runs, with the leading code or the entry count where the boundaries alone do not tell enough.
 * Many tables pair a case just inside a limit with one just outside it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "iconv_decode.h"
#include "japanese_line_fixture.h"
#include "modules/japanese/japanese_compose.h"
#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

// Inside the module's namespace: the unity batch also holds tests that use
// the Chinese line rules' names of the same spelling.
namespace engine::japanese {
namespace {

using chinesetest::ScriptedClassifier;
using japtest::JapaneseScriptedLine;
using japtest::RowOfBoxes;

// Edges are inclusive and the top is the larger vertical value, so RuleBox(0, 29, 9, 0) is 10 wide
// and 30 high. The casts keep the braced initialisation free of narrowing from int.
BoxRect RuleBox(int l, int t, int r, int b) {
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

// Gives the run of `length` boxes from `first` the reading code at dist,
// recognised; returns its index.
int ReadAs(JapaneseScriptedLine& row, int first, int length, uint16_t code, uint16_t dist) {
    // Hyp also sets the union box, which rules that measure the segment rely on. The run has to be
    // one the hypothesis table holds, because the index is used below without a check.
    const int h = row.Hyp(first, length);
    cjk::SegmentHypothesis& rec = row.state.hyp.at(h);
    // The whole candidate list is replaced, so a rule that looks past the first candidate finds
    // nothing left from an earlier reading. Score and first distance get the same number, so it
    // makes no difference which of the two a rule compares.
    rec.cand = CandidateList{};
    rec.cand.count = 1;
    rec.cand.codes[0] = code;
    rec.cand.dist[0] = dist;
    rec.score = dist;
    // Marks the run as recognised, the state a segment has after a merge or split. The given
    // reading then stands for this run, while the reader's script answers for the runs a rule
    // forms itself.
    row.state.hyp.state(h) = cjk::kHypChosen;
    return h;
}

// charPath from runs {first, length}.
void SetPath(JapaneseScriptedLine& row, const std::vector<std::pair<int, int>>& runs) {
    // Starts the path afresh but leaves the hypotheses' readings alone, so a test may lay a second
    // path over segments that were read earlier. The runs should cover the boxes from left to
    // right without gaps.
    row.state.charCount = 0;
    for (const auto& r : runs)
        row.state.charPath[row.state.charCount++] = static_cast<uint16_t>(row.Hyp(r.first, r.second));
}

// Translates hypothesis indices back into box runs, so the expected values do not depend on how
// the table numbers its entries.
std::vector<std::pair<int, int>> PathRuns(const JapaneseScriptedLine& row) {
    return row.Runs(row.state.charPath.data(), row.state.charCount);
}

// ---------------------------------------------------------------------------
// Path edits.

TEST(JapaneseRuleOps, MergePathPositionsSpansAtMostSixBoxes) {
    // Each box is 10 wide with 2 between, so box k starts at 12 * k and ends at 12 * k + 9. The
    // union box checked at the end follows from this.
    JapaneseScriptedLine row(RowOfBoxes(8, 10, 30, 2));
    row.state.charSize = 30.0f;
    SetPath(row, {{0, 4}, {4, 3}, {7, 1}});
    // Only the run of boxes 4 to 7 is scripted, which is the run the accepted merge below has to
    // ask for.
    row.reader.Script(4, 7, {{Sjis(0x8E9A), 900}});

    // Seven boxes: refused, nothing changes.
    EXPECT_EQ(MergePathPositions(&row.state, 0, 1, 0), -1);
    EXPECT_EQ(row.state.charCount, 3);
    EXPECT_EQ(PathRuns(row), (std::vector<std::pair<int, int>>{{0, 4}, {4, 3}, {7, 1}}));
    // Positions 0 to 2 cover 4 + 3 + 1 = 8 boxes. Making a segment without touching the path is
    // held to the same limit as merging path entries.
    EXPECT_EQ(MakeMergedSegment(&row.state, 0, 2, 0), -1);
    // Bad positions are refused too.
    EXPECT_EQ(MergePathPositions(&row.state, 1, 3, 0), -1);
    // A range whose last position lies before its first is refused like one that runs past the end
    // of the path.
    EXPECT_EQ(MergePathPositions(&row.state, 2, 1, 0), -1);

    // Four boxes: merged, read once, chosen, with the union box.
    const int h = MergePathPositions(&row.state, 1, 2, 0);
    // Positions 1 and 2 hold 3 + 1 boxes, so the merged entry has to be the table's own hypothesis
    // for four boxes from box 4, not a new record.
    EXPECT_EQ(h, row.state.hyp.Index(4, 4));
    EXPECT_EQ(row.state.charCount, 2);
    EXPECT_EQ(PathRuns(row), (std::vector<std::pair<int, int>>{{0, 4}, {4, 4}}));
    EXPECT_EQ(row.state.hyp.state(h), cjk::kHypChosen);
    EXPECT_EQ(SegCode(row.state.hyp.at(h)), Sjis(0x8E9A));
    // Box 4 starts at 4 * 12 = 48 and box 7 ends at 7 * 12 + 9 = 93, so the union box spans the
    // merged run exactly.
    EXPECT_EQ(row.state.hyp.at(h).box.left, 48);
    EXPECT_EQ(row.state.hyp.at(h).box.right, 93);
    // The fixture numbers the boxes' values from 1, so box 4 carries 5, and the merged segment
    // keeps the value of its first box.
    EXPECT_EQ(row.state.hyp.at(h).value, 5);
}

// A forced code has to end up as the first candidate of the merged segment without losing what the
// reader found. The ellipsis code also fixes the distance, while another code takes over the
// distance already at the front.
TEST(JapaneseRuleOps, ForcedCodeMovesToTheFrontAndEllipsisScores1000) {
    JapaneseScriptedLine row(RowOfBoxes(4, 8, 4, 3));
    row.state.charSize = 20.0f;
    SetPath(row, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    row.reader.Script(0, 2, {{'.', 2600}, {'-', 2700}});
    row.reader.Script(1, 3, {{'A', 1500}, {'B', 1600}, {'C', 1700}});

    // A forced ellipsis on a merged segment: distance and score 1000.
    const int h = MergePathPositions(&row.state, 0, 2, Sjis(0x8163));
    // The index is used to look up the hypothesis on the next line, so a refused merge has to stop
    // the test here.
    ASSERT_GE(h, 0);
    const cjk::SegmentHypothesis& dots = row.state.hyp.at(h);
    EXPECT_EQ(dots.cand.codes[0], Sjis(0x8163));
    EXPECT_EQ(dots.cand.dist[0], 1000);
    EXPECT_EQ(dots.score, 1000);
    EXPECT_EQ(dots.cand.codes[1], '.');  // the reading is kept behind it
    // Three of the four entries became one, so the merged segment and the last box remain.
    EXPECT_EQ(row.state.charCount, 2);

    // Any other code moves an existing entry to the front; the first
    // distance stays and the list keeps its other entries.
    SetPath(row, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    // 'C' is third in the scripted reading, at 1700. Forcing it reorders the codes to C, A, B, and
    // the 1500 in front stays where it was, so afterwards the first distance no longer belongs to
    // the code beside it.
    const int m = MakeMergedSegment(&row.state, 1, 3, 'C');
    ASSERT_GE(m, 0);
    const cjk::SegmentHypothesis& abc = row.state.hyp.at(m);
    EXPECT_EQ(abc.cand.count, 3);
    EXPECT_EQ(abc.cand.codes[0], 'C');
    EXPECT_EQ(abc.cand.codes[1], 'A');
    EXPECT_EQ(abc.cand.codes[2], 'B');
    EXPECT_EQ(abc.cand.dist[0], 1500);
    EXPECT_EQ(row.state.charCount, 4);  // making the segment leaves the path
    // A recognised segment is not read again.
    const size_t calls = row.reader.calls.size();
    EXPECT_EQ(MakeMergedSegment(&row.state, 1, 3, 0), m);
    // The reader logs its calls, so an unchanged count shows that the second request was answered
    // from the stored reading.
    EXPECT_EQ(row.reader.calls.size(), calls);
}

// Checks when a merged segment may be cut back into its single boxes. The requested code selects
// the condition: any reading, some box read below 2000, or a box that reads the given code. The
// limit is strict, so 1999 splits and 2000 does not.
TEST(JapaneseRuleOps, SplitSegmentIntoBoxesTable) {
    const uint16_t kX = Sjis(0x8E9A);
    const uint16_t kMark = Sjis(0x81DC);
    const struct {
        const char* what;
        // kSplitAnyReading asks nothing of the readings, and 0 accepts whatever code a box reads
        // if its distance is low enough. A real code has to be read by one of the boxes, and kMark
        // is exempt from the distance limit, as the case at 5000 shows.
        uint16_t code;
        uint16_t mask;
        uint16_t reads;  // what box 1 reads (box 0 reads nothing)
        uint16_t dist;
        int split;
    } cases[] = {
        {"any reading, no mask", kSplitAnyReading, 0, 0, 0, 1},
        {"code 0: a box below 2000", 0, 0, 'x', 1999, 1},
        {"code 0: no box below 2000", 0, 0, 'x', 2000, 0},
        {"the code below 2000", kX, 0, kX, 1500, 1},
        {"the code at 2000", kX, 0, kX, 2000, 0},
        {"another code", kX, 0, 'x', 100, 0},
        {"the mark at any distance", kMark, 0, kMark, 5000, 1},
        {"tall boxes only: none is tall", kSplitAnyReading, kSplitTallShapes, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Three boxes 12 x 12: the middle two form the segment at position 1.
        JapaneseScriptedLine row(RowOfBoxes(4, 12, 12, 2));
        row.state.charSize = 12.0f;
        // Box 2 is the second box of the segment at position 1. With reads 0 it stays unscripted,
        // so that neither half has a reading to justify a split.
        if (c.reads != 0) row.reader.Script(2, 2, {{c.reads, c.dist}});
        SetPath(row, {{0, 1}, {1, 2}, {3, 1}});
        EXPECT_EQ(SplitSegmentIntoBoxes(&row.state, 1, c.code, c.mask), c.split) << c.what;
        if (c.split == 1) {
            EXPECT_EQ(PathRuns(row), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}})) << c.what;
            // After a split both boxes have to be marked chosen like any other path entry, or
            // later rules would meet entries that do not count as recognised.
            EXPECT_EQ(row.state.hyp.state(1), cjk::kHypChosen);
            EXPECT_EQ(row.state.hyp.state(2), cjk::kHypChosen);
        } else {
            EXPECT_EQ(PathRuns(row), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {3, 1}})) << c.what;
        }
    }
    // A single box never splits; a tall box passes the mask.
    JapaneseScriptedLine row({RuleBox(0, 29, 9, 0), RuleBox(12, 29, 21, 0), RuleBox(24, 9, 40, 0)});
    // The segment at position 1 joins a box 10 wide and 30 high with one 17 wide and 10 high. One
    // tall box is enough for the tall-shape mask, where the 12 x 12 boxes of the table all fail
    // it.
    SetPath(row, {{0, 1}, {1, 2}});
    EXPECT_EQ(SplitSegmentIntoBoxes(&row.state, 0, kSplitAnyReading, 0), 0);
    EXPECT_EQ(SplitSegmentIntoBoxes(&row.state, 1, kSplitAnyReading, kSplitTallShapes), 1);
    EXPECT_EQ(row.state.charCount, 3);
}

// ---------------------------------------------------------------------------
// Character class sizes.

struct SizedReading {
    BoxRect box;
    uint16_t code;
    // Decides whether the reading counts as confident when sizes are measured: kanji at 1999 are
    // measured, and at 2000 they are not.
    uint16_t dist;
};

// Builds a line with one path entry per box and returns a pointer that `keep` owns. The line lives
// on the heap because its state points at its own nodes, reader and scorer. When `keep` grows,
// only the owning pointers move and the line stays at its address.
JapaneseScriptedLine* SizedLine(const std::vector<SizedReading>& chars, float charSize, bool sideways,
                                std::vector<std::unique_ptr<JapaneseScriptedLine>>* keep) {
    std::vector<BoxRect> boxes;
    for (const auto& c : chars) boxes.push_back(c.box);
    keep->push_back(std::make_unique<JapaneseScriptedLine>(boxes));
    JapaneseScriptedLine* row = keep->back().get();
    row->state.charSize = charSize;
    // Rotation and the sideways flag are separate fields of the state, so a test has to set both
    // to agree.
    row->state.sidewaysLine = sideways ? 1 : 0;
    row->state.rotation = sideways ? 1 : 0;
    row->state.charCount = 0;
    for (size_t k = 0; k < chars.size(); ++k)
        row->state.charPath[row->state.charCount++] =
            static_cast<uint16_t>(ReadAs(*row, static_cast<int>(k), 1, chars[k].code, chars[k].dist));
    return row;
}

// n boxes w x h from `left` reading codes[k % size] at dist.
std::vector<SizedReading> SizedRun(int left, int w, int h, const std::vector<uint16_t>& codes, int n, uint16_t dist) {
    std::vector<SizedReading> run;
    for (int k = 0; k < n; ++k) {
        // Boxes are 3 apart, so a run of three from 0 with width 12 starts at 0, 15 and 30 and
        // ends at 41. A run joined after it has to start beyond that.
        const int l = left + k * (w + 3);
        // The codes repeat in turn, so four boxes with {kKanji, kKana} read kanji, kana, kanji,
        // kana. The bottoms are all at 0, so the characters share a base line.
        run.push_back({RuleBox(l, h - 1, l + w - 1, 0), codes[static_cast<size_t>(k) % codes.size()], dist});
    }
    return run;
}

// Appends b as it stands, without shifting its boxes. The caller places b to the right of a, for
// instance at 60 after a run that ends at 41.
std::vector<SizedReading> Joined(std::vector<SizedReading> a, const std::vector<SizedReading>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Checks which readings count towards each character class size and how the classes correct one
// another. A size that cannot be measured is expected to be 0, and the merge rules tested below
// treat a zero kanji width as a reason to stay idle.
TEST(JapaneseRuleOps, EstimateCharClassSizesTable) {
    const uint16_t kKanji = Sjis(0x8E9A);  // 字
    const uint16_t kKana = Sjis(0x82A0);   // あ
    const struct {
        const char* what;
        std::vector<SizedReading> chars;
        bool sideways;
        // Small letters lack the full height, so 15 is raised to 133 %, which is 19.95 and cut to
        // 19. On a sideways line the width is the reading height, so 12 becomes 15. With digits 22
        // high the estimate of 19 falls short of them and both Latin sizes go back to 0.
        int16_t digitH, kanjiH, kanjiW, kanaH, latinH, latinW;
    } cases[] = {
        {"x-height letters only: 133 % as Latin height", SizedRun(0, 12, 15, {'a', 'e', 'n'}, 3, 900), false, 0, 0, 0,
         0, 19, 12},
        {"sideways: the width takes the 133 %", SizedRun(0, 12, 15, {'a', 'e', 'n'}, 3, 900), true, 0, 0, 0, 0, 15, 15},
        {"below the digit height: cleared",
         Joined(SizedRun(0, 12, 15, {'a', 'e', 'n'}, 3, 900), SizedRun(60, 12, 22, {'2', '3'}, 2, 900)), false, 22, 0,
         0, 0, 0, 0},
        {"tall letters give the Latin size", SizedRun(0, 11, 20, {'b', 'd', 'H'}, 3, 900), false, 0, 0, 0, 0, 20, 11},
        {"no confident kanji or kana: kanji sizes stay 0", SizedRun(0, 20, 20, {kKanji, kKana}, 4, 2000), false, 0, 0,
         0, 0, 0, 0},
        {"confident kanji", SizedRun(0, 20, 21, {kKanji}, 4, 1999), false, 0, 21, 20, 0, 0, 0},
        {"larger kana raise the kanji sizes",
         Joined(SizedRun(0, 18, 18, {kKanji}, 3, 900), SizedRun(80, 22, 23, {kKana}, 3, 900)), false, 0, 23, 22, 23, 0,
         0},
        {"1, I and l and flat pieces are not measured", SizedRun(0, 24, 8, {'1', 'I', 'l', kKanji}, 4, 900), false, 0,
         0, 0, 0, 0, 0},
    };
    // Owns every line of the loop until the test ends, so the raw pointers that SizedLine returns
    // stay valid.
    std::vector<std::unique_ptr<JapaneseScriptedLine>> keep;
    for (const auto& c : cases) {
        JapaneseScriptedLine* row = SizedLine(c.chars, 20.0f, c.sideways, &keep);
        EstimateCharClassSizes(&row->state);
        EXPECT_EQ(row->state.digitHeight, c.digitH) << c.what;
        EXPECT_EQ(row->state.kanjiHeight, c.kanjiH) << c.what;
        EXPECT_EQ(row->state.kanjiWidth, c.kanjiW) << c.what;
        EXPECT_EQ(row->state.kanaHeight, c.kanaH) << c.what;
        EXPECT_EQ(row->state.latinHeight, c.latinH) << c.what;
        EXPECT_EQ(row->state.latinWidth, c.latinW) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Pair compositions.

TEST(JapaneseComposePairs, EveryRowHoldsShiftJisCodes) {
    // An independent decoder judges the table's codes, so a mistyped code shows up as bytes that
    // do not decode to one character.
    tools::IconvDecoder sjis("CP932");
    ASSERT_TRUE(sjis.ok());
    ASSERT_EQ(kCompositionRowCount, 54);  // 39 compositions, 15 of them mirrored for another mode
    for (int r = 0; r < kCompositionRowCount; ++r) {
        const CompositionRow& row = kCompositionRows[r];
        EXPECT_NE(row.modes, 0) << "row " << int(row.number);
        // Each of the four strings may list several codes, so every token is checked, not just the
        // first.
        for (const char* codes : {row.first, row.second, row.third, row.result}) {
            const int n = CodeTokenCount(codes);
            for (int k = 0; k < n; ++k) {
                const uint16_t v = CodeTokenValue(codes, k);
                // A token of value 0 is accepted only if its string also holds 0x1234, an
                // arbitrary code that stands in no list. This separates entries that match any
                // code from tokens that failed to parse.
                if (v == 0) {
                    EXPECT_TRUE(CodeStringHolds(codes, 0x1234)) << "row " << int(row.number) << ": bad token";
                } else if (v < 0x100) {
                    // Printable ASCII, or the trademark sign of the engine's single-byte codes.
                    EXPECT_TRUE((v >= 0x21 && v <= 0x7E) || v == 0x99) << "row " << int(row.number) << " " << v;
                } else {
                    // A double-byte code keeps its lead byte in the high half, so the high byte
                    // has to go first in the string given to the decoder.
                    const std::string bytes{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
                    EXPECT_NE(tools::SingleCodePoint(sjis.decode(bytes)), 0u)
                        << "row " << int(row.number) << " " << std::hex << v;
                }
            }
        }
    }
    // A few results by their characters.
    EXPECT_EQ(tools::SingleCodePoint(sjis.decode("\x83\x63")), 0x30C4u);  // ツ
    EXPECT_EQ(tools::SingleCodePoint(sjis.decode("\x92\xAC")), 0x753Au);  // 町
    EXPECT_EQ(tools::SingleCodePoint(sjis.decode("\x82\xC9")), 0x306Bu);  // に
    // Pins the token notation: a single character stands for itself, while longer tokens are
    // hexadecimal. "8363" therefore gives one double-byte code and "99" the single-byte code 0x99,
    // not two digits.
    EXPECT_EQ(CodeTokenAt("8363", 0), Sjis(0x8363));
    EXPECT_EQ(CodeTokenAt("r", 0), 'r');
    EXPECT_EQ(CodeTokenAt("99", 0), 0x99);
}

// One box and the code it was read as before composition. The loop gives each piece distance 900,
// so the codes and the geometry decide the outcome.
struct ComposePiece {
    BoxRect box;
    uint16_t code;
};

// Covers what a composition depends on besides its codes: the gap between the pieces, the rotation
// of the line, the measured kanji width and what the joined run reads. Pieces that do not compose
// have to keep their own entries and codes.
TEST(JapaneseComposePairs, CompositionsTable) {
    const uint16_t kDot = Sjis(0x98A4), kNo = Sjis(0x836D), kTsu = Sjis(0x8363);
    const uint16_t kKo = Sjis(0x82B1), kNi = Sjis(0x82C9), kHa = Sjis(0x82CD);
    const uint16_t kTa = Sjis(0x9363), kTei = Sjis(0x929A), kMachi = Sjis(0x92AC);
    const struct {
        const char* what;
        // An upside-down line swaps the order of some pairs: kTa before kTei composes at rotation
        // 0, and kTei before kTa at rotation 2. The pair r, n composes in the same order in both,
        // so the order belongs to the table row and is not a general reversal.
        int rotation;
        std::vector<ComposePiece> pieces;
        // For the stroke and kKo the joined reading settles which result wins: whichever of kHa
        // and kNi comes first among the candidates is taken. With nothing scripted the result is
        // kNi.
        std::vector<ScriptedClassifier::Reading> merged;  // what the whole run reads
        std::vector<std::pair<int, int>> runs;
        uint16_t firstCode;
    } cases[] = {
        {"r n gap 1: m", 0, {{RuleBox(0, 14, 7, 0), 'r'}, {RuleBox(8, 14, 17, 0), 'n'}}, {}, {{0, 2}}, 'm'},
        {"r n upside down: m", 2, {{RuleBox(0, 14, 7, 0), 'r'}, {RuleBox(8, 14, 17, 0), 'n'}}, {}, {{0, 2}}, 'm'},
        {"r n gap 2: stays", 0, {{RuleBox(0, 14, 7, 0), 'r'}, {RuleBox(9, 14, 17, 0), 'n'}}, {}, {{0, 1}, {1, 1}}, 'r'},
        {"r n sideways: stays",
         1,
         {{RuleBox(0, 14, 7, 0), 'r'}, {RuleBox(8, 14, 17, 0), 'n'}},
         {},
         {{0, 1}, {1, 1}},
         'r'},
        {"dot dot no: tsu over three",
         0,
         {{RuleBox(0, 29, 5, 24), kDot}, {RuleBox(8, 29, 13, 24), kDot}, {RuleBox(16, 29, 29, 0), kNo}},
         {},
         {{0, 3}},
         kTsu},
        {"stroke ko: ni", 0, {{RuleBox(0, 29, 4, 0), 'l'}, {RuleBox(7, 27, 30, 3), kKo}}, {}, {{0, 2}}, kNi},
        {"stroke ko, ha read before ni: ha",
         0,
         {{RuleBox(0, 29, 4, 0), 'l'}, {RuleBox(7, 27, 30, 3), kKo}},
         {{kHa, 1500}, {kNi, 1600}},
         {{0, 2}},
         kHa},
        {"stroke ko, ni read before ha: ni",
         0,
         {{RuleBox(0, 29, 4, 0), 'l'}, {RuleBox(7, 27, 30, 3), kKo}},
         {{kNi, 1500}, {kHa, 1600}},
         {{0, 2}},
         kNi},
        {"ta tei upright: machi",
         0,
         {{RuleBox(0, 29, 29, 0), kTa}, {RuleBox(31, 29, 38, 0), kTei}},
         {},
         {{0, 2}},
         kMachi},
        {"tei ta upside down: machi",
         2,
         {{RuleBox(0, 29, 7, 0), kTei}, {RuleBox(9, 29, 38, 0), kTa}},
         {},
         {{0, 2}},
         kMachi},
        {"tei ta upright: stays",
         0,
         {{RuleBox(0, 29, 7, 0), kTei}, {RuleBox(9, 29, 38, 0), kTa}},
         {},
         {{0, 1}, {1, 1}},
         kTei},
        {"ta tei sideways: stays",
         1,
         {{RuleBox(0, 29, 29, 0), kTa}, {RuleBox(31, 29, 38, 0), kTei}},
         {},
         {{0, 1}, {1, 1}},
         kTa},
        {"brackets far apart: merged, own reading",
         0,
         {{RuleBox(0, 29, 4, 0), '['}, {RuleBox(60, 29, 64, 0), ']'}},
         {{'0', 2500}},
         {{0, 2}},
         '0'},
        {"comma H without kanji sizes: idle",
         0,
         {{RuleBox(0, 20, 3, 0), ','}, {RuleBox(5, 20, 14, 0), 'H'}},
         {},
         {{0, 1}, {1, 1}},
         ','},
    };
    for (const auto& c : cases) {
        std::vector<BoxRect> boxes;
        for (const auto& p : c.pieces) boxes.push_back(p.box);
        JapaneseScriptedLine row(boxes);
        row.state.charSize = 30.0f;
        row.state.rotation = c.rotation;
        // Odd rotations are the sideways ones, so the flag is derived from the lowest bit of the
        // rotation.
        row.state.sidewaysLine = (c.rotation & 1) != 0 ? 1 : 0;
        row.state.charCount = 0;
        for (size_t k = 0; k < c.pieces.size(); ++k)
            row.state.charPath[row.state.charCount++] =
                static_cast<uint16_t>(ReadAs(row, static_cast<int>(k), 1, c.pieces[k].code, 900));
        // The script covers the run of all pieces together, the run a composition asks for. A case
        // without it leaves that run unread, so the composed code has to come from the table.
        if (!c.merged.empty()) row.reader.Script(0, static_cast<int>(c.pieces.size()) - 1, c.merged);
        ComposePairs(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
        EXPECT_EQ(SegCode(row.state.hyp.at(row.state.charPath[0])), c.firstCode) << c.what;
    }
    // With the kanji width measured the same pair composes to 用.
    JapaneseScriptedLine row({RuleBox(0, 20, 3, 0), RuleBox(5, 20, 14, 0)});
    row.state.charSize = 30.0f;
    // This width is what separates the pair from the idle case in the table. The pair itself is 15
    // wide and 21 high.
    row.state.kanjiWidth = 20;
    row.state.charCount = 2;
    row.state.charPath[0] = static_cast<uint16_t>(ReadAs(row, 0, 1, ',', 900));
    row.state.charPath[1] = static_cast<uint16_t>(ReadAs(row, 1, 1, 'H', 900));
    ComposePairs(&row.state);
    ASSERT_EQ(row.state.charCount, 1);
    EXPECT_EQ(SegCode(row.state.hyp.at(row.state.charPath[0])), Sjis(0x9770));
}

// ---------------------------------------------------------------------------
// Merging pieces.

// A row of boxes read as the given codes (one path entry each).
void ReadRow(JapaneseScriptedLine& row, const std::vector<uint16_t>& codes) {
    // Replaces the path with one entry per box, each read at 900. The line needs at least as many
    // boxes as there are codes.
    row.state.charCount = 0;
    for (size_t k = 0; k < codes.size(); ++k)
        row.state.charPath[row.state.charCount++] =
            static_cast<uint16_t>(ReadAs(row, static_cast<int>(k), 1, codes[k], 900));
}

TEST(JapaneseMergeRules, SpeckJoinsTheNearerKanji) {
    const uint16_t kKanji = Sjis(0x8E9A);
    const struct {
        const char* what;
        // The speck ends at 33 and lies 1 from the kanji before it. A next kanji at 43 is 10 away
        // and loses it, while one at 34 is also 1 away, and a tie leaves the speck alone.
        int nextLeft;
        int16_t kanjiWidth;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"1 px from the kanji, 10 from the next: joins", 43, 30, {{0, 2}, {2, 1}}},
        {"equal gaps: stays", 34, 30, {{0, 1}, {1, 1}, {2, 1}}},
        {"no kanji width: idle", 43, 0, {{0, 1}, {1, 1}, {2, 1}}},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row(
            {RuleBox(0, 29, 29, 0), RuleBox(30, 10, 33, 7), RuleBox(c.nextLeft, 29, c.nextLeft + 29, 0)});
        row.state.charSize = 30.0f;
        row.state.kanjiWidth = c.kanjiWidth;
        // Width and height are set together, so the idle case has neither kanji size measured.
        row.state.kanjiHeight = c.kanjiWidth;
        ReadRow(row, {kKanji, '.', kKanji});
        MergeSmallFragments(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
    }
}

TEST(JapaneseMergeRules, BrokenDashBecomesOneDash) {
    const struct {
        const char* what;
        int rotation;
        // Distance from the start of one piece to the start of the next. The pieces are 8 wide, so
        // a pitch of 10 leaves 2 blank columns between them and a pitch of 20 leaves 12.
        int pitch;  // of the three pieces
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"three 8 x 2 pieces 2 apart: one dash", 0, 10, {{0, 1}, {1, 3}, {4, 1}}},
        {"upside down", 2, 10, {{0, 1}, {1, 3}, {4, 1}}},
        {"sideways: idle", 1, 10, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"a third piece past 1.3 pitches starts a run of its own: none merged",
         0,
         20,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<BoxRect> boxes = {RuleBox(0, 29, 29, 0)};
        for (int k = 0; k < 3; ++k) boxes.push_back(RuleBox(32 + k * c.pitch, 15, 39 + k * c.pitch, 14));
        // Keeps the second kanji clear of the last piece. At pitch 10 the pieces end at 59 and the
        // kanji starts at 64, so it cannot pass for part of the dash.
        const int after = 32 + 3 * c.pitch + 2;
        boxes.push_back(RuleBox(after, 29, after + 29, 0));
        JapaneseScriptedLine row(boxes);
        row.state.charSize = 30.0f;
        // Set by hand to the height of the two kanji, because three of the five boxes are only 2
        // high and would weigh on a measured value.
        row.state.heightStat.typical = 30.0f;
        row.state.rotation = c.rotation;
        ReadRow(row, {Sjis(0x8E9A), '.', '.', '.', Sjis(0x8E9A)});
        MergeDashPieces(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
        // Only the merged cases leave three entries. Their dash runs from 32 to 59, 28 wide, so it
        // also meets the width limit for the second candidate.
        if (c.runs.size() == 3) {
            const cjk::SegmentHypothesis& dash = row.state.hyp.at(row.state.charPath[1]);
            EXPECT_EQ(dash.cand.codes[0], '-') << c.what;
            EXPECT_EQ(dash.cand.codes[1], Sjis(0x88EA)) << c.what;  // wider than 15: 一 second
        }
    }
}

// Seven full characters are followed by two pieces 8 wide, which together span 17 of the kanji
// width of 20. At rotation 1 the pair at the right end is joined and nine entries become eight. At
// rotation 3, where a sideways line reads from right to left, the same pair stays.
TEST(JapaneseMergeRules, FinalPairOfASidewaysLine) {
    for (int rotation : {1, 3}) {
        std::vector<BoxRect> boxes = RowOfBoxes(7, 20, 20, 2);
        boxes.push_back(RuleBox(154, 19, 161, 0));
        boxes.push_back(RuleBox(163, 19, 170, 0));
        JapaneseScriptedLine row(boxes);
        row.state.charSize = 20.0f;
        row.state.kanjiWidth = 20;
        row.state.kanjiHeight = 20;
        row.state.rotation = rotation;
        row.state.sidewaysLine = 1;
        ReadRow(row, std::vector<uint16_t>(9, Sjis(0x8E9A)));
        MergeFinalPairSideways(&row.state);
        EXPECT_EQ(row.state.charCount, rotation == 1 ? 8 : 9) << "rotation " << rotation;
    }
}

// ---------------------------------------------------------------------------
// Brackets.

TEST(JapaneseBracketRules, PairParenthesesTable) {
    const uint16_t kKanji = Sjis(0x8E9A);
    // Four boxes 10 x 30, 2 apart; each case a path over them, the codes its
    // entries read, and what the single boxes read when divided.
    const struct {
        const char* what;
        int rotation;
        // The path before the rule. An entry of two boxes is a merged segment in which a bracket
        // may be hidden, and an entry of one box has nothing left to divide.
        std::vector<std::pair<int, int>> path;
        std::vector<uint16_t> codes;
        // What a box reads once its segment is divided. In the case of two openings, box 2 reads
        // ')' inside the run {1, 2}, so dividing that run supplies the missing closing bracket.
        std::vector<uint16_t> boxReads;  // per box, 0 unscripted
        std::vector<std::pair<int, int>> runs;
        // Checked along with the runs because joining '(' and ')' has to change the code to '0' as
        // well, and the other cases have to leave the first code as it was.
        uint16_t firstCode;
    } cases[] = {
        {"( ) upright about square: zero",
         0,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {'(', ')', kKanji, kKanji},
         {},
         {{0, 2}, {2, 1}, {3, 1}},
         '0'},
        {"( ) sideways: untouched",
         1,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {'(', ')', kKanji, kKanji},
         {},
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         '('},
        {"closing without opening: the opening is divided out",
         0,
         {{0, 1}, {1, 2}, {3, 1}},
         {kKanji, kKanji, ')'},
         {0, '(', 0, 0},
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         kKanji},
        {"closing without opening, single boxes: nothing to divide",
         0,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {kKanji, kKanji, kKanji, ')'},
         {'(', '(', '(', 0},
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         kKanji},
        {"two openings: the closing hidden between them",
         0,
         {{0, 1}, {1, 2}, {3, 1}},
         {'(', kKanji, '('},
         {0, 0, ')', 0},
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         '('},
        {"opening left open at the end",
         0,
         {{0, 1}, {1, 1}, {2, 2}},
         {'(', kKanji, kKanji},
         {0, 0, 0, ')'},
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         '('},
        {"a segment reading 0 is not divided",
         0,
         {{0, 1}, {1, 1}, {2, 2}},
         {'(', kKanji, '0'},
         {0, 0, 0, ')'},
         {{0, 1}, {1, 1}, {2, 2}},
         '('},
        {"a lone single-box opening at the end",
         0,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {kKanji, kKanji, kKanji, '('},
         {0, 0, 0, 0},
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         kKanji},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row(RowOfBoxes(4, 10, 30, 2));
        row.state.charSize = 30.0f;
        row.state.rotation = c.rotation;
        row.state.sidewaysLine = (c.rotation & 1) != 0 ? 1 : 0;
        // Only nonzero entries are scripted, and an empty list leaves all boxes without a script.
        // A rule that divides a segment there would find no bracket.
        for (size_t k = 0; k < c.boxReads.size(); ++k)
            if (c.boxReads[k] != 0) row.reader.Script(static_cast<int>(k), static_cast<int>(k), {{c.boxReads[k], 900}});
        row.state.charCount = 0;
        for (size_t k = 0; k < c.path.size(); ++k)
            row.state.charPath[row.state.charCount++] =
                static_cast<uint16_t>(ReadAs(row, c.path[k].first, c.path[k].second, c.codes[k], 900));
        PairParentheses(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
        EXPECT_EQ(SegCode(row.state.hyp.at(row.state.charPath[0])), c.firstCode) << c.what;
    }
}

TEST(JapaneseMergeRules, HalfWidthPieces) {
    const uint16_t kKanji = Sjis(0x8E9A);
    // A narrow 'l' completing the half kanji before it.
    JapaneseScriptedLine half({RuleBox(0, 19, 10, 0), RuleBox(12, 19, 19, 0), RuleBox(22, 19, 41, 0)});
    half.state.charSize = 20.0f;
    // The half kanji and the 'l' together span 0 to 19, exactly this width, so the 'l' belongs to
    // the kanji before it and not to the full one after it.
    half.state.kanjiWidth = 20;
    half.state.kanjiHeight = 20;
    ReadRow(half, {kKanji, 'l', kKanji});
    MergeHalfWidthPieces(&half.state);
    EXPECT_EQ(PathRuns(half), (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}}));

    // Second pass: inner single-byte pairs merge when the merged reading is
    // better than half their sum; the pairs at either end never do.
    const struct {
        const char* what;
        int pieces;
        // The merged reading has to beat half the pair's sum, (900 + 900) / 2 = 900. A distance of
        // 500 does, and 900 itself does not, so equality keeps the pieces apart.
        uint16_t mergedDist;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"inner pair read at 500 against 900 + 900: merged", 4, 500, {{0, 1}, {1, 2}, {3, 1}}},
        {"inner pair read at 900: stays", 4, 900, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"three pieces: both pairs touch an end", 3, 100, {{0, 1}, {1, 1}, {2, 1}}},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row(RowOfBoxes(c.pieces, 8, 20, 1));
        row.state.charSize = 20.0f;
        row.state.kanjiWidth = 20;
        row.state.kanjiHeight = 20;
        ReadRow(row, std::vector<uint16_t>(static_cast<size_t>(c.pieces), 'r'));
        // Every neighbouring pair gets the good reading, the end pairs included. If the rule tried
        // those, the case of three pieces at distance 100 would merge, so its unchanged path shows
        // that they are left out.
        for (int k = 0; k + 1 < c.pieces; ++k) row.reader.Script(k, k + 1, {{'m', c.mergedDist}});
        MergeHalfWidthPieces(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
    }
}

TEST(JapaneseBracketRules, ShiftSegmentBoundariesMovesTheRaisedMark) {
    const uint16_t kKa = Sjis(0x834A), kGa = Sjis(0x834B), kKanji = Sjis(0x8E9A);
    const struct {
        const char* what;
        int rotation, flow;
        // Before the move the two entries cost 900 + 1500 = 2400. Readings of 800 + 800 = 1600
        // lower that and the mark changes sides, while 1500 + 900 gives 2400 again and the
        // boundary stays.
        uint16_t gaDist, restDist;  // the new pair's readings
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"the distances drop: the mark moves", 0, 0, 800, 800, {{0, 2}, {2, 1}}},
        {"the distances do not drop: stays", 0, 0, 1500, 900, {{0, 1}, {1, 2}}},
        {"upside down", 2, 0, 800, 800, {{0, 2}, {2, 1}}},
        {"sideways: idle", 1, 0, 800, 800, {{0, 1}, {1, 2}}},
        {"vertical: idle", 0, 1, 800, 800, {{0, 1}, {1, 2}}},
    };
    for (const auto& c : cases) {
        // The middle box is 4 wide and 6 high at the top of the line, 2 from either neighbour by
        // the same measure, so the geometry fits a mark that belongs to the character on its left.
        JapaneseScriptedLine row({RuleBox(0, 29, 25, 0), RuleBox(27, 29, 30, 24), RuleBox(32, 29, 55, 0)});
        row.state.charSize = 30.0f;
        row.state.rotation = c.rotation;
        row.state.flow = c.flow;
        row.state.sidewaysLine = (c.rotation & 1) != 0 ? 1 : 0;
        row.reader.Script(0, 1, {{kGa, c.gaDist}});
        row.reader.Script(2, 2, {{kKanji, c.restDist}});
        row.state.charCount = 2;
        row.state.charPath[0] = static_cast<uint16_t>(ReadAs(row, 0, 1, kKa, 900));
        row.state.charPath[1] = static_cast<uint16_t>(ReadAs(row, 1, 2, kKanji, 1500));
        ShiftSegmentBoundaries(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
        // Moving the boundary exchanges one pair of runs for another, so the number of entries is
        // 2 whether or not the rule acts.
        EXPECT_EQ(row.state.charCount, 2) << c.what;
    }
}

TEST(JapaneseMergeRules, ThreePiecesOfOneKanji) {
    const uint16_t kKawa = Sjis(0x90EC), kKanji = Sjis(0x8E9A);
    // Three bars 4 wide and 30 high followed by a full character, which has to stay outside the
    // merge. The three together are 18 wide.
    const std::vector<BoxRect> strokes = {RuleBox(0, 29, 3, 0), RuleBox(7, 29, 10, 0), RuleBox(14, 29, 17, 0),
                                          RuleBox(20, 29, 49, 0)};
    // The outer pieces reach from 10 to 20 in height, inside the middle one's range of 0 to 29.
    // This is the second shape the rule accepts besides three tall strokes.
    const std::vector<BoxRect> small = {RuleBox(0, 20, 5, 10), RuleBox(8, 29, 11, 0), RuleBox(14, 20, 19, 10),
                                        RuleBox(22, 29, 51, 0)};
    const struct {
        const char* what;
        const std::vector<BoxRect>* boxes;
        int rotation;
        // The joined reading has to be good in its own right: 900 is accepted and 2000 is refused,
        // although the boxes are the same.
        uint16_t mergedDist;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"three tall strokes: one kanji", &strokes, 0, 900, {{0, 3}, {3, 1}}},
        {"read above 1999: stays", &strokes, 0, 2000, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"two pieces inside the tall middle one", &small, 0, 900, {{0, 3}, {3, 1}}},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row(*c.boxes);
        row.state.charSize = 30.0f;
        row.state.rotation = c.rotation;
        row.reader.Script(0, 2, {{kKawa, c.mergedDist}});
        ReadRow(row, {'l', 'l', 'l', kKanji});
        MergeThreePieces(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
    }
}

// Shows how doubtful a narrow piece must be before a merge is tried, which depends on the kind of
// code. Both pieces get the same code and score, and the joined run reads a kanji at 600 in every
// case, so a different outcome comes from the code and score alone.
TEST(JapaneseMergeRules, NarrowPiecesTable) {
    const uint16_t kKanji = Sjis(0x8E9A), kRi = Sjis(0x838A), kKa = Sjis(0x834A);
    const struct {
        const char* what;
        uint16_t code;
        // The limits differ by class. Single-byte codes are left alone below 2000, narrow kana are
        // kept at 1650 but tried at 1800, and another kana is tried at 1500 already.
        uint16_t score;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"single-byte below 2000: untouched", 'l', 1500, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"narrow kana at 1650: untouched", kRi, 1650, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"narrow kana at 1800: tried and merged", kRi, 1800, {{0, 1}, {1, 2}, {3, 1}}},
        {"other kana at 1500: tried and merged", kKa, 1500, {{0, 1}, {1, 2}, {3, 1}}},
        {"single-byte at 2000: tried and merged", 'x', 2000, {{0, 1}, {1, 2}, {3, 1}}},
        {"1, I and l do not count against the merge", 'l', 2000, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row(
            {RuleBox(0, 19, 19, 0), RuleBox(22, 19, 29, 0), RuleBox(31, 19, 38, 0), RuleBox(41, 19, 60, 0)});
        row.state.charSize = 20.0f;
        row.state.kanjiWidth = 20;
        row.state.kanjiHeight = 20;
        row.reader.Script(1, 2, {{kKanji, 600}});
        row.state.charCount = 4;
        row.state.charPath[0] = static_cast<uint16_t>(ReadAs(row, 0, 1, kKanji, 900));
        row.state.charPath[1] = static_cast<uint16_t>(ReadAs(row, 1, 1, c.code, c.score));
        row.state.charPath[2] = static_cast<uint16_t>(ReadAs(row, 2, 1, c.code, c.score));
        row.state.charPath[3] = static_cast<uint16_t>(ReadAs(row, 3, 1, kKanji, 900));
        MergeNarrowPieces(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
    }
    // Ties the table to the class test: kRi is a narrow kana and so gets the higher limit, and kKa
    // is not.
    EXPECT_TRUE(IsNarrowKanaCode(kRi));
    EXPECT_TRUE(IsNarrowKanaCode(Sjis(0x8175)));
    EXPECT_FALSE(IsNarrowKanaCode(kKa));
}

TEST(JapaneseMergeRules, PiecesAddingUpToTheKanjiWidth) {
    const uint16_t kKanji = Sjis(0x8E9A);
    const struct {
        const char* what;
        // The first half ends at 8 and a tenth of the kanji width is 2. A second half at 10 is
        // exactly 2 away and joins, and one at 11 is 3 away and does not.
        int secondLeft;
        uint16_t secondCode;
        int16_t kanjiWidth;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"two halves 2 px apart: one kanji", 10, kKanji, 20, {{0, 2}, {2, 1}}},
        {"a gap above a tenth of the width: stays", 11, kKanji, 20, {{0, 1}, {1, 1}, {2, 1}}},
        {"a single-byte half: stays", 10, 'l', 20, {{0, 1}, {1, 1}, {2, 1}}},
        {"no kanji width: idle", 10, kKanji, 0, {{0, 1}, {1, 1}, {2, 1}}},
    };
    for (const auto& c : cases) {
        // The right edge of the second half is fixed at 19, so the pair spans 20 in every case and
        // moving its left edge changes the gap without spoiling the total width.
        JapaneseScriptedLine row({RuleBox(0, 19, 8, 0), RuleBox(c.secondLeft, 19, 19, 0), RuleBox(22, 19, 41, 0)});
        row.state.charSize = 20.0f;
        row.state.kanjiWidth = c.kanjiWidth;
        row.state.kanjiHeight = c.kanjiWidth;
        ReadRow(row, {kKanji, c.secondCode, kKanji});
        MergeToKanjiWidth(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
    }
}

TEST(JapaneseMergeRules, TouchingPairReadAsOneKanjiIsNotMeasured) {
    // Two kana 20 x 21 and a touching pair 40 x 21 read as one kanji, the
    // line's only kanji: the kanji sizes are the kana's, not the pair's.
    std::vector<std::unique_ptr<JapaneseScriptedLine>> keep;
    // The kana boxes agree with the character size of 20, and the box read as a kanji is twice as
    // wide. It is read at a confident 900, so its shape has to keep it out of the measurement, not
    // its distance.
    JapaneseScriptedLine* row =
        SizedLine(Joined(SizedRun(0, 20, 21, {Sjis(0x82A0)}, 2, 900), SizedRun(50, 40, 21, {Sjis(0x95B6)}, 1, 900)),
                  20.0f, false, &keep);
    EstimateCharClassSizes(&row->state);
    EXPECT_EQ(row->state.kanjiWidth, 20);
    EXPECT_EQ(row->state.kanjiHeight, 21);
}

TEST(JapaneseMergeRules, NarrowPairsMakingASquare) {
    const uint16_t kI = Sjis(0x8343);  // イ
    const struct {
        const char* what;
        // The first box ends at 12, so a second one at 15 leaves 2 blank columns and the pair is
        // 29 wide and 28 high, nearly square. At 18 there are 5 blank columns. A height of 23
        // against 28 fails even at the small gap.
        int secondLeft, secondHeight;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"gap 2, same height, square union: merged", 15, 28, {{0, 2}}},
        {"gap 5: stays", 18, 28, {{0, 1}, {1, 1}}},
        {"heights 5 apart: stays", 15, 23, {{0, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row(
            {RuleBox(0, 27, 12, 0), RuleBox(c.secondLeft, c.secondHeight - 1, c.secondLeft + 13, 0)});
        row.state.charSize = 30.0f;
        // No kanji width has been set, unlike in the test of MergeToKanjiWidth, so this merge has
        // to come about without one.
        ReadRow(row, {'l', kI});
        MergeNarrowPairs(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Re-segmentation and splitting.

TEST(JapaneseSplitRules, AddressLatinRunIsDividedAgain) {
    const uint16_t kKanji = Sjis(0x8E9A), kCity = Sjis(0x8E73), kTown = Sjis(0x92AC);
    const struct {
        const char* what;
        // The address kanji are kCity and kTown at positions 6 and 8. Replacing kTown with an
        // ordinary kanji leaves one, and then the Latin run keeps its division even though a
        // better reading is on offer.
        std::vector<uint16_t> codes;  // ten positions; 1 and 2 are narrow
        bool narrowSecond;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"two address kanji: the Latin run is divided again",
         {kKanji, 'r', 'n', kKanji, kKanji, kKanji, kCity, kKanji, kTown, kKanji},
         true,
         {{0, 1}, {1, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},
        {"one address kanji: left alone",
         {kKanji, 'r', 'n', kKanji, kKanji, kKanji, kCity, kKanji, kKanji, kKanji},
         true,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},
        {"a run of one position: left alone",
         {kKanji, 'r', kKanji, kKanji, kKanji, kKanji, kCity, kKanji, kTown, kKanji},
         false,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<BoxRect> boxes = {RuleBox(0, 19, 19, 0), RuleBox(22, 19, 29, 0),
                                      c.narrowSecond ? RuleBox(31, 19, 38, 0) : RuleBox(31, 19, 50, 0)};
        // The remaining boxes start at 99 and follow every 23, which leaves them where they are
        // whichever width the third box takes.
        for (int k = 3; k < 10; ++k) boxes.push_back(RuleBox(30 + 23 * k, 19, 49 + 23 * k, 0));
        JapaneseScriptedLine row(boxes);
        row.state.charSize = 20.0f;
        // Offered in all three cases, so the unchanged paths show that the rule's conditions held
        // it back and not the lack of a reading.
        row.reader.Script(1, 2, {{kKanji, 500}});
        ReadRow(row, c.codes);
        ResegmentAddressLatinRun(&row.state);
        EXPECT_EQ(PathRuns(row), c.runs) << c.what;
    }
}

TEST(JapaneseSplitRules, TwoBoxKanjiIntoLatinLetters) {
    const uint16_t kKanji = Sjis(0x8E9A), kKana = Sjis(0x82A0);
    const struct {
        const char* what;
        // Both pieces have to be usable letters. In the last case 1000 and 2100 are each better
        // than the merged 2500, yet the kanji stays because one piece lies above 2000.
        uint16_t first, second, secondDist, mergedDist;
        bool split;
    } cases[] = {
        {"two letters read well: split", 'A', 'B', 1000, 1500, true},
        {"an l: the kanji stays", 'A', 'l', 1000, 1500, false},
        {"a double-byte piece: the kanji stays", 'A', kKana, 1000, 1500, false},
        {"a piece above 2000: the kanji stays", 'A', 'B', 2100, 2500, false},
    };
    for (const auto& c : cases) {
        // Four well-read kanji of full width come first, and the last two boxes, each 9 wide,
        // together span exactly the kanji width of 20.
        std::vector<BoxRect> boxes = RowOfBoxes(4, 20, 20, 3);
        boxes.push_back(RuleBox(92, 19, 100, 0));
        boxes.push_back(RuleBox(103, 19, 111, 0));
        JapaneseScriptedLine row(boxes);
        row.state.charSize = 20.0f;
        row.state.kanjiWidth = 20;
        row.state.kanjiHeight = 20;
        row.reader.Script(4, 4, {{c.first, 1000}});
        row.reader.Script(5, 5, {{c.second, c.secondDist}});
        row.state.charCount = 0;
        for (int k = 0; k < 4; ++k) row.state.charPath[row.state.charCount++] = ReadAs(row, k, 1, kKanji, 900);
        row.state.charPath[row.state.charCount++] = ReadAs(row, 4, 2, kKanji, c.mergedDist);
        SplitTwoBoxKanjiIntoLatin(&row.state);
        // A split turns the last entry into two, so five entries become six.
        EXPECT_EQ(row.state.charCount, c.split ? 6 : 5) << c.what;
    }
}

TEST(JapaneseSplitRules, SidewaysNumeralsAndWideSegments) {
    const uint16_t kKanji = Sjis(0x8E9A), kTwo = Sjis(0x93F1);
    // An '8' of two boxes: divided when a pixel apart, not when touching.
    for (int gap : {1, 0}) {
        // The first box ends at 9. With gap 1 the second starts at 11 and leaves one blank column,
        // and with gap 0 it starts at 10 and touches the first.
        JapaneseScriptedLine row({RuleBox(0, 13, 9, 0), RuleBox(10 + gap, 13, 19 + gap, 0)});
        row.state.charSize = 20.0f;
        row.state.rotation = 1;
        row.state.sidewaysLine = 1;
        row.state.charCount = 1;
        row.state.charPath[0] = ReadAs(row, 0, 2, '8', 900);
        SplitWideNumeralsSideways(&row.state);
        EXPECT_EQ(row.state.charCount, gap == 1 ? 2 : 1) << "gap " << gap;
    }
    // A wide segment whose halves read 二: divided unless the kanji are
    // wider than high by 3 or more, or the line is upright.
    const struct {
        const char* what;
        int rotation;
        // The kanji height is 20 in each case, so 23 is just enough to reach the difference of 3
        // that stops the rule.
        int16_t kanjiWidth;
        int count;
    } wide[] = {
        {"square kanji: divided", 1, 20, 2},
        {"kanji 3 wider than high: idle", 1, 23, 1},
        {"upright: idle", 0, 20, 1},
    };
    for (const auto& c : wide) {
        // Each half is 12 wide and 14 high, and together they are 27 wide, well beyond a kanji of
        // 20, so the pair is a candidate for division.
        JapaneseScriptedLine row({RuleBox(0, 13, 11, 0), RuleBox(15, 13, 26, 0)});
        row.state.charSize = 20.0f;
        row.state.rotation = c.rotation;
        row.state.sidewaysLine = (c.rotation & 1) != 0 ? 1 : 0;
        row.state.kanjiWidth = c.kanjiWidth;
        row.state.kanjiHeight = 20;
        row.reader.Script(0, 0, {{kTwo, 900}});
        row.reader.Script(1, 1, {{kTwo, 900}});
        row.state.charCount = 1;
        row.state.charPath[0] = ReadAs(row, 0, 2, kKanji, 900);
        SplitWideNumeralsSideways(&row.state);
        EXPECT_EQ(row.state.charCount, c.count) << c.what;
    }
    // A merged segment lower than the kanji on a sideways line is divided
    // again; upright lines are left alone.
    for (int rotation : {1, 0}) {
        std::vector<BoxRect> boxes = RowOfBoxes(4, 20, 20, 3);
        // The last segment spans 92 to 117, 26 wide but only 14 high against a kanji height of 20.
        // Its two boxes read at 1000 each, against 1500 for the segment as a whole.
        boxes.push_back(RuleBox(92, 13, 103, 0));
        boxes.push_back(RuleBox(106, 13, 117, 0));
        JapaneseScriptedLine row(boxes);
        row.state.charSize = 20.0f;
        row.state.rotation = rotation;
        row.state.sidewaysLine = rotation == 1 ? 1 : 0;
        row.state.kanjiWidth = 20;
        row.state.kanjiHeight = 20;
        row.reader.Script(4, 4, {{kKanji, 1000}});
        row.reader.Script(5, 5, {{kKanji, 1000}});
        row.state.charCount = 0;
        for (int k = 0; k < 4; ++k) row.state.charPath[row.state.charCount++] = ReadAs(row, k, 1, kKanji, 900);
        row.state.charPath[row.state.charCount++] = ReadAs(row, 4, 2, kKanji, 1500);
        ResegmentWideSidewaysSegments(&row.state);
        EXPECT_EQ(row.state.charCount, rotation == 1 ? 6 : 5) << "rotation " << rotation;
    }
}

// On a sideways line horizontal strokes stand upright, so two bars may be one numeral or two
// separate strokes. The rule decides by the height of the bars: equal heights are split, and a
// lower first bar keeps the numeral whole.
TEST(JapaneseSplitRules, StrokeNumeralsOfASidewaysLine) {
    const uint16_t kTwo = Sjis(0x93F1);
    const struct {
        const char* what;
        int rotation;
        // First and second count from the left. At rotation 3 reading starts at the right, so
        // heights of 20 and 12 there match 12 and 20 at rotation 1, and both cases keep the single
        // entry.
        int firstHeight, secondHeight;
        int count;
    } cases[] = {
        {"two bars of one height: split", 1, 20, 20, 2},
        {"the first bar lower and the pair taller than wide: kept", 1, 12, 20, 1},
        {"rotation 3 measures from the other end", 3, 20, 12, 1},
        {"upright: idle", 0, 20, 20, 1},
    };
    for (const auto& c : cases) {
        JapaneseScriptedLine row({RuleBox(0, c.firstHeight - 1, 3, 0), RuleBox(8, c.secondHeight - 1, 11, 0)});
        row.state.charSize = 20.0f;
        row.state.rotation = c.rotation;
        row.state.sidewaysLine = (c.rotation & 1) != 0 ? 1 : 0;
        row.state.charCount = 1;
        row.state.charPath[0] = ReadAs(row, 0, 2, kTwo, 900);
        FixDashesSideways(&row.state);
        EXPECT_EQ(row.state.charCount, c.count) << c.what;
    }
}

TEST(JapaneseSplitRules, OfferedKanjiPieceRules) {
    const uint16_t kKanji = Sjis(0x8E9A);
    // Large kanji pieces adding up to the kanji width merge (width above 59).
    for (int16_t kanjiWidth : {60, 59}) {
        // The pieces are 25 wide each and span 52 together. They are the same in both passes, so
        // the result depends on the kanji width alone: 60 merges, and 59 is not above the limit.
        JapaneseScriptedLine row({RuleBox(0, 59, 24, 0), RuleBox(27, 59, 51, 0)});
        row.state.charSize = 60.0f;
        row.state.kanjiWidth = kanjiWidth;
        row.state.kanjiHeight = 60;
        row.reader.Script(0, 1, {{kKanji, 800}});
        ReadRow(row, {kKanji, kKanji});
        MergeLargeKanjiPieces(&row.state);
        EXPECT_EQ(row.state.charCount, kanjiWidth == 60 ? 1 : 2) << kanjiWidth;
    }
    // A merged kanji between single-byte neighbours is divided; beside a
    // kanji it stays.
    for (uint16_t before : {static_cast<uint16_t>('A'), kKanji}) {
        JapaneseScriptedLine row(RowOfBoxes(4, 10, 20, 2));
        row.state.charSize = 20.0f;
        // Box 1 gets a good single-byte reading and box 2 none, so one readable box is enough here
        // for the split. The same script is in place beside a kanji neighbour, where the segment
        // has to stay whole.
        row.reader.Script(1, 1, {{'x', 900}});
        row.state.charCount = 3;
        row.state.charPath[0] = ReadAs(row, 0, 1, before, 900);
        row.state.charPath[1] = ReadAs(row, 1, 2, kKanji, 900);
        row.state.charPath[2] = ReadAs(row, 3, 1, 'B', 900);
        SplitIsolatedKanjiSegments(&row.state);
        // Splitting the two-box kanji adds one entry to the three. The right neighbour is 'B' in
        // both passes, so a kanji on one side is enough to keep the segment.
        EXPECT_EQ(row.state.charCount, before == 'A' ? 4 : 3);
    }
}

// Checks a rule that corrects a code and leaves the boundaries alone. When a sideways line ends in
// 0x81DD and its first entry reads kHaKata, that entry becomes 0x81DC. The same readings on an
// upright line stay as they are.
TEST(JapaneseBracketRules, HiddenOpeningMarkPromoted) {
    const uint16_t kHaKata = Sjis(0x836E), kKanji = Sjis(0x8E9A);
    for (int rotation : {1, 0}) {
        JapaneseScriptedLine row({RuleBox(0, 19, 8, 0), RuleBox(11, 19, 30, 0), RuleBox(33, 19, 41, 0)});
        row.state.charSize = 20.0f;
        row.state.rotation = rotation;
        row.state.sidewaysLine = rotation == 1 ? 1 : 0;
        ReadRow(row, {kHaKata, kKanji, Sjis(0x81DD)});
        PromoteHiddenOpeningMark(&row.state);
        EXPECT_EQ(SegCode(row.state.hyp.at(row.state.charPath[0])), rotation == 1 ? Sjis(0x81DC) : kHaKata);
        // The correction replaces a reading in place, so all three entries have to remain at
        // either rotation.
        EXPECT_EQ(row.state.charCount, 3);
    }
}

}  // namespace
}  // namespace engine::japanese
