#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KestrovaAPI {

// The answer of a server: any status code (Transport does not judge it), the
// header fields of the final response in the order received (names as sent by
// the server, values trimmed) and the whole body.
struct HTTPResponse
{
    long statusCode = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header field with this name, compared without regard
    // to ASCII case; no value when there is none.
    std::optional<std::string> header(std::string_view name) const;
};

} // namespace KestrovaAPI
