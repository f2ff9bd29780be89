/*
 * Runs the main window and connects the phone to the desktop. Events from the hub arrive as
 * delegate calls: text, media commands and signatures become jobs in one injection queue, which
 * keeps them in order, file transfers go to the voice page, and pointer positions to the
 * presentation window. Button clicks swap the page below the bar. The constructor fills gaps in
 * the Environment and builds the widgets; awakeFromNib has to follow, as it places the window and
 * registers for phone events. Work state and front application are tracked here and decide what
 * later events may do.
 */
#include "app/main_window_controller.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <array>

#include "app/app_icon.h"
#include "app/app_localized.h"
#include "app/minimize_window_controller.h"
#include "app/notice_window.h"
#include "app/present_window_controller.h"
#include "app/send_message_and_command_controller.h"
#include "app/settings/preference_controller.h"
#include "app/window_geometry.h"
#include "foundation/log/log_controller.h"

namespace skl::app {

using namespace skl::foundation;

using skl::phonelink::ConnectionState;
using skl::phonelink::PhoneConnectionController;
namespace VirtualKey = skl::platform::VirtualKey;

namespace {

// The position in this table is the language number the phone sends: 0 is MLS_Afrikaans, 6
// MLS_English, 38 MLS_Finnish. Sorting the entries or inserting one in the middle would change the
// meaning of the numbers after it.
constexpr std::array<const char*, 39> kLanguageKeys = {"MLS_Afrikaans",
                                                       "MLS_Indonesian",
                                                       "MLS_Malay",
                                                       "MLS_Catalan",
                                                       "MLS_Czech",
                                                       "MLS_German",
                                                       "MLS_English",
                                                       "MLS_Spanish",
                                                       "MLS_Basque",
                                                       "MLS_Filipino",
                                                       "MLS_French",
                                                       "MLS_Galician",
                                                       "MLS_Croatian",
                                                       "MLS_Zulu",
                                                       "MLS_Icelandic",
                                                       "MLS_Italian",
                                                       "MLS_Hungarian",
                                                       "MLS_Dutch",
                                                       "MLS_Norwegian",
                                                       "MLS_Polish",
                                                       "MLS_Portuguese",
                                                       "MLS_Romanian",
                                                       "MLS_Slovak",
                                                       "MLS_Vietnamese",
                                                       "MLS_Turkish",
                                                       "MLS_Bulgarian",
                                                       "MLS_Russian",
                                                       "MLS_Serbian",
                                                       "MLS_Ukrainian",
                                                       "MLS_Hebrew",
                                                       "MLS_Arabic",
                                                       "MLS_Korean",
                                                       "MLS_ChineseSimplified",
                                                       "MLS_ChineseTraditional",
                                                       "MLS_ChineseHongKong",
                                                       "MLS_Japanese",
                                                       "MLS_Lao",
                                                       "MLS_Swedish",
                                                       "MLS_Finnish"};

// Front applications a signature is never pasted into.
bool RefusesSignatureImages(const QString& identifier) {
    // The comparison is exact and minds upper and lower case, unlike the test for the
    // application's own identifier in translationViewController_requestTextOutString.
    return identifier == QLatin1String("com.adobe.Reader") || identifier == QLatin1String("AcroRead");
}

// A text too long for its label ends in "…", the whole of it in the tool tip.
void SetElidedText(QLabel* label, const QString& text) {
    // Measures against the label's width at this moment, so the geometry has to be set before the
    // call, and a later resize does not shorten the text again.
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, label->width());
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
    // Screen readers get the whole text even where the label shows a shortened one.
    label->setAccessibleName(text);
}

void SetLabelColor(QLabel* label, const QColor& color) {
    // Works on a copy so that the other palette roles stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

// --- MainWindow ---

MainWindow::MainWindow(MainWindowController* controller)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_controller(controller) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(AppLocalized(QStringLiteral("Skylatch")));
    setWindowIcon(QIcon(QPixmap::fromImage(AppIcon(64))));
    m_mainMenu = new QMenu(this);
    // The menu entries call the controller directly, the same methods the bar's buttons use for
    // settings and closing.
    m_mainMenu->addAction(AppLocalized(QStringLiteral("MLS_AboutSkylatch")), controller,
                          &MainWindowController::showSettingWindowWithAboutPage);
    m_mainMenu->addAction(AppLocalized(QStringLiteral("MLS_Settings")), controller,
                          &MainWindowController::settingButtonClicked);
    m_mainMenu->addSeparator();
    m_mainMenu->addAction(AppLocalized(QStringLiteral("MLS_QuitSkylatch")), controller,
                          &MainWindowController::closeButtonClicked);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    m_mainMenu->popup(event->globalPos());
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // Only the left button drags; a right click is left to the context menu.
    if (event->button() != Qt::LeftButton) return;
    m_dragging = true;
    // The window is frameless, so it has to move itself. The distance from its corner to the
    // pointer is kept during the drag: pressed at (130, 215) with the corner at (100, 200), the
    // offset is (30, 15), and a pointer at (150, 235) puts the corner at (120, 220).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    m_controller->windowWillMove();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) move(event->globalPosition().toPoint() - m_dragOffset);
}

void MainWindow::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Runs for moves made by code as well as for dragging, so a position chosen by
    // displayMainWindowWithNewSize is stored too.
    m_controller->windowDidMove();
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(246, 247, 250));
    QLinearGradient bar(0, 0, 0, MainWindowController::kBarHeight);
    // Dark enough that the bar's white texts read on it (4.5:1 at its light top).
    bar.setColorAt(0, QColor(50, 105, 200));
    bar.setColorAt(1, QColor(30, 80, 165));
    painter.fillRect(QRect(0, 0, width(), MainWindowController::kBarHeight), bar);
}

// --- MainWindowController ---

MainWindowController::MainWindowController(Environment environment) : m_environment(std::move(environment)) {
    // After these two fallbacks both pages exist, and the rest of the class uses them without a
    // null test. A page added to the Environment later needs the same treatment.
    if (!m_environment.voicePage)
        m_environment.voicePage =
            std::make_unique<PlaceholderVoiceInputPage>(AppLocalized(QStringLiteral("MLS_PageNotInBuild")));
    if (!m_environment.translationPage)
        m_environment.translationPage =
            std::make_unique<PlaceholderTranslationPage>(AppLocalized(QStringLiteral("MLS_PageNotInBuild")));
    // Hooks the caller has set are kept; the empty ones get defaults that talk to the real
    // desktop. Later code calls them without testing.
    if (!m_environment.openUrl) m_environment.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!m_environment.screenFrames)
        m_environment.screenFrames = [] {
            QList<QRect> frames;
            // The primary screen is put first because showPresentWindowWithSize takes entry 1, the
            // first other screen, when there is more than one.
            if (QScreen* primary = QGuiApplication::primaryScreen()) frames << primary->geometry();
            for (QScreen* screen : QGuiApplication::screens())
                if (screen != QGuiApplication::primaryScreen()) frames << screen->geometry();
            return frames;
        };
    if (!m_environment.availableArea) m_environment.availableArea = WindowGeometry::availableAreaFor;
    if (!m_environment.showAlert)
        m_environment.showAlert = [](QWidget* parent, const AlertRequest& request) {
            auto* box = new QMessageBox(request.sheet ? parent : nullptr);
            // A box that is not a sheet has no parent to delete it, so it deletes itself on
            // closing.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setText(request.informativeText);
            for (const QString& button : request.buttons) box->addButton(button, QMessageBox::AcceptRole);
            if (request.buttons.isEmpty()) box->addButton(QMessageBox::Ok);
            // Copied out, because request is only a reference and may be gone by the time the user
            // answers: open returns at once.
            auto done = request.done;
            QObject::connect(box, &QMessageBox::finished, box, [box, done] {
                const int index = box->buttons().indexOf(box->clickedButton());
                if (done) done(index < 0 ? 0 : index);
            });
            box->open();
        };

    // The pages receive this pointer before the main window exists, so an attach implementation
    // may store it but cannot rely on the window yet.
    m_environment.voicePage->attach(this);
    m_environment.translationPage->attach(this);
    m_mainWindow = new MainWindow(this);
    m_symbolKeyboardViewController = new SymbolKeyboardViewController;
    m_symbolKeyboardViewController->setDelegate(this);
    m_minimizeWindowController = std::make_unique<MinimizeWindowController>();
    setCurrentWorkState(WorkState::Idle);

    // A copy is completed here, so the callbacks added below do not appear in m_environment.
    PreferenceWindowController::Environment preferences = m_environment.preferences;
    // The three facts are filled together, and connectionStateString alone decides it: a caller
    // who sets that one has to supply the other two as well.
    if (!preferences.facts.connectionStateString && m_environment.hub) {
        PhoneConnectionController* hub = m_environment.hub;
        preferences.facts.connectionStateString = [hub] { return hub->connectionStateString(); };
        preferences.facts.connectionStateStringColor = [hub] { return hub->connectionStateStringColor(); };
        preferences.facts.connectedDeviceString = [hub] { return hub->connectedDeviceString(); };
    }
    if (!preferences.translationPage) preferences.translationPage = m_environment.translationPage->preferencePage();
    if (!preferences.voiceInputPage) preferences.voiceInputPage = m_environment.voicePage->preferencePage();
    // The callbacks hold plain pointers to the pages. That works because the destructor body
    // deletes the preference window before m_environment, the owner of the pages, is destroyed.
    TranslationPage* translation = m_environment.translationPage.get();
    VoiceInputPage* voice = m_environment.voicePage.get();
    if (!preferences.saveTranslationLanguagePreference)
        preferences.saveTranslationLanguagePreference = [translation] {
            translation->saveTranslationLanguagePreference();
        };
    if (!preferences.loadTranslationLanguagePreference)
        preferences.loadTranslationLanguagePreference = [translation] {
            translation->loadTranslationLanguagePreference();
        };
    if (!preferences.reloadOtherPages)
        preferences.reloadOtherPages = [translation, voice] {
            translation->loadSettingFromPreference();
            voice->loadSettingFromPreference();
        };
    if (!preferences.openUrl) preferences.openUrl = m_environment.openUrl;
    m_preferenceWindowController = new PreferenceWindowController(std::move(preferences));
    m_preferenceWindowController->setDelegate(this);

    // Needs the main window as parent and the symbol keyboard to place, so both are created above.
    buildWindow();
    if (m_environment.workspace)
        connect(m_environment.workspace, &skl::platform::Workspace::applicationActivated, this,
                &MainWindowController::nsworkspaceDidActivateNotification);

    // Each new point restarts this timer, so the dot disappears 500 ms after the last one: with
    // points at 0 and 300 ms it is cleared at 800 ms.
    m_laserPointTimer.setSingleShot(true);
    m_laserPointTimer.setInterval(500);
    connect(&m_laserPointTimer, &QTimer::timeout, this, &MainWindowController::clearLaserPoint);
}

MainWindowController::~MainWindowController() {
    // The hub is not owned here and could still call its delegate, so it has to let go of this
    // object before anything is taken down.
    if (m_environment.hub) m_environment.hub->setDelegate(nullptr);
    // Cleared only while it still points here, so a delegate registered since then keeps its
    // place.
    if (m_environment.signature && m_environment.signature->delegate() == this)
        m_environment.signature->setDelegate(nullptr);
    // These windows were created without a parent, so nothing else deletes them. The buttons,
    // labels and containers are children of the main window and go with it.
    delete m_presentWindowController.data();
    delete m_preferenceWindowController.data();
    delete m_mainWindow.data();
}

// text is the glyph to draw, tip a text key. The looked-up tip doubles as accessible name, because
// a glyph alone tells a screen reader little.
QToolButton* MainWindowController::barButton(const QString& text, const QString& tip, int x, int y, int size) {
    auto* button = new QToolButton(m_mainWindow);
    button->setText(text);
    button->setToolTip(AppLocalized(tip));
    if (!tip.isEmpty()) button->setAccessibleName(AppLocalized(tip));
    button->setGeometry(x, y, size, size);
    button->setAutoRaise(true);
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: white; font-size: 15px; border: none; }"
                       "QToolButton:checked { color: #ffd54a; }"));
    return button;
}

void MainWindowController::buildWindow() {
    MainWindow* window = m_mainWindow;
    m_voiceInputButton = barButton(QStringLiteral("♪"), QStringLiteral("MLS_VOICENOTE"), 8, 18);
    m_translationButton = barButton(QStringLiteral("A⇄"), QStringLiteral("MLS_TRANSLATE"), 40, 18);
    m_symbolKeyboardButton = barButton(QStringLiteral("⌨"), QStringLiteral("MLS_SymbolKeyboard"), 72, 18);
    m_windowSlideUpButton = barButton(QStringLiteral("▴"), QStringLiteral("MLS_SlideUpMainWindow"), 104, 18);
    m_voiceStatusButton = barButton(QStringLiteral("●"), QStringLiteral("MLS_VOICEINPUTIMG"), 140, 4, 18);
    m_signStatusButton = barButton(QStringLiteral("✍"), QStringLiteral("MLS_SIGN"), 160, 4, 18);
    m_presentStatusButton = barButton(QStringLiteral("▶"), QStringLiteral("MLS_SLIDESCONTROLING"), 180, 4, 18);
    // These three are lamps: connectionController_receiveAppModeChange switches them by their
    // checked state. Mouse events pass through them to the window, so a drag can start on them
    // too.
    for (QToolButton* status : {m_voiceStatusButton, m_signStatusButton, m_presentStatusButton}) {
        status->setCheckable(true);
        status->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_wifiConnectedButton = barButton(QStringLiteral("≋"), QStringLiteral("MLS_WifiConnected"), 200, 4, 18);
    m_wifiConnectedButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_currentConnectionStateTextField = new QLabel(window);
    m_currentConnectionStateTextField->setGeometry(140, 24, 170, 18);
    m_appModeTextField = new QLabel(window);
    m_appModeTextField->setGeometry(140, 42, 170, 16);
    m_appModeTextField->setStyleSheet(QStringLiteral("color: white; font-size: 11px;"));
    m_settingButton = barButton(QStringLiteral("⚙"), QStringLiteral("MLS_Setting"), 312, 18);
    m_resizeButton = barButton(QStringLiteral("–"), QStringLiteral("MLS_Minimize"), 340, 18);
    m_closeButton = barButton(QStringLiteral("✕"), QStringLiteral("MLS_Close"), 368, 18);

    m_symbolKeyboardContainer = new QWidget(window);
    m_symbolKeyboardContainer->setGeometry(0, kBarHeight, kWidth, kSymbolStripHeight);
    m_symbolKeyboardViewController->setParent(m_symbolKeyboardContainer);
    m_symbolKeyboardViewController->move(0, 0);
    m_displayViewContainer = new QWidget(window);
    m_displayViewContainer->setGeometry(0, kBarHeight + kSymbolStripHeight, kWidth, 400);

    connect(m_voiceInputButton, &QToolButton::clicked, this, &MainWindowController::voiceInputButtonClicked);
    connect(m_translationButton, &QToolButton::clicked, this, &MainWindowController::translationButtonClicked);
    connect(m_windowSlideUpButton, &QToolButton::clicked, this, &MainWindowController::windowSlideUpButtonClicked);
    connect(m_symbolKeyboardButton, &QToolButton::clicked, this,
            &MainWindowController::showSymbolKeyboardButtonClicked);
    connect(m_closeButton, &QToolButton::clicked, this, &MainWindowController::closeButtonClicked);
    connect(m_settingButton, &QToolButton::clicked, this, &MainWindowController::settingButtonClicked);
    connect(m_resizeButton, &QToolButton::clicked, this, &MainWindowController::resizeButtonClicked);
}

void MainWindowController::awakeFromNib() {
    // The stored origin is converted back by the counterpart of the function windowDidMove stores
    // it with. The two have to remain inverse, or the window would wander from one start to the
    // next.
    const QPoint topLeft = WindowGeometry::topLeftFromStoredOrigin(PreferenceController::mainWindowOrigin());
    const QRect frame(topLeft.x(), topLeft.y(), kWidth, kBarHeight);
    // The stored position may lie outside today's screens, for example after a monitor was
    // removed, so the frame is fitted into the available area.
    m_mainWindow->setGeometry(WindowGeometry::placedInside(frame, m_environment.availableArea(frame)));
    // Phone events can arrive from here on; the widgets they touch were all made in the
    // constructor.
    if (m_environment.hub) m_environment.hub->setDelegate(this);
    if (m_environment.signature) m_environment.signature->setDelegate(this);
    initializeUI();
    // Light text on the blue bar (the system blue would vanish on it).
    SetLabelColor(m_currentConnectionStateTextField, QColor(255, 255, 255));
    // An empty text also clears the tool tip and the accessible name, which hiding the label would
    // leave in place.
    SetElidedText(m_currentConnectionStateTextField, QString());
    m_wifiConnectedButton->hide();
    m_symbolKeyboardContainer->hide();
}

void MainWindowController::initializeUI() {
    // The tool tips are set as the buttons are made; the status buttons
    // start switched off.
    for (QToolButton* status : {m_voiceStatusButton, m_signStatusButton, m_presentStatusButton})
        status->setChecked(false);
}

// --- Pages ---

QSize MainWindowController::displayedSizeFromViewController(QWidget* page) const {
    // No page, or one that is not known here, leaves just the bar. A new page has to be added to
    // the comparisons below to get its height.
    if (!page) return {kWidth, kBarHeight};
    if (page == m_environment.voicePage->view() || page == m_environment.translationPage->view())
        return {kWidth, kPageHeight};
    if (page == m_symbolKeyboardViewController) return {kWidth, kBarHeight + kSymbolStripHeight};
    return {kWidth, kBarHeight};
}

void MainWindowController::displayWindowWithViewController(QWidget* page) {
    // The old page is hidden and not deleted: it still belongs to its page object and is shown
    // again on the next switch.
    if (m_currentDisplayedViewController && m_currentDisplayedViewController != page)
        m_currentDisplayedViewController->hide();
    m_currentDisplayedViewController = page;
    if (page) {
        // Changing the parent hides a widget in Qt, and an earlier switch may have hidden it too,
        // so show has to come after it.
        page->setParent(m_displayViewContainer);
        // With the symbol strip shown the page gives up 36 pixels of its height, 400 - 364. The
        // same pair of numbers is used for the container and in the two methods that show and hide
        // the strip, and has to change in step.
        page->setGeometry(0, 0, kWidth, m_isSymbolKeyboardShown ? 364 : 400);
        page->show();
    }
    refreshConnectionState();
    displayMainWindowWithNewSize(displayedSizeFromViewController(page));
    m_displayViewContainer->setGeometry(0, kBarHeight + kSymbolStripHeight, kWidth,
                                        m_isSymbolKeyboardShown ? 364 : 400);
}

void MainWindowController::displayMainWindowWithNewSize(QSize size) {
    // The top edge stays where it is unless the page would reach below the
    // available area: then the window grows upward instead.
    const QRect old = m_mainWindow->geometry();
    const QRect wanted(old.x(), old.y(), size.width(), size.height());
    m_mainWindow->setGeometry(WindowGeometry::placedInside(wanted, m_environment.availableArea(wanted)));
}

void MainWindowController::showSymbolKeyboardAndFixMainDisplayViewSize() {
    // Only the bare bar has to grow to make room for the strip. With a page open the window keeps
    // its size and the page becomes shorter.
    if (!m_currentDisplayedViewController)
        displayMainWindowWithNewSize(displayedSizeFromViewController(m_symbolKeyboardViewController));
    m_displayViewContainer->resize(kWidth, 364);
    if (m_currentDisplayedViewController) m_currentDisplayedViewController->resize(kWidth, 364);
    m_symbolKeyboardContainer->show();
    m_isSymbolKeyboardShown = true;
}

void MainWindowController::hideSymbolKeyboardAndFixMainDisplayViewSize() {
    // Mirrors the show method: without a page the window shrinks back to the bar, otherwise the
    // page regains its full height.
    if (!m_currentDisplayedViewController) displayMainWindowWithNewSize({kWidth, kBarHeight});
    m_displayViewContainer->resize(kWidth, 400);
    if (m_currentDisplayedViewController) m_currentDisplayedViewController->resize(kWidth, 400);
    m_symbolKeyboardViewController->hideSymbolKeyboard();
    m_symbolKeyboardContainer->hide();
    m_isSymbolKeyboardShown = false;
}

void MainWindowController::refreshConnectionState() {
    QPointer<MainWindowController> self(this);
    // AutoConnection runs the body at once on this object's own thread and posts it from any
    // other, so a call from elsewhere does not touch the labels directly.
    QMetaObject::invokeMethod(
        this,
        [this, self] {
            if (!self) return;
            PhoneConnectionController* hub = m_environment.hub;
            // The labels depend on the page as well as on the link. With no page displayed neither
            // branch applies, and the labels keep what they show.
            if (m_currentDisplayedViewController == m_environment.voicePage->view()) {
                m_currentConnectionStateTextField->show();
                // Network name and Wi-Fi mark belong to this one state; all others, and a missing
                // hub, blank both texts.
                if (hub && hub->connectionState() == ConnectionState::WifiConnected) {
                    SetElidedText(m_currentConnectionStateTextField, hub->connectionStateString());
                    SetElidedText(m_appModeTextField, hub->connectedWirelessSSID());
                    m_wifiConnectedButton->show();
                } else {
                    SetElidedText(m_currentConnectionStateTextField, QString());
                    SetElidedText(m_appModeTextField, QString());
                    m_wifiConnectedButton->hide();
                }
            } else if (m_currentDisplayedViewController == m_environment.translationPage->view()) {
                SetElidedText(m_appModeTextField, QString());
                m_currentConnectionStateTextField->hide();
                m_wifiConnectedButton->hide();
            }
        },
        Qt::AutoConnection);
}

void MainWindowController::setCurrentWorkState(WorkState state) {
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 Set Current WorkState:%2").arg(QLatin1String(Q_FUNC_INFO)).arg(uint64_t(state)));
    // The hub gets this value through connectionControllerRequestCurrentWorkState, and
    // settingButtonClicked tests it, so each start of an activity needs its matching return to
    // Idle.
    m_currentWorkState = state;
}

void MainWindowController::showSettingWindowWithAboutPage() {
    m_symbolKeyboardViewController->hideSymbolKeyboard();
    m_preferenceWindowController->showAboutPage();
    m_preferenceWindowController->show();
    m_preferenceWindowController->raise();
    setCurrentWorkState(WorkState::PreferencesOpen);
}

// --- Buttons ---

void MainWindowController::voiceInputButtonClicked() {
    displayWindowWithViewController(m_environment.voicePage->view());
}

void MainWindowController::translationButtonClicked() {
    displayWindowWithViewController(m_environment.translationPage->view());
}

void MainWindowController::windowSlideUpButtonClicked() {
    // The symbol panel belongs to the page that is put away.
    m_symbolKeyboardViewController->hideSymbolKeyboard();
    displayWindowWithViewController(nullptr);
}

void MainWindowController::closeButtonClicked() {
    QCoreApplication::quit();
}

void MainWindowController::settingButtonClicked() {
    // Opening the settings would overwrite ReceivingVoiceFile with PreferencesOpen while a file is
    // still coming in, so the click is ignored until the transfer has ended.
    if (m_currentWorkState == WorkState::ReceivingVoiceFile) return;
    // The symbol panel stays on top of everything: it is put away first.
    m_symbolKeyboardViewController->hideSymbolKeyboard();
    m_preferenceWindowController->showGeneralPage();
    m_preferenceWindowController->show();
    m_preferenceWindowController->raise();
    m_preferenceWindowController->activateWindow();
    setCurrentWorkState(WorkState::PreferencesOpen);
}

void MainWindowController::resizeButtonClicked() {
    m_symbolKeyboardViewController->viewWillDisappear();
    // Mode 1 uses the desktop's own minimizing; every other value shows the small replacement
    // window.
    if (PreferenceController::minimizeMode() == 1)
        m_mainWindow->showMinimized();
    else
        m_minimizeWindowController->showMinimizeWindowWithMainWindow(m_mainWindow);
}

void MainWindowController::showSymbolKeyboardButtonClicked() {
    if (m_isSymbolKeyboardShown)
        hideSymbolKeyboardAndFixMainDisplayViewSize();
    else
        showSymbolKeyboardAndFixMainDisplayViewSize();
}

void MainWindowController::windowDidMove() {
    // The member is still empty while MainWindow's constructor runs, although that constructor
    // already holds this controller's pointer.
    if (!m_mainWindow) return;
    const QRect frame = m_mainWindow->geometry();
    QXLogController::sharedLogWithMask_format(1, QStringLiteral("%1 MainWindowFrame:{{%2, %3}, {%4, %5}}")
                                                     .arg(QLatin1String(Q_FUNC_INFO))
                                                     .arg(frame.x())
                                                     .arg(frame.y())
                                                     .arg(frame.width())
                                                     .arg(frame.height()));
    PreferenceController::setMainWindowOrigin(WindowGeometry::storedOriginFromTopLeft(frame.topLeft()));
}

void MainWindowController::windowWillMove() {
    m_symbolKeyboardViewController->hideSymbolKeyboard();
}

// --- Typing ---

void MainWindowController::handFocusBack() {
    // Using this window can make it the active one, and injected keys go to whatever is active, so
    // the application that was in front before is activated again first.
    if (m_environment.workspace && m_previousApp.isValid()) m_environment.workspace->activate(m_previousApp);
    if (m_mainWindow) m_mainWindow->clearFocus();
}

void MainWindowController::translationViewController_requestTextOutString(const QString& text) {
    // Without an earlier application, or when it is this one, there is no foreign target for the
    // text, and nothing is queued.
    if (!m_previousApp.isValid() ||
        m_previousApp.bundleIdentifier.compare(m_environment.ownBundleIdentifier, Qt::CaseInsensitive) == 0)
        return;
    handFocusBack();
    SendMessageAndCommandController* injector = m_environment.injector;
    // The pause puts time between the activation request above and the typing. The job runs after
    // this method has returned, so it holds its own copy of the text.
    m_injectionQueue.enqueue(m_environment.textPauseMs, [injector, text] {
        if (injector) injector->sendWord(text);
    });
}

void MainWindowController::translationViewController_requestCopyString(const QString& text) {
    if (m_environment.injector) m_environment.injector->copyWordToPasteBoard(text);
}

void MainWindowController::translationViewController_didTranslateResultWithEngine(int engineType) {
    // Engine 2 shows the Google notice and every other number the Baidu one, so a further engine
    // would need its own case here.
    SetElidedText(m_appModeTextField, AppLocalized(engineType == 2 ? QStringLiteral("MLS_COPYRIGHT_GOOGLE")
                                                                   : QStringLiteral("MLS_COPYRIGHT_BAIDU")));
}

void MainWindowController::symbolkeyboardViewController_didPressedKey(SymbolKeyboardViewController*, uint64_t key) {
    handFocusBack();
    SendMessageAndCommandController* injector = m_environment.injector;
    m_injectionQueue.enqueue(m_environment.keyPauseMs, [injector, key] {
        if (!injector) return;
        // Key 1 sends Z together with the command modifier, 2 to 4 send a single key. An unknown
        // number types nothing, though by then the focus has been handed back and the pause has
        // passed.
        switch (key) {
            case 1: injector->pushKeyWithCommand(VirtualKey::kZ); break;
            case 2: injector->pushKey(VirtualKey::kSpace); break;
            case 3: injector->pushKey(VirtualKey::kDelete); break;
            case 4: injector->pushKey(VirtualKey::kReturn); break;
            default: break;
        }
    });
}

void MainWindowController::symbolkeyboardViewController_didInputSymbol(SymbolKeyboardViewController*,
                                                                       const QString& symbol) {
    handFocusBack();
    SendMessageAndCommandController* injector = m_environment.injector;
    m_injectionQueue.enqueue(m_environment.textPauseMs, [injector, symbol] {
        if (injector) injector->sendWord(symbol);
    });
}

void MainWindowController::signatureController_receivedStrokePointAndDrawnedImage(SignatureController*,
                                                                                  const QImage& image) {
    // Tests the current application and not the previous one: a signature comes from the phone
    // without a click in this window, so the target is still in front. The check is made on
    // arrival, before the job is queued.
    if (RefusesSignatureImages(m_currentApp.bundleIdentifier)) {
        showSheet(QStringLiteral("MLS_NotSupportAdobe"));
        return;
    }
    SendMessageAndCommandController* injector = m_environment.injector;
    // Even with a pause of 0 the image goes through the queue and so stays behind text that
    // arrived earlier and is still waiting.
    m_injectionQueue.enqueue(0, [injector, image] {
        if (injector) injector->sendSignImage(image);
    });
}

void MainWindowController::preferenceWindowControllerDidClosed(PreferenceWindowController*) {
    setCurrentWorkState(WorkState::Idle);
    // Languages may have been changed in the settings, so the buttons are brought up to date when
    // the window closes.
    m_environment.translationPage->refreshLanguageButtonState();
}

// --- Alerts ---

void MainWindowController::showAlert(const AlertRequest& request) {
    QPointer<MainWindowController> self(this);
    // The queued call runs after this method has returned, when the caller's request may no longer
    // exist.
    AlertRequest copy = request;
    // Queued even on the same thread, so a hub callback returns before the box opens, and the box
    // is created on this object's thread.
    QMetaObject::invokeMethod(
        this,
        [self, copy] {
            if (self) self->m_environment.showAlert(self->m_mainWindow, copy);
        },
        Qt::QueuedConnection);
}

void MainWindowController::showSheet(const QString& key) {
    // The text is looked up at once; only the showing is queued.
    const QString text = AppLocalized(key);
    QPointer<MainWindowController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, text] {
            if (self) self->showNotice(text);
        },
        Qt::QueuedConnection);
}

void MainWindowController::showNotice(const QString& text) {
    if (!m_mainWindow) return;
    // Created at the first notice and reused afterwards; the main window is passed as its parent.
    if (!m_notice) m_notice = new NoticeWindow(m_mainWindow);
    const QRect frame = m_mainWindow->frameGeometry();
    m_notice->showMessage(text, frame, m_environment.availableArea(frame));
}

// --- Hub ---

uint64_t MainWindowController::connectionControllerRequestCurrentWorkState(PhoneConnectionController*) {
    // A missing FFmpeg outranks the stored state: the hub hears FFMpegNotInstalled even while
    // m_currentWorkState is Idle.
    if (!m_environment.voicePage->isFFMpegInstalled()) return uint64_t(WorkState::FFMpegNotInstalled);
    return uint64_t(m_currentWorkState);
}

void MainWindowController::connectionControllerStateChanged(PhoneConnectionController*) {
    refreshConnectionState();
    if (m_preferenceWindowController) m_preferenceWindowController->connectionStateStringChanged();
}

bool MainWindowController::connectionControllerRequestUpdateMobileApp(PhoneConnectionController*) {
    // Both update requests share this flag, so one alert is up at a time and a repeated request is
    // dropped, still answered with true. The flag is set here and not in the queued call, so a
    // second request that arrives before the box appears is caught as well.
    if (m_isShowingAlert) return true;
    m_isShowingAlert = true;
    QPointer<MainWindowController> self(this);
    showAlert({AppLocalized(QStringLiteral("MLS_ASKUSERTOUPDATEFORPHONE_MSG")),
               {AppLocalized(QStringLiteral("MLS_OK_Button_TEXT"))},
               false,
               [self](int) {
                   if (self) self->m_isShowingAlert = false;
               }});
    return true;
}

bool MainWindowController::connectionControllerRequestUpdateComputerApp(PhoneConnectionController*) {
    if (m_isShowingAlert) return true;
    m_isShowingAlert = true;
    QPointer<MainWindowController> self(this);
    showAlert(
        {AppLocalized(QStringLiteral("MLS_ASKUSERTOUPDATEFORPC_MSG")),
         {AppLocalized(QStringLiteral("MLS_OK_Button_TEXT")), AppLocalized(QStringLiteral("MLS_LATER_Button_TEXT"))},
         false,
         [self](int button) {
             if (!self) return;
             self->m_isShowingAlert = false;
             const QString server = DownloadServer();
             // Without a download server there is no address to build, and the answer then only
             // closes the alert.
             if (button == 0 && !server.isEmpty())
                 self->m_environment.openUrl(
                     QUrl(server + QStringLiteral("/public/Download/Skylatch/Skylatch_mac_v1.dmg")));
         }});
    return true;
}

void MainWindowController::connectionController_receiveAppModeChange(PhoneConnectionController*, uint64_t mode) {
    // All lamps go off first, so at most one is lit afterwards. A mode above 3 leaves them all
    // dark.
    m_signStatusButton->setChecked(false);
    m_voiceStatusButton->setChecked(false);
    m_presentStatusButton->setChecked(false);
    switch (mode) {
        // Only mode 0 clears the text; in the other modes the label keeps what was last written,
        // such as the network name.
        case 0: SetElidedText(m_appModeTextField, QString()); break;
        case 1: m_signStatusButton->setChecked(true); break;
        case 2: m_voiceStatusButton->setChecked(true); break;
        case 3: m_presentStatusButton->setChecked(true); break;
        default: break;
    }
}

void MainWindowController::connectionController_receiveDevicePluginOut(PhoneConnectionController*, bool pluggedIn) {
    // Called for both directions despite its name: true reports the dongle as connected, false as
    // not connected.
    showSheet(pluggedIn ? QStringLiteral("MLS_DongleConnected") : QStringLiteral("MLS_DongleNotConnected"));
}

void MainWindowController::connectionController_receiveApplicationInfo(PhoneConnectionController*,
                                                                       const QString& info) {
    QXLogController::sharedLogWithMask_format(1, QStringLiteral("%1 %2").arg(QLatin1String(Q_FUNC_INFO), info));
}

void MainWindowController::connectionController_receiveDeviceInfo(PhoneConnectionController*, const QString& info) {
    QXLogController::sharedLogWithMask_format(1, QStringLiteral("%1 %2").arg(QLatin1String(Q_FUNC_INFO), info));
    if (m_preferenceWindowController) m_preferenceWindowController->connectionStateStringChanged();
}

QString MainWindowController::languageKeyFromVoiceInputLanguageID(uint64_t languageID) {
    // The table has 39 entries, so 38 is the last valid number; 39 and above become English
    // instead of reading past the end.
    if (languageID >= kLanguageKeys.size()) return QStringLiteral("MLS_English");
    return QString::fromLatin1(kLanguageKeys[languageID]);
}

void MainWindowController::connectionController_receiveLanguageCommandWithLanguageID(PhoneConnectionController*,
                                                                                     uint64_t languageID) {
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 Receive languageID:%2").arg(QLatin1String(Q_FUNC_INFO)).arg(languageID));
    // The number is kept as received. The English fallback applies only to the translation key
    // below, while the typing jobs pass this number on unchanged.
    m_currentVoiceInputLanguageID = languageID;
    // Stored before the refresh, so that the buttons are redrawn with the new language.
    m_environment.translationPage->setFromLanguageAndSave(languageKeyFromVoiceInputLanguageID(languageID));
    m_environment.translationPage->refreshLanguageButtonState();
}

void MainWindowController::connectionController_receiveText(PhoneConnectionController*, const QString& text) {
    // A phone used as a keyboard types passwords: the length only, the text
    // itself under the debug mask.
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 Receive Text Length:%2").arg(QLatin1String(Q_FUNC_INFO)).arg(text.size()));
    QXLogController::sharedLogWithMask_format(
        QXLogController::kDebugMask, QStringLiteral("%1 Receive Text:%2").arg(QLatin1String(Q_FUNC_INFO), text));
    SendMessageAndCommandController* injector = m_environment.injector;
    QPointer<MainWindowController> self(this);
    // The language is the one in force when the text arrived.
    const uint64_t languageID = m_currentVoiceInputLanguageID;
    m_injectionQueue.enqueue(m_environment.textPauseMs, [injector, text, languageID] {
        if (!injector) return;
        // Read when the job runs and not when the text arrives, so a change of this setting during
        // the pause still counts, whereas the language was fixed above.
        if (PreferenceController::convertSpecialSymbol())
            injector->sendWordWithVoiceCommand_languageID(text, languageID);
        else
            injector->sendWord(text);
    });
}

void MainWindowController::connectionController_receiveMediaCommand(PhoneConnectionController*, uint64_t command) {
    SendMessageAndCommandController* injector = m_environment.injector;
    // Waits its turn without a pause of its own: a command sent right after a text takes effect
    // once that text has been typed.
    m_injectionQueue.enqueue(0, [injector, command] {
        if (injector) injector->sendMediaCommand(command);
    });
}

void MainWindowController::connectionControllerReceiveTestConnect(PhoneConnectionController* hub) {
    // Only a test over Bluetooth is confirmed to the user; over any other link the call has no
    // visible effect.
    if (hub && hub->connectionState() == ConnectionState::BluetoothConnected)
        showSheet(QStringLiteral("MLS_TESTCONNECTSUCCESS_TEXT"));
}

void MainWindowController::connectionController_startTransferFileWithName(PhoneConnectionController*,
                                                                          const QString& name) {
    // The state is set first, which blocks the settings button, and the page is brought up before
    // its transfer flow starts.
    setCurrentWorkState(WorkState::ReceivingVoiceFile);
    displayWindowWithViewController(m_environment.voicePage->view());
    m_environment.voicePage->startFileTransferingFlowWithFileName(name);
}

void MainWindowController::connectionControllerStopTransferFile(PhoneConnectionController*) {
    // Stop and failure both return to Idle; without that the settings button would stay blocked
    // after a transfer.
    setCurrentWorkState(WorkState::Idle);
    m_environment.voicePage->stopFileTransferingFlow();
}

void MainWindowController::connectionControllerTransferFileFailed(PhoneConnectionController* hub) {
    setCurrentWorkState(WorkState::Idle);
    // The reason is read from the hub's transfer record; without a hub the page gets an empty
    // text.
    m_environment.voicePage->failFileTransferingFlow(hub ? hub->voiceFileTransfer().lastFailureReason() : QString());
}

void MainWindowController::connectionController_receiveVoiceRecognizeProgress(PhoneConnectionController*,
                                                                              double progress) {
    m_environment.voicePage->updateVoiceFileProgress(progress);
}

void MainWindowController::connectionController_receiveVoiceRecognizeFiles(
    PhoneConnectionController*, const skl::phonelink::ReceivedVoiceFiles& files) {
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // Each value is expected to be a map with filePath and fileLanguage. A missing entry
        // yields an empty path or language 0, which is passed on as it is.
        const QVariantMap entry = it.value().toMap();
        m_environment.voicePage->processVoiceFileWithPath_language(
            entry.value(QStringLiteral("filePath")).toString(),
            entry.value(QStringLiteral("fileLanguage")).toLongLong());
    }
}

void MainWindowController::requestSendExceptionInConnectionController(PhoneConnectionController*) {
    m_environment.voicePage->requestInstallFFMpeg();
}

void MainWindowController::nsworkspaceDidActivateNotification(const skl::platform::RunningApplication& application) {
    // The old front application has to be saved before it is overwritten. With an editor in front,
    // a click that activates this window makes the editor m_previousApp, which is where
    // handFocusBack then returns.
    m_previousApp = m_currentApp;
    m_currentApp = application;
}

// --- Presentation pointer ---

void MainWindowController::showPresentWindowWithSize(QSizeF size) {
    if (!m_presentWindowController) m_presentWindowController = new PresentWindowController;
    const double w = size.width(), h = size.height();
    // A size of 0 by 0 ends the presentation; one zero side alone does not.
    if (w == 0 && h == 0) {
        closePresentWindow();
        return;
    }
    const QList<QRect> screens = m_environment.screenFrames();
    // Presents on the second screen when there is one, otherwise on the only screen. The fixed
    // rectangle keeps the scales usable when no screen is reported.
    const QRect screen = screens.size() > 1 ? screens[1] : (screens.isEmpty() ? QRect(0, 0, 1280, 800) : screens[0]);
    // A zero side takes the other side's scale, so positions stay finite.
    m_presentWidthPercent = w > 0 ? screen.width() / w : (h > 0 ? screen.height() / h : 0);
    // Despite the names these are factors, screen pixels per phone unit. A 1920 x 1080 screen and
    // a 320 x 180 phone area give 6 and 6; with a width of 0 and a height of 180 both become 1080
    // / 180 = 6.
    m_presentHeightPercent = h > 0 ? screen.height() / h : m_presentWidthPercent;
    m_presentWindowController->setGeometry(screen);
    m_presentWindowController->show();
    m_presentWindowController->raise();
    // The window is reused between presentations, so a dot left from the last one is removed.
    clearLaserPoint();
    if (m_mainWindow) m_mainWindow->lower();
}

void MainWindowController::closePresentWindow() {
    // Hidden and not deleted, so the next presentation finds the same window.
    if (m_presentWindowController && m_presentWindowController->isVisible()) m_presentWindowController->hide();
    if (m_mainWindow) m_mainWindow->raise();
}

void MainWindowController::drawLaserPointRect(const QRectF& rect) {
    // Points that arrive before the first presentation find no window and are dropped.
    if (m_presentWindowController) m_presentWindowController->drawLaserPointRect(rect);
}

void MainWindowController::connectionController_requestSetPoint(PhoneConnectionController*, QPointF point) {
    QXLogController::sharedLogWithMask_format(
        1, QStringLiteral("%1 PresentPoint: {%2, %3}").arg(QLatin1String(Q_FUNC_INFO)).arg(point.x()).arg(point.y()));
    // The point is the centre of the dot, while QRectF starts at the top left corner, so half the
    // dot is taken off both coordinates. With factors of 6 the phone's (160, 90) puts the centre
    // at (960, 540).
    const double half = PresentWindowController::kDotSize / 2;
    drawLaserPointRect(QRectF(m_presentWidthPercent * point.x() - half, m_presentHeightPercent * point.y() - half,
                              PresentWindowController::kDotSize, PresentWindowController::kDotSize));
    m_laserPointTimer.start();
}

void MainWindowController::connectionController_requestSwitchPresentMode(PhoneConnectionController*, QSizeF size) {
    showPresentWindowWithSize(size);
}

}  // namespace skl::app
