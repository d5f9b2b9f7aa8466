/*
 * Turns QNetworkInformation's reachability and transport medium into NetworkPath readings.
 * create() loads the platform's default backend when no instance exists yet, and refuses one that
 * cannot report reachability. start() stores the delivery function, connects both change signals
 * through the m_connections context object and delivers the current state at once. Each signal,
 * like that first call, goes through deliverCurrent(), which reads both values afresh, so a change
 * to either gives a full reading. Destroying the source destroys the context object, which cuts
 * both connections.
 */
#include "QtNetworkPathSource.h"

#include <QNetworkInformation>

namespace Kestrova {

namespace {

// Bluetooth has no kind of its own and counts as other. An unknown medium gives an empty list,
// which leaves the monitor with no connection type.
std::vector<NetworkInterfaceType> interfacesFor(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return { NetworkInterfaceType::wiredEthernet };
    case QNetworkInformation::TransportMedium::WiFi:
        return { NetworkInterfaceType::wifi };
    case QNetworkInformation::TransportMedium::Cellular:
        return { NetworkInterfaceType::cellular };
    case QNetworkInformation::TransportMedium::Bluetooth:
        return { NetworkInterfaceType::other };
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return {};
}

} // namespace

QtNetworkPathSource::QtNetworkPathSource()
    : m_connections(std::make_unique<QObject>())
{
}

QtNetworkPathSource::~QtNetworkPathSource() = default;

std::unique_ptr<QtNetworkPathSource> QtNetworkPathSource::create()
{
    // The default backend only: where it does not load (no NetworkManager),
    // the others that do load were seen to give a first reading but never a
    // change.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return nullptr;
    const QNetworkInformation *information = QNetworkInformation::instance();
    // Loading can succeed for a backend that does not track reachability; that also gives no
    // source.
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return nullptr;
    return std::unique_ptr<QtNetworkPathSource>(new QtNetworkPathSource);
}

void QtNetworkPathSource::start(Deliver deliver)
{
    m_deliver = std::move(deliver);
    QNetworkInformation *information = QNetworkInformation::instance();
    QObject::connect(
        information, &QNetworkInformation::reachabilityChanged, m_connections.get(), [this] { deliverCurrent(); });
    QObject::connect(
        information, &QNetworkInformation::transportMediumChanged, m_connections.get(), [this] { deliverCurrent(); });
    deliverCurrent();
}

QString QtNetworkPathSource::name() const
{
    const QNetworkInformation *information = QNetworkInformation::instance();
    return information ? information->backendName() : QString();
}

void QtNetworkPathSource::deliverCurrent()
{
    const QNetworkInformation *information = QNetworkInformation::instance();
    // An unknown reachability delivers nothing, so the monitor keeps its previous values. Local
    // and Site reachability count as not satisfied, because only Online passes the next test.
    if (!information || information->reachability() == QNetworkInformation::Reachability::Unknown)
        return;
    NetworkPath path;
    path.satisfied = information->reachability() == QNetworkInformation::Reachability::Online;
    path.availableInterfaces = interfacesFor(information->transportMedium());
    m_deliver(path);
}

} // namespace Kestrova
