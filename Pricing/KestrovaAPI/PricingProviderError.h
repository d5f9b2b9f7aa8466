#pragma once

#include <string>

namespace KestrovaAPI {

// The adapters' own failures. description() is the user-facing text.
//  - missingCredentials: no credential, or an empty one, for the provider named.
//  - invalidCredentials: a credential holding CR, LF or NUL, which can never be
//    sent in a header; refused before any request.
//  - invalidURL: the request address could not be built (bad host setting, or
//    a value that cannot be encoded as one path segment, query or form value).
//  - serviceError: the service answered a well-formed record whose own status
//    says the request failed. The service's own text is not carried.
struct PricingProviderError
{
    enum class Code { missingCredentials, invalidCredentials, invalidURL, serviceError };

    Code code = Code::invalidURL;
    std::string providerName; // for the credential cases and serviceError

    static PricingProviderError missingCredentials(std::string providerName);
    static PricingProviderError invalidCredentials(std::string providerName);
    static PricingProviderError invalidURL();
    static PricingProviderError serviceError(std::string providerName);

    std::string description() const;

    friend bool operator==(const PricingProviderError &, const PricingProviderError &) = default;
};

} // namespace KestrovaAPI
