#include "StoreError.h"

#include <QStringList>

namespace Kestrova {

QString StoreError::description() const
{
    switch (m_code) {
    case Code::cannotOpen:
        return QStringLiteral("The store file could not be opened.");
    case Code::notAStore:
        return QStringLiteral("The file is not a Kestrova store.");
    case Code::newerModel:
        return QStringLiteral("The store was written by a newer version of Kestrova.");
    case Code::incompatibleModel:
        return QStringLiteral("The store does not match its data model version.");
    case Code::migrationFailed:
        return QStringLiteral("The store could not be migrated to the current data model.");
    case Code::databaseError:
        return QStringLiteral("A store operation failed.");
    case Code::validationFailed:
        return QStringLiteral("An object is missing a required value.");
    case Code::invalidRequest:
        return QStringLiteral("The fetch request does not fit its entity.");
    }
    return {};
}

QString StoreError::userInfoValue(const QString &key) const
{
    for (const auto &entry : m_userInfo)
        if (entry.first == key)
            return entry.second;
    return {};
}

QString StoreError::userInfoText() const
{
    QStringList parts;
    for (const auto &entry : m_userInfo)
        parts << entry.first + QStringLiteral(" = ") + entry.second;
    return QLatin1Char('{') + parts.join(QStringLiteral("; ")) + QLatin1Char('}');
}

QString StoreError::descriptionWithReason() const
{
    const QString reason = userInfoValue(QStringLiteral("reason"));
    return reason.isEmpty() ? description() : description() + u' ' + reason;
}

} // namespace Kestrova
