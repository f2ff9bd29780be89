#pragma once

#include "platform/wifi/wifi_interface.h"

#include <QStringList>

namespace skl::platform {

// A Wi-Fi interface in memory: tests set what it reports and read back the
// calls it received.
class FakeWifiInterface : public WifiInterface {
public:
    bool powered = true;
    QString joinedSsid;
    QList<WifiNetwork> cached;
    QList<WifiNetwork> scannable;  // what a new scan finds (filtered by name)
    bool failJoin = false;

    // Recorded calls.
    QStringList calls;  // "setPower", "scan:<name>", "associate:<ssid>", "disassociate"
    QString lastPassword;

    bool powerOn() override { return powered; }
    bool setPower(bool on, QString* error) override;
    QString ssid() override { return joinedSsid; }
    QList<WifiNetwork> cachedScanResults() override { return cached; }
    QList<WifiNetwork> scanForNetworksWithName(const QString& name, QString* error) override;
    bool associateToNetwork(const WifiNetwork& network, const QString& password, QString* error) override;
    void disassociate() override;
};

}  // namespace skl::platform
