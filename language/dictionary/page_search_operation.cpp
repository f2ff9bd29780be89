/*
 * Loads a page and passes it to the caller's reader on the calling thread, while a queue shared
 * between threads lets a newer look-up cancel those still running.
 */
#include "language/dictionary/page_search_operation.h"

#include "language/dictionary/online_base_engine.h"

namespace skl::dictionary {

PageSearchOperation::PageSearchOperation(QUrl url, double timeoutSeconds, Reader reader)
    : m_url(std::move(url)), m_timeoutSeconds(timeoutSeconds), m_reader(std::move(reader)) {}

void PageSearchOperation::run() {
    if (m_cancelled) return;
    const QByteArray page =
        OnlineBaseDictionaryTranslationEngine::fetchBytes(m_url, m_timeoutSeconds, &m_error, &m_cancelled);
    // A cancel can still arrive after the fetch has returned; the reader is then not run.
    if (m_cancelled) {
        m_result = QString();
        return;
    }
    if (page.isNull()) {
        m_result = QString();
        return;
    }
    // The parser gets a view into page, which therefore has to outlive the reader's call.
    m_result = m_reader(HtmlDocument::parse(std::string_view(page.constData(), static_cast<size_t>(page.size()))));
}

std::shared_ptr<PageSearchOperation> PageSearchQueue::run(const QUrl& url, double timeoutSeconds,
                                                          PageSearchOperation::Reader reader) {
    auto operation = std::make_shared<PageSearchOperation>(url, timeoutSeconds, std::move(reader));
    {
        QMutexLocker lock(&m_lock);
        for (const auto& earlier : m_running) earlier->cancel();
        m_running.append(operation);
    }
    // The lock is free during the load, or a newer call could not get in to cancel this one.
    operation->run();
    {
        QMutexLocker lock(&m_lock);
        m_running.removeAll(operation);
    }
    return operation;
}

}  // namespace skl::dictionary
