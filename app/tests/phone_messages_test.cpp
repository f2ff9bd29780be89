// Phone messages reaching the main window through the hub over the (fake)
// dongle: text typed by clipboard and Control-V after the pause, spoken
// command words and symbol names, key commands, work state, app mode,
// language, alerts and the front-application record.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QToolButton>

#include "app/notice_window.h"
#include "app/tests/app_fixture.h"
#include "foundation/log/log_controller.h"

#include <cstring>

using namespace skl::app;

using namespace skl::foundation;

namespace apptest {
namespace {

TEST_F(AppFixture, TextIsPastedAfterHalfASecondAndTheClipboardComesBack) {
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own"));
    poster.clock.restart();
    SendText("Hi");
    ASSERT_TRUE(WaitForKeystrokes(1));
    ASSERT_EQ(poster.strokes.size(), 1u);
    const TimedPoster::Stroke& paste = poster.strokes[0];
    EXPECT_EQ(paste.key, VirtualKey::kV);
    EXPECT_EQ(paste.modifiers, kCommand) << "Command-V is Control-V here";
    EXPECT_EQ(paste.clipboardText, QStringLiteral("Hi")) << "the text is on the clipboard before the paste key";
    EXPECT_GE(paste.atMs, 500);
    // The pasted text has to outlast the key press, because an application reads the clipboard
    // only once it gets round to handling the paste key. Putting the old contents back at once
    // would make it paste those instead.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hi"));
    EXPECT_TRUE(testkit::WaitUntil(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("the user's own"); }, 3000))
        << "what the clipboard held before the paste is put back";

    // Copied by the user after the paste: that stays.
    SendText("Yo");
    ASSERT_TRUE(WaitForKeystrokes(2));
    // This lands between the paste of "Yo" and the moment the old contents would go back. The
    // injector has to notice that the clipboard no longer holds its own text, or the user's fresh
    // copy would be lost.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied meanwhile"));
    // The flag must drop even though nothing is put back, so this wait tells that the injector is
    // finished with the paste. The short spin after it lets a late clipboard change show itself.
    EXPECT_TRUE(testkit::WaitUntil([&] { return !injector->isClipboardRestorePending(); }, 3000));
    testkit::SpinFor(20);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied meanwhile"));
}

TEST_F(AppFixture, TextReachesTheKeysFromTheDongleLinkOnly) {
    // The same text package handed in by either link: the router passes it
    // on from the dongle and refuses its category from TCP.
    const skl::protocol::ByteData text = F::messageDataWithOriginalString_originalStringCategoryType("Hi", 4);
    hub->tcpLink().receiveDataFromTCPIP_dataSize(text.data(), static_cast<int64_t>(text.size()));
    // Waits longer than the 500 ms pause before a paste. Checked earlier, the empty list would
    // prove nothing, since an accepted text would not have reached the keys yet.
    testkit::SpinFor(700);
    EXPECT_TRUE(poster.strokes.empty()) << "TCP carries no text messages";
    SendOverDongle(text);
    ASSERT_TRUE(WaitForKeystrokes(1));
    EXPECT_EQ(poster.strokes[0].key, VirtualKey::kV);
    EXPECT_EQ(poster.strokes[0].clipboardText, QStringLiteral("Hi"));
}

// Text from a phone used as a keyboard may be a password: at the
// application's log mask only its length reaches the log; the text itself
// needs the debug lines turned on.
TEST_F(AppFixture, TypedTextReachesTheLogOnlyWithDebugLines) {
    // The log controller is shared by the whole process, so the mask and the two output switches
    // are read here and put back at the end; later tests would otherwise log with these settings.
    QXLogController& log = QXLogController::shareLogController();
    const QString folder = appTestRoot() + QStringLiteral("/log");
    QDir().mkpath(folder);
    log.setFileName_atPath(QStringLiteral("AppTests"), folder);  // kept if a test set it before
    const uint32_t mask = log.mask();
    const bool toFile = log.toFile(), toConsole = log.toConsole();
    log.setToFile(true);
    log.setToConsole(false);
    const auto logText = [&log] {
        QFile file(log.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const struct {
        uint32_t mask;
        const char* text;
        bool textLogged;
    } kCases[] = {
        {AppDelegate::kLogMask, "hunter2-at-default", false},
        {AppDelegate::kLogMask | QXLogController::kDebugMask, "hunter2-with-debug", true},
    };
    // Running total over both cases, because WaitForKeystrokes counts from the start of the test.
    // Each case pastes twice, the text and then the stamp, so the waits are for 1 and 2, then 3
    // and 4.
    size_t strokes = 0;
    for (const auto& c : kCases) {
        log.setMask(c.mask);
        const qsizetype before = logText().size();
        SendText(c.text);
        ASSERT_TRUE(WaitForKeystrokes(++strokes));
        // A signature's text stamp is the user's writing too.
        const QString stamp = QStringLiteral("stamp-") + QLatin1String(c.text);
        signature->connectionController_receiveDrawsAreaSize(nullptr, QSizeF(300, 200));
        signature->connectionController_receiveQXCommandTextStyle_textRect_textString(nullptr, 0,
                                                                                      QRectF(10, 10, 100, 20), stamp);
        ASSERT_TRUE(WaitForKeystrokes(++strokes));
        const QByteArray added = logText().mid(before);
        EXPECT_TRUE(added.contains("Receive Text Length:" + QByteArray::number(qsizetype(std::strlen(c.text)))))
            << added.toStdString();
        // The stamp contains the text, as in "stamp-hunter2-at-default", so at the default mask
        // this check would also catch the stamp in the log. With the debug lines on it cannot tell
        // the two apart, hence the separate check for the stamp.
        EXPECT_EQ(added.contains(c.text), c.textLogged) << added.toStdString();
        EXPECT_EQ(added.contains(stamp.toUtf8()), c.textLogged) << added.toStdString();
        // The length is logged under both masks: "stamp-" adds 6 to the text's 18 characters,
        // giving 24.
        EXPECT_TRUE(added.contains("TextString Length:" + QByteArray::number(stamp.size())));
    }
    log.setMask(mask);
    log.setToFile(toFile);
    log.setToConsole(toConsole);
}

TEST(AppLogMask, DefaultOrTheUsersNumber) {
    const struct {
        const char* value;  // null: unset
        // The number may be decimal or hexadecimal: 0x39f is 3 * 256 + 9 * 16 + 15 = 927, the same
        // as the decimal row before it. Spaces around a number are accepted, and a word gives the
        // default 919 instead of 0.
        uint32_t mask;
    } kCases[] = {{nullptr, 919}, {"927", 927}, {"0x39f", 0x39f}, {" 1 ", 1}, {"all", 919}, {"", 919}};
    for (const auto& c : kCases) {
        if (c.value)
            qputenv("SKL_LOG_MASK", c.value);
        else
            qunsetenv("SKL_LOG_MASK");
        EXPECT_EQ(AppDelegate::logMask(), c.mask) << (c.value ? c.value : "unset");
    }
    qunsetenv("SKL_LOG_MASK");
}

TEST_F(AppFixture, OrderIsKeptBetweenTextAndKeyCommands) {
    SendText("one");
    // A key command has no text to paste, so posted on arrival it would overtake "one", which is
    // still in its half-second pause. It has to queue behind that text, and "two" has to queue
    // behind it.
    SendOverDongle(F::messageDataWithMediaCommandAction(3));
    SendText("two");
    ASSERT_TRUE(WaitForKeystrokes(3));
    ASSERT_EQ(poster.strokes.size(), 3u);
    EXPECT_EQ(poster.strokes[0].clipboardText, QStringLiteral("one"));
    EXPECT_EQ(poster.strokes[1].key, VirtualKey::kEscape);
    EXPECT_EQ(poster.strokes[2].clipboardText, QStringLiteral("two"));
}

TEST_F(AppFixture, ThreeKeyCommandsPostTheirKeys) {
    // The two numbers without a key, 0 and 4, come after the three that have one. A stroke from
    // either would turn up behind the third stroke the wait is for, hence the extra spin before
    // the whole list is compared.
    for (int64_t command : {1, 2, 3, 0, 4}) SendOverDongle(F::messageDataWithMediaCommandAction(command));
    ASSERT_TRUE(WaitForKeystrokes(3));
    testkit::SpinFor(50);
    const std::vector<std::pair<uint16_t, uint64_t>> expected = {
        {VirtualKey::kZ, kCommand}, {VirtualKey::kP, kCommandAlternate}, {VirtualKey::kEscape, kNone}};
    EXPECT_EQ(poster.keys(), expected) << "0 and 4 post nothing";
}

TEST_F(AppFixture, SpokenSymbolNamesAndCommandsWithThePreferenceOn) {
    PreferenceController::setConvertSpecialSymbol(true);
    SendText("Hello comma world question mark");
    ASSERT_TRUE(WaitForKeystrokes(1));
    EXPECT_EQ(poster.strokes[0].clipboardText, QStringLiteral("Hello , world ?"));
    SendText("New Line");
    ASSERT_TRUE(WaitForKeystrokes(2));
    EXPECT_EQ(poster.strokes[1].key, VirtualKey::kReturn);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hello , world ?")) << "a command pastes nothing";

    // The phone's language selects the lists.
    controller->connectionController_receiveLanguageCommandWithLanguageID(hub.get(), 32);
    // The Chinese word for comma follows the greeting without a space and is still found, so
    // matching in this list cannot rely on spaces between words. It becomes the full-width mark.
    SendText("你好逗号");
    ASSERT_TRUE(WaitForKeystrokes(3));
    EXPECT_EQ(poster.strokes[2].clipboardText, QStringLiteral("你好，"));
}

TEST_F(AppFixture, WithThePreferenceOffTextIsPastedAsItIs) {
    // The preference is not set here, so the test relies on the conversion being off when it
    // begins.
    SendText("comma");
    ASSERT_TRUE(WaitForKeystrokes(1));
    EXPECT_EQ(poster.strokes[0].clipboardText, QStringLiteral("comma"));
}

TEST_F(AppFixture, LanguageCommandSetsTranslationLanguage) {
    const struct {
        uint64_t id;
        // In these ids 0 is a language, Afrikaans, unlike in the voice tables of
        // UtilityController, where 0 has no entry and 36 is English. An id such as 200 ends up as
        // English.
        const char* key;
    } cases[] = {{6, "MLS_English"},  {0, "MLS_Afrikaans"}, {34, "MLS_ChineseHongKong"},
                 {38, "MLS_Finnish"}, {39, "MLS_English"},  {200, "MLS_English"}};
    for (const auto& c : cases) {
        controller->connectionController_receiveLanguageCommandWithLanguageID(hub.get(), c.id);
        EXPECT_EQ(translationPage->fromLanguage, QString::fromLatin1(c.key)) << c.id;
        // The id is kept as the phone sent it: after 200 the translation language reads English,
        // yet the voice input id is still 200.
        EXPECT_EQ(controller->currentVoiceInputLanguageID(), c.id);
    }
}

TEST_F(AppFixture, AppModeSwitchesTheIndicators) {
    controller->appModeTextField()->setText(QStringLiteral("Net"));
    const struct {
        uint64_t mode;
        bool sign, voice, present;
    } cases[] = {{1, true, false, false}, {2, false, true, false}, {3, false, false, true}, {4, false, false, false}};
    // The modes follow one another with no reset between them, so a row also shows that the
    // indicator of the row before went off: mode 2 has to clear sign as well as set voice.
    for (const auto& c : cases) {
        SendOverDongle(F::messageDataWithAppMode(static_cast<int64_t>(c.mode)));
        EXPECT_EQ(controller->signStatusButton()->isChecked(), c.sign) << c.mode;
        EXPECT_EQ(controller->voiceStatusButton()->isChecked(), c.voice) << c.mode;
        EXPECT_EQ(controller->presentStatusButton()->isChecked(), c.present) << c.mode;
    }
    EXPECT_EQ(controller->appModeTextField()->text(), QStringLiteral("Net")) << "mode 4 keeps the text";
    SendOverDongle(F::messageDataWithAppMode(0));
    EXPECT_TRUE(controller->appModeTextField()->text().isEmpty());
}

TEST_F(AppFixture, WorkStateFollowsTransferPagesAndPreferences) {
    EXPECT_EQ(controller->connectionControllerRequestCurrentWorkState(hub.get()), 1u);
    controller->connectionController_startTransferFileWithName(hub.get(), QStringLiteral("note.m4a"));
    EXPECT_EQ(controller->currentWorkState(), WorkState::ReceivingVoiceFile);
    EXPECT_EQ(controller->currentDisplayedViewController(), voicePage->view());
    EXPECT_EQ(controller->mainWindow()->height(), 500);

    controller->settingButtonClicked();
    EXPECT_EQ(controller->currentWorkState(), WorkState::ReceivingVoiceFile) << "no preferences during a transfer";
    voicePage->ffmpegInstalled = false;
    // The answer is worked out when asked. With the transfer still running, clearing the voice
    // page's ffmpeg flag is enough to turn the reply into 6.
    EXPECT_EQ(controller->connectionControllerRequestCurrentWorkState(hub.get()), 6u);
    voicePage->ffmpegInstalled = true;

    controller->connectionControllerStopTransferFile(hub.get());
    EXPECT_EQ(controller->currentWorkState(), WorkState::Idle);
    EXPECT_EQ(voicePage->events, (QStringList{"start note.m4a", "stop"}));
    // A note that could not be saved ends the same way, with the page told why.
    controller->connectionController_startTransferFileWithName(hub.get(), QStringLiteral("lost.m4a"));
    // The page hears "failed" in place of "stop", not in addition to it, while the work state
    // returns to Idle as after a normal end.
    controller->connectionControllerTransferFileFailed(hub.get());
    EXPECT_EQ(controller->currentWorkState(), WorkState::Idle);
    EXPECT_EQ(voicePage->events, (QStringList{"start note.m4a", "stop", "start lost.m4a", "failed"}));

    controller->voiceInputViewControllerStartVoiceRecognition();
    controller->settingButtonClicked();
    EXPECT_EQ(controller->currentWorkState(), WorkState::PreferencesOpen);
    controller->preferenceWindowController()->cancelButtonClicked();
    EXPECT_EQ(controller->currentWorkState(), WorkState::Idle);

    // Back to the bar alone: the top edge stays.
    const int top = controller->mainWindow()->geometry().top();
    controller->windowSlideUpButtonClicked();
    EXPECT_EQ(controller->mainWindow()->geometry().top(), top);
    EXPECT_EQ(controller->mainWindow()->size(), QSize(400, 64));
}

TEST_F(AppFixture, VoiceFilesAndRefusalsReachTheVoicePage) {
    skl::phonelink::ReceivedVoiceFiles files;
    files.insert(QStringLiteral("guid"), QVariantMap{{QStringLiteral("filePath"), QStringLiteral("/v/a.m4a")},
                                                     {QStringLiteral("fileLanguage"), 36}});
    controller->connectionController_receiveVoiceRecognizeProgress(hub.get(), 0.5);
    controller->connectionController_receiveVoiceRecognizeFiles(hub.get(), files);
    controller->requestSendExceptionInConnectionController(hub.get());
    EXPECT_EQ(voicePage->events, (QStringList{"progress 0.5", "file /v/a.m4a 36", "install"}));
}

TEST_F(AppFixture, UpdateAlertsOneAtATime) {
    // Both requests are answered with true though a single alert appears, so the return value does
    // not tell whether an alert was shown.
    EXPECT_TRUE(controller->connectionControllerRequestUpdateComputerApp(hub.get()));
    EXPECT_TRUE(controller->connectionControllerRequestUpdateMobileApp(hub.get()));
    testkit::SpinFor(20);
    ASSERT_EQ(alerts.size(), 1) << "a second request while one is up shows nothing";
    ASSERT_TRUE(pendingAlert);
    // The alert counts as open until this callback is called, which is how the test plays the user
    // pressing a button. After that the next request may show an alert again.
    pendingAlert(1);
    EXPECT_FALSE(controller->isShowingAlert());
    controller->connectionControllerRequestUpdateMobileApp(hub.get());
    testkit::SpinFor(20);
    EXPECT_EQ(alerts.size(), 2);
}

// Dongle and test-connect messages go to the one notice, which shows the
// latest and never stacks up or blocks.
TEST_F(AppFixture, DonglePlugAndTestConnectNotices) {
    hid->plugIn();
    testkit::SpinFor(20);
    ASSERT_NE(controller->noticeWindow(), nullptr);
    EXPECT_EQ(controller->noticeWindow()->text(), AppLocalized(QStringLiteral("MLS_DongleConnected")));
    hid->unplug();
    testkit::SpinFor(20);
    EXPECT_EQ(controller->noticeWindow()->text(), AppLocalized(QStringLiteral("MLS_DongleNotConnected")));
    EXPECT_TRUE(controller->noticeWindow()->isVisible());
    EXPECT_EQ(controller->mainWindow()->findChildren<QWidget*>(QStringLiteral("Notice")).size(), 1)
        << "one notice window";
    EXPECT_TRUE(alerts.isEmpty());
    // Closed first, so that the check after the test-connect message can see whether that message
    // opened the notice again.
    controller->noticeWindow()->closeButton()->click();
    EXPECT_FALSE(controller->noticeWindow()->isVisible());
    controller->connectionControllerReceiveTestConnect(hub.get());  // no phone over Bluetooth
    testkit::SpinFor(20);
    EXPECT_FALSE(controller->noticeWindow()->isVisible());
}

TEST_F(AppFixture, TranslationTextGoesToThePreviousApplicationOnly) {
    controller->translationViewController_requestTextOutString(QStringLiteral("none recorded"));
    workspace.setFrontApplication({QStringLiteral("skylatch"), 1});
    // The record moves on with a change of front application: after skylatch and then Gedit, the
    // previous one is skylatch itself, so the text is dropped. Once skylatch is in front again,
    // Gedit is the previous one and the same request goes through.
    workspace.setFrontApplication({QStringLiteral("Gedit"), 2});
    controller->translationViewController_requestTextOutString(QStringLiteral("from myself"));
    testkit::SpinFor(700);
    EXPECT_TRUE(poster.strokes.empty()) << "dropped while this application was in front before";

    workspace.setFrontApplication({QStringLiteral("skylatch"), 1});
    EXPECT_EQ(controller->previousApp().bundleIdentifier, QStringLiteral("Gedit"));
    controller->translationViewController_requestTextOutString(QStringLiteral("translated"));
    ASSERT_TRUE(WaitForKeystrokes(1));
    EXPECT_EQ(poster.strokes[0].clipboardText, QStringLiteral("translated"));
    ASSERT_FALSE(workspace.activated().empty());
    EXPECT_EQ(workspace.activated().back().bundleIdentifier, QStringLiteral("Gedit")) << "focus handed back first";

    controller->translationViewController_requestCopyString(QStringLiteral("copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied"));
    EXPECT_EQ(poster.strokes.size(), 1u);
}

TEST_F(AppFixture, SymbolKeyboardKeysAndSymbols) {
    workspace.setFrontApplication({QStringLiteral("Gedit"), 2});
    workspace.setFrontApplication({QStringLiteral("skylatch"), 1});
    SymbolKeyboardViewController* keyboard = controller->symbolKeyboardViewController();
    keyboard->onRedoKeyClicked();
    keyboard->onInsertSpaceKeyClicked();
    keyboard->onDeleteKeyClicked();
    keyboard->onEnterKeyClicked();
    keyboard->commonSymbolButtonArray()[0]->click();
    ASSERT_TRUE(WaitForKeystrokes(5));
    // The redo click posts Z with Command, the same stroke as key command 1 from the phone. The
    // symbol is not typed as a key but pasted, so the fifth stroke is V with Command and the comma
    // is on the clipboard.
    const std::vector<std::pair<uint16_t, uint64_t>> expected = {{VirtualKey::kZ, kCommand},
                                                                 {VirtualKey::kSpace, kNone},
                                                                 {VirtualKey::kDelete, kNone},
                                                                 {VirtualKey::kReturn, kNone},
                                                                 {VirtualKey::kV, kCommand}};
    EXPECT_EQ(poster.keys(), expected);
    EXPECT_EQ(poster.strokes[4].clipboardText, QStringLiteral(","));
}

}  // namespace
}  // namespace apptest
