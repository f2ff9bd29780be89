/*
 * Shows one reusable notice window with a wrapped message and a close button. Each showMessage
 * call replaces the text, sizes and places the window, shows it and restarts the timer. The button
 * and the timer only hide it, so the same object serves the next message.
 */
#include "app/notice_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/app_localized.h"
#include "app/window_geometry.h"

namespace skl::app {

NoticeWindow::NoticeWindow(QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("Notice"));
    // Together with the no-focus flag above, this keeps the active window active when the notice
    // appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(
        QStringLiteral("QFrame#Notice { background: #fdfdf6; border: 1px solid #8a8f99; }"
                       "QLabel { color: #1d1f24; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 6, 6);
    m_label = new QLabel;
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_closeButton = new QToolButton;
    m_closeButton->setText(QStringLiteral("✕"));
    m_closeButton->setAutoRaise(true);
    const QString close = AppLocalized(QStringLiteral("MLS_CloseNotice"));
    m_closeButton->setToolTip(close);
    m_closeButton->setAccessibleName(close);
    row->addWidget(m_label, 1);
    row->addWidget(m_closeButton, 0, Qt::AlignTop);
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::hide);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kShownMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void NoticeWindow::showMessage(const QString& text, const QRect& ownerFrame, const QRect& available) {
    m_label->setText(text);
    setAccessibleDescription(text);
    const int width = ownerFrame.width() > 0 ? ownerFrame.width() : 400;
    // The width is fixed before adjustSize because the wrapped label's height depends on it, and
    // the placement below needs the final size.
    setFixedWidth(width);
    adjustSize();
    move(WindowGeometry::besideFrame(ownerFrame, size(), available));
    show();
    raise();
    // Starting a running timer restarts it, so a new message gets the full 8 seconds.
    m_hideTimer.start();
}

QString NoticeWindow::text() const {
    return m_label->text();
}

}  // namespace skl::app
