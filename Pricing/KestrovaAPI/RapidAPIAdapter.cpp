/*
 * Fetches prices from a RapidAPI service whose single answer covers all sets. One rate-limited GET
 * downloads that table, which is indexed by set number and cached for tableLifetime, measured by
 * the adapter's clock. fetchPrices and fetchBulkPrices both go through loadPriceTable and turn a
 * row into at most two sold-guide results in EUR. configurationError checks only the stored key.
 */
#include "KestrovaAPI/RapidAPIAdapter.h"

#include "KestrovaAPI/APIAddress.h"
#include "KestrovaAPI/AdapterSupport_p.h"

namespace KestrovaAPI {

using KestrovaCore::Decimal;
using KestrovaCore::unexpected;

namespace {

// The limiter is built from these two values: at most one request per 1.5-second window.
constexpr std::int64_t maxRequestsPerWindow = 1;
constexpr std::chrono::duration<double> window { 1.5 };
constexpr auto requestTimeout = std::chrono::seconds(60);
constexpr const char *currency = "EUR";

// A GET of the host's root path, carrying the host and the key in the x-rapidapi headers; no value
// when APIAddress cannot build the address.
std::optional<HTTPRequest> tableRequest(const std::string &host, const std::string &key)
{
    auto url = APIAddress::https(host, "/");
    if (!url)
        return std::nullopt;
    HTTPRequest request;
    request.method = "GET";
    request.url = std::move(*url);
    request.timeout = requestTimeout;
    request.headers = { { "x-rapidapi-host", host }, { "x-rapidapi-key", key } };
    return request;
}

} // namespace

// A null clock falls back to the steady clock; the limiter and the cache age share this one clock,
// so an injected clock moves both.
RapidAPIAdapter::RapidAPIAdapter(
    CredentialLoader loadCredential, HostProvider host, std::shared_ptr<LimiterClock> clock)
    : m_info(PricingProviderInfo::rapidAPI())
    , m_loadCredential(std::move(loadCredential))
    , m_host(std::move(host))
    , m_clock(clock ? std::move(clock) : LimiterClock::steady())
    , m_rateLimiter(maxRequestsPerWindow, window, m_clock)
{
}

const PricingProviderInfo &RapidAPIAdapter::info() const
{
    return m_info;
}

std::vector<PriceResult> RapidAPIAdapter::priceResults(
    const std::string &providerId, std::chrono::system_clock::time_point fetchDate, const RapidAPISetPrice &row)
{
    std::vector<PriceResult> results;
    // For a row with priceNew "12.50" and priceUsed "none", only a new-condition result is added,
    // with average 12.50 and soldSetsNew as its quantity.
    const auto add = [&](KestrovaCore::PricingCondition condition, const std::string &price, std::int64_t sold) {
        const auto average = Decimal::parse(price); // "none" is no number
        if (!average)
            return;
        PriceResult r;
        r.setNumber = row.setNumber;
        r.condition = condition;
        r.guideType = KestrovaCore::PricingGuideType::sold;
        r.avgPrice = average;
        r.quantitySold = sold;
        r.currency = currency;
        r.providerName = providerId;
        r.fetchDate = fetchDate;
        results.push_back(std::move(r));
    };
    add(KestrovaCore::PricingCondition::new_, row.priceNew, row.soldSetsNew);
    add(KestrovaCore::PricingCondition::used, row.priceUsed, row.soldSetsUsed);
    return results;
}

std::shared_ptr<const RapidAPIAdapter::PriceTable> RapidAPIAdapter::freshTable()
{
    // The clock is read before taking the lock; a table counts as fresh while its age is under
    // tableLifetime.
    const auto now = m_clock->now();
    std::lock_guard lock(m_cacheMutex);
    if (m_cachedData && m_cacheDate && now - *m_cacheDate < tableLifetime)
        return m_cachedData;
    return nullptr;
}

RapidAPIAdapter::TableResult RapidAPIAdapter::loadPriceTable(std::stop_token stop)
{
    if (auto table = freshTable())
        return table;
    const auto key = loadRequiredCredential(m_loadCredential, keyKey, "RapidAPI");
    if (!key)
        return unexpected(key.error());
    // Built before waiting, so that an address that cannot be built costs no slot.
    const auto request = tableRequest(m_host ? m_host() : std::string(defaultHost), *key);
    if (!request)
        return unexpected(PricingError(PricingProviderError::invalidURL()));
    // A stop while waiting for a slot ends the load as a cancellation, before any request is sent.
    if (!m_rateLimiter.waitForSlot(stop))
        return unexpected(cancelledError());

    auto response = m_httpClient.send<RapidAPIPriceTable>(*request, stop);
    if (!response)
        return unexpected(fromClientError(response.error()));
    auto table = std::make_shared<PriceTable>();
    table->reserve(response->rows.size());
    // The set number is copied before the row is moved into the map.
    for (RapidAPISetPrice &row : response->rows) {
        std::string number = row.setNumber;
        table->insert_or_assign(std::move(number), std::move(row)); // a later row replaces an earlier one
    }
    // The cache age counts from when the table arrived, not from when the load began.
    const auto storedAt = m_clock->now();
    std::lock_guard lock(m_cacheMutex);
    m_cachedData = table;
    m_cacheDate = storedAt;
    return std::shared_ptr<const PriceTable>(std::move(table));
}

PricingProvider::FetchResult RapidAPIAdapter::fetchPrices(const std::string &setNumber, std::stop_token stop)
{
    const auto table = loadPriceTable(stop);
    if (!table)
        return unexpected(table.error());
    const auto row = (*table)->find(setNumber);
    // A set number missing from the table is an empty answer, not an error.
    if (row == (*table)->end())
        return std::vector<PriceResult> {};
    // fetchDate comes from the system clock, not from the limiter clock that ages the cache.
    return priceResults(m_info.id, std::chrono::system_clock::now(), row->second);
}

PricingProvider::FetchResult RapidAPIAdapter::fetchBulkPrices(
    const std::vector<std::string> &setNumbers, std::stop_token stop)
{
    // One table load serves every set number, and all results share one fetchDate; each set yields
    // at most two results, which the reserve allows for.
    const auto table = loadPriceTable(stop);
    if (!table)
        return unexpected(table.error());
    const auto now = std::chrono::system_clock::now();
    std::vector<PriceResult> all;
    all.reserve(setNumbers.size() * 2);
    for (const std::string &setNumber : setNumbers) {
        const auto row = (*table)->find(setNumber);
        if (row == (*table)->end())
            continue;
        for (PriceResult &r : priceResults(m_info.id, now, row->second))
            all.push_back(std::move(r));
    }
    return all;
}

std::optional<std::string> RapidAPIAdapter::configurationError()
{
    const auto key = loadRequiredCredential(m_loadCredential, keyKey, "RapidAPI");
    if (key)
        return std::nullopt;
    // Tells a loader failure apart from any other refusal of the key; neither check sends a
    // request.
    if (std::holds_alternative<CredentialLoadError>(key.error()))
        return "Failed to load RapidAPI credentials.";
    return "RapidAPI key not configured.";
}

} // namespace KestrovaAPI
