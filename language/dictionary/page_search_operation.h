#pragma once

#include "language/dictionary/engine_error.h"
#include "language/dictionary/html/html_document.h"

#include <QList>
#include <QMutex>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

namespace skl::dictionary {

// One look-up of a result page: the page is fetched and read with the HTML
// parser on the calling thread. A newer look-up of the same engine cancels
// the ones still waiting (see PageSearchQueue).
class PageSearchOperation {
public:
    using Reader = std::function<QString(const HtmlDocument& document)>;

    PageSearchOperation(QUrl url, double timeoutSeconds, Reader reader);

    // Fetches and reads the page; a cancelled operation does nothing.
    void run();
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

    // What the reader made of the page; null after a failed load.
    QString resultOfLoadHTML() const { return m_result; }
    const skl::foundation::QXError& errorForLoadHTML() const { return m_error; }

private:
    QUrl m_url;
    double m_timeoutSeconds;
    Reader m_reader;
    std::atomic<bool> m_cancelled{false};
    QString m_result;
    skl::foundation::QXError m_error;
};

// The page look-ups of one engine: starting one cancels those before it.
class PageSearchQueue {
public:
    // Runs a new operation after cancelling the earlier ones; returns it when done.
    std::shared_ptr<PageSearchOperation> run(const QUrl& url, double timeoutSeconds,
                                             PageSearchOperation::Reader reader);

private:
    QMutex m_lock;
    QList<std::shared_ptr<PageSearchOperation>> m_running;
};

}  // namespace skl::dictionary
