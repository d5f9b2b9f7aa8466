/*
 * Sends one HTTPRequest through KestrovaNet::Transfer. perform copies the request's fields into a
 * transfer request and appends each received chunk to the response body. On success it adds the
 * status and headers; on failure it returns a TransportError. codeFor maps the network layer's
 * error code to a TransportError code, and errorFor picks the message: the fixed text for the
 * code, or the layer's summary when the code is unmatched.
 */
#include "KestrovaAPI/Transport.h"

#include <KestrovaNet/Transfer.h>

#include <algorithm>

namespace KestrovaAPI {

namespace {

using Code = TransportError::Code;
using NetCode = KestrovaNet::Transfer::Error::Code;
using KestrovaCore::unexpected;

Code codeFor(NetCode code)
{
    // Each network code maps to the transport code of the same name; sinkFailed and other both
    // become Code::other.
    switch (code) {
    case NetCode::cancelled:
        return Code::cancelled;
    case NetCode::timedOut:
        return Code::timedOut;
    case NetCode::cannotConnect:
        return Code::cannotConnect;
    case NetCode::tlsFailure:
        return Code::tlsFailure;
    case NetCode::invalidURL:
        return Code::invalidURL;
    case NetCode::invalidRequest:
        return Code::invalidRequest;
    case NetCode::invalidResponse:
        return Code::invalidResponse;
    case NetCode::tooLarge:
        return Code::tooLarge;
    case NetCode::connectionLost:
        return Code::connectionLost;
    case NetCode::sinkFailed:
    case NetCode::other:
        break;
    }
    return Code::other;
}

TransportError errorFor(const KestrovaNet::Transfer::Error &error)
{
    const Code code = codeFor(error.code);
    // Every matched code takes the fixed text from make. Code::other also does when the summary is
    // empty, which gives "The request failed.".
    if (code != Code::other || error.summary.empty())
        return TransportError::make(code);
    // libcurl's text for a code is generic and never holds the URL.
    return TransportError { Code::other, "The request failed: " + error.summary };
}

} // namespace

KestrovaCore::Expected<HTTPResponse, TransportError> Transport::perform(
    const HTTPRequest &request, std::stop_token stop, std::size_t maxBodyBytes)
{
    KestrovaNet::Transfer::Request transfer;
    transfer.method = request.method;
    transfer.url = request.url;
    transfer.headers = request.headers;
    transfer.body = request.body;
    transfer.httpsOnly = request.httpsOnly;
    transfer.followRedirects = request.followRedirects;
    // The redirect limit is the class constant, not something the request chooses.
    transfer.maxRedirects = maxRedirects;
    // A zero or negative request timeout is raised to 1 ms before it reaches the transfer.
    transfer.timeout = std::max(request.timeout, std::chrono::milliseconds(1));
    transfer.idleTimeout = request.idleTimeout;
    transfer.maxBodyBytes = maxBodyBytes;

    HTTPResponse response;
    const auto answer = KestrovaNet::Transfer::perform(
        transfer,
        [&response](std::string_view chunk) {
            // Chunks are appended in arrival order; returning true lets the transfer go on.
            response.body.append(chunk);
            return true;
        },
        stop);
    // On failure, whatever part of the body has arrived is dropped with `response`.
    if (!answer)
        return unexpected(errorFor(answer.error()));
    // The status and headers are filled in only after a successful transfer, so an error never
    // yields a half-filled response.
    response.statusCode = answer->statusCode;
    response.headers = answer->headers;
    return response;
}

} // namespace KestrovaAPI
