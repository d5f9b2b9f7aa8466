/*
 * Finds a header field by name without regard to ASCII case. The same lookup serves the response
 * accessor and the request preparation in HTTPClient.
 */
#include "KestrovaAPI/HTTPResponse.h"

#include "KestrovaAPI/HeaderFields_p.h"

#include <algorithm>

namespace KestrovaAPI {

namespace {

char asciiLower(char c)
{
    // Only A-Z are changed, whatever the locale.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Equal length is checked first, so std::equal never reads past the end of b.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace

std::optional<std::string> findHeaderField(
    const std::vector<std::pair<std::string, std::string>> &fields, std::string_view name)
{
    // The first match wins, so for repeated fields such as two "Set-Cookie" lines only the first
    // value is returned.
    for (const auto &[key, value] : fields) {
        if (equalsIgnoringAsciiCase(key, name))
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> HTTPResponse::header(std::string_view name) const
{
    return findHeaderField(headers, name);
}

} // namespace KestrovaAPI
