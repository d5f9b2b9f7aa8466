#pragma once

#include "NetworkPathSource.h"

#include <QObject>

#include <memory>

namespace Kestrova {

// The network path as QNetworkInformation reports it. Only "online" counts as
// a satisfied path; an unknown reachability is no reading at all. The
// interface kind comes from the transport medium when the backend knows it.
// Lives and delivers on the GUI thread.
class QtNetworkPathSource : public NetworkPathSource
{
public:
    // A source when the platform's default backend loads and reports
    // reachability; none otherwise.
    static std::unique_ptr<QtNetworkPathSource> create();
    ~QtNetworkPathSource() override;

    void start(Deliver deliver) override;
    QString name() const override;

private:
    QtNetworkPathSource();
    void deliverCurrent();

    std::unique_ptr<QObject> m_connections;
    Deliver m_deliver;
};

} // namespace Kestrova
