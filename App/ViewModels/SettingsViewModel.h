#pragma once

#include "Services/Keychain/KeychainService.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QTimer;

namespace Kestrova {

class PricingProviderRegistry;

// What the settings window edits outside the settings file: the credentials of the pricing services, kept
// only in the keychain, and the text of the image cache's size. The API keys tab and the cache tab each
// hold an instance of their own.
//
// Credentials: the id of one field is "pricing.<provider id>.<field key>", also its keychain account.
// loadCredentials() reads every field of every provider of the registry (unfiltered, in its order), then
// "pricing.brickset.api_key"; an account without a non-empty text falls back to its older account for the
// five ids of olderKey(). A field written through setCredential() is saved 0.5 s after its last edit, a
// newer edit replacing the pending save; savePendingNow() (the window closing, the application quitting)
// starts every pending save at once, so a credential typed just before is never lost. An emptied field
// removes the item of its id and of its older account, so that no loader falls back to the old secret.
//
// Keychain calls run on the keychain service's background thread, never on the GUI thread; results come
// back by queued calls. A failed read or save is logged under "general"; a failed save is also exposed in
// saveError() until the next save of any field succeeds, a failed read (the first of a load) in loadError()
// until a load reads every credential. A save asked for still runs when the view model
// has gone. GUI thread only; the keychain service and the registry must outlive the view model.
class SettingsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString imageCacheSize READ imageCacheSize WRITE setImageCacheSize NOTIFY imageCacheSizeChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)

public:
    static inline const QString calculatingText = QStringLiteral("Calculating...");
    static constexpr int saveDelayMilliseconds = 500;

    // "pricing." + provider id + "." + field key.
    static QString credentialID(const QString &providerID, const QString &fieldKey);
    // The older account that is read when the id's own holds no value: the four BrickLink fields and the
    // Brickset API key.
    static std::optional<KeychainService::KeychainKey> olderKey(const QString &credentialID);

    SettingsViewModel(KeychainService &keychain, const PricingProviderRegistry &registry, QObject *parent = nullptr);
    // Starts the pending saves (savePendingNow()).
    ~SettingsViewModel() override;

    // Credential id -> the text shown and edited; an id without an entry shows as empty.
    const QMap<QString, QString> &providerCredentials() const { return m_credentials; }
    QString credential(const QString &credentialID) const { return m_credentials.value(credentialID); }
    // The binding's write: stores the text under the id and schedules its save of the text without the
    // blanks around it (a key pasted with a space is sent without it).
    void setCredential(const QString &credentialID, const QString &text);

    // How the field's last edit fares: nothing to tell (not edited), waiting for its save, saved, or not
    // saved with the keychain's reason.
    struct SaveState
    {
        enum class Kind { none, pending, saved, failed };
        Kind kind = Kind::none;
        QString error; // failed
        friend bool operator==(const SaveState &, const SaveState &) = default;
    };
    SaveState saveState(const QString &credentialID) const { return m_saveStates.value(credentialID); }
    // (Re)starts the delayed save of the id with this value.
    void scheduleSave(const QString &credentialID, const QString &value);
    bool hasPendingSave(const QString &credentialID) const;
    // Starts every pending save now.
    void savePendingNow();

    // The ids loadCredentials() reads, in order.
    QStringList credentialIDs() const;
    // Reads every credential in the background; credentialsLoaded() when the values are in. A field edited
    // since the load started keeps what was typed.
    void loadCredentials();

    QString imageCacheSize() const { return m_imageCacheSize; }
    void setImageCacheSize(const QString &text);

    QString saveError() const { return m_saveError; }
    // Why the last load could not read a credential (the cause in words); empty when it read them all.
    QString loadError() const { return m_loadError; }

signals:
    void providerCredentialsChanged();
    void credentialsLoaded();
    void imageCacheSizeChanged(const QString &text);
    void saveErrorChanged(const QString &error);
    void loadErrorChanged(const QString &error);
    // A save of the id ended (after its keychain call; `error` empty on success).
    void saveFinished(const QString &credentialID, const QString &error);
    void saveStateChanged(const QString &credentialID);

private:
    void startSave(const QString &credentialID, const QString &value);
    void setSaveError(const QString &error);
    void setLoadError(const QString &error);
    // The end of a load: the values read (an edited field keeps its text) and the first failure's text.
    void finishLoading(const QMap<QString, QString> &found, const QString &failure);
    void setSaveState(const QString &credentialID, const SaveState &state);

    KeychainService &m_keychain;
    const PricingProviderRegistry &m_registry;
    QMap<QString, QString> m_credentials;
    QHash<QString, QTimer *> m_saveTimers; // id -> its delayed save
    QHash<QString, QString> m_pendingValues; // id -> the value its timer saves
    QSet<QString> m_edited; // ids written since the last load started
    QHash<QString, SaveState> m_saveStates;
    QString m_imageCacheSize = calculatingText;
    QString m_saveError;
    QString m_loadError;
};

} // namespace Kestrova
