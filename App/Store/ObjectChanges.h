#pragma once

#include "ObjectID.h"

#include <QList>
#include <QMetaType>

namespace Kestrova {

// What changed in a context: IDs of objects inserted, updated and deleted. Sent with a context's
// objectsDidChange (local edits, merged saves of other contexts, refreshes) and didSave signals.
// Inserted objects of local edits carry temporary IDs.
struct ObjectChanges
{
    QList<ObjectID> inserted;
    QList<ObjectID> updated;
    QList<ObjectID> deleted;
    // Set when the context dropped or reloaded objects wholesale (a refresh); views refetch.
    bool invalidated = false;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && !invalidated; }
};

} // namespace Kestrova

Q_DECLARE_METATYPE(Kestrova::ObjectChanges)
