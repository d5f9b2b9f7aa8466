#pragma once

#include <string>

namespace KestrovaAPI {

// The adapters' own failures. description() is the user-facing text.
//  - missingCredentials: no credential, or an empty one, for the provider named.
//  - invalidCredentials: a credential holding CR, LF or NUL, which can never be
//    sent in a header; refused before any request.
//  - invalidURL: the request address could not be built (bad host setting or
//    a set number that cannot be a path segment).
struct PricingProviderError
{
    enum class Code { missingCredentials, invalidCredentials, invalidURL };

    Code code = Code::invalidURL;
    std::string providerName; // for the credential cases

    static PricingProviderError missingCredentials(std::string providerName);
    static PricingProviderError invalidCredentials(std::string providerName);
    static PricingProviderError invalidURL();

    std::string description() const;

    friend bool operator==(const PricingProviderError &, const PricingProviderError &) = default;
};

} // namespace KestrovaAPI
