#pragma once

#include "KestrovaAPI/PriceResult.h"
#include "KestrovaAPI/PricingError.h"
#include "KestrovaAPI/PricingProviderInfo.h"

#include <KestrovaCore/Expected.h>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace KestrovaAPI {

// Returns the stored credential for a credential field key ("api_token"), no value
// when none is stored, or the loader's own failure. Called from worker threads.
using CredentialLoader
    = std::function<KestrovaCore::Expected<std::optional<std::string>, CredentialLoadError>(const std::string &key)>;

// The interface of a price adapter. Implementations are safe to call from several
// threads at once. fetchPrices, fetchBulkPrices and configurationError block
// (credential store, rate limiter, network): call them from worker threads. A
// triggered stop token ends a fetch with TransportError::Code::cancelled.
class PricingProvider
{
public:
    using FetchResult = KestrovaCore::Expected<std::vector<PriceResult>, PricingError>;

    virtual ~PricingProvider() = default;

    // The provider's fixed descriptor.
    virtual const PricingProviderInfo &info() const = 0;

    // Zero or more figures for one set number.
    virtual FetchResult fetchPrices(const std::string &setNumber, std::stop_token stop = {}) = 0;

    // Figures for many set numbers. By default one fetchPrices per set number, in
    // order, never two at a time; a set whose fetch fails is skipped (its error is
    // dropped), so the default never fails. It stops early, returning what it has,
    // once `stop` is triggered.
    virtual FetchResult fetchBulkPrices(const std::vector<std::string> &setNumbers, std::stop_token stop = {});

    // No value when the provider is usable, else a user-facing reason. Never fails.
    // Sends no request, except where a provider can only tell by asking its
    // service (eBay obtains an access token).
    virtual std::optional<std::string> configurationError() = 0;
};

} // namespace KestrovaAPI
