// The fixes of single characters by their neighbours, on small scripted
// lines, and the fix table's codes against the characters it names.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chinese_line_fixture.h"
#include "iconv_decode.h"
#include "modules/chinese/chinese_context_fixes.h"
#include "modules/chinese/chinese_line.h"

using namespace engine;
using namespace engine::chinese;
using chinesetest::Nat;
using chinesetest::ScriptedLine;

namespace {

// Edges are inclusive and y grows upwards, so top is the larger number: FixBox(34, 29, 39, 22) is
// 6 wide and 8 high. The casts are there because braces refuse to narrow an int to int16_t.
BoxRect FixBox(int l, int t, int r, int b) {
    return BoxRect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}
// 30 x 30 pixels standing on y 0, the same 30 that the test gives as charSize, cjkWidth and
// cjkHeight.
BoxRect FixChar(int left) {
    return FixBox(left, 29, left + 29, 0);
}

// codes and expected follow boxes by index. seconds may stay empty, but must not be longer than
// codes, because its index also goes into charPath.
struct FixCase {
    std::string name;
    bool simplified;
    std::vector<BoxRect> boxes;
    std::vector<uint16_t> codes;    // one entry a box
    std::vector<uint16_t> seconds;  // second candidates (0 none)
    std::vector<uint16_t> expected;
};

TEST(ChineseContextFixes, CasesTable) {
    const uint16_t zhong = Nat(0xA4A4), guo = Nat(0xB0EA);
    const uint16_t gbWen = Nat(0xCECA), gbJian = Nat(0xBCE4), gbTi = Nat(0xCCE2), gbZhong = Nat(0xD6D0);
    const uint16_t yi = Nat(0xA440), er = Nat(0xA447);
    const std::vector<BoxRect> three = {FixChar(0), FixBox(34, 29, 45, 0), FixChar(50)};
    // Several changes are paired with a close line that must stay. The 一 that changes is 30 wide
    // and 21 high, the flat one 4 high; the 二 read as '=' is 9 high, the one that stays 24.
    const std::vector<FixCase> cases = {
        {"'r' and 'J' between Chinese characters are corner brackets",
         false,
         {FixChar(0), FixBox(34, 29, 45, 0), FixChar(50), FixChar(84), FixBox(118, 29, 129, 0), FixChar(134)},
         {zhong, 'r', guo, zhong, 'J', guo},
         {},
         {zhong, Nat(0xA175), guo, zhong, Nat(0xA176), guo}},
        {"'r' after a Latin letter and before one stays",
         false,
         {FixBox(0, 29, 11, 0), FixBox(14, 29, 25, 0), FixBox(28, 29, 39, 0)},
         {'a', 'r', 'e'},
         {},
         {'a', 'r', 'e'}},
        {"a comma level with the previous top is an apostrophe",
         false,
         {FixChar(0), FixBox(34, 29, 39, 22), FixChar(44)},
         {zhong, ',', guo},
         {},
         {zhong, '\'', guo}},
        {"a raised full-width comma is an apostrophe too",
         false,
         {FixChar(0), FixBox(34, 29, 39, 22), FixChar(44)},
         {zhong, Nat(0xA141), guo},
         {},
         {zhong, '\'', guo}},
        {"an apostrophe on the baseline is a comma",
         false,
         {FixChar(0), FixBox(34, 7, 39, 0), FixChar(44)},
         {zhong, '\'', guo},
         {},
         {zhong, ',', guo}},
        {"GB 间 before 题 is 问", true, three, {gbJian, gbTi, gbZhong}, {}, {gbWen, gbTi, gbZhong}},
        {"GB 问 before 题 stays", true, three, {gbWen, gbTi, gbZhong}, {}, {gbWen, gbTi, gbZhong}},
        {"a 一 two thirds as high as wide takes its second candidate",
         false,
         {FixChar(0), FixBox(34, 20, 63, 0), FixChar(68)},
         {zhong, yi, guo},
         {0, er, 0},
         {zhong, er, guo}},
        {"a flat 一 stays",
         false,
         {FixChar(0), FixBox(34, 16, 63, 13), FixChar(68)},
         {zhong, yi, guo},
         {0, er, 0},
         {zhong, yi, guo}},
        {"a low 二 is '='",
         false,
         {FixChar(0), FixBox(34, 18, 53, 10), FixChar(58)},
         {zhong, er, guo},
         {},
         {zhong, '=', guo}},
        {"a full-height 二 stays",
         false,
         {FixChar(0), FixBox(34, 26, 63, 3), FixChar(68)},
         {zhong, er, guo},
         {},
         {zhong, er, guo}},
    };
    for (const FixCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line(c.boxes, 0, c.simplified);
        line.state.charSize = 30;
        std::vector<std::tuple<int, int, uint16_t, uint16_t>> path;
        for (size_t k = 0; k < c.codes.size(); ++k) path.emplace_back(static_cast<int>(k), 1, c.codes[k], 800);
        chinesetest::SetReadPath(line, path);
        // Runs after SetReadPath because it reaches the hypotheses through charPath. A 0 leaves
        // that character with its first candidate alone.
        for (size_t k = 0; k < c.seconds.size(); ++k) {
            if (c.seconds[k] == 0) continue;
            CandidateList& list = line.state.hyp.at(line.state.charPath[k]).cand;
            list.codes[1] = c.seconds[k];
            // 900 ranks behind the 800 given to the first candidate, so the list stays ordered
            // from best to worst.
            list.dist[1] = 900;
            list.count = 2;
        }
        // Set by hand, since no measuring stage runs before the pass here.
        line.state.cjkHeight = 30;
        line.state.cjkWidth = 30;
        FixCharactersByContext(&line.state);
        std::vector<uint16_t> got;
        // Reads charCount after the pass, so a character lost or added would also fail the
        // comparison, by length.
        for (int k = 0; k < line.state.charCount; ++k)
            got.push_back(line.state.hyp.at(line.state.charPath[k]).cand.codes[0]);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ChineseContextFixes, TableCodesSpellTheirRows) {
    tools::IconvDecoder big5("BIG5"), gb("GB2312"), utf8("UTF-8");
    ASSERT_TRUE(big5.ok() && gb.ok() && utf8.ok());
    int rows = 0;
    for (const ContextFixRow& r : kContextFixRows) {
        ++rows;
        for (int set = 0; set < 2; ++set) {
            SCOPED_TRACE(std::to_string(r.row) + (set == 0 ? " Big5 " : " GB ") + r.text[set]);
            std::vector<uint16_t> codes;
            // Single-byte codes and zero slots are skipped, as the row's text spells just the
            // two-byte ones. The order x, result, context must match the order of the characters
            // in that text.
            for (uint16_t c : r.x[set])
                if (c > 255) codes.push_back(c);
            if (r.result[set] > 255) codes.push_back(r.result[set]);
            for (uint16_t c : r.context[set])
                if (c > 255) codes.push_back(c);
            const std::vector<uint32_t> spelled = utf8.decode(r.text[set]);
            // Fatal on purpose: the loop below indexes spelled by the positions of codes.
            ASSERT_EQ(spelled.size(), codes.size());
            for (size_t k = 0; k < codes.size(); ++k) {
                // The table holds national codes, lead byte in the high half, unlike engine codes:
                // 0xBCE4 gives the bytes BC E4, which GB2312 decodes to 间.
                const std::string bytes = {static_cast<char>(codes[k] >> 8), static_cast<char>(codes[k] & 0xFF)};
                EXPECT_EQ((set == 1 ? gb : big5).decode(bytes), std::vector<uint32_t>{spelled[k]}) << k;
            }
            // A row of one set names nothing of the other.
            const bool inSet = (r.sets & (set == 0 ? kFixBig5 : kFixGb)) != 0;
            if (!inSet) {
                EXPECT_EQ(r.x[set][0], 0);
            }
        }
    }
    // Pins the table's size, so a row added or removed needs this number changed; an empty table
    // would otherwise pass unnoticed.
    EXPECT_EQ(rows, 27);
}

}  // namespace
