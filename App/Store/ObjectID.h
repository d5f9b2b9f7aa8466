#pragma once

#include <QMetaType>
#include <QUrl>
#include <QUuid>

#include <cstddef>
#include <functional>

namespace Kestrova {

class EntityDescription;

// The identity of one object of a store: its entity, its key and the store's UUID. A value: copy it freely
// and pass it between threads and contexts (objects themselves never leave their context).
//
// An unsaved object has a temporary ID (a negative key, unique in the process); its save gives it a
// permanent one (the row's key, never reused by the store). Only permanent IDs have a URI that resolves:
//   x-kestrova://<store uuid>/<Entity>/p<key>
class ObjectID
{
public:
    ObjectID() = default;
    ObjectID(const EntityDescription *entity, qint64 key, const QUuid &store)
        : m_entity(entity)
        , m_key(key)
        , m_store(store)
    {
    }

    bool isNull() const { return m_entity == nullptr; }
    bool isTemporary() const { return m_key < 0; }
    const EntityDescription *entity() const { return m_entity; }
    qint64 key() const { return m_key; }
    const QUuid &storeIdentifier() const { return m_store; }

    // The URI form; temporary IDs give "x-kestrova://<store uuid>/<Entity>/t<n>", which resolves to nothing.
    QUrl uriRepresentation() const;

    friend bool operator==(const ObjectID &a, const ObjectID &b)
    {
        return a.m_entity == b.m_entity && a.m_key == b.m_key && a.m_store == b.m_store;
    }
    friend bool operator!=(const ObjectID &a, const ObjectID &b) { return !(a == b); }

private:
    const EntityDescription *m_entity = nullptr;
    qint64 m_key = 0;
    QUuid m_store;
};

inline size_t qHash(const ObjectID &id, size_t seed = 0)
{
    return ::qHash(id.key(), seed) ^ std::hash<const void *>()(id.entity());
}

// The store's order of objects whose sort keys are equal: stored rows by key ascending, then unsaved objects
// (negative temporary keys) in the order they were made.
inline bool keyBefore(qint64 a, qint64 b)
{
    if ((a > 0) != (b > 0))
        return a > 0;
    return a > 0 ? a < b : a > b;
}

} // namespace Kestrova

template <> struct std::hash<Kestrova::ObjectID>
{
    size_t operator()(const Kestrova::ObjectID &id) const noexcept { return Kestrova::qHash(id); }
};

Q_DECLARE_METATYPE(Kestrova::ObjectID)
