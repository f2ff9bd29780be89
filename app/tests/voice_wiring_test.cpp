// The voice-note page inside the main window: a transfer from the phone
// shows it, and its recognition and editing reports set the work state.
#include <QTabWidget>
#include "app/voice/voice_input_dialogs.h"
#include "app/voice/voice_recognition_controller.h"

#include "app/tests/app_fixture.h"
#include "app/voice_page_adapter.h"

using namespace skl::app;

namespace apptest {
namespace {

// Dialogs that answer without asking anyone.
class SilentDialogs : public VoiceInputDialogs {
public:
    // An empty path means that no file was chosen.
    QString openFile(QWidget*, const QString&, const QStringList&, QWidget*) override { return {}; }
    bool askWithAccessory(QWidget*, const QString&, QWidget*) override { return false; }
    void alert(QWidget*, const QString&, const QString&) override {}
    QString saveFile(QWidget*, const QString&) override { return {}; }
};

// Checks both directions: connection events change the page and the work state, and the page's own
// reports change the work state through the adapter. The dialogs object is declared before the
// controller that ends up owning the adapter, so it outlives both.
TEST(VoiceWiring, TransferShowsThePageAndReportsSetTheWorkState) {
    PreferenceController::setDefaultPreference();
    SilentDialogs dialogs;
    int cancels = 0;
    auto adapter = std::make_unique<VoicePageAdapter>(VoiceRecognitionController::sharedInstance(), dialogs,
                                                      [&cancels] { ++cancels; });
    // Taken before the adapter is moved away; it is the test's only way to send reports as the
    // page would.
    VoicePageAdapter* voice = adapter.get();
    MainWindowController::Environment environment;
    environment.voicePage = std::move(adapter);
    // Keeps a modal alert from stopping the test.
    environment.showAlert = [](QWidget*, const AlertRequest&) {};
    MainWindowController controller(std::move(environment));
    controller.awakeFromNib();

    // The start of a transfer is enough to switch pages; no file data is needed. The null argument
    // means that the handler must not rely on a connection object here.
    controller.connectionController_startTransferFileWithName(nullptr, QStringLiteral("note.m4a"));
    EXPECT_EQ(controller.currentWorkState(), WorkState::ReceivingVoiceFile);
    EXPECT_EQ(controller.currentDisplayedViewController(), voice->page());
    EXPECT_EQ(controller.mainWindow()->size(), QSize(400, 500));
    SaveScreenshot(controller.mainWindow()->grab().toImage(), QStringLiteral("voice-page"));
    // Ending the transfer brings the state back to idle, which the reports below start from.
    controller.connectionControllerStopTransferFile(nullptr);
    EXPECT_EQ(controller.currentWorkState(), WorkState::Idle);

    // The reports follow the order of real use: recognition starts, its result is edited, then the
    // page is reset. Each must replace the state set by the one before.
    voice->voiceInputViewControllerStartVoiceRecognition(voice->page());
    EXPECT_EQ(controller.currentWorkState(), WorkState::RecognisingVoiceFile);
    voice->voiceInputViewControllerStartResultEditing(voice->page());
    EXPECT_EQ(controller.currentWorkState(), WorkState::EditingResult);
    voice->voiceInputViewControllerReset(voice->page());
    EXPECT_EQ(controller.currentWorkState(), WorkState::Idle);

    // The controller is idle here, yet the number sent to the phone also depends on the machine: 1
    // if FFmpeg is installed, 6 if not. The expectation asks the same function, so the test passes
    // on both.
    const uint64_t reported = controller.connectionControllerRequestCurrentWorkState(nullptr);
    EXPECT_EQ(reported, VoiceInputViewController::isFFMpegInstalled() ? 1u : 6u);
    ASSERT_NE(voice->preferencePage(), nullptr);
    // The adapter also supplies a preference page, which must be the third tab, index 2.
    EXPECT_EQ(controller.preferenceWindowController()->tabView()->widget(2), voice->preferencePage());
}

}  // namespace
}  // namespace apptest
