#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KestrovaAPI {

// Builds the "https://" addresses of the outside services from a host setting and
// path parts, so that neither a setting nor a value from outside can change what
// the address points at.
class APIAddress
{
public:
    // "host" or "host:port": a DNS name or IPv4 address (letters, digits, '-', '.'),
    // or a bracketed IPv6 address; port 1...65535. Nothing else (no scheme, path,
    // user info, query or blanks).
    static bool isValidHost(std::string_view hostAndPort);

    // One path segment with every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded.
    // No value for an empty text, "." and "..", which cannot name a resource.
    static std::optional<std::string> encodedPathSegment(std::string_view text);

    // One query name or value: every byte outside A-Z a-z 0-9 - . _ ~ and the
    // characters of `alsoKept` percent-encoded with upper-case hex digits ("a b"
    // gives "a%20b", "{" gives "%7B"). Never keep "&", "=", "+", "#" or "%" here.
    static std::string percentEncoded(std::string_view text, std::string_view alsoKept = {});

    // "https://" + host + path; no value when the host is not valid. `path` starts
    // with "/" and is used as given (encode its variable parts first).
    static std::optional<std::string> https(std::string_view hostAndPort, std::string_view path);
};

} // namespace KestrovaAPI
