#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpServer;

// A small HTTP server on 127.0.0.1, port 0, running on a thread of its own
// (callers block on their requests). Each route answers a path with a body
// made from the request's URL; every request is recorded.
class StubSite {
public:
    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        int delayMs = 0;
    };
    using Handler = std::function<Response(const QUrl& request)>;

    StubSite();
    ~StubSite();

    // origin(): "http://127.0.0.1:<port>".
    QString origin() const;
    void route(const QString& path, Handler handler);
    QList<QUrl> requests() const;
    int requestCount(const QString& path) const;
    void clearRequests();

private:
    Response answer(const QUrl& url);

    QThread m_thread;
    QObject* m_context = nullptr;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_lock;
    QList<QPair<QString, Handler>> m_routes;
    QList<QUrl> m_requests;
};
