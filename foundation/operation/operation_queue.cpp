/*
 * Runs queued operations one after another on a worker thread that the constructor starts and the
 * destructor joins. Callers append to m_waiting; run() moves the front entry to m_running, starts
 * it and stays with it until it is finished. m_lock guards both and m_stopping, and m_changed is
 * woken whenever they change in a way a waiter needs to see.
 */
#include "foundation/operation/operation_queue.h"

#include <QEventLoop>

namespace skl::foundation {

namespace {

class BlockOperation : public QXOperation {
public:
    explicit BlockOperation(std::function<void()> block) : m_block(std::move(block)) {}

protected:
    void main() override {
        if (m_block) m_block();
    }

private:
    std::function<void()> m_block;
};

}  // namespace

QXOperationQueue::QXOperationQueue() {
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->start();
}

QXOperationQueue::~QXOperationQueue() {
    {
        QMutexLocker locker(&m_lock);
        m_stopping = true;
        // The running operation is not cancelled here; wait() below lasts until it finishes.
        for (const auto& operation : m_waiting) operation->cancel();
        m_waiting.clear();
        m_changed.wakeAll();
    }
    m_thread->wait();
}

void QXOperationQueue::addOperation(std::shared_ptr<QXOperation> operation) {
    if (!operation) return;
    QMutexLocker locker(&m_lock);
    if (m_stopping) return;
    m_waiting.push_back(std::move(operation));
    m_changed.wakeAll();
}

void QXOperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

void QXOperationQueue::cancelAllOperations() {
    QMutexLocker locker(&m_lock);
    // Cancelled entries stay queued and still pass through start() in run(). cancel() is called
    // with m_lock held, so it must not call back into this queue.
    for (const auto& operation : m_waiting) operation->cancel();
    if (m_running) m_running->cancel();
}

void QXOperationQueue::waitUntilAllOperationsAreFinished() {
    QMutexLocker locker(&m_lock);
    while (!m_waiting.empty() || m_running) m_changed.wait(&m_lock);
}

int QXOperationQueue::operationCount() const {
    QMutexLocker locker(&m_lock);
    return int(m_waiting.size()) + (m_running ? 1 : 0);
}

void QXOperationQueue::run() {
    for (;;) {
        std::shared_ptr<QXOperation> operation;
        {
            QMutexLocker locker(&m_lock);
            while (m_waiting.empty() && !m_stopping) m_changed.wait(&m_lock);
            if (m_waiting.empty()) return;
            operation = m_waiting.front();
            m_waiting.pop_front();
            m_running = operation;
        }
        // A concurrent operation finishes from its own callbacks, which may
        // need this thread's event loop: run it until the operation reports.
        QEventLoop loop;
        // The loop lives on the worker thread, so the queued slot runs there. A finish reported
        // between the isFinished() test and exec() stays posted, and exec() then delivers it and
        // quits.
        QObject::connect(
            operation.get(), &QXOperation::didChangeValueForKey, &loop,
            [&loop, op = operation.get()](const QString&) {
                if (op->isFinished()) loop.quit();
            },
            Qt::QueuedConnection);
        operation->start();
        if (!operation->isFinished()) loop.exec();
        {
            QMutexLocker locker(&m_lock);
            m_running.reset();
            m_changed.wakeAll();
        }
    }
}

}  // namespace skl::foundation
