/*
 * Two ways of feeding HID events to a listener. The first compares hidapi's device list with its
 * map of open readers at each scan, retiring readers whose path is gone and opening one for each
 * new path. The second holds a single reader on a fixed path and, once that ends, reopens it on a
 * timer. In both, reports go from the reader's callback straight to the listener. An opened reader
 * is retired with deleteLater, because its end handler runs while its own read is still on the
 * stack.
 */
#include "platform/hid/hidapi_device_manager.h"

#include <hidapi.h>

#include <sys/stat.h>

#include <set>

namespace skl::platform {

HidapiDeviceManager::HidapiDeviceManager(int pollIntervalMs, QObject* parent) : QObject(parent) {
    m_timer.setInterval(pollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { scan(); });
}

HidapiDeviceManager::~HidapiDeviceManager() {
    close();
}

bool HidapiDeviceManager::open(const HidDeviceMatching& matching, HidDeviceListener* listener) {
    // Opening again while open changes nothing: the first matching and listener stay in force, and
    // hid_init is not called a second time.
    if (m_open) return true;
    if (hid_init() != 0) return false;
    m_matching = matching;
    m_listener = listener;
    m_open = true;
    m_timer.start();
    // Devices already plugged in are reported as soon as the loop turns.
    QTimer::singleShot(0, this, [this] { scan(); });
    return true;
}

void HidapiDeviceManager::close() {
    if (!m_open) return;
    m_timer.stop();
    for (auto& [path, reader] : m_devices) {
        reader->close();
        reader->deleteLater();
    }
    m_devices.clear();
    m_open = false;
    hid_exit();
}

void HidapiDeviceManager::scan() {
    // The single shot queued by open() is not cancelled by close(), so a scan can still arrive
    // afterwards.
    if (!m_open) return;
    std::set<std::string> present;
    hid_device_info* list = hid_enumerate(static_cast<unsigned short>(m_matching.vendorID),
                                          static_cast<unsigned short>(m_matching.productID));
    for (hid_device_info* d = list; d; d = d->next) {
        if (d->usage_page == m_matching.usagePage && d->usage == m_matching.usage && d->path) present.insert(d->path);
    }
    hid_free_enumeration(list);

    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        // Copied because the erase below destroys the map key, and the listener is told the path
        // after that.
        const std::string path = it->first;
        it->second->close();
        it->second->deleteLater();
        it = m_devices.erase(it);
        if (m_listener) m_listener->hidDeviceRemoved(path);
    }
    for (const std::string& path : present) {
        // A path whose open failed was never put in the map, so the next scan tries it again.
        if (m_devices.count(path)) continue;
        auto* reader = new HidrawReportReader(path, 0, this);
        const bool opened = reader->open(
            [this, path](const uint8_t* report, int32_t length) {
                if (m_listener) m_listener->hidInputReport(path, report, length);
            },
            [this, path] { forget(path); });
        if (!opened) {
            delete reader;
            continue;
        }
        m_devices[path] = reader;
        if (m_listener) m_listener->hidDeviceMatched(path);
    }
}

// Runs from a reader's end handler. The path belongs to the closure that finish() holds on its
// stack, so it outlives the erase. If the node is still listed, the next scan opens it afresh and
// reports a new arrival.
void HidapiDeviceManager::forget(const std::string& path) {
    auto it = m_devices.find(path);
    if (it == m_devices.end()) return;
    it->second->deleteLater();
    m_devices.erase(it);
    if (m_listener) m_listener->hidDeviceRemoved(path);
}

DevicePathHidManager::DevicePathHidManager(std::string devicePath, size_t reportSize, QObject* parent)
    : QObject(parent), m_devicePath(std::move(devicePath)), m_reportSize(reportSize) {
    m_reopenTimer.setInterval(1000);
    connect(&m_reopenTimer, &QTimer::timeout, this, [this] { reopen(); });
}

DevicePathHidManager::~DevicePathHidManager() {
    close();
}

bool DevicePathHidManager::open(const HidDeviceMatching&, HidDeviceListener* listener) {
    close();
    m_listener = listener;
    if (!openReader()) return false;
    QTimer::singleShot(0, this, [this] {
        // Checked again when the loop turns, since close() or the end of the stream may have come
        // first.
        if (m_listener && m_reader && m_reader->isOpen()) m_listener->hidDeviceMatched(m_devicePath);
    });
    return true;
}

bool DevicePathHidManager::openReader() {
    closeReader();
    m_reader = new HidrawReportReader(m_devicePath, m_reportSize, this);
    const bool opened = m_reader->open(
        [this](const uint8_t* report, int32_t length) {
            if (m_listener) m_listener->hidInputReport(m_devicePath, report, length);
        },
        [this] { readerEnded(); });
    if (!opened) {
        delete m_reader;
        m_reader = nullptr;
    }
    return opened;
}

void DevicePathHidManager::closeReader() {
    if (!m_reader) return;
    m_reader->close();
    m_reader->deleteLater();
    m_reader = nullptr;
}

void DevicePathHidManager::readerEnded() {
    closeReader();
    if (m_listener) m_listener->hidDeviceRemoved(m_devicePath);
    // Runs inside the reader's own read: the listener may have closed us.
    if (!m_listener) return;
    // Reopening a regular file would start at its beginning and repeat the same reports, so it
    // gets no timer. When stat fails because the path has vanished, the path counts as not regular
    // and is retried.
    struct stat info {};
    const bool regularFile = ::stat(m_devicePath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (!regularFile) m_reopenTimer.start();
}

void DevicePathHidManager::reopen() {
    if (!m_listener) return;
    if (!openReader()) return;  // not back yet
    m_reopenTimer.stop();
    m_listener->hidDeviceMatched(m_devicePath);
}

void DevicePathHidManager::close() {
    m_reopenTimer.stop();
    closeReader();
    m_listener = nullptr;
}

}  // namespace skl::platform
