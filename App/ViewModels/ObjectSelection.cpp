/*
 * Keeps one selected object as an ID tracked against the context. Deletion or invalidation notices
 * clear the selection, and a save swaps a temporary ID for the permanent one. object() resolves
 * the ID on each call. Every setter goes through setObjectID, which emits changed only on a real
 * change.
 */
#include "ObjectSelection.h"

#include "Store/Context.h"

namespace Kestrova {

ObjectSelection::ObjectSelection(Context &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    connect(&m_context, &Context::objectsDidChange, this,
        [this](const ObjectChanges &changes) { followChanges(changes.deleted, changes.invalidated); });
    connect(&m_context, &Context::didSave, this, [this] { followSave(); });
}

void ObjectSelection::setObjectID(const std::optional<ObjectID> &id)
{
    // A null ID counts as no selection, so setting one on an empty selection emits nothing.
    const std::optional<ObjectID> value = id && !id->isNull() ? id : std::nullopt;
    if (m_id == value)
        return;
    m_id = value;
    emit changed();
}

void ObjectSelection::setObject(const ManagedObject *object)
{
    setObjectID(object ? std::optional<ObjectID>(object->objectID()) : std::nullopt);
}

ManagedObject *ObjectSelection::object() const
{
    if (!m_id)
        return nullptr;
    ManagedObject *found = m_context.existingObject(*m_id);
    return found && !found->isDeleted() ? found : nullptr;
}

void ObjectSelection::followChanges(const QList<ObjectID> &deleted, bool invalidated)
{
    if (!m_id)
        return;
    // An invalidation lists no IDs, so the ID is looked up again and the selection clears if the
    // lookup fails.
    if (deleted.contains(*m_id) || (invalidated && !object()))
        clear();
}

void ObjectSelection::followSave()
{
    // A saved object keeps its identity under its permanent ID; later deletions report that one.
    if (!m_id || !m_id->isTemporary())
        return;
    // The ID is replaced directly without emitting changed, because it still names the same
    // object.
    if (ManagedObject *saved = object())
        m_id = saved->objectID();
    else
        clear();
}

} // namespace Kestrova
