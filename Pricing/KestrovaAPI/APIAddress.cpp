/*
 * Validates "host[:port]" settings and percent-encodes path and query pieces, so callers can
 * assemble https addresses whose target outside data cannot move. isValidHost splits off a
 * bracketed IPv6 literal or a port and checks each piece with the helpers above. https refuses a
 * host that fails that check and joins the parts as given, so the path must already be built from
 * encoded pieces.
 */
#include "KestrovaAPI/APIAddress.h"

#include <algorithm>
#include <charconv>

namespace KestrovaAPI {

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isValidPort(std::string_view text)
{
    // Allowing at most five digits keeps the value within int before from_chars; "65536" is parsed
    // and then refused by the range check, while "123456" is never parsed.
    if (text.empty() || text.size() > 5
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port >= 1 && port <= 65535;
}

bool isValidHostName(std::string_view name)
{
    return !name.empty() && name.front() != '-' && name.front() != '.'
        && std::all_of(name.begin(), name.end(), [](char c) { return isAsciiAlnum(c) || c == '-' || c == '.'; });
}

bool isValidIPv6Literal(std::string_view inner)
{
    return inner.find(':') != std::string_view::npos
        && std::all_of(inner.begin(), inner.end(), [](char c) { return isHexDigit(c) || c == ':' || c == '.'; });
}

} // namespace

bool APIAddress::isValidHost(std::string_view hostAndPort)
{
    std::string_view host = hostAndPort;
    std::string_view port;
    // A bracketed literal may carry a port only right after the closing bracket: "[::1]:8443"
    // passes, "[::1]x" fails.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !isValidPort(rest.substr(1))))
            return false;
        return isValidIPv6Literal(host.substr(1, close - 1));
    }
    // Outside brackets the first colon starts the port, so an unbracketed IPv6 address such as
    // "::1" fails because its port text is not all digits.
    if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
        if (!isValidPort(port))
            return false;
    }
    return isValidHostName(host);
}

std::optional<std::string> APIAddress::encodedPathSegment(std::string_view text)
{
    // "." and ".." are refused because encoding keeps dots, so they would pass through unchanged
    // as dot-segments.
    if (text.empty() || text == "." || text == "..")
        return std::nullopt;
    return percentEncoded(text);
}

std::string APIAddress::percentEncoded(std::string_view text, std::string_view alsoKept)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        if (isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'
            || alsoKept.find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            // The cast makes bytes above 0x7F index the table by their unsigned value: 0xC3 gives
            // "%C3".
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> APIAddress::https(std::string_view hostAndPort, std::string_view path)
{
    if (!isValidHost(hostAndPort))
        return std::nullopt;
    return "https://" + std::string(hostAndPort) + std::string(path);
}

} // namespace KestrovaAPI
