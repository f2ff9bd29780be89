/*
 * Answers Wi-Fi calls from public fields and logs each call before acting on it, so a refused join
 * shows up in the log too. A join only copies the name, without looking it up in scannable.
 */
#include "platform/wifi/fake_wifi_interface.h"

namespace skl::platform {

bool FakeWifiInterface::setPower(bool on, QString*) {
    calls << QStringLiteral("setPower");
    powered = on;
    return true;
}

QList<WifiNetwork> FakeWifiInterface::scanForNetworksWithName(const QString& name, QString* error) {
    calls << QStringLiteral("scan:") + name;
    QList<WifiNetwork> found;
    // A null name matches every network, while an empty but non-null one matches only networks
    // with an empty ssid.
    for (const WifiNetwork& network : scannable)
        if (name.isNull() || network.ssid == name) found << network;
    if (found.isEmpty() && error) *error = QStringLiteral("No network found");
    return found;
}

bool FakeWifiInterface::associateToNetwork(const WifiNetwork& network, const QString& password, QString* error) {
    calls << QStringLiteral("associate:") + network.ssid;
    lastPassword = password;
    if (failJoin) {
        if (error) *error = QStringLiteral("Join refused");
        return false;
    }
    joinedSsid = network.ssid;
    return true;
}

void FakeWifiInterface::disassociate() {
    calls << QStringLiteral("disassociate");
    joinedSsid.clear();
}

}  // namespace skl::platform
