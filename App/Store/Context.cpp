#include "Context.h"

#include "EntityDescription.h"
#include "ManagedObject.h"
#include "ManagedObjectModel.h"
#include "QueryPlan_p.h"
#include "SavedChanges_p.h"
#include "SqliteConnection_p.h"
#include "SqliteStatement_p.h"
#include "StoreCoordinator_p.h"

#include "Foundation/Logging.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <functional>

namespace Kestrova {

using KestrovaCore::Expected;
using KestrovaCore::unexpected;

namespace {

// Temporary keys are negative and unique in the process, so IDs of unsaved objects never collide.
std::atomic<qint64> g_nextTemporaryKey { -1 };

void bindParameters(SqliteStatement &statement, const std::vector<SqlParameter> &parameters)
{
    for (size_t i = 0; i < parameters.size(); ++i) {
        const SqlParameter &p = parameters[i];
        const int index = int(i) + 1;
        switch (p.kind) {
        case SqlParameter::Kind::value:
            statement.bind(index, p.value);
            break;
        case SqlParameter::Kind::real:
            statement.bindDouble(index, p.real);
            break;
        case SqlParameter::Kind::keySet:
            statement.bindKeySet(index, p.keySet);
            break;
        }
    }
}

StoreError invalidRequest(const EntityDescription &entity, const QString &reason)
{
    return StoreError(StoreError::Code::invalidRequest,
        { { QStringLiteral("entity"), entity.name() }, { QStringLiteral("reason"), reason } });
}

// Sort order of objects with equal sort keys: stored keys ascending, then unsaved objects in the order
// they were made.
bool keyBefore(qint64 a, qint64 b)
{
    if ((a > 0) != (b > 0))
        return a > 0;
    return a > 0 ? a < b : a > b;
}

class Transaction
{
public:
    explicit Transaction(SqliteConnection &db)
        : m_db(db)
    {
    }
    ~Transaction()
    {
        if (m_open)
            m_db.exec("ROLLBACK");
    }
    bool begin(const char *sql = "BEGIN IMMEDIATE")
    {
        m_open = m_db.exec(sql);
        return m_open;
    }
    bool commit()
    {
        if (!m_db.exec("COMMIT"))
            return false;
        m_open = false;
        return true;
    }

private:
    SqliteConnection &m_db;
    bool m_open = false;
};

// The parameter of a column written by a save. A to-one link is written only while its target row still
// exists (another context may have deleted it since this one loaded it): a link to a deleted row is stored
// as no link, as the delete's nullify would have left it.
std::string columnMark(const PropertyDescription &p)
{
    if (!p.isToOne())
        return "?";
    return "(SELECT \"_pk\" FROM " + quoted(p.destination->name()) + " WHERE \"_pk\" = ?)";
}

} // namespace

Context::Context(std::shared_ptr<StoreCoordinator> coordinator, QString name)
    : m_coordinator(std::move(coordinator))
    , m_name(std::move(name))
    , m_entities(m_coordinator->model().entities().size())
{
    m_coordinator->registerContext(this);
}

Context::~Context()
{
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

SqliteConnection *Context::connection(StoreError *error)
{
    if (!m_connection)
        m_connection = m_coordinator->acquireConnection(error);
    return m_connection.get();
}

StoreError Context::databaseError(const char *what) const
{
    QList<QPair<QString, QString>> info { { QStringLiteral("operation"), QString::fromLatin1(what) } };
    if (m_connection) {
        info.append({ QStringLiteral("sqliteCode"), QString::number(m_connection->errorCode()) });
        info.append({ QStringLiteral("reason"), m_connection->errorMessage() });
    }
    return StoreError(StoreError::Code::databaseError, info);
}

// ---------------------------------------------------------------------------------------------------------
// Objects and rows

ManagedObject *Context::makeObject(const EntityDescription &entity, qint64 key)
{
    ManagedObject *object = entity.factory() ? entity.factory()() : new ManagedObject;
    object->m_context = this;
    object->m_entity = &entity;
    object->m_id = ObjectID(&entity, key, m_coordinator->storeIdentifier());
    object->m_values.resize(entity.properties().size());
    for (const auto &p : entity.properties())
        if (p.isAttribute() && isScalar(p.attributeType))
            object->m_values[size_t(p.index)] = qint64(0);
    state(entity).objects.emplace(key, std::unique_ptr<ManagedObject>(object));
    return object;
}

ManagedObject *Context::findObject(const EntityDescription &entity, qint64 key)
{
    auto &objects = state(entity).objects;
    const auto it = objects.find(key);
    return it == objects.end() ? nullptr : it->second.get();
}

void Context::fill(ManagedObject *object, const SqliteStatement &row, bool keepChanged)
{
    const EntityDescription &entity = *object->m_entity;
    const auto &columns = entity.columns();
    for (size_t c = 0; c < columns.size(); ++c) {
        const int property = columns[c];
        if (keepChanged && object->hasChangedProperty(property))
            continue;
        StoredValue value = row.value(int(c) + 1);
        if (entity.property(property).isToOne() && !object->m_fault)
            setToOneKey(object, property, value);
        else
            object->m_values[size_t(property)] = std::move(value);
    }
    object->m_fault = false;
}

ManagedObject *Context::registerRow(const EntityDescription &entity, const SqliteStatement &row)
{
    const qint64 key = row.int64(0);
    ManagedObject *object = findObject(entity, key);
    if (!object) {
        object = makeObject(entity, key);
        object->m_fault = true;
    }
    if (object->m_fault)
        fill(object, row, false);
    return object;
}

// Reads the object's row again; false when the row is gone.
bool Context::loadRow(ManagedObject *object, bool keepChanged)
{
    StoreError error;
    SqliteConnection *db = connection(&error);
    if (!db)
        return false;
    const EntityDescription &entity = *object->m_entity;
    SqliteStatement statement(db->prepare(
        "SELECT " + selectColumns(entity, "t0") + " FROM " + quoted(entity.name()) + " t0 WHERE t0.\"_pk\" = ?"));
    if (!statement.isValid())
        return false;
    statement.bindInt64(1, object->m_id.key());
    if (statement.step() != SQLITE_ROW)
        return false;
    fill(object, statement, keepChanged);
    return true;
}

void Context::fulfillFault(ManagedObject *object)
{
    if (!object->m_fault)
        return;
    if (!loadRow(object, false)) {
        // The row is gone (deleted by another context): the object reads as empty and resolves to nothing.
        object->m_fault = false;
        object->m_invalid = true;
    }
}

ManagedObject *Context::relatedObject(const EntityDescription &entity, qint64 key)
{
    ManagedObject *object = findObject(entity, key);
    if (!object) {
        if (key < 0)
            return nullptr;
        object = makeObject(entity, key);
        object->m_fault = true;
    }
    // Faulted in at once so that a link to a row that no longer exists reads as no link.
    fulfillFault(object);
    return object->m_invalid ? nullptr : object;
}

// ---------------------------------------------------------------------------------------------------------
// Changes

ManagedObject *Context::insertNewObject(const EntityDescription &entity)
{
    Q_ASSERT(entity.model() == &model());
    ManagedObject *object = makeObject(entity, g_nextTemporaryKey.fetch_sub(1));
    object->m_inserted = true;
    state(entity).inserted.push_back(object);
    noteInserted(object);
    return object;
}

void Context::didChangeProperty(ManagedObject *object, int property)
{
    object->m_changed |= quint64(1) << property;
    if (object->m_inserted)
        return;
    EntityState &s = state(*object->m_entity);
    if (s.updated.insert(object).second)
        s.changedStoredKeys.insert(object->m_id.key());
    noteUpdated(object);
}

void Context::setRelationship(ManagedObject *object, int property, ManagedObject *target)
{
    object->fire();
    if (object->m_deleted)
        return;
    const StoredValue key = target ? StoredValue(target->m_id.key()) : StoredValue {};
    if (object->m_values[size_t(property)] == key)
        return;
    setToOneKey(object, property, key);
    didChangeProperty(object, property);
}

// Sets a to-one key and keeps the inverse to-many sets of the old and new targets in step.
void Context::setToOneKey(ManagedObject *object, int property, const StoredValue &key)
{
    if (object->m_values[size_t(property)] == key)
        return;
    removeFromInverse(object, property);
    object->m_values[size_t(property)] = key;
    addToInverse(object, property);
}

void Context::addToInverse(ManagedObject *object, int property)
{
    const auto *key = std::get_if<qint64>(&object->m_values[size_t(property)]);
    if (!key || object->m_deleted)
        return;
    const PropertyDescription &p = object->m_entity->property(property);
    ManagedObject *target = findObject(*p.destination, *key);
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
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

void Context::deleteObject(ManagedObject *object)
{
    if (!object || object->m_deleted)
        return;
    Q_ASSERT(object->m_context == this);
    object->fire();
    const EntityDescription &entity = *object->m_entity;
    // Marked first, so that a cycle of cascades ends here.
    object->m_deleted = true;
    for (const auto &p : entity.properties()) {
        if (p.isToMany()) {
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
            if (p.deleteRule == DeleteRule::cascade)
                if (ManagedObject *target = object->toOne(p.index))
                    deleteObject(target);
            removeFromInverse(object, p.index);
        }
    }
    EntityState &s = state(entity);
    if (object->m_inserted) {
        // Never saved: it simply goes.
        s.inserted.erase(std::remove(s.inserted.begin(), s.inserted.end(), object), s.inserted.end());
        auto it = s.objects.find(object->m_id.key());
        m_graveyard.push_back(std::move(it->second));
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
    if (object->m_toMany.empty())
        object->m_toMany.resize(object->m_entity->properties().size());
    auto &cache = object->m_toMany[size_t(property)];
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
    if (key > 0) {
        StoreError error;
        if (SqliteConnection *db = connection(&error)) {
            std::string sql = "SELECT " + selectColumns(destination, "t0") + " FROM " + quoted(destination.name())
                + " t0 WHERE t0." + quoted(inverse.name) + " = ?";
            if (!s.changedStoredKeys.empty())
                sql += " AND NOT kestrova_in_set(?, t0.\"_pk\")";
            SqliteStatement statement(db->prepare(sql));
            if (statement.isValid()) {
                statement.bindInt64(1, key);
                if (!s.changedStoredKeys.empty())
                    statement.bindKeySet(2, &s.changedStoredKeys);
                int rc;
                while ((rc = statement.step()) == SQLITE_ROW)
                    cache.objects.push_back(registerRow(destination, statement));
                if (rc != SQLITE_DONE)
                    qCWarning(Logger::persistence()).noquote() << "Could not read" << destination.name() << "of"
                                                               << object->m_entity->name() << ":" << db->errorMessage();
            }
        }
    }
    const StoredValue target(key);
    for (ManagedObject *other : s.inserted)
        if (!other->m_deleted && other->m_values[size_t(inverse.index)] == target)
            cache.objects.push_back(other);
    for (ManagedObject *other : s.updated)
        if (other->m_values[size_t(inverse.index)] == target)
            cache.objects.push_back(other);
}

bool Context::hasChanges() const
{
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
    if (m_notificationScheduled)
        return;
    m_notificationScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { processPendingChanges(); }, Qt::QueuedConnection);
}

void Context::processPendingChanges()
{
    m_notificationScheduled = false;
    if (m_pending.isEmpty())
        return;
    const ObjectChanges changes = std::move(m_pending);
    m_pending = ObjectChanges();
    m_pendingUpdated.clear();
    emit objectsDidChange(changes);
}

// ---------------------------------------------------------------------------------------------------------
// Fetching

// A request checked against its entity, with the connection to run it on.
struct Context::PreparedRequest
{
    ResolvedPredicate predicate;
    std::vector<ResolvedSort> sorts;
    SqliteConnection *db = nullptr;
};

Expected<Context::PreparedRequest, StoreError> Context::prepareRequest(const FetchRequest &request)
{
    const EntityDescription &entity = request.entity();
    PreparedRequest prepared;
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
    const EntityDescription &entity = request.entity();
    auto prepared = prepareRequest(request);
    if (!prepared)
        return unexpected(prepared.error());
    const ResolvedPredicate *predicate = &prepared->predicate;
    const std::vector<ResolvedSort> *sorts = &prepared->sorts;
    SqliteConnection *db = prepared->db;

    EntityState &s = state(entity);
    QList<ManagedObject *> result;
    {
        const SqlQuery query
            = renderSelect(entity, *predicate, *sorts, &s.changedStoredKeys, request.fetchLimit(), SelectKind::rows);
        SqliteStatement statement(db->prepare(query.sql));
        if (!statement.isValid())
            return unexpected(databaseError("fetch"));
        bindParameters(statement, query.parameters);
        int rc;
        while ((rc = statement.step()) == SQLITE_ROW)
            result.append(registerRow(entity, statement));
        if (rc != SQLITE_DONE)
            return unexpected(databaseError("fetch"));
    }

    // Pending objects: evaluated in memory, then merged into the stored rows' order.
    QList<ManagedObject *> pending;
    for (ManagedObject *object : s.inserted)
        if (!object->m_deleted && evaluate(*predicate, object))
            pending.append(object);
    for (ManagedObject *object : s.updated)
        if (evaluate(*predicate, object))
            pending.append(object);
    if (!pending.isEmpty()) {
        result.append(pending);
        std::vector<std::pair<std::vector<StoredValue>, ManagedObject *>> keyed;
        keyed.reserve(size_t(result.size()));
        for (ManagedObject *object : result) {
            std::vector<StoredValue> values;
            for (const auto &sort : *sorts)
                values.push_back(valueAtPath(object, sort.steps));
            keyed.emplace_back(std::move(values), object);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
            for (size_t i = 0; i < sorts->size(); ++i) {
                const int order = compareSortValues((*sorts)[i], a.first[i], b.first[i]);
                if (order != 0)
                    return order < 0;
            }
            return keyBefore(a.second->m_id.key(), b.second->m_id.key());
        });
        result.clear();
        for (const auto &entry : keyed)
            result.append(entry.second);
        if (request.fetchLimit() > 0 && result.size() > request.fetchLimit())
            result.resize(request.fetchLimit());
    }

    for (const QString &name : request.relationshipsToPrefetch())
        prefetch(entity, result, name);
    return result;
}

// Loads, for all objects at once, the objects of one relationship (one statement instead of one per
// object).
void Context::prefetch(const EntityDescription &entity, const QList<ManagedObject *> &objects, const QString &name)
{
    const PropertyDescription *p = entity.property(name);
    if (!p || p->isAttribute() || objects.isEmpty())
        return;
    StoreError error;
    SqliteConnection *db = connection(&error);
    if (!db)
        return;
    const EntityDescription &destination = *p->destination;
    EntityState &s = state(destination);
    KeySet keys;
    if (p->isToOne()) {
        for (ManagedObject *object : objects) {
            const auto *key = std::get_if<qint64>(&object->m_values[size_t(p->index)]);
            if (!key || *key < 0)
                continue;
            ManagedObject *target = findObject(destination, *key);
            if (!target || target->m_fault)
                keys.insert(*key);
        }
        if (keys.empty())
            return;
        SqliteStatement statement(db->prepare("SELECT " + selectColumns(destination, "t0") + " FROM "
            + quoted(destination.name()) + " t0 WHERE kestrova_in_set(?, t0.\"_pk\")"));
        if (!statement.isValid())
            return;
        statement.bindKeySet(1, &keys);
        while (statement.step() == SQLITE_ROW)
            registerRow(destination, statement);
        return;
    }

    std::vector<ManagedObject *> owners;
    for (ManagedObject *object : objects) {
        if (object->m_toMany.empty())
            object->m_toMany.resize(entity.properties().size());
        if (object->m_toMany[size_t(p->index)].loaded || object->m_deleted)
            continue;
        owners.push_back(object);
        if (object->m_id.key() > 0)
            keys.insert(object->m_id.key());
    }
    if (owners.empty())
        return;
    const PropertyDescription &inverse = destination.property(p->inverseIndex);
    std::unordered_map<qint64, std::vector<ManagedObject *>> byOwner;
    if (!keys.empty()) {
        std::string sql = "SELECT " + selectColumns(destination, "t0") + " FROM " + quoted(destination.name())
            + " t0 WHERE kestrova_in_set(?, t0." + quoted(inverse.name) + ")";
        if (!s.changedStoredKeys.empty())
            sql += " AND NOT kestrova_in_set(?, t0.\"_pk\")";
        SqliteStatement statement(db->prepare(sql));
        if (!statement.isValid())
            return;
        statement.bindKeySet(1, &keys);
        if (!s.changedStoredKeys.empty())
            statement.bindKeySet(2, &s.changedStoredKeys);
        int rc;
        while ((rc = statement.step()) == SQLITE_ROW) {
            ManagedObject *child = registerRow(destination, statement);
            const auto *owner = std::get_if<qint64>(&child->m_values[size_t(inverse.index)]);
            if (owner)
                byOwner[*owner].push_back(child);
        }
        if (rc != SQLITE_DONE)
            return; // the sets load one by one on first use instead
    }
    auto addPending = [&](ManagedObject *child) {
        if (const auto *owner = std::get_if<qint64>(&child->m_values[size_t(inverse.index)]))
            byOwner[*owner].push_back(child);
    };
    for (ManagedObject *child : s.inserted)
        if (!child->m_deleted)
            addPending(child);
    for (ManagedObject *child : s.updated)
        addPending(child);
    for (ManagedObject *owner : owners) {
        auto &cache = owner->m_toMany[size_t(p->index)];
        cache.loaded = true;
        const auto it = byOwner.find(owner->m_id.key());
        cache.objects = it == byOwner.end() ? std::vector<ManagedObject *>() : it->second;
    }
}

Expected<int, StoreError> Context::count(const FetchRequest &request)
{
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
    const ResolvedPredicate *predicate = &prepared->predicate;
    SqliteConnection *db = prepared->db;
    EntityState &s = state(entity);
    int total = 0;
    {
        const SqlQuery query = renderSelect(entity, *predicate, {}, &s.changedStoredKeys, 0, SelectKind::count);
        SqliteStatement statement(db->prepare(query.sql));
        if (!statement.isValid())
            return unexpected(databaseError("count"));
        bindParameters(statement, query.parameters);
        if (statement.step() != SQLITE_ROW)
            return unexpected(databaseError("count"));
        total = int(statement.int64(0));
    }
    for (ManagedObject *object : s.inserted)
        if (!object->m_deleted && evaluate(*predicate, object))
            ++total;
    for (ManagedObject *object : s.updated)
        if (evaluate(*predicate, object))
            ++total;
    return total;
}

ManagedObject *Context::existingObject(const ObjectID &requested)
{
    ObjectID id = requested;
    if (id.isNull() || id.storeIdentifier() != storeIdentifier() || id.entity()->model() != &model())
        return nullptr;
    if (id.isTemporary()) {
        const auto it = m_savedTemporaryIDs.find(id);
        if (it != m_savedTemporaryIDs.end())
            id = it->second;
    }
    ManagedObject *object = findObject(*id.entity(), id.key());
    if (!object) {
        if (id.isTemporary())
            return nullptr;
        object = makeObject(*id.entity(), id.key());
        object->m_fault = true;
    }
    fulfillFault(object);
    return object->m_invalid || object->m_deleted ? nullptr : object;
}

// ---------------------------------------------------------------------------------------------------------
// Saving

Expected<void, StoreError> Context::save()
{
    processPendingChanges();
    if (!hasChanges())
        return {};

    // Required attributes first: a save that would store an incomplete object writes nothing.
    for (const auto &s : m_entities) {
        auto check = [](ManagedObject *object) -> std::optional<StoreError> {
            for (const auto &p : object->m_entity->properties())
                if (p.isAttribute() && p.presence == Presence::required
                    && isNullValue(object->m_values[size_t(p.index)]))
                    return StoreError(StoreError::Code::validationFailed,
                        { { QStringLiteral("entity"), object->m_entity->name() },
                            { QStringLiteral("attribute"), p.name } });
            return std::nullopt;
        };
        for (ManagedObject *object : s.inserted)
            if (auto failure = check(object))
                return unexpected(*failure);
        for (ManagedObject *object : s.updated)
            if (auto failure = check(object))
                return unexpected(*failure);
    }

    StoreError error;
    SqliteConnection *db = connection(&error);
    if (!db)
        return unexpected(error);
    std::unordered_map<qint64, qint64> keys; // temporary -> permanent, applied only after the commit
    std::vector<ManagedObject *> vanished;
    quint64 sequence = 0;
    {
        Transaction transaction(*db);
        if (!transaction.begin())
            return unexpected(databaseError("begin save"));
        sequence = m_coordinator->nextWriteSequence();
        auto written = writeChanges(*db, keys, vanished);
        if (!written)
            return written;
        if (!transaction.commit())
            return unexpected(databaseError("commit save"));
    }
    finishSave(keys, vanished, sequence);
    return {};
}

Expected<void, StoreError> Context::writeChanges(
    SqliteConnection &db, std::unordered_map<qint64, qint64> &keys, std::vector<ManagedObject *> &vanished)
{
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
    for (const EntityDescription *entity : model().insertOrder()) {
        EntityState &s = state(*entity);
        if (s.inserted.empty())
            continue;
        std::string names;
        std::string marks;
        for (int index : entity->columns()) {
            names += (names.empty() ? "" : ", ") + quoted(entity->property(index).name);
            marks += (marks.empty() ? "" : ", ") + columnMark(entity->property(index));
        }
        const std::string sql = "INSERT INTO " + quoted(entity->name()) + " (" + names + ") VALUES (" + marks + ")";
        sqlite3_stmt *prepared = db.prepare(sql);
        if (!prepared)
            return unexpected(databaseError("insert"));
        for (ManagedObject *object : s.inserted) {
            SqliteStatement statement(prepared);
            const auto &columns = entity->columns();
            for (size_t c = 0; c < columns.size(); ++c) {
                const PropertyDescription &p = entity->property(columns[c]);
                bool unresolved = false;
                statement.bind(int(c) + 1, columnValue(object, p, &unresolved));
                if (unresolved)
                    links.emplace_back(object, p.index);
            }
            if (statement.step() != SQLITE_DONE)
                return unexpected(databaseError("insert"));
            keys.emplace(object->m_id.key(), sqlite3_last_insert_rowid(db.handle()));
        }
    }
    for (const auto &[object, property] : links) {
        const PropertyDescription &p = object->m_entity->property(property);
        SqliteStatement statement(db.prepare(
            "UPDATE " + quoted(object->m_entity->name()) + " SET " + quoted(p.name) + " = ? WHERE \"_pk\" = ?"));
        bool unresolved = false;
        statement.bind(1, columnValue(object, p, &unresolved));
        statement.bindInt64(2, keys.at(object->m_id.key()));
        if (!statement.isValid() || statement.step() != SQLITE_DONE)
            return unexpected(databaseError("link"));
    }

    // Updates: only the changed columns.
    for (const auto &entity : model().entities()) {
        EntityState &s = state(entity);
        std::unordered_map<quint64, sqlite3_stmt *> statements;
        for (ManagedObject *object : s.updated) {
            quint64 mask = 0;
            for (int index : entity.columns())
                if (object->hasChangedProperty(index))
                    mask |= quint64(1) << index;
            if (!mask)
                continue;
            sqlite3_stmt *&prepared = statements[mask];
            if (!prepared) {
                std::string sql = "UPDATE " + quoted(entity.name()) + " SET ";
                bool first = true;
                for (int index : entity.columns())
                    if ((mask >> index) & 1U) {
                        sql += (first ? "" : ", ") + quoted(entity.property(index).name) + " = "
                            + columnMark(entity.property(index));
                        first = false;
                    }
                prepared = db.prepare(sql + " WHERE \"_pk\" = ?");
                if (!prepared)
                    return unexpected(databaseError("update"));
            }
            SqliteStatement statement(prepared);
            int parameter = 1;
            for (int index : entity.columns())
                if ((mask >> index) & 1U) {
                    bool unresolved = false;
                    statement.bind(parameter++, columnValue(object, entity.property(index), &unresolved));
                }
            statement.bindInt64(parameter, object->m_id.key());
            if (statement.step() != SQLITE_DONE)
                return unexpected(databaseError("update"));
            if (sqlite3_changes(db.handle()) == 0)
                vanished.push_back(object); // deleted in the store meanwhile: it stays deleted
        }
    }

    // Deletes.
    for (const auto &entity : model().entities()) {
        EntityState &s = state(entity);
        if (s.deleted.empty())
            continue;
        sqlite3_stmt *prepared = db.prepare("DELETE FROM " + quoted(entity.name()) + " WHERE \"_pk\" = ?");
        if (!prepared)
            return unexpected(databaseError("delete"));
        for (ManagedObject *object : s.deleted) {
            SqliteStatement statement(prepared);
            statement.bindInt64(1, object->m_id.key());
            if (statement.step() != SQLITE_DONE)
                return unexpected(databaseError("delete"));
        }
    }
    return {};
}

// Records that the properties of `mask` now hold the values of the write numbered `sequence`.
void Context::noteValueSequence(ManagedObject *object, quint64 mask, quint64 sequence)
{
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
    auto remapLinks = [&keys](ManagedObject *object) {
        for (int index : object->m_entity->columns()) {
            if (!object->m_entity->property(index).isToOne())
                continue;
            StoredValue &value = object->m_values[size_t(index)];
            if (const auto *key = std::get_if<qint64>(&value); key && *key < 0) {
                const auto it = keys.find(*key);
                if (it != keys.end())
                    value = it->second;
            }
        }
    };
    auto carried = [](ManagedObject *object, quint64 mask) {
        SavedChanges::Row row;
        row.id = object->m_id;
        row.properties = mask;
        for (size_t i = 0; i < object->m_values.size(); ++i)
            if ((mask >> i) & 1U)
                row.values.push_back(object->m_values[i]);
        return row;
    };

    // New permanent IDs first, so that every carried link below is a permanent key.
    for (auto &s : m_entities) {
        for (ManagedObject *object : s.inserted) {
            const ObjectID temporary = object->m_id;
            const qint64 key = keys.at(temporary.key());
            auto node = s.objects.extract(temporary.key());
            node.key() = key;
            s.objects.insert(std::move(node));
            object->m_id = ObjectID(temporary.entity(), key, temporary.storeIdentifier());
            object->m_inserted = false;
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
            quint64 links = 0;
            for (int index : object->m_entity->columns())
                if (object->m_entity->property(index).isToOne())
                    links |= quint64(1) << index;
            changes->inserted.push_back(carried(object, links));
            saved.inserted.append(object->m_id);
            object->m_changed = 0;
        }
        for (ManagedObject *object : s.updated) {
            changes->updated.push_back(carried(object, object->m_changed));
            saved.updated.append(object->m_id);
            noteValueSequence(object, object->m_changed, sequence);
            object->m_changed = 0;
        }
        for (ManagedObject *object : s.deleted) {
            changes->deleted.push_back(object->m_id);
            saved.deleted.append(object->m_id);
            auto it = s.objects.find(object->m_id.key());
            if (it != s.objects.end()) {
                m_graveyard.push_back(std::move(it->second));
                s.objects.erase(it);
            }
        }
        s.inserted.clear();
        s.updated.clear();
        s.deleted.clear();
        s.changedStoredKeys.clear();
    }
    for (ManagedObject *object : vanished) {
        saved.deleted.append(object->m_id);
        forget(object);
    }
    m_coordinator->broadcast(changes, this);
    emit didSave(saved);
}

// ---------------------------------------------------------------------------------------------------------
// Merging, refreshing, batch deletes

// Drops an object deleted elsewhere: out of the inverse sets, the pending lists and the identity map (the
// object itself lives on, deleted, until the context goes).
void Context::forget(ManagedObject *object)
{
    const EntityDescription &entity = *object->m_entity;
    if (!object->m_fault)
        for (int index : entity.columns())
            if (entity.property(index).isToOne())
                removeFromInverse(object, index);
    object->m_deleted = true;
    object->m_invalid = true;
    object->m_fault = false;
    object->m_changed = 0;
    EntityState &s = state(entity);
    s.updated.erase(object);
    s.deleted.erase(std::remove(s.deleted.begin(), s.deleted.end(), object), s.deleted.end());
    s.changedStoredKeys.erase(object->m_id.key());
    auto it = s.objects.find(object->m_id.key());
    if (it != s.objects.end() && it->second.get() == object) {
        m_graveyard.push_back(std::move(it->second));
        s.objects.erase(it);
    }
}

// Clears the to-one links of registered objects that point at rows deleted elsewhere.
void Context::clearDanglingLinks(const std::unordered_map<const EntityDescription *, KeySet> &deleted)
{
    for (const auto &entity : model().entities()) {
        std::vector<const PropertyDescription *> links;
        for (const auto &p : entity.properties())
            if (p.isToOne() && deleted.count(p.destination))
                links.push_back(&p);
        if (links.empty())
            continue;
        for (auto &[key, object] : state(entity).objects) {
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
    for (const ObjectID &id : changes.deleted) {
        merged.deleted.append(id);
        deletedKeys[id.entity()].insert(id.key());
        if (ManagedObject *object = findObject(*id.entity(), id.key())) {
            if (object->m_fault)
                // Unknown links: drop every loaded set it might be in.
                for (const auto &entity : model().entities())
                    for (const auto &p : entity.properties())
                        if (p.isToMany() && p.destination == id.entity())
                            for (auto &[key, owner] : state(entity).objects)
                                if (!owner->m_toMany.empty())
                                    owner->m_toMany[size_t(p.index)].loaded = false;
            forget(object);
        }
    }
    if (!deletedKeys.empty())
        clearDanglingLinks(deletedKeys);

    // To-one links moved elsewhere on objects not loaded here: their old targets are unknown, so every
    // loaded set of those relationships is dropped (once per relationship, not once per row).
    std::unordered_set<const PropertyDescription *> staleInverses;
    for (const auto &row : changes.updated) {
        merged.updated.append(row.id);
        ManagedObject *object = findObject(*row.id.entity(), row.id.key());
        if (!object || object->m_fault) {
            for (int index : row.id.entity()->columns())
                if (((row.properties >> index) & 1U) && row.id.entity()->property(index).isToOne())
                    staleInverses.insert(&row.id.entity()->property(index));
            continue;
        }
        if (object->m_deleted)
            continue;
        size_t next = 0;
        for (size_t i = 0; i < object->m_values.size(); ++i) {
            if (!((row.properties >> i) & 1U))
                continue;
            const StoredValue &value = row.values[next++];
            if (object->hasChangedProperty(int(i)))
                continue; // the unsaved value here wins
            if (i < object->m_valueSequences.size() && object->m_valueSequences[i] > changes.sequence)
                continue; // a newer save's value is already here
            noteValueSequence(object, quint64(1) << i, changes.sequence);
            if (object->m_entity->property(int(i)).isToOne())
                setToOneKey(object, int(i), value);
            else
                object->m_values[i] = value;
        }
    }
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
    for (const PropertyDescription *p : staleInverses)
        for (auto &[key, owner] : state(*p->destination).objects)
            if (!owner->m_toMany.empty())
                owner->m_toMany[size_t(p->inverseIndex)].loaded = false;
    if (!merged.isEmpty())
        emit objectsDidChange(merged);
}

void Context::mergeDeletedObjects(const QList<ObjectID> &ids)
{
    SavedChanges changes;
    for (const ObjectID &id : ids)
        if (!id.isNull() && id.storeIdentifier() == storeIdentifier())
            changes.deleted.push_back(id);
    mergeSavedChanges(changes);
}

void Context::refresh(ManagedObject *object, bool mergeChanges)
{
    if (!object || object->m_inserted || object->m_deleted)
        return;
    if (!mergeChanges && object->m_changed) {
        object->m_changed = 0;
        EntityState &s = state(*object->m_entity);
        s.updated.erase(object);
        s.changedStoredKeys.erase(object->m_id.key());
    }
    if (!object->m_fault && !loadRow(object, mergeChanges)) {
        forget(object);
        ObjectChanges changes;
        changes.deleted.append(object->m_id);
        emit objectsDidChange(changes);
        return;
    }
    for (auto &cache : object->m_toMany)
        cache.loaded = false;
    ObjectChanges changes;
    changes.updated.append(object->m_id);
    emit objectsDidChange(changes);
}

Expected<QList<ObjectID>, StoreError> Context::executeBatchDelete(const FetchRequest &request)
{
    const EntityDescription &entity = request.entity();
    auto prepared = prepareRequest(request);
    if (!prepared)
        return unexpected(prepared.error());
    const ResolvedPredicate *predicate = &prepared->predicate;
    const std::vector<ResolvedSort> *sorts = &prepared->sorts;
    SqliteConnection *db = prepared->db;

    auto changes = std::make_shared<SavedChanges>();
    const QUuid store = storeIdentifier();
    // Deletes the rows of `keys` and applies the delete rules to what points at them; false on error.
    std::function<bool(const EntityDescription &, const KeySet &)> deleteRows;
    deleteRows = [&](const EntityDescription &e, const KeySet &keys) -> bool {
        if (keys.empty())
            return true;
        KeySet cascadedTargets;
        std::vector<std::pair<const PropertyDescription *, KeySet>> toOneCascades;
        for (const auto &p : e.properties()) {
            if (!p.isToOne() || p.deleteRule != DeleteRule::cascade)
                continue;
            KeySet targets;
            SqliteStatement statement(db->prepare("SELECT " + quoted(p.name) + " FROM " + quoted(e.name())
                + " WHERE kestrova_in_set(?, \"_pk\") AND " + quoted(p.name) + " IS NOT NULL"));
            if (!statement.isValid())
                return false;
            statement.bindKeySet(1, &keys);
            while (statement.step() == SQLITE_ROW)
                targets.insert(statement.int64(0));
            toOneCascades.emplace_back(&p, std::move(targets));
        }
        {
            SqliteStatement statement(db->prepare(
                "DELETE FROM " + quoted(e.name()) + " WHERE kestrova_in_set(?, \"_pk\") RETURNING \"_pk\""));
            if (!statement.isValid())
                return false;
            statement.bindKeySet(1, &keys);
            int rc;
            while ((rc = statement.step()) == SQLITE_ROW)
                changes->deleted.emplace_back(&e, statement.int64(0), store);
            if (rc != SQLITE_DONE)
                return false;
        }
        for (const auto &p : e.properties()) {
            if (!p.isToMany())
                continue;
            const EntityDescription &d = *p.destination;
            const PropertyDescription &inverse = d.property(p.inverseIndex);
            if (p.deleteRule == DeleteRule::cascade) {
                KeySet children;
                SqliteStatement statement(db->prepare("SELECT \"_pk\" FROM " + quoted(d.name())
                    + " WHERE kestrova_in_set(?, " + quoted(inverse.name) + ")"));
                if (!statement.isValid())
                    return false;
                statement.bindKeySet(1, &keys);
                while (statement.step() == SQLITE_ROW)
                    children.insert(statement.int64(0));
                if (!deleteRows(d, children))
                    return false;
            } else {
                SqliteStatement statement(db->prepare("UPDATE " + quoted(d.name()) + " SET " + quoted(inverse.name)
                    + " = NULL WHERE kestrova_in_set(?, " + quoted(inverse.name) + ") RETURNING \"_pk\""));
                if (!statement.isValid())
                    return false;
                statement.bindKeySet(1, &keys);
                int rc;
                while ((rc = statement.step()) == SQLITE_ROW) {
                    SavedChanges::Row row;
                    row.id = ObjectID(&d, statement.int64(0), store);
                    row.properties = quint64(1) << inverse.index;
                    row.values.push_back(StoredValue {});
                    changes->updated.push_back(std::move(row));
                }
                if (rc != SQLITE_DONE)
                    return false;
            }
        }
        for (const auto &[p, targets] : toOneCascades)
            if (!deleteRows(*p->destination, targets))
                return false;
        return true;
    };

    {
        Transaction transaction(*db);
        if (!transaction.begin())
            return unexpected(databaseError("begin batch delete"));
        changes->sequence = m_coordinator->nextWriteSequence();
        KeySet keys;
        {
            const SqlQuery query
                = renderSelect(entity, *predicate, *sorts, nullptr, request.fetchLimit(), SelectKind::keys);
            SqliteStatement statement(db->prepare(query.sql));
            if (!statement.isValid())
                return unexpected(databaseError("batch delete"));
            bindParameters(statement, query.parameters);
            int rc;
            while ((rc = statement.step()) == SQLITE_ROW)
                keys.insert(statement.int64(0));
            if (rc != SQLITE_DONE)
                return unexpected(databaseError("batch delete"));
        }
        if (!deleteRows(entity, keys))
            return unexpected(databaseError("batch delete"));
        if (!transaction.commit())
            return unexpected(databaseError("commit batch delete"));
    }
    // Rows nullified and then deleted by a later cascade are reported only as deleted.
    std::unordered_set<ObjectID> deletedIDs(changes->deleted.begin(), changes->deleted.end());
    changes->updated.erase(std::remove_if(changes->updated.begin(), changes->updated.end(),
                               [&](const SavedChanges::Row &row) { return deletedIDs.count(row.id); }),
        changes->updated.end());
    mergeSavedChanges(*changes);
    m_coordinator->broadcast(changes, this);
    return QList<ObjectID>(changes->deleted.begin(), changes->deleted.end());
}

} // namespace Kestrova
