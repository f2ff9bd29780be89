/*
 * Sets up a hub for tests with a socket facade, a fake HID device and a listener that turns
 * callbacks into strings. A package given to SendOverDongle is cut into reports, fed to the fake
 * device and passed by the dongle controller to the hub's dongle link. It ends as a line in the
 * listener's events or, for the overridden flows, in the hub's hooks. Tests compare these lists as
 * text, so the wording and order of the lines matter. The parts point to one another, which fixes
 * the order of set-up and tear-down.
 */
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>
#include <memory>

#include "phonelink/phone_connection_controller.h"
#include "phonelink/protocol/protocol_command_data_model.h"
#include "phonelink/protocol/protocol_file_data_models.h"
#include "phonelink/protocol/protocol_init_connect_data_model.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"
#include "phonelink/protocol/protocol_string_data_model.h"
#include "platform/hid/fake_hid_device_manager.h"
#include "testkit/phone_client.h"
#include "testkit/qt_event_loop.h"

namespace skl::phonelink::test {

using protocol::ByteData;
using F = protocol::SKLProtocolMessageDataFactory;

// Both listeners in one, writing what it hears as lines of text.
class RecordingListener : public PhoneConnectionControllerDelegate, public PhoneConnectionControllerSignatureDelegate {
public:
    // Shared by both listener interfaces, so the order between their callbacks can be checked too.
    QStringList events;
    // Handed to the hub whenever it asks for the current work state; a test sets it to play a busy
    // computer.
    uint64_t workState = 0;
    // The answer to both update requests. With true the hub drops the package of the other
    // version, with false it dispatches it.
    bool handlesUpdates = true;
    // The phone's name as the hub had it when it reported a state change.
    QStringList namesAtStateChange;

    uint64_t connectionControllerRequestCurrentWorkState(PhoneConnectionController*) override { return workState; }
    void connectionControllerStateChanged(PhoneConnectionController* hub) override {
        // Read back from the hub during the callback, so it records what a listener would see at
        // that moment.
        events << QStringLiteral("state %1").arg(static_cast<int>(hub->connectionState()));
        namesAtStateChange << hub->currentDeviceName().value_or(QStringLiteral("-"));
    }
    bool connectionControllerRequestUpdateMobileApp(PhoneConnectionController*) override {
        events << "update mobile";
        return handlesUpdates;
    }
    bool connectionControllerRequestUpdateComputerApp(PhoneConnectionController*) override {
        events << "update computer";
        return handlesUpdates;
    }
    void connectionController_receiveAppModeChange(PhoneConnectionController*, uint64_t m) override {
        events << QStringLiteral("mode %1").arg(m);
    }
    void connectionController_receiveDevicePluginOut(PhoneConnectionController*, bool in) override {
        events << (in ? "plug in" : "plug out");
    }
    void connectionController_receiveApplicationInfo(PhoneConnectionController*, const QString& t) override {
        events << "app " + t;
    }
    void connectionController_receiveDeviceInfo(PhoneConnectionController*, const QString& t) override {
        events << "device " + t;
    }
    void connectionController_receiveLanguageCommandWithLanguageID(PhoneConnectionController*, uint64_t id) override {
        events << QStringLiteral("language %1").arg(id);
    }
    void connectionController_receiveText(PhoneConnectionController*, const QString& t) override {
        events << "text " + t;
    }
    void connectionControllerReceiveDebugRequest(PhoneConnectionController*) override { events << "debug"; }
    void connectionController_receiveMediaCommand(PhoneConnectionController*, uint64_t c) override {
        events << QStringLiteral("media %1").arg(c);
    }
    void connectionControllerReceiveTestConnect(PhoneConnectionController*) override { events << "test connect"; }
    void connectionController_requestSetPoint(PhoneConnectionController*, QPointF p) override {
        // Whole coordinates are printed without decimals, so (320, 240) becomes "point 320,240".
        events << QStringLiteral("point %1,%2").arg(p.x()).arg(p.y());
    }
    void connectionController_requestSwitchPresentMode(PhoneConnectionController*, QSizeF s) override {
        events << QStringLiteral("present %1x%2").arg(s.width()).arg(s.height());
    }
    void requestSendExceptionInConnectionController(PhoneConnectionController*) override { events << "exception"; }

    void connectionController_receiveStrokesPointArray(PhoneConnectionController*,
                                                       const std::vector<protocol::StrokePoint>& points) override {
        QStringList xy;
        // Writes only currentPoint, the position after the hub has added up the steps of the
        // stroke.
        for (const auto& p : points) xy << QStringLiteral("%1,%2").arg(p.currentPoint.x).arg(p.currentPoint.y);
        events << "stroke " + xy.join(' ');
    }
    void connectionControllerRequestCleanStrokesData(PhoneConnectionController*) override { events << "clean"; }
    void connectionController_receiveStrokesPenStyle_penType_penWidth(PhoneConnectionController*, const QColor& c,
                                                                      int64_t type, int64_t width) override {
        // HexArgb puts alpha first: opaque red is written as #ffff0000.
        events << QStringLiteral("pen %1 %2 %3").arg(c.name(QColor::HexArgb)).arg(type).arg(width);
    }
    void connectionController_receiveDrawsAreaSize(PhoneConnectionController*, QSizeF s) override {
        events << QStringLiteral("area %1x%2").arg(s.width()).arg(s.height());
    }
    void connectionController_receiveCloudSharesLink_withCloudType(PhoneConnectionController*, const QString& link,
                                                                   int64_t type) override {
        events << QStringLiteral("link %1 %2").arg(link).arg(type);
    }
    void connectionController_receiveQXCommandTextStyle_textRect_textString(PhoneConnectionController*, int64_t style,
                                                                            QRectF r, const QString& t) override {
        // The text is inserted last, so a percent sign followed by a digit in it is not taken for
        // a placeholder.
        events << QStringLiteral("stamp %1 %2,%3,%4,%5 %6")
                      .arg(style)
                      .arg(r.x())
                      .arg(r.y())
                      .arg(r.width())
                      .arg(r.height())
                      .arg(t);
    }
};

// The hub with its hooks for the later flows counted.
class CountingHub : public PhoneConnectionController {
public:
    using PhoneConnectionController::PhoneConnectionController;
    QStringList hooks;
    // A sum rather than entries in hooks, because TCP may deliver the same data in any number of
    // reads.
    int serverBytes = 0;
    // What the Wi-Fi link's test exchange sets once it has passed.
    void markWifiConnected() {
        // Names the base class explicitly; a plain call would land in the override below, which
        // only records the notification and leaves the state alone.
        PhoneConnectionController::receiveStatusNotification(protocol::SKLProtocolStatusNotificationDataModel(2, 0));
    }

protected:
    // The hooks from here on do not call the base class, so the flows behind them stop at the
    // record.
    void connectToWiftAfterInitConnectWithConnectDataModel(
        const protocol::SKLProtocolInitConnectDataModel& m) override {
        hooks << "join " + QString::fromStdString(protocol::TrimControlCharacters(m.ssid()));
    }
    void receiveStatusNotification(const protocol::SKLProtocolStatusNotificationDataModel& m) override {
        hooks << QStringLiteral("status %1 %2").arg(m.subject()).arg(m.content());
    }
    void receiveRequestToSend(const protocol::SKLProtocolRequestToSendDataModel& m) override {
        hooks << QStringLiteral("request %1").arg(m.numberOfFile());
    }
    void receiveFileInfo(const protocol::SKLProtocolFileInfoDataModel& m) override {
        hooks << "file " + QString::fromStdString(m.filePath());
    }
    void receiveFileTransfer(const protocol::SKLProtocolFileTransferDataModel& m) override {
        hooks << QStringLiteral("segment %1 %2").arg(m.currentSegment()).arg(m.content().size());
    }
    void serverConnectionOpened(const QString& ip) override { hooks << "server open " + ip; }
    void serverConnectionClosed() override { hooks << "server closed"; }
    void serverConnectionReadBytes(int64_t count) override { serverBytes += static_cast<int>(count); }
    void clientConnectionOpened() override { hooks << "client open"; }
    void clientConnectionClosed() override { hooks << "client closed"; }
};

// A hub on its own facade (server on a free port), a fake dongle and a
// recording listener.
class HubFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, ahead of the sockets and threads that the rest of the set-up creates.
        testkit::QtApp();
        facade = std::make_unique<SKLSocketConnectionController>();
        if (OnNetworkThread()) {
            // The facade and its sockets on a thread of their own; the hub stays on this one.
            m_network.start();
            // An object can be moved only from the thread it lives in, so this happens here on the
            // test's thread, and before the hub starts to use the facade.
            facade->moveToThread(&m_network);
        }
        hub = std::make_unique<CountingHub>(*facade, 0);
        hub->setDelegate(&listener);
        hub->setSignatureDelegate(&listener);
        auto manager = std::make_unique<platform::FakeHidDeviceManager>();
        // Taken before the move below, after which manager is empty. The controller owns the fake
        // from then on.
        hid = manager.get();
        dongle = BLEDongleController::init(std::move(manager));
        ASSERT_TRUE(dongle);
        dongle->setDelegate(&hub->dongleLink());
    }
    void TearDown() override {
        // The dongle goes first because its delegate is a part of the hub, and the hub goes before
        // the facade it was built on.
        dongle.reset();
        hub.reset();
        if (m_network.isRunning()) {
            // The facade lives on the network thread and must be deleted there. release() gives up
            // ownership so that it is not deleted a second time, and the reset() further down then
            // does nothing.
            SKLSocketConnectionController* f = facade.release();
            // Blocks until the deletion is done, so the thread's event loop is not stopped too
            // early. On the facade's own thread this kind of call would deadlock, hence the check
            // that the network thread is running.
            QMetaObject::invokeMethod(
                f, [f] { delete f; }, Qt::BlockingQueuedConnection);
            m_network.quit();
            // A QThread must not be destroyed while it is still running.
            m_network.wait();
        }
        facade.reset();
        testkit::SpinFor(5);  // let deferred deletions run
    }
    // Overridden to return true by fixtures that want the network thread. SetUp, unlike a
    // constructor, reaches the override.
    virtual bool OnNetworkThread() const { return false; }

    // Sends a package over the fake dongle as 21-byte reports with filler between.
    void SendOverDongle(const ByteData& package, size_t reportSize = 21, bool filler = true) {
        for (const auto& report : testkit::HidReports(package, reportSize, filler)) hid->feedReport(report);
    }
    // A package as another protocol version would send it.
    static ByteData WithVersion(int64_t version, const std::string& text) {
        protocol::SKLProtocolStringDataModel m(text, 4);
        // Header values are set before messageData() builds the bytes, so the package differs in
        // its version but is otherwise well formed.
        m.header().setDataEncoding(2);
        m.header().setProtocolVersion(version);
        return m.messageData();
    }

    RecordingListener listener;
    std::unique_ptr<SKLSocketConnectionController> facade;
    std::unique_ptr<CountingHub> hub;
    // Not owned; it dangles once TearDown has reset the dongle.
    platform::FakeHidDeviceManager* hid = nullptr;
    std::unique_ptr<BLEDongleController> dongle;
    QThread m_network;
};

}  // namespace skl::phonelink::test
