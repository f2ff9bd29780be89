// The NetworkManager backend against a stand-in NetworkManager on a private
// bus: a dbus-daemon of the test's own, and a service object answering the
// calls the backend makes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include "platform/wifi/network_manager_wifi.h"
#include "testkit/private_env.h"

using ConnectionSettings = QMap<QString, QVariantMap>;
Q_DECLARE_METATYPE(ConnectionSettings)

namespace {

const QString kRoot = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kDevice = kRoot + QStringLiteral("/Devices/3");
const QString kApHome = kRoot + QStringLiteral("/AccessPoint/1");
const QString kApCafe = kRoot + QStringLiteral("/AccessPoint/2");

// NetworkManager as far as joining goes: one Wi-Fi device, two access points.
class FakeNetworkManager : public QDBusVirtualObject {
public:
    // Guards the fields below, which handleMessage() changes on the service thread while the test
    // reads them on its own.
    mutable QMutex lock;
    bool wirelessEnabled = false;
    // NetworkManagerWifi::ssid() takes this path as no active access point.
    QString activeAccessPoint = QStringLiteral("/");
    ConnectionSettings added;
    QStringList calls;

    QString introspect(const QString&) const override { return {}; }
    // Chooses the answer by member name alone; the path matters only for property reads. A member
    // without a branch, such as RequestScan, is recorded and gets an empty reply, which the
    // backend takes as success.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QMutexLocker locker(&lock);
        const QString member = message.member();
        calls << member;
        QVariantList reply;
        if (member == QLatin1String("GetDevices")) {
            reply << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kDevice)});
        } else if (member == QLatin1String("GetAllAccessPoints")) {
            // The test relies on this order: Cafe is cached[0] and Home is cached[1].
            reply << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kApCafe), QDBusObjectPath(kApHome)});
        } else if (member == QLatin1String("Get")) {
            // Get carries the interface and then the property name, so the name is at index 1; the
            // value of a Set follows at index 2.
            reply << QVariant::fromValue(
                QDBusVariant(property(message.path(), message.arguments().value(1).toString())));
        } else if (member == QLatin1String("Set")) {
            wirelessEnabled = message.arguments().value(2).value<QDBusVariant>().variant().toBool();
        } else if (member == QLatin1String("AddAndActivateConnection")) {
            // Keeps the settings for the test to inspect and lets the join succeed at once, by
            // making the requested access point the active one.
            message.arguments().value(0).value<QDBusArgument>() >> added;
            activeAccessPoint = message.arguments().value(2).value<QDBusObjectPath>().path();
            reply << QVariant::fromValue(QDBusObjectPath(kRoot + "/Settings/1"))
                  << QVariant::fromValue(QDBusObjectPath(kRoot + "/ActiveConnection/1"));
        } else if (member == QLatin1String("Disconnect")) {
            activeAccessPoint = QStringLiteral("/");
        }
        connection.send(message.createReply(reply));
        return true;
    }

private:
    // Names without a branch read as 0, among them Flags and WpaFlags. Home with RSN flags of
    // 0x100 therefore maps to security mode 4, and Cafe with none to 0.
    QVariant property(const QString& path, const QString& name) const {
        if (name == QLatin1String("WirelessEnabled")) return wirelessEnabled;
        if (name == QLatin1String("DeviceType")) return 2u;
        if (name == QLatin1String("ActiveAccessPoint")) return QVariant::fromValue(QDBusObjectPath(activeAccessPoint));
        if (name == QLatin1String("Ssid")) return path == kApHome ? QByteArray("Home") : QByteArray("Cafe");
        if (name == QLatin1String("RsnFlags")) return path == kApHome ? 0x100u : 0u;
        return 0u;
    }
};

// One client goes through power, scan, join and disconnect in turn, and the later steps build on
// the state that the earlier ones left in the manager.
TEST(NetworkManagerWifi, JoinsThroughNetworkManagerWithTheKeyInItsSettings) {
    qDBusRegisterMetaType<ConnectionSettings>();
    QProcess daemon;
    // The daemon stays a child process and prints its address on standard output, so the first
    // line read tells both sides where to connect.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    {
        // This block closes before the connections are dropped by name, so that the copies held
        // here and inside wifi are gone by then.
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("nm-service"));
        ASSERT_TRUE(service.isConnected());
        QThread serviceThread;
        FakeNetworkManager manager;
        // The backend's calls block the test's thread, so the manager has to answer on another
        // one; on the same thread each call would run into its timeout.
        manager.moveToThread(&serviceThread);
        serviceThread.start();
        // SubPath routes calls for every path below kRoot to this one object, so the device and
        // the access points need no objects of their own.
        ASSERT_TRUE(service.registerVirtualObject(kRoot, &manager, QDBusConnection::SubPath));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.NetworkManager")));

        skl::platform::NetworkManagerWifi wifi(QDBusConnection::connectToBus(address, QStringLiteral("nm-client")));
        // The manager's access points are fixed, so there is no scan to wait for.
        wifi.setScanWaitMilliseconds(0);
        EXPECT_FALSE(wifi.powerOn());
        QString error;
        EXPECT_TRUE(wifi.setPower(true, &error)) << error.toStdString();
        EXPECT_TRUE(wifi.powerOn());
        EXPECT_TRUE(wifi.ssid().isEmpty());

        const QList<skl::platform::WifiNetwork> cached = wifi.cachedScanResults();
        ASSERT_EQ(cached.size(), 2);
        EXPECT_EQ(cached[0].ssid, "Cafe");
        EXPECT_EQ(cached[0].securityMode, 0);
        EXPECT_EQ(cached[1].securityMode, 4) << "WPA2 personal";
        const QList<skl::platform::WifiNetwork> found = wifi.scanForNetworksWithName("Home", &error);
        ASSERT_EQ(found.size(), 1);

        EXPECT_TRUE(wifi.associateToNetwork(found.first(), "s3cret", &error)) << error.toStdString();
        {
            // Held only inside this block: the service thread needs the same lock to answer
            // wifi.ssid() below, which would otherwise block until it times out.
            QMutexLocker locker(&manager.lock);
            EXPECT_EQ(manager.added.value("802-11-wireless").value("ssid").toByteArray(), "Home");
            EXPECT_EQ(manager.added.value("802-11-wireless-security").value("psk").toString(), "s3cret");
            EXPECT_EQ(manager.added.value("802-11-wireless-security").value("key-mgmt").toString(), "wpa-psk");
            EXPECT_TRUE(manager.calls.contains("RequestScan"));
        }
        // The id of the found network is the path of Home, which the join made the active access
        // point.
        EXPECT_EQ(wifi.ssid(), "Home");
        wifi.disassociate();
        EXPECT_TRUE(wifi.ssid().isEmpty());

        // Taken off the bus while its thread still runs, so that no call is handed to a thread
        // that has stopped.
        service.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
        serviceThread.quit();
        // Destroying a QThread that is still running aborts the program, so its end is awaited
        // before the block closes.
        serviceThread.wait();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nm-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("nm-service"));
    daemon.terminate();
    daemon.waitForFinished(3000);
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before the application object and the tests exist, so both start in the environment it
    // leaves.
    testkit::UsePrivateEnvironment();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
