// The windows, rendered off screen: main window and pages, presentation
// pointer, minimised window, symbol keyboard and preference pages.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include "app/minimize_window_controller.h"
#include "app/present_window_controller.h"
#include "app/settings/utility_controller.h"
#include "app/tests/app_fixture.h"
#include "app/window_geometry.h"
#include "foundation/support/support_controller.h"

using namespace skl::app;

namespace apptest {
namespace {

using skl::protocol::ProtocolPoint;
using skl::protocol::ProtocolSize;

// How many distinct colours an image has (a blank one has one).
int Colours(const QImage& image) {
    // Every second pixel is sampled in both directions, about a quarter of the image, so the count
    // is a lower bound. The tests compare it only with small thresholds to tell a drawn widget
    // from a blank one.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return seen.size();
}

QImage Grab(QWidget* widget) {
    // The fixed format gives each pixel an alpha channel, which the transparency checks below
    // read.
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Walks one window through its sizes: the bar alone is 64 high, the symbol strip adds 36 to make
// 100, and an open page makes it 500. The clicks build on each other, so their order matters.
TEST_F(AppFixture, MainWindowRendersWithItsPages) {
    QWidget* window = controller->mainWindow();
    window->show();
    EXPECT_EQ(window->size(), QSize(400, 64));
    // The origin is stored in another form than Qt's top-left position, hence the conversion
    // before comparing.
    const QPoint expected = WindowGeometry::topLeftFromStoredOrigin(PreferenceController::mainWindowOrigin());
    EXPECT_EQ(window->pos(), expected) << "placed at the stored origin";
    const QImage bar = Grab(window);
    SaveScreenshot(bar, QStringLiteral("main-window"));
    EXPECT_GT(Colours(bar), 10);

    controller->showSymbolKeyboardButtonClicked();
    EXPECT_EQ(window->size(), QSize(400, 100));
    const QImage strip = Grab(window);
    SaveScreenshot(strip, QStringLiteral("main-window-symbols"));
    // Only the 36 rows below the bar are counted; the bar's own colours would otherwise satisfy
    // the check.
    EXPECT_GT(Colours(strip.copy(0, 64, 400, 36)), 3) << "the symbol strip is drawn";

    controller->translationButtonClicked();
    EXPECT_EQ(window->size(), QSize(400, 500));
    SaveScreenshot(Grab(window), QStringLiteral("main-window-translation"));
    // The same button is a toggle: this second click hides the strip while the page stays open.
    controller->showSymbolKeyboardButtonClicked();
    EXPECT_FALSE(controller->isSymbolKeyboardShown());
    EXPECT_EQ(controller->displayViewContainer()->height(), 400);

    // Moving the window stores its top-left corner.
    window->move(100, 150);
    // Reading the preference back shows that the move itself stored the position, with no separate
    // save.
    EXPECT_EQ(WindowGeometry::topLeftFromStoredOrigin(PreferenceController::mainWindowOrigin()), QPoint(100, 150));
}

TEST_F(AppFixture, ConnectionDisplayOnThePages) {
    controller->voiceInputButtonClicked();
    // Gives the event loop a moment, so that updates posted by the click are done before the
    // labels are read.
    testkit::SpinFor(10);
    // isHidden tells a widget's own state. isVisible would also be false whenever the window
    // around it is not shown.
    EXPECT_FALSE(controller->currentConnectionStateTextField()->isHidden());
    EXPECT_TRUE(controller->wifiConnectedButton()->isHidden()) << "no Wi-Fi link";
    controller->translationButtonClicked();
    testkit::SpinFor(10);
    EXPECT_TRUE(controller->currentConnectionStateTextField()->isHidden());
    controller->translationViewController_didTranslateResultWithEngine(4);
    EXPECT_EQ(controller->appModeTextField()->text(), AppLocalized(QStringLiteral("MLS_COPYRIGHT_BAIDU")));
}

TEST_F(AppFixture, PresentationPointerShowsAndClearsTheDot) {
    // The screens are set before the size message because the controller chooses the target screen
    // when that message arrives. The second one begins at x = 1280, right of the main one.
    screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    SendOverDongle(F::messageDataWithPresentScreenSize(ProtocolSize{960, 540}));
    PresentWindowController* present = controller->presentWindowController();
    ASSERT_NE(present, nullptr);
    EXPECT_TRUE(present->isVisible());
    EXPECT_EQ(present->geometry(), QRect(1280, 0, 1920, 1080)) << "the second screen";
    // The screen is 1920 wide and the phone's area 960, so phone positions are doubled.
    EXPECT_DOUBLE_EQ(controller->presentWidthPercent(), 2.0);

    SendOverDongle(F::messageDataWithPresentLaserPoint(ProtocolPoint{480, 270}));
    // The phone's (480, 270) becomes (960, 540), and half the dot's size of 40 is taken off: (940,
    // 520). The rectangle is in window coordinates, so the screen's offset of 1280 does not appear
    // in it.
    EXPECT_EQ(present->presentTrackView()->laserPointRect(), QRectF(940, 520, 40, 40));
    const QImage shot = Grab(present);
    SaveScreenshot(shot.copy(900, 480, 120, 120), QStringLiteral("laser-dot"));
    // This pixel is the centre of the dot, where it must be nearly opaque and red.
    EXPECT_GT(qAlpha(shot.pixel(960, 540)), 200);
    EXPECT_GT(qRed(shot.pixel(960, 540)), 200);
    EXPECT_EQ(qAlpha(shot.pixel(100, 100)), 0) << "the window is transparent";

    // Positions 0.3 s apart keep the dot; 0.5 s after the last it is gone.
    testkit::SpinFor(300);
    SendOverDongle(F::messageDataWithPresentLaserPoint(ProtocolPoint{0, 0}));
    EXPECT_EQ(present->presentTrackView()->laserPointRect(), QRectF(-20, -20, 40, 40)) << "centred on the corner";
    // By now about 0.6 s have passed since the first position but only 0.3 s since the second. The
    // dot is still there only if each new position restarts the time.
    testkit::SpinFor(300);
    EXPECT_FALSE(present->presentTrackView()->laserPointRect().isEmpty());
    // About 0.2 s should remain; the limit of one second leaves room for a slow machine.
    EXPECT_TRUE(testkit::WaitUntil([&] { return present->presentTrackView()->laserPointRect().isEmpty(); }, 1000));
    EXPECT_EQ(qAlpha(Grab(present).pixel(960, 540)), 0);

    // A size of zero is the phone's way to end the presentation.
    SendOverDongle(F::messageDataWithPresentScreenSize(ProtocolSize{0, 0}));
    EXPECT_FALSE(present->isVisible());

    // The screen list is read anew for each presentation, so the same window moves to the main
    // screen when the second is gone.
    screens = {QRect(0, 0, 1280, 800)};
    controller->showPresentWindowWithSize(QSizeF(640, 400));
    EXPECT_EQ(present->geometry(), QRect(0, 0, 1280, 800)) << "one screen: the main one";
}

TEST_F(AppFixture, MinimisedWindowParksAtTheNearerEdgeAndRestores) {
    const QSize screen(1280, 800);
    // The window's centre is 440 + 200 = 640, exactly half of 1280, and the tie goes to the right.
    // The icon is 56 square, so it lands at x = 1280 - 56 = 1224 and y = (800 - 56) / 2 = 372.
    EXPECT_EQ(MinimizeWindowController::minimizedOriginFor(QRect(440, 0, 400, 64), screen), QPoint(1224, 372))
        << "centre exactly in the middle: right edge";
    EXPECT_EQ(MinimizeWindowController::minimizedOriginFor(QRect(0, 0, 400, 64), screen), QPoint(0, 372));

    QWidget* window = controller->mainWindow();
    window->show();
    window->move(60, 70);
    // Taken after the move, so that restoring is compared with a position other than the initial
    // one.
    const QRect before = window->geometry();
    // Set explicitly, so that the outcome does not hang on whatever mode is stored.
    PreferenceController::setMinimizeMode(0);
    controller->resizeButtonClicked();
    MinimizeWindowController* minimize = controller->minimizeWindowController();
    EXPECT_TRUE(minimize->isMinimized());
    EXPECT_FALSE(window->isVisible());
    const QImage icon = Grab(minimize->minimizeWindow());
    SaveScreenshot(icon, QStringLiteral("minimised-window"));
    EXPECT_EQ(icon.size(), QSize(56, 56));
    EXPECT_GT(Colours(icon), 5);
    // Calls the handler directly, as the icon window does when it asks to be restored.
    minimize->minimizeWindowRequestToDeminimize(minimize->minimizeWindow());
    EXPECT_FALSE(minimize->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), before);
}

// The 28 symbols are split over two sets of buttons: entries 0 to 6 on the strip and 7 to 27 on
// the panel. The switch changes the labels between the half and full forms of the same entries.
TEST_F(AppFixture, SymbolKeyboardWidthsAndPanel) {
    SymbolKeyboardViewController* keyboard = controller->symbolKeyboardViewController();
    const QVariantMap list = UtilityController::symbolList();
    // Checked with an assertion because the code below looks entries up by number, and a missing
    // key would silently give an empty text.
    ASSERT_EQ(list.size(), 28);
    EXPECT_FALSE(keyboard->isFullWidth());
    EXPECT_EQ(keyboard->switchSymbolWidthButton()->toolTip(), AppLocalized(QStringLiteral("MLS_HalfWidth")));
    ASSERT_EQ(keyboard->commonSymbolButtonArray().size(), 7);
    ASSERT_EQ(keyboard->otherSymbolButtonArray().size(), 21);
    EXPECT_EQ(keyboard->commonSymbolButtonArray()[0]->text(), list["0"].toMap()["half"].toString());
    keyboard->onSwitchSymbolWidthKeyClicked();
    // Button i of the panel shows entry 7 + i, so the last, 20, shows entry 27.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(keyboard->otherSymbolButtonArray()[i]->text(),
                  list[QString::number(7 + i)].toMap()["full"].toString());
    EXPECT_EQ(keyboard->switchSymbolWidthButton()->toolTip(), AppLocalized(QStringLiteral("MLS_FullWidth")));
    // Buttons are 26 apart. Number 8 is in row 1, column 1, which gives (26, 26); number 20 is in
    // row 2, column 6, which gives (156, 52).
    EXPECT_EQ(keyboard->otherSymbolButtonArray()[8]->pos(), QPoint(26, 26)) << "rows of seven";
    EXPECT_EQ(keyboard->otherSymbolButtonArray()[20]->pos(), QPoint(156, 52));

    // The panel is placed from the stored origin, so setting the preference is enough and the
    // window itself need not be moved.
    PreferenceController::setMainWindowOrigin(WindowGeometry::storedOriginFromTopLeft(QPoint(520, 300)));
    keyboard->showSymbolPanelButtonClicked();
    EXPECT_TRUE(keyboard->symbolKeyboard()->isVisible());
    // Seven columns and three rows of 26 make 182 by 78. The right edge lines up with the main
    // window's, 520 + 400 - 182 = 738, and the top is 300 + 100, below the bar and its strip.
    EXPECT_EQ(keyboard->symbolKeyboard()->geometry(), QRect(738, 400, 182, 78)) << "below the bar's right half";
    const QImage panel = Grab(keyboard->symbolKeyboard());
    SaveScreenshot(panel, QStringLiteral("symbol-panel"));
    EXPECT_GT(Colours(panel), 3);
    controller->windowWillMove();
    EXPECT_FALSE(keyboard->symbolKeyboard()->isVisible()) << "hidden when the main window moves";
}

// Cancel and OK differ in two ways: Cancel restores the stored values and does not touch the login
// items, while OK keeps the values and passes the launch setting on.
TEST_F(AppFixture, PreferencePagesRenderAndCancelRestores) {
    PreferenceWindowController* preferences = controller->preferenceWindowController();
    const QString folder = PreferenceController::defaultVoiceFileLocation();
    controller->settingButtonClicked();
    EXPECT_EQ(preferences->tabView()->currentIndex(), 0);
    SaveScreenshot(Grab(preferences), QStringLiteral("preferences-general"));
    GeneralPreferenceViewController* general = preferences->generalPreferenceViewController();
    EXPECT_EQ(general->voiceFilePathTextField()->text(), folder);

    // Changes are stored at once; Cancel puts the snapshot back.
    general->launchAtLognCheckBox()->click();
    // Read after the click, so this is the changed value and Cancel must bring back the opposite.
    // The mode on the next line is read before its click, so there Cancel must bring back the
    // same.
    const bool launch = PreferenceController::launchAtLogin();
    const qint64 mode = PreferenceController::minimizeMode();
    // The modes are 0 and 1, so 1 - mode picks the button that is not selected.
    general->minimizeModeButton(1 - int(mode))->click();
    EXPECT_EQ(PreferenceController::minimizeMode(), 1 - mode);
    preferences->cancelButtonClicked();
    EXPECT_NE(PreferenceController::launchAtLogin(), launch);
    EXPECT_EQ(PreferenceController::minimizeMode(), mode);
    EXPECT_TRUE(loginItemCalls.isEmpty()) << "Cancel leaves the login items alone";

    // Opened again because Cancel ended the first round; this one ends with OK.
    controller->settingButtonClicked();
    general->launchAtLognCheckBox()->click();
    preferences->okButtonClicked();
    // Exactly one call is expected, carrying the value now stored. The click alone must not have
    // made one.
    EXPECT_EQ(loginItemCalls, QList<bool>{PreferenceController::launchAtLogin()});
    EXPECT_EQ(controller->currentWorkState(), WorkState::Idle);

    controller->showSettingWindowWithAboutPage();
    // The about page is the last tab, so its index is worked out from the count and holds when
    // tabs are added before it.
    EXPECT_EQ(preferences->tabView()->currentIndex(), preferences->tabView()->count() - 1);
    const QString info = preferences->aboutViewController()->hardwareInfoTextView()->toPlainText();
    EXPECT_TRUE(info.contains(QStringLiteral("Computer Information:")));
    EXPECT_FALSE(info.contains(QStringLiteral("Your Question:")));
    EXPECT_FALSE(info.contains(QStringLiteral("Connected Deivce Info"))) << "no phone connected";
    SaveScreenshot(Grab(preferences), QStringLiteral("preferences-about"));
    // The language number selects the file's suffix, 3 for JPN and 2 for ENG, and the rest of the
    // path is appended to the server address passed in.
    EXPECT_EQ(AboutViewController::manualUrl(3, "http://dl.example").toString(),
              QStringLiteral("http://dl.example/public/Download/manual/Skylatch/Skylatch_MAC_JPN.pdf"));
    EXPECT_TRUE(AboutViewController::manualUrl(2, "http://dl.example").toString().endsWith("_ENG.pdf"));
    // Closes the window opened for the about page, so that the case does not end with it open.
    preferences->cancelButtonClicked();
}

}  // namespace
}  // namespace apptest
