// Block assembly on hand-built group lists: row joins, line measurements,
// the paragraph threshold, line-break decisions and the rewrite into running
// text.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "api/document/block_text.h"
#include "api/document/line_breaks.h"
#include "base/utf8_convert.h"

namespace engine {
namespace {

// Language codes, with the running-text bit of a document call.
constexpr uint32_t kAssemble = 0x80000;
// The flag is bit 19 and the language codes 1 to 5 sit in the low three bits, so the OR keeps both
// readable: this one is 0x80001.
constexpr uint32_t kTraditional = 1 | kAssemble;
constexpr uint32_t kSimplified = 2 | kAssemble;
constexpr uint32_t kJapanese = 3 | kAssemble;
constexpr uint32_t kKorean = 4 | kAssemble;
constexpr uint32_t kEnglish = 5 | kAssemble;

using Line = std::vector<CharCandidate>;

// Builds one recognised character with a single candidate. Boxes here count rows downwards (top is
// less than bottom) and all four edges are inclusive. The count of 1 matters: the same field holds
// -1 or -2 in a mark, so a character record must keep a count that cannot be read as either.
CharCandidate Char(int32_t left, int32_t top, int32_t right, int32_t bottom, char16_t code) {
    CharCandidate r{};
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    r.count = 1;
    r.codes[0] = code;
    return r;
}

// Characters side by side, each w x h, `pitch` apart.
Line Row(std::u16string_view text, int32_t left, int32_t top, int32_t w = 20, int32_t h = 30, int32_t pitch = 24) {
    // The defaults leave 4 blank columns between characters: "ab" at left 0 gives columns 0-19 and
    // 24-43. One record is made per UTF-16 unit, so a text with surrogate pairs would be split
    // into two records per character.
    Line line;
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t x = left + static_cast<int32_t>(i) * pitch;
        line.push_back(Char(x, top, x + w - 1, top + h - 1, text[i]));
    }
    return line;
}

// Characters top to bottom.
Line Column(std::u16string_view text, int32_t left, int32_t top, int32_t w = 30, int32_t h = 30, int32_t pitch = 32) {
    // With the defaults, three characters from row 0 fill rows 0-29, 32-61 and 64-93. The vertical
    // cases below rely on this when they place a second column at 94 plus a distance.
    Line line;
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t y = top + static_cast<int32_t>(i) * pitch;
        line.push_back(Char(left, y, left + w - 1, y + h - 1, text[i]));
    }
    return line;
}

// The group list of the lines: each line closed by a mark holding its box,
// the last mark ending the list; `capacity` records (0: room to spare).
std::vector<CharCandidate> GroupList(const std::vector<Line>& lines, int32_t capacity = 0) {
    // Lays the lines out in one flat array, which is the form the assembly edits in place. The
    // size of the returned vector is the capacity the callers pass on, so it decides how many
    // records the assembly may add.
    std::vector<CharCandidate> list;
    for (size_t i = 0; i < lines.size(); ++i) {
        CharCandidate mark{};
        // left and top start high so that the first record lowers them, while right and bottom
        // start at 0 from the value initialisation. A line without records would therefore get an
        // inverted box.
        mark.left = mark.top = 32767;
        for (const CharCandidate& r : lines[i]) {
            list.push_back(r);
            mark.left = std::min(mark.left, r.left);
            mark.top = std::min(mark.top, r.top);
            mark.right = std::max(mark.right, r.right);
            mark.bottom = std::max(mark.bottom, r.bottom);
        }
        // The mark type lives in an unsigned 16-bit field, so -1 and -2 are stored as 65535 and
        // 65534 and have to be cast back to int16_t before they are compared.
        mark.count = static_cast<uint16_t>(i + 1 == lines.size() ? -2 : -1);
        list.push_back(mark);
    }
    // By default there is one spare record per line, enough for a space or line feed each, and 4
    // more. An explicit capacity smaller than the list would cut records off, the list end
    // included.
    const size_t size = capacity > 0 ? static_cast<size_t>(capacity) : list.size() + lines.size() + 4;
    // The spare records are zeroed. Their count of 0 is neither mark, so a reader that misses the
    // list end would run through them as characters.
    list.resize(size, CharCandidate{});
    return list;
}

// The list as text: codes, '|' for a line end, '#' for the list end.
std::string Text(const std::vector<CharCandidate>& list) {
    // Reads only up to the first -2 mark, so leftovers behind the list end do not show. A list
    // without that mark returns a text ending in ")", which makes both the full comparisons and
    // the checks for a final '#' fail.
    std::string out;
    for (const CharCandidate& r : list) {
        const int16_t count = static_cast<int16_t>(r.count);
        if (count == -2) return out + "#";
        if (count == -1) {
            out += "|";
            continue;
        }
        uint8_t bytes[4];
        // A single UTF-16 unit needs at most three bytes in UTF-8, so the buffer of four is
        // enough.
        const int n = EncodeUtf8Unit(bytes, r.codes[0]);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return out + "(no list end)";
}

// Rows of English letters 30 high whose blank gaps are `gaps`.
std::vector<Line> StackedRows(std::u16string_view text, const std::vector<int32_t>& gaps) {
    // Gives one row more than there are gaps. A gap is the next top minus this bottom: the first
    // row covers 100-129, so a gap of 10 puts the next top at 139.
    std::vector<Line> lines;
    int32_t top = 100;
    lines.push_back(Row(text, 0, top));
    for (int32_t g : gaps) {
        top += 29 + g;  // the next top is g rows below this bottom
        lines.push_back(Row(text, 0, top));
    }
    return lines;
}

// Runs the whole assembly in place and returns the rewritten list as text. The return code is
// checked with EXPECT because the ASSERT macros need a function returning void.
std::string Assembled(uint32_t mode, const std::vector<Line>& lines, int32_t capacity = 0) {
    std::vector<CharCandidate> list = GroupList(lines, capacity);
    EXPECT_EQ(AssembleBlockText(mode, list.data(), static_cast<int32_t>(list.size())), 0);
    return Text(list);
}

// Whole-block cases: the text the assembly makes of a block.
struct AssemblyCase {
    // Also becomes the test's name suffix, so it must be unique in the suite and free of spaces
    // and punctuation.
    const char* name;
    uint32_t mode;
    std::vector<Line> lines;
    // Written in the notation of Text. A space or "\n" in front of '|' is a record the assembly
    // added before the line's mark, while "a|b" means the lines run on with nothing between them.
    std::string expected;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AssemblyCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const AssemblyCase& c, std::ostream* os) {
    *os << c.name;
}

class BlockAssembly : public testing::TestWithParam<AssemblyCase> {};

// Uses the default capacity, so these cases test the line-break decisions with room to spare; the
// cut at a full list has its own test below.
TEST_P(BlockAssembly, MakesRunningText) {
    const AssemblyCase& c = GetParam();
    EXPECT_EQ(Assembled(c.mode, c.lines), c.expected);
}

// CJK poem lines: five characters, a comma, five characters.
std::vector<Line> PoemLines() {
    // Four identical lines of 11 characters, each 350 columns wide, with tops 40 apart. The equal
    // shape lets the language alone decide: simplified Chinese keeps the line feeds, Japanese
    // joins the same lines.
    std::vector<Line> lines;
    for (int32_t i = 0; i < 4; ++i) lines.push_back(Row(u"春眠不觉晓，处处闻啼鸟", 0, 100 + 40 * i, 30, 30, 32));
    return lines;
}

// CJK rows of the given lengths, all starting at the left margin.
std::vector<Line> CjkRows(const std::vector<int>& lengths) {
    // The text has 10 characters and substr clips longer requests, so lengths above 10 would
    // quietly give 10. The lengths set the right edges: 10 characters end at column 317, 6 at
    // column 189, which makes a block look even or ragged.
    static const std::u16string kText = u"甲乙丙丁戊己庚辛壬癸";
    std::vector<Line> lines;
    for (size_t i = 0; i < lengths.size(); ++i) {
        lines.push_back(Row(std::u16string_view(kText).substr(0, static_cast<size_t>(lengths[i])), 0,
                            100 + 40 * static_cast<int32_t>(i), 30, 30, 32));
    }
    return lines;
}

// CJK columns of the given lengths, read right to left, tops aligned.
std::vector<Line> CjkColumns(const std::vector<int>& lengths) {
    // Each column is 30 wide and starts 40 to the left of the one before, leaving 10 blank
    // columns. The lengths only move the bottoms, the vertical counterpart of the right edges in
    // CjkRows.
    static const std::u16string kText = u"甲乙丙丁戊己庚辛壬癸";
    std::vector<Line> lines;
    for (size_t i = 0; i < lengths.size(); ++i) {
        lines.push_back(Column(std::u16string_view(kText).substr(0, static_cast<size_t>(lengths[i])),
                               500 - 40 * static_cast<int32_t>(i), 0));
    }
    return lines;
}

// A 10 x 10 box under a row whose characters are 30 high and end at row 129. The code is a Latin
// o, so turning it into a full stop depends on its size, its standing alone and the language.
const CharCandidate kSmallO = Char(0, 140, 9, 149, u'o');

// Many cases come in pairs that differ in one condition, so a change in a single rule shows up as
// one failing half: a hyphen before a letter or a digit, items marked by numbers or letters, a
// column continued after 40 or 70 rows. Pieces of one row lose the mark between them in English
// ("ab cd") but keep it in Korean ("가나 |다라"). Every expected text ends in "\n#", since the block's
// last line gets a line feed whatever the language.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockAssembly,
    testing::Values(
        AssemblyCase{"OneLineGetsLineFeed", kEnglish, {Row(u"abc", 0, 100)}, "abc\n#"},
        AssemblyCase{"OneLineCjkGetsLineFeed", kTraditional, {Row(u"中文", 0, 100, 30, 30, 32)}, "中文\n#"},
        AssemblyCase{"RowPiecesJoinedWithSpace", kEnglish, {Row(u"ab", 0, 100), Row(u"cd", 200, 100)}, "ab cd\n#"},
        AssemblyCase{
            "EnglishLinesGetSpace", kEnglish, {Row(u"one two", 0, 100), Row(u"six", 0, 140)}, "one two |six\n#"},
        AssemblyCase{
            "HyphenDroppedAndWordJoined", kEnglish, {Row(u"exam-", 0, 100), Row(u"ple", 0, 140)}, "exam|ple\n#"},
        AssemblyCase{"HyphenBeforeDigitKept", kEnglish, {Row(u"exam-", 0, 100), Row(u"42", 0, 140)}, "exam- |42\n#"},
        AssemblyCase{"NumberedItemsKeepLineFeed",
                     kEnglish,
                     {Row(u"1. abc", 0, 100), Row(u"2. def", 0, 140)},
                     "1. abc\n|2. def\n#"},
        AssemblyCase{
            "LetteredItemsJoined", kEnglish, {Row(u"a. abc", 0, 100), Row(u"b. def", 0, 140)}, "a. abc |b. def\n#"},
        AssemblyCase{
            "KoreanSameRowGetsSpace", kKorean, {Row(u"가나", 0, 100), Row(u"다라", 200, 100)}, "가나 |다라\n#"},
        AssemblyCase{"KoreanSameRowFarApartGetsSpace",
                     kKorean,
                     {Row(u"가나", 0, 100), Row(u"다라", 2000, 100)},
                     "가나 |다라\n#"},
        AssemblyCase{"JapaneseLettersAcrossLineEndGetSpace",
                     kJapanese,
                     {Row(u"中文字中文字ab", 0, 100, 30, 30, 32), Row(u"cd中文字中文", 0, 140, 30, 30, 32)},
                     "中文字中文字ab |cd中文字中文\n#"},
        AssemblyCase{"ChineseLinesJoinDirectly",
                     kTraditional,
                     {Row(u"中文字中文字中", 0, 100, 30, 30, 32), Row(u"中文字中文", 0, 140, 30, 30, 32)},
                     "中文字中文字中|中文字中文\n#"},
        AssemblyCase{"KoreanLinesGetSpace",
                     kKorean,
                     {Row(u"가나다라마바", 0, 100), Row(u"사아자차카", 0, 140)},
                     "가나다라마바 |사아자차카\n#"},
        // CJK line (30) over a Latin line: 20 high still reads as the same
        // text, 15 high does not.
        AssemblyCase{"MixedScriptHeightsContinue",
                     kTraditional,
                     {Row(u"中文字中文字中", 0, 100, 30, 30, 32), Row(u"abcdefgh", 0, 140, 14, 20, 16)},
                     "中文字中文字中|abcdefgh\n#"},
        AssemblyCase{"MixedScriptHeightsTooFarApart",
                     kTraditional,
                     {Row(u"中文字中文字中", 0, 100, 30, 30, 32), Row(u"abcdefgh", 0, 140, 10, 15, 12)},
                     "中文字中文字中\n|abcdefgh\n#"},
        AssemblyCase{"LoneSmallOBecomesFullStop",
                     kTraditional,
                     {Row(u"中文字中文字中", 0, 100, 30, 30, 32), {kSmallO}},
                     "中文字中文字中|。\n#"},
        AssemblyCase{"LoneSmallOStaysInEnglish", kEnglish, {Row(u"abcdefg", 0, 100), {kSmallO}}, "abcdefg\n|o\n#"},
        AssemblyCase{"VerticalLoneSmallOBecomesFullStop",
                     kTraditional,
                     {Column(u"中文字中文", 500, 0), {Char(470, 0, 479, 9, u'O')}},
                     "中文字中文|。\n#"},
        AssemblyCase{"VerticalOneColumnNearJoined",
                     kTraditional,
                     {Column(u"中文字", 500, 0), Column(u"中文", 500, 94 + 40)},
                     "中文字|中文\n#"},
        AssemblyCase{"VerticalOneColumnFarGetsSpace",
                     kTraditional,
                     {Column(u"中文字", 500, 0), Column(u"中文", 500, 94 + 70)},
                     "中文字 |中文\n#"},
        AssemblyCase{"VerticalNumberedItemsKeepLineFeed",
                     kTraditional,
                     {Column(u"一、甲乙丙", 500, 0), Column(u"二、丁戊己", 460, 0)},
                     "一、甲乙丙\n|二、丁戊己\n#"},
        AssemblyCase{"VerticalColumnsJoinDirectly",
                     kTraditional,
                     {Column(u"甲乙丙丁戊", 500, 0), Column(u"己庚辛壬癸", 460, 0)},
                     "甲乙丙丁戊|己庚辛壬癸\n#"},
        AssemblyCase{
            "PoemLinesKeepLineFeeds", kSimplified, PoemLines(),
            "春眠不觉晓，处处闻啼鸟\n|春眠不觉晓，处处闻啼鸟\n|春眠不觉晓，处处闻啼鸟\n|春眠不觉晓，处处闻啼鸟\n#"},
        AssemblyCase{"PoemTestOnlyForChinese", kJapanese, PoemLines(),
                     "春眠不觉晓，处处闻啼鸟|春眠不觉晓，处处闻啼鸟|春眠不觉晓，处处闻啼鸟|春眠不觉晓，处处闻啼鸟\n#"},
        AssemblyCase{"ListOfRaggedLinesKeepsLineFeeds", kTraditional, CjkRows({10, 6, 9, 5, 8}),
                     "甲乙丙丁戊己庚辛壬癸\n|甲乙丙丁戊己\n|甲乙丙丁戊己庚辛壬\n|甲乙丙丁戊\n|甲乙丙丁戊己庚辛\n#"},
        AssemblyCase{"ParagraphOfEvenLinesJoined", kTraditional, CjkRows({10, 10, 10, 6}),
                     "甲乙丙丁戊己庚辛壬癸|甲乙丙丁戊己庚辛壬癸|甲乙丙丁戊己庚辛壬癸|甲乙丙丁戊己\n#"},
        AssemblyCase{"VerticalListOfRaggedColumnsKeepsLineFeeds", kTraditional, CjkColumns({7, 4, 6, 3, 10}),
                     "甲乙丙丁戊己庚\n|甲乙丙丁\n|甲乙丙丁戊己\n|甲乙丙\n|甲乙丙丁戊己庚辛壬癸\n#"},
        AssemblyCase{"ParagraphGapBreaksLine", kEnglish, StackedRows(u"abcdef", {10, 10, 10, 40}),
                     "abcdef |abcdef |abcdef |abcdef\n|abcdef\n#"}),
    [](const testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.name); });

// Calls only the measuring step, which already joins the pieces of a row but adds no line feeds;
// hence the expected texts end in "#" without "\n".
TEST(BlockAssemblyMeasure, RowPiecesJoinInPlace) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::string joined;
    };
    const Case cases[] = {
        {"two pieces", {Row(u"ab", 0, 100), Row(u"cd", 200, 100)}, "ab cd#"},
        {"three pieces and a row below",
         {Row(u"ab", 0, 100), Row(u"cd", 200, 100), Row(u"ef", 400, 100), Row(u"gh", 0, 140)},
         "ab cd ef|gh#"},
        // One tall record is no piece of the row beside it.
        {"tall single record", {{Char(0, 90, 19, 139, u'x')}, Row(u"cd", 200, 100)}, "x|cd#"},
    };
    for (const Case& c : cases) {
        std::vector<CharCandidate> list = GroupList(c.lines);
        const std::string before = Text(list);
        BlockLines lines;
        ASSERT_EQ(MeasureBlockLines(kEnglish, list.data(), static_cast<int32_t>(list.size()), &lines), 0) << c.name;
        EXPECT_EQ(Text(list), c.joined) << c.name;
        // The space takes over the record of the removed mark, so nothing has to be shifted and
        // the length stays the same: "ab|cd#" becomes "ab cd#", six characters each.
        EXPECT_EQ(Text(list).size(), before.size()) << c.name;
    }
    // The joined line's mark covers the pieces; the space spans the cut.
    std::vector<CharCandidate> list = GroupList({Row(u"ab", 0, 100), Row(u"cd", 200, 100, 20, 40)});
    BlockLines lines;
    ASSERT_EQ(MeasureBlockLines(kEnglish, list.data(), static_cast<int32_t>(list.size()), &lines), 0);
    // One line must remain after the join, and the lookup through markIndex[0] below depends on
    // it. The records are now a, b, space, c, d, mark.
    ASSERT_EQ(lines.table.n, 1);
    const CharCandidate& space = list[2];
    EXPECT_EQ(space.codes[0], 32);
    // The space shares its edge columns with its neighbours: b covers 24-43 and c starts at 200.
    // Its rows cover both pieces, down to 139 because the second is 40 high.
    EXPECT_EQ(space.left, 43);
    EXPECT_EQ(space.right, 200);
    EXPECT_EQ(space.top, 100);
    EXPECT_EQ(space.bottom, 139);
    const CharCandidate& mark = list[lines.table.markIndex[0]];
    EXPECT_EQ(static_cast<int16_t>(mark.count), -2);
    EXPECT_EQ(mark.left, 0);
    // d starts at 200 + 24 and is 20 wide, so its last column is 243.
    EXPECT_EQ(mark.right, 243);
    EXPECT_EQ(mark.bottom, 139);
}

// Each expected height differs from what a plain mean over the line would give where a record is
// left out. With the dash of 10 rows the mean would be (30 + 10 + 30) / 3 = 23, with the small
// mark (3 x 30 + 10) / 4 = 25. The last two cases share one line of heights 30, 20 and 20: its
// mean is 23, and only the CJK mode lifts it to 30.
TEST(BlockAssemblyMeasure, TypicalLineHeight) {
    struct Case {
        const char* name;
        uint32_t mode;
        Line line;
        int32_t height;
    };
    const Case cases[] = {
        {"narrow records", kEnglish, Row(u"abcd", 0, 100), 30},
        {"wide dash left out",
         kEnglish,
         {Char(0, 100, 19, 129, 'a'), Char(30, 110, 109, 119, '='), Char(120, 100, 139, 129, 'b')},
         30},
        {"all wide records: their mean", kEnglish, {Char(0, 100, 99, 119, 'm'), Char(110, 100, 209, 139, 'w')}, 30},
        {"small marks left out of the second pass",
         kEnglish,
         {Char(0, 100, 19, 129, 'a'), Char(30, 100, 49, 129, 'b'), Char(60, 100, 79, 129, 'c'),
          Char(90, 120, 99, 129, '.')},
         30},
        {"spaces only", kEnglish, {Char(0, 100, 19, 129, ' '), Char(30, 100, 49, 129, ' ')}, 0},
        {"CJK height raises a mixed line",
         kTraditional,
         {Char(0, 100, 29, 129, u'中'), Char(40, 110, 53, 129, 'a'), Char(60, 110, 73, 129, 'b')},
         30},
        {"no raise outside CJK",
         kEnglish,
         {Char(0, 100, 29, 129, u'中'), Char(40, 110, 53, 129, 'a'), Char(60, 110, 73, 129, 'b')},
         23},
    };
    for (const Case& c : cases) {
        std::vector<CharCandidate> list = GroupList({c.line});
        BlockLines lines;
        ASSERT_EQ(MeasureBlockLines(c.mode, list.data(), static_cast<int32_t>(list.size()), &lines), 0) << c.name;
        EXPECT_EQ(lines.table.height[0], c.height) << c.name;
    }
}

// The same rows as the ParagraphGapBreaksLine case, here checked at the level of the measurements:
// the threshold of 25 lies between the ordinary gaps of 10 and the paragraph gap of 40.
TEST(BlockAssemblyMeasure, GapsAndParagraphThreshold) {
    std::vector<CharCandidate> list = GroupList(StackedRows(u"abcdef", {10, 10, 10, 40}));
    BlockLines lines;
    ASSERT_EQ(MeasureBlockLines(kEnglish, list.data(), static_cast<int32_t>(list.size()), &lines), 0);
    const BlockLineTable& t = lines.table;
    ASSERT_EQ(t.n, 5);
    // gap[i] belongs to lines i and i + 1, so five lines fill only four entries.
    EXPECT_EQ(std::vector<int32_t>(t.gap, t.gap + 4), (std::vector<int32_t>{10, 10, 10, 40}));
    EXPECT_EQ(std::vector<int32_t>(t.height, t.height + 5), (std::vector<int32_t>(5, 30)));
    // g = 17, small 11, middle 40: x = 25, inside 22..44.
    EXPECT_EQ(t.threshold, 25);
    EXPECT_FALSE(t.vertical);
    EXPECT_EQ(t.blockBox.left, 0);
    EXPECT_EQ(t.blockBox.top, 100);
    // Four steps of 29 plus the gaps (10 + 10 + 10 + 40 = 70) lead to the last top at 286, and 29
    // more to its inclusive bottom at 315.
    EXPECT_EQ(t.blockBox.bottom, 100 + 4 * 29 + 70 + 29);
}

TEST(BlockAssemblyMeasure, GapMeasuredPerSegmentOfOverlap) {
    // Two halves of the upper line end 10 rows apart; the lower line is flat.
    // Over 300 pixels the halves are measured apart (2 segments: 30 and 20),
    // over 100 pixels in one segment (the lower bottom: 20).
    struct Case {
        int32_t width;
        int32_t gap;
    };
    // The wide pair gives the mean of its two segments, (30 + 20) / 2 = 25. In the narrow pair the
    // lower of the two bottoms counts for the whole width: 130 - 110 = 20.
    for (const Case c : {Case{300, 25}, Case{100, 20}}) {
        const int32_t half = c.width / 2;
        const Line upper = {Char(0, 71, half - 1, 100, 'a'), Char(half + 10, 81, c.width - 1, 110, 'b')};
        const Line lower = {Char(0, 130, half - 1, 159, 'c'), Char(half + 10, 130, c.width - 1, 159, 'd')};
        std::vector<CharCandidate> list = GroupList({upper, lower});
        BlockLines lines;
        ASSERT_EQ(MeasureBlockLines(kEnglish, list.data(), static_cast<int32_t>(list.size()), &lines), 0);
        EXPECT_EQ(lines.table.gap[0], c.gap) << c.width;
    }
}

// The flow is a strict majority vote of the lines. A column of three is 30 wide and 94 tall, a row
// of three the reverse, so two against one is vertical and a tie stays horizontal.
TEST(BlockAssemblyMeasure, FlowOfCjkBlocks) {
    struct Case {
        const char* name;
        uint32_t mode;
        std::vector<Line> lines;
        bool vertical;
    };
    const Case cases[] = {
        {"more tall than wide",
         kTraditional,
         {Column(u"甲乙丙", 500, 0), Column(u"甲乙丙", 460, 0), Row(u"甲乙丙", 0, 200, 30, 30, 32)},
         true},
        {"as many tall as wide", kTraditional, {Column(u"甲乙丙", 500, 0), Row(u"甲乙丙", 0, 200, 30, 30, 32)}, false},
        {"never outside CJK", kEnglish, {Column(u"abc", 500, 0), Column(u"abc", 460, 0)}, false},
    };
    for (const Case& c : cases) {
        std::vector<CharCandidate> list = GroupList(c.lines);
        BlockLines lines;
        ASSERT_EQ(MeasureBlockLines(c.mode, list.data(), static_cast<int32_t>(list.size()), &lines), 0) << c.name;
        EXPECT_EQ(lines.table.vertical, c.vertical) << c.name;
    }
}

// A full list must still end in a mark, so the last characters give way to it. The Korean mode
// keeps the two pieces on row 100 as separate lines, which leaves two marks to fit in.
TEST(BlockAssemblyRewrite, CutAtCapacity) {
    // Capacity 10: two lines of 4 with their marks fill it. The first line
    // gets its space; the second keeps 3 records and no line feed, and its
    // mark ends the list.
    EXPECT_EQ(Assembled(kKorean, {Row(u"가나다라", 0, 100), Row(u"마바사아", 200, 100)}, 10), "가나다라 |마바사#");
    // One slot more: the second line loses no record but its line feed.
    EXPECT_EQ(Assembled(kKorean, {Row(u"가나다라", 0, 100), Row(u"마바사아", 200, 100)}, 11), "가나다라 |마바사아#");
    // The smallest capacity without loss: four characters, one added record and a mark for each
    // line make 2 x 6 = 12.
    EXPECT_EQ(Assembled(kKorean, {Row(u"가나다라", 0, 100), Row(u"마바사아", 200, 100)}, 12), "가나다라 |마바사아\n#");
}

// Lines past the measuring limit must not be dropped: they are copied behind the measured ones
// without a space or line feed of their own.
TEST(BlockAssemblyRewrite, LinesBeyondTheMeasuredOnesCarriedOver) {
    std::vector<Line> rows;
    for (int32_t i = 0; i < kBlockMaxLines + 3; ++i) rows.push_back(Row(u"ab", 0, 100 + 40 * i));
    // A line takes three records, two characters and a mark. Twice that leaves room for the added
    // ones, so the capacity cannot be what stops the rewriting.
    std::vector<CharCandidate> list = GroupList(rows, 2 * 3 * (kBlockMaxLines + 3));
    ASSERT_EQ(AssembleBlockText(kEnglish, list.data(), static_cast<int32_t>(list.size())), 0);
    std::string expected;
    for (int32_t i = 0; i + 1 < kBlockMaxLines; ++i) expected += "ab |";
    // The last measured line is treated as the end of the block and gets the line feed; the three
    // lines after it keep just their marks.
    expected += "ab\n|ab|ab|ab#";
    EXPECT_EQ(Text(list), expected);
}

TEST(BlockAssemblyRewrite, MalformedListsEndInsideCapacity) {
    // No list end: the last line end becomes one, inside the capacity.
    std::vector<CharCandidate> list = GroupList({Row(u"ab", 0, 100), Row(u"cd", 0, 140)}, 6);
    // The six records fill the capacity exactly and index 5 is the closing mark, so after this
    // change no list end is left to stop a scan.
    list[5].count = static_cast<uint16_t>(-1);
    ASSERT_EQ(AssembleBlockText(kEnglish, list.data(), 6), 0);
    // The first line takes four of the six records with its added space and mark. Two remain, one
    // for c and one for the mark that ends the list.
    EXPECT_EQ(Text(list), "ab |c#");
    // Boxes at the ends of the 32-bit range are measured without overflow.
    const Line huge = {Char(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 'a'), Char(0, 0, 1, 1, 'b')};
    // The width of such a box, INT32_MAX - INT32_MIN, does not fit in 32 bits, so measuring has to
    // use a wider type or clamp.
    list = GroupList({huge, Row(u"cd", 0, 140), huge});
    ASSERT_EQ(AssembleBlockText(kTraditional, list.data(), static_cast<int32_t>(list.size())), 0);
    EXPECT_EQ(Text(list).back(), '#');
    // Runs on the list the first call left behind, so the English path gets the extreme boxes as
    // well as an already rewritten list. Only a proper list end is demanded, not a particular
    // text.
    ASSERT_EQ(AssembleBlockText(kEnglish, list.data(), static_cast<int32_t>(list.size())), 0);
    EXPECT_EQ(Text(list).back(), '#');
}

// A list that starts with its end mark is valid input: the call returns 0 and adds no line feed,
// as there is no line to close.
TEST(BlockAssemblyRewrite, ListWithoutLineLeftAlone) {
    std::vector<CharCandidate> list(4);
    list[0].count = static_cast<uint16_t>(-2);
    EXPECT_EQ(AssembleBlockText(kEnglish, list.data(), 4), 0);
    EXPECT_EQ(Text(list), "#");
    // A null list is the failing case and returns -1, unlike the empty list above.
    EXPECT_EQ(AssembleBlockText(kEnglish, nullptr, 4), -1);
}

}  // namespace
}  // namespace engine
