/*
 * Runs one outgoing TCP connection at a time and turns the Qt socket signals into listener calls.
 * Each handler carries the socket it was made for and acts only while that is still m_socket, so
 * late signals of a replaced socket are ignored. A start drops the old socket silently; a failed
 * or lost connection goes through ended, which reports it.
 */
#include "phonelink/transport/socket_client.h"

#include "phonelink/phonelink_log.h"
#include "phonelink/transport/socket_reading.h"

namespace skl::phonelink {

SKLSocketClient::SKLSocketClient(QString ip, uint32_t port, QObject* parent)
    : QObject(parent), m_ip(std::move(ip)), m_port(port) {}

SKLSocketClient::~SKLSocketClient() {
    m_delegate = nullptr;
    dropSocket();
}

// m_socket is cleared and the handlers are cut before abort, because abort can emit disconnected
// at once and would otherwise report a close. deleteLater is needed since this may run inside one
// of the socket's own signals.
void SKLSocketClient::dropSocket() {
    if (!m_socket) return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SKLSocketClient::startConnectingServer() {
    dropSocket();  // a new start replaces the previous connection
    m_isStreamOpenCompleted = false;
    auto* socket = new QTcpSocket(this);
    m_socket = socket;
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket != m_socket || m_isStreamOpenCompleted) return;
        m_isStreamOpenCompleted = true;
        if (m_delegate) m_delegate->socketClientConnectServerSuccess(this);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == m_socket) readAll();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ended(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        // A connection that could not be made ends here; a dropped one ends at disconnected.
        if (socket->state() != QAbstractSocket::ConnectedState) ended(socket);
    });
    socket->connectToHost(m_ip, static_cast<quint16>(m_port));
}

void SKLSocketClient::readAll() {
    QTcpSocket* socket = m_socket;
    ReadAvailableChunks(
        socket, [this, socket] { return socket == m_socket; },
        [this](protocol::ByteView chunk) {
            if (m_delegate) m_delegate->socketClient_receivedData(this, chunk);
        });
}

// One failure can raise both errorOccurred and disconnected; the first call clears m_socket, so
// the second returns here. Bytes still buffered are delivered before the close is reported.
void SKLSocketClient::ended(QTcpSocket* socket) {
    if (socket != m_socket) return;  // already reported, or replaced
    if (socket->bytesAvailable() > 0) readAll();
    m_socket = nullptr;
    socket->disconnect(this);
    socket->deleteLater();
    if (m_delegate) m_delegate->socketClientDidCloseConnected(this);
}

void SKLSocketClient::stopConnection() {
    m_delegate = nullptr;
    dropSocket();
}

bool SKLSocketClient::isConnected() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SKLSocketClient::sendDataToCurrentConnectedServer(protocol::ByteView bytes) {
    if (!isConnected()) return false;
    const qint64 written =
        m_socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // A count of 0 or more means bytes taken into the socket's send buffer, not bytes the phone
    // has received.
    if (written < 0) return false;
    SystemLogLine("Send Bytes:%ld", static_cast<long>(written));
    return written == static_cast<qint64>(bytes.size());
}

}  // namespace skl::phonelink
