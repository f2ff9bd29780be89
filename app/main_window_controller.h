/*
 * Declares the borderless bar and the controller that joins the phone link, the pages and the
 * desktop. Reports from the hub, the signature renderer, the symbol keyboard and the preference
 * window arrive as delegate overrides on one object, while buttons and window moves reach it
 * through plain methods. Its collaborators are handed over in an Environment at construction;
 * awakeFromNib is a separate step that must follow, because the controller registers as listener
 * there. These entry points share the work state, the record of front applications, the
 * presentation values and the injection queue.
 */
#pragma once

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/app_pages.h"
#include "app/injection_queue.h"
#include "app/preference_window_controller.h"
#include "app/present_window_controller.h"
#include "app/signature_controller.h"
#include "app/symbol_keyboard_view_controller.h"
#include "phonelink/phone_connection_controller.h"
#include "platform/workspace/workspace.h"

class QLabel;
class QMenu;
class QToolButton;

namespace skl::app {

class MinimizeWindowController;
class NoticeWindow;

class SendMessageAndCommandController;
class MainWindowController;

// What the application is busy with; the hub asks before it accepts a voice file.
enum class WorkState : uint64_t {
    // The underlying type matches the uint64_t that connectionControllerRequestCurrentWorkState
    // returns, so a state converts without narrowing. Numbering starts at 1, which leaves 0
    // without a named state.
    Idle = 1,
    ReceivingVoiceFile = 2,
    RecognisingVoiceFile = 3,
    EditingResult = 4,
    PreferencesOpen = 5,
    FFMpegNotInstalled = 6,  // only ever reported, never stored
};

// The borderless 400-point bar; dragging its background moves it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowController* controller);
    // About, Preferences and Quit, on the window's context menu.
    QMenu* mainMenu() const { return m_mainMenu; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Qt delivers move events for programmatic moves as well as drags, so code here also runs when
    // the controller places the window.
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Back pointer without ownership. The controller holds the window through a QPointer, which
    // clears itself; this one does not, so it must not be used once the controller is gone.
    MainWindowController* m_controller;
    QMenu* m_mainMenu;
    QPoint m_dragOffset;
    // A separate flag is needed because (0, 0), the initial value of the offset, is also a valid
    // grab position and cannot mean that no drag is running.
    bool m_dragging = false;
};

// An alert: its text and buttons; done gets the index of the button chosen.
struct AlertRequest {
    QString informativeText;
    // The number passed to done refers to a position in this list, so reordering the buttons
    // changes what an existing callback understands.
    QStringList buttons;
    bool sheet = false;  // attached to the main window rather than on its own
    std::function<void(int)> done;
};

// The main window: the tool bar with the page shown under it, the phone's
// connection display, the application's work state, and the listener of the
// phone link, the signature renderer, the pages and the preference window.
// It types what the phone sends into the application in front.
class MainWindowController : public QObject,
                             public skl::phonelink::PhoneConnectionControllerDelegate,
                             public SignatureControllerDelegate,
                             public SymbolKeybaordViewControllerDelegate,
                             public PreferenceWindowControllerDelegate {
    Q_OBJECT
public:
    // Stacked, the bar, a page and the symbol strip take 64 + 500 + 36 = 600 points in height; the
    // bar and a page alone take 564.
    static constexpr int kWidth = 400;
    static constexpr int kBarHeight = 64;
    static constexpr int kPageHeight = 500;
    static constexpr int kSymbolStripHeight = 36;

    // The unique_ptr members make this struct movable but not copyable. Fill it completely, then
    // pass it with std::move; afterwards the caller no longer owns the pages.
    struct Environment {
        // These four raw pointers are borrowed and start as null. The objects behind them must
        // stay alive for as long as the controller may use them.
        skl::phonelink::PhoneConnectionController* hub = nullptr;
        SignatureController* signature = nullptr;
        SendMessageAndCommandController* injector = nullptr;
        skl::platform::Workspace* workspace = nullptr;
        // This application's identifier among the front applications.
        QString ownBundleIdentifier = QStringLiteral("skylatch");
        // Ownership of both pages stays with these pointers. A Qt parent deletes its children, so
        // a page placed in a container must leave it before that container is destroyed, or it
        // would be deleted twice.
        std::unique_ptr<VoiceInputPage> voicePage;
        std::unique_ptr<TranslationPage> translationPage;
        // Shows an alert without blocking; the default is a message box.
        std::function<void(QWidget* parent, const AlertRequest&)> showAlert;
        std::function<bool(const QUrl&)> openUrl;
        // The screens' frames, the main one first.
        std::function<QList<QRect>()> screenFrames;
        // The area a window with that frame may take (its screen without
        // panels); windows are kept inside it.
        std::function<QRect(const QRect& frame)> availableArea;
        // Settings of the preference window that the caller decides.
        PreferenceWindowController::Environment preferences;
        // Both pauses have to be chosen before the struct is moved into the controller, which
        // offers no setter for them afterwards.
        int textPauseMs = 500;
        int keyPauseMs = 200;
    };

    explicit MainWindowController(Environment environment);
    // Must be defined where MinimizeWindowController is a complete type: the unique_ptr to it
    // deletes the object here, and this header has just a forward declaration.
    ~MainWindowController() override;

    // Registers as listener of the hub and the renderer, places the window.
    void awakeFromNib();

    // Pages.
    void displayWindowWithViewController(QWidget* page);
    // Being const, it can measure a page without changing the controller; applying a size to the
    // window is the separate job of displayMainWindowWithNewSize.
    QSize displayedSizeFromViewController(QWidget* page) const;
    void displayMainWindowWithNewSize(QSize size);
    void showSymbolKeyboardAndFixMainDisplayViewSize();
    void hideSymbolKeyboardAndFixMainDisplayViewSize();
    void refreshConnectionState();
    // Do not pass FFMpegNotInstalled: it is an answer for the hub, and storing it would make
    // currentWorkState() repeat it until the next change.
    void setCurrentWorkState(WorkState state);
    WorkState currentWorkState() const { return m_currentWorkState; }
    void showSettingWindowWithAboutPage();

    // Buttons.
    void voiceInputButtonClicked();
    void translationButtonClicked();
    void windowSlideUpButtonClicked();
    void closeButtonClicked();
    void settingButtonClicked();
    void resizeButtonClicked();
    void showSymbolKeyboardButtonClicked();

    // Window events.
    void windowDidMove();
    void windowWillMove();

    // The voice page's reports.
    void voiceInputViewControllerStartVoiceRecognition() { setCurrentWorkState(WorkState::RecognisingVoiceFile); }
    // The three voice page reports set the state without looking at the former one, so the latest
    // report wins. A run that is recognised, edited and then reset goes through 3, 4 and back to
    // 1.
    void voiceInputViewControllerStartResultEditing() { setCurrentWorkState(WorkState::EditingResult); }
    void voiceInputViewControllerReset() { setCurrentWorkState(WorkState::Idle); }
    // The translation page's requests.
    void translationViewController_requestTextOutString(const QString& text);
    void translationViewController_requestCopyString(const QString& text);
    void translationViewController_didTranslateResultWithEngine(int engineType);

    // Hub listener.
    uint64_t connectionControllerRequestCurrentWorkState(skl::phonelink::PhoneConnectionController*) override;
    void connectionControllerStateChanged(skl::phonelink::PhoneConnectionController*) override;
    bool connectionControllerRequestUpdateMobileApp(skl::phonelink::PhoneConnectionController*) override;
    bool connectionControllerRequestUpdateComputerApp(skl::phonelink::PhoneConnectionController*) override;
    void connectionController_receiveAppModeChange(skl::phonelink::PhoneConnectionController*, uint64_t mode) override;
    // The name mentions unplugging, but the flag carries the direction, so an implementation has
    // to handle both values.
    void connectionController_receiveDevicePluginOut(skl::phonelink::PhoneConnectionController*,
                                                     bool pluggedIn) override;
    void connectionController_receiveApplicationInfo(skl::phonelink::PhoneConnectionController*,
                                                     const QString& info) override;
    void connectionController_receiveDeviceInfo(skl::phonelink::PhoneConnectionController*,
                                                const QString& info) override;
    void connectionController_receiveLanguageCommandWithLanguageID(skl::phonelink::PhoneConnectionController*,
                                                                   uint64_t languageID) override;
    void connectionController_receiveText(skl::phonelink::PhoneConnectionController*, const QString& text) override;
    void connectionController_receiveMediaCommand(skl::phonelink::PhoneConnectionController*,
                                                  uint64_t command) override;
    void connectionControllerReceiveTestConnect(skl::phonelink::PhoneConnectionController*) override;
    void connectionController_requestSetPoint(skl::phonelink::PhoneConnectionController*, QPointF point) override;
    void connectionController_requestSwitchPresentMode(skl::phonelink::PhoneConnectionController*,
                                                       QSizeF size) override;
    void connectionController_startTransferFileWithName(skl::phonelink::PhoneConnectionController*,
                                                        const QString& name) override;
    void connectionControllerStopTransferFile(skl::phonelink::PhoneConnectionController*) override;
    // Failure has its own callback beside the one for stopping. A work state entered when the
    // transfer began must be left on this path too, or the hub would go on hearing that the
    // application is busy.
    void connectionControllerTransferFileFailed(skl::phonelink::PhoneConnectionController*) override;
    void connectionController_receiveVoiceRecognizeProgress(skl::phonelink::PhoneConnectionController*,
                                                            double progress) override;
    // The files come by reference, which need not stay valid after the call returns. Whatever
    // later recognition needs has to be copied.
    void connectionController_receiveVoiceRecognizeFiles(skl::phonelink::PhoneConnectionController*,
                                                         const skl::phonelink::ReceivedVoiceFiles& files) override;
    void requestSendExceptionInConnectionController(skl::phonelink::PhoneConnectionController*) override;

    // Renderer, symbol keyboard and preference window listener.
    void signatureController_receivedStrokePointAndDrawnedImage(SignatureController*, const QImage& image) override;
    void symbolkeyboardViewController_didPressedKey(SymbolKeyboardViewController*, uint64_t key) override;
    // A symbol travels as a string, not as a number like a key, because one visible symbol can
    // take more than one QChar.
    void symbolkeyboardViewController_didInputSymbol(SymbolKeyboardViewController*, const QString& symbol) override;
    // The user can close the preference window from the window itself, so this report is how the
    // controller learns that it has gone.
    void preferenceWindowControllerDidClosed(PreferenceWindowController*) override;

    // Presentation pointer.
    void showPresentWindowWithSize(QSizeF size);
    void closePresentWindow();
    void drawLaserPointRect(const QRectF& rect);
    // A null rectangle, 0 by 0, stands for no pointer, so drawLaserPointRect has to accept it and
    // treat it as erasing.
    void clearLaserPoint() { drawLaserPointRect(QRectF()); }

    // The "MLS_" language of a phone language number (English above 38).
    static QString languageKeyFromVoiceInputLanguageID(uint64_t languageID);

    // Read from a QPointer, so it returns null once the window is destroyed. The preference and
    // presentation window getters behave alike; check the result before use.
    MainWindow* mainWindow() const { return m_mainWindow; }
    QWidget* currentDisplayedViewController() const { return m_currentDisplayedViewController; }
    SymbolKeyboardViewController* symbolKeyboardViewController() const { return m_symbolKeyboardViewController; }
    PreferenceWindowController* preferenceWindowController() const { return m_preferenceWindowController; }
    MinimizeWindowController* minimizeWindowController() const { return m_minimizeWindowController.get(); }
    PresentWindowController* presentWindowController() const { return m_presentWindowController; }
    // Lends the page without giving up ownership, so callers must not delete it. The result is
    // null if the environment was supplied without one.
    VoiceInputPage* voiceInputViewController() const { return m_environment.voicePage.get(); }
    TranslationPage* translationViewController() const { return m_environment.translationPage.get(); }
    QWidget* displayViewContainer() const { return m_displayViewContainer; }
    QLabel* currentConnectionStateTextField() const { return m_currentConnectionStateTextField; }
    QLabel* appModeTextField() const { return m_appModeTextField; }
    QToolButton* wifiConnectedButton() const { return m_wifiConnectedButton; }
    QToolButton* signStatusButton() const { return m_signStatusButton; }
    QToolButton* voiceStatusButton() const { return m_voiceStatusButton; }
    QToolButton* presentStatusButton() const { return m_presentStatusButton; }
    bool isSymbolKeyboardShown() const { return m_isSymbolKeyboardShown; }
    uint64_t currentVoiceInputLanguageID() const { return m_currentVoiceInputLanguageID; }
    double presentWidthPercent() const { return m_presentWidthPercent; }
    double presentHeightPercent() const { return m_presentHeightPercent; }
    // Returns a reference to the member itself, so a later change of front application can show
    // through it. Copy the value to keep it.
    const skl::platform::RunningApplication& previousApp() const { return m_previousApp; }
    const skl::platform::RunningApplication& currentApp() const { return m_currentApp; }
    bool isShowingAlert() const { return m_isShowingAlert; }
    // The one notice about the phone and the dongle (null until the first).
    NoticeWindow* noticeWindow() const { return m_notice; }
    // Shows a message in the notice, replacing the one shown.
    void showNotice(const QString& text);
    InjectionQueue& injectionQueue() { return m_injectionQueue; }

private:
    void initializeUI();
    void buildWindow();
    // Control can return before the user has answered, as the environment's function does not
    // block. Work that depends on the choice belongs in request.done, not after the call.
    void showAlert(const AlertRequest& request);
    void showSheet(const QString& key);
    void handFocusBack();
    // The application activated may be this one; comparing it with ownBundleIdentifier tells the
    // cases apart. That matters because text from the phone is meant for another application.
    void nsworkspaceDidActivateNotification(const skl::platform::RunningApplication& application);
    // One size serves for width and height. To centre a default button vertically in the 64-point
    // bar, pass y = (64 - 28) / 2 = 18.
    QToolButton* barButton(const QString& text, const QString& tip, int x, int y, int size = 28);

    Environment m_environment;
    QPointer<MainWindow> m_mainWindow;
    NoticeWindow* m_notice = nullptr;  // a child of the main window
    SymbolKeyboardViewController* m_symbolKeyboardViewController = nullptr;
    QPointer<PreferenceWindowController> m_preferenceWindowController;
    std::unique_ptr<MinimizeWindowController> m_minimizeWindowController;
    QPointer<PresentWindowController> m_presentWindowController;
    // Refers to the displayed page without owning it. Unlike the QPointer members it does not
    // clear itself, so it must be changed before that page is destroyed.
    QWidget* m_currentDisplayedViewController = nullptr;
    QWidget* m_displayViewContainer = nullptr;
    QWidget* m_symbolKeyboardContainer = nullptr;
    // These widget pointers stay null until the interface is built; code that touches them has to
    // run after that.
    QToolButton* m_voiceInputButton = nullptr;
    QToolButton* m_translationButton = nullptr;
    QToolButton* m_windowSlideUpButton = nullptr;
    QToolButton* m_symbolKeyboardButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    QToolButton* m_resizeButton = nullptr;
    QToolButton* m_settingButton = nullptr;
    QToolButton* m_voiceStatusButton = nullptr;
    QToolButton* m_signStatusButton = nullptr;
    QToolButton* m_presentStatusButton = nullptr;
    QToolButton* m_wifiConnectedButton = nullptr;
    QLabel* m_currentConnectionStateTextField = nullptr;
    QLabel* m_appModeTextField = nullptr;
    // Each axis has its own value, so horizontal and vertical positions need not share one scale.
    // Both read 0 until they are set.
    double m_presentWidthPercent = 0;
    double m_presentHeightPercent = 0;
    // Calling start() on a running QTimer begins its interval again, so one timer can serve a
    // stream of points without timeouts piling up.
    QTimer m_laserPointTimer;
    // Since alerts do not block, hub callbacks can still arrive while one is open; this flag lets
    // them find that out.
    bool m_isShowingAlert = false;
    skl::platform::RunningApplication m_previousApp;
    skl::platform::RunningApplication m_currentApp;
    WorkState m_currentWorkState = WorkState::Idle;
    // A phone language number is in force from construction on, before the phone has reported one.
    // At 6 it is below the limit of 38 past which the lookup falls back to English.
    uint64_t m_currentVoiceInputLanguageID = 6;
    bool m_isSymbolKeyboardShown = false;
    // Declared last and therefore destroyed first, so the queue is gone before the window pointers
    // and the environment are torn down. Keep it behind them when adding members.
    InjectionQueue m_injectionQueue;
};

}  // namespace skl::app
