// The scan-eye line: direction bytes, the rotation trial of CJK lines and
// the 16-bit character list.

#include <gtest/gtest.h>

#include <vector>

#include "api/line/scan_line.h"
#include "base/scoped_injection.h"
#include "line_fixture.h"

namespace {

using engine::CharCandidate;
using engine::LayoutNode;
using linedriver_test::FakeModuleScope;
using linedriver_test::TestImage;
using linedriver_test::TestTree;

// Distances the fake CJK recogniser gives at rotation 0 and at a quarter
// turn; codes it writes.
uint16_t g_distUpright = 0, g_distTurned = 0;
// The code the fake writes for every character. The default is a CJK ideograph that is not
// rotation-neutral, so a trial with it is decided by the distances.
uint16_t g_code = 0x4E2D;
// Rotation of each call to the fake, in order, so a test can tell a single reading from a trial of
// two.
std::vector<int16_t> g_rotations;

// Stands in for the CJK recogniser: it fills the first candidate of every character on the line
// with the set code and a distance that depends only on whether the line is turned.
int FakeCjk(engine::LayoutTree*, LayoutNode* line, const engine::RecogModeOptions&, int16_t, int16_t rotation, int16_t,
            engine::BITMAPPTR) {
    g_rotations.push_back(rotation);
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
        c->cand.codes[0] = g_code;
        c->cand.dist[0] = rotation == 0 ? g_distUpright : g_distTurned;
    }
    return 1;
}

// The globals outlive a test, so they are set back here; the distances are not, and a test that
// depends on them sets them itself.
struct ScanLine : ::testing::Test {
    void SetUp() override {
        g_rotations.clear();
        g_code = 0x4E2D;
    }
    engine::ScopedInjection cjk{engine::SetCjkLineRecognizer, FakeCjk};
    TestImage image = TestImage::Blank(200, 60);
};

// The smaller distance is the surer reading. The low digit 3 of the direction leaves the flow open
// and so starts the trial; the high digit, the hand, decides what a turned result is called: 3 for
// 0x13 and 1 for 0x23.
TEST_F(ScanLine, TrialKeepsTheSurerReading) {
    struct Case {
        uint16_t upright, turned;
        uint16_t code;
        uint8_t direction;
        uint8_t chosen;
    };
    const Case cases[] = {
        {700, 650, 0x4E2D, 0x13, 3},  // the turned reading is surer
        {650, 650, 0x4E2D, 0x13, 0},  // ties keep upright
        {700, 650, 0x4E2D, 0x23, 1},
        {700, 650, 0x40A4, 0x13, 0},  // only rotation-neutral characters: upright
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.upright << "/" << c.turned << " " << int(c.direction));
        g_distUpright = c.upright;
        g_distTurned = c.turned;
        g_code = c.code;
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"abc", 10, 20, engine::kFlowUndecided);
        // Taken before the reading so that any node the trial adds to the tree and does not give
        // back shows up as a difference.
        const int32_t live = t.tree.live;
        CharCandidate records[8];
        uint8_t direction = c.direction;
        EXPECT_EQ(engine::RecogScanLine(&t.tree, line, 0x1001, records, 8, &direction, image.record), 1);
        // direction is both input and output: the flow code goes in and the chosen rotation comes
        // out.
        EXPECT_EQ(direction, c.chosen);
        EXPECT_EQ(t.tree.live, live);
        // The line has three characters, so the record after them must carry the end mark.
        EXPECT_EQ(records[3].left, -1);
    }
}

TEST_F(ScanLine, DirectReadingsAndTheList) {
    TestTree t;
    LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"ab");
    CharCandidate records[8];
    uint8_t direction = 0x21;  // Japanese, left hand, vertical: one quarter turn, no trial
    EXPECT_EQ(engine::RecogScanLine(&t.tree, line, 0x1003, records, 8, &direction, image.record), 0);
    EXPECT_EQ(direction, 1);
    // Exactly one call, at rotation 1; a trial would have logged two rotations.
    EXPECT_EQ(g_rotations, std::vector<int16_t>{1});

    FakeModuleScope module;
    linedriver_test::FakeModule::Get().entries = {{'o', 3, 0, 8, 0, 19}};
    direction = 0x12;  // English: direction 0 on return
    EXPECT_EQ(engine::RecogScanLine(&t.tree, line, 0x1005, records, 8, &direction, image.record), 0);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(records[0].codes[0], 'o');

    // The list of the component tree's first line.
    engine::CCNodeTree cc;
    ASSERT_EQ(engine::CCNodeTree::Init(&cc, 64, 16), 1);
    LayoutNode* group = engine::CCNodeTree::InsertGroup(&cc, nullptr, nullptr, {0, 59, 199, 0}, 0);
    LayoutNode* ccLine = engine::CCNodeTree::InsertLine(&cc, group, nullptr, nullptr, {10, 39, 60, 20}, 0);
    engine::CCNodeTree::InsertChar(&cc, ccLine, nullptr, nullptr, {10, 39, 20, 20}, 0);
    engine::OcrParams params;
    // The high byte is the language code plus one, so code 5 is stored as 0x0600.
    params.modeWord = static_cast<uint16_t>(6 << 8);  // code 5
    std::vector<uint16_t> list(32, 0x5555);
    direction = 0x12;
    EXPECT_EQ(engine::RecogCCTreeLines(&image.record, &cc, params, &direction, 0, list.data(), 32), 0);
    // Tree rows count from the bottom and list rows from the top, so in the 60-row image row 39
    // becomes 20 and row 20 becomes 39. The right edge is 18 and not the tree character's 20, so
    // the box comes from the reading. The 1 is the number of candidates, followed by the code.
    const std::vector<uint16_t> expected = {10, 60 - 1 - 39, 18, 60 - 1 - 20, 1, 'o', 0xFFFF};
    EXPECT_EQ(std::vector<uint16_t>(list.begin(), list.begin() + 7), expected);
    // The call must close the language family it opened; the same is checked below for the call
    // that fails.
    EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English));

    // A character of one candidate takes 6 units, which a capacity of 7
    // cannot give beside the end unit; 8 can.
    list.assign(32, 0x5555);
    EXPECT_EQ(engine::RecogCCTreeLines(&image.record, &cc, params, &direction, 0, list.data(), 8), 0);
    EXPECT_EQ(list[6], 0xFFFF);
    // The list still holds the previous result, which starts with 10, so an end unit in first
    // place must have been written by this call.
    EXPECT_EQ(engine::RecogCCTreeLines(&image.record, &cc, params, &direction, 0, list.data(), 7), 0);
    EXPECT_EQ(list[0], 0xFFFF);
    engine::CCNodeTree empty;
    ASSERT_EQ(engine::CCNodeTree::Init(&empty, 8, 8), 1);
    // A tree without lines is an error of its own, not an empty list with status 0.
    EXPECT_EQ(engine::RecogCCTreeLines(&image.record, &empty, params, &direction, 0, list.data(), 32), -3);
    EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English));
    engine::CCNodeTree::Free(&empty);
    engine::CCNodeTree::Free(&cc);
}

// Neutrality depends on the language code as well as the character: 0x40A4 counts for code 1 but
// not for 2, and 'O' for code 2 but not for 5.
TEST(RotationNeutral, Tables) {
    EXPECT_EQ(engine::IsRotationNeutralCode(1, 0x40A4), 1);
    EXPECT_EQ(engine::IsRotationNeutralCode(2, 0x40A4), 0);
    EXPECT_EQ(engine::IsRotationNeutralCode(2, 'O'), 1);
    EXPECT_EQ(engine::IsRotationNeutralCode(3, 0xEA88), 1);
    EXPECT_EQ(engine::IsRotationNeutralCode(4, 'l'), 1);
    EXPECT_EQ(engine::IsRotationNeutralCode(4, 0xE9EC), 1);
    EXPECT_EQ(engine::IsRotationNeutralCode(5, 'O'), 0);
}

}  // namespace
