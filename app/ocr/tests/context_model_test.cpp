/*
 * Checks how a tree of blocks, lines and words answers points, gives its text, is clipped,
 * archived and drawn. The four helpers build such trees from the words upwards, and a tree holds
 * its nodes through shared pointers, so a test can keep a node and see what a call did to it. The
 * drawing tests paint on a black image and then read single pixels or count blue ones, so they do
 * not depend on exact glyph shapes.
 */
#include <gtest/gtest.h>

#include <QCborArray>
#include <QGuiApplication>
#include <QPainter>
#include <cstdlib>
#include <thread>

#include "app/ocr/context_model.h"

using namespace skl::app;

namespace {

std::shared_ptr<WordModel> Word(const QString& text, QRectF frame) {
    auto word = std::make_shared<WordModel>();
    word->setWord(text);
    word->setFrame(frame);
    return word;
}

std::shared_ptr<LineModel> Line(QRectF frame, QList<std::shared_ptr<WordModel>> words = {}) {
    auto line = std::make_shared<LineModel>();
    line->setFrame(frame);
    line->wordModels() = std::move(words);
    return line;
}

// The index is left alone, so a description of the block shows the default -1.
std::shared_ptr<BlockModel> Block(QRectF frame, QList<std::shared_ptr<LineModel>> lines = {}) {
    auto block = std::make_shared<BlockModel>();
    block->setFrame(frame);
    block->lineModels() = std::move(lines);
    return block;
}

ContextModel Model(QSizeF size, QList<std::shared_ptr<BlockModel>> blocks = {}) {
    ContextModel model;
    model.setImageSize(size);
    model.blockModels() = std::move(blocks);
    return model;
}

// convertPoint_toRect scales by rectangle size over image size, convertPoint_fromRect by the
// inverse. For a 400 x 200 image and a 200 x 100 rectangle, (100, 50) gives (100 * 200 / 400, 50 *
// 100 / 200) = (50, 25) one way and (200, 100) the other. An axis whose divisor is 0 yields 0
// instead of infinity, and the other axis is still converted.
TEST(ContextModel, Conversions) {
    struct Case {
        const char* reason;
        QSizeF imageSize;
        QRectF rect;
        QPointF point;
        QPointF to;
        QPointF from;
    };
    const Case cases[] = {
        {"the rectangle's origin changes nothing", {400, 200}, {10, 10, 200, 100}, {100, 50}, {50, 25}, {200, 100}},
        {"twice the size", {400, 200}, {0, 0, 800, 400}, {100, 50}, {200, 100}, {50, 25}},
        {"an empty image width", {0, 200}, {0, 0, 200, 100}, {100, 50}, {0, 25}, {0, 100}},
        {"an empty image", {0, 0}, {0, 0, 200, 100}, {100, 50}, {0, 0}, {0, 0}},
        {"an empty rectangle height", {400, 200}, {5, 5, 200, 0}, {100, 50}, {50, 0}, {200, 0}},
        {"an empty rectangle", {400, 200}, {}, {100, 50}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const ContextModel model = Model(c.imageSize);
        EXPECT_EQ(model.convertPoint_toRect(c.point, c.rect), c.to) << c.reason;
        EXPECT_EQ(model.convertPoint_fromRect(c.point, c.rect), c.from) << c.reason;
        // The size repeats the point's coordinates, so the expected point serves as the expected
        // size as well; a size is scaled by the same factors as an origin.
        const QRectF frame(c.point, QSizeF(c.point.x(), c.point.y()));
        EXPECT_EQ(model.convertRect_toRect(frame, c.rect), QRectF(c.to, QSizeF(c.to.x(), c.to.y()))) << c.reason;
        EXPECT_EQ(model.convertRect_fromRect(frame, c.rect), QRectF(c.from, QSizeF(c.from.x(), c.from.y())))
            << c.reason;
    }
    // Here origin and size differ, so a mix-up of the two would show; both factors are 0.5.
    EXPECT_EQ(Model({400, 200}).convertRect_toRect({40, 20, 100, 50}, {0, 0, 200, 100}), QRectF(20, 10, 50, 25));
}

TEST(ContextModel, HitTestsAndText) {
    // The point (50, 50) lies in the first block but in none of its lines,
    // and in a line of the second block.
    auto word = Word("c", {40, 40, 20, 20});
    // Both blocks cover (0, 0) to (100, 100), and the order of the list decides which one is hit
    // there. The lines of the first block end at y 40.
    ContextModel model =
        Model({400, 200}, {Block({0, 0, 100, 100}, {Line({0, 0, 100, 20}, {Word("a", {0, 0, 10, 20})}),
                                                    Line({0, 20, 100, 20}, {Word("b", {0, 20, 9, 20})})}),
                           Block({0, 0, 200, 200}, {Line({0, 40, 100, 20}, {word})})});
    EXPECT_EQ(model.hitBlockModelWithPoint({50, 50}), model.blockModels()[0]);
    EXPECT_EQ(model.hitLineModelWithPoint({50, 50}), nullptr) << "only the first block hit is searched";
    EXPECT_EQ(model.hitWordModelWithPoint({50, 50}), nullptr);
    // The point falls to the second line, y 20 to 40, and to its word, which is 9 wide.
    EXPECT_EQ(model.hitWordModelWithPoint({5, 25}), model.blockModels()[0]->lineModels()[1]->wordModels()[0]);
    EXPECT_EQ(model.hitBlockModelWithPoint({150, 150}), model.blockModels()[1]);
    // 400 is past the right edges of both blocks, 100 and 200.
    EXPECT_EQ(model.hitBlockModelWithPoint({400, 10}), nullptr);
    // A rectangle twice the image size: the point is halved first.
    EXPECT_EQ(model.hitWordModelWithPoint_fromRect({10, 50}, {0, 0, 800, 400}),
              model.blockModels()[0]->lineModels()[1]->wordModels()[0]);
    EXPECT_EQ(model.hitLineModelWithPoint_fromRect({10, 50}, {0, 0, 800, 400}),
              model.blockModels()[0]->lineModels()[1]);
    // (300, 300) is halved to (150, 150), beyond the first block and inside the second.
    EXPECT_EQ(model.hitBlockModelWithPoint_fromRect({300, 300}, {0, 0, 800, 400}), model.blockModels()[1]);
    EXPECT_EQ(model.hitBlockModelWithPoint_fromRect({10, 10}, {}), model.blockModels()[0])
        << "an empty rectangle maps every point to the origin";

    EXPECT_EQ(model.contextString(), QStringLiteral("a\nb\nc\n"));
    EXPECT_FALSE(model.isVertical());
    // Setting the flag on the first line of the first block is enough to make the whole model
    // vertical.
    model.blockModels()[0]->lineModels()[0]->setVertical(true);
    EXPECT_TRUE(model.isVertical());
    EXPECT_TRUE(model.description().startsWith(
        QStringLiteral("ContextModel ImageSize(w:400.000000 h:200.000000)\nBlockModel Index:-1  Frame(")));
    // The blocks' descriptions follow the header in list order, so the last block's text closes
    // the whole.
    EXPECT_TRUE(model.description().endsWith(model.blockModels()[1]->description()));

    // With no blocks each query has to give its neutral answer: false, an empty string or null.
    const ContextModel empty;
    EXPECT_FALSE(empty.isVertical());
    EXPECT_EQ(empty.contextString(), QString());
    EXPECT_EQ(empty.hitBlockModelWithPoint({0, 0}), nullptr);
    EXPECT_EQ(empty.hitLineModelWithPoint({0, 0}), nullptr);
    EXPECT_EQ(empty.hitWordModelWithPoint({0, 0}), nullptr);
}

// clipRect cuts blocks and lines to the clip rectangle, moves what is left by the clip's origin
// and drops what no longer holds content. Words are not cut: one stays whole or goes. The clip's
// size becomes the new image size, even when no block is left.
TEST(ContextModel, ClipRect) {
    // One block (0, 0, 400, 100) holding one line (0, 0, 400, 50) with
    // words (10, 10, 20, 20) and (350, 10, 20, 20).
    const auto page = [] {
        // Built anew for each use, since clipRect changes the block objects in place.
        return Model({400, 200},
                     {Block({0, 0, 400, 100},
                            {Line({0, 0, 400, 50}, {Word("a", {10, 10, 20, 20}), Word("b", {350, 10, 20, 20})})})});
    };
    ContextModel cut = page();
    // The clip spans x 300 to 400: the block shrinks from 400 wide to 100, the word at x 10 falls
    // out, and the one at x 350 moves to 350 - 300 = 50.
    cut.clipRect({300, 0, 100, 100});
    ASSERT_EQ(cut.blockModels().size(), 1);
    const BlockModel& block = *cut.blockModels()[0];
    EXPECT_EQ(block.frame(), QRectF(0, 0, 100, 100));
    ASSERT_EQ(block.lineModels().size(), 1);
    EXPECT_EQ(block.lineModels()[0]->frame(), QRectF(0, 0, 100, 50));
    ASSERT_EQ(block.lineModels()[0]->wordModels().size(), 1);
    EXPECT_EQ(block.lineModels()[0]->wordModels()[0]->word(), QStringLiteral("b"));
    EXPECT_EQ(block.lineModels()[0]->wordModels()[0]->frame(), QRectF(50, 10, 20, 20));
    EXPECT_EQ(cut.imageSize(), QSizeF(100, 100));

    // Wholly inside: everything keeps its size and moves by the clip origin.
    ContextModel inside = page();
    // The empty word list shows that a line wholly inside is kept without looking for words.
    inside.blockModels()[0]->lineModels()[0]->wordModels().clear();
    inside.blockModels().append(Block({0, 150, 10, 10}));
    // The clip spans x -5 to 415 and y -10 to 110. Subtracting its negative origin moves the first
    // block from (0, 0) to (5, 10), while the block at y 150 lies below the clip.
    inside.clipRect({-5, -10, 420, 120});
    ASSERT_EQ(inside.blockModels().size(), 1) << "the second block lies outside";
    EXPECT_EQ(inside.blockModels()[0]->frame(), QRectF(5, 10, 400, 100));
    ASSERT_EQ(inside.blockModels()[0]->lineModels().size(), 1) << "a line wholly inside stays, empty or not";
    EXPECT_EQ(inside.blockModels()[0]->lineModels()[0]->frame(), QRectF(5, 10, 400, 50));

    struct Case {
        const char* reason;
        QRectF clip;
    };
    // The third clip spans x 15 to 355, so it cuts both the left word, x 10 to 30, and the right
    // one, x 350 to 370; the line loses both and goes, and the block with it. The fourth starts at
    // y 60, below the line's end at 50. A clip that starts at x 400 shares an edge with the block
    // but no area.
    const Case removing[] = {
        {"meets no block", {0, 150, 50, 50}},
        {"only touches the block's edge", {400, 0, 50, 50}},
        {"no word lies wholly inside", {15, 0, 340, 100}},
        {"covers the block below its line", {0, 60, 400, 40}},
    };
    for (const Case& c : removing) {
        ContextModel model = page();
        // This second owner keeps the block alive after the model drops it, so the checks below
        // can see that its line list was emptied too.
        const std::shared_ptr<BlockModel> removed = model.blockModels()[0];
        model.clipRect(c.clip);
        EXPECT_TRUE(model.blockModels().isEmpty()) << c.reason;
        EXPECT_TRUE(removed->lineModels().isEmpty()) << c.reason;
        EXPECT_EQ(model.imageSize(), c.clip.size()) << c.reason;
    }
    ContextModel empty;
    empty.clipRect({1, 2, 30, 40});
    EXPECT_EQ(empty.imageSize(), QSizeF(30, 40));
}

TEST(ContextModel, ArchiveRoundTrip) {
    auto line = Line({10, 10, 80, 20}, {Word("x", {10, 10, 8, 20})});
    line->setVertical(true);
    auto block = Block({10, 10, 80, 40}, {line});
    // 2^32 + 1 does not fit the archive's 32 bits and comes back as 1.
    block->setIndex((int64_t{1} << 32) + 1);
    const ContextModel model = Model({640.5, 480}, {block, Block({0, 0, 1, 1})});
    const std::shared_ptr<ContextModel> back = UnarchivedModel<ContextModel>(ArchivedData(model));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->imageSize(), QSizeF(640.5, 480));
    ASSERT_EQ(back->blockModels().size(), 2);
    EXPECT_EQ(back->blockModels()[0]->index(), 1);
    EXPECT_EQ(back->contextString(), model.contextString());
    EXPECT_TRUE(back->isVertical());
    // The model shares this block, so its index now matches the value read back and the
    // descriptions can be compared whole.
    block->setIndex(1);
    EXPECT_EQ(back->description(), model.description());

    // An absent key is tolerated and reads as 0 or no blocks, but a present key of the wrong type,
    // such as a boolean width or a number in place of a block, makes the whole read fail with
    // null.
    const auto bare = ContextModel::initWithCoder(QCborMap());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->imageSize(), QSizeF(0, 0));
    EXPECT_TRUE(bare->blockModels().isEmpty());
    EXPECT_EQ(ContextModel::initWithCoder(QCborMap{{QStringLiteral("ContextModelKey_ImageSizeWidth"), true}}), nullptr);
    EXPECT_EQ(ContextModel::initWithCoder(QCborMap{{QStringLiteral("ContextModelKey_BlockModels"), QCborArray{1}}}),
              nullptr);
}

// --- Drawing ---

bool IsColour(QRgb pixel, int r, int g, int b, int tolerance = 40) {
    // Each channel is compared separately; the tolerance absorbs rounding where a stroke covers
    // half a pixel and 255 / 2 may give 127 or 128.
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

QImage Black(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Counts clearly blue pixels: the limits reject the red, green, yellow and orange of the frames as
// well as the faint rim of a glyph. The area is cut to the image, so it may reach past the edges.
// right() and bottom() of a QRect are the last column and row inside it, hence the <=.
int CountBlueish(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qBlue(p) > 100 && qRed(p) < 60 && qGreen(p) < 60) ++count;
        }
    }
    return count;
}

TEST(ContextModel, FrameColours) {
    // Block (10, 10, 80, 40) stroked 2 wide: the pixel columns 9 and 10 are
    // wholly red. Lines and words 1 wide on whole-pixel edges colour half of
    // the pixels on either side of the edge.
    const ContextModel model =
        Model({100, 60}, {Block({10, 10, 80, 40}, {Line({20, 20, 60, 20}, {Word(QString(), {40, 24, 10, 12})})})});
    const QImage image = Black(100, 60);
    struct Case {
        const char* reason;
        uint32_t mask;
        QPoint at;
        int r, g, b;
    };
    // A 1 wide stroke on x 20 spans 19.5 to 20.5 and covers half of column 20, so green 255 shows
    // as 128. The block's bottom edge lies at y 50, and its 2 wide stroke fills rows 49 and 50.
    // The mask 0xFFFFFF00 leaves out the low eight bits.
    const Case cases[] = {
        {"block edge, outer half", DrawMaskBlock, {9, 30}, 255, 0, 0},
        {"block edge, inner half", DrawMaskBlock, {10, 30}, 255, 0, 0},
        {"block bottom edge", DrawMaskBlock, {50, 50}, 255, 0, 0},
        {"inside the block", DrawMaskBlock, {50, 30}, 0, 0, 0},
        {"line edge", DrawMaskLine, {20, 30}, 0, 128, 0},
        {"line not drawn without its bit", DrawMaskBlock, {20, 30}, 0, 0, 0},
        {"word edge", DrawMaskWord, {40, 30}, 128, 128, 0},
        {"word not drawn without its bit", DrawMaskLine, {40, 30}, 0, 0, 0},
        {"nothing with mask 0", 0, {9, 30}, 0, 0, 0},
        {"other bits have no effect", 0xFFFFFF00, {20, 30}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QImage drawn = model.drawContextImage_mask(image, c.mask);
        // A wrong size stops the test, since the pixel positions in the table are meaningful for
        // this size alone.
        ASSERT_EQ(drawn.size(), image.size());
        EXPECT_TRUE(IsColour(drawn.pixel(c.at), c.r, c.g, c.b)) << c.reason << ": " << std::hex << drawn.pixel(c.at);
    }
}

// Middle 15 and height 23 give y 3.5 to 26.5, and raising by 4 gives -0.5 to 22.5. For the tall
// word floor(30 / 6.666699) + 1 is 4 + 1 = 5, so its top goes from 20 to 15. That word has no
// text, yet its rectangle is still expected.
TEST(ContextModel, TextRectangleAndText) {
    // The word frame (10, 10, 20, 10) gives the text rectangle
    // (10, -0.5, 20, 23): made 23 high about its middle, then raised by
    // floor(23 / 6.666699) + 1 = 4. Its bottom edge at y 22.5 fills pixel
    // row 22 and leaves row 23. The tall frame (50, 20, 10, 30) keeps its
    // height and is raised by 5: its top edge at y 15 colours half of rows
    // 14 and 15 and leaves row 13.
    const ContextModel model = Model(
        {100, 60},
        {Block({0, 0, 100, 60}, {Line({0, 0, 100, 60}, {Word("W", {10, 10, 20, 10}), Word("", {50, 20, 10, 30})})})});
    const QImage rect = model.drawContextImage_mask(Black(100, 60), DrawMaskTextRect);
    struct Case {
        QPoint at;
        int r, g, b;
    };
    const Case pixels[] = {
        {{20, 22}, 255, 128, 0}, {{20, 23}, 0, 0, 0}, {{55, 14}, 128, 64, 0},
        {{55, 15}, 128, 64, 0},  {{55, 13}, 0, 0, 0},
    };
    for (const Case& c : pixels) {
        EXPECT_TRUE(IsColour(rect.pixel(c.at), c.r, c.g, c.b, 10))
            << c.at.x() << "," << c.at.y() << ": " << std::hex << rect.pixel(c.at);
    }

    // The text itself: blue with its bit, invisible without it.
    const QImage text = model.drawContextImage_mask(Black(100, 60), DrawMaskText);
    // A handful of blue pixels is enough, as the glyph's shape depends on the font in use.
    EXPECT_GT(CountBlueish(text, QRect(0, 0, 40, 30)), 5);
    EXPECT_EQ(model.drawContextImage_mask(Black(100, 60), 0), Black(100, 60)) << "text in the clear colour";

    // Into a rectangle twice the size, moved: the word's text goes with it.
    QImage big = Black(300, 200);
    QPainter painter(&big);
    // The model is 100 x 60, so each axis doubles and then moves by (100, 50): the word frame goes
    // to (120, 70, 40, 20), inside the second area counted below, and nothing blue may appear left
    // of x 100.
    model.drawContext_inRect_mask(&painter, QRectF(100, 50, 200, 120), DrawMaskText | DrawMaskBlock);
    painter.end();
    EXPECT_EQ(CountBlueish(big, QRect(0, 0, 100, 200)), 0);
    EXPECT_GT(CountBlueish(big, QRect(110, 50, 60, 60)), 5);
    EXPECT_TRUE(IsColour(big.pixel(100, 100), 255, 0, 0, 60)) << "the block's left edge at x 100";
}

TEST(ContextModel, NothingToDraw) {
    const ContextModel model = Model({100, 60}, {Block({10, 10, 80, 40})});
    EXPECT_TRUE(model.drawContextImage_mask(QImage(), DrawMaskBlock).isNull());
    // The calls with no painter and with a painter that was never begun pass by returning at all.
    model.drawContext_inRect_mask(nullptr, {0, 0, 100, 60}, DrawMaskBlock);
    QImage image = Black(100, 60);
    QPainter inactive;
    model.drawContext_inRect_mask(&inactive, {0, 0, 100, 60}, DrawMaskBlock);
    // An empty image size maps nothing: nothing is drawn, nothing divided by 0.
    const ContextModel unsized = Model({0, 60}, {Block({10, 10, 80, 40})});
    EXPECT_EQ(unsized.drawContextImage_mask(image, DrawMaskBlock | DrawMaskText), image);
}

TEST(ContextModel, DrawsOnTheCallingThread) {
    // The caller's thread draws everything, text included, while the main
    // thread only waits for it.
    const ContextModel model =
        Model({100, 60}, {Block({0, 0, 100, 60}, {Line({0, 0, 100, 60}, {Word("W", {10, 10, 20, 10})})})});
    QImage drawn;
    // The main thread blocks in join, so a drawing call that handed text to it and waited would
    // hang here. join also orders the write to drawn before the read below.
    std::thread worker([&] { drawn = model.drawContextImage_mask(Black(100, 60), DrawMaskText | DrawMaskBlock); });
    worker.join();
    EXPECT_GT(CountBlueish(drawn, QRect(0, 0, 40, 30)), 5);
}

// draw reports whether it painted: it needs an active painter, a rectangle with area and a
// non-empty word. The getters return what was passed in even when nothing can be drawn.
TEST(ContextModel, DrawWordModel) {
    QImage image = Black(60, 40);
    QPainter painter(&image);
    // The pen keeps its default black, invisible on this image, so blue pixels can come from the
    // brush alone.
    painter.setBrush(Qt::blue);
    const QFont font = QGuiApplication::font();
    struct Case {
        const char* reason;
        QPainter* context;
        QRectF rect;
        QString word;
        bool drawn;
    };
    QPainter inactive;
    const Case cases[] = {
        {"everything present", &painter, {0, 0, 60, 40}, "W", true},
        {"no painter", nullptr, {0, 0, 60, 40}, "W", false},
        {"an inactive painter", &inactive, {0, 0, 60, 40}, "W", false},
        {"an empty rectangle", &painter, {0, 0, 60, 0}, "W", false},
        {"an empty word", &painter, {0, 0, 60, 40}, "", false},
        {"no word", &painter, {0, 0, 60, 40}, QString(), false},
    };
    for (const Case& c : cases) {
        const DrawWordModel task(c.context, font, c.rect, c.word);
        EXPECT_EQ(task.context(), c.context);
        EXPECT_EQ(task.rect(), c.rect);
        EXPECT_EQ(task.draw(), c.drawn) << c.reason;
    }
    painter.end();
    EXPECT_GT(CountBlueish(image, image.rect()), 5) << "drawn in the brush colour";
}

}  // namespace
