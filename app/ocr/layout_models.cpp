/*
 * Answers point queries on a tree of blocks, lines and words, renders the tree as text, and
 * converts it to and from keyed CBOR maps. Encoding descends from block to line to word, nesting
 * one map per element. Decoding follows the same path, and a failure travels back up: one damaged
 * word makes its line null, and that makes the whole block null. Each decoder checks its values
 * before it creates a model, so callers get a complete model or none. Raw bytes first pass through
 * CborMapFromData, which settles whether they are one map at all.
 */
#include "app/ocr/layout_models.h"

#include <QCborStreamReader>
#include <algorithm>
#include <cmath>

namespace skl::app {

namespace layout_rect {

bool IsEmpty(const QRectF& rect) {
    // The test is negated so that a width or height that is not a number also counts as empty. A
    // negative size is not empty: width -5 and height 3 still span an area.
    return !(std::abs(rect.width()) > 0 && std::abs(rect.height()) > 0);
}

bool ContainsPoint(const QRectF& rect, QPointF point) {
    // Normalising first lets a rectangle with negative size work: x 10 with width -4 becomes left
    // 6 and right 10, so 6 is inside and 10 is not.
    const QRectF r = rect.normalized();
    return r.left() <= point.x() && point.x() < r.right() && r.top() <= point.y() && point.y() < r.bottom();
}

bool ContainsRect(const QRectF& outer, const QRectF& inner) {
    const QRectF o = outer.normalized();
    const QRectF i = inner.normalized();
    // Edges are inclusive here, unlike in ContainsPoint, so a rectangle contains itself and a
    // zero-width one lying on the right edge still counts as inside.
    return o.left() <= i.left() && i.right() <= o.right() && o.top() <= i.top() && i.bottom() <= o.bottom();
}

std::optional<QRectF> Intersection(const QRectF& a, const QRectF& b) {
    const QRectF p = a.normalized();
    const QRectF q = b.normalized();
    const double left = std::max(p.left(), q.left());
    const double right = std::min(p.right(), q.right());
    const double top = std::max(p.top(), q.top());
    const double bottom = std::min(p.bottom(), q.bottom());
    // Spans 0 to 10 and 6 to 20 give left 6 and right 10, a width of 4. Spans 0 to 10 and 10 to 20
    // give 10 and 10, which the strict comparison rejects.
    if (!(left < right && top < bottom)) return std::nullopt;
    return QRectF(left, top, right - left, bottom - top);
}

}  // namespace layout_rect

namespace layout_archive {

std::optional<double> Double(const QCborMap& archive, const QString& key) {
    const QCborValue value = archive.value(key);
    if (value.isUndefined()) return 0.0;
    // Whole numbers stored as CBOR integers are accepted too, so 12 and 12.0 read alike.
    if (value.isDouble() || value.isInteger()) return value.toDouble();
    return std::nullopt;
}

std::optional<QRectF> Frame(const QCborMap& archive, const QString& prefix) {
    const std::optional<double> x = Double(archive, prefix + QLatin1String("OriginX"));
    const std::optional<double> y = Double(archive, prefix + QLatin1String("OriginY"));
    const std::optional<double> w = Double(archive, prefix + QLatin1String("SizeWidth"));
    const std::optional<double> h = Double(archive, prefix + QLatin1String("SizeHeight"));
    // Only a value of the wrong kind gets here as nothing. If all four keys are missing, the
    // result is a zero rectangle and not a failure.
    if (!x || !y || !w || !h) return std::nullopt;
    return QRectF(*x, *y, *w, *h);
}

void InsertFrame(QCborMap& archive, const QString& prefix, const QRectF& frame) {
    archive.insert(prefix + QLatin1String("OriginX"), frame.x());
    archive.insert(prefix + QLatin1String("OriginY"), frame.y());
    archive.insert(prefix + QLatin1String("SizeWidth"), frame.width());
    archive.insert(prefix + QLatin1String("SizeHeight"), frame.height());
}

}  // namespace layout_archive

namespace {

using namespace layout_archive;

// The index is archived as its low 32 bits and read back sign-extended; an
// archived value beyond 32 bits is damage.
std::optional<int64_t> Index(const QCborMap& archive, const QString& key) {
    const QCborValue value = archive.value(key);
    if (value.isUndefined()) return 0;
    // Stricter than Double: an index stored as 3.0 is refused, not converted.
    if (!value.isInteger()) return std::nullopt;
    const qint64 index = value.toInteger();
    if (index < INT32_MIN || index > INT32_MAX) return std::nullopt;
    return index;
}

// Keeps the low 32 bits, so the result passes the range check in Index. An index of -1 stays -1,
// while 4294967295 also becomes -1 and 4294967296 becomes 0.
QCborValue IndexValue(int64_t index) {
    return QCborValue(static_cast<qint64>(static_cast<int32_t>(static_cast<uint32_t>(index))));
}

// The closing line feed is what separates the entries when the descriptions of lines and blocks
// are strung together.
QString FrameText(const QRectF& frame) {
    return QString::asprintf("Frame(x:%f y:%f w:%f h:%f)\n", frame.x(), frame.y(), frame.width(), frame.height());
}

// Squared distance of a reference coordinate from the point's coordinate.
double Square(double value) {
    return value * value;
}

// These texts are part of the archive format. After a change, older archives would still load, but
// the renamed values would read as missing and fall back to 0, false or empty without an error.
const QString kWordKey = QStringLiteral("WordModelKey_Word");
// A prefix and not a complete key: Frame and InsertFrame append to it, giving for example
// WordModelKey_FrameOriginX.
const QString kWordFrame = QStringLiteral("WordModelKey_Frame");
const QString kLineWordsKey = QStringLiteral("LineModelKey_WordModels");
const QString kLineIndexKey = QStringLiteral("LineModelKey_Index");
const QString kLineVerticalKey = QStringLiteral("LineModelKey_Vertical");
const QString kLineFrame = QStringLiteral("LineModelKey_Frame");
const QString kBlockLinesKey = QStringLiteral("BlockModelKey_LineModels");
const QString kBlockIndexKey = QStringLiteral("BlockModelKey_Index");
const QString kBlockFrame = QStringLiteral("BlockModelKey_Frame");

}  // namespace

std::optional<QCborMap> CborMapFromData(const QByteArray& data) {
    QCborStreamReader reader(data);
    const QCborValue value = QCborValue::fromCbor(reader);
    // Decoding stops after one CBOR item, so the offset is compared with the size to refuse bytes
    // left over behind a valid map.
    if (reader.lastError() != QCborError::NoError || reader.currentOffset() != data.size() || !value.isMap())
        return std::nullopt;
    return value.toMap();
}

// --- WordModel ---

QString WordModel::description() const {
    return QStringLiteral("WordModel:") + (m_word.isNull() ? QStringLiteral("(null)") : m_word) + QLatin1Char(' ') +
           FrameText(m_frame);
}

QCborMap WordModel::encodeWithCoder() const {
    QCborMap archive;
    // A null word is left out, and initWithCoder then leaves m_word null as well.
    if (!m_word.isNull()) archive.insert(kWordKey, m_word);
    InsertFrame(archive, kWordFrame, m_frame);
    return archive;
}

std::shared_ptr<WordModel> WordModel::initWithCoder(const QCborMap& archive) {
    const QCborValue word = archive.value(kWordKey);
    const std::optional<QRectF> frame = Frame(archive, kWordFrame);
    // A missing word and an explicit CBOR null both mean no word; a number, for instance, rejects
    // the archive.
    if (!frame || !(word.isUndefined() || word.isNull() || word.isString())) return nullptr;
    auto model = std::make_shared<WordModel>();
    model->m_frame = *frame;
    if (word.isString()) model->m_word = word.toString();
    return model;
}

// --- LineModel ---

std::shared_ptr<WordModel> LineModel::findWordModelWithPoint_findCondition(QPointF point, int32_t condition) const {
    if (m_wordModels.isEmpty()) return nullptr;
    // Only the coordinate along the line counts, so a point far above or below a horizontal line
    // still finds a word.
    const double p = m_vertical ? point.y() : point.x();
    const auto reference = [&](const WordModel& word) {
        const QRectF f = word.frame();
        const double start = m_vertical ? f.y() : f.x();
        const double length = m_vertical ? f.height() : f.width();
        switch (condition) {
            case FindConditionLeading: return start;
            case FindConditionTrailing: return start + length;
            // Any unknown condition also falls back to the centre. A horizontal word at x 10 with
            // width 20 is compared at 10 for leading, 30 for trailing and 20 here.
            default: return start + length * 0.5;
        }
    };
    std::shared_ptr<WordModel> best = m_wordModels.first();
    for (qsizetype i = 1; i < m_wordModels.size(); ++i) {
        // With centres at 20 and 40 and a point at 30, both squares are 100 and the second word
        // wins. If the first word's distance is not a number, no later word can replace it.
        const std::shared_ptr<WordModel>& word = m_wordModels[i];
        // A distance that is not a number compares false and keeps the best.
        if (Square(reference(*word) - p) <= Square(reference(*best) - p)) best = word;
    }
    return best;
}

std::shared_ptr<WordModel> LineModel::hitWordModelWithPoint(QPointF point) const {
    for (const std::shared_ptr<WordModel>& word : m_wordModels) {
        // Where words at 0 to 10 and 10 to 20 meet, a point at 10 belongs to the second, because
        // maximum edges are excluded. For overlapping words the earlier one wins, the reverse of
        // the tie rule in the find method.
        if (layout_rect::ContainsPoint(word->frame(), point)) return word;
    }
    return nullptr;
}

QString LineModel::lineString() const {
    QString text;
    for (const std::shared_ptr<WordModel>& word : m_wordModels) text += word->word();
    return text;
}

QString LineModel::description() const {
    // The format takes a 32-bit int, so the 64-bit index must be narrowed before it is passed.
    QString text = QString::asprintf("LineModel Index:%d ", static_cast<int32_t>(m_index)) + FrameText(m_frame);
    for (const std::shared_ptr<WordModel>& word : m_wordModels) text += word->description();
    return text;
}

QCborMap LineModel::encodeWithCoder() const {
    QCborMap archive;
    archive.insert(kLineWordsKey, ListArchive(m_wordModels));
    archive.insert(kLineIndexKey, IndexValue(m_index));
    archive.insert(kLineVerticalKey, m_vertical);
    InsertFrame(archive, kLineFrame, m_frame);
    return archive;
}

std::shared_ptr<LineModel> LineModel::initWithCoder(const QCborMap& archive) {
    const std::optional<int64_t> index = Index(archive, kLineIndexKey);
    const std::optional<QRectF> frame = Frame(archive, kLineFrame);
    const QCborValue vertical = archive.value(kLineVerticalKey);
    // The line's own values are checked first, so a bad one ends the call before any word is
    // decoded.
    if (!index || !frame || !(vertical.isUndefined() || vertical.isBool())) return nullptr;
    std::optional<QList<std::shared_ptr<WordModel>>> words = List<WordModel>(archive, kLineWordsKey);
    if (!words) return nullptr;
    auto model = std::make_shared<LineModel>();
    model->m_index = *index;
    model->m_frame = *frame;
    // The fallback covers a missing key; other kinds of value were refused above.
    model->m_vertical = vertical.toBool(false);
    model->m_wordModels = std::move(*words);
    return model;
}

// --- BlockModel ---

std::shared_ptr<LineModel> BlockModel::findLineModelWithPoint(QPointF point) const {
    if (m_lineModels.isEmpty()) return nullptr;
    std::shared_ptr<LineModel> best = m_lineModels.first();
    for (qsizetype i = 1; i < m_lineModels.size(); ++i) {
        const std::shared_ptr<LineModel>& line = m_lineModels[i];
        // The axis across the reading direction of this line, for both.
        const QRectF l = line->frame();
        const QRectF b = best->frame();
        // Both distances use the axis of the candidate line, as an x distance and a y distance
        // could not be compared. For a horizontal candidate with centre 110, a best with centre 70
        // and a point at y 115, the squares are 25 and 2025, so the candidate wins. When a block
        // mixes directions, the result can depend on the order of the lines.
        const double dL = line->vertical() ? l.x() + l.width() * 0.5 - point.x() : l.y() + l.height() * 0.5 - point.y();
        const double dB = line->vertical() ? b.x() + b.width() * 0.5 - point.x() : b.y() + b.height() * 0.5 - point.y();
        if (Square(dL) <= Square(dB)) best = line;
    }
    return best;
}

std::shared_ptr<LineModel> BlockModel::hitLineModelWithPoint(QPointF point) const {
    for (const std::shared_ptr<LineModel>& line : m_lineModels) {
        // A point in the gap between two lines gives null here, whereas findLineModelWithPoint
        // would still pick one.
        if (layout_rect::ContainsPoint(line->frame(), point)) return line;
    }
    return nullptr;
}

QString BlockModel::blockString() const {
    QString text;
    for (const std::shared_ptr<LineModel>& line : m_lineModels) text += line->lineString() + QLatin1Char('\n');
    return text;
}

bool BlockModel::isVertical() const {
    // The direction is derived on each call and is not archived, so replacing the first line can
    // change it. The empty test must come first because first() needs an element.
    return !m_lineModels.isEmpty() && m_lineModels.first()->vertical();
}

QString BlockModel::description() const {
    QString text = QString::asprintf("BlockModel Index:%d  ", static_cast<int32_t>(m_index)) + FrameText(m_frame);
    for (const std::shared_ptr<LineModel>& line : m_lineModels) text += line->description();
    return text;
}

QCborMap BlockModel::encodeWithCoder() const {
    QCborMap archive;
    archive.insert(kBlockLinesKey, ListArchive(m_lineModels));
    archive.insert(kBlockIndexKey, IndexValue(m_index));
    InsertFrame(archive, kBlockFrame, m_frame);
    return archive;
}

std::shared_ptr<BlockModel> BlockModel::initWithCoder(const QCborMap& archive) {
    const std::optional<int64_t> index = Index(archive, kBlockIndexKey);
    const std::optional<QRectF> frame = Frame(archive, kBlockFrame);
    if (!index || !frame) return nullptr;
    // Each line decodes its own words in turn, so this one call reads the rest of the tree.
    std::optional<QList<std::shared_ptr<LineModel>>> lines = List<LineModel>(archive, kBlockLinesKey);
    if (!lines) return nullptr;
    auto model = std::make_shared<BlockModel>();
    model->m_index = *index;
    model->m_frame = *frame;
    model->m_lineModels = std::move(*lines);
    return model;
}

}  // namespace skl::app
