/*
 * Builds an entity's declaration through chained calls that each append one property or index and
 * return the entity, so a whole declaration reads as one expression. Properties keep declaration
 * order, and that order is their index. These calls set only the declared fields; the resolved
 * fields of each property (destination, inverse, index, column) keep their defaults here.
 */
#include "EntityDescription.h"

namespace Kestrova {

EntityDescription::EntityDescription(QString name, Factory factory, int sinceVersion)
    : m_name(std::move(name))
    , m_factory(factory)
    , m_sinceVersion(sinceVersion)
{
}

EntityDescription &EntityDescription::attribute(
    const QString &name, AttributeType type, Presence presence, int sinceVersion)
{
    PropertyDescription p;
    p.name = name;
    p.kind = PropertyKind::attribute;
    p.attributeType = type;
    // Whatever presence is asked for, a scalar attribute type is always stored as required.
    p.presence = isScalar(type) ? Presence::required : presence;
    p.sinceVersion = sinceVersion;
    m_properties.push_back(std::move(p));
    return *this;
}

EntityDescription &EntityDescription::toOne(
    const QString &name, const QString &destination, const QString &inverse, DeleteRule rule, int sinceVersion)
{
    return relationship(PropertyKind::toOne, name, destination, inverse, rule, sinceVersion);
}

EntityDescription &EntityDescription::toMany(
    const QString &name, const QString &destination, const QString &inverse, DeleteRule rule, int sinceVersion)
{
    return relationship(PropertyKind::toMany, name, destination, inverse, rule, sinceVersion);
}

EntityDescription &EntityDescription::relationship(PropertyKind kind, const QString &name, const QString &destination,
    const QString &inverse, DeleteRule rule, int sinceVersion)
{
    PropertyDescription p;
    p.name = name;
    p.kind = kind;
    p.destinationName = destination;
    p.inverseName = inverse;
    p.deleteRule = rule;
    p.sinceVersion = sinceVersion;
    m_properties.push_back(std::move(p));
    return *this;
}

EntityDescription &EntityDescription::index(const QStringList &properties, int sinceVersion)
{
    m_indexes.push_back({ properties, sinceVersion });
    return *this;
}

const PropertyDescription *EntityDescription::property(QStringView name) const
{
    // This is a linear search in declaration order, so if two properties share a name, the first
    // one declared wins.
    for (const auto &p : m_properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

} // namespace Kestrova
