#pragma once

#include <cstdint>
#include <memory>

#include "platform/hid/hid_device_manager.h"

namespace skl::phonelink {

// The dongle's listener; both operations are optional. Calls arrive on the
// thread of the HID manager (the main thread in the application).
class BLEDongleControllerDelegate {
public:
    virtual ~BLEDongleControllerDelegate() = default;
    // One input report, report ID first; copy what is needed before returning.
    virtual void rawDataReceive_length(const uint8_t* /*bytes*/, int32_t /*length*/) {}
    virtual void devicePlugInOut(bool /*pluggedIn*/) {}
};

// Watches for the phone link's Bluetooth dongle, a USB HID device, and hands
// its listener every input report and every arrival and removal. It never
// writes to the device.
class BLEDongleController : private platform::HidDeviceListener {
public:
    static constexpr int32_t kVendorID = 0x0451;
    static constexpr int32_t kProductID = 0x16B4;
    static constexpr int32_t kUsage = 1;
    static constexpr int32_t kUsagePage = 0x0D;

    // Nothing when the HID manager cannot be opened.
    static std::unique_ptr<BLEDongleController> initWithVendorID_ProductID_Usage_UsagePage(
        std::unique_ptr<platform::HidDeviceManager> manager, int32_t vendorID, int32_t productID, int32_t usage,
        int32_t usagePage);
    // The dongle's own identity.
    static std::unique_ptr<BLEDongleController> init(std::unique_ptr<platform::HidDeviceManager> manager);

    // The process-wide controller on hidapi, made on first use; null when HID
    // access could not be opened. When SKL_DONGLE_DEVICE names a path (with
    // an optional ":reportSize", 21 by default), reports are read from that
    // path instead, so a named pipe or pseudo-terminal can stand in for the
    // dongle when testing by hand; end of file there is an unplug, and the
    // path is reopened like a re-plugged dongle (docs/dongle.md).
    static BLEDongleController* sharedInstance();
    // Sets the listener of the shared controller, making it if needed.
    static void sharedSetDelegate(BLEDongleControllerDelegate* delegate);

    ~BLEDongleController() override;

    void setDelegate(BLEDongleControllerDelegate* delegate) { m_delegate = delegate; }
    BLEDongleControllerDelegate* delegate() const { return m_delegate; }
    const platform::HidDeviceMatching& matching() const { return m_matching; }

    void postPlugInOutCallback(bool pluggedIn);
    void postRawData_length(const uint8_t* bytes, int32_t length);

private:
    BLEDongleController(std::unique_ptr<platform::HidDeviceManager> manager, platform::HidDeviceMatching matching);

    void hidDeviceMatched(const std::string& devicePath) override;
    void hidDeviceRemoved(const std::string& devicePath) override;
    void hidInputReport(const std::string& devicePath, const uint8_t* report, int32_t length) override;

    std::unique_ptr<platform::HidDeviceManager> m_manager;
    platform::HidDeviceMatching m_matching;
    BLEDongleControllerDelegate* m_delegate = nullptr;
};

}  // namespace skl::phonelink
