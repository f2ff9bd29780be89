// Signatures from the phone: rendered from the strokes and the time stamp
// into a transparent image at most 375 points on its longer side, put on
// the clipboard and pasted; scaled from the phone's writing area every time.
#include <QClipboard>
#include <QPainter>

#include "app/notice_window.h"
#include "app/tests/app_fixture.h"

using namespace skl::app;

namespace apptest {
namespace {

using skl::protocol::ProtocolPoint;
using skl::protocol::ProtocolRect;
using skl::protocol::ProtocolSize;
using skl::protocol::StrokePoint;

std::vector<StrokePoint> Line(ProtocolPoint from, ProtocolPoint to, int steps) {
    std::vector<StrokePoint> points;
    ProtocolPoint previous = from;
    for (int i = 0; i <= steps; ++i) {
        const ProtocolPoint p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        points.push_back({p, {p.x - previous.x, p.y - previous.y}});
        previous = p;
    }
    return points;
}

// One stroke as the phone sends it: a begin frame, move frames of at most
// nine offsets and an end frame, in one package.
skl::protocol::ByteData StrokePackage(ProtocolPoint from, ProtocolPoint to, int steps) {
    skl::protocol::ByteData package = F::messageDataWithStrokeBeginPoint(from);
    const ProtocolPoint step{(to.x - from.x) / steps, (to.y - from.y) / steps};
    std::vector<StrokePoint> moves;
    for (int i = 1; i < steps; ++i) {
        moves.push_back({{0, 0}, step});
        if (moves.size() == 9 || i == steps - 1) {
            const auto frame = F::messageDataWithStrokeMovePointArray(moves);
            package.insert(package.end(), frame.begin(), frame.end());
            moves.clear();
        }
    }
    const auto end = F::messageDataWithStrokeEndPointArray({{{0, 0}, step}});
    package.insert(package.end(), end.begin(), end.end());
    return package;
}

// The box of every pixel with some ink (alpha above a third).
QRect InkBox(const QImage& image, const QRect& within = QRect()) {
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 85) box |= QRect(x, y, 1, 1);
    return box;
}

class Signature : public AppFixture {
protected:
    // A phone signature: area, pen, two strokes (a horizontal and a
    // vertical line) and the stamp.
    void SendSignature(bool withArea) {
        if (withArea) SendOverDongle(F::messageDataWithStrokeDrawingArea(ProtocolSize{1280, 720}));
        SendOverDongle(F::messageDataWithPenWidth_penColor(3, skl::protocol::ProtocolColor{0, 0, 1, 1}));
        SendOverDongle(StrokePackage({128, 360}, {1152, 360}, 40));
        SendOverDongle(StrokePackage({640, 72}, {640, 648}, 30));
        SendOverDongle(
            F::messageDataWithQXCommandString_fontStyle_inRect("2026-12-12 14:00", 0, ProtocolRect{40, 600, 400, 80}));
    }
    QImage WaitForPastedImage() {
        EXPECT_TRUE(WaitForKeystrokes(1));
        return QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(Signature, RenderedPlacedOnClipboardAndPasted) {
    SendSignature(true);
    const QImage image = WaitForPastedImage();
    SaveScreenshot(image, QStringLiteral("signature"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(poster.keys(), (std::vector<std::pair<uint16_t, uint64_t>>{{VirtualKey::kV, kCommand}}));
    EXPECT_LE(std::max(image.width(), image.height()), 375);
    EXPECT_EQ(image.width(), 375);
    EXPECT_EQ(image.height(), 211);  // 720 * 375 / 1280, rounded up
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "transparent background";
    EXPECT_EQ(qAlpha(image.pixel(370, 5)), 0);

    // Compared with where the strokes must be: the horizontal line at
    // y = 360 * s from x = 128 * s to 1152 * s, the vertical one at x = 640 * s.
    const double s = 375.0 / 1280;
    const QRect strokes = InkBox(image, QRect(0, 0, 375, 160));
    EXPECT_NEAR(strokes.left(), 128 * s, 3);
    // Smoothing ends a stroke at the midpoint of its last points taken: the
    // tail falls short by up to three steps.
    EXPECT_LE(strokes.right(), 1152 * s + 3);
    EXPECT_GE(strokes.right(), 1152 * s - 3 * 1024 * s / 40 - 3);
    EXPECT_NEAR(strokes.top(), 72 * s, 3);
    const QRgb onLine = image.pixel(int(400 * s), int(360 * s));
    EXPECT_GT(qAlpha(onLine), 128);
    EXPECT_GT(qBlue(onLine), qRed(onLine)) << "the pen colour";
    // The stamp: ink inside its scaled rectangle, drawn in black.
    const QRect stamp(int(40 * s), int(600 * s), int(400 * s) + 1, int(80 * s) + 1);
    const QRect stampInk = InkBox(image, stamp);
    EXPECT_FALSE(stampInk.isEmpty()) << "the time stamp is drawn";
    EXPECT_GT(stampInk.width(), stamp.width() / 2);

    EXPECT_TRUE(signature->writeStrokeArray().empty()) << "strokes are dropped after the stamp";
}

TEST_F(Signature, SecondSignatureWithoutNewAreaIsDrawnAtTheSameScale) {
    SendSignature(true);
    const QImage first = WaitForPastedImage();
    SendSignature(false);
    ASSERT_TRUE(WaitForKeystrokes(2));
    const QImage second = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
    SaveScreenshot(second, QStringLiteral("signature-second"));
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(InkBox(second), InkBox(first));
    EXPECT_EQ(signature->drawingAreaSize(), QSizeF(1280, 720)) << "the phone's area is kept";
}

TEST_F(Signature, StampRectangleIsTurnedAndScaled) {
    signature->connectionController_receiveStrokesPointArray(hub.get(), Line({0, 0}, {100, 0}, 5));
    signature->connectionController_receiveQXCommandTextStyle_textRect_textString(hub.get(), 3, QRectF(10, 20, 100, 30),
                                                                                  QStringLiteral("t"));
    EXPECT_EQ(signature->textRect(), QRectF(10, 670, 100, 30));
    const QRectF scaled = signature->scaledTextRect();
    EXPECT_DOUBLE_EQ(scaled.x(), 2.9296875);
    EXPECT_DOUBLE_EQ(scaled.y(), 196.2890625);
    EXPECT_DOUBLE_EQ(scaled.width(), 29.296875);
    EXPECT_DOUBLE_EQ(scaled.height(), 8.7890625);
    EXPECT_TRUE(signature->textFont().underline());
    EXPECT_TRUE(signature->textFont().bold());
    EXPECT_FALSE(signature->textFont().italic());
}

TEST_F(Signature, NothingDrawableHandsOverNoImage) {
    struct Listener : SignatureControllerDelegate {
        QList<bool> received;
        void signatureController_receivedStrokePointAndDrawnedImage(SignatureController*, const QImage& i) override {
            received << !i.isNull();
        }
    } listener;
    signature->setDelegate(&listener);
    const QRectF rect(0, 0, 100, 20);
    // No strokes; strokes of one point; an empty writing area.
    signature->connectionController_receiveQXCommandTextStyle_textRect_textString(hub.get(), 0, rect, "a");
    signature->connectionController_receiveStrokesPointArray(hub.get(), Line({5, 5}, {5, 5}, 0));
    signature->connectionController_receiveQXCommandTextStyle_textRect_textString(hub.get(), 0, rect, "b");
    signature->connectionController_receiveDrawsAreaSize(hub.get(), QSizeF(0, 0));
    signature->connectionController_receiveStrokesPointArray(hub.get(), Line({0, 0}, {100, 0}, 5));
    signature->connectionController_receiveQXCommandTextStyle_textRect_textString(hub.get(), 0, rect, "c");
    EXPECT_EQ(listener.received, (QList<bool>{false, false, false}));
    // A stamp of zero width is skipped, the strokes still drawn.
    signature->connectionController_receiveDrawsAreaSize(hub.get(), QSizeF(1280, 720));
    signature->connectionController_receiveStrokesPointArray(hub.get(), Line({0, 0}, {100, 0}, 5));
    signature->connectionController_receiveQXCommandTextStyle_textRect_textString(hub.get(), 0, QRectF(0, 0, 0, 20),
                                                                                  "d");
    EXPECT_EQ(listener.received.back(), true);
}

TEST_F(Signature, CleanRequestDropsPendingStrokes) {
    SendOverDongle(StrokePackage({0, 0}, {100, 0}, 5));
    EXPECT_EQ(signature->writeStrokeArray().size(), 1u);
    SendOverDongle(F::messageDataWithClearAllStrokePoint());
    EXPECT_TRUE(signature->writeStrokeArray().empty());
}

TEST_F(Signature, OnlyWebLinksAreOpened) {
    const struct {
        const char* link;
        bool opened;
    } cases[] = {{"https://example.org/share/1", true},
                 {"HTTP://example.org/x", true},
                 {"file:///etc/passwd", false},
                 {"ftp://example.org/a", false},
                 {"javascript:alert(1)", false},
                 {"not a link", false},
                 {"https://", false}};
    for (const auto& c : cases) {
        openedUrls.clear();
        SendOverDongle(F::messageDataWithSharedLinkString_cloudType(c.link, 1));
        EXPECT_EQ(!openedUrls.isEmpty(), c.opened) << c.link;
    }
}

TEST_F(Signature, NotPastedIntoApplicationsThatRefuseImages) {
    workspace.setFrontApplication({QStringLiteral("com.adobe.Reader"), 9});
    SendSignature(true);
    testkit::SpinFor(50);
    EXPECT_TRUE(poster.strokes.empty());
    EXPECT_TRUE(alerts.isEmpty()) << "no modal alert for every stroke";
    ASSERT_NE(controller->noticeWindow(), nullptr);
    EXPECT_EQ(controller->noticeWindow()->text(), AppLocalized(QStringLiteral("MLS_NotSupportAdobe")));
}

}  // namespace
}  // namespace apptest
