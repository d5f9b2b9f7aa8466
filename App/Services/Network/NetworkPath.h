#pragma once

#include <vector>

namespace Kestrova {

// Kinds of network interface that the network monitor tells apart.
enum class NetworkInterfaceType {
    other,
    wifi,
    cellular,
    wiredEthernet,
    loopback,
};

// One reading of the machine's network state: whether a usable path to the
// outside exists, and the kinds of the interfaces it can use, preferred first.
struct NetworkPath
{
    bool satisfied = false;
    std::vector<NetworkInterfaceType> availableInterfaces;

    bool operator==(const NetworkPath &) const = default;
};

} // namespace Kestrova
