#pragma once

#include "Predicate.h"
#include "SortDescriptor.h"

#include <QList>
#include <QStringList>

namespace Kestrova {

class EntityDescription;

// What to fetch: an entity, a predicate, sort descriptors and a limit (0 = none). A value; cheap to copy.
// relationshipsToPrefetch names relationships of the entity (to-one or to-many) whose objects are loaded
// with the results in one statement each, instead of one by one on first access; the results are then read
// with every column. Without it, new objects are made from their links and the attributes that the
// predicate and the sorts name, and their other columns are read on first use, for all of them at once.
// Either way every value reads the same.
class FetchRequest
{
public:
    explicit FetchRequest(const EntityDescription &entity)
        : m_entity(&entity)
    {
    }

    const EntityDescription &entity() const { return *m_entity; }

    const Predicate &predicate() const { return m_predicate; }
    void setPredicate(const Predicate &predicate) { m_predicate = predicate; }

    const QList<SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<SortDescriptor> &sortDescriptors) { m_sortDescriptors = sortDescriptors; }

    int fetchLimit() const { return m_fetchLimit; }
    void setFetchLimit(int limit) { m_fetchLimit = limit < 0 ? 0 : limit; }

    const QStringList &relationshipsToPrefetch() const { return m_prefetch; }
    void setRelationshipsToPrefetch(const QStringList &names) { m_prefetch = names; }

private:
    const EntityDescription *m_entity;
    Predicate m_predicate;
    QList<SortDescriptor> m_sortDescriptors;
    int m_fetchLimit = 0;
    QStringList m_prefetch;
};

} // namespace Kestrova
