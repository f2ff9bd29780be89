#pragma once

#include "platform/wifi/wifi_interface.h"

#include <QDBusConnection>

namespace skl::platform {

// The Wi-Fi interface over NetworkManager's D-Bus service: the first device
// of the Wi-Fi type is the default interface. Joining hands NetworkManager a
// new connection profile with the key in its security settings, over the
// bus only (never on a command line or in a log line).
class NetworkManagerWifi : public WifiInterface {
public:
    // The system bus by default; tests pass a private bus.
    NetworkManagerWifi();
    explicit NetworkManagerWifi(const QDBusConnection& bus);

    bool powerOn() override;
    bool setPower(bool on, QString* error) override;
    QString ssid() override;
    QList<WifiNetwork> cachedScanResults() override;
    QList<WifiNetwork> scanForNetworksWithName(const QString& name, QString* error) override;
    bool associateToNetwork(const WifiNetwork& network, const QString& password, QString* error) override;
    void disassociate() override;

    // The time a requested scan is given before its results are read.
    void setScanWaitMilliseconds(int ms) { m_scanWaitMs = ms; }

private:
    QString wifiDevice(QString* error);
    WifiNetwork accessPoint(const QString& path);
    QList<WifiNetwork> accessPoints(const QString& device);

    QDBusConnection m_bus;
    int m_scanWaitMs = 4000;
};

}  // namespace skl::platform
