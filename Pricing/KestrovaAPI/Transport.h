#pragma once

#include "KestrovaAPI/HTTPRequest.h"
#include "KestrovaAPI/HTTPResponse.h"
#include "KestrovaAPI/TransportError.h"

#include <KestrovaCore/Expected.h>

#include <cstddef>
#include <stop_token>

namespace KestrovaAPI {

// The HTTP(S) transport of the pricing module, through which the application's
// image and booklet requests go too: an HTTPRequest over the project's one
// libcurl layer (KestrovaNet::Transfer), its body collected in memory. Blocking:
// call it from a worker thread, never from the GUI thread. Safe to call from
// several threads at once (each call has its own handle).
//
// Contract:
// - Only http and https (https alone when the request says httpsOnly), for the
//   request and for every redirect.
// - Redirects are followed only when the request asks for it, at most
//   maxRedirects of them; otherwise a 3xx answer is returned like any other.
// - TLS peer and host verification is always on. When the environment variable
//   SSL_CERT_FILE is set, the file it names is the CA bundle (OpenSSL's
//   convention; tests trust a loopback server this way), else the system's.
// - Every request carries "User-Agent: Kestrova/<major>.<minor>" unless it names
//   a User-Agent of its own.
// - Any HTTP status is a response; no answer, or one that is not HTTP, is an error.
// - `stop` is checked before the request and while it runs (libcurl's progress
//   callback, at least about once a second): a triggered token ends the call
//   with TransportError::Code::cancelled.
// - A body larger than maxBodyBytes ends the call with tooLarge.
// - Nothing is logged, and no error text carries the URL or a header.
class Transport
{
public:
    static constexpr std::size_t defaultMaxBodyBytes = 32 * 1024 * 1024;
    static constexpr long maxRedirects = 5;

    static KestrovaCore::Expected<HTTPResponse, TransportError> perform(
        const HTTPRequest &request, std::stop_token stop = {}, std::size_t maxBodyBytes = defaultMaxBodyBytes);
};

} // namespace KestrovaAPI
