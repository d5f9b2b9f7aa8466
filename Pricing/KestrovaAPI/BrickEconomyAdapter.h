#pragma once

#include "KestrovaAPI/HTTPClient.h"
#include "KestrovaAPI/PricingProvider.h"
#include "KestrovaAPI/RateLimiter.h"

#include <functional>
#include <memory>
#include <string>

namespace KestrovaAPI {

struct BrickEconomySet;

// The price provider for the BrickEconomy set API. One fetch sends
//   GET https://<host>/api/v1/set/<set number as one encoded path segment>
// with the headers "x-apikey" (the "api_token" credential), "User-Agent" and
// "Accept", after waiting for its own rate limiter (4 requests per 60 s), and
// turns the record into at most two results: "new" (with forecasts and growth
// rates) and "used" (with a price range), both guide type "sold".
//
// The token is loaded anew for every call and never cached. A token holding CR,
// LF or NUL is refused before any request. The host is read from `host` for
// every request ("host[:port]"). Thread-safe: the rate limiter is shared by all
// calls of one adapter.
class BrickEconomyAdapter final : public PricingProvider
{
public:
    static constexpr const char *defaultHost = "www.brickeconomy.com";
    static constexpr const char *tokenKey = "api_token";

    using HostProvider = std::function<std::string()>;

    BrickEconomyAdapter(CredentialLoader loadCredential, HostProvider host,
        std::shared_ptr<LimiterClock> clock = LimiterClock::steady());

    const PricingProviderInfo &info() const override;
    FetchResult fetchPrices(const std::string &setNumber, std::stop_token stop = {}) override;
    // No value when a non-empty token loads, else "BrickEconomy API token not configured.".
    std::optional<std::string> configurationError() override;

private:
    KestrovaCore::Expected<std::string, PricingError> loadToken() const;
    std::optional<HTTPRequest> buildRequest(const std::string &setNumber, const std::string &token) const;

    const PricingProviderInfo &m_info;
    CredentialLoader m_loadCredential;
    HostProvider m_host;
    HTTPClient m_httpClient;
    RateLimiter m_rateLimiter;
};

} // namespace KestrovaAPI
