/*
 * Wraps one SQLite connection, plus a small JSON status file beside the database, behind methods
 * that report failures through a chained QXError. Commands and queries pass through
 * prepareCommand_bindings_error, which opens the connection on demand, compiles the text and binds
 * the values; the caller then steps the statement and reads its columns. An operation judges its
 * success by whether its error slot changed, so an error the caller brought along does not count
 * as a new failure. Statements must be finalized before the connection can close.
 */
#include "foundation/database/sqlite_controller.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <sqlite3.h>

namespace skl::foundation {

const QString QXSQLiteController::kDomain = QStringLiteral("QXSQLiteController");
// Versions are appended as rows, and the highest Row is the current one.
const QString QXSQLiteController::kVersionTableCommand = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS Version(Row INTEGER PRIMARY KEY AUTOINCREMENT, Major INTEGER, Minor "
    "INTEGER);");
const QString QXSQLiteController::kDeleteCountKey = QStringLiteral("DeleteCount");

namespace {

// Callers that pass no error parameter still get their result: the
// operation works on a local slot.
class ErrorSlot {
public:
    // The slot's content is copied at the start, so unchanged() tells whether this operation added
    // an error, even when the caller's QXError was already filled.
    explicit ErrorSlot(QXError* given) : m_slot(given ? given : &m_local), m_start(*m_slot) {}
    QXError* get() { return m_slot; }
    bool unchanged() const { return *m_slot == m_start; }

private:
    // The order of these members matters: m_slot may point to m_local, and m_start is copied from
    // *m_slot, so they have to be initialized in this order.
    QXError m_local;
    QXError* m_slot;
    QXError m_start;
};

}  // namespace

QXSQLiteStatement::~QXSQLiteStatement() {
    if (m_statement) sqlite3_finalize(m_statement);
}

QXSQLiteStatement& QXSQLiteStatement::operator=(QXSQLiteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalized before the new one is taken over. Without the
        // self-assignment test, a statement moved onto itself would be finalized and then kept.
        if (m_statement) sqlite3_finalize(m_statement);
        m_statement = other.release();
    }
    return *this;
}

// Stores the paths without touching the disk; the connection opens with the first command or an
// explicit open.
QXSQLiteController::QXSQLiteController(const QString& dbPath, const QString& plistPath)
    : m_dbPath(dbPath), m_plistPath(plistPath) {}

QXSQLiteController::~QXSQLiteController() {
    closeWithError(nullptr);
}

std::unique_ptr<QXSQLiteController> QXSQLiteController::initWithFileName_atPath_error(const QString& name,
                                                                                      const QString& folder,
                                                                                      QXError* error) {
    if (name.isEmpty() || folder.isEmpty()) {
        if (error) {
            *error = QXError::errorWithDomain_code_lineNumber_localizedFailureReason_object(
                kDomain, QXError::kParameterInvalidity, __LINE__, QXError::kParameterInvalidityReason,
                error->isNull() ? QVariant() : QVariant::fromValue(*error));
        }
        return nullptr;
    }
    // Both files share the name: "notes" in "/data" gives /data/notes.db and /data/notes.plist.
    // isExistFileName_atPath builds the database path in the same way, so the two must stay in
    // step.
    const QDir dir(folder);
    return std::unique_ptr<QXSQLiteController>(new QXSQLiteController(
        dir.filePath(QStringLiteral("%1.db").arg(name)), dir.filePath(QStringLiteral("%1.plist").arg(name))));
}

void QXSQLiteController::addError(QXError* error, quint64 line, qint64 code, const QString& reason) {
    // An error already present becomes the object of the new one, so a chain builds up with the
    // latest failure outermost.
    if (!error) return;
    *error = QXError::errorWithDomain_code_lineNumber_localizedFailureReason_object(
        kDomain, code, line, reason, error->isNull() ? QVariant() : QVariant::fromValue(*error));
}

void QXSQLiteController::addConnectionError(QXError* error, quint64 line) {
    // SQLite keeps the code and message of the latest call on the connection, so this has to run
    // before another call replaces them.
    addError(error, line, m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE,
             m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("The database is not open"));
}

bool QXSQLiteController::isExist() const {
    return QFile::exists(m_dbPath);
}

bool QXSQLiteController::isExistFileName_atPath(const QString& name, const QString& folder) {
    return QFile::exists(QDir(folder).filePath(QStringLiteral("%1.db").arg(name)));
}

bool QXSQLiteController::openWithError(QXError* given) {
    ErrorSlot error(given);
    // Opening twice is harmless: an open connection is kept and reported as success.
    if (m_db) return true;
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(m_dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. Its message must be read
        // before the close, and the close is needed to free it. The pointer is null when there was
        // no memory for the object, and then rc is the one source of the code.
        if (db) {
            addError(error.get(), __LINE__, sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_close(db);
        } else {
            addError(error.get(), __LINE__, rc,
                     QStringLiteral("SQLite is unable to allocate memory to hold the sqlite3 object"));
        }
        return false;
    }
    m_db = db;
    // cancel() works from this second pointer, which is set once the connection is usable.
    m_interruptible.store(db);
    return true;
}

bool QXSQLiteController::closeWithError(QXError* given) {
    ErrorSlot error(given);
    if (!m_db) return true;
    // sqlite3_close refuses with SQLITE_BUSY while a statement is not finalized. m_db is then
    // kept, so the connection goes on working and the close can be tried again.
    if (sqlite3_close(m_db) != SQLITE_OK) {
        addConnectionError(error.get(), __LINE__);
        return false;
    }
    m_interruptible.store(nullptr);
    m_db = nullptr;
    return true;
}

bool QXSQLiteController::removeWithError(QXError* given) {
    ErrorSlot error(given);
    // The files are left alone if the connection cannot be closed.
    if (!closeWithError(error.get())) return false;
    // A file that does not exist counts as removed. The status file is not touched when deleting
    // the database fails.
    if (QFile::exists(m_dbPath) && !QFile::remove(m_dbPath)) {
        addError(error.get(), __LINE__, QXError::kOperationFailed, QXError::kOperationFailedReason);
        return false;
    }
    if (QFile::exists(m_plistPath) && !QFile::remove(m_plistPath)) {
        addError(error.get(), __LINE__, QXError::kOperationFailed, QXError::kOperationFailedReason);
        return false;
    }
    return true;
}

bool QXSQLiteController::createWithCommands_error(const QStringList& commands, QXError* given) {
    ErrorSlot error(given);
    if (openWithError(error.get())) {
        // The commands stop at the first failure, since later ones may build on earlier ones.
        for (const QString& command : commands) {
            if (!runCommand_error(command, error.get())) break;
        }
        if (error.get()->isNull()) runCommand_error(kVersionTableCommand, error.get());
    }
    if (error.unchanged()) return true;
    // Failure deletes the database and its status file, also when the database existed before the
    // call. The null argument keeps a cleanup error out of the error the caller receives.
    removeWithError(nullptr);
    return false;
}

bool QXSQLiteController::bindValues(sqlite3_stmt* statement, const QVariantList& values, QXError* error) {
    // The count must match exactly; SQLite itself would treat a parameter left unbound as NULL.
    if (values.size() != sqlite3_bind_parameter_count(statement)) {
        addError(error, __LINE__, SQLITE_RANGE, QStringLiteral("Wrong number of bound values"));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        int rc = SQLITE_OK;
        // SQLite numbers parameters from 1, the list from 0.
        const int index = i + 1;
        if (value.isNull()) {
            rc = sqlite3_bind_null(statement, index);
        } else {
            switch (value.typeId()) {
                case QMetaType::Bool:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Long:
                case QMetaType::ULong:
                case QMetaType::Short:
                // SQLite has one integer type of 64 signed bits, so these all go through it; true
                // is stored as 1 and false as 0.
                case QMetaType::UShort: rc = sqlite3_bind_int64(statement, index, value.toLongLong()); break;
                case QMetaType::Double:
                case QMetaType::Float: rc = sqlite3_bind_double(statement, index, value.toDouble()); break;
                case QMetaType::QByteArray: {
                    const QByteArray bytes = value.toByteArray();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. That is needed
                    // because the local array is gone before the statement runs.
                    rc = sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                             SQLITE_TRANSIENT);
                    break;
                }
                // Strings and types not listed above are stored as the text that QVariant converts
                // them to.
                default: {
                    const QByteArray text = value.toString().toUtf8();
                    rc = sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()),
                                             SQLITE_TRANSIENT, SQLITE_UTF8);
                }
            }
        }
        if (rc != SQLITE_OK) {
            addConnectionError(error, __LINE__);
            return false;
        }
    }
    return true;
}

QXSQLiteStatement QXSQLiteController::prepareCommand_bindings_error(const QString& command, const QVariantList& values,
                                                                    QXError* error) {
    if (command.isNull()) {
        addError(error, __LINE__, QXError::kParameterInvalidity, QXError::kParameterInvalidityReason);
        return {};
    }
    // This is why callers need no explicit open before running a command.
    if (!openWithError(error)) return {};
    sqlite3_stmt* raw = nullptr;
    const QByteArray sql = command.toUtf8();
    // Just the first statement of the text is compiled. The tail pointer is passed as null, so
    // anything after the first statement is ignored.
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK || raw == nullptr) {
        // Empty text or a lone comment compiles without an error but yields no statement. SQLite's
        // own code would then be SQLITE_OK, so a separate error is recorded.
        if (raw == nullptr && sqlite3_errcode(m_db) == SQLITE_OK) {
            addError(error, __LINE__, SQLITE_MISUSE, QStringLiteral("No statement in the text"));
        } else {
            addConnectionError(error, __LINE__);
        }
        if (raw) sqlite3_finalize(raw);
        return {};
    }
    // Ownership passes to the wrapper before binding, so a failed bind still finalizes the
    // statement on return.
    QXSQLiteStatement statement(raw);
    if (!bindValues(raw, values, error)) return {};
    return statement;
}

bool QXSQLiteController::runCommand_error(const QString& command, QXError* error) {
    return runCommand_bindings_error(command, {}, error);
}

bool QXSQLiteController::runCommand_bindings_error(const QString& command, const QVariantList& values, QXError* given) {
    ErrorSlot error(given);
    QXSQLiteStatement statement = prepareCommand_bindings_error(command, values, error.get());
    if (!statement) return false;
    // Success means the first step finishes the command. One that returns a row, such as a SELECT,
    // is recorded as an error here.
    if (sqlite3_step(statement.get()) != SQLITE_DONE) addConnectionError(error.get(), __LINE__);
    // release() keeps the destructor from finalizing a second time. sqlite3_finalize repeats the
    // error of a failed step, so it is recorded only when the step has not already done so.
    if (sqlite3_finalize(statement.release()) != SQLITE_OK && error.unchanged())
        addConnectionError(error.get(), __LINE__);
    return error.unchanged();
}

qint64 QXSQLiteController::integerResultWithCommand_error(const QString& command, QXError* error) {
    return integerResultWithCommand_bindings_error(command, {}, error);
}

qint64 QXSQLiteController::integerResultWithCommand_bindings_error(const QString& command, const QVariantList& values,
                                                                   QXError* given) {
    ErrorSlot error(given);
    QXSQLiteStatement statement = prepareCommand_bindings_error(command, values, error.get());
    // -1 can also be a genuine result, so callers that need to tell the two apart must look at the
    // error.
    if (!statement) return -1;
    qint64 result = -1;
    // Reads the first column of the first row. No row at all is an error and leaves -1, while a
    // NULL value reads as 0, as with MAX over an empty table.
    if (sqlite3_step(statement.get()) == SQLITE_ROW) {
        result = sqlite3_column_int64(statement.get(), 0);
    } else {
        addConnectionError(error.get(), __LINE__);
    }
    if (sqlite3_finalize(statement.release()) != SQLITE_OK && error.unchanged())
        addConnectionError(error.get(), __LINE__);
    return result;
}

qint64 QXSQLiteController::recordCountWithCommand_error(const QString& command, QXError* error) {
    return integerResultWithCommand_error(command, error);
}

qint64 QXSQLiteController::recordCountWithTableName_error(const QString& tableName, QXError* error) {
    // A null name is passed on as a null command, so the parameter error comes from
    // prepareCommand_bindings_error.
    if (tableName.isNull()) return integerResultWithCommand_error(QString(), error);
    return integerResultWithCommand_error(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(quotedIdentifier(tableName)),
                                          error);
}

QList<QVariantList> QXSQLiteController::rowsWithCommand_bindings_error(const QString& command,
                                                                       const QVariantList& values, QXError* given) {
    ErrorSlot error(given);
    QList<QVariantList> rows;
    QXSQLiteStatement statement = prepareCommand_bindings_error(command, values, error.get());
    if (!statement) return rows;
    int rc = SQLITE_OK;
    // Each value keeps the storage type SQLite reports for it, row by row, and NULL becomes an
    // invalid QVariant.
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        QVariantList row;
        const int columns = sqlite3_column_count(statement.get());
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement.get(), c)) {
                case SQLITE_INTEGER: row << qint64(sqlite3_column_int64(statement.get(), c)); break;
                case SQLITE_FLOAT: row << doubleFromStatement_column(statement.get(), c); break;
                case SQLITE_TEXT: row << stringFromStatement_column(statement.get(), c); break;
                case SQLITE_BLOB: row << dataFromStatement_column(statement.get(), c); break;
                default: row << QVariant();
            }
        }
        rows << row;
    }
    // Ending with anything but SQLITE_DONE is an error, for instance after cancel(). The rows read
    // up to then are still returned, so a non-empty result alone does not mean the query was
    // completed.
    if (rc != SQLITE_DONE) addConnectionError(error.get(), __LINE__);
    return rows;
}

bool QXSQLiteController::beginTransactionWithError(QXError* error) {
    // Plain BEGIN is deferred: SQLite takes no lock until the first read or write. Transactions do
    // not nest, so a second BEGIN fails.
    return runCommand_error(QStringLiteral("BEGIN;"), error);
}
bool QXSQLiteController::commitTransactionWithError(QXError* error) {
    return runCommand_error(QStringLiteral("COMMIT;"), error);
}
bool QXSQLiteController::endTransactionWithError(QXError* error) {
    // SQLite treats END as another word for COMMIT, so this also makes the changes permanent.
    return runCommand_error(QStringLiteral("END;"), error);
}
bool QXSQLiteController::rollbackTransactionWithError(QXError* error) {
    return runCommand_error(QStringLiteral("ROLLBACK;"), error);
}

void QXSQLiteController::cancel() {
    // A running statement stops with SQLITE_INTERRUPT, which the method stepping it reports as an
    // ordinary connection error. Nothing happens when no connection is open.
    if (sqlite3* db = m_interruptible.load()) sqlite3_interrupt(db);
}

bool QXSQLiteController::setVersionMajor_minor_error(int major, int minor, QXError* error) {
    // Adds a row instead of changing one, so earlier versions stay in the table. The table must
    // exist; createWithCommands_error makes it.
    return runCommand_bindings_error(QStringLiteral("INSERT INTO Version(Major, Minor) VALUES(?, ?);"), {major, minor},
                                     error);
}

bool QXSQLiteController::getVersionMajor_minor_error(int* major, int* minor, QXError* given) {
    ErrorSlot error(given);
    QXSQLiteStatement statement = prepareCommand_bindings_error(
        QStringLiteral("SELECT Major, Minor FROM Version WHERE Row=(SELECT MAX(Row) FROM Version);"), {}, error.get());
    if (!statement) return false;
    // In an empty table MAX(Row) is NULL and matches nothing, so there is no row: the call fails
    // and leaves major and minor as they were. Either pointer may be null.
    if (sqlite3_step(statement.get()) == SQLITE_ROW) {
        if (major) *major = sqlite3_column_int(statement.get(), 0);
        if (minor) *minor = sqlite3_column_int(statement.get(), 1);
    } else {
        addConnectionError(error.get(), __LINE__);
    }
    return error.unchanged();
}

namespace {

QVariantMap readStatus(const QString& path) {
    QFile file(path);
    // A file that is missing or does not parse as a JSON object gives an empty map, so its keys
    // read as unset. The content is JSON although the path ends in .plist.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

}  // namespace

QVariant QXSQLiteController::statusObjectForKey(const QString& key) const {
    if (key.isEmpty() || m_plistPath.isEmpty()) return {};
    return readStatus(m_plistPath).value(key);
}

void QXSQLiteController::setStatusObject_forKey(const QVariant& value, const QString& key) {
    if (key.isEmpty() || m_plistPath.isEmpty()) return;
    // The whole file is read, changed and written back, so the other keys survive. An invalid
    // value removes the key.
    QVariantMap status = readStatus(m_plistPath);
    if (value.isValid()) {
        status.insert(key, value);
    } else {
        status.remove(key);
    }
    // QSaveFile writes to a temporary file and replaces the old one at commit, so an interrupted
    // write leaves the previous status intact. Failures are not reported to the caller.
    QSaveFile file(m_plistPath);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(QJsonObject::fromVariantMap(status)).toJson());
    file.commit();
}

void QXSQLiteController::incrementDeleteCount() {
    // A missing count reads as an invalid value, which converts to 0, so the first call stores 1.
    setStatusObject_forKey(statusObjectForKey(kDeleteCountKey).toULongLong() + 1, kDeleteCountKey);
}

bool QXSQLiteController::needsCompact() const {
    // The count must exceed the threshold; reaching it exactly is not enough.
    return statusObjectForKey(kDeleteCountKey).toULongLong() > quint64(kCompactThreshold);
}

bool QXSQLiteController::compactWithError(QXError* error) {
    // SQLite refuses VACUUM inside a transaction. The count is reset only after success, so a
    // failed attempt leaves needsCompact() true.
    if (!runCommand_error(QStringLiteral("VACUUM;"), error)) return false;
    setStatusObject_forKey(0, kDeleteCountKey);
    return true;
}

int QXSQLiteController::openStatementCount() const {
    if (!m_db) return 0;
    int count = 0;
    // Walks SQLite's own list of statements, so those still held by callers are counted. A result
    // above 0 means closeWithError would be refused.
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s)) ++count;
    return count;
}

QString QXSQLiteController::formattedString(const QString& text) {
    if (text.isNull()) return QStringLiteral("");
    // %q doubles single quotes but adds none around the text: it's becomes it''s, and the caller
    // puts the outer quotes. The buffer belongs to SQLite and must go back through sqlite3_free.
    char* escaped = sqlite3_mprintf("%q", text.toUtf8().constData());
    const QString result = QString::fromUtf8(escaped);
    sqlite3_free(escaped);
    return result;
}

QString QXSQLiteController::quotedIdentifier(const QString& name) {
    QString quoted = name;
    // Inside a quoted identifier a double quote is written twice, so a"b becomes "a""b". This is
    // for table and column names; values go through bindings.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

qint64 QXSQLiteController::integerFromStatement_column(sqlite3_stmt* statement, int column) {
    return sqlite3_column_int64(statement, column);
}

double QXSQLiteController::doubleFromStatement_column(sqlite3_stmt* statement, int column) {
    return sqlite3_column_double(statement, column);
}

QString QXSQLiteController::stringFromStatement_column(sqlite3_stmt* statement, int column) {
    // The text is fetched before its length because sqlite3_column_text may convert the value, and
    // sqlite3_column_bytes then counts the converted UTF-8. The result is a copy, since SQLite's
    // pointer lasts only until the next step or finalize.
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column));
}

QByteArray QXSQLiteController::dataFromStatement_column(sqlite3_stmt* statement, int column) {
    const void* blob = sqlite3_column_blob(statement, column);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come back
    // as an empty array.
    if (blob == nullptr) return {};
    return QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(statement, column));
}

}  // namespace skl::foundation
