// The Chinese line rules on small scripted lines ("boxes s..e read X at
// distance d"), run together as the recogniser runs them.
#include <gtest/gtest.h>

#include <initializer_list>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/chinese_numeral.h"
#include "chinese_line_fixture.h"
#include "iconv_decode.h"
#include "modules/chinese/chinese_line.h"
#include "modules/chinese/chinese_line_rules.h"
#include "modules/chinese/chinese_segment.h"

using namespace engine;
using namespace engine::chinese;
using chinesetest::Nat;
using chinesetest::ScriptedLine;

namespace {

// Nat turns a Big5 code with its lead byte first into the engine's order with the lead byte low,
// so 0xB0EA is compared as 0xEAB0. Script and expectation must both use that form; ASCII readings
// such as '(' stand as they are.
const uint16_t kRulesZhong = Nat(0xA4A4);  // 中
const uint16_t kRulesGuo = Nat(0xB0EA);    // 國
const uint16_t kRulesOpen = Nat(0xA175);   // 「
const uint16_t kRulesClose = Nat(0xA176);  // 」

// Edges are inclusive and top is the larger number, since rows count upwards: (0, 29, 9, 0) is 10
// columns wide and 30 rows high. The casts keep int arguments from being narrowed implicitly
// inside the braces.
BoxRect RulesBox(int l, int t, int r, int b) {
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

// One scripted line: its boxes, its path (first box, boxes, code, distance),
// further readings, and the path and first code the rules leave.
struct RulesCase {
    // Shown in the trace of a failing case. CasesTable also compares its beginning to decide
    // whether the measured sizes are checked.
    std::string name;
    std::vector<BoxRect> boxes;
    // Runs count boxes, not columns: {2, 2, code, 900} is one character made of boxes 2 and 3. The
    // runs follow one another without overlap and cover the line.
    std::vector<std::tuple<int, int, uint16_t, uint16_t>> path;
    // What the classifier answers for runs that are not in the starting path but that a rule may
    // try, such as a union of two entries or one half of a merged entry.
    std::vector<std::tuple<int, int, uint16_t, uint16_t>> readings;
    std::vector<std::pair<int, int>> expected;
    // An index into the path after the rules, not a box number: with {0, 1}, {1, 3}, {4, 1} left,
    // entry 1 is the character made of boxes 1 to 3.
    int entry;         // the entry whose reading is checked
    uint16_t code;     // its best code
    int32_t distance;  // and distance; -1 not checked
};

// Scripts the readings, then sets the path, each entry read and scored.
void RulesReadPath(ScriptedLine& line, const std::vector<std::tuple<int, int, uint16_t, uint16_t>>& path,
                   const std::vector<std::tuple<int, int, uint16_t, uint16_t>>& readings) {
    // The script takes the first and last box, both inclusive, so a run starting at 2 with length
    // 2 is scripted as boxes 2 to 3.
    for (const auto& [first, length, code, dist] : readings)
        line.reader.Script(first, first + length - 1, {{code, dist}});
    // SetReadPath recognises each entry at once with the line's charSize and marks it chosen, so
    // the caller has to set charSize before coming here.
    chinesetest::SetReadPath(line, path);
}

// The rules left the path `expected`, and its entry `entry` reads `code`
// best (at `distance`, unless that is -1).
void ExpectRulesLeft(ScriptedLine& line, const std::vector<std::pair<int, int>>& expected, int entry, uint16_t code,
                     int32_t distance) {
    EXPECT_EQ(line.PathRuns(), expected);
    // The two ASSERTs guard the indexing of charPath and of the candidate list. A failure leaves
    // this helper only; the calling test goes on with its next case.
    ASSERT_LT(entry, line.state.charCount);
    const cjk::SegmentHypothesis& checked = line.state.hyp.at(line.state.charPath[entry]);
    ASSERT_GT(checked.cand.count, 0);
    EXPECT_EQ(checked.cand.codes[0], code);
    // Distance is checked where the case fixes it, as with the '0' at 1500 made from two brackets;
    // elsewhere the best code is enough.
    if (distance >= 0) {
        EXPECT_EQ(checked.cand.dist[0], distance);
    }
}

// Each case goes through the whole rule order, so a rule that wrongly fires on another rule's line
// shows up here too. Several cases come in pairs that differ in one condition, one where the rule
// acts and one where the path must stay as it was.
TEST(ChineseLineRules, CasesTable) {
    using Runs = std::vector<std::pair<int, int>>;
    // Six narrow strokes of one character.
    std::vector<BoxRect> sixStrokes;
    // Strokes 4 columns wide with 1 empty column between them, ending at column 28: together 29
    // columns by 30 rows, about one Chinese character.
    for (int k = 0; k < 6; ++k) sixStrokes.push_back(RulesBox(k * 5, 29, k * 5 + 3, 0));
    // Columns 29 and 30 are empty, as close as the speck that does join its neighbour in another
    // case. What differs here is that the neighbour already has six boxes.
    sixStrokes.push_back(RulesBox(31, 2, 33, 0));   // a full stop 2 columns on
    // Starts 10 empty columns after the stop, so the six-box character is clearly the nearer
    // neighbour.
    sixStrokes.push_back(RulesBox(44, 29, 73, 0));  // 中
    // Sizes are set against a character of 30 columns. Boxes 48..55 and 58..85 read as one
    // character span 38 columns, and the split needs the narrow box to read as a bracket: 'l'
    // there keeps the merge. Boxes 136..159 and 162..185 span 50 columns and are divided. Pieces
    // 40..51 and 56..69 span exactly 30; they are joined when read as 'I' at 2500 but stay at 900,
    // so reading quality decides, not shape.
    const std::vector<RulesCase> cases = {
        {"brackets side by side are a zero",
         {RulesBox(0, 29, 9, 0), RulesBox(12, 29, 21, 0)},
         {{0, 1, '(', 900}, {1, 1, ')', 900}},
         {},
         Runs{{0, 2}},
         0,
         '0',
         1500},
        {"a closing bracket merged into the next character is split out",
         {RulesBox(0, 29, 9, 0), RulesBox(14, 29, 43, 0), RulesBox(48, 29, 55, 0), RulesBox(58, 29, 85, 0)},
         {{0, 1, kRulesOpen, 800}, {1, 1, kRulesZhong, 500}, {2, 2, kRulesGuo, 900}},
         {{2, 1, kRulesClose, 800}, {3, 1, kRulesGuo, 500}},
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         0,
         kRulesOpen,
         -1},
        {"the merged bracket stays when its tall box reads no bracket",
         {RulesBox(0, 29, 9, 0), RulesBox(14, 29, 43, 0), RulesBox(48, 29, 55, 0), RulesBox(58, 29, 85, 0)},
         {{0, 1, kRulesOpen, 800}, {1, 1, kRulesZhong, 500}, {2, 2, kRulesGuo, 900}},
         {{2, 1, 'l', 800}, {3, 1, kRulesGuo, 500}},
         Runs{{0, 1}, {1, 1}, {2, 2}},
         0,
         kRulesOpen,
         -1},
        {"an opening bracket merged into the character before is split out",
         {RulesBox(0, 29, 29, 0), RulesBox(32, 29, 39, 0), RulesBox(44, 29, 73, 0), RulesBox(78, 29, 85, 0)},
         {{0, 2, kRulesZhong, 900}, {2, 1, kRulesGuo, 500}, {3, 1, ')', 800}},
         {{0, 1, kRulesZhong, 500}, {1, 1, '(', 800}},
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         0,
         kRulesZhong,
         -1},
        {"a Latin-only line measures no Chinese size and its speck and merge stay",
         {RulesBox(0, 29, 17, 0), RulesBox(20, 29, 37, 0), RulesBox(40, 2, 42, 0), RulesBox(44, 29, 61, 0),
          RulesBox(64, 29, 81, 0), RulesBox(84, 29, 95, 0)},
         {{0, 1, 'A', 500}, {1, 1, 'B', 500}, {2, 1, '.', 500}, {3, 1, 'K', 500}, {4, 2, 'H', 900}},
         {},
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}},
         0,
         'A',
         -1},
        {"a full stop 4 columns from both Chinese neighbours stays",
         {RulesBox(0, 29, 29, 0), RulesBox(33, 2, 35, 0), RulesBox(39, 29, 68, 0)},
         {{0, 1, kRulesZhong, 500}, {1, 1, '.', 500}, {2, 1, kRulesGuo, 500}},
         {},
         Runs{{0, 1}, {1, 1}, {2, 1}},
         0,
         kRulesZhong,
         -1},
        {"a speck 2 columns after a Chinese character joins it",
         {RulesBox(0, 29, 29, 0), RulesBox(32, 2, 34, 0), RulesBox(41, 29, 70, 0)},
         {{0, 1, kRulesZhong, 500}, {1, 1, '.', 500}, {2, 1, kRulesGuo, 500}},
         {{0, 2, kRulesZhong, 600}},
         Runs{{0, 2}, {2, 1}},
         0,
         kRulesZhong,
         -1},
        {"a speck beside a six-box character is not merged into seven",
         sixStrokes,
         {{0, 6, kRulesGuo, 500}, {6, 1, '.', 500}, {7, 1, kRulesZhong, 500}},
         {},
         Runs{{0, 6}, {6, 1}, {7, 1}},
         0,
         kRulesGuo,
         -1},
        {"two narrow halves beside a Chinese character become one",
         {RulesBox(0, 29, 29, 0), RulesBox(40, 29, 51, 0), RulesBox(54, 29, 67, 0), RulesBox(78, 29, 107, 0)},
         {{0, 1, kRulesZhong, 500}, {1, 1, kRulesZhong, 1500}, {2, 1, kRulesGuo, 1500}, {3, 1, kRulesGuo, 500}},
         {{1, 2, kRulesGuo, 600}},
         Runs{{0, 1}, {1, 2}, {3, 1}},
         0,
         kRulesZhong,
         -1},
        {"an over-wide merge is divided again",
         {RulesBox(0, 29, 29, 0), RulesBox(34, 29, 63, 0), RulesBox(68, 29, 97, 0), RulesBox(102, 29, 131, 0),
          RulesBox(136, 29, 159, 0), RulesBox(162, 29, 185, 0)},
         {{0, 1, kRulesZhong, 400},
          {1, 1, kRulesZhong, 400},
          {2, 1, kRulesZhong, 400},
          {3, 1, kRulesZhong, 400},
          {4, 2, kRulesGuo, 1500}},
         {{4, 1, kRulesZhong, 400}, {5, 1, kRulesGuo, 400}},
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
         0,
         kRulesZhong,
         -1},
        {"three strokes of 州 read apart are joined with that code",
         {RulesBox(0, 29, 29, 0), RulesBox(40, 29, 45, 0), RulesBox(50, 29, 55, 0), RulesBox(60, 29, 65, 0),
          RulesBox(76, 29, 105, 0)},
         {{0, 1, kRulesZhong, 500}, {1, 1, 'l', 900}, {2, 1, 'l', 900}, {3, 1, 'l', 900}, {4, 1, kRulesGuo, 500}},
         {{1, 3, Nat(0xA67B), 700}},
         Runs{{0, 1}, {1, 3}, {4, 1}},
         1,
         Nat(0xA67B),
         -1},
        {"two narrow pieces read badly as letters are joined into a square character",
         {RulesBox(0, 29, 29, 0), RulesBox(40, 29, 51, 0), RulesBox(56, 29, 69, 0), RulesBox(78, 29, 107, 0)},
         {{0, 1, kRulesZhong, 500}, {1, 1, 'I', 2500}, {2, 1, 'I', 2500}, {3, 1, kRulesGuo, 500}},
         {{1, 2, kRulesGuo, 600}},
         Runs{{0, 1}, {1, 2}, {3, 1}},
         1,
         kRulesGuo,
         -1},
        {"the same pieces read well as letters stay",
         {RulesBox(0, 29, 29, 0), RulesBox(40, 29, 51, 0), RulesBox(56, 29, 69, 0), RulesBox(78, 29, 107, 0)},
         {{0, 1, kRulesZhong, 500}, {1, 1, 'I', 900}, {2, 1, 'I', 900}, {3, 1, kRulesGuo, 500}},
         {{1, 2, kRulesGuo, 600}},
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         1,
         'I',
         -1},
    };
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh line for each case, since the rules rewrite the path and the hypotheses in
        // place. Flow and character set take their defaults: flow 0, Traditional.
        ScriptedLine line(c.boxes);
        // Set before the path is read, because SetReadPath hands charSize to the recogniser for
        // every entry. It matches the 30-row boxes of the table.
        line.state.charSize = 30;
        RulesReadPath(line, c.path, c.readings);
        ApplyLineRules(&line.state);
        ExpectRulesLeft(line, c.expected, c.entry, c.code, c.distance);
        // Every path entry takes at least one box, so more entries than boxes would mean that a
        // split had used a box twice.
        EXPECT_LE(line.state.charCount, line.state.boxCount);
        // Matches the start of the case name, so renaming that case would silently drop these
        // checks. With no Chinese character in the path both Chinese sizes stay 0, while the
        // full-height letters still give a letter height of 30 in spite of the 3-row speck among
        // them.
        if (c.name.rfind("a Latin-only", 0) == 0) {
            EXPECT_EQ(line.state.cjkHeight, 0);
            EXPECT_EQ(line.state.cjkWidth, 0);
            EXPECT_EQ(line.state.letterHeight, 30);
        }
    }
}

// Calls the measuring step alone on a path of known readings. Which size a box counts towards
// depends on the code it was read as, so the path has to be read first.
TEST(ChineseLineRules, MeasuredSizes) {
    // Chinese characters, digits and x-height letters (scaled to full
    // height); a letter lower than the digits is dropped.
    ScriptedLine line({RulesBox(0, 29, 29, 0), RulesBox(34, 29, 63, 0), RulesBox(68, 19, 79, 0),
                       RulesBox(82, 19, 93, 0), RulesBox(96, 14, 107, 0)});
    line.state.charSize = 30;
    // Only path and readings are used here; the remaining fields are fillers.
    RulesCase c{
        "",
        {},
        {{0, 1, kRulesZhong, 500}, {1, 1, kRulesGuo, 500}, {2, 1, '2', 500}, {3, 1, '3', 500}, {4, 1, 'e', 500}},
        {},
        {},
        0,
        0,
        -1};
    RulesReadPath(line, c.path, c.readings);
    MeasureCharacterMetrics(&line.state);
    EXPECT_EQ(line.state.cjkHeight, 30);
    EXPECT_EQ(line.state.cjkWidth, 30);
    // Both digit boxes run from row 0 to row 19 and are 12 columns wide, so the result does not
    // depend on how several digits are combined.
    EXPECT_EQ(line.state.digitHeight, 20);
    EXPECT_EQ(line.state.digitWidth, 12);
    // 'e' 15 high: 15 * 1.33 = 19 < 20.
    EXPECT_EQ(line.state.letterHeight, 0);
    // Dropping the letter height drops the width with it: the 12-column 'e' leaves no letter width
    // behind.
    EXPECT_EQ(line.state.letterWidth, 0);
}

}  // namespace

namespace {

// Both boxes are 30 rows high, 20 and 8 columns wide, and together fill a 30-column square that
// was read as 國. Box 1 reads 'J' at 800 in both passes, so only the reading of box 0 can change
// the outcome.
TEST(ChineseLineRules, SplitWithNeighbour) {
    // A tall '-' 'J' pair read as one character: split only when the box
    // beside the tall box reads one of the named codes.
    const std::vector<BoxRect> boxes = {RulesBox(0, 29, 19, 0), RulesBox(22, 29, 29, 0)};
    // Five slots of which one is used; the rest are zero.
    const uint16_t neighbours[5] = {kRulesZhong, 0, 0, 0, 0};
    for (const bool neighbourReads : {true, false}) {
        SCOPED_TRACE(neighbourReads);
        ScriptedLine line(boxes);
        line.state.charSize = 30;
        RulesCase c{"", {}, {{0, 2, kRulesGuo, 900}}, {{1, 1, 'J', 800}}, {}, 0, 0, -1};
        // 中 is in the neighbour list and 國 is not, at the same distance of 800, so membership in
        // the list is what decides.
        c.readings.emplace_back(0, 1, neighbourReads ? kRulesZhong : kRulesGuo, 800);
        RulesReadPath(line, c.path, c.readings);
        // Tried first, on the still merged entry: with 2 as the last argument the split is refused
        // whatever box 0 reads. The refusal must also leave the path alone, since the next call
        // works on the same entry 0.
        EXPECT_FALSE(SplitEntryAtCodeWithNeighbour(&line.state, 0, 'J', neighbours, kTallShapes, 2));
        EXPECT_EQ(SplitEntryAtCodeWithNeighbour(&line.state, 0, 'J', neighbours, kTallShapes, 1), neighbourReads);
        // A split turns the one entry of two boxes into two entries; a refusal keeps it whole.
        EXPECT_EQ(line.state.charCount, neighbourReads ? 2 : 1);
    }
}

}  // namespace

namespace {

// The later rules, each on its own line: a rule alone after the sizes are
// measured, or the whole rule order (rule null).
struct LaterRuleCase {
    std::string name;
    // Chooses the set the line is read in, through state.simplified and classFlags. The codes of
    // this table are Big5, so its rows pass false.
    bool simplified;
    std::vector<BoxRect> boxes;
    std::vector<std::tuple<int, int, uint16_t, uint16_t>> path;
    std::vector<std::tuple<int, int, uint16_t, uint16_t>> readings;
    // Naming a rule shows that this rule makes the change by itself; null shows that the change
    // also survives the rules before and after it.
    void (*rule)(ChineseLineState*);
    std::vector<std::pair<int, int>> expected;
    int entry;
    uint16_t code;
    int32_t distance;  // -1 not checked
};

TEST(ChineseLineRules, LaterRulesTable) {
    using Runs = std::vector<std::pair<int, int>>;
    // 言 and 舌, the two components, and 話, the character they form, in Big5.
    const uint16_t yan = Nat(0xA8A5), she = Nat(0xA6DE), hua = Nat(0xB8DC);
    // 北 made from 'J' and 'k', 一 from a broken dash, and 勺, the misreading of a comma with a
    // bracket.
    const uint16_t bei = Nat(0xA55F), yi = Nat(0xA440), shao = Nat(0xA463);
    // Full Chinese characters 30 columns wide, 4 empty columns apart. They surround the tested
    // pieces and give the measuring step its Chinese size.
    const BoxRect c0 = RulesBox(0, 29, 29, 0), c1 = RulesBox(34, 29, 63, 0);
    auto cAt = [](int l) { return RulesBox(l, 29, l + 29, 0); };
    // 中 國 x y 中 國: two pieces 68..97 between Chinese characters.
    const std::vector<std::tuple<int, int, uint16_t, uint16_t>> noReadings;
    // The outer characters read at 500 and the two middle pieces at 900, so cases built with this
    // differ only in the codes x and y.
    auto pairLine = [&](uint16_t x, uint16_t y) {
        return std::vector<std::tuple<int, int, uint16_t, uint16_t>>{{0, 1, kRulesZhong, 500}, {1, 1, kRulesGuo, 500},
                                                                     {2, 1, x, 900},           {3, 1, y, 900},
                                                                     {4, 1, kRulesZhong, 500}, {5, 1, kRulesGuo, 500}};
    };
    // The middle pieces are 12 and 16 columns wide with 2 empty columns between them, so their
    // union 68..97 is exactly 30 columns, and it keeps the usual 4 empty columns on either side.
    const std::vector<BoxRect> pairBoxes = {c0,       c1,      RulesBox(68, 29, 79, 0), RulesBox(82, 29, 97, 0),
                                            cAt(102), cAt(136)};
    // Where a case has no further readings, the joined code is not in the script and has to come
    // from the rule: 話 and 'w' are expected at 1500. Letter case matters, since 'J' 'k' becomes 北
    // but 'J' 'K' stays. The doubtful run has four pieces of 14 columns; grouped in twos they give
    // 68..97 and 100..129, each 30 wide. The comma and bracket taken for 勺 differ in height, 9
    // rows against 30.
    const std::vector<LaterRuleCase> cases = {
        {"言 then 舌 read apart are 話 at the forced distance",
         false,
         {c0, c1, RulesBox(68, 29, 92, 0), RulesBox(95, 29, 119, 0), cAt(124), cAt(158)},
         {{0, 1, kRulesZhong, 500},
          {1, 1, kRulesGuo, 500},
          {2, 1, yan, 900},
          {3, 1, she, 900},
          {4, 1, kRulesZhong, 500},
          {5, 1, kRulesGuo, 500}},
         noReadings,
         nullptr,
         Runs{{0, 1}, {1, 1}, {2, 2}, {4, 1}, {5, 1}},
         2,
         hua,
         1500},
        {"'J' then 'k' between Chinese characters is 北", false, pairBoxes, pairLine('J', 'k'), noReadings,
         MergeComponentPairs, Runs{{0, 1}, {1, 1}, {2, 2}, {4, 1}, {5, 1}}, 2, bei, -1},
        {"'J' then 'K' stays two letters", false, pairBoxes, pairLine('J', 'K'), noReadings, MergeComponentPairs,
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, 2, 'J', -1},
        {"'V' then 'v' is 'w'", false, pairBoxes, pairLine('V', 'v'), noReadings, MergeComponentPairs,
         Runs{{0, 1}, {1, 1}, {2, 2}, {4, 1}, {5, 1}}, 2, 'w', 1500},
        {"two flat middle pieces beside Chinese characters are one dash read 一 first",
         false,
         {c0, c1, cAt(68), RulesBox(104, 16, 113, 13), RulesBox(115, 16, 124, 13), cAt(130), cAt(164)},
         {{0, 1, kRulesZhong, 500},
          {1, 1, kRulesGuo, 500},
          {2, 1, kRulesZhong, 500},
          {3, 1, '-', 900},
          {4, 1, '-', 900},
          {5, 1, kRulesGuo, 500},
          {6, 1, kRulesZhong, 500}},
         noReadings,
         nullptr,
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 1}, {6, 1}},
         3,
         yi,
         -1},
        {"a lone flat piece stays",
         false,
         {c0, c1, cAt(68), RulesBox(104, 16, 113, 13), cAt(120), cAt(154)},
         {{0, 1, kRulesZhong, 500},
          {1, 1, kRulesGuo, 500},
          {2, 1, kRulesZhong, 500},
          {3, 1, '-', 900},
          {4, 1, kRulesGuo, 500},
          {5, 1, kRulesZhong, 500}},
         noReadings,
         nullptr,
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
         3,
         '-',
         -1},
        {"narrow neighbours read poorly, as wide as a Chinese character, are one",
         false,
         pairBoxes,
         {{0, 1, kRulesZhong, 500},
          {1, 1, kRulesGuo, 500},
          {2, 1, 'l', 2500},
          {3, 1, 'l', 2500},
          {4, 1, kRulesZhong, 500},
          {5, 1, kRulesGuo, 500}},
         {{2, 2, kRulesGuo, 700}},
         MergeToCharacterWidth,
         Runs{{0, 1}, {1, 1}, {2, 2}, {4, 1}, {5, 1}},
         2,
         kRulesGuo,
         -1},
        {"the same pieces read well as letters beside a third are a Latin word and stay",
         false,
         {c0, RulesBox(52, 29, 63, 0), RulesBox(68, 29, 79, 0), RulesBox(82, 29, 97, 0), cAt(102), cAt(136)},
         {{0, 1, kRulesZhong, 500},
          {1, 1, 'i', 900},
          {2, 1, 'l', 900},
          {3, 1, 'l', 900},
          {4, 1, kRulesZhong, 500},
          {5, 1, kRulesGuo, 500}},
         {{2, 2, kRulesGuo, 700}},
         MergeToCharacterWidth,
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
         2,
         'l',
         -1},
        {"a doubtful run regroups into boxes as wide as a Chinese character",
         false,
         {c0, c1, RulesBox(68, 29, 81, 0), RulesBox(84, 29, 97, 0), RulesBox(100, 29, 113, 0),
          RulesBox(116, 29, 129, 0), cAt(134), cAt(168)},
         {{0, 1, kRulesZhong, 500},
          {1, 1, kRulesGuo, 500},
          {2, 1, 'l', 2500},
          {3, 1, '1', 2500},
          {4, 1, 'l', 2500},
          {5, 1, '1', 2500},
          {6, 1, kRulesZhong, 500},
          {7, 1, kRulesGuo, 500}},
         {{2, 2, kRulesGuo, 700}, {4, 2, kRulesGuo, 700}},
         RegroupDoubtfulRuns,
         Runs{{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 1}, {7, 1}},
         3,
         kRulesGuo,
         -1},
        {"勺 of a comma and a closing bracket is split",
         false,
         {c0, c1, RulesBox(68, 8, 75, 0), RulesBox(78, 29, 85, 0), cAt(90)},
         {{0, 1, kRulesZhong, 500}, {1, 1, kRulesGuo, 500}, {2, 2, shao, 900}, {4, 1, kRulesZhong, 500}},
         {{2, 1, Nat(0xA141), 800}, {3, 1, kRulesClose, 800}},
         SplitHookMisreadings,
         Runs{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}},
         3,
         kRulesClose,
         -1},
        {"a square line of three pieces is one character",
         false,
         {RulesBox(0, 29, 8, 0), RulesBox(11, 29, 19, 0), RulesBox(22, 29, 29, 0)},
         {{0, 1, '1', 900}, {1, 1, '1', 900}, {2, 1, '1', 900}},
         {{0, 3, Nat(0xA474), 700}},
         nullptr,
         Runs{{0, 3}},
         0,
         Nat(0xA474),
         -1},
    };
    for (const LaterRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line(c.boxes, 0, c.simplified);
        line.state.charSize = 30;
        RulesReadPath(line, c.path, c.readings);
        if (c.rule == nullptr) {
            ApplyLineRules(&line.state);
        } else {
            // Fills the Chinese, digit and letter sizes of the state from the path just read, so
            // it comes after RulesReadPath and before the rule. ApplyLineRules needs no such call:
            // the Latin-only case finds the sizes measured after it.
            MeasureCharacterMetrics(&line.state);
            c.rule(&line.state);
        }
        ExpectRulesLeft(line, c.expected, c.entry, c.code, c.distance);
    }
}

TEST(ChineseLineRules, SquareLineOfSevenBoxesStays) {
    // Seven pieces would make a character of seven boxes: refused.
    std::vector<BoxRect> boxes;
    std::vector<std::tuple<int, int, uint16_t, uint16_t>> path;
    for (int k = 0; k < 7; ++k) {
        // Pieces 3 columns wide with 1 empty column between them end at column 26, so the line is
        // 27 by 30, nearly as square as the three-piece line that does become one character. The
        // number of boxes is what differs.
        boxes.push_back(RulesBox(4 * k, 29, 4 * k + 2, 0));
        path.emplace_back(k, 1, '1', 900);
    }
    ScriptedLine line(boxes);
    line.state.charSize = 30;
    chinesetest::SetReadPath(line, path);
    ApplyLineRules(&line.state);
    // One entry for each box means that nothing was joined, not even a part of the line.
    EXPECT_EQ(line.state.charCount, 7);
}

// Checks the code table against its own readable text: each row's UTF-8 text must spell the first
// component, the alternative first if there is one, the second component and the result, in that
// order.
TEST(ChineseLineRules, ComponentPairCodesSpellTheirRows) {
    tools::IconvDecoder big5("BIG5"), gb("GB2312"), utf8("UTF-8");
    ASSERT_TRUE(big5.ok() && gb.ok() && utf8.ok());
    for (const ComponentPair& p : kComponentPairs) {
        SCOPED_TRACE(p.text);
        std::vector<uint16_t> codes = {p.first};
        // Zero means the row has no alternative, and its text is then one character shorter.
        // Pushing the zero would shift every later comparison by one.
        if (p.firstOther != 0) codes.push_back(p.firstOther);
        codes.push_back(p.second);
        codes.push_back(p.result);
        const std::vector<uint32_t> spelled = utf8.decode(p.text);
        // Has to stop the test on a mismatch, because the loop below indexes spelled by the
        // positions of codes.
        ASSERT_EQ(spelled.size(), codes.size());
        for (size_t k = 0; k < codes.size(); ++k) {
            // The table holds national codes with the lead byte high, unlike the engine codes of
            // the scripted lines: 0xA8A5 becomes the bytes A8 A5, which is 言 in Big5.
            const std::string bytes = {static_cast<char>(codes[k] >> 8), static_cast<char>(codes[k] & 0xFF)};
            // The row's own flag picks the decoder, since the same two bytes mean different
            // characters in GB2312 and Big5. The position is printed on failure to show which code
            // of the row is wrong.
            EXPECT_EQ((p.simplified ? gb : big5).decode(bytes), std::vector<uint32_t>{spelled[k]}) << k;
        }
    }
}

}  // namespace

namespace {

TEST(ChineseNumerals, OneTableForUnicodeAndBothSets) {
    // One to nine in Unicode and, through iconv, in Big5 and GB; ten counts
    // in Unicode only (the document line breaks), 中 nowhere.
    tools::IconvEncoder big5("BIG5"), gb("GB2312");
    ASSERT_TRUE(big5.ok() && gb.ok());
    // Packs an encoded character with its lead byte high, so the bytes A4 40 of 一 give 0xA440. The
    // casts to uint8_t matter where char is signed: A4 would otherwise be widened as a negative
    // number. Anything but two bytes gives 0.
    auto national = [](const std::string& bytes) {
        return bytes.size() == 2
                   ? static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]))
                   : uint16_t{0};
    };
    // 一 to 九 in order of value.
    const uint32_t numerals[] = {0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
    for (const uint32_t u : numerals) {
        SCOPED_TRACE(u);
        // One argument asks about a Unicode value, two about a national code with the set chosen
        // by the flag.
        EXPECT_TRUE(IsChineseNumeral(static_cast<uint16_t>(u)));
        EXPECT_TRUE(IsChineseNumeral(national(big5.encode(u)), false));
        EXPECT_TRUE(IsChineseNumeral(national(gb.encode(u)), true));
        // The flag has to select the set: 一 is A440 in Big5 but D2BB in GB, so a Big5 code looked
        // up as GB must not count.
        EXPECT_FALSE(IsChineseNumeral(national(big5.encode(u)), true));
    }
    // 十, accepted as Unicode and, on the next line, refused as a Big5 code.
    EXPECT_TRUE(IsChineseNumeral(uint16_t{0x5341}));
    EXPECT_FALSE(IsChineseNumeral(national(big5.encode(0x5341)), false));
    // 中 is an ordinary character, so this would catch a lookup that accepts any Chinese code.
    EXPECT_FALSE(IsChineseNumeral(uint16_t{0x4E2D}));
    EXPECT_FALSE(IsChineseNumeral(national(gb.encode(0x4E2D)), true));
}

}  // namespace
