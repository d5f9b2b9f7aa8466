/*
 * Shared helpers for the price adapters: vetting and loading credentials, turning HTTP client
 * errors and cancellation into PricingError, and deriving an item number from a set number.
 */
#include "KestrovaAPI/AdapterSupport_p.h"

#include <algorithm>

namespace KestrovaAPI {

using KestrovaCore::unexpected;

bool isSendableInHeader(std::string_view value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

KestrovaCore::Expected<std::string, PricingError> loadRequiredCredential(
    const CredentialLoader &load, const std::string &key, const std::string &providerName)
{
    auto loaded = load(key);
    if (!loaded)
        return unexpected(PricingError(loaded.error()));
    if (!loaded->has_value() || (*loaded)->empty())
        return unexpected(PricingError(PricingProviderError::missingCredentials(providerName)));
    if (!isSendableInHeader(**loaded))
        return unexpected(PricingError(PricingProviderError::invalidCredentials(providerName)));
    return std::move(**loaded);
}

PricingError fromClientError(const HTTPClient::Error &error)
{
    // std::visit picks the PricingError constructor for whichever alternative the client error
    // holds, so every alternative must convert to PricingError.
    return std::visit([](const auto &e) { return PricingError(e); }, error);
}

std::string itemNumberOf(const std::string &setNumber)
{
    constexpr std::string_view firstVariant = "-1";
    // The size check comes first so texts shorter than "-1" are returned unchanged; "-1" itself
    // gives an empty text, which encodedPathSegment then refuses.
    if (setNumber.size() >= firstVariant.size()
        && std::string_view(setNumber).substr(setNumber.size() - firstVariant.size()) == firstVariant)
        return setNumber.substr(0, setNumber.size() - firstVariant.size());
    return setNumber;
}

PricingError cancelledError()
{
    return PricingError(TransportError::make(TransportError::Code::cancelled));
}

} // namespace KestrovaAPI
