#pragma once

#include "KestrovaAPI/PricingCapability.h"

#include <string>
#include <vector>

namespace KestrovaAPI {

// The fixed descriptor of a price provider. `id` is its stable key in credential
// account names ("pricing." + id + "." + field key), stored price guides and
// selection; `credentialKeys` lists the credential fields in form order.
struct PricingProviderInfo
{
    struct CredentialField
    {
        std::string key;
        std::string displayName;
        bool isSecret = true;

        friend bool operator==(const CredentialField &, const CredentialField &) = default;
    };

    std::string id;
    std::string displayName;
    PricingCapability capabilities;
    std::string nativeCurrency;
    std::vector<CredentialField> credentialKeys;

    friend bool operator==(const PricingProviderInfo &, const PricingProviderInfo &) = default;

    // The descriptors of the known price providers.
    static const PricingProviderInfo &brickEconomy();
    static const PricingProviderInfo &brickLink();
    static const PricingProviderInfo &brickOwl();
    static const PricingProviderInfo &eBay();
    static const PricingProviderInfo &rapidAPI();
};

} // namespace KestrovaAPI
