#pragma once

#include <KestrovaAPI/PricingProviderInfo.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KestrovaAPI {
class BricksetAdapter;
class PricingProvider;
} // namespace KestrovaAPI

namespace Kestrova {

class KeychainService;

// Owns the price adapters and the Brickset set-information adapter, gives each a
// credential loader over the keychain service, and answers which provider fetches
// prices now and which providers the settings list for credential entry.
//
// Only providers whose id passes the id filter are chosen or listed: every id
// except "bricklink", "brickset", "rapidapi", "ebay" and "brickowl". The price
// adapters held, in this order: BrickLink, BrickEconomy, RapidAPI, eBay, BrickOwl; and the Brickset
// adapter. Each reads its host ("host[:port]") from the setting
// "pricing.<id>.host" for every request, with the adapter's own default host when
// the setting is unset; the adapter refuses a host that is not valid.
//
// The provider list is fixed at construction, so every member may be called from
// any thread. firstConfiguredProvider() reads the keychain (it blocks): call it
// from a worker thread.
class PricingProviderRegistry
{
public:
    using ProviderList = std::vector<std::shared_ptr<KestrovaAPI::PricingProvider>>;
    // Makes the adapters, given the registry whose loaders they are to use.
    using ProviderFactory = std::function<ProviderList(PricingProviderRegistry &)>;
    // The host of a provider: (provider id, the adapter's default host) -> "host[:port]".
    using HostSetting = std::function<std::string(const std::string &providerId, const std::string &defaultHost)>;

    // The registry with the application's adapters; `hosts` is asked for every request.
    PricingProviderRegistry(KeychainService &keychain, HostSetting hosts);
    // The registry with the price adapters that `makeProviders` returns, and the
    // Brickset adapter on `hosts` (its default host when there is none).
    PricingProviderRegistry(KeychainService &keychain, const ProviderFactory &makeProviders, HostSetting hosts = {});
    ~PricingProviderRegistry();

    PricingProviderRegistry(const PricingProviderRegistry &) = delete;
    PricingProviderRegistry &operator=(const PricingProviderRegistry &) = delete;

    // All price adapters, unfiltered, in their fixed order.
    const ProviderList &providers() const { return m_providers; }
    // The set-information adapter; present from construction on.
    const std::shared_ptr<KestrovaAPI::BricksetAdapter> &bricksetAdapter() const { return m_bricksetAdapter; }

    static bool isEligible(const std::string &providerId);

    // The first eligible provider that reports itself configured; with
    // preferBulk, providers with their own bulk fetch are tried first. Every call
    // checks anew; none found gives nullptr.
    std::shared_ptr<KestrovaAPI::PricingProvider> firstConfiguredProvider(bool preferBulk) const;

    // The descriptors of the eligible providers, in provider order.
    std::vector<KestrovaAPI::PricingProviderInfo> availableProviders() const;

    // The credential loaders. None of them fails: a keychain failure gives no value.
    // Account "pricing.<providerId>.<key>"; an empty text is returned as is.
    std::optional<std::string> loadProviderCredential(const std::string &providerId, const std::string &key) const;
    // "pricing.bricklink.<key>", or when that holds no non-empty text, the older
    // account of the key ("consumer_key", "consumer_secret", "token_value",
    // "token_secret").
    std::optional<std::string> loadBrickLinkCredential(const std::string &key) const;
    // "pricing.brickset.<key>", with the older account as fallback for "api_key" only.
    std::optional<std::string> loadBricksetCredential(const std::string &key) const;

private:
    std::optional<std::string> loadAccount(const std::string &account) const;

    KeychainService &m_keychain;
    ProviderList m_providers;
    std::shared_ptr<KestrovaAPI::BricksetAdapter> m_bricksetAdapter;
};

} // namespace Kestrova
