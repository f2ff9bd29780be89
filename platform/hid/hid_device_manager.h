#pragma once

#include <cstdint>
#include <string>

namespace skl::platform {

// What a HID device must be to be watched: all four values must match.
struct HidDeviceMatching {
    int32_t vendorID = 0;
    int32_t productID = 0;
    int32_t usage = 0;
    int32_t usagePage = 0;
};

// Receives the events of a HID device manager, on the manager's thread.
class HidDeviceListener {
public:
    virtual ~HidDeviceListener() = default;
    virtual void hidDeviceMatched(const std::string& devicePath) = 0;
    virtual void hidDeviceRemoved(const std::string& devicePath) = 0;
    // One input report exactly as the device delivered it, report ID first.
    virtual void hidInputReport(const std::string& devicePath, const uint8_t* report, int32_t length) = 0;
};

// Watches for the devices that match, reports each arrival and removal, and
// hands on every input report. It never writes to a device. Devices already
// present are reported as soon as the event loop turns after open().
class HidDeviceManager {
public:
    virtual ~HidDeviceManager() = default;
    // Returns false when the platform's HID access cannot be opened.
    virtual bool open(const HidDeviceMatching& matching, HidDeviceListener* listener) = 0;
    virtual void close() = 0;
};

}  // namespace skl::platform
