/*
 * Queries BrickLink's price guide for one set, once per condition and guide-type pair, and gathers
 * a PriceResult for each answer that carries a payload. fetchPrices loads the four OAuth
 * credentials into an OAuth1Signer. For each pair it then builds the request, waits on the shared
 * rate limiter, signs and sends. A pair's failure is remembered without stopping the loop, while a
 * cancellation returns at once.
 */
#include "KestrovaAPI/BrickLinkAdapter.h"

#include "KestrovaAPI/APIAddress.h"
#include "KestrovaAPI/AdapterSupport_p.h"
#include "KestrovaAPI/BrickLinkResponse.h"

#include <KestrovaCore/ConditionVocabulary.h>

namespace KestrovaAPI {

using KestrovaCore::Decimal;
using KestrovaCore::PricingCondition;
using KestrovaCore::PricingGuideType;
using KestrovaCore::unexpected;

namespace {

constexpr std::int64_t maxRequestsPerWindow = 1;
constexpr std::chrono::duration<double> window { 1.5 };
constexpr auto requestTimeout = std::chrono::seconds(60);

const char *newOrUsed(PricingCondition condition)
{
    // Any condition other than new_ is sent as "U".
    return condition == PricingCondition::new_ ? "N" : "U";
}

PriceResult resultOf(const std::string &setNumber, PricingCondition condition, PricingGuideType guideType,
    const BrickLinkPriceGuide &guide)
{
    PriceResult r;
    r.setNumber = setNumber;
    r.condition = condition;
    r.guideType = guideType;
    r.avgPrice = Decimal::parse(guide.avgPrice);
    r.minPrice = Decimal::parse(guide.minPrice);
    r.maxPrice = Decimal::parse(guide.maxPrice);
    r.quantitySold = guide.unitQuantity;
    r.currency = guide.currencyCode;
    r.providerName = PricingProviderInfo::brickLink().id;
    r.fetchDate = std::chrono::system_clock::now();
    return r;
}

} // namespace

BrickLinkAdapter::BrickLinkAdapter(
    CredentialLoader loadCredential, HostProvider host, std::shared_ptr<LimiterClock> clock)
    : m_info(PricingProviderInfo::brickLink())
    , m_loadCredential(std::move(loadCredential))
    , m_host(std::move(host))
    , m_rateLimiter(maxRequestsPerWindow, window, std::move(clock))
{
}

const PricingProviderInfo &BrickLinkAdapter::info() const
{
    return m_info;
}

KestrovaCore::Expected<OAuth1Signer, PricingError> BrickLinkAdapter::loadSigner() const
{
    // Keys load in this order and the first failure returns, so with no consumer_key the error is
    // about it even when the others are also missing.
    std::string texts[4];
    const char *keys[4] = { "consumer_key", "consumer_secret", "token_value", "token_secret" };
    for (int i = 0; i < 4; ++i) {
        auto loaded = loadRequiredCredential(m_loadCredential, keys[i], m_info.displayName);
        if (!loaded)
            return unexpected(loaded.error());
        texts[i] = std::move(*loaded);
    }
    return OAuth1Signer(std::move(texts[0]), std::move(texts[1]), std::move(texts[2]), std::move(texts[3]));
}

std::optional<HTTPRequest> BrickLinkAdapter::buildRequest(
    const std::string &itemSegment, PricingCondition condition, PricingGuideType guideType) const
{
    // itemSegment arrives already percent-encoded, and the query values are fixed words from
    // newOrUsed and rawValue.
    const std::string path = "/api/store/v1/items/SET/" + itemSegment + "/price?new_or_used=" + newOrUsed(condition)
        + "&guide_type=" + std::string(KestrovaCore::rawValue(guideType)) + "&country_code=US&currency_code=USD";
    auto url = APIAddress::https(m_host ? m_host() : std::string(defaultHost), path);
    if (!url)
        return std::nullopt;
    HTTPRequest request;
    request.method = "GET";
    request.url = std::move(*url);
    request.timeout = requestTimeout;
    return request;
}

PricingProvider::FetchResult BrickLinkAdapter::fetchPrices(const std::string &setNumber, std::stop_token stop)
{
    const auto signer = loadSigner();
    if (!signer)
        return unexpected(signer.error());
    // Encoded once for all pairs; when it has no value (an empty item number, "." or ".."), every
    // pair records invalidURL without waiting or sending.
    const auto itemSegment = APIAddress::encodedPathSegment(itemNumberOf(setNumber));

    std::vector<PriceResult> results;
    std::optional<PricingError> firstFailure;
    bool anyAnswered = false;
    for (const PricingCondition condition : KestrovaCore::allCases<PricingCondition>()) {
        for (const PricingGuideType guideType : KestrovaCore::allCases<PricingGuideType>()) {
            auto request = itemSegment ? buildRequest(*itemSegment, condition, guideType) : std::nullopt;
            if (!request) {
                // value_or keeps the earliest error; a later failure fills it only while none is
                // recorded.
                firstFailure = firstFailure.value_or(PricingError(PricingProviderError::invalidURL()));
                continue;
            }
            if (!m_rateLimiter.waitForSlot(stop))
                return unexpected(cancelledError());
            // Signed after the wait, so that the timestamp is the time of sending.
            if (!signer->sign(*request)) {
                firstFailure = firstFailure.value_or(PricingError(PricingProviderError::invalidURL()));
                continue;
            }
            auto response = m_httpClient.send<BrickLinkResponse>(*request, stop);
            if (!response) {
                PricingError error = fromClientError(response.error());
                // Cancellation is not a per-pair failure: the whole fetch stops and returns it,
                // dropping any results already gathered.
                if (isCancellation(error))
                    return unexpected(std::move(error));
                firstFailure = firstFailure.value_or(std::move(error));
                continue;
            }
            // A successful send counts even without a payload, so such an answer makes the fetch
            // an empty success rather than the recorded error.
            anyAnswered = true;
            if (response->data)
                results.push_back(resultOf(setNumber, condition, guideType, *response->data));
        }
    }
    // If two pairs fail with HTTP errors and two answer without data, anyAnswered is true and the
    // result is an empty vector. If all four fail, the first pair's error is returned.
    if (!anyAnswered && firstFailure)
        return unexpected(std::move(*firstFailure));
    return results;
}

std::optional<std::string> BrickLinkAdapter::configurationError()
{
    if (loadSigner())
        return std::nullopt;
    return "BrickLink credentials not configured. Please add your OAuth keys in Settings.";
}

} // namespace KestrovaAPI
