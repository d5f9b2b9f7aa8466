/*
 * Provides the eBay price provider through the Browse API. fetchPrices gets an OAuth
 * client-credentials token, cached until shortly before it expires, then runs one listing search
 * per pricing condition. Each list of USD prices becomes a result with the median as average and
 * the minimum and maximum. The cached token and its expiry are shared across calls under
 * m_tokenMutex; a 401 from a search drops that token so a later call fetches a new one. Only
 * searches wait on the rate limiter; token requests do not.
 */
#include "KestrovaAPI/EBayBrowseAdapter.h"

#include "KestrovaAPI/APIAddress.h"
#include "KestrovaAPI/AdapterSupport_p.h"
#include "KestrovaAPI/Base64.h"
#include "KestrovaAPI/EBayRecords.h"

#include <algorithm>

namespace KestrovaAPI {

using KestrovaCore::Decimal;
using KestrovaCore::PricingCondition;
using KestrovaCore::unexpected;

namespace {

// Three searches per one-second window. One fetch uses one search per pricing condition.
constexpr std::int64_t maxSearchesPerWindow = 3;
constexpr std::chrono::duration<double> window { 1.0 };
constexpr auto requestTimeout = std::chrono::seconds(60);
// A token is given up this long before the service says it expires.
constexpr std::int64_t expiryMarginSeconds = 60;
// Longer lifetimes are read as this one, so that no answer can overflow the clock.
constexpr std::int64_t maxTokenLifetimeSeconds = 24 * 60 * 60;
// Listings priced in any other currency are skipped, and every result is reported in this
// currency.
constexpr const char *listingCurrency = "USD";
// Query values keep ":" and "," as they are; "{", "}", blanks and the rest are encoded.
constexpr std::string_view keptInQueryValues = ":,";

// Encodes a query value, for example "conditionIds:{1000}": ":" is kept and both braces become
// percent escapes.
std::string queryValue(std::string_view text)
{
    return APIAddress::percentEncoded(text, keptInQueryValues);
}

// Adds the two prices and multiplies by half. When the addition yields no value, so does the
// midpoint.
std::optional<Decimal> midpoint(const Decimal &a, const Decimal &b)
{
    static const Decimal half = *Decimal::fromParts(5, 1);
    const auto sum = a.added(b);
    return sum ? sum->multiplied(half) : std::nullopt;
}

} // namespace

// The same clock is kept for the token-expiry check and passed to the rate limiter.
EBayBrowseAdapter::EBayBrowseAdapter(
    CredentialLoader loadCredential, HostProvider host, std::shared_ptr<LimiterClock> clock)
    : m_info(PricingProviderInfo::eBay())
    , m_loadCredential(std::move(loadCredential))
    , m_host(std::move(host))
    , m_clock(clock)
    , m_rateLimiter(maxSearchesPerWindow, window, std::move(clock))
{
}

const PricingProviderInfo &EBayBrowseAdapter::info() const
{
    return m_info;
}

std::string EBayBrowseAdapter::currentHost() const
{
    // The host setting is read anew for each request.
    return m_host ? m_host() : std::string(defaultHost);
}

KestrovaCore::Expected<std::string, PricingError> EBayBrowseAdapter::fetchAccessToken(std::stop_token stop)
{
    {
        std::lock_guard lock(m_tokenMutex);
        // A cached token is reused only while both it and its expiry are set and the clock has not
        // reached that expiry.
        if (m_accessToken && m_tokenExpiry && m_clock->now() < *m_tokenExpiry)
            return *m_accessToken;
    }
    // Credentials are loaded only when no usable cached token exists.
    const auto clientId = loadRequiredCredential(m_loadCredential, "client_id", m_info.displayName);
    if (!clientId)
        return unexpected(clientId.error());
    const auto clientSecret = loadRequiredCredential(m_loadCredential, "client_secret", m_info.displayName);
    if (!clientSecret)
        return unexpected(clientSecret.error());

    const std::string host = currentHost();
    auto url = APIAddress::https(host, "/identity/v1/oauth2/token");
    // The scope is itself an https address on the same host. It is percent-encoded as a form value
    // in the body.
    const auto scope = APIAddress::https(host, "/oauth/api_scope");
    if (!url || !scope)
        return unexpected(PricingError(PricingProviderError::invalidURL()));
    HTTPRequest request;
    request.method = "POST";
    request.url = std::move(*url);
    request.timeout = requestTimeout;
    // Basic authorization carries the base64 of "<client id>:<client secret>".
    request.headers = { { "Authorization", "Basic " + base64Encoded(*clientId + ":" + *clientSecret) },
        { "Content-Type", "application/x-www-form-urlencoded" } };
    request.body = "grant_type=client_credentials&scope=" + APIAddress::percentEncoded(*scope);

    auto response = m_httpClient.send<EBayTokenResponse>(request, stop);
    if (!response)
        return unexpected(fromClientError(response.error()));
    // The token is later sent in an Authorization header, so a token with control characters is
    // refused before it is cached.
    if (!isSendableInHeader(response->accessToken))
        return unexpected(PricingError(HTTPError::decodingError("\"access_token\" holds a control character")));

    // For example, an expires_in of 7200 stores an expiry of now plus 7140 s. A negative value
    // clamps to 0, giving an expiry already in the past, so the next call fetches a new token.
    const std::int64_t lifetime = std::clamp<std::int64_t>(response->expiresIn, 0, maxTokenLifetimeSeconds);
    // Two concurrent cache misses may each fetch a token; the later store wins.
    std::lock_guard lock(m_tokenMutex);
    m_accessToken = response->accessToken;
    m_tokenExpiry = m_clock->now() + std::chrono::seconds(lifetime - expiryMarginSeconds);
    return response->accessToken;
}

// Clears the cache only if it still holds the failed token, so a newer token stored meanwhile
// survives.
void EBayBrowseAdapter::dropToken(const std::string &token)
{
    std::lock_guard lock(m_tokenMutex);
    if (m_accessToken == token) {
        m_accessToken.reset();
        m_tokenExpiry.reset();
    }
}

KestrovaCore::Expected<std::vector<Decimal>, PricingError> EBayBrowseAdapter::searchListings(
    const std::string &query, PricingCondition condition, const std::string &token, std::stop_token stop)
{
    // The limiter slot is taken before the URL is built.
    if (!m_rateLimiter.waitForSlot(stop))
        return unexpected(cancelledError());
    // new_ maps to condition id "1000"; every other condition maps to "3000".
    const std::string conditionId = condition == PricingCondition::new_ ? "1000" : "3000";
    // The search is limited to one fixed category and fixed-price listings, sorted by price, with
    // at most 50 per search.
    auto url = APIAddress::https(currentHost(),
        "/buy/browse/v1/item_summary/search?q=" + queryValue(query) + "&category_ids=19006&filter="
            + queryValue("conditionIds:{" + conditionId + "},buyingOptions:{FIXED_PRICE}") + "&sort=price&limit=50");
    if (!url)
        return unexpected(PricingError(PricingProviderError::invalidURL()));
    HTTPRequest request;
    request.method = "GET";
    request.url = std::move(*url);
    request.timeout = requestTimeout;
    request.headers = { { "Authorization", "Bearer " + token }, { "X-EBAY-C-MARKETPLACE-ID", "EBAY_US" } };

    auto response = m_httpClient.send<EBaySearchResponse>(request, stop);
    if (!response) {
        const auto *http = std::get_if<HTTPError>(&response.error());
        // Only an HTTP 401 discards the token; any other failure keeps it cached.
        if (http && http->code == HTTPError::Code::httpError && http->statusCode == 401)
            dropToken(token);
        return unexpected(fromClientError(response.error()));
    }
    std::vector<Decimal> prices;
    for (const EBayItemSummary &summary : response->itemSummaries) {
        // An entry is skipped when it has no price, a currency other than USD, or a value Decimal
        // cannot parse.
        if (!summary.price || summary.price->currency != listingCurrency)
            continue;
        if (auto price = Decimal::parse(summary.price->value))
            prices.push_back(*price);
    }
    return prices;
}

std::optional<PriceResult> EBayBrowseAdapter::priceStatistics(
    std::vector<Decimal> prices, const std::string &setNumber, PricingCondition condition)
{
    if (prices.empty())
        return std::nullopt;
    std::sort(prices.begin(), prices.end());
    const std::size_t n = prices.size();
    PriceResult r;
    r.setNumber = setNumber;
    r.condition = condition;
    r.guideType = KestrovaCore::PricingGuideType::stock;
    // Takes the median. For n = 3 it is index 1; for n = 4 it is the midpoint of indices 1 and 2,
    // so 10, 20, 30, 40 gives 25.
    r.avgPrice = n % 2 == 1 ? std::optional<Decimal>(prices[(n - 1) / 2]) : midpoint(prices[n / 2 - 1], prices[n / 2]);
    r.minPrice = prices.front();
    r.maxPrice = prices.back();
    r.currency = listingCurrency;
    r.providerName = PricingProviderInfo::eBay().id;
    r.fetchDate = std::chrono::system_clock::now();
    return r;
}

PricingProvider::FetchResult EBayBrowseAdapter::fetchPrices(const std::string &setNumber, std::stop_token stop)
{
    const auto token = fetchAccessToken(stop);
    if (!token)
        return unexpected(token.error());
    // The search text is "LEGO " followed by itemNumberOf(setNumber).
    const std::string query = "LEGO " + itemNumberOf(setNumber);

    std::vector<PriceResult> results;
    std::optional<PricingError> firstFailure;
    bool anyAnswered = false;
    // A cancellation returns at once and discards any results already gathered. Any other failure
    // is recorded only if it is the first, and the loop moves on to the next condition.
    for (const PricingCondition condition : KestrovaCore::allCases<PricingCondition>()) {
        auto prices = searchListings(query, condition, *token, stop);
        if (!prices) {
            if (isCancellation(prices.error()))
                return unexpected(prices.error());
            firstFailure = firstFailure.value_or(prices.error());
            continue;
        }
        anyAnswered = true;
        if (auto result = priceStatistics(std::move(*prices), setNumber, condition))
            results.push_back(std::move(*result));
    }
    // The fetch fails only when no search answered. If one did, other conditions' failures are
    // dropped and the results are returned, possibly an empty list.
    if (!anyAnswered && firstFailure)
        return unexpected(std::move(*firstFailure));
    return results;
}

std::optional<std::string> EBayBrowseAdapter::configurationError()
{
    // This may send a real token request when no valid token is cached. Every kind of failure is
    // reported with the same text.
    if (fetchAccessToken({}))
        return std::nullopt;
    return "eBay credentials not configured or invalid.";
}

} // namespace KestrovaAPI
