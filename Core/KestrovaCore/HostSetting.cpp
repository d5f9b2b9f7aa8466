#include "KestrovaCore/HostSetting.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// A label that curl or the resolver (inet_aton) reads as a number of an IPv4
// address: all decimal digits (octal with a leading "0"), or "0x" / "0X"
// followed by hexadecimal digits.
bool isNumberLabel(std::string_view label)
{
    if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X'))
        return std::all_of(label.begin() + 2, label.end(), isHexDigit);
    return allDigits(label);
}

bool isDNSNameOrIPv4(std::string_view name)
{
    if (name.empty() || name.size() > 253)
        return false;
    // A name that ends in a number is read as an address ("0x7f000001",
    // "0x7f.1", "127.1"): only the dotted-decimal form is one.
    const auto lastDot = name.rfind('.');
    const std::string_view lastLabel = lastDot == std::string_view::npos ? name : name.substr(lastDot + 1);
    if (isNumberLabel(lastLabel))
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

using IPv6Groups = std::array<std::uint16_t, 8>;

// The groups of one side of "::" (or of a text without it): 1 to 4 hex digits
// each, the last two optionally written as an IPv4 address.
bool readGroups(std::string_view side, bool mayEndInIPv4, std::vector<std::uint16_t> &groups)
{
    if (side.empty())
        return true;
    while (true) {
        const auto colon = side.find(':');
        const std::string_view group = side.substr(0, colon);
        if (colon == std::string_view::npos && mayEndInIPv4 && group.find('.') != std::string_view::npos) {
            if (!isIPv4(group))
                return false;
            std::uint32_t address = 0;
            for (std::string_view rest = group;;) {
                const auto dot = rest.find('.');
                std::uint32_t part = 0;
                for (const char c : rest.substr(0, dot))
                    part = part * 10 + static_cast<std::uint32_t>(c - '0');
                address = address << 8 | part;
                if (dot == std::string_view::npos)
                    break;
                rest.remove_prefix(dot + 1);
            }
            groups.push_back(static_cast<std::uint16_t>(address >> 16));
            groups.push_back(static_cast<std::uint16_t>(address & 0xffff));
            return true;
        }
        if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), isHexDigit))
            return false;
        std::uint16_t value = 0;
        for (const char c : group)
            value = static_cast<std::uint16_t>(value * 16 + (isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10));
        groups.push_back(value);
        if (colon == std::string_view::npos)
            return true;
        side.remove_prefix(colon + 1);
    }
}

// RFC 4291 section 2.2 text forms: eight groups of 1 to 4 hex digits, one "::"
// standing for one or more zero groups, and an optional IPv4 address in place of
// the last two groups.
std::optional<IPv6Groups> parseIPv6(std::string_view text)
{
    const auto gap = text.find("::");
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
        return std::nullopt;
    std::vector<std::uint16_t> head;
    std::vector<std::uint16_t> tail;
    if (gap == std::string_view::npos) {
        if (!readGroups(text, true, head) || head.size() != 8)
            return std::nullopt;
    } else if (!readGroups(text.substr(0, gap), false, head) || !readGroups(text.substr(gap + 2), true, tail)
        || head.size() + tail.size() > 7) {
        return std::nullopt;
    }
    IPv6Groups groups {};
    std::copy(head.begin(), head.end(), groups.begin());
    std::copy(tail.begin(), tail.end(), groups.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return groups;
}

// The RFC 5952 text of an address: lower-case hex without leading zeros, the
// first longest run of two or more zero groups written "::", and an IPv4-mapped
// address (::ffff:0:0/96) in its dotted form ("::ffff:192.0.2.1").
std::string canonicalIPv6(const IPv6Groups &groups)
{
    const auto hex = [](std::uint16_t value) {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        do {
            text.insert(text.begin(), digits[value % 16]);
            value /= 16;
        } while (value != 0);
        return text;
    };
    if (std::all_of(groups.begin(), groups.begin() + 5, [](std::uint16_t g) { return g == 0; })
        && groups[5] == 0xffff) {
        return "::ffff:" + std::to_string(groups[6] >> 8) + "." + std::to_string(groups[6] & 0xff) + "."
            + std::to_string(groups[7] >> 8) + "." + std::to_string(groups[7] & 0xff);
    }
    std::size_t bestStart = groups.size();
    std::size_t bestLength = 1; // a single zero group is never shortened
    for (std::size_t i = 0; i < groups.size();) {
        std::size_t length = 0;
        while (i + length < groups.size() && groups[i + length] == 0)
            ++length;
        if (length > bestLength) {
            bestStart = i;
            bestLength = length;
        }
        i += length == 0 ? 1 : length;
    }
    std::string text;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i == bestStart) {
            text += "::";
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':')
            text += ':';
        text += hex(groups[i]);
    }
    return text;
}

// An IPv6 address in the one text form that curl sends and the OAuth signer
// signs alike: its RFC 5952 form.
bool isCanonicalIPv6(std::string_view text)
{
    const auto groups = parseIPv6(text);
    return groups && canonicalIPv6(*groups) == text;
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
        return isCanonicalIPv6(host.substr(1, close - 1));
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
