#pragma once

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
class SqliteConnection;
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

    std::unique_ptr<SqliteConnection> acquireConnection(StoreError *error);
    void releaseConnection(std::unique_ptr<SqliteConnection> connection);

    void registerContext(Context *context);
    void unregisterContext(Context *context);
    // Queues the merge of `changes` on every registered context except `origin` that merges automatically.
    void broadcast(const std::shared_ptr<const SavedChanges> &changes, const Context *origin);

    std::optional<ObjectID> objectIDForURI(const QUrl &uri) const;

    // The number of a write, taken inside its write transaction, so that numbers follow the commit order.
    quint64 nextWriteSequence() { return ++m_writeSequence; }

private:
    StoreCoordinator(const ManagedObjectModel &model, QString path);
    std::unique_ptr<SqliteConnection> openConnection(bool create, StoreError *error) const;
    KestrovaCore::Expected<void, StoreError> prepareStore(SqliteConnection &db, bool fileExisted);
    StoreError error(StoreError::Code code, const SqliteConnection *db, const QString &reason = {}) const;

    const ManagedObjectModel &m_model;
    const QString m_path; // empty: in memory
    QByteArray m_openName; // file path or memdb URI
    QUuid m_storeIdentifier;
    bool m_openReadOnly = false; // asked for at open
    bool m_readOnly = false; // as SQLite opened the file

    std::mutex m_mutex;
    std::vector<std::unique_ptr<SqliteConnection>> m_idle;
    std::unique_ptr<SqliteConnection> m_anchor; // keeps the in-memory database alive
    std::vector<Context *> m_contexts;
    std::atomic<quint64> m_writeSequence { 0 };
};

} // namespace Kestrova
