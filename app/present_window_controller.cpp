/*
 * Shows a red pointer dot in a transparent window that stays on top without taking focus. A new
 * rectangle goes from the window to its child view, which stores it and paints it at the next
 * repaint. An empty rectangle leaves the view blank.
 */
#include "app/present_window_controller.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>

namespace skl::app {

void PresentTrackView::paintEvent(QPaintEvent*) {
    if (m_laserPointRect.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A red light: a bright core fading out to the edge.
    const QPointF centre = m_laserPointRect.center();
    // The gradient scales with the rectangle: at a width of 40 the radius is 20, so full red is
    // reached 5 pixels from the centre.
    const double radius = m_laserPointRect.width() / 2;
    QRadialGradient light(centre, radius);
    light.setColorAt(0.0, QColor(255, 235, 235, 255));
    light.setColorAt(0.25, QColor(255, 0, 0, 255));
    light.setColorAt(0.6, QColor(255, 0, 0, 150));
    light.setColorAt(1.0, QColor(255, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawEllipse(m_laserPointRect);
}

PresentWindowController::PresentWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("PresentWindowController"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_presentTrackView = new PresentTrackView(this);
    m_presentTrackView->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PresentWindowController::drawLaserPointRect(const QRectF& rect) {
    m_presentTrackView->setLaserPointRect(rect);
    // Storing the rectangle does not repaint by itself.
    m_presentTrackView->update();
}

void PresentWindowController::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PresentWindowController::resizeEvent(QResizeEvent*) {
    // No layout manages the view, so it must follow the window's size here.
    m_presentTrackView->setGeometry(rect());
}

}  // namespace skl::app
