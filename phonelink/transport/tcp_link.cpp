/*
 * Connects the socket facade to the hub: packages and connection events from the facade are queued
 * to this object's thread, and sends and closes are passed the other way. It also keeps the two
 * phone addresses that the facade's server checks new peers against. That check runs on the
 * facade's thread while the addresses may be set on another, so a mutex guards them.
 */
#include "phonelink/transport/tcp_link.h"

#include "phonelink/phonelink_log.h"

namespace skl::phonelink {

using protocol::ByteData;

TcpLink::TcpLink(SKLSocketConnectionController& facade, uint16_t serverPort, QObject* parent)
    : QObject(parent), PhoneLink(Kind::Tcp), m_facade(facade) {
    m_facade.setDelegate(this);
    // The filter is set before the server is created, so the first connection is already checked.
    m_facade.setServerPeerFilter([this](const QHostAddress& peer) { return isKnownPhoneAddress(peer); });
    m_facade.createServerWithPort(serverPort);
}

TcpLink::~TcpLink() {
    m_facade.setDelegate(nullptr);
    // The filter holds a pointer to this object. The call returns only after the facade's thread
    // has replaced it, so no later connection can call into a destroyed link.
    m_facade.setServerPeerFilter({});
}

void TcpLink::receiveDataFromTCPIP_dataSize(const uint8_t* bytes, int64_t size) {
    // A null pointer or a size of zero or less becomes an empty view, which keeps a negative size
    // from turning into a huge one.
    deliverPackage(protocol::ByteView(bytes, bytes && size > 0 ? static_cast<size_t>(size) : 0));
}

// ---- the known phone ---------------------------------------------------

void TcpLink::rememberKnownPhoneAddress(const QString& address) {
    const QHostAddress parsed(address.trimmed());
    // Text that is not a literal IP address parses to null and leaves both known addresses
    // unchanged.
    if (parsed.isNull()) return;
    QMutexLocker lock(&m_knownLock);
    m_announcedPhone = parsed;
    m_connectedPhone.clear();
}

bool TcpLink::isKnownPhoneAddress(const QHostAddress& address) const {
    QMutexLocker lock(&m_knownLock);
    for (const QHostAddress* known : {&m_announcedPhone, &m_connectedPhone})
        if (!known->isNull() && known->isEqual(address, QHostAddress::ConvertV4MappedToIPv4)) return true;
    return false;
}

// ---- connections -------------------------------------------------------

void TcpLink::connectToPhone(const QString& address) {
    connectToPhone(address, m_phoneServerPort);
}

void TcpLink::connectToPhone(const QString& address, uint16_t port) {
    const QHostAddress parsed(address.trimmed());
    if (!parsed.isNull()) {
        // The address is recorded before connecting, so the phone is accepted if it connects back
        // at once. The lock ends with this block and is not held during the facade call.
        QMutexLocker lock(&m_knownLock);
        m_connectedPhone = parsed;
    }
    m_facade.connectServerOfIP_port(address, port);
}

bool TcpLink::sendOnServerConnection(const ByteData& bytes) {
    // The names cross over here: on the server connection the phone is the client, so the bytes go
    // to the facade's connected client.
    return m_facade.sendDataToCurrentConnectedClient(bytes);
}

void TcpLink::closeServerConnection() {
    m_facade.closeConnectedClientOfCreatedServer();
}

bool TcpLink::sendOnClientConnection(const ByteData& bytes) {
    return m_facade.sendDataToCurrentConnectedServer(bytes);
}

void TcpLink::closeClientConnection() {
    m_facade.closeCurrentConnectedClient();
}

// ---- facade reports, posted to this object's thread --------------------

template <class F>
void TcpLink::post(F work) {
    // Queued even when already on this thread, so work runs later and in the order posted. The
    // facade's thread must not wait here: this thread may itself be blocked in a facade call, and
    // the two would deadlock. Work still queued when this object is destroyed is dropped.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TcpLink::socketConnectionController_didServerReceiveData(SKLSocketConnectionController*, const ByteData& package) {
    // The package is captured by value, because the facade's reference is valid only during the
    // report.
    post([this, package] { deliverPackage(package); });
}

void TcpLink::socketConnectionController_didClientReceiveData(SKLSocketConnectionController*, const ByteData& package) {
    post([this, package] { deliverPackage(package); });
}

void TcpLink::socketConnectionController_didReceiveConnectionFromClientIP(SKLSocketConnectionController*,
                                                                          const QString& ip) {
    post([this, ip] {
        LogLine(kLogInfo, "socketConnectionController:didReceiveConnectionFromClientIP: Receive Connection From IP:%s",
                qPrintable(ip));
        if (m_connectionDelegate) m_connectionDelegate->tcpLink_serverConnectionOpened(ip);
    });
}

void TcpLink::socketConnectionControllerDidCloseConnectedFromClient(SKLSocketConnectionController*) {
    post([this] {
        if (m_connectionDelegate) m_connectionDelegate->tcpLinkServerConnectionClosed();
    });
}

void TcpLink::socketConnectionController_didServerReadBytes(SKLSocketConnectionController*, int64_t count) {
    post([this, count] {
        // The delegate is read when the work runs, not when it is posted, so a delegate changed in
        // between gets the report and a cleared one is skipped.
        if (m_connectionDelegate) m_connectionDelegate->tcpLink_serverConnectionReadBytes(count);
    });
}

void TcpLink::socketConnectionControllerConnectToServerSuccess(SKLSocketConnectionController*) {
    post([this] {
        if (m_connectionDelegate) m_connectionDelegate->tcpLinkClientConnectionOpened();
    });
}

void TcpLink::socketConnectionControllerDidCloseConnectedFromServer(SKLSocketConnectionController*) {
    post([this] {
        if (m_connectionDelegate) m_connectionDelegate->tcpLinkClientConnectionClosed();
    });
}

}  // namespace skl::phonelink
