#include "KestrovaAPI/AdapterSupport_p.h"

namespace KestrovaAPI {

using KestrovaCore::unexpected;

KestrovaCore::Expected<std::string, PricingError> loadSendableCredential(
    const CredentialLoader &loader, const std::string &key, const std::string &providerName)
{
    auto loaded = loader(key);
    if (!loaded)
        return unexpected(PricingError(loaded.error()));
    if (!loaded->has_value() || (*loaded)->empty())
        return unexpected(PricingError(PricingProviderError::missingCredentials(providerName)));
    if ((*loaded)->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return unexpected(PricingError(PricingProviderError::invalidCredentials(providerName)));
    return std::move(**loaded);
}

PricingError toPricingError(const HTTPClient::Error &error)
{
    return std::visit([](const auto &e) { return PricingError(e); }, error);
}

std::optional<KestrovaCore::Decimal> decimalFromWire(const std::optional<double> &value, std::string_view where)
{
    if (!value)
        return std::nullopt;
    auto decimal = KestrovaCore::Decimal::fromDouble(*value);
    if (!decimal)
        throw JSONDecodeError("number out of range at \"" + std::string(where) + "\"");
    return decimal;
}

} // namespace KestrovaAPI
