/*
 * Sets up a complete main window for a test with recorders and fakes at its edges, so that phone
 * packages go in at one end and their effects can be read at the other. Bytes enter as HID reports
 * through the fake device manager, pass the dongle controller and the hub's dongle link, and show
 * up as strokes, page events or list entries. SetUp builds from the hub outward to the window, and
 * TearDown goes back from the window to the facade, because the later objects hold plain pointers
 * into the earlier ones. The raw pointers beside the owners look into objects already moved away
 * and are good only while their new owner lives.
 */
#pragma once

#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <memory>

#include "app/app_delegate.h"
#include "app/app_localized.h"
#include "app/main_window_controller.h"
#include "app/send_message_and_command_controller.h"
#include "app/settings/preference_controller.h"
#include "app/signature_controller.h"
#include "app/tests/app_test_env.h"
#include "phonelink/phone_connection_controller.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/transport/ble_dongle_controller.h"
#include "platform/hid/fake_hid_device_manager.h"
#include "platform/keyevents/key_event_poster.h"
#include "platform/workspace/workspace.h"
#include "testkit/phone_client.h"
#include "testkit/qt_event_loop.h"

using namespace skl::app;

namespace apptest {

using F = skl::protocol::SKLProtocolMessageDataFactory;
using skl::platform::KeyModifier::kCommand;
using skl::platform::KeyModifier::kCommandAlternate;
using skl::platform::KeyModifier::kNone;
namespace VirtualKey = skl::platform::VirtualKey;

// Keystrokes with the time they were posted.
class TimedPoster : public skl::platform::KeyEventPoster {
public:
    struct Stroke {
        uint16_t key;
        uint64_t modifiers;
        qint64 atMs;
        QString clipboardText;  // what the clipboard held then
    };
    QElapsedTimer clock;
    std::vector<Stroke> strokes;
    TimedPoster() { clock.start(); }
    bool postKeystroke(uint16_t key, uint64_t modifiers) override {
        // The clipboard is read at the moment of posting, because the next paste replaces its
        // text; a test can so match each stroke with the text it would have inserted.
        strokes.push_back({key, modifiers, clock.elapsed(), QGuiApplication::clipboard()->text()});
        return true;
    }
    // Drops time and clipboard text, so that a test can compare the whole sequence with a plain
    // list of key and modifier pairs.
    std::vector<std::pair<uint16_t, uint64_t>> keys() const {
        std::vector<std::pair<uint16_t, uint64_t>> out;
        for (const auto& s : strokes) out.emplace_back(s.key, s.modifiers);
        return out;
    }
};

// The voice page as the main window sees it, recording what it is told.
class RecordingVoicePage : public VoiceInputPage {
public:
    RecordingVoicePage() : m_view(new QWidget) {}
    // A parent widget that took the view may have deleted it already. The QPointer is null then,
    // and deleting null does nothing, so the view is not freed twice.
    ~RecordingVoicePage() override { delete m_view.data(); }
    QWidget* view() override { return m_view; }
    bool isFFMpegInstalled() const override { return ffmpegInstalled; }
    // Each call adds one string, so comparing the list checks order and arguments together; a
    // half-done transfer reads "progress 0.5".
    void startFileTransferingFlowWithFileName(const QString& name) override { events << "start " + name; }
    void stopFileTransferingFlow() override { events << "stop"; }
    void failFileTransferingFlow(const QString&) override { events << "failed"; }
    void updateVoiceFileProgress(double p) override { events << QStringLiteral("progress %1").arg(p); }
    void processVoiceFileWithPath_language(const QString& path, int64_t language) override {
        events << QStringLiteral("file %1 %2").arg(path).arg(language);
    }
    void requestInstallFFMpeg() override { events << "install"; }
    bool ffmpegInstalled = true;
    QStringList events;

private:
    QPointer<QWidget> m_view;
};

// The application's main window on a hub of its own (server on a free
// port), a fake dongle, a timed key recorder, the real (offscreen)
// clipboard and a fake workspace.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::QtApp();
        InstallApplicationTexts();
        PreferenceController::setDefaultPreference();
        PreferenceController::setConvertSpecialSymbol(false);
        facade = std::make_unique<skl::phonelink::SKLSocketConnectionController>();
        // Port 0 leaves the choice of port to the system, so two test runs at once do not compete
        // for one.
        hub =
            std::make_unique<skl::phonelink::PhoneConnectionController>(*facade, 0, ApplicationPhoneLinkPreferences());
        auto manager = std::make_unique<skl::platform::FakeHidDeviceManager>();
        // Taken before the move, because init takes over the manager; it is good only while the
        // dongle lives.
        hid = manager.get();
        dongle = skl::phonelink::BLEDongleController::init(std::move(manager));
        // A failed assertion here leaves SetUp early and skips the test body, but TearDown still
        // runs; resetting the pointers that are still null is harmless.
        ASSERT_TRUE(dongle);
        dongle->setDelegate(&hub->dongleLink());
        injector = std::make_unique<SendMessageAndCommandController>(
            SendMessageAndCommandController::Environment{&poster, {}, {}});
        signature = std::make_unique<SignatureController>([this](const QUrl& url) {
            openedUrls << url.toString();
            return true;
        });
        hub->setSignatureDelegate(signature.get());

        MainWindowController::Environment environment;
        environment.hub = hub.get();
        environment.signature = signature.get();
        environment.injector = injector.get();
        environment.workspace = &workspace;
        auto voice = std::make_unique<RecordingVoicePage>();
        voicePage = voice.get();
        environment.voicePage = std::move(voice);
        auto translation = std::make_unique<PlaceholderTranslationPage>(QStringLiteral("translation"));
        translationPage = translation.get();
        environment.translationPage = std::move(translation);
        // The alert is not answered here. Its callback is kept, so a test plays the user by
        // calling pendingAlert when it wants; a second alert replaces the callback of the first,
        // while both texts stay in the list.
        environment.showAlert = [this](QWidget*, const AlertRequest& request) {
            alerts << request.informativeText;
            pendingAlert = request.done;
        };
        // Reads the member at each call, so a test can change the screens after the window is
        // built.
        environment.screenFrames = [this] { return screens; };
        environment.preferences.applyLaunchAtLogin = [this](bool on) { loginItemCalls << on; };
        controller = std::make_unique<MainWindowController>(std::move(environment));
        controller->awakeFromNib();
    }
    // The window goes first, as it was given plain pointers to the hub, signature and injector.
    // The dongle goes before the hub whose link is its delegate, and the hub before the facade it
    // was given by reference.
    void TearDown() override {
        controller.reset();
        dongle.reset();
        hub.reset();
        facade.reset();
        testkit::SpinFor(5);
    }

    void SendOverDongle(const skl::protocol::ByteData& package) {
        for (const auto& report : testkit::HidReports(package, 21, true)) hid->feedReport(report);
    }
    void SendText(const std::string& text) {
        SendOverDongle(F::messageDataWithOriginalString_originalStringCategoryType(text, 4));
    }
    bool WaitForKeystrokes(size_t count, int timeoutMs = 3000) {
        // More strokes than asked for also end the wait, so a test that needs an exact number has
        // to check it afterwards.
        return testkit::WaitUntil([&] { return poster.strokes.size() >= count; }, timeoutMs);
    }

    TimedPoster poster;
    skl::platform::FakeWorkspace workspace;
    QList<QRect> screens{QRect(0, 0, 1280, 800)};
    QStringList alerts;
    std::function<void(int)> pendingAlert;
    QStringList openedUrls;
    QList<bool> loginItemCalls;
    std::unique_ptr<skl::phonelink::SKLSocketConnectionController> facade;
    std::unique_ptr<skl::phonelink::PhoneConnectionController> hub;
    skl::platform::FakeHidDeviceManager* hid = nullptr;
    std::unique_ptr<skl::phonelink::BLEDongleController> dongle;
    std::unique_ptr<SendMessageAndCommandController> injector;
    std::unique_ptr<SignatureController> signature;
    RecordingVoicePage* voicePage = nullptr;
    PlaceholderTranslationPage* translationPage = nullptr;
    std::unique_ptr<MainWindowController> controller;
};

}  // namespace apptest
