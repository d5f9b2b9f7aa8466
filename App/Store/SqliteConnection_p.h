#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace Kestrova {

// One SQLite connection of the store with its cache of prepared statements. Used by one thread at a time
// (the store hands connections out from a pool under its mutex). Each connection has the store's SQL
// functions:
//   kestrova_fold(text)         the folded form of a text (TextFolding.h); NULL for NULL
//   kestrova_in_set(set, key)   1 when key is in the KeySet bound as pointer `set`, else 0
class SqliteConnection
{
public:
    // Opens `name` (a file path, or a URI when flags has SQLITE_OPEN_URI) with the busy timeout set and
    // the functions registered. On failure returns nothing and fills code and message.
    static std::unique_ptr<SqliteConnection> open(const QByteArray &name, int flags, int *code, QString *message);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    sqlite3 *handle() const { return m_db; }

    // A prepared statement for sql from the cache (prepared on first use, reset by its user after
    // each use); null on error, with errorCode/errorMessage set.
    sqlite3_stmt *prepare(const std::string &sql);
    // Runs statements without results; false on error.
    bool exec(const char *sql);

    int errorCode() const;
    QString errorMessage() const;

private:
    explicit SqliteConnection(sqlite3 *db);

    sqlite3 *m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
};

} // namespace Kestrova
