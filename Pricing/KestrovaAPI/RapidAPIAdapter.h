#pragma once

#include "KestrovaAPI/HTTPClient.h"
#include "KestrovaAPI/PricingProvider.h"
#include "KestrovaAPI/RapidAPISetPrice.h"
#include "KestrovaAPI/RateLimiter.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace KestrovaAPI {

// The price provider for the RapidAPI LEGO price table: one request
//   GET https://<host>/
// with the headers "x-rapidapi-host" (the host setting) and "x-rapidapi-key" (the
// "api_key" credential) returns the new and used prices of every set at once, in
// euros. The table is kept in memory for one day (measured on the limiter's
// steady clock, so wall-clock changes neither extend nor cut it short) and every
// set is answered from it: a bulk refresh of any number of sets costs one request.
// Downloads wait for the adapter's own rate limiter (1 request per 1.5 s).
//
// The table must fit the HTTP transport's body limit (Transport::defaultMaxBodyBytes,
// 32 MiB): at about 155 bytes a row (bench/bulk_prices) that is some 200,000 rows,
// eight times the sets there are; a larger answer fails as tooLarge.
//
// The key is read only when a download is due and is never cached; a key holding
// CR, LF or NUL is refused before any request. A failed download leaves the table
// held before as it was (a stale one is never used for an answer).
//
// Thread-safe: the table is guarded by a lock that is never held across a wait;
// calls that find no fresh table at the same time may each download it, and the
// last one to finish stays.
class RapidAPIAdapter final : public PricingProvider
{
public:
    static constexpr const char *defaultHost = "lego-prices.p.rapidapi.com";
    static constexpr const char *keyKey = "api_key";
    static constexpr std::chrono::seconds tableLifetime { 86400 };

    using HostProvider = std::function<std::string()>;
    using PriceTable = std::unordered_map<std::string, RapidAPISetPrice>;

    // `host` is read for every download ("host[:port]"); `clock` paces the
    // downloads and dates the table.
    RapidAPIAdapter(CredentialLoader loadCredential, HostProvider host,
        std::shared_ptr<LimiterClock> clock = LimiterClock::steady());

    const PricingProviderInfo &info() const override;
    // The row of exactly this set number (no trimming, no "-1" added), new then used.
    FetchResult fetchPrices(const std::string &setNumber, std::stop_token stop = {}) override;
    // Every listed number's results from one table, in list order, all with one fetch date.
    FetchResult fetchBulkPrices(const std::vector<std::string> &setNumbers, std::stop_token stop = {}) override;
    // No value when a sendable key is stored; "Failed to load RapidAPI credentials."
    // when the loader fails; "RapidAPI key not configured." otherwise. Sends nothing.
    std::optional<std::string> configurationError() override;

    // The results of one row: "new" from "price_new" with "sold_sets_new", then
    // "used" likewise; a price that is "none" or not a locale-free decimal number
    // gives no result. Guide type sold, currency "EUR".
    static std::vector<PriceResult> priceResults(
        const std::string &providerId, std::chrono::system_clock::time_point fetchDate, const RapidAPISetPrice &row);

private:
    using TableResult = KestrovaCore::Expected<std::shared_ptr<const PriceTable>, PricingError>;

    TableResult loadPriceTable(std::stop_token stop);
    std::shared_ptr<const PriceTable> freshTable();

    const PricingProviderInfo &m_info;
    CredentialLoader m_loadCredential;
    HostProvider m_host;
    std::shared_ptr<LimiterClock> m_clock;
    HTTPClient m_httpClient;
    RateLimiter m_rateLimiter;

    std::mutex m_cacheMutex; // guards the two fields below
    std::shared_ptr<const PriceTable> m_cachedData;
    std::optional<LimiterClock::TimePoint> m_cacheDate;
};

} // namespace KestrovaAPI
