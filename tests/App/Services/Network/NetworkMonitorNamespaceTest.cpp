// The kernel layer of the network monitor in a network namespace of its own:
// a veth link with a default route, taken down while a monitor runs inside the
// namespace. Needs root (`ip netns add`); skips with a message where network
// namespaces cannot be made. No traffic is sent.
#include "Services/Network/KernelNetworkPathSource.h"
#include "Services/Network/NetworkMonitor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using Kestrova::KernelNetworkPathSource;
using Kestrova::NetworkInterfaceType;
using Kestrova::NetworkMonitor;

namespace {

const char *typeName(const std::optional<NetworkInterfaceType> &type)
{
    if (!type)
        return "none";
    switch (*type) {
    case NetworkInterfaceType::wiredEthernet:
        return "wiredEthernet";
    case NetworkInterfaceType::wifi:
        return "wifi";
    case NetworkInterfaceType::cellular:
        return "cellular";
    case NetworkInterfaceType::loopback:
        return "loopback";
    case NetworkInterfaceType::other:
        return "other";
    }
    return "?";
}

struct CommandResult
{
    bool ok = false;
    QString output;
};

CommandResult run(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"), arguments);
    const bool finished = process.waitForFinished(20000);
    CommandResult result;
    result.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    result.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

// A network namespace with the veth pair v0/v1 (both ends inside) and a
// default route over v0; removed with everything in it when the object goes.
class TestNamespace
{
public:
    TestNamespace()
        : m_name(QStringLiteral("kestrova-netmon-%1").arg(::getpid()))
    {
        run({ QStringLiteral("netns"), QStringLiteral("del"), m_name }); // a leftover of a crashed run
        const CommandResult added = run({ QStringLiteral("netns"), QStringLiteral("add"), m_name });
        if (!added.ok) {
            m_error = QStringLiteral("ip netns add failed: ") + added.output;
            return;
        }
        m_created = true;
        for (const QString &command :
            { QStringLiteral("link add v0 type veth peer name v1"), QStringLiteral("link set v0 up"),
                QStringLiteral("link set v1 up"), QStringLiteral("route add default dev v0") }) {
            const CommandResult result = inside(command);
            if (!result.ok) {
                m_error = QStringLiteral("ip -n %1 %2 failed: %3").arg(m_name, command, result.output);
                return;
            }
        }
    }
    ~TestNamespace()
    {
        if (m_created)
            run({ QStringLiteral("netns"), QStringLiteral("del"), m_name });
    }

    const QString &name() const { return m_name; }
    const QString &error() const { return m_error; }
    CommandResult inside(const QString &command)
    {
        return run(QStringList { QStringLiteral("-n"), m_name } + command.split(QLatin1Char(' ')));
    }

private:
    QString m_name;
    QString m_error;
    bool m_created = false;
};

// Reads the child's stdout until a line starting with `prefix` arrives.
bool waitForLine(QProcess &child, const QByteArray &prefix, QByteArray &transcript, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine();
            transcript += line;
            if (line.startsWith(prefix))
                return true;
        }
        if (child.state() == QProcess::NotRunning)
            return false;
        child.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

} // namespace

TEST(NetworkMonitorNamespace, ReportsALinkGoingDown)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "network namespaces need root (ip netns add); not run";
    TestNamespace ns;
    if (!ns.error().isEmpty())
        GTEST_SKIP() << "network namespaces are not allowed here: " << ns.error().toStdString();

    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral("ip"),
        { QStringLiteral("netns"), QStringLiteral("exec"), ns.name(), QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=NetworkMonitorNamespace.DISABLED_Child") });
    ASSERT_TRUE(child.waitForStarted(20000));
    QByteArray transcript;
    ASSERT_TRUE(waitForLine(child, "netmon: connected=1 type=wiredEthernet", transcript, 30000))
        << transcript.toStdString() << child.readAllStandardError().toStdString();

    ASSERT_TRUE(ns.inside(QStringLiteral("link set v0 down")).ok);
    // The child reads its tables only every minute on its own, so a report in
    // time comes from the kernel's change notification.
    EXPECT_TRUE(waitForLine(child, "netmon: connected=0 type=none", transcript, 30000))
        << transcript.toStdString() << child.readAllStandardError().toStdString();

    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    EXPECT_EQ(child.exitCode(), 0) << transcript.toStdString();
}

// Runs only inside the namespace, started by the test above: prints each
// state the monitor publishes and ends once it reports no connection.
TEST(NetworkMonitorNamespace, DISABLED_Child)
{
    NetworkMonitor monitor(
        std::make_unique<KernelNetworkPathSource>(KernelNetworkPathSource::Locations(), std::chrono::minutes(1)));
    QEventLoop loop;
    const auto print = [&] {
        std::printf(
            "netmon: connected=%d type=%s\n", monitor.isConnected() ? 1 : 0, typeName(monitor.connectionType()));
        std::fflush(stdout);
        if (!monitor.isConnected())
            loop.quit();
    };
    QObject::connect(&monitor, &NetworkMonitor::isConnectedChanged, &loop, print);
    QObject::connect(&monitor, &NetworkMonitor::connectionTypeChanged, &loop, print);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(monitor.isConnected());
}
