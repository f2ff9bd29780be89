// The Wi-Fi link and the voice-file transfer through the hub: a scripted phone
// asks for a join over the dongle, the hub joins through a fake Wi-Fi
// interface, connects to the phone and exchanges the test notifications; the
// phone then sends voice files in segments and reads every reply.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <unistd.h>

#include "foundation/paths/path_controller.h"
#include "phonelink/core_wlan_controller.h"
#include "phonelink/phone_connection_controller.h"
#include "phonelink/protocol/protocol_data_model_factory.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"
#include "platform/hid/fake_hid_device_manager.h"
#include "platform/wifi/fake_wifi_interface.h"
#include "platform/wifi/network_manager_wifi.h"
#include "testkit/loopback.h"
#include "testkit/phone_client.h"
#include "testkit/private_env.h"
#include "testkit/qt_event_loop.h"
#include "testkit/temp_dir.h"

using namespace skl::foundation;

namespace skl::phonelink {
namespace {

using protocol::ByteData;
using F = protocol::SKLProtocolMessageDataFactory;

// Plays the application behind the hub. The hub asks it for the work state, and its callbacks move
// that state: 2 once a transfer starts, 1 when it stops or fails. Tests also set the state by hand
// to choose how the hub takes a dropped connection.
struct Listener : PhoneConnectionControllerDelegate {
    uint64_t workState = 1;
    QStringList events;
    QList<ReceivedVoiceFiles> deliveries;
    uint64_t connectionControllerRequestCurrentWorkState(PhoneConnectionController*) override { return workState; }
    void connectionControllerStateChanged(PhoneConnectionController* hub) override {
        // The callback carries no state, so the hub's current one is read at the moment of the
        // call.
        events << QStringLiteral("state %1").arg(static_cast<int>(hub->connectionState()));
    }
    void connectionController_startTransferFileWithName(PhoneConnectionController*, const QString& name) override {
        events << "start " + name;
        workState = 2;
    }
    // Like the main window: back at rest once a transfer has ended.
    void connectionControllerStopTransferFile(PhoneConnectionController*) override {
        events << "stop";
        workState = 1;
    }
    void connectionControllerTransferFileFailed(PhoneConnectionController*) override {
        events << "failed";
        workState = 1;
    }
    void connectionController_receiveVoiceRecognizeProgress(PhoneConnectionController*, double value) override {
        ++progressReports;
        progressValues << value;
    }
    int progressReports = 0;
    QList<double> progressValues;
    void connectionController_receiveVoiceRecognizeFiles(PhoneConnectionController*,
                                                         const ReceivedVoiceFiles& files) override {
        // One entry for each delivery, not for each file: a request of two files adds a single map
        // that holds both.
        deliveries << files;
    }
};

// The subject of a status notification the phone received.
int64_t Subject(const std::optional<testkit::Bytes>& package) {
    // No package gives -1 and a package of another kind gives -2. Neither is a subject the tests
    // expect, so a failed comparison also tells which of the two happened.
    if (!package) return -1;
    auto model = protocol::SKLProtocolDataModelFactory::dataModelWithByteData(*package);
    auto* status = dynamic_cast<protocol::SKLProtocolStatusNotificationDataModel*>(model.get());
    // A dynamic_cast of a null pointer is null too, so a missing model ends here as well.
    return status ? static_cast<int64_t>(status->subject()) : -2;
}

// Accepts the hub's connection to the phone's server, turning the event loop meanwhile.
int AcceptSpinning(testkit::LoopbackListener& server) {
    int fd = -1;
    // Accept waits only briefly on each turn, because the hub connects from this same thread's
    // event loop. The result of the wait is not needed: after a time-out the descriptor is
    // negative, which the callers check.
    testkit::WaitUntil([&] { return (fd = server.accept(1)) >= 0; });
    return fd;
}

// Converts char to unsigned bytes. Values above 127 keep their bit pattern, so the joined files
// can be compared with the original QByteArray.
ByteData Bytes(const QByteArray& data) {
    return ByteData(data.begin(), data.end());
}

// Puts a real hub and facade between a fake dongle, a fake Wi-Fi interface and a phone on
// loopback. Two links run in opposite directions: the hub connects to `phoneServer` to exchange
// notifications, and `phone` connects to the facade's server to send files. Tests start with
// JoinAndConnect and then mostly use SendExpecting.
class VoiceLink : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::QtApp();
        // The controller holds the interface statically, so the fake is in place before the hub
        // exists and is taken out again in TearDown.
        CoreWLanController::setInterface(&wifi);
        facade = std::make_unique<SKLSocketConnectionController>();
        // The hub works on the facade by reference, so the facade is made first and destroyed
        // later. The folder lambda reads the member at each call, which lets a test point the hub
        // at another folder after the join.
        hub = std::make_unique<PhoneConnectionController>(*facade, 0,
                                                          PhoneLinkPreferences{[this] { return voiceFolderPath; }});
        hub->setDelegate(&listener);
        // Replaces the port the phone announces. The packages below name 7 or 1111, yet the hub
        // connects to the port the loopback listener really has.
        hub->tcpLink().setPhoneServerPort(phoneServer.port());
        // The first value limits the join and the third is how long a dropped phone is waited for.
        // Tests that watch one of them run out set a shorter one.
        hub->setLinkTimings(3000, 50, 3000);
        auto manager = std::make_unique<platform::FakeHidDeviceManager>();
        // The dongle takes ownership of the manager in the next step. This raw pointer stays for
        // plugging in and feeding reports, and is valid only while the dongle lives.
        hid = manager.get();
        dongle = BLEDongleController::init(std::move(manager));
        // The delegate is set before the device is plugged in, so that the hub hears of the
        // connection the wait below depends on.
        dongle->setDelegate(&hub->dongleLink());
        hid->plugIn();
        ASSERT_TRUE(testkit::WaitUntil([&] { return hub->isBLEDongleConnected(); }));
    }
    // Taken down against the order of construction: the dongle points to the hub's link and the
    // hub refers to the facade, so each goes before what it uses.
    void TearDown() override {
        dongle.reset();
        hub.reset();
        facade.reset();
        // The fake is a member of the fixture and is about to be destroyed; the static pointer
        // must not outlive it.
        CoreWLanController::setInterface(nullptr);
        testkit::SpinFor(5);
    }

    // The join over the dongle and the test exchange; leaves `phone` connected
    // to the hub's server.
    void JoinAndConnect() {
        // The scanned name has no line feed, while the phone announces "PhoneNet\n". The join
        // succeeds only if the hub trims the name, and the recorded calls below show the trimmed
        // form.
        wifi.scannable = {{QStringLiteral("PhoneNet"), QStringLiteral("/ap/1"), 4}};
        for (const auto& report : testkit::HidReports(
                 F::messageDataWithWifiSSID_sourceIP_port_password("PhoneNet\n", "127.0.0.1", 7, "secret"), 21))
            hid->feedReport(report);
        // Being connected to is the first sign that the join went through, since the hub turns to
        // the phone's server after associating.
        const int fd = AcceptSpinning(phoneServer);
        ASSERT_GE(fd, 0) << "the hub connects to the phone's server";
        testkit::PhoneClient phoneSide;
        phoneSide.adopt(fd);
        std::optional<testkit::Bytes> first;
        ASSERT_TRUE(testkit::WaitUntil([&] { return (first = phoneSide.receivePackage(1)).has_value(); }));
        // The hub speaks first with subject 1. The phone's answer, subject 2, is what makes the
        // hub count the Wi-Fi link as connected.
        EXPECT_EQ(Subject(first), 1);
        EXPECT_EQ(wifi.calls, (QStringList{"scan:PhoneNet", "associate:PhoneNet"}));
        EXPECT_EQ(wifi.lastPassword, QStringLiteral("secret"));

        phoneSide.send(F::messageDataWithStatusNotification_content(2, 0));
        ASSERT_TRUE(testkit::WaitUntil([&] { return hub->isWifiConnected(); }));
        // State 4 is the one reported when the exchange has succeeded.
        EXPECT_TRUE(listener.events.contains(QStringLiteral("state 4")));
        EXPECT_FALSE(hub->isInInitConnectFlow());
        EXPECT_TRUE(testkit::WaitUntil([&] { return phoneSide.waitForClose(1); }))
            << "the client connection is released";

        // From here on the direction is reversed: files come in over the hub's own server. Its
        // port was requested as 0, so the real one is asked for.
        ASSERT_TRUE(phone.connect("127.0.0.1", facade->serverPort()));
        // connect can succeed in the kernel before the hub has accepted the client. Waiting for
        // the address makes sure the hub knows this phone before packages are sent.
        ASSERT_TRUE(testkit::WaitUntil([&] { return !hub->currrenctConnectedClientIP().isEmpty(); }));
    }

    // Sends the packages one by one, each answered with the given subject.
    void SendExpecting(const std::vector<testkit::Bytes>& packages, const std::vector<int64_t>& subjects) {
        ASSERT_EQ(packages.size(), subjects.size());
        for (size_t i = 0; i < packages.size(); ++i) {
            ASSERT_TRUE(phone.send(packages[i]));
            std::optional<testkit::Bytes> reply;
            // The next package goes out only after this reply, so reply number i belongs to
            // package number i, and the list of subjects reads as a transcript.
            ASSERT_TRUE(testkit::WaitUntil([&] { return (reply = phone.receivePackage(1)).has_value(); }));
            EXPECT_EQ(Subject(reply), subjects[i]) << "package " << i;
        }
    }

    testkit::TempDir voiceFolder{"skl-voice"};
    // Kept apart from the temporary folder so that a test can redirect it. It is initialised from
    // `voiceFolder` and so has to be declared after it.
    QString voiceFolderPath = QString::fromStdString(voiceFolder.path().string());
    platform::FakeWifiInterface wifi;
    testkit::LoopbackListener phoneServer;
    Listener listener;
    std::unique_ptr<SKLSocketConnectionController> facade;
    std::unique_ptr<PhoneConnectionController> hub;
    // Not owned; it points into the manager held by `dongle`.
    platform::FakeHidDeviceManager* hid = nullptr;
    std::unique_ptr<BLEDongleController> dongle;
    testkit::PhoneClient phone;
};

// The two identifiers tell the files apart: deliveries use them as keys, and the paths of
// temporary segments are built from them.
const std::string kGuidA = "11111111-2222-3333-4444-555555555555";
const std::string kGuidB = "66666666-7777-8888-9999-000000000000";

// Sends a complete file, checks that it is held back, and then completes the request with a second
// file of the same name. The delivery must hold both, each with its own language, content and
// path.
TEST_F(VoiceLink, JoinThenTwoFilesOfOneRequestJoinedAndDeliveredTogether) {
    JoinAndConnect();
    QByteArray first(10000, 'a'), second(7000, 'b');
    // The bytes run 0, 7, 14 and so on, wrapping at 256. Neighbouring bytes differ, so lost or
    // shifted content shows up in a way a constant fill would hide.
    for (int i = 0; i < first.size(); ++i) first[i] = static_cast<char>(i * 7);
    // The request announces two files and their combined size, 10000 + 7000 = 17000 bytes.
    auto packages = std::vector<testkit::Bytes>{testkit::VoiceRequestPackage(2, 17000, kGuidA)};
    // The helper gives the file information first and then the segments, so three segments make
    // four packages. The phone's path is part of the test: just its last component, note.wav, may
    // end up in the voice folder.
    for (auto& p : testkit::VoiceFilePackages("/var/mobile/../note.wav", Bytes(first), 3, 36, kGuidA))
        packages.push_back(p);
    // The replies follow the packages: 4 accepts the request, 6 the file information, and 7
    // acknowledges each segment.
    SendExpecting(packages, {4, 6, 7, 7, 7});
    testkit::SpinFor(20);
    EXPECT_TRUE(listener.deliveries.isEmpty()) << "the request holds two files";

    SendExpecting(testkit::VoiceFilePackages("note.wav", Bytes(second), 2, 20, kGuidB), {6, 7, 7});
    ASSERT_TRUE(testkit::WaitUntil([&] { return listener.deliveries.size() == 1; }));
    const ReceivedVoiceFiles files = listener.deliveries.first();
    ASSERT_EQ(files.size(), 2);
    // The map is looked up by identifier, so the test does not depend on the order in which the
    // two files are stored.
    const QVariantMap a = files.value(QString::fromStdString(kGuidA)).toMap();
    const QVariantMap b = files.value(QString::fromStdString(kGuidB)).toMap();
    EXPECT_EQ(a.value("fileLanguage").toLongLong(), 36);
    EXPECT_EQ(b.value("fileLanguage").toLongLong(), 20);
    QFile fa(a.value("filePath").toString()), fb(b.value("filePath").toString());
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), first);
    EXPECT_EQ(fb.readAll(), second);
    EXPECT_NE(fa.fileName(), fb.fileName()) << "a second note of the same name does not replace the first";
    EXPECT_TRUE(fa.fileName().endsWith("/note.wav"));
    // The name was taken by the first file, so a number goes in before the extension.
    EXPECT_TRUE(fb.fileName().endsWith("/note 2.wav"));
    EXPECT_FALSE(QFile::exists(VoiceFileTransfer::temporarySegmentPath(QString::fromStdString(kGuidA), 0)))
        << "temporary segments are removed once joined";
}

// Completion must depend on which segments are there, not on having seen the last one. The file
// stays open until the gap is filled and is then joined in index order, although the middle
// segment came last.
TEST_F(VoiceLink, MissingMiddleSegmentIsNeverJoined) {
    JoinAndConnect();
    const QByteArray data(9000, 'x');
    auto file = testkit::VoiceFilePackages("gap.wav", Bytes(data), 3, 36, kGuidA);
    // file[0] is the information and file[1] to file[3] are segments 0 to 2. Leaving out file[2]
    // makes segment 1 the missing one; the others are still acknowledged.
    SendExpecting({testkit::VoiceRequestPackage(1, 9000, kGuidA), file[0], file[1], file[3]}, {4, 6, 7, 7});
    testkit::SpinFor(50);
    EXPECT_TRUE(listener.deliveries.isEmpty());
    // Nothing partial may appear under the final name either.
    EXPECT_FALSE(QFile::exists(QDir(QString::fromStdString(voiceFolder.path().string())).filePath("gap.wav")));
    // The missing segment arrives late: now the file is whole.
    SendExpecting({file[2]}, {7});
    ASSERT_TRUE(testkit::WaitUntil([&] { return listener.deliveries.size() == 1; }));
    QFile joined(listener.deliveries.first().first().toMap().value("filePath").toString());
    ASSERT_TRUE(joined.open(QIODevice::ReadOnly));
    // Every byte is the same here, so this checks the length and that the content is whole; the
    // order of the segments is covered by tests with a patterned file.
    EXPECT_EQ(joined.readAll(), data);
}

// A segment is acknowledged only when it went to disk for a file in
// progress; one that has no transfer to go to (none begun, the file already
// joined, an index outside the file) is answered as a failure and kept
// nowhere, and the transfer under way goes on.
TEST_F(VoiceLink, SegmentWithoutATransferIsAnsweredAsAFailure) {
    JoinAndConnect();
    const QString guidA = QString::fromStdString(kGuidA);
    const QByteArray data(9000, 's');
    auto file = testkit::VoiceFilePackages("stray.wav", Bytes(data), 3, 36, kGuidA);
    // The segment paths depend only on the identifier and the index, and other tests use the same
    // identifier. Leftovers are removed so that the checks below speak of this test alone.
    for (int64_t i = 0; i < 3; ++i) QFile::remove(VoiceFileTransfer::temporarySegmentPath(guidA, i));

    // No request, no file information: the phone goes on after the hub forgot.
    SendExpecting({file[1], file[2]}, {10, 10});
    EXPECT_FALSE(QFile::exists(VoiceFileTransfer::temporarySegmentPath(guidA, 0)));
    EXPECT_FALSE(QFile::exists(VoiceFileTransfer::temporarySegmentPath(guidA, 1)));
    // Refused segments must not open a transfer as a side effect, or a later drop would be treated
    // as that of a file under way.
    EXPECT_FALSE(hub->voiceFileTransfer().hasTransferState());

    // A file under way: a segment past its end is refused, the others taken.
    const auto outside = testkit::VoiceFilePackages("stray.wav", Bytes(QByteArray(12000, 'o')), 4, 36, kGuidA);
    // outside[4] carries the same identifier but segment index 3, while a file of three segments
    // has indices 0 to 2. It gets 10 in the middle of the transfer, and the segments after it are
    // still acknowledged with 7.
    SendExpecting({testkit::VoiceRequestPackage(1, 9000, kGuidA), file[0], file[1], outside[4], file[2], file[3]},
                  {4, 6, 7, 10, 7, 7});
    ASSERT_TRUE(testkit::WaitUntil([&] { return listener.deliveries.size() == 1; }));
    QFile joined(listener.deliveries.first().first().toMap().value("filePath").toString());
    ASSERT_TRUE(joined.open(QIODevice::ReadOnly));
    // The stray segment was filled with 'o', so one byte of it in the joined file would fail here.
    EXPECT_EQ(joined.readAll(), data);

    // The file is joined and forgotten: its segment sent again has nowhere to go.
    SendExpecting({file[3]}, {10});
    // Still one delivery: the repeated last segment did not join the file a second time.
    EXPECT_EQ(listener.deliveries.size(), 1);
    EXPECT_FALSE(listener.events.contains("failed")) << "a stray segment does not end the page's work";
}

// The caches folder replaced by a file for one test, as it was afterwards.
struct BlockedCachesFolder {
    QString path = QXPathController::cachesDirectory();
    // An ordinary file takes the folder's place, so creating the folder and writing a segment
    // inside it both fail. Unlike removed permissions, this also stops a test that runs as root.
    BlockedCachesFolder() {
        QDir(path).removeRecursively();
        // The unnamed QFile is closed at the end of the statement and leaves an empty file behind.
        QFile(path).open(QIODevice::WriteOnly);
    }
    // The blocking file has to go before the folder can be made again. The folder comes back
    // empty.
    ~BlockedCachesFolder() {
        QFile::remove(path);
        QDir().mkpath(path);
    }
};

// The hub tells the phone of a failed transfer on its own connection to the
// phone's server, then the phone's connection is dropped; the phone never
// heard an acknowledgement of the failed segment.
void ExpectFailureToldToThePhone(testkit::LoopbackListener& phoneServer, testkit::PhoneClient& phone) {
    // The earlier client connection was released after the join, so this is a new one that the hub
    // opens just to deliver the message.
    const int fd = AcceptSpinning(phoneServer);
    ASSERT_GE(fd, 0) << "the hub connects to the phone to tell it";
    testkit::PhoneClient phoneSide;
    phoneSide.adopt(fd);
    std::optional<testkit::Bytes> note;
    ASSERT_TRUE(testkit::WaitUntil([&] { return (note = phoneSide.receivePackage(1)).has_value(); }));
    // Subject 10 is the failure, the same one a stray segment is answered with.
    EXPECT_EQ(Subject(note), 10);
    // Waits a moment instead of looking once, so that an acknowledgement arriving late would be
    // caught too.
    EXPECT_FALSE(phone.receivePackage(50).has_value()) << "no acknowledgement on the phone's connection";
    phoneSide.close();
    // The hub's drop comes after its message, so the phone learns the reason on the other
    // connection before it loses this one.
    EXPECT_TRUE(testkit::WaitUntil([&] { return phone.waitForClose(1); }));
}

TEST_F(VoiceLink, WithoutACachesFolderTheNoteIsStillJoined) {
    JoinAndConnect();
    // Removed after the join, so the folder is gone when the first segment arrives and has to be
    // created on the way to disk.
    ASSERT_TRUE(QDir(QXPathController::cachesDirectory()).removeRecursively());
    ASSERT_FALSE(QFileInfo::exists(QXPathController::cachesDirectory()));
    QByteArray data(9000, 'f');
    for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
    auto packages = std::vector<testkit::Bytes>{testkit::VoiceRequestPackage(1, 9000, kGuidA)};
    for (auto& p : testkit::VoiceFilePackages("fresh.wav", Bytes(data), 3, 36, kGuidA)) packages.push_back(p);
    // The replies are those of an ordinary transfer; the phone notices nothing of the missing
    // folder.
    SendExpecting(packages, {4, 6, 7, 7, 7});
    ASSERT_TRUE(testkit::WaitUntil([&] { return listener.deliveries.size() == 1; }));
    QFile joined(listener.deliveries.first().first().toMap().value("filePath").toString());
    ASSERT_TRUE(joined.open(QIODevice::ReadOnly));
    EXPECT_EQ(joined.readAll(), data);
}

// An acknowledgement would let the phone move on from a segment that was never stored. The failure
// must therefore reach it over the other connection, and the transfer must be forgotten.
TEST_F(VoiceLink, UnwritableSegmentIsAFailureNeverAnAcknowledgement) {
    JoinAndConnect();
    // Being local, it restores the folder when the test body ends, also after a failed assertion,
    // and before TearDown runs.
    BlockedCachesFolder blocked;
    auto file = testkit::VoiceFilePackages("lost.wav", Bytes(QByteArray(9000, 'l')), 3, 36, kGuidA);
    // Neither package needs the caches folder, so both are accepted as usual; the first write
    // comes with the segment.
    SendExpecting({testkit::VoiceRequestPackage(1, 9000, kGuidA), file[0]}, {4, 6});
    // Sent without SendExpecting, which would wait for a reply that must not come on this
    // connection.
    ASSERT_TRUE(phone.send(file[1]));
    ExpectFailureToldToThePhone(phoneServer, phone);
    // The pattern matches whole entries, so "start lost.wav" does not count. Exactly one "failed"
    // and no "stop" means that the end was reported once and as a failure.
    EXPECT_EQ(listener.events.filter(QRegularExpression("^(stop|failed)$")), QStringList{"failed"});
    EXPECT_TRUE(listener.deliveries.isEmpty());
    EXPECT_FALSE(hub->voiceFileTransfer().hasTransferState());
}

TEST_F(VoiceLink, UnwritableVoiceFolderIsAFailureNeverAnAcknowledgement) {
    JoinAndConnect();
    // The temporary segments can still be written in this test. What fails is the last step,
    // writing the joined note to the voice folder.
    const QString blocked = QString::fromStdString(voiceFolder.file("blocked").string());
    QFile(blocked).open(QIODevice::WriteOnly);  // a file where the folder should be
    // Takes effect although the hub already exists, because its preference lambda reads this
    // member when it is called.
    voiceFolderPath = blocked;
    auto packages = std::vector<testkit::Bytes>{testkit::VoiceRequestPackage(1, 100, kGuidA)};
    for (auto& p : testkit::VoiceFilePackages("n.wav", Bytes(QByteArray(100, 'n')), 1, 36, kGuidA))
        packages.push_back(p);
    SendExpecting({packages[0], packages[1]}, {4, 6});
    ASSERT_TRUE(phone.send(packages[2]));  // the last segment: the note is joined and cannot be written
    ExpectFailureToldToThePhone(phoneServer, phone);
    EXPECT_EQ(listener.events.filter(QRegularExpression("^(stop|failed)$")), QStringList{"failed"});
    EXPECT_TRUE(listener.deliveries.isEmpty());
}

// The application cancels after the file information and before any segment. As with a failure,
// the phone is told over a connection from the hub and then loses its own.
TEST_F(VoiceLink, CancelTellsThePhoneAndDropsItsConnection) {
    JoinAndConnect();
    SendExpecting({testkit::VoiceRequestPackage(1, 9000, kGuidA),
                   testkit::VoiceFilePackages("c.wav", Bytes(QByteArray(9000, 'c')), 3, 36, kGuidA)[0]},
                  {4, 6});
    hub->cancelCurrentFileTransferFlow();
    // Checked without a wait: the listener hears of the stop inside the cancel call, before the
    // phone has been told.
    EXPECT_TRUE(listener.events.contains("stop"));
    const int fd = AcceptSpinning(phoneServer);
    ASSERT_GE(fd, 0) << "the hub connects to the phone to tell it";
    testkit::PhoneClient phoneSide;
    phoneSide.adopt(fd);
    std::optional<testkit::Bytes> note;
    ASSERT_TRUE(testkit::WaitUntil([&] { return (note = phoneSide.receivePackage(1)).has_value(); }));
    EXPECT_EQ(Subject(note), 10);
    phoneSide.close();
    EXPECT_TRUE(testkit::WaitUntil([&] { return phone.waitForClose(1); }))
        << "the phone's own connection is dropped after the cancel";
}

TEST_F(VoiceLink, DroppedPhoneIsWaitedForAndResumes) {
    JoinAndConnect();
    // Shortens only the wait for a dropped phone, so the test can both stay inside it and let it
    // run out.
    hub->setLinkTimings(3000, 50, 300);
    const QByteArray data(9000, 'r');
    auto file = testkit::VoiceFilePackages("resume.wav", Bytes(data), 3, 36, kGuidA);
    SendExpecting({testkit::VoiceRequestPackage(1, 9000, kGuidA), file[0], file[1]}, {4, 6, 7});
    // The start callback set this state. It is the one in which a drop makes the hub wait for the
    // phone to return.
    ASSERT_EQ(listener.workState, 2u);
    // Gives the hub time to count what it has read before the progress is noted for the comparison
    // below.
    testkit::SpinFor(20);
    const double before = hub->voiceFileTransfer().transferFileProgress();
    phone.close();
    // Well inside the wait of 300, so a stop seen here would have come from the drop itself.
    testkit::SpinFor(100);
    EXPECT_FALSE(listener.events.contains("stop")) << "the hub waits for the phone to come back";

    // The phone is back and repeats the file information (file[0]; segment 0
    // was the last one taken): the count restarts after that segment, while
    // the progress shown holds at its value before the drop.
    ASSERT_TRUE(phone.connect("127.0.0.1", facade->serverPort()));
    // Only the file information is repeated, not the request. The same identifier tells the hub
    // that this is the file it was waiting for.
    SendExpecting({file[0]}, {6});
    // Segment 0 was taken, so the count restarts at one segment size. Nothing but the information
    // package has been read since, which gives the upper bound: one segment size plus the length
    // of that package.
    EXPECT_GE(hub->voiceFileTransfer().totalServerReadBytes(), VoiceFileTransfer::kSegmentSize);
    EXPECT_LE(hub->voiceFileTransfer().totalServerReadBytes(),
              VoiceFileTransfer::kSegmentSize + static_cast<int64_t>(file[0].size()));
    EXPECT_NEAR(hub->voiceFileTransfer().transferFileProgress(), before, 0.05);
    // Longer than the whole wait, so a timer left running after the reconnection would have fired
    // by now.
    testkit::SpinFor(400);
    EXPECT_FALSE(listener.events.contains("stop")) << "the reconnection ended the wait";
    // Segment 0 is not sent again. The complete file further down shows that its temporary copy
    // survived the drop.
    SendExpecting({file[2], file[3]}, {7, 7});
    ASSERT_TRUE(testkit::WaitUntil([&] { return listener.deliveries.size() == 1; }));
    QFile joined(listener.deliveries.first().first().toMap().value("filePath").toString());
    ASSERT_TRUE(joined.open(QIODevice::ReadOnly));
    EXPECT_EQ(joined.readAll(), data);

    // A phone that does not come back: the transfer stops when the wait is over.
    SendExpecting({testkit::VoiceRequestPackage(1, 9000, kGuidB),
                   testkit::VoiceFilePackages("gone.wav", Bytes(data), 3, 36, kGuidB)[0]},
                  {4, 6});
    // Makes sure the drop below finds the hub's owner in the receiving state, where the wait
    // begins.
    listener.workState = 2;
    phone.close();
    EXPECT_TRUE(testkit::WaitUntil([&] { return listener.events.contains("stop"); }, 3000));
}

// A hub driven by hand: packages handed to its TCP link, connection events called.
class DrivenHub : public PhoneConnectionController {
public:
    using PhoneConnectionController::PhoneConnectionController;
    using PhoneConnectionController::serverConnectionClosed;
    using PhoneConnectionController::serverConnectionReadBytes;
    // Enters the TCP link where a complete package is handed over, without a socket. The effects
    // are there when the call returns, so the tests that use it can check them at once.
    void feed(const testkit::Bytes& package) {
        tcpLink().receiveDataFromTCPIP_dataSize(package.data(), static_cast<int64_t>(package.size()));
    }
};

// What is left of a transfer after it was interrupted: only a transfer the
// phone can still resume keeps its state; later bytes count for no dead file.
TEST(VoiceTransferState, InterruptedTransfersTable) {
    testkit::QtApp();
    // What happens once the file is under way: a drop, a drop whose wait runs out, the information
    // of another file without a drop, or a drop after which the same file is announced again.
    enum class Then { Drop, DropAndWaitRunsOut, OtherFileInfo, DropThenSameFileInfo };
    const struct {
        const char* name;
        // False leaves the hub without a request or a file, to show that a drop then has nothing
        // to wait for even in the receiving state.
        bool fileUnderWay;
        uint64_t workStateAtDrop;
        bool phoneCancelled;
        Then then;
        // Kept state and a running wait are separate columns: a resumed file has state but no
        // timer, and a dropped one has both.
        bool stateKept;
        bool stopped;
        bool waiting;
        // Whether segment 0 of the first file is still on disk. It may stay only while that file
        // can be resumed; when the information of another file takes over, it is removed.
        bool firstSegmentKept;
        int64_t readBytesAfter;  // the count after 1000 more bytes; 0: not counted
    } kCases[] = {
        // Bytes while the phone is waited for come from another connection.
        {"drop while receiving", true, 2, false, Then::Drop, true, false, true, true, 0},
        {"drop after the phone cancelled", true, 2, true, Then::Drop, false, true, false, false, 0},
        {"drop outside receiving", true, 1, false, Then::Drop, false, false, false, false, 0},
        {"wait runs out", true, 2, false, Then::DropAndWaitRunsOut, false, true, false, false, 0},
        {"another file's information", true, 2, false, Then::OtherFileInfo, true, false, false, false, 1000},
        {"resumed file", true, 2, false, Then::DropThenSameFileInfo, true, false, false, true,
         VoiceFileTransfer::kSegmentSize + 1000},
        {"drop while receiving, nothing under way", false, 2, false, Then::Drop, false, true, false, false, 0},
    };
    testkit::TempDir voiceFolder{"skl-voice-state"};
    const QString folder = QString::fromStdString(voiceFolder.path().string());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SKLSocketConnectionController facade;
        Listener listener;
        DrivenHub hub(facade, 0, PhoneLinkPreferences{[folder] { return folder; }});
        hub.setDelegate(&listener);
        // The wait is 20, short enough for the row that lets it run out.
        hub.setLinkTimings(3000, 50, 20);
        const auto fileA = testkit::VoiceFilePackages("a.wav", Bytes(QByteArray(9000, 'a')), 3, 36, kGuidA);
        // Earlier tests use the same path, and a leftover would pass for a segment kept by this
        // row.
        QFile::remove(VoiceFileTransfer::temporarySegmentPath(QString::fromStdString(kGuidA), 0));
        if (c.fileUnderWay) {
            hub.feed(testkit::VoiceRequestPackage(1, 9000, kGuidA));
            hub.feed(fileA[0]);
            // Segment 0 goes to disk here; the check that follows makes the later "kept or
            // removed" comparison meaningful.
            hub.feed(fileA[1]);
            ASSERT_TRUE(QFile::exists(VoiceFileTransfer::temporarySegmentPath(QString::fromStdString(kGuidA), 0)));
        }
        // Set after the packages, because the start callback has moved the state to 2 in the
        // meantime.
        listener.workState = c.workStateAtDrop;
        // Subject 10 coming from the phone is its cancel. The drop that follows must then stop the
        // transfer instead of waiting.
        if (c.phoneCancelled) hub.feed(F::messageDataWithStatusNotification_content(10, 1));
        switch (c.then) {
            case Then::Drop: hub.serverConnectionClosed(); break;
            case Then::DropAndWaitRunsOut:
                hub.serverConnectionClosed();
                // The timer ends on the event loop, so the loop has to turn until it is no longer
                // running.
                EXPECT_TRUE(testkit::WaitUntil([&] { return !hub.voiceFileTransfer().isWaitTimerRunning(); }));
                break;
            case Then::OtherFileInfo:
                // Only the information of the second file is sent, which is enough to replace the
                // first one.
                hub.feed(testkit::VoiceFilePackages("b.wav", Bytes(QByteArray(100, 'b')), 1, 36, kGuidB)[0]);
                break;
            case Then::DropThenSameFileInfo:
                hub.serverConnectionClosed();
                // Repeating the information ends the wait and sets the count back to the end of
                // segment 0, the last one taken.
                hub.feed(fileA[0]);
                break;
        }
        const VoiceFileTransfer& transfer = hub.voiceFileTransfer();
        EXPECT_EQ(transfer.hasTransferState(), c.stateKept);
        EXPECT_EQ(listener.events.contains("stop"), c.stopped);
        EXPECT_EQ(transfer.isWaitTimerRunning(), c.waiting);
        EXPECT_EQ(QFile::exists(VoiceFileTransfer::temporarySegmentPath(QString::fromStdString(kGuidA), 0)),
                  c.firstSegmentKept);
        const int reportsBefore = listener.progressReports;
        // Feeding packages by hand reports no reads, so these 1000 bytes are the only ones
        // counted. A new file goes from 0 to 1000, the resumed one from one segment size to that
        // plus 1000, and with no live file the count stays 0.
        hub.serverConnectionReadBytes(1000);
        EXPECT_EQ(transfer.totalServerReadBytes(), c.readBytesAfter);
        // A report is due exactly when the bytes were counted, so both columns come from one
        // expected number.
        EXPECT_EQ(listener.progressReports > reportsBefore, c.readBytesAfter != 0) << "progress of a dead file";
        // The listener is cut off first, so nothing in the hub's destruction can call back into
        // it.
        hub.setDelegate(nullptr);
    }
}

// The progress is the fraction of the file's distinct bytes: package
// headers and repeated segments never take it past the whole, and while a
// dropped phone is waited for, another connection neither counts towards
// the file nor starts the wait again.
TEST(VoiceTransferState, ProgressCountsDistinctBytesAndTheWaitIgnoresOtherConnections) {
    testkit::QtApp();
    testkit::TempDir voiceFolder{"skl-voice-progress"};
    const QString folder = QString::fromStdString(voiceFolder.path().string());
    const struct {
        const char* name;
        std::vector<int> order;  // segment packages in the order sent (1-based: 0 is the file information)
    } kCases[] = {
        {"clean", {1, 2, 3}},
        {"repeated segments", {1, 1, 2, 1, 2, 3}},
        {"last segment repeated", {1, 2, 3, 3}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SKLSocketConnectionController facade;
        Listener listener;
        DrivenHub hub(facade, 0, PhoneLinkPreferences{[folder] { return folder; }});
        hub.setDelegate(&listener);
        const auto file = testkit::VoiceFilePackages("p.wav", Bytes(QByteArray(9000, 'p')), 3, 36, kGuidA);
        // Keeps the order of the real path: the bytes are reported as read before the package is
        // handled. Headers and repeats thus pass through the read count, where they could inflate
        // the progress.
        const auto send = [&](const testkit::Bytes& package) {
            hub.serverConnectionReadBytes(static_cast<int64_t>(package.size()));  // as the socket reports it
            hub.feed(package);
        };
        send(testkit::VoiceRequestPackage(1, 9000, kGuidA));
        send(file[0]);
        for (int index : c.order) send(file[static_cast<size_t>(index)]);
        // Holds for the row that repeats the last segment too: the file was joined before the
        // repeat and is not delivered again.
        ASSERT_EQ(listener.deliveries.size(), 1);
        ASSERT_FALSE(listener.progressValues.isEmpty());
        // The second row sends six segments, 18000 bytes for a file of 9000. Counting them all
        // would end at 2.0.
        EXPECT_LE(*std::max_element(listener.progressValues.begin(), listener.progressValues.end()), 1.0);
        EXPECT_GE(*std::min_element(listener.progressValues.begin(), listener.progressValues.end()), 0.0);
        for (double value : listener.progressValues) {
            const double bytes = value * 9000;
            // Turned back into bytes, each report must be 0, 3000, 6000 or 9000. A value that
            // included a header of 43 bytes, say 3043, would be 43 away from the nearest multiple.
            EXPECT_NEAR(bytes, 3000 * std::round(bytes / 3000), 1e-6) << "only whole distinct segments count";
        }
        EXPECT_DOUBLE_EQ(listener.progressValues.last(), 1.0);
        hub.setDelegate(nullptr);
    }

    // After each whole segment the figure is exactly its share of the file.
    {
        SKLSocketConnectionController facade;
        Listener listener;
        DrivenHub hub(facade, 0, PhoneLinkPreferences{[folder] { return folder; }});
        hub.setDelegate(&listener);
        const auto file = testkit::VoiceFilePackages("q.wav", Bytes(QByteArray(9000, 'q')), 3, 36, kGuidA);
        hub.feed(testkit::VoiceRequestPackage(1, 9000, kGuidA));
        hub.feed(file[0]);
        hub.feed(file[1]);
        // One of three segments of 3000 bytes. The packages were fed without any reported reads,
        // so the figure comes from the segments stored.
        EXPECT_DOUBLE_EQ(hub.voiceFileTransfer().transferFileProgress(), 3000.0 / 9000.0);
        hub.feed(file[1]);
        EXPECT_DOUBLE_EQ(hub.voiceFileTransfer().transferFileProgress(), 3000.0 / 9000.0) << "a repeat adds nothing";

        // The phone drops; another client connects, sends 5000 bytes and
        // leaves: nothing counts and the wait is not started again.
        listener.workState = 2;
        // Set before the drop, since the wait that starts there is the one being measured.
        hub.setLinkTimings(3000, 50, 400);
        QElapsedTimer clock;
        clock.start();
        hub.serverConnectionClosed();
        ASSERT_TRUE(hub.voiceFileTransfer().isWaitTimerRunning());
        const int reports = listener.progressReports;
        // Uses up 250 of the 400, leaving enough time for the other connection to come and go
        // inside the same wait.
        testkit::SpinFor(250);
        hub.serverConnectionReadBytes(5000);
        // This close belongs to the other client. The hub is already waiting and must leave the
        // running timer alone.
        hub.serverConnectionClosed();
        EXPECT_EQ(listener.progressReports, reports) << "other traffic is no progress of the dead file";
        EXPECT_DOUBLE_EQ(hub.voiceFileTransfer().transferFileProgress(), 3000.0 / 9000.0);
        ASSERT_TRUE(testkit::WaitUntil([&] { return listener.events.contains("stop"); }, 3000));
        // Counted from the phone's drop, the wait ends at about 400. Started again at 250 it would
        // end at about 650, so 600 separates the two cases.
        EXPECT_LT(clock.elapsed(), 600) << "the wait ran from the phone's drop, not from the other connection";
        hub.setDelegate(nullptr);
    }
}

TEST_F(VoiceLink, JoinRetriesUntilItsTimeLimit) {
    // The first value, 400, is the limit under test; the short pause of 20 leaves room for several
    // attempts within it.
    hub->setLinkTimings(400, 20, 3000);
    // The phone's server accepts and drops every connection.
    for (const auto& report :
         testkit::HidReports(F::messageDataWithWifiSSID_sourceIP_port_password("Net", "127.0.0.1", 1111, "pw"), 21))
        hid->feedReport(report);
    int accepted = 0;
    // Each turn closes whatever was accepted before the test exchange can take place, and the loop
    // ends when the hub leaves the join by itself. The 3000 is only a guard far above the limit.
    testkit::WaitUntil(
        [&] {
            const int fd = phoneServer.accept(1);
            if (fd >= 0) {
                ++accepted;
                ::close(fd);
            }
            return !hub->isInInitConnectFlow();
        },
        3000);
    EXPECT_FALSE(hub->isInInitConnectFlow());
    EXPECT_GE(accepted, 2) << "a dropped connection is tried again";
    // A connection made during this pause stays in the listen backlog, so the loop below still
    // finds and counts it.
    testkit::SpinFor(100);
    int late = 0;
    // The condition is never true, so this listens for its full 200 and counts each late attempt.
    testkit::WaitUntil(
        [&] {
            const int fd = phoneServer.accept(1);
            if (fd >= 0) {
                ++late;
                ::close(fd);
            }
            return false;
        },
        200);
    EXPECT_EQ(late, 0) << "no attempt after the limit";
    EXPECT_FALSE(hub->isWifiConnected());
}

// The name comes from the phone and becomes part of a local path. The table fixes the rule: the
// part after the last slash or backslash is kept and a line feed is dropped. If nothing usable is
// left, as with "dir/" or "..", the name is VoiceNote.
TEST(VoiceFileNames, PhoneChosenNamesAreMadeSafe) {
    const struct {
        const char* phonePath;
        const char* expected;
    } kCases[] = {
        {"/var/mobile/Documents/note 1.m4a", "note 1.m4a"},
        {"../../etc/passwd", "passwd"},
        {"..", "VoiceNote"},
        {"", "VoiceNote"},
        {"dir/", "VoiceNote"},
        {"C:\\Users\\me\\memo.wav", "memo.wav"},
        {"memo\n.wav", "memo.wav"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(VoiceFileTransfer::sanitizedVoiceFileName(QString::fromUtf8(c.phonePath)),
                  QString::fromUtf8(c.expected))
            << c.phonePath;
}

TEST(CoreWLan, JoinOrder) {
    platform::FakeWifiInterface wifi;
    CoreWLanController::setInterface(&wifi);
    // Already on the network: no scan, no join, even with a trailing line feed.
    wifi.joinedSsid = "Home";
    // The name matches once the line feed is trimmed, so the join ends before it touches the
    // interface. The null error pointer is part of the test: callers may leave it out.
    CoreWLanController::connectNetworkWithSSID_password_error("Home\n", "pw", nullptr);
    EXPECT_TRUE(wifi.calls.isEmpty());
    // Switched off: switched on; found in the cached list: joined from there.
    wifi.joinedSsid.clear();
    wifi.powered = false;
    // The wanted network is second in the list, so the search must go past the first entry.
    wifi.cached = {{"Other", "/1", 0}, {"Home", "/2", 4}};
    CoreWLanController::connectNetworkWithSSID_password_error("Home", "pw\r\n", nullptr);
    // There is no "scan" entry: a network found in the cached list is joined without a new scan.
    EXPECT_EQ(wifi.calls, (QStringList{"setPower", "associate:Home"}));
    // The trailing carriage return and line feed are not part of the password and are gone before
    // the join.
    EXPECT_EQ(wifi.lastPassword, "pw");
    // Not cached: a new scan after the whole cached list; none found: an error, no join.
    wifi.calls.clear();
    wifi.joinedSsid.clear();
    QString error;
    CoreWLanController::connectNetworkWithSSID_password_error("home", "pw", &error);
    // The cached list still holds "Home", which differs only in case. It is not taken, and the
    // scan asks for the name exactly as given.
    EXPECT_EQ(wifi.calls, (QStringList{"scan:home"})) << "names compare exactly";
    EXPECT_FALSE(error.isEmpty());
    // The fake is a local variable, so the static pointer is cleared before it goes out of scope.
    CoreWLanController::setInterface(nullptr);

    EXPECT_EQ(CoreWLanController::stringFromSecurityMode(4), "WPA2Personal");
    EXPECT_EQ(CoreWLanController::stringFromSecurityMode(10), "Enterprise");
    EXPECT_EQ(CoreWLanController::stringFromSecurityMode(CoreWLanController::kSecurityModeUnknown), "Unknown");
    // 11 lies just past the highest named mode checked here, 10; a number without a name falls
    // back to "Unknown".
    EXPECT_EQ(CoreWLanController::stringFromSecurityMode(11), "Unknown");
}

// The bus address leads nowhere, so the test depends neither on the machine's network service nor
// on its Wi-Fi. Joining must report an error, and the queries must come back empty.
TEST(NetworkManager, WithoutItsServiceJoiningFailsWithAnError) {
    platform::NetworkManagerWifi wifi(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("skl-no-bus")));
    QString error;
    EXPECT_FALSE(wifi.associateToNetwork({"Net", "/ap", 4}, "hunter2", &error));
    EXPECT_FALSE(error.isEmpty());
    // The error text may be logged or shown, so the password must not be repeated in it.
    EXPECT_FALSE(error.contains("hunter2"));
    EXPECT_TRUE(wifi.ssid().isEmpty());
    EXPECT_TRUE(wifi.cachedScanResults().isEmpty());
}

}  // namespace
}  // namespace skl::phonelink

int main(int argc, char** argv) {
    // Comes before Qt and the tests look up any path, because tests in this program delete the
    // caches folder and must not reach the user's own.
    testkit::UsePrivateEnvironment();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
