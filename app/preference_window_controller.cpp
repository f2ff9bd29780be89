/*
 * Builds the preferences dialog and its pages and finds the addresses and manual they offer. The
 * check boxes, radio buttons and folder button write to the settings store at once, so the dialog
 * keeps a snapshot of the whole store: OK takes a new one, and Cancel puts the old one back and
 * reloads the pages. Launching at login is stored on the click but applied to the system on OK.
 * Callbacks in the environment supply phone facts and outside actions; the constructor fills in
 * defaults for several of them before it hands them to the pages.
 */
#include "app/preference_window_controller.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/app_localized.h"
#include "app/settings/preference_controller.h"
#include "app/settings/utility_controller.h"
#include "foundation/log/log_controller.h"
#include "foundation/support/support_controller.h"
#include "foundation/system/system_info_controller.h"

namespace skl::app {

using namespace skl::foundation;

namespace {

// WCAG relative luminance of a colour.
double Luminance(const QColor& color) {
    // Undoes the sRGB gamma for one channel in the range 0 to 1. The three weights add up to 1, so
    // white comes out as 1 and black as 0.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The state's colour, darkened until it reads on the window's background
// (a contrast of 4.5:1): the system green alone is too pale on light grey.
QColor ReadableOn(QColor color, const QColor& background) {
    // The background stays the same throughout, so its luminance is worked out once.
    const double back = Luminance(background);
    // The number of steps is limited, so the loop ends even where darkening does not reach the
    // wanted contrast.
    for (int i = 0; i < 20; ++i) {
        const double front = Luminance(color);
        // The lighter of the two goes on top, so the ratio is at least 1. Black on white gives
        // 1.05 / 0.05 = 21.
        const double contrast = (std::max(front, back) + 0.05) / (std::min(front, back) + 0.05);
        if (contrast >= 4.5) break;
        // A factor of 115 divides the brightness by 1.15, leaving about 87 percent of it after
        // each step.
        color = color.darker(115);
    }
    return color;
}

// Sets the text and its colour together. The background is taken from the label's own palette, so
// the contrast fits the theme in use.
void ShowConnectionState(QLabel* field, const QString& text, const QColor& color) {
    field->setText(text);
    // A changed copy has to be set back on the label; altering the copy alone has no effect.
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, ReadableOn(color, palette.color(QPalette::Window)));
    field->setPalette(palette);
}

// Shown in place of a page the environment does not supply. The label has no parent yet; the tab
// widget takes ownership when it is added.
QLabel* PlaceholderPage() {
    auto* label = new QLabel(AppLocalized(QStringLiteral("MLS_PageNotInBuild")));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// Read from the settings at each call. An empty value makes manualUrl return an invalid address,
// and the manual button then turns to the installed README.
QString DownloadServer() {
    return QXSettingsController::sharedInstance().stringValueWithKey(QStringLiteral("DownloadServer"));
}

// An empty address makes the General page show automatic updates as off and disabled.
QString UpdateFeedAddress() {
    return QXSettingsController::sharedInstance().stringValueWithKey(QStringLiteral("UpdateFeedAddress"));
}

QStringList SupportMailAddresses() {
    // A configured address replaces the built-in list entirely, and a value of nothing but spaces
    // counts as not configured.
    const QString configured =
        QXSettingsController::sharedInstance().stringValueWithKey(QStringLiteral("SupportMailAddress")).trimmed();
    if (!configured.isEmpty()) return {configured};
    QStringList addresses;
    // Otherwise the list comes from the support sources, trimmed and without blank entries. It may
    // end up empty, in which case the About page hides its support button.
    for (const QVariant& address : QXSupportSources::current().info.value(QStringLiteral("QXSupportEMails")).toList())
        if (!address.toString().trimmed().isEmpty()) addresses << address.toString().trimmed();
    return addresses;
}

QString InstalledManualPath() {
    // The candidates are tried in the order they are added: the folder relative to the program,
    // the system's documentation folder, then the source tree. The first and last exist only in
    // builds that define their macros.
    QStringList candidates;
#ifdef SKL_INSTALLED_DOC_DIR_FROM_BIN
    // applicationDirPath needs an application object, so this candidate is left out when there is
    // none.
    if (QCoreApplication::instance())
        candidates << QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                      QStringLiteral(SKL_INSTALLED_DOC_DIR_FROM_BIN) + QStringLiteral("/README.md"));
#endif
    candidates << QStringLiteral("/usr/share/doc/skylatch/README.md");
#ifdef SKL_SOURCE_README
    candidates << QStringLiteral(SKL_SOURCE_README);  // run from a build tree
#endif
    // isFile also turns down a folder of that name. If nothing matches, the null string tells the
    // caller that no manual is installed.
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile()) return path;
    return QString();
}

// --- General page ---

GeneralPreferenceViewController::GeneralPreferenceViewController(PhoneLinkFacts facts,
                                                                 std::function<QString(const QString&)> chooseFolder,
                                                                 QWidget* parent)
    : QWidget(parent), m_facts(std::move(facts)), m_chooseFolder(std::move(chooseFolder)) {
    auto* layout = new QVBoxLayout(this);
    auto* connectionStateBox = new QGroupBox(AppLocalized(QStringLiteral("MLS_SettingView_STATUS_TEXT")));
    m_connectionStatusTextField = new QLabel;
    (new QVBoxLayout(connectionStateBox))->addWidget(m_connectionStatusTextField);
    layout->addWidget(connectionStateBox);

    auto* fileLocationBox = new QGroupBox(AppLocalized(QStringLiteral("MLS_SettingView_VOICEPATH_TEXT")));
    auto* fileRow = new QHBoxLayout(fileLocationBox);
    m_voiceFilePathTextField = new QLineEdit;
    // The path can be changed only through the folder button, which also stores it.
    m_voiceFilePathTextField->setReadOnly(true);
    auto* change = new QPushButton(AppLocalized(QStringLiteral("MLS_Change")));
    fileRow->addWidget(m_voiceFilePathTextField);
    fileRow->addWidget(change);
    connect(change, &QPushButton::clicked, this, &GeneralPreferenceViewController::changeVoiceFilePathButtonClicked);
    layout->addWidget(fileLocationBox);

    auto* preferenceBox = new QGroupBox(AppLocalized(QStringLiteral("MLS_SettingView_Preference")));
    auto* preferenceColumn = new QVBoxLayout(preferenceBox);
    m_autoUpdateCheckBox = new QCheckBox(AppLocalized(QStringLiteral("MLS_AUTOUPDATE_TITLE_TEXT")));
    m_launchAtLognCheckBox = new QCheckBox(AppLocalized(QStringLiteral("MLS_SettingView_LaunchAtLogin")));
    preferenceColumn->addWidget(m_autoUpdateCheckBox);
    preferenceColumn->addWidget(m_launchAtLognCheckBox);
    // The clicked signal comes from the user's action and not from setChecked, so loading the page
    // does not write the settings back.
    connect(m_autoUpdateCheckBox, &QCheckBox::clicked, this, [](bool on) { PreferenceController::setAutoUpdate(on); });
    // This only stores the choice. The window applies it to the system when OK is pressed, so
    // Cancel has nothing to undo there.
    connect(m_launchAtLognCheckBox, &QCheckBox::clicked, this,
            [](bool on) { PreferenceController::setLaunchAtLogin(on); });
    layout->addWidget(preferenceBox);

    auto* minimizeBox = new QGroupBox(AppLocalized(QStringLiteral("MLS_SettingView_Minimize")));
    auto* minimizeRow = new QHBoxLayout(minimizeBox);
    m_iconMode = new QRadioButton(AppLocalized(QStringLiteral("MLS_MinimizeToIcon")));
    m_dockMode = new QRadioButton(AppLocalized(QStringLiteral("MLS_MinimizeToTaskbar")));
    minimizeRow->addWidget(m_iconMode);
    minimizeRow->addWidget(m_dockMode);
    // The stored mode is 0 for the icon and 1 for the taskbar. When loading, 1 selects the taskbar
    // button and every other value the icon button.
    connect(m_iconMode, &QRadioButton::clicked, this, [] { PreferenceController::setMinimizeMode(0); });
    connect(m_dockMode, &QRadioButton::clicked, this, [] { PreferenceController::setMinimizeMode(1); });
    layout->addWidget(minimizeBox);
    // Has to come last, because it fills widgets created above.
    loadSettingFromPreference();
}

void GeneralPreferenceViewController::loadSettingFromPreference() {
    m_voiceFilePathTextField->setText(PreferenceController::defaultVoiceFileLocation());
    // The colour callback is called without a check of its own, so whoever supplies the text
    // callback must supply the colour too. Without them the label keeps what it shows.
    if (m_facts.connectionStateString)
        ShowConnectionState(m_connectionStatusTextField, m_facts.connectionStateString(),
                            m_facts.connectionStateStringColor());
    // Without an update address there is nothing to check: the box shows
    // off and cannot be switched on (the stored choice is kept for a feed).
    const bool haveFeed = !UpdateFeedAddress().isEmpty();
    m_autoUpdateCheckBox->setEnabled(haveFeed);
    // Shown as off without a feed, whatever is stored. As setChecked sends no clicked signal, the
    // stored choice is not overwritten.
    m_autoUpdateCheckBox->setChecked(haveFeed && PreferenceController::autoUpdate());
    m_autoUpdateCheckBox->setToolTip(haveFeed ? QString() : AppLocalized(QStringLiteral("MLS_NoUpdateFeed")));
    m_launchAtLognCheckBox->setChecked(PreferenceController::launchAtLogin());
    (PreferenceController::minimizeMode() == 1 ? m_dockMode : m_iconMode)->setChecked(true);
}

void GeneralPreferenceViewController::changeVoiceFilePathButtonClicked() {
    // A missing chooser and a cancelled dialog both give an empty string, and the stored location
    // then stays as it is.
    const QString chosen =
        m_chooseFolder ? m_chooseFolder(PreferenceController::defaultVoiceFileLocation()) : QString();
    if (chosen.isEmpty()) return;
    // Stored straight away, before OK. Pressing Cancel brings the old location back from the
    // window's snapshot, and the reload corrects the field.
    PreferenceController::setDefaultVoiceFileLocation(chosen);
    m_voiceFilePathTextField->setText(chosen);
}

void GeneralPreferenceViewController::setConnectionStateString_color(const QString& text, const QColor& color) {
    // The update is queued to the thread this page lives in, so the caller need not be in that
    // thread. Text and colour are copied into the call, and the guarded pointer turns null if the
    // label is destroyed before the call runs.
    QPointer<QLabel> field = m_connectionStatusTextField;
    QMetaObject::invokeMethod(
        this,
        [field, text, color] {
            if (field) ShowConnectionState(field, text, color);
        },
        Qt::QueuedConnection);
}

// --- Signature page ---

SignPreferenceViewController::SignPreferenceViewController(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // No margin at the top, as this page sits directly beneath the General page in the same tab.
    layout->setContentsMargins(9, 0, 9, 9);
    auto* box = new QGroupBox(AppLocalized(QStringLiteral("MLS_SettingView_SIGN_TEXT")));
    m_fillInTableCheckBox = new QCheckBox(AppLocalized(QStringLiteral("MLS_SettingView_AUTOFITCHECKBOX_TEXT")));
    (new QVBoxLayout(box))->addWidget(m_fillInTableCheckBox);
    layout->addWidget(box);
    connect(m_fillInTableCheckBox, &QCheckBox::clicked, this,
            [](bool on) { PreferenceController::setSignFillInTable(on); });
    loadSettingFromPreference();
}

void SignPreferenceViewController::loadSettingFromPreference() {
    // Also called after OK and Cancel, so the box follows a setting that was restored.
    m_fillInTableCheckBox->setChecked(PreferenceController::signFillInTable());
}

// --- About page ---

AboutViewController::AboutViewController(PhoneLinkFacts facts, std::function<bool(const QUrl&)> openUrl,
                                         std::function<void(const QVariantMap&)> sendSupportMail, QWidget* parent)
    : QWidget(parent),
      m_facts(std::move(facts)),
      m_openUrl(std::move(openUrl)),
      m_sendSupportMail(std::move(sendSupportMail)) {
    auto* layout = new QVBoxLayout(this);
    auto* softwareInfoBox = new QGroupBox(AppLocalized(QStringLiteral("MLS_SettingView_SoftwareInfo")));
    auto* software = new QVBoxLayout(softwareInfoBox);
    software->addWidget(new QLabel(QStringLiteral("Skylatch %1").arg(QStringLiteral(SKL_APP_VERSION))));
    auto* buttons = new QHBoxLayout;
    auto* manualButton = new QPushButton(AppLocalized(QStringLiteral("MLS_MANUAL_Button_TEXT")));
    auto* errorReportButton = new QPushButton(AppLocalized(QStringLiteral("MLS_Supporting")));
    buttons->addWidget(manualButton);
    buttons->addWidget(errorReportButton);
    buttons->addStretch();
    // Support is offered only where there is somewhere to write to.
    m_supportAddresses = SupportMailAddresses();
    // The addresses are read once, when the page is built, and the same list is sent with the
    // report later. A change in the settings does not show in a page that already exists.
    errorReportButton->setVisible(!m_supportAddresses.isEmpty());
    software->addLayout(buttons);
    layout->addWidget(softwareInfoBox);
    auto* hardwareInfoBox = new QGroupBox(AppLocalized(QStringLiteral("MLS_SettingView_HardwareInfo")));
    m_hardwareInfoTextView = new QTextEdit;
    m_hardwareInfoTextView->setReadOnly(true);
    (new QVBoxLayout(hardwareInfoBox))->addWidget(m_hardwareInfoTextView);
    layout->addWidget(hardwareInfoBox);
    connect(manualButton, &QPushButton::clicked, this, &AboutViewController::manualButtonClicked);
    connect(errorReportButton, &QPushButton::clicked, this, &AboutViewController::errorReportButtonClicked);
    // Fills the text view for the first time; the window calls it again when the connection state
    // changes.
    updateUI();
}

void AboutViewController::updateUI() {
    // Starts from the body of the support mail, so the page shows the same kind of facts that a
    // report carries.
    QString text = QXSupportController::mailBodyWithLicense_additionalInfos(QStringLiteral("active"), {});
    // The mail's heading for the question would make no sense here and is replaced.
    text.replace(QStringLiteral("Your Question:"), QStringLiteral("Computer Information:"));
    // A fact the system does not give (no region in the C locale) is said
    // so rather than left blank.
    static const QRegularExpression kBlankField(QStringLiteral("^(\\w+) = $"), QRegularExpression::MultilineOption);
    // The pattern takes a line with a name, an equals sign and nothing after it: "Name = " keeps
    // its name and gains the localised words for not set. The expression is static, so it is
    // compiled once.
    text.replace(kBlankField, QStringLiteral("\\1 = ") + AppLocalized(QStringLiteral("MLS_NotSet")));
    const QString device = m_facts.connectedDeviceString ? m_facts.connectedDeviceString() : QString();
    // Added after the replacement above, so the device's own text is left as it is. Without a
    // device the heading is left out too.
    if (!device.isEmpty()) text += QStringLiteral("\nConnected Deivce Info:\n") + device;
    // Set as plain text, so characters in the facts are not taken for markup.
    m_hardwareInfoTextView->setPlainText(text);
}

QUrl AboutViewController::manualUrl(qint64 appLanguage, const QString& server) {
    // An empty QUrl is not valid, which is how the caller learns that there is no server.
    if (server.isEmpty()) return {};
    // English is the fallback for every language number not listed: 3 gives a name ending in JPN,
    // while 2 stays with ENG.
    const char* name = "ENG";
    if (appLanguage == 1) name = "CHT";
    if (appLanguage == 3) name = "JPN";
    if (appLanguage == 8) name = "CHS";
    return QUrl(QStringLiteral("%1/public/Download/manual/Skylatch/Skylatch_MAC_%2.pdf")
                    .arg(server, QString::fromLatin1(name)));
}

void AboutViewController::manualButtonClicked() {
    // The maker's manual when a download server is set, else the README
    // installed with the application.
    QUrl url = manualUrl(QXSystemInfoController::language(), DownloadServer());
    // The README is looked for only when the server gives no usable address. fromLocalFile makes a
    // file address that the same opener can take.
    if (!url.isValid()) {
        const QString readme = InstalledManualPath();
        if (!readme.isEmpty()) url = QUrl::fromLocalFile(readme);
    }
    // Neither source gave an address, so the click leaves an error in the log and opens nothing.
    if (!url.isValid()) {
        QXLogController::sharedLogWithMask_format(
            QXLogController::kErrorMask,
            QXLogController::errorLine("manualButtonClicked:",
                                       QStringLiteral("No manual installed, no download server.")));
        return;
    }
    // A missing opener counts as a failure to open and is logged as one.
    const bool opened = m_openUrl && m_openUrl(url);
    QXLogController::sharedLogWithMask_format(
        opened ? 1 : QXLogController::kErrorMask,
        QStringLiteral("manualButtonClicked: %1 %2")
            .arg(opened ? QStringLiteral("opened") : QStringLiteral("could not open"), url.toString()));
}

void AboutViewController::errorReportButtonClicked() {
    // Asked for again at the click, so the report has the device as it is now and not as it was
    // when the page was built. It may be empty.
    const QString device = m_facts.connectedDeviceString ? m_facts.connectedDeviceString() : QString();
    QVariantMap inner;
    inner.insert(QStringLiteral("Connected Device Info:\n"), device);
    QVariantMap additional;
    // The device text is nested under the key for extra information. The recipients stand beside
    // it in the outer map, where the window's default sender takes them out again.
    additional.insert(QXSupportController::kAdditionalInfoPostMessageKey, inner);
    additional.insert(QStringLiteral("recipients"), m_supportAddresses);
    if (m_sendSupportMail) m_sendSupportMail(additional);
}

// --- Window ---

PreferenceWindowController::PreferenceWindowController(Environment environment, QWidget* parent)
    : QDialog(parent), m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("PreferencePanel"));
    // Defaults are filled in before the pages are built, because the pages are handed these
    // callbacks in their constructors and would not see a later change.
    if (!m_environment.openUrl) m_environment.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Captures the window as the dialog's parent. The page that uses it is a child of the window
    // and goes with it.
    if (!m_environment.chooseFolder)
        m_environment.chooseFolder = [this](const QString& start) {
            return QFileDialog::getExistingDirectory(this, QString(), start, QFileDialog::ShowDirsOnly);
        };
    if (!m_environment.sendSupportMail)
        m_environment.sendSupportMail = [](const QVariantMap& request) {
            // A copy is needed because take() removes the recipients from the map. What is left is
            // passed on as the additional information alone.
            QVariantMap additional = request;
            const QStringList recipients = additional.take(QStringLiteral("recipients")).toStringList();
            const bool handed =
                QXSupportController::reportMailWithLicense_recipients_attachmentFilePaths_additionalInfos(
                    QStringLiteral("active"), recipients, {}, additional);
            QXLogController::sharedLogWithMask_format(
                handed ? 1 : QXLogController::kErrorMask,
                QStringLiteral("errorReportButtonClicked: support mail to %1 %2")
                    .arg(recipients.join(QLatin1Char(',')), handed ? QStringLiteral("handed to the mail program")
                                                                   : QStringLiteral("found no mail program")));
        };
    // Runs only from OK, not from the check box itself.
    if (!m_environment.applyLaunchAtLogin)
        m_environment.applyLaunchAtLogin = [](bool on) { UtilityController::setLaunchAtLogin(on); };
    setWindowTitle(AppLocalized(QStringLiteral("MLS_SettingView_Preference")));
    resize(520, 460);
    auto* layout = new QVBoxLayout(this);
    m_tabView = new QTabWidget;
    // One tab holds two pages, general above signature; the stretch below them takes up the spare
    // height.
    auto* generalTab = new QWidget;
    auto* generalColumn = new QVBoxLayout(generalTab);
    generalColumn->setContentsMargins(0, 0, 0, 0);
    m_general = new GeneralPreferenceViewController(m_environment.facts, m_environment.chooseFolder);
    m_sign = new SignPreferenceViewController;
    generalColumn->addWidget(m_general);
    generalColumn->addWidget(m_sign);
    generalColumn->addStretch();
    m_about = new AboutViewController(m_environment.facts, m_environment.openUrl, m_environment.sendSupportMail);
    m_tabView->addTab(generalTab, AppLocalized(QStringLiteral("MLS_SettingView_GENERAL_TEXT")));
    // A page from the environment becomes the tab widget's child and is destroyed with it. A null
    // pointer gets the placeholder instead, so the number and order of tabs stay the same.
    m_tabView->addTab(m_environment.translationPage ? m_environment.translationPage : PlaceholderPage(),
                      AppLocalized(QStringLiteral("MLS_SettingView_TRANSLATE_TEXT")));
    m_tabView->addTab(m_environment.voiceInputPage ? m_environment.voiceInputPage : PlaceholderPage(),
                      AppLocalized(QStringLiteral("MLS_SettingView_VOICEINPUT_TEXT")));
    // About has to stay the last tab, since showAboutPage finds it by that position.
    m_tabView->addTab(m_about, AppLocalized(QStringLiteral("MLS_SettingView_ABOUT_TEXT")));
    layout->addWidget(m_tabView);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancelButton = new QPushButton(AppLocalized(QStringLiteral("MLS_CANCEL_Button_TEXT")));
    auto* confirmButton = new QPushButton(AppLocalized(QStringLiteral("MLS_OK_Button_TEXT")));
    // Makes the Enter key press OK.
    confirmButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);
    layout->addLayout(buttons);
    connect(confirmButton, &QPushButton::clicked, this, &PreferenceWindowController::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &PreferenceWindowController::cancelButtonClicked);
    // Gives Cancel something to go back to before OK has ever been pressed: the settings as they
    // were when the window was built.
    takeSnapshot();
}

void PreferenceWindowController::takeSnapshot() {
    // Covers the whole settings store and not just the keys edited here, so Cancel also takes back
    // other settings changed since.
    m_previousAllSettingDict = QXSettingsController::sharedInstance().allSettingsDict();
}

void PreferenceWindowController::okButtonClicked() {
    // Has to come before the snapshot, or a later Cancel would bring back the translation
    // languages from before this OK.
    if (m_environment.saveTranslationLanguagePreference) m_environment.saveTranslationLanguagePreference();
    takeSnapshot();
    // The delegate is told while the window is still visible and before the pages are reloaded.
    if (m_delegate) m_delegate->preferenceWindowControllerDidClosed(this);
    loadAllPreference();
    // Reads the stored value and passes it on at every OK, changed or not.
    if (m_environment.applyLaunchAtLogin) m_environment.applyLaunchAtLogin(PreferenceController::launchAtLogin());
    // The window is hidden, not destroyed, so the snapshot and pages remain for the next time.
    hide();
}

void PreferenceWindowController::cancelButtonClicked() {
    QXSettingsController& settings = QXSettingsController::sharedInstance();
    // Cleared first, so that keys added since the snapshot do not survive beside the restored
    // ones.
    settings.removeAllSettings();
    settings.setAllSettingsWithDict(m_previousAllSettingDict);
    // Comes after the restore, so the translation page loads the old languages and not the ones
    // being dropped.
    if (m_environment.loadTranslationLanguagePreference) m_environment.loadTranslationLanguagePreference();
    if (m_delegate) m_delegate->preferenceWindowControllerDidClosed(this);
    // The widgets still show the choices that were cancelled until this reload.
    loadAllPreference();
    hide();
}

void PreferenceWindowController::loadAllPreference() {
    // Covers the environment's pages and the two settings pages. The About page is left out; it
    // shows no settings that OK or Cancel change here.
    if (m_environment.reloadOtherPages) m_environment.reloadOtherPages();
    m_general->loadSettingFromPreference();
    m_sign->loadSettingFromPreference();
}

void PreferenceWindowController::connectionStateStringChanged() {
    // The label's update is queued, while the About text below is rewritten during this call. The
    // call therefore belongs in the user interface thread.
    if (m_environment.facts.connectionStateString)
        m_general->setConnectionStateString_color(m_environment.facts.connectionStateString(),
                                                  m_environment.facts.connectionStateStringColor());
    m_about->updateUI();
}

void PreferenceWindowController::showGeneralPage() {
    // The general tab is the first one added in the constructor.
    m_tabView->setCurrentIndex(0);
}

void PreferenceWindowController::showAboutPage() {
    // Counted from the end, so tabs added between the first and the last do not disturb it.
    m_tabView->setCurrentIndex(m_tabView->count() - 1);
}

}  // namespace skl::app
