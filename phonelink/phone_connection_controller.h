#pragma once

#include <QObject>
#include <optional>

#include "phonelink/phone_connection_controller_delegate.h"
#include "phonelink/phone_link_preferences.h"
#include "phonelink/protocol/protocol_data_model_factory.h"
#include "phonelink/transport/dongle_link.h"
#include "phonelink/transport/tcp_link.h"
#include "phonelink/voice_file_transfer.h"
#include "phonelink/wifi_link.h"

namespace skl::phonelink {

// What the windows show of the phone link.
enum class ConnectionState : uint64_t {
    NoDongle = 1,
    DongleWithoutPhone = 2,
    BluetoothConnected = 3,
    WifiConnected = 4,
    ProtocolVersionMismatch = 5,
};

// The message hub of the phone link: every package, from the dongle or over
// TCP, reaches the router here through the same link interface; the router
// parses it, applies the dongle's version check or the TCP category filter,
// refuses file messages while the application is busy and hands the model to
// the one handler of its category. The handlers keep the phone's names and
// the link flags, pass messages to the two listeners, and start the hub's
// flows: the Wi-Fi link (WifiLink) and the voice-file transfer
// (VoiceFileTransfer).
//
// The hub has one executor, the thread it lives on (the main thread in the
// application): dongle reports arrive there, and the TCP link posts the
// facade's reports there, so its state is never touched from two threads.
class PhoneConnectionController : public QObject, private PhoneLinkDelegate, private TcpLinkConnectionDelegate {
    Q_OBJECT
public:
    static constexpr uint16_t kPhonePort = TcpLink::kPhonePort;

    // Becomes the facade's listener and asks it for the server on serverPort
    // (0: any free port, for tests). The preferences are read when needed.
    explicit PhoneConnectionController(SKLSocketConnectionController& facade, uint16_t serverPort = kPhonePort,
                                       PhoneLinkPreferences preferences = {}, QObject* parent = nullptr);
    ~PhoneConnectionController() override;

    // The process-wide hub on the shared facade. The first call makes it with
    // the preferences given (the application's start-up makes that call);
    // later calls return it.
    static PhoneConnectionController& sharedInstance(PhoneLinkPreferences preferences = {});
    static void sharedSetDelegate(PhoneConnectionControllerDelegate* delegate);
    static void sharedSetSignatureDelegate(PhoneConnectionControllerSignatureDelegate* delegate);
    static ConnectionState sharedConnectionState();
    static QString sharedConnectionStateString();
    static QColor sharedConnectionStateStringColor();
    static QString sharedConnectedDeviceString();
    static QString sharedConnectedWirelessSSID();
    static void sharedCancelCurrentFileTransferFlow();

    void setDelegate(PhoneConnectionControllerDelegate* delegate) { m_delegate = delegate; }
    void setSignatureDelegate(PhoneConnectionControllerSignatureDelegate* delegate) { m_signatureDelegate = delegate; }

    ConnectionState connectionState() const;
    QString connectionStateString() const;
    QColor connectionStateStringColor() const;
    QString connectedDeviceString() const;
    QString connectedWirelessSSID() const;
    uint64_t currentWorkState();

    // The two links. The dongle link is the dongle controller's listener.
    DongleLink& dongleLink() { return m_dongleLink; }
    TcpLink& tcpLink() { return m_tcpLink; }
    WifiLink& wifiLink() { return m_wifiLink; }
    VoiceFileTransfer& voiceFileTransfer() { return m_voiceFileTransfer; }

    // Hands one parsed message to its category's handler, after the busy gate.
    void generateCommandFromProtocolModel(const protocol::SKLProtocolModel& model);

    // The phone the hub knows (see TcpLink). Safe from any thread.
    void rememberKnownPhoneAddress(const QString& address) { m_tcpLink.rememberKnownPhoneAddress(address); }
    bool isKnownPhoneAddress(const QHostAddress& address) const { return m_tcpLink.isKnownPhoneAddress(address); }

    // Replies to the phone on the server connection: a status notification of
    // subject 8 with the refusal's code.
    void sendStatusNotificationOfErrorCode(int64_t code);

    // Cancels a voice-file transfer: the listener is told to stop, the phone
    // by a cancel notification.
    virtual void cancelCurrentFileTransferFlow();
    // A segment or the joined note could not be written.
    void voiceFileTransferFailed();

    // The waits of the Wi-Fi link and the transfer, shortened by tests.
    void setLinkTimings(int initConnectLimitMs, int retryDelayMs, int waitForRetryMs);

    bool isBLEDongleConnected() const { return m_isBLEDongleConnected; }
    bool isBluetoothConnected() const { return m_isBluetoothConnected; }
    bool isProtocolVersionMismatch() const { return m_isProtocolVersionMismatch; }
    bool isWifiConnected() const { return m_wifiLink.isWifiConnected(); }
    bool isInInitConnectFlow() const { return m_wifiLink.isInInitConnectFlow(); }
    const std::optional<QString>& currentAppName() const { return m_currentAppName; }
    const std::optional<QString>& currentAppVersion() const { return m_currentAppVersion; }
    const std::optional<QString>& currentDeviceName() const { return m_currentDeviceName; }
    const std::optional<QString>& currentDeviceVersion() const { return m_currentDeviceVersion; }
    const std::optional<QString>& currentPlatformName() const { return m_currentPlatformName; }
    const QString& currrenctConnectedClientIP() const { return m_currrenctConnectedClientIP; }

protected:
    // The handlers that start the hub's flows, and the TCP link's connection
    // events. Virtual so tests can watch the routing alone.
    virtual void connectToWiftAfterInitConnectWithConnectDataModel(const protocol::SKLProtocolInitConnectDataModel&);
    virtual void receiveStatusNotification(const protocol::SKLProtocolStatusNotificationDataModel&);
    virtual void receiveRequestToSend(const protocol::SKLProtocolRequestToSendDataModel&);
    virtual void receiveFileInfo(const protocol::SKLProtocolFileInfoDataModel&);
    virtual void receiveFileTransfer(const protocol::SKLProtocolFileTransferDataModel&);
    virtual void serverConnectionOpened(const QString& clientIP);
    virtual void serverConnectionClosed();
    virtual void serverConnectionReadBytes(int64_t count);
    virtual void clientConnectionOpened();
    virtual void clientConnectionClosed();

private:
    struct Route;
    static const Route* routeFor(uint64_t category);

    // PhoneLinkDelegate: the router.
    void phoneLink_didReceivePackage(PhoneLink& link, protocol::ByteView package) override;
    void phoneLink_devicePlugInOut(PhoneLink& link, bool pluggedIn) override;
    // The dongle's version check; false when the package is not dispatched.
    bool checkProtocolVersion(int64_t version);
    bool refuseWhileBusy(uint64_t category);

    // TcpLinkConnectionDelegate.
    void tcpLink_serverConnectionOpened(const QString& clientIP) override;
    void tcpLinkServerConnectionClosed() override { serverConnectionClosed(); }
    void tcpLink_serverConnectionReadBytes(int64_t count) override { serverConnectionReadBytes(count); }
    void tcpLinkClientConnectionOpened() override { clientConnectionOpened(); }
    void tcpLinkClientConnectionClosed() override { clientConnectionClosed(); }

    // One handler per category.
    void receiveApplicationInfo(const protocol::SKLProtocolStringDataModel& model);
    void receiveDeviceInfo(const protocol::SKLProtocolStringDataModel& model);
    void receiveLanguageCommand(const protocol::SKLProtocolCommandDataModel& model);
    void receiveText(const protocol::SKLProtocolStringDataModel& model);
    void receiveDebugRequest(const protocol::SKLProtocolDataModel& model);
    void receiveConnectStatus(const protocol::SKLProtocolDataModel& model);
    void receiveMediaCommand(const protocol::SKLProtocolCommandDataModel& model);
    void receiveLaserPoint(const protocol::SKLProtocolPointDataModel& model);
    void receivePresentScreenSize(const protocol::SKLProtocolSizeDataModel& model);
    void receiveAppMode(const protocol::SKLProtocolCommandDataModel& model);
    void receiveStroke(const protocol::SKLProtocolModel& model);
    void receiveCloudShareLink(const protocol::SKLProtocolStringDataModel& model);
    void receiveSignTime(const protocol::SKLProtocolSignTimeDataModel& model);
    void receiveInitConnect(const protocol::SKLProtocolInitConnectDataModel& model);

    void forgetPhoneNames();

    PhoneConnectionControllerDelegate* m_delegate = nullptr;
    PhoneConnectionControllerSignatureDelegate* m_signatureDelegate = nullptr;
    DongleLink m_dongleLink;
    TcpLink m_tcpLink;
    WifiLink m_wifiLink;
    VoiceFileTransfer m_voiceFileTransfer;
    bool m_isBLEDongleConnected = false;
    bool m_isBluetoothConnected = false;
    bool m_isProtocolVersionMismatch = false;
    std::optional<QString> m_currentAppName, m_currentAppVersion;
    std::optional<QString> m_currentDeviceName, m_currentDeviceVersion, m_currentPlatformName;
    QString m_currrenctConnectedClientIP;
};

}  // namespace skl::phonelink
