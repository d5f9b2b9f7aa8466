#pragma once

#include "FetchRequest.h"
#include "KeySet_p.h"
#include "ManagedObject.h"
#include "ObjectChanges.h"
#include "ObjectID.h"
#include "StoreError.h"

#include <KestrovaCore/Expected.h>

#include <QObject>
#include <QSet>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Ostrande {
class Error;
class SQLiteConnection;
class SQLiteStatement;
} // namespace Ostrande

namespace Kestrova {

using Ostrande::SQLiteConnection;
using Ostrande::SQLiteStatement;

class EntityDescription;
class ManagedObject;
class ManagedObjectModel;
class StoreCoordinator;
struct SavedChanges;

// A scratch pad of objects over the store: it holds the objects it fetched or inserted (one object per
// ID), tracks changed properties and saves them in one transaction.
//
// Threading: a context belongs to the thread that made it (the view context to the GUI thread); call it
// and touch its objects only there. Objects cross contexts as ObjectIDs.
//
// Fetches and counts see the context's pending changes: unsaved inserts and edits that match are
// included, pending deletes are not; the predicate is evaluated in memory over the pending objects only,
// and stored rows are matched in SQL, except while objects that the predicate or sort reach through a key
// path (a copy's catalog set, its price guides) have unsaved changes: then every row is judged in memory.
// The objects a fetch without prefetching makes read their links and the attributes its predicate and sorts
// name; their other columns are read when one of them is first used, for every object of that fetch in one
// statement, with the values the store holds then (a column that a merge set meanwhile keeps the merged
// value).
//
// Saving writes only the changed properties of each object, so when two contexts change one object the
// last saver wins property by property and the other properties keep their stored values. After a save
// the other contexts that merge automatically (the view context) receive the changes on their own thread,
// always queued: a saving thread never waits for them. A merge keeps the receiver's unsaved values and
// takes the saved values of every other property.
//
// A deleted object (deleted here, merged as deleted, or gone at a refresh) stays readable, with isDeleted(),
// until the event loop has come round once after objectsDidChange or didSave announced it; then it is freed.
// Whoever keeps object pointers lets go of a deleted one when told.
class Context : public QObject
{
    Q_OBJECT

public:
    ~Context() override;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Whether saves and batch deletes of other contexts are merged into this one (queued to its thread).
    bool automaticallyMergesChanges() const { return m_automaticallyMerges; }
    void setAutomaticallyMergesChanges(bool on) { m_automaticallyMerges = on; }
    // How long this context's statements wait for another connection's lock before they fail as busy (the
    // store's short wait, StoreConnection_p.h, unless set); 0 fails at once. The context's thread only.
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    void setBusyTimeoutMs(int milliseconds);
    const ManagedObjectModel &model() const;
    QUuid storeIdentifier() const;

    // A new object of the entity with a temporary ID; scalars 0/false, everything else absent.
    ManagedObject *insertNewObject(const EntityDescription &entity);
    template <typename T> T *insert() { return static_cast<T *>(insertNewObject(T::entity())); }
    // Marks the object deleted and applies the delete rules of its relationships at once (cascade deletes
    // related objects, nullify clears their inverse). The store row goes with the next save.
    void deleteObject(ManagedObject *object);

    KestrovaCore::Expected<QList<ManagedObject *>, StoreError> fetch(const FetchRequest &request);
    template <typename T> KestrovaCore::Expected<QList<T *>, StoreError> fetch(const FetchRequest &request)
    {
        Q_ASSERT(&request.entity() == &T::entity());
        auto objects = fetch(request);
        if (!objects)
            return KestrovaCore::unexpected(objects.error());
        QList<T *> typed;
        typed.reserve(objects->size());
        for (ManagedObject *object : *objects)
            typed.append(static_cast<T *>(object));
        return typed;
    }
    KestrovaCore::Expected<int, StoreError> count(const FetchRequest &request);

    // A few values of every object the request matches, without loading the objects into the context (a
    // light read for counting over a whole collection): one row per object, its ID and the values of the
    // named attributes or to-one relationships (as the target's key) in the order named. Pending changes
    // count as in fetch(). The rows come in no particular order; sorts, the limit and prefetching are ignored.
    struct ValueRow
    {
        ObjectID id;
        std::vector<StoredValue> values;
    };
    KestrovaCore::Expected<std::vector<ValueRow>, StoreError> fetchValues(
        const FetchRequest &request, const QStringList &properties);

    // The object with that ID, loaded; none when the ID belongs to another store, the object was deleted
    // (here or in the store), or its row cannot be read now (it is then read again on the next call). A temporary ID of
    // an object this context has since saved still resolves.
    ManagedObject *existingObject(const ObjectID &id);
    template <typename T> T *existingObject(const ObjectID &id)
    {
        ManagedObject *object = existingObject(id);
        return object && &object->entity() == &T::entity() ? static_cast<T *>(object) : nullptr;
    }

    // Reads every value of the object not in memory yet (its row while it is a fault, the columns its fetch
    // left unread); the error when the read fails: the object is then unchanged and its values are not to be used.
    KestrovaCore::Expected<void, StoreError> loadValues(ManagedObject *object);
    // The same for several objects: the faults with one statement per entity, the unread columns with one per
    // fetch that left them (for every object of that fetch). The first error; an object whose row is gone from
    // the store fails too, as there is nothing to read its values from.
    KestrovaCore::Expected<void, StoreError> loadValues(const QList<ManagedObject *> &objects);
    template <typename T> KestrovaCore::Expected<void, StoreError> loadValues(const QList<T *> &objects)
    {
        return loadValues(QList<ManagedObject *>(objects.begin(), objects.end()));
    }
    // The first read of this context that failed since the last call, which forgets it: a fetch, a count or a
    // fetch of values (which also give their error), a refresh or loadValues() whose read failed (not one that
    // found the row gone), or a read made by a use of values (a fault's row, the columns a fetch left unread,
    // a to-many set, an object looked up by its ID). Such values read as empty meanwhile, and such a fetch may
    // have been taken for "nothing found" by a caller that asks for a first match only: whoever writes back
    // what it read (a write job of the pending changes) saves nothing when this gives an error.
    std::optional<StoreError> takeReadFailure();

    bool hasChanges() const;
    // True while objectsDidChange announces changes merged from another context's save (not this
    // context's own edits): a listener may take such changes later, several at once.
    bool isMergingSavedChanges() const { return m_merging; }
    // Writes every pending change in one transaction. On failure nothing is written and the changes stay
    // pending. Temporary IDs become permanent.
    KestrovaCore::Expected<void, StoreError> save();

    // Reloads the object's stored values; with mergeChanges its unsaved values are kept, without they are
    // discarded. Drops its cached to-many relationships. An object whose row is gone is dropped and
    // reported deleted; a read that fails leaves the object as it was (nothing is reported deleted) and
    // gives the error.
    KestrovaCore::Expected<void, StoreError> refresh(ManagedObject *object, bool mergeChanges);

    // Deletes the rows matching the request straight in the store, in one transaction, with the delete
    // rules applied there (cascades deleted, nullified links cleared), and returns the IDs of every row
    // deleted (cascaded ones included). Pending changes of this context are not considered. This context
    // and every automatically merging one drop the deleted objects.
    KestrovaCore::Expected<QList<ObjectID>, StoreError> executeBatchDelete(const FetchRequest &request);
    // The batch deletes of several requests, in their order, in one transaction: either every row goes or,
    // when any step fails, none does. The IDs of all of them.
    KestrovaCore::Expected<QList<ObjectID>, StoreError> executeBatchDelete(const QList<FetchRequest> &requests);
    // Drops the objects of these IDs (deleted elsewhere) from this context.
    void mergeDeletedObjects(const QList<ObjectID> &ids);

    // Emits objectsDidChange for the local edits made since the last emission. Runs by itself from the
    // thread's event loop after a batch of edits; call it to get the signal at once.
    void processPendingChanges();

signals:
    // Local inserts, edits and deletes (coalesced per event-loop pass), merged changes of other contexts,
    // refreshes. Live fetch requests refetch on it.
    void objectsDidChange(const Kestrova::ObjectChanges &changes);
    // After a successful save of this context (permanent IDs).
    void didSave(const Kestrova::ObjectChanges &changes);

private:
    friend class Container;
    friend class ManagedObject;
    friend class StoreCoordinator;

    bool m_merging = false;
    std::optional<StoreError> m_readFailure; // the first failed read, until taken
    void noteReadFailure(const StoreError &error);
    // A read's result, its failure noted for takeReadFailure().
    template <typename T> KestrovaCore::Expected<T, StoreError> noted(KestrovaCore::Expected<T, StoreError> read)
    {
        if (!read)
            noteReadFailure(read.error());
        return read;
    }
    KestrovaCore::Expected<QList<ManagedObject *>, StoreError> fetchObjects(const FetchRequest &request);
    KestrovaCore::Expected<int, StoreError> countObjects(const FetchRequest &request);
    KestrovaCore::Expected<std::vector<ValueRow>, StoreError> readValueRows(
        const FetchRequest &request, const QStringList &properties);
    KestrovaCore::Expected<void, StoreError> refreshObject(ManagedObject *object, bool mergeChanges);

    struct EntityState
    {
        std::unordered_map<qint64, std::unique_ptr<ManagedObject>> objects;
        KeySet changedStoredKeys; // stored objects updated or deleted here
        std::vector<ManagedObject *> inserted; // insertion order; skips deleted ones at save
        std::unordered_set<ManagedObject *> updated;
        std::vector<ManagedObject *> deleted; // stored objects to delete at save
    };

    struct PreparedRequest;

    Context(std::shared_ptr<StoreCoordinator> coordinator, QString name);
    KestrovaCore::Expected<PreparedRequest, StoreError> prepareRequest(const FetchRequest &request);
    // Whether objects of another entity that the request's predicate or sort reach have unsaved changes
    // here (SQL would judge the stored rows by the stored values of those objects).
    bool reachesPendingChanges(const PreparedRequest &prepared) const;

    EntityState &state(const EntityDescription &entity) { return m_entities[size_t(entityIndex(entity))]; }
    static int entityIndex(const EntityDescription &entity);
    SQLiteConnection *connection(StoreError *error);
    StoreError databaseError(const char *what) const;
    StoreError databaseError(const char *what, const Ostrande::Error &failure) const;

    // A new object in the identity map with every value absent, or with scalars 0/false.
    ManagedObject *makeEmptyObject(const EntityDescription &entity, qint64 key);
    ManagedObject *makeObject(const EntityDescription &entity, qint64 key);
    ManagedObject *findObject(const EntityDescription &entity, qint64 key);
    ManagedObject *registerRow(const EntityDescription &entity, const SQLiteStatement &row);
    static void readUnreadColumns(ManagedObject *object, const SQLiteStatement &row, const std::vector<int> &columns);
    // The object of a row that holds the key and the `columns` (property indexes) only; a new object reads
    // them and leaves the others to `deferred`.
    ManagedObject *registerPartialRow(const EntityDescription &entity, const SQLiteStatement &row,
        const std::vector<int> &columns, const std::shared_ptr<DeferredColumns> &deferred);
    void fill(ManagedObject *object, const SQLiteStatement &row, bool keepChanged);
    // Reads the object's row again: true when read, false when the row is gone, the error when the read
    // failed (the object is then unchanged).
    KestrovaCore::Expected<bool, StoreError> loadRow(ManagedObject *object, bool keepChanged);

    // Called by ManagedObject on a first use. A read that fails is logged and leaves the object as it was:
    // its values read as empty, hasUnreadValues() stays true, and they are read again on the next use.
    void fulfillFault(ManagedObject *object);
    void readDeferredColumns(ManagedObject *object);
    // Reads the columns the object's fetch left unread: for every object of that fetch still without them
    // (the first use of one), or for this object alone (a save's check of one edited object among many).
    KestrovaCore::Expected<void, StoreError> readDeferred(ManagedObject *object, bool thisObjectOnly);
    // Reads the rows of the faults of the entity with these keys in one statement; a fault whose row is gone
    // resolves to nothing.
    KestrovaCore::Expected<void, StoreError> loadFaults(const EntityDescription &entity, const KeySet &keys);
    ManagedObject *relatedObject(const EntityDescription &entity, qint64 key);
    void didChangeProperty(ManagedObject *object, int property);
    void setRelationship(ManagedObject *object, int property, ManagedObject *target);
    const std::vector<ManagedObject *> &toManyObjects(ManagedObject *object, int property);

    void setToOneKey(ManagedObject *object, int property, const StoredValue &key);
    void addToInverse(ManagedObject *object, int property);
    void removeFromInverse(ManagedObject *object, int property);
    void materialize(ManagedObject *object, int property);
    KestrovaCore::Expected<void, StoreError> prefetch(
        const EntityDescription &entity, const QList<ManagedObject *> &objects, const QString &name);
    void forget(ManagedObject *object);
    void clearDanglingLinks(const std::unordered_map<const EntityDescription *, KeySet> &deleted);

    void noteInserted(ManagedObject *object);
    void noteUpdated(ManagedObject *object);
    void noteDeleted(ManagedObject *object);
    void scheduleNotification();
    void bury(std::unique_ptr<ManagedObject> object);
    void announceBurials();
    void scheduleBurial();

    KestrovaCore::Expected<void, StoreError> writeChanges(
        SQLiteConnection &db, std::unordered_map<qint64, qint64> &keys, std::vector<ManagedObject *> &vanished);
    void finishSave(
        const std::unordered_map<qint64, qint64> &keys, const std::vector<ManagedObject *> &vanished, quint64 sequence);
    static void noteValueSequence(ManagedObject *object, quint64 mask, quint64 sequence);
    void mergeSavedChanges(const SavedChanges &changes);

    std::shared_ptr<StoreCoordinator> m_coordinator;
    QString m_name;
    std::atomic<bool> m_automaticallyMerges { false };
    std::shared_ptr<SQLiteConnection> m_connection;
    int m_busyTimeoutMs;
    std::vector<EntityState> m_entities;
    // Deleted objects, kept alive for callers' pointers until the deletion was announced and the event loop
    // came round; the first m_announcedBurials of them were announced.
    std::vector<std::unique_ptr<ManagedObject>> m_graveyard;
    size_t m_announcedBurials = 0;
    bool m_burialScheduled = false;
    std::unordered_map<ObjectID, ObjectID> m_savedTemporaryIDs;
    ObjectChanges m_pending;
    QSet<ObjectID> m_pendingUpdated;
    bool m_notificationScheduled = false;
};

} // namespace Kestrova
