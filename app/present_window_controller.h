#pragma once

#include <QRectF>
#include <QWidget>

namespace skl::app {

// Draws the laser dot of the presentation pointer into its rectangle (top-left
// origin); an empty rectangle draws nothing.
class PresentTrackView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QRectF laserPointRect() const { return m_laserPointRect; }
    void setLaserPointRect(const QRectF& rect) { m_laserPointRect = rect; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF m_laserPointRect;
};

// A transparent, borderless window over a whole screen, above the others,
// showing the phone's pointer as a red dot. Escape hides it.
class PresentWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDotSize = 40;

    explicit PresentWindowController(QWidget* parent = nullptr);
    void drawLaserPointRect(const QRectF& rect);
    PresentTrackView* presentTrackView() const { return m_presentTrackView; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PresentTrackView* m_presentTrackView;
};

}  // namespace skl::app
