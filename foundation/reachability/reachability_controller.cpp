/*
 * Judges whether a target can be reached from local routing and interface state, and reports
 * changes by polling. A controller holds one target, an address or a host name, and a probe that
 * turns it into flags; statusForFlags() reduces those to 0 or 1. The notifier compares fresh flags
 * with m_lastFlags on each timer tick. The static check methods build a temporary controller, read
 * its status once and drop it.
 */
#include "foundation/reachability/reachability_controller.h"

#include <QFile>
#include <QNetworkInterface>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace skl::foundation {

namespace {

// Whether the kernel has a route to the address: connecting a UDP socket
// looks the route up and sends nothing.
bool kernelHasRoute(const QHostAddress& address) {
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int rc = -1;
    if (v6) {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_port = htons(9);
        // toIPv6Address() already yields network byte order, so the bytes are copied as they are,
        // while the IPv4 value below needs htonl().
        const Q_IPV6ADDR raw = address.toIPv6Address();
        memcpy(&sa.sin6_addr, &raw, sizeof(raw));
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    } else {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(9);
        sa.sin_addr.s_addr = htonl(address.toIPv4Address());
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    }
    ::close(fd);
    return rc == 0;
}

}  // namespace

RouteReachabilityProbe::RouteReachabilityProbe(QString procNet) : m_procNet(std::move(procNet)) {}

// Reads the IPv4 table first and the IPv6 table only if that shows no default route; one hit in
// either is enough. A table that cannot be opened counts as having no route.
bool RouteReachabilityProbe::hasDefaultRoute() const {
    QFile v4(m_procNet + QStringLiteral("/route"));
    if (v4.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = v4.readAll().split('\n');
        // Starts at 1 because the first line of the IPv4 table holds column titles; the IPv6 table
        // has none.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].simplified().split(' ');
            // Iface Destination Gateway Flags ...: a default route that is up.
            if (f.size() > 3 && f[0] != "lo" && f[1] == "00000000" && (f[3].toUInt(nullptr, 16) & 0x1)) return true;
        }
    }
    QFile v6(m_procNet + QStringLiteral("/ipv6_route"));
    if (v6.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : v6.readAll().split('\n')) {
            // Counted from 0, the flags are f[8] and the interface f[9]. Flags are hexadecimal and
            // bit 0x1 means the route is up, so 00000003 passes and 00000200 does not.
            const QList<QByteArray> f = line.simplified().split(' ');
            // Destination, prefix length, ..., flags (8th), ..., interface (10th).
            if (f.size() >= 10 && f[0] == QByteArray(32, '0') && f[1] == "00" && f[9] != "lo" &&
                (f[8].toUInt(nullptr, 16) & 0x1))
                return true;
        }
    }
    return false;
}

std::optional<quint32> RouteReachabilityProbe::flagsForAddress(const QHostAddress& address) {
    // No flags at all differs from 0, which means the target was judged and found unreachable.
    if (address.isNull()) return std::nullopt;
    if (address == QHostAddress(QHostAddress::AnyIPv4)) {
        return hasDefaultRoute() ? kReachabilityReachable : 0u;
    }
    if (address == QHostAddress(QStringLiteral("169.254.0.0"))) {
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
            const auto flags = iface.flags();
            if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
                (flags & QNetworkInterface::IsLoopBack))
                continue;
            // An IPv4 address of whatever range counts, not only a link-local one.
            for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) return kReachabilityReachable;
            }
        }
        return 0u;
    }
    return kernelHasRoute(address) ? kReachabilityReachable : 0u;
}

std::optional<quint32> RouteReachabilityProbe::flagsForHostName(const QString& hostName) {
    const QHostAddress numeric(hostName);
    if (!numeric.isNull()) return flagsForAddress(numeric);
    if (hostName == QLatin1String("localhost")) return kReachabilityReachable;
    return hasDefaultRoute() ? kReachabilityReachable : 0u;
}

QXNetworkReachabilityController::QXNetworkReachabilityController() = default;

// Shared start of the factories: sets the probe, with the routing table one standing in for null,
// and leaves the target to the caller. A controller built without it has no probe, so flags()
// returns none.
std::unique_ptr<QXNetworkReachabilityController> QXNetworkReachabilityController::withProbe(
    std::shared_ptr<ReachabilityProbe> probe) {
    auto controller = std::make_unique<QXNetworkReachabilityController>();
    controller->m_probe = probe ? std::move(probe) : std::make_shared<RouteReachabilityProbe>();
    return controller;
}

QXNetworkReachabilityController::~QXNetworkReachabilityController() {
    stopNotifier();
}

std::unique_ptr<QXNetworkReachabilityController>
QXNetworkReachabilityController::networkReachabilityControllerWithAddress(const QHostAddress& address,
                                                                          std::shared_ptr<ReachabilityProbe> probe) {
    if (address.isNull()) return nullptr;
    auto controller = withProbe(std::move(probe));
    controller->m_address = address;
    return controller;
}

std::unique_ptr<QXNetworkReachabilityController>
QXNetworkReachabilityController::networkReachabilityControllerWithHostName(const QString& hostName,
                                                                           std::shared_ptr<ReachabilityProbe> probe) {
    if (hostName.isEmpty()) return nullptr;
    auto controller = withProbe(std::move(probe));
    controller->m_hostName = hostName;
    return controller;
}

std::unique_ptr<QXNetworkReachabilityController>
QXNetworkReachabilityController::networkReachabilityControllerForInternetConnection(
    std::shared_ptr<ReachabilityProbe> probe) {
    return networkReachabilityControllerWithAddress(QHostAddress(QHostAddress::AnyIPv4), std::move(probe));
}

std::unique_ptr<QXNetworkReachabilityController>
QXNetworkReachabilityController::networkReachabilityControllerForLocalWiFi(std::shared_ptr<ReachabilityProbe> probe) {
    return networkReachabilityControllerWithAddress(QHostAddress(QStringLiteral("169.254.0.0")), std::move(probe));
}

std::optional<quint32> QXNetworkReachabilityController::flags() const {
    if (!m_probe) return std::nullopt;
    if (m_address) return m_probe->flagsForAddress(*m_address);
    if (!m_hostName.isEmpty()) return m_probe->flagsForHostName(m_hostName);
    return std::nullopt;
}

// With "reachable" being 0x2: 0x2 gives 1, and 0x6 (connection required) gives 0. 0xE adds
// connection on traffic and gives 1, but 0x1E also needs intervention and gives 0.
qint64 QXNetworkReachabilityController::statusForFlags(std::optional<quint32> flags) {
    if (!flags || !(*flags & kReachabilityReachable)) return 0;
    if (!(*flags & kReachabilityConnectionRequired)) return 1;
    const bool automatic = *flags & (kReachabilityConnectionOnTraffic | kReachabilityConnectionOnDemand);
    return automatic && !(*flags & kReachabilityInterventionRequired) ? 1 : 0;
}

qint64 QXNetworkReachabilityController::status() const {
    return statusForFlags(flags());
}

bool QXNetworkReachabilityController::connectionRequired() const {
    const auto f = flags();
    return f && (*f & kReachabilityConnectionRequired);
}

bool QXNetworkReachabilityController::startNotifier(int pollMilliseconds) {
    if (!m_probe || (!m_address && m_hostName.isEmpty())) return false;
    // Taken before the timer starts, so the first signal marks a change since this call and not
    // the initial state.
    m_lastFlags = flags();
    // A second call replaces the earlier timer, so one notifier runs at a time, with the newest
    // interval. The thread needs a running event loop for the ticks to arrive.
    m_notifier = std::make_unique<QTimer>();
    connect(m_notifier.get(), &QTimer::timeout, this, [this] {
        const auto now = flags();
        // Compares the raw flags, not the status: a change from none to 0 is signalled although
        // the status is 0 both times.
        if (now == m_lastFlags) return;
        m_lastFlags = now;
        emit reachabilityChanged(this);
    });
    m_notifier->start(pollMilliseconds);
    return true;
}

void QXNetworkReachabilityController::stopNotifier() {
    m_notifier.reset();
}

bool QXNetworkReachabilityController::checkWithAddress(const QHostAddress& address) {
    // Null for a null address, which then counts as unreachable.
    auto controller = networkReachabilityControllerWithAddress(address);
    return controller && controller->status() != 0;
}

bool QXNetworkReachabilityController::checkWithHostName(const QString& hostName) {
    auto controller = networkReachabilityControllerWithHostName(hostName);
    return controller && controller->status() != 0;
}

bool QXNetworkReachabilityController::checkForInternetConnection() {
    // No null check is needed: the fixed address is not null, so the factory returns a controller.
    return networkReachabilityControllerForInternetConnection()->status() != 0;
}

bool QXNetworkReachabilityController::checkForLocalWiFi() {
    return networkReachabilityControllerForLocalWiFi()->status() != 0;
}

}  // namespace skl::foundation
