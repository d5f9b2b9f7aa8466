/*
 * Fetches one set's record from the BrickEconomy API and turns it into new and used PriceResults.
 * fetchPrices loads the token, builds the request, waits on the rate limiter, then sends through
 * the HTTP client and decodes a BrickEconomyResponse. resultsOf converts the record's doubles to
 * Decimal, and a number Decimal cannot hold turns the whole fetch into a decoding error. The rate
 * limiter is shared across calls, while the token and host are read anew on each fetch.
 */
#include "KestrovaAPI/BrickEconomyAdapter.h"

#include "KestrovaAPI/APIAddress.h"
#include "KestrovaAPI/AdapterSupport_p.h"
#include "KestrovaAPI/BrickEconomyResponse.h"

#include <KestrovaCore/Version.h>

#include <string_view>

namespace KestrovaAPI {

using KestrovaCore::Decimal;
using KestrovaCore::unexpected;

namespace {

constexpr std::int64_t maxRequestsPerWindow = 4;
constexpr std::chrono::duration<double> window { 60.0 };
constexpr auto requestTimeout = std::chrono::seconds(60);
constexpr const char *fallbackCurrency = "USD";

// Throws JSONDecodeError for a number no Decimal can hold.
std::optional<Decimal> toDecimal(const std::optional<double> &value, const char *wireName)
{
    if (!value)
        return std::nullopt;
    auto decimal = Decimal::fromDouble(*value);
    // The message names the field under "data", where BrickEconomyResponse reads the record, e.g.
    // data.current_value_new.
    if (!decimal)
        throw JSONDecodeError(std::string("number out of range at \"data.") + wireName + "\"");
    return decimal;
}

struct SharedFields
{
    std::string currency;
    std::optional<Decimal> retailPrice;
    std::optional<std::string> retailPriceCurrency;
};

std::vector<PriceForecast> forecastsOf(const BrickEconomySet &set)
{
    std::vector<PriceForecast> out;
    // A missing forecast is left out rather than stored empty, so the list holds zero, one or two
    // entries.
    if (auto v = toDecimal(set.forecastValueNew2Years, "forecast_value_new_2_years"))
        out.push_back({ "2 Years", *v });
    if (auto v = toDecimal(set.forecastValueNew5Years, "forecast_value_new_5_years"))
        out.push_back({ "5 Years", *v });
    return out;
}

std::vector<PriceGrowthRate> growthRatesOf(const BrickEconomySet &set)
{
    std::vector<PriceGrowthRate> out;
    if (auto v = toDecimal(set.rollingGrowth12Months, "rolling_growth_12_months"))
        out.push_back({ "12 Months", *v });
    if (auto v = toDecimal(set.rollingGrowthLastyear, "rolling_growth_lastyear"))
        out.push_back({ "Last Year", *v });
    return out;
}

// Fills the fields both conditions share; the caller adds its condition's prices and extras.
// Passing one `now` gives both results the same fetch date.
PriceResult baseResult(const std::string &setNumber, const BrickEconomySet &set, const SharedFields &shared,
    KestrovaCore::PricingCondition condition, std::chrono::system_clock::time_point now)
{
    PriceResult r;
    r.setNumber = setNumber;
    r.condition = condition;
    r.guideType = KestrovaCore::PricingGuideType::sold;
    r.currency = shared.currency;
    r.providerName = PricingProviderInfo::brickEconomy().id;
    r.fetchDate = now;
    r.retailPrice = shared.retailPrice;
    r.retailPriceCurrency = shared.retailPriceCurrency;
    r.retiredDate = set.retiredDate;
    return r;
}

// New-condition result first, then used; none when the record has no current values.
std::vector<PriceResult> resultsOf(const std::string &setNumber, const BrickEconomySet &set)
{
    const auto now = std::chrono::system_clock::now();
    // The retail price read is the US one, so its currency is fixed to "USD" whenever it is
    // present, whatever the record's own currency is. A record without a currency also falls back
    // to "USD".
    SharedFields shared { set.currency.value_or(fallbackCurrency), toDecimal(set.retailPriceUs, "retail_price_us"),
        {} };
    if (shared.retailPrice)
        shared.retailPriceCurrency = "USD";

    std::vector<PriceResult> results;
    // A record with neither current value yields an empty vector, which fetchPrices returns as a
    // success.
    if (auto value = toDecimal(set.currentValueNew, "current_value_new")) {
        PriceResult r = baseResult(setNumber, set, shared, KestrovaCore::PricingCondition::new_, now);
        r.avgPrice = value;
        r.forecasts = forecastsOf(set);
        r.growthRates = growthRatesOf(set);
        results.push_back(std::move(r));
    }
    if (auto value = toDecimal(set.currentValueUsed, "current_value_used")) {
        PriceResult r = baseResult(setNumber, set, shared, KestrovaCore::PricingCondition::used, now);
        r.avgPrice = value;
        // The low and high bounds belong to the used result only, and each may be absent
        // independently of the average.
        r.minPrice = toDecimal(set.currentValueUsedLow, "current_value_used_low");
        r.maxPrice = toDecimal(set.currentValueUsedHigh, "current_value_used_high");
        results.push_back(std::move(r));
    }
    return results;
}

} // namespace

BrickEconomyAdapter::BrickEconomyAdapter(
    CredentialLoader loadCredential, HostProvider host, std::shared_ptr<LimiterClock> clock)
    : m_info(PricingProviderInfo::brickEconomy())
    , m_loadCredential(std::move(loadCredential))
    , m_host(std::move(host))
    , m_rateLimiter(maxRequestsPerWindow, window, std::move(clock))
{
}

const PricingProviderInfo &BrickEconomyAdapter::info() const
{
    return m_info;
}

KestrovaCore::Expected<std::string, PricingError> BrickEconomyAdapter::loadToken() const
{
    return loadRequiredCredential(m_loadCredential, tokenKey, m_info.displayName);
}

std::optional<HTTPRequest> BrickEconomyAdapter::buildRequest(
    const std::string &setNumber, const std::string &token) const
{
    // An empty set number, "." or ".." fails here, and fetchPrices reports it as invalidURL.
    const auto segment = APIAddress::encodedPathSegment(setNumber);
    if (!segment)
        return std::nullopt;
    // With no host provider the default host is used; a provided host that fails validation also
    // yields no request.
    auto url = APIAddress::https(m_host ? m_host() : std::string(defaultHost), "/api/v1/set/" + *segment);
    if (!url)
        return std::nullopt;
    HTTPRequest request;
    request.method = "GET";
    request.url = std::move(*url);
    request.timeout = requestTimeout;
    // The token can go into a header as it is because loadToken has already refused any control
    // character.
    request.headers
        = { { "x-apikey", token }, { "User-Agent", KestrovaCore::userAgent }, { "Accept", "application/json" } };
    return request;
}

PricingProvider::FetchResult BrickEconomyAdapter::fetchPrices(const std::string &setNumber, std::stop_token stop)
{
    const auto token = loadToken();
    if (!token)
        return unexpected(token.error());
    // Built before waiting, so that an address that cannot be built costs no slot.
    const auto request = buildRequest(setNumber, *token);
    if (!request)
        return unexpected(PricingError(PricingProviderError::invalidURL()));
    // A stop request during the wait ends the fetch with cancelledError before anything is sent.
    if (!m_rateLimiter.waitForSlot(stop))
        return unexpected(cancelledError());

    auto response = m_httpClient.send<BrickEconomyResponse>(*request, stop);
    if (!response)
        return unexpected(fromClientError(response.error()));
    // toDecimal throws while converting; this turns its message into an HTTP decoding error so no
    // exception leaves fetchPrices.
    try {
        return resultsOf(setNumber, response->data);
    } catch (const JSONDecodeError &e) {
        return unexpected(PricingError(HTTPError::decodingError(e.what())));
    }
}

std::optional<std::string> BrickEconomyAdapter::configurationError()
{
    // Only tries to load the token: no request is sent and the rate limiter is not touched.
    if (loadToken())
        return std::nullopt;
    return "BrickEconomy API token not configured.";
}

} // namespace KestrovaAPI
