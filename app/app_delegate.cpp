/*
 * Carries out the start-up work left once the main window is shown, and the quit that makes way
 * for an update. applicationDidFinishLaunching takes its steps in a fixed order and ends in
 * autoUpdateFlow, which hands this object to the shared updater as its delegate; the updater
 * answers through UpdateFileReady and the windowClosed actions. Two free functions compose and
 * publish the line that tells whether phones can connect.
 */
#include "app/app_delegate.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QThreadPool>
#include <cstdio>

#include "app/app_localized.h"
#include "app/settings/preference_controller.h"
#include "app/signature_controller.h"
#include "foundation/log/log_controller.h"
#include "foundation/paths/path_controller.h"
#include "phonelink/phone_connection_controller.h"

namespace skl::app {

using namespace skl::foundation;

skl::phonelink::PhoneLinkPreferences ApplicationPhoneLinkPreferences() {
    // The location is handed over as a function, so the preference is read when the phone link
    // asks for it and not while this value is built.
    return {[] { return PreferenceController::defaultVoiceFileLocation(); }};
}

QString PhoneListeningLine(uint16_t port, uint16_t wantedPort, DongleAccess dongle) {
    const QString dongleText = dongle == DongleAccess::PluggedIn      ? QStringLiteral("plugged in")
                               : dongle == DongleAccess::NotPluggedIn ? QStringLiteral("not plugged in")
                                                                      : QStringLiteral("unavailable (no HID access)");
    // Port 0 means that nothing was opened, so the text names wantedPort, the port that was tried.
    if (port == 0)
        return QStringLiteral(
                   "Not listening for phones: port %1 (Wi-Fi) could not be opened, another program may "
                   "hold it; dongle: %2")
            .arg(wantedPort)
            .arg(dongleText);
    return QStringLiteral("Listening for phones on port %1 (Wi-Fi); dongle: %2").arg(port).arg(dongleText);
}

void AnnouncePhoneListening(const QString& line) {
    std::fprintf(stderr, "skylatch: %s\n", qPrintable(line));
    // Pushes the line out at once even where standard error has been given a buffer, so a program
    // reading it through a pipe sees it without delay.
    std::fflush(stderr);
    QXLogController::sharedLogWithMask_format(1, line);
}

void StartCrashReporter() {
    QXLogController::sharedLogWithMask_format(1, "%s Crash reports are not collected", Q_FUNC_INFO);
}

uint32_t AppDelegate::logMask() {
    const QByteArray value = qgetenv("SKL_LOG_MASK").trimmed();
    bool ok = false;
    // Base 0 lets the prefix choose the base: 927 and 0x39f give the same mask. An unset, empty or
    // malformed value leaves ok false and falls back to kLogMask, whereas 0 is a valid number and
    // gives mask 0.
    const uint mask = value.toUInt(&ok, 0);
    return ok ? mask : kLogMask;
}

QString AppDelegate::updateFolder() {
    return QXPathController::documentsDirectory() + QStringLiteral("/Tarnwell/AutoUpdate");
}

void AppDelegate::applicationDidFinishLaunching() {
    StartCrashReporter();
    // Both hooks may be left unset, and calling an empty std::function throws
    // std::bad_function_call, hence the tests.
    if (initlaizeQXDictionaryTranslationController) initlaizeQXDictionaryTranslationController();
    if (registerPreferenceDefaults)
        registerPreferenceDefaults();
    else
        PreferenceController::setDefaultPreference();
    skl::phonelink::PhoneConnectionController::sharedSetSignatureDelegate(&SignatureController::sharedInstance());
    QXLogController& log = QXLogController::shareLogController();
    // Lines logged above this point, such as the crash reporter's, still went through the mask the
    // log had before.
    log.setMask(logMask());
    log.setToFile(false);
    log.setFileName_atPath(QStringLiteral("SkylatchMac"), QXPathController::documentsDirectory());
    log.logWithMask_format(1, "%s Log File Path:%s", Q_FUNC_INFO, qPrintable(QXPathController::documentsDirectory()));
    // A user-initiated activity that still lets the system sleep when idle.
    m_activeProcess =
        QXProcessActivity::beginActivityWithOptions_reason(kActivityOptions, QStringLiteral("ImportantProcess"));
    autoUpdateFlow();
}

void AppDelegate::autoUpdateFlow() {
    QXLogController::sharedLogWithMask_format(1, "%s Auto Update Flow", Q_FUNC_INFO);
    const QString folder = updateFolder();
    // mkpath creates missing parents as well, here Tarnwell along with AutoUpdate.
    if (!QDir(folder).exists()) QDir().mkpath(folder);
    // Uses the version that main sets on the application object, so that call has to come before
    // this one.
    const QString version = QXUpdateProc::productVersionFromShortVersion(QCoreApplication::applicationVersion());
    m_updateProc = QXUpdateProc::getSharedQXUpdateProc();
    // Set first, because updateWithDelegate takes nothing but the delegate and has to find
    // product, version and folder in the updater already.
    m_updateProc->setProductID_withProductVersion_withProductSaveDirectory(QString::fromLatin1(kUpdateProductID),
                                                                           version, folder);
    m_updateProc->updateWithDelegate(this);
}

void AppDelegate::UpdateFileReady(QXUpdateProc*) {
    // m_updateProc is null until autoUpdateFlow has run.
    if (m_updateProc) m_updateProc->showDefaultUpdateWindowWithProductName(AppLocalized(QStringLiteral("Skylatch")));
}

void AppDelegate::windowClosedCancelAction() {
    QXLogController::sharedLogWithMask_format(1, "%s", Q_FUNC_INFO);
}

void AppDelegate::windowClosedUpdateAction() {
    QXLogController::sharedLogWithMask_format(1, "%s", Q_FUNC_INFO);
    // Tell the desktop's other parts (a running installer) before quitting.
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/"), QStringLiteral("com.skylatch.Application"),
                                                     QStringLiteral("TerminateNotification"));
    signal << QStringLiteral("Skylatch");
    QDBusConnection::sessionBus().send(signal);
    // quit only asks the event loop to end; this function still returns to its caller, and the
    // process leaves when exec in main returns.
    QCoreApplication::quit();
}

}  // namespace skl::app
