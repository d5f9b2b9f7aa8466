/*
 * Tests for NetworkMonitor, from two directions. The fixture hands the monitor a ScriptedSource
 * that keeps the delivery callback passed to start(). update() then calls that callback from a
 * short-lived thread and processes events, so each reading travels the same queued route a
 * background source's would. QSignalSpy counts isConnectedChanged and connectionTypeChanged. The
 * second half builds fake sysfs and procfs trees in a temporary folder. It checks what
 * KernelNetworkPathSource::readPath makes of route tables and interface files, and that a polling
 * source reports a change to the monitor.
 */
#include "Services/Network/NetworkMonitor.h"
#include "Services/Network/KernelNetworkPathSource.h"
#include "Services/Network/QtNetworkPathSource.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkInformation>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using Kestrova::KernelNetworkPathSource;
using Kestrova::NetworkInterfaceType;
using Kestrova::NetworkMonitor;
using Kestrova::NetworkPath;
using Kestrova::NetworkPathSource;

namespace {

// A source that the test drives; deliveries come from a thread of their own,
// as the real sources' do.
class ScriptedSource : public NetworkPathSource
{
public:
    // handle points at the fixture's own Deliver member and is not owned; it must outlive this
    // source.
    explicit ScriptedSource(Deliver *handle)
        : m_handle(handle)
    {
    }
    // Nothing is started here: the callback is only stored where the test can reach it, and the
    // test decides when and what to deliver. The fixture expects the monitor to call this while it
    // is being constructed.
    void start(Deliver deliver) override { *m_handle = std::move(deliver); }
    QString name() const override { return QStringLiteral("scripted"); }

private:
    Deliver *m_handle;
};

// The lambda captures deliver and path by reference; join() returns only after the thread ends, so
// both stay alive for the whole call. A reading sent this way is queued for the monitor's thread
// and changes nothing until events are processed.
void deliverFromAnotherThread(const NetworkPathSource::Deliver &deliver, const NetworkPath &path)
{
    std::thread([&] { deliver(path); }).join();
}

NetworkPath path(bool satisfied, std::vector<NetworkInterfaceType> interfaces)
{
    return NetworkPath { satisfied, std::move(interfaces) };
}

class NetworkMonitorUpdates : public ::testing::Test
{
protected:
    // The spies attach as soon as the monitor exists, so they count every signal from the first
    // update on but nothing emitted inside the monitor's constructor.
    NetworkMonitorUpdates()
        : monitor(std::make_unique<NetworkMonitor>(std::make_unique<ScriptedSource>(&deliver)))
        , connectedSpy(monitor.get(), &NetworkMonitor::isConnectedChanged)
        , typeSpy(monitor.get(), &NetworkMonitor::connectionTypeChanged)
    {
    }

    // processEvents() runs the reading that deliverFromAnotherThread queued, so the monitor's
    // state and the spy counts are current when update() returns.
    void update(const NetworkPath &p)
    {
        deliverFromAnotherThread(deliver, p);
        QCoreApplication::processEvents();
    }

    // Declared before monitor so it is constructed first, ready for start() to fill, and destroyed
    // after the monitor that may still hold a copy of it. The spies come after monitor because
    // they need monitor.get().
    NetworkPathSource::Deliver deliver;
    std::unique_ptr<NetworkMonitor> monitor;
    QSignalSpy connectedSpy;
    QSignalSpy typeSpy;
};

} // namespace

// The state before any reading is optimistic: connected, with the type left empty.
TEST_F(NetworkMonitorUpdates, StartsConnectedWithoutAType)
{
    EXPECT_TRUE(monitor->isConnected());
    EXPECT_FALSE(monitor->connectionType().has_value());
}

// Since the monitor already starts connected, a satisfied path changes only the type: no connected
// signal, one type signal.
TEST_F(NetworkMonitorUpdates, FirstSatisfiedPathSetsOnlyTheType)
{
    update(path(true, { NetworkInterfaceType::wifi, NetworkInterfaceType::wiredEthernet }));
    EXPECT_TRUE(monitor->isConnected());
    EXPECT_EQ(connectedSpy.count(), 0);
    EXPECT_EQ(monitor->connectionType(), NetworkInterfaceType::wifi) << "the first listed interface decides";
    EXPECT_EQ(typeSpy.count(), 1);
}

// Connection and type are tracked apart. A path that is not satisfied still sets the type from its
// list, here wiredEthernet, while isConnected drops to false.
TEST_F(NetworkMonitorUpdates, UnsatisfiedPathIsDisconnectedWhateverItLists)
{
    update(path(false, { NetworkInterfaceType::wiredEthernet }));
    EXPECT_FALSE(monitor->isConnected());
    ASSERT_EQ(connectedSpy.count(), 1);
    // The signal's first argument carries the new value.
    EXPECT_EQ(connectedSpy.at(0).at(0).toBool(), false);
    EXPECT_EQ(monitor->connectionType(), NetworkInterfaceType::wiredEthernet);
}

// Trace: false,{} flips connected from true to false (1 signal) and leaves the type empty (0). The
// identical reading emits nothing. true,{cellular} flips connected back (2) and sets the type (1),
// and its repeat emits nothing. true,{} changes only the type, from cellular to none (2).
TEST_F(NetworkMonitorUpdates, RepeatedPathNotifiesNobody)
{
    update(path(false, {}));
    update(path(false, {}));
    EXPECT_EQ(connectedSpy.count(), 1);
    EXPECT_EQ(typeSpy.count(), 0) << "no type before, no type now";

    update(path(true, { NetworkInterfaceType::cellular }));
    update(path(true, { NetworkInterfaceType::cellular }));
    EXPECT_EQ(connectedSpy.count(), 2);
    EXPECT_EQ(typeSpy.count(), 1);

    update(path(true, {}));
    EXPECT_FALSE(monitor->connectionType().has_value());
    EXPECT_EQ(typeSpy.count(), 2);
}

// The reading is queued but not processed before the monitor is destroyed. The later
// processEvents() must neither apply it nor emit anything; the spies outlive the monitor and stay
// at zero.
TEST_F(NetworkMonitorUpdates, ReadingQueuedWhenTheMonitorGoesIsDropped)
{
    deliverFromAnotherThread(deliver, path(false, { NetworkInterfaceType::wifi }));
    monitor.reset(); // before the queued reading reached the GUI thread
    QCoreApplication::processEvents();
    EXPECT_EQ(connectedSpy.count(), 0);
    EXPECT_EQ(typeSpy.count(), 0);
}

// What the default constructor picks depends on whether Qt offers a network information backend on
// this machine. QtNetworkPathSource::create() is asked first so both outcomes are checked. Asking
// for Backend::kernel explicitly ignores that choice.
TEST(NetworkMonitorBackend, FallsBackToTheKernelTablesWithoutADefaultBackend)
{
    const bool qtBackend = Kestrova::QtNetworkPathSource::create() != nullptr;
    NetworkMonitor monitor;
    if (qtBackend)
        EXPECT_EQ(monitor.backendName(), QNetworkInformation::instance()->backendName());
    else
        EXPECT_EQ(monitor.backendName(), QStringLiteral("kernel"));
    NetworkMonitor kernel(NetworkMonitor::Backend::kernel);
    EXPECT_EQ(kernel.backendName(), QStringLiteral("kernel"));
}

// --- the kernel layer over a fake /sys/class/net and /proc/net ---

namespace {

// The defaults describe an up, carrier-present link of type 1. Cases override fields by position
// in declaration order: name, flags, operstate, type, carrier, uevent, wireless.
struct FakeInterface
{
    std::string name;
    std::string flags = "0x1003"; // IFF_UP | IFF_BROADCAST | IFF_MULTICAST
    std::string operstate = "up";
    std::string type = "1"; // ARPHRD_ETHER
    std::string carrier = "1";
    // Extra uevent lines, written after the INTERFACE= line that addInterface always adds.
    std::string uevent {};
    // When true, addInterface creates an empty wireless subfolder under the interface's folder.
    bool wireless = false;
};

// FakeKernelTables keeps a sys and a proc folder under one temporary directory. locations() passes
// both roots to the reader in place of the system's own.
class FakeKernelTables
{
public:
    FakeKernelTables()
    {
        std::filesystem::create_directories(sys());
        std::filesystem::create_directories(proc());
        // Both route files exist from the start, empty of rows, so a table without routes reads
        // from real files.
        setRoutes("", "");
    }

    // Each attribute is written as a file with a trailing newline. Calling this again for the same
    // name overwrites the files, which is how PollingReportsAChange takes eth0 down.
    void addInterface(const FakeInterface &i)
    {
        const auto folder = sys() / i.name;
        std::filesystem::create_directories(folder);
        KestrovaTest::writeFile(folder / "flags", i.flags + "\n");
        KestrovaTest::writeFile(folder / "operstate", i.operstate + "\n");
        KestrovaTest::writeFile(folder / "type", i.type + "\n");
        KestrovaTest::writeFile(folder / "carrier", i.carrier + "\n");
        KestrovaTest::writeFile(folder / "uevent", "INTERFACE=" + i.name + "\n" + i.uevent);
        if (i.wireless)
            std::filesystem::create_directories(folder / "wireless");
    }

    // IPv4 lines "iface destination flags metric mask"; IPv6 lines as the kernel writes them.
    void setRoutes(const std::string &ipv4Rows, const std::string &ipv6Table)
    {
        // The header row is always written first, so ipv4Rows holds data rows only.
        KestrovaTest::writeFile(proc() / "route",
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n" + ipv4Rows);
        KestrovaTest::writeFile(proc() / "ipv6_route", ipv6Table);
    }

    // One tab-separated row in the header's column order. Gateway, RefCnt, Use, MTU, Window and
    // IRTT are zero; destination, flags and mask are hex text passed through as given.
    static std::string ipv4(const std::string &iface, const std::string &destination, const std::string &flags,
        int metric, const std::string &mask)
    {
        return iface + "\t" + destination + "\t00000000\t" + flags + "\t0\t0\t" + std::to_string(metric) + "\t" + mask
            + "\t0\t0\t0\n";
    }
    // One ipv6_route line whose destination and source prefixes are all zeros with length 00, and
    // whose next hop is zeros. The metric and flags hex are taken as given, and the device name
    // comes last after padding.
    static std::string ipv6Default(const std::string &iface, const std::string &metricHex, const std::string &flags)
    {
        return std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 " + std::string(32, '0') + " " + metricHex
            + " 00000001 00000000 " + flags + "       " + iface + "\n";
    }

    KernelNetworkPathSource::Locations locations() const
    {
        return { QString::fromStdString(sys().string()), QString::fromStdString(proc().string()) };
    }
    NetworkPath read() const { return KernelNetworkPathSource::readPath(locations()); }

private:
    std::filesystem::path sys() const { return m_dir.path() / "sys"; }
    std::filesystem::path proc() const { return m_dir.path() / "proc"; }
    KestrovaTest::TempDir m_dir;
};

// Used both as the destination and as the mask of the default-route rows below.
const std::string anyV4 = "00000000";

} // namespace

// Table-driven. Each case lists the interfaces written to sysfs, the IPv4 rows, the IPv6 table and
// the expected path. In "lowest metric first", wwan0 has metric 50, eth0 100 and wlp2s0 600, so
// the expected order is cellular, wiredEthernet, wifi. The route through "../eth0" must not find
// eth0's folder, and the junk lines must be skipped without hiding the valid row after them.
TEST(KernelNetworkPath, ReadsDefaultRoutesAndInterfaceState)
{
    struct Case
    {
        const char *name;
        std::vector<FakeInterface> interfaces;
        std::string ipv4;
        std::string ipv6;
        NetworkPath expected;
    };
    // The all-defaults interface: up, carrier present, type 1, named eth0.
    const FakeInterface eth { "eth0" };
    const std::vector<Case> cases = {
        { "default route over an up Ethernet link", { eth }, FakeKernelTables::ipv4("eth0", anyV4, "0003", 0, anyV4),
            "", path(true, { NetworkInterfaceType::wiredEthernet }) },
        { "no default route", { eth }, FakeKernelTables::ipv4("eth0", "000200C0", "0001", 0, "00FFFFFF"), "",
            path(false, {}) },
        { "interface administratively down", { { "eth0", "0x1002" } },
            FakeKernelTables::ipv4("eth0", anyV4, "0003", 0, anyV4), "", path(false, {}) },
        { "link down", { { "eth0", "0x1003", "down" } }, FakeKernelTables::ipv4("eth0", anyV4, "0003", 0, anyV4), "",
            path(false, {}) },
        { "route not up", { eth }, FakeKernelTables::ipv4("eth0", anyV4, "0000", 0, anyV4), "", path(false, {}) },
        { "state unknown, carrier present", { { "tun0", "0x1091", "unknown", "65534", "1" } },
            FakeKernelTables::ipv4("tun0", anyV4, "0001", 0, anyV4), "", path(true, { NetworkInterfaceType::other }) },
        { "state unknown, no carrier", { { "tun0", "0x1091", "unknown", "65534", "0" } },
            FakeKernelTables::ipv4("tun0", anyV4, "0001", 0, anyV4), "", path(false, {}) },
        { "only the IPv6 reject route on loopback", { { "lo", "0x9", "unknown", "772" } }, "",
            FakeKernelTables::ipv6Default("lo", "ffffffff", "00200200"), path(false, {}) },
        { "IPv6 default over Wi-Fi", { { "wlan0", "0x1003", "up", "1", "1", "DEVTYPE=wlan\n" } }, "",
            FakeKernelTables::ipv6Default("wlan0", "00000400", "00450003"),
            path(true, { NetworkInterfaceType::wifi }) },
        { "lowest metric first",
            { eth, { "wwan0", "0x1091", "up", "519", "1", "DEVTYPE=wwan\n" },
                { "wlp2s0", "0x1003", "up", "1", "1", "", true } },
            FakeKernelTables::ipv4("eth0", anyV4, "0003", 100, anyV4)
                + FakeKernelTables::ipv4("wwan0", anyV4, "0003", 50, anyV4)
                + FakeKernelTables::ipv4("wlp2s0", anyV4, "0003", 600, anyV4),
            "",
            path(true,
                { NetworkInterfaceType::cellular, NetworkInterfaceType::wiredEthernet, NetworkInterfaceType::wifi }) },
        { "route through an interface sysfs does not list", {}, FakeKernelTables::ipv4("eth9", anyV4, "0003", 0, anyV4),
            "", path(false, {}) },
        { "interface name that is a path", { eth }, FakeKernelTables::ipv4("../eth0", anyV4, "0003", 0, anyV4), "",
            path(false, {}) },
        { "garbage lines", { eth }, "not a route\n\n" + FakeKernelTables::ipv4("eth0", anyV4, "0003", 0, anyV4),
            "junk\n", path(true, { NetworkInterfaceType::wiredEthernet }) },
    };
    // A fresh FakeKernelTables per case, so no interface or route from one case is seen by the
    // next.
    for (const Case &c : cases) {
        FakeKernelTables tables;
        for (const FakeInterface &i : c.interfaces)
            tables.addInterface(i);
        tables.setRoutes(c.ipv4, c.ipv6);
        const NetworkPath read = tables.read();
        // The case name is streamed so a failure says which row broke.
        EXPECT_EQ(read.satisfied, c.expected.satisfied) << c.name;
        EXPECT_EQ(read.availableInterfaces, c.expected.availableInterfaces) << c.name;
    }
}

// Folders that do not exist are not an error: the reading is simply unsatisfied with no
// interfaces.
TEST(KernelNetworkPath, MissingTablesReadAsNoPath)
{
    const NetworkPath read = KernelNetworkPathSource::readPath(
        { QStringLiteral("/nonexistent/sys"), QStringLiteral("/nonexistent/proc") });
    EXPECT_FALSE(read.satisfied);
    EXPECT_TRUE(read.availableInterfaces.empty());
}

// The kernel source polls the fake tables every 20 ms. The first reading changes only the type,
// since the monitor starts connected, so the test waits on connectionTypeChanged. It then takes
// eth0 down and empties the routes, and waits for the drop.
TEST(KernelNetworkPath, PollingReportsAChange)
{
    FakeKernelTables tables;
    tables.addInterface({ "eth0" });
    tables.setRoutes(FakeKernelTables::ipv4("eth0", anyV4, "0003", 0, anyV4), "");
    NetworkMonitor monitor(
        std::make_unique<KernelNetworkPathSource>(tables.locations(), std::chrono::milliseconds(20)));
    QSignalSpy typeSpy(&monitor, &NetworkMonitor::connectionTypeChanged);
    // wait() runs the event loop until the signal or 10 s, so queued readings from the polling
    // thread are processed.
    ASSERT_TRUE(typeSpy.wait(10000));
    EXPECT_TRUE(monitor.isConnected());
    EXPECT_EQ(monitor.connectionType(), NetworkInterfaceType::wiredEthernet);

    // Created only after the first reading, so it sees just the change from connected to
    // disconnected.
    QSignalSpy connectedSpy(&monitor, &NetworkMonitor::isConnectedChanged);
    tables.addInterface({ "eth0", "0x1002", "down" });
    tables.setRoutes("", "");
    ASSERT_TRUE(connectedSpy.wait(10000));
    EXPECT_FALSE(monitor.isConnected());
    EXPECT_FALSE(monitor.connectionType().has_value());
}
