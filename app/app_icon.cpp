/*
 * Draws the application icon from plain shapes, a blue gradient box with a white phone outline on
 * it. The shapes scale with the requested size, so the same code serves the 64-pixel window icon
 * and the files app_icon_render writes.
 */
#include "app/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace skl::app {

QImage AppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, size - 2, size - 2);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(64, 150, 255));
    fill.setColorAt(1, QColor(20, 80, 190));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, size * 0.22, size * 0.22);
    // A phone outline.
    const QRectF phone(size * 0.33, size * 0.18, size * 0.34, size * 0.64);
    // At size 64 the pen is 3.2 wide. Below size 30 the quotient would fall under 1.5, and the
    // lower bound keeps the outline visible.
    painter.setPen(QPen(Qt::white, std::max(1.5, size / 20.0)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(phone, size * 0.06, size * 0.06);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(phone.center().x(), phone.bottom() - size * 0.08), size * 0.03, size * 0.03);
    return image;
}

}  // namespace skl::app
