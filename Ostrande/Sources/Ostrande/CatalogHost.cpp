#include "Ostrande/CatalogHost.h"

#include <algorithm>
#include <charconv>

namespace Ostrande::CatalogHost {

namespace {

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool isIPv6Char(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

bool isValidPort(std::string_view port)
{
    if (port.empty() || port.size() > 5
        || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int value = 0;
    std::from_chars(port.data(), port.data() + port.size(), value);
    return value >= 1 && value <= 65535;
}

} // namespace

bool isValid(std::string_view host)
{
    std::string_view name = host;
    std::string_view port;
    bool bracketed = false;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = host.substr(1, close - 1);
        bracketed = true;
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            port = rest.substr(1);
            if (!isValidPort(port))
                return false;
        }
    } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        if (!isValidPort(host.substr(colon + 1)))
            return false;
    }
    if (name.empty())
        return false;
    if (bracketed)
        return std::all_of(name.begin(), name.end(), isIPv6Char);
    return std::all_of(name.begin(), name.end(), isNameChar) && name.front() != '-' && name.front() != '.';
}

std::string dumpBaseAddress(std::string_view host)
{
    return "https://" + std::string(host) + "/media/downloads/";
}

std::string partImageURLPrefix(std::string_view host)
{
    return "https://" + std::string(host) + "/media/parts/";
}

} // namespace Ostrande::CatalogHost
