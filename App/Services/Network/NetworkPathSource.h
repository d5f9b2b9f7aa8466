#pragma once

#include "NetworkPath.h"

#include <QString>
#include <functional>

namespace Kestrova {

// Something that watches the machine's network state and reports it: the
// current path once monitoring starts, then again after each change (a source
// may repeat an unchanged path). The delivery function may be called from any
// thread, one call at a time. Destroying the source stops it; no delivery
// happens after its destructor has returned.
class NetworkPathSource
{
public:
    using Deliver = std::function<void(const NetworkPath &)>;

    virtual ~NetworkPathSource() = default;
    virtual void start(Deliver deliver) = 0;
    virtual QString name() const = 0;
};

} // namespace Kestrova
