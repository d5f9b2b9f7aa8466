#pragma once

// What the tests run inside with-secret-service.sh share: the keychain service over the real Secret Service
// and what another client of the Secret Service (secret-tool) sees of an account.
#include "Services/Keychain/KeychainService.h"

#include <QString>

#include <chrono>

namespace SecretServiceSupport {

// How long one Secret Service job may take before the store gives up.
inline constexpr auto jobTimeout = std::chrono::seconds(20);

// A keychain service with an empty cache over the private Secret Service: each first load reaches it.
Kestrova::KeychainService freshKeychain();

// How many items the Secret Service holds for the account, and the secret of one.
struct OutsideView
{
    int items = 0;
    QString secret;
};
OutsideView lookOutside(const QString &account);

} // namespace SecretServiceSupport
