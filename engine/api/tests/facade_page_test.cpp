/*
 * Checks how the facade turns the engine's two page formats into nested results: a flat list of
 * 16-bit units into blocks, lines and characters, and a list of candidate records into lines
 * closed by marks. The buffers are written out by hand, with damaged and truncated variants, so
 * the readers are tested without running recognition. The last test covers the calls that take a
 * file or an image, when there is nothing to read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/facade/qx_ocr_controller.h"

namespace {

using Facade = engine::QXOCRController;

struct Frame {
    double x, y, w, h;
};

// Sizes are right minus left and bottom minus top, without adding one: a box from 20 to 29 has
// width 9.
void ExpectFrame(const engine::PhraseRect& r, Frame f) {
    EXPECT_EQ(r.x, f.x);
    EXPECT_EQ(r.y, f.y);
    EXPECT_EQ(r.width, f.w);
    EXPECT_EQ(r.height, f.h);
}

// Readers get buffers of exactly the units they are given, so a read past
// the end shows under the sanitizer build.
TEST(FacadePage, BlockResultIsReadIntoBlocksLinesAndCharacters) {
    // Read from the left: one block with box 0, 0, 99, 19; one line in it with box 0, 0, 9, 19;
    // one character with the same box and the code 65; then -1 as the end.
    const std::vector<int16_t> buffer = {1, 0, 0, 99, 19, 1, 0, 0, 9, 19, 1, 0, 0, 9, 19, 65, -1};
    const auto blocks = Facade::ReadBlockResult(buffer.data(), buffer.size());
    ASSERT_EQ(blocks.size(), 1u);
    ExpectFrame(blocks[0].rect, {0, 0, 99, 19});
    ASSERT_EQ(blocks[0].lines.size(), 1u);
    ExpectFrame(blocks[0].lines[0].rect, {0, 0, 9, 19});
    EXPECT_TRUE(blocks[0].lines[0].vertical);  // 9 is not wider than 19
    ASSERT_EQ(blocks[0].lines[0].characters.size(), 1u);
    EXPECT_EQ(blocks[0].lines[0].characters[0].text, u"A");
    ExpectFrame(blocks[0].lines[0].characters[0].rect, {0, 0, 9, 19});
}

// Counts are signed and box values unsigned: a count of -3 means no lines, while a left edge of -2
// is 65534. With the right edge -1, which is 65535, that line is 1 wide and 9 high, so vertical.
// Where a count promises more than the buffer holds, the complete items are kept and the cut one
// is dropped.
TEST(FacadePage, LineDirectionUnsignedBoxesAndCounts) {
    struct Case {
        const char* name;
        std::vector<int16_t> buffer;
        size_t blocks;
        size_t lines;       // of the first block
        size_t characters;  // of its first line
        bool vertical;
        double firstX;  // the first line's x
    };
    const Case cases[] = {
        {"width equal to height is vertical", {1, 0, 0, 19, 19, 1, 0, 0, 19, 19, 0, -1}, 1, 1, 0, true, 0},
        {"width 20, height 19 is horizontal", {1, 0, 0, 20, 19, 1, 0, 0, 20, 19, 0, -1}, 1, 1, 0, false, 0},
        {"no blocks", {0, -1}, 0, 0, 0, false, 0},
        {"negative counts are none", {1, 0, 0, 9, 9, -3, -1}, 1, 0, 0, false, 0},
        {"box values are unsigned", {1, 0, 0, 9, 9, 1, -2, 0, -1, 9, 0, -1}, 1, 1, 0, true, 65534},
        {"a line cut by the end", {1, 0, 0, 9, 9, 2, 0, 0, 9, 9, 1, 0, 0, 9, 9, 'a', 0, 0}, 1, 1, 1, true, 0},
        {"a character cut by the end", {1, 0, 0, 9, 9, 1, 0, 0, 9, 9, 2, 0, 0, 9, 9, 'a', 0, 0}, 1, 1, 1, true, 0},
        {"a block count beyond the buffer", {5, 0, 0, 9, 9, 0}, 1, 0, 0, false, 0},
        {"just the count", {3}, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blocks = Facade::ReadBlockResult(c.buffer.data(), c.buffer.size());
        ASSERT_EQ(blocks.size(), c.blocks);
        // Without a block, or below without a line, there is no first element to look at.
        if (c.blocks == 0) continue;
        ASSERT_EQ(blocks[0].lines.size(), c.lines);
        if (c.lines == 0) continue;
        EXPECT_EQ(blocks[0].lines[0].characters.size(), c.characters);
        EXPECT_EQ(blocks[0].lines[0].vertical, c.vertical);
        EXPECT_EQ(blocks[0].lines[0].rect.x, c.firstX);
    }
    EXPECT_TRUE(Facade::ReadBlockResult(nullptr, 10).empty());
}

// A negative count marks the end of a line or of the list. The field is unsigned, so -1 is stored
// as 0xFFFF and -2 as 0xFFFE.
engine::CharCandidate Record(int32_t l, int32_t t, int32_t r, int32_t b, int16_t count, char16_t code = 0) {
    engine::CharCandidate c{};
    c.left = l;
    c.top = t;
    c.right = r;
    c.bottom = b;
    c.count = static_cast<uint16_t>(count);
    c.codes[0] = code;
    return c;
}

// A mark of -1 closes a line, and -2 closes the last line and the list, so the "z" behind it must
// not appear. The line's frame comes from the mark's own box: 10 to 29 gives width 19. The record
// with count 2 still yields one character, made from its first code.
TEST(FacadePage, SnapshotListIsReadIntoLinesFramedByTheirMarks) {
    const std::vector<engine::CharCandidate> list = {
        Record(10, 10, 19, 29, 1, u'a'), Record(20, 10, 29, 29, 2, u'b'), Record(10, 10, 29, 29, -1),
        Record(10, 40, 19, 59, 1, u'c'), Record(10, 40, 19, 59, -2),      Record(0, 0, 5, 5, 1, u'z'),
    };
    const auto lines = Facade::ReadSnapshotLines(list.data(), list.size());
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].characters.size(), 2u);
    EXPECT_EQ(lines[0].characters[1].text, u"b");
    ExpectFrame(lines[0].characters[1].rect, {20, 10, 9, 19});
    ExpectFrame(lines[0].rect, {10, 10, 19, 19});
    ASSERT_EQ(lines[1].characters.size(), 1u);
    ExpectFrame(lines[1].rect, {10, 40, 9, 19});

    // A list without text is one line without words, framed by its end mark.
    const engine::CharCandidate empty = Record(0, 0, 99, 49, -2);
    const auto none = Facade::ReadSnapshotLines(&empty, 1);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].characters.empty());
    ExpectFrame(none[0].rect, {0, 0, 99, 49});

    // A list without its end mark stops at the buffer's end; the open line
    // is not reported.
    const auto open = Facade::ReadSnapshotLines(list.data(), 4);
    EXPECT_EQ(open.size(), 1u);
}

TEST(FacadePage, FileCallsOnMissingFilesGiveNothing) {
    Facade& facade = Facade::sharedInstance();
    EXPECT_TRUE(facade.snapshptRecognizeFromImageFile("/nonexistent/page.bmp", 0x1005).empty());
    EXPECT_FALSE(facade.snapshptRecognizeSinglePhraseFromImageFile("/nonexistent/page.jpg", 10, 10, 0x1005));
    // A default-made image has no picture to recognise and must give an empty result.
    EXPECT_FALSE(facade.contextModelWithImage(engine::RgbaImage{}, 0x1005, nullptr));
}

}  // namespace
