// Installing ffmpeg: only a working tool the user picked goes in place, with
// mode 0755; archives with paths that leave the extraction folder are refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

#include <zip.h>

#include "app/voice/ffmpeg_installer.h"
#include "app/voice/ffmpeg_request_window_controller.h"
#include "app/voice/tests/fake_dialogs.h"
#include "testkit/temp_dir.h"

using namespace skl::app;

namespace {

QString Path(const testkit::TempDir& dir, const char* name) {
    return QString::fromStdString(dir.file(name).string());
}

// An unreadable file gives an empty array, just as an empty file does, so callers that need the
// contents check for emptiness.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A zip archive of (name, bytes) entries, written with minizip.
bool MakeZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries) {
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        // Once a step fails, the short circuit skips the remaining zip calls, but the loop still
        // runs out and reaches zipClose. The entry name is passed on as given, which is how a test
        // can store a name such as "../escaped".
        ok = ok && zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first in the condition so that the archive is closed even when an entry has
    // failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

const QFileDevice::Permissions kMode0755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther;

// The owner, group and other bits (Qt's "user" bits left out).
QFileDevice::Permissions Mode(const QString& path) {
    // Qt's user bits describe the rights of whoever runs the test. Left in, they would make the
    // comparison with kMode0755 fail, as that names owner, group and other bits alone.
    return QFile::permissions(path) & ~QFileDevice::Permissions(0x0700);
}

// Uses the machine's own ffmpeg as the payload, because the installer runs what it is given and
// made-up bytes would not pass. Without ffmpeg on PATH the first assertion stops the test.
TEST(FFMpegInstall, PickedToolOrArchiveIsCheckedAndMadeExecutable) {
    testkit::TempDir dir("skl-ffmpeg");
    const QByteArray tool = ReadAll(QStandardPaths::findExecutable("ffmpeg"));
    ASSERT_FALSE(tool.isEmpty());

    // From an archive with the tool at its top level.
    const QString zip = Path(dir, "ffmpeg-build.zip");
    ASSERT_TRUE(MakeZip(zip, {{"README", "x"}, {"ffmpeg", tool}}));
    // The nested target folder is not made by the test, so the installer has to create it.
    FFMpegInstaller fromZip(Path(dir, "a/Tarnwell/Skylatch/ffmpeg"));
    ASSERT_TRUE(fromZip.installFromPickedFile(zip));
    EXPECT_EQ(Mode(fromZip.installPath()), kMode0755);
    EXPECT_TRUE(FFMpegInstaller::runsAsFFMpeg(fromZip.installPath()));
    EXPECT_FALSE(fromZip.installFromPickedFile(zip)) << "an installed tool is never replaced";

    // The tool itself, picked by name, without execute permission of its own.
    const QString plain = Path(dir, "ffmpeg");
    QFile out(plain);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(tool) == tool.size());
    out.close();
    // With 0600 on the source, the 0755 checked below has to come from the installer and not from
    // copied permissions.
    QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    FFMpegInstaller fromFile(Path(dir, "b/ffmpeg"));
    ASSERT_TRUE(fromFile.installFromPickedFile(plain));
    EXPECT_EQ(Mode(fromFile.installPath()), kMode0755);

    // Archives without a working tool at the top level, and other files.
    const struct {
        // The first refused archive holds a working tool in the wrong place, the second a file
        // with the right name that is only a shell script.
        const char* name;
        QList<QPair<QByteArray, QByteArray>> entries;
    } kRefused[] = {
        {"nested.zip", {{"bin/ffmpeg", tool}}},
        {"fake.zip", {{"ffmpeg", "#!/bin/sh\necho hello\n"}}},
    };
    for (const auto& c : kRefused) {
        const QString archive = Path(dir, c.name);
        ASSERT_TRUE(MakeZip(archive, c.entries));
        FFMpegInstaller installer(Path(dir, "c/ffmpeg"));
        EXPECT_FALSE(installer.installFromPickedFile(archive)) << c.name;
        // Both cases share one install path. A file left by the first would also make the second
        // fail for another reason, since an installed tool is not replaced.
        EXPECT_FALSE(QFile::exists(installer.installPath())) << c.name;
    }
    FFMpegInstaller other(Path(dir, "d/ffmpeg"));
    EXPECT_FALSE(other.installFromPickedFile(Path(dir, "ffmpeg-build.zip.txt")));
}

// Starting from the folder "out", "dir/../../escaped" goes down one level and up two, so it lands
// beside "out", exactly where "../escaped" does. One check for that file therefore covers both
// names.
TEST(FFMpegInstall, ArchiveEntriesLeavingTheFolderAreRefused) {
    testkit::TempDir dir("skl-ffmpeg-zip");
    const QString target = Path(dir, "out");
    const struct {
        const char* entry;
        bool safe;
    } kCases[] = {
        {"ffmpeg", true},         {"dir/ffmpeg", true}, {"../escaped", false}, {"dir/../../escaped", false},
        {"/tmp/absolute", false},
    };
    for (const auto& c : kCases) {
        const QString archive = Path(dir, "case.zip");
        QFile::remove(archive);
        // The harmless "first" precedes the entry under test. If names were checked while
        // extracting, "first" would already be on disk when the bad one is met, so the test
        // demands that all names are checked before anything is written.
        ASSERT_TRUE(MakeZip(archive, {{"first", "1"}, {c.entry, "payload"}}));
        QString error;
        EXPECT_EQ(FFMpegInstaller::extractZip(archive, target, &error), c.safe) << c.entry;
        EXPECT_FALSE(QFile::exists(Path(dir, "escaped"))) << c.entry;
        if (!c.safe) {
            EXPECT_FALSE(QFile::exists(QDir(target).filePath("first"))) << "nothing written for " << c.entry;
        }
        // An accepted case leaves "first" behind, which would fail the "nothing written" check of
        // a later refused one.
        QDir(target).removeRecursively();
    }
    // The null error pointer checks that a caller may do without the reason.
    EXPECT_FALSE(FFMpegInstaller::extractZip(Path(dir, "missing.zip"), target, nullptr));
}

// Keeps the results in order, so a test can check how often the guide reported as well as what.
struct GuideListener : FFMpegRequestWindowControllerDelegate {
    QList<bool> results;
    void requestWindowController_didClosedWithInstallSucceed(FFMpegRequestWindowController*, bool ok) override {
        results << ok;
    }
};

TEST(FFMpegGuide, DebianToolCountsAndCancelSaysNo) {
    FakeDialogs dialogs;
    GuideListener listener;
    FFMpegRequestWindowController guide(QString(), dialogs);
    guide.setDelegate(&listener);
    guide.showWindow();
    guide.cancelButtonClicked();
    EXPECT_EQ(listener.results, QList<bool>{false});
    EXPECT_FALSE(guide.firstStepWindow()->isVisible());

    guide.showWindow();
    // The same guide is used again after the cancel, and the tool found on PATH ends it with true
    // without any installation.
    guide.nextButtonClicked();  // Debian's ffmpeg is on PATH
    EXPECT_EQ(listener.results, (QList<bool>{false, true}));

    // A picked archive without a tool: the error alert, and NO.
    testkit::TempDir dir("skl-ffmpeg-guide");
    dialogs.fileToOpen = Path(dir, "empty.zip");
    ASSERT_TRUE(MakeZip(dialogs.fileToOpen, {{"readme", "nothing"}}));
    // The installer is replaced so that a wrongly accepted file would land in the temporary
    // folder.
    guide.setInstaller(FFMpegInstaller(Path(dir, "install/ffmpeg")));
    guide.setInstallButtonClicked();
    // The last result before this click was true, so a false here shows that the click reported
    // anew.
    EXPECT_EQ(listener.results.last(), false);
    EXPECT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.openedExtensions, (QStringList{"zip", QString()}));
}

// Runs the guide without and with a download address: the button and the package hint exclude each
// other.
TEST(FFMpegGuide, WithoutDownloadPageItNamesTheDistributionPackage) {
    FakeDialogs dialogs;
    for (const QString& address : {QString(), QStringLiteral("https://downloads.example/ffmpeg")}) {
        SCOPED_TRACE(address.toStdString());
        FFMpegRequestWindowController guide(address, dialogs);
        guide.showWindow();
        auto* download = guide.firstStepWindow()->findChild<QPushButton*>(QStringLiteral("downloadButton"));
        auto* hint = guide.firstStepWindow()->findChild<QLabel*>(QStringLiteral("packageHint"));
        ASSERT_NE(download, nullptr);
        EXPECT_EQ(download->isVisible(), !address.isEmpty());
        // The hint is not merely hidden when there is an address, it does not exist, hence the
        // null check before its text is read.
        EXPECT_EQ(hint != nullptr, address.isEmpty());
        if (hint) {
            EXPECT_TRUE(hint->isVisible());
            EXPECT_TRUE(hint->text().contains(QStringLiteral("apt install ffmpeg"))) << hint->text().toStdString();
        }
        guide.cancelButtonClicked();
    }
}

}  // namespace
