// The hub's TCP path: only the known phone may connect, only long-form
// categories are dispatched, every package exactly once however the stream
// is cut, and file messages are refused with a reply while the application is busy.
#include <random>

#include "phonelink/protocol/protocol_data_model_factory.h"
#include "phonelink/tests/hub_fixture.h"
#include "testkit/loopback.h"

namespace skl::phonelink::test {
namespace {

const std::string kGuid = "0123abcd-4567-89ef-0123-456789abcdef";

ByteData Status(uint64_t subject, int64_t content) {
    return F::messageDataWithStatusNotification_content(subject, content);
}

// Parameters: the phone's loopback address, and whether the facade runs on a network thread of its own.
class HubTcp : public HubFixture, public ::testing::WithParamInterface<std::tuple<const char*, bool>> {
protected:
    bool OnNetworkThread() const override { return std::get<1>(GetParam()); }
    // The phone announces its address over the dongle, then connects to the server.
    void ConnectKnownPhone(testkit::PhoneClient& phone, const std::string& address) {
        SendOverDongle(F::messageDataWithWifiSSID_sourceIP_port_password("Net", address, 1111, "pw"));
        ASSERT_TRUE(phone.connect(address, facade->serverPort()));
        ASSERT_TRUE(
            testkit::WaitUntil([&] { return hub->hooks.contains(QString::fromStdString("server open " + address)); }));
    }
    QStringList Statuses() const { return hub->hooks.filter("status"); }
};

TEST_P(HubTcp, EveryPackageDispatchedExactlyOnce) {
    const std::string address = std::get<0>(GetParam());
    testkit::PhoneClient phone;
    ConnectKnownPhone(phone, address);

    std::vector<ByteData> packages;
    QStringList expected;
    for (int i = 0; i < 10; ++i) {
        packages.push_back(Status(static_cast<uint64_t>(i + 1), 100 + i));
        expected << QStringLiteral("status %1 %2").arg(i + 1).arg(100 + i);
    }
    ASSERT_TRUE(phone.sendBatched(packages, 2));  // two packages in each write
    ASSERT_TRUE(testkit::WaitUntil([&] { return Statuses().size() >= 10; }));
    testkit::SpinFor(20);
    EXPECT_EQ(Statuses(), expected);

    // Split byte by byte, with a file segment between two notifications.
    hub->hooks.clear();
    ByteData stream = Status(2, 0);
    const ByteData segment =
        F::messageDataWithFileUse_language_segmentIndex_content_fileGuid(1, 1, 4, ByteData(300, 7), kGuid);
    stream.insert(stream.end(), segment.begin(), segment.end());
    const ByteData last = Status(10, 1);
    stream.insert(stream.end(), last.begin(), last.end());
    ASSERT_TRUE(phone.send(stream, 1));
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.size() >= 3; }));
    testkit::SpinFor(20);
    EXPECT_EQ(hub->hooks, (QStringList{"status 2 0", "segment 4 300", "status 10 1"}));
    EXPECT_GE(hub->serverBytes, static_cast<int>(stream.size()));

    // A refusal is written back through the facade, from the hub's thread.
    listener.workState = 4;
    phone.send(F::messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(1, 1, 1, kGuid));
    std::optional<ByteData> reply;
    ASSERT_TRUE(testkit::WaitUntil([&] { return (reply = phone.receivePackage(1)).has_value(); }));
    EXPECT_EQ(reply->size(), 46u);
}

INSTANTIATE_TEST_SUITE_P(Loopback, HubTcp,
                         ::testing::Combine(::testing::Values("127.0.0.1", "::1"), ::testing::Bool()));

TEST_F(HubFixture, UnknownPeerIsRefused) {
    testkit::PhoneClient stranger;
    ASSERT_TRUE(stranger.connect("127.0.0.1", facade->serverPort()));
    stranger.send(Status(2, 0));
    EXPECT_TRUE(testkit::WaitUntil([&] { return stranger.waitForClose(1); }, 3000))
        << "the server drops a peer it does not know";
    testkit::SpinFor(20);
    EXPECT_TRUE(hub->hooks.isEmpty());

    // Announced over the dongle as another address: ::1 is still a stranger.
    SendOverDongle(F::messageDataWithWifiSSID_sourceIP_port_password("Net", "127.0.0.1", 1111, "pw"));
    testkit::PhoneClient v6;
    ASSERT_TRUE(v6.connect("::1", facade->serverPort()));
    EXPECT_TRUE(testkit::WaitUntil([&] { return v6.waitForClose(1); }, 3000));
}

TEST_F(HubFixture, ShortFormAndBrokenPackagesOverTcpAreNotDispatched) {
    SendOverDongle(F::messageDataWithWifiSSID_sourceIP_port_password("Net", "127.0.0.1", 1111, "pw"));
    listener.events.clear();
    testkit::PhoneClient phone;
    ASSERT_TRUE(phone.connect("127.0.0.1", facade->serverPort()));

    // A text message framed as a long-form package: the category is refused over TCP.
    protocol::SKLProtocolDataModel disguised(protocol::SKLProtocolDataHeader(4, 0, 27, 0, {}));
    ByteData text = disguised.messageData();
    text[1] = 4;
    // A long-form header whose content is too short for its model.
    ByteData shortStatus = Status(2, 0);
    shortStatus.resize(44);
    shortStatus[39] = 1;
    ASSERT_TRUE(phone.sendBatched({text, shortStatus, Status(6, 0)}, 3));
    ASSERT_TRUE(testkit::WaitUntil([&] { return !hub->hooks.filter("status").isEmpty(); }));
    testkit::SpinFor(20);
    EXPECT_EQ(hub->hooks.filter("status"), QStringList{"status 6 0"});
    EXPECT_TRUE(listener.events.filter("text").isEmpty());

    // A phone that drops mid-package leaves nothing behind for the next connection.
    const ByteData whole = Status(7, 0);
    phone.send(ByteData(whole.begin(), whole.begin() + 20));
    phone.close();
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.contains("server closed"); }));
    ASSERT_TRUE(phone.connect("127.0.0.1", facade->serverPort()));
    phone.send(Status(4, 0));
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.filter("status").size() == 2; }));
    EXPECT_EQ(hub->hooks.filter("status").last(), "status 4 0");
}

TEST_F(HubFixture, FileMessagesWhileBusyAreAnsweredWithTheirCode) {
    SendOverDongle(F::messageDataWithWifiSSID_sourceIP_port_password("Net", "127.0.0.1", 1111, "pw"));
    testkit::PhoneClient phone;
    ASSERT_TRUE(phone.connect("127.0.0.1", facade->serverPort()));
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.contains("server open 127.0.0.1"); }));

    struct Row {
        uint64_t workState;
        ByteData package;
        int64_t code;
        bool exception;
    } rows[] = {
        {4, F::messageDataWithFilePath_fileSize_totalSegment_fileGuid("/a.m4a", 10, 1, kGuid), 12, false},
        {3, F::messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(1, 10, 1, kGuid), 11, false},
        {5, F::messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(1, 10, 1, kGuid), 10, false},
        {6, F::messageDataWithFileUse_language_segmentIndex_content_fileGuid(1, 1, 0, {1}, kGuid), 11, true},
    };
    for (const Row& row : rows) {
        listener.workState = row.workState;
        listener.events.clear();
        hub->hooks.clear();
        ASSERT_TRUE(phone.send(row.package));
        std::optional<ByteData> reply;
        ASSERT_TRUE(testkit::WaitUntil([&] { return (reply = phone.receivePackage(1)).has_value(); })) << row.workState;
        auto model = protocol::SKLProtocolDataModelFactory::dataModelWithByteData(*reply);
        auto* status = dynamic_cast<protocol::SKLProtocolStatusNotificationDataModel*>(model.get());
        ASSERT_TRUE(status);
        EXPECT_EQ(status->subject(), 8u);
        EXPECT_EQ(status->content(), row.code) << row.workState;
        EXPECT_TRUE(hub->hooks.filter("file").isEmpty() && hub->hooks.filter("request").isEmpty() &&
                    hub->hooks.filter("segment").isEmpty())
            << "the flow hears nothing of a refused message";
        EXPECT_EQ(listener.events.contains("exception"), row.exception);
    }
    // Not busy: the message goes on to its flow; a status notification is never refused.
    listener.workState = 2;
    hub->hooks.clear();
    phone.sendBatched({F::messageDataWithFilePath_fileSize_totalSegment_fileGuid("/a.m4a", 10, 1, kGuid), Status(2, 0)},
                      2);
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.size() >= 2; }));
    EXPECT_EQ(hub->hooks, (QStringList{"file /a.m4a", "status 2 0"}));
}

TEST_F(HubFixture, OneCategoryTakesTheSameRouteOverEitherLink) {
    // A file segment whose content ends in four 0xFE is also whole on the
    // dongle link, where that run ends a package.
    const ByteData segment = F::messageDataWithFileUse_language_segmentIndex_content_fileGuid(
        1, 36, 2, ByteData{9, 8, 7, 0xFE, 0xFE, 0xFE, 0xFE}, kGuid);
    SendOverDongle(segment);
    EXPECT_EQ(hub->hooks, QStringList{"segment 2 7"}) << "through the dongle link";

    SendOverDongle(F::messageDataWithWifiSSID_sourceIP_port_password("Net", "127.0.0.1", 1111, "pw"));
    hub->hooks.clear();
    testkit::PhoneClient phone;
    ASSERT_TRUE(phone.connect("127.0.0.1", facade->serverPort()));
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.contains("server open 127.0.0.1"); }));
    phone.send(segment);
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.filter("segment").size() == 1; }));
    EXPECT_EQ(hub->hooks.filter("segment"), QStringList{"segment 2 7"}) << "over TCP";

    // The links differ only where they must: the busy gate holds for both,
    // the version check is the dongle's, the category filter is TCP's.
    listener.workState = 4;
    hub->hooks.clear();
    SendOverDongle(segment);
    phone.send(segment);
    std::optional<ByteData> reply;
    ASSERT_TRUE(testkit::WaitUntil([&] { return (reply = phone.receivePackage(1)).has_value(); }));
    testkit::SpinFor(20);
    EXPECT_TRUE(hub->hooks.filter("segment").isEmpty());
    listener.workState = 0;
    ByteData newer = segment;
    newer[0] = 5;
    SendOverDongle(newer);
    EXPECT_TRUE(hub->hooks.filter("segment").isEmpty()) << "another version is not dispatched from the dongle";
    listener.events.clear();
    phone.send(newer);
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.filter("segment").size() == 1; }))
        << "TCP packages are not version-checked";
    EXPECT_TRUE(listener.events.filter("update").isEmpty());
}

TEST_F(HubFixture, HubConnectsToThePhoneAndFollowsANewAddress) {
    testkit::LoopbackListener first, second;
    hub->tcpLink().connectToPhone("127.0.0.1", first.port());
    testkit::PhoneClient phone;
    int fd = -1;
    ASSERT_TRUE(testkit::WaitUntil([&] {
        fd = first.accept(1);
        return fd >= 0;
    }));
    phone.adopt(fd);
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.contains("client open"); }));
    phone.send(Status(1, 0));
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.contains("status 1 0"); }));
    EXPECT_TRUE(hub->isKnownPhoneAddress(QHostAddress("127.0.0.1")));

    // A new port for the phone: the old client is replaced, not reused.
    hub->tcpLink().connectToPhone("127.0.0.1", second.port());
    int fd2 = -1;
    ASSERT_TRUE(testkit::WaitUntil([&] {
        fd2 = second.accept(1);
        return fd2 >= 0;
    }));
    testkit::PhoneClient phone2;
    phone2.adopt(fd2);
    EXPECT_TRUE(testkit::WaitUntil([&] { return phone.waitForClose(1); }, 3000))
        << "the client for the old port was let go";
    phone2.send(Status(2, 0));
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.contains("status 2 0"); }));
}

}  // namespace
}  // namespace skl::phonelink::test

namespace skl::phonelink::test {
namespace {

TEST_F(HubFixture, RandomStreamFromTheKnownPhone) {
    SendOverDongle(F::messageDataWithWifiSSID_sourceIP_port_password("Net", "127.0.0.1", 1111, "pw"));
    std::mt19937 random(5);
    for (int round = 0; round < 3; ++round) {
        testkit::PhoneClient phone;
        ASSERT_TRUE(phone.connect("127.0.0.1", facade->serverPort()));
        // Long headers with random categories and small sizes, random content.
        for (int i = 0; i < 200; ++i) {
            ByteData package(43 + random() % 20);
            for (uint8_t& b : package) b = static_cast<uint8_t>(random());
            const uint32_t size = static_cast<uint32_t>(package.size() - 43 + (random() % 3 == 0 ? random() % 5 : 0));
            for (int k = 0; k < 4; ++k) package[39 + k] = static_cast<uint8_t>(size >> (8 * k));
            phone.send(package);
        }
        phone.close();
        ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.count("server closed") == round + 1; }));
    }
    hub->hooks.clear();
    testkit::PhoneClient phone;
    ASSERT_TRUE(phone.connect("127.0.0.1", facade->serverPort()));
    phone.send(Status(2, 0));
    ASSERT_TRUE(testkit::WaitUntil([&] { return hub->hooks.contains("status 2 0"); }));
}

}  // namespace
}  // namespace skl::phonelink::test
