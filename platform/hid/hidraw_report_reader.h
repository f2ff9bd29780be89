#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <string>
#include <vector>

namespace skl::platform {

// Reads input reports from a device path on the thread's event loop. A hidraw
// node gives one report per read (reportSize 0); a pipe or pseudo-terminal
// standing in for one gives a byte stream, cut into reports of a fixed
// reportSize. The reader ends at end of file or on an error (the device went
// away) and then reports that once.
class HidrawReportReader : public QObject {
    Q_OBJECT
public:
    using ReportHandler = std::function<void(const uint8_t* report, int32_t length)>;
    using EndHandler = std::function<void()>;

    HidrawReportReader(std::string devicePath, size_t reportSize, QObject* parent = nullptr);
    ~HidrawReportReader() override;

    // Opens the path for reading without blocking; false when it cannot be opened.
    bool open(ReportHandler onReport, EndHandler onEnd);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const std::string& devicePath() const { return m_devicePath; }

private:
    void readAvailable();
    void finish();

    std::string m_devicePath;
    size_t m_reportSize;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<uint8_t> m_partial;
    ReportHandler m_onReport;
    EndHandler m_onEnd;
};

}  // namespace skl::platform
