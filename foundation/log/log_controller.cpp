/*
 * Filters log messages by mask bits, stamps them with the time and sends them to standard output,
 * a text file or both. The text entry points meet in writeLine(), which renders colour marks for
 * each output, begins the file when needed and rolls it over. The controller's lock is recursive
 * because these methods call one another while holding it. Cost timers live in a process-wide
 * table with its own lock, taken after the controller's lock wherever both are held. File output
 * needs the name and folder to be set first; console output does not.
 */
#include "foundation/log/log_controller.h"

#include "foundation/helpers/date_format.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace skl::foundation {

namespace {

// The cost-timer table is one for the whole process; it exists only while
// some timer is running.
QMutex g_timerLock;
std::unique_ptr<QHash<QString, double>> g_costTimers;

double secondsNow() {
    using namespace std::chrono;
    // The steady clock is not moved by changes to the system time; its value means something only
    // as a difference between two readings.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QXLogController* g_shared = nullptr;

QString formatArgs(const char* format, va_list args) {
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and leaves the caller's list as it was.
    va_copy(copy, args);
    QString text = QString::vasprintf(format, copy);
    va_end(copy);
    return text;
}

}  // namespace

QXLogController::QXLogController() = default;

QXLogController::~QXLogController() {
    closeFile();
    m_atPath.clear();
    m_fileName.clear();
    m_filePath.clear();
    // The table belongs to the process, so destroying any controller also ends timers started
    // through another one.
    QMutexLocker timers(&g_timerLock);
    g_costTimers.reset();
}

QDateTime QXLogController::now() const {
    return QDateTime::currentDateTime();
}

void QXLogController::setFileName_atPath(const QString& name, const QString& folder) {
    QMutexLocker locker(&m_lock);
    // Null and empty differ here: an empty but non-null name is accepted and blocks later calls,
    // and createFile() then refuses to begin a file.
    if (name.isNull() || folder.isNull() || !m_fileName.isNull() || !m_atPath.isNull()) return;
    m_fileName = name;
    m_atPath = folder;
}

bool QXLogController::logWithMask_format(uint64_t mask, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool written = logWithMask_format_arguments(mask, format, args);
    va_end(args);
    return written;
}

bool QXLogController::logWithMask_format_arguments(uint64_t mask, const char* format, va_list args) {
    QMutexLocker locker(&m_lock);
    // The mask is tested before formatting, so a dropped line costs little. With the default mask
    // 1, a message at 256 gives 256 & 1 = 0 and is dropped.
    if (format == nullptr || (mask & uint64_t(m_mask)) == 0) return false;
    return writeLine(mask, formatArgs(format, args));
}

bool QXLogController::logWithMask_format(uint64_t mask, const QString& message) {
    QMutexLocker locker(&m_lock);
    if (message.isNull() || (mask & uint64_t(m_mask)) == 0) return false;
    return writeLine(mask, message);
}

// True means that the line passed the mask and null checks; it does not tell whether an output
// took it.
bool QXLogController::writeLine(uint64_t mask, const QString& message) {
    QMutexLocker locker(&m_lock);
    if ((mask & uint64_t(m_mask)) == 0 || message.isNull()) return false;
    // Both values go in with one arg() call, so a "%1" inside the message is not taken for a
    // placeholder.
    const QString line = QStringLiteral("[%1] %2\r\n")
                             .arg(QXDate::stringWithFormat(now(), QStringLiteral("yy/MM/dd HH:mm:ss:SSS")), message);
    QByteArray bytes = line.toUtf8();
    // The file gets the line up to its first NUL, like a C string.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);

    if (m_toConsole) {
        // Colour only on a terminal, and in escapes a terminal knows.
        static const bool terminal = ::isatty(::fileno(stdout)) == 1;
        // The console text is rendered into its own buffer, because the file needs the same line
        // with the marks taken out instead.
        QByteArray shown = renderedLine(QString::fromUtf8(bytes), terminal).toUtf8();
        std::fwrite(shown.constData(), 1, size_t(shown.size()), stdout);
        std::fflush(stdout);
    }
    bytes = renderedLine(QString::fromUtf8(bytes), false).toUtf8();
    if (m_toFile) {
        // If the file was removed from outside, the open handle would go on writing to a file
        // without a name. The handle is dropped and a new file begun; if that fails, the handle
        // stays null and the file write is skipped.
        if (!isFileExist()) {
            m_fileHandle.reset();
            createFile();
        }
        if (m_fileHandle) {
            m_fileHandle->seek(m_fileHandle->size());
            m_fileHandle->write(bytes);
            m_fileHandle->flush();
            // Checked after the write: a file at 2097100 bytes that takes a 100-byte line ends at
            // 2097200, past 2097152, and is replaced for the next line. Exactly 2097152 is not yet
            // past the limit.
            if (m_fileHandle->pos() > kRolloverBytes) createFile();
        }
    }
    return true;
}

// Needs only the folder, not the log's file name, and does not look at the toFile switch. The
// folder is not created here, so a missing one makes the open fail.
bool QXLogController::logWithMask_dataName_data(uint64_t mask, const QString& name, const QByteArray& data) {
    QMutexLocker locker(&m_lock);
    if (data.isNull() || name.isEmpty() || (mask & uint64_t(m_mask)) == 0 || m_atPath.isEmpty()) return false;
    const QString path = QDir(m_atPath).filePath(
        QStringLiteral("%1-%2").arg(QXDate::stringWithFormat(now(), QStringLiteral("HHmmss")), name));
    // The bytes go to a temporary file that takes the final name only at commit(), so a failed
    // write leaves no half-written file under that name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool QXLogController::createFile() {
    QMutexLocker locker(&m_lock);
    if (m_atPath.isEmpty() || m_fileName.isEmpty()) return false;
    QDir folder(m_atPath);
    if (!folder.exists() && !QDir().mkpath(m_atPath)) return false;

    // Names have a resolution of one second: a file begun within the same
    // second as an earlier one gets a counter after the time, so no earlier
    // log is overwritten.
    const QString stamp = QXDate::stringWithFormat(now(), QStringLiteral("yyMMdd_HHmmss"));
    QString path = folder.filePath(QStringLiteral("%1-%2.txt").arg(stamp, m_fileName));
    // With stamp S and name app the tries are S-app.txt, S_1-app.txt, S_2-app.txt and so on.
    // Comparing with m_filePath also avoids the name of a current file that has just been deleted.
    for (int n = 1; path == m_filePath || QFileInfo::exists(path); ++n) {
        path = folder.filePath(QStringLiteral("%1_%2-%3.txt").arg(stamp).arg(n).arg(m_fileName));
    }
    // Set before the file exists: if creation fails, isFileExist() is false at the next line and
    // writeLine() tries again.
    m_filePath = path;

    {
        // The new file is made on disk before the old one is closed, so a failure here leaves the
        // current handle open.
        QFile empty(m_filePath);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    }
    closeFile();
    auto handle = std::make_unique<QFile>(m_filePath);
    if (!handle->open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    // Stored only after a successful open, so writeLine() can take a non-null handle as ready for
    // writing.
    m_fileHandle = std::move(handle);
    return true;
}

void QXLogController::closeFile() {
    QMutexLocker locker(&m_lock);
    if (!m_fileHandle) return;
    // flush() moves Qt's buffer to the system and fsync() moves it on to the disk. Both must come
    // before close(), after which there is no descriptor to sync.
    m_fileHandle->flush();
    ::fsync(m_fileHandle->handle());
    m_fileHandle->close();
    // m_filePath is kept. While that file still exists, writeLine() sees no reason to begin
    // another, so file output rests until createFile() or renewLogFile() is called.
    m_fileHandle.reset();
}

void QXLogController::renewLogFile() {
    QMutexLocker locker(&m_lock);
    closeFile();
    createFile();
}

bool QXLogController::isFileExist() const {
    QMutexLocker locker(&m_lock);
    return !m_filePath.isEmpty() && QFileInfo::exists(m_filePath);
}

void QXLogController::startLogCostTime(const QString& key) {
    QMutexLocker locker(&m_lock);
    if (key.isEmpty()) return;
    QMutexLocker timers(&g_timerLock);
    if (!g_costTimers) g_costTimers = std::make_unique<QHash<QString, double>>();
    // Starting a key that is already running restarts its interval.
    g_costTimers->insert(key, secondsNow());
}

// Gives the time since the key was started or last logged, then restarts it. Started at 10.0 and
// logged at 12.5 and 13.0, a key shows 2.500000 and then 0.500000. An unknown key leaves the
// suffix alone and returns false.
bool QXLogController::costSuffix(const QString& key, QString* suffix) {
    QMutexLocker timers(&g_timerLock);
    if (key.isEmpty() || !g_costTimers || !g_costTimers->contains(key)) return false;
    const double current = secondsNow();
    *suffix = QString::asprintf(" - (cost: %f s)", current - g_costTimers->value(key));
    g_costTimers->insert(key, current);
    return true;
}

bool QXLogController::logWithKey_mask_format(const QString& key, uint64_t mask, const char* format, ...) {
    QMutexLocker locker(&m_lock);
    QString suffix;
    // The timer is read before the format and mask are checked, so a line that is then dropped
    // still restarts the interval.
    if (!costSuffix(key, &suffix) || format == nullptr) return false;
    va_list args;
    va_start(args, format);
    const QString message = formatArgs(format, args);
    va_end(args);
    return writeLine(mask, message + suffix);
}

bool QXLogController::logWithKey_mask_format(const QString& key, uint64_t mask, const QString& message) {
    QMutexLocker locker(&m_lock);
    QString suffix;
    if (!costSuffix(key, &suffix) || message.isNull()) return false;
    return writeLine(mask, message + suffix);
}

void QXLogController::stopLogCostTime(const QString& key) {
    QMutexLocker locker(&m_lock);
    QMutexLocker timers(&g_timerLock);
    if (!g_costTimers) return;
    g_costTimers->remove(key);
    // Dropping the empty table keeps hasCostTimerTable() true only while a timer is running.
    if (g_costTimers->isEmpty()) g_costTimers.reset();
}

bool QXLogController::hasCostTimerTable() {
    QMutexLocker timers(&g_timerLock);
    return g_costTimers != nullptr;
}

QXLogController& QXLogController::shareLogController() {
    // The static initialiser runs once, even with several threads calling. The object is held by
    // pointer, so static destruction at exit does not run its destructor.
    static QXLogController* instance = [] {
        g_shared = new QXLogController();
        return g_shared;
    }();
    return *instance;
}

QXLogController* QXLogController::existingSharedLogController() {
    return g_shared;
}

bool QXLogController::sharedLogWithMask_format(uint64_t mask, const char* format, ...) {
    QXLogController* log = g_shared;
    if (log == nullptr) return false;
    va_list args;
    va_start(args, format);
    // Variable arguments cannot be passed on to another "..." function, so the va_list form is
    // called.
    const bool written = log->logWithMask_format_arguments(mask, format, args);
    va_end(args);
    return written;
}

bool QXLogController::sharedLogWithMask_format(uint64_t mask, const QString& message) {
    return g_shared != nullptr && g_shared->logWithMask_format(mask, message);
}

bool QXLogController::sharedLogWithMask_dataName_data(uint64_t mask, const QString& name, const QByteArray& data) {
    return g_shared != nullptr && g_shared->logWithMask_dataName_data(mask, name, data);
}

void QXLogController::sharedStartLogCostTime(const QString& key) {
    if (g_shared != nullptr) g_shared->startLogCostTime(key);
}

bool QXLogController::sharedLogWithKey_mask_format(const QString& key, uint64_t mask, const QString& message) {
    return g_shared != nullptr && g_shared->logWithKey_mask_format(key, mask, message);
}

void QXLogController::sharedStopLogCostTime(const QString& key) {
    if (g_shared != nullptr) g_shared->stopLogCostTime(key);
}

QString QXLogController::errorLine(const char* operation, const QString& message) {
    return QStringLiteral("╠═<%1> \x1b[fg0,255,0;%2\x1b[;").arg(QString::fromUtf8(operation), message);
}

// For example, "\x1b[fg0,255,0;ok\x1b[;" becomes "\x1b[38;2;0;255;0mok\x1b[0m" on a terminal and
// plain "ok" elsewhere. Escapes of other forms pass through unchanged.
QString QXLogController::renderedLine(const QString& line, bool terminal) {
    if (!line.contains(QChar(0x1b))) return line;
    static const QRegularExpression kColour(QStringLiteral("\x1b\\[(fg|bg)(\\d{1,3}),(\\d{1,3}),(\\d{1,3});"));
    static const QRegularExpression kReset(QStringLiteral("\x1b\\[;"));
    QString out;
    qsizetype from = 0;
    for (auto it = kColour.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += line.mid(from, match.capturedStart() - from);
        // Three digits can say up to 999, so each channel is capped at 255; 38 selects the text
        // colour and 48 the background.
        if (terminal)
            out += QStringLiteral("\x1b[%1;2;%2;%3;%4m")
                       .arg(match.captured(1) == QLatin1String("fg") ? 38 : 48)
                       .arg(std::min(match.captured(2).toInt(), 255))
                       .arg(std::min(match.captured(3).toInt(), 255))
                       .arg(std::min(match.captured(4).toInt(), 255));
        from = match.capturedEnd();
    }
    out += line.mid(from);
    // Resets are replaced last, over the whole text. The escapes added above have a digit after
    // the bracket, so this pattern does not touch them.
    out.replace(kReset, terminal ? QStringLiteral("\x1b[0m") : QString());
    return out;
}

QString QXLogController::transferErrorLine(const QString& message) {
    return QStringLiteral("║ \x1b[bg255,0,0;%1\x1b[;").arg(message);
}

}  // namespace skl::foundation
