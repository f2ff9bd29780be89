// Reports from a device path on the event loop: a pipe and a pseudo-terminal
// stand in for a hidraw node; arrival and removal through the path manager.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/hid/fake_hid_device_manager.h"
#include "platform/hid/hidapi_device_manager.h"
#include "testkit/qt_event_loop.h"
#include "testkit/temp_dir.h"

namespace skl::platform {
namespace {

// Keeps arrivals and removals in one list, as "in" or "out" plus the path, so that tests can
// compare their order. Reports are copied because the pointer leads into the reader's buffer.
struct RecordingListener : HidDeviceListener {
    std::vector<std::string> events;
    std::vector<std::vector<uint8_t>> reports;
    void hidDeviceMatched(const std::string& path) override { events.push_back("in " + path); }
    void hidDeviceRemoved(const std::string& path) override { events.push_back("out " + path); }
    void hidInputReport(const std::string&, const uint8_t* r, int32_t n) override { reports.emplace_back(r, r + n); }
};

TEST(HidDevicePath, PipeStandsInForADongle) {
    testkit::QtApp();
    testkit::TempDir dir;
    const std::string fifo = dir.file("dongle").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    RecordingListener listener;
    DevicePathHidManager manager(fifo, 4);
    // The path manager ignores the matching values; the path alone chooses the device.
    ASSERT_TRUE(manager.open({0x0451, 0x16B4, 1, 0x0D}, &listener));
    // A blocking open for writing waits until the pipe has a reader, so the manager must be open
    // before this line or the test would hang here.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(testkit::WaitUntil([&] { return !listener.events.empty(); }));
    EXPECT_EQ(listener.events[0], "in " + fifo);

    // Ten bytes in two writes make two whole reports of four; two bytes wait.
    const uint8_t bytes[] = {0, 1, 2, 3, 0, 5, 6, 7, 0, 9};
    // The event loop does not turn between the two writes, so the reader finds all ten bytes
    // waiting and cuts the reports at 4 and 8, not where the writes met.
    ASSERT_EQ(::write(writer, bytes, 3), 3);
    ASSERT_EQ(::write(writer, bytes + 3, 7), 7);
    ASSERT_TRUE(testkit::WaitUntil([&] { return listener.reports.size() == 2; }));
    EXPECT_EQ(listener.reports[1], (std::vector<uint8_t>{0, 5, 6, 7}));

    ::close(writer);
    // Closing the only writer gives the reader end of file, which is passed on as a removal; the
    // two leftover bytes never become a report.
    ASSERT_TRUE(testkit::WaitUntil([&] { return listener.events.size() == 2; }));
    EXPECT_EQ(listener.events[1], "out " + fifo);
}

TEST(HidDevicePath, EndOfFileIsAnUnplugAndTheNextWriterAReplug) {
    testkit::QtApp();
    testkit::TempDir dir;
    const std::string fifo = dir.file("dongle").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    RecordingListener listener;
    DevicePathHidManager manager(fifo, 2);
    // Replaces the default of one second, so that the replug comes quickly.
    manager.setReopenIntervalMs(20);
    ASSERT_TRUE(manager.open({}, &listener));
    const uint8_t bytes[] = {1, 2, 3, 4};
    for (int plug = 0; plug < 2; ++plug) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        // The first round writes {1, 2} and the second {3, 4}, which shows which plug a report
        // came from.
        ASSERT_EQ(::write(writer, bytes + 2 * plug, 2), 2);
        ASSERT_TRUE(testkit::WaitUntil([&] { return listener.reports.size() == size_t(plug + 1); }));
        ::close(writer);
        // Each round waits for the removal and the following arrival: 3 events after the first
        // (in, out, in) and 5 after the second. The arrival also means that the pipe has a reader
        // again, so the next round's open for writing does not block. Reopening needs no writer,
        // because a non-blocking open for reading succeeds without one.
        ASSERT_TRUE(testkit::WaitUntil([&] { return listener.events.size() == size_t(2 * plug + 3); }))
            << "plug " << plug;
    }
    EXPECT_EQ(listener.reports[1], (std::vector<uint8_t>{3, 4})) << "reports read after the replug";
    // On Linux a pipe signals a hang-up only if a writer has come and gone since it was opened, so
    // the notifier does not fire. The wait spans seven reopen intervals of 20 ms.
    testkit::SpinFor(150);  // no writer: the reopened path stays quiet
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"in " + fifo, "out " + fifo, "in " + fifo, "out " + fifo, "in " + fifo}));
    manager.close();
    // Three reopen intervals, enough for a timer left running to show itself as a sixth event.
    testkit::SpinFor(60);
    EXPECT_EQ(listener.events.size(), 5u) << "a closed manager opens nothing";
}

TEST(HidDevicePath, RegularFileIsReadOnce) {
    testkit::QtApp();
    testkit::TempDir dir;
    const std::string path = dir.file("reports").string();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "abcd", 4), 4);
        ::close(fd);
    }
    RecordingListener listener;
    DevicePathHidManager manager(path, 2);
    manager.setReopenIntervalMs(20);
    ASSERT_TRUE(manager.open({}, &listener));
    // Waits for at least two events; the exact comparison below then catches a surplus one.
    ASSERT_TRUE(testkit::WaitUntil([&] { return listener.events.size() >= 2; }));
    // Five reopen intervals, in which a second reading of the file would add reports and events.
    testkit::SpinFor(100);
    EXPECT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"in " + path, "out " + path}));
}

TEST(HidDevicePath, PseudoTerminalPassesBytesUntouched) {
    testkit::QtApp();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);

    RecordingListener listener;
    DevicePathHidManager manager(slave, 3);
    // The manager must open the terminal before the bytes are written, since opening is what
    // switches it to raw mode.
    ASSERT_TRUE(manager.open({}, &listener));
    // Bytes a terminal would otherwise turn around: carriage return, line feed, control characters.
    const uint8_t bytes[] = {0x00, 0x0D, 0x0A, 0x03, 0xFE, 0xFF};
    ASSERT_EQ(::write(master, bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    ASSERT_TRUE(testkit::WaitUntil([&] { return listener.reports.size() == 2; }));
    EXPECT_EQ(listener.reports[0], (std::vector<uint8_t>{0x00, 0x0D, 0x0A}));
    EXPECT_EQ(listener.reports[1], (std::vector<uint8_t>{0x03, 0xFE, 0xFF}));
    ::close(master);
    // Closing the master hangs up the other side, and the reader takes that as the device going
    // away.
    ASSERT_TRUE(
        testkit::WaitUntil([&] { return !listener.events.empty() && listener.events.back() == "out " + slave; }));
}

TEST(HidDevicePath, MissingPathDoesNotOpen) {
    testkit::QtApp();
    RecordingListener listener;
    DevicePathHidManager manager("/nonexistent/hidraw9", 8);
    // The failure is told by the return value alone: no arrival is queued and the reopen timer is
    // not started.
    EXPECT_FALSE(manager.open({}, &listener));
}

TEST(HidapiManager, OpensWithoutDevices) {
    testkit::QtApp();
    RecordingListener listener;
    HidapiDeviceManager manager(50);
    ASSERT_TRUE(manager.open({0x0451, 0x16B4, 1, 0x0D}, &listener));
    // Covers the scan made right after opening and two polls at 50 ms.
    testkit::SpinFor(120);
    EXPECT_TRUE(listener.events.empty()) << "no dongle on this machine";
    manager.close();
}

}  // namespace
}  // namespace skl::platform
