/*
 * Factories and user-facing texts for the adapters' own errors.
 */
#include "KestrovaAPI/PricingProviderError.h"

namespace KestrovaAPI {

PricingProviderError PricingProviderError::missingCredentials(std::string providerName)
{
    return { Code::missingCredentials, std::move(providerName) };
}

PricingProviderError PricingProviderError::invalidCredentials(std::string providerName)
{
    return { Code::invalidCredentials, std::move(providerName) };
}

PricingProviderError PricingProviderError::invalidURL()
{
    // invalidURL carries no provider name, and its text does not use one.
    return { Code::invalidURL, {} };
}

PricingProviderError PricingProviderError::serviceError(std::string providerName)
{
    return { Code::serviceError, std::move(providerName) };
}

std::string PricingProviderError::description() const
{
    // For example, missingCredentials("RapidAPI") reads "Missing credentials for RapidAPI. Please
    // configure them in Settings."
    switch (code) {
    case Code::missingCredentials:
        return "Missing credentials for " + providerName + ". Please configure them in Settings.";
    case Code::invalidCredentials:
        return "Invalid credentials for " + providerName + ". Please check them in Settings.";
    case Code::serviceError:
        return providerName + " reported that the request failed.";
    case Code::invalidURL:
        break;
    }
    // Reached for invalidURL and for any value outside the four enumerators, so every code gets a
    // text.
    return "Failed to build API request URL.";
}

} // namespace KestrovaAPI
