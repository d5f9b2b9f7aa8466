#pragma once

#include "KestrovaAPI/HTTPError.h"
#include "KestrovaAPI/HTTPRequest.h"
#include "KestrovaAPI/JSONDecodeError.h"
#include "KestrovaAPI/TransportError.h"

#include <KestrovaCore/Expected.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <stop_token>
#include <variant>

namespace KestrovaAPI {

// The pricing adapters' HTTP client: sends a request that the adapter built
// completely, expects an HTTP answer with a status in 200...299, and reads the
// body as JSON into the record type the caller names. It knows nothing of
// providers, credentials, rate limits or retries.
//
// - Adds "Accept: application/json" when the request carries no Accept header.
// - Never follows redirects: adapters send secrets in headers, and a 3xx answer is
//   an httpError like any other status outside 200...299.
// - Two time limits: the request's own timeout bounds the whole exchange, and
//   no stretch without data may last longer than idleTimeout (30 seconds).
// - Transport failures (no connection, timeout, cancellation, TLS) come back
//   unchanged as TransportError, never wrapped in HTTPError; an answer that is
//   not HTTP is HTTPError::invalidResponse.
//
// Stateless; safe to use from several threads at once. Blocking.
class HTTPClient
{
public:
    using Error = std::variant<TransportError, HTTPError>;

    // The longest wait for more data of any request.
    static constexpr std::chrono::seconds idleTimeout { 30 };

    // Record must have `static Record fromJSON(const nlohmann::json &)` that throws
    // JSONDecodeError when the value is not such a record.
    template <typename Record>
    KestrovaCore::Expected<Record, Error> send(const HTTPRequest &request, std::stop_token stop = {}) const
    {
        auto document = sendForJSON(request, stop);
        if (!document)
            return KestrovaCore::unexpected(document.error());
        try {
            return Record::fromJSON(*document);
        } catch (const JSONDecodeError &e) {
            return KestrovaCore::unexpected(Error(HTTPError::decodingError(e.what())));
        }
    }

    // The body of a successful answer, parsed as JSON.
    KestrovaCore::Expected<nlohmann::json, Error> sendForJSON(
        const HTTPRequest &request, std::stop_token stop = {}) const;
};

} // namespace KestrovaAPI
