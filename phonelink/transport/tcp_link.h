#pragma once

#include <QHostAddress>
#include <QMutex>
#include <QObject>

#include "phonelink/transport/phone_link.h"
#include "phonelink/transport/socket_connection_controller.h"

namespace skl::phonelink {

// What the TCP link reports besides packages: the two connections opening
// and closing, and the bytes read on the server connection. Every operation
// is optional; calls arrive on the hub's thread.
class TcpLinkConnectionDelegate {
public:
    virtual ~TcpLinkConnectionDelegate() = default;
    virtual void tcpLink_serverConnectionOpened(const QString& /*clientIP*/) {}
    virtual void tcpLinkServerConnectionClosed() {}
    virtual void tcpLink_serverConnectionReadBytes(int64_t /*count*/) {}
    virtual void tcpLinkClientConnectionOpened() {}
    virtual void tcpLinkClientConnectionClosed() {}
};

// The Wi-Fi link's TCP side as a phone link, over the socket facade: the
// facade's server (the phone connects to it) and client (the Mac connects to
// the phone's server). Every report of the facade, from whatever thread it
// runs on, is posted to the thread this object lives on (the hub's), so the
// hub has one executor. Only the known phone may connect to the server.
class TcpLink : public QObject, public PhoneLink, private SKLSocketConnectionControllerDelegate {
    Q_OBJECT
public:
    static constexpr uint16_t kPhonePort = 1111;

    // Becomes the facade's listener and asks it for the server on serverPort
    // (0: any free port, for tests).
    TcpLink(SKLSocketConnectionController& facade, uint16_t serverPort, QObject* parent = nullptr);
    ~TcpLink() override;

    void setConnectionDelegate(TcpLinkConnectionDelegate* delegate) { m_connectionDelegate = delegate; }
    SKLSocketConnectionController& facade() { return m_facade; }

    // One whole package, as the facade framed it.
    void receiveDataFromTCPIP_dataSize(const uint8_t* bytes, int64_t size);

    // The phones the link accepts on its server: the one last announced over
    // the dongle and the one the link last connected to. A new announcement
    // forgets both earlier addresses. Safe from any thread.
    void rememberKnownPhoneAddress(const QString& address);
    bool isKnownPhoneAddress(const QHostAddress& address) const;

    // The port of the phone's own server (1111; tests use a free port).
    void setPhoneServerPort(uint16_t port) { m_phoneServerPort = port; }
    uint16_t phoneServerPort() const { return m_phoneServerPort; }
    // Connects the client to the phone's server, which thereby becomes known.
    void connectToPhone(const QString& address);
    void connectToPhone(const QString& address, uint16_t port);

    // The phone's connection to the Mac's server.
    bool sendOnServerConnection(const protocol::ByteData& bytes);
    void closeServerConnection();
    // The Mac's client connection to the phone.
    bool sendOnClientConnection(const protocol::ByteData& bytes);
    void closeClientConnection();

private:
    template <class F>
    void post(F work);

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

    SKLSocketConnectionController& m_facade;
    TcpLinkConnectionDelegate* m_connectionDelegate = nullptr;
    uint16_t m_phoneServerPort = kPhonePort;
    mutable QMutex m_knownLock;
    QHostAddress m_announcedPhone;
    QHostAddress m_connectedPhone;
};

}  // namespace skl::phonelink
