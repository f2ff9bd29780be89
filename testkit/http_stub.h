#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace testkit {

// A loopback HTTP/1.1 server on a free port, for code that talks to a web
// service: every request is recorded and answered by the handler. It runs on
// the thread that made it, so that thread must turn its event loop.
class HttpStub : public QObject {
public:
    struct Request {
        QByteArray method;
        QUrl url;                               // path and query
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        bool stall = false;  // never answer (the connection stays open)
    };
    using Handler = std::function<Response(const Request&)>;

    explicit HttpStub(Handler handler);
    // "http://127.0.0.1:<port>"
    QString origin() const;
    QList<Request> requests() const;

private:
    void serve(QTcpSocket* socket);

    Handler m_handler;
    QTcpServer m_server;
    mutable QMutex m_lock;
    QList<Request> m_requests;
};

}  // namespace testkit
