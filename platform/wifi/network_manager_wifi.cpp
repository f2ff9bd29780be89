/*
 * Controls Wi-Fi through blocking D-Bus calls to NetworkManager. No device or network is
 * remembered between calls: an operation on the device first looks up its object path through
 * wifiDevice(), and an access point is read one property at a time. A failed property read looks
 * like false, 0 or an empty string, while switching power, scanning and joining pass the error
 * text of the bus to the caller.
 */
#include "platform/wifi/network_manager_wifi.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QThread>

using ConnectionSettings = QMap<QString, QVariantMap>;
// Lets the nested map travel inside a QVariant, as the arguments of a D-Bus call must.
Q_DECLARE_METATYPE(ConnectionSettings)

namespace skl::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
constexpr uint kDeviceTypeWifi = 2;
// Access-point flags of NetworkManager.
constexpr uint kApFlagPrivacy = 0x1;
// Key management bits, tested in the same way in the WPA and the RSN flags of an access point.
constexpr uint kKeyMgmtPsk = 0x100;
constexpr uint kKeyMgmt8021x = 0x200;

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// One method call on NetworkManager, waited for.
QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    // Blocks the thread for up to 30 seconds without processing its events. A timeout comes back
    // as an error message, so callers look at type() before they use the arguments.
    return bus.call(message, QDBus::Block, 30000);
}

// Reads through the standard Get call, whose reply wraps the value in a QDBusVariant. An error
// gives an invalid QVariant, which toUInt() turns into 0 and toBool() into false.
QVariant property(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& name) {
    const QDBusMessage reply =
        call(bus, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QList<QDBusObjectPath> objectPaths(const QDBusMessage& reply) {
    QList<QDBusObjectPath> paths;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return paths;
    // QtDBus leaves an array of object paths packed in a QDBusArgument, so it has to be streamed
    // out by hand. An error reply has already returned an empty list, over which callers simply do
    // not loop.
    const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
    argument >> paths;
    return paths;
}

// The platform numbering of security modes, from an access point's flags.
qint64 securityModeOf(uint flags, uint wpaFlags, uint rsnFlags) {
    // The order matters, because the first match wins: 802.1X comes before pre-shared keys, and
    // both key generations before a single one. For example, RSN flags of 0x100 alone give 4, and
    // 0x100 in the WPA flags as well gives 3. The privacy bit decides only when no key management
    // bit matched.
    if (rsnFlags & kKeyMgmt8021x) return wpaFlags ? 10 : 9;
    if (wpaFlags & kKeyMgmt8021x) return 7;
    if ((rsnFlags & kKeyMgmtPsk) && (wpaFlags & kKeyMgmtPsk)) return 3;
    if (rsnFlags & kKeyMgmtPsk) return 4;
    if (wpaFlags & kKeyMgmtPsk) return 2;
    if (flags & kApFlagPrivacy) return 1;
    return 0;
}

}  // namespace

NetworkManagerWifi::NetworkManagerWifi() : NetworkManagerWifi(QDBusConnection::systemBus()) {}

NetworkManagerWifi::NetworkManagerWifi(const QDBusConnection& bus) : m_bus(bus) {
    // Must happen before the first call that carries these types, since QtDBus cannot marshal a
    // type it does not know.
    qDBusRegisterMetaType<ConnectionSettings>();
    qDBusRegisterMetaType<QByteArrayList>();  // a scan's list of names
}

QString NetworkManagerWifi::wifiDevice(QString* error) {
    if (!m_bus.isConnected()) {
        setError(error, QStringLiteral("No connection to the system bus"));
        return {};
    }
    const QDBusMessage reply = call(m_bus, kPath, kService, QStringLiteral("GetDevices"));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        setError(error, reply.errorMessage());
        return {};
    }
    // The first match in NetworkManager's order wins. A device whose type cannot be read counts as
    // type 0 and is passed over.
    for (const QDBusObjectPath& device : objectPaths(reply))
        if (property(m_bus, device.path(), kDeviceInterface, QStringLiteral("DeviceType")).toUInt() == kDeviceTypeWifi)
            return device.path();
    setError(error, QStringLiteral("No Wi-Fi device"));
    return {};
}

// A failed read also gives false, so a switched-off radio and an unreachable service look the same
// here.
bool NetworkManagerWifi::powerOn() {
    return property(m_bus, kPath, kService, QStringLiteral("WirelessEnabled")).toBool();
}

bool NetworkManagerWifi::setPower(bool on, QString* error) {
    // Set expects its value as a D-Bus variant, hence the QDBusVariant; a bare bool would not
    // match the method's signature.
    const QDBusMessage reply =
        call(m_bus, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {kService, QStringLiteral("WirelessEnabled"), QVariant::fromValue(QDBusVariant(on))});
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    setError(error, reply.errorMessage());
    return false;
}

// Makes four round trips, one for each property. The object path is kept as id, which
// associateToNetwork() hands back to NetworkManager to pick this very access point.
WifiNetwork NetworkManagerWifi::accessPoint(const QString& path) {
    WifiNetwork network;
    network.id = path;
    network.ssid =
        QString::fromUtf8(property(m_bus, path, kAccessPointInterface, QStringLiteral("Ssid")).toByteArray());
    network.securityMode =
        securityModeOf(property(m_bus, path, kAccessPointInterface, QStringLiteral("Flags")).toUInt(),
                       property(m_bus, path, kAccessPointInterface, QStringLiteral("WpaFlags")).toUInt(),
                       property(m_bus, path, kAccessPointInterface, QStringLiteral("RsnFlags")).toUInt());
    return network;
}

// Gives one entry per access point, not per name, so a network with two access points appears
// twice.
QList<WifiNetwork> NetworkManagerWifi::accessPoints(const QString& device) {
    QList<WifiNetwork> networks;
    for (const QDBusObjectPath& path :
         objectPaths(call(m_bus, device, kWirelessInterface, QStringLiteral("GetAllAccessPoints"))))
        networks << accessPoint(path.path());
    return networks;
}

QString NetworkManagerWifi::ssid() {
    const QString device = wifiDevice(nullptr);
    if (device.isEmpty()) return {};
    const auto active =
        property(m_bus, device, kWirelessInterface, QStringLiteral("ActiveAccessPoint")).value<QDBusObjectPath>();
    // The path "/" is how NetworkManager says that no access point is active; an empty path means
    // that the read failed.
    if (active.path().isEmpty() || active.path() == QLatin1String("/")) return {};
    return accessPoint(active.path()).ssid;
}

QList<WifiNetwork> NetworkManagerWifi::cachedScanResults() {
    const QString device = wifiDevice(nullptr);
    return device.isEmpty() ? QList<WifiNetwork>() : accessPoints(device);
}

QList<WifiNetwork> NetworkManagerWifi::scanForNetworksWithName(const QString& name, QString* error) {
    const QString device = wifiDevice(error);
    if (device.isEmpty()) return {};
    QVariantMap options;
    // A null name asks for a general scan. A given name is sent as bytes, so that the device
    // probes for it and can find a hidden network.
    if (!name.isNull()) {
        options.insert(QStringLiteral("ssids"), QVariant::fromValue(QByteArrayList{name.toUtf8()}));
    }
    const QDBusMessage reply = call(m_bus, device, kWirelessInterface, QStringLiteral("RequestScan"), {options});
    // A refused request does not end the method: the access points already known are still read,
    // so a filled list can come together with an error text.
    if (reply.type() != QDBusMessage::ReplyMessage) setError(error, reply.errorMessage());
    // RequestScan returns before the scan is done, so this thread sleeps before it reads the
    // results, 4000 ms unless set otherwise.
    QThread::msleep(static_cast<unsigned long>(m_scanWaitMs));
    QList<WifiNetwork> found;
    // Filters by name here, because the device lists the access points it knows and not just those
    // the scan asked for.
    for (const WifiNetwork& network : accessPoints(device))
        if (name.isNull() || network.ssid == name) found << network;
    return found;
}

bool NetworkManagerWifi::associateToNetwork(const WifiNetwork& network, const QString& password, QString* error) {
    const QString device = wifiDevice(error);
    if (device.isEmpty()) return false;
    ConnectionSettings settings;
    settings[QStringLiteral("connection")] = {{QStringLiteral("type"), QStringLiteral("802-11-wireless")},
                                              {QStringLiteral("id"), network.ssid}};
    // The setting is a byte array on the bus, hence toUtf8() instead of the string itself.
    settings[QStringLiteral("802-11-wireless")] = {{QStringLiteral("ssid"), network.ssid.toUtf8()}};
    // An empty password makes a profile without a security section. Otherwise the wireless section
    // has to name the security section that carries the key.
    if (!password.isEmpty()) {
        settings[QStringLiteral("802-11-wireless")].insert(QStringLiteral("security"),
                                                           QStringLiteral("802-11-wireless-security"));
        settings[QStringLiteral("802-11-wireless-security")] = {{QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")},
                                                                {QStringLiteral("psk"), password}};
    }
    // The path "/" names no particular access point and leaves the choice to NetworkManager; an
    // empty string would not be a valid object path.
    const QDBusMessage reply =
        call(m_bus, kPath, kService, QStringLiteral("AddAndActivateConnection"),
             {QVariant::fromValue(settings), QVariant::fromValue(QDBusObjectPath(device)),
              QVariant::fromValue(QDBusObjectPath(network.id.isEmpty() ? QStringLiteral("/") : network.id))});
    // A reply means that the profile was accepted and its activation started, not that the
    // connection is already up.
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    // NetworkManager's error texts name the profile, never its secrets.
    setError(error, reply.errorMessage());
    return false;
}

// The reply is ignored, as the method has no way to report an error.
void NetworkManagerWifi::disassociate() {
    const QString device = wifiDevice(nullptr);
    if (device.isEmpty()) return;
    call(m_bus, device, kDeviceInterface, QStringLiteral("Disconnect"));
}

}  // namespace skl::platform
