#pragma once

#include <KestrovaCore/Expected.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KestrovaNet {

// The project's one use of libcurl: a blocking HTTP(S) request over the easy
// interface, shared by the catalogue downloader (Ostrande) and the HTTP transport
// of the pricing module, through which the application's image and booklet
// requests go too. No Qt; nothing is logged.
//
// Contract:
// - Only http and https (or https alone, Request::httpsOnly), for the request and
//   every redirect: a redirect never leaves the allowed schemes, so an https-only
//   request is never downgraded to http.
// - Redirects are followed only when the request asks for it, at most
//   maxRedirects of them.
// - TLS peer and host verification is always on. When the environment variable
//   SSL_CERT_FILE is set, the file it names is the CA bundle (OpenSSL's
//   convention; tests trust a loopback server this way), else the system's.
// - Every request carries "User-Agent: Kestrova/<major>.<minor>" (the project's
//   version); a "User-Agent" header of the request replaces it.
// - Two time limits: `timeout` bounds the whole request, `idleTimeout` the
//   longest stretch in which no data arrives (a low-speed limit of one byte per
//   second over that many seconds). Either ends the call with timedOut.
// - `stop` is checked before the request and while it runs (libcurl's progress
//   callback, about once a second, also while no data arrives): a triggered
//   token ends the call with cancelled.
// - Any HTTP status is a response; an error means no usable HTTP answer.
// - Error texts never carry the URL or a header; `detail` may name the host.
//
// Threads: blocking; call from a worker thread, never from the GUI thread. Each
// call has its own easy handle, so calls may run on several threads at once.
// libcurl's global initialisation runs once, on the first call (or earlier in
// main()).
class Transfer
{
public:
    struct Request
    {
        // An upper-case token ("GET", "HEAD", "POST", ...). HEAD asks for no body;
        // GET and HEAD carry none.
        std::string method = "GET";
        // An absolute http or https address (https only when httpsOnly).
        std::string url;
        // Sent in this order as "name: value"; names are HTTP tokens, values hold
        // no CR, LF or NUL (such a request is refused before anything is sent).
        // A header named here replaces the one libcurl would send by itself.
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        bool httpsOnly = false;
        bool followRedirects = false;
        long maxRedirects = 5;
        std::chrono::milliseconds timeout { 0 }; // whole request; 0: no limit
        std::chrono::milliseconds connectTimeout { 0 }; // connection set-up; 0: libcurl's default
        std::chrono::seconds idleTimeout { 0 }; // longest wait for more data; 0: no limit
        std::uint64_t maxBodyBytes = 0; // larger bodies end the call with tooLarge; 0: no limit
    };

    struct Response
    {
        long statusCode = 0; // of the last answer (after redirects)
        // The header fields of the last answer, in order, names and values trimmed.
        std::vector<std::pair<std::string, std::string>> headers;

        // The first field of that name (ASCII case-insensitive).
        std::optional<std::string> header(std::string_view name) const;
    };

    struct Error
    {
        enum class Code {
            cancelled, // the stop token was triggered
            timedOut, // the whole-request or the idle limit passed
            cannotConnect, // host not found, connection refused or unreachable
            tlsFailure, // handshake failed or the certificate was not trusted
            invalidURL, // not an absolute address of an allowed scheme, or a redirect to another scheme
            invalidRequest, // a bad method, header name or value, or a body on GET/HEAD
            invalidResponse, // the answer is not HTTP
            tooLarge, // the body exceeded maxBodyBytes
            connectionLost, // the connection closed before the whole answer came
            sinkFailed, // the body sink refused a chunk
            other,
        };
        Code code = Code::other;
        std::string detail; // libcurl's message for this failure (may name the host, never the URL)
        std::string summary; // libcurl's generic text of its error code; empty for checks of ours
    };

    // Receives the body in pieces, in order; false ends the call with sinkFailed.
    using BodySink = std::function<bool(std::string_view chunk)>;

    // Performs the request; the body goes to `sink` (dropped when there is none).
    static KestrovaCore::Expected<Response, Error> perform(
        const Request &request, const BodySink &sink, std::stop_token stop = {});

    // The address to fetch for an image or booklet address taken from data or a
    // service: an absolute http or https address with a host and without user
    // information becomes the https address of the same host, port and path
    // ("http://a.example/x.png" -> "https://a.example/x.png"; an explicit port 80
    // of an http address is dropped). No value for anything else.
    static std::optional<std::string> httpsAddress(std::string_view url);
};

} // namespace KestrovaNet
