// The Chinese line recogniser's own stages on small fixtures: the
// phrase-context files and their readers, the line's context check, the
// write-back, the split of over-wide nodes and the word spaces, and the
// recogniser's limits, with a scripted classifier ("boxes s..e read X at
// distance d") in place of the module's own.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "base/resource_path.h"
#include "chinese_line_fixture.h"
#include "modules/chinese/chinese_context.h"
#include "modules/chinese/chinese_line.h"
#include "modules/chinese/chinese_line_output.h"
#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_phrase_context.h"
#include "testkit/temp_dir.h"

using namespace engine;
using namespace engine::chinese;

namespace {

constexpr uint16_t LineNat(uint16_t national) {
    return cjk::CodeOfNational(national);
}

// Reads each run of boxes as scripted; an unscripted run reads nothing.
using LineScriptReader = cjktest::ScriptedClassifier;

// A one-bit bottom-up image, white, with the given boxes inked.
using LineInkImage = cjktest::InkImage;

// A page tree with one group, one line and the boxes as its characters;
// the pool holds `spare` nodes beyond them.
using LineTreeFixture = cjktest::PageLine;

// n boxes w x h, `gap` empty columns apart; a wider gap before box `wideAt`.
std::vector<BoxRect> LineBoxes(int n, int w, int h, int gap, int wideAt = -1, int wide = 0) {
    return cjktest::SpacedBoxes(n, w, h, gap, wideAt, wide);
}
int RightEdge(const std::vector<BoxRect>& boxes) {
    return cjktest::SpacedBoxesRight(boxes);
}

// Phrase-context file bytes for `limit`: entries by index as raw bytes.
std::vector<uint8_t> ContextFileBytes(int limit, const std::map<int, std::string>& entries) {
    std::vector<uint8_t> out(4 * (limit + 2));
    std::string body;
    for (int i = 0; i <= limit + 1; ++i) {
        const uint32_t offset = static_cast<uint32_t>(out.size() + body.size());
        std::memcpy(&out[4 * i], &offset, 4);
        const auto it = entries.find(i);
        if (it != entries.end() && i <= limit) body += it->second;
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of national codes, lead byte first.
std::string NationalBytes(std::initializer_list<uint16_t> codes) {
    std::string s;
    for (uint16_t c : codes) {
        s.push_back(static_cast<char>(c >> 8));
        s.push_back(static_cast<char>(c & 0xFF));
    }
    return s;
}

// Points the engine at a folder of context files for one test.
class ContextFolder {
public:
    ContextFolder() : m_saved(OcrResourcePath()) {
        ReleasePhraseContextFiles();
        OcrSetResourcePath((m_dir.path().string() + "/").c_str());
    }
    ~ContextFolder() {
        ReleasePhraseContextFiles();
        OcrSetResourcePath(m_saved.c_str());
    }
    std::filesystem::path File(const char* name) const { return m_dir.path() / name; }

private:
    testkit::TempDir m_dir;
    std::string m_saved;
};

}  // namespace

TEST(ChineseContext, DenseIndexOfEachSet) {
    struct Case {
        uint16_t national;
        int set;
        int index;
    };
    const Case cases[] = {
        {0xB0A1, kContextSetGb, 0},    {0xF7FE, kContextSetGb, 6767},
        {0xD6D0, kContextSetGb, 3619}, {0xA1A1, kContextSetGb, -1},
        {0xF8A1, kContextSetGb, -1},   {0xA440, kContextSetBig5, 0},
        {0xA4A1, kContextSetBig5, 63}, {0xC67E, kContextSetBig5, 5400},
        {0xC67F, kContextSetBig5, -1},                                   // between the two levels
        {0xC93F, kContextSetBig5, -1}, {0xC940, kContextSetBig5, 5401},  // level 2: beyond the limit
        {0xA3FE, kContextSetBig5, -1}, {0xF9D6, kContextSetBig5, -1},
        {'A', kContextSetBig5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.national << " set " << c.set);
        const uint16_t code = c.national < 0x100 ? c.national : LineNat(c.national);
        EXPECT_EQ(ContextCharIndex(code, c.set), c.index);
    }
    EXPECT_GT(ContextCharIndex(LineNat(0xC940), kContextSetBig5), ContextLimit(kContextSetBig5));
}

// Entries are cut to whole characters within the reader's buffer and end
// with two zero bytes; a file whose offsets do not fit counts as missing.
TEST(ChineseContext, FileReaderCutsEntriesAndRefusesBadOffsets) {
    ContextFolder folder;
    std::string long100;
    for (int i = 0; i < 100; ++i) long100 += NationalBytes({0xB0A2});
    WriteBytes(
        folder.File("ctx.bin"),
        ContextFileBytes(3, {{0, NationalBytes({0xB0A1})}, {1, NationalBytes({0xB0A3}) + "\xB0"}, {3, long100}}));
    cjk::PhraseContextFile file;
    ASSERT_TRUE(cjk::OpenPhraseContextFile("ctx.bin", "T", 3, &file));
    uint8_t buffer[80];
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(cjk::CopyPhraseContextEntry(file, 0, buffer, sizeof buffer), 1);
    EXPECT_EQ(cjk::CopyPhraseContextEntry(file, 1, buffer, sizeof buffer), 1) << "the odd byte is dropped";
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(cjk::CopyPhraseContextEntry(file, 2, buffer, sizeof buffer), 0) << "equal offsets: empty";
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(cjk::CopyPhraseContextEntry(file, 3, buffer, sizeof buffer), 39);
    EXPECT_EQ(buffer[78], 0);
    EXPECT_EQ(buffer[79], 0);
    EXPECT_EQ(cjk::CopyPhraseContextEntry(file, 4, buffer, sizeof buffer), 0) << "beyond the limit";
    EXPECT_EQ(cjk::CopyPhraseContextEntry(file, -1, buffer, sizeof buffer), 0);
    cjk::ClosePhraseContextFile(&file);

    std::vector<uint8_t> good = ContextFileBytes(3, {{0, NationalBytes({0xB0A1})}});
    EXPECT_TRUE(cjk::PhraseContextBytesAreSound(good.data(), static_cast<uint32_t>(good.size()), 3));
    EXPECT_FALSE(cjk::PhraseContextBytesAreSound(good.data(), static_cast<uint32_t>(good.size()), 30))
        << "a table longer than the file";
    std::vector<uint8_t> past = good;
    past[4 * 2] = 0xF0;  // offset 2 beyond the end
    EXPECT_FALSE(cjk::PhraseContextBytesAreSound(past.data(), static_cast<uint32_t>(past.size()), 3));
    std::vector<uint8_t> inside = good;
    inside[4 * 1] = 4;  // offset 1 inside the table
    EXPECT_FALSE(cjk::PhraseContextBytesAreSound(inside.data(), static_cast<uint32_t>(inside.size()), 3));
    WriteBytes(folder.File("bphrase1.gbk"), past);
    EXPECT_EQ(LoadPhraseFile(nullptr, 0, kContextSetGb), nullptr) << "an unsound file counts as missing";
}

// The context check on a Big5 line: 甲 (A5D2) may precede only 乙 (A441);
// the character before it is read as 丙 (A5CA) first and 乙 second.
TEST(ChineseContext, LineCheckPromotesOnlyCloseRunnersUp) {
    ContextFolder folder;
    const int index = ContextCharIndex(LineNat(0xA5D2), kContextSetBig5);
    ASSERT_GE(index, 0);
    WriteBytes(folder.File("fphrase1.big"),
               ContextFileBytes(cjk::kContextLimitBig5, {{index, NationalBytes({0xA441})}}));
    WriteBytes(folder.File("bphrase1.big"), ContextFileBytes(cjk::kContextLimitBig5, {}));
    struct Case {
        const char* what;
        uint16_t runnerUp;
        uint16_t runnerDist;
        uint16_t next;
        BoxRect box;
        bool promoted;
    };
    const BoxRect square{0, 19, 19, 0}, flat{0, 5, 19, 0};
    const Case cases[] = {
        {"within 10/9", LineNat(0xA441), 1111, LineNat(0xA5D2), square, true},
        {"above 10/9", LineNat(0xA441), 1112, LineNat(0xA5D2), square, false},
        {"a Latin letter follows", LineNat(0xA441), 1000, 'a', square, false},
        {"一 on a square box", LineNat(0xA440), 1000, LineNat(0xA5D2), square, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CandidateList first{}, second{};
        first.count = 2;
        first.codes[0] = LineNat(0xA5CA);
        first.dist[0] = 1000;
        first.codes[1] = c.runnerUp;
        first.dist[1] = c.runnerDist;
        second.count = 1;
        second.codes[0] = c.next;
        ContextCheckItem items[] = {{&first, c.box}, {&second, square}};
        CheckPhraseContextItems(items, 2, kContextSetBig5, false);
        EXPECT_EQ(first.codes[0], c.promoted ? c.runnerUp : LineNat(0xA5CA));
        EXPECT_EQ(first.dist[0], 1000) << "distances stay in place";
    }
    // 一 is taken when its box is flat; with 一 in the forward entry.
    WriteBytes(folder.File("fphrase1.big"),
               ContextFileBytes(cjk::kContextLimitBig5, {{index, NationalBytes({0xA440})}}));
    ReleasePhraseContextFiles();
    CandidateList first{}, second{};
    first.count = 2;
    first.codes[0] = LineNat(0xA5CA);
    first.dist[0] = 1000;
    first.codes[1] = LineNat(0xA440);
    first.dist[1] = 1000;
    second.count = 1;
    second.codes[0] = LineNat(0xA5D2);
    ContextCheckItem items[] = {{&first, flat}, {&second, square}};
    CheckPhraseContextItems(items, 2, kContextSetBig5, false);
    EXPECT_EQ(first.codes[0], LineNat(0xA440));
}

TEST(ChineseLineOutput, WordSpacesBetweenLettersAndDigits) {
    struct Case {
        const char* what;
        std::vector<uint16_t> codes;
        int wideAt;
        int spaces;  // nodes added
    };
    const Case cases[] = {
        {"three letters, a wide gap, three digits", {'a', 'b', 'c', '1', '2', '3'}, 3, 1},
        {"three such characters in all", {'a', 'b', 'c'}, 2, 0},
        {"letters and digits without a wide gap", {'a', 'b', 'c', '4', '5', '6'}, -1, 0},
        {"two words of letters", {'a', 'b', 'c', 'd', 'e', 'f'}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto boxes = LineBoxes(static_cast<int>(c.codes.size()), 10, 16, 3, c.wideAt, 24);
        LineTreeFixture t(boxes, 4);
        auto nodes = t.Children();
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i]->cand.count = 1;
            nodes[i]->cand.codes[0] = c.codes[i];
        }
        EXPECT_EQ(InsertWordSpacesInLine(&t.tree, t.line, false), 1);
        const auto after = t.Children();
        ASSERT_EQ(after.size(), c.codes.size() + c.spaces);
        if (c.spaces == 1) {
            const LayoutNode* space = after[static_cast<size_t>(c.wideAt)];
            EXPECT_EQ(space->cand.codes[0], ' ');
            EXPECT_EQ(space->cand.dist[0], 1999);
            EXPECT_EQ(space->box.left, boxes[static_cast<size_t>(c.wideAt) - 1].right + 1);
            EXPECT_EQ(space->box.right, boxes[static_cast<size_t>(c.wideAt)].left - 1);
        }
        EXPECT_EQ(after[0]->attr, kSpacingLetter);
    }
}

// 129 nodes keep their nodes and attribute words; a pool without a spare
// node stops the step with 0, the line as it was.
TEST(ChineseLineOutput, WordSpacesLeaveLongLinesAndStopOnAnEmptyPool) {
    {
        LineTreeFixture t(LineBoxes(kMaxSpacedNodes, 4, 8, 1, 60, 30), 4);
        for (LayoutNode* n : t.Children()) {
            n->cand.count = 1;
            n->cand.codes[0] = 'x';
            n->attr = 77;
        }
        EXPECT_EQ(InsertWordSpacesInLine(&t.tree, t.line, false), 1);
        const auto after = t.Children();
        ASSERT_EQ(after.size(), static_cast<size_t>(kMaxSpacedNodes));
        for (const LayoutNode* n : after) EXPECT_EQ(n->attr, 77u);
    }
    {
        LineTreeFixture t(LineBoxes(6, 10, 16, 3, 3, 24), 0);
        const uint16_t codes[] = {'a', 'b', 'c', '1', '2', '3'};
        auto nodes = t.Children();
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i]->cand.count = 1;
            nodes[i]->cand.codes[0] = codes[i];
        }
        EXPECT_EQ(InsertWordSpacesInLine(&t.tree, t.line, false), 0);
        EXPECT_EQ(t.Children().size(), 6u);
    }
}

TEST(ChineseLineOutput, SpaceGapThresholdFollowsTheGaps) {
    const SpaceGapRecord even[] = {{4, 0}, {4, 0}, {31, 0}, {4, 0}, {4, 0}};
    EXPECT_EQ(SpaceGapThreshold(even, 5, 6), 10);
    const SpaceGapRecord none[] = {{40, 1}, {4, 1}};
    EXPECT_EQ(SpaceGapThreshold(none, 2, 0), 0) << "no letter or digit pair";
    const SpaceGapRecord one[] = {{5, 0}};
    EXPECT_EQ(SpaceGapThreshold(one, 1, 2), 9) << "mean + 1, then the low group's 2m, plus 3";
}

// A node three character widths wide becomes three nodes trimmed to their
// ink; with the characters turned a quarter, nothing is split.
TEST(ChineseLineOutput, WideNodeSplitsAtThePitchUprightOnly) {
    const BoxRect wide{2, 21, 61, 2};
    const std::vector<BoxRect> ink = {{4, 20, 19, 3}, {24, 20, 39, 3}, {44, 20, 59, 3}};
    for (int rotation : {0, 1, 3}) {
        SCOPED_TRACE(rotation);
        LineTreeFixture t({wide}, 8);
        LineInkImage image(66, 24, ink);
        LineScriptReader reader;
        reader.Script(0, 0, {{LineNat(0xA4A4), 900}});
        reader.Script(1, 1, {{LineNat(0xA4E5), 900}});
        reader.Script(2, 2, {{LineNat(0xA4EB), 900}});
        ChineseLineState state;
        state.tree = &t.tree;
        state.lineNode = t.line;
        state.lineImage = image.record;
        state.rotation = rotation;
        state.cjkWidth = 20;
        state.cjkHeight = 20;
        state.charSize = 20.0f;
        state.classifier = &reader;
        SplitWideCharacters(&state);
        const auto nodes = t.Children();
        if (rotation != 0) {
            EXPECT_EQ(nodes.size(), 1u);
            continue;
        }
        ASSERT_EQ(nodes.size(), 3u);
        const uint16_t read[] = {LineNat(0xA4A4), LineNat(0xA4E5), LineNat(0xA4EB)};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(nodes[i]->box.left, ink[i].left);
            EXPECT_EQ(nodes[i]->box.right, ink[i].right);
            EXPECT_EQ(nodes[i]->box.top, ink[i].top);
            EXPECT_EQ(nodes[i]->box.bottom, ink[i].bottom);
            ASSERT_GE(nodes[i]->cand.count, 1);
            EXPECT_EQ(nodes[i]->cand.codes[0], read[i]);
        }
    }
}

// One box is one character; 299 boxes are taken, 300 refused with the tree
// unchanged; the line's children are the path's characters and the spaces.
TEST(ChineseLine, RecogniserLimitsAndChildren) {
    {
        const auto boxes = LineBoxes(1, 18, 18, 0);
        LineTreeFixture t(boxes, 4);
        LineInkImage image(RightEdge(boxes), 24, boxes);
        LineScriptReader reader;
        reader.Script(0, 0, {{LineNat(0xA4A4), 800}});
        EXPECT_EQ(RecognizeTextLineWith(&t.tree, t.line, 0, 0, 0xD0, false, image.record, false, false, false, &reader),
                  1);
        const auto nodes = t.Children();
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0]->cand.codes[0], LineNat(0xA4A4));
    }
    for (int n : {kMaxLineBoxes, kMaxLineBoxes + 1}) {
        SCOPED_TRACE(n);
        const auto boxes = LineBoxes(n, 6, 6, 2);
        LineTreeFixture t(boxes, 4);
        LineInkImage image(RightEdge(boxes), 10, boxes);
        LineScriptReader reader;
        const int result =
            RecognizeTextLineWith(&t.tree, t.line, 0, 0, 0xD0, false, image.record, false, false, false, &reader);
        EXPECT_EQ(result, n <= kMaxLineBoxes ? 1 : 0);
        if (result == 0) {
            const auto nodes = t.Children();
            ASSERT_EQ(nodes.size(), static_cast<size_t>(n));
            for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->box.left, boxes[i].left);
        }
    }
    {
        const auto boxes = LineBoxes(6, 10, 20, 3, 3, 24);
        LineTreeFixture t(boxes, 8);
        LineInkImage image(RightEdge(boxes), 26, boxes);
        LineScriptReader reader;
        const uint16_t codes[] = {'a', 'b', 'c', '1', '2', '3'};
        for (int i = 0; i < 6; ++i) reader.Script(i, i, {{codes[i], 600}});
        EXPECT_EQ(RecognizeTextLineWith(&t.tree, t.line, 0, 0, 0xD0, false, image.record, false, false, false, &reader),
                  1);
        std::string text;
        for (const LayoutNode* c : t.Children()) text.push_back(static_cast<char>(c->cand.codes[0]));
        EXPECT_EQ(text, "abc 123");
    }
}
