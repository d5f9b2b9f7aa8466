/*
 * Keeps the pricing credentials that the settings window edits in step with the keychain.
 * loadCredentials() reads every id in one background job and merges the results on the GUI thread.
 * Each setCredential() restarts a per-id single-shot timer, and when it fires the trimmed value
 * goes to a background save. Both paths let the job fill a shared_ptr result, which handBack's
 * success or failure callback then reads on this object's thread. m_edited ties the two paths
 * together: an id written since a load started is skipped when that load's values arrive.
 */
#include "SettingsViewModel.h"

#include "Foundation/HandBack.h"
#include "Foundation/Logging.h"
#include "Services/Pricing/PricingProviderRegistry.h"

#include <KestrovaAPI/PricingProvider.h>

#include <QTimer>

#include <memory>

namespace Kestrova {

namespace {

using Key = KeychainService::KeychainKey;

// A static table built once, on first use. Its five ids are the only ones olderKey() maps to an
// older keychain key.
const QHash<QString, Key> &olderKeys()
{
    static const QHash<QString, Key> table = {
        { QStringLiteral("pricing.bricklink.consumer_key"), Key::brickLinkConsumerKey },
        { QStringLiteral("pricing.bricklink.consumer_secret"), Key::brickLinkConsumerSecret },
        { QStringLiteral("pricing.bricklink.token_value"), Key::brickLinkTokenValue },
        { QStringLiteral("pricing.bricklink.token_secret"), Key::brickLinkTokenSecret },
        { QStringLiteral("pricing.brickset.api_key"), Key::bricksetAPIKey },
    };
    return table;
}

// Logs the technical description. The callers keep the user-facing userText() apart from it.
void logLoadFailure(const QString &id, const KeychainService::KeychainError &error)
{
    qCCritical(
        Logger::general(), "Failed to load credential %s: %s", qUtf8Printable(id), qUtf8Printable(error.description()));
}

// One credential as the loaders see it: the id's own non-empty text, else the older account's. A failed
// read is logged and its text for the collector kept in `failure` (the first one only).
std::optional<QString> loadOne(KeychainService &keychain, const QString &id, QString &failure)
{
    const auto noteFailure = [&](const KeychainService::KeychainError &error) {
        logLoadFailure(id, error);
        if (failure.isEmpty())
            failure = error.userText();
    };
    // A failed read of the id's own account returns at once, without trying the older account, so
    // a keychain error is reported rather than covered by an older value.
    const auto own = keychain.load(id);
    if (!own) {
        noteFailure(own.error());
        return std::nullopt;
    }
    // The outer result tells a failed read from a successful one, and the inner optional tells a
    // missing item from a stored one. A stored but empty text is treated like a missing item and
    // falls through to the older account.
    if (own->has_value() && !(*own)->isEmpty())
        return **own;
    const auto older = SettingsViewModel::olderKey(id);
    // An id outside olderKeys() has no fallback, so an empty own account yields no value and the
    // id gets no entry in the loaded map.
    if (!older)
        return std::nullopt;
    const auto fallback = keychain.loadKey(*older);
    if (!fallback) {
        noteFailure(fallback.error());
        return std::nullopt;
    }
    if (fallback->has_value() && !(*fallback)->isEmpty())
        return **fallback;
    return std::nullopt;
}

// Saves a value, or removes the id's item and its older account's for an empty one. The error's text when
// a step failed (logged here, so that a save whose view model has gone is still told).
QString saveOne(KeychainService &keychain, const QString &id, const QString &value)
{
    KeychainService::Result<void> result;
    // A non-empty value only overwrites the id's own item. The older account stays, but loadOne()
    // never reaches it while the own text is non-empty.
    if (!value.isEmpty()) {
        result = keychain.save(id, value);
    } else {
        result = keychain.remove(id);
        // The older account is removed only if removing the id's own item succeeded. Whichever
        // step fails first stops the sequence, and its error is the one reported.
        if (result)
            if (const auto older = SettingsViewModel::olderKey(id))
                result = keychain.removeKey(*older);
    }
    if (result)
        return {};
    qCCritical(Logger::general(), "Failed to save credential %s: %s", qUtf8Printable(id),
        qUtf8Printable(result.error().description()));
    return result.error().userText();
}

} // namespace

QString SettingsViewModel::credentialID(const QString &providerID, const QString &fieldKey)
{
    return QStringLiteral("pricing.") + providerID + QLatin1Char('.') + fieldKey;
}

std::optional<KeychainService::KeychainKey> SettingsViewModel::olderKey(const QString &credentialID)
{
    const auto it = olderKeys().constFind(credentialID);
    if (it == olderKeys().constEnd())
        return std::nullopt;
    return *it;
}

SettingsViewModel::SettingsViewModel(
    KeychainService &keychain, const PricingProviderRegistry &registry, QObject *parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_registry(registry)
{
}

// The save jobs started here capture the keychain and copies of the id and the value, not this
// object, so their keychain calls can still run after the destructor returns.
SettingsViewModel::~SettingsViewModel()
{
    savePendingNow();
}

void SettingsViewModel::setCredential(const QString &credentialID, const QString &text)
{
    // The id is marked as edited first, so that a load already running will not overwrite what was
    // typed.
    m_edited.insert(credentialID);
    // The contains() check covers a first edit to an empty text. value() of a missing id is also
    // empty, so without the check such an edit would add no entry and emit nothing.
    if (m_credentials.value(credentialID) != text || !m_credentials.contains(credentialID)) {
        m_credentials.insert(credentialID, text);
        emit providerCredentialsChanged();
    }
    // The pending state and the rescheduled save happen even when the text is unchanged. The
    // stored text keeps its blanks for display, while the save gets the trimmed value.
    setSaveState(credentialID, { SaveState::Kind::pending, {} });
    scheduleSave(credentialID, text.trimmed());
}

void SettingsViewModel::setSaveState(const QString &credentialID, const SaveState &state)
{
    if (m_saveStates.value(credentialID) == state)
        return;
    m_saveStates.insert(credentialID, state);
    emit saveStateChanged(credentialID);
}

void SettingsViewModel::scheduleSave(const QString &credentialID, const QString &value)
{
    // This is a reference into the hash. An id's first call inserts a null pointer here, which is
    // then replaced by a new timer, so each id has at most one timer, reused by its later edits.
    QTimer *&timer = m_saveTimers[credentialID];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        // Never before the pause is over (a coarse timer may fire up to 5 % early).
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(saveDelayMilliseconds);
        // The timeout takes the value out of m_pendingValues when it fires, so it saves the latest
        // value inserted, and saves it once.
        connect(timer, &QTimer::timeout, this,
            [this, credentialID] { startSave(credentialID, m_pendingValues.take(credentialID)); });
    }
    m_pendingValues.insert(credentialID, value);
    // start() on a running timer restarts it. With edits 300 ms apart, the save keeps moving back
    // until 500 ms pass without an edit, and only the last value is saved.
    timer->start();
}

bool SettingsViewModel::hasPendingSave(const QString &credentialID) const
{
    const QTimer *timer = m_saveTimers.value(credentialID);
    return timer && timer->isActive();
}

void SettingsViewModel::savePendingNow()
{
    for (auto it = m_saveTimers.cbegin(); it != m_saveTimers.cend(); ++it) {
        if (!it.value()->isActive())
            continue;
        // Each active timer is stopped before its save starts, so its timeout cannot fire later
        // and save the same id a second time. An inactive timer has no pending value left to take.
        it.value()->stop();
        startSave(it.key(), m_pendingValues.take(it.key()));
    }
}

void SettingsViewModel::startSave(const QString &credentialID, const QString &value)
{
    KeychainService &keychain = m_keychain;
    // The job writes its error text through a shared pointer, because the job and the hand-back
    // run at different times on different threads.
    auto error = std::make_shared<QString>();
    const QFuture<void> job = keychain.runInBackground(
        [&keychain, credentialID, value, error] { *error = saveOne(keychain, credentialID, value); });
    const auto finish = [this, credentialID](const QString &failure) {
        // The one saveError is replaced by this save's outcome, so a success on any field clears
        // an earlier failure of another.
        setSaveError(failure);
        // A newer edit waiting for its own save decides what the field shows.
        if (!hasPendingSave(credentialID))
            setSaveState(credentialID,
                failure.isEmpty() ? SaveState { SaveState::Kind::saved, {} }
                                  : SaveState { SaveState::Kind::failed, failure });
        emit saveFinished(credentialID, failure);
    };
    // On the failure callback, the reason is logged and the field reports the generic saveFailed
    // text with a zero code.
    handBack(
        job, this, [error, finish] { finish(*error); },
        [credentialID, finish](const QString &reason) {
            qCCritical(Logger::general(), "Failed to save credential %s: %s", qUtf8Printable(credentialID),
                qUtf8Printable(reason));
            finish(KeychainService::KeychainError { KeychainService::KeychainError::Code::saveFailed, 0 }.userText());
        });
}

void SettingsViewModel::setSaveError(const QString &error)
{
    if (error == m_saveError)
        return;
    m_saveError = error;
    emit saveErrorChanged(m_saveError);
}

QStringList SettingsViewModel::credentialIDs() const
{
    QStringList ids;
    // Ids come out in registry order, and within a provider in the order of its info's credential
    // keys, each built by credentialID().
    for (const auto &provider : m_registry.providers()) {
        const KestrovaAPI::PricingProviderInfo &info = provider->info();
        for (const auto &field : info.credentialKeys)
            ids << credentialID(QString::fromStdString(info.id), QString::fromStdString(field.key));
    }
    // The registry keeps its Brickset adapter apart from its price providers.
    ids << QStringLiteral("pricing.brickset.api_key");
    return ids;
}

void SettingsViewModel::loadCredentials()
{
    // Clearing m_edited opens a new window: only edits made after this point are protected from
    // this load's results.
    m_edited.clear();
    const QStringList ids = credentialIDs();
    KeychainService &keychain = m_keychain;
    auto found = std::make_shared<QMap<QString, QString>>();
    auto failure = std::make_shared<QString>();
    // All ids are read in one job. loadOne() keeps only the first failure, so loadError gives one
    // cause even when several reads fail.
    const QFuture<void> job = keychain.runInBackground([&keychain, ids, found, failure] {
        for (const QString &id : ids)
            if (const auto value = loadOne(keychain, id, *failure))
                found->insert(id, *value);
    });
    handBack(
        job, this, [this, found, failure] { finishLoading(*found, *failure); },
        [this](const QString &reason) {
            qCCritical(Logger::general(), "Failed to load credentials: %s", qUtf8Printable(reason));
            // When the job itself fails, nothing is merged and the generic loadFailed text is
            // shown. The current values stay as they are.
            finishLoading(
                {}, KeychainService::KeychainError { KeychainService::KeychainError::Code::loadFailed, 0 }.userText());
        });
}

void SettingsViewModel::finishLoading(const QMap<QString, QString> &found, const QString &failure)
{
    // An empty failure clears an earlier load error.
    setLoadError(failure);
    bool changed = false;
    // Values are merged, not replaced. An id missing from `found` keeps its current text, and an
    // id edited since the load began keeps what was typed.
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (m_edited.contains(it.key()) || m_credentials.value(it.key()) == it.value())
            continue;
        m_credentials.insert(it.key(), it.value());
        changed = true;
    }
    if (changed)
        emit providerCredentialsChanged();
    // credentialsLoaded() is emitted even when nothing changed or the load failed.
    emit credentialsLoaded();
}

void SettingsViewModel::setLoadError(const QString &error)
{
    if (error == m_loadError)
        return;
    m_loadError = error;
    emit loadErrorChanged(m_loadError);
}

void SettingsViewModel::setImageCacheSize(const QString &text)
{
    if (text == m_imageCacheSize)
        return;
    m_imageCacheSize = text;
    emit imageCacheSizeChanged(m_imageCacheSize);
}

} // namespace Kestrova
