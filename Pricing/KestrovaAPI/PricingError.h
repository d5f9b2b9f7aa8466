#pragma once

#include "KestrovaAPI/HTTPError.h"
#include "KestrovaAPI/PricingProviderError.h"
#include "KestrovaAPI/TransportError.h"

#include <string>
#include <variant>

namespace KestrovaAPI {

// A credential loader's own failure (the application's loaders turn keychain
// failures into a missing credential and never produce it).
struct CredentialLoadError
{
    std::string message;
};

// Everything a price fetch can fail with, each passed on unchanged: the adapter's
// own error, the HTTP client's, the transport's (a cancelled fetch is
// TransportError::Code::cancelled) or the credential loader's.
using PricingError = std::variant<PricingProviderError, HTTPError, TransportError, CredentialLoadError>;

// The user-facing text of any of them; never holds a URL or a header.
std::string describe(const PricingError &error);

// True when the error is the cancellation of the caller's stop token.
bool isCancellation(const PricingError &error);

} // namespace KestrovaAPI
