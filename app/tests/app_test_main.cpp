#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "testkit/private_home.h"

#include <cstdlib>
#include <cstring>

#include "app_test_env.h"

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
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/skl-app-XXXXXX"));
    if (!root.isValid()) return 1;
    g_root = root.path();
    testkit::UsePrivateHome(g_root);
    QDir(g_root).mkpath(QStringLiteral("screenshots"));
    const QByteArray base = g_root.toUtf8();
    // The X client modes of the Xvfb test keep the platform they are given.
    const bool xChild = argc >= 2 && std::strncmp(argv[1], "--x-", 4) == 0;
    if (!xChild) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Screenshots go here unless the caller wants to keep them elsewhere.
    if (!std::getenv("SKL_SCREENSHOT_DIR")) setenv("SKL_SCREENSHOT_DIR", (base + "/screenshots").constData(), 1);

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
