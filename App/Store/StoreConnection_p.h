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

// Opens one SQLite connection of the store on Ostrande's SQLite layer: `name` is a file path, or a
// "file:" URI when `uri` is set (the shared in-memory store). The connection waits up to 30 s for another
// connection's lock, is used by one thread at a time (the store hands connections out from a pool under
// its mutex) and has the store's SQL functions:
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
