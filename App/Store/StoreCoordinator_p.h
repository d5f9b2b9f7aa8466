#pragma once

#include "StoreConnection_p.h"
#include "StoreError.h"

#include <KestrovaCore/Expected.h>

#include <QString>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Kestrova {

class Context;
class ManagedObjectModel;
class ObjectID;
struct SavedChanges;

// The shared core of a container: the opened store (schema checked and migrated), its pool of SQLite
// connections and the list of live contexts to tell about saves. Thread-safe; shared by the container and
// every context it made (a context may outlive its container).
class StoreCoordinator
{
public:
    // Opens (creating when absent) the store file at `path`, or a fresh shared in-memory store when
    // `path` is empty. A file that is not a store of this model is left untouched. With readOnly every
    // connection is opened read-only and a missing file is not created.
    static KestrovaCore::Expected<std::shared_ptr<StoreCoordinator>, StoreError> open(
        const ManagedObjectModel &model, const QString &path, bool readOnly = false);
    ~StoreCoordinator();

    const ManagedObjectModel &model() const { return m_model; }
    const QUuid &storeIdentifier() const { return m_storeIdentifier; }
    bool isInMemory() const { return m_path.isEmpty(); }
    // SQLite opened the file read-only (asked for, or the file or its folder cannot be written): every
    // save fails.
    bool isReadOnly() const { return m_readOnly; }

    std::shared_ptr<SQLiteConnection> acquireConnection(StoreError *error);
    void releaseConnection(std::shared_ptr<SQLiteConnection> connection);

    void registerContext(Context *context);
    void unregisterContext(Context *context);
    // Queues the merge of `changes` on every registered context except `origin` that merges automatically.
    void broadcast(const std::shared_ptr<const SavedChanges> &changes, const Context *origin);

    std::optional<ObjectID> objectIDForURI(const QUrl &uri) const;

    // The number of a write, taken inside its write transaction, so that numbers follow the commit order.
    quint64 nextWriteSequence() { return ++m_writeSequence; }

    // The store's own writers take turns here before they begin a write transaction: two contexts of this
    // process queue for each other, however long one writes, instead of failing after the short busy wait of
    // their connections, which only another program's lock can exhaust. Held until the transaction ends; the
    // same thread may take it again. Given up after a minute (a turn never handed back): the write then goes
    // on, and SQLite's lock decides.
    std::unique_lock<std::recursive_timed_mutex> takeWriteTurn();

private:
    StoreCoordinator(const ManagedObjectModel &model, QString path);
    std::shared_ptr<SQLiteConnection> openConnection(SQLiteConnection::OpenMode mode, StoreError *error) const;
    // What a file holds: no table at all (a new or empty file), or a store of this model in a version this
    // model can open, with every table and column of that version.
    struct Inspection
    {
        bool empty = true;
        int version = 0;
        QUuid storeIdentifier;
    };
    KestrovaCore::Expected<Inspection, StoreError> inspect(SQLiteConnection &db) const;
    KestrovaCore::Expected<void, StoreError> prepareStore(SQLiteConnection &db);
    StoreError error(StoreError::Code code, const SQLiteConnection *db, const QString &reason = {}) const;
    StoreError error(StoreError::Code code, const Ostrande::Error &failure) const;

    const ManagedObjectModel &m_model;
    const QString m_path; // empty: in memory
    QByteArray m_openName; // file path or memdb URI
    QUuid m_storeIdentifier;
    bool m_openReadOnly = false; // asked for at open
    bool m_readOnly = false; // as SQLite opened the file

    std::mutex m_mutex;
    std::vector<std::shared_ptr<SQLiteConnection>> m_idle;
    std::shared_ptr<SQLiteConnection> m_anchor; // keeps the in-memory database alive
    std::vector<Context *> m_contexts;
    std::atomic<quint64> m_writeSequence { 0 };
    std::recursive_timed_mutex m_writeTurn;
};

} // namespace Kestrova
