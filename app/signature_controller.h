#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <functional>
#include <vector>

#include "app/sign_draw_helper.h"
#include "phonelink/phone_connection_controller_delegate.h"

namespace skl::app {

class SignatureController;

// Receives each rendered signature (a null image when nothing was drawn).
class SignatureControllerDelegate {
public:
    virtual ~SignatureControllerDelegate() = default;
    virtual void signatureController_receivedStrokePointAndDrawnedImage(SignatureController* controller,
                                                                        const QImage& image) = 0;
};

// Collects a signature's strokes, pen style, writing-area size and time stamp
// from the phone, and when the stamp arrives renders strokes and stamp into a
// transparent image at most 375 points on its longer side for its listener.
// Also opens a link the phone shares, when it is a web address.
class SignatureController : public skl::phonelink::PhoneConnectionControllerSignatureDelegate {
public:
    static constexpr double kMaximumLength = 375;

    using Stroke = std::vector<skl::protocol::StrokePoint>;
    using UrlOpener = std::function<bool(const QUrl&)>;

    // The opener defaults to the desktop's browser.
    explicit SignatureController(UrlOpener openUrl = UrlOpener());

    static SignatureController& sharedInstance();

    void setDelegate(SignatureControllerDelegate* delegate) { m_delegate = delegate; }
    SignatureControllerDelegate* delegate() const { return m_delegate; }

    // Hub operations.
    void connectionController_receiveStrokesPointArray(skl::phonelink::PhoneConnectionController*,
                                                       const Stroke& points) override;
    void connectionControllerRequestCleanStrokesData(skl::phonelink::PhoneConnectionController*) override;
    void connectionController_receiveStrokesPenStyle_penType_penWidth(skl::phonelink::PhoneConnectionController*,
                                                                      const QColor& penColor, int64_t penType,
                                                                      int64_t penWidth) override;
    void connectionController_receiveDrawsAreaSize(skl::phonelink::PhoneConnectionController*, QSizeF size) override;
    void connectionController_receiveCloudSharesLink_withCloudType(skl::phonelink::PhoneConnectionController*,
                                                                   const QString& link, int64_t cloudType) override;
    void connectionController_receiveQXCommandTextStyle_textRect_textString(skl::phonelink::PhoneConnectionController*,
                                                                            int64_t textStyle, QRectF textRect,
                                                                            const QString& textString) override;

    // The scale that brings the writing area's longer side to 375 (0 for an
    // empty area).
    double scaleFromDrawingAreaSize() const;
    // Renders the pending strokes and stamp; the image is null when no
    // stroke could be drawn.
    void drawStroke();
    void clearStroke();

    const std::vector<Stroke>& writeStrokeArray() const { return m_writeStrokeArray; }
    QColor penColor() const { return m_penColor; }
    int64_t penWidth() const { return m_penWidth; }
    // The phone's writing area; every signature is scaled from it.
    QSizeF drawingAreaSize() const { return m_drawingAreaSize; }
    // The stamp's rectangle, bottom-up in the writing area's coordinates.
    QRectF textRect() const { return m_textRect; }
    // The same, scaled, as the last drawing used it.
    QRectF scaledTextRect() const { return m_scaledTextRect; }
    int64_t textStyle() const { return m_textStyle; }
    QFont textFont() const { return m_textFont; }
    QImage strokeImage() const { return m_strokeImage; }

private:
    void drawText(class QPainter& painter, double areaHeight);

    UrlOpener m_openUrl;
    SignatureControllerDelegate* m_delegate = nullptr;
    std::vector<Stroke> m_writeStrokeArray;
    QColor m_penColor = Qt::black;
    int64_t m_penWidth = 0;
    QSizeF m_drawingAreaSize{1280, 720};
    QString m_textString;
    bool m_hasText = false;
    QRectF m_textRect;
    QRectF m_scaledTextRect;
    int64_t m_textStyle = 0;
    QFont m_textFont;
    QImage m_strokeImage;
    SignDrawHelper m_helper;
};

}  // namespace skl::app
