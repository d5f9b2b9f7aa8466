/*
 * Builds the five provider descriptors, each as a function-local static on its first call. C++
 * makes that initialisation thread-safe, and the returned references stay valid until the program
 * ends.
 */
#include "KestrovaAPI/PricingProviderInfo.h"

namespace KestrovaAPI {

using Cap = PricingCapability;

const PricingProviderInfo &PricingProviderInfo::brickEconomy()
{
    // Capabilities 1|2|4|16|32 = 55: no listings, no sold quantity and no bulk.
    static const PricingProviderInfo info { "brickeconomy", "BrickEconomy",
        { Cap::newCondition, Cap::usedCondition, Cap::soldData, Cap::priceRange, Cap::averagePrice }, "USD",
        { { "api_token", "API Token", true } } };
    return info;
}

const PricingProviderInfo &PricingProviderInfo::brickLink()
{
    // Cap::all is 127, which sets every data bit but not bulk.
    static const PricingProviderInfo info { "bricklink", "BrickLink", Cap::all, "USD",
        { { "consumer_key", "Consumer Key", true }, { "consumer_secret", "Consumer Secret", true },
            { "token_value", "Token Value", true }, { "token_secret", "Token Secret", true } } };
    return info;
}

const PricingProviderInfo &PricingProviderInfo::brickOwl()
{
    // Listings only (8), with no condition bit, priced in GBP.
    static const PricingProviderInfo info { "brickowl", "BrickOwl", Cap::listings, "GBP",
        { { "api_key", "API Key", true } } };
    return info;
}

const PricingProviderInfo &PricingProviderInfo::eBay()
{
    static const PricingProviderInfo info { "ebay", "eBay",
        { Cap::newCondition, Cap::usedCondition, Cap::listings, Cap::priceRange, Cap::averagePrice }, "USD",
        { { "client_id", "Client ID (App ID)", true }, { "client_secret", "Client Secret (Cert ID)", true } } };
    return info;
}

const PricingProviderInfo &PricingProviderInfo::rapidAPI()
{
    // 1|2|4|32|64|128 = 231. This is the only descriptor here with bulk, matching
    // RapidAPIAdapter's single-table fetchBulkPrices.
    static const PricingProviderInfo info { "rapidapi", "RapidAPI LEGO Prices",
        { Cap::newCondition, Cap::usedCondition, Cap::soldData, Cap::averagePrice, Cap::soldQuantity, Cap::bulk },
        "EUR", { { "api_key", "RapidAPI Key", true } } };
    return info;
}

} // namespace KestrovaAPI
