/*
 * Sets up the Wi-Fi link to the phone over the two connections of a TcpLink. The phone's network
 * is joined on a pool thread, then the client connection is opened and a test notice sent on it; a
 * TestConnectSuccess answer marks the link as up and closes that connection. Until then, a close
 * of the client connection leads to another try, bounded by a limit timer. Two flow flags decide
 * what an opening or closing connection means, so the point at which they are cleared matters.
 */
#include "phonelink/wifi_link.h"

#include <QPointer>
#include <QThreadPool>

#include "phonelink/core_wlan_controller.h"
#include "phonelink/phonelink_log.h"
#include "phonelink/phonelink_text.h"
#include "phonelink/protocol/protocol_init_connect_data_model.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"

namespace skl::phonelink {

using namespace protocol;

namespace {

// The test notices pass content 0 and the cancel passes 1, so the content is a parameter here.
ByteData Notification(StatusNotificationSubject subject, int64_t content) {
    return SKLProtocolMessageDataFactory::messageDataWithStatusNotification_content(static_cast<uint64_t>(subject),
                                                                                    content);
}

}  // namespace

WifiLink::WifiLink(TcpLink& tcp, Events events, QObject* parent)
    : QObject(parent), m_tcp(tcp), m_events(std::move(events)) {}

// New values count from the next use: a limit or retry delay already running keeps the duration it
// was started with.
void WifiLink::setTimings(int initConnectLimitMs, int retryDelayMs) {
    m_initConnectLimitMs = initConnectLimitMs;
    m_retryDelayMs = retryDelayMs;
}

// ---- senders -----------------------------------------------------------

void WifiLink::sendStatusNotificationAfterInitConnect() {
    LogLine(kLogInfo, "sendStatusNotificationAfterInitConnect Send Status Notification Test Connect");
    m_tcp.sendOnClientConnection(Notification(StatusNotificationSubject::TestConnect, 0));
}

void WifiLink::sendStatusNotificationAfterTestConnect() {
    LogLine(kLogInfo, "sendStatusNotificationAfterTestConnect Send Status Notification Test Connect Success");
    m_tcp.sendOnServerConnection(Notification(StatusNotificationSubject::TestConnectSuccess, 0));
}

void WifiLink::sendStatusNotificationOfCancel() {
    m_tcp.sendOnClientConnection(Notification(StatusNotificationSubject::Cancel, 1));
}

// ---- joining -----------------------------------------------------------

void WifiLink::connectToWiftAfterInitConnectWithConnectDataModel(const SKLProtocolInitConnectDataModel& model) {
    // A second call starts the limit over, and the earlier timer is deleted so that it cannot end
    // the new attempt too early. The limit starts before the join, so the time spent joining
    // counts against it.
    delete m_retryInitConnectServerTimer;
    m_retryInitConnectServerTimer = new QTimer(this);
    m_retryInitConnectServerTimer->setSingleShot(true);
    connect(m_retryInitConnectServerTimer, &QTimer::timeout, this, [this] { retryInitConnectServerTimeOut(); });
    m_retryInitConnectServerTimer->start(m_initConnectLimitMs);

    const QString ssid = FromUtf8(model.ssid());
    const QString password = FromUtf8(model.password());
    m_currentConnectedWirelessSSID = ssid;
    // Kept in a member because each retry connects to it again without another join.
    m_retryInitConnectIP = FromUtf8(TrimControlCharacters(model.sourceIP()));

    // Joining scans and waits for the network: it runs off the hub's thread,
    // and the connection to the phone follows on the hub's thread.
    QPointer<WifiLink> self(this);
    // The strings are captured by value because the task can still be running after this method
    // has returned.
    QThreadPool::globalInstance()->start([self, ssid, password] {
        QString error;
        CoreWLanController::connectNetworkWithSSID_password_error(ssid, password, &error);
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self) self->connectToPhoneAfterJoin();
                },
                Qt::QueuedConnection);
    });
}

void WifiLink::connectToPhoneAfterJoin() {
    if (m_retryInitConnectIP.isEmpty()) return;
    m_tcp.connectToPhone(m_retryInitConnectIP);
}

void WifiLink::stopRetryTimer() {
    // The timeout handler gets here from inside the timer's own signal, so the timer is deleted
    // later rather than at once.
    if (m_retryInitConnectServerTimer) m_retryInitConnectServerTimer->deleteLater();
    m_retryInitConnectServerTimer = nullptr;
}

void WifiLink::retryInitConnectServerTimeOut() {
    LogLine(kLogInfo, "retryInitConnectServerTimeOut ");
    // Lowering the flag ends the retries: a try already scheduled finds it down and returns.
    m_isInInitConnectFlow = false;
    stopRetryTimer();
}

// ---- the Mac's client connection ---------------------------------------

void WifiLink::clientConnectionOpened() {
    LogLine(kLogInfo, "socketConnectionControllerConnectToServerSuccess: Connect Server Success");
    // Each flow sends its notice as soon as the connection is open; outside both flows nothing is
    // sent.
    if (m_isInInitConnectFlow) sendStatusNotificationAfterInitConnect();
    if (m_isInCancelTransferFlow) sendStatusNotificationOfCancel();
}

void WifiLink::clientConnectionClosed() {
    LogLine(kLogInfo, "socketConnectionControllerDidCloseConnectedFromServer: Close Connect");
    LogLine(kLogInfo, "socketConnectionControllerDidCloseConnectedFromServer: Main Thread: %s", MainThreadText());
    m_tcp.closeClientConnection();
    if (m_isInInitConnectFlow) {
        LogLine(kLogInfo, "socketConnectionControllerDidCloseConnectedFromServer: isInInitConnectFlow");
        LogLine(kLogInfo, "socketConnectionControllerDidCloseConnectedFromServer: Start Retry Initial Connect Server");
        // The flag is read again after the delay, because success or the time limit may have ended
        // the flow meanwhile. If the new connection closes too, this handler runs again and
        // schedules the next try.
        QTimer::singleShot(m_retryDelayMs, this, [this] {
            if (!m_isInInitConnectFlow) return;
            connectToPhoneAfterJoin();
            LogLine(kLogInfo,
                    "socketConnectionControllerDidCloseConnectedFromServer: End Retry Initial Connect Server");
        });
    }
    // The cancel notice went out on the client connection, so its close ends that flow: the server
    // connection is closed too, and the flag is lowered so that later closes leave it alone.
    if (m_isInCancelTransferFlow) {
        m_tcp.closeServerConnection();
        m_isInCancelTransferFlow = false;
    }
}

// ---- received notifications --------------------------------------------

void WifiLink::receiveStatusNotification(const SKLProtocolStatusNotificationDataModel& model) {
    switch (static_cast<StatusNotificationSubject>(model.subject())) {
        case StatusNotificationSubject::TestConnect:
            LogLine(kLogInfo, "receiveStatusNotification: StatusNotification_TestConnect");
            m_isInTestConnectFlow = true;
            sendStatusNotificationAfterTestConnect();
            break;
        case StatusNotificationSubject::TestConnectSuccess:
            m_isWifiConnected = true;
            if (m_events.stateChanged) m_events.stateChanged();
            // The flag goes down before the connection is closed, so the close that follows is not
            // taken for a failed try and starts no retry.
            m_isInInitConnectFlow = false;
            stopRetryTimer();
            m_tcp.closeClientConnection();
            LogLine(kLogInfo, "receiveStatusNotification: StatusNotification_TestConnect_Success");
            break;
        case StatusNotificationSubject::Cancel:
            if (m_events.phoneCancelledTransfer) m_events.phoneCancelledTransfer();
            m_tcp.closeClientConnection();
            break;
        default: break;
    }
}

}  // namespace skl::phonelink
