#pragma once

#include <QObject>
#include <QRecursiveMutex>

#include <atomic>

namespace skl::foundation {

// The base of background operations. A plain operation does its work in
// main() and is finished when main() returns. A concurrent operation (a
// subclass that sets privateConcurrent) starts asynchronous work in start(),
// calls setExecuting(true), and calls completion() from the callback that
// ends the work; only then does its queue count it as finished.
//
// Flag changes are announced as "will change" and "did change" signals
// carrying the observed key ("isExecuting", "isFinished"), under a lock on
// the operation so the two announcements of one change are not interleaved
// with another change of the same operation.
class QXOperation : public QObject {
    Q_OBJECT

public:
    explicit QXOperation(QObject* parent = nullptr);
    ~QXOperation() override;

    bool isConcurrent() const { return m_privateConcurrent; }
    bool isExecuting() const { return m_privateExecuting; }
    bool isFinished() const { return m_privateFinished; }
    bool isCancelled() const { return m_cancelled; }

    void setExecuting(bool executing);
    void setFinished(bool finished);
    // Executing NO, then finished YES.
    void completion();

    // The platform-style cancel and our own mark beside it; independent.
    virtual void cancel() { m_cancelled = true; }
    void setInternalCancel(bool on) { m_internalCancel = on; }
    bool internalCancel() const { return m_internalCancel; }

    // Called by the queue on its worker thread. The base runs main() and
    // completes; a concurrent subclass overrides it.
    virtual void start();

    // Waits the whole interval: on the main thread the event loop keeps
    // running meanwhile, on any other thread the thread sleeps.
    static void waitWithTimeInterval(double seconds);

signals:
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);

protected:
    virtual void main() {}
    // Direct access without announcements (the property accessors).
    bool m_privateExecuting = false;
    bool m_privateFinished = false;
    bool m_privateConcurrent = false;

private:
    void changeFlag(bool* flag, bool value, const QString& key);

    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_internalCancel{false};
    QRecursiveMutex m_lock;
};

}  // namespace skl::foundation
