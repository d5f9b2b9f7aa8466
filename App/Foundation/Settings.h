#pragma once

#include "SettingKeys.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <mutex>
#include <optional>

namespace Kestrova {

// The user's settings (QSettings' INI file, organisation and application "Kestrova"). A write is announced at
// once by changed(key), so that several windows showing one setting stay in step, and reads see it at once;
// the file is written off the GUI thread, a little later: the writes made in one pass of the event loop go to
// the file together, on a writer thread of the object's own, and flush() writes what is left and waits (the
// application calls it when it quits; the destructor does too), so a write never waits for the disk. A write
// to the file that fails is logged under "general" and tried again with the next one and at the flush; the
// values stay as written meanwhile. A missing key is told apart from a stored false or empty value
// (contains()/optionalBool()). The settings file and its folder are made readable by the owner only (0600,
// 0700).
//
// The values are read from the file once, when the object is made, and kept in memory: reads are safe from
// any thread and never touch the disk (a mutex held only to look a value up); another writer of the file is
// not followed. Writes, flush() and the signal: the object's thread (the GUI thread).
//
// QSettings takes a lock file beside the settings file ("<file>.lock") for every write. A process killed
// while it makes that lock can leave it empty, which QLockFile takes for a live lock until it is 30 s old:
// every write meanwhile would wait for it, and so would the quit. Once the process writes the file alone
// (setSoleWriter()), a lock file that no running process holds is removed before each write instead.
//
// The application object makes the one instance over the user's settings (shared()) and hands it to what
// reads settings; a test may make its own over a file of its own. The keys are those of SettingKeys.h, read
// and written through the typed value(key)/setValue(key, value).
class Settings : public QObject
{
    Q_OBJECT

public:
    // The user's settings; reached only by the application object. Its changes are written at the latest
    // when the QCoreApplication ends.
    static Settings &shared();

    // Settings kept in the INI file `filePath` (made when the first change is written to it).
    explicit Settings(const QString &filePath, QObject *parent = nullptr);
    // Writes what is not written yet, and waits for it.
    ~Settings() override;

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

    // Writes every change made so far to the file now, on the calling thread, after a write under way has
    // ended. True when the file holds them all; false when the write failed (logged; they stay to be written).
    bool flush();

    // No other process writes the file (this one holds the profile: one Kestrova runs per profile), so a lock
    // file of the settings file that no running process holds is one a killed write left: each write from now
    // on removes it instead of waiting until it is 30 s old. A lock that a running process holds (a write
    // under way, this process's own included) is never broken. Any thread.
    void setSoleWriter();

signals:
    void changed(const QString &key);

private:
    explicit Settings(QObject *parent = nullptr);
    // Sets up the writer and reads the file's values.
    void load();
    // Writes the changed keys until none is left or a write fails; false when one failed. The writer thread,
    // or flush() once the writer thread is idle.
    bool writeChanges();
    // Has the writer thread write the changes, unless it writes already.
    void startWriting();

    QString m_filePath; // empty: the user's settings
    mutable std::mutex m_mutex; // guards the three members below, held to look up or change them only
    QMap<QString, QVariant> m_values;
    QSet<QString> m_unwritten; // keys changed or removed since the file last took them
    bool m_writing = false; // the writer thread writes (a change meanwhile is written by it afterwards)
    QTimer m_writeTimer; // the end of the event loop's pass in which a change was made
    QThreadPool m_writer; // one thread
    std::atomic<bool> m_soleWriter = false; // read by the writes, on the writer thread or in flush()
};

} // namespace Kestrova
