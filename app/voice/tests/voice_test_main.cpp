#include <gtest/gtest.h>

#include <QApplication>

#include "foundation/settings/preference_controller.h"
#include "testkit/private_env.h"

int main(int argc, char** argv) {
    testkit::UsePrivateEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("SklTest"));
    QCoreApplication::setApplicationName(QStringLiteral("VoiceTests"));
    PreferenceController::setDefaultPreference();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
