/*
 * Turns readings from a NetworkPathSource into a QObject's isConnected and connectionType values.
 * makeSource picks the Qt-backed source when the backend is automatic and that source can be
 * created, else the kernel one. The source calls its callback on its own thread, and each reading
 * is posted to the monitor's thread and applied there. A signal is emitted only for a value that
 * changed.
 */
#include "NetworkMonitor.h"

#include "KernelNetworkPathSource.h"
#include "QtNetworkPathSource.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Kestrova {

namespace {

std::unique_ptr<NetworkPathSource> makeSource(NetworkMonitor::Backend backend)
{
    if (backend == NetworkMonitor::Backend::automatic) {
        // create may return null, and then the kernel source is used.
        if (auto qtSource = QtNetworkPathSource::create())
            return qtSource;
    }
    return std::make_unique<KernelNetworkPathSource>();
}

} // namespace

NetworkMonitor::NetworkMonitor(Backend backend, QObject *parent)
    : NetworkMonitor(makeSource(backend), parent)
{
}

NetworkMonitor::NetworkMonitor(std::unique_ptr<NetworkPathSource> source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    startSource();
}

NetworkMonitor::~NetworkMonitor()
{
    // Stops the source's thread before the object goes; readings it posted
    // and that were not delivered yet are removed with the object.
    m_source.reset();
}

QString NetworkMonitor::backendName() const
{
    return m_source ? m_source->name() : QString();
}

void NetworkMonitor::startSource()
{
    if (!m_source)
        return;
    m_source->start([this](const NetworkPath &path) {
        // The path is captured by value and applied through a queued call, so apply runs on the
        // monitor's thread after the source's callback has returned.
        QMetaObject::invokeMethod(
            this, [this, path] { apply(path); }, Qt::QueuedConnection);
    });
}

void NetworkMonitor::apply(const NetworkPath &path)
{
    if (path.satisfied != m_isConnected) {
        m_isConnected = path.satisfied;
        emit isConnectedChanged(m_isConnected);
    }
    // The first interface gives the type; for the kernel source that is the lowest-metric route's
    // interface, and an empty list gives no value.
    std::optional<NetworkInterfaceType> type;
    if (!path.availableInterfaces.empty())
        type = path.availableInterfaces.front();
    if (type != m_connectionType) {
        m_connectionType = type;
        emit connectionTypeChanged();
    }
}

} // namespace Kestrova
