#pragma once

#include "ObjectID.h"
#include "StoreError.h"

#include <KestrovaCore/Expected.h>

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Kestrova {

class Context;
class ManagedObjectModel;
class PendingChanges;
class StoreCoordinator;

// The loaded store of a model and the contexts over it: the view context of the GUI thread and fresh
// background contexts. The store is one SQLite file (WAL; the contexts' writes take turns, so that saves of
// several contexts wait for each other instead of failing, while a short busy timeout fails a save that
// another program's lock holds up within a second; the view context's reads wait less still) or, for the
// in-memory variant, one named memory database shared by the container's connections that writes nothing to
// disk.
//
// Opening creates a missing file, migrates an older model version of the file (new entities, new optional
// attributes) and refuses, untouched, a file that is not a store of this model.
//
// Thread-safety: open() and viewContext() on the GUI thread; newBackgroundContext(), performBackgroundTask()
// and managedObjectID() from any thread. Contexts may outlive the container.
class Container
{
public:
    enum class OpenMode { readWrite, readOnly };
    // readOnly opens every connection read-only (a missing file is then an error); the store file itself
    // may also be one that SQLite can only read.
    static KestrovaCore::Expected<std::unique_ptr<Container>, StoreError> open(
        const ManagedObjectModel &model, const QString &path, OpenMode mode = OpenMode::readWrite);
    static KestrovaCore::Expected<std::unique_ptr<Container>, StoreError> openInMemory(const ManagedObjectModel &model);
    ~Container();

    const ManagedObjectModel &model() const;
    QUuid storeIdentifier() const;
    bool isInMemory() const;
    // SQLite opened the store file read-only (asked for, a read-only file, folder or file system): every
    // save fails.
    bool isReadOnly() const;

    // The context of the GUI thread, named "viewContext"; it merges the saves of the other contexts
    // automatically.
    Context &viewContext() { return *m_viewContext; }
    // A new context for one background job, named "backgroundContext", belonging to the calling thread;
    // it does not merge other contexts' saves. Each job takes its own and never shares it.
    std::unique_ptr<Context> newBackgroundContext();
    // Runs job on a thread of the container's pool with a new background context made on that thread.
    QFuture<void> performBackgroundTask(std::function<void(Context &)> job);

    // The collector's changes, stored off the GUI thread and kept until stored (GUI thread only).
    PendingChanges &pendingChanges() { return *m_changes; }

    // The object ID of an object URI of this store; none for another store's URI, a temporary ID's URI
    // or anything malformed. Does not look at the store: existingObject() tells whether the object exists.
    std::optional<ObjectID> managedObjectID(const QUrl &uri) const;

private:
    explicit Container(std::shared_ptr<StoreCoordinator> coordinator);

    std::shared_ptr<StoreCoordinator> m_coordinator;
    std::unique_ptr<Context> m_viewContext;
    QThreadPool m_pool;
    // Goes before the pool is waited for: a job still running hands its outcome back to nobody.
    std::unique_ptr<PendingChanges> m_changes;
};

} // namespace Kestrova
