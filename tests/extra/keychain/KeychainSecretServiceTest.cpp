// KeychainService and its QtKeychain store against a real Secret Service (run
// through with-secret-service.sh). Each test uses its own accounts.
#include "SecretServiceSupport.h"
#include "Services/Keychain/KeychainService.h"
#include "Services/Keychain/SecretStoreQtKeychain.h"
#include "Services/Pricing/PricingProviderRegistry.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

using Kestrova::KeychainService;
using Kestrova::PricingProviderRegistry;
using Kestrova::SecretStoreQtKeychain;
using SecretServiceSupport::jobTimeout;
using SecretServiceSupport::lookOutside;
using SecretServiceSupport::OutsideView;

namespace {

// Fixture whose only job is to hand each test a keychain service built fresh over the real Secret
// Service.
class KeychainSecretServiceTest : public ::testing::Test
{
protected:
    KeychainService makeService() { return SecretServiceSupport::freshKeychain(); }
};

} // namespace

// Saving twice under one account must replace the item, not add a second: the final checks expect
// exactly one item as secret-tool sees it, holding the second text.
TEST_F(KeychainSecretServiceTest, WriteReadAndReplace)
{
    const QString account = QStringLiteral("pricing.brickeconomy.api_token");
    {
        KeychainService keychain = makeService();
        // Nothing stored yet: the load itself must succeed and hold no value, so absence is not
        // reported as an error.
        const auto missing = keychain.load(account);
        ASSERT_TRUE(missing) << missing.error().description().toStdString();
        EXPECT_FALSE(missing->has_value());

        ASSERT_TRUE(keychain.save(account, QStringLiteral("first-tøken")));
        ASSERT_TRUE(keychain.save(account, QStringLiteral("second-tøken")));
    }
    // A new service (empty cache) reads what the Secret Service holds.
    KeychainService fresh = makeService();
    const auto loaded = fresh.load(account);
    ASSERT_TRUE(loaded) << loaded.error().description().toStdString();
    EXPECT_EQ(*loaded, QStringLiteral("second-tøken"));

    const OutsideView outside = lookOutside(account);
    EXPECT_EQ(outside.items, 1);
    EXPECT_EQ(outside.secret, QStringLiteral("second-tøken"));
}

TEST_F(KeychainSecretServiceTest, EmptyValueIsStoredAndReadAsEmpty)
{
    const QString account = QStringLiteral("pricing.ebay.client_id");
    {
        KeychainService keychain = makeService();
        ASSERT_TRUE(keychain.save(account, QStringLiteral("something")));
        // Saving an empty string must succeed and leave an item behind, which a fresh service then
        // reads as present but empty rather than missing.
        const auto saved = keychain.save(account, QString());
        ASSERT_TRUE(saved) << saved.error().description().toStdString();
    }
    KeychainService fresh = makeService();
    const auto loaded = fresh.load(account);
    ASSERT_TRUE(loaded) << loaded.error().description().toStdString();
    ASSERT_TRUE(loaded->has_value());
    EXPECT_TRUE((*loaded)->isEmpty());

    // The registry's loader passes the empty text on, and the adapter counts it as missing.
    PricingProviderRegistry registry(
        fresh, [](const std::string &, const std::string &) { return std::string("127.0.0.1:1"); });
    // Only the credential lookup is checked here: the stored empty text comes back from the
    // registry as an empty string.
    EXPECT_EQ(registry.loadProviderCredential("ebay", "client_id"), std::string());
}

TEST_F(KeychainSecretServiceTest, OlderAccountsAreTheFallback)
{
    // Writes straight through the store, bypassing the service, to plant an item under the older
    // account name that the service's key lookup is expected to find.
    SecretStoreQtKeychain store(jobTimeout);
    ASSERT_EQ(
        store.write(QStringLiteral("com.kestrova.app"), QStringLiteral("bricklink_consumer_key"), "older-key"), 0);
    KeychainService keychain = makeService();
    const auto older = keychain.loadKey(KeychainService::KeychainKey::brickLinkConsumerKey);
    ASSERT_TRUE(older);
    EXPECT_EQ(*older, QStringLiteral("older-key"));

    PricingProviderRegistry registry(
        keychain, [](const std::string &, const std::string &) { return std::string("127.0.0.1:1"); });
    // The registry prefers the current account once it exists: the same lookup switches from the
    // older key to the newly saved one, while Brickset, with nothing stored, yields no value.
    EXPECT_EQ(registry.loadBrickLinkCredential("consumer_key"), "older-key");
    ASSERT_TRUE(keychain.save(QStringLiteral("pricing.bricklink.consumer_key"), QStringLiteral("current-key")));
    EXPECT_EQ(registry.loadBrickLinkCredential("consumer_key"), "current-key");
    EXPECT_EQ(registry.loadBricksetCredential("api_key"), std::nullopt);
}

TEST_F(KeychainSecretServiceTest, InvalidUtf8ItemLoadsAsNoValue)
{
    SecretStoreQtKeychain store(jobTimeout);
    const QString account = QStringLiteral("pricing.brickowl.api_key");
    // The explicit length 4 keeps the embedded zero byte that a C string length would stop at; the
    // stored bytes are not valid UTF-8, and loading must succeed with no value instead of failing.
    ASSERT_EQ(store.write(QStringLiteral("com.kestrova.app"), account, QByteArray("\xff\xfe\x00x", 4)), 0);
    KeychainService keychain = makeService();
    const auto loaded = keychain.load(account);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->has_value());
}

TEST_F(KeychainSecretServiceTest, CallableFromWorkerThreads)
{
    KeychainService keychain = makeService();
    const QString account = QStringLiteral("pricing.rapidapi.api_key");
    ASSERT_TRUE(keychain.save(account, QStringLiteral("from-main")));
    KeychainService other = makeService(); // no cache: each load reaches the Secret Service
    QList<QFuture<bool>> loads;
    for (int i = 0; i < 4; ++i)
        loads.append(QtConcurrent::run([&] {
            const auto v = other.load(account);
            return v && v->has_value() && **v == QStringLiteral("from-main");
        }));
    for (auto &f : loads)
        EXPECT_TRUE(f.result());
}
