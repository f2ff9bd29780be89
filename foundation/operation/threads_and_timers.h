#pragma once

#include <QThread>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace skl::foundation {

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

// A process activity: what the process is doing and what the system may do
// meanwhile, held until its token is destroyed. On Linux nothing throttles
// or suspends a background process, so the only option with an effect is
// kIdleSystemSleepDisabled, which holds an idle inhibition for the activity.
namespace QXProcessActivity {

inline constexpr uint64_t kIdleDisplaySleepDisabled = 1ULL << 40;
inline constexpr uint64_t kIdleSystemSleepDisabled = 1ULL << 20;
inline constexpr uint64_t kSuddenTerminationDisabled = 1ULL << 14;
inline constexpr uint64_t kAutomaticTerminationDisabled = 1ULL << 15;
inline constexpr uint64_t kUserInitiated = 0x00FFFFFFULL | kIdleSystemSleepDisabled;
inline constexpr uint64_t kUserInitiatedAllowingIdleSystemSleep = kUserInitiated & ~kIdleSystemSleepDisabled;

class Token {
public:
    Token(uint64_t options, QString reason, quint32 inhibition);
    ~Token();
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    uint64_t options() const { return m_options; }
    const QString& reason() const { return m_reason; }
    // The idle inhibition held for the activity; 0 when none.
    quint32 inhibition() const { return m_inhibition; }

private:
    uint64_t m_options;
    QString m_reason;
    quint32 m_inhibition;
};

// Begins an activity; it lasts as long as the returned token.
std::shared_ptr<Token> beginActivityWithOptions_reason(uint64_t options, const QString& reason);

}  // namespace QXProcessActivity

}  // namespace skl::foundation
