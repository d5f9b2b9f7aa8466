#pragma once

#include "KestrovaAPI/HTTPClient.h"
#include "KestrovaAPI/PricingProvider.h"
#include "KestrovaAPI/RateLimiter.h"

#include <KestrovaCore/Decimal.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace KestrovaAPI {

// The price provider that derives prices from current eBay listings. It obtains an
// application token with the OAuth 2.0 client-credentials grant
//   POST https://<host>/identity/v1/oauth2/token   (Basic client_id:client_secret)
// and searches fixed-price listings of a set, new and then used:
//   GET https://<host>/buy/browse/v1/item_summary/search?q=LEGO%20<item number>
//       &category_ids=19006&filter=conditionIds:%7B<1000|3000>%7D,buyingOptions:%7BFIXED_PRICE%7D
//       &sort=price&limit=50
// Each search that finds prices gives one "stock" result: median as the average,
// lowest and highest as the range, in USD. Listings priced in another currency, or
// whose price is not a decimal number, are passed over.
//
// The token is kept until "expires_in" (clamped to 0...one day) minus 60 seconds
// has passed on the clock given (the steady clock in the application); a 401
// answer to a search drops it, so the next call asks for a new one. The token
// state is guarded by a mutex that is never held across a request. The token
// request does not wait for the rate limiter (3 searches per second).
//
// The credentials ("client_id", "client_secret") are read only when no valid token
// is held: missing or empty gives missingCredentials, CR, LF or NUL gives
// invalidCredentials, before any request. A search that fails is left out; when
// both searches failed the fetch fails with the first error instead of an empty
// success. The host is read from `host` for every request ("host[:port]").
// Thread-safe.
class EBayBrowseAdapter final : public PricingProvider
{
public:
    static constexpr const char *defaultHost = "api.ebay.com";

    using HostProvider = std::function<std::string()>;

    EBayBrowseAdapter(CredentialLoader loadCredential, HostProvider host,
        std::shared_ptr<LimiterClock> clock = LimiterClock::steady());

    const PricingProviderInfo &info() const override;
    FetchResult fetchPrices(const std::string &setNumber, std::stop_token stop = {}) override;
    // Obtains a token (over the network when none is held): no value when that
    // succeeds, else "eBay credentials not configured or invalid.".
    std::optional<std::string> configurationError() override;

    // The result of one search's prices: no value for none; otherwise the median
    // (mean of the middle two for an even count, not cut to cents), lowest and
    // highest price.
    static std::optional<PriceResult> priceStatistics(std::vector<KestrovaCore::Decimal> prices,
        const std::string &setNumber, KestrovaCore::PricingCondition condition);

private:
    KestrovaCore::Expected<std::string, PricingError> fetchAccessToken(std::stop_token stop);
    KestrovaCore::Expected<std::vector<KestrovaCore::Decimal>, PricingError> searchListings(const std::string &query,
        KestrovaCore::PricingCondition condition, const std::string &token, std::stop_token stop);
    void dropToken(const std::string &token);
    std::string currentHost() const;

    const PricingProviderInfo &m_info;
    CredentialLoader m_loadCredential;
    HostProvider m_host;
    std::shared_ptr<LimiterClock> m_clock;
    HTTPClient m_httpClient;
    RateLimiter m_rateLimiter;

    std::mutex m_tokenMutex;
    std::optional<std::string> m_accessToken;
    std::optional<LimiterClock::TimePoint> m_tokenExpiry;
};

} // namespace KestrovaAPI
