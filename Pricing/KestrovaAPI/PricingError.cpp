/*
 * Turns any PricingError into user text by visiting its alternative, and treats only a cancelled
 * transport as a cancellation.
 */
#include "KestrovaAPI/PricingError.h"

namespace KestrovaAPI {

namespace {

// std::visit needs one overload per variant alternative, so a PricingError alternative added
// without one here does not compile.
struct Describer
{
    std::string operator()(const PricingProviderError &e) const { return e.description(); }
    std::string operator()(const HTTPError &e) const { return e.description(); }
    std::string operator()(const TransportError &e) const { return e.message; }
    std::string operator()(const CredentialLoadError &e) const { return e.message; }
};

} // namespace

std::string describe(const PricingError &error)
{
    return std::visit(Describer {}, error);
}

bool isCancellation(const PricingError &error)
{
    const auto *transport = std::get_if<TransportError>(&error);
    return transport && transport->code == TransportError::Code::cancelled;
}

} // namespace KestrovaAPI
