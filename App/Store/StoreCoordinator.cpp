#include "StoreCoordinator_p.h"

#include "Context.h"
#include "EntityDescription.h"
#include "ManagedObjectModel.h"
#include "ObjectID.h"
#include "QueryPlan_p.h"
#include "SavedChanges_p.h"
#include "SqliteConnection_p.h"
#include "SqliteStatement_p.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <map>
#include <set>

namespace Kestrova {

using KestrovaCore::Expected;
using KestrovaCore::unexpected;

namespace {

constexpr const char *kMetadataTable = "kestrova_metadata";
constexpr size_t kMaxIdleConnections = 4;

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

StoreError StoreCoordinator::error(StoreError::Code code, const SqliteConnection *db, const QString &reason) const
{
    QList<QPair<QString, QString>> info;
    info.append({ QStringLiteral("path"), m_path.isEmpty() ? QStringLiteral("(in memory)") : m_path });
    if (db) {
        info.append({ QStringLiteral("sqliteCode"), QString::number(db->errorCode()) });
        info.append({ QStringLiteral("reason"), reason.isEmpty() ? db->errorMessage() : reason });
    } else if (!reason.isEmpty()) {
        info.append({ QStringLiteral("reason"), reason });
    }
    return StoreError(code, info);
}

std::unique_ptr<SqliteConnection> StoreCoordinator::openConnection(bool create, StoreError *failure) const
{
    int flags = m_openReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (m_path.isEmpty())
        flags |= SQLITE_OPEN_URI;
    int code = 0;
    QString message;
    auto db = SqliteConnection::open(m_openName, flags, &code, &message);
    if (!db) {
        *failure = StoreError(StoreError::Code::cannotOpen,
            { { QStringLiteral("path"), m_path }, { QStringLiteral("sqliteCode"), QString::number(code) },
                { QStringLiteral("reason"), message } });
        return nullptr;
    }
    if (!m_path.isEmpty())
        db->exec("PRAGMA synchronous = FULL");
    return db;
}

Expected<std::shared_ptr<StoreCoordinator>, StoreError> StoreCoordinator::open(
    const ManagedObjectModel &model, const QString &path, bool readOnly)
{
    std::shared_ptr<StoreCoordinator> coordinator(new StoreCoordinator(model, path));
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
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
    }
    StoreError failure;
    auto db = coordinator->openConnection(!existed, &failure);
    if (!db)
        return unexpected(failure);
    auto prepared = coordinator->prepareStore(*db, existed);
    if (!prepared)
        return unexpected(prepared.error());
    coordinator->m_readOnly = sqlite3_db_readonly(db->handle(), "main") == 1;
    if (inMemory)
        coordinator->m_anchor = std::move(db);
    else
        coordinator->m_idle.push_back(std::move(db));
    return coordinator;
}

// Checks the file, creates the schema of a new store or migrates an older one. Nothing is written before
// the file is known to be a store of this model (or empty).
Expected<void, StoreError> StoreCoordinator::prepareStore(SqliteConnection &db, bool fileExisted)
{
    std::set<std::string> tables;
    {
        SqliteStatement statement(db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'"));
        if (!statement.isValid())
            return unexpected(error(StoreError::Code::cannotOpen, &db));
        int rc;
        while ((rc = statement.step()) == SQLITE_ROW)
            tables.insert(std::get<QString>(statement.value(0)).toStdString());
        if (rc != SQLITE_DONE)
            return unexpected(error(StoreError::Code::cannotOpen, &db));
    }

    if (tables.empty()) {
        // A new (or empty) store: the whole schema of the current version.
        if (!m_path.isEmpty() && !db.exec("PRAGMA journal_mode = WAL"))
            return unexpected(error(StoreError::Code::cannotOpen, &db));
        m_storeIdentifier = QUuid::createUuid();
        bool ok = db.exec("BEGIN IMMEDIATE");
        ok = ok && db.exec("CREATE TABLE kestrova_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        for (const auto &entity : m_model.entities()) {
            ok = ok && db.exec(createTable(entity, m_model.version()).c_str());
            for (const auto &index : entity.indexes())
                ok = ok && db.exec(createIndex(entity, index).c_str());
        }
        if (ok) {
            SqliteStatement statement(db.prepare("INSERT INTO kestrova_metadata (key, value) VALUES (?, ?)"));
            const std::pair<QString, QString> rows[] = {
                { QStringLiteral("modelName"), m_model.name() },
                { QStringLiteral("modelVersion"), QString::number(m_model.version()) },
                { QStringLiteral("storeUUID"), m_storeIdentifier.toString(QUuid::WithoutBraces) },
            };
            for (const auto &[key, value] : rows) {
                statement.bind(1, key);
                statement.bind(2, value);
                ok = ok && statement.step() == SQLITE_DONE;
                sqlite3_reset(statement.handle());
            }
        }
        if (!ok || !db.exec("COMMIT")) {
            const StoreError failure = error(StoreError::Code::cannotOpen, &db);
            db.exec("ROLLBACK");
            return unexpected(failure);
        }
        return {};
    }

    if (!tables.count(kMetadataTable))
        return unexpected(error(StoreError::Code::notAStore, nullptr, QStringLiteral("no store metadata")));
    std::map<QString, QString> metadata;
    {
        SqliteStatement statement(db.prepare("SELECT key, value FROM kestrova_metadata"));
        if (!statement.isValid())
            return unexpected(error(StoreError::Code::notAStore, &db));
        while (statement.step() == SQLITE_ROW)
            metadata[std::get<QString>(statement.value(0))] = std::get<QString>(statement.value(1));
    }
    bool versionOk = false;
    const int version = metadata[QStringLiteral("modelVersion")].toInt(&versionOk);
    m_storeIdentifier = QUuid::fromString(metadata[QStringLiteral("storeUUID")]);
    if (metadata[QStringLiteral("modelName")] != m_model.name() || !versionOk || version < 1
        || m_storeIdentifier.isNull())
        return unexpected(error(StoreError::Code::notAStore, nullptr, QStringLiteral("metadata of another model")));
    if (version > m_model.version())
        return unexpected(error(StoreError::Code::newerModel, nullptr,
            QStringLiteral("store version %1, model version %2").arg(version).arg(m_model.version())));

    // Every table and column of the store's version must be there.
    for (const auto &entity : m_model.entities()) {
        if (entity.sinceVersion() > version)
            continue;
        if (!tables.count(entity.name().toStdString()))
            return unexpected(error(StoreError::Code::incompatibleModel, nullptr,
                QStringLiteral("table %1 is missing").arg(entity.name())));
        std::set<QString> columns;
        SqliteStatement statement(db.prepare("SELECT name FROM pragma_table_info(?)"));
        statement.bind(1, entity.name());
        while (statement.step() == SQLITE_ROW)
            columns.insert(std::get<QString>(statement.value(0)));
        for (int index : entity.columns()) {
            const PropertyDescription &p = entity.property(index);
            if (p.sinceVersion <= version && !columns.count(p.name))
                return unexpected(error(StoreError::Code::incompatibleModel, nullptr,
                    QStringLiteral("column %1.%2 is missing").arg(entity.name(), p.name)));
        }
    }

    if (!m_path.isEmpty() && !db.exec("PRAGMA journal_mode = WAL"))
        return unexpected(error(StoreError::Code::cannotOpen, &db));
    if (version == m_model.version())
        return {};

    // Add-only migration: new entities, new columns, new indexes, in one transaction.
    bool ok = db.exec("BEGIN IMMEDIATE");
    for (const auto &entity : m_model.entities()) {
        if (entity.sinceVersion() > version) {
            ok = ok && db.exec(createTable(entity, m_model.version()).c_str());
        } else {
            for (int index : entity.columns()) {
                const PropertyDescription &p = entity.property(index);
                if (p.sinceVersion > version)
                    ok = ok
                        && db.exec(
                            ("ALTER TABLE " + quoted(entity.name()) + " ADD COLUMN " + columnDefinition(p, false))
                                .c_str());
            }
        }
        for (const auto &index : entity.indexes())
            ok = ok && db.exec(createIndex(entity, index).c_str());
    }
    if (ok) {
        SqliteStatement statement(db.prepare("UPDATE kestrova_metadata SET value = ? WHERE key = 'modelVersion'"));
        statement.bind(1, QString::number(m_model.version()));
        ok = statement.isValid() && statement.step() == SQLITE_DONE;
    }
    if (!ok || !db.exec("COMMIT")) {
        const StoreError failure = error(StoreError::Code::migrationFailed, &db);
        db.exec("ROLLBACK");
        return unexpected(failure);
    }
    return {};
}

std::unique_ptr<SqliteConnection> StoreCoordinator::acquireConnection(StoreError *failure)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto db = std::move(m_idle.back());
            m_idle.pop_back();
            return db;
        }
    }
    return openConnection(false, failure);
}

void StoreCoordinator::releaseConnection(std::unique_ptr<SqliteConnection> connection)
{
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < kMaxIdleConnections)
        m_idle.push_back(std::move(connection));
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
    if (changes->isEmpty())
        return;
    std::lock_guard lock(m_mutex);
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
    if (QUuid::fromString(uri.host()) != m_storeIdentifier || m_storeIdentifier.isNull())
        return std::nullopt;
    const QStringList parts = uri.path().split(QLatin1Char('/'));
    if (parts.size() != 3 || !parts[0].isEmpty() || !parts[2].startsWith(QLatin1Char('p')))
        return std::nullopt;
    const EntityDescription *entity = m_model.entity(parts[1]);
    if (!entity)
        return std::nullopt;
    const QStringView digits = QStringView(parts[2]).mid(1);
    if (digits.isEmpty() || digits.size() > 18
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qint64 key = digits.toLongLong();
    if (key <= 0 || uri.hasQuery() || uri.hasFragment() || !uri.userInfo().isEmpty() || uri.port() != -1)
        return std::nullopt;
    return ObjectID(entity, key, m_storeIdentifier);
}

} // namespace Kestrova
