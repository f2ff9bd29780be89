/*
 * Serves canned answers over real sockets. A request is gathered up to the end of its header,
 * logged, matched to a handler by path and answered, after which the connection is closed. The
 * sockets live on the server thread, while routes and the request log are also used by the test's
 * thread and are therefore guarded by m_lock. Construction and destruction both hand their work to
 * the server thread and wait for it.
 */
#include "stub_site.h"

#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

StubSite::StubSite() {
    m_context = new QObject();
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // A QTcpServer belongs to the thread that creates it, so it is made over there. The call
    // blocks until that is done, which means m_port is set when the constructor returns and
    // origin() can be used at once.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_server = new QTcpServer();
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                    // A header may arrive in several reads, so the bytes are gathered per socket
                    // until the blank line shows up.
                    auto buffer = std::make_shared<QByteArray>();
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                        buffer->append(socket->readAll());
                        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                        if (headerEnd < 0) return;
                        // "GET /search?p=a HTTP/1.1" splits into three parts, and part 1 is the
                        // path with its query.
                        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
                        buffer->clear();
                        const QUrl url(origin() + QString::fromLatin1(requestLine.value(1)));
                        const Response response = answer(url);
                        auto send = [socket, response] {
                            QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + " Stub\r\n";
                            bytes += "Content-Type: " + response.contentType + "\r\n";
                            bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                            bytes += "Connection: close\r\n\r\n" + response.body;
                            socket->write(bytes);
                            // Closes only after the pending bytes have been written.
                            socket->disconnectFromHost();
                        };
                        // The socket is the timer's context, so a delayed answer is dropped if the
                        // client hangs up and the socket is deleted first.
                        if (response.delayMs > 0)
                            QTimer::singleShot(response.delayMs, socket, send);
                        else
                            send();
                    });
                }
            });
        },
        Qt::BlockingQueuedConnection);
}

// The server has to be deleted on its own thread while the event loop there still runs. Quitting
// first would leave the blocking call waiting for a loop that no longer answers.
StubSite::~StubSite() {
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_server;
            delete m_context;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString StubSite::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void StubSite::route(const QString& path, Handler handler) {
    QMutexLocker lock(&m_lock);
    m_routes.append({path, std::move(handler)});
}

QList<QUrl> StubSite::requests() const {
    QMutexLocker lock(&m_lock);
    return m_requests;
}

int StubSite::requestCount(const QString& path) const {
    QMutexLocker lock(&m_lock);
    int count = 0;
    // The query is left out of the comparison: /search?p=a and /search?p=b both count for /search.
    for (const QUrl& url : m_requests) count += url.path() == path ? 1 : 0;
    return count;
}

void StubSite::clearRequests() {
    QMutexLocker lock(&m_lock);
    m_requests.clear();
}

// Logs the request before the search, so paths that end in a 404 are counted too. The loop does
// not stop at a match, so the later of two routes with the same path wins. The handler is copied
// and called after the lock is released, because one that calls requests() or route() would
// otherwise deadlock.
StubSite::Response StubSite::answer(const QUrl& url) {
    Handler handler;
    {
        QMutexLocker lock(&m_lock);
        m_requests.append(url);
        for (const auto& [path, h] : m_routes)
            if (path == url.path()) handler = h;
    }
    if (!handler) return Response{404, "text/html", "<html><body>not here</body></html>"};
    return handler(url);
}
