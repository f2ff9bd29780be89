/*
 * Joins one server and one client behind a single object and cuts each side's byte stream into
 * packages with that side's own framer. Calls from other threads are run on this object's thread
 * and wait for the result, except connecting, which is queued there without waiting. Received
 * chunks go through the framer, and each finished package is handed to the delegate in order.
 * Closing a whole side lets go of its listener first, so such a close is not reported.
 */
#include "phonelink/transport/socket_connection_controller.h"

#include "phonelink/phonelink_log.h"

using namespace skl::foundation;

namespace skl::phonelink {

namespace {

void LogDroppedPackages(size_t dropped) {
    if (dropped)
        LogError("SKLSocketConnectionController", "%zu package(s) from the phone dropped: data size above %llu",
                 dropped, static_cast<unsigned long long>(protocol::kMaxLongFormDataSize));
}

// The system-log line of one package framed on a side: its data size only,
// one line a package.
void LogPackageRead(const char* side, const protocol::ByteData& package) {
    // The framer's packages include the header, so its length is taken off to log the data size
    // alone.
    SystemLogLine("%s Start Reading Package, Data Size:%ld", side,
                  static_cast<long>(package.size() - protocol::TcpPackageFramer::kHeaderLength));
}

}  // namespace

SKLSocketConnectionController::SKLSocketConnectionController(QObject* parent) : QObject(parent) {}

// The sockets are released with deleteLater and can outlive this object for a while. Their
// listener is this object, so both must let go of it here or they would call into freed memory.
SKLSocketConnectionController::~SKLSocketConnectionController() {
    m_delegate = nullptr;
    if (m_client) m_client->stopConnection();
    if (m_server) m_server->setDelegate(nullptr);
}

// The object is made once and not deleted. It belongs to the thread of the first caller, and that
// thread must run an event loop, or blocking calls from other threads would not return.
SKLSocketConnectionController& SKLSocketConnectionController::sharedInstance() {
    static SKLSocketConnectionController* shared = new SKLSocketConnectionController();
    return *shared;
}

void SKLSocketConnectionController::setDelegate(SKLSocketConnectionControllerDelegate* delegate) {
    m_delegate = delegate;
}

void SKLSocketConnectionController::setServerPeerFilter(SKLSocketServer::PeerFilter filter) {
    // Capturing the filter by reference works because onOwnThread does not return before the work
    // has run.
    onOwnThread([this, &filter] {
        // Kept here as well as in the server, so a filter set before the server exists is applied
        // when createServerWithPort makes one.
        m_peerFilter = filter;
        if (m_server) m_server->setPeerFilter(m_peerFilter);
    });
}

void SKLSocketConnectionController::createServerWithPort(uint16_t port) {
    onOwnThread([this, port] {
        // A server that already exists is kept as it is, even when another port is asked for.
        if (m_server) return;
        m_server.reset(new SKLSocketServer());
        m_server->setPort(port);
        m_server->setDelegate(this);
        m_server->setPeerFilter(m_peerFilter);
        QXError error;
        if (!m_server->startServer(&error)) {
            LogError("createServerWithPort:", "port %u not opened (error %lld)", static_cast<unsigned>(port),
                     static_cast<long long>(error.code()));
            return;
        }
        // Read back from the server rather than copied from the argument: for port 0 the server
        // stores the port the system chose, and that is the number callers need.
        m_serverPort = m_server->port();
    });
}

void SKLSocketConnectionController::connectServerOfIP_port(const QString& ip, uint16_t port) {
    // The address and port are captured by value because the queued work can run after the
    // caller's arguments are gone.
    auto work = [this, ip, port] {
        // Another address or port needs a new client, and half a package from the old phone must
        // not be joined to bytes of the new one. With the same address and port the client is
        // kept, and starting it again replaces its socket.
        if (m_client && (m_client->ip() != ip || m_client->port() != port)) {
            m_client->stopConnection();
            m_client.reset();
            m_clientFramer.reset();
        }
        if (!m_client) m_client.reset(new SKLSocketClient(ip, port));
        m_client->setDelegate(this);
        m_client->startConnectingServer();
    };
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
}

bool SKLSocketConnectionController::sendDataToCurrentConnectedServer(const protocol::ByteData& bytes) {
    return onOwnThread([this, &bytes] { return m_client && m_client->sendDataToCurrentConnectedServer(bytes); });
}

bool SKLSocketConnectionController::sendDataToCurrentConnectedClient(const protocol::ByteData& bytes) {
    return onOwnThread([this, &bytes] { return m_server && m_server->sendDataToCurrentConnectedClient(bytes); });
}

// The server keeps its listener and goes on listening, so this close is reported and the phone may
// connect again.
void SKLSocketConnectionController::closeConnectedClientOfCreatedServer() {
    onOwnThread([this] {
        if (m_server) m_server->closeCurrentConnectedClient();
    });
}

void SKLSocketConnectionController::closeCurrentCreatedServer() {
    onOwnThread([this] {
        if (!m_server) return;
        // With the listener removed, stopServer's close does not reach
        // socketServerDidDisconnectedFromCurrentClient, so the framer has to be reset here by
        // hand.
        m_server->setDelegate(nullptr);
        m_server->stopServer();
        m_server.reset();
        m_serverFramer.reset();
        m_serverPort = 0;
    });
}

void SKLSocketConnectionController::closeCurrentConnectedClient() {
    onOwnThread([this] {
        if (!m_client) return;
        m_client->stopConnection();
        m_client.reset();
        m_clientFramer.reset();
    });
}

void SKLSocketConnectionController::socketServer_didReceiveConnectionFromIP_port(SKLSocketServer*, const QString& ip,
                                                                                 int64_t) {
    if (auto* d = m_delegate.load()) d->socketConnectionController_didReceiveConnectionFromClientIP(this, ip);
}

// A chunk may complete no package, one or several. The byte count is reported first, even when no
// package is complete. The delegate is loaded again for each package because a listener may
// replace or clear it during the loop, and the packages sit in a local result, so closing the
// server from a callback does not disturb the loop.
void SKLSocketConnectionController::socketServer_receivedData(SKLSocketServer*, protocol::ByteView chunk) {
    if (chunk.empty()) return;
    protocol::TcpPackageFramer::Result result = m_serverFramer.receive(chunk);
    if (auto* d = m_delegate.load())
        d->socketConnectionController_didServerReadBytes(this, static_cast<int64_t>(chunk.size()));
    LogDroppedPackages(result.dropped);
    for (const protocol::ByteData& package : result.packages) {
        LogPackageRead("Server", package);
        if (auto* d = m_delegate.load()) d->socketConnectionController_didServerReceiveData(this, package);
    }
}

void SKLSocketConnectionController::socketServerDidDisconnectedFromCurrentClient(SKLSocketServer*) {
    // An unfinished package ends with its connection; kept, it would be put in front of the next
    // connection's first bytes and break the framing.
    m_serverFramer.reset();
    if (auto* d = m_delegate.load()) d->socketConnectionControllerDidCloseConnectedFromClient(this);
}

void SKLSocketConnectionController::socketClientConnectServerSuccess(SKLSocketClient*) {
    if (auto* d = m_delegate.load()) d->socketConnectionControllerConnectToServerSuccess(this);
}

// Works like the server side with the client's framer, but reports no byte count.
void SKLSocketConnectionController::socketClient_receivedData(SKLSocketClient*, protocol::ByteView chunk) {
    if (chunk.empty()) return;
    protocol::TcpPackageFramer::Result result = m_clientFramer.receive(chunk);
    LogDroppedPackages(result.dropped);
    for (const protocol::ByteData& package : result.packages) {
        LogPackageRead("Client", package);
        if (auto* d = m_delegate.load()) d->socketConnectionController_didClientReceiveData(this, package);
    }
}

void SKLSocketConnectionController::socketClientDidCloseConnected(SKLSocketClient*) {
    m_clientFramer.reset();
    if (auto* d = m_delegate.load()) d->socketConnectionControllerDidCloseConnectedFromServer(this);
}

}  // namespace skl::phonelink
