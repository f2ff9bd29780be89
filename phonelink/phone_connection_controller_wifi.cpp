// The Wi-Fi link of the hub: joining the phone's network, the test exchange
// of status notifications, and the notifications the Mac sends.
#include "phone_connection_controller.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include "phonelink/core_wlan_controller.h"
#include "phonelink/protocol/protocol_init_connect_data_model.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"
#include "phonelink_log.h"

namespace skl::phonelink {

using namespace protocol;

namespace {

// Packs the subject's numeric value and the content into one status notification package; every
// sender below gets its bytes from here and differs only in subject, content and the connection it
// uses.
ByteData Notification(StatusNotificationSubject subject, int64_t content) {
    return SKLProtocolMessageDataFactory::messageDataWithStatusNotification_content(static_cast<uint64_t>(subject),
                                                                                    content);
}

// Used for log text only. The application object must already exist, because its thread is read
// without a null check.
const char* MainThreadText() {
    return QThread::currentThread() == QCoreApplication::instance()->thread() ? "YES" : "NO";
}

}  // namespace

// The values are read when a timer is started, so a timer already running keeps the interval it
// was given.
void PhoneConnectionController::setLinkTimings(int initConnectLimitMs, int retryDelayMs, int waitForRetryMs) {
    m_initConnectLimitMs = initConnectLimitMs;
    m_retryDelayMs = retryDelayMs;
    m_waitForRetryMs = waitForRetryMs;
}

// ---- senders -----------------------------------------------------------

void PhoneConnectionController::sendStatusNotificationAfterInitConnect() {
    // Goes out on the connection the Mac opened as a client, so it is sent from
    // clientConnectionOpened. The flow ends well only when TestConnectSuccess comes back.
    LogLine(kLogInfo, "sendStatusNotificationAfterInitConnect Send Status Notification Test Connect");
    m_facade.sendDataToCurrentConnectedServer(Notification(StatusNotificationSubject::TestConnect, 0));
}

void PhoneConnectionController::sendStatusNotificationAfterTestConnect() {
    LogLine(kLogInfo, "sendStatusNotificationAfterTestConnect Send Status Notification Test Connect Success");
    // The answer to a received TestConnect takes the opposite direction: to the client connected
    // to the Mac's server.
    m_facade.sendDataToCurrentConnectedClient(Notification(StatusNotificationSubject::TestConnectSuccess, 0));
}

void PhoneConnectionController::sendStatusNotificationAfterRequestToSend() {
    m_facade.sendDataToCurrentConnectedClient(Notification(StatusNotificationSubject::RequestToSendReceived, 0));
}

void PhoneConnectionController::sendStatusNotificationAfterFileInfo() {
    m_facade.sendDataToCurrentConnectedClient(Notification(StatusNotificationSubject::FileInfoReceived, 0));
}

void PhoneConnectionController::sendStatusNotificationAfterFileTransfer() {
    m_facade.sendDataToCurrentConnectedClient(Notification(StatusNotificationSubject::FileTransferReceived, 0));
}

void PhoneConnectionController::sendStatusNotificationOfCancel() {
    // Unlike the transfer acknowledgements above, a cancel travels over the Mac's own client
    // connection, which must be open first; clientConnectionOpened sends it.
    m_facade.sendDataToCurrentConnectedServer(Notification(StatusNotificationSubject::Cancel, 1));
}

// ---- joining -----------------------------------------------------------

void PhoneConnectionController::connectToWiftAfterInitConnectWithConnectDataModel(
    const SKLProtocolInitConnectDataModel& model) {
    // A repeated request replaces the timer, so the deadline of the earlier one cannot end the new
    // flow.
    delete m_retryInitConnectServerTimer;
    m_retryInitConnectServerTimer = new QTimer(this);
    m_retryInitConnectServerTimer->setSingleShot(true);
    connect(m_retryInitConnectServerTimer, &QTimer::timeout, this, [this] { retryInitConnectServerTimeOut(); });
    // One limit covers the join, every connection attempt and the test exchange, which is why it
    // starts before the join.
    m_retryInitConnectServerTimer->start(m_initConnectLimitMs);

    const QString ssid = QString::fromUtf8(model.ssid().data(), static_cast<qsizetype>(model.ssid().size()));
    const QString password =
        QString::fromUtf8(model.password().data(), static_cast<qsizetype>(model.password().size()));
    const std::string address = TrimControlCharacters(model.sourceIP());
    // Recorded before the join is tried, so a set name does not prove that the network was joined.
    m_currentConnectedWirelessSSID = ssid;
    // Every attempt reads this member when it runs, so a retry already scheduled uses the address
    // of the latest request.
    m_retryInitConnectIP = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));

    // Joining scans and waits for the network: it runs off the hub's thread,
    // and the connection to the phone follows on the hub's thread.
    QPointer<PhoneConnectionController> self(this);
    // The task holds its own copies of the name and password, since the model is only a reference
    // that may be gone when a pool thread gets to it.
    QThreadPool::globalInstance()->start([self, ssid, password] {
        QString error;
        // The outcome does not decide what follows: the attempt to reach the phone is queued
        // either way.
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

void PhoneConnectionController::connectToPhoneAfterJoin() {
    // Without an address no attempt is made, and the flow is left to run until its time limit.
    if (m_retryInitConnectIP.isEmpty()) return;
    connectToPhone(m_retryInitConnectIP, m_phoneServerPort);
}

void PhoneConnectionController::retryInitConnectServerTimeOut() {
    LogLine(kLogInfo, "retryInitConnectServerTimeOut ");
    // Clearing the flag is what stops the retries: one still pending finds it false and returns.
    m_isInInitConnectFlow = false;
    // This runs inside the timer's own timeout signal, so the timer must outlive the call. The
    // pointer is cleared at once so that the next request does not delete it a second time.
    if (m_retryInitConnectServerTimer) m_retryInitConnectServerTimer->deleteLater();
    m_retryInitConnectServerTimer = nullptr;
}

// ---- the Mac's client connection ---------------------------------------

void PhoneConnectionController::clientConnectionOpened() {
    LogLine(kLogInfo, "socketConnectionControllerConnectToServerSuccess: Connect Server Success");
    // The same connection serves both flows, and the flags tell what it was opened for. They are
    // checked independently, so both notifications go out if both are set.
    if (m_isInInitConnectFlow) sendStatusNotificationAfterInitConnect();
    if (m_isInCancelTransferFlow) sendStatusNotificationOfCancel();
}

void PhoneConnectionController::clientConnectionClosed() {
    LogLine(kLogInfo, "socketConnectionControllerDidCloseConnectedFromServer: Close Connect");
    LogLine(kLogInfo, "socketConnectionControllerDidCloseConnectedFromServer: Main Thread: %s", MainThreadText());
    m_facade.closeCurrentConnectedClient();
    if (m_isInInitConnectFlow) {
        LogLine(kLogInfo, "socketConnectionControllerDidCloseConnectedFromServer: isInInitConnectFlow");
        LogLine(kLogInfo, "socketConnectionControllerDidCloseConnectedFromServer: Start Retry Initial Connect Server");
        // Each close during the flow schedules one new attempt, and if that closes too, control
        // comes back here. With a delay of 2000 ms and a limit of 9000 ms, attempts that fail at
        // once give at most four retries, after about 2, 4, 6 and 8 seconds.
        QTimer::singleShot(m_retryDelayMs, this, [this] {
            // The flow may have ended during the delay, by success or by the time limit.
            if (!m_isInInitConnectFlow) return;
            connectToPhoneAfterJoin();
            LogLine(kLogInfo,
                    "socketConnectionControllerDidCloseConnectedFromServer: End Retry Initial Connect Server");
        });
    }
    // The cancel flow ends with this connection: the phone's connection to the Mac's server is
    // dropped too, and the flag is reset so that the next connection opened does not send another
    // cancel.
    if (m_isInCancelTransferFlow) {
        m_facade.closeConnectedClientOfCreatedServer();
        m_isInCancelTransferFlow = false;
    }
}

// ---- received notifications --------------------------------------------

void PhoneConnectionController::receiveStatusNotification(const SKLProtocolStatusNotificationDataModel& model) {
    // The subject is a raw number from the phone; a value without a case falls to the default and
    // is ignored.
    switch (static_cast<StatusNotificationSubject>(model.subject())) {
        case StatusNotificationSubject::TestConnect:
            LogLine(kLogInfo, "receiveStatusNotification: StatusNotification_TestConnect");
            m_isInTestConnectFlow = true;
            sendStatusNotificationAfterTestConnect();
            break;
        case StatusNotificationSubject::TestConnectSuccess:
            // Set before the listener is called, so a listener that reads it in the callback finds
            // it true. The init-connect flag is still set at that moment.
            m_isWifiConnected = true;
            if (m_delegate) m_delegate->connectionControllerStateChanged(this);
            // Must be cleared before the client connection is closed below; otherwise
            // clientConnectionClosed would take that close for a failed attempt and schedule a
            // retry.
            m_isInInitConnectFlow = false;
            if (m_retryInitConnectServerTimer) m_retryInitConnectServerTimer->deleteLater();
            m_retryInitConnectServerTimer = nullptr;
            m_facade.closeCurrentConnectedClient();
            LogLine(kLogInfo, "receiveStatusNotification: StatusNotification_TestConnect_Success");
            break;
        case StatusNotificationSubject::Cancel:
            m_isWaitingForRetry = false;
            m_facade.closeCurrentConnectedClient();
            break;
        default: break;
    }
}

}  // namespace skl::phonelink
