/*
 * Bundles small helpers over Qt threads, timers and event loops with a way to keep the desktop
 * from going idle. The waits run a short event loop where events must still be handled and plain
 * sleep elsewhere. An activity token asks the current inhibitor for an inhibition when its options
 * call for it, and gives it back on destruction. Access to the replaceable inhibitor is serialised
 * by g_lock.
 */
#include "foundation/operation/threads_and_timers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QMutex>

#include <utility>

namespace skl::foundation {

namespace {

// False while no application object exists, so waits made that early sleep instead of running a
// loop.
bool onMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

namespace QXThread {

bool checkCancel(QThread* thread) {
    QThread::msleep(10);
    return thread != nullptr && thread->isInterruptionRequested();
}

void terminate(QThread* thread) {
    if (thread == nullptr || thread->isFinished()) return;
    thread->requestInterruption();
    QThread::msleep(10);
}

void waitWithTimeInterval(double seconds) {
    if (seconds <= 0) return;
    // Adding 0.5 rounds to the nearest millisecond: 0.0126 s gives 13.1, cut to 13.
    const int milliseconds = int(seconds * 1000 + 0.5);
    if (onMainThread()) {
        runEventLoopFor(milliseconds);
    } else {
        QThread::msleep(milliseconds);
    }
}

}  // namespace QXThread

namespace QXTimer {

QTimer* qx_scheduledTimerWithTimeInterval_repeats_block(double seconds, bool repeats,
                                                        std::function<void(QTimer*)> block) {
    auto* timer = new QTimer();
    timer->setInterval(int(seconds * 1000 + 0.5));
    timer->setSingleShot(!repeats);
    // The timer has no parent, so a repeating one belongs to the caller. It is also the
    // connection's context object, which ends the connection with it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeats, block = std::move(block)] {
        if (block) block(timer);
        // Deletion is deferred because the timer is still emitting timeout here.
        if (!repeats) timer->deleteLater();
    });
    timer->start();
    return timer;
}

}  // namespace QXTimer

namespace QXWait {

void waitBlock(const std::function<bool()>& block) {
    while (!block()) runEventLoopFor(1);
}

void waitBlockOnMainThread(const std::function<bool()>& block) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || onMainThread()) {
        waitBlock(block);
        return;
    }
    // The blocking call keeps the captured reference to block valid until the main thread is done.
    // The main thread must be processing events, or the caller goes on waiting.
    QMetaObject::invokeMethod(
        app, [&block] { waitBlock(block); }, Qt::BlockingQueuedConnection);
}

}  // namespace QXWait

quint32 ScreenSaverIdleInhibitor::inhibit(const QString& reason) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return 0;
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"), bus);
    if (!saver.isValid()) return 0;
    const QString application = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Skylatch")
                                                                              : QCoreApplication::applicationName();
    const QDBusReply<quint32> reply = saver.call(QStringLiteral("Inhibit"), application, reason);
    return reply.isValid() ? reply.value() : 0;
}

void ScreenSaverIdleInhibitor::release(quint32 id) {
    // 0 stands for a request that was not granted, so there is nothing to give back.
    if (id == 0) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"), bus);
    if (saver.isValid()) saver.call(QStringLiteral("UnInhibit"), id);
}

namespace QXApplicationIdle {
namespace {

QMutex g_lock;
IdleInhibitor* g_inhibitor = nullptr;

IdleInhibitor& inhibitor() {
    // Built on first use and kept as the fallback whenever no replacement is set.
    static ScreenSaverIdleInhibitor screenSaver;
    return g_inhibitor ? *g_inhibitor : screenSaver;
}

}  // namespace

quint32 pauseIdleMechanismWithReason(const QString& reason) {
    QMutexLocker locker(&g_lock);
    return inhibitor().inhibit(reason);
}

void resumeIdleMechanismWithID(quint32 id) {
    QMutexLocker locker(&g_lock);
    inhibitor().release(id);
}

// The replacement is not owned and must outlive its use here. The lock makes the swap wait for a
// request in progress.
void setIdleInhibitor(IdleInhibitor* replacement) {
    QMutexLocker locker(&g_lock);
    g_inhibitor = replacement;
}

}  // namespace QXApplicationIdle

namespace QXProcessActivity {

Token::Token(uint64_t options, QString reason, quint32 inhibition)
    : m_options(options), m_reason(std::move(reason)), m_inhibition(inhibition) {}

Token::~Token() {
    if (m_inhibition != 0) QXApplicationIdle::resumeIdleMechanismWithID(m_inhibition);
}

std::shared_ptr<Token> beginActivityWithOptions_reason(uint64_t options, const QString& reason) {
    // Either sleep bit is enough. kUserInitiated contains the system sleep bit and so takes an
    // inhibition; kUserInitiatedAllowingIdleSystemSleep has it masked out and takes none.
    const bool keepAwake = (options & (kIdleSystemSleepDisabled | kIdleDisplaySleepDisabled)) != 0;
    const quint32 inhibition = keepAwake ? QXApplicationIdle::pauseIdleMechanismWithReason(reason) : 0;
    return std::make_shared<Token>(options, reason, inhibition);
}

}  // namespace QXProcessActivity

}  // namespace skl::foundation
