// Skylatch: the phone's text, keys, signatures and pointer, typed into the
// application in front.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/app_delegate.h"
#include "app/application_services.h"
#include "app/main_window_controller.h"
#include "app/send_message_and_command_controller.h"
#include "app/settings/preference_controller.h"
#include "app/signature_controller.h"
#include "app/translation_page_adapter.h"
#include "app/voice/voice_input_dialogs.h"
#include "app/voice/voice_recognition_controller.h"
#include "app/voice_page_adapter.h"
#include "foundation/log/log_controller.h"
#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/translation_language_defaults.h"
#include "phonelink/phone_connection_controller.h"
#include "phonelink/transport/ble_dongle_controller.h"
#include "platform/keyevents/xtest_key_event_poster.h"
#include "platform/workspace/x11_workspace.h"

using namespace skl::app;

using namespace skl::dictionary;

using namespace skl::foundation;

namespace {

// Without a display the windows are drawn off screen; the phone link and
// the services run all the same.
bool ChooseHeadlessWhenThereIsNoDisplay() {
    // getenv gives null only for an unset variable, so DISPLAY set to an empty text still counts
    // as a display.
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreenChosen =
        platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0);
    // A platform the user named that is neither offscreen nor minimal is left alone, even without
    // a display: the function then returns false and Qt tries that platform.
    if (noDisplay && (!platform || offscreenChosen)) {
        if (!platform) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::fprintf(stderr,
                     "skylatch: no display; running headless (phone link and services live, windows off screen, "
                     "keystrokes not posted)\n");
        return true;
    }
    return false;
}

// Headless: keystrokes are logged instead of posted.
class LoggingKeyEventPoster : public skl::platform::KeyEventPoster {
public:
    // Returns false to tell the caller that no key was posted.
    bool postKeystroke(uint16_t key, uint64_t modifiers) override {
        QXLogController::sharedLogWithMask_format(1, "Keystroke %u modifiers 0x%llx (not posted: no display)",
                                                  unsigned(key), static_cast<unsigned long long>(modifiers));
        return false;
    }
};

}  // namespace

// Builds the parts from the bottom up: services, key poster and workspace, injector, hub, window,
// then the delegate. The order also matters at the end, since locals are destroyed in reverse:
// controller and delegate go first, while the injector, poster and workspace they reach through
// plain pointers still exist.
int main(int argc, char** argv) {
    // Comes before QApplication, which loads its platform plugin while it is constructed and would
    // not notice the variable later.
    const bool headless = ChooseHeadlessWhenThereIsNoDisplay();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    QCoreApplication::setApplicationName(QStringLiteral("skylatch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKL_APP_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Skylatch"));
    // Hiding or closing windows must not end the program, as the phone link keeps working without
    // them; it ends through explicit quit calls such as the one in closeButtonClicked.
    QApplication::setQuitOnLastWindowClosed(false);
    QXLogController::shareLogController();
    WireApplicationServices();

    // The XTest poster and the X11 workspace are opened only on the xcb platform. Under a native
    // Wayland session, as when headless, both pointers stay null here.
    const bool onX11 = !headless && QGuiApplication::platformName() == QLatin1String("xcb");
    std::unique_ptr<skl::platform::KeyEventPoster> poster;
    std::unique_ptr<skl::platform::Workspace> workspace;
    if (onX11) {
        poster = skl::platform::XTestKeyEventPoster::open();
        workspace = skl::platform::X11Workspace::open();
    }
    // Also covers an open that gave null on X11. After these two lines both pointers are set, so
    // the code below uses them without a test.
    if (!poster) poster = std::make_unique<LoggingKeyEventPoster>();
    if (!workspace) workspace = std::make_unique<skl::platform::FakeWorkspace>();

    SendMessageAndCommandController injector({poster.get(), {}, {}});
    QXDictionaryTranslationController& dictionary = QXDictionaryTranslationController::sharedInstance();
    DictionaryTranslationLanguageDefaults dictionaryDefaults(dictionary);
    // Captures dictionaryDefaults by reference. The delegate keeps a copy of this function, which
    // is sound because it is declared later and so destroyed earlier.
    const auto registerDefaults = [&dictionaryDefaults] {
        PreferenceController::setDefaultPreference(PreferenceController::Environment::current(&dictionaryDefaults));
    };
    // The defaults have to be there before the hub and the window read preferences.
    // applicationDidFinishLaunching registers them a second time through its hook.
    registerDefaults();

    auto& hub = skl::phonelink::PhoneConnectionController::sharedInstance(ApplicationPhoneLinkPreferences());
    // Connects the dongle to the hub before the hub's connection state is read for the
    // announcement below.
    skl::phonelink::BLEDongleController::sharedSetDelegate(&hub.dongleLink());

    MainWindowController::Environment environment;
    environment.hub = &hub;
    environment.signature = &SignatureController::sharedInstance();
    environment.injector = &injector;
    environment.workspace = workspace.get();
    environment.translationPage = std::make_unique<TranslationPageAdapter>(dictionary);
    environment.voicePage = std::make_unique<VoicePageAdapter>(
        VoiceRecognitionController::sharedInstance(), VoiceInputDialogs::shared(),
        [] { skl::phonelink::PhoneConnectionController::sharedCancelCurrentFileTransferFlow(); });
    // The move hands both page adapters to the controller; environment must not be used after this
    // line.
    MainWindowController controller(std::move(environment));
    // Places the window and connects it to the hub, so it comes before show: the window then
    // appears at its stored position at once.
    controller.awakeFromNib();
    controller.mainWindow()->show();

    AppDelegate delegate(&controller);
    delegate.registerPreferenceDefaults = registerDefaults;
    delegate.initlaizeQXDictionaryTranslationController = [&dictionary] { InitializeDictionaryComponent(dictionary); };
    // Both hooks are set by now; set later, they would miss their single use.
    delegate.applicationDidFinishLaunching();

    // The one line that tells the user the phone can connect now.
    const skl::phonelink::BLEDongleController* dongle = skl::phonelink::BLEDongleController::sharedInstance();
    // Without a dongle controller the answer is Unavailable, whatever state the hub reports.
    const DongleAccess dongleAccess = dongle == nullptr ? DongleAccess::Unavailable
                                      : hub.connectionState() == skl::phonelink::ConnectionState::NoDongle
                                          ? DongleAccess::NotPluggedIn
                                          : DongleAccess::PluggedIn;
    AnnouncePhoneListening(PhoneListeningLine(hub.tcpLink().facade().serverPort(),
                                              skl::phonelink::PhoneConnectionController::kPhonePort, dongleAccess));
    return app.exec();
}
