#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace skl::foundation {

// Reachability flags, as the network configuration reports them.
enum QXReachabilityFlag : quint32 {
    kReachabilityReachable = 0x2,
    kReachabilityConnectionRequired = 0x4,
    kReachabilityConnectionOnTraffic = 0x8,
    kReachabilityInterventionRequired = 0x10,
    kReachabilityConnectionOnDemand = 0x20,
};

// Reads the flags for a target; none when they cannot be read.
class ReachabilityProbe {
public:
    virtual ~ReachabilityProbe() = default;
    virtual std::optional<quint32> flagsForAddress(const QHostAddress& address) = 0;
    virtual std::optional<quint32> flagsForHostName(const QString& hostName) = 0;
};

// Looks at the routing table and the interfaces, sends nothing: 0.0.0.0 is
// reachable when there is a default route, 169.254.0.0 (the link-local
// network) when an interface other than loopback is up with an IPv4
// address, any other address when the kernel has a route to it. A host name
// is judged like the internet (no name resolution happens).
class RouteReachabilityProbe : public ReachabilityProbe {
public:
    explicit RouteReachabilityProbe(QString procNet = QStringLiteral("/proc/net"));
    std::optional<quint32> flagsForAddress(const QHostAddress& address) override;
    std::optional<quint32> flagsForHostName(const QString& hostName) override;
    bool hasDefaultRoute() const;

private:
    QString m_procNet;
};

// Whether a host, an address, the internet or the link-local network can be
// reached now, with a notifier for changes (polled on the thread that starts it).
class QXNetworkReachabilityController : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kChangedNotification = "QXNetworkReachabilityControllerChangedNotification";

    // Null for a null address or an empty host name.
    static std::unique_ptr<QXNetworkReachabilityController> networkReachabilityControllerWithAddress(
        const QHostAddress& address, std::shared_ptr<ReachabilityProbe> probe = nullptr);
    static std::unique_ptr<QXNetworkReachabilityController> networkReachabilityControllerWithHostName(
        const QString& hostName, std::shared_ptr<ReachabilityProbe> probe = nullptr);
    static std::unique_ptr<QXNetworkReachabilityController> networkReachabilityControllerForInternetConnection(
        std::shared_ptr<ReachabilityProbe> probe = nullptr);
    static std::unique_ptr<QXNetworkReachabilityController> networkReachabilityControllerForLocalWiFi(
        std::shared_ptr<ReachabilityProbe> probe = nullptr);

    // A controller without a target: status 0, no notifier.
    QXNetworkReachabilityController();
    ~QXNetworkReachabilityController() override;

    // 1 when reachable: the flags can be read, "reachable" is set, and either
    // no connection is required or it is made on traffic or on demand
    // without user intervention. 0 otherwise.
    qint64 status() const;
    bool connectionRequired() const;
    static qint64 statusForFlags(std::optional<quint32> flags);

    bool startNotifier(int pollMilliseconds = 2000);
    void stopNotifier();

    static bool checkWithAddress(const QHostAddress& address);
    static bool checkWithHostName(const QString& hostName);
    static bool checkForInternetConnection();
    static bool checkForLocalWiFi();

signals:
    // The change notification, with the controller as its object.
    void reachabilityChanged(QXNetworkReachabilityController* controller);

private:
    static std::unique_ptr<QXNetworkReachabilityController> withProbe(std::shared_ptr<ReachabilityProbe> probe);
    std::optional<quint32> flags() const;

    std::shared_ptr<ReachabilityProbe> m_probe;
    std::optional<QHostAddress> m_address;
    QString m_hostName;
    std::unique_ptr<QTimer> m_notifier;
    std::optional<quint32> m_lastFlags;
};

}  // namespace skl::foundation
