// Loopback throughput of the phone link: long-form packages written by a
// scripted phone over TCP, framed by the socket facade on its network thread
// and dispatched by the hub on the main thread. Prints messages per second
// and megabytes per second for several package sizes. Run on demand:
//
//   build/bench/phonelink_bench [--seconds-per-size S]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "phonelink/phone_connection_controller.h"
#include "phonelink/protocol/protocol_file_data_models.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "testkit/phone_client.h"

using namespace skl;
using protocol::ByteData;

namespace {

// The hub with the transfer flow replaced by a counter.
class CountingHub : public phonelink::PhoneConnectionController {
public:
    using PhoneConnectionController::PhoneConnectionController;
    uint64_t messages = 0;
    uint64_t contentBytes = 0;

protected:
    void receiveFileTransfer(const protocol::SKLProtocolFileTransferDataModel& m) override {
        ++messages;
        contentBytes += m.content().size();
    }
};

struct Measurement {
    double seconds = 0;
    uint64_t messages = 0;
    uint64_t wireBytes = 0;
};

Measurement Run(CountingHub& hub, uint16_t port, size_t segmentBytes, double secondsWanted) {
    const ByteData package =
        protocol::SKLProtocolMessageDataFactory::messageDataWithFileUse_language_segmentIndex_content_fileGuid(
            1, 1, 0, ByteData(segmentBytes, 0x5A), "0123abcd-4567-89ef-0123-456789abcdef");
    // Enough packages for about the wanted time at a first guess of 200 MB/s, at least 200.
    uint64_t count = static_cast<uint64_t>(secondsWanted * 200e6 / package.size());
    if (count < 200) count = 200;
    if (count > 2000000) count = 2000000;

    hub.messages = 0;
    testkit::PhoneClient phone;
    if (!phone.connect("127.0.0.1", port)) {
        std::fprintf(stderr, "cannot connect to the hub's server\n");
        return {};
    }
    // Batches of packages per write, as a phone's socket would coalesce them.
    const size_t perWrite = std::max<size_t>(1, 65536 / package.size());
    ByteData batch;
    for (size_t i = 0; i < perWrite; ++i) batch.insert(batch.end(), package.begin(), package.end());

    QElapsedTimer timer;
    timer.start();
    std::atomic<bool> sent{false};
    std::thread writer([&] {
        uint64_t written = 0;
        while (written + perWrite <= count) {
            phone.send(batch);
            written += perWrite;
        }
        while (written < count) {
            phone.send(package);
            ++written;
        }
        sent = true;
    });
    while (hub.messages < count) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() > 120000) break;
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    writer.join();
    phone.close();
    return {seconds, hub.messages, hub.messages * package.size()};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double secondsPerSize = 2.0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds-per-size") == 0) secondsPerSize = std::atof(argv[i + 1]);

    QThread network;
    network.start();
    auto* facade = new phonelink::SKLSocketConnectionController();
    facade->moveToThread(&network);
    {
        CountingHub hub(*facade, 0);
        hub.rememberKnownPhoneAddress(QStringLiteral("127.0.0.1"));
        std::printf("%-14s %12s %14s %10s\n", "content bytes", "messages", "messages/s", "MB/s");
        for (size_t size : {3u, 1024u, 16384u, 65536u, 1048576u, 4194304u}) {
            const Measurement m = Run(hub, facade->serverPort(), size, secondsPerSize);
            if (m.seconds <= 0) return 1;
            std::printf("%-14zu %12llu %14.0f %10.1f\n", size, static_cast<unsigned long long>(m.messages),
                        static_cast<double>(m.messages) / m.seconds,
                        static_cast<double>(m.wireBytes) / m.seconds / 1e6);
        }
    }
    QMetaObject::invokeMethod(
        facade, [facade] { delete facade; }, Qt::BlockingQueuedConnection);
    network.quit();
    network.wait();
    return 0;
}
