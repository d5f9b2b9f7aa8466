#pragma once

#include <QString>

#include <optional>

namespace Kestrova::WebAddress {

// The address to fetch for an image, cover or booklet address taken from data
// (the catalog, a service's answer): an absolute http or https address with a
// host and without user information, as https on the same host, port and path
// ("http://a.example/x.png" -> "https://a.example/x.png"; an explicit port 80 of
// an http address is dropped). No value for anything else. libcurl's own parser
// judges it, the one that fetches it (KestrovaNet::Transfer::httpsAddress).
std::optional<QString> httpsFetchAddress(const QString &text);

// "https://" + hostSetting + path when the setting is "host[:port]"
// (KestrovaCore::HostSetting::isValid); else no value. `path` starts with "/".
std::optional<QString> https(const QString &hostSetting, const QString &path);

// Whether a link taken from data may be opened in the user's browser or viewer: an absolute http or https
// address with a host (scheme compared case-insensitively). file:, javascript:, relative and other
// addresses are not links.
bool isWebLink(const QString &text);

// The address for a log line: the text as given, or, when it carries user
// information ("user:password@"), without it.
QString forLog(const QString &text);

} // namespace Kestrova::WebAddress
