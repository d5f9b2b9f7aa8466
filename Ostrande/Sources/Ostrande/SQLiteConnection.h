#pragma once

#include "Ostrande/Result.h"
#include "Ostrande/SQLiteStatement.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace Ostrande {

// One SQLite database connection, shared by its owners (std::shared_ptr) and by
// the statements prepared on it; the handle is closed when the last of them goes.
// The library's default threading mode applies: one thread at a time per
// connection and its statements.
class SQLiteConnection : public std::enable_shared_from_this<SQLiteConnection>
{
public:
    enum class OpenMode {
        readOnly, // SQLITE_OPEN_READONLY
        readWrite, // SQLITE_OPEN_READWRITE
        create, // SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
    };

    // Opens the file (a UTF-8 path); openFailed with SQLite's message (or
    // "Unknown error" when SQLite produced no handle).
    static Result<std::shared_ptr<SQLiteConnection>> open(const std::string &path, OpenMode mode);

    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection &) = delete;
    SQLiteConnection &operator=(const SQLiteConnection &) = delete;

    // Runs every ";"-separated statement of the text in order; the first failing
    // one stops the run (those before it stay applied) with executeFailed.
    Result<void> execute(const std::string &sql);

    // Compiles the first statement of the text; prepareFailed with the
    // connection's message when SQLite fails or the text holds no statement.
    Result<SQLiteStatement> prepare(const std::string &sql);

    using Binder = std::function<void(SQLiteStatement &)>;
    template <typename T> using Mapper = std::function<T(const SQLiteStatement &)>;

    // Prepares, binds (when a binder is given), steps through every row and maps
    // each; the values in row order. A step failure is an executeFailed error
    // (rows already read are dropped), not a short list.
    template <typename T>
    Result<std::vector<T>> query(const std::string &sql, const Binder &binder, const Mapper<T> &mapper);

    // As query(), for at most one row: the first row's value, or no value.
    template <typename T>
    Result<std::optional<T>> queryOne(const std::string &sql, const Binder &binder, const Mapper<T> &mapper);

    // Rows changed by the most recent statement (sqlite3_changes).
    int changes() const;
    // The current error message of the connection.
    std::string errorMessage() const;
    sqlite3 *handle() const { return m_db; }

private:
    explicit SQLiteConnection(sqlite3 *db);
    Result<SQLiteStatement> prepareAndBind(const std::string &sql, const Binder &binder);

    sqlite3 *m_db;
};

template <typename T>
Result<std::vector<T>> SQLiteConnection::query(const std::string &sql, const Binder &binder, const Mapper<T> &mapper)
{
    auto statement = prepareAndBind(sql, binder);
    if (!statement)
        return statement.error();
    std::vector<T> rows;
    for (;;) {
        const Result<bool> step = statement->step();
        if (!step)
            return step.error();
        if (!*step)
            return rows;
        rows.push_back(mapper(*statement));
    }
}

template <typename T>
Result<std::optional<T>> SQLiteConnection::queryOne(
    const std::string &sql, const Binder &binder, const Mapper<T> &mapper)
{
    auto statement = prepareAndBind(sql, binder);
    if (!statement)
        return statement.error();
    const Result<bool> step = statement->step();
    if (!step)
        return step.error();
    if (!*step)
        return std::optional<T>();
    return std::optional<T>(mapper(*statement));
}

} // namespace Ostrande
