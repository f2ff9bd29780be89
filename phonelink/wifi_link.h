#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "phonelink/transport/tcp_link.h"

namespace skl::protocol {
class SKLProtocolInitConnectDataModel;
class SKLProtocolStatusNotificationDataModel;
}  // namespace skl::protocol

namespace skl::phonelink {

// The Wi-Fi link: joining the phone's network when it asks over the dongle,
// connecting to the phone's server (retried for a while), the test exchange
// of status notifications that brings the link up, and the notifications the
// Mac sends on its client connection. Lives on the hub's thread.
class WifiLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kInitConnectLimitMs = 60000;
    static constexpr int kInitConnectRetryDelayMs = 3000;

    struct Events {
        // The link came up: the connection state may have changed.
        std::function<void()> stateChanged;
        // The phone cancelled a voice-file transfer.
        std::function<void()> phoneCancelledTransfer;
    };

    WifiLink(TcpLink& tcp, Events events, QObject* parent = nullptr);

    // A join begins (the phone's join message arrived).
    void beginInitConnectFlow() { m_isInInitConnectFlow = true; }
    // Joins the network the message names and connects to the phone.
    void connectToWiftAfterInitConnectWithConnectDataModel(const protocol::SKLProtocolInitConnectDataModel& model);
    void retryInitConnectServerTimeOut();
    void receiveStatusNotification(const protocol::SKLProtocolStatusNotificationDataModel& model);

    // The Mac's client connection to the phone opened or ended.
    void clientConnectionOpened();
    void clientConnectionClosed();
    // The phone connected to the Mac's server.
    void serverConnectionOpened() { m_isInTestConnectFlow = false; }
    // A cancel notification is to be sent on the next client connection.
    void beginCancelTransferFlow() { m_isInCancelTransferFlow = true; }

    void sendStatusNotificationAfterInitConnect();
    void sendStatusNotificationAfterTestConnect();
    void sendStatusNotificationOfCancel();

    // The waits of the link, shortened by tests.
    void setTimings(int initConnectLimitMs, int retryDelayMs);

    bool isWifiConnected() const { return m_isWifiConnected; }
    bool isInInitConnectFlow() const { return m_isInInitConnectFlow; }
    bool isInCancelTransferFlow() const { return m_isInCancelTransferFlow; }
    bool isInTestConnectFlow() const { return m_isInTestConnectFlow; }
    const QString& retryInitConnectIP() const { return m_retryInitConnectIP; }
    const std::optional<QString>& currentConnectedWirelessSSID() const { return m_currentConnectedWirelessSSID; }

private:
    void connectToPhoneAfterJoin();
    void stopRetryTimer();

    TcpLink& m_tcp;
    Events m_events;
    int m_initConnectLimitMs = kInitConnectLimitMs;
    int m_retryDelayMs = kInitConnectRetryDelayMs;
    QTimer* m_retryInitConnectServerTimer = nullptr;
    QString m_retryInitConnectIP;
    std::optional<QString> m_currentConnectedWirelessSSID;
    bool m_isWifiConnected = false;
    bool m_isInInitConnectFlow = false;
    bool m_isInCancelTransferFlow = false;
    bool m_isInTestConnectFlow = false;
};

}  // namespace skl::phonelink
