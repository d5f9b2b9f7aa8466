/*
 * Sends one request through Transport and turns the outcome into either parsed JSON or an Error.
 * preparedForSending works on a copy of the request, so the caller's request stays unchanged, and
 * it forces the client's own rules. Status, transport and parse failures are each mapped to one of
 * the two Error kinds before the result is returned.
 */
#include "KestrovaAPI/HTTPClient.h"

#include "KestrovaAPI/HeaderFields_p.h"
#include "KestrovaAPI/JSONReader.h"
#include "KestrovaAPI/Transport.h"

namespace KestrovaAPI {

using KestrovaCore::unexpected;

namespace {

HTTPRequest preparedForSending(const HTTPRequest &request)
{
    HTTPRequest prepared = request;
    // These values overwrite whatever the caller set, so a request can never follow a redirect or
    // wait longer than idleTimeout between data.
    prepared.followRedirects = false;
    prepared.idleTimeout = HTTPClient::idleTimeout;
    // The lookup ignores case, so a caller's "accept: text/plain" is kept and no second Accept is
    // added.
    if (!findHeaderField(prepared.headers, "Accept"))
        prepared.headers.emplace_back("Accept", "application/json");
    return prepared;
}

} // namespace

KestrovaCore::Expected<nlohmann::json, HTTPClient::Error> HTTPClient::sendForJSON(
    const HTTPRequest &request, std::stop_token stop) const
{
    auto response = Transport::perform(preparedForSending(request), stop);
    if (!response) {
        // An answer that is not HTTP counts as an HTTPError, not a TransportError, as the header
        // promises.
        if (response.error().code == TransportError::Code::invalidResponse)
            return unexpected(Error(HTTPError::invalidResponse()));
        return unexpected(Error(response.error()));
    }
    if (response->statusCode <= 0)
        return unexpected(Error(HTTPError::invalidResponse()));
    // A 3xx is refused here as well, because redirects are never followed; for example 301 or 404
    // keeps its status and body.
    if (response->statusCode < 200 || response->statusCode > 299)
        return unexpected(Error(HTTPError::httpError(response->statusCode, std::move(response->body))));
    try {
        // parseJSON also throws JSONDecodeError for text that nests too deeply, and that error is
        // handled by the first catch.
        return parseJSON(response->body);
    } catch (const JSONDecodeError &e) {
        return unexpected(Error(HTTPError::decodingError(e.what())));
    } catch (const nlohmann::json::parse_error &e) {
        // The library's own text quotes the body near the fault ("last read: ..."),
        // which may hold a secret (a token answer): give the position only.
        return unexpected(Error(HTTPError::decodingError("parse error at byte " + std::to_string(e.byte))));
    } catch (const nlohmann::json::exception &) {
        // Any other library error gets a fixed text, so no part of the body can reach the message.
        return unexpected(Error(HTTPError::decodingError("parse error")));
    }
}

} // namespace KestrovaAPI
