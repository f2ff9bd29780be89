/*
 * Runs QXSQLiteController against real files in a temporary folder and checks what comes back
 * through return values, the QXError out parameter and the files on disk. The fixture hands each
 * test a fresh controller without a table, and the test creates Notes itself when it needs it.
 * Errors passed by address are chained: a new failure keeps the earlier error as its subError, so
 * the order of failing calls matters. An openStatementCount() of zero after a call shows that
 * neither success nor failure leaves a prepared statement behind.
 */
#include "foundation/database/sqlite_controller.h"

#include "testkit/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace skl::foundation;

namespace {

class SQLiteWrapper : public ::testing::Test {
protected:
    void SetUp() override {
        db = QXSQLiteController::initWithFileName_atPath_error(QStringLiteral("notes"), folder(), nullptr);
        // A fatal failure in SetUp stops the test body from running, so the tests can use db
        // without checking it.
        ASSERT_TRUE(db);
    }
    QString folder() const { return QString::fromStdString(m_dir.path().string()); }
    // No error is passed, so a failed count shows up just as the value -1.
    qint64 count() { return db->recordCountWithTableName_error(QStringLiteral("Notes"), nullptr); }

    // Members are destroyed in reverse order, so db goes away before the folder that holds its
    // files.
    testkit::TempDir m_dir;
    std::unique_ptr<QXSQLiteController> db;
};

// Id is an INTEGER PRIMARY KEY, which SQLite fills in itself when an insert omits it. In a new
// table the first row gets 1 and the second 2, and the checks on order and Id rely on this.
const QStringList kSchema = {
    QStringLiteral("CREATE TABLE Notes(Id INTEGER PRIMARY KEY, Title TEXT, Body BLOB, Score REAL);")};

}  // namespace

TEST_F(SQLiteWrapper, InitRejectsEmptyArgumentsAndChains) {
    QXError earlier(QStringLiteral("Earlier"), 9);
    // Starts as a copy of a non-null error, so the test can see that the failing call keeps it as
    // the subError instead of losing it.
    QXError error = earlier;
    EXPECT_FALSE(QXSQLiteController::initWithFileName_atPath_error(QString(), folder(), &error));
    EXPECT_EQ(error.domain(), QStringLiteral("QXSQLiteController"));
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.localizedFailureReason(), QStringLiteral("Parameter Invalidity"));
    EXPECT_EQ(error.subError(), earlier);
    EXPECT_TRUE(db->dbPath().endsWith(QStringLiteral("/notes.db")));
    EXPECT_TRUE(db->plistPath().endsWith(QStringLiteral("/notes.plist")));
}

TEST_F(SQLiteWrapper, BoundValuesRoundTripAndNamesAreQuoted) {
    QXError error;
    ASSERT_TRUE(db->createWithCommands_error(kSchema, &error)) << error.detailDescription().toStdString();
    EXPECT_TRUE(QXSQLiteController::isExistFileName_atPath(QStringLiteral("notes"), folder()));
    // Pasted into the SQL text, this would end the string literal and drop the table. Bound to a
    // placeholder it is plain data and has to come back unchanged.
    const QString hostile = QStringLiteral("O'Brien'); DROP TABLE Notes; --");
    // The explicit length keeps both bytes of the blob; without it QByteArray would stop at the
    // leading zero byte.
    ASSERT_TRUE(db->runCommand_bindings_error(QStringLiteral("INSERT INTO Notes(Title, Body, Score) VALUES(?, ?, ?);"),
                                              {hostile, QByteArray("\x00\x01", 2), 2.5}, &error));
    // An invalid QVariant is bound as NULL, which the last row check and the IS NULL query below
    // depend on.
    ASSERT_TRUE(
        db->runCommand_bindings_error(QStringLiteral("INSERT INTO Notes(Title) VALUES(?);"), {QVariant()}, &error));
    const QList<QVariantList> rows = db->rowsWithCommand_bindings_error(
        QStringLiteral("SELECT Title, Body, Score FROM Notes ORDER BY Id;"), {}, &error);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), hostile);
    EXPECT_EQ(rows[0][1].toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 2.5);
    EXPECT_FALSE(rows[1][0].isValid());
    EXPECT_EQ(db->integerResultWithCommand_bindings_error(QStringLiteral("SELECT COUNT(*) FROM Notes WHERE Title = ?;"),
                                                          {hostile}, &error),
              1);

    // A name reaches SQL only as a quoted identifier.
    EXPECT_EQ(QXSQLiteController::quotedIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(count(), 2);
    // Quoted as a whole, this is the name of one table that does not exist, so the count fails
    // with -1. The second count shows that the DELETE part never ran.
    EXPECT_EQ(db->recordCountWithTableName_error(QStringLiteral("Notes; DELETE FROM Notes"), nullptr), -1);
    EXPECT_EQ(count(), 2);
    // The failed count above was given no error to fill, so error still reflects the successful
    // calls.
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(db->openStatementCount(), 0);

    // Column readers on a statement the caller steps.
    QXSQLiteStatement statement = db->prepareCommand_bindings_error(
        QStringLiteral("SELECT Id, Title FROM Notes WHERE Title IS NULL;"), {}, &error);
    ASSERT_TRUE(statement);
    // Columns can be read once a step has returned SQLITE_ROW, and they belong to that row until
    // the next step.
    ASSERT_EQ(sqlite3_step(statement.get()), SQLITE_ROW);
    EXPECT_EQ(QXSQLiteController::integerFromStatement_column(statement.get(), 0), 2);
    // Column indexes start at 0. A NULL column has to give a null string and a null byte array,
    // which is stricter than being empty.
    EXPECT_TRUE(QXSQLiteController::stringFromStatement_column(statement.get(), 1).isNull());
    EXPECT_TRUE(QXSQLiteController::dataFromStatement_column(statement.get(), 1).isNull());
}

TEST_F(SQLiteWrapper, FailingStatementsReportChainedErrorsAndLeaveNoStatement) {
    ASSERT_TRUE(db->createWithCommands_error(kSchema, nullptr));
    QXError error;
    // A statement that returns a row does not end: an error.
    EXPECT_FALSE(db->runCommand_error(QStringLiteral("SELECT 1;"), &error));
    ASSERT_FALSE(error.isNull());
    // Kept as a copy because the next failing call overwrites error and should hold this one as
    // its subError.
    const QXError first = error;
    EXPECT_EQ(first.domain(), QStringLiteral("QXSQLiteController"));
    // The code is the raw SQLite result: the step gave SQLITE_ROW where runCommand needs the
    // statement to finish.
    EXPECT_EQ(first.code(), SQLITE_ROW);
    EXPECT_FALSE(first.userInfo().value(QXError::kLineNumberKey).toString().isEmpty());
    EXPECT_EQ(db->openStatementCount(), 0);

    EXPECT_FALSE(db->runCommand_error(QStringLiteral("INSERT INTO Missing VALUES(1);"), &error));
    EXPECT_EQ(error.code(), SQLITE_ERROR);
    EXPECT_TRUE(error.localizedFailureReason().contains(QStringLiteral("no such table")));
    EXPECT_EQ(error.subError(), first);
    EXPECT_EQ(db->openStatementCount(), 0);

    // Results reported without an error parameter still come back.
    EXPECT_FALSE(db->runCommand_error(QString(), nullptr));
    EXPECT_EQ(db->integerResultWithCommand_error(QStringLiteral("SELECT Id FROM Notes;"), nullptr), -1);  // no row
    EXPECT_EQ(db->openStatementCount(), 0);
}

TEST_F(SQLiteWrapper, TransactionsCommitAndRollBack) {
    ASSERT_TRUE(db->createWithCommands_error(kSchema, nullptr));
    const QString insert = QStringLiteral("INSERT INTO Notes(Title) VALUES(?);");
    ASSERT_TRUE(db->beginTransactionWithError(nullptr));
    // The result is not checked here; a failed insert would show in the counts below.
    db->runCommand_bindings_error(insert, {QStringLiteral("kept")}, nullptr);
    ASSERT_TRUE(db->commitTransactionWithError(nullptr));
    ASSERT_TRUE(db->beginTransactionWithError(nullptr));
    db->runCommand_bindings_error(insert, {QStringLiteral("dropped")}, nullptr);
    // The connection sees its own uncommitted row, so this is 2 until the rollback takes it back
    // to 1.
    EXPECT_EQ(count(), 2);
    ASSERT_TRUE(db->rollbackTransactionWithError(nullptr));
    EXPECT_EQ(count(), 1);
    // A new transaction can begin after the rollback. It stays empty, so ending it leaves the
    // count at 1.
    ASSERT_TRUE(db->beginTransactionWithError(nullptr));
    ASSERT_TRUE(db->endTransactionWithError(nullptr));

    // Reopened from disk, only the committed row is there.
    ASSERT_TRUE(db->closeWithError(nullptr));
    // No call opens the database again after the close; count() has to do so on demand.
    EXPECT_EQ(count(), 1);
}

TEST_F(SQLiteWrapper, VersionsAndCompaction) {
    ASSERT_TRUE(db->createWithCommands_error(kSchema, nullptr));
    // The -5 is a marker: a failed read must leave the caller's variable as it was.
    int major = -5, minor = -5;
    QXError error;
    EXPECT_FALSE(db->getVersionMajor_minor_error(&major, &minor, &error));  // empty table
    EXPECT_EQ(major, -5);
    // Clears the error of the failed read, so the calls below start without one.
    error = {};
    ASSERT_TRUE(db->setVersionMajor_minor_error(1, 2, &error));
    // The second call replaces the pair set before it, so the read gives 1 and 3.
    ASSERT_TRUE(db->setVersionMajor_minor_error(1, 3, &error));
    ASSERT_TRUE(db->getVersionMajor_minor_error(&major, &minor, &error));
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 3);

    // Pins the limit: a delete count of 3000 does not ask for compaction, and the one increment to
    // 3001 does.
    db->setStatusObject_forKey(3000, QXSQLiteController::kDeleteCountKey);
    EXPECT_FALSE(db->needsCompact());
    db->incrementDeleteCount();
    EXPECT_TRUE(db->needsCompact());
    // An unrelated entry shows that compaction resets the delete count without wiping the other
    // status values.
    db->setStatusObject_forKey(QStringLiteral("kept"), QStringLiteral("Other"));
    ASSERT_TRUE(db->compactWithError(&error));
    EXPECT_FALSE(db->needsCompact());
    EXPECT_EQ(db->statusObjectForKey(QXSQLiteController::kDeleteCountKey).toInt(), 0);
    EXPECT_EQ(db->statusObjectForKey(QStringLiteral("Other")).toString(), QStringLiteral("kept"));
    db->setStatusObject_forKey(QVariant(), QStringLiteral("Other"));
    EXPECT_FALSE(db->statusObjectForKey(QStringLiteral("Other")).isValid());
}

TEST_F(SQLiteWrapper, FailedCreationLeavesNoFiles) {
    db->setStatusObject_forKey(1, QStringLiteral("x"));
    QXError error;
    // The first command is valid and the second is cut off, so creation fails part way. Both the
    // database and the plist must be gone afterwards.
    EXPECT_FALSE(db->createWithCommands_error({kSchema[0], QStringLiteral("CREATE TABLE broken(")}, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(QFile::exists(db->dbPath()));
    EXPECT_FALSE(QFile::exists(db->plistPath()));
}

// Single quotes are doubled, but no outer quotes are added: O'Brien becomes O''Brien, and the
// caller still has to put the literal's own quotes around it.
TEST(SQLiteText, FormattedString) {
    EXPECT_EQ(QXSQLiteController::formattedString(QStringLiteral("O'Brien")), QStringLiteral("O''Brien"));
    EXPECT_EQ(QXSQLiteController::formattedString(QString()), QStringLiteral(""));
}
