// The TCP server, client and facade on their own, against the scripted phone.
#include <gtest/gtest.h>

#include <QStringList>

#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/transport/socket_connection_controller.h"
#include "testkit/loopback.h"
#include "testkit/phone_client.h"
#include "testkit/qt_event_loop.h"

using namespace skl::foundation;

namespace skl::phonelink {
namespace {

using protocol::ByteData;
using F = protocol::SKLProtocolMessageDataFactory;

// Turns the server's callbacks into strings in call order, so a test can check the sequence by
// index. Received data is only added up, because a TCP stream may reach the server cut into chunks
// of any size.
struct ServerEvents : SKLSocketServerDelegate {
    QStringList events;
    size_t bytes = 0;
    void socketServer_didReceiveConnectionFromIP_port(SKLSocketServer*, const QString& ip, int64_t port) override {
        events << QStringLiteral("open %1 %2").arg(ip).arg(port > 0 ? "port" : "no port");
    }
    void socketServer_receivedData(SKLSocketServer*, protocol::ByteView chunk) override { bytes += chunk.size(); }
    void socketServerDidDisconnectedFromCurrentClient(SKLSocketServer*) override { events << "closed"; }
};

struct ClientEvents : SKLSocketClientDelegate {
    QStringList events;
    void socketClientConnectServerSuccess(SKLSocketClient*) override { events << "success"; }
    void socketClient_receivedData(SKLSocketClient*, protocol::ByteView) override {
        // Consecutive chunks fold into one "data" entry. Ten bytes read in one callback or in
        // three leave the same list, which lets the test compare the whole sequence exactly.
        if (events.isEmpty() || events.last() != "data") events << "data";
    }
    void socketClientDidCloseConnected(SKLSocketClient*) override { events << "closed"; }
};

// One server is driven through a connection, its replacement, a disconnect and a clash over its
// port. The event list is cumulative, so each wait names the total count so far.
TEST(SocketServer, BothFamiliesOnePortNewestConnectionWins) {
    testkit::QtApp();
    ServerEvents events;
    SKLSocketServer server;
    server.setDelegate(&events);
    // Port 0 lets the system pick a free port; port() must then give the real one, which both
    // address families connect to below.
    server.setPort(0);
    ASSERT_TRUE(server.startServer());
    ASSERT_NE(server.port(), 0);

    testkit::PhoneClient v4, v6;
    ASSERT_TRUE(v4.connect("127.0.0.1", server.port()));
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.events.size() == 1; }));
    EXPECT_EQ(events.events[0], "open 127.0.0.1 port");
    ASSERT_TRUE(v6.connect("::1", server.port()));
    // The second phone adds two entries, the close of the first connection and its own open, so
    // the total goes from 1 to 3.
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.events.size() == 3; }));
    EXPECT_EQ(events.events[1], "closed") << "the first phone's connection ends first";
    EXPECT_EQ(events.events[2], "open ::1 port");
    EXPECT_TRUE(testkit::WaitUntil([&] { return v4.waitForClose(1); }));

    v6.send(ByteData(5000, 1));
    // The 5000 bytes may come in several chunks, so the wait is for their sum.
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.bytes == 5000; }));
    EXPECT_TRUE(server.sendDataToCurrentConnectedClient(ByteData(3, 9)));
    v6.close();
    // The server learns of the close through its event loop. Checking the write before this fourth
    // event could still find the old connection in place.
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.events.size() == 4; }));
    EXPECT_FALSE(server.sendDataToCurrentConnectedClient(ByteData(3, 9))) << "no connection, nothing written";

    // A port in use: the start fails with the IPv4 code and leaves nothing open.
    SKLSocketServer busy;
    // The first server is still listening, so its port is certain to be taken.
    busy.setPort(server.port());
    QXError error;
    EXPECT_FALSE(busy.startServer(&error));
    EXPECT_EQ(error.domain(), "SKLSocketServerErrorDomain");
    EXPECT_EQ(error.code(), SKLSocketServer::kErrorBindIPv4);
    EXPECT_FALSE(busy.isListening());
    EXPECT_TRUE(busy.stopServer()) << "stopping a server whose start failed is harmless";
}

// Three clients cover the ways a connection can end: refused, closed by the peer, and stopped by
// its owner. The last one must stay silent about its end.
TEST(SocketClient, ReportsSuccessOnceAndCloseOnce) {
    testkit::QtApp();
    // Refused: a close report without a success report.
    uint16_t closedPort = testkit::FreeLoopbackPort();
    ClientEvents refused;
    SKLSocketClient lost(QStringLiteral("127.0.0.1"), closedPort);
    lost.setDelegate(&refused);
    // Nothing has been started yet, so there is no connection to write to and the call has to say
    // so.
    EXPECT_FALSE(lost.sendDataToCurrentConnectedServer(ByteData(1, 1)));
    lost.startConnectingServer();
    ASSERT_TRUE(testkit::WaitUntil([&] { return !refused.events.isEmpty(); }));
    // Turning the loop a little longer gives a second close report time to show up before the
    // exact comparison.
    testkit::SpinFor(20);
    EXPECT_EQ(refused.events, QStringList{"closed"});

    testkit::LoopbackListener listener;
    ClientEvents events;
    SKLSocketClient client(QStringLiteral("127.0.0.1"), listener.port());
    client.setDelegate(&events);
    client.startConnectingServer();
    int fd = -1;
    // The client lives in this thread and needs the event loop to connect, so accept waits only
    // briefly on each turn.
    ASSERT_TRUE(testkit::WaitUntil([&] { return (fd = listener.accept(1)) >= 0; }));
    testkit::PhoneClient phone;
    phone.adopt(fd);
    phone.send(ByteData(10, 2));
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.events.contains("data"); }));
    EXPECT_EQ(events.events.count("success"), 1);
    EXPECT_TRUE(client.sendDataToCurrentConnectedServer(ByteData(4, 4)));
    phone.close();
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.events.contains("closed"); }));
    // The full list proves the order as well as the single success and the single close.
    EXPECT_EQ(events.events, (QStringList{"success", "data", "closed"}));

    // After stopConnection the end is not reported.
    ClientEvents quiet;
    SKLSocketClient stopped(QStringLiteral("127.0.0.1"), listener.port());
    stopped.setDelegate(&quiet);
    stopped.startConnectingServer();
    // Nobody accepts this connection. The kernel completes the handshake from the listen backlog,
    // so success is reported all the same.
    ASSERT_TRUE(testkit::WaitUntil([&] { return quiet.events.contains("success"); }));
    stopped.stopConnection();
    testkit::SpinFor(30);
    EXPECT_EQ(quiet.events, QStringList{"success"});
}

// Keeps the facade's two views of the same stream apart: whole packages after framing, and the raw
// byte counts of the reads beneath them.
struct FacadeEvents : SKLSocketConnectionControllerDelegate {
    std::vector<ByteData> packages;
    std::vector<int64_t> reads;
    QStringList events;
    void socketConnectionController_didServerReceiveData(SKLSocketConnectionController*, const ByteData& p) override {
        packages.push_back(p);
    }
    void socketConnectionController_didServerReadBytes(SKLSocketConnectionController*, int64_t n) override {
        reads.push_back(n);
    }
    void socketConnectionController_didReceiveConnectionFromClientIP(SKLSocketConnectionController*,
                                                                     const QString& ip) override {
        events << "open " + ip;
    }
    void socketConnectionControllerDidCloseConnectedFromClient(SKLSocketConnectionController*) override {
        events << "closed";
    }
};

TEST(SocketFacade, FramesPackagesAndDiscardsPartialsOnClose) {
    testkit::QtApp();
    FacadeEvents events;
    SKLSocketConnectionController facade;
    facade.setDelegate(&events);
    facade.createServerWithPort(0);
    ASSERT_NE(facade.serverPort(), 0);

    testkit::PhoneClient phone;
    ASSERT_TRUE(phone.connect("127.0.0.1", facade.serverPort()));
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.events.size() == 1; }));
    // A package of data size 0 is whole with its 43 header bytes.
    protocol::SKLProtocolDataModel empty(protocol::SKLProtocolDataHeader(4, 0, 26, 0, {}));
    const ByteData header = empty.messageData();
    phone.send(header);
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.packages.size() == 1; }));
    EXPECT_EQ(events.packages[0], header);
    // How many reads the 43 bytes took is not fixed, so the test asks only that some were
    // reported.
    EXPECT_FALSE(events.reads.empty());

    // Half a package, then the phone goes: the half is forgotten.
    const ByteData status = F::messageDataWithStatusNotification_content(7, 0);
    // Thirty bytes end inside the 43-byte header, before the size field, so the facade cannot yet
    // know how long the package is.
    phone.send(ByteData(status.begin(), status.begin() + 30));
    // Lets the facade take in the half before the close arrives.
    testkit::SpinFor(20);
    phone.close();
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.events.contains("closed"); }));
    ASSERT_TRUE(phone.connect("127.0.0.1", facade.serverPort()));
    phone.send(status);
    ASSERT_TRUE(testkit::WaitUntil([&] { return events.packages.size() == 2; }));
    // Had the 30 bytes been kept, they would have been put in front of this package, and the
    // framed result would differ from it.
    EXPECT_EQ(events.packages[1], status);

    // Writes through the facade reach the phone; with no client there is nothing to write to.
    EXPECT_TRUE(facade.sendDataToCurrentConnectedClient(status));
    std::optional<ByteData> echoed;
    ASSERT_TRUE(testkit::WaitUntil([&] { return (echoed = phone.receivePackage(1)).has_value(); }));
    EXPECT_EQ(*echoed, status);
    // This facade has created a server but no client, so the other direction has nothing to write
    // to.
    EXPECT_FALSE(facade.sendDataToCurrentConnectedServer(status));
    facade.closeCurrentCreatedServer();
    // Port 0 means that no server is open.
    EXPECT_EQ(facade.serverPort(), 0);
}

}  // namespace
}  // namespace skl::phonelink
