#include "KestrovaCore/HostSetting.h"

#include <algorithm>
#include <cstddef>

namespace KestrovaCore::HostSetting {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// 1 to 5 digits, 1...65535.
bool isValidPort(std::string_view text)
{
    if (!allDigits(text) || text.size() > 5)
        return false;
    long value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value >= 1 && value <= 65535;
}

// Four decimal parts 0...255, no leading zeros.
bool isIPv4(std::string_view text)
{
    int parts = 0;
    while (true) {
        const auto dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (!allDigits(part) || part.size() > 3 || (part.size() > 1 && part.front() == '0'))
            return false;
        int value = 0;
        for (const char c : part)
            value = value * 10 + (c - '0');
        if (value > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return parts == 4;
}

bool isLabel(std::string_view label)
{
    return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-'
        && std::all_of(label.begin(), label.end(), [](char c) { return isLetter(c) || isDigit(c) || c == '-'; });
}

bool isDNSNameOrIPv4(std::string_view name)
{
    if (name.empty() || name.size() > 253)
        return false;
    const auto lastDot = name.rfind('.');
    const std::string_view lastLabel = lastDot == std::string_view::npos ? name : name.substr(lastDot + 1);
    if (allDigits(lastLabel))
        return isIPv4(name);
    std::string_view rest = name;
    while (true) {
        const auto dot = rest.find('.');
        if (!isLabel(rest.substr(0, dot)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        rest.remove_prefix(dot + 1);
    }
}

// RFC 4291 section 2.2 text forms: eight groups of 1 to 4 hex digits, one "::"
// standing for one or more zero groups, and an optional IPv4 address in place of
// the last two groups.
bool isIPv6(std::string_view text)
{
    const auto gap = text.find("::");
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
        return false;
    // The groups of one side of the gap (or of the whole text without a gap).
    const auto countGroups = [](std::string_view side, bool mayEndInIPv4, int &groups) {
        if (side.empty())
            return true;
        while (true) {
            const auto colon = side.find(':');
            const std::string_view group = side.substr(0, colon);
            if (colon == std::string_view::npos && mayEndInIPv4 && group.find('.') != std::string_view::npos) {
                if (!isIPv4(group))
                    return false;
                groups += 2;
                return true;
            }
            if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), isHexDigit))
                return false;
            ++groups;
            if (colon == std::string_view::npos)
                return true;
            side.remove_prefix(colon + 1);
        }
    };
    int groups = 0;
    if (gap == std::string_view::npos)
        return countGroups(text, true, groups) && groups == 8;
    if (!countGroups(text.substr(0, gap), false, groups) || !countGroups(text.substr(gap + 2), true, groups))
        return false;
    return groups <= 7;
}

} // namespace

bool isValid(std::string_view hostAndPort)
{
    std::string_view host = hostAndPort;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !isValidPort(rest.substr(1))))
            return false;
        return isIPv6(host.substr(1, close - 1));
    }
    if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        if (!isValidPort(host.substr(colon + 1)))
            return false;
        host = host.substr(0, colon);
    }
    return isDNSNameOrIPv4(host);
}

std::optional<std::string> httpsURL(std::string_view hostAndPort, std::string_view path)
{
    if (!isValid(hostAndPort))
        return std::nullopt;
    std::string url = "https://";
    url.append(hostAndPort);
    url.append(path);
    return url;
}

} // namespace KestrovaCore::HostSetting
