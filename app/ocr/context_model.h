#pragma once

// The root of a recognised page layout: the size of the recognised image and
// its blocks (with their lines and words). It converts points and rectangles
// between the image's pixel grid and a display rectangle, finds the block,
// line or word under a point, gives the page's text, cuts itself down to a
// clip rectangle and draws the layout into a painter or over a copy of the
// image.

#include <QCborMap>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/ocr/layout_models.h"

class QPainter;

namespace skl::app {

// What the drawing shows besides the word texts, which are always drawn.
enum DrawMask : uint32_t {
    DrawMaskBlock = 0x1,     // block frames in red, line width 2
    DrawMaskLine = 0x2,      // line frames in green, line width 1
    DrawMaskWord = 0x4,      // word frames in yellow, line width 1
    DrawMaskTextRect = 0x8,  // the rectangles the word texts are laid into, in orange
    DrawMaskText = 0x10,     // the word texts in blue; without it in the clear colour
};

class ContextModel {
public:
    // The size in pixels of the image that the frames describe.
    QSizeF imageSize() const { return m_imageSize; }
    void setImageSize(QSizeF size) { m_imageSize = size; }
    QList<std::shared_ptr<BlockModel>>& blockModels() { return m_blockModels; }
    const QList<std::shared_ptr<BlockModel>>& blockModels() const { return m_blockModels; }

    // Between the image's pixel grid and a rectangle's size (its origin is
    // not used, no axis is flipped). An axis whose divisor is zero (an empty
    // image side, an empty rectangle side) maps every value to 0.
    QPointF convertPoint_toRect(QPointF point, const QRectF& rect) const;
    QPointF convertPoint_fromRect(QPointF point, const QRectF& rect) const;
    QRectF convertRect_toRect(const QRectF& frame, const QRectF& rect) const;
    QRectF convertRect_fromRect(const QRectF& frame, const QRectF& rect) const;

    // The first block whose frame holds the point; the line of that block
    // (only of that one) that holds it; the word of that line that holds it.
    std::shared_ptr<BlockModel> hitBlockModelWithPoint(QPointF point) const;
    std::shared_ptr<LineModel> hitLineModelWithPoint(QPointF point) const;
    std::shared_ptr<WordModel> hitWordModelWithPoint(QPointF point) const;
    // The same for a point in the rectangle's space.
    std::shared_ptr<BlockModel> hitBlockModelWithPoint_fromRect(QPointF point, const QRectF& rect) const;
    std::shared_ptr<LineModel> hitLineModelWithPoint_fromRect(QPointF point, const QRectF& rect) const;
    std::shared_ptr<WordModel> hitWordModelWithPoint_fromRect(QPointF point, const QRectF& rect) const;

    // The blocks' texts joined with nothing between them.
    QString contextString() const;
    // Whether the first block is vertical; false without blocks.
    bool isVertical() const;
    // "ContextModel ImageSize(w:%f h:%f)\n", then every block's.
    QString description() const;

    // A copy of the image (opaque, its pixel size) with the layout drawn
    // over it; null for a null image or when the copy cannot be made.
    QImage drawContextImage_mask(const QImage& image, uint32_t mask) const;
    // Draws the layout into the painter with the image's grid mapped onto
    // the rectangle: nothing without an active painter or with an empty
    // image size. Everything, the word texts included, is drawn on the
    // calling thread; the painter's state is restored afterwards.
    void drawContext_inRect_mask(QPainter* context, const QRectF& rect, uint32_t mask) const;

    // Keeps the part of the layout inside the clip, moved to the clip's
    // origin, and makes the clip's size the image size. Blocks and lines
    // wholly inside stay as they are (moved); partly covered ones are cut to
    // the common part and dropped when nothing remains in them; words are
    // never cut: one not wholly inside its line's part is dropped.
    void clipRect(const QRectF& clip);

    QCborMap encodeWithCoder() const;
    // Null for a damaged archive (see BlockModel).
    static std::shared_ptr<ContextModel> initWithCoder(const QCborMap& archive);

private:
    QSizeF m_imageSize;
    QList<std::shared_ptr<BlockModel>> m_blockModels;
};

// The drawing of one word's text: its string laid into the rectangle with
// the font, wrapped at word boundaries and centred, in the colour of the
// painter's brush (the drawing's fill colour).
class DrawWordModel {
public:
    DrawWordModel(QPainter* context, const QFont& font, const QRectF& rect, const QString& word);

    QPainter* context() const { return m_context; }
    QRectF rect() const { return m_rect; }
    const QFont& font() const { return m_font; }
    const QString& word() const { return m_word; }

    // False, drawing nothing, without an active painter, for an empty
    // rectangle or an empty word; true when the text was drawn.
    bool draw() const;

private:
    QPainter* m_context;  // borrowed
    QRectF m_rect;
    QFont m_font;
    QString m_word;
};

}  // namespace skl::app
