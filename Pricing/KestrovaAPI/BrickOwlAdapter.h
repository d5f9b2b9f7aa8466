#pragma once

#include "KestrovaAPI/HTTPClient.h"
#include "KestrovaAPI/PricingProvider.h"
#include "KestrovaAPI/RateLimiter.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace KestrovaAPI {

// The price provider for the BrickOwl marketplace catalog API. One fetch finds the
// set's BrickOwl item id ("boid") with
//   GET https://<host>/v1/catalog/id_lookup?key=<key>&id=<set number>&type=Set&id_type=set_number
// (once per set number: the id is cached for the adapter's life) and then reads
// the item's cheapest current offer with
//   GET https://<host>/v1/catalog/lookup?key=<key>&boid=<item id>
// giving one "used", guide type "stock" result in pounds sterling. Each request
// waits for the adapter's own rate limiter (5 requests per 1.0 s).
//
// Every query value is percent-encoded as one value (the key, the set number and
// the item id taken from the answer). The key travels in the query: it is never
// part of an error text, redirects are never followed, and a key holding CR, LF or
// NUL is refused before any request. The key is loaded anew for every call.
//
// Thread-safe: the id cache is guarded by a lock that is never held across a wait.
// Two first fetches of one set number at once may both ask for its id.
class BrickOwlAdapter final : public PricingProvider
{
public:
    static constexpr const char *defaultHost = "api.brickowl.com";
    static constexpr const char *keyKey = "api_key";

    using HostProvider = std::function<std::string()>;

    BrickOwlAdapter(CredentialLoader loadCredential, HostProvider host,
        std::shared_ptr<LimiterClock> clock = LimiterClock::steady());

    const PricingProviderInfo &info() const override;
    // Empty when the catalog does not know the set number (sent exactly as given)
    // or its item has no readable cheapest offer; else one result.
    FetchResult fetchPrices(const std::string &setNumber, std::stop_token stop = {}) override;
    // No value when a key loads, else
    // "BrickOwl API key not configured. Catalog approval may also be required.".
    std::optional<std::string> configurationError() override;

private:
    using BoidResult = KestrovaCore::Expected<std::optional<std::string>, PricingError>;

    BoidResult lookupBoid(const std::string &setNumber, const std::string &key, std::stop_token stop);
    std::optional<HTTPRequest> buildRequest(
        const char *path, const std::vector<std::pair<std::string, std::string>> &query) const;

    const PricingProviderInfo &m_info;
    CredentialLoader m_loadCredential;
    HostProvider m_host;
    HTTPClient m_httpClient;
    RateLimiter m_rateLimiter;

    std::mutex m_cacheMutex; // guards m_boidCache
    std::unordered_map<std::string, std::string> m_boidCache; // set number as given -> item id
};

} // namespace KestrovaAPI
