#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "foundation/operation/threads_and_timers.h"

#include "app/update_proc.h"
#include "phonelink/phone_link_preferences.h"

namespace skl::app {

class MainWindowController;

// The line the application prints once the phone link is up: the port phones
// reach over Wi-Fi (0: it could not be opened) and the dongle's state.
enum class DongleAccess { Unavailable, NotPluggedIn, PluggedIn };
QString PhoneListeningLine(uint16_t port, uint16_t wantedPort, DongleAccess dongle);
// Writes the line on standard error and in the log.
void AnnouncePhoneListening(const QString& line);

// The application's start-up steps after the main window is up: crash
// reports, language services, preference defaults, the signature listener,
// the log, the process activity and the update check; and the quit for an update.
class AppDelegate : public QXUpdateProcDelegate {
public:
    static constexpr const char* kUpdateProductID = "SKLMAC";
    static constexpr uint32_t kLogMask = 919;
    // The log's mask: kLogMask, or the number in SKL_LOG_MASK (decimal or
    // 0x-hexadecimal; e.g. 927 adds the debug lines, which show the phone's text).
    static uint32_t logMask();
    static constexpr uint64_t kActivityOptions =
        skl::foundation::QXProcessActivity::kUserInitiatedAllowingIdleSystemSleep;

    explicit AppDelegate(MainWindowController* mainWindowController) : m_mainWindowController(mainWindowController) {}

    // Configures the dictionary component (set by the language services).
    std::function<void()> initlaizeQXDictionaryTranslationController;
    // Registers the preference defaults (with the dictionary component's).
    std::function<void()> registerPreferenceDefaults;

    void applicationDidFinishLaunching();
    void autoUpdateFlow();
    // <documents>/Tarnwell/AutoUpdate.
    static QString updateFolder();

    void UpdateFileReady(QXUpdateProc* sender) override;
    void windowClosedCancelAction() override;
    void windowClosedUpdateAction() override;

    QXUpdateProc* updateProc() const { return m_updateProc; }
    // The activity begun at launch, held for the life of the process.
    const std::shared_ptr<skl::foundation::QXProcessActivity::Token>& activeProcess() const { return m_activeProcess; }

private:
    MainWindowController* m_mainWindowController;
    QXUpdateProc* m_updateProc = nullptr;
    std::shared_ptr<skl::foundation::QXProcessActivity::Token> m_activeProcess;
};

// The preferences the phone link reads, from the application's settings.
skl::phonelink::PhoneLinkPreferences ApplicationPhoneLinkPreferences();

// The crash-report client: a stand-in that only notes that crash reports
// are not collected.
void StartCrashReporter();

}  // namespace skl::app
