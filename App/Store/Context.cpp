/*
 * Keeps an identity map of managed objects per entity over one pooled SQLite connection, with the
 * unsaved inserts, updates and deletes of each entity tracked beside it until a save. Fetches,
 * counts and value reads combine stored rows, minus the keys changed here, with the pending
 * objects judged in memory; when a predicate or sort reaches another entity with pending changes,
 * every stored row is judged in memory instead. A save writes inserts, late links, updates and
 * deletes in one write transaction taken in the coordinator's writer turn. After the commit it
 * swaps temporary keys for permanent ones and broadcasts the saved rows, which other contexts take
 * in through mergeSavedChanges. Change notices are batched onto the event loop, and deleted
 * objects wait in a graveyard until announced and one more pass of the loop.
 */
#include "Context.h"

#include "DeferredColumns_p.h"
#include "EntityDescription.h"
#include "ManagedObject.h"
#include "ManagedObjectModel.h"
#include "QueryPlan_p.h"
#include "SavedChanges_p.h"
#include "StoreConnection_p.h"
#include "StoreCoordinator_p.h"

#include "Foundation/Logging.h"

#include <QMetaObject>
#include <QScopedValueRollback>

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <limits>

namespace Kestrova {

using KestrovaCore::Expected;
using KestrovaCore::unexpected;

namespace {

// Temporary keys are negative and unique in the process, so IDs of unsaved objects never collide.
std::atomic<qint64> g_nextTemporaryKey { -1 };

// Binds in list order without an index, so the parameters must come in the order their marks
// appear in the SQL that renderSelect built with them.
void bindParameters(SQLiteStatement &statement, const std::vector<SqlParameter> &parameters)
{
    for (const SqlParameter &p : parameters) {
        switch (p.kind) {
        case SqlParameter::Kind::value:
            bindStoredValue(statement, p.value);
            break;
        case SqlParameter::Kind::real:
            statement.bindDouble(p.real);
            break;
        case SqlParameter::Kind::keySet:
            bindKeySet(statement, p.keySet);
            break;
        }
    }
}

// Runs a statement that returns no rows.
Ostrande::Result<void> runOnce(SQLiteStatement &statement)
{
    // Only a failure counts here: whether the step reported a row is ignored, as these statements
    // are run for their effect.
    const auto step = statement.step();
    if (!step)
        return step.error();
    return {};
}

// The entities whose objects' values a key path reads: those it steps through, and the objects of a to-many
// at its end (their links decide the set). A to-one at its end is compared by the key in the row itself.
void collectReached(
    const std::vector<const PropertyDescription *> &steps, std::unordered_set<const EntityDescription *> &reached)
{
    // For a to-one followed by an attribute, the to-one's destination is reached because a step
    // follows it; a to-many at the end is reached too; a lone to-one at the end is not, since its
    // key sits in the fetched row.
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i]->destination && (i + 1 < steps.size() || steps[i]->isToMany()))
            reached.insert(steps[i]->destination);
}

void collectReached(const ResolvedPredicate &node, std::unordered_set<const EntityDescription *> &reached)
{
    collectReached(node.steps, reached);
    for (const ResolvedPredicate &child : node.children)
        collectReached(child, reached);
}

// Only the first step is marked, since later steps name properties of other entities; the mask
// holds one bit per property index of the fetched entity.
void collectNamed(const ResolvedPredicate &node, quint64 &named)
{
    if (!node.steps.empty())
        named |= quint64(1) << node.steps.front()->index;
    for (const ResolvedPredicate &child : node.children)
        collectNamed(child, named);
}

// The columns (property indexes, in column order) that a fetch reads with its rows: the links, which are
// kept in step with their inverse sets, and the entity's own attributes that the predicate or a sort names,
// by which lists judge and place objects again after edits and merges.
std::vector<int> fetchedColumns(
    const EntityDescription &entity, const ResolvedPredicate &predicate, const std::vector<ResolvedSort> &sorts)
{
    // For columns 0 (an attribute), 1 (a to-one) and 2 (an attribute) and a predicate naming
    // property 0, the result is [0, 1]: column 2 is left for a deferred read.
    quint64 named = 0;
    collectNamed(predicate, named);
    for (const ResolvedSort &sort : sorts)
        named |= quint64(1) << sort.steps.front()->index;
    std::vector<int> columns;
    for (int index : entity.columns())
        if (entity.property(index).isToOne() || ((named >> index) & 1U))
            columns.push_back(index);
    return columns;
}

// Calls f with the index of each bit set in mask, lowest first.
template <typename F> void forEachBit(quint64 mask, F &&f)
{
    // mask & (mask - 1) clears the lowest set bit, so 0b1010 calls f(1) then f(3) and the loop
    // ends at zero.
    for (; mask; mask &= mask - 1)
        f(std::countr_zero(mask));
}

StoreError invalidRequest(const EntityDescription &entity, const QString &reason)
{
    return StoreError(StoreError::Code::invalidRequest,
        { { QStringLiteral("entity"), entity.name() }, { QStringLiteral("reason"), reason } });
}

// A write transaction, begun in the store's turn for its own writers (StoreCoordinator::takeWriteTurn).
class Transaction
{
public:
    // Only takes references: the turn and the transaction both start in begin().
    Transaction(SQLiteConnection &db, StoreCoordinator &coordinator)
        : m_db(db)
        , m_coordinator(coordinator)
    {
    }
    ~Transaction()
    {
        // Every early return of a save or batch delete leaves through here, so anything not
        // committed is undone.
        if (m_open)
            (void)m_db.execute("ROLLBACK");
    }
    bool begin(const char *sql = "BEGIN IMMEDIATE")
    {
        // The turn is taken before BEGIN IMMEDIATE, so this store's own writers queue on the
        // coordinator's lock instead of meeting SQLite's busy error; it is held even when BEGIN
        // fails, until the transaction object goes.
        m_turn = m_coordinator.takeWriteTurn();
        m_open = m_db.execute(sql).has_value();
        return m_open;
    }
    bool commit()
    {
        // A failed COMMIT leaves m_open set, so the destructor still rolls back.
        if (!m_db.execute("COMMIT"))
            return false;
        m_open = false;
        return true;
    }

private:
    SQLiteConnection &m_db;
    StoreCoordinator &m_coordinator;
    bool m_open = false;
    // Declared last: handed back after the rollback of the destructor.
    std::unique_lock<std::recursive_timed_mutex> m_turn;
};

// Statements of different sets of columns that one save inserts with (per entity).
constexpr size_t kInsertShapes = 8;

// The parameter of a column written by a save. A to-one link is written only while its target row still
// exists (another context may have deleted it since this one loaded it): a link to a deleted row is stored
// as no link, as the delete's nullify would have left it.
std::string columnMark(const PropertyDescription &p)
{
    // The subquery yields the key when the target row exists and NULL when it does not, so one
    // bound key serves both cases.
    if (!p.isToOne())
        return "?";
    return "(SELECT \"_pk\" FROM " + quoted(p.destination->name()) + " WHERE \"_pk\" = ?)";
}

} // namespace

// m_entities holds one state per entity of the model, indexed by the entity's index.
Context::Context(std::shared_ptr<StoreCoordinator> coordinator, QString name)
    : m_coordinator(std::move(coordinator))
    , m_name(std::move(name))
    , m_busyTimeoutMs(kBusyTimeoutMs)
    , m_entities(m_coordinator->model().entities().size())
{
    m_coordinator->registerContext(this);
}

Context::~Context()
{
    // The connection goes back to the coordinator's pool for another context to use.
    m_coordinator->unregisterContext(this);
    if (m_connection)
        m_coordinator->releaseConnection(std::move(m_connection));
}

const ManagedObjectModel &Context::model() const
{
    return m_coordinator->model();
}

QUuid Context::storeIdentifier() const
{
    return m_coordinator->storeIdentifier();
}

int Context::entityIndex(const EntityDescription &entity)
{
    return entity.index();
}

SQLiteConnection *Context::connection(StoreError *error)
{
    // Acquired on first use and kept for the context's life; after a failed acquisition
    // m_connection stays null, so the next call tries again.
    if (!m_connection) {
        m_connection = m_coordinator->acquireConnection(error);
        // The pool's connections carry the wait of the context that used them last.
        if (m_connection)
            m_connection->setBusyTimeout(m_busyTimeoutMs);
    }
    return m_connection.get();
}

void Context::setBusyTimeoutMs(int milliseconds)
{
    // Kept for a connection acquired later as well as applied to the current one.
    m_busyTimeoutMs = milliseconds;
    if (m_connection)
        m_connection->setBusyTimeout(milliseconds);
}

StoreError Context::databaseError(const char *what) const
{
    // The details come from the connection's last error; without a connection only the operation
    // is reported.
    QList<QPair<QString, QString>> info { { QStringLiteral("operation"), QString::fromLatin1(what) } };
    if (m_connection) {
        info.append({ QStringLiteral("sqliteCode"), QString::number(m_connection->errorCode()) });
        info.append({ QStringLiteral("reason"), QString::fromStdString(m_connection->errorMessage()) });
    }
    return StoreError(StoreError::Code::databaseError, info);
}

StoreError Context::databaseError(const char *what, const Ostrande::Error &failure) const
{
    return StoreError(StoreError::Code::databaseError,
        { { QStringLiteral("operation"), QString::fromLatin1(what) },
            { QStringLiteral("sqliteCode"), QString::number(failure.sqliteCode()) },
            { QStringLiteral("reason"), QString::fromStdString(failure.detail()) } });
}

// ---------------------------------------------------------------------------------------------------------
// Objects and rows

// An object of the entity under that key in the identity map, every value absent (a row about to fill it).
ManagedObject *Context::makeEmptyObject(const EntityDescription &entity, qint64 key)
{
    // Callers look the key up first: emplace keeps an existing entry under the same key, and the
    // new object would then be destroyed with its unique_ptr.
    ManagedObject *object = entity.factory() ? entity.factory()() : new ManagedObject;
    object->m_context = this;
    object->m_entity = &entity;
    object->m_id = ObjectID(&entity, key, m_coordinator->storeIdentifier());
    object->m_values.resize(entity.properties().size());
    state(entity).objects.emplace(key, std::unique_ptr<ManagedObject>(object));
    return object;
}

ManagedObject *Context::makeObject(const EntityDescription &entity, qint64 key)
{
    // Scalar attributes start at 0, the value their columns default to in the store; all other
    // values stay absent.
    ManagedObject *object = makeEmptyObject(entity, key);
    for (const auto &p : entity.properties())
        if (p.isAttribute() && isScalar(p.attributeType))
            object->m_values[size_t(p.index)] = qint64(0);
    return object;
}

ManagedObject *Context::findObject(const EntityDescription &entity, qint64 key)
{
    auto &objects = state(entity).objects;
    const auto it = objects.find(key);
    return it == objects.end() ? nullptr : it->second.get();
}

void Context::fill(ManagedObject *object, const SQLiteStatement &row, bool keepChanged)
{
    // Row column 0 is the key, so property columns[c] is read from row column c + 1.
    const EntityDescription &entity = *object->m_entity;
    const auto &columns = entity.columns();
    // A fault has no inverse sets to keep in step: its values are read straight in.
    const bool linked = !object->m_fault;
    for (size_t c = 0; c < columns.size(); ++c) {
        const int property = columns[c];
        // With keepChanged, a value edited here and not yet saved keeps its edit.
        if (keepChanged && object->hasChangedProperty(property))
            continue;
        // A to-one read into a loaded object goes through setToOneKey so that the old and new
        // targets' loaded sets stay right.
        if (linked && entity.property(property).isToOne())
            setToOneKey(object, property, storedColumn(row, int(c) + 1));
        else
            readStoredColumn(row, int(c) + 1, object->m_values[size_t(property)]);
    }
    object->m_fault = false;
    object->m_unread = 0;
    object->m_deferred.reset();
}

ManagedObject *Context::registerRow(const EntityDescription &entity, const SQLiteStatement &row)
{
    // The row must hold the key and then every column of the entity in column order.
    const qint64 key = row.int64(0);
    ManagedObject *object = findObject(entity, key);
    if (!object) {
        // Every column is read in at once below.
        object = makeEmptyObject(entity, key);
        object->m_fault = true;
    }
    // A loaded object only takes the columns it still lacks, so values merged or edited since its
    // first read are not overwritten.
    if (object->m_fault)
        fill(object, row, false);
    else
        readUnreadColumns(object, row, entity.columns()); // fetched before with some columns
    return object;
}

// The columns of the row (in the order given, after the key) that the object still lacks; the values it has
// (read, merged or edited since) keep theirs.
void Context::readUnreadColumns(ManagedObject *object, const SQLiteStatement &row, const std::vector<int> &columns)
{
    // Stops as soon as nothing is unread. With columns [2, 5] and m_unread 0b100100, both are read
    // and m_unread becomes 0, which drops the deferred record.
    for (size_t c = 0; c < columns.size() && object->m_unread; ++c) {
        const quint64 bit = quint64(1) << columns[c];
        if (object->m_unread & bit) {
            readStoredColumn(row, int(c) + 1, object->m_values[size_t(columns[c])]);
            object->m_unread &= ~bit;
        }
    }
    if (!object->m_unread)
        object->m_deferred.reset();
}

// Here the row holds the key and then only the given columns, in that order.
ManagedObject *Context::registerPartialRow(const EntityDescription &entity, const SQLiteStatement &row,
    const std::vector<int> &columns, const std::shared_ptr<DeferredColumns> &deferred)
{
    const qint64 key = row.int64(0);
    ManagedObject *object = findObject(entity, key);
    if (!object) {
        object = makeEmptyObject(entity, key);
        object->m_fault = true;
    }
    if (!object->m_fault) {
        readUnreadColumns(object, row, columns); // fetched before with other columns
        return object;
    }
    // A fault takes the selected columns; the rest are marked unread and tied to the fetch's
    // shared DeferredColumns, which records this key so that one later read can fill every object
    // of that fetch.
    for (size_t c = 0; c < columns.size(); ++c)
        readStoredColumn(row, int(c) + 1, object->m_values[size_t(columns[c])]);
    object->m_fault = false;
    object->m_unread = deferred->properties;
    object->m_deferred = deferred;
    deferred->add(key);
    return object;
}

ManagedObject *Context::relatedObject(const EntityDescription &entity, qint64 key)
{
    ManagedObject *object = findObject(entity, key);
    if (!object) {
        // A negative key not in the map belongs to a temporary object this context no longer
        // holds, so there is no row to read.
        if (key < 0)
            return nullptr;
        object = makeObject(entity, key);
        object->m_fault = true;
    }
    // Faulted in at once so that a link to a row that no longer exists reads as no link. A target that cannot
    // be read now is no proof of a missing link: it stays a fault, which its reader can tell (hasUnreadValues).
    fulfillFault(object);
    return object->m_invalid ? nullptr : object;
}

// ---------------------------------------------------------------------------------------------------------
// Changes

ManagedObject *Context::insertNewObject(const EntityDescription &entity)
{
    Q_ASSERT(entity.model() == &model());
    // fetch_sub returns the old value: the first object gets -1, the next -2, and so on across
    // every context of the process.
    ManagedObject *object = makeObject(entity, g_nextTemporaryKey.fetch_sub(1));
    object->m_inserted = true;
    state(entity).inserted.push_back(object);
    noteInserted(object);
    return object;
}

void Context::didChangeProperty(ManagedObject *object, int property)
{
    // An inserted object is written whole, so only the changed bit matters for it.
    object->m_changed |= quint64(1) << property;
    if (object->m_inserted)
        return;
    EntityState &s = state(*object->m_entity);
    // A stored object joins updated once; its key goes into changedStoredKeys so SQL reads skip
    // its stored row and the edited object is used instead.
    if (s.updated.insert(object).second)
        s.changedStoredKeys.insert(object->m_id.key());
    noteUpdated(object);
}

void Context::setRelationship(ManagedObject *object, int property, ManagedObject *target)
{
    object->fire();
    // A deleted object takes no link changes.
    if (object->m_deleted)
        return;
    const StoredValue key = target ? StoredValue(target->m_id.key()) : StoredValue {};
    // An unchanged link records no change and sends no notice.
    if (object->m_values[size_t(property)] == key)
        return;
    setToOneKey(object, property, key);
    didChangeProperty(object, property);
}

// Sets a to-one key and keeps the inverse to-many sets of the old and new targets in step.
void Context::setToOneKey(ManagedObject *object, int property, const StoredValue &key)
{
    // Removal uses the old key and addition the new one, so the order of these three steps
    // matters.
    if (object->m_values[size_t(property)] == key)
        return;
    removeFromInverse(object, property);
    object->m_values[size_t(property)] = key;
    addToInverse(object, property);
}

void Context::addToInverse(ManagedObject *object, int property)
{
    const auto *key = std::get_if<qint64>(&object->m_values[size_t(property)]);
    // A deleted object joins no set.
    if (!key || object->m_deleted)
        return;
    const PropertyDescription &p = object->m_entity->property(property);
    ManagedObject *target = findObject(*p.destination, *key);
    // Only a set already loaded is extended; an unloaded one finds this object in updated or
    // inserted when it is materialized.
    if (!target || target->m_toMany.empty())
        return;
    auto &cache = target->m_toMany[size_t(p.inverseIndex)];
    if (cache.loaded && std::find(cache.objects.begin(), cache.objects.end(), object) == cache.objects.end())
        cache.objects.push_back(object);
}

void Context::removeFromInverse(ManagedObject *object, int property)
{
    const auto *key = std::get_if<qint64>(&object->m_values[size_t(property)]);
    if (!key)
        return;
    const PropertyDescription &p = object->m_entity->property(property);
    ManagedObject *target = findObject(*p.destination, *key);
    if (!target || target->m_toMany.empty())
        return;
    auto &objects = target->m_toMany[size_t(p.inverseIndex)].objects;
    // Removes every occurrence; an object not in the set leaves it as it was.
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

void Context::deleteObject(ManagedObject *object)
{
    // Null and already deleted objects are ignored, so cascades that meet an object twice stop.
    if (!object || object->m_deleted)
        return;
    Q_ASSERT(object->m_context == this);
    object->fire();
    const EntityDescription &entity = *object->m_entity;
    // Marked first, so that a cycle of cascades ends here.
    object->m_deleted = true;
    for (const auto &p : entity.properties()) {
        if (p.isToMany()) {
            // Briefly not deleted because toManyObjects does not materialize the set of a deleted
            // object, and the related objects are needed to apply the rule.
            object->m_deleted = false;
            const std::vector<ManagedObject *> related = toManyObjects(object, p.index);
            object->m_deleted = true;
            for (ManagedObject *other : related) {
                if (p.deleteRule == DeleteRule::cascade)
                    deleteObject(other);
                else
                    setRelationship(other, p.inverseIndex, nullptr);
            }
        } else if (p.isToOne()) {
            // A cascading to-one deletes its target; either way the object then leaves that
            // target's loaded set.
            if (p.deleteRule == DeleteRule::cascade)
                if (ManagedObject *target = object->toOne(p.index))
                    deleteObject(target);
            removeFromInverse(object, p.index);
        }
    }
    EntityState &s = state(entity);
    // An object never saved is dropped from the map and kept in the graveyard until its deletion
    // has been announced.
    if (object->m_inserted) {
        // Never saved: it simply goes.
        s.inserted.erase(std::remove(s.inserted.begin(), s.inserted.end(), object), s.inserted.end());
        auto it = s.objects.find(object->m_id.key());
        bury(std::move(it->second));
        s.objects.erase(it);
    } else if (!object->m_invalid) {
        s.updated.erase(object);
        s.changedStoredKeys.insert(object->m_id.key());
        s.deleted.push_back(object);
    }
    noteDeleted(object);
}

const std::vector<ManagedObject *> &Context::toManyObjects(ManagedObject *object, int property)
{
    object->fire();
    // The per-property caches are allocated on first use, one per property of the entity.
    if (object->m_toMany.empty())
        object->m_toMany.resize(object->m_entity->properties().size());
    auto &cache = object->m_toMany[size_t(property)];
    // A deleted object returns whatever its cache holds, empty if never loaded.
    if (!cache.loaded && !object->m_deleted)
        materialize(object, property);
    return cache.objects;
}

// Loads a to-many set: the stored rows that point here and are not changed in this context, plus the
// changed and inserted objects of this context that point here.
void Context::materialize(ManagedObject *object, int property)
{
    const PropertyDescription &p = object->m_entity->property(property);
    const EntityDescription &destination = *p.destination;
    const PropertyDescription &inverse = destination.property(p.inverseIndex);
    auto &cache = object->m_toMany[size_t(property)];
    cache.objects.clear();
    cache.loaded = true;
    const qint64 key = object->m_id.key();
    EntityState &s = state(destination);
    // Only a stored owner (positive key) can have stored rows pointing at it; a temporary owner's
    // set comes only from pending objects below.
    if (key > 0) {
        StoreError error;
        // Starts as a failure, so a context without a connection leaves the set unloaded.
        Ostrande::Result<void> read = Ostrande::Error::executeFailed("no connection");
        if (SQLiteConnection *db = connection(&error)) {
            std::string sql = "SELECT " + selectColumns(destination, "t0") + " FROM " + quoted(destination.name())
                + " t0 WHERE t0." + quoted(inverse.name) + " = ?";
            // Rows changed or deleted here are left out; the changed ones are added below in their
            // edited form from updated.
            if (!s.changedStoredKeys.empty())
                sql += " AND NOT kestrova_in_set(?, t0.\"_pk\")";
            auto statement = db->cached(sql);
            if (statement) {
                (*statement)->bindInt64(key);
                if (!s.changedStoredKeys.empty())
                    bindKeySet(**statement, &s.changedStoredKeys);
                read = eachRow(**statement,
                    [&](const SQLiteStatement &row) { cache.objects.push_back(registerRow(destination, row)); });
            } else {
                read = statement.error();
            }
        }
        if (!read) {
            // Not loaded: the set is read again on its next use instead of standing for the stored one.
            qCWarning(Logger::persistence()).noquote()
                << "Could not read" << destination.name() << "of" << object->m_entity->name() << ":"
                << QString::fromStdString(read.error().detail());
            cache.loaded = false;
            noteReadFailure(databaseError("read related objects", read.error()));
        }
    }
    const StoredValue target(key);
    // Inserted objects linked to this owner, including one with a temporary key, join the set;
    // deleted inserts are skipped.
    for (ManagedObject *other : s.inserted)
        if (!other->m_deleted && other->m_values[size_t(inverse.index)] == target)
            cache.objects.push_back(other);
    // Updated objects need no deleted check: deleteObject takes an object out of updated.
    for (ManagedObject *other : s.updated)
        if (other->m_values[size_t(inverse.index)] == target)
            cache.objects.push_back(other);
}

bool Context::hasChanges() const
{
    // True if any entity has an insert, update or delete pending.
    for (const auto &s : m_entities)
        if (!s.inserted.empty() || !s.updated.empty() || !s.deleted.empty())
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Notifications

void Context::noteInserted(ManagedObject *object)
{
    m_pending.inserted.append(object->m_id);
    scheduleNotification();
}

void Context::noteUpdated(ManagedObject *object)
{
    // m_pendingUpdated keeps an ID to one entry per notice, however often the object changes
    // before the notice goes out.
    if (!m_pendingUpdated.contains(object->m_id)) {
        m_pendingUpdated.insert(object->m_id);
        m_pending.updated.append(object->m_id);
    }
    scheduleNotification();
}

void Context::noteDeleted(ManagedObject *object)
{
    m_pending.deleted.append(object->m_id);
    scheduleNotification();
}

void Context::scheduleNotification()
{
    // One queued call per batch; processPendingChanges clears the flag, so the next change
    // schedules a new one.
    if (m_notificationScheduled)
        return;
    m_notificationScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { processPendingChanges(); }, Qt::QueuedConnection);
}

void Context::processPendingChanges()
{
    // Cleared first, so changes made by receivers of this notice start a new batch.
    m_notificationScheduled = false;
    if (m_pending.isEmpty())
        return;
    // Moved out before the emit, so receivers that change objects add to a fresh m_pending.
    const ObjectChanges changes = std::move(m_pending);
    m_pending = ObjectChanges();
    m_pendingUpdated.clear();
    emit objectsDidChange(changes);
    // Objects buried before this notice count as announced now that it has been sent.
    announceBurials();
}

// Deleted objects live on until the deletion has been announced and the event loop has come round once,
// so that pointers held by those who were told (rows of a list) stay valid until they have let go.
void Context::bury(std::unique_ptr<ManagedObject> object)
{
    m_graveyard.push_back(std::move(object));
}

void Context::announceBurials()
{
    // Every object in the graveyard so far counts as announced, including those freed by no pass
    // yet.
    m_announcedBurials = m_graveyard.size();
    scheduleBurial();
}

// Frees, at the next pass of the event loop, the objects announced so far; those announced meanwhile wait
// for the pass after.
void Context::scheduleBurial()
{
    // Example: 3 objects announced, a pass queued with count 3; 2 more are buried and announced,
    // making 5. The pass frees the first 3, leaves 2 announced and queues another pass for them.
    if (m_burialScheduled || m_announcedBurials == 0)
        return;
    m_burialScheduled = true;
    const size_t count = m_announcedBurials;
    QMetaObject::invokeMethod(
        this,
        [this, count] {
            m_burialScheduled = false;
            // Freed from the front, the oldest burials first.
            const size_t freed = std::min(count, m_graveyard.size());
            m_graveyard.erase(m_graveyard.begin(), m_graveyard.begin() + qsizetype(freed));
            m_announcedBurials -= std::min(m_announcedBurials, freed);
            scheduleBurial();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------------------
// Fetching

// A request checked against its entity, with the connection to run it on.
struct Context::PreparedRequest
{
    // The predicate and sorts checked against the request's entity.
    ResolvedPredicate predicate;
    std::vector<ResolvedSort> sorts;
    // The context's own connection, so it stays valid while the context lives.
    SQLiteConnection *db = nullptr;
};

Expected<Context::PreparedRequest, StoreError> Context::prepareRequest(const FetchRequest &request)
{
    const EntityDescription &entity = request.entity();
    PreparedRequest prepared;
    // The request is checked before any connection is acquired, so a malformed request fails
    // without touching the store.
    auto predicate = resolvePredicate(entity, request.predicate());
    if (!predicate)
        return unexpected(invalidRequest(entity, predicate.error()));
    prepared.predicate = std::move(*predicate);
    auto sorts = resolveSorts(entity, request.sortDescriptors());
    if (!sorts)
        return unexpected(invalidRequest(entity, sorts.error()));
    prepared.sorts = std::move(*sorts);
    StoreError error;
    prepared.db = connection(&error);
    if (!prepared.db)
        return unexpected(error);
    return prepared;
}

Expected<QList<ManagedObject *>, StoreError> Context::fetch(const FetchRequest &request)
{
    return noted(fetchObjects(request));
}

Expected<QList<ManagedObject *>, StoreError> Context::fetchObjects(const FetchRequest &request)
{
    const EntityDescription &entity = request.entity();
    auto prepared = prepareRequest(request);
    if (!prepared)
        return unexpected(prepared.error());
    // Pointers into prepared, which lives until the function returns.
    const ResolvedPredicate *predicate = &prepared->predicate;
    const std::vector<ResolvedSort> *sorts = &prepared->sorts;
    SQLiteConnection *db = prepared->db;

    EntityState &s = state(entity);
    QList<ManagedObject *> result;
    // Pending objects: evaluated in memory, then merged into the stored rows' order.
    QList<ManagedObject *> pending;
    // Objects sorted here, each with the values of its sort keys (the k values of the i-th object at
    // keyValues[i * k]): stored rows with the values SQL read when the whole result is sorted here, and
    // pending objects.
    std::vector<ManagedObject *> keyed;
    std::vector<SortValue> keyValues;
    auto addKeyed = [&](ManagedObject *object) {
        keyed.push_back(object);
        for (const auto &sort : *sorts)
            keyValues.push_back(sortValue(sort, valueAtPath(object, sort.steps)));
    };
    // Without a limit, sorted rows are sorted here rather than by SQLite, whose sorter would carry every
    // column of every row: SQL reads the rows and their sort values in no order.
    const bool sortHere = !sorts->empty() && request.fetchLimit() == 0;
    // Here the stored rows come back unfiltered, apart from the keys changed here, each registered
    // whole and put among the pending objects for the in-memory predicate and sort.
    if (reachesPendingChanges(*prepared)) {
        // Objects the predicate or sort reach have unsaved changes here, which SQL does not see: every stored
        // row is judged in memory.
        const SqlQuery query = renderSelect(entity, ResolvedPredicate(), {}, &s.changedStoredKeys, 0, SelectKind::rows);
        auto statement = db->cached(query.sql);
        if (!statement)
            return unexpected(databaseError("fetch", statement.error()));
        bindParameters(**statement, query.parameters);
        const auto read = eachRow(**statement, [&](const SQLiteStatement &row) {
            ManagedObject *object = registerRow(entity, row);
            pending.append(object);
        });
        if (!read)
            return unexpected(databaseError("fetch", read.error()));
        pending.removeIf([&](ManagedObject *object) { return !evaluate(*predicate, object); });
    } else {
        // New objects are made from the columns the request names and their links; the other columns are read
        // when one of them is first used, for all of these objects at once. A request that prefetches
        // relationships is read by a caller that walks its objects whole: it reads every column at once.
        const std::vector<int> columns = request.relationshipsToPrefetch().isEmpty()
            ? fetchedColumns(entity, *predicate, *sorts)
            : entity.columns();
        std::shared_ptr<DeferredColumns> deferred;
        std::vector<const PropertyDescription *> selected;
        // With columns 0 to 3 and columns 0 and 1 read now, deferred->properties ends as the bits
        // of 2 and 3, which the objects made by this fetch lack.
        if (columns.size() < entity.columns().size()) {
            deferred = std::make_shared<DeferredColumns>();
            for (int index : entity.columns())
                deferred->properties |= quint64(1) << index;
            for (int index : columns) {
                deferred->properties &= ~(quint64(1) << index);
                selected.push_back(&entity.property(index));
            }
        }
        const SqlQuery query = renderSelect(entity, *predicate, *sorts, &s.changedStoredKeys, request.fetchLimit(),
            sortHere ? SelectKind::rowsAndSortValues : SelectKind::rows, selected);
        auto statement = db->cached(query.sql);
        if (!statement)
            return unexpected(databaseError("fetch", statement.error()));
        bindParameters(**statement, query.parameters);
        // For each sort, the row column holding its value when SQL returns sort values with the
        // rows.
        const std::vector<int> sortColumns = sortHere ? sortValueColumns(entity, selected, *sorts) : std::vector<int>();
        const auto read = eachRow(**statement, [&](const SQLiteStatement &row) {
            ManagedObject *object
                = deferred ? registerPartialRow(entity, row, columns, deferred) : registerRow(entity, row);
            if (!sortHere) {
                result.append(object);
                return;
            }
            keyed.push_back(object);
            for (size_t i = 0; i < sortColumns.size(); ++i)
                keyValues.push_back(columnSortValue((*sorts)[i], row, sortColumns[i]));
        });
        if (!read)
            return unexpected(databaseError("fetch", read.error()));
    }

    // Stored rows of updated objects were left out by changedStoredKeys, so an updated object
    // appears once, here, judged by its edited values.
    for (ManagedObject *object : s.inserted)
        if (!object->m_deleted && evaluate(*predicate, object))
            pending.append(object);
    for (ManagedObject *object : s.updated)
        if (evaluate(*predicate, object))
            pending.append(object);
    // Stored rows read in SQL order are placed again with the pending objects only when some exist
    // or the whole sort is done here; their sort values then come from the objects.
    if (sortHere || !pending.isEmpty()) {
        for (ManagedObject *object : std::as_const(result))
            addKeyed(object);
        for (ManagedObject *object : std::as_const(pending))
            addKeyed(object);
        // Keys are unique, so the order is total: the sort moves positions, not the values.
        const size_t k = sorts->size();
        std::vector<size_t> order(keyed.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            for (size_t i = 0; i < k; ++i) {
                const int compared = compareSortValues((*sorts)[i], keyValues[a * k + i], keyValues[b * k + i]);
                if (compared != 0)
                    return compared < 0;
            }
            return keyBefore(keyed[a]->m_id.key(), keyed[b]->m_id.key());
        });
        result.clear();
        result.reserve(qsizetype(order.size()));
        for (size_t i : order)
            result.append(keyed[i]);
        // The limit is applied again after pending objects join: with a limit of 10, SQL's 10 rows
        // and 2 matching pending objects sort to 12 and are cut to 10.
        if (request.fetchLimit() > 0 && result.size() > request.fetchLimit())
            result.resize(request.fetchLimit());
    }

    // Any failed prefetch fails the whole fetch, even though its objects are registered.
    for (const QString &name : request.relationshipsToPrefetch())
        if (auto prefetched = prefetch(entity, result, name); !prefetched)
            return unexpected(prefetched.error());
    return result;
}

// Loads, for all objects at once, the objects of one relationship (one statement instead of one per
// object). A failed read fails the fetch; no set is then marked loaded.
Expected<void, StoreError> Context::prefetch(
    const EntityDescription &entity, const QList<ManagedObject *> &objects, const QString &name)
{
    const PropertyDescription *p = entity.property(name);
    // An unknown name, an attribute or an empty list is no error: there is nothing to prefetch.
    if (!p || p->isAttribute() || objects.isEmpty())
        return {};
    StoreError error;
    SQLiteConnection *db = connection(&error);
    if (!db)
        return unexpected(error);
    const EntityDescription &destination = *p->destination;
    EntityState &s = state(destination);
    KeySet keys;
    if (p->isToOne()) {
        for (ManagedObject *object : objects) {
            const auto *key = std::get_if<qint64>(&object->m_values[size_t(p->index)]);
            // Absent links and temporary keys are skipped; a temporary target is already in
            // memory.
            if (!key || *key < 0)
                continue;
            ManagedObject *target = findObject(destination, *key);
            // Only targets missing here or still faults are read; rows read are registered and
            // found later through the identity map.
            if (!target || target->m_fault)
                keys.insert(*key);
        }
        if (keys.empty())
            return {};
        auto statement = db->cached("SELECT " + selectColumns(destination, "t0") + " FROM " + quoted(destination.name())
            + " t0 WHERE kestrova_in_set(?, t0.\"_pk\")");
        if (!statement)
            return unexpected(databaseError("prefetch", statement.error()));
        bindKeySet(**statement, &keys);
        const auto read = eachRow(**statement, [&](const SQLiteStatement &row) { registerRow(destination, row); });
        if (!read)
            return unexpected(databaseError("prefetch", read.error()));
        return {};
    }

    std::vector<ManagedObject *> owners;
    for (ManagedObject *object : objects) {
        // Caches are made for owners that never used one, so loaded can be tested.
        if (object->m_toMany.empty())
            object->m_toMany.resize(entity.properties().size());
        if (object->m_toMany[size_t(p->index)].loaded || object->m_deleted)
            continue;
        owners.push_back(object);
        // A temporary owner has no stored children but still gets its set, from pending objects
        // alone.
        if (object->m_id.key() > 0)
            keys.insert(object->m_id.key());
    }
    if (owners.empty())
        return {};
    const PropertyDescription &inverse = destination.property(p->inverseIndex);
    std::unordered_map<qint64, std::vector<ManagedObject *>> byOwner;
    if (!keys.empty()) {
        std::string sql = "SELECT " + selectColumns(destination, "t0") + " FROM " + quoted(destination.name())
            + " t0 WHERE kestrova_in_set(?, t0." + quoted(inverse.name) + ")";
        // Rows changed or deleted here are left out; changed ones come back from updated below in
        // their edited form.
        if (!s.changedStoredKeys.empty())
            sql += " AND NOT kestrova_in_set(?, t0.\"_pk\")";
        auto statement = db->cached(sql);
        if (!statement)
            return unexpected(databaseError("prefetch", statement.error()));
        bindKeySet(**statement, &keys);
        if (!s.changedStoredKeys.empty())
            bindKeySet(**statement, &s.changedStoredKeys);
        // Children are grouped by the owner key in their inverse column.
        const auto read = eachRow(**statement, [&](const SQLiteStatement &row) {
            ManagedObject *child = registerRow(destination, row);
            const auto *owner = std::get_if<qint64>(&child->m_values[size_t(inverse.index)]);
            if (owner)
                byOwner[*owner].push_back(child);
        });
        if (!read)
            return unexpected(databaseError("prefetch", read.error()));
    }
    // A pending child joins the group of its current owner key, temporary or stored.
    auto addPending = [&](ManagedObject *child) {
        if (const auto *owner = std::get_if<qint64>(&child->m_values[size_t(inverse.index)]))
            byOwner[*owner].push_back(child);
    };
    for (ManagedObject *child : s.inserted)
        if (!child->m_deleted)
            addPending(child);
    for (ManagedObject *child : s.updated)
        addPending(child);
    // Each set is replaced whole, and an owner with no children gets an empty loaded set.
    for (ManagedObject *owner : owners) {
        auto &cache = owner->m_toMany[size_t(p->index)];
        cache.loaded = true;
        const auto it = byOwner.find(owner->m_id.key());
        cache.objects = it == byOwner.end() ? std::vector<ManagedObject *>() : it->second;
    }
    return {};
}

// Only other entities the request steps into matter; pending objects of the fetched entity itself
// are merged in memory by every read.
bool Context::reachesPendingChanges(const PreparedRequest &prepared) const
{
    std::unordered_set<const EntityDescription *> reached;
    collectReached(prepared.predicate, reached);
    for (const ResolvedSort &sort : prepared.sorts)
        collectReached(sort.steps, reached);
    for (const EntityDescription *entity : reached) {
        // Indexed by entity index, as m_entities is laid out in the constructor.
        const EntityState &s = m_entities[size_t(entity->index())];
        if (!s.inserted.empty() || !s.updated.empty() || !s.deleted.empty())
            return true;
    }
    return false;
}

Expected<int, StoreError> Context::count(const FetchRequest &request)
{
    return noted(countObjects(request));
}

Expected<int, StoreError> Context::countObjects(const FetchRequest &request)
{
    // With a limit, the count is the size of the limited fetch, pending objects included.
    if (request.fetchLimit() > 0) {
        auto objects = fetch(request);
        if (!objects)
            return unexpected(objects.error());
        return int(objects->size());
    }
    const EntityDescription &entity = request.entity();
    auto prepared = prepareRequest(request);
    if (!prepared)
        return unexpected(prepared.error());
    // Pending changes that SQL cannot see: the objects are fetched and counted in memory.
    if (reachesPendingChanges(*prepared)) {
        auto objects = fetch(request);
        if (!objects)
            return unexpected(objects.error());
        return int(objects->size());
    }
    const ResolvedPredicate *predicate = &prepared->predicate;
    SQLiteConnection *db = prepared->db;
    EntityState &s = state(entity);
    int total = 0;
    {
        // Stored rows matching the predicate, minus those changed or deleted here; pending matches
        // are added below.
        const SqlQuery query = renderSelect(entity, *predicate, {}, &s.changedStoredKeys, 0, SelectKind::count);
        auto statement = db->cached(query.sql);
        if (!statement)
            return unexpected(databaseError("count", statement.error()));
        bindParameters(**statement, query.parameters);
        const auto step = (*statement)->step();
        if (!step)
            return unexpected(databaseError("count", step.error()));
        // A count statement that yields no row fails with only the operation named.
        if (!*step)
            return unexpected(databaseError("count"));
        total = int((*statement)->int64(0));
    }
    for (ManagedObject *object : s.inserted)
        if (!object->m_deleted && evaluate(*predicate, object))
            ++total;
    for (ManagedObject *object : s.updated)
        if (evaluate(*predicate, object))
            ++total;
    return total;
}

Expected<std::vector<Context::ValueRow>, StoreError> Context::fetchValues(
    const FetchRequest &request, const QStringList &properties)
{
    return noted(readValueRows(request, properties));
}

Expected<std::vector<Context::ValueRow>, StoreError> Context::readValueRows(
    const FetchRequest &request, const QStringList &properties)
{
    const EntityDescription &entity = request.entity();
    std::vector<const PropertyDescription *> columns;
    // Every name is checked before any read; a to-many has no column and is refused.
    for (const QString &name : properties) {
        const PropertyDescription *p = entity.property(name);
        if (!p || p->isToMany())
            return unexpected(invalidRequest(entity, QStringLiteral("no attribute or to-one named ") + name));
        columns.push_back(p);
    }
    auto prepared = prepareRequest(request);
    if (!prepared)
        return unexpected(prepared.error());
    std::vector<ValueRow> rows;
    auto valuesOf = [&columns](ManagedObject *object) {
        ValueRow values { object->m_id, {} };
        values.values.reserve(columns.size());
        for (const PropertyDescription *p : columns)
            values.values.push_back(object->storedValue(p->index));
        return values;
    };
    if (reachesPendingChanges(*prepared)) {
        // SQL would not see those changes: the objects are judged in memory (a rare case: edits in progress).
        auto objects = fetch(request);
        if (!objects)
            return unexpected(objects.error());
        // In this path the values come from the objects, so unsaved edits show.
        for (ManagedObject *object : *objects)
            rows.push_back(valuesOf(object));
        return rows;
    }
    EntityState &s = state(entity);
    const QUuid store = storeIdentifier();
    {
        const SqlQuery query
            = renderSelect(entity, prepared->predicate, {}, &s.changedStoredKeys, 0, SelectKind::values, columns);
        auto statement = prepared->db->cached(query.sql);
        if (!statement)
            return unexpected(databaseError("fetch values", statement.error()));
        bindParameters(**statement, query.parameters);
        const auto read = eachRow(**statement, [&](const SQLiteStatement &row) {
            // The IDs are made from the key column alone: these rows register no objects.
            ValueRow values { ObjectID(&entity, row.int64(0), store), {} };
            values.values.reserve(columns.size());
            for (size_t c = 0; c < columns.size(); ++c)
                values.values.push_back(storedColumn(row, int(c) + 1));
            rows.push_back(std::move(values));
        });
        if (!read)
            return unexpected(databaseError("fetch values", read.error()));
    }
    // Pending objects give their in-memory values, added after the stored rows.
    auto addPending = [&](ManagedObject *object) {
        if (evaluate(prepared->predicate, object))
            rows.push_back(valuesOf(object));
    };
    for (ManagedObject *object : s.inserted)
        if (!object->m_deleted)
            addPending(object);
    for (ManagedObject *object : s.updated)
        addPending(object);
    return rows;
}

ManagedObject *Context::existingObject(const ObjectID &requested)
{
    ObjectID id = requested;
    // A null ID, an ID of another store or one of another model's entity gives null.
    if (id.isNull() || id.storeIdentifier() != storeIdentifier() || id.entity()->model() != &model())
        return nullptr;
    // A temporary ID that was saved since is looked up under its permanent ID.
    if (id.isTemporary()) {
        const auto it = m_savedTemporaryIDs.find(id);
        if (it != m_savedTemporaryIDs.end())
            id = it->second;
    }
    ManagedObject *object = findObject(*id.entity(), id.key());
    if (!object) {
        // A temporary ID with no object here names nothing in the store.
        if (id.isTemporary())
            return nullptr;
        object = makeObject(*id.entity(), id.key());
        object->m_fault = true;
    }
    fulfillFault(object);
    // Null when the row is gone, the object is deleted here, or the read failed and left it a
    // fault.
    return object->m_invalid || object->m_deleted || object->m_fault ? nullptr : object;
}

// ---------------------------------------------------------------------------------------------------------
// Saving

Expected<void, StoreError> Context::save()
{
    // Delivers the batched change notice now, before the save's own didSave.
    processPendingChanges();
    if (!hasChanges())
        return {};

    // Required attributes first: a save that would store an incomplete object writes nothing. An object
    // edited only in its links may not have read its other columns yet; a read that fails fails the save.
    for (const auto &s : m_entities)
        for (ManagedObject *object : s.updated)
            if (object->m_unread)
                if (auto read = readDeferred(object, true); !read)
                    return read;
    // Inserted and updated objects are checked against the entity's required attributes; the first
    // null one fails the save with the entity and attribute named, before anything is written.
    for (const auto &s : m_entities) {
        auto check = [](ManagedObject *object) -> std::optional<StoreError> {
            const EntityDescription &entity = *object->m_entity;
            std::optional<StoreError> failure;
            forEachBit(entity.requiredAttributes(), [&](int index) {
                if (!failure && isNullValue(object->m_values[size_t(index)]))
                    failure = StoreError(StoreError::Code::validationFailed,
                        { { QStringLiteral("entity"), entity.name() },
                            { QStringLiteral("attribute"), entity.property(index).name } });
            });
            return failure;
        };
        for (ManagedObject *object : s.inserted)
            if (auto failure = check(object))
                return unexpected(*failure);
        for (ManagedObject *object : s.updated)
            if (auto failure = check(object))
                return unexpected(*failure);
    }

    StoreError error;
    SQLiteConnection *db = connection(&error);
    if (!db)
        return unexpected(error);
    // Filled by writeChanges; the objects keep their temporary keys until finishSave, after the
    // commit.
    std::unordered_map<qint64, qint64> keys; // temporary -> permanent, applied only after the commit
    // Updated objects whose rows were gone from the store when written.
    std::vector<ManagedObject *> vanished;
    quint64 sequence = 0;
    {
        // Leaving this block early rolls back and hands the writer turn back.
        Transaction transaction(*db, *m_coordinator);
        if (!transaction.begin())
            return unexpected(databaseError("begin save"));
        // Taken while the writer turn is held, so no other save of this store can run between
        // numbering and committing this one.
        sequence = m_coordinator->nextWriteSequence();
        auto written = writeChanges(*db, keys, vanished);
        if (!written)
            return written;
        if (!transaction.commit())
            return unexpected(databaseError("commit save"));
    }
    // Reached only after the commit: a failed save leaves every pending change in place to be
    // saved again.
    finishSave(keys, vanished, sequence);
    return {};
}

Expected<void, StoreError> Context::writeChanges(
    SQLiteConnection &db, std::unordered_map<qint64, qint64> &keys, std::vector<ManagedObject *> &vanished)
{
    // A to-one to a temporary key takes the new row key once its target has been inserted; until
    // then it is written as NULL and flagged. If A links to B's key -3 and B comes later in the
    // order, A is inserted without the link, which is set in the pass after the inserts.
    auto columnValue = [&keys](const ManagedObject *object, const PropertyDescription &p, bool *unresolved) {
        const StoredValue &value = object->m_values[size_t(p.index)];
        if (p.isToOne()) {
            if (const auto *key = std::get_if<qint64>(&value); key && *key < 0) {
                const auto it = keys.find(*key);
                if (it == keys.end()) {
                    *unresolved = true;
                    return StoredValue {};
                }
                return StoredValue(it->second);
            }
        }
        return value;
    };

    // Inserts, destinations of to-one links first; links that cannot be known yet (cycles) are set after.
    std::vector<std::pair<ManagedObject *, int>> links;
    // insertOrder puts the destinations of to-one links first, so most links resolve at once.
    for (const EntityDescription *entity : model().insertOrder()) {
        EntityState &s = state(*entity);
        if (s.inserted.empty())
            continue;
        std::string names;
        std::string marks;
        std::string plainMarks;
        for (int index : entity->columns()) {
            names += (names.empty() ? "" : ", ") + quoted(entity->property(index).name);
            marks += (marks.empty() ? "" : ", ") + columnMark(entity->property(index));
            plainMarks += plainMarks.empty() ? "?" : ", ?";
        }
        const std::string head = "INSERT INTO " + quoted(entity->name()) + " (" + names + ") VALUES (";
        // The statement writing every column, with each link checked against its target row.
        auto checked = db.cached(head + marks + ")");
        if (!checked)
            return unexpected(databaseError("insert", checked.error()));
        // An object whose links all point to objects inserted by this save (or nowhere) needs no check that
        // their rows still exist: they were written in this transaction.
        auto unchecked = db.cached(head + plainMarks + ")");
        if (!unchecked)
            return unexpected(databaseError("insert", unchecked.error()));
        const quint64 toOne = entity->toOneProperties();
        // True when no to-one holds a positive, stored key: every link is absent or points at a
        // row of this save.
        auto linksOnlyNewRows = [toOne](const ManagedObject *object) {
            bool onlyNew = true;
            forEachBit(toOne, [&](int index) {
                const auto *key = std::get_if<qint64>(&object->m_values[size_t(index)]);
                onlyNew = onlyNew && !(key && *key > 0);
            });
            return onlyNew;
        };
        // A column without a value is left out of the insert and takes its default, NULL (scalars, whose
        // columns default to 0, are always written): an object writes only its other columns, with one
        // statement per set of columns, for the first few sets; any other set writes every column.
        quint64 allColumns = 0;
        // Columns that may be left out of an insert: links and non-scalar attributes.
        quint64 nullable = 0;
        for (int index : entity->columns()) {
            allColumns |= quint64(1) << index;
            const PropertyDescription &p = entity->property(index);
            if (!p.isAttribute() || !isScalar(p.attributeType))
                nullable |= quint64(1) << index;
        }
        struct Shape
        {
            quint64 columns;
            bool checked;
            SQLiteConnection::CachedStatement statement;
        };
        std::vector<Shape> shapes;
        shapes.reserve(kInsertShapes);
        // Up to kInsertShapes statements per entity are made for the column sets met; every
        // column, no column or any set beyond that uses a full statement, which binds absent
        // values too. For columns 0 to 2 with column 2 absent, the shape is columns 0 and 1.
        auto statementFor = [&](quint64 columns, bool check) -> Expected<SQLiteStatement *, StoreError> {
            for (Shape &shape : shapes)
                if (shape.columns == columns && shape.checked == check)
                    return &*shape.statement;
            if (columns == allColumns || columns == 0 || shapes.size() >= kInsertShapes)
                return check ? &**checked : &**unchecked;
            std::string shapeNames;
            std::string shapeMarks;
            for (int index : entity->columns())
                if ((columns >> index) & 1U) {
                    shapeNames += (shapeNames.empty() ? "" : ", ") + quoted(entity->property(index).name);
                    shapeMarks += (shapeMarks.empty() ? "" : ", ")
                        + (check ? columnMark(entity->property(index)) : std::string("?"));
                }
            auto statement = db.cached(
                "INSERT INTO " + quoted(entity->name()) + " (" + shapeNames + ") VALUES (" + shapeMarks + ")");
            if (!statement)
                return unexpected(databaseError("insert", statement.error()));
            shapes.push_back({ columns, check, std::move(*statement) });
            return &*shapes.back().statement;
        };
        for (ManagedObject *object : s.inserted) {
            quint64 columns = allColumns;
            forEachBit(nullable, [&](int index) {
                if (isNullValue(object->m_values[size_t(index)]))
                    columns &= ~(quint64(1) << index);
            });
            const auto chosen = statementFor(columns, !linksOnlyNewRows(object));
            if (!chosen)
                return unexpected(chosen.error());
            SQLiteStatement *statement = *chosen;
            // A full statement binds every column, whatever the object's column set.
            const bool everyColumn = statement == &**checked || statement == &**unchecked;
            for (int index : entity->columns()) {
                if (!everyColumn && !((columns >> index) & 1U))
                    continue;
                if (!((toOne >> index) & 1U)) {
                    bindStoredValue(*statement, object->m_values[size_t(index)]);
                    continue;
                }
                bool unresolved = false;
                bindStoredValue(*statement, columnValue(object, entity->property(index), &unresolved));
                if (unresolved)
                    links.emplace_back(object, index);
            }
            const auto written = runOnce(*statement);
            // Reset before the result is checked, so the cached statement can be used again after
            // a failure too.
            statement->reset();
            if (!written)
                return unexpected(databaseError("insert", written.error()));
            // The new row's key, used for links to this object and for its permanent ID.
            keys.emplace(object->m_id.key(), db.lastInsertRowID());
        }
    }
    // Every object of this save has a row key by now, so each flagged link resolves.
    for (const auto &[object, property] : links) {
        const PropertyDescription &p = object->m_entity->property(property);
        auto statement = db.cached(
            "UPDATE " + quoted(object->m_entity->name()) + " SET " + quoted(p.name) + " = ? WHERE \"_pk\" = ?");
        if (!statement)
            return unexpected(databaseError("link", statement.error()));
        bool unresolved = false;
        bindStoredValue(**statement, columnValue(object, p, &unresolved));
        (*statement)->bindInt64(keys.at(object->m_id.key()));
        if (const auto written = runOnce(**statement); !written)
            return unexpected(databaseError("link", written.error()));
    }

    // Updates: only the changed columns.
    for (const auto &entity : model().entities()) {
        EntityState &s = state(entity);
        // SQL text per set of changed columns, built once for each set met.
        std::unordered_map<quint64, std::string> statements;
        for (ManagedObject *object : s.updated) {
            quint64 mask = 0;
            for (int index : entity.columns())
                if (object->hasChangedProperty(index))
                    mask |= quint64(1) << index;
            // An object whose changes touch no column writes nothing.
            if (!mask)
                continue;
            std::string &sql = statements[mask];
            if (sql.empty()) {
                sql = "UPDATE " + quoted(entity.name()) + " SET ";
                bool first = true;
                for (int index : entity.columns())
                    if ((mask >> index) & 1U) {
                        sql += (first ? "" : ", ") + quoted(entity.property(index).name) + " = "
                            + columnMark(entity.property(index));
                        first = false;
                    }
                sql += " WHERE \"_pk\" = ?";
            }
            auto statement = db.cached(sql);
            if (!statement)
                return unexpected(databaseError("update", statement.error()));
            for (int index : entity.columns())
                if ((mask >> index) & 1U) {
                    bool unresolved = false;
                    bindStoredValue(**statement, columnValue(object, entity.property(index), &unresolved));
                }
            (*statement)->bindInt64(object->m_id.key());
            if (const auto written = runOnce(**statement); !written)
                return unexpected(databaseError("update", written.error()));
            // No row changed: the row was deleted in the store after this context loaded it.
            if (db.changes() == 0)
                vanished.push_back(object); // deleted in the store meanwhile: it stays deleted
        }
    }

    // Deletes.
    for (const auto &entity : model().entities()) {
        EntityState &s = state(entity);
        if (s.deleted.empty())
            continue;
        // One statement per entity, bound and reset per object.
        auto statement = db.cached("DELETE FROM " + quoted(entity.name()) + " WHERE \"_pk\" = ?");
        if (!statement)
            return unexpected(databaseError("delete", statement.error()));
        for (ManagedObject *object : s.deleted) {
            (*statement)->bindInt64(object->m_id.key());
            const auto written = runOnce(**statement);
            (*statement)->reset();
            if (!written)
                return unexpected(databaseError("delete", written.error()));
        }
    }
    return {};
}

// Records that the properties of `mask` now hold the values of the write numbered `sequence`.
void Context::noteValueSequence(ManagedObject *object, quint64 mask, quint64 sequence)
{
    // One sequence per property, allocated on first use. With mask 0b101 and sequence 7, entries 0
    // and 2 become 7.
    if (object->m_valueSequences.empty())
        object->m_valueSequences.resize(object->m_values.size());
    for (size_t i = 0; i < object->m_valueSequences.size(); ++i)
        if ((mask >> i) & 1U)
            object->m_valueSequences[i] = sequence;
}

void Context::finishSave(
    const std::unordered_map<qint64, qint64> &keys, const std::vector<ManagedObject *> &vanished, quint64 sequence)
{
    auto changes = std::make_shared<SavedChanges>();
    changes->sequence = sequence;
    ObjectChanges saved;
    // Vanished objects are counted with the deletes, as didSave reports them deleted.
    size_t inserted = 0, updated = 0, deleted = vanished.size();
    for (const auto &s : m_entities) {
        inserted += s.inserted.size();
        updated += s.updated.size();
        deleted += s.deleted.size();
    }
    changes->inserted.reserve(inserted);
    changes->updated.reserve(updated);
    changes->deleted.reserve(deleted);
    saved.inserted.reserve(qsizetype(inserted));
    saved.updated.reserve(qsizetype(updated));
    saved.deleted.reserve(qsizetype(deleted));
    m_savedTemporaryIDs.reserve(m_savedTemporaryIDs.size() + inserted);
    // Links still holding temporary keys take the permanent keys of this save; keys not saved here
    // stay as they are.
    auto remapLinks = [&keys](ManagedObject *object) {
        forEachBit(object->m_entity->toOneProperties(), [&](int index) {
            StoredValue &value = object->m_values[size_t(index)];
            if (const auto *key = std::get_if<qint64>(&value); key && *key < 0) {
                const auto it = keys.find(*key);
                if (it != keys.end())
                    value = it->second;
            }
        });
    };
    // Values go in ascending bit order, the order mergeSavedChanges reads them back in.
    auto carried = [](ManagedObject *object, quint64 mask) {
        SavedChanges::Row row;
        row.id = object->m_id;
        row.properties = mask;
        row.values.reserve(size_t(std::popcount(mask)));
        forEachBit(mask, [&](int index) { row.values.push_back(object->m_values[size_t(index)]); });
        return row;
    };

    // New permanent IDs first, so that every carried link below is a permanent key.
    for (auto &s : m_entities) {
        for (ManagedObject *object : s.inserted) {
            const ObjectID temporary = object->m_id;
            const qint64 key = keys.at(temporary.key());
            // The map node is rekeyed in place, so the object itself and pointers to it stay as
            // they are.
            auto node = s.objects.extract(temporary.key());
            node.key() = key;
            s.objects.insert(std::move(node));
            object->m_id = ObjectID(temporary.entity(), key, temporary.storeIdentifier());
            object->m_inserted = false;
            // Kept so existingObject can find a saved object by its old temporary ID.
            m_savedTemporaryIDs.emplace(temporary, object->m_id);
        }
    }
    for (auto &s : m_entities) {
        for (ManagedObject *object : s.inserted)
            remapLinks(object);
        for (ManagedObject *object : s.updated)
            remapLinks(object);
    }
    for (auto &s : m_entities) {
        for (ManagedObject *object : s.inserted) {
            // An inserted object carries only its links, from which receivers drop the targets'
            // loaded sets.
            changes->inserted.push_back(carried(object, object->m_entity->toOneProperties()));
            saved.inserted.append(object->m_id);
            object->m_changed = 0;
        }
        for (ManagedObject *object : s.updated) {
            changes->updated.push_back(carried(object, object->m_changed));
            saved.updated.append(object->m_id);
            // Records this write's number for the columns saved, so a merge of an older save does
            // not overwrite them.
            noteValueSequence(object, object->m_changed, sequence);
            object->m_changed = 0;
        }
        for (ManagedObject *object : s.deleted) {
            changes->deleted.push_back(object->m_id);
            saved.deleted.append(object->m_id);
            // Deleted objects leave the map and wait in the graveyard until announced.
            auto it = s.objects.find(object->m_id.key());
            if (it != s.objects.end()) {
                bury(std::move(it->second));
                s.objects.erase(it);
            }
        }
        s.inserted.clear();
        s.updated.clear();
        s.deleted.clear();
        s.changedStoredKeys.clear();
    }
    // Vanished objects are reported deleted by didSave but are not among the broadcast's deletes.
    for (ManagedObject *object : vanished) {
        saved.deleted.append(object->m_id);
        forget(object);
    }
    // The saved rows go to the coordinator with this context as sender.
    m_coordinator->broadcast(changes, this);
    emit didSave(saved);
    announceBurials();
}

// ---------------------------------------------------------------------------------------------------------
// Merging, refreshing, batch deletes

// Drops an object deleted elsewhere: out of the inverse sets, the pending lists and the identity map (the
// object itself lives on, deleted, until the context goes).
void Context::forget(ManagedObject *object)
{
    const EntityDescription &entity = *object->m_entity;
    // A fault's links never joined any set, so there is nothing to take out.
    if (!object->m_fault)
        for (int index : entity.columns())
            if (entity.property(index).isToOne())
                removeFromInverse(object, index);
    object->m_deleted = true;
    // Invalid, so relatedObject and existingObject return null for it.
    object->m_invalid = true;
    object->m_fault = false;
    object->m_changed = 0;
    EntityState &s = state(entity);
    s.updated.erase(object);
    s.deleted.erase(std::remove(s.deleted.begin(), s.deleted.end(), object), s.deleted.end());
    // The key leaves changedStoredKeys so SQL reads no longer exclude it; the row is gone anyway.
    s.changedStoredKeys.erase(object->m_id.key());
    auto it = s.objects.find(object->m_id.key());
    // Only an entry holding this very object is buried.
    if (it != s.objects.end() && it->second.get() == object) {
        bury(std::move(it->second));
        s.objects.erase(it);
    }
}

// Clears the to-one links of registered objects that point at rows deleted elsewhere.
void Context::clearDanglingLinks(const std::unordered_map<const EntityDescription *, KeySet> &deleted)
{
    // Links are cleared in place without marking a change, so nothing is saved for them. A link
    // holding key 4 of an entity whose deleted keys include 4 becomes absent.
    for (const auto &entity : model().entities()) {
        std::vector<const PropertyDescription *> links;
        for (const auto &p : entity.properties())
            if (p.isToOne() && deleted.count(p.destination))
                links.push_back(&p);
        if (links.empty())
            continue;
        for (auto &[key, object] : state(entity).objects) {
            // Faults have no values yet, and deleted objects keep theirs.
            if (object->m_fault || object->m_deleted)
                continue;
            for (const auto *p : links) {
                StoredValue &value = object->m_values[size_t(p->index)];
                const auto *target = std::get_if<qint64>(&value);
                if (target && deleted.at(p->destination).count(*target))
                    value = StoredValue {};
            }
        }
    }
}

void Context::mergeSavedChanges(const SavedChanges &changes)
{
    ObjectChanges merged;
    std::unordered_map<const EntityDescription *, KeySet> deletedKeys;
    std::unordered_set<const EntityDescription *> faultsDeleted; // entities of deleted objects whose links are unknown
    for (const ObjectID &id : changes.deleted) {
        merged.deleted.append(id);
        deletedKeys[id.entity()].insert(id.key());
        if (ManagedObject *object = findObject(*id.entity(), id.key())) {
            // A deleted fault's links are unknown, so the sets it might belong to cannot be fixed
            // one by one.
            if (object->m_fault)
                faultsDeleted.insert(id.entity());
            forget(object);
        }
    }
    // Unknown links: every loaded set that such an object might be in is dropped, once per relationship.
    for (const auto &entity : model().entities())
        for (const auto &p : entity.properties())
            if (p.isToMany() && faultsDeleted.count(p.destination))
                for (auto &[key, owner] : state(entity).objects)
                    if (!owner->m_toMany.empty())
                        owner->m_toMany[size_t(p.index)].loaded = false;
    if (!deletedKeys.empty())
        clearDanglingLinks(deletedKeys);

    // To-one links moved elsewhere on objects not loaded here: their old targets are unknown, so every
    // loaded set of those relationships is dropped (once per relationship, not once per row).
    std::unordered_set<const PropertyDescription *> staleInverses;
    for (const auto &row : changes.updated) {
        merged.updated.append(row.id);
        ManagedObject *object = findObject(*row.id.entity(), row.id.key());
        // For an object missing or still a fault here, a moved to-one leaves its old target
        // unknown; the relationship is noted to drop its inverse sets below.
        if (!object || object->m_fault) {
            for (int index : row.id.entity()->columns())
                if (((row.properties >> index) & 1U) && row.id.entity()->property(index).isToOne())
                    staleInverses.insert(&row.id.entity()->property(index));
            continue;
        }
        if (object->m_deleted)
            continue;
        // next walks row.values in bit order and advances for every carried property, even one
        // skipped below, so values stay matched to their properties.
        size_t next = 0;
        for (size_t i = 0; i < object->m_values.size(); ++i) {
            if (!((row.properties >> i) & 1U))
                continue;
            const StoredValue &value = row.values[next++];
            if (object->hasChangedProperty(int(i)))
                continue; // the unsaved value here wins
            // A value from a save numbered after this one stays: if entry i holds 9 and the merged
            // save is 8, it is skipped.
            if (i < object->m_valueSequences.size() && object->m_valueSequences[i] > changes.sequence)
                continue; // a newer save's value is already here
            noteValueSequence(object, quint64(1) << i, changes.sequence);
            if (object->m_entity->property(int(i)).isToOne())
                setToOneKey(object, int(i), value);
            else
                object->m_values[i] = value;
            // A merged value counts as read.
            object->m_unread &= ~(quint64(1) << i);
        }
        if (!object->m_unread)
            object->m_deferred.reset();
    }
    // A new row's links make the loaded sets of its targets stale, so they are read again to
    // include it.
    for (const auto &row : changes.inserted) {
        merged.inserted.append(row.id);
        size_t next = 0;
        for (size_t i = 0; i < row.id.entity()->properties().size(); ++i) {
            if (!((row.properties >> i) & 1U))
                continue;
            const auto *key = std::get_if<qint64>(&row.values[next++]);
            if (!key)
                continue;
            const PropertyDescription &p = row.id.entity()->property(int(i));
            ManagedObject *target = findObject(*p.destination, *key);
            if (target && !target->m_toMany.empty())
                target->m_toMany[size_t(p.inverseIndex)].loaded = false;
        }
    }
    // For each such relationship, every loaded inverse set in the destination entity is dropped.
    for (const PropertyDescription *p : staleInverses)
        for (auto &[key, owner] : state(*p->destination).objects)
            if (!owner->m_toMany.empty())
                owner->m_toMany[size_t(p->inverseIndex)].loaded = false;
    if (!merged.isEmpty()) {
        // m_merging reads true only during this emit and is restored after it.
        const QScopedValueRollback merging(m_merging, true);
        emit objectsDidChange(merged);
    }
    // Objects forgotten above count as announced now.
    announceBurials();
}

void Context::mergeDeletedObjects(const QList<ObjectID> &ids)
{
    SavedChanges changes;
    // Null IDs and IDs of other stores are dropped.
    for (const ObjectID &id : ids)
        if (!id.isNull() && id.storeIdentifier() == storeIdentifier())
            changes.deleted.push_back(id);
    mergeSavedChanges(changes);
}

Expected<void, StoreError> Context::refresh(ManagedObject *object, bool mergeChanges)
{
    return noted(refreshObject(object, mergeChanges));
}

Expected<void, StoreError> Context::refreshObject(ManagedObject *object, bool mergeChanges)
{
    // Inserted and deleted objects have no stored row to refresh from.
    if (!object || object->m_inserted || object->m_deleted)
        return {};
    // Read first: a failed read changes nothing, not even the unsaved values a refresh would discard, and
    // is never taken for a deletion.
    if (!object->m_fault) {
        // loadRow either fails, reports the row missing (false) or reads it; a fault has nothing
        // loaded and skips the read.
        const auto loaded = loadRow(object, mergeChanges);
        if (!loaded)
            return unexpected(loaded.error());
        if (!*loaded) {
            // A missing row means the object was deleted in the store: it is forgotten and
            // announced as deleted.
            forget(object);
            ObjectChanges changes;
            changes.deleted.append(object->m_id);
            emit objectsDidChange(changes);
            announceBurials();
            return {};
        }
    }
    // Without merging, unsaved edits are dropped from the pending lists, and SQL reads include the
    // stored row again.
    if (!mergeChanges && object->m_changed) {
        object->m_changed = 0;
        EntityState &s = state(*object->m_entity);
        s.updated.erase(object);
        s.changedStoredKeys.erase(object->m_id.key());
    }
    // Every to-many set is read again on next use.
    for (auto &cache : object->m_toMany)
        cache.loaded = false;
    ObjectChanges changes;
    changes.updated.append(object->m_id);
    emit objectsDidChange(changes);
    return {};
}

Expected<QList<ObjectID>, StoreError> Context::executeBatchDelete(const FetchRequest &request)
{
    return executeBatchDelete(QList<FetchRequest> { request });
}

Expected<QList<ObjectID>, StoreError> Context::executeBatchDelete(const QList<FetchRequest> &requests)
{
    // Every request is checked before the transaction, so one bad request deletes nothing.
    std::vector<PreparedRequest> preparedRequests;
    for (const FetchRequest &request : requests) {
        auto prepared = prepareRequest(request);
        if (!prepared)
            return unexpected(prepared.error());
        preparedRequests.push_back(std::move(*prepared));
    }
    if (preparedRequests.empty())
        return QList<ObjectID>();
    // Each prepared request holds the same connection, the context's own.
    SQLiteConnection *db = preparedRequests.front().db;

    auto changes = std::make_shared<SavedChanges>();
    const QUuid store = storeIdentifier();
    // Runs one statement over the keys of `keys` (bound as the first parameter), calling onRow for each row.
    // The statement is released before the caller recurses, so a nested use of the same text is safe.
    auto overKeys = [&](const std::string &sql, const KeySet &keys, auto &&onRow) -> Expected<void, StoreError> {
        auto statement = db->cached(sql);
        if (!statement)
            return unexpected(databaseError("batch delete", statement.error()));
        bindKeySet(**statement, &keys);
        const auto read = eachRow(**statement, onRow);
        if (!read)
            return unexpected(databaseError("batch delete", read.error()));
        return {};
    };
    // Deletes the rows of `keys` and applies the delete rules to what points at them. Every read is checked
    // to its end: a failure fails the whole batch delete (its transaction is rolled back).
    std::function<Expected<void, StoreError>(const EntityDescription &, const KeySet &)> deleteRows;
    // For each set of keys, to-one cascade targets are read while the rows still hold their links,
    // then the rows are deleted, then each to-many cascades or nulls its children's inverse links,
    // then the to-one targets are deleted. Keys of rows already deleted match nothing, so a
    // cascade that comes back to them ends there.
    deleteRows = [&](const EntityDescription &e, const KeySet &keys) -> Expected<void, StoreError> {
        // An empty set ends the recursion.
        if (keys.empty())
            return {};
        std::vector<std::pair<const PropertyDescription *, KeySet>> toOneCascades;
        for (const auto &p : e.properties()) {
            if (!p.isToOne() || p.deleteRule != DeleteRule::cascade)
                continue;
            KeySet targets;
            auto read = overKeys("SELECT " + quoted(p.name) + " FROM " + quoted(e.name())
                    + " WHERE kestrova_in_set(?, \"_pk\") AND " + quoted(p.name) + " IS NOT NULL",
                keys, [&](const SQLiteStatement &row) { targets.insert(row.int64(0)); });
            if (!read)
                return read;
            toOneCascades.emplace_back(&p, std::move(targets));
        }
        auto deleted
            = overKeys("DELETE FROM " + quoted(e.name()) + " WHERE kestrova_in_set(?, \"_pk\") RETURNING \"_pk\"", keys,
                [&](const SQLiteStatement &row) { changes->deleted.emplace_back(&e, row.int64(0), store); });
        if (!deleted)
            return deleted;
        for (const auto &p : e.properties()) {
            if (!p.isToMany())
                continue;
            const EntityDescription &d = *p.destination;
            const PropertyDescription &inverse = d.property(p.inverseIndex);
            if (p.deleteRule == DeleteRule::cascade) {
                KeySet children;
                auto read = overKeys("SELECT \"_pk\" FROM " + quoted(d.name()) + " WHERE kestrova_in_set(?, "
                        + quoted(inverse.name) + ")",
                    keys, [&](const SQLiteStatement &row) { children.insert(row.int64(0)); });
                if (!read)
                    return read;
                if (auto cascaded = deleteRows(d, children); !cascaded)
                    return cascaded;
            } else {
                // Every rule other than cascade nulls the children's link, and each nulled row is
                // recorded as updated in that one property.
                auto nullified = overKeys("UPDATE " + quoted(d.name()) + " SET " + quoted(inverse.name)
                        + " = NULL WHERE kestrova_in_set(?, " + quoted(inverse.name) + ") RETURNING \"_pk\"",
                    keys, [&](const SQLiteStatement &row) {
                        SavedChanges::Row changed;
                        changed.id = ObjectID(&d, row.int64(0), store);
                        changed.properties = quint64(1) << inverse.index;
                        changed.values.push_back(StoredValue {});
                        changes->updated.push_back(std::move(changed));
                    });
                if (!nullified)
                    return nullified;
            }
        }
        for (const auto &[p, targets] : toOneCascades)
            if (auto cascaded = deleteRows(*p->destination, targets); !cascaded)
                return cascaded;
        return {};
    };

    {
        Transaction transaction(*db, *m_coordinator);
        if (!transaction.begin())
            return unexpected(databaseError("begin batch delete"));
        // Numbered in the writer turn, as in save().
        changes->sequence = m_coordinator->nextWriteSequence();
        for (qsizetype i = 0; i < requests.size(); ++i) {
            const FetchRequest &request = requests[i];
            const PreparedRequest &prepared = preparedRequests[size_t(i)];
            KeySet keys;
            {
                // The keys come from the store as stored, with no changed keys left out: this
                // context's unsaved edits do not take part, and the sorts and limit choose which
                // rows a limited request deletes.
                const SqlQuery query = renderSelect(request.entity(), prepared.predicate, prepared.sorts, nullptr,
                    request.fetchLimit(), SelectKind::keys);
                auto statement = db->cached(query.sql);
                if (!statement)
                    return unexpected(databaseError("batch delete", statement.error()));
                bindParameters(**statement, query.parameters);
                const auto read = eachRow(**statement, [&](const SQLiteStatement &row) { keys.insert(row.int64(0)); });
                if (!read)
                    return unexpected(databaseError("batch delete", read.error()));
            }
            if (auto deleted = deleteRows(request.entity(), keys); !deleted)
                return unexpected(deleted.error());
        }
        if (!transaction.commit())
            return unexpected(databaseError("commit batch delete"));
    }
    // Rows nullified and then deleted by a later cascade are reported only as deleted.
    std::unordered_set<ObjectID> deletedIDs(changes->deleted.begin(), changes->deleted.end());
    // A row nulled and then deleted by a later cascade is reported once, as deleted.
    changes->updated.erase(std::remove_if(changes->updated.begin(), changes->updated.end(),
                               [&](const SavedChanges::Row &row) { return deletedIDs.count(row.id); }),
        changes->updated.end());
    // This context takes in the deletes as another context would, before they are broadcast.
    mergeSavedChanges(*changes);
    m_coordinator->broadcast(changes, this);
    // Every deleted ID is returned, rows deleted by cascades included.
    return QList<ObjectID>(changes->deleted.begin(), changes->deleted.end());
}

} // namespace Kestrova
