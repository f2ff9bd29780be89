/*
 * Checks the block, line and word models on their own: finding the nearest line or word, hitting
 * one exactly, joining text, and writing to and reading from archives. A nearest search gives an
 * answer even far outside the frames, while a hit test returns null there. Search results are
 * compared as shared pointers, so a test asks for the very object in the list, not for an equal
 * one.
 */
#include <gtest/gtest.h>

#include <QCborArray>
#include <cmath>
#include <limits>

#include "app/ocr/layout_models.h"

using namespace skl::app;

namespace {

std::shared_ptr<WordModel> Word(const QString& text, QRectF frame) {
    auto word = std::make_shared<WordModel>();
    word->setWord(text);
    word->setFrame(frame);
    return word;
}

// Unlike a word, a line carries a direction, which decides the axis that searches compare.
std::shared_ptr<LineModel> Line(QRectF frame, bool vertical = false, QList<std::shared_ptr<WordModel>> words = {}) {
    auto line = std::make_shared<LineModel>();
    line->setFrame(frame);
    line->setVertical(vertical);
    line->wordModels() = std::move(words);
    return line;
}

TEST(LayoutModels, Defaults) {
    const BlockModel block;
    EXPECT_EQ(block.index(), -1);
    EXPECT_EQ(block.frame(), QRectF());
    EXPECT_TRUE(block.lineModels().isEmpty());
    const LineModel line;
    EXPECT_EQ(line.index(), -1);
    EXPECT_FALSE(line.vertical());
    const WordModel word;
    // A null word is kept apart from an empty one: descriptions print it as (null), and archives
    // bring it back as null.
    EXPECT_TRUE(word.word().isNull());

    // Nothing to find in empty lists.
    EXPECT_EQ(block.findLineModelWithPoint({1, 1}), nullptr);
    EXPECT_EQ(block.hitLineModelWithPoint({0, 0}), nullptr);
    EXPECT_EQ(block.blockString(), QString());
    EXPECT_FALSE(block.isVertical());
    EXPECT_EQ(line.findWordModelWithPoint({1, 1}), nullptr);
    EXPECT_EQ(line.hitWordModelWithPoint({0, 0}), nullptr);
}

// findLineModelWithPoint measures from the point to each line's centre, along y between horizontal
// lines and along x once the vertical line is compared, and keeps the smallest distance. A tie
// goes to the later line, so the order of the list matters.
TEST(LayoutModels, NearestLine) {
    struct Case {
        const char* reason;
        QRectF second;
        bool secondVertical;
        QPointF point;
        int expected;  // 0 or 1
    };
    const QRectF first(0, 0, 100, 20);
    // In the third case x is ignored: y 900 is 890 from centre 10 and 850 from centre 50. In the
    // fourth, x 205 is 155 from the first centre 50 and 5 from the second centre 210, although y
    // alone would favour the first. The last frame's centre is not a number, and a less-than or
    // equal test with that is false, so the first line stays.
    const Case cases[] = {
        {"centre 10 is 18 away, centre 50 is 22", QRectF(0, 40, 100, 20), false, {500, 28}, 0},
        {"equally near: the later line", QRectF(0, 40, 100, 20), false, {500, 30}, 1},
        {"far outside every line", QRectF(0, 40, 100, 20), false, {-900, 900}, 1},
        {"a vertical line measures both across x", QRectF(200, 0, 20, 100), true, {205, 10}, 1},
        {"by x the first line is nearer", QRectF(200, 0, 20, 100), true, {60, 10}, 0},
        {"not a number keeps the best", QRectF(0, 40, 100, std::numeric_limits<double>::quiet_NaN()), false, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        BlockModel block;
        block.lineModels() = {Line(first), Line(c.second, c.secondVertical)};
        EXPECT_EQ(block.findLineModelWithPoint(c.point), block.lineModels()[c.expected]) << c.reason;
    }
}

// The condition picks which point of each word is compared with the coordinate: its start, its end
// or its middle. The line's direction picks the axis, x for a horizontal line and y for a vertical
// one.
TEST(LayoutModels, NearestWord) {
    struct Case {
        const char* reason;
        bool vertical;
        int32_t condition;
        double coordinate;
        int expected;
    };
    // Along the tested axis the words span 10 to 20 and 30 to 40. For 22 the starts are 12 and 8
    // away, so the second wins; the ends are 2 and 18 away and the middles 7 and 13, so the first
    // does. At 25 both middles are 10 away and the later word wins.
    const Case cases[] = {
        {"leading: 10 and 30 against 22", false, FindConditionLeading, 22, 1},
        {"trailing: 20 and 40 against 22", false, FindConditionTrailing, 22, 0},
        {"centre: 15 and 35 against 22", false, FindConditionCenter, 22, 0},
        {"an unknown condition is the centre", false, 5, 22, 0},
        {"equally near: the later word", false, FindConditionCenter, 25, 1},
        {"a vertical line compares y", true, FindConditionLeading, 22, 1},
        {"a vertical line, trailing", true, FindConditionTrailing, 22, 0},
    };
    for (const Case& c : cases) {
        LineModel line;
        line.setVertical(c.vertical);
        // The same frames along either axis; the other axis far away.
        const auto frame = [&](double at) { return c.vertical ? QRectF(900, at, 5, 10) : QRectF(at, 900, 10, 5); };
        // Both words share 900 on the other axis, so a search along the wrong axis would find a
        // tie and return the later word; the cases that expect the first would then fail.
        line.wordModels() = {Word("a", frame(10)), Word("b", frame(30))};
        const QPointF point = c.vertical ? QPointF(0, c.coordinate) : QPointF(c.coordinate, 0);
        EXPECT_EQ(line.findWordModelWithPoint_findCondition(point, c.condition), line.wordModels()[c.expected])
            << c.reason;
    }
    LineModel line;
    line.wordModels() = {Word("a", {10, 0, 10, 10}), Word("b", {30, 0, 10, 10})};
    EXPECT_EQ(line.findWordModelWithPoint({34, 0}), line.wordModels()[1]) << "the centre by default";
}

// A frame holds its left and top edges but not its right and bottom ones, so of two frames that
// share an edge just one is hit there. Among overlapping frames the earlier in the list wins.
TEST(LayoutModels, HitTests) {
    struct Case {
        const char* reason;
        QPointF point;
        int expected;  // -1 none
    };
    // Two lines: (10, 10, 20, 10) and (20, 15, 20, 10), overlapping.
    const Case cases[] = {
        {"on the left and top edges", {10, 10}, 0}, {"on the right edge", {30, 12}, -1},
        {"on the bottom edge", {12, 20}, -1},       {"inside both: the earlier", {25, 17}, 0},
        {"inside the second only", {35, 24.9}, 1},  {"nowhere", {5, 5}, -1},
    };
    BlockModel block;
    // The last line has no width and the last word below no height; neither may be hit, even by a
    // point on its edge.
    block.lineModels() = {Line({10, 10, 20, 10}), Line({20, 15, 20, 10}), Line({0, 0, 0, 100})};
    LineModel line;
    line.wordModels() = {Word("a", {10, 10, 20, 10}), Word("b", {20, 15, 20, 10}), Word("c", {0, 0, 100, 0})};
    for (const Case& c : cases) {
        // One table serves both searches, as the first two lines and the first two words have the
        // same frames.
        const auto hitLine = block.hitLineModelWithPoint(c.point);
        const auto hitWord = line.hitWordModelWithPoint(c.point);
        EXPECT_EQ(hitLine, c.expected < 0 ? nullptr : block.lineModels()[c.expected]) << c.reason;
        EXPECT_EQ(hitWord, c.expected < 0 ? nullptr : line.wordModels()[c.expected]) << c.reason;
    }
    EXPECT_EQ(block.hitLineModelWithPoint({0, 50}), nullptr) << "an empty frame holds no point";
}

TEST(LayoutModels, TextAndDescriptions) {
    BlockModel block;
    block.setIndex(3);
    block.setFrame({1, 2, 3, 4});
    auto first = Line({1, 2, 3, 2}, true, {Word("a", {1, 2, 1, 2}), Word("b", {2, 2, 1, 2})});
    first->setIndex(-1);
    block.lineModels() = {first, Line({1, 4, 3, 2}, false, {Word("c", {1, 4, 1, 2})})};
    // Words are joined without a separator, while in the block's text each line ends with a
    // newline, the last one too.
    EXPECT_EQ(first->lineString(), QStringLiteral("ab"));
    EXPECT_EQ(block.blockString(), QStringLiteral("ab\nc\n"));
    EXPECT_TRUE(block.isVertical()) << "the first line's flag";

    EXPECT_EQ(WordModel().description(),
              QStringLiteral("WordModel:(null) Frame(x:0.000000 y:0.000000 w:0.000000 h:0.000000)\n"));
    // Parents come before children: the block, then each line directly followed by its words.
    // Numbers have six decimals, and the block's index is followed by two spaces but a line's by
    // one.
    EXPECT_EQ(block.description(),
              QStringLiteral("BlockModel Index:3  Frame(x:1.000000 y:2.000000 w:3.000000 h:4.000000)\n"
                             "LineModel Index:-1 Frame(x:1.000000 y:2.000000 w:3.000000 h:2.000000)\n"
                             "WordModel:a Frame(x:1.000000 y:2.000000 w:1.000000 h:2.000000)\n"
                             "WordModel:b Frame(x:2.000000 y:2.000000 w:1.000000 h:2.000000)\n"
                             "LineModel Index:-1 Frame(x:1.000000 y:4.000000 w:3.000000 h:2.000000)\n"
                             "WordModel:c Frame(x:1.000000 y:4.000000 w:1.000000 h:2.000000)\n"));
}

TEST(LayoutModels, ArchiveRoundTrip) {
    BlockModel block;
    block.setIndex(7);
    block.setFrame({1.5, 2.25, 300, 40});
    // Holds a letter outside ASCII and a null word, two texts that a careless encoding would
    // change.
    auto line = Line({1.5, 2.25, 300, 20}, true, {Word("Wörter", {1.5, 2.25, 30, 20}), Word(QString(), {})});
    line->setIndex(2);
    block.lineModels() = {line, Line({0, 30, 10, 10})};

    const std::shared_ptr<BlockModel> back = UnarchivedModel<BlockModel>(ArchivedData(block));
    ASSERT_NE(back, nullptr);
    // One comparison covers indexes, frames, words and their order. The direction is not part of a
    // description, so it is checked separately below.
    EXPECT_EQ(back->description(), block.description());
    ASSERT_EQ(back->lineModels().size(), 2);
    EXPECT_TRUE(back->lineModels()[0]->vertical());
    EXPECT_FALSE(back->lineModels()[1]->vertical());
    EXPECT_EQ(back->lineModels()[0]->index(), 2);
    EXPECT_EQ(back->lineModels()[1]->index(), -1);
    EXPECT_EQ(back->lineModels()[0]->wordModels()[0]->frame(), QRectF(1.5, 2.25, 30, 20));
    EXPECT_TRUE(back->lineModels()[0]->wordModels()[1]->word().isNull()) << "no word stays no word";

    // The archive keeps the index's low 32 bits, read back sign-extended.
    struct Case {
        int64_t index;
        int64_t back;
    };
    // 2^32 + 1 leaves 1, and 2^31 has just the top bit of the low 32 set, so it comes back as
    // INT32_MIN. Values within the 32-bit range are unchanged.
    const Case indexes[] = {
        {(int64_t{1} << 32) + 1, 1}, {-1, -1}, {INT32_MAX, INT32_MAX}, {int64_t{1} << 31, INT32_MIN}};
    for (const Case& c : indexes) {
        BlockModel b;
        b.setIndex(c.index);
        LineModel l;
        l.setIndex(c.index);
        EXPECT_EQ(UnarchivedModel<BlockModel>(ArchivedData(b))->index(), c.back) << c.index;
        EXPECT_EQ(UnarchivedModel<LineModel>(ArchivedData(l))->index(), c.back) << c.index;
    }
}

// An index absent from the archive reads as 0, not as the -1 of a newly made model, so the two
// states can be told apart after reading.
TEST(LayoutModels, ArchiveWithMissingKeys) {
    // Values come from the archive alone: 0, false and no list.
    const auto line = LineModel::initWithCoder(QCborMap{{QStringLiteral("LineModelKey_FrameOriginX"), 4.0}});
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->index(), 0);
    EXPECT_FALSE(line->vertical());
    EXPECT_EQ(line->frame(), QRectF(4, 0, 0, 0));
    EXPECT_TRUE(line->wordModels().isEmpty());
    const auto block = BlockModel::initWithCoder(QCborMap());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->index(), 0);
    EXPECT_TRUE(block->lineModels().isEmpty());
    EXPECT_EQ(block->findLineModelWithPoint({0, 0}), nullptr);
    const auto word = WordModel::initWithCoder(QCborMap{{QStringLiteral("WordModelKey_FrameSizeWidth"), 3}});
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->frame(), QRectF(0, 0, 3, 0)) << "a whole number reads as a double";
    EXPECT_TRUE(word->word().isNull());
}

// Damage in the block, in a line or in a word must make the whole read return null, not a partly
// filled tree.
TEST(LayoutModels, DamagedArchivesAreRefused) {
    BlockModel block;
    block.lineModels() = {Line({0, 0, 10, 10}, false, {Word("a", {0, 0, 5, 10})})};
    const QCborMap good = block.encodeWithCoder();
    const QByteArray data = ArchivedData(block);
    // Shows that the untouched archive can be read, so each refusal below is due to the damage.
    ASSERT_NE(UnarchivedModel<BlockModel>(data), nullptr);

    struct Case {
        const char* reason;
        QByteArray data;
    };
    const auto withLine = [&](const QString& key, const QCborValue& value) {
        // CBOR containers behave as values: this line is a copy, and the changed copy has to be
        // put into a new list, or the old line would stay in the archive.
        QCborMap line = good.value(QStringLiteral("BlockModelKey_LineModels")).toArray().at(0).toMap();
        line.insert(key, value);
        QCborMap changed = good;
        changed.insert(QStringLiteral("BlockModelKey_LineModels"), QCborArray{line});
        return QCborValue(changed).toCbor();
    };
    // Replaces a single key of the block and keeps the others, so one fault is tested at a time.
    const auto withBlock = [&](const QString& key, const QCborValue& value) {
        QCborMap changed = good;
        changed.insert(key, value);
        return QCborValue(changed).toCbor();
    };
    // The added byte 0 is by itself a whole CBOR item, the number 0, so the reader has to notice
    // that something follows the first item. An index of 2^40 is refused on reading, although
    // writing cuts an index to 32 bits, so the models do not produce such an archive themselves.
    // The cases made with withLine show that a fault inside a line or word also fails the block.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not CBOR", QByteArray("\xff\xff\xff", 3)},
        {"cut short", data.left(data.size() - 3)},
        {"trailing bytes", data + QByteArray(1, '\0')},
        {"not a map", QCborValue(QCborArray{1, 2}).toCbor()},
        {"index as text", withBlock("BlockModelKey_Index", QStringLiteral("3"))},
        {"index beyond 32 bits", withBlock("BlockModelKey_Index", qint64{1} << 40)},
        {"frame as text", withBlock("BlockModelKey_FrameOriginX", QStringLiteral("1"))},
        {"lines not a list", withBlock("BlockModelKey_LineModels", QCborMap())},
        {"a line not a map", withBlock("BlockModelKey_LineModels", QCborArray{5})},
        {"vertical as a number", withLine("LineModelKey_Vertical", 1)},
        {"words not a list", withLine("LineModelKey_WordModels", 1.0)},
        {"a word not a map", withLine("LineModelKey_WordModels", QCborArray{QStringLiteral("a")})},
        {"a word's text a number", withLine("LineModelKey_WordModels", QCborArray{QCborMap{{"WordModelKey_Word", 1}}})},
    };
    for (const Case& c : cases) EXPECT_EQ(UnarchivedModel<BlockModel>(c.data), nullptr) << c.reason;
}

}  // namespace
