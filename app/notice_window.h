#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;
class QToolButton;

namespace skl::app {

// The main window's one notice: a short message about the phone or the
// dongle beside the bar (never over it). A new message replaces the one
// shown; it closes by itself after a while or with its close button, never
// takes the keyboard and blocks nothing.
class NoticeWindow : public QFrame {
public:
    static constexpr int kShownMs = 8000;

    explicit NoticeWindow(QWidget* owner);
    // Shows the text beside the owner's frame, inside the available area.
    void showMessage(const QString& text, const QRect& ownerFrame, const QRect& available);
    QString text() const;
    QToolButton* closeButton() const { return m_closeButton; }

private:
    QLabel* m_label;
    QToolButton* m_closeButton;
    QTimer m_hideTimer;
};

}  // namespace skl::app
