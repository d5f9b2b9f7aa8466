/*
 * Provides the BrickOwl price provider. fetchPrices loads the key and turns the set number into a
 * BrickOwl item id through lookupBoid, which checks its cache first and otherwise sends an
 * id_lookup request. It then requests that item's catalog entry and turns "cheapest_gbp" into at
 * most one result. buildRequest builds both GET requests from the host setting and an encoded
 * query. Each request is built before it waits on the shared rate limiter, so a request that
 * cannot be built costs no slot. The cache mutex is never held while waiting or sending.
 */
#include "KestrovaAPI/BrickOwlAdapter.h"

#include "KestrovaAPI/APIAddress.h"
#include "KestrovaAPI/AdapterSupport_p.h"
#include "KestrovaAPI/BrickOwlRecords.h"

namespace KestrovaAPI {

using KestrovaCore::unexpected;

namespace {

// Both lookups draw on this one budget of five requests per one-second window, so one uncached
// fetch uses two of the five slots.
constexpr std::int64_t maxRequestsPerWindow = 5;
constexpr std::chrono::duration<double> window { 1.0 };
constexpr auto requestTimeout = std::chrono::seconds(60);

} // namespace

// m_info is a reference to the object that PricingProviderInfo::brickOwl() returns. The clock is
// handed on to the rate limiter only.
BrickOwlAdapter::BrickOwlAdapter(
    CredentialLoader loadCredential, HostProvider host, std::shared_ptr<LimiterClock> clock)
    : m_info(PricingProviderInfo::brickOwl())
    , m_loadCredential(std::move(loadCredential))
    , m_host(std::move(host))
    , m_rateLimiter(maxRequestsPerWindow, window, std::move(clock))
{
}

const PricingProviderInfo &BrickOwlAdapter::info() const
{
    return m_info;
}

std::optional<HTTPRequest> BrickOwlAdapter::buildRequest(
    const char *path, const std::vector<std::pair<std::string, std::string>> &query) const
{
    // A value that cannot be encoded, or a host that does not form a valid address, leaves the
    // request empty. Callers report either case as invalidURL.
    const auto encoded = APIAddress::encodedQuery(query);
    if (!encoded)
        return std::nullopt;
    // The host provider is called for every request, so a changed host setting applies to the next
    // request without rebuilding the adapter.
    auto url = APIAddress::https(m_host ? m_host() : std::string(defaultHost), std::string(path) + "?" + *encoded);
    if (!url)
        return std::nullopt;
    HTTPRequest request;
    request.method = "GET";
    request.url = std::move(*url);
    request.timeout = requestTimeout;
    return request;
}

BrickOwlAdapter::BoidResult BrickOwlAdapter::lookupBoid(
    const std::string &setNumber, const std::string &key, std::stop_token stop)
{
    {
        std::lock_guard lock(m_cacheMutex);
        // A cached id returns at once, with no rate-limiter wait and no request.
        if (const auto it = m_boidCache.find(setNumber); it != m_boidCache.end())
            return std::optional<std::string>(it->second);
    }
    const auto request = buildRequest("/v1/catalog/id_lookup",
        { { "key", key }, { "id", setNumber }, { "type", "Set" }, { "id_type", "set_number" } });
    if (!request)
        return unexpected(PricingError(PricingProviderError::invalidURL()));
    if (!m_rateLimiter.waitForSlot(stop))
        return unexpected(cancelledError());
    auto lookup = m_httpClient.send<BrickOwlIDLookup>(*request, stop);
    if (!lookup)
        return unexpected(fromClientError(lookup.error()));
    // An unknown set is not cached, so a set added to the catalog later is found on a later fetch.
    if (lookup->boids.empty())
        return std::optional<std::string>(); // unknown set: asked again next time
    // The lock is taken again only after the answer arrives. insert_or_assign lets the later of
    // two concurrent lookups for the same set win.
    std::lock_guard lock(m_cacheMutex);
    // Only the first listed id is used; any further ids in the answer are ignored.
    m_boidCache.insert_or_assign(setNumber, lookup->boids.front());
    return std::optional<std::string>(lookup->boids.front());
}

PricingProvider::FetchResult BrickOwlAdapter::fetchPrices(const std::string &setNumber, std::stop_token stop)
{
    // The key is loaded on every fetch, so a changed key takes effect at once.
    const auto key = loadRequiredCredential(m_loadCredential, keyKey, m_info.displayName);
    if (!key)
        return unexpected(key.error());
    const auto boid = lookupBoid(setNumber, *key, stop);
    if (!boid)
        return unexpected(boid.error());
    // A set the catalog does not know gives an empty result, not an error.
    if (!*boid)
        return std::vector<PriceResult> {};

    const auto request = buildRequest("/v1/catalog/lookup", { { "key", *key }, { "boid", **boid } });
    if (!request)
        return unexpected(PricingError(PricingProviderError::invalidURL()));
    if (!m_rateLimiter.waitForSlot(stop))
        return unexpected(cancelledError());
    const auto item = m_httpClient.send<BrickOwlCatalogItem>(*request, stop);
    if (!item)
        return unexpected(fromClientError(item.error()));
    // A missing "cheapest_gbp", or one that Decimal cannot parse, gives no price, and the fetch
    // returns an empty list.
    const auto price = item->cheapestGbp ? KestrovaCore::Decimal::parse(*item->cheapestGbp) : std::nullopt;
    if (!price)
        return std::vector<PriceResult> {};

    // The single offer price fills both avgPrice and minPrice. maxPrice stays unset, and the
    // condition is always used.
    PriceResult r;
    r.setNumber = setNumber;
    r.condition = KestrovaCore::PricingCondition::used;
    r.guideType = KestrovaCore::PricingGuideType::stock;
    r.avgPrice = price;
    r.minPrice = price;
    r.currency = "GBP";
    r.providerName = m_info.id;
    r.fetchDate = std::chrono::system_clock::now();
    return std::vector<PriceResult> { std::move(r) };
}

// Only tries to load the key; no request is sent, so the catalog approval named in the text is
// never checked here.
std::optional<std::string> BrickOwlAdapter::configurationError()
{
    if (loadRequiredCredential(m_loadCredential, keyKey, m_info.displayName))
        return std::nullopt;
    return "BrickOwl API key not configured. Catalog approval may also be required.";
}

} // namespace KestrovaAPI
