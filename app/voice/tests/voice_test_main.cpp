/*
 * Prepares the process before GoogleTest takes over: the private environment comes first, then the
 * application, the default preferences and a file log under the private root, which the
 * recognition tests read back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "app/settings/preference_controller.h"
#include "foundation/log/log_controller.h"
#include "testkit/private_env.h"

using namespace skl::app;

using namespace skl::foundation;

int main(int argc, char** argv) {
    const QString root = testkit::UsePrivateEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("SklTest"));
    QCoreApplication::setApplicationName(QStringLiteral("VoiceTests"));
    PreferenceController::setDefaultPreference();
    // Everything is logged to a file, so tests can check what never goes there.
    QXLogController& log = QXLogController::shareLogController();
    log.setFileName_atPath(QStringLiteral("voice"), QDir(root).filePath(QStringLiteral("log")));
    QDir().mkpath(QDir(root).filePath(QStringLiteral("log")));
    // All 32 bits are on, so a text missing from the file wasn't merely masked out.
    log.setMask(0xFFFFFFFF);
    log.setToFile(true);
    log.setToConsole(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
