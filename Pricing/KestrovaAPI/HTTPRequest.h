#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace KestrovaAPI {

// One HTTP request for Transport::perform, built completely by the caller.
//
// - method: an upper-case token ("GET", "HEAD", "POST", "PUT", "DELETE", ...).
//   GET and HEAD carry no body.
// - url: an absolute "http://" or "https://" address; any other scheme is refused.
// - httpsOnly: refuse http for the address and for every redirect.
// - headers: sent in this order as "name: value"; names are HTTP tokens, values must
//   not hold CR, LF or NUL (such a request is refused before anything is sent).
//   A header named here replaces the one libcurl would send by itself (e.g. "Accept").
// - body: the request body (POST, PUT, ...), sent as is.
// - timeout: the longest time the whole request may take, connection included.
// - idleTimeout: the longest wait for more data (0: only `timeout` applies).
// - followRedirects: follow at most a few redirects (to http/https only). A caller
//   that sends a secret in a header or the query leaves this off.
struct HTTPRequest
{
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds timeout { 60000 };
    std::chrono::seconds idleTimeout { 0 };
    bool httpsOnly = false;
    bool followRedirects = false;
};

} // namespace KestrovaAPI
