/*
 * Implements an object's accessors. Each read or write first loads the object's row if it is still
 * a fault, and for a single property also reads that property's deferred columns; only then does
 * it touch m_values. Changes are reported to the owning context, and links are resolved or set
 * through it. The by-name overloads only map the name to an index.
 */
#include "ManagedObject.h"

#include "Context.h"
#include "EntityDescription.h"

namespace Kestrova {

ManagedObject::~ManagedObject() = default;

void ManagedObject::fire() const
{
    if (m_fault)
        m_context->fulfillFault(const_cast<ManagedObject *>(this));
}

void ManagedObject::fire(int property) const
{
    fire();
    // Bit `property` of m_unread marks a column not read yet; for example, property 3 with
    // m_unread 0b1000 makes the context read the deferred columns.
    if ((m_unread >> property) & 1U)
        m_context->readDeferredColumns(const_cast<ManagedObject *>(this));
}

const StoredValue &ManagedObject::storedValue(int property) const
{
    fire(property);
    return m_values[size_t(property)];
}

void ManagedObject::setStoredValue(int property, const StoredValue &value)
{
    Q_ASSERT(m_entity->property(property).isAttribute());
    fire(property);
    // The value is loaded before this comparison, so setting an equal value never reaches
    // didChangeProperty and leaves the property unmarked; writes to a deleted object are dropped.
    if (m_deleted || m_values[size_t(property)] == value)
        return;
    m_values[size_t(property)] = value;
    m_context->didChangeProperty(this, property);
}

ManagedObject *ManagedObject::toOne(int property) const
{
    Q_ASSERT(m_entity->property(property).isToOne());
    fire();
    // A to-one slot holds the target's key as qint64; any other alternative in the slot means no
    // link, giving nullptr.
    const auto *key = std::get_if<qint64>(&m_values[size_t(property)]);
    if (!key)
        return nullptr;
    return m_context->relatedObject(*m_entity->property(property).destination, *key);
}

void ManagedObject::setToOne(int property, ManagedObject *target)
{
    Q_ASSERT(m_entity->property(property).isToOne());
    Q_ASSERT(
        !target || (target->m_context == m_context && target->m_entity == m_entity->property(property).destination));
    // The context, not this object, applies the link, so it can also update the inverse to-many.
    m_context->setRelationship(this, property, target);
}

QList<ManagedObject *> ManagedObject::toMany(int property) const
{
    Q_ASSERT(m_entity->property(property).isToMany());
    // The result is copied out of the context's list into a new QList.
    const auto &objects = m_context->toManyObjects(const_cast<ManagedObject *>(this), property);
    return QList<ManagedObject *>(objects.begin(), objects.end());
}

int ManagedObject::propertyIndex(QStringView name) const
{
    const PropertyDescription *p = m_entity->property(name);
    // An unknown name stops the process instead of returning an index.
    if (!p)
        qFatal("%s has no property %s", qPrintable(m_entity->name()), qPrintable(name.toString()));
    return p->index;
}

const StoredValue &ManagedObject::storedValue(QStringView name) const
{
    return storedValue(propertyIndex(name));
}

void ManagedObject::setStoredValue(QStringView name, const StoredValue &value)
{
    setStoredValue(propertyIndex(name), value);
}

ManagedObject *ManagedObject::toOne(QStringView name) const
{
    return toOne(propertyIndex(name));
}

void ManagedObject::setToOne(QStringView name, ManagedObject *target)
{
    setToOne(propertyIndex(name), target);
}

QList<ManagedObject *> ManagedObject::toMany(QStringView name) const
{
    return toMany(propertyIndex(name));
}

} // namespace Kestrova
