// How a context reads the values of objects it holds only in part: faults (objects known by their key alone)
// and the columns a fetch left unread. A first use reads them lazily; loadValues() reads them up front and
// gives the error of a read that fails, for callers that must not take values that could not be read for
// empty ones.

#include "Context.h"

#include "DeferredColumns_p.h"
#include "EntityDescription.h"
#include "ManagedObject.h"
#include "QueryPlan_p.h"
#include "StoreConnection_p.h"

#include "Foundation/Logging.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Kestrova {

using KestrovaCore::Expected;
using KestrovaCore::unexpected;

namespace {

// The statement that reads `names` (", t0.col" each) of the rows whose keys are in a set and in a range (the
// range lets SQLite search the primary key instead of scanning the table).
std::string keySetSelect(const EntityDescription &entity, const std::string &names)
{
    return "SELECT t0.\"_pk\"" + names + " FROM " + quoted(entity.name())
        + " t0 WHERE t0.\"_pk\" BETWEEN ? AND ? AND kestrova_in_set(?, t0.\"_pk\")";
}

StoreError rowGoneError(const ManagedObject &object)
{
    return StoreError(StoreError::Code::databaseError,
        { { QStringLiteral("operation"), QStringLiteral("read values") },
            { QStringLiteral("entity"), object.entity().name() },
            { QStringLiteral("reason"), QStringLiteral("its row is no longer in the store") } });
}

} // namespace

Expected<bool, StoreError> Context::loadRow(ManagedObject *object, bool keepChanged)
{
    StoreError error;
    SQLiteConnection *db = connection(&error);
    if (!db)
        return unexpected(error);
    const EntityDescription &entity = *object->m_entity;
    auto statement = db->cached(
        "SELECT " + selectColumns(entity, "t0") + " FROM " + quoted(entity.name()) + " t0 WHERE t0.\"_pk\" = ?");
    if (!statement)
        return unexpected(databaseError("read row", statement.error()));
    (*statement)->bindInt64(object->m_id.key());
    const auto step = (*statement)->step();
    if (!step)
        return unexpected(databaseError("read row", step.error()));
    if (!*step)
        return false;
    fill(object, **statement, keepChanged);
    return true;
}

std::optional<StoreError> Context::takeReadFailure()
{
    return std::exchange(m_readFailure, std::nullopt);
}

void Context::noteReadFailure(const StoreError &error)
{
    if (!m_readFailure)
        m_readFailure = error;
}

void Context::fulfillFault(ManagedObject *object)
{
    if (!object->m_fault)
        return;
    const auto loaded = loadRow(object, false);
    if (!loaded) {
        // A read that failed proves nothing about the row: the object stays a fault (it reads as empty
        // now, hasUnreadValues() tells so, and it is read again on its next use) and is never taken for deleted.
        qCWarning(Logger::persistence()).noquote()
            << "Could not read" << object->m_entity->name() << ":" << loaded.error().userInfoText();
        noteReadFailure(loaded.error());
        return;
    }
    if (!*loaded) {
        // The row is gone (deleted by another context): the object reads as empty and resolves to nothing.
        object->m_fault = false;
        object->m_invalid = true;
    }
}

void Context::readDeferredColumns(ManagedObject *object)
{
    const auto read = readDeferred(object, false);
    if (!read) {
        // Nothing is taken as read: the values read as empty now (hasUnreadValues() tells so) and are read
        // again on their next use.
        qCWarning(Logger::persistence()).noquote()
            << "Could not read" << object->m_entity->name() << ":" << read.error().userInfoText();
        noteReadFailure(read.error());
    }
}

Expected<void, StoreError> Context::readDeferred(ManagedObject *object, bool thisObjectOnly)
{
    const std::shared_ptr<DeferredColumns> deferred = object->m_deferred;
    auto markRead = [&deferred](ManagedObject *other) {
        if (other->m_deferred != deferred)
            return;
        other->m_unread = 0;
        other->m_deferred.reset();
    };
    if (!deferred || object->m_invalid) {
        // Gone from the store and from this context: there is nothing to read its columns from.
        object->m_unread = 0;
        object->m_deferred.reset();
        return {};
    }
    const EntityDescription &entity = *object->m_entity;
    std::vector<int> columns;
    std::string names;
    for (int index : entity.columns())
        if ((deferred->properties >> index) & 1U) {
            columns.push_back(index);
            names += ", t0." + quoted(entity.property(index).name);
        }
    StoreError error;
    SQLiteConnection *db = connection(&error);
    if (!db)
        return unexpected(error);
    auto statement = db->cached(keySetSelect(entity, names));
    if (!statement)
        return unexpected(databaseError("read columns", statement.error()));
    const qint64 key = object->m_id.key();
    const KeySet one { key };
    (*statement)->bindInt64(thisObjectOnly ? key : deferred->lowest);
    (*statement)->bindInt64(thisObjectOnly ? key : deferred->highest);
    bindKeySet(**statement, thisObjectOnly ? &one : &deferred->keys);
    const auto read = eachRow(**statement, [&](const SQLiteStatement &row) {
        ManagedObject *other = findObject(entity, row.int64(0));
        if (!other || other->m_deferred != deferred)
            return;
        // A column a merge has set since the fetch keeps the merged value.
        readUnreadColumns(other, row, columns);
        markRead(other);
    });
    if (!read)
        return unexpected(databaseError("read columns", read.error())); // nothing is taken as read
    // Rows deleted in the store since the fetch (their objects are dropped when the deletion is merged): there
    // is nothing to read their columns from.
    auto markGone = [&](ManagedObject *other) {
        if (other->m_deferred != deferred)
            return;
        markRead(other);
        other->m_invalid = true;
    };
    markGone(object);
    if (thisObjectOnly)
        return {}; // the others of the fetch read theirs when first used
    for (qint64 other : deferred->keys)
        if (ManagedObject *found = findObject(entity, other))
            markGone(found);
    deferred->keys.clear();
    return {};
}

Expected<void, StoreError> Context::loadFaults(const EntityDescription &entity, const KeySet &keys)
{
    StoreError error;
    SQLiteConnection *db = connection(&error);
    if (!db)
        return unexpected(error);
    std::string names;
    for (int index : entity.columns())
        names += ", t0." + quoted(entity.property(index).name);
    auto statement = db->cached(keySetSelect(entity, names));
    if (!statement)
        return unexpected(databaseError("read rows", statement.error()));
    const auto [lowest, highest] = std::minmax_element(keys.begin(), keys.end());
    (*statement)->bindInt64(*lowest);
    (*statement)->bindInt64(*highest);
    bindKeySet(**statement, &keys);
    const auto read = eachRow(**statement, [&](const SQLiteStatement &row) {
        ManagedObject *object = findObject(entity, row.int64(0));
        if (object && object->m_fault)
            fill(object, row, false);
    });
    if (!read)
        return unexpected(databaseError("read rows", read.error())); // the faults not filled yet stay faults
    for (qint64 key : keys)
        if (ManagedObject *object = findObject(entity, key); object && object->m_fault) {
            // The row is gone (deleted by another context).
            object->m_fault = false;
            object->m_invalid = true;
        }
    return {};
}

Expected<void, StoreError> Context::loadValues(ManagedObject *object)
{
    return loadValues(QList<ManagedObject *> { object });
}

Expected<void, StoreError> Context::loadValues(const QList<ManagedObject *> &objects)
{
    // Faults first, one statement per entity; then the columns fetches left unread, one statement per fetch
    // (each reads the columns of every object of its fetch still without them).
    std::map<const EntityDescription *, KeySet> faults;
    std::vector<ManagedObject *> incomplete;
    for (ManagedObject *object : objects) {
        if (object->m_fault)
            faults[object->m_entity].insert(object->m_id.key());
        if (object->m_fault || object->m_unread)
            incomplete.push_back(object);
    }
    // A read that fails is noted for takeReadFailure(); a row that is gone is not a failed read.
    for (const auto &[entity, keys] : faults)
        if (auto read = noted(loadFaults(*entity, keys)); !read)
            return read;
    for (ManagedObject *object : incomplete)
        if (object->m_unread)
            if (auto read = noted(readDeferred(object, false)); !read)
                return read;
    // An object whose row is gone has no values to read.
    for (ManagedObject *object : incomplete)
        if (object->m_invalid)
            return unexpected(rowGoneError(*object));
    return {};
}

} // namespace Kestrova
