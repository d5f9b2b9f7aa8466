#pragma once

#include "SettingKeys.h"

#include <QObject>
#include <QSettings>
#include <QVariant>

#include <optional>

namespace Kestrova {

// The user's settings (QSettings, organisation and application "Kestrova").
// Every write is stored at once and announced by changed(key), so that several
// windows showing one setting stay in step. A missing key is told apart from a
// stored false or empty value (contains()/optionalBool()). The settings file
// and its folder are made readable by the owner only (0600, 0700).
//
// GUI thread for writes and for the signal; reads are safe from any thread
// (QSettings is reentrant and each read makes its own instance).
//
// The application object makes the one instance over the user's settings
// (shared()) and hands it to what reads settings; a test may make its own over
// a file of its own. The keys are those of SettingKeys.h, read and written
// through the typed value(key)/setValue(key, value).
class Settings : public QObject
{
    Q_OBJECT

public:
    // The user's settings; reached only by the application object.
    static Settings &shared();

    // Settings kept in the INI file `filePath` (made on the first write).
    explicit Settings(const QString &filePath, QObject *parent = nullptr);

    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    bool contains(const QString &key) const;
    std::optional<bool> optionalBool(const QString &key) const;
    QString string(const QString &key, const QString &defaultValue = {}) const;

    // The value of a declared key, or its default when absent.
    template <typename T> T value(const SettingKey<T> &key) const
    {
        return value(key.name, QVariant::fromValue(key.defaultValue)).template value<T>();
    }
    template <typename T> void setValue(const SettingKey<T> &key, const std::type_identity_t<T> &value)
    {
        setValue(key.name, QVariant::fromValue(value));
    }

    // The catalogue's public server, "host[:port]": the dump source, the stored
    // form of part-image addresses and the set-picture fallback test of the
    // image cache all use it.
    QString catalogHost() const { return value(SettingKeys::catalogHost); }
    // The currency new prices are entered in (an ISO code).
    QString preferredCurrency() const { return value(SettingKeys::preferredCurrency); }

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

signals:
    void changed(const QString &key);

private:
    explicit Settings(QObject *parent = nullptr);
    QSettings store() const;

    QString m_filePath; // empty: the user's settings
};

} // namespace Kestrova
