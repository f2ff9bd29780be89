#pragma once

#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/hid/hid_device_manager.h"
#include "platform/hid/hidraw_report_reader.h"

namespace skl::platform {

// The HID manager of this platform: hidapi (hidraw backend) finds the devices
// that match on vendor, product, usage page and usage; each found device's
// hidraw node is read on the event loop. hidapi has no arrival callbacks, so
// the device list is looked at again every pollIntervalMs.
class HidapiDeviceManager : public QObject, public HidDeviceManager {
    Q_OBJECT
public:
    explicit HidapiDeviceManager(int pollIntervalMs = 1000, QObject* parent = nullptr);
    ~HidapiDeviceManager() override;

    bool open(const HidDeviceMatching& matching, HidDeviceListener* listener) override;
    void close() override;

private:
    void scan();
    void forget(const std::string& path);

    HidDeviceMatching m_matching;
    HidDeviceListener* m_listener = nullptr;
    QTimer m_timer;
    bool m_open = false;
    std::map<std::string, HidrawReportReader*> m_devices;
};

// Stands in for the HID manager with one device path, such as a named pipe or
// a pseudo-terminal, so the dongle path can be driven by hand: the "device"
// arrives when the path opens and goes away at end of file or on a read
// error. After that the path is opened again every reopenIntervalMs, and the
// device arrives anew once it opens, as a re-plugged dongle would (a regular
// file is read once). A stream has no report boundaries, so reports are cut
// at reportSize bytes.
class DevicePathHidManager : public QObject, public HidDeviceManager {
    Q_OBJECT
public:
    DevicePathHidManager(std::string devicePath, size_t reportSize, QObject* parent = nullptr);
    ~DevicePathHidManager() override;

    bool open(const HidDeviceMatching& matching, HidDeviceListener* listener) override;
    void close() override;
    void setReopenIntervalMs(int ms) { m_reopenTimer.setInterval(ms); }

private:
    bool openReader();
    void closeReader();
    void readerEnded();
    void reopen();

    std::string m_devicePath;
    size_t m_reportSize;
    HidDeviceListener* m_listener = nullptr;
    HidrawReportReader* m_reader = nullptr;
    QTimer m_reopenTimer;
};

}  // namespace skl::platform
