#pragma once

#include "KestrovaAPI/BricksetRecords.h"
#include "KestrovaAPI/HTTPClient.h"
#include "KestrovaAPI/PricingProvider.h"
#include "KestrovaAPI/RateLimiter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KestrovaAPI {

// The client of the Brickset set database API (version 3); not a price provider.
// Two operations, each one form POST after the adapter's own rate limiter
// (1 request per 1.1 s, shared by both):
//   https://<host>/api/v3.asmx/getSets           apiKey=<key>&params=<{"setNumber":"<n>"}>
//   https://<host>/api/v3.asmx/getInstructions2  apiKey=<key>&setNumber=<n>
// Every value is percent-encoded as one form value; the params object is written
// by the JSON library (the set number is a JSON string, escaped as JSON needs).
// A text that is not UTF-8 cannot be encoded: invalidURL, nothing sent.
//
// An answer whose "status" is not "success" is a failure (serviceError), even when
// it carries the required members. The key is loaded anew for every call; a key
// holding CR, LF or NUL is refused before any request. Thread-safe.
class BricksetAdapter
{
public:
    static constexpr const char *id = "brickset";
    static constexpr const char *displayName = "Brickset";
    static constexpr const char *defaultHost = "brickset.com";
    static constexpr const char *keyKey = "api_key";

    using HostProvider = std::function<std::string()>;
    template <typename T> using Result = KestrovaCore::Expected<T, PricingError>;

    BricksetAdapter(CredentialLoader loadCredential, HostProvider host,
        std::shared_ptr<LimiterClock> clock = LimiterClock::steady());

    // The US retail facts, theme names and image links of the first set found; no
    // value when the search finds none.
    Result<std::optional<BricksetRetailInfo>> retailInfo(const std::string &setNumber, std::stop_token stop = {});
    // The set's building-instruction links as the service lists them (maybe none).
    Result<std::vector<BricksetInstruction>> instructions(const std::string &setNumber, std::stop_token stop = {});
    // No value when a key loads, else "Brickset API key not configured.". Sends nothing.
    std::optional<std::string> configurationError();

    // The two requests, built completely; invalidURL when the host setting is not
    // valid or a value cannot be encoded.
    Result<HTTPRequest> getSetsRequest(const std::string &setNumber, const std::string &apiKey) const;
    Result<HTTPRequest> getInstructionsRequest(const std::string &setNumber, const std::string &apiKey) const;

private:
    Result<HTTPRequest> formRequest(
        const char *path, const std::vector<std::pair<std::string, std::string>> &fields) const;
    // Key, request, rate limiter, then the answer read as Response.
    template <typename Response, typename BuildRequest>
    Result<Response> send(const std::string &setNumber, BuildRequest build, std::stop_token stop);

    CredentialLoader m_loadCredential;
    HostProvider m_host;
    HTTPClient m_httpClient;
    RateLimiter m_rateLimiter;
};

} // namespace KestrovaAPI
