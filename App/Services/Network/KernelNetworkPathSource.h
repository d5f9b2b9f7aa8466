#pragma once

#include "NetworkPathSource.h"

#include <chrono>
#include <thread>

namespace Kestrova {

// The network path as the kernel tells it, for machines where no
// QNetworkInformation backend reports changes.
//
// A path is satisfied when a default route (IPv4 in <procNet>/route, IPv6 in
// <procNet>/ipv6_route; reject routes ignored) goes through an interface that
// is administratively up and has its link up (<sysClassNet>/<name>/flags,
// operstate, carrier). Its interfaces are those of the usable default routes,
// lowest route metric first. Kinds come from sysfs: a "wireless" or "phy80211"
// entry means Wi-Fi, DEVTYPE=wwan cellular, ARPHRD_ETHER wired Ethernet,
// ARPHRD_LOOPBACK loopback, anything else other.
//
// Changes: a NETLINK_ROUTE socket subscribed to link, address and route events
// wakes a thread of its own, which reads the state again and delivers it when
// it differs from the last delivery. It also reads every pollInterval, which is
// all it does where no netlink socket can be opened.
class KernelNetworkPathSource : public NetworkPathSource
{
public:
    struct Locations
    {
        QString sysClassNet = QStringLiteral("/sys/class/net");
        QString procNet = QStringLiteral("/proc/net");
    };

    // The machine's own tables, read again at least every 10 seconds.
    KernelNetworkPathSource();
    KernelNetworkPathSource(Locations locations, std::chrono::milliseconds pollInterval);
    ~KernelNetworkPathSource() override;

    void start(Deliver deliver) override;
    QString name() const override { return QStringLiteral("kernel"); }

    // One reading of the current state; never fails (unreadable files count
    // as absent). Thread-safe.
    static NetworkPath readPath(const Locations &locations);

private:
    void run(std::stop_token stop, Deliver deliver);

    const Locations m_locations;
    const std::chrono::milliseconds m_pollInterval;
    int m_wake = -1; // eventfd: the destructor wakes the thread with it
    std::jthread m_thread;
};

} // namespace Kestrova
