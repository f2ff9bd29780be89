/*
 * Carries an operation from executing to finished and announces both flag changes. start() runs
 * the work in the calling thread, then completes.
 */
#include "foundation/operation/operation.h"

#include "foundation/operation/threads_and_timers.h"

#include <QMutexLocker>

namespace skl::foundation {

QXOperation::QXOperation(QObject* parent) : QObject(parent) {}

QXOperation::~QXOperation() = default;

void QXOperation::changeFlag(bool* flag, bool value, const QString& key) {
    // The lock is recursive, so a directly connected slot may set a flag again.
    QMutexLocker locker(&m_lock);
    emit willChangeValueForKey(key);
    *flag = value;
    emit didChangeValueForKey(key);
}

void QXOperation::setExecuting(bool executing) {
    changeFlag(&m_privateExecuting, executing, QStringLiteral("isExecuting"));
}

void QXOperation::setFinished(bool finished) {
    changeFlag(&m_privateFinished, finished, QStringLiteral("isFinished"));
}

void QXOperation::completion() {
    setExecuting(false);
    setFinished(true);
}

void QXOperation::start() {
    setExecuting(true);
    // A cancelled operation skips its work but still finishes, so observers of isFinished are
    // told.
    if (!isCancelled()) main();
    completion();
}

void QXOperation::waitWithTimeInterval(double seconds) {
    QXThread::waitWithTimeInterval(seconds);
}

}  // namespace skl::foundation
