#pragma once

#include <QList>
#include <QString>

namespace skl::platform {

// One network seen by a scan. `id` is the backend's handle of it (an access
// point's object path for NetworkManager).
struct WifiNetwork {
    QString ssid;
    QString id;
    qint64 securityMode = 0;
};

// The default Wi-Fi interface of the machine, as the joining logic needs it.
// Errors come back as text in the optional out-parameter; a password is never
// put into an error text or a log line.
class WifiInterface {
public:
    virtual ~WifiInterface() = default;

    virtual bool powerOn() = 0;
    virtual bool setPower(bool on, QString* error) = 0;
    // The name of the network the interface is joined to; empty when none.
    virtual QString ssid() = 0;
    // The networks of the last scan, in the order the backend lists them.
    virtual QList<WifiNetwork> cachedScanResults() = 0;
    // A new scan; a null name scans for every network.
    virtual QList<WifiNetwork> scanForNetworksWithName(const QString& name, QString* error) = 0;
    virtual bool associateToNetwork(const WifiNetwork& network, const QString& password, QString* error) = 0;
    virtual void disassociate() = 0;
};

}  // namespace skl::platform
