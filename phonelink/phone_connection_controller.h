#pragma once

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>

#include "ble_dongle_controller.h"
#include "phone_connection_controller_delegate.h"
#include "phonelink/protocol/dongle_package_assembler.h"
#include "phonelink/protocol/protocol_data_model.h"
#include "phonelink/transport/socket_connection_controller.h"

namespace skl::protocol {
class SKLProtocolInitConnectDataModel;
class SKLProtocolStatusNotificationDataModel;
class SKLProtocolRequestToSendDataModel;
class SKLProtocolFileInfoDataModel;
class SKLProtocolFileTransferDataModel;
}  // namespace skl::protocol

namespace skl::phonelink {

// What the windows show of the phone link.
enum class ConnectionState : uint64_t {
    NoDongle = 1,
    DongleWithoutPhone = 2,
    BluetoothConnected = 3,
    WifiConnected = 4,
    ProtocolVersionMismatch = 5,
};

// The message hub of the phone link: every phone message, from the dongle or
// over TCP, is reassembled, checked and dispatched here to the two listeners.
//
// The hub has one executor, the thread it lives on (the main thread in the
// application): dongle reports arrive there, and the TCP facade's reports are
// posted there, so its state is never touched from two threads at once.
class PhoneConnectionController : public QObject,
                                  public BLEDongleControllerDelegate,
                                  public SKLSocketConnectionControllerDelegate {
    Q_OBJECT
public:
    static constexpr uint16_t kPhonePort = 1111;

    // Becomes the facade's listener and asks it for the server on serverPort
    // (0: any free port, for tests).
    explicit PhoneConnectionController(SKLSocketConnectionController& facade, uint16_t serverPort = kPhonePort,
                                       QObject* parent = nullptr);
    ~PhoneConnectionController() override;

    // The process-wide hub on the shared facade, made on first use.
    static PhoneConnectionController& sharedInstance();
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

    // Dongle path (BLEDongleControllerDelegate).
    void rawDataReceive_length(const uint8_t* bytes, int32_t length) override;
    void devicePlugInOut(bool pluggedIn) override;
    void receiveDataFromBLE_dataSize(const uint8_t* bytes, int64_t size);
    static bool checkFillInBuffer_dataSize(const uint8_t* bytes, int64_t size);
    uint64_t checkTerminate_dataSize(const uint8_t* bytes, int64_t size);

    // TCP path: one whole package.
    void receiveDataFromTCPIP_dataSize(const uint8_t* bytes, int64_t size);

    // Dispatches one parsed message to the hub's own flows and the listeners.
    void generateCommandFromProtocolModel(const protocol::SKLProtocolDataModel& model);

    // The phone the hub knows: the address it announced over the dongle, or
    // an address the hub itself connects to. Only a known phone may connect
    // to the server. Safe from any thread.
    void rememberKnownPhoneAddress(const QString& address);
    bool isKnownPhoneAddress(const QHostAddress& address) const;
    // Connects the facade's client to the phone, which thereby becomes known.
    void connectToPhone(const QString& address, uint16_t port = kPhonePort);

    // Replies to the phone on the server connection: a status notification of
    // subject 8 with the refusal's code.
    void sendStatusNotificationOfErrorCode(int64_t code);

    // Cancels a voice-file transfer: the listener is told to stop, the phone
    // by a cancel notification.
    virtual void cancelCurrentFileTransferFlow();

    // ---- Wi-Fi link ----
    static constexpr int kInitConnectLimitMs = 60000;
    static constexpr int kInitConnectRetryDelayMs = 3000;
    static constexpr int kWaitForRetryMs = 210000;
    void retryInitConnectServerTimeOut();
    void sendStatusNotificationAfterInitConnect();
    void sendStatusNotificationAfterTestConnect();
    void sendStatusNotificationAfterRequestToSend();
    void sendStatusNotificationAfterFileInfo();
    void sendStatusNotificationAfterFileTransfer();
    void sendStatusNotificationOfCancel();
    // The port of the phone's own server (1111; tests use a free port) and the
    // waits of the link, shortened by tests.
    void setPhoneServerPort(uint16_t port) { m_phoneServerPort = port; }
    void setLinkTimings(int initConnectLimitMs, int retryDelayMs, int waitForRetryMs);
    bool isInCancelTransferFlow() const { return m_isInCancelTransferFlow; }
    bool isInTestConnectFlow() const { return m_isInTestConnectFlow; }
    bool isWaitingForRetry() const { return m_isWaitingForRetry; }
    const QString& retryInitConnectIP() const { return m_retryInitConnectIP; }

    // ---- voice-file transfer ----
    static constexpr int64_t kSegmentSize = 4194304;
    static constexpr int64_t kNotFound = 0x7FFFFFFFFFFFFFFF;
    void initializeCurrentFileTransferState();
    void waitForRetryTimeOut();
    void deleteWaitForRetryTimer();
    // The temporary file of one segment of a transfer.
    static QString temporarySegmentPath(const QString& fileGuid, int64_t index);
    // The phone's file name made safe for the voice folder: the last path
    // component, without separators or control characters, never "." or
    // ".."; "VoiceNote" when nothing is left.
    static QString sanitizedVoiceFileName(const QString& phonePath);
    // A path in the folder that no file has yet: "name.ext", "name 2.ext", ...
    static QString unusedPathInFolder(const QString& folder, const QString& fileName);
    double transferFileProgress() const { return m_transferFileProgress; }
    int64_t totalServerReadBytes() const { return m_totalServerReadBytes; }
    int64_t previousServerReadBytes() const { return m_previousServerReadBytes; }

    bool isBLEDongleConnected() const { return m_isBLEDongleConnected; }
    bool isBluetoothConnected() const { return m_isBluetoothConnected; }
    bool isProtocolVersionMismatch() const { return m_isProtocolVersionMismatch; }
    bool isWifiConnected() const { return m_isWifiConnected; }
    bool isInInitConnectFlow() const { return m_isInInitConnectFlow; }
    const std::optional<QString>& currentAppName() const { return m_currentAppName; }
    const std::optional<QString>& currentAppVersion() const { return m_currentAppVersion; }
    const std::optional<QString>& currentDeviceName() const { return m_currentDeviceName; }
    const std::optional<QString>& currentDeviceVersion() const { return m_currentDeviceVersion; }
    const std::optional<QString>& currentPlatformName() const { return m_currentPlatformName; }
    const QString& currrenctConnectedClientIP() const { return m_currrenctConnectedClientIP; }
    const protocol::ByteData& dataBuffer() const { return m_assembler.dataBuffer(); }
    SKLSocketConnectionController& facade() { return m_facade; }

protected:
    // The flows that build on the hub: the Wi-Fi join and status
    // notifications (phone_connection_controller_wifi.cpp), and the voice-file
    // transfer (phone_connection_controller_transfer.cpp). Virtual so tests can
    // watch the dispatch alone.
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

    bool m_isWifiConnected = false;
    bool m_isInInitConnectFlow = false;
    std::optional<QString> m_currentConnectedWirelessSSID;

private:
    // Facade reports, posted to the hub's thread.
    void socketConnectionControllerConnectToServerSuccess(SKLSocketConnectionController*) override;
    void socketConnectionControllerDidCloseConnectedFromServer(SKLSocketConnectionController*) override;
    void socketConnectionController_didClientReceiveData(SKLSocketConnectionController*,
                                                         const protocol::ByteData& package) override;
    void socketConnectionController_didReceiveConnectionFromClientIP(SKLSocketConnectionController*,
                                                                     const QString& ip) override;
    void socketConnectionControllerDidCloseConnectedFromClient(SKLSocketConnectionController*) override;
    void socketConnectionController_didServerReceiveData(SKLSocketConnectionController*,
                                                         const protocol::ByteData& package) override;
    void socketConnectionController_didServerReadBytes(SKLSocketConnectionController*, int64_t count) override;
    template <class F>
    void post(F work);

    void checkVersionAndDispatch(const protocol::SKLProtocolDataModel& model);
    void forgetPhoneNames();
    bool refuseWhileBusy(uint64_t category);
    void dispatchStroke(const protocol::SKLProtocolDataModel& model);

    SKLSocketConnectionController& m_facade;
    PhoneConnectionControllerDelegate* m_delegate = nullptr;
    PhoneConnectionControllerSignatureDelegate* m_signatureDelegate = nullptr;
    protocol::DonglePackageAssembler m_assembler;
    bool m_isBLEDongleConnected = false;
    bool m_isBluetoothConnected = false;
    bool m_isProtocolVersionMismatch = false;
    std::optional<QString> m_currentAppName, m_currentAppVersion;
    std::optional<QString> m_currentDeviceName, m_currentDeviceVersion, m_currentPlatformName;
    QString m_currrenctConnectedClientIP;
    mutable QMutex m_knownLock;

    // Wi-Fi link.
    void connectToPhoneAfterJoin();
    uint16_t m_phoneServerPort = kPhonePort;
    int m_initConnectLimitMs = kInitConnectLimitMs;
    int m_retryDelayMs = kInitConnectRetryDelayMs;
    int m_waitForRetryMs = kWaitForRetryMs;
    QTimer* m_retryInitConnectServerTimer = nullptr;
    QString m_retryInitConnectIP;
    bool m_isInCancelTransferFlow = false;
    bool m_isInTestConnectFlow = false;

    // Voice-file transfer.
    bool joinCurrentFile();  // false: the file could not be written
    void deliverFilesWhenRequestComplete();
    void removeTemporarySegments(const QString& fileGuid, int64_t count);
    std::unique_ptr<protocol::SKLProtocolRequestToSendDataModel> m_currentSendRequestModel;
    std::unique_ptr<protocol::SKLProtocolFileInfoDataModel> m_currentFileInfoModel;
    std::unique_ptr<protocol::SKLProtocolFileTransferDataModel> m_currentFileTransferModel;
    std::unique_ptr<protocol::SKLProtocolFileTransferDataModel> m_fileTransferModelToBeContinue;
    QSet<int64_t> m_receivedSegments;  // of the current file
    ReceivedVoiceFiles m_fileDataDictionary;
    int64_t m_totalServerReadBytes = 0;
    int64_t m_previousServerReadBytes = kNotFound;
    double m_transferFileProgress = 0;
    bool m_isWaitingForRetry = true;
    QTimer* m_timerForWaitRetry = nullptr;
    QList<QHostAddress> m_knownPhoneAddresses;
};

}  // namespace skl::phonelink
