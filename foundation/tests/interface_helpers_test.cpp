/*
 * Checks the colour, font, file and free-space helpers by their results. The file test is one
 * chain: it builds a small tree, measures it, copies it, moves the copy and empties it, so a step
 * that changes the disk is asserted because the next one needs its result. One QXError travels
 * through the whole chain and must still be null when the failing calls begin.
 */
#include "foundation/interface/interface_helpers.h"

#include "testkit/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace skl::foundation;

TEST(InterfaceHelpers, Colours) {
    // A leading # decides validity. Of the hex number after it only the low 24 bits count and
    // alpha is forced opaque: #80FF0000 loses its 80, #12zz stops at the first z and gives 000012,
    // and a second # is passed over.
    struct Case {
        const char* text;
        bool valid;
        QRgb rgb;
    } cases[] = {{"FF0000", false, 0},        {"#00FF00", true, 0xFF00FF00},
                 {"#", true, 0xFF000000},     {"#80FF0000", true, 0xFFFF0000},
                 {"#12zz", true, 0xFF000012}, {"#0#000FF", true, 0xFF0000FF}};
    for (const Case& c : cases) {
        const QColor color = QXInterface::colorWithHexString(QString::fromLatin1(c.text));
        EXPECT_EQ(color.isValid(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(color.rgba(), c.rgb) << c.text;
        }
    }
    EXPECT_NEAR(QXInterface::systemFontOfPixel(10.46).pointSizeF(), 20.0, 1e-9);
}

TEST(InterfaceHelpers, FileOperations) {
    testkit::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    QXError error;
    ASSERT_TRUE(QXFileManager::createDirectoryAtPath_error(root + QStringLiteral("/a/b/c"), &error));
    dir.write("a/b/c/one.txt", "12345");
    dir.write("a/two.txt", "123");
    EXPECT_EQ(QXFileManager::folderSize(root + QStringLiteral("/a/b/c")), 5u);
    // 5 + 3 = 8 bytes of files shows that the sum descends into subfolders. It is a lower bound,
    // so b and c may count for something themselves.
    EXPECT_GE(QXFileManager::folderSize(root + QStringLiteral("/a")), 8u);
    EXPECT_EQ(QXFileManager::folderSize(root + QStringLiteral("/missing")), 0u);

    ASSERT_TRUE(QXFileManager::copyItemAtPath_toPath_error(root + QStringLiteral("/a"), root + QStringLiteral("/copy"),
                                                           &error));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/copy/b/c/one.txt")));
    ASSERT_TRUE(QXFileManager::moveItemAtPath_toPath_error(root + QStringLiteral("/copy"),
                                                           root + QStringLiteral("/moved"), &error));
    ASSERT_TRUE(QXFileManager::removeContentsAtPath_error(root + QStringLiteral("/moved"), &error));
    EXPECT_TRUE(QDir(root + QStringLiteral("/moved")).isEmpty());
    EXPECT_TRUE(QDir(root + QStringLiteral("/moved")).exists());
    EXPECT_TRUE(QXFileManager::removeContentsAtPath_error(root + QStringLiteral("/moved"), &error));  // empty: fine
    EXPECT_TRUE(error.isNull());

    // Failures fill the error once; a second failure keeps the first error.
    EXPECT_FALSE(QXFileManager::removeItemAtPath_error(root + QStringLiteral("/nothing"), &error));
    // Copied because the next failing call is handed the same object and must leave it equal to
    // this.
    const QXError first = error;
    EXPECT_EQ(first.domain(), QStringLiteral("NSFileManager"));
    EXPECT_EQ(first.code(), 1);
    EXPECT_EQ(first.localizedFailureReason(), QStringLiteral("Operation Failed"));
    EXPECT_FALSE(QXFileManager::removeContentsAtPath_error(root + QStringLiteral("/nothing"), &error));
    EXPECT_EQ(error, first);
    // Without an error object the return value alone reports the failure.
    EXPECT_FALSE(QXFileManager::removeItemAtPath_error(root + QStringLiteral("/nothing"), nullptr));
}

TEST(InterfaceHelpers, FreeSpaceWalksUpToAnExistingFolder) {
    testkit::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    const quint64 here = QXFileManager::diskFreeSizeWithPath(root);
    EXPECT_GT(here, 0u);
    EXPECT_GT(QXFileManager::diskFreeSizeWithPath(root + QStringLiteral("/not/yet/there.txt")), 0u);
    // Relative paths that name nothing end at the current folder's file system.
    EXPECT_GT(QXFileManager::diskFreeSizeWithPath(QStringLiteral("no-such-dir/deeper")), 0u);
    EXPECT_GT(QXFileManager::diskFreeSizeWithPath(QStringLiteral("..")), 0u);
    // An empty path gives 0 and does not fall back to the current folder, unlike the relative
    // paths above.
    EXPECT_EQ(QXFileManager::diskFreeSizeWithPath(QString()), 0u);
    EXPECT_TRUE(QXFileManager::hasEnoughDiskSpaceWithSize(1));
    EXPECT_FALSE(QXFileManager::hasEnoughDiskSpaceWithSize(std::numeric_limits<quint64>::max()));
}
