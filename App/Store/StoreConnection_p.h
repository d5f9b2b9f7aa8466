#pragma once

#include "StoredValue.h"

#include <Ostrande/SQLiteConnection.h>
#include <Ostrande/SQLiteStatement.h>

#include <QByteArray>

#include <memory>
#include <unordered_set>

namespace Kestrova {

using Ostrande::SQLiteConnection;
using Ostrande::SQLiteStatement;

// How long a statement of the store waits for another connection's lock (another program's, or another
// context's write) before it fails as busy. Someone waits for nearly every read and write: a collector's
// change fails after it, is marked "Unsaved changes" and tried again by PendingChanges every 2 s; an import
// or a reset says it failed. So a lock that another program holds is told within a second, never after a
// wait of half a minute. The store's own contexts write in transactions of milliseconds, well inside it;
// two waits in a row (a change queued behind one that waits) stay under two seconds.
constexpr int kBusyTimeoutMs = 800;
// The view context's wait: its reads run on the GUI thread, whose event loop must not stand still. (In WAL
// mode a reader never waits for a writer; this bounds the rare waits that remain, such as a log recovery.)
constexpr int kViewContextBusyTimeoutMs = 50;

// Opens one SQLite connection of the store on Ostrande's SQLite layer: `name` is a file path, or a
// "file:" URI when `uri` is set (the shared in-memory store). The connection waits kBusyTimeoutMs for another
// connection's lock (a context sets its own wait on the connections it takes), is used by one thread at a time (the
// store hands connections out from a pool under its mutex) and has the store's SQL functions:
//   kestrova_fold(text)         the folded form of a text (TextFolding.h); NULL for NULL
//   kestrova_in_set(set, key)   1 when key is in the KeySet bound as pointer `set` (bindKeySet), else 0
Ostrande::Result<std::shared_ptr<SQLiteConnection>> openStoreConnection(
    const QByteArray &name, SQLiteConnection::OpenMode mode, bool uri);

// Steps through every row of the statement, calling onRow on each; the error of a step that fails, so
// that no loop takes a failure for the end of its rows.
template <typename OnRow> Ostrande::Result<void> eachRow(SQLiteStatement &statement, OnRow &&onRow)
{
    for (;;) {
        const auto step = statement.step();
        if (!step)
            return step.error();
        if (!*step)
            return {};
        onRow(statement);
    }
}

// Binds a stored value at the statement's next parameter.
void bindStoredValue(SQLiteStatement &statement, const StoredValue &value);
// Binds a KeySet for kestrova_in_set at the statement's next parameter; the set must outlive the use.
void bindKeySet(SQLiteStatement &statement, const std::unordered_set<qint64> *set);
// The column of the current row in its stored form: INTEGER as integer, REAL as real, TEXT (and a BLOB,
// which the store never writes) as text, NULL as null.
StoredValue storedColumn(const SQLiteStatement &statement, int column);
// The same, read into `into` in place (a reader of many rows fills the values it already has).
void readStoredColumn(const SQLiteStatement &statement, int column, StoredValue &into);

} // namespace Kestrova
