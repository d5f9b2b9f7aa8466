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
    // `path` is empty. A file that is not a store of this model is left untouched.
    static KestrovaCore::Expected<std::shared_ptr<StoreCoordinator>, StoreError> open(
        const ManagedObjectModel &model, const QString &path);
    ~StoreCoordinator();

    const ManagedObjectModel &model() const { return m_model; }
    const QUuid &storeIdentifier() const { return m_storeIdentifier; }
    bool isInMemory() const { return m_path.isEmpty(); }

    std::shared_ptr<SQLiteConnection> acquireConnection(StoreError *error);
    void releaseConnection(std::shared_ptr<SQLiteConnection> connection);

    void registerContext(Context *context);
    void unregisterContext(Context *context);
    // Queues the merge of `changes` on every registered context except `origin` that merges automatically.
    void broadcast(const std::shared_ptr<const SavedChanges> &changes, const Context *origin);

    std::optional<ObjectID> objectIDForURI(const QUrl &uri) const;

    // The number of a write, taken inside its write transaction, so that numbers follow the commit order.
    quint64 nextWriteSequence() { return ++m_writeSequence; }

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

    std::mutex m_mutex;
    std::vector<std::shared_ptr<SQLiteConnection>> m_idle;
    std::shared_ptr<SQLiteConnection> m_anchor; // keeps the in-memory database alive
    std::vector<Context *> m_contexts;
    std::atomic<quint64> m_writeSequence { 0 };
};

} // namespace Kestrova
