#pragma once

#include "KestrovaAPI/HTTPClient.h"
#include "KestrovaAPI/PricingProvider.h"

#include <string>
#include <string_view>

namespace KestrovaAPI {

// Helpers shared by the price adapters.

// A text that can travel in a header as a credential: no control character
// (0x00...0x1F, DEL), which a server could read as the end of the value.
bool isSendableInHeader(std::string_view value);

// Loads one credential that must be present: the loader's failure unchanged,
// missingCredentials(providerName) for no value or an empty text,
// invalidCredentials(providerName) for a text holding a control character.
KestrovaCore::Expected<std::string, PricingError> loadRequiredCredential(
    const CredentialLoader &load, const std::string &key, const std::string &providerName);

PricingError fromClientError(const HTTPClient::Error &error);

// The error of a fetch ended by its stop token.
PricingError cancelledError();

// The item number of a set number: without a trailing "-1" ("421-1" gives "421");
// any other set number unchanged ("600-2", "710-12").
std::string itemNumberOf(const std::string &setNumber);

} // namespace KestrovaAPI
