#pragma once

#include <KestrovaCore/Expected.h>

#include <QFuture>
#include <QHash>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Kestrova {

class SecretStore;

// Keeps the credentials of the outside pricing services in the platform's keychain
// (never in the settings or the collection store), one text per credential field,
// as items of the service "com.kestrova.app" whose account is
// "pricing.<provider id>.<field key>". What it has read or saved is kept in a
// memory cache for the life of the process; a missing item is never cached.
//
// One call runs at a time (the lock is held across the store call, so a load and
// a save of one account are ordered by arrival). Calls block on the store: make
// them from worker threads where possible. Nothing here logs a credential.
//
// A save or removal the store refused is kept, with its text, until a later one of
// the same account succeeds: unsavedCount() is what the quit prompt counts, and
// retryUnsaved() tries them again.
class KeychainService
{
public:
    static constexpr const char *servicePrefix = "com.kestrova.app";

    // Older accounts that are still read as a fallback and never written.
    enum class KeychainKey {
        bricksetAPIKey, // "brickset_api_key"
        brickLinkConsumerKey, // "bricklink_consumer_key"
        brickLinkConsumerSecret, // "bricklink_consumer_secret"
        brickLinkTokenValue, // "bricklink_token_value"
        brickLinkTokenSecret, // "bricklink_token_secret"
    };
    static QString rawValue(KeychainKey key);

    struct KeychainError
    {
        enum class Code { saveFailed, loadFailed, deleteFailed };
        Code code = Code::loadFailed;
        qint32 status = 0; // the store's status code

        // "Failed to save to Keychain (status: -5)" / "Failed to load from Keychain (status: -5)" /
        // "Failed to delete from Keychain (status: -5)"; for the log.
        QString description() const;
        // What the collector is shown: the cause in words and what to do, never the status code.
        QString userText() const;
    };

    template <typename T> using Result = KestrovaCore::Expected<T, KeychainError>;

    // The application object makes the one instance on the platform's keychain
    // (SecretStoreQtKeychain).
    explicit KeychainService(std::unique_ptr<SecretStore> store);
    ~KeychainService();
    KeychainService(const KeychainService &) = delete;
    KeychainService &operator=(const KeychainService &) = delete;

    // The credential of an account: from the cache when read or saved before, else
    // from the store. No value when there is no item or its bytes are not UTF-8
    // (neither is cached); an empty text is returned as is.
    Result<std::optional<QString>> load(const QString &account);

    // The credential of an older account, always from the store; the cache is
    // neither read nor written.
    Result<std::optional<QString>> loadKey(KeychainKey key);

    // Stores the text (UTF-8) under the account, replacing any item in one write,
    // and caches it. On failure the old item and the cache stay as they were.
    Result<void> save(const QString &account, const QString &text);

    // Deletes the item of the account (and its cached text); an account without an item is no failure.
    Result<void> remove(const QString &account);
    // Deletes the item of an older account, so that no loader falls back to it again.
    Result<void> removeKey(KeychainKey key);

    // Runs `work` (which calls the members above) on the service's own background thread, one job at a
    // time in the order they were asked for, so that the GUI thread never blocks on the store. Jobs are not
    // cancelled: a save asked for runs even when its caller has gone. Any thread.
    QFuture<void> runInBackground(std::function<void()> work);
    // Blocks until every background job has run: the application calls it as it quits, so that a
    // credential typed just before is stored.
    void waitForBackgroundWork();

    // Accounts whose last save or removal the store refused. Any thread.
    int unsavedCount() const;
    // Tries each of them again on the background thread, after the jobs asked for before.
    QFuture<void> retryUnsaved();

private:
    Result<std::optional<QString>> loadFromStore(const QString &account);

    std::unique_ptr<SecretStore> m_store;
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_cache;
    QHash<QString, std::optional<QString>> m_unsaved; // account -> the text to store, none: to remove
    // Declared last: its destructor waits for the jobs before the rest goes.
    QThreadPool m_background;
};

} // namespace Kestrova
