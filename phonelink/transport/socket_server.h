#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

#include "foundation/error/error.h"
#include "phonelink/protocol/protocol_types.h"

namespace skl::phonelink {

class SKLSocketServer;

// The server's listener; every operation is optional.
class SKLSocketServerDelegate {
public:
    virtual ~SKLSocketServerDelegate() = default;
    virtual void socketServer_didReceiveConnectionFromIP_port(SKLSocketServer*, const QString& /*ip*/,
                                                              int64_t /*port*/) {}
    virtual void socketServer_receivedData(SKLSocketServer*, protocol::ByteView /*chunk*/) {}
    virtual void socketServerDidDisconnectedFromCurrentClient(SKLSocketServer*) {}
};

// The listening side of the Wi-Fi link: listens on one port over IPv4 and
// IPv6, keeps one phone connection at a time (the newest wins), hands on
// every chunk as it arrives and writes to the phone. Lives on one thread: the
// one it was created on (or moved to); call it there.
class SKLSocketServer : public QObject {
    Q_OBJECT
public:
    // Errors of startServer: this domain, no user information.
    static const QString kErrorDomain;  // "SKLSocketServerErrorDomain"
    static constexpr qint64 kErrorBindIPv4 = 1;
    static constexpr qint64 kErrorBindIPv6 = 2;
    static constexpr qint64 kErrorCreateSocket = 3;

    explicit SKLSocketServer(QObject* parent = nullptr);
    ~SKLSocketServer() override;

    void setDelegate(SKLSocketServerDelegate* delegate) { m_delegate = delegate; }
    // Decides at once, for each accepted connection, whether the peer may
    // stay; a refused connection is closed and never reported.
    using PeerFilter = std::function<bool(const QHostAddress&)>;
    void setPeerFilter(PeerFilter filter) { m_peerFilter = std::move(filter); }
    uint16_t port() const { return m_port; }
    // 0 asks the system for a free port, stored once bound.
    void setPort(uint16_t port) { m_port = port; }

    // Listens on both families; on failure fills the error (when given) and
    // leaves no socket open.
    bool startServer(foundation::QXError* error = nullptr);
    bool stopServer();
    bool isListening() const { return m_ipv4.isListening(); }

    void closeCurrentConnectedClient();
    bool sendDataToCurrentConnectedClient(protocol::ByteView bytes);
    bool hasConnectedClient() const { return m_connection != nullptr; }

private:
    void acceptPending(QTcpServer* server);
    void handleNewConnection(QTcpSocket* socket);
    void readCurrent();
    void connectionEnded(QTcpSocket* socket);

    SKLSocketServerDelegate* m_delegate = nullptr;
    PeerFilter m_peerFilter;
    uint16_t m_port = 0;
    QTcpServer m_ipv4;
    QTcpServer m_ipv6;
    QTcpSocket* m_connection = nullptr;
};

// The address as text, an IPv4 address mapped into IPv6 shown as IPv4.
QString PeerAddressText(const QHostAddress& address);

}  // namespace skl::phonelink
