#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "testkit/private_env.h"

#include <cstdlib>
#include <cstring>

#include "app/tests/app_test_env.h"

namespace {
QString g_root;
}

namespace apptest {
int RunReceiver();
int RunApplicationSide();
}  // namespace apptest

QString appTestRoot() {
    return g_root;
}

int main(int argc, char** argv) {
    // The X client modes of the Xvfb test keep the platform they are given.
    const bool xChild = argc >= 2 && std::strncmp(argv[1], "--x-", 4) == 0;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    g_root = testkit::UsePrivateEnvironment();
    if (xChild) qputenv("QT_QPA_PLATFORM", platform);
    QDir(g_root).mkpath(QStringLiteral("screenshots"));
    // Screenshots go here unless the caller wants to keep them elsewhere.
    if (!std::getenv("SKL_SCREENSHOT_DIR"))
        setenv("SKL_SCREENSHOT_DIR", QFile::encodeName(g_root + QStringLiteral("/screenshots")).constData(), 1);

    QApplication app(argc, argv);
    if (xChild) {
        const QByteArray mode(argv[1]);
        if (mode == "--x-receiver") return apptest::RunReceiver();
        if (mode == "--x-application") return apptest::RunApplicationSide();
        return 2;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("SklTest"));
    QCoreApplication::setApplicationName(QStringLiteral("AppTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
