/*
 * Tests for PricingProviderRegistry over a FakeSecretStore wrapped in a KeychainService, so
 * credentials are planted by account name under one service. Registries are built in two ways.
 * Given a host function, one holds the application's own adapters. Given a factory that receives
 * the registry, one holds fakes that load their credential through the registry and count their
 * configuration checks. The tests cover provider order, the id filter behind
 * firstConfiguredProvider and availableProviders, the preferBulk pass, keychain read failures,
 * each adapter's host request, and the fallback from current account names to older ones.
 */
#include "Foundation/SettingKeys.h"
#include "Services/Keychain/FakeSecretStore.h"

#include "Services/Keychain/KeychainService.h"
#include "Services/Pricing/PricingProviderRegistry.h"

#include <KestrovaAPI/BrickEconomyAdapter.h>
#include <KestrovaAPI/BricksetAdapter.h>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace KestrovaAPI;
using Kestrova::KeychainService;
using Kestrova::PricingProviderRegistry;
using KestrovaTest::FakeSecretStore;

namespace {

// Every put() stores under this service, so the registry must read with the same service name for
// the tests to see the values.
const QString service = QStringLiteral("com.kestrova.app");

// Hosts no request can reach.
std::string unreachable(const std::string &, const std::string &)
{
    // Ignores both the provider id and its default host.
    return "127.0.0.1:1";
}

// A provider with a given descriptor that is configured when the registry's loader
// gives a non-empty value for its first credential field; counts its checks.
class FakeProvider : public PricingProvider
{
public:
    FakeProvider(PricingProviderInfo info, std::function<std::optional<std::string>(const std::string &)> load)
        : m_info(std::move(info))
        , m_load(std::move(load))
    {
    }
    const PricingProviderInfo &info() const override { return m_info; }
    // Never fetches; it returns an empty list, since these tests look only at selection.
    FetchResult fetchPrices(const std::string &, std::stop_token) override { return std::vector<PriceResult> {}; }
    std::optional<std::string> configurationError() override
    {
        ++checks;
        // Only the first credential key is checked; credentialKeys must not be empty.
        const auto value = m_load(m_info.credentialKeys.front().key);
        // A missing value and an empty one both count as not configured.
        return value && !value->empty() ? std::nullopt : std::optional<std::string>("not configured");
    }
    // Counts calls so a test can tell which providers firstConfiguredProvider actually asked.
    int checks = 0;

private:
    PricingProviderInfo m_info;
    std::function<std::optional<std::string>(const std::string &)> m_load;
};

class PricingProviderRegistryTest : public ::testing::Test
{
protected:
    PricingProviderRegistryTest()
    {
        // The raw pointer is taken before ownership moves into the KeychainService. It stays valid
        // as long as keychain does, and lets tests plant items and set readStatus afterwards.
        auto owned = std::make_unique<FakeSecretStore>();
        store = owned.get();
        keychain = std::make_unique<KeychainService>(std::move(owned));
    }

    void put(const char *account, const char *value)
    {
        // Items are keyed by the shared service and the account name.
        store->items.insert({ service, QLatin1String(account) }, value);
    }

    // The five providers of the full application, in its order, with fakes.
    PricingProviderRegistry::ProviderList makeAllFive(PricingProviderRegistry &registry)
    {
        using Info = PricingProviderInfo;
        // Builds a credential loader for one provider id. The id is captured by value because the
        // outer lambda's argument is gone by the time a check runs; the registry is captured by
        // reference.
        const auto bound = [&registry](const std::string &id) {
            return [&registry, id](const std::string &key) { return registry.loadProviderCredential(id, key); };
        };
        // BrickLink's fake goes through loadBrickLinkCredential, which also tries older account
        // names; the other four go through loadProviderCredential with their own id.
        fakes = { std::make_shared<FakeProvider>(Info::brickLink(),
                      [&registry](const std::string &key) { return registry.loadBrickLinkCredential(key); }),
            std::make_shared<FakeProvider>(Info::brickEconomy(), bound("brickeconomy")),
            std::make_shared<FakeProvider>(Info::rapidAPI(), bound("rapidapi")),
            std::make_shared<FakeProvider>(Info::eBay(), bound("ebay")),
            std::make_shared<FakeProvider>(Info::brickOwl(), bound("brickowl")) };
        // Converted to the registry's list type; fakes keeps the typed pointers so tests can read
        // checks.
        return { fakes.begin(), fakes.end() };
    }

    FakeSecretStore *store = nullptr;
    std::unique_ptr<KeychainService> keychain;
    std::vector<std::shared_ptr<FakeProvider>> fakes;
};

} // namespace

// Built with a host function, the registry holds the five application adapters in a fixed order,
// plus a separate Brickset adapter. Only brickeconomy passes the id filter and is listed as
// available.
TEST_F(PricingProviderRegistryTest, ApplicationRegistryHoldsTheAdaptersInOrder)
{
    PricingProviderRegistry registry(*keychain, unreachable);
    std::vector<std::string> ids;
    for (const auto &provider : registry.providers())
        ids.push_back(provider->info().id);
    EXPECT_EQ(ids, (std::vector<std::string> { "bricklink", "brickeconomy", "rapidapi", "ebay", "brickowl" }));
    ASSERT_NE(registry.bricksetAdapter(), nullptr);
    ASSERT_EQ(registry.availableProviders().size(), 1u);
    EXPECT_EQ(registry.availableProviders()[0], PricingProviderInfo::brickEconomy());

    // No credentials: nothing is chosen, for either preference.
    EXPECT_EQ(registry.firstConfiguredProvider(false), nullptr);
    // preferBulk makes no difference when nothing is configured.
    EXPECT_EQ(registry.firstConfiguredProvider(true), nullptr);

    // An empty token counts as none.
    put("pricing.brickeconomy.api_token", "");
    EXPECT_EQ(registry.firstConfiguredProvider(false), nullptr);
}

TEST_F(PricingProviderRegistryTest, ApplicationRegistryChoosesBrickEconomyWithAToken)
{
    // Planted before the registry is built; index 1 below is brickeconomy, by the order checked in
    // the first test.
    put("pricing.brickeconomy.api_token", "tok");
    PricingProviderRegistry registry(*keychain, unreachable);
    EXPECT_EQ(registry.firstConfiguredProvider(false), registry.providers()[1]);
    EXPECT_EQ(registry.firstConfiguredProvider(true), registry.providers()[1]);

    // Credentials of every adapter: still BrickEconomy. BrickLink comes first but is not
    // eligible; RapidAPI has a bulk fetch of its own but is not eligible either.
    for (const char *account :
        { "pricing.bricklink.consumer_key", "pricing.bricklink.consumer_secret", "pricing.bricklink.token_value",
            "pricing.bricklink.token_secret", "pricing.ebay.client_id", "pricing.ebay.client_secret",
            "pricing.rapidapi.api_key", "pricing.brickowl.api_key", "pricing.brickset.api_key" })
        put(account, "valid");
    EXPECT_EQ(registry.firstConfiguredProvider(false), registry.providers()[1]);
    EXPECT_EQ(registry.firstConfiguredProvider(true), registry.providers()[1]);
    // Indexes 0, 2 and 4 are bricklink, rapidapi and brickowl. Being configured does not make them
    // eligible, so selection above still returned index 1.
    for (const std::size_t i : { 0, 2, 4 }) // BrickLink, RapidAPI, BrickOwl are configured (eBay would ask its service)
        EXPECT_EQ(registry.providers()[i]->configurationError(), std::nullopt) << registry.providers()[i]->info().id;
    EXPECT_EQ(registry.bricksetAdapter()->configurationError(), std::nullopt);
}

// The host function records every (id, default host) pair it is asked for. The mutex guards the
// list against concurrent calls. It answers with a host that holds a blank, so every adapter stops
// while building its URL and no request is sent.
TEST_F(PricingProviderRegistryTest, EachAdapterAsksForItsOwnHostSetting)
{
    // Host settings are keyed per provider id in this pattern.
    EXPECT_EQ(Kestrova::SettingKeys::pricingHostKey(QStringLiteral("ebay")), QStringLiteral("pricing.ebay.host"));
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> asked;
    PricingProviderRegistry registry(*keychain, [&](const std::string &id, const std::string &defaultHost) {
        std::lock_guard lock(mutex);
        asked.emplace_back(id, defaultHost);
        return std::string("host with blank"); // refused: no request can be sent
    });
    put("pricing.brickeconomy.api_token", "tok");
    for (const char *account : { "pricing.bricklink.consumer_key", "pricing.bricklink.consumer_secret",
             "pricing.bricklink.token_value", "pricing.bricklink.token_secret", "pricing.ebay.client_id",
             "pricing.ebay.client_secret", "pricing.rapidapi.api_key", "pricing.brickowl.api_key", "brickset_api_key" })
        put(account, "valid");
    for (const auto &provider : registry.providers()) {
        // Credentials for every adapter are planted so none stops at a configuration check. Each
        // must get as far as the host, and all report the same error text.
        const auto result = provider->fetchPrices("10179-1");
        ASSERT_FALSE(result) << provider->info().id;
        EXPECT_EQ(describe(result.error()), "Failed to build API request URL.") << provider->info().id;
    }
    // The Brickset adapter's loader falls back to the older account.
    const auto retail = registry.bricksetAdapter()->retailInfo("10179-1");
    ASSERT_FALSE(retail);
    EXPECT_EQ(describe(retail.error()), "Failed to build API request URL.");
    // Turned into a set because an adapter may ask for its host more than once. Each adapter must
    // pass its own id and its default host.
    std::set<std::pair<std::string, std::string>> distinct(asked.begin(), asked.end());
    EXPECT_EQ(distinct,
        (std::set<std::pair<std::string, std::string>> { { "bricklink", "api.bricklink.com" },
            { "brickeconomy", "www.brickeconomy.com" }, { "rapidapi", "lego-prices.p.rapidapi.com" },
            { "ebay", "api.ebay.com" }, { "brickowl", "api.brickowl.com" }, { "brickset", "brickset.com" } }));
}

// With a failing read status the planted token cannot be read. The failure comes back as no
// credential, so nothing is configured, rather than as an error.
TEST_F(PricingProviderRegistryTest, KeychainFailureMeansNotConfigured)
{
    put("pricing.brickeconomy.api_token", "tok");
    store->readStatus = 7;
    PricingProviderRegistry registry(*keychain, unreachable);
    EXPECT_EQ(registry.firstConfiguredProvider(false), nullptr);
    EXPECT_EQ(registry.loadProviderCredential("brickeconomy", "api_token"), std::nullopt);
}

// Built with the factory, so the five fakes take part, with a credential planted for each. The
// first call skips BrickLink without checking it and checks brickeconomy once. With preferBulk,
// the only bulk provider, RapidAPI, is filtered out, so the first pass checks nothing. The
// fallback pass checks brickeconomy again, bringing its count to 2.
TEST_F(PricingProviderRegistryTest, IdFilterDecidesSelectionAndListing)
{
    for (const char *account : { "pricing.bricklink.consumer_key", "pricing.brickeconomy.api_token",
             "pricing.rapidapi.api_key", "pricing.ebay.client_id", "pricing.brickowl.api_key" })
        put(account, "valid");
    PricingProviderRegistry registry(*keychain, [this](PricingProviderRegistry &r) { return makeAllFive(r); });

    EXPECT_EQ(registry.firstConfiguredProvider(false), fakes[1]);
    EXPECT_EQ(fakes[0]->checks, 0); // BrickLink comes first but is never eligible
    // With preferBulk, the one bulk provider (RapidAPI) is not eligible: pass 1 tests nothing.
    EXPECT_EQ(registry.firstConfiguredProvider(true), fakes[1]);
    EXPECT_EQ(fakes[2]->checks, 0);
    EXPECT_EQ(fakes[1]->checks, 2);

    std::vector<std::string> listed;
    for (const auto &info : registry.availableProviders())
        listed.push_back(info.id);
    EXPECT_EQ(listed, std::vector<std::string> { "brickeconomy" });
    // The filter narrows selection and listing only; providers() still returns every provider.
    EXPECT_EQ(registry.providers().size(), 5u);

    // Eligibility is decided by id alone: an id the filter does not name is allowed, and
    // "brickset" is not.
    EXPECT_TRUE(PricingProviderRegistry::isEligible("someother"));
    EXPECT_FALSE(PricingProviderRegistry::isEligible("brickset"));
}

// With both configured, preferBulk picks the bulk provider although it comes second in the list;
// without the preference, list order picks plain.
TEST_F(PricingProviderRegistryTest, BulkProviderIsPreferredWhenEligible)
{
    // A bulk provider with an id outside the filter's list is eligible.
    PricingProviderInfo bulkInfo = PricingProviderInfo::rapidAPI();
    // The new id also moves the credential account: the fake loads "pricing.bulkprices." plus the
    // first key of rapidAPI's info, which the put below takes to be api_key.
    bulkInfo.id = "bulkprices";
    std::shared_ptr<FakeProvider> bulk;
    std::shared_ptr<FakeProvider> plain;
    PricingProviderRegistry registry(*keychain, [&](PricingProviderRegistry &r) {
        plain = std::make_shared<FakeProvider>(PricingProviderInfo::brickEconomy(),
            [&r](const std::string &key) { return r.loadProviderCredential("brickeconomy", key); });
        bulk = std::make_shared<FakeProvider>(
            bulkInfo, [&r](const std::string &key) { return r.loadProviderCredential("bulkprices", key); });
        return PricingProviderRegistry::ProviderList { plain, bulk };
    });
    put("pricing.brickeconomy.api_token", "a");
    put("pricing.bulkprices.api_key", "b");
    EXPECT_EQ(registry.firstConfiguredProvider(true), bulk);
    EXPECT_EQ(registry.firstConfiguredProvider(false), plain);
}

// The loader reports absence as nullopt but returns a stored empty string as it is; treating empty
// as unconfigured is left to the providers.
TEST_F(PricingProviderRegistryTest, ProviderLoaderReturnsTheStoredTextUnchanged)
{
    PricingProviderRegistry registry(*keychain, unreachable);
    EXPECT_EQ(registry.loadProviderCredential("ebay", "client_id"), std::nullopt);
    put("pricing.ebay.client_id", "");
    EXPECT_EQ(registry.loadProviderCredential("ebay", "client_id"), std::string());
}

// BrickLink trace: an empty current consumer_key falls back to the older "older". A non-empty
// current token_secret wins over its older account. A missing current token_value with an empty
// older one gives an empty string. A key with no known account gives nullopt. Brickset's api_key
// falls back the same way, but username has no older account, so exactly one store read is made.
TEST_F(PricingProviderRegistryTest, OlderAccountsAreTheFallbackForBrickLinkAndBrickset)
{
    PricingProviderRegistry registry(*keychain, unreachable);

    put("pricing.bricklink.consumer_key", "");
    put("bricklink_consumer_key", "older");
    EXPECT_EQ(registry.loadBrickLinkCredential("consumer_key"), "older");
    put("pricing.bricklink.token_secret", "current");
    put("bricklink_token_secret", "older");
    EXPECT_EQ(registry.loadBrickLinkCredential("token_secret"), "current");
    put("bricklink_token_value", "");
    EXPECT_EQ(registry.loadBrickLinkCredential("token_value"), std::string());
    EXPECT_EQ(registry.loadBrickLinkCredential("other_key"), std::nullopt);

    put("brickset_api_key", "older-brickset");
    EXPECT_EQ(registry.loadBricksetCredential("api_key"), "older-brickset");
    const int readsBefore = store->reads;
    EXPECT_EQ(registry.loadBricksetCredential("username"), std::nullopt);
    EXPECT_EQ(store->reads, readsBefore + 1); // only the current account was read
}
