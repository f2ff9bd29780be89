/*
 * Serves canned HTTP answers over a loopback socket. Each connection collects bytes until a whole
 * request is there; the request is then recorded, matched to a handler by path and answered, after
 * which the connection closes. The routes and the request log are shared between the answering
 * thread and the callers, so both are used under one mutex.
 */
#include "testkit/http_stub.h"

#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

namespace testkit {

namespace {

// The request at the front of the buffer once its body is complete (and
// taken off the buffer); nothing before.
std::optional<HttpStub::Request> TakeRequest(QByteArray& buffer) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // The buffer stays untouched while the request is incomplete, so the next read appends to it
    // and parsing starts over.
    if (headerEnd < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    HttpStub::Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.url = QUrl::fromEncoded(first.value(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing length counts as no body. With the headers ending at 60 and a length of 10, 74
    // bytes are needed, 4 of them the blank line's separator.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length) return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    return request;
}

void Send(QTcpSocket* socket, const HttpStub::Response& response) {
    socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " Stub\r\nContent-Type: " + response.contentType +
                  "\r\nContent-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n" +
                  response.body);
    // Closes only after the pending bytes are written; the disconnected signal then frees the
    // socket.
    socket->disconnectFromHost();
}

}  // namespace

HttpStub::HttpStub(Mode mode, Handler fallback) : m_context(new QObject), m_fallback(std::move(fallback)) {
    if (mode == Mode::CallerLoop) {
        listen();
        return;
    }
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // Blocks until listen() has run on the new thread, so the port is set before the constructor
    // returns and origin() can read it without the lock.
    QMetaObject::invokeMethod(
        m_context, [this] { listen(); }, Qt::BlockingQueuedConnection);
}

HttpStub::~HttpStub() {
    if (!m_thread.isRunning()) {
        delete m_context;
        return;
    }
    m_context->deleteLater();  // when the thread ends
    m_thread.quit();
    // Waits for a running handler to finish, since it may still use the members destroyed next.
    m_thread.wait();
}

// Runs on the answering thread: the server and its connections live there.
void HttpStub::listen() {
    m_server = new QTcpServer(m_context);
    m_server->listen(QHostAddress::LocalHost, 0);
    m_port = m_server->serverPort();
    QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const std::optional<Request> request = TakeRequest(*buffer);
                if (!request) return;
                const Response response = answer(*request);
                if (response.stall) return;
                // The socket is the timer's context, so a connection that goes away during the
                // delay cancels the answer.
                if (response.delayMs > 0)
                    QTimer::singleShot(response.delayMs, socket, [socket, response] { Send(socket, response); });
                else
                    Send(socket, response);
            });
        }
    });
}

QString HttpStub::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HttpStub::route(const QString& path, Handler handler) {
    QMutexLocker locker(&m_lock);
    m_routes.insert(path, std::move(handler));
}

QList<HttpStub::Request> HttpStub::requests() const {
    QMutexLocker locker(&m_lock);
    return m_requests;
}

int HttpStub::requestCount(const QString& path) const {
    QMutexLocker locker(&m_lock);
    int count = 0;
    for (const Request& request : m_requests) count += request.url.path() == path ? 1 : 0;
    return count;
}

HttpStub::Response HttpStub::answer(const Request& request) {
    Handler handler;
    {
        // The handler is copied under the lock but called after its release, so it may itself call
        // route() or requests() without deadlock. Its own request is already in the log by then.
        QMutexLocker locker(&m_lock);
        m_requests << request;
        handler = m_routes.value(request.url.path(), m_fallback);
    }
    if (!handler) return Response{404, "<html><body>not here</body></html>", "text/html"};
    return handler(request);
}

}  // namespace testkit
