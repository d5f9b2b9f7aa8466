#pragma once

#include "NetworkPath.h"

#include <QObject>

#include <memory>
#include <optional>

namespace Kestrova {

class NetworkPathSource;

// Whether the machine has a usable network path, and over which kind of
// interface. Starts out assuming a connection (isConnected true, no type) until
// the first reading says otherwise.
//
// Readings come from a NetworkPathSource on its own thread; each one is posted
// to this object's thread (the GUI thread), where the two values are written
// and their signals emitted only when a value changed. Readings still queued
// when the monitor is destroyed are dropped with it.
class NetworkMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(
        std::optional<Kestrova::NetworkInterfaceType> connectionType READ connectionType NOTIFY connectionTypeChanged)

public:
    enum class Backend {
        automatic, // QNetworkInformation when its default backend loads, else the kernel's tables
        kernel,
    };

    // The application object makes the one monitor, on the GUI thread.
    explicit NetworkMonitor(Backend backend = Backend::automatic, QObject *parent = nullptr);
    // Takes ownership of `source` and starts it.
    explicit NetworkMonitor(std::unique_ptr<NetworkPathSource> source, QObject *parent = nullptr);
    ~NetworkMonitor() override;

    bool isConnected() const { return m_isConnected; }
    // The kind of the first interface the current path can use; none before
    // the first reading and when the path lists no interface.
    std::optional<NetworkInterfaceType> connectionType() const { return m_connectionType; }
    // "kernel" or the QNetworkInformation backend's name.
    QString backendName() const;

signals:
    void isConnectedChanged(bool isConnected);
    void connectionTypeChanged();

private:
    void startSource();
    void apply(const NetworkPath &path);

    bool m_isConnected = true;
    std::optional<NetworkInterfaceType> m_connectionType;
    std::unique_ptr<NetworkPathSource> m_source;
};

} // namespace Kestrova
