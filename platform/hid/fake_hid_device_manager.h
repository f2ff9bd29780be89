#pragma once

#include <vector>

#include "platform/hid/hid_device_manager.h"

namespace skl::platform {

// A HID manager for tests: the test plugs devices in and out and feeds their
// reports, which reach the listener at once on the calling thread.
class FakeHidDeviceManager : public HidDeviceManager {
public:
    bool open(const HidDeviceMatching& matching, HidDeviceListener* listener) override {
        if (failOpen) return false;
        m_matching = matching;
        m_listener = listener;
        return true;
    }
    void close() override { m_listener = nullptr; }

    void plugIn(const std::string& path = "fake0") {
        if (m_listener) m_listener->hidDeviceMatched(path);
    }
    void unplug(const std::string& path = "fake0") {
        if (m_listener) m_listener->hidDeviceRemoved(path);
    }
    void feedReport(const std::vector<uint8_t>& report, const std::string& path = "fake0") {
        if (m_listener) m_listener->hidInputReport(path, report.data(), static_cast<int32_t>(report.size()));
    }
    const HidDeviceMatching& matching() const { return m_matching; }
    bool isOpen() const { return m_listener != nullptr; }

    bool failOpen = false;

private:
    HidDeviceMatching m_matching;
    HidDeviceListener* m_listener = nullptr;
};

}  // namespace skl::platform
