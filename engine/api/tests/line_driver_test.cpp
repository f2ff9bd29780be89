// The text-line driver: path choice, work copies, the text and record
// writers and their limits, reversed lines, and the line-number entries.

#include <gtest/gtest.h>

#include <vector>

#include "api/line/line_driver.h"
#include "base/code_table.h"
#include "base/ocr_cancel.h"
#include "base/scoped_injection.h"
#include "line_fixture.h"

namespace {

using engine::CharCandidate;
using engine::LayoutNode;
using linedriver_test::FakeModule;
using linedriver_test::FakeModuleScope;
using linedriver_test::TestImage;
using linedriver_test::TestTree;
using linedriver_test::Text;

int g_cjkCalls = 0;
// Stands in for the CJK recogniser and changes the line it is handed in place, so that line must
// have at least one character. The write also shows whether the driver passes a copy: done to the
// caller's own line, it would alter the tree dump.
int FakeCjk(engine::LayoutTree*, LayoutNode* line, const engine::RecogModeOptions&, int16_t, int16_t, int16_t,
            engine::BITMAPPTR) {
    ++g_cjkCalls;
    line->child->cand.codes[0] = 'Z';
    return 1;
}

struct CjkScope {
    engine::ScopedInjection cjk{engine::SetCjkLineRecognizer, FakeCjk};
    CjkScope() { g_cjkCalls = 0; }
};

TEST(LineDriver, MaskChoosesPath) {
    FakeModuleScope module;
    CjkScope cjk;
    TestImage image = TestImage::Blank(200, 60);
    struct Case {
        // The low bits choose the path: code 0 calls no recogniser, 5 the language module, 1 the
        // CJK recogniser. Bit 18, the one difference between 0x1001 and 0x41001, adds a module
        // reading to the CJK one.
        uint32_t mask;
        int status;
        std::u16string text;
        int moduleCalls;
        int cjkCalls;
    };
    // The fake module reads "ok"; the fake CJK recogniser turns the first
    // character into 'Z'; code 0 writes the characters as they are; the mixed
    // path finds Latin letters in "Zbd" and takes the module's reading.
    const Case cases[] = {
        {0x0, 0, u"abd", 0, 0},
        {0x1005, 0, u"ok", 1, 0},
        {0x1001, 0, u"Zbd", 0, 1},
        {0x41001, 0, u"ok", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        TestTree t;
        LayoutNode* group = t.AddGroup({0, 59, 199, 0});
        LayoutNode* line = t.AddTextLine(group, u"abd");
        const std::string before = t.Dump();
        FakeModule::Get().Reset();
        FakeModule::Get().entries = {{'o', 3, 0, 8, 0, 19}, {'k', 4, 12, 20, 0, 19}};
        g_cjkCalls = 0;
        uint16_t text[32] = {0xAAAA};
        EXPECT_EQ(engine::RecogLineToText(&t.tree, line, c.mask, text, 32, image.record), c.status);
        if (c.status == 0) {
            EXPECT_EQ(Text(text), c.text);
        }
        EXPECT_EQ(FakeModule::Get().calls, c.moduleCalls);
        EXPECT_EQ(g_cjkCalls, c.cjkCalls);
        if (c.moduleCalls > 0) {
            EXPECT_EQ(FakeModule::Get().classFlags, 7);
            EXPECT_EQ(FakeModule::Get().languageIndex, 1);
        }
        EXPECT_EQ(t.Dump(), before) << "the caller's tree must be left as it was";
        // One group, one line and three characters: nodes taken for work copies must be back in
        // the pool when the call returns.
        EXPECT_EQ(t.tree.live, 5);
    }
}

TEST(LineDriver, WorkLineCopiesTheLineInFrontOfTheFirstGroup) {
    TestTree t;
    LayoutNode* group = t.AddGroup({0, 59, 199, 0});
    group->mark = 77;
    LayoutNode* line = t.AddTextLine(group, u"xy");
    line->state = 5;
    LayoutNode* copy = engine::MakeWorkLine(&t.tree, line);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(t.tree.firstGroup, copy->parent);
    EXPECT_EQ(copy->parent->next, group);
    EXPECT_EQ(copy->parent->mark, 77);
    EXPECT_EQ(copy->state, 5);
    ASSERT_NE(copy->child, nullptr);
    EXPECT_EQ(copy->child->cand.codes[0], 'x');
    EXPECT_EQ(engine::FindLineByIndex(&t.tree, 0), copy);
    EXPECT_EQ(engine::FindLineByIndex(&t.tree, 1), line);
    EXPECT_EQ(engine::FindLineByIndex(&t.tree, 2), nullptr);
    EXPECT_EQ(engine::MakeWorkLine(&t.tree, nullptr), nullptr);

    // A pool without room for the group or the line gives no copy and
    // leaves nothing behind.
    for (uint32_t room : {0u, 1u}) {
        // The five nodes are the group, the line and its three characters. With room 0 the copy's
        // group cannot be made; with room 1 the group fits but the line does not, so the group has
        // to be given back for live to stay at 5.
        TestTree small(5 + room);
        LayoutNode* g = small.AddGroup({0, 59, 199, 0});
        LayoutNode* l = small.AddTextLine(g, u"abd");
        const int32_t live = small.tree.live;
        EXPECT_EQ(engine::MakeWorkLine(&small.tree, l), nullptr);
        EXPECT_EQ(small.tree.live, live);
    }
}

TEST(LineDriver, TextLimits) {
    TestImage image = TestImage::Blank(200, 60);
    struct Case {
        std::u16string line;
        int32_t size;
        int status;
    };
    // The text needs more than its own bytes and an end mark: "abd" takes 3 bytes, fails with a
    // limit of 4 and passes from 5 on.
    const Case cases[] = {
        {u"a", 1, -4},                     // the first byte reaches the limit
        {u"", 1, 0},                       // an empty line fits
        {u"abd", 3, -4}, {u"abd", 4, -4},  // exactly limit - 1 bytes still fails
        {u"abd", 5, 0},  {u"abd", 0, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), c.line);
        // Each unit starts non-zero, so the end of the text has to come from the call. The buffer
        // keeps 8 units while the limit passed varies from 0 to 5.
        std::vector<uint16_t> text(8, 0xAAAA);
        EXPECT_EQ(engine::RecogLineToText(&t.tree, line, 0, text.data(), c.size, image.record), c.status);
        if (c.status == 0) {
            EXPECT_EQ(Text(text.data()), c.line);
        }
        // Checked for the failing limits too: a text that does not fit must still release the work
        // copy.
        EXPECT_EQ(t.tree.live, 2 + static_cast<int32_t>(c.line.size()));
    }
    TestTree t;
    uint16_t text[4];
    EXPECT_EQ(engine::RecogLineToText(&t.tree, nullptr, 0, text, 4, image.record), -3);
}

TEST(LineDriver, BytesAndTextOfDoubleByteAndHighCodes) {
    engine::RecogModeOptions options;
    engine::DecodeRecogMode(0, &options);
    TestTree t;
    LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"a");
    // The low byte of a double-byte code is its lead byte and is written first: 0xA4B1 becomes
    // 0xB1, 0xA4. With the "a" before it the line takes three bytes, and the end mark lands in
    // bytes[3].
    t.AddChar(line, {40, 39, 49, 20}, 0xA4B1);
    uint8_t bytes[8] = {};
    EXPECT_EQ(engine::WriteLineBytes(line, options, bytes, 8), 1);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(bytes[1], 0xB1);
    EXPECT_EQ(bytes[2], 0xA4);
    EXPECT_EQ(bytes[3], 0);
    // The double-byte code cut after its lead byte: the lead byte is wiped.
    EXPECT_EQ(engine::WriteLineBytes(line, options, bytes, 3), 0);
    EXPECT_EQ(bytes[0], 'a');
    // The buffer was not cleared between the calls, so bytes[1] held 0xB1 from the first one; a
    // zero here shows that the cut really writes an end mark in place of the lead byte.
    EXPECT_EQ(bytes[1], 0);

    // A single-byte code of 0x80 or above ending a line of a code below 5
    // is read as the character it is, not paired with the end of the string.
    TestTree u;
    LayoutNode* high = u.AddTextLine(u.AddGroup({0, 59, 199, 0}), u"ab");
    u.AddChar(high, {60, 39, 69, 20}, 0xE9);
    TestImage image = TestImage::Blank(200, 60);
    uint16_t text[8];
    ASSERT_EQ(engine::RecogLineToText(&u.tree, high, 0, text, 8, image.record), 0);
    EXPECT_EQ(text[2], engine::CodeToUnicode(0xE9, 0, 0));
    EXPECT_EQ(text[3], 0);
}

TEST(LineDriver, ReversedLinesAndCandidateBoxes) {
    TestImage image = TestImage::Blank(200, 60);
    struct Case {
        uint16_t flow;
        uint32_t rotation;
        std::u16string text;
    };
    // The rotation goes into bits 14 and 15 of the mask, so 3 becomes 0xC000. Horizontal lines are
    // reversed for 2 and 3, vertical ones for 1 but not for 3, and a line of undecided flow keeps
    // the tree's order even for 2.
    const Case cases[] = {
        {engine::kFlowHorizontal, 0, u"abd"}, {engine::kFlowHorizontal, 2, u"dba"},
        {engine::kFlowHorizontal, 3, u"dba"}, {engine::kFlowVertical, 3, u"abd"},
        {engine::kFlowVertical, 1, u"dba"},   {engine::kFlowUndecided, 2, u"abd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flow << "/" << c.rotation);
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"abd", 10, 20, c.flow);
        uint16_t text[8];
        ASSERT_EQ(engine::RecogLineToText(&t.tree, line, c.rotation << 14, text, 8, image.record), 0);
        EXPECT_EQ(Text(text), c.text);
    }

    // Records: boxes with rows counted from the top, then the end record.
    TestTree t;
    LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"abd");
    CharCandidate records[8];
    ASSERT_EQ(engine::RecogLineToCandidates(&t.tree, line, 0, records, 8, image.record), 0);
    EXPECT_EQ(records[0].left, 10);
    EXPECT_EQ(records[0].right, 19);
    // The tree counts rows from the bottom, the records from the top. In an image of 60 rows the
    // character's upper edge, tree row 39, becomes 60 - 1 - 39 = 20, and its lower edge, row 20,
    // becomes 39.
    EXPECT_EQ(records[0].top, 60 - 1 - 39);
    EXPECT_EQ(records[0].bottom, 60 - 1 - 20);
    EXPECT_EQ(records[0].count, 1);
    EXPECT_EQ(records[0].codes[0], 'a');
    EXPECT_EQ(records[2].codes[0], 'd');
    // The call returns only a status, so a reader finds the end of the records by left being -1.
    EXPECT_EQ(records[3].left, -1);
    EXPECT_EQ(records[3].bottom, -1);
    EXPECT_EQ(records[3].count, 0);
}

TEST(LineDriver, CandidateCapacityAndCancel) {
    TestImage image = TestImage::Blank(200, 60);
    struct Case {
        int32_t capacity;
        int status;
        int endAt;  // index of the end record
    };
    // 3 characters: capacity 5 holds them all, 4 stops when the third fills
    // it, 2 keeps only the end record.
    const Case cases[] = {{5, 0, 3}, {4, -4, 2}, {3, -4, 1}, {2, -4, 0}, {1, -4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"abd");
        // One record more than the capacity told to the call. It keeps its 1234 only if nothing is
        // written past the limit.
        std::vector<CharCandidate> records(static_cast<size_t>(c.capacity) + 1);
        for (auto& r : records) r.left = 1234;
        EXPECT_EQ(engine::RecogLineToCandidates(&t.tree, line, 0, records.data(), c.capacity, image.record), c.status);
        // Below 5 the end record sits two before the capacity, but never before index 0: capacity
        // 3 keeps one character and ends at 1, while capacity 1 has room for the end record alone.
        EXPECT_EQ(records[c.endAt].left, -1);
        EXPECT_EQ(records[c.capacity].left, 1234) << "nothing beyond the capacity";
    }

    TestTree t;
    LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"abd");
    CharCandidate records[8];
    // The request is already pending when the first call starts. That call answers -6 and uses the
    // request up, so the second runs through and returns 0.
    engine::OcrRequestCancel();
    EXPECT_EQ(engine::RecogLineToCandidates(&t.tree, line, 0, records, 8, image.record), -6);
    EXPECT_EQ(engine::RecogLineToCandidates(&t.tree, line, 0, records, 8, image.record), 0);
}

TEST(LineDriver, LineNumberEntriesReleaseTheirResources) {
    TestImage image = TestImage::Blank(200, 60);
    FakeModuleScope module;
    FakeModule::Get().entries = {{'h', 3, 0, 8, 0, 19}, {'i', 4, 12, 20, 0, 19}};
    TestTree t;
    LayoutNode* group = t.AddGroup({0, 59, 199, 0});
    t.AddTextLine(group, u"ab");
    t.AddTextLine(group, u"cd", 10, 30);
    uint16_t text[8];
    EXPECT_EQ(engine::RecogLineText(nullptr, 0, 0x1005, text, 8, image.record), -1);
    EXPECT_EQ(engine::RecogLineText(&t.tree, 1, 0x1005, text, 8, image.record), 0);
    EXPECT_EQ(Text(text), u"hi");
    EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English));
    EXPECT_EQ(engine::RecogLineText(&t.tree, 2, 0x1005, text, 8, image.record), -3);
    EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English));
    EXPECT_EQ(FakeModule::Get().opens, FakeModule::Get().closes);

    CharCandidate records[8];
    EXPECT_EQ(engine::RecogLineResult(&t.tree, 0, 0x1005, records, 8, image.record), 0);
    EXPECT_EQ(records[0].codes[0], 'h');
    EXPECT_EQ(records[2].left, -1);
    EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English));

    // Loaders that fail: -2, and nothing stays open.
    const engine::LanguageDataServices failing = {[](int16_t, const char*) { return 0; }, [] { return 1; },
                                                  [](int16_t, const char*) { return 1; }, [] {}};
    {
        // Tree, line number and buffer are the same as in the calls that succeeded, so -2 comes
        // from the word-list loader returning 0. The table is declared outside the block and so
        // outlives the guard that installs it.
        engine::ScopedInjection loaders(engine::SetLanguageDataServices, &failing);
        EXPECT_EQ(engine::RecogLineText(&t.tree, 0, 0x1005, text, 8, image.record), -2);
        EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English));
    }
    EXPECT_EQ(t.tree.live, 7);
}

}  // namespace

// The module a code's lines need and the build lacks, by name; Arabic lines
// need the English module as well.
TEST(LineDriver, MissingLineModuleNamesWhatTheCodeLacks) {
    // kReads fills all three entries. kNoLines can be opened and closed but has a null
    // recognizeLine, and for reading lines that counts as a module the build lacks.
    static const engine::LanguageModuleOps kReads = {[](int16_t) { return 1; }, [] { return 1; },
                                                     [](uint8_t*, uint8_t, int16_t, engine::BITMAPPTR) { return 0; }};
    static const engine::LanguageModuleOps kNoLines = {[](int16_t) { return 1; }, [] { return 1; }, nullptr};
    using engine::LanguageFamily;
    engine::ScopedInjection english(engine::SetLanguageModule, LanguageFamily::English, &kReads);
    engine::ScopedInjection arabic(engine::SetLanguageModule, LanguageFamily::Arabic, nullptr);
    engine::ScopedInjection greek(engine::SetLanguageModule, LanguageFamily::Greek, &kNoLines);
    engine::ScopedInjection noCjk(engine::SetCjkLineRecognizer, nullptr);
    EXPECT_EQ(engine::MissingLineModule(5), nullptr);
    EXPECT_STREQ(engine::MissingLineModule(28), "Arabic");
    EXPECT_STREQ(engine::MissingLineModule(25), "Greek") << "a module that reads no lines";
    EXPECT_STREQ(engine::MissingLineModule(3), "Japanese");
    EXPECT_EQ(engine::MissingLineModule(0), nullptr);
    // Null says only that there is no module to name: code 0, which calls no recogniser, gets it,
    // and so does 40.
    EXPECT_EQ(engine::MissingLineModule(40), nullptr);
    {
        // These guards lie over the outer ones until the block ends. Code 28 needs both modules,
        // so with Arabic now present it is the absent English that gets named.
        engine::ScopedInjection arabicBuilt(engine::SetLanguageModule, LanguageFamily::Arabic, &kReads);
        engine::ScopedInjection englishGone(engine::SetLanguageModule, LanguageFamily::English, nullptr);
        EXPECT_STREQ(engine::MissingLineModule(28), "English");
    }
    CjkScope cjk;
    EXPECT_EQ(engine::MissingLineModule(3), nullptr);
}
