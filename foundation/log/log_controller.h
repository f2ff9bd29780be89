#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>

namespace skl::foundation {

// The one log of the process. A line is kept only when the caller's mask
// shares a bit with the log's mask; it goes to standard output, to a dated
// text file in the folder given once at start-up, or to both.
//
// Lines look like "[yy/MM/dd HH:mm:ss:SSS] message\r\n". A file is begun
// lazily on the first line written with toFile set, and a new file is begun
// once the current one is past 2 MiB (the line crossing the limit stays in
// the old file).
//
// Components log through the static "shared" operations, which do nothing
// (and return false) until the application has created the shared instance
// with shareLogController().
class QXLogController {
public:
    // Mask bits of the two error line kinds every component writes.
    static constexpr uint64_t kErrorMask = 256;
    static constexpr uint64_t kTransferErrorMask = 128;
    // Lines that may carry the user's own content (text typed on the phone);
    // not in the application's mask unless the user turns it on.
    static constexpr uint64_t kDebugMask = 8;
    static constexpr qint64 kRolloverBytes = 0x200000;

    QXLogController();
    virtual ~QXLogController();
    QXLogController(const QXLogController&) = delete;
    QXLogController& operator=(const QXLogController&) = delete;

    // Properties (no lock).
    QString atPath() const { return m_atPath; }
    QString fileName() const { return m_fileName; }
    QString filePath() const { return m_filePath; }
    bool hasFileHandle() const { return m_fileHandle != nullptr; }
    bool toConsole() const { return m_toConsole; }
    void setToConsole(bool on) { m_toConsole = on; }
    bool toFile() const { return m_toFile; }
    void setToFile(bool on) { m_toFile = on; }
    uint32_t mask() const { return m_mask; }
    void setMask(uint32_t mask) { m_mask = mask; }

    // Sets the name and folder once; later calls and calls with a null
    // argument change nothing. Creates no file.
    void setFileName_atPath(const QString& name, const QString& folder);

    // printf-style message (use %s with qPrintable for QStrings).
    bool logWithMask_format(uint64_t mask, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool logWithMask_format_arguments(uint64_t mask, const char* format, va_list args);
    // An already formatted message.
    bool logWithMask_format(uint64_t mask, const QString& message);

    // Writes the bytes whole to "<atPath>/<HHmmss>-<name>".
    bool logWithMask_dataName_data(uint64_t mask, const QString& name, const QByteArray& data);

    bool createFile();
    void closeFile();
    void renewLogFile();
    bool isFileExist() const;

    // Cost timers: one table for the whole process, keyed by text.
    void startLogCostTime(const QString& key);
    bool logWithKey_mask_format(const QString& key, uint64_t mask, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    bool logWithKey_mask_format(const QString& key, uint64_t mask, const QString& message);
    void stopLogCostTime(const QString& key);
    // Whether the process-wide timer table exists (for diagnostics and tests).
    static bool hasCostTimerTable();

    // The shared instance, created on the first call.
    static QXLogController& shareLogController();
    // The shared instance if it has been created, else null.
    static QXLogController* existingSharedLogController();

    // Class-level forms: act on the shared instance, false when there is none.
    static bool sharedLogWithMask_format(uint64_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static bool sharedLogWithMask_format(uint64_t mask, const QString& message);
    static bool sharedLogWithMask_dataName_data(uint64_t mask, const QString& name, const QByteArray& data);
    static void sharedStartLogCostTime(const QString& key);
    static bool sharedLogWithKey_mask_format(const QString& key, uint64_t mask, const QString& message);
    static void sharedStopLogCostTime(const QString& key);

    // The error line of an operation: "╠═<operation> " and the message in the
    // green escape form, written at mask 256.
    static QString errorLine(const char* operation, const QString& message);
    // A line's colour marks (those of errorLine and transferErrorLine) as
    // the standard terminal escapes (24-bit SGR) for a terminal, or taken out
    // for anything else (a file, a pipe).
    static QString renderedLine(const QString& line, bool terminal);
    // A transfer failure line: "║ " and the message in the red escape form (mask 128).
    static QString transferErrorLine(const QString& message);

protected:
    // The clock, replaceable by tests.
    virtual QDateTime now() const;

private:
    bool writeLine(uint64_t mask, const QString& message);
    bool costSuffix(const QString& key, QString* suffix);

    QString m_atPath;
    QString m_fileName;
    QString m_filePath;
    std::unique_ptr<QFile> m_fileHandle;
    // Switched from any thread while others log.
    std::atomic<bool> m_toConsole{true};
    std::atomic<bool> m_toFile{true};
    std::atomic<uint32_t> m_mask{1};
    mutable QRecursiveMutex m_lock;
};

}  // namespace skl::foundation
