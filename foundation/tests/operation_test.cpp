/*
 * Exercises operations, their queue, thread cancellation, waiting and idle inhibition with real
 * threads and short real delays. A concurrent operation returns from start() before its work is
 * done and announces the end through completion(), so the queue has to follow the finished state
 * instead of the return. Timers and blocks meant for the main thread need its event loop, which is
 * why the waits here keep it running. The idle test installs an inhibitor through a static setter
 * and has to take it out again.
 */
#include "foundation/operation/operation.h"
#include "foundation/operation/operation_queue.h"
#include "foundation/operation/threads_and_timers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>

#include <gtest/gtest.h>

#include <atomic>

using namespace skl::foundation;

namespace {

// Finishes from a timer on the thread that started it, like an operation
// waiting for a network reply.
class TimedOperation : public QXOperation {
public:
    TimedOperation(QStringList* log, QMutex* lock, QString name) : m_log(log), m_lock(lock), m_name(std::move(name)) {
        // Tells the queue that the return from start() is not the end of the work.
        m_privateConcurrent = true;
    }
    void start() override {
        setExecuting(true);
        record(m_name + QStringLiteral(" start"));
        // The timer fires only if the starting thread runs an event loop, and it captures this, so
        // the operation must stay alive until then.
        QTimer::singleShot(30, [this] {
            record(m_name + QStringLiteral(" done"));
            // Comes after the record: completion() lets the queue go on, and the next operation
            // could otherwise log its start before this one's done.
            completion();
        });
    }

private:
    // Operations may run on different threads and share one list, so each append takes the lock.
    // List and lock belong to the test and must outlive the operation.
    void record(const QString& line) {
        QMutexLocker locker(m_lock);
        *m_log << line;
    }
    QStringList* m_log;
    QMutex* m_lock;
    QString m_name;
};

}  // namespace

TEST(Operations, FlagsAndAnnouncements) {
    QXOperation operation;
    EXPECT_FALSE(operation.isConcurrent());
    EXPECT_FALSE(operation.isExecuting());
    EXPECT_FALSE(operation.isFinished());
    EXPECT_FALSE(operation.internalCancel());
    operation.setInternalCancel(true);
    EXPECT_TRUE(operation.internalCancel());
    EXPECT_FALSE(operation.isCancelled());  // independent of the platform-style cancel

    QStringList seen;
    QObject::connect(&operation, &QXOperation::willChangeValueForKey,
                     [&](const QString& key) { seen << QStringLiteral("will ") + key; });
    // Reads the value inside the handler, which proves that the flag has already changed when the
    // did signal arrives.
    QObject::connect(&operation, &QXOperation::didChangeValueForKey, [&](const QString& key) {
        seen << QStringLiteral("did %1=%2")
                    .arg(key)
                    .arg(key == QLatin1String("isFinished") ? operation.isFinished() : operation.isExecuting());
    });
    operation.setExecuting(true);
    // Drops the signals of setExecuting(), leaving only those of completion(). There executing is
    // cleared before finished is set, so an observer is not told of a finished operation that
    // still executes.
    seen.clear();
    operation.completion();
    EXPECT_EQ(seen, (QStringList{"will isExecuting", "did isExecuting=0", "will isFinished", "did isFinished=1"}));
}

TEST(Operations, QueueRunsOneAtATimeAndWaitsForConcurrentOperations) {
    QStringList log;
    QMutex lock;
    {
        QXOperationQueue queue;
        queue.addOperation(std::make_shared<TimedOperation>(&log, &lock, QStringLiteral("a")));
        // A plain block between two timed operations: it may not run during the 30 ms in which a
        // has returned from start() but not finished.
        queue.addOperationWithBlock([&] {
            QMutexLocker locker(&lock);
            log << QStringLiteral("block");
        });
        queue.addOperation(std::make_shared<TimedOperation>(&log, &lock, QStringLiteral("b")));
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(queue.operationCount(), 0);
    }
    // Read without the lock, which is fine once the wait has returned and the queue is gone.
    EXPECT_EQ(log, (QStringList{"a start", "a done", "block", "b start", "b done"}));

    // Cancelled operations that have not started run no work.
    std::atomic<int> ran{0};
    QXOperationQueue queue;
    auto blocker = std::make_shared<TimedOperation>(&log, &lock, QStringLiteral("c"));
    // Occupies the queue for 30 ms, so the block added behind it has not started when everything
    // is cancelled.
    queue.addOperation(blocker);
    queue.addOperationWithBlock([&] { ++ran; });
    queue.cancelAllOperations();
    // The wait must also return for operations that were cancelled without running.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 0);
}

TEST(Operations, ThreadCancellation) {
    std::atomic<bool> sawCancel{false};
    // The loop ends at the first cancel seen or after 500 polls. As terminate() comes about 20 ms
    // later, the polls together have to last longer than that.
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 500 && !sawCancel; ++i) sawCancel = QXThread::checkCancel(QThread::currentThread());
    });
    worker->start();
    QThread::msleep(20);
    QXThread::terminate(worker);
    // The time limit turns a worker that ignores the cancel into a failure instead of a hang.
    EXPECT_TRUE(worker->wait(2000));
    EXPECT_TRUE(sawCancel.load());

    // A finished thread is neither marked nor waited for.
    QThread* done = QThread::create([] {});
    done->start();
    done->wait();
    QXThread::terminate(done);
    EXPECT_FALSE(done->isInterruptionRequested());
    delete worker;
    delete done;
}

TEST(Operations, WaitingKeepsTheMainLoopServed) {
    int calls = 0;
    QXWait::waitBlock([&] {
        ++calls;
        return true;
    });
    // A condition that already holds is evaluated once and not polled again.
    EXPECT_EQ(calls, 1);

    bool fired = false;
    QTimer* timer =
        QXTimer::qx_scheduledTimerWithTimeInterval_repeats_block(0.01, false, [&](QTimer* t) { fired = t != nullptr; });
    ASSERT_NE(timer, nullptr);
    QElapsedTimer elapsed;
    elapsed.start();
    QXOperation::waitWithTimeInterval(0.05);
    // 5 ms less than the 50 asked for, to allow for timer rounding.
    EXPECT_GE(elapsed.elapsed(), 45);
    EXPECT_TRUE(fired);  // the timer ran during the wait

    // A background caller waits on the main thread.
    std::atomic<bool> done{false};
    QThread* mainThread = QThread::currentThread();
    QThread* ranOn = nullptr;
    QThread* caller = QThread::create([&] {
        int polls = 0;
        // The block runs on the main thread while the caller stays blocked until it returns true,
        // here at the third poll.
        QXWait::waitBlockOnMainThread([&] {
            ranOn = QThread::currentThread();
            return ++polls >= 3;
        });
        done = true;
    });
    caller->start();
    // The main thread has to serve its loop here. Going straight to caller->wait() would block it,
    // the polls could not run, and neither thread would get any further.
    QXWait::waitBlock([&] { return done.load(); });
    caller->wait();
    delete caller;
    EXPECT_EQ(ranOn, mainThread);
}

TEST(Operations, IdleMechanism) {
    class FakeInhibitor : public IdleInhibitor {
    public:
        // Ids start at 1 because 0 means that nothing is held; an empty reason gets 0.
        quint32 inhibit(const QString& reason) override { return reason.isEmpty() ? 0 : ++next; }
        void release(quint32 id) override { released << id; }
        quint32 next = 0;
        QList<quint32> released;
    } fake;
    // The pointer refers to a local object, so it is reset to null at the end of the test, before
    // fake goes away.
    QXApplicationIdle::setIdleInhibitor(&fake);
    const quint32 id = QXApplicationIdle::pauseIdleMechanismWithReason(QStringLiteral("ImportantProcess"));
    EXPECT_NE(id, 0u);
    QXApplicationIdle::resumeIdleMechanismWithID(id);
    EXPECT_EQ(fake.released, QList<quint32>{id});
    EXPECT_EQ(QXApplicationIdle::pauseIdleMechanismWithReason(QString()), 0u);

    // An activity that allows idle sleep holds no inhibition; one that keeps
    // the system awake holds one until its token goes.
    fake.released.clear();
    {
        const auto activity = QXProcessActivity::beginActivityWithOptions_reason(
            QXProcessActivity::kUserInitiatedAllowingIdleSystemSleep, QStringLiteral("ImportantProcess"));
        EXPECT_EQ(QXProcessActivity::kUserInitiatedAllowingIdleSystemSleep, 0x00EFFFFFu);
        EXPECT_EQ(activity->inhibition(), 0u);
        EXPECT_EQ(activity->reason(), QStringLiteral("ImportantProcess"));
    }
    // The activity held nothing, so its end must not release id 0 either.
    EXPECT_TRUE(fake.released.isEmpty());
    quint32 held = 0;
    {
        const auto activity = QXProcessActivity::beginActivityWithOptions_reason(QXProcessActivity::kUserInitiated,
                                                                                 QStringLiteral("Transfer"));
        held = activity->inhibition();
        EXPECT_NE(held, 0u);
    }
    // Leaving the scope destroyed the token, which gave back exactly the id it held, once.
    EXPECT_EQ(fake.released, QList<quint32>{held});
    QXApplicationIdle::setIdleInhibitor(nullptr);
}
