/*
 * Provides the Brickset client. getSetsRequest and getInstructionsRequest build form POSTs through
 * formRequest. The templated send then runs each operation in a fixed order: load the key, build
 * the request, wait on the rate limiter, send and decode the answer as the given type, and check
 * "status". retailInfo reduces the first set found to a BricksetRetailInfo. instructions returns
 * the decoded list unchanged. One limiter serves both operations.
 */
#include "KestrovaAPI/BricksetAdapter.h"

#include "KestrovaAPI/APIAddress.h"
#include "KestrovaAPI/AdapterSupport_p.h"

#include <nlohmann/json.hpp>

namespace KestrovaAPI {

using KestrovaCore::unexpected;

namespace {

// One request per 1.1-second window, shared by getSets and getInstructions2.
constexpr std::int64_t maxRequestsPerWindow = 1;
constexpr std::chrono::duration<double> window { 1.1 };
constexpr auto requestTimeout = std::chrono::seconds(60);
constexpr const char *successStatus = "success";

// Every failure to build a request, whether from the host or from encoding, is reported as this
// single error.
PricingError invalidURL()
{
    return PricingError(PricingProviderError::invalidURL());
}

// The search parameters object {"setNumber": "<n>"}, without white space; no value
// when the set number is not UTF-8.
std::optional<std::string> setSearchParams(const std::string &setNumber)
{
    // nlohmann's dump throws on a string that is not valid UTF-8. That exception is caught here
    // and becomes no value, which getSetsRequest turns into invalidURL.
    try {
        return nlohmann::json { { "setNumber", setNumber } }.dump();
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

// Throws JSONDecodeError for a price no Decimal can hold.
std::optional<KestrovaCore::Decimal> retailPriceOf(const BricksetPriceInfo &us)
{
    // A missing US price is not an error; the retail info simply has no price.
    if (!us.retailPrice)
        return std::nullopt;
    // A double that Decimal cannot hold is thrown as a decoding error naming its JSON path.
    // retailInfo catches it.
    auto decimal = KestrovaCore::Decimal::fromDouble(*us.retailPrice);
    if (!decimal)
        throw JSONDecodeError("number out of range at \"sets[0].LEGOCom.US.retailPrice\"");
    return decimal;
}

BricksetRetailInfo retailInfoOf(const BricksetSetInfo &set)
{
    BricksetRetailInfo info;
    // Only the US region is read; UK, CA and DE records are ignored.
    const BricksetPriceInfo *us = set.lEGOCom && set.lEGOCom->us ? &*set.lEGOCom->us : nullptr;
    if (us) {
        info.retailPrice = retailPriceOf(*us);
        // The currency is set only when a price exists, which keeps retailPriceCurrency present
        // exactly when retailPrice is.
        if (info.retailPrice)
            info.retailPriceCurrency = "USD";
        info.dateFirstAvailable = us->dateFirstAvailable;
        info.dateLastAvailable = us->dateLastAvailable;
    }
    // Theme and image fields are copied whether or not a US record exists.
    info.themeName = set.theme;
    info.themeGroup = set.themeGroup;
    if (set.image) {
        info.imageURL = set.image->imageUrl;
        info.thumbnailURL = set.image->thumbnailUrl;
    }
    return info;
}

} // namespace

BricksetAdapter::BricksetAdapter(
    CredentialLoader loadCredential, HostProvider host, std::shared_ptr<LimiterClock> clock)
    : m_loadCredential(std::move(loadCredential))
    , m_host(std::move(host))
    , m_rateLimiter(maxRequestsPerWindow, window, std::move(clock))
{
}

BricksetAdapter::Result<HTTPRequest> BricksetAdapter::formRequest(
    const char *path, const std::vector<std::pair<std::string, std::string>> &fields) const
{
    // The fields are encoded as a query string but sent as the POST body, not in the URL.
    auto body = APIAddress::encodedQuery(fields);
    if (!body)
        return unexpected(invalidURL());
    // The path carries no query; every value travels in the body.
    auto url = APIAddress::https(m_host ? m_host() : std::string(defaultHost), path);
    if (!url)
        return unexpected(invalidURL());
    HTTPRequest request;
    request.method = "POST";
    request.url = std::move(*url);
    request.timeout = requestTimeout;
    request.headers = { { "Content-Type", "application/x-www-form-urlencoded" } };
    request.body = std::move(*body);
    return request;
}

BricksetAdapter::Result<HTTPRequest> BricksetAdapter::getSetsRequest(
    const std::string &setNumber, const std::string &apiKey) const
{
    const auto params = setSearchParams(setNumber);
    if (!params)
        return unexpected(invalidURL());
    // The whole JSON params text is one form value, so its quotes and braces are percent-encoded
    // along with the set number.
    return formRequest("/api/v3.asmx/getSets", { { "apiKey", apiKey }, { "params", *params } });
}

BricksetAdapter::Result<HTTPRequest> BricksetAdapter::getInstructionsRequest(
    const std::string &setNumber, const std::string &apiKey) const
{
    // This operation takes the set number as a plain form field, with no JSON wrapping.
    return formRequest("/api/v3.asmx/getInstructions2", { { "apiKey", apiKey }, { "setNumber", setNumber } });
}

template <typename Response, typename BuildRequest>
BricksetAdapter::Result<Response> BricksetAdapter::send(
    const std::string &setNumber, BuildRequest build, std::stop_token stop)
{
    // The key is loaded per call, so a changed key applies to the next request.
    const auto key = loadRequiredCredential(m_loadCredential, keyKey, displayName);
    if (!key)
        return unexpected(key.error());
    // Built before waiting, so that a request that cannot be built costs no slot.
    const auto request = build(setNumber, *key);
    if (!request)
        return unexpected(request.error());
    if (!m_rateLimiter.waitForSlot(stop))
        return unexpected(cancelledError());
    // A transport or decoding failure is converted first. Only then is "status" compared exactly
    // with "success"; any other text is a serviceError even though the answer decoded.
    auto response = m_httpClient.send<Response>(*request, stop);
    if (!response)
        return unexpected(fromClientError(response.error()));
    if (response->status != successStatus)
        return unexpected(PricingError(PricingProviderError::serviceError(displayName)));
    return std::move(*response);
}

BricksetAdapter::Result<std::optional<BricksetRetailInfo>> BricksetAdapter::retailInfo(
    const std::string &setNumber, std::stop_token stop)
{
    const auto response = send<BricksetSetsResponse>(
        setNumber, [this](const std::string &n, const std::string &k) { return getSetsRequest(n, k); }, stop);
    if (!response)
        return unexpected(response.error());
    // An empty "sets" list gives no value rather than an error. "matches" is not consulted.
    if (response->sets.empty())
        return std::optional<BricksetRetailInfo>();
    // retailInfoOf can throw from retailPriceOf. The exception is turned into the same decoding
    // error type the HTTP client reports.
    try {
        return std::optional<BricksetRetailInfo>(retailInfoOf(response->sets.front()));
    } catch (const JSONDecodeError &e) {
        return unexpected(PricingError(HTTPError::decodingError(e.what())));
    }
}

BricksetAdapter::Result<std::vector<BricksetInstruction>> BricksetAdapter::instructions(
    const std::string &setNumber, std::stop_token stop)
{
    auto response = send<BricksetInstructionsResponse>(
        setNumber, [this](const std::string &n, const std::string &k) { return getInstructionsRequest(n, k); }, stop);
    if (!response)
        return unexpected(response.error());
    // The instruction list is moved out of the decoded answer, in the service's own order.
    return std::move(response->instructions);
}

// Only tries to load the key; nothing is sent.
std::optional<std::string> BricksetAdapter::configurationError()
{
    if (loadRequiredCredential(m_loadCredential, keyKey, displayName))
        return std::nullopt;
    return "Brickset API key not configured.";
}

} // namespace KestrovaAPI
