/*
 * Builds a data model from its declared entities and checks it. resolve numbers entities,
 * properties and columns, fills each entity's bit masks, and then links every relationship to its
 * destination and inverse, stopping the process on any broken declaration. computeInsertOrder
 * reads the resolved destinations, so the constructor must run it second.
 */
#include "ManagedObjectModel.h"

#include <QtGlobal>

#include <algorithm>
#include <functional>

namespace Kestrova {

namespace {

[[noreturn]] void modelError(const QString &message)
{
    qFatal("Broken data model: %s", qPrintable(message));
}

} // namespace

ManagedObjectModel::ManagedObjectModel(QString name, int version, std::vector<EntityDescription> entities)
    : m_name(std::move(name))
    , m_version(version)
    , m_entities(std::move(entities))
{
    resolve();
    computeInsertOrder();
}

const EntityDescription *ManagedObjectModel::entity(QStringView name) const
{
    // Linear search; the first entity with the name wins, and null means none.
    for (const auto &e : m_entities)
        if (e.name() == name)
            return &e;
    return nullptr;
}

void ManagedObjectModel::resolve()
{
    for (size_t i = 0; i < m_entities.size(); ++i) {
        EntityDescription &e = m_entities[i];
        e.m_index = int(i);
        e.m_model = this;
        // Properties are tracked as bits of quint64 masks, shifted by the property index, so an
        // index above 63 would not fit.
        if (e.m_properties.size() > 64)
            modelError(e.name() + QStringLiteral(" has more than 64 properties"));
        if (e.sinceVersion() > m_version)
            modelError(e.name() + QStringLiteral(" is newer than the model"));
        // Column list and masks are rebuilt from scratch for each entity.
        e.m_columns.clear();
        e.m_toOneProperties = 0;
        e.m_requiredAttributes = 0;
        for (size_t p = 0; p < e.m_properties.size(); ++p) {
            PropertyDescription &prop = e.m_properties[p];
            prop.index = int(p);
            // A property is as old as its entity at least.
            prop.sinceVersion = std::max(prop.sinceVersion, e.sinceVersion());
            if (prop.sinceVersion > m_version)
                modelError(e.name() + QLatin1Char('.') + prop.name + QStringLiteral(": bad version"));
            // A dot would clash with the separator of key paths such as "a.b.c".
            if (prop.name.startsWith(QLatin1Char('_')) || prop.name.contains(QLatin1Char('.'))
                || prop.name.contains(QLatin1Char('"')))
                modelError(e.name() + QLatin1Char('.') + prop.name + QStringLiteral(": bad name"));
            // For example, an entity since version 1 with a required, non-scalar attribute since
            // version 2 is refused.
            if (prop.sinceVersion > e.sinceVersion() && prop.isAttribute() && prop.presence == Presence::required
                && !isScalar(prop.attributeType))
                modelError(e.name() + QLatin1Char('.') + prop.name
                    + QStringLiteral(": an attribute added to an existing entity must be optional"));
            // Only properties with a column are numbered, so columns stay dense: if property 1 has
            // none, property 2 gets column 1. m_columns maps a column back to its property index.
            if (prop.hasColumn()) {
                prop.column = int(e.m_columns.size());
                e.m_columns.push_back(int(p));
            }
            if (prop.isToOne())
                e.m_toOneProperties |= quint64(1) << p;
            if (prop.isAttribute() && prop.presence == Presence::required)
                e.m_requiredAttributes |= quint64(1) << p;
        }
    }
    // A second pass, because destinations are looked up by name across all entities and
    // inverse->index is only set once the first pass is done.
    for (auto &e : m_entities) {
        for (auto &prop : e.m_properties) {
            if (prop.isAttribute())
                continue;
            const EntityDescription *destination = entity(prop.destinationName);
            if (!destination)
                modelError(e.name() + QLatin1Char('.') + prop.name + QStringLiteral(": unknown destination"));
            const PropertyDescription *inverse = destination->property(prop.inverseName);
            // The inverse must point back to this entity and this property, and exactly one side
            // must be to-many.
            if (!inverse || inverse->isAttribute() || inverse->destinationName != e.name()
                || inverse->inverseName != prop.name || inverse->isToMany() == prop.isToMany())
                modelError(e.name() + QLatin1Char('.') + prop.name + QStringLiteral(": bad inverse"));
            prop.destination = destination;
            prop.inverseIndex = inverse->index;
        }
        for (const auto &index : e.m_indexes)
            for (const auto &name : index.properties) {
                const PropertyDescription *p = e.property(name);
                if (!p || !p->hasColumn())
                    modelError(e.name() + QStringLiteral(": index on unknown column ") + name);
            }
    }
}

void ManagedObjectModel::computeInsertOrder()
{
    // Depth-first: destinations of to-one relationships first; a cycle is broken where it is met (the save
    // then links those rows with a second statement).
    std::vector<int> state(m_entities.size(), 0); // 0 new, 1 visiting, 2 done
    // Post-order: an entity is appended after its to-one destinations. A destination still in
    // state 1 returns at once, which breaks the cycle; for example, with A to-one B and B to-one
    // A, visiting A gives the order B, A.
    std::function<void(const EntityDescription &)> visit = [&](const EntityDescription &e) {
        if (state[size_t(e.index())] != 0)
            return;
        state[size_t(e.index())] = 1;
        for (const auto &p : e.properties())
            if (p.isToOne() && p.destination != &e)
                visit(*p.destination);
        state[size_t(e.index())] = 2;
        m_insertOrder.push_back(&e);
    };
    for (const auto &e : m_entities)
        visit(e);
}

} // namespace Kestrova
