#pragma once

#include "EntityDescription.h"

#include <QString>

#include <vector>

namespace Kestrova {

// A data model declared once, as data: its name, its version and its entities. The store's schema, the
// add-only migration between versions and the typed accessors of the entity classes all derive from it.
//
// Rules the constructor checks (a broken declaration is a programming error and stops the process):
// every relationship has an inverse on its destination, one side to-one and the other to-many; an entity
// has at most 64 properties; nothing is added in a version later than the model's.
//
// The model must outlive every container, context and object ID made from it (object IDs point at its
// entity descriptions). It is immutable and safe to share between threads.
class ManagedObjectModel
{
public:
    ManagedObjectModel(QString name, int version, std::vector<EntityDescription> entities);
    ManagedObjectModel(const ManagedObjectModel &) = delete;
    ManagedObjectModel &operator=(const ManagedObjectModel &) = delete;

    const QString &name() const { return m_name; }
    int version() const { return m_version; }
    const std::vector<EntityDescription> &entities() const { return m_entities; }
    const EntityDescription *entity(QStringView name) const;
    // Entities ordered so that the destination of a to-one comes before its source where the
    // relationships allow it; a save inserts in this order.
    const std::vector<const EntityDescription *> &insertOrder() const { return m_insertOrder; }

private:
    void resolve();
    void computeInsertOrder();

    QString m_name;
    int m_version;
    std::vector<EntityDescription> m_entities;
    std::vector<const EntityDescription *> m_insertOrder;
};

} // namespace Kestrova
