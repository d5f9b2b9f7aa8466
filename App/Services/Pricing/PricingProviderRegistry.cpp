/*
 * Builds the fixed set of pricing adapters and gives each one a credential loader and a host
 * function that call back into the registry. The application constructor delegates to the factory
 * constructor with applicationProviders(). Every loader reads through one of the three
 * load…Credential members, then through loadAccount() to the keychain. Choosing and listing
 * providers both filter with isEligible() over the ineligibleIds table. BrickLink and Brickset
 * credentials fall back to an older keychain key when the current account is absent or empty.
 */
#include "PricingProviderRegistry.h"

#include "Services/Keychain/KeychainService.h"

#include <KestrovaAPI/BrickEconomyAdapter.h>
#include <KestrovaAPI/BrickLinkAdapter.h>
#include <KestrovaAPI/BrickOwlAdapter.h>
#include <KestrovaAPI/BricksetAdapter.h>
#include <KestrovaAPI/EBayBrowseAdapter.h>
#include <KestrovaAPI/PricingProvider.h>
#include <KestrovaAPI/RapidAPIAdapter.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace Kestrova {

using KestrovaAPI::CredentialLoadError;
using KestrovaAPI::PricingCapability;
using KestrovaAPI::PricingProvider;

namespace {

using LoadResult = KestrovaCore::Expected<std::optional<std::string>, CredentialLoadError>;

constexpr std::array<std::string_view, 5> ineligibleIds { "bricklink", "brickset", "rapidapi", "ebay", "brickowl" };

// An empty stored text counts the same as none. This is what lets the older-account fallbacks run
// when the current account has been emptied.
bool isNonEmpty(const std::optional<std::string> &value)
{
    return value && !value->empty();
}

std::optional<std::string> toStd(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    return value->toStdString();
}

// Maps a BrickLink credential key to its older keychain slot. Any other key has no older slot, so
// the fallback ends in no value.
std::optional<KeychainService::KeychainKey> olderBrickLinkKey(const std::string &key)
{
    using K = KeychainService::KeychainKey;
    if (key == "consumer_key")
        return K::brickLinkConsumerKey;
    if (key == "consumer_secret")
        return K::brickLinkConsumerSecret;
    if (key == "token_value")
        return K::brickLinkTokenValue;
    if (key == "token_secret")
        return K::brickLinkTokenSecret;
    return std::nullopt;
}

// The host of one provider, asked anew for every request; the default host when
// there is no host setting.
std::function<std::string()> hostOf(
    const PricingProviderRegistry::HostSetting &hosts, const std::string &id, const char *defaultHost)
{
    // Without a host setting, the default host is fixed when this is created. With one, the
    // setting function is copied into the closure and called on each request, so a changed setting
    // takes effect on the next request.
    if (!hosts)
        return [defaultHost = std::string(defaultHost)] { return defaultHost; };
    return [hosts, id, defaultHost = std::string(defaultHost)] { return hosts(id, defaultHost); };
}

PricingProviderRegistry::ProviderList applicationProviders(
    PricingProviderRegistry &registry, const PricingProviderRegistry::HostSetting &hosts)
{
    using namespace KestrovaAPI;
    // Each loader keeps a reference to the registry and a copy of the provider id. It works only
    // while the registry lives.
    const auto loaderFor = [&registry](const PricingProviderInfo &info) {
        return [&registry, id = info.id](
                   const std::string &key) -> LoadResult { return registry.loadProviderCredential(id, key); };
    };
    const auto brickLinkLoader
        = [&registry](const std::string &key) -> LoadResult { return registry.loadBrickLinkCredential(key); };
    const auto &brickLink = PricingProviderInfo::brickLink();
    const auto &brickEconomy = PricingProviderInfo::brickEconomy();
    const auto &rapidAPI = PricingProviderInfo::rapidAPI();
    const auto &eBay = PricingProviderInfo::eBay();
    const auto &brickOwl = PricingProviderInfo::brickOwl();
    // This order is the provider order that firstConfiguredProvider() and availableProviders()
    // walk.
    return {
        std::make_shared<BrickLinkAdapter>(brickLinkLoader, hostOf(hosts, brickLink.id, BrickLinkAdapter::defaultHost)),
        std::make_shared<BrickEconomyAdapter>(
            loaderFor(brickEconomy), hostOf(hosts, brickEconomy.id, BrickEconomyAdapter::defaultHost)),
        std::make_shared<RapidAPIAdapter>(
            loaderFor(rapidAPI), hostOf(hosts, rapidAPI.id, RapidAPIAdapter::defaultHost)),
        std::make_shared<EBayBrowseAdapter>(loaderFor(eBay), hostOf(hosts, eBay.id, EBayBrowseAdapter::defaultHost)),
        std::make_shared<BrickOwlAdapter>(
            loaderFor(brickOwl), hostOf(hosts, brickOwl.id, BrickOwlAdapter::defaultHost)),
    };
}

} // namespace

// The factory lambda holds `hosts` by reference. That works only because the delegated constructor
// calls the lambda before returning, while this parameter is still alive.
PricingProviderRegistry::PricingProviderRegistry(KeychainService &keychain, HostSetting hosts)
    : PricingProviderRegistry(
        keychain, [&hosts](PricingProviderRegistry &registry) { return applicationProviders(registry, hosts); }, hosts)
{
}

PricingProviderRegistry::PricingProviderRegistry(
    KeychainService &keychain, const ProviderFactory &makeProviders, HostSetting hosts)
    : m_keychain(keychain)
{
    using KestrovaAPI::BricksetAdapter;
    m_providers = makeProviders(*this);
    // The Brickset adapter is made here rather than by the factory, so a custom factory gets it
    // too, with its loader fixed to loadBricksetCredential().
    m_bricksetAdapter = std::make_shared<BricksetAdapter>(
        [this](const std::string &key) -> LoadResult { return loadBricksetCredential(key); },
        hostOf(hosts, BricksetAdapter::id, BricksetAdapter::defaultHost));
}

PricingProviderRegistry::~PricingProviderRegistry() = default;

bool PricingProviderRegistry::isEligible(const std::string &providerId)
{
    return std::find(ineligibleIds.begin(), ineligibleIds.end(), providerId) == ineligibleIds.end();
}

// For example, take adapter A (configured, no bulk) followed by B (configured, bulk). With
// preferBulk the first pass returns B; without it the second pass returns A. The second pass also
// runs when the bulk pass finds nothing.
std::shared_ptr<PricingProvider> PricingProviderRegistry::firstConfiguredProvider(bool preferBulk) const
{
    if (preferBulk) {
        for (const auto &provider : m_providers) {
            if (!provider->info().capabilities.contains(PricingCapability::bulk) || !isEligible(provider->info().id))
                continue;
            if (!provider->configurationError())
                return provider;
        }
    }
    for (const auto &provider : m_providers) {
        if (isEligible(provider->info().id) && !provider->configurationError())
            return provider;
    }
    return nullptr;
}

std::vector<KestrovaAPI::PricingProviderInfo> PricingProviderRegistry::availableProviders() const
{
    std::vector<KestrovaAPI::PricingProviderInfo> infos;
    for (const auto &provider : m_providers) {
        if (isEligible(provider->info().id))
            infos.push_back(provider->info());
    }
    return infos;
}

std::optional<std::string> PricingProviderRegistry::loadAccount(const std::string &account) const
{
    // A failed load and an absent account both give no value; a present empty text stays an empty
    // string.
    const auto loaded = m_keychain.load(QString::fromStdString(account));
    return loaded ? toStd(*loaded) : std::nullopt;
}

std::optional<std::string> PricingProviderRegistry::loadProviderCredential(
    const std::string &providerId, const std::string &key) const
{
    return loadAccount("pricing." + providerId + "." + key);
}

std::optional<std::string> PricingProviderRegistry::loadBrickLinkCredential(const std::string &key) const
{
    auto current = loadAccount("pricing.bricklink." + key);
    if (isNonEmpty(current))
        return current;
    // Reached when the current account is absent or empty. A key with no older slot then gives no
    // value, not the empty text that was read.
    const auto older = olderBrickLinkKey(key);
    if (!older)
        return std::nullopt;
    const auto loaded = m_keychain.loadKey(*older);
    return loaded ? toStd(*loaded) : std::nullopt;
}

std::optional<std::string> PricingProviderRegistry::loadBricksetCredential(const std::string &key) const
{
    auto current = loadAccount("pricing.brickset." + key);
    if (isNonEmpty(current))
        return current;
    // Only the API key has an older slot; any other key with an empty current account gives no
    // value.
    if (key != "api_key")
        return std::nullopt;
    const auto loaded = m_keychain.loadKey(KeychainService::KeychainKey::bricksetAPIKey);
    return loaded ? toStd(*loaded) : std::nullopt;
}

} // namespace Kestrova
