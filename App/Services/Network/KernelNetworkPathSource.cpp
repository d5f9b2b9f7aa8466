/*
 * Derives a NetworkPath from the kernel's routing tables and sysfs, and watches for changes on a
 * thread of its own. readPath collects the usable IPv4 and IPv6 default routes and orders them by
 * metric. It keeps each interface once, if sysfs says it is up and it is not loopback. start
 * creates an eventfd and launches run, which delivers a first reading and then waits on the
 * eventfd, the netlink socket and a timeout. After netlink events, run drains until the socket
 * stays quiet, reads again and delivers only a changed path. The destructor requests a stop and
 * writes to the eventfd so that the wait returns at once.
 */
#include "KernelNetworkPathSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <pthread.h>
#include <utility>

#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/route.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Kestrova {

namespace {

// Quiet time after a netlink event before the state is read, so that a burst
// of events (link down removes several routes) gives one reading.
constexpr int settleMilliseconds = 50;

std::optional<QByteArray> readSmallFile(const QString &path)
{
    // An unopenable file gives no value; an empty one gives an empty array.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads up to 1 << 20 bytes (1 MiB) in one call; anything beyond that is dropped.
    return file.read(1 << 20);
}

std::optional<QByteArray> readAttribute(const QString &interfaceFolder, const char *attribute)
{
    auto bytes = readSmallFile(interfaceFolder + QLatin1Char('/') + QLatin1String(attribute));
    // Trimming drops the trailing newline of sysfs attributes, so "up\n" compares equal to "up".
    if (bytes)
        *bytes = bytes->trimmed();
    return bytes;
}

struct DefaultRoute
{
    QByteArray interfaceName;
    quint64 metric = 0;
};

bool isUsableDefault(quint64 flags)
{
    // Example: flags 0x0003 (RTF_UP | RTF_GATEWAY) pass, while 0x0201 (RTF_UP | RTF_REJECT) fail.
    return (flags & RTF_UP) && !(flags & RTF_REJECT);
}

// /proc/net/route: "Iface Destination Gateway Flags RefCnt Use Metric Mask ...",
// hexadecimal fields after a header line.
void collectIPv4Defaults(const QByteArray &table, std::vector<DefaultRoute> &out)
{
    const QList<QByteArray> lines = table.split('\n');
    // Starts at 1 to skip the header line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // simplified() collapses tabs and repeated spaces, so split(' ') yields one entry per
        // field.
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 8)
            continue;
        bool ok[4] = {};
        const quint64 destination = f[1].toULongLong(&ok[0], 16);
        const quint64 flags = f[3].toULongLong(&ok[1], 16);
        // The metric column of this table is decimal, unlike the other fields read here.
        const quint64 metric = f[6].toULongLong(&ok[2], 10);
        const quint64 mask = f[7].toULongLong(&ok[3], 16);
        if (!(ok[0] && ok[1] && ok[2] && ok[3]))
            continue;
        if (destination == 0 && mask == 0 && isUsableDefault(flags))
            out.push_back({ f[0], metric });
    }
}

// /proc/net/ipv6_route: "dest destPrefixLen src srcPrefixLen nextHop metric
// refCnt use flags iface", hexadecimal, no header.
void collectIPv6Defaults(const QByteArray &table, std::vector<DefaultRoute> &out)
{
    // Thirty-two hex zeros are the all-zero 128-bit address; with prefix length 0 that is ::/0.
    static const QByteArray anyAddress(32, '0');
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10)
            continue;
        bool ok[3] = {};
        const quint64 prefixLength = f[1].toULongLong(&ok[0], 16);
        // Here the metric is hexadecimal, unlike in the IPv4 table.
        const quint64 metric = f[5].toULongLong(&ok[1], 16);
        const quint64 flags = f[8].toULongLong(&ok[2], 16);
        if (!(ok[0] && ok[1] && ok[2]))
            continue;
        if (f[0] == anyAddress && prefixLength == 0 && isUsableDefault(flags))
            out.push_back({ f[9], metric });
    }
}

bool isInterfaceUsable(const QString &folder)
{
    bool ok = false;
    const auto flagsText = readAttribute(folder, "flags");
    // Base 0 accepts the "0x1003" form as hexadecimal. An unreadable or unparsable value leaves ok
    // false, and the interface counts as down.
    const quint64 flags = flagsText ? flagsText->toULongLong(&ok, 0) : 0;
    if (!ok || !(flags & IFF_UP))
        return false;
    const QByteArray operstate = readAttribute(folder, "operstate").value_or(QByteArray());
    if (operstate == "up")
        return true;
    // Drivers without operational state (tunnels, some virtual links) say
    // "unknown"; then the carrier decides.
    return operstate == "unknown" && readAttribute(folder, "carrier").value_or(QByteArray()) == "1";
}

NetworkInterfaceType interfaceType(const QString &folder)
{
    // These entries and DEVTYPE are checked before the type number because Wi-Fi interfaces also
    // report ARPHRD_ETHER and would otherwise count as wired.
    if (QFileInfo::exists(folder + QStringLiteral("/wireless"))
        || QFileInfo::exists(folder + QStringLiteral("/phy80211")))
        return NetworkInterfaceType::wifi;
    const QByteArray uevent = readAttribute(folder, "uevent").value_or(QByteArray());
    for (const QByteArray &line : uevent.split('\n')) {
        if (line == "DEVTYPE=wlan")
            return NetworkInterfaceType::wifi;
        if (line == "DEVTYPE=wwan")
            return NetworkInterfaceType::cellular;
    }
    bool ok = false;
    const int type = readAttribute(folder, "type").value_or(QByteArray()).toInt(&ok);
    if (!ok)
        return NetworkInterfaceType::other;
    switch (type) {
    case ARPHRD_ETHER:
        return NetworkInterfaceType::wiredEthernet;
    case ARPHRD_LOOPBACK:
        return NetworkInterfaceType::loopback;
    default:
        return NetworkInterfaceType::other;
    }
}

bool isSafeInterfaceName(const QByteArray &name)
{
    // IFNAMSIZ counts the terminator, so at most 15 characters pass. No slash, ".", or ".." keeps
    // the path to one entry directly under sysClassNet.
    return !name.isEmpty() && name.size() < IFNAMSIZ && !name.contains('/') && name != "." && name != "..";
}

// Owns a descriptor and closes it on destruction; -1 means none. It cannot be copied, so a
// descriptor is closed only once.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int openRouteSocket()
{
    // Non-blocking, so that drain stops with EAGAIN instead of waiting.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    // On failure it returns -1, and run then waits on the eventfd and the timeout only.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads and drops every queued event; only the fact that something changed
// matters. An overrun (ENOBUFS) is fine too: the state is read afresh.
void drain(int fd)
{
    char buffer[8192];
    // The cap of 10000 reads bounds one drain when events keep arriving. EAGAIN ends it, while
    // ENOBUFS and EINTR keep reading.
    for (int reads = 0; reads < 10000; ++reads) {
        const ssize_t received = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received > 0)
            continue;
        if (received == 0 || (errno != ENOBUFS && errno != EINTR))
            return;
    }
}

} // namespace

KernelNetworkPathSource::KernelNetworkPathSource()
    : KernelNetworkPathSource(Locations(), std::chrono::seconds(10))
{
}

KernelNetworkPathSource::KernelNetworkPathSource(Locations locations, std::chrono::milliseconds pollInterval)
    : m_locations(std::move(locations))
    , m_pollInterval(pollInterval)
{
}

KernelNetworkPathSource::~KernelNetworkPathSource()
{
    // Only a started thread is stopped; without start there is neither thread nor eventfd to use.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        const uint64_t one = 1;
        // An eventfd takes an 8-byte counter. The write makes poll return, and run then sees the
        // stop request.
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_wake >= 0)
        ::close(m_wake);
}

NetworkPath KernelNetworkPathSource::readPath(const Locations &locations)
{
    std::vector<DefaultRoute> routes;
    collectIPv4Defaults(readSmallFile(locations.procNet + QStringLiteral("/route")).value_or(QByteArray()), routes);
    collectIPv6Defaults(
        readSmallFile(locations.procNet + QStringLiteral("/ipv6_route")).value_or(QByteArray()), routes);
    // A stable sort keeps IPv4 routes ahead of IPv6 routes of equal metric, since they were
    // collected first. Example: eth0 v4 metric 100, wlan0 v4 metric 600 and eth0 v6 metric 1024
    // give eth0 then wlan0; the second eth0 is skipped as seen.
    std::stable_sort(
        routes.begin(), routes.end(), [](const DefaultRoute &a, const DefaultRoute &b) { return a.metric < b.metric; });

    NetworkPath path;
    std::vector<QByteArray> seen;
    for (const DefaultRoute &route : routes) {
        if (!isSafeInterfaceName(route.interfaceName)
            || std::find(seen.begin(), seen.end(), route.interfaceName) != seen.end())
            continue;
        // Recorded before the usability check, so an interface found unusable is not examined
        // again for another route.
        seen.push_back(route.interfaceName);
        const QString folder = locations.sysClassNet + QLatin1Char('/') + QString::fromLatin1(route.interfaceName);
        if (!isInterfaceUsable(folder))
            continue;
        const NetworkInterfaceType type = interfaceType(folder);
        if (type == NetworkInterfaceType::loopback)
            continue;
        path.availableInterfaces.push_back(type);
    }
    path.satisfied = !path.availableInterfaces.empty();
    return path;
}

void KernelNetworkPathSource::start(Deliver deliver)
{
    // A second start is ignored, and its deliver is dropped.
    if (m_thread.joinable())
        return;
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::jthread([this, deliver = std::move(deliver)](std::stop_token stop) { run(stop, deliver); });
}

void KernelNetworkPathSource::run(std::stop_token stop, Deliver deliver)
{
    pthread_setname_np(pthread_self(), "kestrova-netmon");
    // Opened on the worker thread and closed when run returns.
    const FileDescriptor events(openRouteSocket());

    // The first reading is delivered unconditionally, even when it is unsatisfied.
    NetworkPath last = readPath(m_locations);
    deliver(last);
    while (!stop.stop_requested()) {
        pollfd fds[2] = { { m_wake, POLLIN, 0 }, { events.get(), POLLIN, 0 } };
        // Without a netlink socket only the eventfd is watched, and the loop reads once per
        // timeout.
        const nfds_t count = events.get() >= 0 ? 2 : 1;
        // A timeout returns 0 and still leads to a fresh reading below.
        const int ready = ::poll(fds, count, static_cast<int>(m_pollInterval.count()));
        // Checked after waking so that a stop skips the final reading.
        if (stop.stop_requested())
            break;
        if (ready > 0 && count == 2 && (fds[1].revents & POLLIN)) {
            int bursts = 0;
            // Each round drains the socket, then waits up to settleMilliseconds (50) for more. It
            // ends after a quiet 50 ms or 100 rounds, so a steady stream postpones the reading by
            // about 5 seconds plus the draining at most.
            do {
                drain(events.get());
                fds[1].revents = 0;
            } while (++bursts < 100 && ::poll(&fds[1], 1, settleMilliseconds) > 0 && !stop.stop_requested());
        }
        NetworkPath now = readPath(m_locations);
        // Only a reading that differs from the last delivered one is delivered.
        if (now != last) {
            last = std::move(now);
            deliver(last);
        }
    }
}

} // namespace Kestrova
