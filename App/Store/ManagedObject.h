#pragma once

#include "AttributeTraits.h"
#include "ObjectID.h"
#include "StoredValue.h"

#include <QList>

#include <memory>
#include <vector>

namespace Kestrova {

class Context;
class EntityDescription;
struct DeferredColumns;

// One object of a context: the values of one row of its entity plus the changes not yet saved. The
// context owns it (its identity map holds exactly one object per ID) and keeps it alive, deleted or not,
// as long as the context lives; use it only on the context's thread and never hand it to another
// context: pass its objectID() instead.
//
// The entity classes (App/Models) derive from it and add typed accessors made from the model
// declaration; plain ManagedObject serves models without classes through the by-name accessors.
//
// Reading a value of an object that is still a fault loads its row; an object that a fetch made from some
// of its row's columns reads the others on the first read of one of them, together with the objects fetched
// with it. Setting a value marks the property changed (only changed properties are written by a save) unless
// it equals the current value; setting a to-one relationship updates the inverse to-many on the other side
// at once.
class ManagedObject
{
public:
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    const ObjectID &objectID() const { return m_id; }
    Context *context() const { return m_context; }
    const EntityDescription &entity() const { return *m_entity; }

    bool isInserted() const { return m_inserted && !m_deleted; }
    bool isUpdated() const { return m_changed != 0 && !m_inserted && !m_deleted; }
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const { return m_inserted || m_deleted || m_changed != 0; }
    bool isFault() const { return m_fault; }
    // True while some of its values are not read from the store yet, also after a read of them failed: they
    // then read as empty and are not to be used (Context::loadValues() reads them and gives the error). A
    // to-one link whose target cannot be read gives that target so, not a missing link.
    bool hasUnreadValues() const { return m_fault || m_unread != 0; }
    // True when the property was changed since the last save or refresh.
    bool hasChangedProperty(int property) const { return (m_changed >> property) & 1U; }

    // By property index (see EntityDescription::property()).
    const StoredValue &storedValue(int property) const;
    void setStoredValue(int property, const StoredValue &value);
    ManagedObject *toOne(int property) const;
    void setToOne(int property, ManagedObject *target);
    QList<ManagedObject *> toMany(int property) const;

    // By property name; a name the entity does not have is a programming error.
    const StoredValue &storedValue(QStringView name) const;
    void setStoredValue(QStringView name, const StoredValue &value);
    ManagedObject *toOne(QStringView name) const;
    void setToOne(QStringView name, ManagedObject *target);
    QList<ManagedObject *> toMany(QStringView name) const;

protected:
    ManagedObject() = default;

    template <AttributeType T, Presence P> AttributeValue<T, P> attribute(int property) const
    {
        return FromStored<AttributeValue<T, P>>::get(storedValue(property));
    }
    template <AttributeType T, Presence P> void setAttribute(int property, const AttributeValue<T, P> &value)
    {
        setStoredValue(property, toStoredValue(value));
    }
    template <typename D> QList<D *> toManyAs(int property) const
    {
        QList<D *> result;
        const QList<ManagedObject *> objects = toMany(property);
        result.reserve(objects.size());
        for (ManagedObject *object : objects)
            result.append(static_cast<D *>(object));
        return result;
    }

private:
    friend class Context;

    int propertyIndex(QStringView name) const;
    void fire() const;
    // Also reads the property's column when it is not read yet.
    void fire(int property) const;

    struct ToManyCache
    {
        bool loaded = false;
        std::vector<ManagedObject *> objects;
    };

    Context *m_context = nullptr;
    const EntityDescription *m_entity = nullptr;
    ObjectID m_id;
    std::vector<StoredValue> m_values; // one per property; to-one: target key; to-many: unused
    std::vector<ToManyCache> m_toMany; // one per property once a to-many was read
    quint64 m_changed = 0; // bit per property changed since the last save
    // Per property, the write sequence of the newest save whose value it holds (own save or merge); empty
    // until one of them sets a value.
    std::vector<quint64> m_valueSequences;
    bool m_fault = false; // row not loaded yet
    // Bit per property whose column is not read yet; read with those of the batch on first use.
    quint64 m_unread = 0;
    std::shared_ptr<DeferredColumns> m_deferred; // while m_unread is not 0
    bool m_inserted = false; // not saved yet
    bool m_deleted = false;
    bool m_invalid = false; // its row is gone from the store
};

} // namespace Kestrova
