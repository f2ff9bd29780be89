#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace skl::app {

class MinimizeWindow;

class MinimizeWindowDelegate {
public:
    virtual ~MinimizeWindowDelegate() = default;
    virtual void minimizeWindowRequestToDeminimize(MinimizeWindow* window) = 0;
};

// The small icon window the main window shrinks into; the mouse entering it
// asks for the main window back.
class MinimizeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 56;
    MinimizeWindow();
    void setMinimizeWindowDelegate(MinimizeWindowDelegate* delegate) { m_delegate = delegate; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MinimizeWindowDelegate* m_delegate = nullptr;
};

// Parks the main window as a small icon at the left or right edge of the
// main screen and brings it back to where it was.
class MinimizeWindowController : public QObject, public MinimizeWindowDelegate {
    Q_OBJECT
public:
    explicit MinimizeWindowController(QObject* parent = nullptr);
    ~MinimizeWindowController() override;

    void showMinimizeWindowWithMainWindow(QWidget* mainWindow);
    void deminimizeMainWindow();
    // The small window's place: at the edge nearer to the main window's
    // centre (the right one from the middle on), halfway down.
    static QPoint minimizedOriginFor(const QRect& mainWindowFrame, QSize visibleSize);
    void minimizeWindowRequestToDeminimize(MinimizeWindow*) override { deminimizeMainWindow(); }

    bool isMinimized() const { return m_isMinimized; }
    MinimizeWindow* minimizeWindow() const { return m_minimizeWindow; }
    QRect mainWindowFrameBeforeMinimize() const { return m_mainWindowFrameBeforeMinimize; }

private:
    MinimizeWindow* m_minimizeWindow;
    QPointer<QWidget> m_mainWindow;
    QRect m_mainWindowFrameBeforeMinimize;
    bool m_isMinimized = false;
};

}  // namespace skl::app
