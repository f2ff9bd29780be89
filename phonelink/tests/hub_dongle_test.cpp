// The hub's dongle path: reports reassembled into packages, the version check,
// the connection state and the dispatch of every category to the listeners.
#include <random>

#include <QFile>

#include "foundation/helpers/localized.h"
#include "foundation/log/log_controller.h"
#include "phonelink/protocol/protocol_string_data_model.h"
#include "phonelink/tests/hub_fixture.h"
#include "testkit/temp_dir.h"

using namespace skl::foundation;

namespace skl::phonelink::test {
namespace {

// A complete version 4 text package: five header bytes with data size 2 in the fourth and fifth,
// "Hi", then the checksum 0x21, which is the XOR of the seven bytes before it (0x48 ^ 0x69, as the
// header cancels out to 0). The four 0xFE bytes at the end are the terminator.
const ByteData kHi = {0x04, 0x04, 0x02, 0x02, 0x00, 0x48, 0x69, 0x21, 0x08, 0x00, 0xFE, 0xFE, 0xFE, 0xFE};

ByteData Utf16Text(const std::string& text) {
    return F::messageDataWithOriginalString_originalStringCategoryType(text, 4);
}

TEST_F(HubFixture, WorkedExampleArrivesOverReportsWithFiller) {
    // The small sizes spread the 14-byte package over several reports, while 64 leaves room for
    // all of it in one. The result must not depend on where the cuts fall.
    for (size_t reportSize : {3, 6, 21, 64}) {
        listener.events.clear();
        SendOverDongle(kHi, reportSize, true);
        EXPECT_EQ(listener.events, QStringList{"text Hi"}) << reportSize;
    }
    // A report of only the ID and 0xFF bytes changes nothing, nor does an empty one.
    hid->feedReport({0x00, 0xFF, 0xFF, 0xFF});
    // The buffer is checked as well as the events, since a stray filler byte left there would
    // spoil the start of the next package.
    hid->feedReport({});
    EXPECT_TRUE(hub->dongleLink().dataBuffer().empty());

    listener.events.clear();
    // The literal is split before "e" because a \x escape takes in every hex digit that follows,
    // so \x9Fe would be read as one number.
    SendOverDongle(Utf16Text("Gr\xC3\xBC\xC3\x9F"
                             "e \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80"),
                   8, true);
    EXPECT_EQ(listener.events, QStringList{QString::fromUtf8("text Grüße 你好 😀")});
}

TEST_F(HubFixture, ConnectionStateMovesThroughItsValues) {
    EXPECT_EQ(hub->connectionState(), ConnectionState::NoDongle);
    EXPECT_EQ(hub->connectionStateString(), "MLS_NoConnected");
    hid->plugIn();
    EXPECT_EQ(hub->connectionState(), ConnectionState::DongleWithoutPhone);
    // Device information alone is enough to move the state to Bluetooth; no connect status has
    // been sent yet.
    SendOverDongle(F::messageDataWithOriginalString_originalStringCategoryType("Pixel;14;Android", 2));
    SendOverDongle(F::messageDataWithOriginalString_originalStringCategoryType("Notes;2.1", 1));
    EXPECT_EQ(hub->connectionState(), ConnectionState::BluetoothConnected);
    EXPECT_EQ(hub->connectionStateString(), "MLS_BluetoothConnected: Pixel");
    QXLocalization::installTable("Localizable", {{"MLS_BluetoothConnected", "Bluetooth: "}});
    EXPECT_EQ(hub->connectionStateString(), "Bluetooth: Pixel");
    // The table is set through a static call and so outlives this test. It is emptied again
    // because other tests expect the bare keys, such as MLS_WifiConnected.
    QXLocalization::installTable("Localizable", {});
    EXPECT_EQ(hub->connectionStateStringColor(), QColor(0, 122, 255));
    EXPECT_EQ(hub->connectedDeviceString(),
              "[Phone]\nPixel\n[Version]\n14\n[Platform]\nAndroid\n[AppName]\nNotes\n[AppVersion]\n2.1\n");

    // Unplugged: state 1 and the names forgotten; plugged again: still Bluetooth until told otherwise.
    hid->unplug();
    // Only the reported state falls back to NoDongle. The Bluetooth link itself is remembered,
    // which is why plugging in again goes straight to BluetoothConnected without a new message
    // from the phone.
    EXPECT_EQ(hub->connectionState(), ConnectionState::NoDongle);
    EXPECT_EQ(hub->connectedDeviceString(), "");
    hid->plugIn();
    EXPECT_EQ(hub->connectionState(), ConnectionState::BluetoothConnected);

    // Connect status 0 clears the names before the listener hears of the state change.
    SendOverDongle(F::messageDataWithOriginalString_originalStringCategoryType("Pixel;14;Android", 2));
    listener.events.clear();
    listener.namesAtStateChange.clear();
    SendOverDongle(F::messageDataWithConnectStatus(0));
    EXPECT_EQ(listener.events, (QStringList{"state 2", "test connect"}));
    // "-" is what the listener writes when the hub has no device name, so it proves that "Pixel"
    // was already gone during the callback.
    EXPECT_EQ(listener.namesAtStateChange, QStringList{"-"});
    SendOverDongle(F::messageDataWithConnectStatus(1));
    EXPECT_EQ(hub->connectionState(), ConnectionState::BluetoothConnected);
    // The events were not cleared after status 0, so the list holds both rounds. Each connect
    // status yields a state change followed by a test connect.
    EXPECT_EQ(listener.events, (QStringList{"state 2", "test connect", "state 3", "test connect"}));

    // Device information with fewer parts leaves the missing names absent.
    SendOverDongle(F::messageDataWithOriginalString_originalStringCategoryType("OnlyName", 2));
    // The text is split at semicolons into name, version and platform. With one part only the
    // [Phone] section is printed, and nothing of the earlier "14" or "Android" remains.
    EXPECT_EQ(hub->connectedDeviceString(), "[Phone]\nOnlyName\n");
    EXPECT_EQ(hub->connectedWirelessSSID(), "");
}

// Walks through the ranking of the states: a missing dongle hides everything, then comes a version
// mismatch, then Bluetooth, then Wi-Fi. The Wi-Fi link is marked only once, so its return after
// connect status 0 shows that Bluetooth had covered it and not replaced it.
TEST_F(HubFixture, WifiLinkShowsOnlyWithTheDongleAndBelowBluetooth) {
    hub->markWifiConnected();
    EXPECT_EQ(hub->connectionState(), ConnectionState::NoDongle) << "without the dongle the state is 1";
    hid->plugIn();
    EXPECT_EQ(hub->connectionState(), ConnectionState::WifiConnected);
    EXPECT_EQ(hub->connectionStateStringColor(), QColor(52, 199, 89));
    SendOverDongle(F::messageDataWithOriginalString_originalStringCategoryType("Pixel;14;Android", 2));
    EXPECT_EQ(hub->connectionState(), ConnectionState::BluetoothConnected);
    SendOverDongle(F::messageDataWithConnectStatus(0));
    EXPECT_EQ(hub->connectionState(), ConnectionState::WifiConnected);
    EXPECT_EQ(hub->connectionStateString(), "MLS_WifiConnected");
    SendOverDongle(WithVersion(5, "x"));
    EXPECT_EQ(hub->connectionState(), ConnectionState::ProtocolVersionMismatch);
}

// The hub speaks version 4, the first byte of kHi. A higher number means that the computer's
// program is behind, a lower one that the phone's is. The listener's answer to the update request
// then decides whether the package is dropped or dispatched.
TEST_F(HubFixture, VersionCheck) {
    hid->plugIn();
    // Puts the hub in the Bluetooth state first, so that the mismatch has a connection to cover
    // and the state string has its Bluetooth part.
    SendOverDongle(F::messageDataWithConnectStatus(1));
    listener.events.clear();

    SendOverDongle(WithVersion(5, "newer"));
    EXPECT_EQ(listener.events, (QStringList{"state 5", "update computer"})) << "not dispatched";
    EXPECT_EQ(hub->connectionState(), ConnectionState::ProtocolVersionMismatch);
    EXPECT_EQ(hub->connectionStateString(), "MLS_BluetoothConnected (Protocol Version Mismatch)");
    // The refused package must leave the buffer too, or the next one would be appended to it.
    EXPECT_TRUE(hub->dongleLink().dataBuffer().empty());
    listener.events.clear();
    SendOverDongle(WithVersion(3, "older"));
    EXPECT_EQ(listener.events, (QStringList{"state 5", "update mobile"}));

    // A matching package clears the mismatch; it shows at the next state change.
    listener.events.clear();
    SendOverDongle(kHi);
    // No "state 3" is expected here: the mismatch is cleared silently, and only a direct query
    // shows the new state.
    EXPECT_EQ(listener.events, QStringList{"text Hi"});
    EXPECT_EQ(hub->connectionState(), ConnectionState::BluetoothConnected);

    // A listener that does not take the update request gets the message all the same.
    listener.handlesUpdates = false;
    listener.events.clear();
    SendOverDongle(WithVersion(7, "anyway"));
    EXPECT_EQ(listener.events, (QStringList{"state 5", "update computer", "text anyway"}));
    // Dispatching the package also clears the mismatch, although "state 5" had been reported just
    // before.
    EXPECT_FALSE(hub->isProtocolVersionMismatch());
}

TEST_F(HubFixture, EveryDongleCategoryReachesItsListener) {
    // Nine moves of (1,2) and a last step of (-3,-4) are added up from the start point (100,50).
    // The ninth move reaches 109,68 and the end lands on 106,64, as the stroke row below expects.
    std::vector<protocol::StrokePoint> moves;
    for (int i = 0; i < 9; ++i) moves.push_back({{0, 0}, {1, 2}});
    // Begin, move and end packages are joined and sent as one run of bytes. The hub has to
    // separate them at their terminators and still report a single stroke with all eleven points.
    ByteData stroke = F::messageDataWithStrokeBeginPoint({100, 50});
    for (const ByteData& part :
         {F::messageDataWithStrokeMovePointArray(moves), F::messageDataWithStrokeEndPointArray({{{0, 0}, {-3, -4}}})})
        stroke.insert(stroke.end(), part.begin(), part.end());
    ByteData oddStroke = F::messageDataWithStrokeBeginPoint({1, 1});
    oddStroke[2] = 5;  // a stroke frame of an encoding nobody listens for
    // Byte 9 is the checksum, after five header and four data bytes. It covers the header, so it
    // must change by the same bits as byte 2; otherwise the package would be dropped for its
    // checksum and the encoding would never be tested.
    oddStroke[9] ^= 0 ^ 5;
    const ByteData end0 = F::messageDataWithStrokeEndPointArray({});
    // An end package without points follows, and the row expects no stroke event from the pair.
    oddStroke.insert(oddStroke.end(), end0.begin(), end0.end());

    struct Row {
        ByteData package;
        QString expected;
    } rows[] = {
        {F::messageDataWithOriginalString_originalStringCategoryType("Notes;2.1", 1), "app Notes;2.1"},
        {protocol::SKLProtocolCommandDataModel(35, 3).messageData(), "language 35"},
        {kHi, "text Hi"},
        {protocol::SKLProtocolDataModel(protocol::SKLProtocolDataHeader(4, 0, 5, 0, {})).messageData(), "debug"},
        {F::messageDataWithMediaCommandAction(2), "media 2"},
        {F::messageDataWithPresentLaserPoint({320, 240}), "point 320,240"},
        {F::messageDataWithPresentScreenSize({1024, 768}), "present 1024x768"},
        {F::messageDataWithAppMode(3), "mode 3"},
        {stroke, "stroke 100,50 101,52 102,54 103,56 104,58 105,60 106,62 107,64 108,66 109,68 106,64"},
        {F::messageDataWithClearAllStrokePoint(), "clean"},
        {F::messageDataWithPenWidth_penColor(4, protocol::ProtocolColor{1, 0, 0, 1}), "pen #ffff0000 1 4"},
        {F::messageDataWithStrokeDrawingArea({300, 200}), "area 300x200"},
        {F::messageDataWithSharedLinkString_cloudType("https://l.example/a", 2), "link https://l.example/a 2"},
        {F::messageDataWithQXCommandString_fontStyle_inRect("12:30", 1, {5, 6, 70, 8}), "stamp 1 5,6,70,8 12:30"},
        {oddStroke, ""},
        {protocol::SKLProtocolDataModel(protocol::SKLProtocolDataHeader(4, 0, 12, 0, {})).messageData(), ""},
    };
    // An empty expected text means that no event at all may arrive. Comparing the whole list also
    // catches a package that is reported twice or to a second callback.
    for (const Row& row : rows) {
        listener.events.clear();
        SendOverDongle(row.package);
        EXPECT_EQ(listener.events, row.expected.isEmpty() ? QStringList{} : QStringList{row.expected})
            << row.expected.toStdString();
    }
    // A text while recognising is passed on: only file messages are refused.
    listener.workState = 3;
    listener.events.clear();
    SendOverDongle(kHi);
    EXPECT_EQ(listener.events, QStringList{"text Hi"});
}

TEST_F(HubFixture, WifiJoinAnnouncesThePhone) {
    // Sent without plugging in the dongle first: reports are handled whatever the plug state is.
    SendOverDongle(F::messageDataWithWifiSSID_sourceIP_port_password("HomeNet", "192.168.7.9", 2000, "pw"));
    EXPECT_TRUE(hub->isInInitConnectFlow());
    // CountingHub records the join instead of carrying it out, so the test never touches the
    // machine's Wi-Fi.
    EXPECT_EQ(hub->hooks, QStringList{"join HomeNet"});
    EXPECT_TRUE(hub->isKnownPhoneAddress(QHostAddress("192.168.7.9")));
    EXPECT_TRUE(hub->isKnownPhoneAddress(QHostAddress("::ffff:192.168.7.9"))) << "v4-mapped form of the same phone";
    EXPECT_FALSE(hub->isKnownPhoneAddress(QHostAddress("192.168.7.10")));
}

TEST_F(HubFixture, KnownPhonesAreTheLastAnnouncedAndTheConnectedOne) {
    const QStringList kCandidates = {"192.168.7.9", "192.168.7.10", "127.0.0.2"};
    const struct {
        const char* step;  // "announce" over the dongle, or "connect" to the phone's server
        const char* address;
        QStringList accepted;
    } kSteps[] = {
        {"announce", "192.168.7.9", {"192.168.7.9"}},   {"connect", "127.0.0.2", {"192.168.7.9", "127.0.0.2"}},
        {"announce", "192.168.7.10", {"192.168.7.10"}}, {"announce", "192.168.7.10", {"192.168.7.10"}},
        {"connect", "192.168.7.10", {"192.168.7.10"}},  {"announce", "no address", {"192.168.7.10"}},
        {"announce", "192.168.7.9", {"192.168.7.9"}},
    };
    for (const auto& step : kSteps) {
        if (QByteArray(step.step) == "announce")
            SendOverDongle(F::messageDataWithWifiSSID_sourceIP_port_password("Net", step.address, 1111, "pw"));
        else
            hub->tcpLink().connectToPhone(QString::fromLatin1(step.address), 1);  // refused: nothing listens
        // Every candidate is tried after each step, so an address that should have been forgotten
        // fails the test just like one that is missing. The result follows the order of
        // kCandidates, and the accepted lists must too.
        QStringList accepted;
        for (const QString& candidate : kCandidates)
            if (hub->isKnownPhoneAddress(QHostAddress(candidate))) accepted << candidate;
        EXPECT_EQ(accepted, step.accepted) << step.step << " " << step.address;
    }
}

TEST_F(HubFixture, BadDonglePackagesAreDroppedAndDoNotGlue) {
    ByteData badChecksum = kHi;
    // Index 7 holds the checksum, which turns from 0x21 into 0x61 while header and text stay
    // intact.
    badChecksum[7] ^= 0x40;
    // The header announces nine data bytes, but only 0x41 comes before the terminator.
    ByteData shortPackage = {0x04, 0x04, 0x02, 0x09, 0x00, 0x41, 0xFE, 0xFE, 0xFE, 0xFE};
    for (const ByteData& bad : {badChecksum, shortPackage}) {
        listener.events.clear();
        SendOverDongle(bad);
        EXPECT_TRUE(listener.events.isEmpty());
        EXPECT_TRUE(hub->dongleLink().dataBuffer().empty()) << "a bad package is not kept to glue onto the next";
        // A good package straight after the bad one shows that the link has recovered without a
        // reset or a new plug-in.
        SendOverDongle(kHi);
        EXPECT_EQ(listener.events, QStringList{"text Hi"});
    }
}

TEST_F(HubFixture, RandomReportsNeverBreakTheDonglePath) {
    // The fixed seed makes each run feed the same reports, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        ByteData report(1 + random() % 40);
        // About a quarter of the bytes are 0xFE, so runs of four, the terminator, turn up often
        // and random packages get as far as being parsed. With evenly spread bytes such a run
        // would hardly ever occur.
        for (uint8_t& b : report) b = (random() % 4 == 0) ? 0xFE : static_cast<uint8_t>(random());
        hid->feedReport(report);
    }
    // After a terminator the link is in step again and a sound package gets through.
    hid->feedReport({0x00, 0xFE, 0xFE, 0xFE, 0xFE});
    // Cleared after the terminator, so whatever the random bytes set off is not counted.
    listener.events.clear();
    listener.workState = 0;
    SendOverDongle(kHi);
    // value() returns an empty string for index -1, so an empty list fails the comparison instead
    // of reading out of range.
    EXPECT_EQ(listener.events.value(listener.events.size() - 1), "text Hi");
}

}  // namespace
}  // namespace skl::phonelink::test

namespace skl::phonelink::test {
namespace {

// The process's log, written to a private folder and not to the console.
QString LogText() {
    // Static, so that the folder lasts until the process ends and repeated calls use the same log
    // path.
    static testkit::TempDir folder("skl-phonelink-log");
    QXLogController& log = QXLogController::shareLogController();
    log.setToConsole(false);
    log.setMask(0xFFFFFFFF);
    log.setFileName_atPath(QStringLiteral("phonelink"), QString::fromStdString(folder.path().string()));
    QFile file(log.filePath());
    // An unreadable log gives an empty string. The test's checks for lines that must be present
    // then fail, so its check for absent text cannot pass unnoticed.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

TEST_F(HubFixture, DroppedPackagesAreLoggedWithoutThePhonesText) {
    LogText();  // the log is set up before anything is written
    ByteData secret = F::messageDataWithOriginalString_originalStringCategoryType("SECRETWORD", 4);
    // Counted from the end: four terminator bytes and two more follow the checksum, just as in
    // kHi, where 14 - 7 gives index 7.
    secret[secret.size() - 7] ^= 1;  // checksum
    SendOverDongle(secret);
    ByteData secretTcp = F::messageDataWithFilePath_fileSize_totalSegment_fileGuid(
        "/SECRETPATH", 1, 1, "0123abcd-4567-89ef-0123-456789abcdef");
    secretTcp.pop_back();  // one byte short of its data size
    // Handed straight to the link's receive method, so no socket or waiting is needed.
    hub->tcpLink().receiveDataFromTCPIP_dataSize(secretTcp.data(), static_cast<int64_t>(secretTcp.size()));
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("dongle package of %1 bytes dropped").arg(secret.size())))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("package of %1 bytes dropped").arg(secretTcp.size())));
    // Both test texts begin with SECRET, so one search covers the dongle and the TCP path.
    EXPECT_FALSE(log.contains("SECRET"));
    EXPECT_TRUE(listener.events.isEmpty());
}

}  // namespace
}  // namespace skl::phonelink::test

namespace skl::phonelink::test {
namespace {

struct DongleEvents : BLEDongleControllerDelegate {
    QStringList events;
    void rawDataReceive_length(const uint8_t* bytes, int32_t length) override {
        // An empty report is written as -1, because bytes[0] may be read only when there is at
        // least one byte.
        events << QStringLiteral("report %1 %2").arg(length).arg(length ? bytes[0] : -1);
    }
    void devicePlugInOut(bool in) override { events << (in ? "in" : "out"); }
};

TEST(BLEDongle, MatchesTheDongleAndForwardsEveryEvent) {
    auto manager = std::make_unique<platform::FakeHidDeviceManager>();
    // The controller takes ownership of the manager, so this plain pointer is kept to drive the
    // fake and is valid only while the controller lives.
    platform::FakeHidDeviceManager* hid = manager.get();
    auto dongle = BLEDongleController::init(std::move(manager));
    ASSERT_TRUE(dongle);
    EXPECT_EQ(hid->matching().vendorID, 0x0451);
    EXPECT_EQ(hid->matching().productID, 0x16B4);
    EXPECT_EQ(hid->matching().usage, 1);
    EXPECT_EQ(hid->matching().usagePage, 0x0D);

    hid->plugIn("a");  // no listener yet: dropped
    DongleEvents events;
    dongle->setDelegate(&events);
    // Two dongles: each arrival, removal and report is passed on separately.
    hid->plugIn("a");
    hid->plugIn("b");
    hid->feedReport({7, 1, 2}, "a");
    hid->feedReport({9}, "b");
    hid->unplug("a");
    hid->unplug("b");
    hid->plugIn("a");
    // Two leading "in" entries, not three: the arrival before setDelegate is lost and not
    // delivered later. The first bytes 7 and 9 tell the reports of the two dongles apart.
    EXPECT_EQ(events.events, (QStringList{"in", "in", "report 3 7", "report 1 9", "out", "out", "in"}));

    auto failing = std::make_unique<platform::FakeHidDeviceManager>();
    // Must be set before init, which opens the HID access and returns null when that fails.
    failing->failOpen = true;
    EXPECT_FALSE(BLEDongleController::init(std::move(failing))) << "no controller when HID access cannot be opened";
}

}  // namespace
}  // namespace skl::phonelink::test
