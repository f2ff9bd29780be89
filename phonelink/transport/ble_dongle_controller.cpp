/*
 * Turns HID manager events into calls on one delegate. A controller takes ownership of a manager,
 * opens it with itself as listener, and from then on relays matches, removals and input reports
 * through the two post methods, which silently drop them while no delegate is set. The shared
 * controller gets its manager from the environment: hidapi by default, or a device path.
 */
#include "phonelink/transport/ble_dongle_controller.h"

#include <QByteArray>
#include <QString>
#include <mutex>

#include "phonelink/phonelink_log.h"
#include "platform/hid/hidapi_device_manager.h"

namespace skl::phonelink {

namespace {

constexpr size_t kDefaultStandInReportSize = 21;

std::unique_ptr<platform::HidDeviceManager> PlatformManager() {
    const QString standIn = QString::fromLocal8Bit(qgetenv("SKL_DONGLE_DEVICE"));
    if (standIn.isEmpty()) return std::make_unique<platform::HidapiDeviceManager>();
    QString path = standIn;
    size_t reportSize = kDefaultStandInReportSize;
    // Splits at the last colon, so earlier colons stay in the path. "/tmp/dongle:64" gives
    // "/tmp/dongle" and 64, while "/tmp/dongle:1" fails the minimum of 2 and is kept whole as the
    // path, with 21-byte reports.
    const qsizetype colon = standIn.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const uint value = standIn.mid(colon + 1).toUInt(&ok);
        if (ok && value >= 2) {
            reportSize = value;
            path = standIn.left(colon);
        }
    }
    LogLine(kLogInfo, "BLEDongleController: reading dongle reports of %zu bytes from %s", reportSize, qPrintable(path));
    return std::make_unique<platform::DevicePathHidManager>(path.toStdString(), reportSize);
}

}  // namespace

BLEDongleController::BLEDongleController(std::unique_ptr<platform::HidDeviceManager> manager,
                                         platform::HidDeviceMatching matching)
    : m_manager(std::move(manager)), m_matching(matching) {}

std::unique_ptr<BLEDongleController> BLEDongleController::initWithVendorID_ProductID_Usage_UsagePage(
    std::unique_ptr<platform::HidDeviceManager> manager, int32_t vendorID, int32_t productID, int32_t usage,
    int32_t usagePage) {
    if (!manager) return nullptr;
    std::unique_ptr<BLEDongleController> controller(
        new BLEDongleController(std::move(manager), {vendorID, productID, usage, usagePage}));
    // The delegate is still null here, so events raised during open go nowhere. On failure the
    // controller is destroyed on return, which also calls close() on the manager.
    if (!controller->m_manager->open(controller->m_matching, controller.get())) {
        LogLine(kLogInfo, "BLEDongleController initWithVendorID:ProductID:Usage:UsagePage: HID manager open failed.");
        return nullptr;
    }
    return controller;
}

std::unique_ptr<BLEDongleController> BLEDongleController::init(std::unique_ptr<platform::HidDeviceManager> manager) {
    return initWithVendorID_ProductID_Usage_UsagePage(std::move(manager), kVendorID, kProductID, kUsage, kUsagePage);
}

BLEDongleController* BLEDongleController::sharedInstance() {
    static std::once_flag once;
    static BLEDongleController* shared = nullptr;
    // Runs once per process: a failed open leaves null for every later call, and a successful
    // controller is released from its owner and never destroyed.
    std::call_once(once, [] { shared = init(PlatformManager()).release(); });
    return shared;
}

void BLEDongleController::sharedSetDelegate(BLEDongleControllerDelegate* delegate) {
    if (BLEDongleController* shared = sharedInstance()) shared->setDelegate(delegate);
}

BLEDongleController::~BLEDongleController() {
    // The manager was given a raw pointer to this object, so it is closed before the members go.
    if (m_manager) m_manager->close();
}

void BLEDongleController::postPlugInOutCallback(bool pluggedIn) {
    // The delegate is not owned; it must outlive the controller or be reset to null first.
    if (m_delegate) m_delegate->devicePlugInOut(pluggedIn);
}

void BLEDongleController::postRawData_length(const uint8_t* bytes, int32_t length) {
    if (m_delegate) m_delegate->rawDataReceive_length(bytes, length);
}

void BLEDongleController::hidDeviceMatched(const std::string&) {
    // The device path is not passed on, so the delegate cannot tell which device an event came
    // from.
    postPlugInOutCallback(true);
}

void BLEDongleController::hidDeviceRemoved(const std::string&) {
    postPlugInOutCallback(false);
}

void BLEDongleController::hidInputReport(const std::string&, const uint8_t* report, int32_t length) {
    postRawData_length(report, length);
}

}  // namespace skl::phonelink
