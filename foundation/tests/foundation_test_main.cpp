/*
 * Starts the foundation tests in a private temporary folder. main() creates the folder, points the
 * home and XDG variables below it, and only then creates the application object, because Qt may
 * look up its platform and paths from that moment. The same program also serves as its own child:
 * runTestChild() starts it with a --settings- argument, and main() then goes to runChild() instead
 * of Google Test. This lets a test write settings in one process and check them in another.
 */
#include "foundation/settings/settings_controller.h"
#include "foundation/tests/foundation_test_env.h"

#include <QCoreApplication>
#ifndef SKL_FOUNDATION_TESTS_CORE_ONLY
#include <QGuiApplication>
#endif
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace skl::foundation;

namespace {

// Set by main() before a test runs; empty until then.
QString g_root;

// Child processes of the tests: write or read settings in a fresh process.
int runChild(int argc, char** argv) {
    // main() calls this only with at least one argument, so argv[1] exists.
    const QString mode = QString::fromUtf8(argv[1]);
    if (mode == QLatin1String("--settings-write") && argc == 3) {
        QXSettingsController store(QString::fromUtf8(argv[2]));
        store.setIntegerValue_withKey(42, QStringLiteral("count"));
        store.setStringValue_withKey(QStringLiteral("héllo"), QStringLiteral("text"));
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end.
        store.setDataValue_withKey(QByteArray("\x00\x01\xff", 3), QStringLiteral("bytes"));
        store.setArrayValue_withKey({QStringLiteral("a"), 2}, QStringLiteral("list"));
        store.setNumberValue_withKey(2.5, QStringLiteral("ratio"));
        return 0;
    }
    if (mode == QLatin1String("--settings-check") && argc == 3) {
        QXSettingsController store(QString::fromUtf8(argv[2]));
        // Must match the values written above. The type check on "ratio" demands that 2.5 comes
        // back as a double, not as text that merely converts to one.
        const bool ok = store.integerValueWithKey(QStringLiteral("count")) == 42 &&
                        store.stringValueWithKey(QStringLiteral("text")) == QStringLiteral("héllo") &&
                        store.dataValueWithKey(QStringLiteral("bytes")) == QByteArray("\x00\x01\xff", 3) &&
                        store.arrayValueWithKey(QStringLiteral("list")).toList().size() == 2 &&
                        store.numberValueWithKey(QStringLiteral("ratio")).typeId() == QMetaType::Double;
        // Exit code 3 means that values differ; 2, below, means an unknown mode or a wrong number
        // of arguments.
        return ok ? 0 : 3;
    }
    return 2;
}

}  // namespace

QString foundationTestRoot() {
    return g_root;
}

int runTestChild(const QStringList& arguments) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(10000)) return -1;
    // A crash gives -1, like a timeout, so neither can pass for an exit code of the child.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

int main(int argc, char** argv) {
    // The folder is deleted when main() returns. A child process comes through here too and gets a
    // folder of its own, so it has to be told by argument where the parent's settings are.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/skl-foundation-XXXXXX"));
    if (!root.isValid()) return 1;
    g_root = root.path();
    const QByteArray base = g_root.toUtf8();
    for (const char* dir : {"home", "config", "cache", "data", "runtime"}) QDir(g_root).mkpath(QString::fromUtf8(dir));
    // The XDG rules demand a runtime folder that only its owner can access, and Qt checks this.
    QFile::setPermissions(g_root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("HOME", (base + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
    // Lets the GUI application start on a machine without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // 11 is the length of "--settings-", so both modes match here.
    if (argc >= 2 && std::strncmp(argv[1], "--settings-", 11) == 0) {
        QCoreApplication app(argc, argv);
        return runChild(argc, argv);
    }

#ifdef SKL_FOUNDATION_TESTS_CORE_ONLY
    // The settings store's tests in the sanitizer build: Qt Core only.
    QCoreApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("SklTest"));
    QCoreApplication::setApplicationName(QStringLiteral("FoundationTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
