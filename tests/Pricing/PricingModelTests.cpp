/*
 * Checks the pricing value types without any network: PricingCapability's bit-set arithmetic, the
 * fixed descriptor each provider factory returns, provider error texts, the JSON form of forecasts
 * and growth rates, and how APIAddress encodes path segments and validates host settings. Each
 * test compares return values against literal expectations.
 */
#include "KestrovaAPI/APIAddress.h"
#include "KestrovaAPI/PriceResultJSON.h"
#include "KestrovaAPI/PricingCapability.h"
#include "KestrovaAPI/PricingProviderError.h"
#include "KestrovaAPI/PricingProviderInfo.h"

#include <gtest/gtest.h>

using namespace KestrovaAPI;
using KestrovaCore::Decimal;
using Cap = PricingCapability;

TEST(PricingCapability, SetOperationsOnTheRawValue)
{
    // These raw values fix each flag's bit. newCondition plus soldData is 5, and a minus b is 3,
    // so newCondition is 1, usedCondition 2 and soldData 4. The union 15 makes listings 8, and c's
    // 2 + 4 + 128 makes bulk 128, so all (127) lacks bulk while 231 has it.
    EXPECT_FALSE(Cap::all.contains(Cap::bulk));
    EXPECT_TRUE(Cap(231).contains(Cap::bulk));
    EXPECT_EQ(Cap::all.rawValue(), 127);
    EXPECT_EQ((Cap { Cap::newCondition, Cap::soldData }).rawValue(), 5);

    const Cap a { Cap::newCondition, Cap::usedCondition, Cap::soldData };
    const Cap b { Cap::soldData, Cap::listings };
    EXPECT_EQ(a.unionWith(b).rawValue(), 15);
    EXPECT_EQ(a.intersection(b), Cap::soldData);
    // With a = 7 and b = 12, the symmetric difference is 7 XOR 12 = 11.
    EXPECT_EQ(a.symmetricDifference(b).rawValue(), 11);
    EXPECT_EQ(a.subtracting(b).rawValue(), 3);
    EXPECT_TRUE(Cap::soldData.isSubset(a));
    EXPECT_FALSE(b.isSubset(a));
    EXPECT_TRUE(Cap::listings.isDisjoint(a));
    EXPECT_FALSE(a.contains(b));
    EXPECT_TRUE(Cap().isEmpty());
    // The empty set is contained in every set, so this holds.
    EXPECT_TRUE(a.contains(Cap()));

    Cap c = a;
    c.insert(Cap::bulk);
    c.remove(Cap::newCondition);
    EXPECT_EQ(c.rawValue(), 2 + 4 + 128);
}

TEST(PricingProviderInfo, FixedDescriptors)
{
    // Credential keys are listed in descriptor order because the check compares ordered vectors.
    struct Case
    {
        const PricingProviderInfo &info;
        const char *id;
        const char *name;
        Cap::RawValue capabilities;
        const char *currency;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        { PricingProviderInfo::brickEconomy(), "brickeconomy", "BrickEconomy", 55, "USD", { "api_token" } },
        { PricingProviderInfo::brickLink(), "bricklink", "BrickLink", 127, "USD",
            { "consumer_key", "consumer_secret", "token_value", "token_secret" } },
        { PricingProviderInfo::brickOwl(), "brickowl", "BrickOwl", 8, "GBP", { "api_key" } },
        { PricingProviderInfo::eBay(), "ebay", "eBay", 59, "USD", { "client_id", "client_secret" } },
        { PricingProviderInfo::rapidAPI(), "rapidapi", "RapidAPI LEGO Prices", 231, "EUR", { "api_key" } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.info.id, c.id);
        EXPECT_EQ(c.info.displayName, c.name);
        EXPECT_EQ(c.info.capabilities.rawValue(), c.capabilities) << c.id;
        EXPECT_EQ(c.info.nativeCurrency, c.currency);
        std::vector<std::string> keys;
        for (const auto &field : c.info.credentialKeys) {
            keys.push_back(field.key);
            // Every credential field of every provider must be marked secret, not only those whose
            // names suggest it.
            EXPECT_TRUE(field.isSecret);
        }
        EXPECT_EQ(keys, c.keys) << c.id;
    }
    EXPECT_EQ(PricingProviderInfo::brickEconomy().credentialKeys[0].displayName, "API Token");
    EXPECT_EQ(PricingProviderInfo::eBay().credentialKeys[1].displayName, "Client Secret (Cert ID)");
}

TEST(PricingProviderError, Descriptions)
{
    EXPECT_EQ(PricingProviderError::missingCredentials("BrickEconomy").description(),
        "Missing credentials for BrickEconomy. Please configure them in Settings.");
    EXPECT_EQ(PricingProviderError::invalidURL().description(), "Failed to build API request URL.");
}

TEST(PriceResultJSON, RoundTripsAndRejectsWrongShapes)
{
    const std::vector<PriceForecast> forecasts { { "2 Years", *Decimal::parse("1200.1") },
        { "5 Years", Decimal(1500) } };
    const std::string text = encodeForecasts(forecasts);
    // Whole decimals gain a trailing .0 (1500 becomes 1500.0), while 1200.1 keeps its digits.
    EXPECT_EQ(text, R"([{"period":"2 Years","value":1200.1},{"period":"5 Years","value":1500.0}])");
    EXPECT_EQ(decodeForecasts(text), forecasts);

    const std::vector<PriceGrowthRate> rates { { "12 Months", *Decimal::parse("-1.25") } };
    EXPECT_EQ(decodeGrowthRates(encodeGrowthRates(rates)), rates);
    // An empty array decodes to an empty list, not to a failure.
    EXPECT_EQ(decodeGrowthRates("[]"), std::vector<PriceGrowthRate> {});

    // Each must give nullopt: empty text, an object, a missing value, a numeric period, a quoted
    // value, and a value under another member name.
    for (const char *bad : { "", "{}", R"([{"period":"x"}])", R"([{"period":1,"value":2}])",
             R"([{"period":"x","value":"2"}])", R"([{"period":"x","percent":2}])" }) {
        EXPECT_FALSE(decodeForecasts(bad).has_value()) << bad;
    }
}

TEST(APIAddress, HostSettingsAndPathSegments)
{
    EXPECT_EQ(APIAddress::encodedPathSegment("10179-1"), "10179-1");
    EXPECT_EQ(APIAddress::encodedPathSegment("a/b?c#d%"), "a%2Fb%3Fc%23d%25");
    // Only a segment that is exactly .. is refused; leading dots in a longer segment pass
    // unchanged.
    EXPECT_EQ(APIAddress::encodedPathSegment("..a"), "..a");
    EXPECT_FALSE(APIAddress::encodedPathSegment("..").has_value());
    EXPECT_EQ(APIAddress::https("h:1", "/x"), "https://h:1/x");
    EXPECT_EQ(APIAddress::https("[::1]:8443", "/x"), "https://[::1]:8443/x");
    // A host with a path, with user information, a bracketed IPv4 literal and an empty host all
    // give nullopt.
    for (const char *refused : { "h/x", "user:secret@h", "[1.2.3.4]", "" })
        EXPECT_FALSE(APIAddress::https(refused, "/x").has_value()) << refused;
}
