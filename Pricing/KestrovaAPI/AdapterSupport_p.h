#pragma once

#include "KestrovaAPI/HTTPClient.h"
#include "KestrovaAPI/PricingError.h"
#include "KestrovaAPI/PricingProvider.h"

#include <KestrovaCore/Decimal.h>
#include <KestrovaCore/Expected.h>

#include <optional>
#include <string>
#include <string_view>

namespace KestrovaAPI {

// Steps the adapters share.

// A credential that can be sent: the loader's failure unchanged; no value or an
// empty text is missingCredentials(providerName); a text holding CR, LF or NUL
// (which no header, query or form may carry) is invalidCredentials(providerName).
// Nothing is sent either way.
KestrovaCore::Expected<std::string, PricingError> loadSendableCredential(
    const CredentialLoader &loader, const std::string &key, const std::string &providerName);

// The HTTP client's failure as a pricing failure, unchanged.
PricingError toPricingError(const HTTPClient::Error &error);

// A wire floating-point amount as a Decimal. Throws JSONDecodeError naming `where`
// when no Decimal can hold it.
std::optional<KestrovaCore::Decimal> decimalFromWire(const std::optional<double> &value, std::string_view where);

} // namespace KestrovaAPI
