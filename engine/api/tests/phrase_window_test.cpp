// The window analysis of fixed-frame pictures, the line choice at a point and
// the line selection of a drag, on hand-made frames and trees.

#include <gtest/gtest.h>

#include <vector>

#include "api/phrase/nearest_line.h"
#include "api/phrase/phrase_span.h"
#include "api/phrase/phrase_window.h"
#include "line_fixture.h"

namespace {

using engine::BaseStrokeBox;
using linedriver_test::TestImage;
using linedriver_test::TestTree;

// Rectangle of ink in picture coordinates. It covers columns left to left + width - 1 and rows top
// to top + height - 1, so the last row of a box at 660 with height 40 is 699.
struct Rect {
    int left, top, width, height;  // rows from the top
};

// Paints black boxes on a white 1280 x 720 frame. Nothing is clipped: a box past the right edge
// would run on into the next row, and one past the last row would write outside the pixels.
testkit::GreyImage Frame(const std::vector<Rect>& ink) {
    testkit::GreyImage grey;
    grey.width = 1280;
    grey.height = 720;
    grey.pixels.assign(static_cast<size_t>(grey.width) * grey.height, 255);
    for (const Rect& r : ink) {
        for (int y = r.top; y < r.top + r.height; ++y) {
            for (int x = r.left; x < r.left + r.width; ++x) grey.pixels[static_cast<size_t>(y) * grey.width + x] = 0;
        }
    }
    return grey;
}

// Reads one pixel of the 1-bit record. Rows lie bottom-up, so row y from the top is memory row h -
// 1 - y, the leftmost pixel is the highest bit of its byte, and a clear bit is ink. Column 10, for
// instance, is bit 5 of byte 1.
bool Ink(const engine::BITMAPPTR& image, int x, int y) {
    const int h = image.header->biHeight;
    const uint8_t* row = image.bits + engine::BitmapStride(image.header->biWidth, 1) * static_cast<size_t>(h - 1 - y);
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

// Counts ink pixels: zero means the box was erased, width times height that it was left whole.
int InkIn(const engine::BITMAPPTR& image, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.top + r.height; ++y) {
        for (int x = r.left; x < r.left + r.width; ++x) n += Ink(image, x, y) ? 1 : 0;
    }
    return n;
}

constexpr Rect kLetter{600, 480, 30, 40};  // ink in the letter window
const std::vector<Rect> kSpecks = {{100, 600, 2, 2}, {1000, 700, 2, 2}};

TEST(PhraseWindow, BaseStrokeFoundAndErased) {
    struct Case {
        const char* name;
        Rect stroke;
        bool found;
    };
    // Both strokes are centred between rows 679 and 680 and differ in height alone, so height
    // decides which one counts as a base stroke.
    for (const Case& c : {Case{"250 x 40", {515, 660, 250, 40}, true}, Case{"250 x 60", {515, 650, 250, 60}, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<Rect> ink = kSpecks;
        ink.push_back(kLetter);
        ink.push_back(c.stroke);
        TestImage image(Frame(ink));
        BaseStrokeBox stroke;
        // The result is 1 in both cases: it tells that the window was analysed, not that a stroke
        // was found.
        EXPECT_EQ(engine::AnalysePhraseWindow(&image.record, 5, &stroke), 1);
        if (c.found) {
            EXPECT_EQ(stroke.left, 515);
            // Edges are inclusive: 515 + 250 - 1 = 764.
            EXPECT_EQ(stroke.right, 764);
            EXPECT_EQ(stroke.top, 719 - 660);  // memory rows from the bottom
            // The stroke's last row is 660 + 40 - 1 = 699, which is memory row 20, while its top
            // is memory row 59. Top is therefore the larger number.
            EXPECT_EQ(stroke.bottom, 719 - 699);
            EXPECT_EQ(InkIn(image.record, c.stroke), 0);
        } else {
            // A left edge of -1 marks that no stroke was found, and the taller box must then keep
            // all its 15000 ink pixels.
            EXPECT_EQ(stroke.left, -1);
            EXPECT_EQ(InkIn(image.record, c.stroke), c.stroke.width * c.stroke.height);
        }
        // The specks go whether or not a stroke was found.
        for (const Rect& speck : kSpecks) EXPECT_EQ(InkIn(image.record, speck), 0) << speck.left;
        EXPECT_EQ(InkIn(image.record, kLetter), kLetter.width * kLetter.height);
    }
}

// A letter standing on the stroke is cut loose at its foot, so that it
// survives when the stroke is erased.
TEST(PhraseWindow, LetterOnTheStrokeIsCutLoose) {
    // The letter fills rows 560 to 599 and the stroke begins at row 600, so the two touch and form
    // one connected piece of ink.
    const Rect stroke{400, 600, 500, 12}, letter{640, 560, 12, 40};
    TestImage image(Frame({stroke, letter}));
    BaseStrokeBox box;
    EXPECT_EQ(engine::AnalysePhraseWindow(&image.record, 5, &box), 1);
    EXPECT_EQ(InkIn(image.record, stroke), 0);
    EXPECT_EQ(InkIn(image.record, {letter.left, letter.top, letter.width, letter.height - 1}),
              letter.width * (letter.height - 1));
    EXPECT_EQ(InkIn(image.record, {letter.left, letter.top + letter.height - 1, letter.width, 1}), 0) << "the foot";
}

TEST(PhraseWindow, SkippedWithoutTouchingTheFrame) {
    struct Case {
        const char* name;
        uint32_t mask;
        std::vector<Rect> ink;
    };
    const Rect stroke{515, 660, 250, 40};
    // The first two cases hold ink that mask 5 accepts, so the mask alone makes them skip. The
    // third has mask 5 but no ink where a letter is looked for.
    for (const Case& c : {Case{"Arabic", 28, {kLetter, stroke}}, Case{"code 33", 33, {kLetter, stroke}},
                          Case{"no ink in the letter window", 5, {stroke, {100, 600, 2, 2}}}}) {
        SCOPED_TRACE(c.name);
        const testkit::GreyImage grey = Frame(c.ink);
        TestImage image(grey);
        // The whole block is compared afterwards, which shows a change anywhere in it and not just
        // within the painted boxes.
        const std::vector<uint8_t> before = image.block;
        BaseStrokeBox box;
        // A value other than -1 beforehand proves that the call resets the box even when it skips
        // the picture.
        box.left = 7;
        EXPECT_EQ(engine::AnalysePhraseWindow(&image.record, c.mask, &box), 0);
        EXPECT_EQ(box.left, -1);
        EXPECT_EQ(image.block, before);
    }
}

// Lines 0 to n-1 of a blank image, 16 rows high at a pitch of 20, from the
// top down, each with one character.
struct LineStack {
    TestTree tree;
    TestImage image;
    int height;

    explicit LineStack(int lines)
        : tree(static_cast<uint32_t>(2 * lines + 8)), image(TestImage::Blank(200, 20 * lines + 20)) {
        height = 20 * lines + 20;
        engine::LayoutNode* group = tree.AddGroup({0, static_cast<int16_t>(height - 1), 199, 0});
        for (int k = 0; k < lines; ++k) {
            const auto bottom = static_cast<int16_t>(height - 20 * (k + 1));
            engine::LayoutNode* line = tree.AddLine(group, {10, static_cast<int16_t>(bottom + 15), 100, bottom});
            tree.AddChar(line, {10, static_cast<int16_t>(bottom + 15), 100, bottom}, 'a');
        }
    }
    // The middle row of line k, counted from the top.
    int RowOf(int k) const { return 20 * (k + 1) - 8; }
};

TEST(PhraseLines, LineChoiceAtAPoint) {
    LineStack stack(3);
    engine::LayoutTree* tree = &stack.tree.tree;
    const engine::BITMAPPTR& image = stack.image.record;
    struct Case {
        const char* name;
        int x, y;
        int32_t strict, loose;
    };
    // Line k covers rows 20k+4 .. 20k+19 from the top.
    for (const Case& c : {Case{"inside line 1", 50, stack.RowOf(1), 1, 1}, Case{"the gap under line 0", 50, 21, -3, 0},
                          Case{"the gap over line 1", 50, 23, -3, 1}, Case{"far right of line 2", 190, 52, -3, -3},
                          Case{"beside line 2 within its height", 110, 52, -3, 2}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::NearestLineToPoint(tree, c.x, c.y, image), c.strict);
        EXPECT_EQ(engine::NearestLineToPointLoose(tree, c.x, c.y, image), c.loose);
    }
    // A null tree gives -1, distinct from the -3 for a point that meets no line.
    EXPECT_EQ(engine::NearestLineToPoint(nullptr, 1, 1, image), -1);
}

TEST(PhraseLines, TurnedBoxesTurnBack) {
    const engine::BoxRect original{10, 50, 30, 20};
    engine::BoxRect box = original;
    engine::TurnNodeBox(300, 200, &box, 90);
    // The order of the edges is checked between the turns, because a box whose edges had crossed
    // could still come back right after the second turn.
    EXPECT_LE(box.left, box.right);
    EXPECT_GE(box.top, box.bottom);
    // The first turn swapped the picture's sides, so the way back is given 200 x 300.
    engine::TurnNodeBox(200, 300, &box, 270);
    EXPECT_EQ(box.left, original.left);
    EXPECT_EQ(box.top, original.top);
    EXPECT_EQ(box.right, original.right);
    EXPECT_EQ(box.bottom, original.bottom);
}

// A drag over more lines than the index array holds stops at its size.
TEST(PhraseLines, DragSelectionStopsAtTheIndexArray) {
    LineStack stack(600);
    // The buffer is longer than the capacity passed on, so a write past the limit lands on a -7
    // and shows up instead of running out of bounds.
    std::vector<int32_t> indexes(700, -7);
    // The drag starts on the last line and ends on the first, so the call has to swap its points.
    int32_t x1 = 50, y1 = stack.RowOf(599), x2 = 50, y2 = stack.RowOf(0);
    EXPECT_EQ(engine::SelectLinesBetweenPoints(&stack.tree.tree, 16, 5, &x1, &y1, &x2, stack.image.record, &y2,
                                               indexes.data(), engine::kSpanLineCapacity),
              engine::kSpanLineCapacity);
    EXPECT_EQ(indexes[0], 0);
    EXPECT_EQ(indexes[511], 511);
    EXPECT_EQ(indexes[512], -7);
    // The points were put in reading order.
    EXPECT_EQ(y1, stack.RowOf(0));
    EXPECT_EQ(y2, stack.RowOf(599));
}

}  // namespace
