#pragma once

// The recognised layout of a page below its root: blocks hold text lines,
// lines hold words, each word a recognised text unit with its box. Frames
// are in the pixel grid of the recognised image, origin at the top-left
// corner, y growing downward; points given to the find and hit operations
// are in the same grid.
//
// Lists hold shared references to their elements (never null). The keyed
// archive of a model is a CBOR map with one key per value; a model read back
// from an archive takes its values from the archive alone: a missing key
// reads as 0, false or no value, not as the default of a new model.

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace skl::app {

// Rectangle rules of the platform the models were made for, on normalised
// rectangles: a rectangle holds a point on its minimum edges but not on its
// maximum edges; an empty rectangle (zero width or height) holds no point.
namespace layout_rect {
bool IsEmpty(const QRectF& rect);
bool ContainsPoint(const QRectF& rect, QPointF point);
bool ContainsRect(const QRectF& outer, const QRectF& inner);
// The common part of two rectangles; nothing when they share no area
// (rectangles that only touch do not intersect).
std::optional<QRectF> Intersection(const QRectF& a, const QRectF& b);
}  // namespace layout_rect

// Which point of a word is compared along the line's reading direction.
enum FindCondition : int32_t {
    FindConditionCenter = 0,
    FindConditionLeading = 1,
    FindConditionTrailing = 2,
};

class WordModel {
public:
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame) { m_frame = frame; }
    // Null when none was set.
    const QString& word() const { return m_word; }
    void setWord(const QString& word) { m_word = word; }

    // "WordModel:<word> Frame(x:%f y:%f w:%f h:%f)\n"
    QString description() const;

    QCborMap encodeWithCoder() const;
    // Null for a damaged archive: a value of the wrong kind under a key.
    static std::shared_ptr<WordModel> initWithCoder(const QCborMap& archive);

private:
    QRectF m_frame;
    QString m_word;
};

class LineModel {
public:
    int64_t index() const { return m_index; }
    void setIndex(int64_t index) { m_index = index; }
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame) { m_frame = frame; }
    // A line of vertical text.
    bool vertical() const { return m_vertical; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    QList<std::shared_ptr<WordModel>>& wordModels() { return m_wordModels; }
    const QList<std::shared_ptr<WordModel>>& wordModels() const { return m_wordModels; }

    // The word nearest to the point along the reading direction (x for a
    // horizontal line, y for a vertical one); of equally near words the later
    // one. Null for a line without words.
    std::shared_ptr<WordModel> findWordModelWithPoint_findCondition(QPointF point, int32_t condition) const;
    std::shared_ptr<WordModel> findWordModelWithPoint(QPointF point) const {
        return findWordModelWithPoint_findCondition(point, FindConditionCenter);
    }
    // The first word whose frame holds the point, or null.
    std::shared_ptr<WordModel> hitWordModelWithPoint(QPointF point) const;
    // The words joined with nothing between them.
    QString lineString() const;

    // "LineModel Index:%d Frame(x:%f y:%f w:%f h:%f)\n", then every word's.
    QString description() const;

    QCborMap encodeWithCoder() const;
    // Null for a damaged archive (see WordModel); the index must fit in 32 bits.
    static std::shared_ptr<LineModel> initWithCoder(const QCborMap& archive);

private:
    int64_t m_index = -1;
    QRectF m_frame;
    bool m_vertical = false;
    QList<std::shared_ptr<WordModel>> m_wordModels;
};

class BlockModel {
public:
    int64_t index() const { return m_index; }
    void setIndex(int64_t index) { m_index = index; }
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame) { m_frame = frame; }
    QList<std::shared_ptr<LineModel>>& lineModels() { return m_lineModels; }
    const QList<std::shared_ptr<LineModel>>& lineModels() const { return m_lineModels; }

    // The line whose centre line lies nearest to the point across the
    // reading direction (the axis chosen by the flag of the line compared
    // with the best so far); of equally near lines the later one. Any point
    // gives a line when the block has lines; null when it has none.
    std::shared_ptr<LineModel> findLineModelWithPoint(QPointF point) const;
    // The first line whose frame holds the point, or null.
    std::shared_ptr<LineModel> hitLineModelWithPoint(QPointF point) const;
    // Every line's text followed by a line feed.
    QString blockString() const;
    // The vertical flag of the first line; false without lines.
    bool isVertical() const;

    // "BlockModel Index:%d  Frame(x:%f y:%f w:%f h:%f)\n", then every line's.
    QString description() const;

    QCborMap encodeWithCoder() const;
    // Null for a damaged archive (see LineModel).
    static std::shared_ptr<BlockModel> initWithCoder(const QCborMap& archive);

private:
    int64_t m_index = -1;
    QRectF m_frame;
    QList<std::shared_ptr<LineModel>> m_lineModels;
};

// A model's archive as bytes, and a model read back from such bytes: null
// for bytes that are not exactly one CBOR map or that hold a damaged archive.
template <class Model>
QByteArray ArchivedData(const Model& model) {
    return QCborValue(model.encodeWithCoder()).toCbor();
}

std::optional<QCborMap> CborMapFromData(const QByteArray& data);

template <class Model>
std::shared_ptr<Model> UnarchivedModel(const QByteArray& data) {
    const std::optional<QCborMap> archive = CborMapFromData(data);
    return archive ? Model::initWithCoder(*archive) : nullptr;
}

// Reading archived values: the empty value for a missing key, nothing for a
// value of another kind.
namespace layout_archive {
std::optional<double> Double(const QCborMap& archive, const QString& key);
// The frame under "<prefix>OriginX", "<prefix>OriginY", "<prefix>SizeWidth"
// and "<prefix>SizeHeight".
std::optional<QRectF> Frame(const QCborMap& archive, const QString& prefix);
void InsertFrame(QCborMap& archive, const QString& prefix, const QRectF& frame);
// The elements of the list under the key, each read by Model::initWithCoder.
template <class Model>
std::optional<QList<std::shared_ptr<Model>>> List(const QCborMap& archive, const QString& key) {
    const QCborValue value = archive.value(key);
    QList<std::shared_ptr<Model>> list;
    if (value.isUndefined()) return list;
    if (!value.isArray()) return std::nullopt;
    for (const QCborValue& element : value.toArray()) {
        if (!element.isMap()) return std::nullopt;
        std::shared_ptr<Model> model = Model::initWithCoder(element.toMap());
        if (!model) return std::nullopt;
        list.append(std::move(model));
    }
    return list;
}
template <class Model>
QCborArray ListArchive(const QList<std::shared_ptr<Model>>& list) {
    QCborArray array;
    for (const std::shared_ptr<Model>& model : list) array.append(model->encodeWithCoder());
    return array;
}
}  // namespace layout_archive

}  // namespace skl::app
