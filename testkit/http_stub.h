#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>

class QTcpServer;

namespace testkit {

// A loopback HTTP/1.1 server on 127.0.0.1, port 0, for code that talks to a
// web service. Each request goes to the route of its path, or else to the
// default handler (404 without one), and is recorded. It answers either on
// the thread that made it, which must then turn its event loop, or on a
// thread of its own, for callers that block on their requests.
class HttpStub {
public:
    enum class Mode { CallerLoop, OwnThread };
    struct Request {
        QByteArray method;
        QUrl url;                               // path and query
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;     // answer after this long
        bool stall = false;  // never answer (the connection stays open)

        static Response stalled() {
            Response response;
            response.stall = true;
            return response;
        }
    };
    using Handler = std::function<Response(const Request&)>;

    explicit HttpStub(Mode mode, Handler fallback = {});
    // Answers every path on the caller's loop.
    explicit HttpStub(Handler fallback) : HttpStub(Mode::CallerLoop, std::move(fallback)) {}
    ~HttpStub();
    HttpStub(const HttpStub&) = delete;
    HttpStub& operator=(const HttpStub&) = delete;

    // "http://127.0.0.1:<port>"
    QString origin() const;
    // Answers the path with the handler (in place of an earlier route for it).
    void route(const QString& path, Handler handler);
    QList<Request> requests() const;
    int requestCount(const QString& path) const;

private:
    void listen();
    Response answer(const Request& request);

    QThread m_thread;
    QObject* m_context = nullptr;  // on the answering thread
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    Handler m_fallback;
    mutable QMutex m_lock;
    QHash<QString, Handler> m_routes;
    QList<Request> m_requests;
};

}  // namespace testkit
