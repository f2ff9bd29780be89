/*
 * Swaps the main window for a small icon window that stays on top, and back again. Showing the
 * icon records the main window's geometry and hides it; the mouse entering the icon calls the
 * delegate, here the controller, which hides the icon and restores that geometry.
 */
#include "app/minimize_window_controller.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/app_icon.h"

namespace skl::app {

MinimizeWindow::MinimizeWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("MinimizeWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kSize, kSize);
    setMouseTracking(true);
}

void MinimizeWindow::enterEvent(QEnterEvent*) {
    if (m_delegate) m_delegate->minimizeWindowRequestToDeminimize(this);
}

void MinimizeWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(rect(), AppIcon(kSize));
}

MinimizeWindowController::MinimizeWindowController(QObject* parent)
    : QObject(parent), m_minimizeWindow(new MinimizeWindow) {
    m_minimizeWindow->setMinimizeWindowDelegate(this);
}

MinimizeWindowController::~MinimizeWindowController() {
    // The icon window is created without a parent, so no other object frees it.
    delete m_minimizeWindow;
}

QPoint MinimizeWindowController::minimizedOriginFor(const QRect& frame, QSize visible) {
    const double centre = frame.x() + frame.width() / 2.0;
    const int y = visible.height() / 2 - MinimizeWindow::kSize / 2;
    // With a visible size of 1280 x 800, a frame at x 500 that is 400 wide has its centre at 700,
    // past 640, so the icon goes to (1224, 372).
    if (centre >= visible.width() / 2.0) return QPoint(visible.width() - MinimizeWindow::kSize, y);
    return QPoint(0, y);
}

void MinimizeWindowController::showMinimizeWindowWithMainWindow(QWidget* mainWindow) {
    m_isMinimized = true;
    m_mainWindow = mainWindow;
    m_mainWindowFrameBeforeMinimize = mainWindow->geometry();
    QSize visible(1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) visible = screen->availableGeometry().size();
    m_minimizeWindow->move(minimizedOriginFor(m_mainWindowFrameBeforeMinimize, visible));
    mainWindow->hide();
    m_minimizeWindow->show();
    m_minimizeWindow->raise();
}

void MinimizeWindowController::deminimizeMainWindow() {
    m_isMinimized = false;
    m_minimizeWindow->hide();
    // The QPointer is null once the main window is destroyed; the icon is then hidden with nothing
    // to restore.
    if (!m_mainWindow) return;
    m_mainWindow->setGeometry(m_mainWindowFrameBeforeMinimize);
    m_mainWindow->show();
    m_mainWindow->raise();
}

}  // namespace skl::app
