/*
 * Converts message text to QString by explicit length, so it needs no closing zero, and names the
 * calling thread for log lines.
 */
#include "phonelink/phonelink_text.h"

#include <QCoreApplication>
#include <QThread>

namespace skl::phonelink {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const char* MainThreadText() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the answer is NO.
    return app && QThread::currentThread() == app->thread() ? "YES" : "NO";
}

}  // namespace skl::phonelink
