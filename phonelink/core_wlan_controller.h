#pragma once

#include "platform/wifi/wifi_interface.h"

#include <QString>

namespace skl::phonelink {

// Joins the Wi-Fi network the phone names, through the machine's default
// Wi-Fi interface. Class-level operations only; no state besides the
// interface in use (replaceable by tests).
class CoreWLanController {
public:
    static constexpr qint64 kSecurityModeUnknown = 0x7FFFFFFFFFFFFFFF;

    // Joins the named network (see the .cpp for the order of steps). Errors of
    // the interface are passed through the out-parameter and not read.
    static void connectNetworkWithSSID_password_error(const QString& ssid, const QString& password, QString* error);
    static void disconnectCurrentNetwork();
    // Every network of a fresh scan for any name.
    static QList<platform::WifiNetwork> allNetworksOfCWInterface(platform::WifiInterface& interface);
    // The name of a security mode; "Unknown" for a value outside the table.
    static QString stringFromSecurityMode(qint64 mode);

    // The interface in use: NetworkManager on the system bus unless replaced.
    static platform::WifiInterface& interface();
    static void setInterface(platform::WifiInterface* interface);  // null: back to the default
};

}  // namespace skl::phonelink
