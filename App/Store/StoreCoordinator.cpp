/*
 * Opens and prepares a store file or a shared in-memory database, then serves the contexts that
 * use it. open names the database and inspects an existing file through a read-only connection.
 * Only then does it open a writing connection, on which prepareStore creates the schema or runs an
 * add-only migration. That connection seeds the idle pool or, in memory, stays as the anchor.
 * acquireConnection and releaseConnection share the pool under m_mutex, which also guards the
 * context list that broadcast walks to queue merges, and objectIDForURI turns an x-kestrova URI
 * back into an ObjectID of this store.
 */
#include "StoreCoordinator_p.h"

#include "Context.h"
#include "EntityDescription.h"
#include "ManagedObjectModel.h"
#include "ObjectID.h"
#include "QueryPlan_p.h"
#include "SavedChanges_p.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace Kestrova {

using KestrovaCore::Expected;
using KestrovaCore::unexpected;

namespace {

constexpr const char *kMetadataTable = "kestrova_metadata";
// A connection released while this many are already idle is not kept.
constexpr size_t kMaxIdleConnections = 4;

// Builds one column's definition: a to-one relationship is a bare INTEGER, and integers and
// booleans are NOT NULL DEFAULT 0, which ADD COLUMN accepts for rows that already exist; date is
// INTEGER, and string, decimal and uuid are TEXT.
std::string columnDefinition(const PropertyDescription &p, bool newTable)
{
    std::string sql = quoted(p.name);
    if (p.isToOne())
        return sql + " INTEGER";
    switch (p.attributeType) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean:
        return sql + " INTEGER NOT NULL DEFAULT 0";
    case AttributeType::date:
        sql += " INTEGER";
        break;
    case AttributeType::string:
    case AttributeType::decimal:
    case AttributeType::uuid:
        sql += " TEXT";
        break;
    }
    // Required values are checked by the save; the column says so too where SQLite allows it (a column
    // added to an existing table must accept NULL).
    if (newTable && p.presence == Presence::required)
        sql += " NOT NULL";
    return sql;
}

// Example: entity Item with an index on title and rank gives idx_Item_title_rank. The name depends
// only on the description, so IF NOT EXISTS makes creating it again during a migration do nothing.
std::string indexName(const EntityDescription &entity, const IndexDescription &index)
{
    std::string name = "idx_" + entity.name().toStdString();
    for (const auto &p : index.properties)
        name += '_' + p.toStdString();
    return name;
}

std::string createIndex(const EntityDescription &entity, const IndexDescription &index)
{
    std::string columns;
    for (const auto &p : index.properties)
        columns += (columns.empty() ? "" : ", ") + quoted(p);
    return "CREATE INDEX IF NOT EXISTS " + quoted(QString::fromStdString(indexName(entity, index))) + " ON "
        + quoted(entity.name()) + " (" + columns + ")";
}

// Only properties with sinceVersion up to `version` get a column. With AUTOINCREMENT, SQLite never
// hands out the key of a deleted row again.
std::string createTable(const EntityDescription &entity, int version)
{
    std::string sql = "CREATE TABLE " + quoted(entity.name()) + " (\"_pk\" INTEGER PRIMARY KEY AUTOINCREMENT";
    for (int index : entity.columns()) {
        const PropertyDescription &p = entity.property(index);
        if (p.sinceVersion <= version)
            sql += ", " + columnDefinition(p, true);
    }
    return sql + ")";
}

} // namespace

StoreCoordinator::StoreCoordinator(const ManagedObjectModel &model, QString path)
    : m_model(model)
    , m_path(std::move(path))
{
}

StoreCoordinator::~StoreCoordinator() = default;

// Every error names the path, or "(in memory)". With a connection it adds SQLite's code and,
// unless a reason is given, SQLite's own message.
StoreError StoreCoordinator::error(StoreError::Code code, const SQLiteConnection *db, const QString &reason) const
{
    QList<QPair<QString, QString>> info;
    info.append({ QStringLiteral("path"), m_path.isEmpty() ? QStringLiteral("(in memory)") : m_path });
    if (db) {
        info.append({ QStringLiteral("sqliteCode"), QString::number(db->errorCode()) });
        info.append(
            { QStringLiteral("reason"), reason.isEmpty() ? QString::fromStdString(db->errorMessage()) : reason });
    } else if (!reason.isEmpty()) {
        info.append({ QStringLiteral("reason"), reason });
    }
    return StoreError(code, info);
}

StoreError StoreCoordinator::error(StoreError::Code code, const Ostrande::Error &failure) const
{
    return StoreError(code,
        { { QStringLiteral("path"), m_path.isEmpty() ? QStringLiteral("(in memory)") : m_path },
            { QStringLiteral("sqliteCode"), QString::number(failure.sqliteCode()) },
            { QStringLiteral("reason"), QString::fromStdString(failure.detail()) } });
}

std::shared_ptr<SQLiteConnection> StoreCoordinator::openConnection(
    SQLiteConnection::OpenMode mode, StoreError *failure) const
{
    // A store opened read-only forces every later connection to read-only, whatever mode the
    // caller asked for.
    if (m_openReadOnly)
        mode = SQLiteConnection::OpenMode::readOnly;
    auto db = openStoreConnection(m_openName, mode, m_path.isEmpty());
    if (!db) {
        *failure = StoreError(StoreError::Code::cannotOpen,
            { { QStringLiteral("path"), m_path },
                { QStringLiteral("sqliteCode"), QString::number(db.error().sqliteCode()) },
                { QStringLiteral("reason"), QString::fromStdString(db.error().detail()) } });
        return nullptr;
    }
    if (!m_path.isEmpty() && mode != SQLiteConnection::OpenMode::readOnly)
        (void)(*db)->execute("PRAGMA synchronous = FULL");
    return *db;
}

Expected<std::shared_ptr<StoreCoordinator>, StoreError> StoreCoordinator::open(
    const ManagedObjectModel &model, const QString &path, bool readOnly)
{
    std::shared_ptr<StoreCoordinator> coordinator(new StoreCoordinator(model, path));
    // Read-only is only honoured for a file; the in-memory store is always writable.
    coordinator->m_openReadOnly = readOnly && !path.isEmpty();
    const bool inMemory = path.isEmpty();
    const bool existed = !inMemory && QFileInfo::exists(path);
    if (inMemory)
        // A named memory database that every connection of this store shares; gone with the last one.
        coordinator->m_openName
            = "file:/kestrova-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "?vfs=memdb";
    else
        coordinator->m_openName = QFileInfo(path).absoluteFilePath().toUtf8();

    if (!inMemory && !existed && !readOnly) {
        // The collection is private: a new file is the owner's only, whatever the umask, and SQLite gives its
        // -wal and -shm files the main file's permissions. An empty file is an empty database to SQLite.
        QFile file(path);
        // NewOnly refuses a file that appeared in the meantime, so an existing file's permissions
        // are never touched; if this fails, the create open below reports it.
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
    }
    StoreError failure;
    if (existed) {
        // A file is first read through a connection that cannot write: a file that is refused (no store,
        // a newer version) is never changed, not even by the checkpoint of its log when a writing
        // connection closes.
        // Without a log beside it the file is all there is, and it is read as immutable, so that not even
        // an empty log or shared-memory file is left behind.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const bool hasLog = QFileInfo::exists(absolute + QStringLiteral("-wal"));
        auto reader = openStoreConnection(
            hasLog ? coordinator->m_openName : QUrl::fromLocalFile(absolute).toEncoded() + "?immutable=1",
            SQLiteConnection::OpenMode::readOnly, !hasLog);
        if (!reader)
            return unexpected(coordinator->error(StoreError::Code::cannotOpen, reader.error()));
        // Only refusal matters here. prepareStore inspects again on the writing connection before
        // writing anything.
        auto inspected = coordinator->inspect(**reader);
        if (!inspected)
            return unexpected(inspected.error());
    }
    // A file that did not exist is opened in create mode. With readOnly, openConnection turns that
    // into read-only, so a missing file fails here as cannotOpen and is never created.
    auto db = coordinator->openConnection(
        existed ? SQLiteConnection::OpenMode::readWrite : SQLiteConnection::OpenMode::create, &failure);
    if (!db)
        return unexpected(failure);
    auto prepared = coordinator->prepareStore(*db);
    if (!prepared)
        return unexpected(prepared.error());
    // Read back from SQLite, so a file that could only be opened for reading counts as read-only
    // even when readOnly was not asked for.
    coordinator->m_readOnly = db->isReadOnly();
    // An in-memory database lasts only while a connection holds it. Its first connection is
    // therefore kept as m_anchor, never handed out, rather than pooled, where releaseConnection
    // could drop it.
    if (inMemory)
        coordinator->m_anchor = std::move(db);
    else
        coordinator->m_idle.push_back(std::move(db));
    return coordinator;
}

Expected<StoreCoordinator::Inspection, StoreError> StoreCoordinator::inspect(SQLiteConnection &db) const
{
    Inspection inspection;
    std::set<std::string> tables;
    {
        auto statement = db.cached("SELECT name FROM sqlite_master WHERE type = 'table'");
        if (!statement)
            return unexpected(error(StoreError::Code::cannotOpen, statement.error()));
        const auto read = eachRow(**statement, [&](const SQLiteStatement &row) { tables.insert(row.string(0)); });
        if (!read)
            return unexpected(error(StoreError::Code::cannotOpen, read.error()));
    }
    // A file without any table counts as new: empty stays true and prepareStore creates the whole
    // schema.
    if (tables.empty())
        return inspection;
    inspection.empty = false;

    // Tables without the metadata table mean some other SQLite file, which is refused before
    // anything is written.
    if (!tables.count(kMetadataTable))
        return unexpected(error(StoreError::Code::notAStore, nullptr, QStringLiteral("no store metadata")));
    std::map<QString, QString> metadata;
    {
        auto statement = db.cached("SELECT key, value FROM kestrova_metadata");
        if (!statement)
            return unexpected(error(StoreError::Code::notAStore, statement.error()));
        bool allText = true;
        const auto read = eachRow(**statement, [&](const SQLiteStatement &row) {
            // Keys and values are texts; anything else (a damaged or foreign table) is no metadata of ours.
            const StoredValue key = storedColumn(row, 0);
            const StoredValue value = storedColumn(row, 1);
            const auto *keyText = std::get_if<QString>(&key);
            const auto *valueText = std::get_if<QString>(&value);
            if (keyText && valueText)
                metadata[*keyText] = *valueText;
            else
                allText = false;
        });
        if (!read)
            return unexpected(error(StoreError::Code::cannotOpen, read.error()));
        if (!allText)
            return unexpected(error(StoreError::Code::notAStore, nullptr, QStringLiteral("metadata that is not text")));
    }
    bool versionOk = false;
    // A missing key reads as empty text through operator[]. That fails toInt or QUuid::fromString,
    // so the store ends as notAStore.
    const int version = metadata[QStringLiteral("modelVersion")].toInt(&versionOk);
    inspection.version = version;
    inspection.storeIdentifier = QUuid::fromString(metadata[QStringLiteral("storeUUID")]);
    if (metadata[QStringLiteral("modelName")] != m_model.name() || !versionOk || version < 1
        || inspection.storeIdentifier.isNull())
        return unexpected(error(StoreError::Code::notAStore, nullptr, QStringLiteral("metadata of another model")));
    // Example: a store at version 5 under a model at version 4 is newerModel; a store at version 3
    // goes on to the column check and is migrated later by prepareStore.
    if (version > m_model.version())
        return unexpected(error(StoreError::Code::newerModel, nullptr,
            QStringLiteral("store version %1, model version %2").arg(version).arg(m_model.version())));

    // Every table and column of the store's version must be there.
    for (const auto &entity : m_model.entities()) {
        // Entities introduced after the store's version are not expected yet; migration creates
        // their tables.
        if (entity.sinceVersion() > version)
            continue;
        if (!tables.count(entity.name().toStdString()))
            return unexpected(error(StoreError::Code::incompatibleModel, nullptr,
                QStringLiteral("table %1 is missing").arg(entity.name())));
        std::set<std::string> columns;
        auto statement = db.cached("SELECT name FROM pragma_table_info(?)");
        if (!statement)
            return unexpected(error(StoreError::Code::cannotOpen, statement.error()));
        (*statement)->bindText(entity.name().toStdString());
        const auto read = eachRow(**statement, [&](const SQLiteStatement &row) { columns.insert(row.string(0)); });
        if (!read)
            return unexpected(error(StoreError::Code::cannotOpen, read.error()));
        for (int index : entity.columns()) {
            const PropertyDescription &p = entity.property(index);
            // Only columns up to the store's version must exist; newer ones are added by
            // migration.
            if (p.sinceVersion <= version && !columns.count(p.name.toStdString()))
                return unexpected(error(StoreError::Code::incompatibleModel, nullptr,
                    QStringLiteral("column %1.%2 is missing").arg(entity.name(), p.name)));
        }
    }
    return inspection;
}

// Checks the file, creates the schema of a new store or migrates an older one. Nothing is written before
// the file is known to be a store of this model (or empty).
Expected<void, StoreError> StoreCoordinator::prepareStore(SQLiteConnection &db)
{
    auto inspected = inspect(db);
    if (!inspected)
        return unexpected(inspected.error());
    // Each statement reduces to true or false. Chaining with ok && skips every statement after the
    // first failure.
    auto exec = [&db](const std::string &sql) { return db.execute(sql).has_value(); };

    if (inspected->empty) {
        // A new (or empty) store: the whole schema of the current version.
        if (!m_path.isEmpty() && !exec("PRAGMA journal_mode = WAL"))
            return unexpected(error(StoreError::Code::cannotOpen, &db));
        m_storeIdentifier = QUuid::createUuid();
        // IMMEDIATE takes the write lock up front, so the schema and metadata are written by one
        // writer and appear together at COMMIT.
        bool ok = exec("BEGIN IMMEDIATE");
        ok = ok && exec("CREATE TABLE kestrova_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        for (const auto &entity : m_model.entities()) {
            ok = ok && exec(createTable(entity, m_model.version()));
            for (const auto &index : entity.indexes())
                ok = ok && exec(createIndex(entity, index));
        }
        if (ok) {
            auto statement = db.cached("INSERT INTO kestrova_metadata (key, value) VALUES (?, ?)");
            ok = statement.has_value();
            const std::pair<QString, QString> rows[] = {
                { QStringLiteral("modelName"), m_model.name() },
                { QStringLiteral("modelVersion"), QString::number(m_model.version()) },
                { QStringLiteral("storeUUID"), m_storeIdentifier.toString(QUuid::WithoutBraces) },
            };
            for (const auto &[key, value] : rows) {
                if (!ok)
                    break;
                bindStoredValue(**statement, key);
                bindStoredValue(**statement, value);
                const auto step = (*statement)->step();
                // An INSERT yields no row, so success means the step worked and reported done.
                // reset frees the cached statement for the next key and value pair.
                ok = step && !*step;
                (*statement)->reset();
            }
        }
        if (!ok || !exec("COMMIT")) {
            // The error is built before ROLLBACK, so it carries the failing statement's SQLite
            // message, not the rollback's.
            const StoreError failure = error(StoreError::Code::cannotOpen, &db);
            (void)db.execute("ROLLBACK");
            return unexpected(failure);
        }
        return {};
    }

    const int version = inspected->version;
    m_storeIdentifier = inspected->storeIdentifier;
    // Runs on every open of an existing file, so a file left in another journal mode is switched
    // to WAL.
    if (!m_path.isEmpty() && !exec("PRAGMA journal_mode = WAL"))
        return unexpected(error(StoreError::Code::cannotOpen, &db));
    if (version == m_model.version())
        return {};

    // Add-only migration: new entities, new columns, new indexes, in one transaction.
    bool ok = exec("BEGIN IMMEDIATE");
    for (const auto &entity : m_model.entities()) {
        // A new entity's table gets every current column in one CREATE TABLE. An older entity gets
        // one ADD COLUMN for each property newer than the store, built with newTable false so no
        // required column is added as NOT NULL without a default.
        if (entity.sinceVersion() > version) {
            ok = ok && exec(createTable(entity, m_model.version()));
        } else {
            for (int index : entity.columns()) {
                const PropertyDescription &p = entity.property(index);
                if (p.sinceVersion > version)
                    ok = ok
                        && exec("ALTER TABLE " + quoted(entity.name()) + " ADD COLUMN " + columnDefinition(p, false));
            }
        }
        // Indexes are issued for every entity; IF NOT EXISTS leaves existing ones alone and adds
        // only new ones.
        for (const auto &index : entity.indexes())
            ok = ok && exec(createIndex(entity, index));
    }
    if (ok) {
        // The version is raised in the same transaction as the schema changes, so a migration that
        // fails at any step leaves the store at its old version with none of the new tables or
        // columns.
        auto statement = db.cached("UPDATE kestrova_metadata SET value = ? WHERE key = 'modelVersion'");
        ok = statement.has_value();
        if (ok) {
            bindStoredValue(**statement, QString::number(m_model.version()));
            const auto step = (*statement)->step();
            ok = step && !*step;
        }
    }
    if (!ok || !exec("COMMIT")) {
        const StoreError failure = error(StoreError::Code::migrationFailed, &db);
        (void)db.execute("ROLLBACK");
        return unexpected(failure);
    }
    return {};
}

std::shared_ptr<SQLiteConnection> StoreCoordinator::acquireConnection(StoreError *failure)
{
    {
        std::lock_guard lock(m_mutex);
        // The most recently released connection is reused first. Only the pool is touched under
        // the mutex; a new connection is opened outside it, so a slow open does not hold up other
        // threads.
        if (!m_idle.empty()) {
            auto db = std::move(m_idle.back());
            m_idle.pop_back();
            return db;
        }
    }
    return openConnection(SQLiteConnection::OpenMode::readWrite, failure);
}

void StoreCoordinator::releaseConnection(std::shared_ptr<SQLiteConnection> connection)
{
    std::lock_guard lock(m_mutex);
    // Beyond kMaxIdleConnections the connection is not kept and goes away with its last owner.
    if (m_idle.size() < kMaxIdleConnections)
        m_idle.push_back(std::move(connection));
}

std::unique_lock<std::recursive_timed_mutex> StoreCoordinator::takeWriteTurn()
{
    // The returned lock may not own the mutex after a minute's wait. owns_lock() tells the caller
    // which case it got.
    std::unique_lock turn(m_writeTurn, std::defer_lock);
    (void)turn.try_lock_for(std::chrono::minutes(1));
    return turn;
}

void StoreCoordinator::registerContext(Context *context)
{
    std::lock_guard lock(m_mutex);
    m_contexts.push_back(context);
}

void StoreCoordinator::unregisterContext(Context *context)
{
    std::lock_guard lock(m_mutex);
    m_contexts.erase(std::remove(m_contexts.begin(), m_contexts.end(), context), m_contexts.end());
}

void StoreCoordinator::broadcast(const std::shared_ptr<const SavedChanges> &changes, const Context *origin)
{
    // An empty change set is never queued, which spares every context a merge that does nothing.
    if (changes->isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // The list is walked under m_mutex, so a context cannot be unregistered halfway. Each lambda
    // holds a copy of the shared_ptr, which keeps the changes alive until every queued merge has
    // run.
    for (Context *context : m_contexts) {
        if (context == origin || !context->automaticallyMergesChanges())
            continue;
        // Always queued, to the context's own thread: the saver never waits for the receiver. A context
        // that is gone by then never runs it (Qt drops events of a deleted receiver).
        QMetaObject::invokeMethod(
            context, [context, changes] { context->mergeSavedChanges(*changes); }, Qt::QueuedConnection);
    }
}

std::optional<ObjectID> StoreCoordinator::objectIDForURI(const QUrl &uri) const
{
    if (!uri.isValid() || uri.scheme() != QLatin1String("x-kestrova"))
        return std::nullopt;
    // A store without an identifier matches nothing, not even a host that parses to the null UUID.
    if (QUuid::fromString(uri.host()) != m_storeIdentifier || m_storeIdentifier.isNull())
        return std::nullopt;
    const QStringList parts = uri.path().split(QLatin1Char('/'));
    if (parts.size() != 3 || !parts[0].isEmpty() || !parts[2].startsWith(QLatin1Char('p')))
        return std::nullopt;
    const EntityDescription *entity = m_model.entity(parts[1]);
    if (!entity)
        return std::nullopt;
    const QStringView digits = QStringView(parts[2]).mid(1);
    // At most 18 digits keeps the number below 10^18, inside qint64, so toLongLong cannot
    // overflow. Leading zeros are accepted, so p007 is key 7, while p0 is refused by key <= 0.
    if (digits.isEmpty() || digits.size() > 18
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qint64 key = digits.toLongLong();
    // Anything beyond scheme, host and path, such as a query, fragment, user or port, makes the
    // URI foreign.
    if (key <= 0 || uri.hasQuery() || uri.hasFragment() || !uri.userInfo().isEmpty() || uri.port() != -1)
        return std::nullopt;
    return ObjectID(entity, key, m_storeIdentifier);
}

} // namespace Kestrova
