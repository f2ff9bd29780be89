/*
 * Drives the log controller through a subclass with a settable clock, so that line stamps and file
 * names can be compared as exact text. Most tests turn the console off, name a folder that does
 * not exist yet, write lines and read the file back as raw bytes. The first written line creates
 * the file, so filePath() is asked for only after it. The table of cost timers is static, shared
 * by all controllers, so a test that starts a timer has to stop it again.
 */
#include "foundation/log/log_controller.h"

#include "testkit/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace skl::foundation;

namespace {

// Time stands still until a test assigns it, so lines written in between carry the same stamp.
class ClockedLog : public QXLogController {
public:
    QDateTime time{QDate(2026, 12, 12), QTime(14, 12, 0, 123)};

protected:
    QDateTime now() const override { return time; }
};

// The default folder lies three levels below an existing one and is not created here, so tests
// that use it also rely on the log making missing parent folders.
QString folderOf(const testkit::TempDir& dir, const char* sub = "logs/a/b") {
    return QString::fromStdString((dir.path() / sub).string());
}

// A file that cannot be opened reads as empty, the same as an empty file. The mode is binary, so
// the \r\n line ends stay visible.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList logFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Captures what is written to standard output while it lives.
class StdoutCapture {
public:
    // The order matters. Text already buffered is flushed to the old target, descriptor 1 is
    // duplicated for later, and only then does dup2 point it at the file. Closing f afterwards
    // closes just its own descriptor; number 1 keeps the file open.
    explicit StdoutCapture(const std::string& path) {
        std::fflush(stdout);
        m_saved = dup(1);
        FILE* f = std::fopen(path.c_str(), "w");
        dup2(fileno(f), 1);
        std::fclose(f);
    }
    // The flush comes before the restore, otherwise text still in the buffer would go to the real
    // standard output and be missing from the capture.
    ~StdoutCapture() {
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }

private:
    // A duplicate of the original descriptor 1, owned by this object and closed in the destructor.
    int m_saved;
};

}  // namespace

TEST(LogController, MaskSelectsLinesAndLineFormat) {
    testkit::TempDir dir;
    ClockedLog log;
    log.setToConsole(false);
    // 919 is 0x397, so bits 8 and 0x400 are not in it, while 1, 2 and 256 are.
    log.setMask(919);
    log.setFileName_atPath(QStringLiteral("app"), folderOf(dir));

    struct Case {
        // Masks are 64 bits wide and one shared bit is enough: the last case has bit 40, which the
        // log's mask lacks, and bit 1, which it has. Mask 0 shares nothing and is not written.
        uint64_t mask;
        bool written;
    } cases[] = {{1, true}, {256, true}, {8, false}, {0, false}, {0x400, false}, {0x10000000000ULL | 2, true}};
    QByteArray expected;
    for (const Case& c : cases) {
        const QString message = QStringLiteral("mask %1").arg(c.mask);
        // The cast makes the argument match %llu on platforms where uint64_t is unsigned long.
        EXPECT_EQ(log.logWithMask_format(c.mask, "mask %llu", static_cast<unsigned long long>(c.mask)), c.written)
            << c.mask;
        if (c.written) expected += "[26/12/12 14:12:00:123] " + message.toUtf8() + "\r\n";
    }
    // The suppressed lines start no file of their own. The name is built from date, time to the
    // second and the given name: 12 December 2026, 14:12:00 gives 261212_141200-app.txt.
    EXPECT_EQ(logFiles(folderOf(dir)), QStringList{QStringLiteral("261212_141200-app.txt")});
    EXPECT_EQ(readAll(log.filePath()), expected);
    // A null format is refused even though mask 1 is selected.
    EXPECT_FALSE(log.logWithMask_format(1, nullptr));
}

TEST(LogController, FileBegunLazilyAndRenewedWhenDeleted) {
    testkit::TempDir dir;
    ClockedLog log;
    log.setToConsole(false);
    log.setFileName_atPath(QStringLiteral("app"), folderOf(dir));
    // The first name and folder stick; this second call changes neither.
    log.setFileName_atPath(QStringLiteral("other"), folderOf(dir, "elsewhere"));
    EXPECT_EQ(log.fileName(), QStringLiteral("app"));
    EXPECT_FALSE(QDir(folderOf(dir)).exists());  // nothing before the first line

    EXPECT_TRUE(log.logWithMask_format(1, QStringLiteral("one")));
    EXPECT_TRUE(log.logWithMask_format(1, QStringLiteral("two")));
    const QString first = log.filePath();
    EXPECT_EQ(readAll(first).count("\r\n"), 2);

    // On POSIX systems an open handle goes on writing to a deleted file without any error, so the
    // log has to notice the loss itself. The clock moves on 5 seconds to make the new file
    // recognisable by its name, 141205 instead of 141200.
    QFile::remove(first);
    log.time = log.time.addSecs(5);
    EXPECT_TRUE(log.logWithMask_format(1, QStringLiteral("three")));
    EXPECT_TRUE(log.filePath().endsWith(QStringLiteral("261212_141205-app.txt")));
    EXPECT_EQ(readAll(log.filePath()), QByteArray("[26/12/12 14:12:05:123] three\r\n"));
}

TEST(LogController, NameWithoutFolderOrNullArgumentIsIgnored) {
    ClockedLog log;
    log.setToConsole(false);
    // A null folder voids the whole call, so the name is not kept either.
    log.setFileName_atPath(QStringLiteral("app"), QString());
    EXPECT_TRUE(log.fileName().isNull());
    EXPECT_TRUE(log.atPath().isNull());
    // toFile without a folder: the line is still formed, no file is made.
    EXPECT_TRUE(log.logWithMask_format(1, QStringLiteral("x")));
    EXPECT_FALSE(log.hasFileHandle());
    EXPECT_FALSE(log.createFile());
}

TEST(LogController, RollsOverPastTwoMebibytes) {
    testkit::TempDir dir;
    ClockedLog log;
    log.setToConsole(false);
    log.setFileName_atPath(QStringLiteral("app"), folderOf(dir));
    // Each x is one byte in UTF-8, so chunk.size() can be used as a byte count below.
    const QString chunk(64 * 1024, u'x');
    const QString first = [&] {
        log.logWithMask_format(1, chunk);
        return log.filePath();
    }();
    while (log.filePath() == first) log.logWithMask_format(1, chunk);
    // The limit is checked after a write, so the line that crosses it still goes to the old file
    // and the same call already changes filePath().
    const qint64 firstSize = QFileInfo(first).size();
    EXPECT_GT(firstSize, QXLogController::kRolloverBytes);
    // A line adds 26 bytes to the chunk, 24 for stamp and space and 2 for the line end, which the
    // 64 covers.
    EXPECT_LT(firstSize, QXLogController::kRolloverBytes + chunk.size() + 64);  // the crossing line stays whole
    EXPECT_TRUE(readAll(first).endsWith("x\r\n"));
    EXPECT_EQ(QFileInfo(log.filePath()).size(), 0);  // begun, nothing in it yet

    log.logWithMask_format(1, QStringLiteral("next"));
    EXPECT_EQ(readAll(log.filePath()), QByteArray("[26/12/12 14:12:00:123] next\r\n"));
    // Same second: the new file does not overwrite the old one.
    EXPECT_EQ(logFiles(folderOf(dir)).size(), 2);
    EXPECT_EQ(QFileInfo(first).size(), firstSize);
}

TEST(LogController, MessageIsCutAtNul) {
    testkit::TempDir dir;
    ClockedLog log;
    log.setToConsole(false);
    log.setFileName_atPath(QStringLiteral("app"), folderOf(dir));
    log.logWithMask_format(1, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    // The cut falls on the finished line, so the \r\n behind the NUL is lost along with cd.
    EXPECT_EQ(readAll(log.filePath()), QByteArray("[26/12/12 14:12:00:123] ab"));
}

TEST(LogController, ConsoleAndFileSwitchSeparately) {
    testkit::TempDir dir;
    ClockedLog log;
    log.setFileName_atPath(QStringLiteral("app"), folderOf(dir));
    const std::string captured = (dir.path() / "stdout.txt").string();
    {
        // The inner scope ends the capture, and with it flushes the text, before the file is read.
        StdoutCapture capture(captured);
        log.setToFile(false);
        log.logWithMask_format(1, QStringLiteral("console only"));
        log.setToFile(true);
        log.setToConsole(false);
        log.logWithMask_format(1, QStringLiteral("file only"));
    }
    EXPECT_EQ(readAll(QString::fromStdString(captured)), QByteArray("[26/12/12 14:12:00:123] console only\r\n"));
    EXPECT_EQ(readAll(log.filePath()), QByteArray("[26/12/12 14:12:00:123] file only\r\n"));
}

TEST(LogController, DataDumpIsItsOwnFile) {
    testkit::TempDir dir;
    ClockedLog log;
    log.setToConsole(false);
    // A dump does not depend on this switch: it stays off, and the dump below is still written
    // once there is a folder and a selected mask.
    log.setToFile(false);
    EXPECT_FALSE(log.logWithMask_dataName_data(1, QStringLiteral("packet"), QByteArray("abc")));  // no folder
    const QString folder = QString::fromStdString(dir.path().string());
    log.setFileName_atPath(QStringLiteral("app"), folder);
    EXPECT_FALSE(log.logWithMask_dataName_data(8, QStringLiteral("packet"), QByteArray("abc")));
    // The explicit length keeps the NUL inside the data. A dump is written byte for byte, unlike a
    // text line, which ends at a NUL.
    EXPECT_TRUE(log.logWithMask_dataName_data(1, QStringLiteral("packet"), QByteArray("a\0c", 3)));
    EXPECT_EQ(readAll(folder + QStringLiteral("/141200-packet")), QByteArray("a\0c", 3));
}

TEST(LogController, CostTimersReportTimeSinceLastCall) {
    testkit::TempDir dir;
    ClockedLog log;
    log.setToConsole(false);
    log.setFileName_atPath(QStringLiteral("app"), folderOf(dir));
    const QString key = QStringLiteral("decode");
    // A key that was never started writes nothing, and asking for it does not create the table.
    EXPECT_FALSE(log.logWithKey_mask_format(key, 1, "never started"));
    EXPECT_FALSE(QXLogController::hasCostTimerTable());

    log.startLogCostTime(key);
    EXPECT_TRUE(QXLogController::hasCostTimerTable());
    // A real sleep is needed, as the costs are measured in real time and not with the clock that
    // stands still here.
    QThread::msleep(60);
    EXPECT_TRUE(log.logWithKey_mask_format(key, 1, "step %d", 1));
    EXPECT_TRUE(log.logWithKey_mask_format(key, 1, "step %d", 2));
    EXPECT_FALSE(log.logWithKey_mask_format(key, 8, "suppressed"));  // timed, not written

    const QList<QByteArray> lines = readAll(log.filePath()).split('\n');
    ASSERT_GE(lines.size(), 2);
    // Skips the 7 characters of the marker and reads up to the next space, in seconds. A line
    // without the marker gives -1, which fails the lower bounds below.
    auto cost = [](const QByteArray& line) {
        const qsizetype at = line.indexOf("(cost: ");
        return at < 0 ? -1.0 : line.mid(at + 7).split(' ').first().toDouble();
    };
    EXPECT_TRUE(lines[0].contains("step 1 - (cost: "));
    EXPECT_GE(cost(lines[0]), 0.05);
    // Each call restarts the measurement. Counted from startLogCostTime() this line would also
    // include the 60 ms sleep and exceed 0.05.
    EXPECT_LT(cost(lines[1]), 0.05);
    EXPECT_GE(cost(lines[1]), 0.0);

    log.stopLogCostTime(key);
    // Stopping the last timer removes the table itself.
    EXPECT_FALSE(QXLogController::hasCostTimerTable());
    EXPECT_FALSE(log.logWithKey_mask_format(key, 1, "stopped"));
}

TEST(LogController, ErrorLineForms) {
    // Lines carry colour in a private form, ESC[fg or ESC[bg with r,g,b and a semicolon, closed by
    // ESC[; and renderedLine() turns this into terminal codes or strips it.
    EXPECT_EQ(QXLogController::errorLine("open", QStringLiteral("no file")),
              QStringLiteral("╠═<open> \x1b[fg0,255,0;no file\x1b[;"));
    EXPECT_EQ(QXLogController::transferErrorLine(QStringLiteral("lost")),
              QStringLiteral("║ \x1b[bg255,0,0;lost\x1b[;"));
    // Written out: standard escapes on a terminal, none anywhere else.
    const QString line = QXLogController::errorLine("open", QStringLiteral("no file")) +
                         QXLogController::transferErrorLine(QStringLiteral("lost"));
    EXPECT_EQ(QXLogController::renderedLine(line, true),
              QStringLiteral("╠═<open> \x1b[38;2;0;255;0mno file\x1b[0m║ \x1b[48;2;255;0;0mlost\x1b[0m"));
    EXPECT_EQ(QXLogController::renderedLine(line, false), QStringLiteral("╠═<open> no file║ lost"));
    // A bracket without an escape before it is ordinary text and passes unchanged.
    EXPECT_EQ(QXLogController::renderedLine(QStringLiteral("plain [x]"), true), QStringLiteral("plain [x]"));
}

TEST(LogController, LinesFromManyThreadsStayWhole) {
    testkit::TempDir dir;
    ClockedLog log;
    log.setToConsole(false);
    log.setFileName_atPath(QStringLiteral("app"), folderOf(dir));
    QList<QThread*> threads;
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([&log, t] {
            for (int i = 0; i < 200; ++i) log.logWithMask_format(1, "thread %d line %d %s", t, i, "padding-padding");
        });
        threads.last()->start();
    }
    // QThread::create leaves ownership with the caller, and a thread may be deleted only after it
    // has finished. Joining all of them also makes the file complete before it is read.
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    const QList<QByteArray> lines = readAll(log.filePath()).split('\n');
    ASSERT_EQ(lines.size(), 801);  // the last split is empty
    for (qsizetype i = 0; i < 800; ++i) {
        // Lines of different threads may come in any order, so only the start and end of each are
        // checked. The \r remains because the split takes away just the \n.
        EXPECT_TRUE(lines[i].startsWith("[26/12/12 14:12:00:123] thread ")) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith("padding-padding\r")) << lines[i].toStdString();
    }
}
