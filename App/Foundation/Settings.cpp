#include "Settings.h"

#include "AppPaths.h"
#include "Logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>

#include <memory>

namespace Kestrova {

namespace {

// The changes one write takes to the file: the value of each key, or none for a removed one.
using Changes = QMap<QString, std::optional<QVariant>>;

std::unique_ptr<QSettings> openSettingsFile(const QString &filePath)
{
    if (filePath.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Kestrova"), QStringLiteral("Kestrova"));
    return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

// Before the first write: an empty settings file with owner-only access (and its folder, 0700). QSettings
// replaces the file on every write and keeps the permissions of the file it replaces.
void makePrivateFile(const QSettings &settings)
{
    const QString path = settings.fileName();
    if (QFileInfo::exists(path) || !AppPaths::makePrivateFolder(QFileInfo(path).path()))
        return;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
}

// Removes the lock file that QSettings takes beside the settings file for a write, when no running process
// holds it: QLockFile removes only a lock whose holder's lock on the open file is gone with its process. The
// writes of this process run one at a time and this runs before one, so its own QSettings holds none now.
void removeLeftLock(const QSettings &settings)
{
    QLockFile lock(settings.fileName() + QStringLiteral(".lock"));
    if (lock.removeStaleLockFile())
        qCInfo(Logger::general()) << "A lock file of the settings that no running process held was removed";
}

// Writes the changes into the file (read again first, so that its other keys stay as they are there) and
// syncs it; false, logged, when the file could not be written. `soleWriter`: see Settings::setSoleWriter().
bool writeToFile(const QString &filePath, const Changes &changes, bool soleWriter)
{
    const std::unique_ptr<QSettings> file = openSettingsFile(filePath);
    makePrivateFile(*file);
    if (soleWriter)
        removeLeftLock(*file);
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (*it)
            file->setValue(it.key(), **it);
        else
            file->remove(it.key());
    }
    file->sync();
    if (file->status() == QSettings::NoError)
        return true;
    qCWarning(Logger::general()).noquote()
        << QStringLiteral("The settings could not be written to %1; they are tried again with the next change")
               .arg(file->fileName());
    return false;
}

} // namespace

Settings::Settings(QObject *parent)
    : QObject(parent)
    , m_writeTimer(this)
{
    load();
}

Settings::Settings(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_writeTimer(this)
{
    load();
}

Settings::~Settings()
{
    flush();
}

void Settings::load()
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(0);
    connect(&m_writeTimer, &QTimer::timeout, this, &Settings::startWriting);
    m_writer.setMaxThreadCount(1);
    m_writer.setObjectName(QStringLiteral("com.kestrova.settings"));
    const std::unique_ptr<QSettings> file = openSettingsFile(m_filePath);
    const QStringList keys = file->allKeys();
    for (const QString &key : keys)
        m_values.insert(key, file->value(key));
}

Settings &Settings::shared()
{
    static Settings *instance = [] {
        auto *s = new Settings;
        if (auto *app = QCoreApplication::instance()) {
            s->moveToThread(app->thread());
            // The instance is never destroyed: what the application wrote last goes to the file as it ends.
            qAddPostRoutine([] { shared().flush(); });
        }
        return s;
    }();
    return *instance;
}

QVariant Settings::value(const QString &key, const QVariant &defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(key, defaultValue);
}

bool Settings::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

std::optional<bool> Settings::optionalBool(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    return found->toBool();
}

QString Settings::string(const QString &key, const QString &defaultValue) const
{
    return value(key, defaultValue).toString();
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_values.constFind(key);
        if (found != m_values.constEnd() && *found == value)
            return;
        m_values.insert(key, value);
        m_unwritten.insert(key);
    }
    m_writeTimer.start();
    emit changed(key);
}

void Settings::remove(const QString &key)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_values.remove(key))
            return;
        m_unwritten.insert(key);
    }
    m_writeTimer.start();
    emit changed(key);
}

void Settings::startWriting()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_writing || m_unwritten.isEmpty())
            return;
        m_writing = true;
    }
    m_writer.start([this] { writeChanges(); });
}

bool Settings::writeChanges()
{
    for (;;) {
        Changes changes;
        {
            std::lock_guard lock(m_mutex);
            if (m_unwritten.isEmpty()) {
                m_writing = false;
                return true;
            }
            for (const QString &key : std::as_const(m_unwritten)) {
                const auto found = m_values.constFind(key);
                changes.insert(key, found != m_values.constEnd() ? std::optional(*found) : std::nullopt);
            }
            m_unwritten.clear();
        }
        if (!writeToFile(m_filePath, changes, m_soleWriter)) {
            // The keys changed meanwhile are among them already; the values are taken again at the next write.
            std::lock_guard lock(m_mutex);
            for (auto it = changes.keyBegin(); it != changes.keyEnd(); ++it)
                m_unwritten.insert(*it);
            m_writing = false;
            return false;
        }
    }
}

void Settings::setSoleWriter()
{
    m_soleWriter = true;
}

bool Settings::flush()
{
    m_writeTimer.stop();
    m_writer.waitForDone();
    {
        std::lock_guard lock(m_mutex);
        m_writing = true;
    }
    return writeChanges();
}

} // namespace Kestrova
