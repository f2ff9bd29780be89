/*
 * Works on a page layout held as a tree of blocks, lines and words whose frames all share the
 * image's coordinates. Hit tests walk down that tree one level at a time, and the variants for a
 * display rectangle first convert the point into image coordinates. Drawing maps each frame onto a
 * target rectangle and passes the word texts to DrawWordModel. Clipping changes the shared tree in
 * place and resets the image size, and the archive functions store and rebuild the whole model.
 */
#include "app/ocr/context_model.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <optional>

namespace skl::app {

namespace {

using namespace layout_archive;

// Writing and reading share these keys, so changing one makes archives written before unreadable.
const QString kBlocksKey = QStringLiteral("ContextModelKey_BlockModels");
const QString kImageWidthKey = QStringLiteral("ContextModelKey_ImageSizeWidth");
const QString kImageHeightKey = QStringLiteral("ContextModelKey_ImageSizeHeight");

// value x numerator / denominator, multiplied first; 0 for a zero divisor.
double Scale(double value, double numerator, double denominator) {
    return denominator == 0 ? 0.0 : value * numerator / denominator;
}

QRectF Moved(const QRectF& frame, QPointF origin) {
    return frame.translated(-origin);
}

// Word frames are in image coordinates, not relative to their line, so they have to move along
// with it.
void MoveLine(LineModel& line, QPointF origin) {
    line.setFrame(Moved(line.frame(), origin));
    for (const std::shared_ptr<WordModel>& word : line.wordModels()) word->setFrame(Moved(word->frame(), origin));
}

// strokePath takes its own pen and leaves the painter's brush alone, which matters because the
// word texts take their colour from that brush.
void StrokeRect(QPainter& painter, const QRectF& rect, const QColor& color, double width) {
    if (layout_rect::IsEmpty(rect)) return;
    QPainterPath path;
    path.addRect(rect.normalized());
    painter.strokePath(path, QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

// The face the word texts are drawn in, "Helvetica Neue" where it exists,
// else the system's general font; nothing without the application's font
// database.
std::optional<QFont> TextFace() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
    QFont face(QStringLiteral("Helvetica Neue"));
    // QFontInfo reports the family really matched, so a different name means the wanted one was
    // substituted.
    if (QFontInfo(face).family() != face.family()) face = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return face;
}

// The face at the size whose cap-to-descender height is the pixel height:
// an em of height / 0.523 pixels on the painter's device.
std::optional<QFont> FontOfPixel(const QFont& face, double height, const QPaintDevice& device) {
    const double pixels = height / 0.523;
    const int dpi = device.logicalDpiY();
    if (!std::isfinite(pixels) || pixels <= 0 || dpi <= 0) return std::nullopt;
    QFont font = face;
    // Point sizes count 72 to the inch: a height of 52.3 gives an em of 100 pixels, which is 75
    // points at 96 dpi.
    font.setPointSizeF(pixels * 72.0 / dpi);
    return font;
}

}  // namespace

// --- Coordinates ---

QPointF ContextModel::convertPoint_toRect(QPointF point, const QRectF& rect) const {
    // For an image 2000 wide and a rectangle 500 wide, x 400 becomes 400 * 500 / 2000 = 100.
    return {Scale(point.x(), rect.width(), m_imageSize.width()), Scale(point.y(), rect.height(), m_imageSize.height())};
}

QPointF ContextModel::convertPoint_fromRect(QPointF point, const QRectF& rect) const {
    return {Scale(point.x(), m_imageSize.width(), rect.width()), Scale(point.y(), m_imageSize.height(), rect.height())};
}

QRectF ContextModel::convertRect_toRect(const QRectF& frame, const QRectF& rect) const {
    return {QPointF(convertPoint_toRect(frame.topLeft(), rect)),
            QSizeF(Scale(frame.width(), rect.width(), m_imageSize.width()),
                   Scale(frame.height(), rect.height(), m_imageSize.height()))};
}

QRectF ContextModel::convertRect_fromRect(const QRectF& frame, const QRectF& rect) const {
    return {QPointF(convertPoint_fromRect(frame.topLeft(), rect)),
            QSizeF(Scale(frame.width(), m_imageSize.width(), rect.width()),
                   Scale(frame.height(), m_imageSize.height(), rect.height()))};
}

// --- Hit tests and text ---

std::shared_ptr<BlockModel> ContextModel::hitBlockModelWithPoint(QPointF point) const {
    // Where blocks overlap, the earlier one in the list wins.
    for (const std::shared_ptr<BlockModel>& block : m_blockModels) {
        if (layout_rect::ContainsPoint(block->frame(), point)) return block;
    }
    return nullptr;
}

std::shared_ptr<LineModel> ContextModel::hitLineModelWithPoint(QPointF point) const {
    // When the first block hit has no line at the point, the result is null even if an overlapping
    // later block has one.
    const std::shared_ptr<BlockModel> block = hitBlockModelWithPoint(point);
    return block ? block->hitLineModelWithPoint(point) : nullptr;
}

std::shared_ptr<WordModel> ContextModel::hitWordModelWithPoint(QPointF point) const {
    const std::shared_ptr<LineModel> line = hitLineModelWithPoint(point);
    return line ? line->hitWordModelWithPoint(point) : nullptr;
}

std::shared_ptr<BlockModel> ContextModel::hitBlockModelWithPoint_fromRect(QPointF point, const QRectF& rect) const {
    return hitBlockModelWithPoint(convertPoint_fromRect(point, rect));
}

std::shared_ptr<LineModel> ContextModel::hitLineModelWithPoint_fromRect(QPointF point, const QRectF& rect) const {
    return hitLineModelWithPoint(convertPoint_fromRect(point, rect));
}

std::shared_ptr<WordModel> ContextModel::hitWordModelWithPoint_fromRect(QPointF point, const QRectF& rect) const {
    return hitWordModelWithPoint(convertPoint_fromRect(point, rect));
}

QString ContextModel::contextString() const {
    QString text;
    for (const std::shared_ptr<BlockModel>& block : m_blockModels) text += block->blockString();
    return text;
}

bool ContextModel::isVertical() const {
    return !m_blockModels.isEmpty() && m_blockModels.first()->isVertical();
}

QString ContextModel::description() const {
    QString text = QString::asprintf("ContextModel ImageSize(w:%f h:%f)\n", m_imageSize.width(), m_imageSize.height());
    for (const std::shared_ptr<BlockModel>& block : m_blockModels) text += block->description();
    return text;
}

// --- Drawing ---

QImage ContextModel::drawContextImage_mask(const QImage& image, uint32_t mask) const {
    if (image.isNull()) return {};
    QImage canvas(image.size(), QImage::Format_RGB32);
    if (canvas.isNull()) return {};
    // A new QImage holds uninitialised pixels; black is also what shows through where the source
    // is transparent.
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    // Both rectangles are in pixels, so an image with a device pixel ratio other than 1 still
    // fills the canvas exactly.
    painter.drawImage(QRectF(canvas.rect()), image, QRectF(image.rect()));
    painter.setRenderHint(QPainter::Antialiasing);
    drawContext_inRect_mask(&painter, QRectF(canvas.rect()), mask);
    painter.end();
    return canvas;
}

void ContextModel::drawContext_inRect_mask(QPainter* context, const QRectF& rect, uint32_t mask) const {
    if (context == nullptr || !context->isActive() || context->device() == nullptr) return;
    // Both sides are divisors below.
    if (m_imageSize.width() == 0 || m_imageSize.height() == 0) return;
    const double sx = rect.width() / m_imageSize.width();
    const double sy = rect.height() / m_imageSize.height();
    // Unlike convertRect_toRect, this adds the rectangle's origin: at a scale of 0.5 and an origin
    // of x 10, a frame at x 100 lands at x 60.
    const auto mapped = [&](const QRectF& f) {
        return QRectF(f.x() * sx + rect.x(), f.y() * sy + rect.y(), f.width() * sx, f.height() * sy);
    };
    const std::optional<QFont> face = TextFace();
    // Without the text flag the words still go through the whole drawing path, only in a
    // transparent colour.
    const QColor fill = (mask & DrawMaskText) != 0 ? QColor(Qt::blue) : QColor(Qt::transparent);

    QPainter& painter = *context;
    painter.save();
    for (const std::shared_ptr<BlockModel>& block : m_blockModels) {
        if ((mask & DrawMaskBlock) != 0) StrokeRect(painter, mapped(block->frame()), Qt::red, 2);
        for (const std::shared_ptr<LineModel>& line : block->lineModels()) {
            if ((mask & DrawMaskLine) != 0) StrokeRect(painter, mapped(line->frame()), Qt::green, 1);
            for (const std::shared_ptr<WordModel>& word : line->wordModels()) {
                QRectF t = mapped(word->frame());
                if ((mask & DrawMaskWord) != 0) StrokeRect(painter, t, Qt::yellow, 1);
                // At least as tall as wide (plus 3) about the same middle,
                // then raised by a sixth of the height and a pixel.
                if (t.width() + 3 > t.height()) {
                    // The top moves before the height changes, since the shift is computed from
                    // the old height. A word 40 x 20 at y 100 becomes 43 high at y 88.5, and its
                    // middle stays at 110.
                    t.moveTop(t.y() - (t.width() + 3 - t.height()) * 0.5);
                    t.setHeight(t.width() + 3);
                }
                // For the height of 43 this is floor(6.45) + 1 = 7, so the top goes from 88.5 to
                // 81.5.
                t.moveTop(t.y() - (std::floor(t.height() / 6.666699) + 1));
                if ((mask & DrawMaskTextRect) != 0) StrokeRect(painter, t, QColor::fromRgbF(1, 0.5, 0), 1);
                // DrawWordModel::draw reads its text colour from this brush, so it must be set
                // before that call.
                painter.setBrush(fill);
                // Without a usable font only the text is skipped; the frames above are still
                // drawn.
                if (!face) continue;
                const std::optional<QFont> font = FontOfPixel(*face, t.height(), *painter.device());
                if (!font) continue;
                // One text line of the font, centred on the rectangle's middle.
                const QFontMetricsF metrics(*font, painter.device());
                const double lineHeight = metrics.ascent() + metrics.descent();
                // As above, the shift needs the old height: a line height of 53 in a rectangle 43
                // high moves the top up by 5.
                t.moveTop(t.y() - (lineHeight - t.height()) * 0.5);
                t.setHeight(lineHeight);
                if (!layout_rect::IsEmpty(t)) DrawWordModel(&painter, *font, t, word->word()).draw();
            }
        }
    }
    painter.restore();
}

DrawWordModel::DrawWordModel(QPainter* context, const QFont& font, const QRectF& rect, const QString& word)
    : m_context(context), m_rect(rect), m_font(font), m_word(word) {}

bool DrawWordModel::draw() const {
    if (m_context == nullptr || !m_context->isActive() || layout_rect::IsEmpty(m_rect) || m_word.isEmpty())
        return false;
    QPainter& painter = *m_context;
    // The inner save keeps this word's font and pen from leaking into the caller's painter.
    painter.save();
    painter.setFont(m_font);
    // Text is drawn with the pen, so the brush colour is copied into it.
    painter.setPen(painter.brush().color());
    painter.drawText(m_rect.normalized(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_word);
    painter.restore();
    return true;
}

// --- Clipping ---

void ContextModel::clipRect(const QRectF& clip) {
    // All containment tests and intersections below use the old coordinates, so a frame is moved
    // only after its last comparison. The models are changed in place, so holders of pointers to
    // them see the result. With a clip from x 100 to 300, a line spanning 80 to 180 inside a wider
    // block is cut to 100 to 180 and ends up at 0 to 80; its word at 80 to 110 is dropped and its
    // word at 120 to 160 moves to 20 to 60.
    const QPointF origin = clip.topLeft();
    for (qsizetype b = 0; b < m_blockModels.size();) {
        BlockModel& block = *m_blockModels[b];
        QList<std::shared_ptr<LineModel>>& lines = block.lineModels();
        // A block wholly inside is kept even if it has no lines, as is a line wholly inside
        // without words; only cut ones are dropped for being empty.
        if (layout_rect::ContainsRect(clip, block.frame())) {
            block.setFrame(Moved(block.frame(), origin));
            for (const std::shared_ptr<LineModel>& line : lines) MoveLine(*line, origin);
            ++b;
            continue;
        }
        const std::optional<QRectF> blockPart = layout_rect::Intersection(clip, block.frame());
        if (!blockPart) {
            lines.clear();
            // The index stays put after a removal because the next block slides into this place.
            m_blockModels.removeAt(b);
            continue;
        }
        for (qsizetype l = 0; l < lines.size();) {
            LineModel& line = *lines[l];
            QList<std::shared_ptr<WordModel>>& words = line.wordModels();
            // Lines are compared with the block's visible part, not with the clip, so a line
            // reaching outside its block is cut to the block too.
            if (layout_rect::ContainsRect(*blockPart, line.frame())) {
                MoveLine(line, origin);
                ++l;
                continue;
            }
            const std::optional<QRectF> linePart = layout_rect::Intersection(*blockPart, line.frame());
            if (linePart) {
                // Words are tested against the cut line while both are still in old coordinates;
                // only the survivors are moved.
                words.removeIf([&](const std::shared_ptr<WordModel>& word) {
                    return !layout_rect::ContainsRect(*linePart, word->frame());
                });
                for (const std::shared_ptr<WordModel>& word : words) word->setFrame(Moved(word->frame(), origin));
                line.setFrame(Moved(*linePart, origin));
            } else {
                words.clear();
            }
            if (words.isEmpty()) {
                lines.removeAt(l);
            } else {
                ++l;
            }
        }
        // The block's frame becomes the whole common part and is not shrunk to the lines that
        // remain.
        block.setFrame(Moved(*blockPart, origin));
        if (lines.isEmpty()) {
            // This may free the block, so the references to it and its lines must not be used
            // afterwards.
            m_blockModels.removeAt(b);
        } else {
            ++b;
        }
    }
    // The frames now start from the clip's origin, so later conversions and drawing have to scale
    // by the clip's size.
    m_imageSize = clip.size();
}

// --- Archive ---

QCborMap ContextModel::encodeWithCoder() const {
    QCborMap archive;
    archive.insert(kBlocksKey, ListArchive(m_blockModels));
    archive.insert(kImageWidthKey, m_imageSize.width());
    archive.insert(kImageHeightKey, m_imageSize.height());
    return archive;
}

std::shared_ptr<ContextModel> ContextModel::initWithCoder(const QCborMap& archive) {
    // Everything is read before the model is created, so a failed read returns null and never a
    // half-filled model.
    const std::optional<double> width = Double(archive, kImageWidthKey);
    const std::optional<double> height = Double(archive, kImageHeightKey);
    if (!width || !height) return nullptr;
    std::optional<QList<std::shared_ptr<BlockModel>>> blocks = List<BlockModel>(archive, kBlocksKey);
    if (!blocks) return nullptr;
    auto model = std::make_shared<ContextModel>();
    model->m_imageSize = QSizeF(*width, *height);
    model->m_blockModels = std::move(*blocks);
    return model;
}

}  // namespace skl::app
