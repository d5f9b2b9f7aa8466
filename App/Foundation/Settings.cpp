#include "Settings.h"

#include "AppPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace Kestrova {

namespace {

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

} // namespace

Settings::Settings(QObject *parent)
    : QObject(parent)
{
}

Settings::Settings(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
}

QSettings Settings::store() const
{
    if (m_filePath.isEmpty())
        return QSettings(QStringLiteral("Kestrova"), QStringLiteral("Kestrova"));
    return QSettings(m_filePath, QSettings::IniFormat);
}

Settings &Settings::shared()
{
    static Settings *instance = [] {
        auto *s = new Settings;
        if (auto *app = QCoreApplication::instance())
            s->moveToThread(app->thread());
        return s;
    }();
    return *instance;
}

QVariant Settings::value(const QString &key, const QVariant &defaultValue) const
{
    return store().value(key, defaultValue);
}

bool Settings::contains(const QString &key) const
{
    return store().contains(key);
}

std::optional<bool> Settings::optionalBool(const QString &key) const
{
    const QSettings s = store();
    if (!s.contains(key))
        return std::nullopt;
    return s.value(key).toBool();
}

QString Settings::string(const QString &key, const QString &defaultValue) const
{
    return store().value(key, defaultValue).toString();
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    {
        QSettings s = store();
        if (s.contains(key) && s.value(key) == value)
            return;
        makePrivateFile(s);
        s.setValue(key, value);
        s.sync();
    }
    emit changed(key);
}

void Settings::remove(const QString &key)
{
    {
        QSettings s = store();
        if (!s.contains(key))
            return;
        s.remove(key);
        s.sync();
    }
    emit changed(key);
}

} // namespace Kestrova
