// The phrase-record and candidate-list writers over a whole line tree.

#include <gtest/gtest.h>

#include <vector>

#include "api/line/phrase_records.h"
#include "line_fixture.h"

namespace {

using engine::CharCandidate;
using engine::LayoutNode;
using linedriver_test::TestImage;
using linedriver_test::TestTree;

TEST(PhraseRecords, TwoLinesAndTheirLayout) {
    TestImage image = TestImage::Blank(200, 80);
    TestTree t;
    LayoutNode* group = t.AddGroup({0, 79, 199, 0});
    // The fixture's characters stand 12 columns apart, each 10 wide and 20 high, with rows counted
    // from the bottom. "abd" at column 10 and row 50 therefore covers columns 10 to 43 and rows 50
    // to 69.
    t.AddTextLine(group, u"abd", 10, 50);
    t.AddTextLine(group, u"defgh", 10, 20);
    std::vector<uint16_t> out(64, 0x5555);
    ASSERT_EQ(engine::WritePhraseRecords({}, &t.tree, 0, out.data(), 64, image.record), 0);
    // A record is left, top, right, bottom, the text, 0 and 0xFFFF; 0xFFFE closes the list. Rows
    // are turned top-down as height - 1 - row, so row 69 of 80 becomes 10. The two lines take 9 +
    // 11 units and the end mark one, 21 in all.
    const std::vector<uint16_t> expected = {10,  80 - 1 - 69, 43,  80 - 1 - 50, 'a', 'b',         'd',
                                            0,   0xFFFF,      10,  80 - 1 - 39, 67,  80 - 1 - 20, 'd',
                                            'e', 'f',         'g', 'h',         0,   0xFFFF,      0xFFFE};
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 21), expected);
    // One group, two lines and eight characters make 11, so writing the records left the node
    // count as it was.
    EXPECT_EQ(t.tree.live, 11);
}

TEST(PhraseRecords, CapacityLimits) {
    TestImage image = TestImage::Blank(200, 80);
    TestTree t;
    LayoutNode* group = t.AddGroup({0, 79, 199, 0});
    t.AddTextLine(group, u"abd", 10, 50);
    t.AddTextLine(group, u"de", 10, 20);
    struct Case {
        int32_t capacity;
        std::vector<uint16_t> text;  // unit 4 on, when a record was written
        size_t end;                  // index of the list end
    };
    // A record with one character needs 4 + 1 + 2 units and the list end one more, so 8 is the
    // least that holds text. At 7 just the list end is written, at 8 the text is cut to "a", and
    // at 10 "abd" fills the buffer exactly.
    const Case cases[] = {
        {7, {}, 0},
        {8, {'a', 0, 0xFFFF, 0xFFFE}, 7},
        {10, {'a', 'b', 'd', 0, 0xFFFF, 0xFFFE}, 9},  // the first line cut, no later line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // The extra unit past the stated capacity is a guard that must keep its 0x5555.
        std::vector<uint16_t> out(static_cast<size_t>(c.capacity) + 1, 0x5555);
        ASSERT_EQ(engine::WritePhraseRecords({}, &t.tree, 0, out.data(), c.capacity, image.record), 0);
        EXPECT_EQ(out[c.end], 0xFFFE);
        if (!c.text.empty()) {
            EXPECT_EQ(std::vector<uint16_t>(out.begin() + 4, out.begin() + 4 + static_cast<long>(c.text.size())),
                      c.text);
        }
        EXPECT_EQ(out[static_cast<size_t>(c.capacity)], 0x5555);
    }
    // Without a tree and with room for a single unit the call fails with -1 and leaves the buffer
    // as it was.
    uint16_t untouched = 0x5555;
    EXPECT_EQ(engine::WritePhraseRecords({}, nullptr, 0, &untouched, 1, image.record), -1);
    EXPECT_EQ(untouched, 0x5555);
}

TEST(PhraseRecords, Mapping) {
    // Flag 1 halves work coordinates, rounding down, before the origin is added: 41 gives 20 + 100
    // = 120, and 31 gives 15 + 50 = 65.
    const engine::WorkImagePlacement doubled{100, 50, 1};
    EXPECT_EQ(engine::MapWorkX(doubled, 41), 120);
    EXPECT_EQ(engine::MapWorkY(doubled, 10), 55);
    EXPECT_EQ(engine::MapWorkX(doubled, 60), 130);
    EXPECT_EQ(engine::MapWorkY(doubled, 31), 65);
    // Neither 0 nor -1 counts as doubled, so the origin is added to the unchanged coordinate.
    for (int32_t flag : {0, -1}) {
        const engine::WorkImagePlacement shifted{100, 50, flag};
        EXPECT_EQ(engine::MapWorkX(shifted, 41), 141);
        EXPECT_EQ(engine::MapWorkY(shifted, 31), 81);
    }
    TestTree t;
    LayoutNode* group = t.AddGroup({0, 79, 199, 0});
    LayoutNode* vertical = t.AddLine(group, {0, 79, 20, 0}, engine::kFlowVertical);
    LayoutNode* horizontal = t.AddLine(group, {0, 20, 79, 0});
    // The line's own flow decides between bits 0x1000 and 0x2000, whatever the caller set; the low
    // bits 0x0005 pass through.
    EXPECT_EQ(engine::LineModeMask(0x1005, vertical), 0x2005u);
    EXPECT_EQ(engine::LineModeMask(0x3005, horizontal), 0x1005u);
}

TEST(PhraseRecords, EmptyLineRecord) {
    TestImage image = TestImage::Blank(200, 80);
    TestTree t;
    t.AddTextLine(t.AddGroup({0, 79, 199, 0}), u"");
    uint16_t out[16];
    ASSERT_EQ(engine::WritePhraseRecords({0, 0, 0}, &t.tree, 0, out, 16, image.record), 0);
    // A line without characters still gets a complete record, but its box is inverted: left and
    // top hold the int16 maximum, right and bottom 0.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[5], 0xFFFF);
    EXPECT_EQ(out[6], 0xFFFE);
}

TEST(CandidateList, MarksAndCapacity) {
    TestImage image = TestImage::Blank(400, 80);
    {
        TestTree t;
        LayoutNode* group = t.AddGroup({0, 79, 399, 0});
        t.AddTextLine(group, u"ab", 10, 50);
        t.AddTextLine(group, u"d", 10, 20);
        CharCandidate out[16];
        ASSERT_EQ(engine::WriteCandidateList({5, 7, 0}, &t.tree, 0, out, 16, image.record), 0);
        EXPECT_EQ(out[0].codes[0], 'a');
        EXPECT_EQ(out[0].left, 15);
        EXPECT_EQ(out[0].top, 80 - 1 - 69 + 7);
        // The line-end mark takes a record of its own and carries the box of the whole line,
        // shifted by the placement like the characters. The count is unsigned, so -1 has to be
        // cast before the comparison.
        EXPECT_EQ(out[2].count, static_cast<uint16_t>(-1));
        EXPECT_EQ(out[2].left, 15);
        EXPECT_EQ(out[2].right, 10 + 12 + 9 + 5);
        EXPECT_EQ(out[3].codes[0], 'd');
        EXPECT_EQ(out[4].count, static_cast<uint16_t>(-2));
    }
    {
        // 20 characters in 10 records: records 0-8 and the mark, made the list end.
        TestTree t;
        t.AddTextLine(t.AddGroup({0, 79, 399, 0}), u"abcdefghijklmnopqrst", 10, 20);
        t.AddTextLine(t.tree.firstGroup, u"uv", 10, 50);
        // Ten records are offered and the eleventh is the guard.
        std::vector<CharCandidate> out(11);
        out[10].count = 999;
        ASSERT_EQ(engine::WriteCandidateList({}, &t.tree, 0, out.data(), 10, image.record), 0);
        EXPECT_EQ(out[8].codes[0], 'i');
        EXPECT_EQ(out[9].count, static_cast<uint16_t>(-2));
        EXPECT_EQ(out[10].count, 999);
    }
    {
        // No line: -4 and an empty list.
        TestTree t;
        t.AddGroup({0, 79, 399, 0});
        CharCandidate out[4];
        EXPECT_EQ(engine::WriteCandidateList({}, &t.tree, 0, out, 4, image.record), -4);
        EXPECT_EQ(out[0].count, static_cast<uint16_t>(-2));
    }
}

}  // namespace
