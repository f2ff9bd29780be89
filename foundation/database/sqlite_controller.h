#pragma once

#include "foundation/error/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace skl::foundation {

// One prepared statement, finalised when the object goes away.
class QXSQLiteStatement {
public:
    QXSQLiteStatement() = default;
    explicit QXSQLiteStatement(sqlite3_stmt* statement) : m_statement(statement) {}
    ~QXSQLiteStatement();
    QXSQLiteStatement(QXSQLiteStatement&& other) noexcept : m_statement(other.release()) {}
    QXSQLiteStatement& operator=(QXSQLiteStatement&& other) noexcept;
    QXSQLiteStatement(const QXSQLiteStatement&) = delete;
    QXSQLiteStatement& operator=(const QXSQLiteStatement&) = delete;

    sqlite3_stmt* get() const { return m_statement; }
    sqlite3_stmt* release() {
        sqlite3_stmt* s = m_statement;
        m_statement = nullptr;
        return s;
    }
    explicit operator bool() const { return m_statement != nullptr; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// A thin wrapper around one SQLite database file "<folder>/<name>.db" with a
// status file "<folder>/<name>.plist" beside it.
//
// Errors chain: every operation with an error parameter keeps the error the
// parameter holds as the object of each new error it makes (newest first),
// and a BOOL operation returns true when it added no error. New errors have
// the domain "QXSQLiteController", SQLite's result code and message, and the
// source line of the report.
//
// Values reach SQL only as bound parameters and names only as quoted
// identifiers. Not thread-safe: one controller is used from one thread at a
// time; only cancel() may be called from another.
class QXSQLiteController {
public:
    static const QString kDomain;  // "QXSQLiteController"
    static const QString kVersionTableCommand;
    static const QString kDeleteCountKey;  // "DeleteCount"
    static constexpr qint64 kCompactThreshold = 3000;

    // Null (and an error with code 2) for an empty name or folder.
    static std::unique_ptr<QXSQLiteController> initWithFileName_atPath_error(const QString& name, const QString& folder,
                                                                             QXError* error);
    ~QXSQLiteController();
    QXSQLiteController(const QXSQLiteController&) = delete;
    QXSQLiteController& operator=(const QXSQLiteController&) = delete;

    QString dbPath() const { return m_dbPath; }
    QString plistPath() const { return m_plistPath; }
    sqlite3* dbHandle() const { return m_db; }

    bool isExist() const;
    static bool isExistFileName_atPath(const QString& name, const QString& folder);

    bool openWithError(QXError* error);
    bool closeWithError(QXError* error);
    bool removeWithError(QXError* error);
    // Runs the statements, then creates the version table; a failure removes
    // both files again.
    bool createWithCommands_error(const QStringList& commands, QXError* error);

    // Runs the first statement of the text to its end (a statement that
    // returns a row is an error), with the values bound to its parameters.
    bool runCommand_error(const QString& command, QXError* error);
    bool runCommand_bindings_error(const QString& command, const QVariantList& values, QXError* error);
    // The first column of the first row; -1 on failure.
    qint64 integerResultWithCommand_error(const QString& command, QXError* error);
    qint64 integerResultWithCommand_bindings_error(const QString& command, const QVariantList& values, QXError* error);
    qint64 recordCountWithCommand_error(const QString& command, QXError* error);
    // The table name is quoted as an identifier.
    qint64 recordCountWithTableName_error(const QString& tableName, QXError* error);
    // A statement ready to step, values bound; read its rows with the column
    // readers below. Null on failure (with an error).
    QXSQLiteStatement prepareCommand_bindings_error(const QString& command, const QVariantList& values, QXError* error);
    // Reads every row of a statement as a list of values (integers, doubles,
    // texts, data, or invalid for NULL).
    QList<QVariantList> rowsWithCommand_bindings_error(const QString& command, const QVariantList& values,
                                                       QXError* error);

    bool beginTransactionWithError(QXError* error);
    bool commitTransactionWithError(QXError* error);
    bool endTransactionWithError(QXError* error);
    bool rollbackTransactionWithError(QXError* error);
    // Interrupts the statement running on the connection (any thread).
    void cancel();

    bool setVersionMajor_minor_error(int major, int minor, QXError* error);
    bool getVersionMajor_minor_error(int* major, int* minor, QXError* error);

    QVariant statusObjectForKey(const QString& key) const;
    // A null value removes the key. The file is written whole.
    void setStatusObject_forKey(const QVariant& value, const QString& key);
    void incrementDeleteCount();
    bool needsCompact() const;
    bool compactWithError(QXError* error);

    // Statements prepared on the connection and not yet finalised.
    int openStatementCount() const;

    // The text escaped for a single-quoted SQL literal ("%q"); empty for null.
    static QString formattedString(const QString& text);
    // A name quoted as an SQL identifier: "name" with inner quotes doubled.
    static QString quotedIdentifier(const QString& name);
    static qint64 integerFromStatement_column(sqlite3_stmt* statement, int column);
    static double doubleFromStatement_column(sqlite3_stmt* statement, int column);
    static QString stringFromStatement_column(sqlite3_stmt* statement, int column);
    static QByteArray dataFromStatement_column(sqlite3_stmt* statement, int column);

private:
    QXSQLiteController(const QString& dbPath, const QString& plistPath);
    void addError(QXError* error, quint64 line, qint64 code, const QString& reason);
    void addConnectionError(QXError* error, quint64 line);
    bool bindValues(sqlite3_stmt* statement, const QVariantList& values, QXError* error);

    QString m_dbPath;
    QString m_plistPath;
    sqlite3* m_db = nullptr;
    std::atomic<sqlite3*> m_interruptible{nullptr};
};

}  // namespace skl::foundation
