#pragma once

#include "AttributeType.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Kestrova {

class ManagedObject;
class ManagedObjectModel;
class EntityDescription;

// One attribute or relationship of an entity, as declared in the model. The fields after the marker
// are filled in when the model is finished and are read-only afterwards.
struct PropertyDescription
{
    QString name;
    PropertyKind kind = PropertyKind::attribute;
    AttributeType attributeType = AttributeType::string; // attributes only
    Presence presence = Presence::optional; // attributes only
    int sinceVersion = 1; // model version that added it
    QString destinationName; // relationships only
    QString inverseName; // relationships only
    DeleteRule deleteRule = DeleteRule::nullify; // relationships only

    // Filled in by ManagedObjectModel.
    const EntityDescription *destination = nullptr;
    int inverseIndex = -1;
    int index = -1; // position among the entity's properties
    int column = -1; // position among the row's columns (attributes and to-one keys), -1 for to-many

    bool isAttribute() const { return kind == PropertyKind::attribute; }
    bool isToOne() const { return kind == PropertyKind::toOne; }
    bool isToMany() const { return kind == PropertyKind::toMany; }
    bool hasColumn() const { return kind != PropertyKind::toMany; }
};

// An index on one or more columns (attribute or to-one names).
struct IndexDescription
{
    QStringList properties;
    int sinceVersion = 1;
};

// One entity of a model: its name (also its table's name), its properties in declaration order and its
// indexes. Declared as data, then handed to ManagedObjectModel, which resolves relationships; immutable
// afterwards and shared by every thread.
class EntityDescription
{
public:
    // Makes the object of this entity's class; none for plain ManagedObject.
    using Factory = ManagedObject *(*)();

    explicit EntityDescription(QString name, Factory factory = nullptr, int sinceVersion = 1);

    EntityDescription &attribute(const QString &name, AttributeType type, Presence presence, int sinceVersion = 1);
    EntityDescription &toOne(const QString &name, const QString &destination, const QString &inverse,
        DeleteRule rule = DeleteRule::nullify, int sinceVersion = 1);
    EntityDescription &toMany(const QString &name, const QString &destination, const QString &inverse,
        DeleteRule rule = DeleteRule::nullify, int sinceVersion = 1);
    EntityDescription &index(const QStringList &properties, int sinceVersion = 1);

    const QString &name() const { return m_name; }
    int sinceVersion() const { return m_sinceVersion; }
    Factory factory() const { return m_factory; }
    const std::vector<PropertyDescription> &properties() const { return m_properties; }
    const PropertyDescription &property(int index) const { return m_properties[size_t(index)]; }
    // The property of that name, or none.
    const PropertyDescription *property(QStringView name) const;
    const std::vector<IndexDescription> &indexes() const { return m_indexes; }
    // Property indexes of the row's columns, in column order.
    const std::vector<int> &columns() const { return m_columns; }
    // Bit per property index: the to-one relationships; the required attributes.
    quint64 toOneProperties() const { return m_toOneProperties; }
    quint64 requiredAttributes() const { return m_requiredAttributes; }
    // Position in the model's entity list.
    int index() const { return m_index; }
    const ManagedObjectModel *model() const { return m_model; }

private:
    friend class ManagedObjectModel;

    EntityDescription &relationship(PropertyKind kind, const QString &name, const QString &destination,
        const QString &inverse, DeleteRule rule, int sinceVersion);

    QString m_name;
    Factory m_factory = nullptr;
    int m_sinceVersion = 1;
    std::vector<PropertyDescription> m_properties;
    std::vector<IndexDescription> m_indexes;
    std::vector<int> m_columns;
    quint64 m_toOneProperties = 0;
    quint64 m_requiredAttributes = 0;
    int m_index = -1;
    const ManagedObjectModel *m_model = nullptr;
};

} // namespace Kestrova
