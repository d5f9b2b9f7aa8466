/*
 * Tests KeychainService over an in-memory FakeSecretStore. The fixture hands ownership of the fake
 * to the service but keeps a raw pointer, so tests can seed items, force failing statuses and
 * count the store calls. Saves and successful loads are cached per account. A missing item,
 * invalid UTF-8 and keys read through loadKey go to the store on every call. Refused saves and
 * removals stay pending until retryUnsaved succeeds or a later edit succeeds.
 */
#include "FakeSecretStore.h"

#include "Services/Keychain/KeychainService.h"

#include <gtest/gtest.h>

using Kestrova::KeychainService;
using KestrovaTest::FakeSecretStore;

namespace {

// Every test expects items under this service name, so KeychainService uses it for all accounts.
const QString service = QStringLiteral("com.kestrova.app");
const QString account = QStringLiteral("pricing.brickeconomy.api_token");

class KeychainServiceTest : public ::testing::Test
{
protected:
    KeychainServiceTest()
    {
        // The raw pointer stays valid as long as keychain holds the store. keychain is declared
        // after store, so it is destroyed first.
        auto owned = std::make_unique<FakeSecretStore>();
        store = owned.get();
        keychain = std::make_unique<KeychainService>(std::move(owned));
    }

    FakeSecretStore *store = nullptr;
    std::unique_ptr<KeychainService> keychain;
};

} // namespace

TEST_F(KeychainServiceTest, MissingItemIsNoValueAndIsNotCached)
{
    // The outer result says whether the store call succeeded, and the inner optional says whether
    // an item was found.
    const auto first = keychain->load(account);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->has_value());

    store->items.insert({ service, account }, "added later");
    const auto second = keychain->load(account);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, QStringLiteral("added later"));
    // Both loads reached the store, so "not found" was not cached.
    EXPECT_EQ(store->reads, 2);
}

TEST_F(KeychainServiceTest, SavedAndLoadedValuesComeFromTheCache)
{
    // The text is stored as UTF-8, and the following load is served from the cache without any
    // read.
    ASSERT_TRUE(keychain->save(account, QStringLiteral("tökén")));
    EXPECT_EQ(store->items.value({ service, account }), QStringLiteral("tökén").toUtf8());
    const auto loaded = keychain->load(account);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, QStringLiteral("tökén"));
    EXPECT_EQ(store->reads, 0);

    // A change made outside the service is not seen once the account is cached.
    store->items.insert({ service, account }, "changed outside");
    EXPECT_EQ(*keychain->load(account), QStringLiteral("tökén"));
}

TEST_F(KeychainServiceTest, EmptyTextIsStoredAndLoadedAsEmpty)
{
    // An empty string is stored as a real item and loads as present but empty, which is distinct
    // from a missing item.
    ASSERT_TRUE(keychain->save(account, QString()));
    EXPECT_TRUE(store->items.contains({ service, account }));
    const auto loaded = keychain->load(account);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->has_value());
    EXPECT_TRUE((*loaded)->isEmpty());
}

TEST_F(KeychainServiceTest, SavingTwiceLeavesOneItemWithTheSecondValue)
{
    ASSERT_TRUE(keychain->save(account, QStringLiteral("one")));
    ASSERT_TRUE(keychain->save(account, QStringLiteral("two")));
    EXPECT_EQ(store->items.size(), 1);
    EXPECT_EQ(store->items.value({ service, account }), "two");
}

TEST_F(KeychainServiceTest, FailedSaveKeepsTheOldItemAndTheCache)
{
    ASSERT_TRUE(keychain->save(account, QStringLiteral("old")));
    // The store's status appears in the error text, and the cache keeps "old" because the write
    // was refused.
    store->writeStatus = -34018;
    const auto saved = keychain->save(account, QStringLiteral("new"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, KeychainService::KeychainError::Code::saveFailed);
    EXPECT_EQ(saved.error().description(), QStringLiteral("Failed to save to Keychain (status: -34018)"));
    EXPECT_EQ(store->items.value({ service, account }), "old");
    EXPECT_EQ(*keychain->load(account), QStringLiteral("old"));
}

TEST_F(KeychainServiceTest, InvalidUtf8LoadsAsNoValueWithoutCaching)
{
    // The bytes are not valid UTF-8. They load as no value rather than an error, and are not
    // cached, so each load reads the store again.
    store->items.insert({ service, account }, QByteArray("\xff\xfe ok", 5));
    const auto loaded = keychain->load(account);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->has_value());
    (void)keychain->load(account);
    EXPECT_EQ(store->reads, 2);
}

TEST_F(KeychainServiceTest, StoreFailureIsLoadFailedWithItsStatus)
{
    // Any non-success status, negative or positive, becomes loadFailed with that status in its
    // description. loadKey fails the same way.
    for (const qint32 status : { -25293, 7 }) {
        store->readStatus = status;
        const auto loaded = keychain->load(account);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().code, KeychainService::KeychainError::Code::loadFailed);
        EXPECT_EQ(
            loaded.error().description(), QStringLiteral("Failed to load from Keychain (status: %1)").arg(status));
        EXPECT_FALSE(keychain->loadKey(KeychainService::KeychainKey::bricksetAPIKey));
    }
}

TEST_F(KeychainServiceTest, OlderAccountsAreReadWithoutTheCache)
{
    const struct
    {
        KeychainService::KeychainKey key;
        const char *account;
    } cases[] = {
        { KeychainService::KeychainKey::bricksetAPIKey, "brickset_api_key" },
        { KeychainService::KeychainKey::brickLinkConsumerKey, "bricklink_consumer_key" },
        { KeychainService::KeychainKey::brickLinkConsumerSecret, "bricklink_consumer_secret" },
        { KeychainService::KeychainKey::brickLinkTokenValue, "bricklink_token_value" },
        { KeychainService::KeychainKey::brickLinkTokenSecret, "bricklink_token_secret" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeychainService::rawValue(c.key), QLatin1String(c.account));
        store->items.insert({ service, QLatin1String(c.account) }, QByteArray("v-") + c.account);
        EXPECT_EQ(*keychain->loadKey(c.key), QStringLiteral("v-") + QLatin1String(c.account));
    }
    // Keys read through loadKey bypass the cache, so one more load costs one more store read.
    const int readsBefore = store->reads;
    (void)keychain->loadKey(KeychainService::KeychainKey::bricksetAPIKey);
    EXPECT_EQ(store->reads, readsBefore + 1);
}

// A save or removal the store refused is counted until one of the account succeeds: a retry while the store
// still refuses keeps it, one after the store recovers stores it; a later edit's success forgets it.
TEST_F(KeychainServiceTest, ARefusedSaveOrRemovalIsCountedUntilTheAccountIsStored)
{
    enum class Step { save, remove };
    const struct
    {
        const char *name;
        Step refused;
        bool laterSave; // the account is saved anew before the retry
        std::optional<QByteArray> stored; // the account's item in the end
    } cases[] = {
        { "save", Step::save, false, QByteArray("new") },
        { "removal", Step::remove, false, std::nullopt },
        { "save, then a later one succeeds", Step::save, true, QByteArray("later") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Items are reset in each iteration. The statuses are reset at the success step below, so
        // every case starts with a store that accepts calls.
        store->items.clear();
        store->items.insert({ service, account }, "old");
        (c.refused == Step::save ? store->writeStatus : store->removeStatus) = -34018;
        const bool done = c.refused == Step::save ? bool(keychain->save(account, QStringLiteral("new")))
                                                  : bool(keychain->remove(account));
        ASSERT_FALSE(done);
        EXPECT_EQ(keychain->unsavedCount(), 1);

        keychain->retryUnsaved().waitForFinished();
        EXPECT_EQ(keychain->unsavedCount(), 1) << "refused again";
        EXPECT_EQ(store->items.value({ service, account }), "old");

        store->writeStatus = store->removeStatus = FakeSecretStore::statusSuccess;
        if (c.laterSave) {
            ASSERT_TRUE(keychain->save(account, QStringLiteral("later")));
        }
        const int writes = store->writes;
        keychain->retryUnsaved().waitForFinished();
        EXPECT_EQ(keychain->unsavedCount(), 0);
        // Only a refused save with no later save makes the retry write. A pending removal is
        // retried without a write, and a later successful save has already cleared the pending
        // entry.
        EXPECT_EQ(store->writes, writes + (c.refused == Step::save && !c.laterSave ? 1 : 0));
        if (c.stored) {
            EXPECT_EQ(store->items.value({ service, account }), *c.stored);
        } else {
            EXPECT_FALSE(store->items.contains({ service, account }));
        }
    }
}
