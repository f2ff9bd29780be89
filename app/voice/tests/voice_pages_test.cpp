// The voice page and the voice preference pages, offscreen: a whole voice
// note from a scripted phone to the edited text, the page's progress and
// failure paths, and the preference lists.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrlQuery>

#include "app/settings/preference_controller.h"
#include "app/voice/tests/fake_dialogs.h"
#include "app/voice/tests/voice_fixtures.h"
#include "app/voice/voice_input_view_controller.h"
#include "app/voice/voice_preference_pages.h"
#include "foundation/helpers/localized.h"
#include "phonelink/core_wlan_controller.h"
#include "phonelink/phone_connection_controller.h"
#include "phonelink/protocol/protocol_data_model_factory.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"
#include "platform/hid/fake_hid_device_manager.h"
#include "platform/speech/fake_speech.h"
#include "platform/wifi/fake_wifi_interface.h"
#include "testkit/http_stub.h"
#include "testkit/loopback.h"
#include "testkit/phone_client.h"
#include "testkit/qt_event_loop.h"
#include "testkit/temp_dir.h"

using namespace skl::app;

using namespace skl::foundation;

namespace {

using skl::phonelink::PhoneConnectionController;
using testkit::HttpStub;

// Looks texts up by key as the application does, so the comparisons hold whatever language the
// tests run in.
QString L(const char* key) {
    return QXLocalization::localized(QLatin1String(key));
}

// Saves a picture of the widget next to the test program and checks that it
// is not blank.
void Screenshot(QWidget& widget, const QString& name) {
    // Grows a small widget to at least 480 by 320 and leaves larger sides as they are.
    widget.resize(widget.size().expandedTo(QSize(480, 320)));
    widget.show();
    testkit::SpinFor(20);
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QDir::current().filePath(name + QStringLiteral(".png"))));
    // The corner pixel is the reference: one sample of another colour is enough, so every third
    // pixel in each direction is looked at and the search stops at the first difference.
    const QRgb corner = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3) varied = image.pixel(x, y) != corner;
    EXPECT_TRUE(varied) << name.toStdString() << " is blank";
}

// The main window's part, as far as voice notes go: it answers the hub with
// its work state and passes phone messages to the page.
struct MainWindowStandIn : skl::phonelink::PhoneConnectionControllerDelegate, VoiceInputViewControllerDelegate {
    // Not owned. It must be set before the hub delivers anything, as the callbacks below use it
    // unchecked.
    VoiceInputViewController* page = nullptr;
    // Follows the page's callbacks: 1 at rest, 2 while a file is transferred, 3 during
    // recognition, 4 while the result is edited. The tests wait on it to learn that a run has
    // ended.
    std::atomic<uint64_t> workState{1};

    uint64_t connectionControllerRequestCurrentWorkState(PhoneConnectionController*) override { return workState; }
    void connectionController_startTransferFileWithName(PhoneConnectionController*, const QString& name) override {
        page->startFileTransferingFlowWithFileName(name);
    }
    void connectionControllerStopTransferFile(PhoneConnectionController*) override { page->stopFileTransferingFlow(); }
    void connectionController_receiveVoiceRecognizeProgress(PhoneConnectionController*, double fraction) override {
        page->updateVoiceFileProgress(fraction);
    }
    void connectionController_receiveVoiceRecognizeFiles(PhoneConnectionController*,
                                                         const skl::phonelink::ReceivedVoiceFiles& files) override {
        for (const QVariant& file : files) {
            const QVariantMap entry = file.toMap();
            page->processVoiceFileWithPath_language(entry.value("filePath").toString(),
                                                    entry.value("fileLanguage").toLongLong());
        }
    }
    void voiceInputViewControllerStartFileTransfer(VoiceInputViewController*) override { workState = 2; }
    void voiceInputViewControllerStartVoiceRecognition(VoiceInputViewController*) override { workState = 3; }
    void voiceInputViewControllerStartResultEditing(VoiceInputViewController*) override { workState = 4; }
    void voiceInputViewControllerReset(VoiceInputViewController*) override { workState = 1; }
};

class VoicePage : public ::testing::Test {
protected:
    // The engine preference is static and outlives a test, so it is set back to Google before each
    // one. The page and the window are then linked in both directions.
    void SetUp() override {
        PreferenceController::setVoiceRecognitionEngine(0);
        recognizer.setAttemptTimeoutMs(15000);  // generous: a loaded machine cuts slowly
        page.setDelegate(&window);
        window.page = &page;
    }
    SpeechServiceConfig ConfigFor(const HttpStub& stub) {
        // Sends Google requests to the stub with a single key. The Baidu credentials stay empty.
        SpeechServiceConfig config;
        config.googleOrigin = stub.origin();
        config.googleApiKeys = {"key"};
        return config;
    }
    // Runs a file through the page and waits for the run to end.
    void Process(const QString& path) {
        page.processVoiceFileWithPath_language(path, 36);
        // A run ends either at rest (1), after a failure, or in editing (4), after a success. The
        // short spin then lets pending events of the page be handled.
        ASSERT_TRUE(testkit::WaitUntil([&] { return window.workState == 1 || window.workState == 4; }, 60000));
        testkit::SpinFor(20);
    }

    testkit::TempDir folder{"skl-voice-page"};
    FakeDialogs dialogs;
    // Declared before the page, which is built from it and from the dialogs, so both exist first
    // and are destroyed after it.
    VoiceRecognitionController recognizer{SpeechServiceConfig()};
    VoiceInputViewController page{recognizer, dialogs};
    MainWindowStandIn window;
};

// Plays the phone's whole part against the real hub: the dongle delivers the join data, the hub
// connects to the phone's server, and the phone then opens its own connection to send the note.
// The order is essential, since each stage waits for the state left by the one before.
TEST_F(VoicePage, VoiceNoteFromThePhoneEndsAsEditableText) {
    // The phone side: a fake Wi-Fi network, the phone's server, the hub.
    skl::platform::FakeWifiInterface wifi;
    // The name has to match the one in the join message below, or there is no such network to
    // join.
    wifi.scannable = {{"PhoneNet", "/ap/1", 4}};
    skl::phonelink::CoreWLanController::setInterface(&wifi);
    testkit::LoopbackListener phoneServer;
    skl::phonelink::SKLSocketConnectionController facade;
    const QString voiceFolder = QString::fromStdString(folder.file("voice").string());
    PhoneConnectionController hub(facade, 0, {[voiceFolder] { return voiceFolder; }});
    hub.setDelegate(&window);
    // The join message carries the fixed port 1111, while the listener has a port of its own, so
    // the hub is told the real one.
    hub.tcpLink().setPhoneServerPort(phoneServer.port());
    auto manager = std::make_unique<skl::platform::FakeHidDeviceManager>();
    // The manager is moved into the dongle controller below, so this plain pointer is kept to feed
    // it reports. It is valid as long as the dongle lives.
    auto* hid = manager.get();
    auto dongle = skl::phonelink::BLEDongleController::init(std::move(manager));
    dongle->setDelegate(&hub.dongleLink());
    hid->plugIn();

    int count = 0;
    HttpStub stub([&](const HttpStub::Request&) {
        const char* texts[] = {"A", "B", "C"};
        // The text depends on the order of arrival: the first request gets "A", the second "B",
        // and the third and any later one "C", because the index stops at 2. The joined result
        // thus shows whether the segments kept their order.
        return HttpStub::Response{200, "{\"result\":[{\"alternative\":[{\"transcript\":\"" +
                                           QByteArray(texts[std::min(count++, 2)]) + "\"}]}]}"};
    });
    recognizer.setServiceConfig(ConfigFor(stub));

    // Join and test exchange.
    using F = skl::protocol::SKLProtocolMessageDataFactory;
    // The join data is longer than one HID report, so it is cut up and fed piece by piece in
    // order.
    for (const auto& report : testkit::HidReports(
             F::messageDataWithWifiSSID_sourceIP_port_password("PhoneNet", "127.0.0.1", 1111, "pw"), 21))
        hid->feedReport(report);
    int fd = -1;
    // Each try waits briefly for a connection, and the assignment inside the condition keeps the
    // descriptor of the one that succeeds.
    ASSERT_TRUE(testkit::WaitUntil([&] { return (fd = phoneServer.accept(1)) >= 0; }));
    testkit::PhoneClient phoneSide;
    phoneSide.adopt(fd);
    // The hub speaks first on this link. The phone answers its package with a status notification,
    // and after that the hub counts the Wi-Fi as connected.
    ASSERT_TRUE(testkit::WaitUntil([&] { return phoneSide.receivePackage(1).has_value(); }));
    phoneSide.send(F::messageDataWithStatusNotification_content(2, 0));
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub.isWifiConnected(); }));

    // The voice note in three segments, each answered.
    const QString notePath = QString::fromStdString(folder.file("phone-note.wav").string());
    // The 65 seconds are chosen to need three segments, and they appear again below as the length
    // 00:01:05.
    ASSERT_TRUE(voicetest::MakeVoiceNote(notePath, 65.0));
    QFile note(notePath);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const QByteArray bytes = note.readAll();
    testkit::PhoneClient phone;
    ASSERT_TRUE(phone.connect("127.0.0.1", facade.serverPort()));
    // Sending starts once the hub has registered this client, as the connect alone does not show
    // that it has.
    ASSERT_TRUE(testkit::WaitUntil([&] { return !hub.currrenctConnectedClientIP().isEmpty(); }));
    const std::string guid = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
    // The request announces the size and the identifier of the note, and the file packages carry
    // the same identifier.
    std::vector<testkit::Bytes> packages{testkit::VoiceRequestPackage(1, static_cast<uint64_t>(bytes.size()), guid)};
    for (auto& p :
         testkit::VoiceFilePackages("Recordings/memo.wav", testkit::Bytes(bytes.begin(), bytes.end()), 3, 36, guid))
        packages.push_back(p);
    std::vector<int> replies;
    for (const auto& package : packages) {
        ASSERT_TRUE(phone.send(package));
        std::optional<testkit::Bytes> reply;
        // The next package waits for the reply to this one, so each reply can be matched to its
        // package by position.
        ASSERT_TRUE(testkit::WaitUntil([&] { return (reply = phone.receivePackage(1)).has_value(); }));
        auto model = skl::protocol::SKLProtocolDataModelFactory::dataModelWithByteData(*reply);
        auto* status = dynamic_cast<skl::protocol::SKLProtocolStatusNotificationDataModel*>(model.get());
        // A reply of another type is recorded as -1, which makes the comparison below fail instead
        // of using a null pointer.
        replies.push_back(status ? static_cast<int>(status->subject()) : -1);
    }
    // Five packages give five replies: 4 for the request, 6 for the first file package and 7 for
    // each of the other three.
    EXPECT_EQ(replies, (std::vector<int>{4, 6, 7, 7, 7}));

    ASSERT_TRUE(testkit::WaitUntil([&] { return window.workState == 4; }, 60000));
    testkit::SpinFor(30);
    // Each segment's text is followed by a blank line, the last one included.
    EXPECT_EQ(page.resultTextView()->resultTextView()->toPlainText(), "A\n\nB\n\nC\n\n");
    // The phone sent "Recordings/memo.wav"; the page shows the name without its folder.
    EXPECT_EQ(page.resultTextView()->fileNameTextField()->text(), "memo.wav");
    EXPECT_TRUE(page.resultTextView()->currentFileLength().startsWith("00:01:05"));
    EXPECT_EQ(stub.requests().size(), 3);
    Screenshot(page, "voice_page_result");

    // Edited and saved as UTF-8; the exit button brings the page back to rest.
    page.resultTextView()->resultTextView()->setPlainText("Édité");
    dialogs.savePath = QString::fromStdString(folder.file("saved.txt").string());
    EXPECT_TRUE(page.resultTextView()->saveButtonClicked());
    QFile saved(dialogs.savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), "Édité");
    // The folder does not exist, so the file cannot be created. One alert in total also means that
    // the successful save before it raised none.
    dialogs.savePath = QString::fromStdString(folder.file("missing-dir/saved.txt").string());
    EXPECT_FALSE(page.resultTextView()->saveButtonClicked());
    EXPECT_EQ(dialogs.alerts.size(), 1) << "a failed save is reported";
    page.resultTextView()->exitButtonClicked();
    EXPECT_EQ(window.workState, 1u);
    EXPECT_TRUE(page.openFileButton()->isEnabled());
    // The interface was set through a static call and points at a local object, so it is cleared
    // before that object goes away.
    skl::phonelink::CoreWLanController::setInterface(nullptr);
}

// Failures are told in the page's message line, never in a dialog that
// would block the page (and its Cancel button).
TEST_F(VoicePage, FailuresEndAtRestWithTheirMessageInThePage) {
    HttpStub stub([](const HttpStub::Request&) { return HttpStub::Response{503, "busy"}; });
    recognizer.setServiceConfig(ConfigFor(stub));
    recognizer.setAttemptTimeoutMs(20000);  // the failures come at once
    const QString text = QString::fromStdString(folder.write("notes.txt", "plain text").string());
    Process(text);
    EXPECT_EQ(window.workState, 1u);
    EXPECT_EQ(page.message(), L("MLS_ERROR_FILETYPEERROR"));

    const QString note = QString::fromStdString(folder.file("short.wav").string());
    ASSERT_TRUE(voicetest::MakeVoiceNote(note, 2.0));
    Process(note);
    EXPECT_EQ(page.message(), L("MLS_NetworkNotReachable"));
    // A two second note is a single piece, so five requests mean that the same piece was tried
    // five times before the page gave up.
    EXPECT_EQ(stub.requests().size(), 5);
    // The page has not been shown yet, and isVisible would be false for any child of it.
    // isVisibleTo tells whether the button itself is hidden.
    EXPECT_FALSE(page.progressBarView()->cancelButton()->isVisibleTo(&page));
    Screenshot(page, "voice_page_rest");

    // A note from the phone that could not be saved: the folder and the reason.
    window.workState = 2;
    page.failFileTransferingFlow("/v/n.wav: Permission denied");
    EXPECT_EQ(window.workState, 1u);
    ASSERT_TRUE(testkit::WaitUntil([&] { return page.message().startsWith(L("MLS_ERROR_VOICEFILEWRITE")); }));
    EXPECT_TRUE(page.message().contains(PreferenceController::defaultVoiceFileLocation()));
    EXPECT_TRUE(page.message().contains("Permission denied"));
    EXPECT_TRUE(dialogs.alerts.isEmpty()) << dialogs.alerts.join(' ').toStdString();
}

TEST_F(VoicePage, MissingSpeechKeyIsNamedWithItsFileNotReportedAsNetwork) {
    HttpStub stub([](const HttpStub::Request&) { return HttpStub::Response{200, "{}"}; });
    const QString note = QString::fromStdString(folder.file("first.wav").string());
    ASSERT_TRUE(voicetest::MakeVoiceNote(note, 2.0));
    struct Case {
        qint64 engine;
        QStringList googleKeys, baiduIds, baiduSecrets;
        QString named;
    };
    // The second case has a key of one space, which counts as missing, and full Baidu credentials,
    // which do not help Google. The third is the reverse, with both Baidu lists named and joined
    // by "and". The last names just the half that is absent.
    const Case cases[] = {
        {0, {}, {}, {}, "google/apiKeys"},
        {0, {" "}, {"id"}, {"secret"}, "google/apiKeys"},
        {1, {"key"}, {}, {}, "baidu/clientIds and baidu/clientSecrets"},
        {1, {}, {"id"}, {}, "baidu/clientSecrets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.toStdString() + " engine " + std::to_string(c.engine));
        PreferenceController::setVoiceRecognitionEngine(c.engine);
        SpeechServiceConfig config = ConfigFor(stub);
        // Both Baidu origins lead to the stub too, so a request to either service would show in
        // the final count.
        config.baiduOAuthOrigin = config.baiduServerOrigin = stub.origin();
        config.googleApiKeys = c.googleKeys;
        config.baiduClientIds = c.baiduIds;
        config.baiduClientSecrets = c.baiduSecrets;
        recognizer.setServiceConfig(config);
        // Clearing the message keeps the wait below from ending on the text of the previous case,
        // and state 3 makes the later check for 1 meaningful.
        page.showMessage(QString());
        window.workState = 3;
        page.processVoiceFileWithPath_language(note, 36);
        ASSERT_TRUE(testkit::WaitUntil([&] { return !page.message().isEmpty(); }, 5000));
        const QString alert = page.message();
        EXPECT_TRUE(alert.contains(c.named)) << alert.toStdString();
        // The settings were handed over directly and not read from a file, so the message names
        // the default path.
        EXPECT_TRUE(alert.contains(SpeechServiceConfig::defaultFilePath())) << alert.toStdString();
        EXPECT_TRUE(alert.contains(QFileInfo(note).absoluteFilePath())) << "where the note is kept";
        EXPECT_FALSE(alert.contains("send the note again")) << "the note is already here";
        EXPECT_FALSE(alert.contains(L("MLS_NetworkNotReachable")));
        EXPECT_TRUE(dialogs.alerts.isEmpty());
        EXPECT_EQ(window.workState, 1u) << "the page is back at rest";
        EXPECT_TRUE(page.openFileButton()->isEnabled());
    }
    // Checked after the loop, so it covers all four cases.
    EXPECT_TRUE(stub.requests().empty()) << "nothing is sent without a key";
}

// The application's page reads the user's keys file: a key written while it
// runs, as the missing-key alert asks, is used by the very next note.
TEST_F(VoicePage, KeyAddedToTheKeysFileIsUsedByTheNextNote) {
    HttpStub stub([](const HttpStub::Request&) {
        return HttpStub::Response{200, "{\"result\":[{\"alternative\":[{\"transcript\":\"heard\"}]}]}"};
    });
    const QString keysFile = QString::fromStdString(folder.file("conf/skylatch-speech.ini").string());
    // The fixture's recognizer is built from fixed settings. This one is given a file path
    // instead, and needs a page of its own.
    VoiceRecognitionController fromFile;
    fromFile.setServiceConfigFile(keysFile);
    fromFile.setAttemptTimeoutMs(15000);
    VoiceInputViewController filePage{fromFile, dialogs};
    filePage.setDelegate(&window);
    // The window must follow the local page for this test. It is pointed back at the fixture's
    // page at the end, before the local one is destroyed.
    window.page = &filePage;
    const QString note = QString::fromStdString(folder.file("keyed.wav").string());
    ASSERT_TRUE(voicetest::MakeVoiceNote(note, 2.0));
    const auto process = [&] {
        // Set by hand first, so the wait cannot end on the state left by the previous run.
        window.workState = 3;
        filePage.processVoiceFileWithPath_language(note, 36);
        ASSERT_TRUE(testkit::WaitUntil([&] { return window.workState == 1 || window.workState == 4; }, 60000));
        testkit::SpinFor(20);
    };

    // No file yet: the message names the key.
    process();
    EXPECT_TRUE(filePage.message().contains("google/apiKeys")) << filePage.message().toStdString();

    // The user writes the file the way the README shows, by hand.
    QDir().mkpath(QFileInfo(keysFile).absolutePath());
    QFile file(keysFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A single value without commas is read as a list of one key, and the settings left out keep
    // their defaults.
    file.write("[google]\norigin=" + stub.origin().toUtf8() + "\napiKeys=typed-key\n");
    file.close();
    process();
    EXPECT_TRUE(filePage.message().isEmpty()) << filePage.message().toStdString();
    EXPECT_EQ(window.workState, 4u);
    // One request in all, so the first run without a key sent nothing.
    ASSERT_EQ(stub.requests().size(), 1);
    EXPECT_EQ(QUrlQuery(stub.requests().front().url).queryItemValue("key"), "typed-key");
    EXPECT_EQ(filePage.resultTextView()->resultTextView()->toPlainText(), "heard\n\n");
    // The test wrote the file with ordinary permissions, so the narrowing has to come from the
    // load.
    EXPECT_EQ(QFile::permissions(keysFile) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "the file is narrowed to its owner when read";

    // A key taken out again is missed again at once.
    filePage.resultTextView()->exitButtonClicked();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[google]\norigin=" + stub.origin().toUtf8() + "\n");
    file.close();
    process();
    EXPECT_TRUE(filePage.message().contains("google/apiKeys"));
    // The count has not moved: the key read for the previous note was not kept for this one.
    EXPECT_EQ(stub.requests().size(), 1u);
    window.page = &page;
}

TEST_F(VoicePage, CancelDuringRecognitionEndsWithoutAlert) {
    // The stub leaves the request unanswered, which holds the recognition open until the cancel.
    HttpStub stub([](const HttpStub::Request&) { return HttpStub::Response::stalled(); });
    recognizer.setServiceConfig(ConfigFor(stub));
    recognizer.setAttemptTimeoutMs(20000);
    const QString note = QString::fromStdString(folder.file("cancel.wav").string());
    ASSERT_TRUE(voicetest::MakeVoiceNote(note, 2.0));
    page.processVoiceFileWithPath_language(note, 36);
    // Waiting for the request to arrive makes sure that the cancel meets a running request and not
    // the cutting of the note before it.
    ASSERT_TRUE(testkit::WaitUntil([&] { return stub.requests().size() == 1; }, 60000));
    EXPECT_EQ(window.workState, 3u);
    page.progressBarView()->cancelButtonClicked();
    // Five seconds is well below the 20 second attempt timeout, so an end within it comes from the
    // cancel and not from the timeout.
    ASSERT_TRUE(testkit::WaitUntil([&] { return window.workState == 1; }, 5000));
    testkit::SpinFor(20);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_TRUE(page.message().isEmpty());
}

TEST_F(VoicePage, PlayButtonTwiceStopsTheSound) {
    auto player = std::make_unique<skl::speech::FakeAudioPlayer>();
    // The page takes ownership of the player, so this pointer is kept to look at its state and is
    // valid while the page holds it.
    skl::speech::FakeAudioPlayer* fake = player.get();
    page.setSoundPlayer(std::move(player));
    const QString note = QString::fromStdString(folder.file("play.wav").string());
    ASSERT_TRUE(voicetest::MakeVoiceNote(note, 1.0));
    dialogs.fileToOpen = note;
    dialogs.answerOk = false;  // the file is chosen, the language question cancelled
    // The chosen file stays selected although the language question is refused, which gives the
    // preview something to play without starting a recognition.
    page.showOpenFileDialog();
    page.previewButtonClicked();
    EXPECT_TRUE(fake->isPlaying());
    EXPECT_TRUE(page.showsPauseImages());
    page.previewButtonClicked();
    EXPECT_FALSE(fake->isPlaying());
    EXPECT_FALSE(page.showsPauseImages());
    EXPECT_EQ(window.workState, 1u);
}

TEST_F(VoicePage, ProgressShowsOnlyStepsOfMoreThanOnePoint) {
    const struct {
        // A value is compared with the last one shown, not the last one received. In the second
        // case 0.5 is too small a step from 0, 1.2 is shown, 1.9 is only 0.7 further, and 2.6 is
        // 1.4 beyond 1.2 and is shown. In the third, the fall from 40 to 30 is ignored.
        QList<double> values;
        QStringList shown;
    } kCases[] = {
        {{25, 50, 75, 100}, {"25.00 %", "50.00 %", "75.00 %", "100.00 %"}},
        {{0.5, 1.2, 1.9, 2.6}, {"0.00 %", "1.20 %", "1.20 %", "2.60 %"}},
        {{40, 30}, {"40.00 %", "40.00 %"}},
    };
    VoiceInputProgressBarView& view = *page.progressBarView();
    for (const auto& c : kCases) {
        // Starting anew sets the shown value back to 0. Otherwise the second case would be
        // measured against the 100 that ended the first.
        view.updateUIWhenStartVoiceRecognitionWithFileName("f.wav");
        QStringList shown;
        for (double v : c.values) {
            view.updateUIWithProgressValue(v);
            shown << view.currentProgressTextField()->text();
        }
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_EQ(view.currentStateTextField()->text(), L("MLS_VOICENOTE_CONVERTING_PB"));
}

TEST_F(VoicePage, OpenedFileOverOneGibibyteIsRefused) {
    const QString big = QString::fromStdString(folder.file("big.wav").string());
    QFile file(big);
    // One byte over the limit is the smallest size to be refused. Resizing sets the length without
    // writing a gibibyte of data.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(VoiceInputViewController::kMaximumFileSize + 1));
    file.close();
    dialogs.fileToOpen = big;
    page.showOpenFileDialog();
    EXPECT_EQ(page.message(), L("MLS_FILESIZE_TIP"));
    EXPECT_EQ(window.workState, 1u);
    EXPECT_EQ(dialogs.openedExtensions, (QStringList{"m4a", "mp3", "mp4", "wav", "wma", "aac"}));

    // Exactly 1 GiB is accepted (and then found not to be audio, with a key
    // set so that the run starts).
    SpeechServiceConfig config;
    // The origin is on the local machine, so a stray request would not leave it.
    config.googleOrigin = QStringLiteral("http://127.0.0.1:9");
    config.googleApiKeys = {"key"};
    recognizer.setServiceConfig(config);
    // The file is closed by now; QFile can resize it by name. The dialog script still answers OK,
    // so this time the run goes on past the language question.
    ASSERT_TRUE(file.resize(VoiceInputViewController::kMaximumFileSize));
    page.showOpenFileDialog();
    ASSERT_TRUE(testkit::WaitUntil([&] { return page.message() == L("MLS_ERROR_FILETYPEERROR"); }, 60000));
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    QFile::remove(big);
}

TEST_F(VoicePage, LanguagePopUpPutsTheBaiduDefaultFirst) {
    // Two selected languages and the Baidu default in front make the three entries counted below.
    PreferenceController::setSelectedVoiceRecognitionLanguages({"MLS_French", "MLS_German"});
    // German is made current so that the check can tell a restored choice from a pop-up that
    // simply shows its first entry.
    PreferenceController::setCurrentVoiceRecognitionLanguage(
        UtilityController::sKLProtocolLanguageFromMLSLanguage("MLS_German"));
    page.initializeLanguageSelectButton();
    QComboBox* popUp = page.languageSelectButton();
    const QString first = UtilityController::mlsLanguageFromVoiceSKLProtocolLanguage(
        PreferenceController::currentVoiceRecognitionLanguageOfBaidu());
    ASSERT_EQ(popUp->count(), 3);
    EXPECT_EQ(popUp->itemText(0), QXLocalization::localized(first));
    EXPECT_EQ(popUp->currentText(), L("MLS_German"));
    // The first entry is not in the Google list: choosing it stores nothing.
    const qint64 before = PreferenceController::currentVoiceRecognitionLanguage();
    // The switch takes the text shown in the pop-up, not the language key, so the translation has
    // to lead back to a language.
    page.switchSelectLang(popUp->itemText(0));
    EXPECT_EQ(PreferenceController::currentVoiceRecognitionLanguage(), before);
    page.switchSelectLang(L("MLS_French"));
    EXPECT_EQ(PreferenceController::currentVoiceRecognitionLanguage(),
              UtilityController::sKLProtocolLanguageFromMLSLanguage("MLS_French"));
}

TEST_F(VoicePage, MissingFFMpegOpensTheGuideInstead) {
    // The environment belongs to the whole process, so the old PATH is kept and put back at the
    // end for the tests that need ffmpeg.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray("/nonexistent"));
    // The sound file does not exist. The guide opens all the same, so the missing tool is noticed
    // before the file matters.
    page.processVoiceFileWithPath_language("/x.wav", 36);
    testkit::SpinFor(20);
    EXPECT_EQ(window.workState, 1u);
    EXPECT_TRUE(page.ffmpegRequestWindowController()->firstStepWindow()->isVisible());
    Screenshot(*page.ffmpegRequestWindowController()->firstStepWindow(), "ffmpeg_guide");
    page.ffmpegRequestWindowController()->cancelButtonClicked();
    EXPECT_FALSE(page.ffmpegRequestWindowController()->firstStepWindow()->isVisible());
    qputenv("PATH", path);
}

// ---- preference pages ------------------------------------------------------

QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

TEST(VoicePreferences, BaiduShowsItsFourLanguagesAndLocksTheLists) {
    PreferenceController::setVoiceRecognitionEngine(1);
    VoiceNotePreferenceViewController page;
    EXPECT_TRUE(page.engineChoice(1)->isChecked());
    EXPECT_EQ(page.selectedLanguageTableView()->count(), 4);
    EXPECT_EQ(page.notSelectedLanguageTableView()->count(), 0);
    for (QPushButton* b : {page.addButton(), page.removeButton(), page.moveUpButton(), page.moveDownButton()})
        EXPECT_FALSE(b->isEnabled());
    Screenshot(page, "voice_note_preferences_baidu");

    // The Google list is stored while Baidu is still the engine, and the switch below has to load
    // it into the page.
    PreferenceController::setSelectedVoiceRecognitionLanguages({"MLS_English", "MLS_French"});
    page.switchVoiceRecognitionEngine(0);
    EXPECT_EQ(PreferenceController::voiceRecognitionEngine(), 0);
    EXPECT_EQ(Rows(page.selectedLanguageTableView()), (QStringList{L("MLS_English"), L("MLS_French")}));
    // There are 30 languages in all, and the two selected ones leave 28.
    EXPECT_EQ(page.notSelectedLanguageTableView()->count(), 28);
    EXPECT_TRUE(page.addButton()->isEnabled());
}

TEST(VoicePreferences, GoogleListEditsAreStoredAtOnce) {
    PreferenceController::setVoiceRecognitionEngine(0);
    PreferenceController::setCurrentVoiceRecognitionLanguage(
        UtilityController::sKLProtocolLanguageFromMLSLanguage("MLS_English"));
    PreferenceController::setSelectedVoiceRecognitionLanguages({"MLS_English", "MLS_French"});
    VoiceNotePreferenceViewController page;
    // Reads the preferences and not the page, which shows that each edit is stored without a
    // separate save.
    auto stored = [] {
        QStringList names;
        for (const QVariant& v : PreferenceController::selectedVoiceRecognitionLanguages()) names << v.toString();
        return names;
    };
    // The current language cannot be removed.
    page.selectedLanguageTableView()->setCurrentRow(0);
    EXPECT_FALSE(page.removeButton()->isEnabled());
    page.selectedLanguageTableView()->setCurrentRow(1);
    EXPECT_TRUE(page.removeButton()->isEnabled());
    // Moving the last row down or the first up changes nothing.
    page.moveDownButtonClicked();
    page.selectedLanguageTableView()->setCurrentRow(0);
    page.moveUpButtonClicked();
    EXPECT_EQ(stored(), (QStringList{"MLS_English", "MLS_French"}));
    // English moves from row 0 to row 1 and the selection goes with it, so pressing again would
    // move the same language.
    page.moveDownButtonClicked();
    EXPECT_EQ(stored(), (QStringList{"MLS_French", "MLS_English"}));
    EXPECT_EQ(page.selectedLanguageTableView()->currentRow(), 1);
    // Adding every supported language empties the supported list and disables add.
    while (page.notSelectedLanguageTableView()->count()) {
        page.notSelectedLanguageTableView()->setCurrentRow(page.notSelectedLanguageTableView()->count() - 1);
        page.addButtonClicked();
    }
    EXPECT_EQ(stored().size(), 30);
    EXPECT_EQ(page.notSelectedLanguageTableView()->currentRow(), -1);
    EXPECT_FALSE(page.addButton()->isEnabled());
    // Remove puts a language back at the end of the supported list.
    page.selectedLanguageTableView()->setCurrentRow(0);
    page.removeButtonClicked();
    EXPECT_EQ(page.notSelectedVoiceRecognitionLanguage(), QStringList{"MLS_French"});
    EXPECT_FALSE(stored().contains("MLS_French"));
    Screenshot(page, "voice_note_preferences_google");
}

TEST(VoicePreferences, SymbolConversionCheckBoxIsStored) {
    PreferenceController::setConvertSpecialSymbol(false);
    VoiceInputPreferenceViewController page;
    EXPECT_FALSE(page.symbolConvertCheckBox()->isChecked());
    // The click is stored at once, without a separate save.
    page.symbolConvertCheckBox()->click();
    EXPECT_TRUE(PreferenceController::convertSpecialSymbol());
    PreferenceController::setConvertSpecialSymbol(false);
    // The preference was changed behind the page's back, and loading again brings the check box
    // into line with it.
    page.loadSettingFromPreference();
    EXPECT_FALSE(page.symbolConvertCheckBox()->isChecked());
    Screenshot(page, "voice_input_preferences");
}

}  // namespace
