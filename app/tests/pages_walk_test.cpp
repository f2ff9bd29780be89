// Every window as a person meets it, offscreen, with the real translation
// and voice pages: no raw "MLS_" key and no empty field anywhere, no text
// cut off without a tool tip, a name on every button, each page inside a
// 1280 x 800 screen even from a bar parked low, popups gone with their page,
// and the phone's messages in one place that blocks nothing.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

#include "app/notice_window.h"
#include "app/tests/app_fixture.h"
#include "app/translation_page_adapter.h"
#include "app/voice/voice_input_dialogs.h"
#include "app/voice/voice_recognition_controller.h"
#include "app/voice_page_adapter.h"
#include "app/window_geometry.h"
#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/translation_language_defaults.h"
#include "testkit/temp_dir.h"

using namespace skl::app;
using namespace skl::dictionary;

namespace apptest {
namespace {

// Dialogs that answer without asking anyone, counting what they were asked.
class CountingDialogs : public VoiceInputDialogs {
public:
    // An empty path or false is what a user who cancels would give, so the calling code goes on at
    // once and no test waits for input.
    QString openFile(QWidget*, const QString&, const QStringList&, QWidget*) override { return {}; }
    bool askWithAccessory(QWidget*, const QString&, QWidget*) override { return false; }
    void alert(QWidget*, const QString&, const QString&) override { ++alerts; }
    QString saveFile(QWidget*, const QString&) override { return {}; }
    int alerts = 0;
};

// What a person would find wrong on one window, one line a finding.
class Walk {
public:
    explicit Walk(QString where) : m_where(std::move(where)) {}

    // findChildren also returns child windows such as dialogs and their contents; comparing
    // window() with top leaves them out, so each needs a check of its own. isVisibleTo asks
    // whether a widget would show if top were shown, so pages put away in a stack are skipped even
    // while top is hidden. The top widget itself is not visited.
    void check(QWidget* top) {
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(top) || widget->window() != top) continue;
            visit(widget);
        }
    }
    const QStringList& findings() const { return m_findings; }

private:
    void report(QWidget* widget, const QString& what) {
        // The four values go into one arg call, so a "%1" inside a widget's text is not taken for
        // a place marker. A finding reads like: bar: QLabel title: raw key in "MLS_Name".
        m_findings << QStringLiteral("%1: %2 %3: %4")
                          .arg(m_where, QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                               what);
    }
    void raw(QWidget* widget, const QString& text) {
        // A key with this prefix in a shown text means that no translation took its place.
        if (text.contains(QLatin1String("MLS_"))) report(widget, QStringLiteral("raw key in \"%1\"").arg(text));
    }
    // A text wider than its room must end in an ellipsis with the whole in the tool tip.
    void fits(QWidget* widget, const QString& text, int room) {
        // Without text or without room, as before the first layout, there is nothing to compare.
        if (text.isEmpty() || room <= 0) return;
        // A text of 120 px in a room of 100 px is reported only while the tool tip is empty.
        if (widget->fontMetrics().horizontalAdvance(text) > room && widget->toolTip().isEmpty())
            report(widget, QStringLiteral("\"%1\" cut to %2 px without a tool tip").arg(text).arg(room));
    }
    // Tool tip and accessible name are read for every widget, then the first matching type decides
    // the rest. Push buttons, check boxes and radio buttons all enter by the QAbstractButton
    // branch and are told apart inside it.
    void visit(QWidget* widget) {
        raw(widget, widget->toolTip());
        raw(widget, widget->accessibleName());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            raw(label, label->text());
            // Wrapped text goes on in the next line instead of being cut, and rich text would be
            // measured with its markup, wider than it is drawn.
            if (!label->wordWrap() && label->textFormat() != Qt::RichText)
                fits(label, label->text(), label->contentsRect().width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            raw(button, button->text());
            QString shown = button->text();
            // Qt draws "&&" on a button as a single "&", so the text is measured and reported as a
            // person sees it.
            shown.replace(QLatin1String("&&"), QLatin1String("&"));
            bool letters = false;
            for (QChar c : shown) letters = letters || c.isLetter();
            // A button with only a sign or an icon gives a screen reader no word to say, so it
            // needs an accessible name; a single letter in the text is enough to go without.
            if (!letters && button->accessibleName().isEmpty())
                report(button, QStringLiteral("no name for \"%1\"").arg(shown));
            // What the text and icon need against what the button has
            // (a push button's size hint has a style minimum, not a need).
            int need = 0;
            // A text of 60 px with a 16 px icon needs 60 + 16 + 4 + 8 = 88 px; without the icon
            // the 4 px gap goes too, leaving 68.
            if (qobject_cast<QPushButton*>(button))
                need = button->fontMetrics().horizontalAdvance(shown) +
                       (button->icon().isNull() ? 0 : button->iconSize().width() + 4) + 8;
            else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
                need = button->sizeHint().width();
            // Other kinds of button keep a need of 0 and are never reported here. One pixel too
            // few is let pass, and so is a cut text with a tool tip.
            if (need > button->width() + 1 && button->toolTip().isEmpty())
                report(button, QStringLiteral("\"%1\" cut (%2 of %3 px)").arg(shown).arg(button->width()).arg(need));
        } else if (auto* menu = qobject_cast<QComboBox*>(widget)) {
            // The opened list can be wider than the closed box, so the larger width counts: a box
            // of 120 px whose list has a minimum of 200 px leaves 192 px for each entry.
            const int listRoom = std::max(menu->view()->minimumWidth(), menu->width()) - 8;
            for (int i = 0; i < menu->count(); ++i) {
                raw(menu, menu->itemText(i));
                if (menu->itemText(i).isEmpty()) report(menu, QStringLiteral("empty entry %1").arg(i));
                if (menu->fontMetrics().horizontalAdvance(menu->itemText(i)) > listRoom)
                    report(menu, QStringLiteral("\"%1\" cut in its list").arg(menu->itemText(i)));
            }
            // The closed box shows only the current entry and has less room, as 32 px are set
            // aside for what it draws beside the text.
            fits(menu, menu->currentText(), menu->width() - 32);
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            raw(box, box->title());
            if (box->title().isEmpty()) report(box, QStringLiteral("group without a title"));
        } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < bar->count(); ++i) raw(bar, bar->tabText(i));
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            raw(field, field->text());
            // A field for typing may wait empty, but a read-only one is there to show a value and
            // has to hold one.
            if (field->isReadOnly() && field->text().isEmpty()) report(field, QStringLiteral("empty field"));
        } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
            const QString plain = text->toPlainText();
            raw(text, plain);
            // Looks for lines of the form "name = value" whose value is missing: "Port = " is
            // reported, "Port = 80" is not.
            for (const QString& line : plain.split(QLatin1Char('\n')))
                if (line.endsWith(QLatin1String(" =")) || line.endsWith(QLatin1String(" = ")))
                    report(text, QStringLiteral("empty field \"%1\"").arg(line));
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i) raw(list, list->item(i)->text());
        }
    }

    QString m_where;
    QStringList m_findings;
};

// Relative luminance as WCAG defines it: each channel is made linear before it is weighted,
// because sRGB values do not grow evenly with light. The weights add up to 1, so black gives 0 and
// white gives 1.
double Luminance(const QColor& color) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The lighter colour is always on top of the fraction, so the order of the arguments does not
// matter. Equal colours give 1, and black with white gives 1.05 / 0.05 = 21; the tests ask for
// 4.5, the WCAG AA level for normal text.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns the findings instead of asserting, so that a test can gather those of many windows and
// print them together.
QStringList Findings(const QString& where, QWidget* top) {
    Walk walk(where);
    walk.check(top);
    return walk.findings();
}

// A visible dialog or message box other than the preference window.
int OpenDialogs(QWidget* preferences) {
    int count = 0;
    // QMessageBox derives from QDialog, so one cast finds both. Widgets that are top-level but no
    // dialogs, such as the main window, do not count.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QDialog*>(top) && top != preferences) ++count;
    return count;
}

// Works without a hub: the tests call the window's connection methods themselves and pass null as
// the connection. The dictionary and the voice controller are shared instances that outlive a
// test, so SetUp puts the preferences in place anew each time.
class PagesWalk : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::QtApp();
        InstallApplicationTexts();
        QXDictionaryTranslationController& dictionary = QXDictionaryTranslationController::sharedInstance();
        defaults = std::make_unique<DictionaryTranslationLanguageDefaults>(dictionary);
        PreferenceController::setDefaultPreference(PreferenceController::Environment::current(defaults.get()));
        // Comes after the defaults are set, because the dictionary reads its choices from the
        // stored settings.
        dictionary.loadAllSharedPreferenceFromSetting();
        // Keeps voice files inside the temporary folder; the test of failed notes also looks for
        // this path in the message.
        PreferenceController::setDefaultVoiceFileLocation(QString::fromStdString(folder.path().string()));

        MainWindowController::Environment environment;
        environment.injector = &injector;
        environment.workspace = &workspace;
        auto translation = std::make_unique<TranslationPageAdapter>(dictionary);
        translationPage = translation.get();
        environment.translationPage = std::move(translation);
        // The page gets the counting dialogs and a cancel callback that only counts, so a press on
        // Cancel can be checked as a number.
        auto voice = std::make_unique<VoicePageAdapter>(VoiceRecognitionController::sharedInstance(), dialogs,
                                                        [this] { ++cancels; });
        voicePage = voice.get();
        environment.voicePage = std::move(voice);
        // Only counts; the request's done callback is not called, so an alert stays unanswered and
        // shows nothing.
        environment.showAlert = [this](QWidget*, const AlertRequest&) { ++alerts; };
        environment.availableArea = [this](const QRect&) { return available; };
        // A phone over Wi-Fi: its state in the system green.
        environment.preferences.facts.connectionStateString = [] { return AppLocalized("MLS_WifiConnected"); };
        // This green has a luminance of about 0.42, so on white it reaches only 1.05 / 0.47, about
        // 2.2. A page with a white ground has to show a darker shade to pass the check for 4.5.
        environment.preferences.facts.connectionStateStringColor = [] { return QColor(52, 199, 89); };
        environment.preferences.facts.connectedDeviceString = [] { return QStringLiteral("[Phone]\nPixel 7\n"); };
        controller = std::make_unique<MainWindowController>(std::move(environment));
        controller->awakeFromNib();
    }
    void TearDown() override {
        // The window goes while the injector, workspace and dialogs it uses still exist; the two
        // page pointers are dead from here on.
        controller.reset();
        testkit::SpinFor(5);
    }

    testkit::TempDir folder{"skl-pages-walk"};
    std::unique_ptr<DictionaryTranslationLanguageDefaults> defaults;
    TimedPoster poster;
    // Takes the address of poster, which is therefore declared before it.
    SendMessageAndCommandController injector{{&poster, {}, {}}};
    skl::platform::FakeWorkspace workspace;
    CountingDialogs dialogs;
    int cancels = 0;
    int alerts = 0;
    // A 1280 x 800 screen with a 28-pixel panel at its top.
    QRect available{0, 28, 1280, 772};
    TranslationPageAdapter* translationPage = nullptr;
    VoicePageAdapter* voicePage = nullptr;
    std::unique_ptr<MainWindowController> controller;
};

TEST_F(PagesWalk, EveryPageNamedFilledFittedAndOnTheScreen) {
    // The bar parked near the bottom of the screen, where a page would hang off it.
    PreferenceController::setMainWindowOrigin(WindowGeometry::storedOriginFromTopLeft(QPoint(860, 700)));
    // SetUp has already run this once; the second run makes the window take up the origin just
    // stored. With its top at 700 a window of 500 px would reach down to 1200, past the area's end
    // at 800, so opening a page has to move it up.
    controller->awakeFromNib();
    MainWindow* window = controller->mainWindow();
    window->show();
    QStringList findings;
    const auto inside = [&](const QString& where) {
        // Measures the frame, not just the contents, and adds a finding instead of stopping, so
        // the walk goes on through the remaining pages.
        if (!available.contains(window->frameGeometry()))
            findings << QStringLiteral("%1: window at (%2, %3) %4 x %5 leaves the screen")
                            .arg(where)
                            .arg(window->x())
                            .arg(window->y())
                            .arg(window->width())
                            .arg(window->height());
    };
    inside("bar");
    findings << Findings("bar", window);
    // The connection texts on the bar read against it, at its lightest.
    const QImage bar = window->grab().toImage();
    // The ground is painted and not a palette colour, so it is read from a pixel of the grabbed
    // picture; the text colour comes from each label's palette.
    const QColor barLight = bar.pixelColor(135, 2);
    for (QLabel* label : {controller->currentConnectionStateTextField(), controller->appModeTextField()})
        EXPECT_GE(Contrast(label->palette().color(QPalette::WindowText), barLight), 4.5)
            << label->palette().color(QPalette::WindowText).name().toStdString() << " on "
            << barLight.name().toStdString();

    controller->voiceInputButtonClicked();
    // Gives layout and queued events time to settle before positions and sizes are read.
    testkit::SpinFor(20);
    inside("voice page");
    EXPECT_EQ(window->height(), 500);
    // The walk passes over hidden widgets and would find nothing wrong with a page that never
    // opened; this shows that it is really there.
    EXPECT_TRUE(voicePage->page()->openFileButton()->isVisibleTo(window));
    findings << Findings("voice page", window);
    SaveScreenshot(window->grab().toImage(), QStringLiteral("walk-voice"));

    controller->translationButtonClicked();
    testkit::SpinFor(20);
    inside("translation page");
    findings << Findings("translation page", window);
    // Every target language of every engine, named.
    QXDictionaryTranslationController& dictionary = QXDictionaryTranslationController::sharedInstance();
    for (int engine : {2, 4}) {
        dictionary.translationLanguagePreference()->setEngineType(engine);
        // The language entries depend on the engine, so the page is refreshed after each change
        // and walked again.
        translationPage->refreshLanguageButtonState();
        findings << Findings(QStringLiteral("translation page, engine %1").arg(engine), window);
    }
    SaveScreenshot(window->grab().toImage(), QStringLiteral("walk-translation"));

    // The symbol strip and its panel; the panel goes when the page is put away.
    controller->showSymbolKeyboardButtonClicked();
    inside("symbol keyboard");
    findings << Findings("symbol keyboard", window);
    SymbolKeyboardViewController* keyboard = controller->symbolKeyboardViewController();
    keyboard->showSymbolPanelButtonClicked();
    // The panel is a window of its own, which the walk of the main window leaves out.
    findings << Findings("symbol panel", keyboard->symbolKeyboard());
    for (bool fullWidth : {false, true}) {
        // Switches only when the state differs, so both widths are covered whichever one the
        // keyboard starts with.
        if (keyboard->isFullWidth() != fullWidth) keyboard->onSwitchSymbolWidthKeyClicked();
        for (QPushButton* key : keyboard->otherSymbolButtonArray() + keyboard->commonSymbolButtonArray()) {
            // The property holds the plain sign and the text its escaped form, so keys are picked
            // by the property.
            if (key->property("symbol").toString() != QLatin1String("&")) continue;
            EXPECT_EQ(key->text(), QStringLiteral("&&")) << "\"&\" shows on its key, not as a shortcut mark";
            EXPECT_EQ(key->accessibleName(), QStringLiteral("&"));
        }
    }
    EXPECT_TRUE(keyboard->symbolKeyboard()->isVisible());
    controller->windowSlideUpButtonClicked();
    EXPECT_FALSE(keyboard->symbolKeyboard()->isVisible()) << "the panel closes with its page";
    keyboard->showSymbolPanelButtonClicked();
    // Open again for the next step. This has to be an assertion: with the panel still closed, the
    // check after opening the preferences would pass without having tested anything.
    ASSERT_TRUE(keyboard->symbolKeyboard()->isVisible());

    // The preference window, every tab.
    controller->settingButtonClicked();
    PreferenceWindowController* preferences = controller->preferenceWindowController();
    EXPECT_FALSE(keyboard->symbolKeyboard()->isVisible()) << "no panel floating over the preferences";
    QTabWidget* tabs = preferences->tabView();
    for (int i = 0; i < tabs->count(); ++i) {
        // Only the current tab's page is visible to the window, so each one has to be chosen
        // before it is walked.
        tabs->setCurrentIndex(i);
        testkit::SpinFor(10);
        findings << Findings(QStringLiteral("preferences, ") + tabs->tabText(i), preferences);
        SaveScreenshot(preferences->grab().toImage(), QStringLiteral("walk-preferences-%1").arg(i));
    }
    QStringList titles = [&] {
        QStringList seen;
        for (QGroupBox* box : tabs->widget(0)->findChildren<QGroupBox*>()) seen << box->title();
        return seen;
    }();
    // Joined before removeDuplicates changes the list, so a failure message still shows the
    // repeated title. The call returns how many entries it took out, so 0 means that all titles
    // differ.
    const QString allTitles = titles.join(", ");
    EXPECT_EQ(titles.removeDuplicates(), 0) << "one title per group: " << allTitles.toStdString();
    // The connection state reads on the page, whatever the state's colour.
    QLabel* state = preferences->generalPreferenceViewController()->connectionStatusTextField();
    EXPECT_GE(Contrast(state->palette().color(QPalette::WindowText), state->palette().color(QPalette::Window)), 4.5);
    preferences->cancelButtonClicked();

    // Checked once at the end, so a single run lists the findings of all pages.
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

// Ten voice notes from the phone without a speech key: one message line on
// the page, no dialog, and Cancel answers during every transfer.
TEST_F(PagesWalk, TenNotesWithoutKeysLeaveOneMessageAndCancelAnswers) {
    if (!VoiceInputViewController::isFFMpegInstalled()) GTEST_SKIP() << "ffmpeg is not installed";
    // An empty configuration takes away any key an earlier test may have left in the shared
    // controller.
    VoiceRecognitionController::sharedInstance().setServiceConfig(SpeechServiceConfig{});
    MainWindow* window = controller->mainWindow();
    window->show();
    VoiceInputViewController* page = voicePage->page();
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("note %1.m4a").arg(i);
        controller->connectionController_startTransferFileWithName(nullptr, name);
        testkit::SpinFor(5);
        ASSERT_TRUE(page->progressBarView()->cancelButton()->isVisibleTo(window));
        // Notes 0, 3, 6 and 9 are cancelled while they arrive, and i / 3 + 1 gives the expected
        // count for them: 1, 2, 3 and 4. The other six go on to recognition.
        if (i % 3 == 0) {
            // Cancel while receiving: it answers, and the page is back at rest.
            page->progressBarView()->cancelButton()->click();
            EXPECT_EQ(cancels, i / 3 + 1);
            continue;
        }
        controller->connectionController_receiveVoiceRecognizeProgress(nullptr, 0.5);
        const QString path = QString::fromStdString(folder.file(name.toStdString()).string());
        // The temporary QFile creates an empty file and closes it at the end of the statement, so
        // the path exists before the page is told of it.
        QFile(path).open(QIODevice::WriteOnly);
        // The outer key is the note's id, and the inner map holds its path and language.
        controller->connectionController_receiveVoiceRecognizeFiles(
            nullptr, {{QStringLiteral("g%1").arg(i),
                       QVariantMap{{QStringLiteral("filePath"), path}, {QStringLiteral("fileLanguage"), 36}}}});
        // The path contains the note's number, so a message left by the note before cannot end the
        // wait.
        ASSERT_TRUE(testkit::WaitUntil([&] { return page->message().contains(path); }, 3000)) << i;
        EXPECT_EQ(OpenDialogs(controller->preferenceWindowController()), 0);
        // Looks for a modal widget of any kind, which would block the bar; the count above finds
        // visible dialogs, modal or not.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The window has to be at rest again before the next note starts.
        EXPECT_EQ(controller->currentWorkState(), WorkState::Idle);
    }
    // A note that could not be saved says where and why, in the same line.
    controller->connectionController_startTransferFileWithName(nullptr, QStringLiteral("last.m4a"));
    // Called on the page itself and not through the window's connection methods; the start before
    // it went through the window.
    voicePage->failFileTransferingFlow(QStringLiteral("last.m4a: No space left on device"));
    ASSERT_TRUE(testkit::WaitUntil([&] { return page->message().contains("No space left on device"); }));
    EXPECT_TRUE(page->message().contains(PreferenceController::defaultVoiceFileLocation()));
    // Two separate counters: this one belongs to the voice page's dialogs, the next to the alerts
    // of the main window.
    EXPECT_EQ(dialogs.alerts, 0);
    EXPECT_EQ(alerts, 0);
    SaveScreenshot(window->grab().toImage(), QStringLiteral("walk-voice-message"));

    // Dongle and phone notices: one window, the latest text, off the bar.
    controller->connectionController_receiveDevicePluginOut(nullptr, true);
    // Follows the first notice without a pause, so the window must end up with the text of this
    // second one.
    controller->connectionController_receiveDevicePluginOut(nullptr, false);
    testkit::SpinFor(20);
    NoticeWindow* notice = controller->noticeWindow();
    // An assertion, because the following lines use the pointer.
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), AppLocalized(QStringLiteral("MLS_DongleNotConnected")));
    // With the voice page open the window is 500 px high; taking 436 px off its bottom leaves the
    // top 64 px, the bar. The notice may lie over the page below, but not over those.
    EXPECT_FALSE(notice->frameGeometry().intersects(window->frameGeometry().adjusted(0, 0, 0, -436)))
        << "the notice leaves the bar free";
    EXPECT_TRUE(available.contains(notice->frameGeometry()));
    EXPECT_EQ(OpenDialogs(controller->preferenceWindowController()), 0);
    EXPECT_EQ(alerts, 0);
}

}  // namespace
}  // namespace apptest
