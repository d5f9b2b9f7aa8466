#pragma once

#include "KestrovaAPI/HTTPClient.h"
#include "KestrovaAPI/OAuth1Signer.h"
#include "KestrovaAPI/PricingProvider.h"
#include "KestrovaAPI/RateLimiter.h"

#include <functional>
#include <memory>
#include <string>

namespace KestrovaAPI {

// The price provider for the BrickLink store API's price guide. One fetch asks the
// price guide four times, in the order new/sold, new/stock, used/sold, used/stock:
//   GET https://<host>/api/store/v1/items/SET/<item number>/price
//       ?new_or_used=N|U&guide_type=sold|stock&country_code=US&currency_code=USD
// each signed with OAuth 1.0 (OAuth1Signer) after waiting for its own rate limiter
// (1 request per 1.5 s). The item number is the set number without a trailing
// "-1", placed in the path as one percent-encoded segment; every answer with a
// payload becomes one PriceResult, whatever its "meta" block says.
//
// The four credentials ("consumer_key", "consumer_secret", "token_value",
// "token_secret") are loaded anew for every call, in this order, stopping at the
// first that is missing, empty (missingCredentials) or holds CR, LF or NUL
// (invalidCredentials); no request is sent then.
//
// A pair whose request fails (no address, transport, HTTP status, undecodable
// answer) is left out. When every one of the four failed, the fetch fails with the
// first pair's error instead of reporting an empty success, so that an outage or a
// refused signature never reads as "no prices"; answers without a payload are
// successes. The host is read from `host` for every request ("host[:port]").
// Thread-safe: the rate limiter is shared by all calls of one adapter.
class BrickLinkAdapter final : public PricingProvider
{
public:
    static constexpr const char *defaultHost = "api.bricklink.com";

    using HostProvider = std::function<std::string()>;

    BrickLinkAdapter(CredentialLoader loadCredential, HostProvider host,
        std::shared_ptr<LimiterClock> clock = LimiterClock::steady());

    const PricingProviderInfo &info() const override;
    FetchResult fetchPrices(const std::string &setNumber, std::stop_token stop = {}) override;
    // No value when the four credentials load, else "BrickLink credentials not
    // configured. Please add your OAuth keys in Settings.". Sends no request.
    std::optional<std::string> configurationError() override;

private:
    KestrovaCore::Expected<OAuth1Signer, PricingError> loadSigner() const;
    std::optional<HTTPRequest> buildRequest(const std::string &itemSegment, KestrovaCore::PricingCondition condition,
        KestrovaCore::PricingGuideType guideType) const;

    const PricingProviderInfo &m_info;
    CredentialLoader m_loadCredential;
    HostProvider m_host;
    HTTPClient m_httpClient;
    RateLimiter m_rateLimiter;
};

} // namespace KestrovaAPI
