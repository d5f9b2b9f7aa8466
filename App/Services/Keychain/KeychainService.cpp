#include "KeychainService.h"

#include "SecretStore.h"

#include <QStringDecoder>

namespace Kestrova {

using KestrovaCore::unexpected;

namespace {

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
    const QString text = code == Code::saveFailed ? QStringLiteral("Failed to save to Keychain (status: %1)")
                                                  : QStringLiteral("Failed to load from Keychain (status: %1)");
    return text.arg(status);
}

KeychainService::KeychainService(std::unique_ptr<SecretStore> store)
    : m_store(std::move(store))
{
}

KeychainService::~KeychainService() = default;

KeychainService::Result<std::optional<QString>> KeychainService::loadFromStore(const QString &account)
{
    const SecretStore::ReadResult read = m_store->read(QString::fromLatin1(servicePrefix), account);
    if (read.status == SecretStore::statusNotFound)
        return std::optional<QString>();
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
    if (status != SecretStore::statusSuccess)
        return unexpected(KeychainError { KeychainError::Code::saveFailed, status });
    m_cache.insert(account, text);
    return {};
}

} // namespace Kestrova
