/*
 * Builds an ID's URI: the store UUID as host, then the entity, then p plus the key, or t plus the
 * negated temporary key, so -5 becomes t5.
 */
#include "ObjectID.h"

#include "EntityDescription.h"

namespace Kestrova {

QUrl ObjectID::uriRepresentation() const
{
    if (isNull())
        return {};
    const QString keyPart = isTemporary() ? QStringLiteral("t%1").arg(-m_key) : QStringLiteral("p%1").arg(m_key);
    QUrl url;
    url.setScheme(QStringLiteral("x-kestrova"));
    url.setHost(m_store.toString(QUuid::WithoutBraces));
    url.setPath(QLatin1Char('/') + m_entity->name() + QLatin1Char('/') + keyPart);
    return url;
}

} // namespace Kestrova
