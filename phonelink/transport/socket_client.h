#pragma once

#include <QObject>
#include <QTcpSocket>

#include "phonelink/protocol/protocol_types.h"

namespace skl::phonelink {

class SKLSocketClient;

// The client's listener; every operation is optional.
class SKLSocketClientDelegate {
public:
    virtual ~SKLSocketClientDelegate() = default;
    virtual void socketClientConnectServerSuccess(SKLSocketClient*) {}
    virtual void socketClient_receivedData(SKLSocketClient*, protocol::ByteView /*chunk*/) {}
    virtual void socketClientDidCloseConnected(SKLSocketClient*) {}
};

// The connecting side of the Wi-Fi link: connects to the phone's address and
// port, reports once when the connection opens, hands on every chunk as it
// arrives, and reports once when the connection ends or cannot be made.
// Lives on one thread, like the server.
class SKLSocketClient : public QObject {
    Q_OBJECT
public:
    SKLSocketClient(QString ip = QStringLiteral("192.168.0.1"), uint32_t port = 1111, QObject* parent = nullptr);
    ~SKLSocketClient() override;

    void setDelegate(SKLSocketClientDelegate* delegate) { m_delegate = delegate; }
    const QString& ip() const { return m_ip; }
    uint32_t port() const { return m_port; }

    // Starts (or starts again) connecting.
    void startConnectingServer();
    // Ends the connection without reporting it: the listener is let go first.
    void stopConnection();
    bool sendDataToCurrentConnectedServer(protocol::ByteView bytes);
    bool isConnected() const;

private:
    void dropSocket();
    void readAll();
    void ended(QTcpSocket* socket);

    QString m_ip;
    uint32_t m_port;
    SKLSocketClientDelegate* m_delegate = nullptr;
    QTcpSocket* m_socket = nullptr;
    bool m_isStreamOpenCompleted = false;
};

}  // namespace skl::phonelink
