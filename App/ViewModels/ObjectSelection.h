#pragma once

#include "Store/ManagedObject.h"
#include "Store/ObjectID.h"

#include <QObject>

#include <optional>

namespace Kestrova {

class Context;

// A selection of one stored object held as its object ID, never as the object: it empties itself when
// the object is deleted (in the context, by a merged save or batch delete of another context) and keeps
// its ID current when a temporary ID becomes permanent with a save. object() resolves the ID in the
// context each time, so a holder never reaches an object that the store deleted.
//
// GUI thread only; the context must outlive the selection.
class ObjectSelection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)

public:
    explicit ObjectSelection(Context &context, QObject *parent = nullptr);

    const std::optional<ObjectID> &objectID() const { return m_id; }
    bool isEmpty() const { return !m_id.has_value(); }
    // Notifies only when the ID differs.
    void setObjectID(const std::optional<ObjectID> &id);
    // Selects the object by its ID; null clears.
    void setObject(const ManagedObject *object);
    void clear() { setObjectID(std::nullopt); }

    // The selected object in the context, or null when nothing is selected or it no longer exists.
    ManagedObject *object() const;
    template <typename T> T *object() const
    {
        ManagedObject *found = object();
        return found && &found->entity() == &T::entity() ? static_cast<T *>(found) : nullptr;
    }

signals:
    // The selection changed (a new object, or cleared by the user or by a deletion).
    void changed();

private:
    void followChanges(const QList<ObjectID> &deleted, bool invalidated);
    void followSave();

    Context &m_context;
    std::optional<ObjectID> m_id;
};

} // namespace Kestrova
