#pragma once

#include <QThread>
#include <QTimer>

#include <functional>

// Cancellation checks on threads, waiting without blocking the main
// thread's event handling, block timers, and keeping the system awake.
namespace QXThread {

// Sleeps the calling thread 0.01 s, then whether the thread was asked to stop.
bool checkCancel(QThread* thread);
// Asks an unfinished thread to stop and sleeps the caller 0.01 s; a finished
// thread is left alone.
void terminate(QThread* thread);
void waitWithTimeInterval(double seconds);

}  // namespace QXThread

namespace QXTimer {

// A timer on the current thread's event loop that calls the block with
// itself; a one-shot timer deletes itself after firing.
QTimer* qx_scheduledTimerWithTimeInterval_repeats_block(double seconds, bool repeats,
                                                        std::function<void(QTimer*)> block);

}  // namespace QXTimer

namespace QXWait {

// Calls the block until it returns true, running the current thread's event
// loop for 0.001 s between calls.
void waitBlock(const std::function<bool()>& block);
// The same on the main thread; a background caller blocks until it is done.
void waitBlockOnMainThread(const std::function<bool()>& block);

}  // namespace QXWait

// Keeps the system from going idle while the user is inactive.
class IdleInhibitor {
public:
    virtual ~IdleInhibitor() = default;
    // A non-zero ID, or 0 when the request could not be made.
    virtual quint32 inhibit(const QString& reason) = 0;
    virtual void release(quint32 id) = 0;
};

// Through org.freedesktop.ScreenSaver on the session bus.
class ScreenSaverIdleInhibitor : public IdleInhibitor {
public:
    quint32 inhibit(const QString& reason) override;
    void release(quint32 id) override;
};

namespace QXApplicationIdle {

quint32 pauseIdleMechanismWithReason(const QString& reason);
void resumeIdleMechanismWithID(quint32 id);
// Replaces the inhibitor the two operations above use (null: the session bus one).
void setIdleInhibitor(IdleInhibitor* inhibitor);

}  // namespace QXApplicationIdle
