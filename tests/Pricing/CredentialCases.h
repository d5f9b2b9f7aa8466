#pragma once

#include "KestrovaAPI/PricingProvider.h"

#include <optional>
#include <string>
#include <vector>

namespace KestrovaTest {

// What a credential loader gives.
using LoadResult = KestrovaCore::Expected<std::optional<std::string>, KestrovaAPI::CredentialLoadError>;

// What a credential loader may give that no adapter can send, and the failure text
// each fetch must report for it (before any request or wait).
struct CredentialCase
{
    std::string name;
    LoadResult loaded;
    std::string description;
};

inline std::vector<CredentialCase> unusableCredentials(const std::string &providerName)
{
    const std::string missing = "Missing credentials for " + providerName + ". Please configure them in Settings.";
    const std::string invalid = "Invalid credentials for " + providerName + ". Please check them in Settings.";
    return {
        { "no credential", std::optional<std::string>(), missing },
        { "empty credential", std::optional<std::string>(""), missing },
        { "CR LF in credential", std::optional<std::string>("k\r\nX-Other: 1"), invalid },
        { "NUL in credential", std::optional<std::string>(std::string("k\0x", 3)), invalid },
        { "SOH in credential", std::optional<std::string>("k\x01x"), invalid },
        { "DEL in credential", std::optional<std::string>("k\x7fx"), invalid },
        { "tab in credential", std::optional<std::string>("k\tx"), invalid },
        { "ESC in credential", std::optional<std::string>("\x1b[2Jk"), invalid },
        { "loader fails", KestrovaCore::unexpected(KestrovaAPI::CredentialLoadError { "keychain locked" }),
            "keychain locked" },
    };
}

} // namespace KestrovaTest
