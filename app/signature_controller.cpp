/*
 * Gathers what the phone sends about a signature and renders it in one go. Strokes, pen style and
 * area size are only stored as they arrive; the text command is the trigger that draws, hands the
 * image to the delegate and then clears the strokes. Drawing scales the points, runs them through
 * the stroke helper and paints the resulting outlines, with the text on top. Pen, area size and
 * text outlive the clearing and apply to the next signature until replaced.
 */
#include "app/signature_controller.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "foundation/log/log_controller.h"

namespace skl::app {

using namespace skl::foundation;

namespace {

QString SizeText(QSizeF s) {
    return QStringLiteral("{%1, %2}").arg(s.width()).arg(s.height());
}
QString RectText(QRectF r) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
QPointF ToPoint(SDHPoint p) {
    return {p.x, p.y};
}

}  // namespace

SignatureController::SignatureController(UrlOpener openUrl) : m_openUrl(std::move(openUrl)) {
    // Calling an empty std::function throws, so a missing opener is replaced here and the link
    // handler can call m_openUrl without a check.
    if (!m_openUrl) m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

SignatureController& SignatureController::sharedInstance() {
    // Created on first use and never deleted, so no destructor runs for it while the process shuts
    // down.
    static SignatureController* shared = new SignatureController();
    return *shared;
}

void SignatureController::connectionController_receiveStrokesPointArray(skl::phonelink::PhoneConnectionController*,
                                                                        const Stroke& points) {
    // Each call adds one whole stroke; strokes pile up in order of arrival until the text command
    // or a clean request.
    m_writeStrokeArray.push_back(points);
}

void SignatureController::connectionControllerRequestCleanStrokesData(skl::phonelink::PhoneConnectionController*) {
    clearStroke();
}

void SignatureController::connectionController_receiveStrokesPenStyle_penType_penWidth(
    skl::phonelink::PhoneConnectionController*, const QColor& penColor, int64_t, int64_t penWidth) {
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 Set Pen Color:%2").arg(QLatin1String(Q_FUNC_INFO), penColor.name(QColor::HexArgb)));
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 Set Pen Width:%2").arg(QLatin1String(Q_FUNC_INFO)).arg(penWidth));
    // An invalid colour leaves the previous one in force, black at the start. The width is stored
    // as it comes; drawing deals with zero and negative values.
    if (penColor.isValid()) m_penColor = penColor;
    m_penWidth = penWidth;
}

void SignatureController::connectionController_receiveDrawsAreaSize(skl::phonelink::PhoneConnectionController*,
                                                                    QSizeF size) {
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 Set Area Size:%2").arg(QLatin1String(Q_FUNC_INFO), SizeText(size)));
    // The text command flips its rectangle with the height stored here, so the size has to arrive
    // first. A later size does not move a rectangle already stored.
    m_drawingAreaSize = size;
}

void SignatureController::connectionController_receiveCloudSharesLink_withCloudType(
    skl::phonelink::PhoneConnectionController*, const QString& link, int64_t cloudType) {
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 CloudSharesLink:%2 CloudType:%3").arg(QLatin1String(Q_FUNC_INFO), link).arg(cloudType));
    // Only web pages: a phone must not make the desktop open files or run
    // other handlers.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    m_openUrl(url);
}

void SignatureController::connectionController_receiveQXCommandTextStyle_textRect_textString(
    skl::phonelink::PhoneConnectionController*, int64_t textStyle, QRectF textRect, const QString& textString) {
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 TextStyle:%2").arg(QLatin1String(Q_FUNC_INFO)).arg(textStyle));
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 TextRect:%2").arg(QLatin1String(Q_FUNC_INFO), RectText(textRect)));
    // The stamp's text is what the user wrote: its length only, the text
    // itself under the debug mask (as for typed phone text).
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 TextString Length:%2").arg(QLatin1String(Q_FUNC_INFO)).arg(textString.size()));
    QXLogController::sharedLogWithMask_format(
        QXLogController::kDebugMask, QStringLiteral("%1 TextString:%2").arg(QLatin1String(Q_FUNC_INFO), textString));
    m_textStyle = textStyle;
    m_textString = textString;
    m_hasText = true;
    const double h = m_drawingAreaSize.height();
    // Turns the phone's top-down rectangle bottom-up: in an area 720 high, y 600 and height 50
    // give 720 - 600 - 50 = 70.
    m_textRect = QRectF(textRect.x(), h - textRect.y() - textRect.height(), textRect.width(), textRect.height());
    drawStroke();
    // The delegate is called even when nothing was drawn. It gets a reference to the member that
    // clearStroke resets next, so it must copy the image to keep it.
    if (m_delegate) m_delegate->signatureController_receivedStrokePointAndDrawnedImage(this, m_strokeImage);
    clearStroke();
}

double SignatureController::scaleFromDrawingAreaSize() const {
    const double longer = std::max(m_drawingAreaSize.width(), m_drawingAreaSize.height());
    // The negated comparison also catches NaN. Small areas are enlarged: a longer side of 100
    // gives a scale of 3.75.
    if (!(longer > 0) || !std::isfinite(longer)) return 0;
    return kMaximumLength / longer;
}

void SignatureController::drawStroke() {
    const double s = scaleFromDrawingAreaSize();
    // An empty writing area has no scale: nothing can be placed in it.
    if (s <= 0) return;
    const QSizeF area(m_drawingAreaSize.width() * s, m_drawingAreaSize.height() * s);
    m_scaledTextRect = QRectF(m_textRect.x() * s, m_textRect.y() * s, m_textRect.width() * s, m_textRect.height() * s);

    for (const Stroke& stroke : m_writeStrokeArray) {
        const size_t n = stroke.size();
        for (size_t i = 0; i < n; ++i) {
            const SDHPoint p{static_cast<float>(stroke[i].currentPoint.x * s),
                             static_cast<float>(stroke[i].currentPoint.y * s)};
            // The first test wins for a stroke of one point, which therefore only begins and
            // yields no segment. Two points give a begin and an end, which make a single segment.
            if (i == 0)
                m_helper.beginStroke(p);
            else if (i == n - 1)
                m_helper.endStroke(p);
            else
                m_helper.addPoint(p);
        }
    }
    // The helper reads the width while building outlines, so it must be set before the next line.
    m_helper.setPenWidth(m_penWidth);
    const std::vector<SDHOutline> outlines = m_helper.buildOutline();
    // Without any outline the text is not drawn either, and m_strokeImage stays as it was.
    if (outlines.empty()) return;

    // Rounded up so that no part of the area is cut off: 1280 by 720 scales to 375 by 210.94 and
    // gives 375 by 211 pixels.
    QImage image(static_cast<int>(std::ceil(area.width())), static_cast<int>(std::ceil(area.height())),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be filled before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_penColor, static_cast<double>(m_penWidth), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (m_penWidth <= 0) pen.setWidthF(0.0);
    for (const SDHOutline& o : outlines) {
        QPainterPath path(ToPoint(o.a));
        if (o.isShort) {
            // A short outline is a bare line with no area to fill; the stroked edge below is what
            // makes it visible.
            path.lineTo(ToPoint(o.p3Plus));
        } else {
            path.cubicTo(ToPoint(o.p1Plus), ToPoint(o.p2Plus), ToPoint(o.p3Plus));
            path.lineTo(ToPoint(o.p3Minus));
            path.cubicTo(ToPoint(o.p2Minus), ToPoint(o.p1Minus), ToPoint(o.b));
        }
        path.closeSubpath();
        if (m_penWidth > 0) painter.strokePath(path, pen);
        painter.fillPath(path, m_penColor);
    }
    drawText(painter, area.height());
    painter.end();
    m_strokeImage = image;
}

void SignatureController::drawText(QPainter& painter, double areaHeight) {
    if (!m_hasText) return;
    // Back to top-down coordinates for the painter.
    const QRectF r = m_scaledTextRect;
    // Undoes the flip with the scaled height, so the y of 600 from a 720 high area lands at 600
    // times the scale.
    const QRectF rect(r.x(), areaHeight - r.y() - r.height(), r.width(), r.height());
    if (!(rect.width() > 0) || !(rect.height() > 0)) return;
    QFont font = painter.font();
    double size = rect.height();
    font.setPixelSize(std::max(1, static_cast<int>(size)));
    // The largest size of the form h - k at which the line fits; a stamp
    // that fits at no size is drawn at the smallest.
    while (size > 1 && QFontMetricsF(font).horizontalAdvance(m_textString) > rect.width()) {
        size -= 1;
        font.setPixelSize(std::max(1, static_cast<int>(size)));
    }
    // The style is a set of bits: 1 underline, 2 bold, 4 italic, so 6 is bold italic.
    font.setBold((m_textStyle & 2) != 0);
    font.setItalic((m_textStyle & 4) != 0);
    font.setUnderline((m_textStyle & 1) != 0);
    m_textFont = font;
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_textString);
}

void SignatureController::clearStroke() {
    // An image exists only while strokes are pending, so with no strokes there is none to drop.
    if (m_writeStrokeArray.empty()) return;
    m_writeStrokeArray.clear();
    m_strokeImage = QImage();
}

}  // namespace skl::app
