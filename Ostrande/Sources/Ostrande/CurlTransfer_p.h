#pragma once

// The module's one use of libcurl: a blocking HTTPS request, HEAD or a GET whose
// body goes to an open file. https only, redirects included; TLS is always
// verified, against the file named by SSL_CERT_FILE when that is set, else
// against the system's trust store. Each call uses its own easy handle, so
// calls may run on several threads at once.

#include "Ostrande/Result.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <stop_token>
#include <string>

namespace Ostrande::CurlTransfer {

struct Response
{
    long status = 0; // of the last response (after redirects); 0 when not HTTP
    std::optional<std::string> lastModified; // its "Last-Modified" header, trimmed
};

struct Request
{
    std::string url;
    std::FILE *body = nullptr; // GET into this file; nullptr: HEAD
    std::chrono::milliseconds timeout { 0 }; // whole request (0: none)
    std::chrono::seconds idleTimeout { 0 }; // longest wait without data (0: none)
    std::string table; // names the dump in error texts
};

// Transport failures are transferFailed (with libcurl's message, never the
// address); a stop request ends the transfer with Error::cancelled; a failed
// write to `body` is a fileError.
Result<Response> perform(const Request &request, std::stop_token stop);

} // namespace Ostrande::CurlTransfer
