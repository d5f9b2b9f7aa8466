#pragma once

// The module's transfers over the project's libcurl layer (KestrovaNet::Transfer):
// a blocking HTTPS request, HEAD or a GET whose body goes to an open file. https
// only, redirects included; TLS is always verified, against the file named by
// SSL_CERT_FILE when that is set, else against the system's trust store; the
// request carries the project's User-Agent. Calls may run on several threads at
// once.

#include "Ostrande/Result.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <stop_token>
#include <string>

namespace Ostrande::CurlTransfer {

struct Response
{
    long status = 0; // of the last response (after redirects)
    std::optional<std::string> lastModified; // its "Last-Modified" header, trimmed
};

struct Request
{
    std::string url;
    std::FILE *body = nullptr; // GET into this file; nullptr: HEAD
    std::chrono::milliseconds timeout { 0 }; // whole request (0: none)
    std::chrono::seconds idleTimeout { 0 }; // longest wait without data, and for the connection (0: none)
    std::string table; // names the dump in error texts
};

// Transport failures, an answer that is not HTTP and a redirect to http are
// transferFailed (with libcurl's message, never the address); a stop request
// ends the transfer with Error::cancelled; a failed write to `body` is a
// fileError.
Result<Response> perform(const Request &request, std::stop_token stop);

} // namespace Ostrande::CurlTransfer
