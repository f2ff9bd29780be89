// Typing into a real X client under Xvfb with the XTest poster: the phone's
// "Hi" ends on the X clipboard (xclip reads it) and in the text field of
// another program's window, pasted there by the posted Control-V.
//
// The test runs this program twice more as X clients (the child modes
// below): a receiver window with a text field, and the application side
// with the hub, a fake dongle and the XTest poster.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

#include "app/tests/app_fixture.h"
#include "platform/keyevents/xtest_key_event_poster.h"
#include "platform/workspace/x11_workspace.h"

using namespace skl::app;

namespace apptest {

// A window with a text field that has the keyboard focus; prints READY when
// shown and TEXT:<text> at every change.
int RunReceiver() {
    QLineEdit field;
    field.setGeometry(0, 0, 1280, 800);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("TEXT:%s\n", qPrintable(text));
        std::fflush(stdout);
    });
    // The clipboard holds something of the user's before the phone types.
    QGuiApplication::clipboard()->setText(QStringLiteral("before the paste"));
    field.show();
    field.activateWindow();
    field.setFocus();
    QTimer::singleShot(300, [&field] {
        field.activateWindow();
        std::printf("READY\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(15000, [] { QCoreApplication::quit(); });
    return QApplication::exec();
}

// The application side: the phone sends "Hi" over the fake dongle; the main
// window puts it on the clipboard and posts Control-V through XTest. Prints
// PASTED, then keeps the clipboard until its input closes.
int RunApplicationSide() {
    auto xtest = skl::platform::XTestKeyEventPoster::open();
    if (!xtest) {
        std::printf("NO-XTEST\n");
        return 3;
    }
    struct Counting : skl::platform::KeyEventPoster {
        skl::platform::KeyEventPoster* inner;
        int posted = 0;
        bool postKeystroke(uint16_t key, uint64_t modifiers) override {
            const bool ok = inner->postKeystroke(key, modifiers);
            posted += ok;
            return ok;
        }
    } poster;
    poster.inner = xtest.get();
    PreferenceController::setDefaultPreference();
    skl::phonelink::SKLSocketConnectionController facade;
    skl::phonelink::PhoneConnectionController hub(facade, 0, ApplicationPhoneLinkPreferences());
    auto manager = std::make_unique<skl::platform::FakeHidDeviceManager>();
    skl::platform::FakeHidDeviceManager* hid = manager.get();
    auto dongle = skl::phonelink::BLEDongleController::init(std::move(manager));
    dongle->setDelegate(&hub.dongleLink());
    SendMessageAndCommandController injector({&poster, {}, {}});
    auto workspace = skl::platform::X11Workspace::open();
    MainWindowController::Environment environment;
    environment.hub = &hub;
    environment.injector = &injector;
    environment.workspace = workspace.get();
    environment.showAlert = [](QWidget*, const AlertRequest&) {};
    MainWindowController controller(std::move(environment));
    controller.awakeFromNib();

    for (const auto& report :
         testkit::HidReports(F::messageDataWithOriginalString_originalStringCategoryType("Hi", 4), 21, true))
        hid->feedReport(report);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (poster.posted > 0) {
            std::printf("PASTED\n");
            std::fflush(stdout);
            poll.stop();
        }
    });
    poll.start(20);
    // Stay the clipboard's owner until the test is done with it.
    QTimer::singleShot(15000, [] { QCoreApplication::quit(); });
    return QApplication::exec();
}

namespace {

class Xvfb : public ::testing::Test {
protected:
    void SetUp() override {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
        m_server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        ASSERT_TRUE(m_server.waitForStarted(5000));
        ASSERT_TRUE(testkit::WaitUntil([&] { return m_server.canReadLine(); }, 5000)) << "no display number";
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine()).trimmed();
    }
    void TearDown() override {
        for (QProcess* p : {&m_receiver, &m_application, &m_server}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(1000);
        }
    }
    QProcessEnvironment XEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }
    void StartChild(QProcess& child, const QString& mode) {
        child.setProcessEnvironment(XEnvironment());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {mode});
        ASSERT_TRUE(child.waitForStarted(5000));
    }
    // Reads lines of the child until one starts with the prefix; returns it.
    QString WaitForLine(QProcess& child, const QString& prefix, QString* seen, int timeoutMs = 8000) {
        QString found;
        testkit::WaitUntil(
            [&] {
                while (child.canReadLine()) {
                    const QString line = QString::fromUtf8(child.readLine()).trimmed();
                    *seen += line + '\n';
                    if (line.startsWith(prefix)) found = line;
                }
                return !found.isEmpty() || child.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }

    QProcess m_server, m_receiver, m_application;
    QString m_display;
};

TEST_F(Xvfb, PhoneTextIsPastedIntoTheFrontWindow) {
    QString receiverLines, applicationLines;
    StartChild(m_receiver, QStringLiteral("--x-receiver"));
    ASSERT_FALSE(WaitForLine(m_receiver, "READY", &receiverLines).isEmpty()) << receiverLines.toStdString();
    StartChild(m_application, QStringLiteral("--x-application"));
    ASSERT_FALSE(WaitForLine(m_application, "PASTED", &applicationLines).isEmpty())
        << applicationLines.toStdString() << m_application.readAllStandardError().toStdString();

    QProcess xclip;
    xclip.setProcessEnvironment(XEnvironment());
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    ASSERT_TRUE(xclip.waitForFinished(5000));
    EXPECT_EQ(QString::fromUtf8(xclip.readAllStandardOutput()), QStringLiteral("Hi"));

    EXPECT_EQ(WaitForLine(m_receiver, "TEXT:Hi", &receiverLines), QStringLiteral("TEXT:Hi"))
        << receiverLines.toStdString() << m_receiver.readAllStandardError().toStdString();

    // Once pasted, the clipboard holds the user's content again.
    QString clipboard;
    EXPECT_TRUE(testkit::WaitUntil(
        [&] {
            QProcess reader;
            reader.setProcessEnvironment(XEnvironment());
            reader.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
            reader.waitForFinished(3000);
            clipboard = QString::fromUtf8(reader.readAllStandardOutput());
            return clipboard == QStringLiteral("before the paste");
        },
        5000))
        << clipboard.toStdString();
}

}  // namespace
}  // namespace apptest
