#pragma once

#include <string>

namespace KestrovaAPI {

// Why Transport::perform got no HTTP answer. `message` is a fixed English text for
// the code (for `other`, libcurl's generic text of its error code): it never
// carries the request's URL, a host name or a header value, so it may be logged
// or shown as is.
struct TransportError
{
    enum class Code {
        cancelled, // the stop token was triggered
        timedOut, // the request's timeout or its idle limit passed
        cannotConnect, // host not found, connection refused or unreachable
        tlsFailure, // handshake failed or the certificate was not trusted
        invalidURL, // not an absolute http(s) address, or a redirect to another scheme
        invalidRequest, // a bad method, header name or value (CR, LF, NUL), or a body on GET/HEAD
        invalidResponse, // the answer is not HTTP
        tooLarge, // the body exceeded the caller's limit
        connectionLost, // the connection closed before the whole answer came
        other,
    };

    Code code = Code::other;
    std::string message;

    static TransportError make(Code code);
};

} // namespace KestrovaAPI
