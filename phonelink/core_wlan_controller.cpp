/*
 * Joins, leaves and scans for Wi-Fi networks through a single process-wide interface pointer,
 * which falls back to a NetworkManager object. Joining goes from the cheapest step to the dearest:
 * already on the network, found in the cached scan, found by a fresh scan. The outcome shows only
 * in the error string and the log.
 */
#include "phonelink/core_wlan_controller.h"

#include "phonelink/phonelink_log.h"
#include "platform/wifi/network_manager_wifi.h"

#include <atomic>

namespace skl::phonelink {

namespace {

// Null means the default interface. The pointer is not owned, so a replacement must stay alive for
// as long as it is set.
std::atomic<platform::WifiInterface*> g_interface{nullptr};

platform::WifiInterface& defaultInterface() {
    static platform::NetworkManagerWifi networkManager;
    return networkManager;
}

// Control characters (a phone's zero fill, a trailing line feed) off both ends.
QString trimmedControlCharacters(const QString& text) {
    // Only the ends are cut, and spaces stay because they are not control characters. "Home" with
    // two trailing zeros moves end from 6 to 4; a text of control characters alone comes out
    // empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).category() == QChar::Other_Control) ++begin;
    while (end > begin && text.at(end - 1).category() == QChar::Other_Control) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

platform::WifiInterface& CoreWLanController::interface() {
    platform::WifiInterface* replaced = g_interface.load();
    return replaced ? *replaced : defaultInterface();
}

void CoreWLanController::setInterface(platform::WifiInterface* interface) {
    g_interface.store(interface);
}

void CoreWLanController::connectNetworkWithSSID_password_error(const QString& ssid, const QString& password,
                                                               QString* error) {
    static const char* const kName = "connectNetworkWithSSID_password_error";
    platform::WifiInterface& wifi = interface();
    if (!wifi.powerOn()) {
        LogLine(kLogInfo, "%s Interface Not Opened. PowerON", kName);
        wifi.setPower(true, error);
    }
    const QString name = trimmedControlCharacters(ssid);
    const QString key = trimmedControlCharacters(password);
    if (wifi.ssid() == name) {
        LogLine(kLogInfo, "%s Network %s Was Connected.", kName, qPrintable(name));
        return;
    }
    LogLine(kLogInfo, "%s Scan And Associate For Network", kName);
    // The first cached match ends the search, whatever the association reports.
    for (const platform::WifiNetwork& network : wifi.cachedScanResults()) {
        if (network.ssid != name) continue;
        LogLine(kLogInfo, "%s Cached Network Found. Associated From Cached Network", kName);
        wifi.associateToNetwork(network, key, error);
        LogLine(kLogInfo, "%s Associate Network End", kName);
        return;
    }
    LogLine(kLogInfo, "%s Associated From Scaned Network", kName);
    const QList<platform::WifiNetwork> found = wifi.scanForNetworksWithName(name, error);
    // A message the interface has already set is kept; the general text fills in only an empty
    // one.
    if (!found.isEmpty()) {
        wifi.associateToNetwork(found.first(), key, error);
    } else if (error && error->isEmpty()) {
        *error = QStringLiteral("No network of that name");
    }
    LogLine(kLogInfo, "%s Associate Network End", kName);
}

void CoreWLanController::disconnectCurrentNetwork() {
    interface().disassociate();
}

QList<platform::WifiNetwork> CoreWLanController::allNetworksOfCWInterface(platform::WifiInterface& interface) {
    return interface.scanForNetworksWithName(QString(), nullptr);
}

QString CoreWLanController::stringFromSecurityMode(qint64 mode) {
    static const char* const kNames[] = {
        "None",       "WEP",           "WPAPersonal",        "WPAPersonalMixed", "WPA2Personal", "Personal",
        "DynamicWEP", "WPAEnterprise", "WPAEnterpriseMixed", "WPA2Enterprise",   "Enterprise"};
    // Mode 4 gives "WPA2Personal" and 10 gives "Enterprise"; 11, negative values and
    // kSecurityModeUnknown give "Unknown".
    if (mode >= 0 && mode < static_cast<qint64>(std::size(kNames))) return QString::fromLatin1(kNames[mode]);
    return QStringLiteral("Unknown");
}

}  // namespace skl::phonelink
