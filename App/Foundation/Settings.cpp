#include "Settings.h"

#include <QCoreApplication>

namespace Kestrova {

namespace {

QSettings store()
{
    return QSettings(QStringLiteral("Kestrova"), QStringLiteral("Kestrova"));
}

} // namespace

Settings::Settings(QObject *parent)
    : QObject(parent)
{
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
