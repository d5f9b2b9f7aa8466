/*
 * Builds TransportError values. make pairs a code with the fixed English text that describe
 * chooses for it, so the message depends only on the code and never on the request. A code that
 * describe does not match, Code::other included, gets the general text.
 */
#include "KestrovaAPI/TransportError.h"

namespace KestrovaAPI {

namespace {

const char *describe(TransportError::Code code)
{
    // Every code except Code::other returns its own text; other breaks out to the general text
    // below, as would any value outside the enumeration.
    switch (code) {
    case TransportError::Code::cancelled:
        return "The request was cancelled.";
    case TransportError::Code::timedOut:
        return "The request timed out.";
    case TransportError::Code::cannotConnect:
        return "Could not connect to the server.";
    case TransportError::Code::tlsFailure:
        return "A secure connection to the server could not be made.";
    case TransportError::Code::invalidURL:
        return "The address is not a valid http or https address.";
    case TransportError::Code::invalidRequest:
        return "The request is malformed.";
    case TransportError::Code::invalidResponse:
        return "Invalid server response";
    case TransportError::Code::tooLarge:
        return "The response is too large.";
    case TransportError::Code::connectionLost:
        return "The network connection was lost.";
    case TransportError::Code::other:
        break;
    }
    return "The request failed.";
}

} // namespace

TransportError TransportError::make(Code code)
{
    // The message is copied from a string literal, so a TransportError made here owns its text.
    return TransportError { code, describe(code) };
}

} // namespace KestrovaAPI
