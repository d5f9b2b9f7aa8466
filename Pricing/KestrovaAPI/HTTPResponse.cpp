#include "KestrovaAPI/HTTPResponse.h"

#include <algorithm>

namespace KestrovaAPI {

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace

std::optional<std::string> HTTPResponse::header(std::string_view name) const
{
    for (const auto &[key, value] : headers) {
        if (equalsIgnoringAsciiCase(key, name))
            return value;
    }
    return std::nullopt;
}

} // namespace KestrovaAPI
