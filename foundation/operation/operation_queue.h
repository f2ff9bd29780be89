#pragma once

#include "foundation/operation/operation.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>

namespace skl::foundation {

// A queue that runs its operations one at a time, in order, on a worker
// thread of its own. A concurrent operation occupies the queue until it
// reports finished.
class QXOperationQueue {
public:
    QXOperationQueue();
    ~QXOperationQueue();  // cancels what is waiting, waits for the running one
    QXOperationQueue(const QXOperationQueue&) = delete;
    QXOperationQueue& operator=(const QXOperationQueue&) = delete;

    void addOperation(std::shared_ptr<QXOperation> operation);
    void addOperationWithBlock(std::function<void()> block);
    // Cancels every waiting and running operation (their cancel()).
    void cancelAllOperations();
    // Blocks until the queue is empty and nothing runs.
    void waitUntilAllOperationsAreFinished();
    int operationCount() const;

private:
    void run();

    mutable QMutex m_lock;
    QWaitCondition m_changed;
    std::deque<std::shared_ptr<QXOperation>> m_waiting;
    std::shared_ptr<QXOperation> m_running;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

}  // namespace skl::foundation
