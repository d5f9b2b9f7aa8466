/*
 * Builds the three HTTPError kinds; each factory fills only the members that its code uses and
 * leaves the rest empty or zero. description() gives the user-facing text.
 */
#include "KestrovaAPI/HTTPError.h"

namespace KestrovaAPI {

HTTPError HTTPError::httpError(long statusCode, std::string data)
{
    return { Code::httpError, statusCode, std::move(data), {} };
}

HTTPError HTTPError::decodingError(std::string message)
{
    return { Code::decodingError, 0, {}, std::move(message) };
}

HTTPError HTTPError::invalidResponse()
{
    return { Code::invalidResponse, 0, {}, {} };
}

std::string HTTPError::description() const
{
    switch (code) {
    case Code::httpError:
        return "HTTP error " + std::to_string(statusCode);
    case Code::decodingError:
        return "Failed to decode response: " + decodingMessage;
    case Code::invalidResponse:
        // Also reached by a code value outside the enumeration, which then gets the generic text.
        break;
    }
    return "Invalid server response";
}

} // namespace KestrovaAPI
