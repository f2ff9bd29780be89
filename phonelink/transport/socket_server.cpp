/*
 * Listens on one port with an IPv4 and an IPv6 socket and holds a single accepted connection. Both
 * listeners feed acceptPending, which applies the peer filter before handleNewConnection replaces
 * the current connection. Handlers compare their socket with m_connection, so signals of a
 * replaced one have no effect. Closing and losing a connection both tell the listener.
 */
#include "phonelink/transport/socket_server.h"

#include "phonelink/phonelink_log.h"
#include "phonelink/transport/socket_reading.h"

using namespace skl::foundation;

namespace skl::phonelink {

QString PeerAddressText(const QHostAddress& address) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) return QHostAddress(v4).toString();
    QHostAddress plain = address;
    plain.setScopeId(QString());
    return plain.toString();
}

SKLSocketServer::SKLSocketServer(QObject* parent) : QObject(parent) {
    connect(&m_ipv4, &QTcpServer::newConnection, this, [this] { acceptPending(&m_ipv4); });
    connect(&m_ipv6, &QTcpServer::newConnection, this, [this] { acceptPending(&m_ipv6); });
}

SKLSocketServer::~SKLSocketServer() {
    // Cleared first, so the close inside stopServer is not reported while the object is being
    // destroyed.
    m_delegate = nullptr;
    stopServer();
}

const QString SKLSocketServer::kErrorDomain = QStringLiteral("SKLSocketServerErrorDomain");

bool SKLSocketServer::startServer(QXError* error) {
    auto fail = [&](qint64 code) {
        m_ipv4.close();
        m_ipv6.close();
        if (error) *error = QXError(kErrorDomain, code);
        return false;
    };
    if (!m_ipv4.listen(QHostAddress::AnyIPv4, m_port)) return fail(kErrorBindIPv4);
    // With port 0 the system picks one, say 50123. It is stored before the IPv6 socket listens, so
    // that both families share the same number.
    if (m_port == 0) m_port = m_ipv4.serverPort();
    // AnyIPv6 binds the IPv6 socket alone, so both can hold the same port.
    if (!m_ipv6.listen(QHostAddress::AnyIPv6, m_port)) return fail(kErrorBindIPv6);
    return true;
}

bool SKLSocketServer::stopServer() {
    closeCurrentConnectedClient();
    m_ipv4.close();
    m_ipv6.close();
    return true;
}

void SKLSocketServer::acceptPending(QTcpServer* server) {
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // The filter runs before the current connection is touched, so a refused peer cannot push
        // out the connected phone. With no filter set, each peer is taken.
        if (m_peerFilter && !m_peerFilter(socket->peerAddress())) {
            LogError("SKLSocketServer", "connection from %s refused: not the known phone",
                     qPrintable(PeerAddressText(socket->peerAddress())));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        handleNewConnection(socket);
    }
}

void SKLSocketServer::handleNewConnection(QTcpSocket* socket) {
    // The old connection's close is reported before the new one's opening, which lets the listener
    // clear its stream state in between.
    closeCurrentConnectedClient();  // one phone at a time: the newest wins
    m_connection = socket;
    // The accepted socket starts as a child of the QTcpServer; this object takes it over.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == m_connection) readCurrent();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { connectionEnded(socket); });
    if (m_delegate)
        m_delegate->socketServer_didReceiveConnectionFromIP_port(this, PeerAddressText(socket->peerAddress()),
                                                                 socket->peerPort());
    // Bytes that came with the connection are read now.
    if (socket == m_connection && socket->bytesAvailable() > 0) readCurrent();
}

void SKLSocketServer::readCurrent() {
    QTcpSocket* socket = m_connection;
    ReadAvailableChunks(
        socket, [this, socket] { return socket == m_connection; },
        [this](protocol::ByteView chunk) {
            if (m_delegate) m_delegate->socketServer_receivedData(this, chunk);
        });
}

void SKLSocketServer::connectionEnded(QTcpSocket* socket) {
    if (socket != m_connection) return;
    // The peer's last bytes can still be buffered when it disconnects, and they are delivered
    // before the close is reported.
    if (socket->bytesAvailable() > 0) readCurrent();
    m_connection = nullptr;
    socket->deleteLater();
    if (m_delegate) m_delegate->socketServerDidDisconnectedFromCurrentClient(this);
}

void SKLSocketServer::closeCurrentConnectedClient() {
    QTcpSocket* socket = m_connection;
    if (!socket) return;
    // Clearing m_connection and cutting the handlers before abort keeps connectionEnded from
    // running, so the close is reported once, by the call below. Without a connection nothing is
    // reported.
    m_connection = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (m_delegate) m_delegate->socketServerDidDisconnectedFromCurrentClient(this);
}

bool SKLSocketServer::sendDataToCurrentConnectedClient(protocol::ByteView bytes) {
    if (!m_connection) return false;
    const qint64 written =
        m_connection->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (written < 0) return false;
    SystemLogLine("Send Bytes:%ld", static_cast<long>(written));
    // False also covers a partial write. True says the socket took all the bytes, not that they
    // arrived.
    return written == static_cast<qint64>(bytes.size());
}

}  // namespace skl::phonelink
