#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

#include "phonelink/protocol/tcp_package_framer.h"
#include "phonelink/transport/socket_client.h"
#include "phonelink/transport/socket_server.h"

namespace skl::phonelink {

class SKLSocketConnectionController;

// The facade's listener; every operation is optional. Calls arrive on the
// facade's thread.
class SKLSocketConnectionControllerDelegate {
public:
    virtual ~SKLSocketConnectionControllerDelegate() = default;
    virtual void socketConnectionControllerConnectToServerSuccess(SKLSocketConnectionController*) {}
    virtual void socketConnectionControllerDidCloseConnectedFromServer(SKLSocketConnectionController*) {}
    virtual void socketConnectionController_didClientReceiveData(SKLSocketConnectionController*,
                                                                 const protocol::ByteData& /*package*/) {}
    virtual void socketConnectionController_didReceiveConnectionFromClientIP(SKLSocketConnectionController*,
                                                                             const QString& /*ip*/) {}
    virtual void socketConnectionControllerDidCloseConnectedFromClient(SKLSocketConnectionController*) {}
    virtual void socketConnectionController_didServerReceiveData(SKLSocketConnectionController*,
                                                                 const protocol::ByteData& /*package*/) {}
    virtual void socketConnectionController_didServerReadBytes(SKLSocketConnectionController*, int64_t /*count*/) {}
};

// One server and one client over TCP (port 1111 in the product), each side's
// stream cut back into whole long-form packages. The facade and its sockets
// live on one thread; its operations may be called from any thread and run on
// that one, so no socket is closed while another thread reads it.
class SKLSocketConnectionController : public QObject, private SKLSocketServerDelegate, private SKLSocketClientDelegate {
    Q_OBJECT
public:
    static constexpr uint16_t kDefaultPort = 1111;

    explicit SKLSocketConnectionController(QObject* parent = nullptr);
    ~SKLSocketConnectionController() override;

    // The process-wide facade, made on first use.
    static SKLSocketConnectionController& sharedInstance();

    void setDelegate(SKLSocketConnectionControllerDelegate* delegate);
    // Who may connect to the server (see SKLSocketServer::setPeerFilter); the
    // filter is called on the facade's thread and must be safe there.
    void setServerPeerFilter(SKLSocketServer::PeerFilter filter);
    // Creates the server when there is none, on the port (0: any free port) and starts it.
    void createServerWithPort(uint16_t port);
    // The port the server listens on (0 while there is no server).
    uint16_t serverPort() const { return m_serverPort.load(); }
    // Connects to the phone. A client made for another address or port is
    // replaced by one for the new address.
    void connectServerOfIP_port(const QString& ip, uint16_t port);
    bool sendDataToCurrentConnectedServer(const protocol::ByteData& bytes);
    bool sendDataToCurrentConnectedClient(const protocol::ByteData& bytes);
    void closeConnectedClientOfCreatedServer();
    void closeCurrentCreatedServer();
    void closeCurrentConnectedClient();

private:
    template <class F>
    auto onOwnThread(F f) -> decltype(f());

    void socketServer_didReceiveConnectionFromIP_port(SKLSocketServer*, const QString& ip, int64_t port) override;
    void socketServer_receivedData(SKLSocketServer*, protocol::ByteView chunk) override;
    void socketServerDidDisconnectedFromCurrentClient(SKLSocketServer*) override;
    void socketClientConnectServerSuccess(SKLSocketClient*) override;
    void socketClient_receivedData(SKLSocketClient*, protocol::ByteView chunk) override;
    void socketClientDidCloseConnected(SKLSocketClient*) override;

    std::atomic<SKLSocketConnectionControllerDelegate*> m_delegate{nullptr};
    // Let go with deleteLater: a listener may close a side from inside that side's own report.
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    std::unique_ptr<SKLSocketServer, DeleteLater> m_server;
    std::unique_ptr<SKLSocketClient, DeleteLater> m_client;
    protocol::TcpPackageFramer m_serverFramer;
    protocol::TcpPackageFramer m_clientFramer;
    std::atomic<uint16_t> m_serverPort{0};
    SKLSocketServer::PeerFilter m_peerFilter;
};

template <class F>
auto SKLSocketConnectionController::onOwnThread(F f) -> decltype(f()) {
    using R = decltype(f());
    if (QThread::currentThread() == thread()) return f();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(
            this, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

}  // namespace skl::phonelink
