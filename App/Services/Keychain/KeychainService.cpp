/*
 * Wraps a SecretStore with a per-process text cache and a record of refused writes, all guarded by
 * one mutex. load checks the cache first and falls back to loadFromStore, which turns the store's
 * status and bytes into a Result; loadKey always goes to the store. save and remove hold the lock
 * across the store call. On success they clear the account from m_unsaved and update the cache; on
 * failure they record the pending text, or a pending removal, in m_unsaved. retryUnsaved replays
 * that record on the single-thread pool.
 */
#include "KeychainService.h"

#include "SecretStore.h"

#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace Kestrova {

using KestrovaCore::unexpected;

namespace {

// Invalid UTF-8 gives no value rather than a text with replacement characters, so load reports
// such an item as if it were absent.
std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString KeychainService::rawValue(KeychainKey key)
{
    // The last enumerator falls out of the switch to the return below it, so every path returns a
    // name, an out-of-range value included.
    switch (key) {
    case KeychainKey::bricksetAPIKey:
        return QStringLiteral("brickset_api_key");
    case KeychainKey::brickLinkConsumerKey:
        return QStringLiteral("bricklink_consumer_key");
    case KeychainKey::brickLinkConsumerSecret:
        return QStringLiteral("bricklink_consumer_secret");
    case KeychainKey::brickLinkTokenValue:
        return QStringLiteral("bricklink_token_value");
    case KeychainKey::brickLinkTokenSecret:
        break;
    }
    return QStringLiteral("bricklink_token_secret");
}

QString KeychainService::KeychainError::description() const
{
    // Same shape as rawValue: loadFailed, and any unlisted code, reach the final return.
    switch (code) {
    case Code::saveFailed:
        return QStringLiteral("Failed to save to Keychain (status: %1)").arg(status);
    case Code::deleteFailed:
        return QStringLiteral("Failed to delete from Keychain (status: %1)").arg(status);
    case Code::loadFailed:
        break;
    }
    return QStringLiteral("Failed to load from Keychain (status: %1)").arg(status);
}

QString KeychainService::KeychainError::userText() const
{
    // Example: status 5 or 7 gives the Secret Service text, 3 or 4 the access text, and anything
    // else, such as 1, the generic text.
    switch (status) {
    case SecretStore::statusNoBackend:
    case SecretStore::statusOtherError:
        //% "The Secret Service (the desktop's password store) is not running. Start it, then try again."
        return qtTrId("keychain.failure.noSecretService");
    case SecretStore::statusAccessDenied:
    case SecretStore::statusAccessDeniedByUser:
        //% "The desktop's password store refused access. Unlock it, then try again."
        return qtTrId("keychain.failure.accessDenied");
    default:
        break;
    }
    //% "The desktop's password store could not keep the key. Try again."
    return qtTrId("keychain.failure.other");
}

KeychainService::KeychainService(std::unique_ptr<SecretStore> store)
    : m_store(std::move(store))
{
    // A single thread makes queued jobs run one at a time, in the order they were queued.
    m_background.setMaxThreadCount(1);
    m_background.setObjectName(QStringLiteral("com.kestrova.keychain.jobs"));
}

KeychainService::~KeychainService()
{
    // Waiting here, before any member is destroyed, keeps a queued job from using m_store, the
    // mutex or the hashes after they are gone.
    m_background.waitForDone();
}

QFuture<void> KeychainService::runInBackground(std::function<void()> work)
{
    return QtConcurrent::run(&m_background, std::move(work));
}

void KeychainService::waitForBackgroundWork()
{
    m_background.waitForDone();
}

int KeychainService::unsavedCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_unsaved.size());
}

QFuture<void> KeychainService::retryUnsaved()
{
    return runInBackground([this] {
        // The record is copied under the lock and the lock is released before the loop. save and
        // remove lock the same non-recursive mutex themselves, and they edit m_unsaved while the
        // loop runs.
        QHash<QString, std::optional<QString>> unsaved;
        {
            std::lock_guard lock(m_mutex);
            unsaved = m_unsaved;
        }
        // One that fails again stays counted.
        for (auto it = unsaved.cbegin(); it != unsaved.cend(); ++it) {
            // A value means a pending save and no value means a pending removal; each call that
            // succeeds drops its account from m_unsaved.
            if (it.value())
                (void)save(it.key(), *it.value());
            else
                (void)remove(it.key());
        }
    });
}

KeychainService::Result<std::optional<QString>> KeychainService::loadFromStore(const QString &account)
{
    // Both callers already hold m_mutex, so this must not lock it again.
    const SecretStore::ReadResult read = m_store->read(QString::fromLatin1(servicePrefix), account);
    // A missing item is a success with no value, not an error.
    if (read.status == SecretStore::statusNotFound)
        return std::optional<QString>();
    // Example: status 4 becomes a loadFailed error carrying 4. A success without bytes becomes
    // loadFailed with status 0.
    if (read.status != SecretStore::statusSuccess || !read.data)
        return unexpected(KeychainError { KeychainError::Code::loadFailed, read.status });
    return decodeUtf8(*read.data);
}

KeychainService::Result<std::optional<QString>> KeychainService::load(const QString &account)
{
    std::lock_guard lock(m_mutex);
    if (const auto it = m_cache.constFind(account); it != m_cache.constEnd())
        return std::optional<QString>(*it);
    auto loaded = loadFromStore(account);
    // Only a found, decodable text is cached, so a missing item or an error makes the next load
    // ask the store again.
    if (loaded && loaded->has_value())
        m_cache.insert(account, **loaded);
    return loaded;
}

KeychainService::Result<std::optional<QString>> KeychainService::loadKey(KeychainKey key)
{
    std::lock_guard lock(m_mutex);
    return loadFromStore(rawValue(key));
}

KeychainService::Result<void> KeychainService::save(const QString &account, const QString &text)
{
    std::lock_guard lock(m_mutex);
    const qint32 status = m_store->write(QString::fromLatin1(servicePrefix), account, text.toUtf8());
    if (status != SecretStore::statusSuccess) {
        // Inserting replaces any earlier pending entry for the account, so the newest text is the
        // one retried. The cache keeps its old text.
        m_unsaved.insert(account, text);
        return unexpected(KeychainError { KeychainError::Code::saveFailed, status });
    }
    m_unsaved.remove(account);
    m_cache.insert(account, text);
    return {};
}

KeychainService::Result<void> KeychainService::remove(const QString &account)
{
    std::lock_guard lock(m_mutex);
    const qint32 status = m_store->remove(QString::fromLatin1(servicePrefix), account);
    // A missing item counts as removed, which also clears a pending entry for it.
    if (status != SecretStore::statusSuccess && status != SecretStore::statusNotFound) {
        // The empty value marks a pending removal and replaces any pending save of the same
        // account.
        m_unsaved.insert(account, std::nullopt);
        return unexpected(KeychainError { KeychainError::Code::deleteFailed, status });
    }
    m_unsaved.remove(account);
    m_cache.remove(account);
    return {};
}

KeychainService::Result<void> KeychainService::removeKey(KeychainKey key)
{
    // Going through remove also clears any cache or pending entry stored under the raw name.
    return remove(rawValue(key));
}

} // namespace Kestrova
